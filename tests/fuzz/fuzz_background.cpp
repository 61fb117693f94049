/* libFuzzer target: the Targa reader of background pictures. A picture
 * that reads has width * height texels, all of them readable; one that does
 * not leaves the record zeroed. */
#include "render/background.h"
#include "ziz/services.h"

#include "fuzz_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_write("picture.tga", data, size);
    _ZIZpicture p;
    if (_ZIZtga_read_picture(path.c_str(), &p) == 0) {
        if (p.width < 1 || p.height < 1 || p.texels == nullptr) std::abort();
        unsigned sum = 0;
        const std::size_t bytes = (std::size_t)p.width * (std::size_t)p.height * 4;
        for (std::size_t i = 0; i < bytes; ++i)
            sum += p.texels[i];
        (void)sum;
        ZIZfree(p.texels);
    } else if (p.texels != nullptr || p.width != 0 || p.height != 0) {
        std::abort();
    }
    return 0;
}
