/* core/pool.cpp: block storage for vertices, normals, list nodes and
 * polygons (see core/pool.h for why).
 *
 * Each record size has its own blocks. A block is a header, then slots of
 * that size handed out back to back. Blocks are cut one after another from
 * arenas of 2 MB, each mapped by itself and advised to be a huge page. A
 * freed slot goes on its block's chain of free slots, and a block with free
 * slots is on its size's list of such blocks, which the next allocation of
 * that size serves first; only when none has a free slot does the current
 * block hand out a fresh one, and a new block is made when that one is
 * full. So memory freed by edits is used again before the pool grows. A
 * block whose last record goes leaves the table; it is kept for the next
 * new block while the kept ones stay within their limit, else given back
 * to its arena, which goes back to the system with its last block.
 *
 * To tell a pooled record from a heap block when it is freed, the blocks are
 * kept in a table sorted by address; a record is looked up by binary search,
 * after a test against the lowest and highest pooled addresses that turns
 * away most heap blocks at once.
 *
 * Why this state is global: the records of every object of the one engine
 * share the blocks, and a record is freed without saying whose it was.
 * Everything runs on the one thread. The pool is never reset: records made
 * before a test's reset may still be freed after it.
 */
#include "core/pool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "ziz/lists.h"
#include "ziz/records.h"
#include "ziz/services.h"
#include "win32/system.h"

#if defined(__SANITIZE_ADDRESS__)
#define POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_OFF 1
#endif
#endif
#ifndef POOL_OFF
#define POOL_OFF 0
#endif

/* Bytes of one block, header included: large enough that the header is a
 * trifle per record, small enough that a program of a few small objects
 * wastes little. */
#define POOL_BLOCK_BYTES (120 * 1024)

/* Blocks are cut from arenas: mappings of this size on a boundary of the
 * same size, each asked of the system as one huge page where it has them.
 * A large model's records fill hundreds of MB that no earlier load of the
 * process has touched; page by page, the system's fault and zeroing of each
 * fresh page cost more than building the records in it, and a huge page
 * takes one fault for 512 small ones. Seventeen blocks fill an arena.
 *
 * So from the first block on: a small model loaded by a newly started
 * program (a world opened) fills a megabyte or two of records, and in
 * small pages the kernel's faults for them took about as long as reading
 * and building the model itself. An arena is mapped once and kept with its
 * blocks (see POOL_SPARE_MAX), so later loads find its pages in place as
 * they would heap memory. */
#define POOL_ARENA_BYTES (2 * 1024 * 1024)

/* An arena's own record, at its start; its blocks follow. */
struct PoolArena {
    std::uint32_t cut;  /* blocks cut from it so far */
    std::uint32_t held; /* of those, the ones not given back */
};
#define POOL_ARENA_HEADER 64
#define POOL_ARENA_BLOCKS ((POOL_ARENA_BYTES - POOL_ARENA_HEADER) / POOL_BLOCK_BYTES)

/* Emptied blocks kept for reuse, at most this many bytes of them: a model
 * freed and loaded again, or replaced by one of like size, finds its memory
 * in place instead of taking it from the system page by page afresh, which
 * costs more than building the model. The limit bounds what freed models
 * leave held; _ZIZpool_trim gives the kept blocks back at once. */
#define POOL_SPARE_MAX (512 * 1024 * 1024)

/* Bytes of a vertex normal: three floats. */
#define POOL_NORMAL_BYTES (3 * sizeof(float))

/* The pooled sizes; any other size goes to the heap. */
static const std::size_t POOL_SIZES[] = {POOL_NORMAL_BYTES, sizeof(ZIZlistnode), sizeof(ZIZvertex),
                                         sizeof(ZIZpoly)};
#define POOL_CLASSES (sizeof POOL_SIZES / sizeof POOL_SIZES[0])

