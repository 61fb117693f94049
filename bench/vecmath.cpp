// Benchmarks of the engine's arithmetic and containers on the paths every
// frame walks: quaternion products and rotations (every moved object, light
// and viewpoint), slerp (path playback), the plane test (every polygon that
// is built or tidied), the eigen-solver (principal axes of loaded models),
// hash-table lookups (vertex keys while polygons are built) and the sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/hashtab.h"
#include "core/sort.h"
#include "core/vecmath.h"

namespace {

constexpr int kInputs = 1024; // distinct inputs cycled through, to defeat caching of one value

struct Inputs {
    std::vector<float> quats;   // kInputs unit quaternions
    std::vector<float> vectors; // kInputs vectors
    Inputs() : quats(4 * kInputs), vectors(3 * kInputs) {
        std::mt19937 rng(1234u);
        std::normal_distribution<float> n(0.0f, 1.0f);
        for (int i = 0; i < kInputs; i++) {
            float* q = &quats[4 * i];
            float len = 0;
            for (int k = 0; k < 4; k++) {
                q[k] = n(rng);
                len += q[k] * q[k];
            }
            len = std::sqrt(len);
            for (int k = 0; k < 4; k++)
                q[k] /= len;
            for (int k = 0; k < 3; k++)
                vectors[3 * i + k] = 10.0f * n(rng);
        }
    }
};

const Inputs& inputs() {
    static const Inputs in;
    return in;
}

void BM_quat_mult(benchmark::State& state) {
    const Inputs& in = inputs();
    float out[4];
    int i = 0;
    for (auto _ : state) {
        ZIZquat_mult(&in.quats[4 * i], &in.quats[4 * ((i + 1) % kInputs)], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_quat_mult);

void BM_quat_rotatevector(benchmark::State& state) {
    const Inputs& in = inputs();
    float out[3];
    int i = 0;
    for (auto _ : state) {
        ZIZquat_rotatevector(&in.vectors[3 * i], &in.quats[4 * i], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_quat_rotatevector);

// The same rotation through the quaternion's matrix, for comparison with
// the direct form when many points share one orientation.
void BM_quat_tomatrix_then_multiply(benchmark::State& state) {
    const Inputs& in = inputs();
    float m[9], out[3];
    int i = 0;
    for (auto _ : state) {
        ZIZquat_tomatrix(&in.quats[4 * i], m);
        ZIZvector_multmatrix3(&in.vectors[3 * i], m, out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_quat_tomatrix_then_multiply);

void BM_euler_toquat(benchmark::State& state) {
    const Inputs& in = inputs();
    float out[4];
    int i = 0;
    for (auto _ : state) {
        const float* a = &in.vectors[3 * i];
        ZIZeuler_toquat(a[0], a[1], a[2], out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_euler_toquat);

void BM_quat_slerp(benchmark::State& state) {
    const Inputs& in = inputs();
    float out[4];
    int i = 0;
    for (auto _ : state) {
        ZIZquat_slerp(&in.quats[4 * i], &in.quats[4 * ((i + 7) % kInputs)], 0.37f, out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_quat_slerp);

void BM_jacobi(benchmark::State& state) {
    const Inputs& in = inputs();
    float a[3][3], d[3], v[3][3];
    int i = 0;
    for (auto _ : state) {
        // A covariance-like symmetric matrix from two input vectors.
        const float* p = &in.vectors[3 * i];
        const float* q = &in.vectors[3 * ((i + 1) % kInputs)];
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++)
                a[r][c] = p[r] * p[c] + q[r] * q[c] + (r == c ? 1.0f : 0.0f);
        _ZIZjacobi(a, d, v);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(v);
        i = (i + 1) % kInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_jacobi);

// A regular ring of n points in a tilted plane.
void BM_points_plane(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::vector<float> ring(3 * n);
    for (int k = 0; k < n; k++) {
        float t = 6.2831853f * (float)k / (float)n;
        ring[3 * k] = std::cos(t);
        ring[3 * k + 1] = std::sin(t);
        ring[3 * k + 2] = 0.3f * std::cos(t);
    }
    const float(*points)[3] = reinterpret_cast<const float(*)[3]>(ring.data());
    float normal[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZIZpoints_plane(points, n, normal));
        benchmark::DoNotOptimize(normal);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_points_plane)->Arg(3)->Arg(4)->Arg(8)->Arg(64);

struct Keyed {
    std::int32_t key;
    std::int32_t payload;
};

// Lookups of keys that are present, as the polygon builder looks up vertex
// indices, in a table sized by the engine's own choice.
void BM_hash_find(benchmark::State& state) {
    const int count = (int)state.range(0);
    std::vector<Keyed> items(count);
    _ZIZhash* table = _ZIZhash_new(_ZIZhash_pick_size((u16)std::min(count, 65535)),
                                   _ZIZhash_int_key, _ZIZhash_int_differ);
    for (int k = 0; k < count; k++) {
        items[k] = {k * 3, k};
        _ZIZhash_insert(table, &items[k]);
    }
    std::mt19937 rng(99u);
    std::vector<Keyed> keys(4096);
    for (Keyed& k : keys)
        k.key = (std::int32_t)(rng() % (unsigned)count) * 3;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(_ZIZhash_find(table, &keys[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    _ZIZhash_delete(table, 0);
}
BENCHMARK(BM_hash_find)->Arg(1000)->Arg(10000)->Arg(100000);

int compare_keyed(const void* a, const void* b) {
    std::int32_t x = static_cast<const Keyed*>(a)->key, y = static_cast<const Keyed*>(b)->key;
    return x > y ? 1 : x < y ? -1 : 0;
}

void BM_quicksort(benchmark::State& state) {
    const int count = (int)state.range(0);
    std::vector<Keyed> source(count), work(count);
    std::mt19937 rng(7u);
    for (int k = 0; k < count; k++)
        source[k] = {(std::int32_t)(rng() % 100000u), k};
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        _ZIZquicksort(work.data(), (unsigned)count, sizeof(Keyed), compare_keyed);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_quicksort)->Arg(100)->Arg(10000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
