/* core/hashtab.cpp: a chained hash table with prime bucket counts.
 *
 * The polygon code keys vertices by their index and the DXF reader keys its
 * blocks by name; both insert far more often than they look up the same
 * bucket twice, so a bucket keeps its first item in the slot itself (no
 * allocation for a lone item) and pushes later items right behind the slot.
 * No module state.
 */
#include "core/hashtab.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "ziz/services.h"

/* Prime bucket counts; a prime spreads keys that share a stride (vertex
 * indices of regular meshes) over all buckets. The last entry is the answer
 * for every request above the one before it. */
static const u16 HASH_PRIMES[16] = {101,  503,  1009, 2063,  3001,  4001,  5003,  6007,
                                    7001, 8009, 9001, 10007, 11003, 12007, 13001, 14009};

/* The bucket of an item. The remainder is taken so that a negative hash
 * (a caller's hash function that breaks the rule) still lands inside the
 * table instead of before it. */
static int bucket_of(const _ZIZhash* table, const void* item) {
    int b = table->hash(item) % table->buckets;
    return b < 0 ? b + table->buckets : b;
}

_ZIZhash* _ZIZhash_new(u16 buckets, _ZIZhashfn hash, _ZIZhashcmp compare) {
    _ZIZhash* table = static_cast<_ZIZhash*>(_ZIZmem_alloc(sizeof(_ZIZhash)));
    /* A table without buckets would divide by zero on the first insert. */
    table->buckets = buckets ? buckets : 1;
    table->hash = hash;
    table->compare = compare;
    table->slots = static_cast<_ZIZhashnode*>(
        _ZIZmem_calloc(static_cast<std::size_t>(table->buckets), sizeof(_ZIZhashnode)));
    return table;
}

u16 _ZIZhash_pick_size(u16 requested) {
    for (int i = 0; i < 15; i++) {
        if (HASH_PRIMES[i] >= requested) return HASH_PRIMES[i];
    }
    return HASH_PRIMES[15];
}

void _ZIZhash_insert(_ZIZhash* table, void* item) {
    if (!table || !item) return;
    _ZIZhashnode* slot = &table->slots[bucket_of(table, item)];
    if (!slot->item) {
        slot->item = item;
        return;
    }
    _ZIZhashnode* node = static_cast<_ZIZhashnode*>(_ZIZmem_alloc(sizeof(_ZIZhashnode)));
    node->item = item;
    node->next = slot->next;
    slot->next = node;
}

void* _ZIZhash_find(const _ZIZhash* table, const void* key) {
    if (!table) return nullptr;
    const _ZIZhashnode* node = &table->slots[bucket_of(table, key)];
    if (!node->item) return nullptr;
    for (; node; node = node->next) {
        if (table->compare(key, node->item) == 0) return node->item;
    }
    return nullptr;
}

void _ZIZhash_delete(_ZIZhash* table, u8 free_items) {
    if (!table) return;
    for (int b = 0; b < table->buckets; b++) {
        _ZIZhashnode* slot = &table->slots[b];
        if (free_items) ZIZfree(slot->item);
        for (_ZIZhashnode* node = slot->next; node;) {
            _ZIZhashnode* next = node->next;
            if (free_items) ZIZfree(node->item);
            ZIZfree(node);
            node = next;
        }
    }
    ZIZfree(table->slots);
    ZIZfree(table);
}

/* The key is read with memcpy: items are only promised to begin with an
 * int, not to be aligned for one. */
static std::int32_t first_int(const void* item) {
    std::int32_t k;
    std::memcpy(&k, item, sizeof k);
    return k;
}

int _ZIZhash_int_key(const void* item) {
    std::int32_t k = first_int(item);
    /* The absolute value of the most negative int does not exist; a negative
     * hash would index before the table. */
    if (k == INT32_MIN) return INT32_MAX;
    return k < 0 ? -k : k;
}

u8 _ZIZhash_int_differ(const void* key, const void* stored) {
    return first_int(key) != first_int(stored) ? 1 : 0;
}
