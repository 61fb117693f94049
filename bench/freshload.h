// bench/freshload.h: loads timed as a user meets them, each in a newly
// started process. The benchmark program runs itself again with
//
//     --fresh-load <reader> <file> <fd>
//
// and that child, before anything else of the program has run, reads the
// file once with the named reader and writes what the load cost to the
// pipe fd: its own CPU time (getrusage(RUSAGE_SELF), user and system, read
// just before and just after the load, so the start-up of the process and
// the freeing and exit after it are left out) and the page faults taken
// meanwhile. Nothing has warmed the heap or the caches in the child: the
// pages the load writes come fresh from the kernel, as when a world is
// opened.
//
// A row runs rounds; each round starts one child per reader, the readers
// in turn (the first reader of a round changes from round to round), so
// every reader meets the machine's load of the same moments. The figures
// of a reader are the medians over the rounds; the ratio is the engine's
// median over the peer's.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A reader the child can run: its name on the command line and one load of
// the file, true when it loaded. The object or scene is left unfreed: the
// child ends right after.
struct FreshReader {
    const char* name;
    bool (*load)(const char* path);
};

// What one child reports.
struct FreshCost {
    double user = 0;   // seconds of CPU in user mode during the load
    double system = 0; // seconds of CPU in the kernel during the load
    long faults = 0;   // page faults (minor and major) during the load
    int ok = 0;        // the reader loaded the file
};

double seconds(const timeval& t) {
    return (double)t.tv_sec + (double)t.tv_usec * 1e-6;
}

// The child's side: argv is {program, "--fresh-load", reader, file, fd}.
// Returns the exit status; -1 when argv is not a fresh-load command.
int fresh_child(int argc, char** argv, const std::vector<FreshReader>& readers) {
    if (argc != 5 || std::strcmp(argv[1], "--fresh-load") != 0) return -1;
    const FreshReader* reader = nullptr;
    for (const FreshReader& r : readers)
        if (std::strcmp(r.name, argv[2]) == 0) reader = &r;
    if (!reader) return 2;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool ok = reader->load(argv[3]);
    getrusage(RUSAGE_SELF, &after);
    FreshCost cost;
    cost.user = seconds(after.ru_utime) - seconds(before.ru_utime);
    cost.system = seconds(after.ru_stime) - seconds(before.ru_stime);
    cost.faults = (after.ru_minflt + after.ru_majflt) - (before.ru_minflt + before.ru_majflt);
    cost.ok = ok ? 1 : 0;
    const int fd = std::atoi(argv[4]);
    const bool sent = write(fd, &cost, sizeof cost) == (ssize_t)sizeof cost;
    // Nothing is freed: a process that ends gives its memory back whole.
    _exit(sent ? 0 : 3);
}

std::string& fresh_self() {
    static std::string path;
    return path;
}

// The parent's side: one child loading path with the reader; false when it
// did not report a load.
bool fresh_load(const char* reader, const std::string& path, FreshCost* cost) {
    if (fresh_self().empty()) fresh_self() = std::filesystem::canonical("/proc/self/exe").string();
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(fresh_self().c_str(), fresh_self().c_str(), "--fresh-load", reader, path.c_str(), fd.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    FreshCost got;
    const ssize_t n = pid > 0 ? read(fds[0], &got, sizeof got) : -1;
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    if (n != (ssize_t)sizeof got || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !got.ok) return false;
    *cost = got;
    return true;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Each row's medians of CPU per triangle (nanoseconds) by reader, kept for
// the summary printed after the runs: row name -> (reader, value) in the
// row's order, the engine's first.
using FreshMedians = std::vector<std::pair<std::string, double>>;
std::map<std::string, FreshMedians>& fresh_results() {
    static auto* results = new std::map<std::string, FreshMedians>;
    return *results;
}

// A reader and the file it reads in a row.
struct FreshRun {
    const char* reader;
    std::string path;
};

// One row: runs[0] is the engine's load, the others its peers' (on the same
// mesh, each in its own file format), each in fresh children, interleaved
// round by round (one round an iteration). The iteration time is the engine's CPU time in its child.
// Counters: each reader's median CPU a triangle ("<reader>_cpu_ns_per_tri"),
// the engine's share in the kernel and its page faults a triangle, and the
// ratio of the engine's median to each peer's ("ratio_<peer>": below 1 is
// faster than the peer).
void fresh_row(benchmark::State& state, const std::string& row, double triangles,
               const std::vector<FreshRun>& runs) {
    std::vector<const char*> readers;
    for (const FreshRun& run : runs)
        readers.push_back(run.reader);
    std::vector<std::vector<double>> cpu(readers.size());
    std::vector<double> system, faults;
    std::size_t round = 0;
    for (auto _ : state) {
        double engine = 0;
        for (std::size_t i = 0; i < readers.size(); i++) {
            const std::size_t r = (i + round) % readers.size();
            FreshCost cost;
            if (!fresh_load(readers[r], runs[r].path, &cost)) {
                state.SkipWithError((std::string(readers[r]) + " did not load the file in a fresh process").c_str());
                return;
            }
            const double total = cost.user + cost.system;
            cpu[r].push_back(total);
            if (r == 0) {
                engine = total;
                system.push_back(total > 0 ? cost.system / total : 0);
                faults.push_back((double)cost.faults);
            }
        }
        state.SetIterationTime(engine);
        round++;
    }
    state.counters["triangles"] = triangles;
    state.counters["engine_system_share"] = median(system);
    state.counters["engine_faults_per_tri"] = median(faults) / triangles;
    const double mine = median(cpu[0]);
    for (std::size_t r = 0; r < readers.size(); r++) {
        const double m = median(cpu[r]);
        state.counters[std::string(readers[r]) + "_cpu_ns_per_tri"] = m / triangles * 1e9;
        fresh_results()[row].emplace_back(readers[r], m / triangles * 1e9);
        if (r > 0 && m > 0) state.counters[std::string("ratio_") + readers[r]] = mine / m;
    }
}

} // namespace

namespace {

// Prints each fresh row's medians (nanoseconds of CPU a triangle) and the
// engine's ratio to each peer, after the runs.
void fresh_summary() {
    if (fresh_results().empty()) return;
    std::printf("\nFresh-process loads, medians of CPU a triangle (ns):\n");
    for (const auto& [row, readers] : fresh_results()) {
        std::printf("%-16s", row.c_str());
        const double mine = readers.front().second;
        for (const auto& [reader, ns] : readers) {
            std::printf("  %s %.1f", reader.c_str(), ns);
            if (&reader != &readers.front().first && ns > 0) std::printf(" (ratio %.3f)", mine / ns);
        }
        std::printf("\n");
    }
}

} // namespace

namespace {

// The main of a program with fresh-process rows: the child's load when it
// is run with --fresh-load, else the benchmarks and then the summary.
int fresh_main(int argc, char** argv, const std::vector<FreshReader>& readers) {
    const int child = fresh_child(argc, argv, readers);
    if (child >= 0) return child;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fresh_summary();
    return 0;
}

} // namespace
