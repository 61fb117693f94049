// The VRML export of one Object against the engine writing the same object
// as NFF text, in the same run.
//
// A triangulated height field with vertex normals of about 10 000, 100 000
// and 1 000 000 triangles is the whole world. BM_ExportVrml writes the file
// (deconstruction, deduplication of coordinates and normals, the text and
// the file); BM_SaveNff has the engine write the object as NFF text. The
// export should cost at most three NFF saves, and its time per triangle
// must stay flat as the size grows.
//
// A universe without a window is made: nothing here draws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "ziz.h"

#include "model/entity.h"
#include "model/object.h"
#include "ui/vrml.h"

#include "hills.h"
#include "scratch.h"

namespace {

const entity_ops EXPORT_OPS = {.op_write_vrml = entity_write_vrml};

// One world per size, made once: a universe, the entity list and the Object.
struct World {
    ZIZobject* object = nullptr;
    entity_rec* entity = nullptr;
};

World& world(int n) {
    static bool started = false;
    if (!started) {
        ZIZuniverse_new(0, 0);
        entity_list_set(list_create("data"));
        vrml_install();
        started = true;
    }
    static std::map<int, World> worlds;
    World& w = worlds[n];
    if (w.object == nullptr) w.object = bench_hills::make_hills(n, n, true);
    // Only the Object of this size is in the world while it runs.
    for (auto& [size, other] : worlds)
        if (other.entity != nullptr && size != n) {
            entity_free(other.entity);
            other.entity = nullptr;
        }
    if (w.entity == nullptr) {
        w.entity = entity_alloc(sizeof(object_entity), KIND_OBJECT, "Hills", "bench", __LINE__);
        w.entity->node = w.object;
        w.entity->ops = &EXPORT_OPS;
    }
    return w;
}

void BM_ExportVrml(benchmark::State& state) {
    const int n = (int)state.range(0);
    world(n);
    const std::string file = scratch_dir() + "/world.wrl";
    for (auto _ : state)
        if (!vrml_file_write(file.c_str())) state.SkipWithError("export failed");
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["per_triangle"] =
        benchmark::Counter(2.0 * n * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SaveNff(benchmark::State& state) {
    const int n = (int)state.range(0);
    World& w = world(n);
    const std::string file = scratch_dir() + "/world.nff";
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (f == nullptr) {
            state.SkipWithError("cannot open");
            break;
        }
        const bool ok = ZIZnff_writeobject(f, w.object, nullptr) != 0;
        if (std::fclose(f) != 0 || !ok) state.SkipWithError("save failed");
    }
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["per_triangle"] =
        benchmark::Counter(2.0 * n * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ExportVrml)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveNff)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
