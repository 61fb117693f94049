// Tests of the record pool: records of the pooled sizes come out of shared
// blocks, any of them may be freed alone and in any order through ZIZfree,
// freed slots are used again, emptied blocks go, and blocks of other sizes
// pass through to the heap. Built with the address sanitizer the pool hands
// out heap blocks, and the tests that look into its blocks are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/object.h"
#include "core/pool.h"
#include "ziz.h"

namespace {

const std::size_t kPooledSizes[] = {3 * sizeof(float), sizeof(ZIZlistnode), sizeof(ZIZvertex),
                                    sizeof(ZIZpoly)};

// True when records really come from the pool in this build.
bool pool_on() {
    const std::size_t before = _ZIZpool_records();
    void* probe = _ZIZpool_alloc(sizeof(ZIZvertex));
    const bool on = _ZIZpool_records() == before + 1;
    ZIZfree(probe);
    return on;
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pool_on()) GTEST_SKIP() << "the record pool is off in this build";
        records_ = _ZIZpool_records();
    }
    std::size_t records_ = 0;
};

// Many records of every pooled size, filled with a pattern each, freed in a
// shuffled order: every record keeps its bytes until it is freed, none
// overlaps another, and the pool holds what it held before.
TEST_F(PoolTest, RecordsFreedInAnyOrderLeaveNothingBehind) {
    struct Record {
        unsigned char* p;
        std::size_t size;
        unsigned char fill;
    };
    std::vector<Record> records;
    const int kPerSize = 40000; // several blocks of each size
    for (int i = 0; i < kPerSize; i++)
        for (std::size_t size : kPooledSizes) {
            auto* p = static_cast<unsigned char*>(_ZIZpool_alloc(size));
            const auto fill = static_cast<unsigned char>(records.size() * 7 + 1);
            std::memset(p, fill, size);
            records.push_back({p, size, fill});
        }
    EXPECT_EQ(_ZIZpool_records(), records_ + records.size());

    std::mt19937 random(15);
    std::shuffle(records.begin(), records.end(), random);
    for (std::size_t i = 0; i < records.size(); i++) {
        const Record& r = records[i];
        // A record overwritten by a neighbour or by the pool's own chain of
        // free slots would show another byte here.
        for (std::size_t b = 0; b < r.size; b++)
            if (r.p[b] != r.fill) FAIL() << "record " << i << " was overwritten";
        ZIZfree(r.p);
    }
    EXPECT_EQ(_ZIZpool_records(), records_);
}

// A slot freed in the middle of a block is the next one handed out for its
// size, so an edited object does not grow the pool; other sizes do not take
// it.
TEST_F(PoolTest, AFreedSlotIsUsedAgainBySameSize) {
    std::vector<void*> nodes;
    for (int i = 0; i < 10; i++)
        nodes.push_back(_ZIZpool_alloc(sizeof(ZIZlistnode)));
    void* freed = nodes[4];
    ZIZfree(freed);
    void* vertex = _ZIZpool_alloc(sizeof(ZIZvertex));
    EXPECT_NE(vertex, freed);
    void* again = _ZIZpool_alloc(sizeof(ZIZlistnode));
    EXPECT_EQ(again, freed);
    nodes[4] = again;
    ZIZfree(vertex);
    for (void* n : nodes)
        ZIZfree(n);
    EXPECT_EQ(_ZIZpool_records(), records_);
}

// Other sizes are plain heap blocks: ZIZfree frees them as ever, and the
// pool neither counts nor claims them.
TEST_F(PoolTest, OtherSizesAndHeapBlocksPassThrough) {
    void* odd = _ZIZpool_alloc(sizeof(ZIZvertex) + 1);
    EXPECT_EQ(_ZIZpool_records(), records_);
    EXPECT_FALSE(_ZIZpool_release(odd));
    ZIZfree(odd);
    void* heap = ZIZmalloc(sizeof(ZIZvertex));
    EXPECT_FALSE(_ZIZpool_release(heap));
    ZIZfree(heap);
    EXPECT_FALSE(_ZIZpool_release(nullptr));
    ZIZfree(nullptr);
}

// A pooled record handed to the engine's realloc moves to a heap block with
// its bytes (as many as fit), and its slot goes back to the pool; the C
// library's realloc on a slot would corrupt the heap.
TEST_F(PoolTest, ReallocMovesAPooledRecordToTheHeap) {
    for (const std::size_t grown : {2 * sizeof(ZIZvertex), sizeof(float)}) {
        SCOPED_TRACE(grown);
        auto* record = static_cast<unsigned char*>(_ZIZpool_alloc(sizeof(ZIZvertex)));
        for (std::size_t i = 0; i < sizeof(ZIZvertex); i++)
            record[i] = (unsigned char)(i + 1);
        auto* moved = static_cast<unsigned char*>(_ZIZmem_realloc(record, grown));
        EXPECT_EQ(_ZIZpool_records(), records_);
        EXPECT_EQ(_ZIZpool_slotsize(moved), 0u);
        for (std::size_t i = 0; i < std::min(grown, sizeof(ZIZvertex)); i++)
            ASSERT_EQ(moved[i], (unsigned char)(i + 1)) << i;
        ZIZfree(moved);
    }
    EXPECT_EQ(_ZIZpool_slotsize(nullptr), 0u);
}

