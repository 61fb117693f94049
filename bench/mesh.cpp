// Benchmarks of the mesh tools.
//
// Deconstruct and rebuild: a grid of quadrilaterals with vertex normals over
// a bumpy height field, of about 10 000, 100 000 and 1 000 000 polygons, is
// taken apart into mesh records and rebuilt into a new engine object. Beside
// it, in the same run, the binary NFF load of the same object, and each half
// of the round trip alone. Aims: at a million polygons the round trip costs
// at most two loads, and its time per polygon stays flat as the size grows.
// These rows run with the core's universe alone (no window), under the heap
// kelgui keeps (see universe_without_window). Read the aims from medians of
// interleaved rounds: --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true (a single run times one round
// at a million polygons, the process's first, which takes every page of the
// records and of the rebuilt object fresh from the system). The faults
// counter gives the fresh pages per round.
//
// Decimation: a triangulated smooth hill field of about 1 000, 10 000 and
// 100 000 triangles loses half of its faces; the time per n log2 n must not
// grow. Beside it, when Debian's meshoptimizer is there, its simplifier on
// the same triangles to the same triangle count as the decimation left.
// Both report their error: the symmetric surface distance between the input
// and the result, sampled on both surfaces, over the input's bounding-box
// diagonal (mean and largest).
//
// The mesh round trip on a real model: the 3 732-triangle model of Debian's
// assimp-testmodels (read by the engine's OBJ reader; the rows skip with a
// message when the package is not installed) taken apart, decimated to half
// its polygons, optimised, triangulated, given smooth normals and rebuilt,
// as a designer thins a model out with the object geometry commands. Beside
// it, in the same run, meshoptimizer's simplifier on the same triangles to
// the triangle count the round trip ended with. Both report the triangles
// they removed (halving the polygons removes only a tenth of the triangles,
// since the merged polygons are triangulated again); the simplifier's row
// reports the ratio of the two CPU times, which must be at most 20.
//
// Nothing here draws: no window is made, and the runs need no display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/universe.h"
#include "formats/bnff.h"
#include "ziz.h"

#include "formats/obj.h"
#include "mesh/decimate.h"
#include "mesh/optimise.h"
#include "mesh/zizext.h"

#include "hills.h"
#include "scratch.h"

#ifdef KEL_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

