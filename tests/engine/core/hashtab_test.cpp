// Tests of the engine's chained hash table: bucket sizes, the int-key
// callbacks, lookup order inside a bucket, and lookups against a plain map.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/hashtab.h"
#include "core/services.h"

namespace {

// An item keyed by its first int, as the polygon code stores them.
struct Item {
    int key;
    int payload;
};

TEST(HashTable, PickSize) {
    struct Case {
        u16 request, want;
    };
    const Case cases[] = {
        {0, 101},       {1, 101},       {101, 101},     {102, 503},
        {504, 1009},    {5004, 6007},   {13001, 13001}, {13002, 14009},
        {14009, 14009}, {14010, 14009}, {65535, 14009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(_ZIZhash_pick_size(c.request), c.want);
    }
}

TEST(HashTable, IntKeyCallbacks) {
    struct Case {
        int key;
        int hash;
    };
    const Case cases[] = {{0, 0}, {5, 5}, {-5, 5}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Item item = {c.key, 0};
        EXPECT_EQ(_ZIZhash_int_key(&item), c.hash);
    }
    Item a = {5, 1}, b = {-5, 2}, c = {5, 3};
    EXPECT_EQ(_ZIZhash_int_differ(&a, &b), 1);
    EXPECT_EQ(_ZIZhash_int_differ(&a, &c), 0); // only the key counts
}

TEST(HashTable, OppositeKeysShareABucketButAreToldApart) {
    _ZIZhash* table = _ZIZhash_new(_ZIZhash_pick_size(1), _ZIZhash_int_key, _ZIZhash_int_differ);
    Item minus = {-5, 1}, plus = {5, 2};
    _ZIZhash_insert(table, &minus);
    _ZIZhash_insert(table, &plus);
    EXPECT_EQ(table->slots[5].item, &minus);
    ASSERT_NE(table->slots[5].next, nullptr);
    EXPECT_EQ(table->slots[5].next->item, &plus);
    Item key = {5, 0};
    EXPECT_EQ(_ZIZhash_find(table, &key), &plus);
    key.key = -5;
    EXPECT_EQ(_ZIZhash_find(table, &key), &minus);
    _ZIZhash_delete(table, 0);
}

TEST(HashTable, LookupOrderInsideABucket) {
    // Keys 7, 108 and 209 all fall into bucket 7 of a 101-bucket table.
    struct Case {
        const char* id;
        std::vector<Item> inserted;
        int key;
        int want_payload; // -1: not found
    };
    const Case cases[] = {
        {"empty bucket", {}, 7, -1},
        {"lone item in the slot", {{7, 1}}, 7, 1},
        {"bucket without the key", {{7, 1}, {108, 2}}, 209, -1},
        {"chained item found", {{7, 1}, {108, 2}, {209, 3}}, 108, 2},
        {"slot item before chained duplicates", {{7, 1}, {7, 2}, {7, 3}}, 7, 1},
        {"newest chained duplicate first", {{7, 1}, {108, 2}, {108, 3}}, 108, 3},
        {"other bucket is not searched", {{7, 1}}, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZhash* table = _ZIZhash_new(101, _ZIZhash_int_key, _ZIZhash_int_differ);
        std::vector<Item> items = c.inserted;
        for (Item& item : items)
            _ZIZhash_insert(table, &item);
        Item key = {c.key, 0};
        Item* found = static_cast<Item*>(_ZIZhash_find(table, &key));
        if (c.want_payload < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->payload, c.want_payload);
        }
        _ZIZhash_delete(table, 0);
    }
}

// A hash function that breaks the non-negative rule.
int negative_hash(const void* item) {
    return -static_cast<const Item*>(item)->key;
}

TEST(HashTable, OddTablesStayInsideTheirSlots) {
    // No buckets requested: one bucket holds everything.
    _ZIZhash* one = _ZIZhash_new(0, _ZIZhash_int_key, _ZIZhash_int_differ);
    EXPECT_EQ(one->buckets, 1);
    Item a = {3, 1}, b = {4, 2};
    _ZIZhash_insert(one, &a);
    _ZIZhash_insert(one, &b);
    EXPECT_EQ(_ZIZhash_find(one, &b), &b);
    EXPECT_EQ(_ZIZhash_find(one, &a), &a);
    _ZIZhash_delete(one, 0);

    // A negative hash still lands in a bucket of the table.
    _ZIZhash* neg = _ZIZhash_new(101, negative_hash, _ZIZhash_int_differ);
    Item c = {250, 3};
    _ZIZhash_insert(neg, &c);
    EXPECT_EQ(neg->slots[101 - 250 % 101].item, &c);
    EXPECT_EQ(_ZIZhash_find(neg, &c), &c);
    _ZIZhash_delete(neg, 0);

    // The most negative key hashes like the largest one.
    _ZIZhash* big = _ZIZhash_new(101, _ZIZhash_int_key, _ZIZhash_int_differ);
    Item lo = {INT_MIN, 4}, hi = {INT_MAX, 5};
    _ZIZhash_insert(big, &lo);
    _ZIZhash_insert(big, &hi);
    EXPECT_EQ(_ZIZhash_find(big, &lo), &lo);
    EXPECT_EQ(_ZIZhash_find(big, &hi), &hi);
    _ZIZhash_delete(big, 0);
}

TEST(HashTable, NullTableAndNullItem) {
    Item a = {1, 1};
    _ZIZhash_insert(nullptr, &a);
    EXPECT_EQ(_ZIZhash_find(nullptr, &a), nullptr);
    _ZIZhash_delete(nullptr, 1);
    _ZIZhash* table = _ZIZhash_new(101, _ZIZhash_int_key, _ZIZhash_int_differ);
    _ZIZhash_insert(table, nullptr); // would read as an empty slot: ignored
    EXPECT_EQ(_ZIZhash_find(table, &a), nullptr);
    _ZIZhash_delete(table, 0);
}

// The reference: each bucket as a plain vector in insertion order. A find
// tries the bucket's first item (the slot), then the later ones newest first.
Item* reference_find(const std::map<int, std::vector<Item*>>& buckets, int nbuckets, int key) {
    int b = (key < 0 ? -key : key) % nbuckets;
    auto it = buckets.find(b);
    if (it == buckets.end()) return nullptr;
    const std::vector<Item*>& v = it->second;
    if (v[0]->key == key) return v[0];
    for (std::size_t i = v.size() - 1; i >= 1; i--)
        if (v[i]->key == key) return v[i];
    return nullptr;
}

TEST(HashTable, FindAgreesWithAReferenceOverManyKeys) {
    const unsigned seed = 2024u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> keys(-3000, 3000);
    const u16 nbuckets = _ZIZhash_pick_size(1000);
    _ZIZhash* table = _ZIZhash_new(nbuckets, _ZIZhash_int_key, _ZIZhash_int_differ);
    std::map<int, std::vector<Item*>> reference;
    for (int n = 0; n < 4000; n++) {
        Item* item = static_cast<Item*>(ZIZmalloc(sizeof(Item)));
        item->key = keys(rng);
        item->payload = n;
        _ZIZhash_insert(table, item);
        reference[_ZIZhash_int_key(item) % nbuckets].push_back(item);
    }
    int mismatches = 0;
    for (int k = -3100; k <= 3100; k++) {
        Item key = {k, 0};
        mismatches += _ZIZhash_find(table, &key) != reference_find(reference, nbuckets, k);
    }
    EXPECT_EQ(mismatches, 0);
    // The table frees the items it was handed.
    _ZIZhash_delete(table, 1);
}

// A table grows with its contents and still answers as a table of the
// requested bucket count would, duplicates and opposite keys included,
// for items inserted before and after each growth.
TEST(HashTable, GrowsWithItsContentsAndKeepsTheLookupOrder) {
    struct Case {
        const char* id;
        u16 buckets;
        int items;
        int keyspan; // keys drawn from -keyspan .. keyspan
    };
    const Case cases[] = {
        {"one bucket", 0, 300, 40},
        {"101 buckets, many duplicates", 101, 5000, 700},
        {"101 buckets, few duplicates", 101, 20000, 1000000},
        {"14009 buckets", 14009, 100000, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::mt19937 rng(7u);
        std::uniform_int_distribution<int> keys(-c.keyspan, c.keyspan);
        _ZIZhash* table = _ZIZhash_new(c.buckets, _ZIZhash_int_key, _ZIZhash_int_differ);
        const int home = table->buckets;
        std::map<int, std::vector<Item*>> reference;
        int mismatches = 0;
        for (int n = 0; n < c.items; n++) {
            Item* item = static_cast<Item*>(ZIZmalloc(sizeof(Item)));
            item->key = keys(rng);
            item->payload = n;
            _ZIZhash_insert(table, item);
            reference[_ZIZhash_int_key(item) % home].push_back(item);
            // Ask for a key now and then while the table grows.
            if (n % 97 == 0) {
                Item key = {keys(rng), 0};
                mismatches +=
                    _ZIZhash_find(table, &key) != reference_find(reference, home, key.key);
            }
        }
        EXPECT_GE(table->buckets, c.items / 2) << "the buckets grew with the items";
        for (int k = 0; k < 3000; k++) {
            Item key = {keys(rng), 0};
            mismatches += _ZIZhash_find(table, &key) != reference_find(reference, home, key.key);
        }
        for (const auto& [bucket, items] : reference)
            for (Item* item : items) {
                Item* found = static_cast<Item*>(_ZIZhash_find(table, item));
                mismatches += found == nullptr || found->key != item->key;
            }
        EXPECT_EQ(mismatches, 0);
        _ZIZhash_delete(table, 1);
    }
}

} // namespace
