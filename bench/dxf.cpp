// Benchmarks of DXF loading at three sizes (about 10 000, 100 000 and
// 1 000 000 3DFACEs in one R12 file): the engine's reader (scanner, parser,
// entity builders with welding, conversion and finishing into one object)
// and, in the same run and on the same file, Debian's assimp importer (its
// DXF loader, with no post-processing) when the build found it. Each
// reports the time per face, which must stay flat as the size grows; the
// engine's time over assimp's is the ratio to watch (aim: at most 1).
//
// The files are generated once per size into a private temporary directory
// and removed at exit: a grid of unit quads on the ground with colours 1..7,
// neighbouring faces sharing corners, as a drawing of a terrain would be.
// A second file holds many parts (blocks on layers of their own, each
// inserted once), whose time a part must stay flat too.
// No universe is made: reading needs none, and the runs need no display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/object.h"
#include "formats/dxfread.h"
#include "ziz.h"

#include "scratch.h"

#ifdef KEL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

std::map<long, std::string>& bench_files() {
    static auto* files = new std::map<long, std::string>;
    return *files;
}

// The file of about `faces` 3DFACEs (a square grid), written on first use.
const std::string& dxf_file(long faces) {
    auto found = bench_files().find(faces);
    if (found != bench_files().end()) return found->second;
    const std::string path = scratch_dir() + "/grid" + std::to_string(faces) + ".dxf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    long side = 1;
    while (side * side < faces) side++;
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
    for (long i = 0; i < side; i++)
        for (long j = 0; j < side; j++) {
            const double x = (double)i, y = (double)j, z = 0.01 * (double)((i * 7 + j * 3) % 11);
            std::fprintf(f, "  0\n3DFACE\n  8\nGRID\n 62\n%ld\n", 1 + (i + j) % 7);
            std::fprintf(f, " 10\n%.3f\n 20\n%.3f\n 30\n%.3f\n", x, y, z);
            std::fprintf(f, " 11\n%.3f\n 21\n%.3f\n 31\n%.3f\n", x + 1, y, z);
            std::fprintf(f, " 12\n%.3f\n 22\n%.3f\n 32\n%.3f\n", x + 1, y + 1, z);
            std::fprintf(f, " 13\n%.3f\n 23\n%.3f\n 33\n%.3f\n", x, y + 1, z);
        }
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    std::fclose(f);
    return bench_files()[faces] = path;
}

// The file of `count` blocks, each one face on a layer of its own (every
// layer in the LAYER table, each naming a portal) and inserted once: what
// a drawing of many parts holds. Written on first use.
const std::string& parts_file(long count) {
    static auto* files = new std::map<long, std::string>;
    auto found = files->find(count);
    if (found != files->end()) return found->second;
    const std::string path = scratch_dir() + "/parts" + std::to_string(count) + ".dxf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fprintf(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n%ld\n", count);
    for (long i = 0; i < count; i++)
        std::fprintf(f, "  0\nLAYER\n  2\nL%ld-room%ld\n 70\n0\n 62\n%ld\n", i, i, 1 + i % 7);
    std::fprintf(f, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n");
    for (long i = 0; i < count; i++)
        std::fprintf(f,
                     "  0\nBLOCK\n  2\nB%ld\n 10\n0\n 20\n0\n 30\n0\n  0\n3DFACE\n  8\nL%ld-room%ld\n"
                     " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n1\n 22\n1\n 32\n0\n"
                     " 13\n1\n 23\n1\n 33\n0\n  0\nENDBLK\n",
                     i, i, i);
    std::fprintf(f, "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (long i = 0; i < count; i++)
        std::fprintf(f, "  0\nINSERT\n  8\nL%ld-room%ld\n  2\nB%ld\n 10\n%ld\n 20\n0\n 30\n0\n", i, i, i, 2 * i);
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    std::fclose(f);
    return (*files)[count] = path;
}

// Reads the file at path over and over, merged into one object; the
// counters give the faces read and the time a face (under the name given).
void read_repeatedly(benchmark::State& state, const std::string& path, const char* count,
                     const char* per) {
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    long polys = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        ZIZlistnode* list = ZIZdxf_readobjects(f, 1.0f, nullptr, 1, 0);
        std::fclose(f);
        if (list == nullptr) {
            state.SkipWithError("the engine did not read the file");
            break;
        }
        ZIZobject* o = static_cast<ZIZobject*>(list->data);
        polys = o->polycount;
        state.PauseTiming();
        _ZIZobject_free(o);
        ZIZfree(list);
        state.ResumeTiming();
    }
    state.counters[count] = (double)polys;
    state.counters[per] =
        benchmark::Counter((double)polys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DxfEngine(benchmark::State& state) {
    read_repeatedly(state, dxf_file(state.range(0)), "faces", "per_face");
}
BENCHMARK(BM_DxfEngine)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Many parts: blocks, layers and portals, each found in one look, so the
// time a part stays flat from 4 000 to 64 000 parts. The portals need a
// universe, which the benchmarks do not make: without one, the layers
// still name them and the read passes them over.
void BM_DxfParts(benchmark::State& state) {
    read_repeatedly(state, parts_file(state.range(0)), "parts", "per_part");
}
BENCHMARK(BM_DxfParts)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

#ifdef KEL_HAVE_ASSIMP
void BM_DxfAssimp(benchmark::State& state) {
    const std::string& path = dxf_file(state.range(0));
    long faces = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            break;
        }
        faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; m++) faces += scene->mMeshes[m]->mNumFaces;
        state.PauseTiming();
        importer.FreeScene();
        state.ResumeTiming();
    }
    state.counters["faces"] = (double)faces;
    state.counters["per_face"] =
        benchmark::Counter((double)faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DxfAssimp)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
#endif

} // namespace

BENCHMARK_MAIN();
