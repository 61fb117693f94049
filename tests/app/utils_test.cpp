// Lists, the registry of lists, the checked allocator and the string
// helpers.
#include "apptest.h"

#include "model/utils.h"

#include <random>
#include <vector>

namespace {

// Collects the payloads from first to last. The data pointer is read as an int, so it suits lists
// that were filled with pointers to ints.
std::vector<int> values(list* l) {
    std::vector<int> out;
    for (list_node* n = list_first(l); n != nullptr; n = list_next(l, n)) out.push_back(*(int*)n->data);
    return out;
}

TEST(Lists, NameOf39IsKeptAnd40Refused) {
    // 39 characters and the closing zero take 40 bytes, which is the longest name accepted; one
    // character more gives a null list and a message.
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
    // The three rows take out the first, the last and an inner node, which touch different links:
    // the list's first, its last, or just the two neighbours.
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
    // Removing the sole node has to clear both ends at once, or one of them would still point at
    // the removed node.
    list* one = list_create("one");
    list_node* n = list_append(one, &v[0]);
    EXPECT_TRUE(list_remove(one, n, false));
    EXPECT_EQ(one->first, nullptr);
    EXPECT_EQ(one->last, nullptr);
    list_destroy(one, false);
}

TEST(Lists, RemoveOnEmptyListChangesNothing) {
    list* l = list_create("empty");
    // This node sits on the stack and was not put in the list. Removing it still answers true, and
    // the list stays empty.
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
    // 2 and 4 are already there. Putting 1 before 2 makes a new first node, and putting 3 before 4
    // links one between two others.
    list_insert_before(l, &v[0], b);
    list_insert_before(l, &v[2], d);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l->first->prev, nullptr);
    // Two steps back from 4 pass the inserted 3 and reach 2, so the node handles taken earlier
    // still stand for the same nodes.
    EXPECT_EQ(d->prev->prev, b);
    list_destroy(l, false);
}

// Two lists worked on in turn - appends, inserts and removals in a fixed
// random order, long enough for each to take several blocks of nodes and
// use removed ones again - always hold what a plain sequence holds; the
// first one's end leaves the second whole.
TEST(Lists, InterleavedEditsOfTwoListsKeepEachOneIntact) {
    // A different number for each step, so a node that ends up in the wrong place or the wrong
    // list shows in the comparison.
    std::vector<int> pool(6000);
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = (int)i;
    list* ls[2] = {list_create("one"), list_create("two")};
    std::vector<int> model[2];
    std::vector<list_node*> nodes[2];
    // The generator's output for a given seed is fixed by the C++ standard, so a failure comes
    // back with the same edits on each run.
    std::mt19937 rng(7);
    for (std::size_t step = 0; step < pool.size(); ++step) {
        const int w = (int)(rng() % 2);
        const unsigned op = rng() % 10;
        int* value = &pool[step];
        // Half the draws append, a fifth insert and three tenths remove, so the lists grow by
        // about 0.4 nodes a step. An empty list is appended to whatever was drawn, which also
        // keeps the remainders below from dividing by zero.
        if (op < 5 || nodes[w].empty()) {
            nodes[w].push_back(list_append(ls[w], value));
            model[w].push_back(*value);
        } else if (op < 7) {
            const std::size_t at = rng() % nodes[w].size();
            // nodes holds the handles in the same order as model holds the values. The new node
            // goes in at the same index in both, and they have to stay in step for later draws to
            // name the right node.
            nodes[w].insert(nodes[w].begin() + (long)at, list_insert_before(ls[w], value, nodes[w][at]));
            model[w].insert(model[w].begin() + (long)at, *value);
        } else {
            const std::size_t at = rng() % nodes[w].size();
            ASSERT_TRUE(list_remove(ls[w], nodes[w][at], false));
            nodes[w].erase(nodes[w].begin() + (long)at);
            model[w].erase(model[w].begin() + (long)at);
        }
    }
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(values(ls[w]), model[w]);
        std::vector<int> backwards;
        // The walk from the end uses the prev links, which the forward walk does not check.
        for (list_node* n = list_last(ls[w]); n != nullptr; n = list_prev(ls[w], n)) backwards.push_back(*(int*)n->data);
        EXPECT_EQ(std::vector<int>(backwards.rbegin(), backwards.rend()), model[w]);
    }
    list_destroy(ls[0], false);
    EXPECT_EQ(values(ls[1]), model[1]);
    // After the first list is gone the second must still be able to take new nodes, not just keep
    // its old ones.
    for (int i = 0; i < 3; ++i) list_append(ls[1], &pool[(std::size_t)i]);
    EXPECT_EQ(list_count(ls[1]), (int)model[1].size() + 3);
    list_destroy(ls[1], false);
}

