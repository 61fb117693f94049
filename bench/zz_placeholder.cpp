/*
 * Times a loop around a constant, which measures little but loop overhead.
 */
#include <benchmark/benchmark.h>
static void BM_nothing(benchmark::State& s){for(auto _:s){benchmark::DoNotOptimize(1);}}
BENCHMARK(BM_nothing); BENCHMARK_MAIN();
