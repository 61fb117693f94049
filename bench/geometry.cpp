// Object geometry: tidying and cutting concave polygons of 4 to 1024
// corners, refitting objects of 10 000 to 1 000 000 vertices to their box
// (plain and along their principal axes), and lookups in the engine's hash
// table of 1 000 to 1 000 000 keys. The refit must cost the same per vertex
// at every size: the "per_vertex" counter gives seconds per vertex. The cut
// must grow no faster than n log n in the corners: its "per_nlogn" counter
// (seconds per n log2 n) must not grow with n. A lookup must cost about the
// same at every size: "per_lookup" gives seconds per lookup.
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/hashtab.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/polysplit.h"
#include "ziz.h"

namespace {

// A star outline of `corners` corners (an even number of at least 4), in a
// tilted plane: every other corner is reflex, the worst case for the cut.
std::vector<std::array<float, 3>> Star(int corners) {
    float q[4];
    ZIZeuler_toquat(0.4f, -0.7f, 0.2f, q);
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < corners; i++) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(corners);
        const float r = (i % 2 == 0) ? 10.0f : 6.0f;
        const float p[3] = {r * std::cos(a), r * std::sin(a), 0.0f};
        std::array<float, 3> w;
        ZIZquat_rotatevector(p, q, w.data());
        out.push_back(w);
    }
    return out;
}

// An object holding one polygon over the given ring.
ZIZobject* OnePolygon(const std::vector<std::array<float, 3>>& ring) {
    ZIZobject* object = _ZIZobject_alloc();
    ZIZpoly* poly = _ZIZpoly_alloc(object);
    for (int i = static_cast<int>(ring.size()) - 1; i >= 0; i--) {
        ZIZvertex* v = ZIZvertex_new(ring[i].data());
        v->next = object->vertices;
        object->vertices = v;
        poly->ring = _ZIZlist_newnode(poly->ring, v);
    }
    poly->vertexcount = static_cast<s16>(ring.size());
    (void)_ZIZpoly_computeplane(poly);
    object->polys = poly;
    object->polycount = 1;
    return object;
}

