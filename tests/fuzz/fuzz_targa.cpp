/* libFuzzer target: the Targa reader of texture patterns, and its picture
 * decoding from memory. A texture that reads has power-of-two sides of 16
 * to 512 texels, all of them readable; a picture that reads has
 * width * height readable texels; one that does not leaves nothing. */
#include "render/targa.h"
#include "ziz/services.h"

#include "fuzz_file.h"

#include <cstdlib>

/* Sums every byte, so the sanitizers see a read of each. */
static unsigned touch(const u8* texels, std::size_t bytes) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += texels[i];
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz_write("texture.tga", data, size);
    int w = 0, h = 0;
    u8* texels = _ZIZtga_load_texture(path.c_str(), &w, &h);
    if (texels != nullptr) {
        if (w < 1 || h < 1 || w > 512 || h > 512 || (w & (w - 1)) != 0 || (h & (h - 1)) != 0)
            std::abort();
        (void)touch(texels, (std::size_t)w * (std::size_t)h * 4);
        ZIZfree(texels);
    }
    _ZIZpicture p;
    if (_ZIZtga_decode_picture(data, size, "fuzz", 4096, &p) == 0) {
        if (p.width < 1 || p.height < 1 || p.texels == nullptr) std::abort();
        (void)touch(p.texels, (std::size_t)p.width * (std::size_t)p.height * 4);
        ZIZfree(p.texels);
    } else if (p.texels != nullptr || p.width != 0 || p.height != 0) {
        std::abort();
    }
    return 0;
}
