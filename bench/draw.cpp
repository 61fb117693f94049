// Frames per second of drawing a scene of about 10 000, 50 000, 100 000 and
// 1 000 000 triangles in the base window. The scene is a grid of closed
// spheres, so half of their faces are turned away from the eye, and every
// triangle has its own flat normal. Two colourings (the second argument of
// each row): 0 "own", every triangle a colour of its own, in list order;
// 1 "mixed", eight colours interleaved through the mesh (triangle t takes
// colour t mod 8), so drawing grouped by colour walks the mesh out of
// order. The paths draw it in the same run, on the same window and OpenGL
// state, with back faces culled:
//   plain_vertexarrays  a minimal OpenGL loop: one glDrawArrays over
//                       position, normal and colour arrays;
//   plain_displaylist   a minimal OpenGL display list of the same triangles
//                       (colour, normal and corners per triangle), called;
//   engine_immediate    the engine's frame, drawing from its render-class
//                       tables;
//   engine_displaylist  the engine's frame, the object compiled into a
//                       display list after immediate frames;
//   engine_firstframe   the engine's frame right after the object's render
//                       tables were dropped (as any edit drops them): the
//                       sort into classes, the grouping by colour and the
//                       kept arrays made again, then drawn;
//   engine_displaylist_afterload
//                       the same list compiled from a freshly built object
//                       before any immediate frame of it, as when a world is
//                       loaded. Its frames must cost what the other list's
//                       cost: the heap is not given back after every frame.
//                       Run it alone in a fresh process to see that
//                       (--benchmark_filter=afterload); its "_grid" row
//                       does the same with a grid of one colour and normal.
//   engine_heldbytes    the heap a freshly built object's first frame
//                       leaves held (its render tables, kept arrays and the
//                       buffer object's storage, which the driver takes
//                       from the same heap), per triangle ("held"), and the
//                       most held during the frame ("peak"), counted by
//                       standing in for the C library's allocation calls.
//                       Run it alone in a fresh process
//                       (--benchmark_filter=heldbytes): a buffer given up
//                       by an earlier row is kept for the next fill and
//                       would not be counted again. What the driver keeps
//                       from drawing the frame is in the count too.
// Every row also gives the page faults per frame ("faults"): a heap given
// back and faulted in again every frame shows there as thousands, where a
// kept heap shows next to none.
// Every frame is cleared, drawn and swapped, and finished before the swap,
// so each path pays for its own rendering. At the end a table gives the
// frames per second and the engine's ratios to the plain paths, per
// colouring. For medians of interleaved rounds run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
// Aim: the first frame of a changed object costs at most twice a later
// (immediate) frame of it, at a million triangles with a colour of their
// own: the table's last column ("1st/imm", the first frame's time over the
// later frame's) at most 2.
//
// Run under a display (xvfb-run -a -s "-screen 0 1280x1024x24").
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "render/dlist.h"
#include "render/draw.h"
#include "win32/wingdi.h"
#include "ziz.h"

#include "heapcount.h"
#include "plainframe.h"
#include "ratiotable.h"

// The OpenGL driver takes a buffer object's storage with an aligned
// allocation: counted as the heap's other blocks are.
extern "C" {
void* __libc_memalign(std::size_t alignment, std::size_t size);
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    void* made = __libc_memalign(alignment, size);
    if (made == nullptr) return 12; // ENOMEM
    count_in(made);
    *block = made;
    return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    void* made = __libc_memalign(alignment, size);
    count_in(made);
    return made;
}
void* memalign(std::size_t alignment, std::size_t size) {
    void* made = __libc_memalign(alignment, size);
    count_in(made);
    return made;
}
}

