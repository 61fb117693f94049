/* app/mesh/zizext.cpp: mesh records: deconstruction with vertex welding,
 * the record edits and the rebuild. */
#include "mesh/zizext.h"

#include "mesh/meshprogress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#define MODULE "zizext"

/* ---- Module state --------------------------------------------------------- */

static int& list_counter() {
    static int counter = 0;
    return counter;
}

void polylist_names_reset() {
    list_counter() = 0;
}

static list* list_create_numbered(const char* stem) {
    char name[LIST_NAME_MAX];
    std::snprintf(name, sizeof name, "%s%d", stem, list_counter()++);
    return list_create(name);
}

/* ---- Small helpers -------------------------------------------------------- */

static bool near1(float a, float b) {
    return std::fabs(a - b) < MESH_TOLERANCE;
}

bool vec3_near(const float a[3], const float b[3]) {
    return near1(a[0], b[0]) && near1(a[1], b[1]) && near1(a[2], b[2]);
}

void texinfo_copy(texture_block* dst, const texture_block* src) {
    *dst = *src;
}

void vector_half_turn_x(float v[3]) {
    float q[4];
    float out[3];
    ZIZeuler_toquat(3.1415927f, 0.0f, 0.0f, q);
    ZIZquat_rotatevector(v, q, out);
    v[0] = out[0];
    v[1] = out[1];
    v[2] = out[2];
}

/* ---- Record blocks -------------------------------------------------------- */

/* A deconstruction makes a polygon record, a corner array and about one
 * vertex record for every polygon. Made one by one from the heap, a large
 * object's records end up wherever the heap had room after the previous
 * object's were freed, in no order, and every later pass over them (the
 * weld, the rebuild, the free) waits for memory at each record. So the
 * deconstruction lays each kind side by side in blocks that belong to its
 * polylist and go with it in polylist_free. Records made afterwards by the
 * edits (or by hand) come from wzmalloc one at a time; whoever drops a
 * record or a corner array before polylist_free gives it back through
 * poly_record_free, poly_corners_free or vertex_record_free, which tell the
 * two apart by address.
 *
 * A block is smaller than the C library's threshold for a mapping of its
 * own: blocks come from the heap proper, whose freed memory serves the next
 * deconstruction (or the engine) without fresh pages from the system.
 *
 * Under the address sanitizer every record is its own heap block, so that
 * a use after free or a write past a record is caught. */
#if defined(__SANITIZE_ADDRESS__)
#define RECORDS_APART 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECORDS_APART 1
#endif
#endif
#ifndef RECORDS_APART
#define RECORDS_APART 0
#endif

namespace {

constexpr std::size_t kBlockBytes = 120u << 10;
/* Smallest block for an object that needs less than a whole one. */
constexpr std::size_t kSmallBlockBytes = 4u << 10;

struct RecordBlock {
    std::uintptr_t start, end; /* the bytes [start, end) */
    const polylist* owner;     /* freed with this polylist */
};

/* Every live block of every polylist, by start address. */
std::vector<RecordBlock>& live_blocks() {
    static std::vector<RecordBlock> live;
    return live;
}

bool block_before(std::uintptr_t x, const RecordBlock& b) {
    return x < b.start;
}

/* Looks up addresses, remembering the block of the last hit: records of
 * one kind looked up in list order mostly share it. */
class BlockCursor {
  public:
    bool holds(const void* p) {
        const auto a = (std::uintptr_t)p;
        if (a >= start_ && a < end_) return true;
        const std::vector<RecordBlock>& live = live_blocks();
        if (p == nullptr || live.empty()) return false;
        auto it = std::upper_bound(live.begin(), live.end(), a, block_before);
        if (it == live.begin()) return false;
        --it;
        if (a >= it->end) return false;
        start_ = it->start;
        end_ = it->end;
        return true;
    }

  private:
    std::uintptr_t start_ = 0, end_ = 0;
};

/* Frees what wzmalloc gave; leaves what lies in a block to its block. */
void record_release(BlockCursor& cursor, void* p) {
    if (p != nullptr && !cursor.holds(p)) wzfree(p);
}

void blocks_release(const polylist* owner) {
    std::vector<RecordBlock>& live = live_blocks();
    std::size_t kept = 0;
    for (const RecordBlock& b : live) {
        if (b.owner == owner)
            wzfree((void*)b.start);
        else
            live[kept++] = b;
    }
    live.resize(kept);
}

/* One kind of record, laid out one after another in blocks of the owner. */
class RecordStream {
  public:
    /* expected: about how many bytes the deconstruction will take, so that
     * a small object takes a small block. */
    RecordStream(const polylist* owner, std::size_t expected) : owner_(owner), expected_(expected) {}
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    /* bytes from the current block (8-aligned), or null when no block could
     * be made. */
    void* take(std::size_t bytes) {
#if RECORDS_APART
        return wzmalloc(bytes, MODULE, __LINE__);
#else
        bytes = (bytes + 7) & ~(std::size_t)7;
        if ((std::size_t)(end_ - next_) < bytes && !grow(bytes)) return nullptr;
        void* p = next_;
        next_ += bytes;
        return p;
#endif
    }

