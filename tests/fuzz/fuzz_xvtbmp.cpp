/* libFuzzer target: the BMP decoder. Any input must decode or be refused
 * with a reason; a decoded picture has exactly width * height pixels. */
#include "xvt/xvtbmp.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly size bytes, so a read past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    xvtbmp_image out{};
    const char* why = nullptr;
    if (xvtbmp_decode(bytes.data(), bytes.size(), &out, &why)) {
        if (out.width < 1 || out.height < 1 || out.width > XVTBMP_SIDE_MAX ||
            out.height > XVTBMP_SIDE_MAX ||
            out.px.size() != (std::size_t)out.width * (std::size_t)out.height)
            std::abort();
    } else if (why == nullptr || !out.px.empty()) {
        std::abort();
    }
    return 0;
}
