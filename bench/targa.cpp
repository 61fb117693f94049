// Benchmarks of the Targa reader: whole pictures of 256 x 256, 1024 x 1024
// and 4096 x 4096 texels, true colour and run-length encoded, read from a
// file and decoded at their own size (no resizing), by the engine's reader
// and, in the same run and on the same files, by the stb image decoder
// (Debian's libstb-dev) where it is installed. A table at the end gives
// both times per picture and their ratio (engine / stb: below 1 is faster).
//
// The pictures are made once into a scratch directory removed at exit:
// smooth gradients crossed by flat bands, so the run-length files hold
// both raw and repeat packets, as painted textures do.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "render/targa.h"
#include "ziz/services.h"

#include "ratiotable.h"
#include "scratch.h"

#ifdef KEL_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb_image.h>
#endif
#include "stbread.h"

namespace {

const int kSizes[] = {256, 1024, 4096};

// ---- Pictures ---------------------------------------------------------------

// Pixel (x, y) of the picture, blue green red: a gradient, flat in bands.
void pixel(int x, int y, int size, unsigned char out[3]) {
    if ((y / 8) % 3 == 0) {
        out[0] = 40;
        out[1] = 90;
        out[2] = 200;
        return;
    }
    out[0] = (unsigned char)(x * 255 / size);
    out[1] = (unsigned char)(y * 255 / size);
    out[2] = (unsigned char)((x + y) & 0xFF);
}

// Writes the picture (type 2, or type 10 run-length encoded) and returns
// its path.
std::string make_picture(int size, bool rle) {
    const std::string path = scratch_dir() + "/" + std::to_string(size) + (rle ? "_rle" : "") + ".tga";
    if (std::filesystem::exists(path)) return path;
    std::vector<unsigned char> b = {0, 0, (unsigned char)(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    (unsigned char)(size & 0xFF), (unsigned char)(size >> 8),
                                    (unsigned char)(size & 0xFF), (unsigned char)(size >> 8), 24, 0};
    std::vector<unsigned char> row((size_t)size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++)
            pixel(x, y, size, &row[(size_t)x * 3]);
        if (!rle) {
            b.insert(b.end(), row.begin(), row.end());
            continue;
        }
        // Packets of equal pixels repeat; the others go raw, 128 at most.
        int x = 0;
        while (x < size) {
            int run = 1;
            while (x + run < size && run < 128 &&
                   std::equal(&row[(size_t)x * 3], &row[(size_t)x * 3 + 3], &row[(size_t)(x + run) * 3]))
                run++;
            if (run > 1) {
                b.push_back((unsigned char)(0x80 | (run - 1)));
                b.insert(b.end(), &row[(size_t)x * 3], &row[(size_t)x * 3 + 3]);
                x += run;
                continue;
            }
            int raw = 1;
            while (x + raw < size && raw < 128 &&
                   !std::equal(&row[(size_t)(x + raw - 1) * 3], &row[(size_t)(x + raw) * 3],
                               &row[(size_t)(x + raw) * 3]))
                raw++;
            b.push_back((unsigned char)(raw - 1));
            b.insert(b.end(), &row[(size_t)x * 3], &row[(size_t)(x + raw) * 3]);
            x += raw;
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size()) std::abort();
    std::fclose(f);
    return path;
}

// ---- Benchmarks -------------------------------------------------------------

void engine_read(benchmark::State& state, bool rle) {
    const std::string path = make_picture((int)state.range(0), rle);
    for (auto _ : state) {
        _ZIZpicture p;
        if (_ZIZtga_read_picture(path.c_str(), &p) != 0) {
            state.SkipWithError("the engine could not read the picture");
            return;
        }
        benchmark::DoNotOptimize(p.texels);
        ZIZfree(p.texels);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0) * 4);
}

void BM_engine_truecolour(benchmark::State& state) {
    engine_read(state, false);
}
void BM_engine_runlength(benchmark::State& state) {
    engine_read(state, true);
}

#ifdef KEL_HAVE_STB
void stb_read(benchmark::State& state, bool rle) {
    const std::string path = make_picture((int)state.range(0), rle);
    if (!stb_read_loop(state, path, "stb could not read the picture")) return;
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(0) * 4);
}

void BM_stb_truecolour(benchmark::State& state) {
    stb_read(state, false);
}
void BM_stb_runlength(benchmark::State& state) {
    stb_read(state, true);
}
#endif

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : kSizes)
        b->Arg(size);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_engine_truecolour)->Apply(sizes);
BENCHMARK(BM_engine_runlength)->Apply(sizes);
#ifdef KEL_HAVE_STB
BENCHMARK(BM_stb_truecolour)->Apply(sizes);
BENCHMARK(BM_stb_runlength)->Apply(sizes);
#endif

// The times per picture by reader, encoding and size, and their ratio table.
class RatioReporter : public ReaderTimes {
  public:
    void table() const {
        reader_table("encoding", 12, "engine", {"truecolour", "runlength"},
                     {kSizes[0], kSizes[1], kSizes[2]});
    }
};

} // namespace

int main(int argc, char** argv) {
    return run_with_table<RatioReporter>(argc, argv);
}