  private:
    bool grow(std::size_t bytes) {
        std::size_t size = kBlockBytes;
        if (taken_ == 0 && expected_ < kBlockBytes) size = std::max(expected_, kSmallBlockBytes);
        size = std::max(size, bytes);
        auto* block = (char*)wzmalloc(size, MODULE, __LINE__);
        if (block == nullptr) return false;
        std::vector<RecordBlock>& live = live_blocks();
        const RecordBlock b{(std::uintptr_t)block, (std::uintptr_t)block + size, owner_};
        live.insert(std::upper_bound(live.begin(), live.end(), b.start, block_before), b);
        next_ = block;
        end_ = block + size;
        taken_ += size;
        return true;
    }

    const polylist* owner_;
    std::size_t expected_;
    std::size_t taken_ = 0;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

} // namespace

void poly_corners_free(poly_geom* g) {
    if (g == nullptr) return;
    BlockCursor cursor;
    record_release(cursor, g->vertices);
    g->vertices = nullptr;
}

void poly_record_free(poly_geom* g) {
    if (g == nullptr) return;
    BlockCursor cursor;
    record_release(cursor, g->vertices);
    record_release(cursor, g);
}

void vertex_record_free(vertex_geom* r) {
    BlockCursor cursor;
    record_release(cursor, r);
}

static void vertex_record_fill(vertex_geom* r, const float position[3], const float normal[3], u8 has_normal,
                               float u, float v) {
    std::memset(r, 0, sizeof *r);
    std::memcpy(r->position, position, sizeof r->position);
    std::memcpy(r->normal, normal, sizeof r->normal);
    r->has_normal = has_normal;
    r->u = u;
    r->v = v;
}

static vertex_geom* vertex_record_new(const float position[3], const float normal[3], u8 has_normal,
                                      float u, float v) {
    auto* r = (vertex_geom*)wzmalloc(sizeof(vertex_geom), MODULE, __LINE__);
    if (r == nullptr) return nullptr;
    vertex_record_fill(r, position, normal, has_normal, u, v);
    return r;
}

static poly_geom* poly_record_new(s32 count) {
    auto* p = (poly_geom*)wzmalloc(sizeof(poly_geom), MODULE, __LINE__);
    if (p == nullptr) return nullptr;
    std::memset(p, 0, sizeof *p);
    p->count = count;
    if (count > 0) {
        p->vertices = (vertex_geom**)wzmalloc(sizeof(vertex_geom*) * (std::size_t)count, MODULE, __LINE__);
        if (p->vertices == nullptr) {
            wzfree(p);
            return nullptr;
        }
    }
    return p;
}

/* ---- Welding -------------------------------------------------------------- */

/* Finding the first earlier record within the tolerance by walking the whole
 * vertex list makes deconstruction quadratic. Instead every record is filed
 * in a cubic cell of a grid whose side is a whole number of tolerances; a
 * record in reach of a position lies in the cell of the position or in a
 * neighbour the position is within one tolerance of. Records are numbered
 * in creation order; the lowest-numbered match over the visited cells is
 * the record the walk of the list would have found.
 *
 * On large objects the cost is the memory: the cells lie scattered over a
 * table far larger than the caches, so each look-up waits for memory. Most
 * looks find an empty cell (a new vertex, or a neighbour across a face), so
 * a bit per cell, in a table small enough to stay cached, says which cells
 * may hold records and only those are looked up; a slot keeps half the
 * cell's hash and the cell's latest record, eight bytes, so that the table
 * a new record is filed in is half the size it would be with whole keys and
 * both ends of the chain. The deconstruction asks it
 * to fetch the home cells of the next few corners ahead of their turn (a
 * hint; the look-ups still run one by one in corner order). */
namespace {

/* The deconstruction's working arrays are kept from one deconstruction to
 * the next, one of each type (a nested deconstruction, should a progress
 * hook start one, makes its own). Taking fresh ones each time would fault
 * their pages in afresh and, as their first large request after the
 * previous records were freed, make the C library sort all those freed
 * small blocks at once. Arrays above this size are let go. */
constexpr std::size_t kKeepBytes = 64u << 20;

template <class T>
struct Kept {
    static std::vector<T>& store() {
        static std::vector<T> kept;
        return kept;
    }
    static bool& busy() {
        static bool taken = false;
        return taken;
    }
};

/* Swaps the kept array of its type into v (empty, capacity kept); false
 * when another holds it. */
template <class T>
bool take_kept(std::vector<T>& v) {
    if (Kept<T>::busy()) return false;
    v.swap(Kept<T>::store());
    v.clear();
    Kept<T>::busy() = true;
    return true;
}

template <class T>
void give_back(std::vector<T>& v) {
    v.clear();
    if (v.capacity() * sizeof(T) > kKeepBytes) std::vector<T>().swap(v);
    v.swap(Kept<T>::store());
    Kept<T>::busy() = false;
}

/* A kept array for the life of a scope. */
template <class T>
class KeptVector {
  public:
    KeptVector() : kept_(take_kept(v)) {}
    ~KeptVector() {
        if (kept_) give_back(v);
    }
    KeptVector(const KeptVector&) = delete;
    KeptVector& operator=(const KeptVector&) = delete;
    std::vector<T> v;

