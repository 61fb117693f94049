/* libFuzzer target: the GIF reader. An image that reads is at most 4096
 * pixels wide and 4096 x 4096 pixels in all, every pixel readable; no image
 * is left behind otherwise. Warnings are answered by the toolkit's test
 * responder. Seeds: tests/fuzz/seeds/gif. */
#include "ui/gif.h"

#include "xvt/xvt.h"

#include <cstdlib>

#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool installed = [] {
        xvt_responder_install();
        return true;
    }();
    (void)installed;
    xvt_responder_clear();
    const std::string path = fuzz_write("fuzz.gif", data, size);
    xvt_image im = gif_read(path.c_str());
    if (im == nullptr) {
        if (xvtimage_count() != 0) std::abort();
        return 0;
    }
    int w = 0, h = 0;
    if (!xvt_image_get_dimensions(im, &w, &h) || w < 1 || h < 1 || w > GIF_LINE_MAX ||
        (long long)w * h > XVT_IMAGE_PIXELS_MAX)
        std::abort();
    unsigned sum = 0;
    for (int y = 0; y < h; ++y)
        sum += xvt_image_get_scanline(im, y)[(std::size_t)(w - 1) * 4];
    (void)sum;
    xvt_image_destroy(im);
    return 0;
}
