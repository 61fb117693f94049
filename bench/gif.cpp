// Benchmarks of the application's GIF reader: images of 256 x 256,
// 1024 x 1024 and 4096 x 4096 pixels, each read from its file into a
// toolkit image, and, in the same run and on the same files, by the stb
// image decoder (Debian's libstb-dev) into memory where it is installed. A
// table at the end gives both times per image and their ratio
// (application / stb: below 1 is faster).
//
// Two kinds of image, 256 colours each, made once into a scratch directory
// removed at exit: a painted picture (gradients crossed by flat bands, so
// the codes reach 12 bits and strings are long in the bands) and noise
// (every code short, the table cleared again and again: the most work per
// pixel for an LZW decoder).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ui/gif.h"
#include "xvt/xvtimage.h"

#include "../tests/app/ui/gifenc.h"
#include "ratiotable.h"
#include "scratch.h"

#ifdef KEL_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb_image.h>
#endif
#include "stbread.h"

namespace {

const int kSizes[] = {256, 1024, 4096};

// ---- Images -----------------------------------------------------------------

// The colour indices of an image, row by row.
std::vector<int> indices(int size, bool noise) {
    std::vector<int> v((std::size_t)size * size);
    std::mt19937 rng(1234);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int& p = v[(std::size_t)y * size + x];
            if (noise)
                p = (int)(rng() & 0xFF);
            else if ((y / 8) % 3 == 0)
                p = 17;
            else
                p = (x * 255 / size + (y & 15)) & 0xFF;
        }
    return v;
}

// Writes the image's GIF file once and returns its path.
std::string make_gif(int size, bool noise) {
    const std::string path = scratch_dir() + "/" + std::to_string(size) + (noise ? "_noise" : "") + ".gif";
    if (std::filesystem::exists(path)) return path;
    // A global table of 256 colours, the image at (0, 0) with no flags,
    // code size 8, a clear code at 4095 entries as common encoders send.
    const std::string b = gif_header(size, size, 0xF7) + gif_table(256) + gif_descriptor(size, size, 0) +
                          '\x08' + gif_blocks(gif_lzw(indices(size, noise), gif_lzw_options{})) + ';';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size()) std::abort();
    std::fclose(f);
    return path;
}

// ---- Benchmarks -------------------------------------------------------------

void app_read(benchmark::State& state, bool noise) {
    const std::string path = make_gif((int)state.range(0), noise);
    for (auto _ : state) {
        xvt_image im = gif_read(path.c_str());
        if (im == nullptr) {
            state.SkipWithError("the reader could not read the image");
            return;
        }
        benchmark::DoNotOptimize(im);
        xvt_image_destroy(im);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_app_picture(benchmark::State& state) {
    app_read(state, false);
}
void BM_app_noise(benchmark::State& state) {
    app_read(state, true);
}

#ifdef KEL_HAVE_STB
void stb_read(benchmark::State& state, bool noise) {
    const std::string path = make_gif((int)state.range(0), noise);
    if (!stb_read_loop(state, path, "stb could not read the image")) return;
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_stb_picture(benchmark::State& state) {
    stb_read(state, false);
}
void BM_stb_noise(benchmark::State& state) {
    stb_read(state, true);
}
#endif

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : kSizes)
        b->Arg(size);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_app_picture)->Apply(sizes);
BENCHMARK(BM_app_noise)->Apply(sizes);
#ifdef KEL_HAVE_STB
BENCHMARK(BM_stb_picture)->Apply(sizes);
BENCHMARK(BM_stb_noise)->Apply(sizes);
#endif

// The times per image by reader, kind and size, and their ratio table.
class RatioReporter : public ReaderTimes {
  public:
    void table() const {
        reader_table("image", 8, "app", {"picture", "noise"}, {kSizes[0], kSizes[1], kSizes[2]});
    }
};

} // namespace

int main(int argc, char** argv) {
    return run_with_table<RatioReporter>(argc, argv);
}