/* A block's header, at the start of its memory. */
struct PoolBlock {
    char* slots;            /* first slot */
    char* end;              /* one past the last slot */
    void* freed;            /* first freed slot; each holds the next one */
    PoolBlock* prevpartial; /* neighbours on the size's list of blocks */
    PoolBlock* nextpartial; /* with freed slots */
    std::uint32_t size;     /* slot size */
    std::uint32_t capacity; /* slots in the block */
    std::uint32_t bumped;   /* slots handed out fresh so far */
    std::uint32_t live;     /* slots holding a record */
    std::uint8_t sizeclass; /* index into POOL_SIZES */
    bool partial;           /* on the list of blocks with freed slots */
};
static_assert(std::is_trivial_v<PoolBlock>);

/* Slots start here in a block: the header rounded up to 16 bytes, so that
 * every slot is aligned as its record needs. */
#define POOL_HEADER_BYTES ((sizeof(PoolBlock) + 15) / 16 * 16)

struct PoolClass {
    PoolBlock* current; /* block handing out fresh slots; null before the first */
    PoolBlock* partial; /* first block with freed slots; null when none */
};

/* Invariants: blocks[0..count) are sorted by address and do not overlap;
 * lowest and highest bound every slot of them (lowest > highest when there
 * are none); a block is on its class's partial list exactly when it has
 * freed slots; every block holds at least one record. */
static struct {
    PoolClass classes[POOL_CLASSES];
    PoolBlock** blocks;
    std::size_t count;
    std::size_t capacity;
    std::uintptr_t lowest;
    std::uintptr_t highest;
    std::size_t records;
    std::size_t bytes;      /* bytes of every block, kept ones included */
    PoolBlock* spare;       /* emptied blocks kept, chained through nextpartial */
    std::size_t sparebytes; /* their bytes */
    PoolArena* arena;       /* the arena new blocks are cut from; null when none has room */
    void (*watch)(std::ptrdiff_t); /* told of every mapping made (+) or given back (-); null when none */
} pool = {{}, nullptr, 0, 0, UINTPTR_MAX, 0, 0, 0, nullptr, 0, nullptr, nullptr};

void _ZIZpool_setwatch(void (*watch)(std::ptrdiff_t bytes)) {
    pool.watch = watch;
}

/* Gives back a mapping made by map_huge. */
static void unmap(void* start, std::size_t bytes) {
    w32_unmap_pages(start, bytes);
    if (pool.watch != nullptr) pool.watch(-static_cast<std::ptrdiff_t>(bytes));
}

/* A mapping of bytes (a multiple of POOL_ARENA_BYTES) on a boundary of
 * POOL_ARENA_BYTES, advised to be made of huge pages: a mapping larger by
 * that much, the parts outside the aligned middle given back. Exhaustion is
 * fatal, as for any engine allocation. */
static void* map_huge(std::size_t bytes) {
    void* map = w32_map_pages(bytes);
    if (map == nullptr) {
        ZIZreport_fatal("OUT OF MEMORY!");
        std::exit(-1);
    }
    if (pool.watch != nullptr) pool.watch(static_cast<std::ptrdiff_t>(bytes));
    return map;
}

static PoolArena* new_arena() {
    auto* arena = static_cast<PoolArena*>(map_huge(POOL_ARENA_BYTES));
    arena->cut = 0;
    arena->held = 0;
    return arena;
}

/* Bytes from which a table is mapped by itself: the C library would map it
 * by itself too, page by page. */
#define POOL_TABLE_MAPPED (1024 * 1024)

static std::size_t mapped_bytes(std::size_t bytes) {
    return (bytes + POOL_ARENA_BYTES - 1) / POOL_ARENA_BYTES * POOL_ARENA_BYTES;
}

void* _ZIZmem_tablealloc(std::size_t bytes) {
    if (POOL_OFF || bytes < POOL_TABLE_MAPPED) return _ZIZmem_alloc(bytes);
    return map_huge(mapped_bytes(bytes));
}

