// Lists, the registry of lists, the checked allocator and the string
// helpers.
#include "apptest.h"

#include "model/utils.h"

namespace {

std::vector<int> values(list* l) {
    std::vector<int> out;
    for (list_node* n = list_first(l); n != nullptr; n = list_next(l, n)) out.push_back(*(int*)n->data);
    return out;
}

TEST(Lists, NameOf39IsKeptAnd40Refused) {
    std::string name39(39, 'a'), name40(40, 'a');
    list* ok = list_create(name39.c_str());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(std::string(ok->name), name39);
    StdoutCapture out;
    EXPECT_EQ(list_create(name40.c_str()), nullptr);
    EXPECT_EQ(out.take(), "Message: list name too long\n");
    list_destroy(ok, false);
}

TEST(Lists, RemovalKeepsEndsLinked) {
    int v[4] = {1, 2, 3, 4};
    struct Case {
        int remove;            // index of the node removed
        std::vector<int> left; // what stays, in order
    };
    for (const Case& c : std::vector<Case>{{0, {2, 3, 4}}, {3, {1, 2, 3}}, {1, {1, 3, 4}}}) {
        list* l = list_create("t");
        std::vector<list_node*> nodes;
        for (int& x : v) nodes.push_back(list_append(l, &x));
        EXPECT_TRUE(list_remove(l, nodes[(std::size_t)c.remove], false));
        EXPECT_EQ(values(l), c.left);
        EXPECT_EQ(l->first->prev, nullptr);
        EXPECT_EQ(l->last->next, nullptr);
        EXPECT_EQ(list_count(l), 3);
        list_destroy(l, false);
    }
    list* one = list_create("one");
    list_node* n = list_append(one, &v[0]);
    EXPECT_TRUE(list_remove(one, n, false));
    EXPECT_EQ(one->first, nullptr);
    EXPECT_EQ(one->last, nullptr);
    list_destroy(one, false);
}

TEST(Lists, RemoveOnEmptyListChangesNothing) {
    list* l = list_create("empty");
    list_node stray{nullptr, nullptr, nullptr};
    EXPECT_TRUE(list_remove(l, &stray, true));
    EXPECT_EQ(l->first, nullptr);
    list_destroy(l, false);
}

TEST(Lists, InsertBeforeFirstAndMiddle) {
    int v[4] = {1, 2, 3, 4};
    list* l = list_create("t");
    list_node* b = list_append(l, &v[1]);
    list_node* d = list_append(l, &v[3]);
    list_insert_before(l, &v[0], b);
    list_insert_before(l, &v[2], d);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l->first->prev, nullptr);
    EXPECT_EQ(d->prev->prev, b);
    list_destroy(l, false);
}

TEST(Lists, NullHandlesAnswerWithTheirMessages) {
    StdoutCapture out;
    EXPECT_EQ(list_append(nullptr, nullptr), nullptr);
    EXPECT_EQ(list_last(nullptr), nullptr);
    EXPECT_FALSE(list_remove(nullptr, nullptr, false));
    EXPECT_EQ(list_count(nullptr), 0);
    EXPECT_EQ(out.take(),
              "Message: invlid handle\nMessage: invalid handle\nMessage: invlid node\n"
              "Message: invlid handle\n");
}

TEST(Lists, RegistryStaysLinkedWhicheverListGoes) {
    for (int victim = 0; victim < 3; ++victim) {
        list* before = list_registry_first();
        std::size_t base = 0;
        for (list* l = before; l != nullptr; l = l->next_list) ++base;
        list* ls[3] = {list_create("a"), list_create("b"), list_create("c")};
        list_destroy(ls[victim], false);
        std::vector<std::string> names;
        list* last = nullptr;
        for (list* l = list_registry_first(); l != nullptr; l = l->next_list) {
            if (l->prev_list != nullptr) {
                EXPECT_EQ(l->prev_list->next_list, l);
            }
            names.push_back(l->name);
            last = l;
        }
        ASSERT_EQ(names.size(), base + 2);
        for (int k = 0; k < 3; ++k)
            if (k != victim) list_destroy(ls[k], false);
        (void)last;
    }
    list* only = list_create("only");
    list_destroy(only, false);
}

TEST(Lists, DebugDumpNamesEveryList) {
    list* l = list_create("dumped");
    int x = 0;
    list_append(l, &x);
    StdoutCapture out;
    list_debug_dump();
    std::string s = out.take();
    EXPECT_NE(s.find("\tlist called 'dumped' with '1' nodes\n"), std::string::npos);
    EXPECT_NE(s.find("remaining = "), std::string::npos);
    list_destroy(l, false);
}

TEST(Allocator, ZeroSizeIsRefusedWithItsMessage) {
    StdoutCapture out;
    EXPECT_EQ(wzmalloc(0, "test", 1), nullptr);
    EXPECT_EQ(out.take(), "Message: invalid size passed to wzmalloc\n");
    EXPECT_TRUE(wzfree(nullptr));
}

TEST(Strings, Contains) {
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    for (const Case& c : std::vector<Case>{{"abc", "", true},
                                           {"ab", "abc", false},
                                           {"object box1 pos", "box1", true},
                                           {"abc", "c", true},
                                           {"abc", "abd", false}})
        EXPECT_EQ(str_contains(c.text, c.word), c.found) << c.text << " / " << c.word;
}

TEST(Strings, LowerTouchesOnlyAsciiCapitals) {
    char s[] = "AbZ_9\xC3\x84";
    str_to_lower(s);
    EXPECT_STREQ(s, "abz_9\xC3\x84");
}

TEST(Strings, JoinRefusesPastItsBuffer) {
    char buf[8];
    EXPECT_TRUE(str_join(buf, sizeof buf, "abc", "/", "def"));
    EXPECT_STREQ(buf, "abc/def");
    EXPECT_FALSE(str_join(buf, sizeof buf, "abcd", "/", "def"));
    EXPECT_STREQ(buf, "");
}

TEST(PercentMeter, RefusesATotalBelowOne) {
    StdoutCapture out;
    EXPECT_FALSE(progress_percent_print("x", 0, 0, 1));
    EXPECT_FALSE(progress_percent_print("x", 0, -3, 1));
    EXPECT_EQ(out.take(), "");
}

TEST(PercentMeter, PrintsEachStepOnce) {
    StdoutCapture out;
    for (int i = 0; i < 1000; ++i) progress_percent_print("load", i, 1000, 25);
    EXPECT_EQ(out.take(), "\tload    \b\b\b25%\b\b\b50%\b\b\b75%\b\b\b100%");
}

}  // namespace
