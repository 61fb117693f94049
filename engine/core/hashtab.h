/* core/hashtab.h: the engine's chained hash table.
 *
 * A table keeps pointers to items it does not own (unless told to free them
 * on delete). The caller supplies the hash function (item -> int) and the
 * compare function (key item, stored item -> 0 when they match). Items with
 * equal keys may be inserted more than once; a find gives the first match.
 * The table starts with the requested bucket count and doubles it whenever
 * it holds more than two items per bucket; a find answers as the table of
 * the requested count would (see hashtab.cpp), provided the compare
 * function matches only items of equal hash.
 */
#ifndef CORE_HASHTAB_H
#define CORE_HASHTAB_H

#include <type_traits>

#include "ziz/types.h"

typedef int (*_ZIZhashfn)(const void* item);
typedef u8 (*_ZIZhashcmp)(const void* key, const void* stored);

/* One bucket slot, and one chain node behind it: the same {item, next}
 * shape, so a bucket is walked as one list starting at its slot. An empty
 * slot has a null item and no chain. */
struct _ZIZhashnode {
    void* item;         /* the stored item; null only in an empty slot */
    _ZIZhashnode* next; /* further items of the bucket, newest first */
};
static_assert(std::is_trivial_v<_ZIZhashnode>);

struct _ZIZhash {
    int buckets;         /* number of slots, at least 1 */
    _ZIZhashfn hash;     /* item -> bucket number before the remainder */
    _ZIZhashcmp compare; /* key, stored item -> 0 when they match */
    _ZIZhashnode* slots; /* buckets slots */
};
static_assert(std::is_trivial_v<_ZIZhash>);

/* A table of `buckets` empty slots (a request of 0 gives one slot), which
 * grows with its contents. Use
 * _ZIZhash_pick_size for a prime count. Never null. Free with
 * _ZIZhash_delete. */
[[nodiscard]] _ZIZhash* _ZIZhash_new(u16 buckets, _ZIZhashfn hash, _ZIZhashcmp compare);

/* The first of the bucket counts 101, 503, 1009, 2063, 3001, 4001, 5003,
 * 6007, 7001, 8009, 9001, 10007, 11003, 12007, 13001 that is not below the
 * request; a request above 13001 gives 14009. */
u16 _ZIZhash_pick_size(u16 requested);

/* Stores item (not null) in its bucket: in the empty slot itself, else in a
 * chain node right behind the slot, in front of earlier chained items. No
 * duplicate check. A null table or item is ignored. */
void _ZIZhash_insert(_ZIZhash* table, void* item);

/* The first stored item that the compare function matches with key (0), the
 * slot's item first, then chained items newest first; null when none does,
 * or for a null table. */
void* _ZIZhash_find(const _ZIZhash* table, const void* key);

/* Frees the chain nodes, with free_items also every stored item (ZIZfree),
 * then the slots and the table. A null table is ignored. */
void _ZIZhash_delete(_ZIZhash* table, u8 free_items);

/* Hash function for items that begin with a 32-bit int key: its absolute
 * value (the most negative int gives the largest int). */
int _ZIZhash_int_key(const void* item);

/* Compare function for the same items: 1 when the two first ints differ, 0
 * when they are equal. */
u8 _ZIZhash_int_differ(const void* key, const void* stored);

#endif