// Two long lists built side by side, each over many blocks of the largest
// size: every third node removed, the removed nodes used again by later
// appends, and one list's end leaves the other whole.
TEST(Lists, LongListsKeepTheirOrderThroughRemovalsAndReuse) {
    const int n = 200000;
    // The first 400000 values build the lists and the last 1000 are for the appends after the
    // removals.
    std::vector<int> pool((std::size_t)n * 2 + 1000);
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = (int)i;
    list* ls[2] = {list_create("long_one"), list_create("long_two")};
    std::vector<int> model[2];
    for (int i = 0; i < 2 * n; ++i) {
        // Appending in turn mixes the two lists' requests for nodes: even values go to the first
        // list, odd ones to the second.
        const int w = i % 2;
        ASSERT_NE(list_append(ls[w], &pool[(std::size_t)i]), nullptr);
        model[w].push_back(i);
    }
    for (int w = 0; w < 2; ++w) {
        int k = 0;
        for (list_node* node = list_first(ls[w]), *next; node != nullptr; node = next, ++k) {
            // The next node is read before the removal, because a removed node's links can no
            // longer be relied on.
            next = node->next;
            if (k % 3 == 0) {
                ASSERT_TRUE(list_remove(ls[w], node, false));
            }
        }
        std::vector<int> kept;
        for (std::size_t i = 0; i < model[w].size(); ++i)
            if (i % 3 != 0) kept.push_back(model[w][i]);
        model[w] = kept;
    }
    // Each list gets 500 more nodes, far fewer than the 66667 it gave up, so there are plenty of
    // removed nodes to use again.
    for (int i = 0; i < 1000; ++i) {
        list_append(ls[i % 2], &pool[(std::size_t)(2 * n + i)]);
        model[i % 2].push_back(2 * n + i);
    }
    for (int w = 0; w < 2; ++w) EXPECT_EQ(values(ls[w]), model[w]);
    list_destroy(ls[0], false);
    EXPECT_EQ(values(ls[1]), model[1]);
    std::vector<int> backwards;
    for (list_node* node = list_last(ls[1]); node != nullptr; node = list_prev(ls[1], node))
        backwards.push_back(*(int*)node->data);
    EXPECT_EQ(std::vector<int>(backwards.rbegin(), backwards.rend()), model[1]);
    list_destroy(ls[1], false);
}

TEST(Lists, NullHandlesAnswerWithTheirMessages) {
    StdoutCapture out;
    // With a null list the answer is null, false or 0, and the messages are compared letter for
    // letter in the order of the calls.
    EXPECT_EQ(list_append(nullptr, nullptr), nullptr);
    EXPECT_EQ(list_last(nullptr), nullptr);
    EXPECT_FALSE(list_remove(nullptr, nullptr, false));
    EXPECT_EQ(list_count(nullptr), 0);
    EXPECT_EQ(out.take(),
              "Message: invlid handle\nMessage: invalid handle\nMessage: invlid node\n"
              "Message: invlid handle\n");
}

