// Opening big projects, and the hierarchy's cycle test on a lattice.
//
// Open/N: a project of N Objects (1 000, 10 000, 100 000), all loaded from
// one small model file (the sample world's pyramid, 32 vertices) and placed
// on a grid, written as the program saves it. Each iteration starts the
// program in a fresh process, as a user meets it: this benchmark runs
// itself again with --open, and that child runs kelgui's main with the
// project on its command line and quits on the first pass of the main loop.
// The time reported is the child's own CPU time (user and system) from its
// start to that first pass: start-up, the project read and the first
// frames. The counters give the part spent from the universe's creation to
// the first pass ("open_cpu", in seconds), the CPU time of the whole child
// including its exit ("process_cpu") and the time per Object, which must
// stay flat as N grows.
//
// OpenObj: a project of one Object, an OBJ sphere of 1 002 252 triangles
// (bench/sphere.h, radius 100) wholly in view of the start-up viewpoint,
// opened by kelgui's main in a fresh child as Open/N is. Each round opens
// the empty world (the same project without the Object) in one child and
// then the sphere's in another. The time reported is the sphere child's
// CPU from its start to the first pass of the main loop, after its first
// frames ("first_frame_cpu", the median; the empty world's beside it).
// The memory held per triangle at that pass is given twice, each as the
// sphere child's figure minus the empty world's, over the triangle count:
// "resident_bytes_per_tri" from the resident set then (VmRSS), and
// "peak_bytes_per_tri" from the most the resident set had reached by then
// (VmHWM). "record_bytes_per_tri" is the part of it in the engine's
// record pool (the object's polygons, corner lists, vertices, normals and
// reference vertices), the same difference over the triangles; the rest
// is chiefly the renderer's tables and the OpenGL driver's copies of them
// made for the first frame. Aims: at most 2 s of CPU to the first frame
// and at most 300 bytes a triangle.
//
// Attach/order: 10 000 "object attach" statements read by the project
// reader on a lattice of 2 500 levels, two Objects a level, each Object the
// child of both Objects of the level above (the 113-link lattice of 28
// levels that once took seconds, grown). "top_down" reads the links in the
// order the program saves them (parents first); "bottom_up" reads the
// deepest level first, so every cycle test must walk the whole lattice
// already hung below the new child.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_project
#include <benchmark/benchmark.h>

#include "core/pool.h"
#include "documents/project_obj.h"
#include "kelmora.h"
#include "model/hierarchy.h"
#include "model/object.h"
#include "model/workspace.h"
#include "ui/quit.h"

#include "xvt/xvt.h"

#include "sphere.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/* ---- The child: kelgui opening the project ------------------------------ */

/* What the child reports to the benchmark through its pipe. */
struct ChildReport {
    int objects;      // Object entities when the main loop first ran
    int dialogs;      // dialogs the responder answered (none expected)
    double open_cpu;  // seconds from the universe's creation to that pass
    double start_cpu; // seconds from the process start to that pass
    long rss_kb;      // resident set at that pass (VmRSS), KiB
    long peak_kb;     // the most the resident set reached until then (VmHWM), KiB
    double records;   // bytes of the engine's record pool then (objects' polygons, vertices, corners)
};

/* A "Name:  <n> kB" line of /proc/self/status; 0 when missing. */
long status_kb(const char* name) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long kb = 0;
    const std::size_t len = std::strlen(name);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') kb = std::atol(line + len + 1);
    std::fclose(f);
    return kb;
}

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct {
    double universe_at = 0;
    ChildReport report{};
    bool done = false;
} child;

