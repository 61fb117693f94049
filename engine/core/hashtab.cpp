/* core/hashtab.cpp: a chained hash table with prime bucket counts that
 * grows with its contents.
 *
 * The polygon code keys vertices by their index and the DXF reader keys its
 * blocks by name; both insert far more often than they look up the same
 * bucket twice, so a bucket keeps its first item in the slot itself (no
 * allocation for a lone item) and pushes later items right behind the slot.
 * No module state.
 */
#include "core/hashtab.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ziz/services.h"

/* Prime bucket counts; a prime spreads keys that share a stride (vertex
 * indices of regular meshes) over all buckets. The last entry is the answer
 * for every request above the one before it. */
static const u16 HASH_PRIMES[16] = {101,  503,  1009, 2063,  3001,  4001,  5003,  6007,
                                    7001, 8009, 9001, 10007, 11003, 12007, 13001, 14009};

/* A table grows by doubling when it holds more than this many items per
 * bucket, so lookups stay short however many items come. */
#define HASH_LOAD 2

/* The most buckets a table grows to. */
#define HASH_MAX_BUCKETS (1 << 28)

/* Growth and the lookup order.
 *
 * A find answers as the table of the requested (prime) bucket count would:
 * in the bucket of that count, the item that came first into the bucket is
 * tried first, then the others from the newest. A grown table has the
 * requested count times a power of two buckets, so each of its buckets is a
 * part of one bucket of the requested count (its "home"), and items of
 * equal hash always share a bucket. Each grown bucket keeps its items in
 * the home's order: the home's first item (its head) in the slot when it
 * fell into this part, then the rest newest first. A new item is the head
 * when its home was empty; otherwise it goes behind a head in the slot, or
 * in front of everything when the slot holds no head. With one part per
 * home (a table that never grew) this is the plain rule of slot first, then
 * behind the slot. The answer is the same as long as the compare function
 * matches only items of equal hash, as the int-key callbacks do.
 *
 * The record the callers see is the first member of the allocation; the
 * bookkeeping follows it. */
struct hash_table {
    _ZIZhash pub;
    int home;           /* the requested bucket count */
    std::int64_t items; /* items stored */
    u8* head;           /* per bucket: its slot holds its home's head */
    u8* filled;         /* per home: an item has come into it */
};
static_assert(offsetof(hash_table, pub) == 0);

static hash_table* full(const _ZIZhash* table) {
    return reinterpret_cast<hash_table*>(const_cast<_ZIZhash*>(table));
}

/* The mathematical remainder, so that a negative hash (a caller's hash
 * function that breaks the rule) still lands inside the table instead of
 * before it; with it a bucket's part of the home is exact. */
static int mod(int h, int n) {
    int b = h % n;
    return b < 0 ? b + n : b;
}

static void grow(hash_table* t);

_ZIZhash* _ZIZhash_new(u16 buckets, _ZIZhashfn hash, _ZIZhashcmp compare) {
    hash_table* t = static_cast<hash_table*>(_ZIZmem_alloc(sizeof(hash_table)));
    _ZIZhash* table = &t->pub;
    /* A table without buckets would divide by zero on the first insert. */
    table->buckets = buckets ? buckets : 1;
    table->hash = hash;
    table->compare = compare;
    table->slots = static_cast<_ZIZhashnode*>(
        _ZIZmem_calloc(static_cast<std::size_t>(table->buckets), sizeof(_ZIZhashnode)));
    t->home = table->buckets;
    t->items = 0;
    t->head = static_cast<u8*>(_ZIZmem_calloc(static_cast<std::size_t>(table->buckets), 1));
    t->filled = static_cast<u8*>(_ZIZmem_calloc(static_cast<std::size_t>(t->home), 1));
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
    hash_table* t = full(table);
    if (t->items >= static_cast<std::int64_t>(HASH_LOAD) * table->buckets &&
        table->buckets <= HASH_MAX_BUCKETS / 2)
        grow(t);
    const int h = table->hash(item);
    const int home = mod(h, t->home);
    const int b = mod(h, table->buckets);
    _ZIZhashnode* slot = &table->slots[b];
    t->items++;
    if (!t->filled[home] || !slot->item) {
        // An empty home makes the item its head; an empty part of a filled
        // home gets the item as its first non-head.
        t->head[b] = t->filled[home] ? 0 : 1;
        t->filled[home] = 1;
        slot->item = item;
        return;
    }
    _ZIZhashnode* node = static_cast<_ZIZhashnode*>(_ZIZmem_alloc(sizeof(_ZIZhashnode)));
    if (t->head[b]) {
        node->item = item;
        node->next = slot->next;
        slot->next = node;
        return;
    }
    // No head here: the newest item leads.
    node->item = slot->item;
    node->next = slot->next;
    slot->item = item;
    slot->next = node;
}

void* _ZIZhash_find(const _ZIZhash* table, const void* key) {
    if (!table) return nullptr;
    const _ZIZhashnode* node = &table->slots[mod(table->hash(key), table->buckets)];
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
    hash_table* t = full(table);
    ZIZfree(t->head);
    ZIZfree(t->filled);
    ZIZfree(table->slots);
    ZIZfree(t);
}

/* Doubles the buckets. Bucket b splits into b and b + the old count; each
 * part takes the items that fall into it in the order they stood, so a
 * head stays in front and the rest stay newest first. Chain nodes are
 * reused: a part whose slot is still empty takes its first item into the
 * slot, and the node that carried it is given back. */
static void grow(hash_table* t) {
    _ZIZhash* table = &t->pub;
    const int old = table->buckets;
    const int n = old * 2;
    _ZIZhashnode* slots = static_cast<_ZIZhashnode*>(
        _ZIZmem_calloc(static_cast<std::size_t>(n), sizeof(_ZIZhashnode)));
    u8* head = static_cast<u8*>(_ZIZmem_calloc(static_cast<std::size_t>(n), 1));
    for (int b = 0; b < old; b++) {
        _ZIZhashnode* slot = &table->slots[b];
        if (!slot->item) continue;
        _ZIZhashnode* tail[2] = {nullptr, nullptr};
        const int part[2] = {b, b + old};
        bool first = true;
        for (_ZIZhashnode *node = slot, *next; node; node = next, first = false) {
            next = node->next;
            const int k = mod(table->hash(node->item), n) == b ? 0 : 1;
            _ZIZhashnode* to = &slots[part[k]];
            if (!to->item) {
                to->item = node->item;
                to->next = nullptr;
                head[part[k]] = first && t->head[b];
                tail[k] = to;
                if (node != slot) ZIZfree(node);
                continue;
            }
            _ZIZhashnode* moved = node;
            if (node == slot) {
                // The old slot array goes: its item needs a node of its own.
                moved = static_cast<_ZIZhashnode*>(_ZIZmem_alloc(sizeof(_ZIZhashnode)));
                moved->item = node->item;
            }
            moved->next = nullptr;
            tail[k]->next = moved;
            tail[k] = moved;
        }
    }
    ZIZfree(table->slots);
    ZIZfree(t->head);
    table->slots = slots;
    table->buckets = n;
    t->head = head;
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
