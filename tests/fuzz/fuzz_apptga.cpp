/* libFuzzer target: the application's Targa reader (the Texture window's).
 * An image that reads is at most 4096 x 4096 pixels, every pixel readable,
 * and the writer stores it as a file of 18 + 3 bytes a pixel; a file that
 * does not read leaves no image behind. Dialogs are answered by the
 * toolkit's test responder. Seeds: tests/fuzz/seeds/apptga, written by
 * make_apptga_seeds.py. */
#include "model/utils.h"
#include "ui/tga.h"

#include "xvt/xvt.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        xvt_responder_install();
        // The reader's lines go to standard output: not wanted.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    app_set_verbose(1);
    xvt_responder_clear();
    const std::string path = fuzz_write("fuzz.tga", data, size);
    xvt_image im = tga_read(path.c_str());
    if (im == nullptr) {
        if (xvtimage_count() != 0) std::abort();
        return 0;
    }
    int w = 0, h = 0;
    if (!xvt_image_get_dimensions(im, &w, &h) || w < 1 || h < 1 || (long long)w * h > XVT_IMAGE_PIXELS_MAX)
        std::abort();
    unsigned sum = 0;
    for (int y = 0; y < h; ++y)
        sum += xvt_image_get_scanline(im, y)[0];
    (void)sum;
    const std::string out = fuzz_dir() + "/fuzz_out.tga";
    fuzz_files().insert(out);
    struct stat st;
    if (!tga_save(im, out.c_str()) || stat(out.c_str(), &st) != 0 ||
        st.st_size != 18 + 3LL * w * h)
        std::abort();
    xvt_image_destroy(im);
    return 0;
}
