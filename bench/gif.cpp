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

#include "ratiotable.h"
#include "scratch.h"

#ifdef KEL_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb_image.h>
#endif

namespace {

const int kSizes[] = {256, 1024, 4096};

// ---- Images -----------------------------------------------------------------

// The colour indices of an image, row by row.
std::vector<unsigned char> indices(int size, bool noise) {
    std::vector<unsigned char> v((std::size_t)size * size);
    std::mt19937 rng(1234);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char& p = v[(std::size_t)y * size + x];
            if (noise)
                p = (unsigned char)(rng() & 0xFF);
            else if ((y / 8) % 3 == 0)
                p = 17;
            else
                p = (unsigned char)((x * 255 / size + (y & 15)) & 0xFF);
        }
    return v;
}

// LZW codes of the indices at code size 8, as common encoders make them
// (a clear code at 4095 entries), cut into sub-blocks.
std::string lzw_blocks(const std::vector<unsigned char>& idx) {
    const int clear = 256, end = 257;
    // (string code, next index) -> code, valid when its generation matches.
    std::vector<unsigned> table(4096 * 256, 0);
    unsigned gen = 1;
    std::string data;
    unsigned long acc = 0;
    int nacc = 0, bits = 9, next = end + 1;
    auto put = [&](int code) {
        acc |= (unsigned long)code << nacc;
        nacc += bits;
        while (nacc >= 8) {
            data.push_back((char)(acc & 0xFF));
            acc >>= 8;
            nacc -= 8;
        }
        if (next >= (1 << bits) && bits < 12) ++bits;
    };
    put(clear);
    int cur = idx[0];
    for (std::size_t i = 1; i < idx.size(); ++i) {
        unsigned& slot = table[(std::size_t)cur * 256 + idx[i]];
        if ((slot >> 12) == gen) {
            cur = (int)(slot & 0xFFF);
            continue;
        }
        put(cur);
        if (next >= 4095) {
            put(clear);
            ++gen;
            next = end + 1;
            bits = 9;
        } else {
            slot = (gen << 12) | (unsigned)next++;
        }
        cur = idx[i];
    }
    put(cur);
    put(end);
    if (nacc > 0) data.push_back((char)(acc & 0xFF));
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back((char)n);
        out.append(data, i, n);
    }
    out.push_back('\0');
    return out;
}

std::string word(int v) {
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}

// Writes the image's GIF file once and returns its path.
std::string make_gif(int size, bool noise) {
    const std::string path = scratch_dir() + "/" + std::to_string(size) + (noise ? "_noise" : "") + ".gif";
    if (std::filesystem::exists(path)) return path;
    std::string b = "GIF89a" + word(size) + word(size) + "\xF7" + '\0' + '\0';
    for (int i = 0; i < 256; ++i) {
        b.push_back((char)i);
        b.push_back((char)(255 - i));
        b.push_back((char)(i * 7));
    }
    // The image descriptor at (0, 0), no flags, then the code size 8.
    b.push_back('\x2C');
    for (int v : {0, 0, size, size}) b += word(v);
    b.push_back('\0');
    b.push_back('\x08');
    b += lzw_blocks(indices(size, noise));
    b.push_back(';');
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
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        // Four channels, as the toolkit's pixels have.
        stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (px == nullptr) {
            state.SkipWithError("stb could not read the image");
            return;
        }
        benchmark::DoNotOptimize(px);
        stbi_image_free(px);
    }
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
