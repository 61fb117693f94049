// Benchmark of the Wavefront OBJ reader against Debian's assimp library
// (libassimp-dev) and tinyobjloader (libtinyobjloader-dev), build
// dependencies of the benchmarks only, on generated spheres of about
// 10 000, 100 000 and 1 000 000 triangles (bench/sphere.h). The engine's
// figure is its full load: the parse, the object builder's finish (planes,
// convex split, smooth normals). assimp imports the same file with no
// post-processing; tinyobjloader reads it into its attribute and shape
// arrays.
//
// Two kinds of rows:
//
// Warm (ObjEngine, ObjAssimp, ObjTinyobj): loads timed after an untimed
// first load in the same process, the freeing of each object left out.
// Each reports the time per triangle and the peak heap per triangle while
// one file is read (malloc and friends wrapped as in the builder benchmark;
// the peers' operator new goes through them too).
//
// Fresh process (ObjFresh/N): what opening a world costs. Every measured
// load runs in a newly started child (this program run again with
// --fresh-load, see bench/freshload.h), which times its own load with
// getrusage: user plus system CPU from just before the load to just after
// it, so the start-up of the child, which differs with the libraries, is
// not counted, but the kernel's work for the fresh pages the load touches
// is. Each round runs the engine, assimp and tinyobjloader one child each,
// in turn; the counters are the medians over the rounds of CPU per
// triangle, the ratios of the engine's median to each peer's, the engine's
// share of system time and its page faults per triangle. The iteration
// time is the engine's CPU in its child.
//
// Aims, fresh process, against assimp in the same run: the engine's OBJ
// load at most 0.7 of assimp's at 1M triangles, and the engine's CPU per
// triangle at 1M at most 1.3 times that at 10k.
//
// Without a peer installed the engine's figures stand without it.
//
// The same sphere is also written as a 3D Studio file (meshes of at most
// 65 535 points and faces, as the format counts them in 16 bits: each cube
// side in bands of rows, a band repeating the row of points it shares with
// the one before) and read by the engine's 3DS reader and assimp's (warm),
// so the 3DS figures stand beside the OBJ ones of the same mesh.
//
// No universe is made: the readers need none.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>


#ifdef KEL_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif

#include "core/lists.h"
#include "core/object.h"
#include "formats/3ds.h"
#include "formats/obj.h"
#include "ziz.h"

#include "freshload.h"
#include "loadbench.h"
#include "scratch.h"
#include "sphere.h"

namespace {

struct File {
    std::string path;
    double triangles = 0;
};

std::map<int, File>& all_files() {
    static auto* files = new std::map<int, File>;
    return *files;
}

// The sphere of n x n cells on each cube side: 12 n^2 triangles.
const File& sphere(int n) {
    auto it = all_files().find(n);
    if (it != all_files().end()) return it->second;
    File f;
    f.path = scratch_dir() + "/sphere" + std::to_string(n) + ".obj";
    write_sphere_obj(f.path, n);
    f.triangles = 12.0 * n * n;
    return all_files().emplace(n, f).first->second;
}

// Little-endian pieces of a 3DS chunk.
void put16(std::string* out, unsigned v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string* out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putfloat(std::string* out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}
// A chunk of that id around its data.
std::string chunk(unsigned id, const std::string& data) {
    std::string out;
    put16(&out, id);
    put32(&out, static_cast<std::uint32_t>(6 + data.size()));
    return out + data;
}

// The sphere of n x n cells a cube side as a 3DS file: the points and
// triangles of the OBJ file, each side cut into bands of rows that fit the
// format's 16-bit counts.
const File& sphere3ds(int n) {
    static auto* files = new std::map<int, File>;
    auto it = files->find(n);
    if (it != files->end()) return it->second;
    File f;
    f.path = scratch_dir() + "/sphere" + std::to_string(n) + ".3ds";
    int band = 65535 / (2 * n);
    while ((band + 1) * (n + 1) > 65535) band--;
    std::string objects;
    int mesh = 0;
    for (int side = 0; side < 6; side++) {
        for (int j0 = 0; j0 < n; j0 += band) {
            const int j1 = std::min(n, j0 + band);
            std::string points, faces;
            put16(&points, static_cast<unsigned>((j1 - j0 + 1) * (n + 1)));
            for (int j = j0; j <= j1; j++)
                for (int i = 0; i <= n; i++) {
                    float c[3];
                    const float len = cube_point(side, i, j, n, c);
                    for (float x : c) putfloat(&points, 100.0f * x / len);
                }
            put16(&faces, static_cast<unsigned>(2 * n * (j1 - j0)));
            for (int j = 0; j < j1 - j0; j++)
                for (int i = 0; i < n; i++) {
                    unsigned a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                    for (unsigned v : {a, b, d, 0u, a, d, c, 0u}) put16(&faces, v);
                }
            const std::string name = "s" + std::to_string(mesh++);
            objects += chunk(0x4000, name + std::string(1, '\0') +
                                         chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces)));
        }
    }
    const std::string file = chunk(0x4D4D, chunk(0x3D3D, objects));
    std::FILE* out = std::fopen(f.path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) std::abort();
    std::fclose(out);
    f.triangles = 12.0 * n * n;
    return files->emplace(n, f).first->second;
}

