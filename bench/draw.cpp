// Frames per second of drawing a scene of about 1 000, 10 000, 100 000 and
// 1 000 000 triangles in the base window: through the engine's frame
// (immediate-mode emission from the render-class tables, and the same
// object compiled into a display list), and, in the same run on the same
// window and OpenGL state, a minimal plain-OpenGL loop that draws the same
// triangles from vertex arrays. Every frame is cleared, drawn and swapped,
// and finished before the swap, so each path pays for its own rendering.
// At the end a table gives each path's frames per second and its ratio to
// the plain loop.
//
// Run under a display (xvfb-run -a -s "-screen 0 1280x1024x24").
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "render/dlist.h"
#include "render/draw.h"
#include "win32/wingdi.h"
#include "ziz.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 100000, 1000000};

// One scene: a grid of n x n cells, two triangles each, facing the eye at
// depth 10, as an engine object and as the plain loop's arrays.
struct Scene {
    ZIZobject* object = nullptr;
    std::vector<float> positions; // 9 floats per triangle
    std::vector<float> normals;   // 9 floats per triangle (flat)
    int triangles = 0;
};

std::map<int, Scene>& scenes() {
    static std::map<int, Scene> s;
    return s;
}

// Builds the grid with tail pointers, so a million triangles take one pass.
Scene build_scene(int wanted) {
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
                for (int k = 0; k < 3; k++) {
                    scene.positions.insert(scene.positions.end(), tri[k]->position,
                                           tri[k]->position + 3);
                    scene.normals.insert(scene.normals.end(), poly->normal, poly->normal + 3);
                }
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

// The scene of that size alone in the engine's scene.
Scene& show(int size) {
    if (scenes().find(size) == scenes().end()) scenes()[size] = build_scene(size);
    for (auto& [n, s] : scenes()) {
        ZIZobject* o = s.object;
        if (n != size && !(o->flags & ZIZ_OBJ_REMOVED) && _ZIZobject_islisted(o))
            ZIZobject_remove(o);
    }
    Scene& scene = scenes()[size];
    ZIZobject_add(scene.object);
    // The list of an earlier display-list run is gone with the change hook;
    // the object draws from its tables again.
    scene.object->draw = nullptr;
    return scene;
}

void set_counters(benchmark::State& state, int triangles) {
    state.counters["fps"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["triangles"] = triangles;
}

void BM_engine_immediate(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show((int)state.range(0));
    ZIZuniverse_go1(); // builds the render-class tables, untimed
    for (auto _ : state)
        ZIZuniverse_go1();
    set_counters(state, scene.triangles);
}

void BM_engine_displaylist(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show((int)state.range(0));
    if (!_ZIZdlist_compile(scene.object)) {
        state.SkipWithError("no display list");
        return;
    }
    ZIZuniverse_go1();
    for (auto _ : state)
        ZIZuniverse_go1();
    set_counters(state, scene.triangles);
}

// The plain loop: the same window, projection, lighting state and
// triangles, drawn from vertex arrays with nothing of the engine in
// between.
void BM_plain_vertexarrays(benchmark::State& state) {
    if (!ensure_universe()) {
        state.SkipWithError("no universe (no display?)");
        return;
    }
    Scene& scene = show((int)state.range(0));
    ZIZuniverse_go1();
    ZIZwindow* window = ZIZuniverse_getwindows();
    if (!ZIZgl_makecurrent(window)) {
        state.SkipWithError("no context");
        return;
    }
    float projection[16];
    glMatrixMode(GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const float r = (float)((window->background >> 16) & 0xff) / 255.0f;
    const float g = (float)((window->background >> 8) & 0xff) / 255.0f;
    const float b = (float)(window->background & 0xff) / 255.0f;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scene.positions.data());
    glNormalPointer(GL_FLOAT, 0, scene.normals.data());
    for (auto _ : state) {
        glViewport(0, 0, window->width, window->height);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3ub(200, 180, 40);
        glDrawArrays(GL_TRIANGLES, 0, 3 * scene.triangles);
        glFlush();
        SwapBuffers(window->dc);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    set_counters(state, scene.triangles);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        b->Arg(n);
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_plain_vertexarrays)->Apply(sizes);
BENCHMARK(BM_engine_immediate)->Apply(sizes);
BENCHMARK(BM_engine_displaylist)->Apply(sizes);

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
            const int size = std::stoi(name.substr(slash + 1));
            fps[name.substr(0, slash)][size] = run.counters.at("fps").value;
        }
    }
    void table() const {
        auto get = [this](const char* path, int size) {
            auto p = fps.find(path);
            if (p == fps.end() || p->second.find(size) == p->second.end()) return 0.0;
            return p->second.at(size);
        };
        std::printf("\n%10s %12s %14s %8s %14s %8s\n", "triangles", "plain fps", "immediate fps",
                    "ratio", "list fps", "ratio");
        for (int size : kSizes) {
            const double plain = get("BM_plain_vertexarrays", size);
            const double imm = get("BM_engine_immediate", size);
            const double list = get("BM_engine_displaylist", size);
            std::printf("%10d %12.1f %14.1f %8.2f %14.1f %8.2f\n", size, plain, imm,
                        plain > 0 ? imm / plain : 0.0, list, plain > 0 ? list / plain : 0.0);
        }
    }

  private:
    std::map<std::string, std::map<int, double>> fps;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.table();
    benchmark::Shutdown();
    return 0;
}
