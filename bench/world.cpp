// Frames per second of the program's frame pass on the sample world beside
// a plain OpenGL loop in the same window. The engine path is what kelgui
// runs every pass of its main loop (ZIZuniverse_go1: messages, sensors,
// stages, culling, every object drawn, the overlay and the swap) with the
// objects of resources/world/sample.kel loaded from their model files and
// placed as the project places them, its background and its start-up view.
// The plain path clears the same window and draws the same triangles
// (each polygon fanned, with its colour and normal, from vertex arrays)
// with the same projection and nothing of the engine in between. Every
// frame of either is finished before its swap. The last lines give the
// engine's share of the plain loop's rate.
//
// Run under a display (xvfb-run -a -s "-screen 0 1280x1024x24"); for
// medians of interleaved rounds add --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/universe.h"
#include "render/draw.h"
#include "win32/wingdi.h"
#include "ziz.h"

#include "plainframe.h"
#include "ratiotable.h"

namespace {

namespace fs = std::filesystem;

const fs::path& world_dir() {
    static const fs::path dir = fs::path(KEL_SOURCE_DIR) / "resources/world";
    return dir;
}

struct World {
    bool tried = false, ready = false;
    std::vector<ZIZobject*> objects;
    std::vector<float> positions, normals;
    std::vector<unsigned char> colours;
    int triangles = 0;
};

// The objects, view and background of sample.kel, read from its statement
// lines ("object load", "object position", the start-up viewpoint's pose,
// "enviro bgcolour").
void load_world(World& world) {
    std::ifstream project(world_dir() / "sample.kel");
    std::map<std::string, ZIZobject*> named;
    std::string line;
    while (std::getline(project, line)) {
        std::istringstream in(line);
        std::string what, verb, name;
        in >> what >> verb >> name;
        if (what == "object" && verb == "load") {
            std::string file, word;
            float scale = 1.0f;
            in >> file >> word >> scale;
            const std::string path = (world_dir() / file).string();
            ZIZobject* object = ZIZobject_loadfile(path.c_str(), nullptr, scale, 0, 0);
            if (object == nullptr) continue;
            named[name] = object;
            world.objects.push_back(object);
        } else if (what == "object" && verb == "position" && named.count(name) != 0) {
            float p[3];
            in >> p[0] >> p[1] >> p[2];
            ZIZobject_setposition(named[name], p);
        } else if (what == "viewpoint" && name == "view_startup") {
            if (verb == "position") {
                float p[3];
                in >> p[0] >> p[1] >> p[2];
                ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), p);
            } else if (verb == "orientation") {
                float q[4];
                in >> q[0] >> q[1] >> q[2] >> q[3];
                ZIZviewpoint_setorientation(ZIZuniverse_getviewpoint(), q);
            }
        } else if (what == "enviro" && verb == "bgcolour") {
            ZIZuniverse_setbgcolor((s16)std::strtol(name.c_str(), nullptr, 16));
        }
    }
}

// The triangles as the plain loop draws them: every polygon fanned from its
// first corner, at the corners' drawn (world) positions.
void gather_triangles(World& world) {
    for (ZIZobject* object : world.objects)
        for (ZIZpoly* poly = ZIZobject_getpolys(object); poly != nullptr; poly = poly->next) {
            std::vector<std::array<float, 3>> ring;
            for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
                std::array<float, 3> p;
                ZIZobject_getvertexposition(object, (ZIZvertex*)node->data, p.data());
                ring.push_back(p);
            }
            for (size_t k = 1; k + 1 < ring.size(); k++) {
                for (const auto& p : {ring[0], ring[k], ring[k + 1]}) {
                    world.positions.insert(world.positions.end(), p.begin(), p.end());
                    world.normals.insert(world.normals.end(), poly->normal, poly->normal + 3);
                    world.colours.insert(world.colours.end(), {poly->red, poly->green, poly->blue});
                }
                world.triangles++;
            }
        }
}

// The share of the window's pixels that are not the background, read from
// the back buffer of the frame just drawn (before its swap): both paths
// must cover the same part of the window.
double covered(ZIZwindow* window) {
    std::vector<unsigned char> rgb((size_t)window->width * (size_t)window->height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, window->width, window->height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const unsigned bg = window->background;
    size_t n = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        n += rgb[i] != ((bg >> 16) & 0xff) || rgb[i + 1] != ((bg >> 8) & 0xff) ||
             rgb[i + 2] != (bg & 0xff);
    return (double)n / (double)(rgb.size() / 3);
}

double& last_covered() {
    static double c = 0.0;
    return c;
}

// The pre-swap hook: every frame finished; when asked, its coverage kept.
bool& measure_coverage() {
    static bool m = false;
    return m;
}

World& world() {
    static World w;
    if (!w.tried) {
        w.tried = true;
        ZIZuniverse_new(0, 0);
        if (_ZIZuniverse_get() == nullptr || ZIZuniverse_getwindows() == nullptr) return w;
        w32_preswap_hook = [](HDC) {
            glFinish();
            if (measure_coverage()) last_covered() = covered(ZIZuniverse_getwindows());
        };
        load_world(w);
        ZIZuniverse_ready();
        ZIZuniverse_go1();
        gather_triangles(w);
        w.ready = !w.objects.empty();
    }
    return w;
}

std::map<std::string, double>& rates() {
    static std::map<std::string, double> r;
    return r;
}

void finish(benchmark::State& state, int triangles) {
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["triangles"] = triangles;
    state.counters["covered"] = last_covered();
}

void BM_engine_framepass(benchmark::State& state) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError("no world (no display, or the models were not found)");
        return;
    }
    measure_coverage() = true;
    ZIZuniverse_go1();
    measure_coverage() = false;
    for (auto _ : state)
        ZIZuniverse_go1();
    finish(state, w.triangles);
}

void BM_plain_loop(benchmark::State& state) {
    World& w = world();
    if (!w.ready) {
        state.SkipWithError("no world (no display, or the models were not found)");
        return;
    }
    // Every triangle from both sides, as the engine draws two-sided ones:
    // the plain loop sends at least what the engine sends.
    PlainFrame frame;
    if (!frame.begin(state, false)) return;
    PlainFrame::arrays(w.positions.data(), w.normals.data(), w.colours.data());
    bool first = true;
    for (auto _ : state) {
        measure_coverage() = first;
        first = false;
        frame.clear();
        glDrawArrays(GL_TRIANGLES, 0, 3 * w.triangles);
        frame.swap();
    }
    PlainFrame::end();
    measure_coverage() = false;
    finish(state, w.triangles);
}

BENCHMARK(BM_plain_loop)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_engine_framepass)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each path's frames per second (the median with repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.counters.find("fps") == run.counters.end()) continue;
            rates()[run.run_name.function_name] = run.counters.at("fps").value;
        }
    }
    void table() const {
        const double plain = rates()["BM_plain_loop"], engine = rates()["BM_engine_framepass"];
        std::printf("\nsample world, %d triangles: plain loop %.1f fps, frame pass %.1f fps, ratio %.2f\n",
                    world().triangles, plain, engine, plain > 0 ? engine / plain : 0.0);
    }
};

} // namespace

int main(int argc, char** argv) {
    return run_with_table<RatioReporter>(argc, argv);
}