// The 3DS file's meshes read as one object.
ZIZobject* load_3ds(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ZIZlistnode* list = ZIZ3ds_readobjects(in, path.c_str(), 1.0f, 1, 0, 0);
    std::fclose(in);
    if (!list) return nullptr;
    auto* o = static_cast<ZIZobject*>(list->data);
    _ZIZlist_free(list);
    return o;
}

ZIZobject* load_engine(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ZIZobject* o = ZIZobj_readobjects(in, path.c_str(), 1.0f, 0, 0);
    std::fclose(in);
    return o;
}

// One file's load by the engine: the peak of one untimed load, then the
// timed loads with the freeing of each object left out.
void engine_load(benchmark::State& state, const File& f, ZIZobject* (*load)(const std::string&)) {
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    count_start();
    ZIZobject* o = load(f.path);
    g_heap.on = false;
    double peak = static_cast<double>(g_heap.peak);
    if (!o) {
        state.SkipWithError("the file did not load");
        return;
    }
    state.counters["polygons"] = o->polycount;
    _ZIZobject_free(o);
    for (auto _ : state) {
        o = load(f.path);
        benchmark::DoNotOptimize(o);
        state.PauseTiming();
        _ZIZobject_free(o);
        state.ResumeTiming();
    }
    report(state, f.triangles, peak);
}

void BM_ObjEngine(benchmark::State& state) {
    engine_load(state, sphere(static_cast<int>(state.range(0))), load_engine);
}

void BM_3dsEngine(benchmark::State& state) {
    engine_load(state, sphere3ds(static_cast<int>(state.range(0))), load_3ds);
}

#ifdef KEL_HAVE_ASSIMP
void BM_ObjAssimp(benchmark::State& state) {
    const File& f = sphere(static_cast<int>(state.range(0)));
    assimp_load(state, f.path, f.triangles);
}

void BM_3dsAssimp(benchmark::State& state) {
    const File& f = sphere3ds(static_cast<int>(state.range(0)));
    assimp_load(state, f.path, f.triangles);
}
#endif

#ifdef KEL_HAVE_TINYOBJ
// One whole read: the attribute arrays and the shapes' index lists.
bool load_tinyobj(const std::string& path, unsigned* faces) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false))
        return false;
    *faces = 0;
    for (const tinyobj::shape_t& shape : shapes)
        *faces += static_cast<unsigned>(shape.mesh.num_face_vertices.size());
    benchmark::DoNotOptimize(attrib.vertices.data());
    return true;
}

void BM_ObjTinyobj(benchmark::State& state) {
    const File& f = sphere(static_cast<int>(state.range(0)));
    unsigned faces = 0;
    count_start();
    bool ok = load_tinyobj(f.path, &faces);
    g_heap.on = false;
    double peak = static_cast<double>(g_heap.peak);
    if (!ok) {
        state.SkipWithError("tinyobjloader did not load the file");
        return;
    }
    state.counters["polygons"] = faces;
    for (auto _ : state)
        benchmark::DoNotOptimize(load_tinyobj(f.path, &faces));
    report(state, f.triangles, peak);
}
#endif

// ---- Fresh processes --------------------------------------------------------

bool fresh_engine(const char* path) {
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZobject* o = load_engine(path);
    benchmark::DoNotOptimize(o);
    return o != nullptr;
}


#ifdef KEL_HAVE_TINYOBJ
bool fresh_tinyobj(const char* path) {
    unsigned faces = 0;
    return load_tinyobj(path, &faces);
}
#endif

const std::vector<FreshReader> FRESH_READERS = {
    {"engine", fresh_engine},
#ifdef KEL_HAVE_ASSIMP
    {"assimp", fresh_assimp},
#endif
#ifdef KEL_HAVE_TINYOBJ
    {"tinyobj", fresh_tinyobj},
#endif
};

// The OBJ file loaded by the engine and its peers, each in fresh processes,
// round by round.
void BM_ObjFresh(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const File& f = sphere(n);
    std::vector<FreshRun> runs;
    for (const FreshReader& r : FRESH_READERS)
        runs.push_back({r.name, f.path});
    fresh_row(state, "ObjFresh/" + std::to_string(n), f.triangles, runs);
}

// 29 cells a side: 10 092 triangles; 91: 99 372; 289: 1 002 252.
#define SIZES ->Arg(29)->Arg(91)->Arg(289)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ObjEngine) SIZES;
#ifdef KEL_HAVE_ASSIMP
BENCHMARK(BM_ObjAssimp) SIZES;
#endif
#ifdef KEL_HAVE_TINYOBJ
BENCHMARK(BM_ObjTinyobj) SIZES;
#endif
// Rounds of fresh processes: more of the short loads, whose medians need
// them on a busy machine.
#define FRESH(n, rounds) ->Arg(n)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ObjFresh) FRESH(29, 21);
BENCHMARK(BM_ObjFresh) FRESH(91, 15);
BENCHMARK(BM_ObjFresh) FRESH(289, 9);
BENCHMARK(BM_3dsEngine) SIZES;
#ifdef KEL_HAVE_ASSIMP
BENCHMARK(BM_3dsAssimp) SIZES;
#endif

} // namespace

int main(int argc, char** argv) {
    return fresh_main(argc, argv, FRESH_READERS);
}
