// bench/ratiotable.h: what the benchmarks that end in a table share: the
// main that runs them through a reporter and then prints its table, and
// the reporter of the image-reader benchmarks that sets our reader's time
// per image beside stb's, by kind of image and size.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs the benchmarks chosen on the command line through a Reporter, then
// prints its table().
template <class Reporter> int run_with_table(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.table();
    benchmark::Shutdown();
    return 0;
}

// Keeps each run's time per image (in the run's unit: microseconds) by
// benchmark and size, the median standing for the size with repetitions.
class ReaderTimes : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.iterations == 0 || run.error_occurred) continue;
            micros[run.run_name.function_name][std::stoi(run.run_name.args)] = run.GetAdjustedRealTime();
        }
    }

    // The time of BM_<fn> at size, 0 when it did not run.
    double get(const std::string& fn, int size) const {
        auto p = micros.find(fn);
        if (p == micros.end() || p->second.find(size) == p->second.end()) return 0.0;
        return p->second.at(size);
    }

    // Prints, for each kind and size, BM_<ours>_<kind> beside BM_stb_<kind>
    // and their ratio (ours / stb: below 1 is faster). kind_title heads a
    // column kind_width wide.
    void reader_table(const char* kind_title, int kind_width, const char* ours,
                      std::initializer_list<const char*> kinds, std::initializer_list<int> sizes) const {
        const std::string ours_title = std::string(ours) + " us";
        std::printf("\n%-*s %6s %14s %14s %8s\n", kind_width, kind_title, "size", ours_title.c_str(),
                    "stb us", "ratio");
        for (const char* kind : kinds)
            for (int size : sizes) {
                const double mine = get(std::string("BM_") + ours + "_" + kind, size);
                const double stb = get(std::string("BM_stb_") + kind, size);
                std::printf("%-*s %6d %14.1f %14.1f %8s\n", kind_width, kind, size, mine, stb,
                            stb > 0 ? std::to_string(mine / stb).substr(0, 5).c_str() : "-");
            }
#ifndef KEL_HAVE_STB
        std::printf("(stb_image.h not found when built: libstb-dev is not installed)\n");
#endif
    }

  private:
    std::map<std::string, std::map<int, double>> micros;
};

} // namespace