/* The program's own steps: the universe's start, then the main loop. */
void child_step(const char* step) {
    if (std::strcmp(step, "universe") == 0) child.universe_at = cpu_now();
    if (std::strcmp(step, "loop") != 0 || child.done) return;
    const double now = cpu_now();
    child.done = true;
    child.report.objects = entity_count(KIND_OBJECT);
    child.report.dialogs = xvt_responder_record_count();
    // Whatever was asked or said is named where the benchmark shows it.
    for (int i = 0; i < child.report.dialogs; ++i)
        std::fprintf(stderr, "dialog: %s\n", xvt_responder_record(i)->text);
    child.report.open_cpu = now - child.universe_at;
    child.report.start_cpu = now;
    child.report.rss_kb = status_kb("VmRSS");
    child.report.peak_kb = status_kb("VmHWM");
    child.report.records = (double)_ZIZpool_bytes();
    quit_set_requested(1);
}

/* bench_project --open <directory> <project> <fd>: kelgui's main on the
 * project, started in the directory; the report goes to fd. */
int child_main(const char* dir, const char* project, int fd) {
    if (chdir(dir) != 0) return 2;
    const std::string world = std::string(dir) + "/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    // The program's messages would only slow the console down.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    // A dialog would wait for a user: the responder answers and counts it.
    xvt_responder_install();
    kelmora_trace = child_step;
    char name[] = "kelgui";
    std::string word = project;
    char* argv[] = {name, word.data(), nullptr};
    kelmora_main(2, argv);
    const ssize_t n = write(fd, &child.report, sizeof child.report);
    return n == (ssize_t)sizeof child.report && child.done ? 0 : 3;
}

/* ---- The parent --------------------------------------------------------- */

fs::path source(const char* rel) {
    return fs::path(KEL_SOURCE_DIR) / rel;
}

/* A start directory as kelgui's own (icons, object-manager bitmaps, help
 * file) with an empty world/, named by tag. */
fs::path dir_of(const std::string& tag) {
    return fs::temp_directory_path() / ("kel_bench_project_" + std::to_string(getpid()) + "_" + tag);
}

fs::path start_dir(const std::string& tag) {
    const fs::path dir = dir_of(tag);
    fs::create_directories(dir / "world");
    fs::create_directory_symlink(source("resources/icons"), dir / "icons");
    fs::create_directory_symlink(source("resources/bitmaps"), dir / "bitmaps");
    fs::copy_file(source("resources/help/kelgui.hlp"), dir / "kelgui.hlp");
    return dir;
}

/* The head of the sample world: one sensor and the start-up viewpoint. */
void write_head(std::ofstream& f) {
    f << "Kelmora Version 3.90; \n\n// ENVIROMENT;\nenviro bgcolour 0x9cf; \n\n"
         "// SENSORS;\nsensor new mouse1 mvm; \n\n"
         "// VIEWPOINTS;\nviewpoint new view_startup;\nviewpoint window view_startup on; \n"
         "viewpoint position view_startup 0.000000 -4.000000 -12.000000;\n\n"
         "// WINZIZS;\n\n// OBJECTS;\n";
}

/* One Object loaded from file and placed at pos, as object_save_env writes
 * it. */
void write_object(std::ofstream& f, const char* name, const char* file, const char* pos) {
    f << "object load " << name << " " << file << " scale 1.0 fastmerge off; \n"
      << "object position " << name << " " << pos << "; \n"
      << "object orientation " << name << " 0.000000 0.000000 0.000000 1.000000; \n"
      << "object pivot " << name << " " << pos << "; \n"
      << "object shading " << name << " on; \n"
      << "object visibility " << name << " on; \n"
      << "object insimulation " << name << " on; \n"
      << "object rendering " << name << " shaded default; \n\n";
}

/* A sun and the end. */
void write_tail(std::ofstream& f) {
    f << "\n// HIERARCHYS;\n\n\n// LIGHTS;\nlight directed sun1 intensity 0.800000 extents 2.400000 "
         "3.000000 2.400000; \n\n\n// PATHS;\n\n\nend; \n";
}

/* A start directory whose world/ holds the model and a project of n
 * Objects. */
