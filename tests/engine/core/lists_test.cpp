// Tests of the engine's list nodes: pushing, joining, copying and freeing.
#include <gtest/gtest.h>

#include <vector>

#include "core/lists.h"
#include "core/services.h"

namespace {

int g_items[6] = {0, 1, 2, 3, 4, 5};

// The list (items[first], ..., items[last]) built by pushing at the head.
ZIZlistnode* make_list(std::initializer_list<int> ids) {
    std::vector<int> v(ids);
    ZIZlistnode* list = nullptr;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        list = _ZIZlist_newnode(list, &g_items[*it]);
    return list;
}

// The ids of the items on a list, in order.
std::vector<int> ids_of(const ZIZlistnode* list) {
    std::vector<int> out;
    for (; list; list = list->next)
        out.push_back(*static_cast<int*>(list->data));
    return out;
}

TEST(Lists, NewNodeBecomesTheHead) {
    ZIZlistnode* list = _ZIZlist_newnode(nullptr, &g_items[1]);
    EXPECT_EQ(list->next, nullptr);
    ZIZlistnode* head = _ZIZlist_newnode(list, &g_items[2]);
    EXPECT_EQ(head->next, list);
    EXPECT_EQ(head->data, &g_items[2]);
    EXPECT_EQ(ids_of(head), (std::vector<int>{2, 1}));
    _ZIZlist_free(head);
}

TEST(Lists, AppendJoinsInOrder) {
    struct Case {
        const char* id;
        std::initializer_list<int> a, b;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"both empty", {}, {}, {}},
        {"first empty gives the second", {}, {1, 2}, {1, 2}},
        {"second empty keeps the first", {1, 2}, {}, {1, 2}},
        {"one and one", {1}, {2}, {1, 2}},
        {"longer lists", {1, 2, 3}, {4, 5}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZlistnode* a = make_list(c.a);
        ZIZlistnode* b = make_list(c.b);
        ZIZlistnode* joined = _ZIZlist_append(a, b);
        EXPECT_EQ(ids_of(joined), c.want);
        // The head is the first list's when there is one: no copy is made.
        EXPECT_EQ(joined, a ? a : b);
        _ZIZlist_free(joined);
    }
}

TEST(Lists, CopyReversesWithNewNodes) {
    struct Case {
        const char* id;
        std::initializer_list<int> list;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one", {3}, {3}},
        {"three", {1, 2, 3}, {3, 2, 1}},
        {"repeated data", {4, 4, 5}, {5, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZlistnode* list = make_list(c.list);
        std::vector<int> before = ids_of(list);
        ZIZlistnode* copy = _ZIZlist_copy(list);
        EXPECT_EQ(ids_of(copy), c.want);
        EXPECT_EQ(ids_of(list), before); // the original is untouched
        for (ZIZlistnode* n = copy; n; n = n->next)
            for (ZIZlistnode* m = list; m; m = m->next)
                EXPECT_NE(n, m);
        // Freeing the copy leaves the original (and the data) alone.
        _ZIZlist_free(copy);
        EXPECT_EQ(ids_of(list), before);
        _ZIZlist_free(list);
    }
}

TEST(Lists, FreeLeavesTheDataAndIgnoresNull) {
    _ZIZlist_free(nullptr);
    // Data on the heap stays usable after its list is freed.
    int* data = static_cast<int*>(ZIZmalloc(sizeof(int)));
    *data = 42;
    ZIZlistnode* list = _ZIZlist_newnode(_ZIZlist_newnode(nullptr, data), data);
    _ZIZlist_free(list);
    EXPECT_EQ(*data, 42);
    ZIZfree(data);
}

} // namespace