// Blocks emptied by freeing are kept only up to their limit and go back to
// the heap on a trim: a large object made and freed leaves the pool no
// bigger than it was, less what it keeps for the next one.
TEST_F(PoolTest, EmptiedBlocksGoBackToTheHeap) {
    _ZIZpool_trim();
    const std::size_t bytes = _ZIZpool_bytes();
    std::vector<void*> polys;
    for (int i = 0; i < 200000; i++) // about 20 MB of polygon records
        polys.push_back(_ZIZpool_alloc(sizeof(ZIZpoly)));
    EXPECT_GT(_ZIZpool_bytes(), bytes + 200000 * sizeof(ZIZpoly));
    for (void* p : polys)
        ZIZfree(p);
    EXPECT_LE(_ZIZpool_bytes(), bytes + 512u * 1024 * 1024);
    _ZIZpool_trim();
    EXPECT_LE(_ZIZpool_bytes(), bytes);
}

// A small model's records come from huge-page arenas as a large one's do:
// a newly started program's first load would otherwise take a page fault
// for every 4 kB of its records. Three megabytes of polygon records, the
// first made after a trim, need at least one new arena of 2 MB.
std::ptrdiff_t& mapped_by_pool() {
    static std::ptrdiff_t bytes = 0;
    return bytes;
}

TEST_F(PoolTest, SmallModelsTakeTheirBlocksFromArenas) {
    _ZIZpool_trim();
    mapped_by_pool() = 0;
    _ZIZpool_setwatch([](std::ptrdiff_t bytes) { mapped_by_pool() += bytes; });
    const std::uintptr_t arena = std::uintptr_t{2} << 20;
    std::vector<void*> polys;
    for (std::size_t made = 0; made < (std::size_t{3} << 20); made += sizeof(ZIZpoly))
        polys.push_back(_ZIZpool_alloc(sizeof(ZIZpoly)));
    EXPECT_GE(mapped_by_pool(), static_cast<std::ptrdiff_t>(arena));
    EXPECT_EQ(mapped_by_pool() % static_cast<std::ptrdiff_t>(arena), 0);
    for (void* p : polys)
        ZIZfree(p);
    _ZIZpool_trim();
    _ZIZpool_setwatch(nullptr);
}

// The records of a built object are pooled, and single records freed alone
// - a polygon deleted from it, a loose vertex with its normal - and then the
// whole object freed give every one of them back. (No universe: building
// needs none.)
TEST_F(PoolTest, AnObjectsRecordsAllReturnWhenItIsFreed) {
    ZIZobject* sphere = ZIZobject_newsphere(10.0f, 12, 16, 0, 1, 0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_GT(_ZIZpool_records(), records_ + 16 * 12);
    ASSERT_TRUE(ZIZpoly_delete(sphere->polys));
    ZIZvertex* spare = ZIZvertex_new(nullptr);
    ZIZvertex_setnormal(spare, sphere->vertices->normal);
    EXPECT_TRUE(ZIZvertex_delete(spare));
    _ZIZobject_free(sphere);
    EXPECT_EQ(_ZIZpool_records(), records_);
}

// A reader's tables, small and large: each holds every byte written into
// it until it is freed; a large one is a mapping of its own on a 2 MB
// boundary (where huge pages can back it), a small one a heap block.
TEST(PoolTables, TablesOfEverySizeHoldTheirBytes) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20,
                                    (std::size_t{3} << 20) + 12345}) {
        SCOPED_TRACE(bytes);
        auto* table = static_cast<unsigned char*>(_ZIZmem_tablealloc(bytes));
        ASSERT_NE(table, nullptr);
        for (std::size_t i = 0; i < bytes; i++)
            table[i] = (unsigned char)(i * 13 + 5);
        for (std::size_t i = 0; i < bytes; i++) {
            if (table[i] != (unsigned char)(i * 13 + 5)) FAIL() << "byte " << i << " changed";
        }
        if (bytes >= (std::size_t{1} << 20) && pool_on()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table) % (std::uintptr_t{2} << 20), 0u);
        }
        EXPECT_FALSE(_ZIZpool_release(table)) << "a table is no pooled record";
        _ZIZmem_tablefree(table, bytes);
    }
    _ZIZmem_tablefree(nullptr, 0);
}

} // namespace