void _ZIZmem_tablefree(void* table, std::size_t bytes) {
    if (table == nullptr) return;
    if (POOL_OFF || bytes < POOL_TABLE_MAPPED) std::free(table);
    else unmap(table, mapped_bytes(bytes));
}

/* Memory for one block: cut from the current arena, a new one when it is
 * full. */
static char* arena_block() {
    if (pool.arena == nullptr || pool.arena->cut == POOL_ARENA_BLOCKS) pool.arena = new_arena();
    PoolArena* arena = pool.arena;
    char* memory = reinterpret_cast<char*>(arena) + POOL_ARENA_HEADER +
                   static_cast<std::size_t>(arena->cut) * POOL_BLOCK_BYTES;
    arena->cut++;
    arena->held++;
    return memory;
}

/* Gives a block's memory back to its arena, which goes back to the system
 * with its last block. */
static void block_release(PoolBlock* block) {
    auto* arena = reinterpret_cast<PoolArena*>(reinterpret_cast<std::uintptr_t>(block) &
                                               ~static_cast<std::uintptr_t>(POOL_ARENA_BYTES - 1));
    if (--arena->held > 0) return;
    if (arena == pool.arena) pool.arena = nullptr;
    unmap(arena, POOL_ARENA_BYTES);
}

static int class_of(std::size_t size) {
    for (std::size_t c = 0; c < POOL_CLASSES; c++)
        if (POOL_SIZES[c] == size) return static_cast<int>(c);
    return -1;
}

