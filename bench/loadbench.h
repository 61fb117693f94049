// bench/loadbench.h: what the model-load benchmarks share: the counters of a
// load (time and peak heap bytes a triangle) and, where assimp is installed,
// its importer run on the same file as the engine's reader.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#ifdef KEL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "heapcount.h"

namespace {

void report(benchmark::State& state, double triangles, double peak) {
    state.counters["triangles"] = triangles;
    state.counters["time_per_triangle"] = benchmark::Counter(
        triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_bytes_per_triangle"] = peak / triangles;
}

#ifdef KEL_HAVE_ASSIMP
// One untimed import counts the peak heap and the faces read; the timed
// imports leave the freeing of each scene out of the time.
void assimp_load(benchmark::State& state, const std::string& path, double triangles) {
    double peak = 0;
    {
        Assimp::Importer importer;
        count_start();
        const aiScene* scene = importer.ReadFile(path, 0);
        g_heap.on = false;
        peak = static_cast<double>(g_heap.peak);
        if (!scene) {
            state.SkipWithError("assimp did not load the file");
            return;
        }
        unsigned faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; m++)
            faces += scene->mMeshes[m]->mNumFaces;
        state.counters["polygons"] = faces;
    }
    for (auto _ : state) {
        Assimp::Importer importer;
        benchmark::DoNotOptimize(importer.ReadFile(path, 0));
        state.PauseTiming();
        importer.FreeScene();
        state.ResumeTiming();
    }
    report(state, triangles, peak);
}

// One import in a child of its own (see bench/freshload.h): the importer
// and its scene are left to the process's end.
bool fresh_assimp(const char* path) {
    auto* importer = new Assimp::Importer;
    const aiScene* scene = importer->ReadFile(path, 0);
    benchmark::DoNotOptimize(scene);
    return scene != nullptr;
}
#endif

} // namespace