// Tidies a batch of star-shaped objects; the batch is made while the clock
// is stopped.
void BM_TidyStar(benchmark::State& state) {
    const int corners = static_cast<int>(state.range(0));
    const std::vector<std::array<float, 3>> ring = Star(corners);
    constexpr int kBatch = 32;
    std::vector<ZIZobject*> batch(kBatch);
    for (auto _ : state) {
        state.PauseTiming();
        for (ZIZobject*& object : batch)
            object = OnePolygon(ring);
        state.ResumeTiming();
        for (ZIZobject* object : batch)
            _ZIZobject_tidypolys(object);
        state.PauseTiming();
        for (ZIZobject* object : batch)
            _ZIZobject_free(object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["per_corner"] = benchmark::Counter(
        static_cast<double>(corners) * kBatch,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TidyStar)->RangeMultiplier(2)->Range(4, 256)->Unit(benchmark::kMicrosecond);

// The cut alone, on the same stars, through the entry point the builder
// and the readers use.
void BM_MakeConvexStar(benchmark::State& state) {
    const int corners = static_cast<int>(state.range(0));
    const std::vector<std::array<float, 3>> ring = Star(corners);
    constexpr int kBatch = 32;
    std::vector<ZIZobject*> batch(kBatch);
    for (auto _ : state) {
        state.PauseTiming();
        for (ZIZobject*& object : batch)
            object = OnePolygon(ring);
        state.ResumeTiming();
        for (ZIZobject* object : batch)
            _ZIZpoly_makeconvex(object->polys);
        state.PauseTiming();
        for (ZIZobject* object : batch)
            _ZIZobject_free(object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    const double nlogn = corners * std::log2(static_cast<double>(corners));
    state.counters["per_nlogn"] =
        benchmark::Counter(nlogn * kBatch, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_MakeConvexStar)->RangeMultiplier(2)->Range(16, 1024)->Unit(benchmark::kMicrosecond);

// Lookups of present keys, in random order, in a table that was asked for
// as many buckets as keys (the bucket table's largest count above 14 009).
struct Keyed {
    int key;
    int payload;
};

void BM_HashLookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Keyed> items(static_cast<size_t>(n));
    const u16 request = n > 65535 ? 65535 : static_cast<u16>(n);
    _ZIZhash* table =
        _ZIZhash_new(_ZIZhash_pick_size(request), _ZIZhash_int_key, _ZIZhash_int_differ);
    for (int i = 0; i < n; i++) {
        items[static_cast<size_t>(i)] = {i * 7 + 3, i};
        _ZIZhash_insert(table, &items[static_cast<size_t>(i)]);
    }
    constexpr int kLookups = 4096;
    std::vector<Keyed> keys(kLookups);
    std::mt19937 rng(11u);
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (Keyed& k : keys)
        k = {pick(rng) * 7 + 3, 0};
    for (auto _ : state) {
        for (const Keyed& k : keys)
            benchmark::DoNotOptimize(_ZIZhash_find(table, &k));
    }
    state.counters["buckets"] = table->buckets;
    state.counters["per_lookup"] = benchmark::Counter(
        kLookups, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    _ZIZhash_delete(table, 0);
}
BENCHMARK(BM_HashLookup)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

// A turned, stretched sheet of about n vertices in quads: a grid bent into a
// shallow bowl, three times longer than wide, turned off every axis.
ZIZobject* Sheet(int n) {
    const int across = static_cast<int>(std::sqrt(n / 3.0));
    const int along = n / across;
    float q[4];
    ZIZeuler_toquat(0.3f, 1.1f, -0.6f, q);
    ZIZobject* object = _ZIZobject_alloc();
    std::vector<ZIZvertex*> v(static_cast<size_t>(across) * along);
    ZIZvertex** tail = &object->vertices;
    for (int j = 0; j < along; j++)
        for (int i = 0; i < across; i++) {
            const float x = 3.0f * i / across - 1.5f, y = 9.0f * j / along - 4.5f;
            const float p[3] = {x, y, 0.05f * (x * x + y * y)};
            float w[3];
            ZIZquat_rotatevector(p, q, w);
            ZIZvertex* vertex = ZIZvertex_new(w);
            *tail = vertex;
            tail = &vertex->next;
            v[static_cast<size_t>(j) * across + i] = vertex;
        }
    ZIZpoly** ptail = &object->polys;
    for (int j = 0; j + 1 < along; j++)
        for (int i = 0; i + 1 < across; i++) {
            ZIZpoly* poly = _ZIZpoly_alloc(object);
            const size_t k = static_cast<size_t>(j) * across + i;
            ZIZvertex* const corners[4] = {v[k], v[k + 1], v[k + across + 1], v[k + across]};
            for (int c = 3; c >= 0; c--)
                poly->ring = _ZIZlist_newnode(poly->ring, corners[c]);
            poly->vertexcount = 4;
            (void)_ZIZpoly_computeplane(poly);
            *ptail = poly;
            ptail = &poly->next;
            object->polycount++;
        }
    return object;
}

void Refit(benchmark::State& state, u8 principal) {
    const int n = static_cast<int>(state.range(0));
    ZIZobject* object = Sheet(n);
    int vertices = 0;
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        vertices++;
    for (auto _ : state) {
        _ZIZobject_fitbounds(object, principal);
        benchmark::DoNotOptimize(object->radius);
    }
    state.counters["vertices"] = vertices;
    state.counters["per_vertex"] = benchmark::Counter(
        vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    _ZIZobject_free(object);
}

void BM_RefitPrincipal(benchmark::State& state) {
    Refit(state, 1);
}
BENCHMARK(BM_RefitPrincipal)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_RefitPlain(benchmark::State& state) {
    Refit(state, 0);
}
BENCHMARK(BM_RefitPlain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