  private:
    bool kept_;
};

class WeldIndex {
  public:
    /* expected: about how many records there will be; the table is made
     * large enough for them at once, so it never has to be refilled on the
     * way. */
    explicit WeldIndex(std::size_t expected) {
        // The four are taken and given back together.
        kept_ = take_kept(slots_);
        if (kept_) {
            take_kept(filter_);
            take_kept(records_);
            take_kept(prev_);
        }
        std::size_t slots = 1024;
        while (slots < expected * 2) slots *= 2;
        slots_.assign(slots, Slot{});
        filter_.assign(slots * kFilterBitsPerSlot / 64, 0);
        prev_.reserve(expected);
        records_.reserve(expected);
    }

    ~WeldIndex() {
        if (!kept_) return;
        give_back(slots_);
        give_back(filter_);
        give_back(records_);
        give_back(prev_);
    }
    WeldIndex(const WeldIndex&) = delete;
    WeldIndex& operator=(const WeldIndex&) = delete;

    /* The cells a find at a position visits: its own and the neighbours
     * it is within reach of. */
    struct Reach {
        std::size_t hashes[8]; /* of the cells to visit, the home cell's among them */
        int count;
        std::size_t home_hash;
    };

    /* Only positions within a tolerance of a cell face can reach across
     * it; the test is loose on purpose (a needless look into a neighbour
     * costs little, a missed one would break the weld). */
    static Reach reach(const float position[3]) {
        int32_t home[3], lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const double x = position[a];
            const int32_t c = cell_of(x);
            home[a] = lo[a] = hi[a] = c;
            if (x - kReach < (double)c * kCell) lo[a] = c - 1;
            if (x + kReach >= (double)(c + 1) * kCell) hi[a] = c + 1;
        }
        Reach r;
        r.count = 0;
        r.home_hash = hash(home[0], home[1], home[2]);
        for (int32_t cx = lo[0]; cx <= hi[0]; ++cx)
            for (int32_t cy = lo[1]; cy <= hi[1]; ++cy)
                for (int32_t cz = lo[2]; cz <= hi[2]; ++cz)
                    r.hashes[r.count++] = cx == home[0] && cy == home[1] && cz == home[2]
                                              ? r.home_hash
                                              : hash(cx, cy, cz);
        return r;
    }

    /* The earliest record within reach (same rule as the list walk), or
     * null. A chain runs from a cell's latest record back to its first, so
     * the whole chain is walked and the earliest match kept; cells hold a
     * few records at most. */
    vertex_geom* find(const Reach& where, const float position[3], const float normal[3], float u,
                      float v) const {
        int32_t best = -1;
        for (int c = 0; c < where.count; ++c) {
            const std::size_t h = where.hashes[c];
            if (!may_hold(h)) continue;
            const Slot* s = lookup(h);
            if (s == nullptr) continue;
            for (int32_t i = s->last; i >= 0; i = prev_[(std::size_t)i]) {
                if (best >= 0 && i > best) continue;  // later than a match found already
                const vertex_geom* e = records_[(std::size_t)i];
                if (vec3_near(e->position, position) && vec3_near(e->normal, normal) && e->u == u && e->v == v)
                    best = i;
            }
        }
        return best >= 0 ? records_[(std::size_t)best] : nullptr;
    }

    /* What a find, and the filing of a new record, will read: the bit of
     * each cell visited and the slot of the home cell, for the caller to
     * fetch ahead. (A member that only fetched would count as free of
     * effects and be dropped with its calls.) */
    const void* cell_bit(std::size_t h) const {
        return &filter_[filter_bit(h) / 64];
    }
    const void* home_slot(const Reach& where) const {
        return &slots_[where.home_hash & (slots_.size() - 1)];
    }

    /* Files a record in its home cell (where its position lies); its
     * position, normal, u and v must not change while the index is used. */
    void add(const Reach& where, vertex_geom* r) {
        const auto i = (int32_t)records_.size();
        records_.push_back(r);
        prev_.push_back(-1);
        if ((used_ + 1) * 2 > slots_.size()) {
            grow();  // files every record, this one among them
            return;
        }
        file(where.home_hash, i);
    }

  private:
    static constexpr double kCell = 8.0 * (double)MESH_TOLERANCE;
    // A hair over the tolerance: a float difference below the tolerance
    // never comes from an exact difference above this.
    static constexpr double kReach = (double)MESH_TOLERANCE * 1.001;
    static constexpr int32_t kLimit = (int32_t)1 << 30;
    /* Cell bits per table slot: at most one in sixteen bits set, so few
     * empty cells pass for occupied ones. */
    static constexpr std::size_t kFilterBitsPerSlot = 8;

    /* A slot holds the upper half of its cell's hash, the lower half
     * having chosen where its probe starts. Cells that agree on both share
     * a chain, which only adds records to compare. Eight bytes a slot: the
     * table is the one large thing a new record's filing touches at an
     * unforeseeable place. */
    struct Slot {
        uint32_t tag = 0;  /* the upper half of the cell's hash */
        int32_t last = -1; /* the cell's latest record; -1: the slot is free */
    };
    static uint32_t tag_of(std::size_t h) {
        return (uint32_t)((uint64_t)h >> 32);
    }