namespace {

// ---- Deconstruct and rebuild beside the binary NFF load ----------------------------

struct Grid {
    ZIZobject* object = nullptr;
    std::string bnff;
    double polygons = 0;
};

// The mesh tools run inside kelgui, whose universe keeps the heap's top:
// memory a polylist frees stays with the process for the next one. Without
// a universe the C library hands the records' pages back to the system as
// soon as they are freed, and every round at a million polygons takes some
// 200 MB afresh from the system page by page, which measures the system's
// page faults rather than the mesh tools. So these rows run with the core's
// universe alone, without a window.
void universe_without_window() {
    static const bool made = _ZIZuniverse_create(nullptr) != nullptr;
    if (!made) std::abort();
}

const Grid& grid(int n) {
    universe_without_window();
    static auto* grids = new std::map<int, Grid>;
    auto it = grids->find(n);
    if (it != grids->end()) return it->second;
    Grid g;
    g.object = bench_hills::make_hills(n, n, false);
    g.polygons = ZIZobject_numpolys(g.object);
    g.bnff = scratch_dir() + "/hills" + std::to_string(n) + ".bnff";
    std::FILE* out = std::fopen(g.bnff.c_str(), "wb");
    if (!out || !ZIZbnff_writeobject(out, g.object, nullptr)) std::abort();
    std::fclose(out);
    return grids->emplace(n, g).first->second;
}

// Page faults of the process so far (the minor ones: fresh pages from the
// system; a run that keeps faulting pays for them in every iteration).
long faults_now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The faults per iteration of the loop counted from `since` (the count
// before the loop), as a counter beside the time.
void per_polygon(benchmark::State& state, double polygons, long since) {
    state.counters["polygons"] = polygons;
    state.counters["time_per_polygon"] = benchmark::Counter(
        polygons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["faults"] =
        benchmark::Counter((double)(faults_now() - since), benchmark::Counter::kAvgIterations);
}

void BM_DeconstructRebuild(benchmark::State& state) {
    const Grid& g = grid((int)state.range(0));
    const long since = faults_now();
    for (auto _ : state) {
        polylist* pl = zizext_deconstruct(g.object);
        ZIZobject* rebuilt = zizext_build(pl);
        benchmark::DoNotOptimize(rebuilt);
        state.PauseTiming();
        if (rebuilt == nullptr) state.SkipWithError("the rebuild failed");
        polylist_free(pl);
        _ZIZobject_free(rebuilt);
        state.ResumeTiming();
    }
    per_polygon(state, g.polygons, since);
}

// The two halves apart: the deconstruction alone, and the rebuild alone from
// records taken apart once outside the timing (the rebuild leaves the
// records as they were, bar their rebuilt polygons).
void BM_Deconstruct(benchmark::State& state) {
    const Grid& g = grid((int)state.range(0));
    const long since = faults_now();
    for (auto _ : state) {
        polylist* pl = zizext_deconstruct(g.object);
        benchmark::DoNotOptimize(pl);
        state.PauseTiming();
        if (pl == nullptr) state.SkipWithError("the deconstruction failed");
        polylist_free(pl);
        state.ResumeTiming();
    }
    per_polygon(state, g.polygons, since);
}

void BM_Rebuild(benchmark::State& state) {
    const Grid& g = grid((int)state.range(0));
    polylist* pl = zizext_deconstruct(g.object);
    const long since = faults_now();
    for (auto _ : state) {
        ZIZobject* rebuilt = zizext_build(pl);
        benchmark::DoNotOptimize(rebuilt);
        state.PauseTiming();
        if (rebuilt == nullptr) state.SkipWithError("the rebuild failed");
        _ZIZobject_free(rebuilt);
        state.ResumeTiming();
    }
    polylist_free(pl);
    per_polygon(state, g.polygons, since);
}

void BM_LoadBnff(benchmark::State& state) {
    const Grid& g = grid((int)state.range(0));
    const long since = faults_now();
    for (auto _ : state) {
        std::FILE* in = std::fopen(g.bnff.c_str(), "rb");
        ZIZpose view;
        ZIZlistnode* list = ZIZbnff_readobjects(in, g.bnff.c_str(), &view, 1.0f, 1, 0, 0);
        std::fclose(in);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        if (list == nullptr) state.SkipWithError("the file did not load");
        for (ZIZlistnode* node = list; node; node = node->next) _ZIZobject_free(static_cast<ZIZobject*>(node->data));
        _ZIZlist_free(list);
        state.ResumeTiming();
    }
    per_polygon(state, g.polygons, since);
}

// 100, 316 and 1000 cells a side: 10 000, 99 856 and 1 000 000 polygons.
BENCHMARK(BM_DeconstructRebuild)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Deconstruct)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rebuild)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadBnff)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Decimation beside meshoptimizer ---------------------------------------------

struct Mesh {
    std::vector<float> xyz;         // 3 per vertex
    std::vector<unsigned> indices;  // 3 per triangle
};

// The triangles of an engine object (polygons as fans), indexed.
Mesh mesh_of(ZIZobject* object) {
    Mesh m;
    std::map<ZIZvertex*, unsigned> index;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p)) {
        std::vector<unsigned> ring;
        for (int k = 0; k < ZIZpoly_numvertices(p); ++k) {
            ZIZvertex* v = ZIZpoly_getvertex(p, (s16)k);
            auto it = index.find(v);
            if (it == index.end()) {
                float pos[3];
                ZIZvertex_getposition(v, pos);
                m.xyz.insert(m.xyz.end(), pos, pos + 3);
                it = index.emplace(v, (unsigned)index.size()).first;
            }
            ring.push_back(it->second);
        }
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) m.indices.insert(m.indices.end(), {ring[0], ring[k], ring[k + 1]});
    }
    return m;
}