TEST(Lists, RegistryStaysLinkedWhicheverListGoes) {
    // The victim is each of the three new lists in turn, so the registry loses one from the middle
    // of the three and one from either side of it.
    for (int victim = 0; victim < 3; ++victim) {
        list* before = list_registry_first();
        // Other lists may be registered already, so they are counted first and the result is
        // expected to be two more than that.
        std::size_t base = 0;
        for (list* l = before; l != nullptr; l = l->next_list) ++base;
        list* ls[3] = {list_create("a"), list_create("b"), list_create("c")};
        list_destroy(ls[victim], false);
        std::vector<std::string> names;
        list* last = nullptr;
        for (list* l = list_registry_first(); l != nullptr; l = l->next_list) {
            if (l->prev_list != nullptr) {
                // Whatever a list names as its predecessor has to point back at it, or the
                // destroyed list would have been unhooked in one direction only.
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
    // The dump is searched and not compared whole, since lists registered elsewhere may appear in
    // it too.
    EXPECT_NE(s.find("\tlist called 'dumped' with '1' nodes\n"), std::string::npos);
    EXPECT_NE(s.find("remaining = "), std::string::npos);
    list_destroy(l, false);
}

TEST(Allocator, ZeroSizeIsRefusedWithItsMessage) {
    StdoutCapture out;
    EXPECT_EQ(wzmalloc(0, "test", 1), nullptr);
    EXPECT_EQ(out.take(), "Message: invalid size passed to wzmalloc\n");
    // Freeing null counts as success, so a caller may pass on the result of a refused allocation.
    EXPECT_TRUE(wzfree(nullptr));
}

TEST(Strings, Contains) {
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    // The rows take the edges: an empty word is found, a word longer than the text is not, and a
    // match may end on the last character.
    for (const Case& c : std::vector<Case>{{"abc", "", true},
                                           {"ab", "abc", false},
                                           {"object box1 pos", "box1", true},
                                           {"abc", "c", true},
                                           {"abc", "abd", false}})
        EXPECT_EQ(str_contains(c.text, c.word), c.found) << c.text << " / " << c.word;
}

TEST(Strings, LowerTouchesOnlyAsciiCapitals) {
    // The last two bytes are a capital letter outside ASCII in UTF-8. Both must come through
    // unchanged, or the character would be broken.
    char s[] = "AbZ_9\xC3\x84";
    str_to_lower(s);
    EXPECT_STREQ(s, "abz_9\xC3\x84");
}

TEST(Strings, JoinRefusesPastItsBuffer) {
    char buf[8];
    // "abc/def" is 7 characters and with the closing zero fills the 8 bytes exactly. One more
    // letter needs 9, and then the buffer is left empty instead of holding a shortened text.
    EXPECT_TRUE(str_join(buf, sizeof buf, "abc", "/", "def"));
    EXPECT_STREQ(buf, "abc/def");
    EXPECT_FALSE(str_join(buf, sizeof buf, "abcd", "/", "def"));
    EXPECT_STREQ(buf, "");
}

// One file, however it is named: relative or absolute, through "." and
// "..", a '\\', a link to it or to its directory, a second hard link; a
// file not yet written by any of its names; and files that differ.
TEST(Files, SameFileHoweverItIsNamed) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time apart, and clearing the directory first
    // removes what a broken-off run with the same id left behind.
    const fs::path dir = fs::temp_directory_path() / ("kel_same_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    write_all(dir / "tri.nff", "tri");
    write_all(dir / "other.nff", "other");
    fs::create_symlink("tri.nff", dir / "link.nff");
    // new.nff is not created at any point, so this link has no target. The rows that use it can be
    // settled by the names alone.
    fs::create_symlink(dir / "new.nff", dir / "dangling.nff");
    fs::create_directory_symlink("sub", dir / "sublink");
    fs::create_hard_link(dir / "tri.nff", dir / "hard.nff");
    // The current directory belongs to the whole process. It is changed for the relative names and
    // has to be put back before the directory is removed.
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    const std::string d = dir.string();
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"tri.nff", d + "/tri.nff", true},
        {"tri.nff", "./tri.nff", true},
        {d + "/link.nff", "tri.nff", true},
        {"sub/../tri.nff", d + "/tri.nff", true},
        {"sub\\..\\tri.nff", "tri.nff", true},
        {"sublink/../tri.nff", "tri.nff", true},
        {"hard.nff", "tri.nff", true},
        {"tri.nff", "other.nff", false},
        {"link.nff", "other.nff", false},
        {"new.nff", d + "/new.nff", true},
        {"sub/../new.nff", "new.nff", true},
        {"dangling.nff", "new.nff", true},
        {"sublink/new.nff", d + "/sub/new.nff", true},
        {"new.nff", "newer.nff", false},
        {"new.nff", "tri.nff", false},
        {"", "", false},
    };
    // Both orders are asked, since the answer must not depend on which name comes first. Two empty
    // names are not the same file.
    for (const Case& c : cases) {
        EXPECT_EQ(file_same(c.a.c_str(), c.b.c_str()), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(file_same(c.b.c_str(), c.a.c_str()), c.same) << c.b << " | " << c.a;
    }
    fs::current_path(was);
    fs::remove_all(dir);
}

// A total of 0 or below has no percentage. The call answers false and prints nothing, not even the
// label.
TEST(PercentMeter, RefusesATotalBelowOne) {
    StdoutCapture out;
    EXPECT_FALSE(progress_percent_print("x", 0, 0, 1));
    EXPECT_FALSE(progress_percent_print("x", 0, -3, 1));
    EXPECT_EQ(out.take(), "");
}

TEST(PercentMeter, PrintsEachStepOnce) {
    StdoutCapture out;
    // The last index is 999 of 1000, yet 100% is printed, so an index counts as done once it is
    // passed in. A thousand calls give four prints, and three backspaces before each wipe the
    // blanks or the figure shown before.
    for (int i = 0; i < 1000; ++i) progress_percent_print("load", i, 1000, 25);
    EXPECT_EQ(out.take(), "\tload    \b\b\b25%\b\b\b50%\b\b\b75%\b\b\b100%");
}

}  // namespace