    /* Positions beyond the limit (and NaN, which never matches) share the
     * outermost cells: slower, never wrong, since every match is checked. */
    static int32_t cell_of(double x) {
        const double c = std::floor(x / kCell);
        if (!(c > -(double)kLimit)) return -kLimit;
        if (c > (double)kLimit) return kLimit;
        return (int32_t)c;
    }
    static std::size_t hash(int32_t x, int32_t y, int32_t z) {
        uint64_t h = (uint64_t)(uint32_t)x | ((uint64_t)(uint32_t)y << 32);
        h ^= (uint64_t)(uint32_t)z * 0x9E3779B97F4A7C15ull;
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 31;
        return (std::size_t)h;
    }
    /* The cell bits take the high half of the hash, the slots the low. */
    std::size_t filter_bit(std::size_t h) const {
        return (std::size_t)((uint64_t)h >> 32) & (filter_.size() * 64 - 1);
    }
    bool may_hold(std::size_t h) const {
        const std::size_t b = filter_bit(h);
        return (filter_[b / 64] >> (b % 64)) & 1u;
    }
    void mark(std::size_t h) {
        const std::size_t b = filter_bit(h);
        filter_[b / 64] |= (uint64_t)1 << (b % 64);
    }
    const Slot* lookup(std::size_t h) const {
        const std::size_t mask = slots_.size() - 1;
        const uint32_t tag = tag_of(h);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.last < 0) return nullptr;
            if (s.tag == tag) return &s;
        }
    }
    /* Puts record i at the head of its cell's chain. */
    void file(std::size_t h, int32_t i) {
        const std::size_t mask = slots_.size() - 1;
        const uint32_t tag = tag_of(h);
        for (std::size_t k = h & mask;; k = (k + 1) & mask) {
            Slot& s = slots_[k];
            if (s.last < 0) {
                s.tag = tag;
                ++used_;
            } else if (s.tag != tag) {
                continue;
            }
            prev_[(std::size_t)i] = s.last;
            s.last = i;
            mark(h);
            return;
        }
    }
    /* A table twice the size, every record filed again in creation order
     * from its own position (a slot keeps too little of its cell's hash to
     * be moved as it stands). */
    void grow() {
        const std::size_t size = slots_.size() * 2;
        slots_.assign(size, Slot{});
        filter_.assign(size * kFilterBitsPerSlot / 64, 0);
        used_ = 0;
        for (std::size_t i = 0; i < records_.size(); ++i) file(reach(records_[i]->position).home_hash, (int32_t)i);
    }

    std::vector<Slot> slots_;
    std::vector<uint64_t> filter_; /* a set bit: some record's cell has that bit */
    std::size_t used_ = 0;
    std::vector<vertex_geom*> records_; /* in creation order */
    std::vector<int32_t> prev_;         /* the previous record of the same cell, or -1 */
    bool kept_ = false;                 /* the arrays are the kept ones */
};

/* The record each engine vertex last welded to, by the u and v it was met
 * with. An engine vertex met again with the same u and v welds to that
 * record: it was the earliest in reach then, and records made since come
 * later. Only a record that matches its own query is kept: a corner whose
 * position or normal is not a number matches nothing, not even itself, and
 * each such corner must make a record of its own as the walk would.
 * Direct-mapped by address: the engine keeps an object's vertices side by
 * side in its own order, and a mesh uses again the vertices it used
 * lately, so neighbouring vertices share a stretch of the table that stays
 * in the cache; a vertex a table's length away takes the older one's
 * place. */
class RecentWelds {
  public:
    explicit RecentWelds(std::size_t polygons) {
        kept_ = take_kept(table_);
        while (bits_ < 13 && ((std::size_t)1 << bits_) < polygons) ++bits_;
        table_.assign((std::size_t)1 << bits_, Entry{nullptr, 0, 0, nullptr});
    }
    ~RecentWelds() {
        if (kept_) give_back(table_);
    }
    RecentWelds(const RecentWelds&) = delete;
    RecentWelds& operator=(const RecentWelds&) = delete;
    vertex_geom* find(ZIZvertex* engine, float u, float v) const {
        const Entry& e = table_[slot(engine)];
        return e.engine == engine && e.u == u && e.v == v ? e.record : nullptr;
    }
    void remember(ZIZvertex* engine, float u, float v, vertex_geom* record, const float position[3],
                  const float normal[3]) {
        if (!vec3_near(record->position, position) || !vec3_near(record->normal, normal) ||
            !(record->u == u && record->v == v))
            return;
        table_[slot(engine)] = Entry{engine, u, v, record};
    }

  private:
    struct Entry {
        ZIZvertex* engine;
        float u, v;
        vertex_geom* record;
    };
    std::size_t slot(ZIZvertex* engine) const {
        // About a vertex record apart.
        return (std::size_t)((std::uintptr_t)engine >> 5) & (((std::size_t)1 << bits_) - 1);
    }
    int bits_ = 8;
    std::vector<Entry> table_;
    bool kept_ = false;
};

} // namespace

