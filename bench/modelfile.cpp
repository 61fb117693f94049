// Benchmarks of model file loading and saving by format and size: NFF text
// and binary NFF files of a height-field grid of about 10 000, 100 000 and
// 1 000 000 triangles, generated once per size into a temporary directory.
//
// Warm rows (LoadNff, LoadBnff, LoadNffAssimp, SaveNff, SaveBnff): loads
// and saves timed after an untimed first one in the same process. Each run
// reports the time per triangle (flat as the size grows: the cost is
// linear) and the peak heap per triangle while one file is read or
// written. The binary load is expected to be at least three times faster
// than the text load of the same mesh. When Debian's assimp is installed
// (libassimp-dev, a build dependency of the benchmarks only) its NFF
// importer reads the same text files with no post-processing.
//
// Fresh-process rows (LoadNffFresh/N, LoadBnffFresh/N): what opening a
// world costs. Every measured load runs in a newly started child (this
// program run again with --fresh-load, see bench/freshload.h) that times
// its own load with getrusage, user plus system CPU from just before the
// load to just after it: the child's start-up is not counted, the kernel's
// work for the fresh pages the load touches is. Each round runs the
// engine's load (text or binary) and assimp's import of the text file of
// the same grid, one child each, in turn; the counters are the medians
// over the rounds of CPU per triangle and the ratio of the engine's median
// to assimp's. The iteration time is the engine's CPU in its child.
//
// Aim, fresh process, against assimp in the same run: the NFF text load at
// most 0.9 of assimp's at 10k and 100k triangles.
//
// The peak is measured as in the builder benchmark: malloc, calloc, realloc
// and free are wrapped for this program and add up the blocks' usable
// sizes while one load or save runs.
//
// No universe is made: the readers and writers need none, and the runs then
// need no display.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>


#include "core/lists.h"
#include "core/object.h"
#include "formats/bnff.h"
#include "formats/nff.h"
#include "ziz.h"

#include "freshload.h"
#include "loadbench.h"
#include "scratch.h"

namespace {

// The generated files of one grid size, made on first use and removed at
// exit.
struct Files {
    std::string nff, bnff;
    double triangles = 0;
};

std::map<int, Files>& all_files() {
    static auto* files = new std::map<int, Files>;
    return *files;
}

// A grid of n x n cells, two triangles each, over a bumpy height field.
const Files& files(int n) {
    auto it = all_files().find(n);
    if (it != all_files().end()) return it->second;
    Files f;
    f.nff = scratch_dir() + "/grid" + std::to_string(n) + ".nff";
    f.bnff = scratch_dir() + "/grid" + std::to_string(n) + ".bnff";
    std::FILE* out = std::fopen(f.nff.c_str(), "wb");
    if (!out) std::abort();
    std::fprintf(out, "nff\nversion 2.1\ngrid\n%d\n", (n + 1) * (n + 1));
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++)
            std::fprintf(out, "%f %f %f\n", (double)x, 3.0 * std::sin(x * 0.37) * std::cos(y * 0.23), (double)y);
    std::fprintf(out, "%d\n", 2 * n * n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            std::fprintf(out, "3 %d %d %d 0x8c4\n3 %d %d %d 0x8c4\n", a, c, b, b, c, d);
        }
    std::fclose(out);
    // The binary file is the text file's object written back.
    std::FILE* in = std::fopen(f.nff.c_str(), "rb");
    ZIZpose view;
    ZIZlistnode* list = ZIZnff_readobjects(in, f.nff.c_str(), &view, 1.0f, 1, 0, 0);
    std::fclose(in);
    if (!list) std::abort();
    auto* object = static_cast<ZIZobject*>(list->data);
    for (ZIZpoly* p = object->polys; p; p = p->next)
        f.triangles += p->vertexcount - 2;
    out = std::fopen(f.bnff.c_str(), "wb");
    if (!out || !ZIZbnff_writeobject(out, object, nullptr)) std::abort();
    std::fclose(out);
    _ZIZobject_free(object);
    _ZIZlist_free(list);
    return all_files().emplace(n, f).first->second;
}

ZIZlistnode* load(const std::string& path, bool binary) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ZIZpose view;
    ZIZlistnode* list = binary ? ZIZbnff_readobjects(in, path.c_str(), &view, 1.0f, 1, 0, 0)
                               : ZIZnff_readobjects(in, path.c_str(), &view, 1.0f, 1, 0, 0);
    std::fclose(in);
    return list;
}

void drop(ZIZlistnode* list) {
    for (ZIZlistnode* node = list; node; node = node->next)
        _ZIZobject_free(static_cast<ZIZobject*>(node->data));
    _ZIZlist_free(list);
}