fs::path project_dir(int n) {
    const std::string tag = std::to_string(n);
    const fs::path existing = dir_of(tag);
    if (fs::exists(existing / "world/big.kel")) return existing;
    const fs::path dir = start_dir(tag);
    fs::copy_file(source("resources/world/pyramid.nff"), dir / "world/pyramid.nff");
    std::ofstream f(dir / "world/big.kel");
    write_head(f);
    const int side = 1000;
    for (int i = 0; i < n; ++i) {
        char name[32], pos[96];
        std::snprintf(name, sizeof name, "pyramid%d", i + 1);
        std::snprintf(pos, sizeof pos, "%f 0.000000 %f", 15.0 * (i % side), 15.0 * (i / side));
        write_object(f, name, "pyramid.nff", pos);
    }
    write_tail(f);
    return dir;
}

/* Cells a cube side of the OBJ sphere opened whole: 1 002 252 triangles. */
const int SPHERE_CELLS = 289;

/* A start directory whose world/ holds a project of one Object, the OBJ
 * sphere of SPHERE_CELLS cells a side (radius 100), whole in view: 400
 * ahead of the start-up viewpoint. */
fs::path sphere_dir() {
    const std::string tag = "sphere";
    const fs::path existing = dir_of(tag);
    if (fs::exists(existing / "world/big.kel")) return existing;
    const fs::path dir = start_dir(tag);
    write_sphere_obj((dir / "world/sphere.obj").string(), SPHERE_CELLS);
    std::ofstream f(dir / "world/big.kel");
    write_head(f);
    write_object(f, "sphere1", "sphere.obj", "0.000000 -4.000000 400.000000");
    write_tail(f);
    return dir;
}

std::string& self_path() {
    static std::string p;
    return p;
}

/* One run of the child on the project in dir; false with the reason in
 * *why when it did not open the project. */