namespace {

constexpr int kSizes[] = {10000, 50000, 100000, 1000000};
// The fresh-build rows stop short of the million, which a build per run
// would take most of the time of.
constexpr int kAfterloadSizes[] = {10000, 50000, 100000};
constexpr int kColourings = 2; // 0 own colours, 1 mixed
const char* const kColouringNames[kColourings] = {"own colours", "mixed colours"};

// Triangles of one sphere: an octahedron with each face cut 4 times into
// four (8 x 4^4 = 2048 triangles), corners pushed out to the sphere.
constexpr int kSubdivisions = 4;
constexpr int kPerSphere = 8 << (2 * kSubdivisions);

// One scene as an engine object and as the plain paths' arrays.
struct Scene {
    ZIZobject* object = nullptr;
    std::vector<float> positions;       // 9 floats per triangle
    std::vector<float> normals;         // 9 floats per triangle (flat)
    std::vector<unsigned char> colours; // 9 bytes per triangle (flat)
    int triangles = 0;
};

using Tri = std::array<std::array<float, 3>, 3>;

std::array<float, 3> unit(std::array<float, 3> p) {
    const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {p[0] / l, p[1] / l, p[2] / l};
}

// The unit sphere's triangles, each counter-clockwise seen from outside.
std::vector<Tri> sphere() {
    std::vector<Tri> tris;
    const float s[2] = {1.0f, -1.0f};
    for (float sx : s)
        for (float sy : s)
            for (float sz : s) {
                Tri t = {{{sx, 0, 0}, {0, sy, 0}, {0, 0, sz}}};
                // Counter-clockwise from outside: (b - a) x (c - a) points out.
                if (sx * sy * sz < 0) std::swap(t[1], t[2]);
                tris.push_back(t);
            }
    for (int level = 0; level < kSubdivisions; level++) {
        std::vector<Tri> finer;
        for (const Tri& t : tris) {
            std::array<float, 3> m[3];
            for (int e = 0; e < 3; e++) {
                const auto& a = t[(size_t)e];
                const auto& b = t[(size_t)(e + 1) % 3];
                m[e] = unit({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
            }
            finer.push_back({t[0], m[0], m[2]});
            finer.push_back({m[0], t[1], m[1]});
            finer.push_back({m[2], m[1], t[2]});
            finer.push_back({m[0], m[1], m[2]});
        }
        tris.swap(finer);
    }
    return tris;
}

// Spheres enough for `wanted` triangles on a square grid at depth 10; every
// triangle has its own vertices and normal, and its own colour or (mixed)
// one of eight by its place in the list.
Scene build_scene(int wanted, int colouring) {
    static const u8 palette[8][3] = {{230, 40, 40},  {40, 200, 60},  {50, 80, 230},  {240, 220, 50},
                                     {200, 60, 210}, {60, 210, 220}, {250, 140, 30}, {180, 180, 180}};
    Scene scene;
    const int count = (wanted + kPerSphere - 1) / kPerSphere;
    const int columns = (int)std::ceil(std::sqrt((double)count));
    const float half = 5.0f, z = 10.0f;
    const float step = 2 * half / (float)columns, radius = 0.45f * step;
    const std::vector<Tri> unitsphere = sphere();
    ZIZobject* object = _ZIZobject_alloc();
    ZIZvertex** vtail = &object->vertices;
    ZIZpoly** ptail = &object->polys;
    unsigned colour = 12345u;
    for (int s = 0; s < count; s++) {
        const float cx = -half + step * (0.5f + (float)(s % columns));
        const float cy = -half + step * (0.5f + (float)(s / columns));
        for (const Tri& t : unitsphere) {
            ZIZpoly* poly = _ZIZpoly_alloc(object);
            ZIZvertex* corners[3];
            for (int k = 0; k < 3; k++) {
                const float p[3] = {cx + radius * t[(size_t)k][0], cy + radius * t[(size_t)k][1],
                                    z + radius * t[(size_t)k][2]};
                corners[k] = ZIZvertex_new(p);
                *vtail = corners[k];
                vtail = &corners[k]->next;
            }
            for (int k = 2; k >= 0; k--)
                poly->ring = _ZIZlist_newnode(poly->ring, corners[k]);
            poly->vertexcount = 3;
            colour = colour * 1103515245u + 12345u;
            const int index = scene.triangles;
            poly->red = colouring != 0 ? palette[index % 8][0] : (u8)(colour >> 24);
            poly->green = colouring != 0 ? palette[index % 8][1] : (u8)(colour >> 16);
            poly->blue = colouring != 0 ? palette[index % 8][2] : (u8)(colour >> 8);
            (void)_ZIZpoly_computeplane(poly);
            *ptail = poly;
            ptail = &poly->next;
            object->polycount++;
            for (int k = 0; k < 3; k++) {
                scene.positions.insert(scene.positions.end(), corners[k]->position,
                                       corners[k]->position + 3);
                scene.normals.insert(scene.normals.end(), poly->normal, poly->normal + 3);
                scene.colours.insert(scene.colours.end(), {poly->red, poly->green, poly->blue});
            }
            scene.triangles++;
        }
    }
    for (int k = 0; k < 3; k++) {
        const float c = k == 2 ? z : 0.0f;
        object->pose.position[k] = object->geometrypose.position[k] =
            object->notedpose.position[k] = c;
        object->pivot[k] = c;
        object->halfextents[k] = k == 2 ? radius : half;
    }
    object->radius = half * std::sqrt(2.0f) + radius;
    for (int i = 0; i < 8; i++) {
        object->corners[i][0] = (i & 4) ? half : -half;
        object->corners[i][1] = (i & 2) ? half : -half;
        object->corners[i][2] = (i & 1) ? z + radius : z - radius;
    }
    scene.object = object;
    return scene;
}

// The scene the first version of this benchmark drew: a grid of cells at
// depth 10, two triangles each, all facing the eye, of one colour and one
// normal. Its display list is the case where a heap given back after every
// frame showed most.
Scene build_grid(int wanted, int) {
    Scene scene;
    const int n = (int)std::lround(std::sqrt((double)wanted / 2.0));
    const float half = 5.0f, z = 10.0f;
    ZIZobject* object = _ZIZobject_alloc();
    std::vector<ZIZvertex*> v((size_t)(n + 1) * (n + 1));
    ZIZvertex** vtail = &object->vertices;
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            const float p[3] = {-half + 2 * half * i / n, -half + 2 * half * j / n, z};
            ZIZvertex* vertex = ZIZvertex_new(p);
            *vtail = vertex;
            vtail = &vertex->next;
            v[(size_t)j * (n + 1) + i] = vertex;
        }
    ZIZpoly** ptail = &object->polys;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            ZIZvertex* p00 = v[(size_t)j * (n + 1) + i];
            ZIZvertex* p10 = v[(size_t)j * (n + 1) + i + 1];
            ZIZvertex* p01 = v[(size_t)(j + 1) * (n + 1) + i];
            ZIZvertex* p11 = v[(size_t)(j + 1) * (n + 1) + i + 1];
            ZIZvertex* tris[2][3] = {{p00, p01, p11}, {p00, p11, p10}};
            for (auto& tri : tris) {
                ZIZpoly* poly = _ZIZpoly_alloc(object);
                for (int k = 2; k >= 0; k--)
                    poly->ring = _ZIZlist_newnode(poly->ring, tri[k]);
                poly->vertexcount = 3;
                poly->red = 200;
                poly->green = 180;
                poly->blue = 40;
                (void)_ZIZpoly_computeplane(poly);
                *ptail = poly;
                ptail = &poly->next;
                object->polycount++;
                scene.triangles++;
            }
        }
    for (int k = 0; k < 3; k++) {
        const float c = k == 2 ? z : 0.0f;
        object->pose.position[k] = object->geometrypose.position[k] =
            object->notedpose.position[k] = c;
        object->pivot[k] = c;
        object->halfextents[k] = k == 2 ? 0.0f : half;
    }
    object->radius = half * std::sqrt(2.0f);
    for (int i = 0; i < 8; i++) {
        object->corners[i][0] = (i & 4) ? half : -half;
        object->corners[i][1] = (i & 2) ? half : -half;
        object->corners[i][2] = z;
    }
    scene.object = object;
    return scene;
}

// Scenes by (size, colouring), built on first use and kept for the run.
std::map<std::pair<int, int>, Scene>& scenes() {
    static std::map<std::pair<int, int>, Scene> s;
    return s;
}

// The universe, made once for the whole run; rendering is finished before
// every swap.
bool ensure_universe() {
    static bool ready = false;
    if (!ready) {
        ZIZuniverse_new(0, 0);
        ready = _ZIZuniverse_get() != nullptr && ZIZuniverse_getwindows() != nullptr;
        w32_preswap_hook = [](HDC) { glFinish(); };
    }
    return ready;
}

// Takes every scene but `keep` out of the engine's scene.
void remove_others(const ZIZobject* keep) {
    for (auto& [n, s] : scenes()) {
        ZIZobject* o = s.object;
        if (o != keep && o != nullptr && !(o->flags & ZIZ_OBJ_REMOVED) && _ZIZobject_islisted(o))
            ZIZobject_remove(o);
    }
}

// The scene of the row's size and colouring alone in the engine's scene.
Scene& show(const benchmark::State& state) {
    const std::pair<int, int> key((int)state.range(0), (int)state.range(1));
    if (scenes().find(key) == scenes().end()) scenes()[key] = build_scene(key.first, key.second);
    Scene& scene = scenes()[key];
    remove_others(scene.object);
    ZIZobject_add(scene.object);
    // The list of an earlier display-list run is gone with the change hook;
    // the object draws from its tables again.
    scene.object->draw = nullptr;
    return scene;
}

// Minor page faults of the process so far.
long faults_now() {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults per frame since the timing loop began.
struct FaultCount {
    long start = faults_now();
    double per_frame(const benchmark::State& state) const {
        return state.iterations() > 0
                   ? (double)(faults_now() - start) / (double)state.iterations()
                   : 0.0;
    }
};

void set_counters(benchmark::State& state, int triangles, const FaultCount& faults) {
    state.counters["faults"] = faults.per_frame(state);
    state.counters["fps"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["triangles"] = triangles;
}

void BM_engine_immediate(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show(state);
    ZIZuniverse_go1(); // builds the render-class tables, untimed
    const FaultCount faults;
    for (auto _ : state)
        ZIZuniverse_go1();
    set_counters(state, scene.triangles, faults);
}

// Every frame after the tables were dropped: the first frame of a changed
// object. It must come within twice a later frame's time.
void BM_engine_firstframe(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show(state);
    ZIZuniverse_go1();
    const FaultCount faults;
    for (auto _ : state) {
        _ZIZdlist_freetables(scene.object);
        ZIZuniverse_go1();
    }
    set_counters(state, scene.triangles, faults);
}

void BM_engine_displaylist(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show(state);
    ZIZuniverse_go1(); // an immediate frame first
    if (!_ZIZdlist_compile(scene.object)) {
        state.SkipWithError("no display list");
        return;
    }
    ZIZuniverse_go1();
    const FaultCount faults;
    for (auto _ : state)
        ZIZuniverse_go1();
    set_counters(state, scene.triangles, faults);
}

// A freshly built object, compiled before any immediate frame of it.
void displaylist_afterload(benchmark::State& state, Scene (*build)(int, int)) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene scene = build((int)state.range(0), (int)state.range(1));
    remove_others(nullptr);
    ZIZobject_add(scene.object);
    if (!_ZIZdlist_compile(scene.object)) {
        state.SkipWithError("no display list");
        return;
    }
    ZIZuniverse_go1();
    const FaultCount faults;
    for (auto _ : state)
        ZIZuniverse_go1();
    set_counters(state, scene.triangles, faults);
    ZIZobject_delete(scene.object);
    ZIZuniverse_go1();
}

void BM_engine_displaylist_afterload(benchmark::State& state) {
    displaylist_afterload(state, build_scene);
}

// The same with the grid of one colour and normal.
void BM_engine_displaylist_afterload_grid(benchmark::State& state) {
    displaylist_afterload(state, build_grid);
}

// The heap held after the first frame of a freshly built object, per
// triangle. Each iteration builds the object uncounted, counts its first
// frame and deletes it again.
void BM_engine_heldbytes(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    double held = 0, peak = 0, triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = build_scene((int)state.range(0), (int)state.range(1));
        remove_others(nullptr);
        ZIZobject_add(scene.object);
        state.ResumeTiming();
        count_start();
        ZIZuniverse_go1();
        g_heap.on = false;
        held = (double)g_heap.current;
        peak = (double)g_heap.peak;
        triangles = scene.triangles;
        state.PauseTiming();
        ZIZobject_delete(scene.object);
        ZIZuniverse_go1();
        state.ResumeTiming();
    }
    state.counters["held"] = held / triangles;
    state.counters["peak"] = peak / triangles;
    state.counters["triangles"] = triangles;
}

void BM_plain_vertexarrays(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show(state);
    PlainFrame frame;
    if (!frame.begin(state)) return;
    PlainFrame::arrays(scene.positions.data(), scene.normals.data(), scene.colours.data());
    const FaultCount faults;
    for (auto _ : state) {
        frame.clear();
        glDrawArrays(GL_TRIANGLES, 0, 3 * scene.triangles);
        frame.swap();
    }
    PlainFrame::end();
    set_counters(state, scene.triangles, faults);
}

// The plain list's call, in a function of its own so that an instruction
// count (bench/instructions.sh draw) can take what the call costs, as it
// takes the engine's from _ZIZgl_calllist.
__attribute__((noinline)) void call_plain_list(GLuint list) {
    glCallList(list);
    asm volatile(""); // not a tail call: the count ends when the call returns
}

void BM_plain_displaylist(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show(state);
    PlainFrame frame;
    if (!frame.begin(state)) return;
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < scene.triangles; t++) {
        glColor3ubv(&scene.colours[(size_t)t * 9]);
        glNormal3fv(&scene.normals[(size_t)t * 9]);
        for (int k = 0; k < 3; k++)
            glVertex3fv(&scene.positions[(size_t)t * 9 + (size_t)k * 3]);
    }
    glEnd();
    glEndList();
    const FaultCount faults;
    for (auto _ : state) {
        frame.clear();
        call_plain_list(list);
        frame.swap();
    }
    glDeleteLists(list, 1);
    PlainFrame::end();
    set_counters(state, scene.triangles, faults);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int colouring = 0; colouring < kColourings; colouring++)
        for (int n : kSizes)
            b->Args({n, colouring});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

