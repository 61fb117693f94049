// bench/stbread.h: the timed loop of the image-reader benchmarks' peer, the
// stb image decoder, where it is installed. The benchmark's file includes
// stb_image.h with its implementation (for the one format it reads) before
// this: the header's implementation part has no guard against a second
// inclusion.
#pragma once

#ifdef KEL_HAVE_STB
#include <benchmark/benchmark.h>

#include <string>

namespace {

// Reads the file each iteration into four channels, as the engine's and the
// toolkit's pixels have; false, the benchmark marked with error, when stb
// could not.
bool stb_read_loop(benchmark::State& state, const std::string& path, const char* error) {
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (px == nullptr) {
            state.SkipWithError(error);
            return false;
        }
        benchmark::DoNotOptimize(px);
        stbi_image_free(px);
    }
    return true;
}

} // namespace
#endif
