/* core/sort.h: the engine's in-place sort of arrays of small records.
 *
 * Unlike std::sort, it stays inside the array and ends for any compare
 * function, including ones that are not a strict weak order (tolerance
 * compares of points, which are not transitive): with such a function the
 * order is only as good as the function, but nothing is read or written
 * outside the array. The same compare function always gives the same order.
 */
#ifndef CORE_SORT_H
#define CORE_SORT_H

#include <cstddef>

/* Compare function of _ZIZquicksort: above 0 when a sorts after b. */
typedef int (*_ZIZsortcmp)(const void* a, const void* b);

/* Largest element _ZIZquicksort handles, in bytes. */
#define ZIZ_SORT_MAXSIZE 40

/* Sorts count elements of size bytes at base in place, ascending by
 * compare: quicksort with a median of three down to ranges of 23 elements,
 * then one insertion pass over the whole array. size must be a multiple of 4
 * of at most ZIZ_SORT_MAXSIZE; other sizes leave the array as it is. Count 0
 * or 1 does nothing. */
void _ZIZquicksort(void* base, unsigned count, std::size_t size, _ZIZsortcmp compare);

/* Swaps two elements word by word, as many 32-bit words as the element size
 * of the running (or last) _ZIZquicksort. */
void _ZIZquicksort_swap(void* a, void* b);

#endif
