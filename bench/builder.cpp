// Benchmarks of object building at three sizes (about 10 000, 100 000 and
// 1 000 000 polygons): smooth spheres through the object builder (vertices,
// polygons, the finish with its tidying, smooth normals and reference
// vertices) and random terrains with vertex normals (built directly from
// their grid). Each reports the time per polygon, which must stay flat as
// the size grows, and the peak heap per polygon and per triangle (a polygon
// of n corners counts as n - 2 triangles) while the object is built, with
// the heap the finished object holds.
//
// The peak is measured by counting every heap block while one object is
// built: malloc, calloc, realloc and free are wrapped for this program (they
// forward to the C library's own) and add up the blocks' usable sizes, so
// the figure includes the allocator's rounding but not its headers.
//
// No universe is made: building needs none, and the runs then need no
// display.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>

#include "core/builder.h"
#include "core/object.h"
#include "ziz.h"

#include "heapcount.h"

namespace {

struct Footprint {
    double peak;      // most heap bytes held while building
    double held;      // heap bytes the finished object holds
    double polygons;  // polygons of the object
    double triangles; // their triangles
};

// Builds one object with counting on and frees it again.
template <typename Make> Footprint measure(Make make) {
    count_start();
    ZIZobject* object = make();
    Footprint f = {static_cast<double>(g_heap.peak), static_cast<double>(g_heap.current), 0, 0};
    g_heap.on = false;
    for (const ZIZpoly* p = object != nullptr ? object->polys : nullptr; p != nullptr;
         p = p->next) {
        f.polygons += 1;
        f.triangles += p->vertexcount - 2;
    }
    _ZIZobject_free(object);
    return f;
}

template <typename Make> void run(benchmark::State& state, Make make) {
    const Footprint f = measure(make);
    if (f.polygons == 0) {
        state.SkipWithError("the object was not made");
        return;
    }
    for (auto _ : state) {
        ZIZobject* object = make();
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        _ZIZobject_free(object);
        state.ResumeTiming();
    }
    state.counters["polygons"] = f.polygons;
    state.counters["time_per_polygon"] = benchmark::Counter(
        f.polygons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_bytes_per_polygon"] = f.peak / f.polygons;
    state.counters["peak_bytes_per_triangle"] = f.peak / f.triangles;
    state.counters["held_bytes_per_triangle"] = f.held / f.triangles;
}

// A smooth sphere of bands x segments polygons (quadrilaterals, triangles at
// the poles), large enough that even the polar triangles keep three distinct
// corners.
void BM_SphereThroughBuilder(benchmark::State& state) {
    const auto bands = static_cast<s32>(state.range(0));
    const auto segments = static_cast<s32>(state.range(1));
    run(state, [&] { return ZIZobject_newsphere(1000.0f, bands, segments, 0, 1, 0); });
}
BENCHMARK(BM_SphereThroughBuilder)
    ->Args({100, 100})   // 10 000 polygons
    ->Args({250, 400})   // 100 000
    ->Args({1000, 1000}) // 1 000 000
    ->Unit(benchmark::kMillisecond);

// A random terrain of n x n cells, two triangles each, with vertex normals.
void BM_RandomTerrain(benchmark::State& state) {
    const auto n = static_cast<s16>(state.range(0));
    run(state, [&] {
        return ZIZterrain_newrandom(0.0f, 5.0f, 100, n, n, 0.0f, 0.0f, 1.0f, 1.0f, 0x8C4, 0, 1, 0);
    });
}
BENCHMARK(BM_RandomTerrain)
    ->Arg(71)  // 10 082 triangles
    ->Arg(224) // 100 352
    ->Arg(707) // 999 698
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
