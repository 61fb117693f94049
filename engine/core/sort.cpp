/* core/sort.cpp: quicksort with an explicit stack and a final insertion
 * pass, for arrays of records of at most 40 bytes.
 *
 * Ranges of 23 elements or fewer are left alone by the quicksort and put in
 * order by one insertion pass at the end, which is cheaper than recursing
 * down to single elements. The smaller side of each partition is handled
 * first, so the stack grows by at most one entry per halving of the range.
 *
 * Every scan is bounded by the range it works in, so a compare function
 * that is not a strict weak order can make the order poor but can never
 * make the sort leave the array.
 *
 * Module state: the element size in 32-bit words, set by _ZIZquicksort for
 * the swaps it makes (one process, one thread: one sort runs at a time).
 */
#include "core/sort.h"

#include <cassert>
#include <cstdint>
#include <cstring>

/* Ranges of this many elements or fewer are left to the insertion pass. */
static constexpr std::ptrdiff_t SORT_SMALL = 23;

/* Pending ranges. Each entry above the first holds at most half the
 * elements of the entry below it, and only ranges above SORT_SMALL
 * elements push, so 32 entries cover any unsigned element count. */
static constexpr int SORT_STACK = 32;

static struct { std::size_t words; /* 32-bit words per element of the running sort */ } SORT = {0};

void _ZIZquicksort_swap(void* a, void* b) {
    std::uint32_t* x = static_cast<std::uint32_t*>(a);
    std::uint32_t* y = static_cast<std::uint32_t*>(b);
    if (x == y) return;
    for (std::size_t i = 0; i < SORT.words; i++) {
        std::uint32_t t;
        std::memcpy(&t, x + i, sizeof t);
        std::memcpy(x + i, y + i, sizeof t);
        std::memcpy(y + i, &t, sizeof t);
    }
}

/* Puts the median of the first, middle and last element at lo, with an
 * element no larger than it at lo + size and one no smaller at hi. */
static void median_of_three(char* lo, char* hi, std::size_t size, _ZIZsortcmp compare) {
    char* mid = lo + ((hi - lo) / (std::ptrdiff_t)size / 2) * (std::ptrdiff_t)size;
    _ZIZquicksort_swap(mid, lo);
    char* l1 = lo + size;
    if (compare(l1, hi) > 0) _ZIZquicksort_swap(l1, hi);
    if (compare(lo, hi) > 0) _ZIZquicksort_swap(lo, hi);
    if (compare(l1, lo) > 0) _ZIZquicksort_swap(l1, lo);
}

/* Partitions lo..hi around the pivot at lo and returns the pivot's final
 * place. Elements equal to the pivot stop both scans, so a run of equal
 * keys splits in the middle. */
static char* partition(char* lo, char* hi, std::size_t size, _ZIZsortcmp compare) {
    char* i = lo + size;
    char* j = hi;
    for (;;) {
        do {
            i += size;
        } while (i < hi && compare(i, lo) < 0);
        do {
            j -= size;
        } while (j > lo && compare(lo, j) < 0);
        if (j < i) break;
        _ZIZquicksort_swap(i, j);
    }
    _ZIZquicksort_swap(lo, j);
    return j;
}

/* One insertion pass: moves each element down past the larger ones before
 * it, never below base. */
static void insertion_pass(char* base, unsigned count, std::size_t size, _ZIZsortcmp compare) {
    unsigned char temp[ZIZ_SORT_MAXSIZE];
    char* end = base + (std::size_t)count * size;
    for (char* p = base + size; p < end; p += size) {
        if (compare(p - size, p) <= 0) continue;
        std::memcpy(temp, p, size);
        char* gap = p;
        while (gap > base && compare(gap - size, temp) > 0) {
            std::memcpy(gap, gap - size, size);
            gap -= size;
        }
        std::memcpy(gap, temp, size);
    }
}

void _ZIZquicksort(void* base, unsigned count, std::size_t size, _ZIZsortcmp compare) {
    if (count < 2) return;
    if (size == 0 || size % 4 != 0 || size > ZIZ_SORT_MAXSIZE) {
        assert(!"_ZIZquicksort: element size must be 4..40 bytes in steps of 4");
        return;
    }
    SORT.words = size / 4;
    char* const first = static_cast<char*>(base);

    /* Ranges are kept as element indices: an empty side (hi = lo - 1) must
     * be representable without pointing before the array. */
    struct Range {
        std::ptrdiff_t lo;
        std::ptrdiff_t hi;
    } stack[SORT_STACK];
    int top = 0;
    stack[0] = {0, (std::ptrdiff_t)count - 1};

    while (top >= 0) {
        Range r = stack[top];
        if (r.hi - r.lo < SORT_SMALL) {
            top--;
            continue;
        }
        char* lo = first + (std::size_t)r.lo * size;
        char* hi = first + (std::size_t)r.hi * size;
        median_of_three(lo, hi, size, compare);
        std::ptrdiff_t j = r.lo + (partition(lo, hi, size, compare) - lo) / (std::ptrdiff_t)size;
        /* Larger side stays in this entry, smaller side on top: handled
         * first, and the stack stays shallow. */
        Range left = {r.lo, j - 1}, right = {j + 1, r.hi};
        bool left_larger = (left.hi - left.lo) > (right.hi - right.lo);
        stack[top] = left_larger ? left : right;
        assert(top + 1 < SORT_STACK);
        stack[++top] = left_larger ? right : left;
    }
    insertion_pass(first, count, size, compare);
}