void afterload_sizes(benchmark::internal::Benchmark* b) {
    for (int n : kAfterloadSizes)
        b->Args({n, 0});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_plain_vertexarrays)->Apply(sizes);
BENCHMARK(BM_plain_displaylist)->Apply(sizes);
BENCHMARK(BM_engine_immediate)->Apply(sizes);
BENCHMARK(BM_engine_firstframe)->Apply(sizes);
BENCHMARK(BM_engine_displaylist)->Apply(sizes);
BENCHMARK(BM_engine_displaylist_afterload)->Apply(afterload_sizes);
BENCHMARK(BM_engine_displaylist_afterload_grid)->Apply(afterload_sizes);
BENCHMARK(BM_engine_heldbytes)->Args({1000000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps each run's frames per second by path and size for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the size; the other
            // aggregates are not rates of frames.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const size_t slash = name.find('/');
            if (slash == std::string::npos || run.counters.find("fps") == run.counters.end())
                continue;
            const size_t second = name.find('/', slash + 1);
            const int size = std::stoi(name.substr(slash + 1));
            const int colouring = second == std::string::npos ? 0 : std::stoi(name.substr(second + 1));
            fps[name.substr(0, slash)][{size, colouring}] = run.counters.at("fps").value;
        }
    }
    void table() const {
        auto get = [this](const char* path, int size, int colouring) {
            auto p = fps.find(path);
            if (p == fps.end() || p->second.find({size, colouring}) == p->second.end()) return 0.0;
            return p->second.at({size, colouring});
        };
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        for (int colouring = 0; colouring < kColourings; colouring++) {
            std::printf("\n%s\n%9s %9s %9s %9s %7s %9s %7s %10s %7s %9s %7s %8s\n",
                        kColouringNames[colouring], "triangles", "plain VA", "plain DL", "immediate",
                        "/VA", "engine DL", "/DL", "DL loaded", "/DL", "1st frame", "/imm",
                        "1st/imm");
            for (int size : kSizes) {
                const double va = get("BM_plain_vertexarrays", size, colouring);
                const double dl = get("BM_plain_displaylist", size, colouring);
                const double imm = get("BM_engine_immediate", size, colouring);
                const double edl = get("BM_engine_displaylist", size, colouring);
                const double load = get("BM_engine_displaylist_afterload", size, colouring);
                const double first = get("BM_engine_firstframe", size, colouring);
                std::printf("%9d %9.1f %9.1f %9.1f %7.2f %9.1f %7.2f %10.1f %7.2f %9.1f %7.2f %8.2f\n",
                            size, va, dl, imm, ratio(imm, va), edl, ratio(edl, dl), load,
                            ratio(load, dl), first, ratio(first, imm), ratio(imm, first));
            }
        }
    }

  private:
    std::map<std::string, std::map<std::pair<int, int>, double>> fps;
};

} // namespace

int main(int argc, char** argv) {
    return run_with_table<RatioReporter>(argc, argv);
}
