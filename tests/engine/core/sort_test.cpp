// Tests of the engine's in-place quicksort: order against std::sort for
// every element size and for array lengths around the insertion threshold,
// the threshold itself, equal keys, and compare functions that are not a
// strict weak order (which must never take the sort outside its array).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/sort.h"

namespace {

// A record of N 32-bit words sorted by its first word; the others carry an
// identity so that a lost or duplicated record shows.
template <int N> struct Rec {
    std::int32_t key;
    std::int32_t rest[N - 1];
};

template <int N> int compare_rec(const void* a, const void* b) {
    std::int32_t ka = static_cast<const Rec<N>*>(a)->key, kb = static_cast<const Rec<N>*>(b)->key;
    return ka > kb ? 1 : ka < kb ? -1 : 0;
}

template <int N> void check_sorts(unsigned count, unsigned seed, int key_range) {
    SCOPED_TRACE("size " + std::to_string(N * 4) + " count " + std::to_string(count) + " seed " +
                 std::to_string(seed) + " keys " + std::to_string(key_range));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> keys(-key_range, key_range);
    std::vector<Rec<N>> v(count);
    for (unsigned i = 0; i < count; i++) {
        v[i].key = keys(rng);
        for (int w = 0; w < N - 1; w++)
            v[i].rest[w] = (std::int32_t)(i * 7 + w);
    }
    std::vector<Rec<N>> want = v;
    auto less = [](const Rec<N>& a, const Rec<N>& b) {
        return a.key != b.key ? a.key < b.key : std::memcmp(&a, &b, sizeof a) < 0;
    };
    std::sort(want.begin(), want.end(), less);

    _ZIZquicksort(v.data(), count, sizeof(Rec<N>), compare_rec<N>);
    for (unsigned i = 1; i < count; i++)
        ASSERT_LE(v[i - 1].key, v[i].key) << "at " << i;
    // The same records, none lost or doubled.
    std::sort(v.begin(), v.end(), less);
    for (unsigned i = 0; i < count; i++)
        ASSERT_EQ(std::memcmp(&v[i], &want[i], sizeof(Rec<N>)), 0) << "record " << i;
}

TEST(Quicksort, SortsLikeStdSort) {
    const unsigned counts[] = {0, 1, 2, 3, 22, 23, 24, 25, 47, 48, 100, 1000, 20000};
    for (unsigned count : counts) {
        check_sorts<1>(count, 1u, 1000000);
        check_sorts<3>(count, 2u, 1000000);
        check_sorts<10>(count, 3u, 1000000);
        check_sorts<1>(count, 4u, 3); // many equal keys
    }
}

TEST(Quicksort, PresortedAndReversedInput) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "presorted");
        std::vector<std::int32_t> v(5000);
        for (int i = 0; i < 5000; i++)
            v[i] = reversed ? 5000 - i : i;
        _ZIZquicksort(v.data(), (unsigned)v.size(), 4, compare_rec<1>);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    }
}

// Where the first compare call looks tells whether the quicksort partitioned
// the array (it starts with the median of three: element 1 against the last)
// or left it all to the insertion pass (element 0 against element 1).
struct FirstCall {
    const void* a = nullptr;
    const void* b = nullptr;
    long calls = 0;
} g_first;

int compare_noting_first(const void* a, const void* b) {
    if (g_first.calls++ == 0) {
        g_first.a = a;
        g_first.b = b;
    }
    return compare_rec<1>(a, b);
}