/* The index of the first block whose address is above p. */
static std::size_t upper_index(std::uintptr_t p) {
    std::size_t lo = 0, hi = pool.count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<std::uintptr_t>(pool.blocks[mid]) <= p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static void update_bounds() {
    if (pool.count == 0) {
        pool.lowest = UINTPTR_MAX;
        pool.highest = 0;
        return;
    }
    pool.lowest = reinterpret_cast<std::uintptr_t>(pool.blocks[0]->slots);
    pool.highest = reinterpret_cast<std::uintptr_t>(pool.blocks[pool.count - 1]->end);
}

static PoolBlock* new_block(int sizeclass) {
    const std::size_t size = POOL_SIZES[sizeclass];
    char* memory;
    if (pool.spare != nullptr) {
        memory = reinterpret_cast<char*>(pool.spare); // a kept block, its pages in place
        pool.spare = pool.spare->nextpartial;
        pool.sparebytes -= POOL_BLOCK_BYTES;
    } else {
        memory = arena_block();
        pool.bytes += POOL_BLOCK_BYTES;
    }
    PoolBlock* block = reinterpret_cast<PoolBlock*>(memory);
    *block = PoolBlock{};
    block->size = static_cast<std::uint32_t>(size);
    block->capacity = static_cast<std::uint32_t>((POOL_BLOCK_BYTES - POOL_HEADER_BYTES) / size);
    block->slots = memory + POOL_HEADER_BYTES;
    block->end = block->slots + static_cast<std::size_t>(block->capacity) * size;
    block->sizeclass = static_cast<std::uint8_t>(sizeclass);

    if (pool.count == pool.capacity) {
        pool.capacity = pool.capacity == 0 ? 64 : pool.capacity * 2;
        pool.blocks = static_cast<PoolBlock**>(
            _ZIZmem_realloc(pool.blocks, pool.capacity * sizeof(PoolBlock*)));
    }
    const std::size_t at = upper_index(reinterpret_cast<std::uintptr_t>(block));
    std::memmove(pool.blocks + at + 1, pool.blocks + at, (pool.count - at) * sizeof(PoolBlock*));
    pool.blocks[at] = block;
    pool.count++;
    update_bounds();
    return block;
}

static void unlink_partial(PoolClass& k, PoolBlock* block) {
    if (block->prevpartial != nullptr)
        block->prevpartial->nextpartial = block->nextpartial;
    else
        k.partial = block->nextpartial;
    if (block->nextpartial != nullptr) block->nextpartial->prevpartial = block->prevpartial;
    block->prevpartial = block->nextpartial = nullptr;
    block->partial = false;
}

static void link_partial(PoolClass& k, PoolBlock* block) {
    block->prevpartial = nullptr;
    block->nextpartial = k.partial;
    if (k.partial != nullptr) k.partial->prevpartial = block;
    k.partial = block;
    block->partial = true;
}

/* Takes an empty block out of the table; keeps it for the next new block
 * while the kept blocks stay within their limit, else gives it back to its
 * arena. */
static void drop_block(PoolBlock* block) {
    const std::size_t at = upper_index(reinterpret_cast<std::uintptr_t>(block)) - 1;
    std::memmove(pool.blocks + at, pool.blocks + at + 1,
                 (pool.count - at - 1) * sizeof(PoolBlock*));
    pool.count--;
    update_bounds();
    if (pool.sparebytes + POOL_BLOCK_BYTES <= POOL_SPARE_MAX) {
        block->nextpartial = pool.spare;
        pool.spare = block;
        pool.sparebytes += POOL_BLOCK_BYTES;
        return;
    }
    pool.bytes -= POOL_BLOCK_BYTES;
    block_release(block);
}

void _ZIZpool_trim() {
    while (pool.spare != nullptr) {
        PoolBlock* block = pool.spare;
        pool.spare = block->nextpartial;
        pool.sparebytes -= POOL_BLOCK_BYTES;
        pool.bytes -= POOL_BLOCK_BYTES;
        block_release(block);
    }
}

void* _ZIZpool_alloc(std::size_t size) {
    const int sizeclass = POOL_OFF ? -1 : class_of(size);
    if (sizeclass < 0) return _ZIZmem_alloc(size);
    PoolClass& k = pool.classes[sizeclass];
    void* slot;
    PoolBlock* block = k.partial;
    if (block != nullptr) {
        slot = block->freed;
        std::memcpy(&block->freed, slot, sizeof block->freed);
        if (block->freed == nullptr) unlink_partial(k, block);
    } else {
        block = k.current;
        if (block == nullptr || block->bumped == block->capacity) {
            block = new_block(sizeclass);
            k.current = block;
        }
        slot = block->slots + static_cast<std::size_t>(block->bumped) * block->size;
        block->bumped++;
    }
    block->live++;
    pool.records++;
    return slot;
}

/* The block holding a pooled record; null for any other address. */
static PoolBlock* block_of(const void* record) {
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(record);
    if (p < pool.lowest || p >= pool.highest) return nullptr;
    const std::size_t at = upper_index(p);
    if (at == 0) return nullptr;
    PoolBlock* block = pool.blocks[at - 1];
    const char* c = static_cast<const char*>(record);
    return c >= block->slots && c < block->end ? block : nullptr;
}

std::size_t _ZIZpool_slotsize(const void* record) {
    const PoolBlock* block = block_of(record);
    return block != nullptr ? block->size : 0;
}

bool _ZIZpool_release(void* record) {
    PoolBlock* block = block_of(record);
    if (block == nullptr) return false;

    PoolClass& k = pool.classes[block->sizeclass];
    block->live--;
    pool.records--;
    if (block->live == 0) {
        // Even the block handing out fresh slots goes: a large model's
        // blocks are large, and the next record may be one of a small one.
        if (block->partial) unlink_partial(k, block);
        if (block == k.current) k.current = nullptr;
        drop_block(block);
        return true;
    }
    std::memcpy(record, &block->freed, sizeof block->freed);
    block->freed = record;
    if (!block->partial) link_partial(k, block);
    return true;
}

std::size_t _ZIZpool_records() {
    return pool.records;
}

std::size_t _ZIZpool_bytes() {
    return pool.bytes;
}