Mesh mesh_of(const polylist* pl) {
    Mesh m;
    std::map<const vertex_geom*, unsigned> index;
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) {
        const auto* g = (const poly_geom*)n->data;
        std::vector<unsigned> ring;
        for (s32 k = 0; k < g->count; ++k) {
            auto it = index.find(g->vertices[k]);
            if (it == index.end()) {
                m.xyz.insert(m.xyz.end(), g->vertices[k]->position, g->vertices[k]->position + 3);
                it = index.emplace(g->vertices[k], (unsigned)index.size()).first;
            }
            ring.push_back(it->second);
        }
        for (std::size_t k = 1; k + 1 < ring.size(); ++k) m.indices.insert(m.indices.end(), {ring[0], ring[k], ring[k + 1]});
    }
    return m;
}

// ---- The error: sampled surface distance --------------------------------------

using P3 = std::array<double, 3>;

P3 at(const Mesh& m, unsigned i) {
    return {m.xyz[3 * i], m.xyz[3 * i + 1], m.xyz[3 * i + 2]};
}
P3 operator-(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 operator+(const P3& a, const P3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P3 operator*(double s, const P3& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dotp(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 crossp(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The closest point of triangle abc to p (the usual region test).
P3 closest_on_triangle(const P3& p, const P3& a, const P3& b, const P3& c) {
    const P3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dotp(ab, ap), d2 = dotp(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const P3 bp = p - b;
    const double d3 = dotp(ab, bp), d4 = dotp(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
    const P3 cp = p - c;
    const double d5 = dotp(ab, cp), d6 = dotp(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
    const double denom = 1 / (va + vb + vc);
    return a + (vb * denom) * ab + (vc * denom) * ac;
}

// Triangles filed in a grid over x and z (the meshes are height fields seen
// from above, so a column of cells holds every triangle over it).
class TriangleGrid {
  public:
    explicit TriangleGrid(const Mesh& m) : m_(m) {
        lo_ = {1e30, 1e30};
        hi_ = {-1e30, -1e30};
        for (std::size_t i = 0; i < m.xyz.size(); i += 3) {
            lo_[0] = std::min(lo_[0], (double)m.xyz[i]);
            hi_[0] = std::max(hi_[0], (double)m.xyz[i]);
            lo_[1] = std::min(lo_[1], (double)m.xyz[i + 2]);
            hi_[1] = std::max(hi_[1], (double)m.xyz[i + 2]);
        }
        n_ = std::max(1, (int)std::sqrt((double)m.indices.size() / 3 / 2));
        cells_.assign((std::size_t)n_ * n_, {});
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            double x0 = 1e30, x1 = -1e30, z0 = 1e30, z1 = -1e30;
            for (int k = 0; k < 3; ++k) {
                const P3 p = at(m, m.indices[t + k]);
                x0 = std::min(x0, p[0]);
                x1 = std::max(x1, p[0]);
                z0 = std::min(z0, p[2]);
                z1 = std::max(z1, p[2]);
            }
            for (int cx = cell(x0, 0); cx <= cell(x1, 0); ++cx)
                for (int cz = cell(z0, 1); cz <= cell(z1, 1); ++cz) cells_[(std::size_t)cx * n_ + cz].push_back((unsigned)t);
        }
    }

    // The distance from p to the surface: rings of cells around p's cell
    // until the ring is farther than the best distance found.
    double distance(const P3& p) const {
        const int px = cell(p[0], 0), pz = cell(p[2], 1);
        const double w = std::min((hi_[0] - lo_[0]) / n_, (hi_[1] - lo_[1]) / n_);
        double best = 1e30;
        for (int r = 0; r <= n_; ++r) {
            if (r > 1 && (r - 1) * w > best) break;
            for (int cx = px - r; cx <= px + r; ++cx)
                for (int cz = pz - r; cz <= pz + r; ++cz) {
                    if (std::max(std::abs(cx - px), std::abs(cz - pz)) != r) continue;
                    if (cx < 0 || cz < 0 || cx >= n_ || cz >= n_) continue;
                    for (unsigned t : cells_[(std::size_t)cx * n_ + cz]) {
                        const P3 q = closest_on_triangle(p, at(m_, m_.indices[t]), at(m_, m_.indices[t + 1]),
                                                         at(m_, m_.indices[t + 2]));
                        const P3 d = q - p;
                        best = std::min(best, std::sqrt(dotp(d, d)));
                    }
                }
        }
        return best;
    }

  private:
    int cell(double v, int axis) const {
        const int c = (int)((v - lo_[axis]) / (hi_[axis] - lo_[axis] + 1e-9) * n_);
        return std::clamp(c, 0, n_ - 1);
    }
    const Mesh& m_;
    std::array<double, 2> lo_, hi_;
    int n_;
    std::vector<std::vector<unsigned>> cells_;
};

// Area-weighted random points on the surface.
std::vector<P3> samples(const Mesh& m, int count, unsigned seed) {
    std::vector<double> cumulative;
    double total = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const P3 a = at(m, m.indices[t]), b = at(m, m.indices[t + 1]), c = at(m, m.indices[t + 2]);
        const P3 n = crossp(b - a, c - a);
        total += std::sqrt(dotp(n, n)) / 2;
        cumulative.push_back(total);
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<P3> out;
    for (int i = 0; i < count; ++i) {
        const std::size_t t = 3 * (std::size_t)(std::lower_bound(cumulative.begin(), cumulative.end(), u(rng) * total) -
                                                cumulative.begin());
        double r1 = u(rng), r2 = u(rng);
        if (r1 + r2 > 1) {
            r1 = 1 - r1;
            r2 = 1 - r2;
        }
        const P3 a = at(m, m.indices[std::min(t, m.indices.size() - 3)]);
        const P3 b = at(m, m.indices[std::min(t, m.indices.size() - 3) + 1]);
        const P3 c = at(m, m.indices[std::min(t, m.indices.size() - 3) + 2]);
        out.push_back(a + r1 * (b - a) + r2 * (c - a));
    }
    return out;
}

struct SurfaceError {
    double mean, max;
};

// Both ways: points of each surface against the other one.
SurfaceError surface_error(const Mesh& a, const Mesh& b) {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (std::size_t i = 0; i < a.xyz.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], (double)a.xyz[i]);
        hi[i % 3] = std::max(hi[i % 3], (double)a.xyz[i]);
    }
    const double diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                      (hi[2] - lo[2]) * (hi[2] - lo[2]));
    const TriangleGrid ga(a), gb(b);
    double sum = 0, max = 0;
    int n = 0;
    for (const P3& p : samples(a, 20000, 1)) {
        const double d = gb.distance(p);
        sum += d;
        max = std::max(max, d);
        ++n;
    }
    for (const P3& p : samples(b, 20000, 2)) {
        const double d = ga.distance(p);
        sum += d;
        max = std::max(max, d);
        ++n;
    }
    return {sum / n / diagonal, max / diagonal};
}

// The decimation's input of about the given number of triangles and what
// each simplifier left of it, measured once per size.
struct Hills {
    ZIZobject* object = nullptr;
    Mesh input;
    std::size_t triangles_left = 0;  // after the decimation, polygons as fans
};

Hills& hills_of(int triangles) {
    static auto* all = new std::map<int, Hills>;
    auto it = all->find(triangles);
    if (it != all->end()) return it->second;
    const int n = std::max(2, (int)std::lround(std::sqrt(triangles / 2.0)));
    Hills h;
    h.object = bench_hills::make_hills(n, n, true);
    h.input = mesh_of(h.object);
    return all->emplace(triangles, h).first->second;
}

void per_face(benchmark::State& state, double faces) {
    state.counters["faces"] = faces;
    state.counters["time_per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["time_per_nlogn"] = benchmark::Counter(
        faces * std::log2(faces), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Decimate(benchmark::State& state) {
    Hills& h = hills_of((int)state.range(0));
    const int faces = ZIZobject_numpolys(h.object);
    Mesh result;
    for (auto _ : state) {
        state.PauseTiming();
        polylist* pl = zizext_deconstruct(h.object);
        state.ResumeTiming();
        const bool ok = tolvan6_decimate(pl, faces / 2);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        if (!ok) state.SkipWithError("the decimation refused");
        result = mesh_of(pl);
        polylist_free(pl);
        state.ResumeTiming();
    }
    h.triangles_left = result.indices.size() / 3;
    const SurfaceError e = surface_error(h.input, result);
    per_face(state, faces);
    state.counters["triangles_left"] = (double)h.triangles_left;
    state.counters["error_mean"] = e.mean;
    state.counters["error_max"] = e.max;
}

BENCHMARK(BM_Decimate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KEL_HAVE_MESHOPT
// The same triangles to the same count as the decimation left (it runs
// first, in the same program).
void BM_MeshoptSimplify(benchmark::State& state) {
    Hills& h = hills_of((int)state.range(0));
    if (h.triangles_left == 0) {
        state.SkipWithError("run BM_Decimate of this size first");
        return;
    }
    const Mesh& in = h.input;
    Mesh out;
    out.xyz = in.xyz;
    std::size_t count = 0;
    float error = 0;
    for (auto _ : state) {
        out.indices.assign(in.indices.size(), 0);
        count = meshopt_simplify(out.indices.data(), in.indices.data(), in.indices.size(), in.xyz.data(),
                                 in.xyz.size() / 3, sizeof(float) * 3, h.triangles_left * 3, 1.0f, 0, &error);
        benchmark::DoNotOptimize(count);
    }
    out.indices.resize(count);
    const SurfaceError e = surface_error(in, out);
    per_face(state, (double)in.indices.size() / 3);
    state.counters["triangles_left"] = (double)count / 3;
    state.counters["error_mean"] = e.mean;
    state.counters["error_max"] = e.max;
}

BENCHMARK(BM_MeshoptSimplify)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// ---- The mesh round trip on a real model beside meshoptimizer ------------------

// A real model of 3 732 triangles from Debian's assimp-testmodels (a
// benchmark dependency only); the rows skip when it is not installed.
const char* const kModelPath = "/usr/share/assimp/models/OBJ/WusonOBJ.obj";

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The model as the engine reads it, and what the round trip made of it.
struct Model {
    ZIZobject* object = nullptr;
    Mesh input;                      // its triangles (polygons as fans)
    std::size_t triangles_left = 0;  // after the round trip
    double round_trip_cpu = 0;       // CPU seconds per round trip
};

Model* model() {
    static Model* m = [] {
        auto* made = new Model;
        if (access(kModelPath, R_OK) != 0) return made;
        std::FILE* in = std::fopen(kModelPath, "rb");
        if (in == nullptr) return made;
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        made->object = ZIZobj_readobjects(in, kModelPath, 1.0f, 0, 0);
        std::fclose(in);
        if (made->object != nullptr) made->input = mesh_of(made->object);
        return made;
    }();
    return m;
}

// What a designer does to thin a model out: decimate to half the polygons,
// then optimise, triangulate and smooth the normals, each a command of the
// object geometry window on the same records, and rebuild the object once.
ZIZobject* round_trip(ZIZobject* object) {
    polylist* pl = zizext_deconstruct(object);
    if (pl == nullptr) return nullptr;
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) ((poly_geom*)n->data)->marked = 1;
    ZIZobject* rebuilt = nullptr;
    if (tolvan6_decimate(pl, ZIZobject_numpolys(object) / 2)) {
        zizext_optimise(pl);
        polys_triangulate(pl);
        normals_compute(pl);
        polys_apply_normals(pl);
        rebuilt = zizext_build(pl);
    }
    polylist_free(pl);
    return rebuilt;
}

void triangles_counters(benchmark::State& state, std::size_t before, std::size_t after) {
    state.counters["triangles_in"] = (double)before;
    state.counters["triangles_left"] = (double)after;
    state.counters["triangles_removed"] = (double)(before - after);
    state.counters["removed_share"] = before > 0 ? (double)(before - after) / (double)before : 0.0;
}

void BM_ModelRoundTrip(benchmark::State& state) {
    Model* m = model();
    if (m->object == nullptr) {
        state.SkipWithError("the model is not installed (Debian's assimp-testmodels)");
        return;
    }
    std::size_t left = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        ZIZobject* rebuilt = round_trip(m->object);
        cpu += cpu_seconds() - t0;
        benchmark::DoNotOptimize(rebuilt);
        state.PauseTiming();
        if (rebuilt == nullptr) {
            state.SkipWithError("the round trip failed");
        } else {
            left = mesh_of(rebuilt).indices.size() / 3;
            _ZIZobject_free(rebuilt);
        }
        state.ResumeTiming();
    }
    m->triangles_left = left;
    m->round_trip_cpu = cpu / (double)state.iterations();
    state.counters["polygons_in"] = ZIZobject_numpolys(m->object);
    triangles_counters(state, m->input.indices.size() / 3, left);
}

// Fixed iteration counts: repetitions (--benchmark_repetitions, with random
// interleaving) must run the same number of iterations to be summed up.
BENCHMARK(BM_ModelRoundTrip)->Iterations(50)->Unit(benchmark::kMillisecond);

#ifdef KEL_HAVE_MESHOPT
// The same triangles to the triangle count the round trip ended with (its
// latest figures in the same program); ratio is the round trip's CPU time
// over this one's.
void BM_ModelMeshoptSimplify(benchmark::State& state) {
    Model* m = model();
    if (m->object == nullptr) {
        state.SkipWithError("the model is not installed (Debian's assimp-testmodels)");
        return;
    }
    if (m->triangles_left == 0) {
        // Run before the round trip's row (random interleaving): the count
        // to reach and the time to compare with come from round trips run
        // here, outside the timed loop.
        const int rounds = 10;
        const double t0 = cpu_seconds();
        for (int i = 0; i < rounds; ++i) {
            ZIZobject* rebuilt = round_trip(m->object);
            if (rebuilt == nullptr) {
                state.SkipWithError("the round trip failed");
                return;
            }
            m->triangles_left = mesh_of(rebuilt).indices.size() / 3;
            _ZIZobject_free(rebuilt);
        }
        m->round_trip_cpu = (cpu_seconds() - t0) / rounds;
    }
    const Mesh& in = m->input;
    std::vector<unsigned> out(in.indices.size());
    std::size_t count = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        count = meshopt_simplify(out.data(), in.indices.data(), in.indices.size(), in.xyz.data(), in.xyz.size() / 3,
                                 sizeof(float) * 3, m->triangles_left * 3, 1.0f, 0, nullptr);
        cpu += cpu_seconds() - t0;
        benchmark::DoNotOptimize(count);
    }
    triangles_counters(state, in.indices.size() / 3, count / 3);
    const double mine = cpu / (double)state.iterations();
    state.counters["round_trip_ratio"] = mine > 0 ? m->round_trip_cpu / mine : 0.0;
}

BENCHMARK(BM_ModelMeshoptSimplify)->Iterations(2000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