TEST(Quicksort, TwentyThreeElementsGoStraightToTheInsertionPass) {
    struct Case {
        unsigned count;
        bool partitions;
    };
    const Case cases[] = {{22, false}, {23, false}, {24, true}, {25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::int32_t> v(c.count);
        for (unsigned i = 0; i < c.count; i++)
            v[i] = (std::int32_t)((i * 13) % c.count);
        g_first = {};
        _ZIZquicksort(v.data(), c.count, 4, compare_noting_first);
        if (c.partitions) {
            EXPECT_EQ(g_first.a, &v[1]);
            EXPECT_EQ(g_first.b, &v[c.count - 1]);
        } else {
            EXPECT_EQ(g_first.a, &v[0]);
            EXPECT_EQ(g_first.b, &v[1]);
        }
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    }
}

TEST(Quicksort, EqualKeysSplitEvenly) {
    // Equal keys stop both scans, so each partition halves the range and the
    // number of compares grows like n log n, not n^2 (which would be 5e7).
    std::vector<std::int32_t> v(10000, 5);
    g_first = {};
    _ZIZquicksort(v.data(), (unsigned)v.size(), 4, compare_noting_first);
    EXPECT_LT(g_first.calls, 500000);
}

// Compare functions that are not strict weak orders. The array sits between
// guard words; the compare function notes any element it is handed from the
// guards.
struct Guarded {
    static constexpr int GUARD = 64;
    std::vector<float> store;
    float* base;
    unsigned count;
    Guarded(const std::vector<float>& values)
        : store(values.size() + 2 * GUARD, -12345.0f), count((unsigned)values.size()) {
        base = store.data() + GUARD;
        std::copy(values.begin(), values.end(), base);
    }
    bool guards_intact() const {
        for (int i = 0; i < GUARD; i++)
            if (store[i] != -12345.0f || store[GUARD + count + i] != -12345.0f) return false;
        return true;
    }
};

const Guarded* g_guarded = nullptr;
bool g_strayed = false;
std::mt19937* g_coin = nullptr;

void note_stray(const void* p) {
    const float* f = static_cast<const float*>(p);
    const float* lo = g_guarded->store.data();
    const float* hi = lo + g_guarded->store.size();
    bool in_store = f >= lo && f < hi;
    if (in_store && (f < g_guarded->base || f >= g_guarded->base + g_guarded->count))
        g_strayed = true;
}

int compare_always_before(const void* a, const void* b) {
    note_stray(a);
    note_stray(b);
    return -1;
}

int compare_always_after(const void* a, const void* b) {
    note_stray(a);
    note_stray(b);
    return 1;
}

int compare_coin(const void* a, const void* b) {
    note_stray(a);
    note_stray(b);
    return (int)((*g_coin)() % 3) - 1;
}

// Values within 0.5 of each other count as equal: not transitive.
int compare_tolerant(const void* a, const void* b) {
    note_stray(a);
    note_stray(b);
    float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    if (std::fabs(x - y) < 0.5f) return 0;
    return x > y ? 1 : -1;
}

TEST(Quicksort, BrokenComparatorsStayInsideTheArray) {
    struct Case {
        const char* id;
        _ZIZsortcmp compare;
    };
    const Case cases[] = {
        {"always before", compare_always_before},
        {"always after", compare_always_after},
        {"coin toss", compare_coin},
        {"tolerant", compare_tolerant},
    };
    const unsigned seed = 77u;
    std::mt19937 rng(seed);
    g_coin = &rng;
    std::uniform_real_distribution<float> u(0.0f, 30.0f);
    for (const Case& c : cases) {
        for (unsigned count : {2u, 23u, 24u, 100u, 3000u}) {
            SCOPED_TRACE(std::string(c.id) + " count " + std::to_string(count) + " seed " +
                         std::to_string(seed));
            std::vector<float> values(count);
            for (float& f : values)
                f = u(rng);
            Guarded g(values);
            g_guarded = &g;
            g_strayed = false;
            _ZIZquicksort(g.base, g.count, sizeof(float), c.compare);
            EXPECT_FALSE(g_strayed);
            EXPECT_TRUE(g.guards_intact());
            // Whatever the order, the same values are there.
            std::vector<float> got(g.base, g.base + count);
            std::sort(got.begin(), got.end());
            std::sort(values.begin(), values.end());
            EXPECT_EQ(got, values);
        }
    }
    g_guarded = nullptr;
    g_coin = nullptr;
}

TEST(Quicksort, TolerantCompareLeavesNeighboursInOrder) {
    // The final insertion pass leaves no neighbour that sorts after the next
    // one, so with a tolerance compare each step down is below the tolerance.
    const unsigned seed = 5u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 50.0f);
    std::vector<float> values(2000);
    for (float& f : values)
        f = u(rng);
    Guarded g(values);
    g_guarded = &g;
    _ZIZquicksort(g.base, g.count, sizeof(float), compare_tolerant);
    for (unsigned i = 1; i < g.count; i++)
        ASSERT_LT(g.base[i - 1] - g.base[i], 0.5f) << i;
    g_guarded = nullptr;
}

TEST(Quicksort, SwapUsesTheElementSizeOfTheLastSort) {
    Rec<3> pair[2] = {{2, {20, 200}}, {1, {10, 100}}};
    _ZIZquicksort(pair, 2, sizeof(Rec<3>), compare_rec<3>);
    EXPECT_EQ(pair[0].key, 1);
    EXPECT_EQ(pair[0].rest[1], 100);
    _ZIZquicksort_swap(&pair[0], &pair[1]);
    EXPECT_EQ(pair[0].key, 2);
    EXPECT_EQ(pair[0].rest[0], 20);
    EXPECT_EQ(pair[0].rest[1], 200);
    EXPECT_EQ(pair[1].rest[1], 100);
}

} // namespace