/* One engine corner into the vertex list: the earliest record with a
 * position and a normal within the tolerance and exactly the same u and v,
 * else a new record at the end. */
static vertex_geom* vertex_find_or_add(list* vertices, RecordStream& stream, WeldIndex& index,
                                       const WeldIndex::Reach& where, const float position[3],
                                       const float normal[3], float u, float v) {
    if (vertex_geom* found = index.find(where, position, normal, u, v)) return found;
    auto* r = (vertex_geom*)stream.take(sizeof(vertex_geom));
    if (r == nullptr) return nullptr;
    vertex_record_fill(r, position, normal, 1, u, v);
    r->node = list_append(vertices, r);
    if (r->node == nullptr) {
        vertex_record_free(r);
        return nullptr;
    }
    index.add(where, r);
    return r;
}

/* ---- Deconstruction ------------------------------------------------------- */

namespace {

/* A corner read from the engine and waiting for its weld. */
struct PendingCorner {
    vertex_geom** slot; /* where the record goes: a corner of a polygon record */
    ZIZvertex* engine;
    float position[3];
    float normal[3];
    float u, v;
    WeldIndex::Reach where;
};

/* Corners read ahead of their weld: enough to cover the wait for memory,
 * few enough to stay in the nearest cache. */
constexpr std::size_t kWeldAhead = 64;

/* The corners waiting in the current batch, by engine vertex and u and v.
 * Neighbouring polygons share vertices, so a vertex met once in a batch is
 * mostly met again in it before the batch is welded (a grid's next cell in
 * a row shares two corners with the last): such a corner copies what was
 * read for the earlier one, its position, normal and cells, instead of
 * asking the engine again and working the cells out afresh. The copy is
 * what a new read would give, so the weld is the same. Direct-mapped by
 * address like RecentWelds; a batch's entries are told from older ones by
 * the batch's number. */
class BatchCorners {
  public:
    BatchCorners() { table_.fill(Entry{nullptr, 0, 0, 0, -1}); }
    /* The place in the batch of an earlier corner of the vertex with the
     * same u and v, or -1. */
    int32_t find(ZIZvertex* engine, float u, float v) const {
        const Entry& e = table_[slot(engine)];
        return e.batch == batch_ && e.engine == engine && e.u == u && e.v == v ? e.at : -1;
    }
    void add(ZIZvertex* engine, float u, float v, int32_t at) {
        table_[slot(engine)] = Entry{engine, u, v, batch_, at};
    }
    /* The batch was welded: its entries no longer count. */
    void next_batch() { ++batch_; }

  private:
    struct Entry {
        ZIZvertex* engine;
        float u, v;
        uint32_t batch;
        int32_t at;
    };
    static std::size_t slot(ZIZvertex* engine) { return (std::size_t)((std::uintptr_t)engine >> 5) & 1023; }
    std::array<Entry, 1024> table_;
    uint32_t batch_ = 1;
};

} // namespace

/* Welds the waiting corners in order; false when a record could not be
 * made. */
static bool weld_pending(list* vertices, RecordStream& stream, WeldIndex& index, RecentWelds& recent,
                         std::vector<PendingCorner>& pending) {
    for (const PendingCorner& c : pending) {
        vertex_geom* r = recent.find(c.engine, c.u, c.v);
        if (r == nullptr) {
            r = vertex_find_or_add(vertices, stream, index, c.where, c.position, c.normal, c.u, c.v);
            if (r == nullptr) return false;
            recent.remember(c.engine, c.u, c.v, r, c.position, c.normal);
        }
        *c.slot = r;
    }
    pending.clear();
    return true;
}