bool open_once(const fs::path& dir, int n, ChildReport* out, double* process_cpu, std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) return *why = "no pipe", false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(self_path().c_str(), self_path().c_str(), "--open", dir.c_str(), "big.kel", fd.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    ChildReport r{};
    const ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return *why = "no child", false;
    *process_cpu = (double)use.ru_utime.tv_sec + (double)use.ru_utime.tv_usec * 1e-6 +
                   (double)use.ru_stime.tv_sec + (double)use.ru_stime.tv_usec * 1e-6;
    if (got != (ssize_t)sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return *why = "the program did not run to its main loop", false;
    if (r.objects != n || r.dialogs != 0)
        return *why = "opened " + std::to_string(r.objects) + " objects with " +
                      std::to_string(r.dialogs) + " dialogs",
               false;
    *out = r;
    return true;
}

void BM_open(benchmark::State& state) {
    const int n = (int)state.range(0);
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path dir = project_dir(n);
    double open_cpu = 0, process_cpu = 0;
    for (auto _ : state) {
        ChildReport r{};
        double process = 0;
        std::string why;
        if (!open_once(dir, n, &r, &process, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(r.start_cpu);
        open_cpu += r.open_cpu;
        process_cpu += process;
    }
    const double runs = (double)state.iterations();
    state.counters["objects"] = n;
    state.counters["open_cpu"] = open_cpu / runs;
    state.counters["process_cpu"] = process_cpu / runs;
    state.counters["open_cpu_per_object"] = open_cpu / runs / n;
}
BENCHMARK(BM_open)
    ->Name("Open")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/* OpenObj: the project of one 1M-triangle OBJ Object in view, each round
 * opened in a fresh child right after the empty world (the same project
 * head and sun, no Object) in another. */
void BM_open_obj(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path empty = project_dir(0), sphere = sphere_dir();
    const double triangles = 12.0 * SPHERE_CELLS * SPHERE_CELLS;
    std::vector<double> cpu, open, rss, peak, empty_cpu, records;
    for (auto _ : state) {
        ChildReport e{}, r{};
        double process = 0;
        std::string why;
        if (!open_once(empty, 0, &e, &process, &why) || !open_once(sphere, 1, &r, &process, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(r.start_cpu);
        cpu.push_back(r.start_cpu);
        open.push_back(r.open_cpu);
        empty_cpu.push_back(e.start_cpu);
        rss.push_back((double)(r.rss_kb - e.rss_kb) * 1024.0 / triangles);
        peak.push_back((double)(r.peak_kb - e.peak_kb) * 1024.0 / triangles);
        records.push_back((r.records - e.records) / triangles);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["triangles"] = triangles;
    state.counters["first_frame_cpu"] = median(cpu);
    state.counters["open_cpu"] = median(open);
    state.counters["empty_first_frame_cpu"] = median(empty_cpu);
    state.counters["resident_bytes_per_tri"] = median(rss);
    state.counters["peak_bytes_per_tri"] = median(peak);
    state.counters["record_bytes_per_tri"] = median(records);
}
BENCHMARK(BM_open_obj)
    ->Name("OpenObj")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/* ---- The lattice -------------------------------------------------------- */

const int LATTICE_LEVELS = 2500;  // two Objects a level, four links between levels

std::string lattice_name(int level, int side) {
    return "l" + std::to_string(level) + (side == 0 ? "a" : "b");
}

/* The attach statements, parents' level by level from the top, or from the
 * bottom. */
std::vector<std::string> lattice_lines(bool top_down) {
    std::vector<std::string> lines;
    for (int k = 0; k + 1 < LATTICE_LEVELS; ++k) {
        const int level = top_down ? k : LATTICE_LEVELS - 2 - k;
        for (int p = 0; p < 2; ++p)
            for (int c = 0; c < 2; ++c)
                lines.push_back("object attach " + lattice_name(level, p) + " " +
                                lattice_name(level + 1, c));
    }
    return lines;
}

/* Blocks named for the lattice in a fresh registry and universe. */
void lattice_world() {
    entity_list_set(list_create("data"));
    ZIZuniverse_new(0, 0);
    for (int level = 0; level < LATTICE_LEVELS; ++level)
        for (int side = 0; side < 2; ++side) {
            ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
            const float at[3] = {3.0f * (float)side, 0, 3.0f * (float)level};
            ZIZobject_setposition(node, at);
            object_new(node, "", lattice_name(level, side).c_str(), nullptr, 0, 0, 0);
        }
}

void lattice_free() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT)) {
        object_entity* o = (object_entity*)e;
        if (o->children != nullptr) list_destroy(o->children, false);
        if (o->parents != nullptr) list_destroy(o->parents, false);
        o->children = o->parents = nullptr;
    }
    ZIZuniverse_delete();
    list_destroy(entity_list_get(), true);
    entity_list_set(nullptr);
}

void BM_attach(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const std::vector<std::string> lines = lattice_lines(state.range(0) != 0);
    xvt_responder_install();
    int links = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lattice_world();
        state.ResumeTiming();
        for (const std::string& l : lines) object_load_env(3.9f, l.c_str());
        state.PauseTiming();
        links = 0;
        for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
             e = entity_get_next(e, KIND_OBJECT))
            if (((object_entity*)e)->children != nullptr) links += list_count(((object_entity*)e)->children);
        lattice_free();
        state.ResumeTiming();
    }
    if (links != (int)lines.size() || xvt_responder_record_count() != 0)
        state.SkipWithError("the lattice was not linked whole");
    state.counters["links"] = links;
    state.counters["time_per_link"] = benchmark::Counter(
        (double)lines.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_attach)
    ->Name("Attach")
    ->ArgName("top_down")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--open") == 0)
        return child_main(argv[2], argv[3], std::atoi(argv[4]));
    self_path() = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        if (e.path().filename().string().rfind("kel_bench_project_" + std::to_string(getpid()) + "_", 0) == 0)
            fs::remove_all(e.path());
    return 0;
}