void BM_Load(benchmark::State& state, bool binary) {
    const Files& f = files(static_cast<int>(state.range(0)));
    const std::string& path = binary ? f.bnff : f.nff;
    count_start();
    ZIZlistnode* list = load(path, binary);
    g_heap.on = false;
    double peak = static_cast<double>(g_heap.peak);
    if (!list) {
        state.SkipWithError("the file did not load");
        return;
    }
    drop(list);
    for (auto _ : state) {
        list = load(path, binary);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        drop(list);
        state.ResumeTiming();
    }
    report(state, f.triangles, peak);
}

void BM_Save(benchmark::State& state, bool binary) {
    const Files& f = files(static_cast<int>(state.range(0)));
    ZIZlistnode* list = load(f.nff, false);
    auto* object = static_cast<ZIZobject*>(list->data);
    std::string path = scratch_dir() + "/out";
    auto save = [&] {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        u8 ok = binary ? ZIZbnff_writeobject(out, object, nullptr) : ZIZnff_writeobject(out, object, nullptr);
        std::fclose(out);
        return ok;
    };
    count_start();
    u8 ok = save();
    g_heap.on = false;
    double peak = static_cast<double>(g_heap.peak);
    if (!ok) state.SkipWithError("the file was not written");
    for (auto _ : state)
        benchmark::DoNotOptimize(save());
    std::remove(path.c_str());
    drop(list);
    report(state, f.triangles, peak);
}

#ifdef KEL_HAVE_ASSIMP
void BM_LoadNffAssimp(benchmark::State& state) {
    const Files& f = files(static_cast<int>(state.range(0)));
    assimp_load(state, f.nff, f.triangles);
}
#endif

// ---- Fresh processes --------------------------------------------------------

bool fresh_nff(const char* path) {
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZlistnode* list = load(path, false);
    benchmark::DoNotOptimize(list);
    return list != nullptr;
}

bool fresh_bnff(const char* path) {
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZlistnode* list = load(path, true);
    benchmark::DoNotOptimize(list);
    return list != nullptr;
}


const std::vector<FreshReader> FRESH_READERS = {
    {"nff", fresh_nff},
    {"bnff", fresh_bnff},
#ifdef KEL_HAVE_ASSIMP
    {"assimp", fresh_assimp},
#endif
};

// The engine's text or binary load of the grid beside assimp's import of
// the text file, each in fresh processes, round by round.
void BM_LoadFresh(benchmark::State& state, bool binary) {
    const int n = static_cast<int>(state.range(0));
    const Files& f = files(n);
    std::vector<FreshRun> runs = {{binary ? "bnff" : "nff", binary ? f.bnff : f.nff}};
#ifdef KEL_HAVE_ASSIMP
    runs.push_back({"assimp", f.nff});
#endif
    fresh_row(state, (binary ? "BnffFresh/" : "NffFresh/") + std::to_string(n), f.triangles, runs);
}

void BM_LoadNffFresh(benchmark::State& state) { BM_LoadFresh(state, false); }
void BM_LoadBnffFresh(benchmark::State& state) { BM_LoadFresh(state, true); }

void BM_LoadNff(benchmark::State& state) { BM_Load(state, false); }
void BM_LoadBnff(benchmark::State& state) { BM_Load(state, true); }
void BM_SaveNff(benchmark::State& state) { BM_Save(state, false); }
void BM_SaveBnff(benchmark::State& state) { BM_Save(state, true); }

// 71 x 71 cells: 10 082 triangles; 224: 100 352; 707: 999 698.
#define SIZES ->Arg(71)->Arg(224)->Arg(707)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LoadNff) SIZES;
#ifdef KEL_HAVE_ASSIMP
BENCHMARK(BM_LoadNffAssimp) SIZES;
#endif
BENCHMARK(BM_LoadBnff) SIZES;
// Rounds of fresh processes: more of the short loads, whose medians need
// them on a busy machine.
#define FRESH(n, rounds) ->Arg(n)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LoadNffFresh) FRESH(71, 21);
BENCHMARK(BM_LoadNffFresh) FRESH(224, 15);
BENCHMARK(BM_LoadNffFresh) FRESH(707, 9);
BENCHMARK(BM_LoadBnffFresh) FRESH(71, 21);
BENCHMARK(BM_LoadBnffFresh) FRESH(224, 15);
BENCHMARK(BM_LoadBnffFresh) FRESH(707, 9);
BENCHMARK(BM_SaveNff) SIZES;
BENCHMARK(BM_SaveBnff) SIZES;

} // namespace

int main(int argc, char** argv) {
    return fresh_main(argc, argv, FRESH_READERS);
}