polylist* zizext_deconstruct(ZIZobject* object) {
    if (object == nullptr) return nullptr;
    auto* pl = (polylist*)wzmalloc(sizeof(polylist), MODULE, __LINE__);
    if (pl == nullptr) return nullptr;
    mesh_progress(1, 0, "deconstructing", 100, 0, 0, 33, 0);
    pl->vertices = list_create_numbered("vertex_list");
    pl->polygons = list_create_numbered("poly_list");
    if (pl->vertices == nullptr || pl->polygons == nullptr) {
        polylist_free(pl);
        return nullptr;
    }
    const s32 numpolys = ZIZobject_numpolys(object);
    // Most objects weld to about as many records as they have vertices.
    std::size_t engine_vertices = 0;
    for (ZIZvertex* ev = ZIZobject_getvertices(object); ev != nullptr; ev = ZIZvertex_next(ev)) ++engine_vertices;
    const std::size_t polygons = numpolys > 0 ? (std::size_t)numpolys : 0;
    RecordStream poly_stream(pl, polygons * sizeof(poly_geom));
    // Quadrilaterals mostly; the blocks grow for more.
    RecordStream corner_stream(pl, polygons * 4 * sizeof(vertex_geom*));
    RecordStream vertex_stream(pl, (engine_vertices + 16) * sizeof(vertex_geom));
    WeldIndex index(engine_vertices + 16);
    RecentWelds recent(numpolys > 0 ? (std::size_t)numpolys : 0);
    KeptVector<PendingCorner> kept_pending;
    std::vector<PendingCorner>& pending = kept_pending.v;
    pending.reserve(kWeldAhead + 256);
    BatchCorners batch;
    std::vector<float> u, v;
    s32 i = 0;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p), ++i) {
        mesh_progress(0, 0, "building poly list", (float)numpolys, 0, (float)i, 33, 0);
        const s16 count = ZIZpoly_numvertices(p);
        auto* g = (poly_geom*)poly_stream.take(sizeof(poly_geom));
        if (g != nullptr) {
            std::memset(g, 0, sizeof *g);
            g->count = count > 0 ? count : 0;
            if (g->count > 0)
                g->vertices = (vertex_geom**)corner_stream.take(sizeof(vertex_geom*) * (std::size_t)g->count);
        }
        if (g == nullptr || (g->count > 0 && g->vertices == nullptr) ||
            (g->node = list_append(pl->polygons, g)) == nullptr) {
            poly_record_free(g);
            polylist_free(pl);
            return nullptr;
        }
        g->both_sides = ZIZpoly_getbothsides(p) ? 1 : 0;
        ZIZpoly_getnormal(p, g->normal);
        g->source = p;
        g->texture.colour = ZIZpoly_getcolor12(p);
        ZIZtextureinfo info;
        const bool textured = ZIZpoly_gettextureinfo(p, &info);
        u.assign((std::size_t)g->count, 0.0f);
        v.assign((std::size_t)g->count, 0.0f);
        if (textured) {
            g->texture.image = info.image;
            g->texture.shaded = info.shaded;
            g->texture.transparent = info.transparent;
            g->texture.rotation = info.rotation;
            g->texture.shift_u = info.shift[0];
            g->texture.shift_v = info.shift[1];
            g->texture.scale = info.scale;
            g->texture.mirror = info.mirror;
            if (g->count > 0) ZIZpoly_getuv(p, u.data(), v.data());
        }
        for (s32 k = 0; k < g->count; ++k) {
            ZIZvertex* ev = ZIZpoly_getvertex(p, (s16)k);
            PendingCorner c;
            c.slot = &g->vertices[k];
            c.engine = ev;
            c.u = u[(std::size_t)k];
            c.v = v[(std::size_t)k];
            g->vertices[k] = nullptr;
            // A corner whose engine vertex welded already needs nothing
            // read: the record is its answer whatever is welded before it.
            if (vertex_geom* r = recent.find(ev, c.u, c.v)) {
                g->vertices[k] = r;
                continue;
            }
            const int32_t earlier = batch.find(ev, c.u, c.v);
            if (earlier >= 0) {
                const PendingCorner& e = pending[(std::size_t)earlier];
                std::memcpy(c.position, e.position, sizeof c.position);
                std::memcpy(c.normal, e.normal, sizeof c.normal);
                c.where = e.where;
            } else {
                ZIZvertex_getposition(ev, c.position);
                if (!ZIZvertex_getnormal(ev, c.normal)) c.normal[0] = c.normal[1] = c.normal[2] = 0.0f;
                c.where = WeldIndex::reach(c.position);
                for (int k = 0; k < c.where.count; ++k) __builtin_prefetch(index.cell_bit(c.where.hashes[k]));
                __builtin_prefetch(index.home_slot(c.where));
                batch.add(ev, c.u, c.v, (int32_t)pending.size());
            }
            pending.push_back(c);
        }
        if (pending.size() >= kWeldAhead) {
            if (!weld_pending(pl->vertices, vertex_stream, index, recent, pending)) {
                polylist_free(pl);
                return nullptr;
            }
            batch.next_batch();
        }
    }
    if (!weld_pending(pl->vertices, vertex_stream, index, recent, pending)) {
        polylist_free(pl);
        return nullptr;
    }
    mesh_progress(0, 0, "processing", 100, 0, 0, 100, 33);
    return pl;
}

/* Frees every polygon record of the list with its corner array, then the
 * list. One cursor for each kind of record, each kind having its own
 * blocks. */
static void polygons_release(list* polygons) {
    BlockCursor polys, corners;
    for (list_node* n = polygons->first; n != nullptr; n = n->next) {
        auto* g = (poly_geom*)n->data;
        record_release(corners, g->vertices);
        record_release(polys, g);
        n->data = nullptr;
    }
    list_destroy(polygons, false);
}

void polylist_free(polylist* pl) {
    if (pl == nullptr) return;
    if (pl->polygons != nullptr) polygons_release(pl->polygons);
    BlockCursor vertices;
    if (pl->vertices != nullptr) {
        for (list_node* n = pl->vertices->first; n != nullptr; n = n->next) {
            record_release(vertices, n->data);
            n->data = nullptr;
        }
        list_destroy(pl->vertices, false);
    }
    blocks_release(pl);
    wzfree(pl);
}

/* ---- Rebuild -------------------------------------------------------------- */

static u32 next_stamp() {
    static u32 stamp = 0;
    if (++stamp == 0) ++stamp;  // 0 is the stamp of a fresh record
    return stamp;
}

