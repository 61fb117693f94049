// The editor at rest: how much CPU kelgui takes while nothing happens.
//
// Each benchmark starts kelgui afresh as a child process (the program built
// beside this benchmark, build/kelgui), lets it open its world and settle,
// and then, touching nothing, measures the CPU time of the whole process
// (user and system, every thread included: the raster threads of the
// OpenGL driver too, from /proc/<pid>/stat) over ten seconds of wall time.
// The figure reported is that time as a share of one core ("cpu_pct", in
// per cent; the benchmark's time is the wall time of the window).
//
// Settled means: the first whole second, from the third on, in which the
// child took less than a quarter of a core (the load and the first frame
// are done), then two seconds more; a child that never drops that low is
// measured after 40 seconds all the same. "settle_s" is when it settled
// (-1: never), "start_cpu_s" the CPU time it had taken when the
// measurement began (the load and the first frames).
//
//   Idle/sample  the bundled sample world (resources/world/sample.kel), run
//                as tools/run runs it.
//   Idle/mesh1M  the sample world with a height field of 1 002 528
//                triangles (NFF text, written into a scratch directory) in
//                front of the start view.
//
// Aims: at most 2 % of one core on the sample world and at most 3 % with
// the 1M-triangle object, threads included.
//
// KEL_IDLE_PEER=<path of another kelgui> adds the same benchmarks run on
// that program ("/peer"), e.g. one built from an older tree, side by side in
// the same run. That program starts in its own directory, which must hold
// its help file and icons as a build directory does.
//
// Needs a display (kelgui opens its windows): run under
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/bench_idle
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/* ---- Worlds -------------------------------------------------------------- */

fs::path source_world() {
    return fs::path(KEL_SOURCE_DIR) / "resources/world";
}

// The sample world's files and a project of them with a height field of
// 708 x 708 cells (two triangles a cell) about 20 units wide, on the ground
// in front of the start view. Written once per run.
fs::path& mesh_dir() {
    static fs::path dir;
    return dir;
}

const fs::path& mesh_world() {
    fs::path& dir = mesh_dir();
    if (!dir.empty()) return dir;
    dir = fs::temp_directory_path() / ("kel_bench_idle_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(source_world()))
        if (f.is_regular_file()) fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    const int n = 708;
    const double step = 20.0 / n;
    std::FILE* out = std::fopen((dir / "field.nff").c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fprintf(out, "nff\nversion 2.1\nfield\n%d\n", (n + 1) * (n + 1));
    for (int z = 0; z <= n; z++)
        for (int x = 0; x <= n; x++)
            std::fprintf(out, "%f %f %f\n", -10.0 + x * step, 0.4 * std::sin(x * 0.07) * std::cos(z * 0.05),
                         z * step);
    std::fprintf(out, "%d\n", 2 * n * n);
    for (int z = 0; z < n; z++)
        for (int x = 0; x < n; x++) {
            const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            std::fprintf(out, "3 %d %d %d 0x8c4\n3 %d %d %d 0x8c4\n", a, c, b, b, c, d);
        }
    std::fclose(out);
    std::ifstream in(source_world() / "sample.kel");
    std::stringstream text;
    text << in.rdbuf();
    std::string project = text.str();
    const std::string object = "object load field field.nff scale 1.0 fastmerge off; \n"
                               "object position field 0.000000 0.000000 0.000000; \n"
                               "object visibility field on; \n"
                               "object insimulation field on; \n\n";
    const std::size_t at = project.find("// HIERARCHYS;");
    if (at == std::string::npos) std::abort();
    project.insert(at, object);
    std::ofstream((dir / "mesh.kel").string()) << project;
    return dir;
}

/* ---- The child ----------------------------------------------------------- */

// CPU seconds (user and system, all threads) of a process; < 0 once gone.
double process_cpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1.0;
    // The command name may hold spaces: the fields follow its closing ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    if (field == "Z") return -1.0;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

double wall_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// kelgui started in `dir` on `project`, its models and images in `world`.
pid_t start_kelgui(const std::string& program, const fs::path& dir, const fs::path& world,
                   const char* project) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null != nullptr) {
        dup2(fileno(null), 1);
        dup2(fileno(null), 2);
    }
    execl(program.c_str(), program.c_str(), project, (char*)nullptr);
    _exit(127);
}

std::string own_kelgui() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "kelgui").string();
}

void run_idle(benchmark::State& state, bool mesh, bool peer) {
    const char* other = std::getenv("KEL_IDLE_PEER");
    const std::string program = peer ? std::string(other) : own_kelgui();
    const fs::path world = mesh ? mesh_world() : source_world();
    for (auto _ : state) {
        const pid_t pid = start_kelgui(program, fs::path(program).parent_path(), world,
                                       mesh ? "mesh.kel" : "sample.kel");
        // Settle: the start and the first frame over, then two seconds.
        const double start = wall_now();
        double last = 0.0, settled = -1.0;
        while (wall_now() - start < 40.0) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double cpu = process_cpu(pid);
            if (cpu < 0) break;
            if (wall_now() - start >= 3.0 && cpu - last < 0.25) {
                settled = wall_now() - start;
                break;
            }
            last = cpu;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double cpu0 = process_cpu(pid), wall0 = wall_now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu1 = process_cpu(pid), wall1 = wall_now();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (cpu0 < 0 || cpu1 < 0) {
            state.SkipWithError("kelgui ended before the measurement did");
            break;
        }
        state.SetIterationTime(wall1 - wall0);
        state.counters["cpu_pct"] = 100.0 * (cpu1 - cpu0) / (wall1 - wall0);
        state.counters["settle_s"] = settled;
        state.counters["start_cpu_s"] = cpu0;
    }
}

void register_all() {
    const bool peer = std::getenv("KEL_IDLE_PEER") != nullptr;
    for (bool mesh : {false, true})
        for (bool other : {false, true}) {
            if (other && !peer) continue;
            std::string name = std::string("Idle/") + (mesh ? "mesh1M" : "sample") + (other ? "/peer" : "");
            benchmark::RegisterBenchmark(name.c_str(), [mesh, other](benchmark::State& s) { run_idle(s, mesh, other); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
}

} // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!mesh_dir().empty()) fs::remove_all(mesh_dir(), ec);
    return 0;
}
