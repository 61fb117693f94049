// The VRML export of one Object against the engine writing the same object
// as NFF text, in the same run.
//
// A triangulated height field with vertex normals of about 10 000, 100 000
// and 1 000 000 triangles is the whole world. BM_ExportVrml writes the file
// (deconstruction, deduplication of coordinates and normals, the text and
// the file); BM_SaveNff has the engine write the object as NFF text. Aims:
// at a million triangles the export costs at most one and a half NFF saves,
// and its time per triangle stays flat as the size grows. Read them from
// medians of interleaved rounds: --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true (a round at a million
// triangles runs once, and a process's first rounds take the heap they need
// page by page from the system; the faults counter gives the fresh pages per
// round).
//
// The core's universe is made without a window (the export reads the
// ambient light and the rendering style from it, and the heap keeps freed
// memory as it does in kelgui): nothing here draws, and the runs need no
// display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/resource.h>

#include "core/universe.h"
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
        // The core's universe alone, as kelgui's would be but for its
        // window: the export reads the ambient light and the rendering
        // style from it, and the heap keeps freed memory as it does in
        // kelgui. Opening the display (ZIZuniverse_new) would need one.
        if (_ZIZuniverse_create(nullptr) == nullptr) std::abort();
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

// Page faults of the process so far: fresh pages from the system.
long faults_now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The triangles, the time per triangle and the faults per round since
// `since`, as counters beside the time.
void per_triangle(benchmark::State& state, int n, long since) {
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["per_triangle"] =
        benchmark::Counter(2.0 * n * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["faults"] =
        benchmark::Counter((double)(faults_now() - since), benchmark::Counter::kAvgIterations);
}

void BM_ExportVrml(benchmark::State& state) {
    const int n = (int)state.range(0);
    world(n);
    const std::string file = scratch_dir() + "/world.wrl";
    const long since = faults_now();
    for (auto _ : state)
        if (!vrml_file_write(file.c_str())) state.SkipWithError("export failed");
    per_triangle(state, n, since);
}

void BM_SaveNff(benchmark::State& state) {
    const int n = (int)state.range(0);
    World& w = world(n);
    const std::string file = scratch_dir() + "/world.nff";
    const long since = faults_now();
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (f == nullptr) {
            state.SkipWithError("cannot open");
            break;
        }
        const bool ok = ZIZnff_writeobject(f, w.object, nullptr) != 0;
        if (std::fclose(f) != 0 || !ok) state.SkipWithError("save failed");
    }
    per_triangle(state, n, since);
}

}  // namespace

BENCHMARK(BM_ExportVrml)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveNff)->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