int vertex_index(list* vertices, vertex_geom* vertex) {
    int i = 0;
    for (list_node* n = vertices != nullptr ? vertices->first : nullptr; n != nullptr; n = n->next, ++i)
        if (n->data == vertex) return i;
    app_error_pair(MODULE, __LINE__,
                   "no vertex_geometry match found!\n(ie: a polygon referencing a vertex which "
                   "doesn't exists)\n");
    return -1;
}

ZIZobject* zizext_build(polylist* pl) {
    if (pl == nullptr || pl->vertices == nullptr || pl->polygons == nullptr) return nullptr;
    // Number the vertex records first and check every corner against the
    // numbering: a corner whose record is not in the list would otherwise
    // bind to a wrong vertex, so the edit is refused before anything is
    // built and the caller keeps its object.
    const u32 stamp = next_stamp();
    s32 nverts = 0;
    for (list_node* n = pl->vertices->first; n != nullptr; n = n->next) {
        auto* r = (vertex_geom*)n->data;
        r->stamp = stamp;
        r->index = nverts++;
    }
    int npolys = 0;
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next, ++npolys) {
        const auto* g = (const poly_geom*)n->data;
        for (s32 k = 0; k < g->count; ++k)
            if (g->vertices[k] == nullptr || g->vertices[k]->stamp != stamp) {
                app_error_pair(MODULE, __LINE__,
                               "no vertex_geometry match found!\n(ie: a polygon referencing a "
                               "vertex which doesn't exists)\n");
                mesh_progress(0, 1, "", 100, 0, 0, 100, 0);
                return nullptr;
            }
    }

    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    s32 i = 0;
    for (list_node* n = pl->vertices->first; n != nullptr; n = n->next, ++i) {
        mesh_progress(0, 0, "constructing vertices", (float)nverts, 0, (float)i, 87, 66);
        auto* r = (vertex_geom*)n->data;
        ZIZvertex* ev = ZIZvertex_new(r->position);
        if (r->has_normal) ZIZvertex_setnormal(ev, r->normal);
        ZIZobject_addvertex(object, ev);
    }
    std::vector<float> u, v;
    // The engine puts each closed polygon in front of the object's earlier
    // ones: built last to first, the object lists them in the records'
    // order, the order they were taken apart in.
    i = 0;
    for (list_node* n = pl->polygons->last; n != nullptr; n = n->prev, ++i) {
        mesh_progress(0, 0, "constructing polys", (float)npolys, 0, (float)i, 100, 87);
        auto* g = (poly_geom*)n->data;
        g->rebuilt = nullptr;
        ZIZpoly* p = ZIZpoly_begin(object);
        u.resize((std::size_t)g->count);
        v.resize((std::size_t)g->count);
        for (s32 k = 0; k < g->count; ++k) {
            ZIZpoly_addvertex(p, g->vertices[k]->index);
            u[(std::size_t)k] = g->vertices[k]->u;
            v[(std::size_t)k] = g->vertices[k]->v;
        }
        if (!ZIZpoly_close(p)) {
            ZIZpoly_discard(p);  // fewer than 3 or more than 256 corners
            continue;
        }
        g->rebuilt = p;
        ZIZpoly_setbothsides(p, g->both_sides != 0);
        ZIZpoly_setcolor12(p, (s16)g->texture.colour);
        if (g->texture.image != nullptr) {
            const texture_block& t = g->texture;
            ZIZpoly_settexture(p, t.image, t.shaded, t.transparent);
            ZIZpoly_rotatetexture(p, t.rotation);
            const float shift[2] = {t.shift_u, t.shift_v};
            ZIZpoly_shifttexture(p, shift);
            ZIZpoly_scaletexture(p, t.scale);
            if (t.mirror) ZIZpoly_mirrortexture(p);
        }
        if (g->count > 0) ZIZpoly_setuv(p, u.data(), v.data());
    }
    if (!ZIZobject_close(object, 0, 0)) {
        app_error_pair(MODULE, __LINE__, "unable to close object\n");
        mesh_progress(0, 1, "", 100, 0, 0, 100, 0);
        return nullptr;
    }
    mesh_progress(0, 1, "", 100, 0, 0, 100, 0);
    return object;
}

/* ---- Record edits --------------------------------------------------------- */

#define FOR_EACH_POLY(pl, g)                                                                  \
    for (list_node* node_ = (pl)->polygons->first; node_ != nullptr; node_ = node_->next)    \
        for (poly_geom* g = (poly_geom*)node_->data; g != nullptr; g = nullptr)

void polys_clear_normals(polylist* pl) {
    FOR_EACH_POLY(pl, g) {
        if (!g->marked) continue;
        for (s32 k = 0; k < g->count; ++k) g->vertices[k]->has_normal = 0;
    }
}

void normals_compute(polylist* pl) {
    for (list_node* n = pl->vertices->first; n != nullptr; n = n->next) {
        auto* r = (vertex_geom*)n->data;
        r->summed[0] = r->summed[1] = r->summed[2] = 0.0f;
    }
    FOR_EACH_POLY(pl, g) {
        for (s32 k = 0; k < g->count; ++k)
            for (int a = 0; a < 3; ++a) g->vertices[k]->summed[a] += g->normal[a];
    }
    for (list_node* n = pl->vertices->first; n != nullptr; n = n->next) {
        auto* r = (vertex_geom*)n->data;
        const double len = std::sqrt((double)r->summed[0] * r->summed[0] +
                                     (double)r->summed[1] * r->summed[1] +
                                     (double)r->summed[2] * r->summed[2]);
        // Normals that cancel leave no direction: the sum stays zero and
        // whoever applies it keeps the vertex's old normal.
        if (!(len > 0.0)) {
            r->summed[0] = r->summed[1] = r->summed[2] = 0.0f;
            continue;
        }
        for (float& c : r->summed) c = (float)(c / len);
    }
}

void polys_apply_normals(polylist* pl) {
    FOR_EACH_POLY(pl, g) {
        if (!g->marked) continue;
        for (s32 k = 0; k < g->count; ++k) {
            vertex_geom* r = g->vertices[k];
            if (r->summed[0] == 0.0f && r->summed[1] == 0.0f && r->summed[2] == 0.0f) continue;
            std::memcpy(r->normal, r->summed, sizeof r->normal);
        }
    }
}

void polys_set_bothsides(polylist* pl, u8 both_sides) {
    FOR_EACH_POLY(pl, g) {
        if (g->marked) g->both_sides = both_sides;
    }
}

void polys_flip(polylist* pl, bool marked_only) {
    FOR_EACH_POLY(pl, g) {
        if (marked_only && !g->marked) continue;
        for (s32 a = 0, b = g->count - 1; a < b; ++a, --b) {
            vertex_geom* t = g->vertices[a];
            g->vertices[a] = g->vertices[b];
            g->vertices[b] = t;
        }
    }
}

/* A new record like g but with its own corner array of count corners, not
 * yet in a list. */
static poly_geom* poly_record_like(const poly_geom* g, s32 count) {
    poly_geom* p = poly_record_new(count);
    if (p == nullptr) return nullptr;
    p->both_sides = g->both_sides;
    std::memcpy(p->normal, g->normal, sizeof p->normal);
    texinfo_copy(&p->texture, &g->texture);
    return p;
}

void polys_triangulate(polylist* pl) {
    list* fresh = list_create("temp_poly_list");
    if (fresh == nullptr) return;
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) {
        auto* g = (poly_geom*)n->data;
        if (!g->marked) {
            poly_geom* p = poly_record_like(g, 0);
            if (p == nullptr) continue;
            p->count = g->count;
            p->vertices = g->vertices;  // moved
            g->vertices = nullptr;
            p->node = list_append(fresh, p);
            continue;
        }
        for (s32 k = 1; k <= g->count - 2; ++k) {
            poly_geom* p = poly_record_like(g, 3);
            if (p == nullptr) continue;
            p->vertices[0] = g->vertices[0];
            p->vertices[1] = g->vertices[k];
            p->vertices[2] = g->vertices[k + 1];
            p->node = list_append(fresh, p);
        }
        poly_corners_free(g);
    }
    polygons_release(pl->polygons);
    pl->polygons = fresh;
}

void polylist_append_vertices(polylist* dst, polylist* src) {
    for (list_node* n = src->vertices->last; n != nullptr; n = n->prev) {
        const auto* s = (const vertex_geom*)n->data;
        vertex_geom* r = vertex_record_new(s->position, s->normal, s->has_normal, s->u, s->v);
        if (r == nullptr) continue;
        r->node = list_append(dst->vertices, r);
    }
}

vertex_geom* vertex_find_by_position(const float position[3], list* vertices) {
    for (list_node* n = vertices != nullptr ? vertices->first : nullptr; n != nullptr; n = n->next) {
        auto* r = (vertex_geom*)n->data;
        if (vec3_near(r->position, position)) return r;
    }
    app_error_pair(MODULE, __LINE__,
                   "no vertex match found!\n(ie: the actual vertex position doesn't match any in "
                   "the vertex_geom list)\n");
    return nullptr;
}

bool polylist_append_polys(polylist* dst, polylist* src) {
    // Built aside first: a corner that finds no vertex would leave a
    // polygon without it, so nothing is appended then.
    std::vector<poly_geom*> made;
    bool ok = true;
    for (list_node* n = src->polygons->last; n != nullptr && ok; n = n->prev) {
        const auto* s = (const poly_geom*)n->data;
        poly_geom* p = poly_record_like(s, s->count);
        if (p == nullptr) {
            ok = false;
            break;
        }
        p->source = s->source;
        made.push_back(p);
        for (s32 k = 0; k < s->count && ok; ++k) {
            p->vertices[k] = vertex_find_by_position(s->vertices[k]->position, dst->vertices);
            ok = p->vertices[k] != nullptr;
        }
    }
    if (!ok) {
        for (poly_geom* p : made) poly_record_free(p);
        return false;
    }
    for (poly_geom* p : made) p->node = list_append(dst->polygons, p);
    return true;
}
