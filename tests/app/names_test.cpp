// The name rules: uniqueness, the next free name, the name prompt, the
// file-name rule and the model kind of an extension.
#include "apptest.h"

#include <functional>
#include <map>

namespace {

using Names = RegistryTest;

// The expected names fix how a free name is found: trailing digits are dropped and the stem gets
// the lowest unused number from 1. So light7 becomes light3, since light1 and light2 are taken,
// and 123 has no stem left and becomes 2, since 1 is taken.
TEST_F(Names, NextFreeNameTable) {
    make(KIND_LIGHT, "light1");
    make(KIND_OBJECT, "light2");  // names are unique across the named kinds
    make(KIND_OBJECT, "1");
    std::string stem38(38, 's');
    // These nine names use up the one-digit numbers after the 38-character stem, so the next
    // number is 10 and the stem must shrink to 37 characters to make room.
    for (int i = 1; i <= 9; ++i) make(KIND_OBJECT, (stem38 + std::to_string(i)).c_str());
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : std::vector<Case>{
             {"light", "light3"},
             {"light2", "light3"},
             {"light7", "light3"},
             {"box", "box1"},
             {"123", "2"},
             // A stem that fills the field gives way to the number.
             {stem38, std::string(37, 's') + "10"},
             {std::string(39, 'q'), std::string(38, 'q') + "1"},
         }) {
        char name[ENTITY_NAME_MAX];
        // strcpy checks no size, so the cut to 39 characters is what bounds this write if a longer
        // row is added.
        std::strcpy(name, c.in.substr(0, 39).c_str());
        entity_name_make_unique(name, KIND_OBJECT);
        EXPECT_EQ(std::string(name), c.out) << c.in;
        EXPECT_TRUE(entity_name_is_valid(name));
    }
}

TEST_F(Names, UniquenessIgnoresUnnamedKindsAndTheException) {
    entity_rec* obj = make(KIND_OBJECT, "thing");
    make(KIND_AXIS, "axis1");
    make(KIND_GRAPHICS_WINDOW, "main");
    EXPECT_FALSE(entity_name_is_unique("thing", KIND_LIGHT, nullptr));
    // Passing the entity itself as the exception lets it keep its own name, which would otherwise
    // count as a duplicate.
    EXPECT_TRUE(entity_name_is_unique("thing", KIND_OBJECT, obj));
    EXPECT_TRUE(entity_name_is_unique("axis1", KIND_OBJECT, nullptr));
    EXPECT_TRUE(entity_name_is_unique("main", KIND_OBJECT, nullptr));
}

// The registry finds names through an index of its own. After every step
// that makes, renames, frees, re-kinds or takes off the list an entity, or
// replaces the list, each lookup agrees with a walk of the list itself.
TEST_F(Names, LookupsByNameAgreeWithAWalkAfterEveryChange) {
    // The keys are labels that stay put while the names change. The steps capture the map by
    // reference, so a later step reaches entities that an earlier one made.
    std::map<std::string, entity_rec*> at;
    list* first_list = entity_list_get();
    list* other_list = nullptr;
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps run in this order on one world and build on each other, so moving or dropping one
    // changes what the later ones test.
    const std::vector<Step> steps = {
        {"made", [&] {
             at["obj a"] = make(KIND_OBJECT, "a");
             at["obj b"] = make(KIND_OBJECT, "b");
             at["light a"] = make(KIND_LIGHT, "a");  // the same name, another kind
             at["vertex"] = make(KIND_VERTEX, "v");
         }},
        {"renamed", [&] { entity_set_name(at["obj b"], "c"); }},
        {"renamed to a name in use", [&] { entity_set_name(at["light a"], "c"); }},
        {"renamed to its own name", [&] { entity_set_name(at["obj a"], "a"); }},
        {"an older one renamed to a newer one's name",
         [&] { entity_set_name(at["obj a"], "c"); }},
        {"freed", [&] { entity_free(at["obj b"]); }},
        {"the name made again", [&] { at["obj b2"] = make(KIND_OBJECT, "b"); }},
        {"a copy pasted under a new name", [&] {
             entity_rec* copy = make(KIND_CLIPBOARD_COPY, "c");
             copy->base_kind = KIND_OBJECT;
             entity_set_name(copy, "pasted");
             // The kind is written straight into the record with no registry call, so the lookup
             // has to cope with a change the index was not told about.
             copy->kind = KIND_OBJECT;
             copy->base_kind = 0;
         }},
        {"cut to the clipboard and deleted", [&] {
             entity_rec* copy = make(KIND_CLIPBOARD_COPY, "b");
             copy->base_kind = KIND_OBJECT;
             // From here on b is held by the clipboard copy alone, so a stale index entry for the
             // freed Object would show as a disagreement.
             entity_free(at["obj b2"]);
         }},
        {"the longest name, and a longer one cut", [&] {
             entity_set_name(at["vertex"], std::string(39, 'n').c_str());
             entity_set_name(make(KIND_SENSOR, "s"), std::string(45, 'n').c_str());
         }},
        {"taken off the list some other way", [&] {
             entity_rec* gone = make(KIND_OBJECT, "gone");
             // The list node goes but the record stays allocated, so an index entry left behind
             // would still lead to it under the name gone.
             list_remove(entity_list_get(), gone->own_node, false);
             gone->own_node = nullptr;
             at["gone"] = gone;
         }},
        {"another list", [&] {
             other_list = list_create("other");
             entity_list_set(other_list);
             make(KIND_LIGHT, "c");
         }},
        {"the first list again", [&] {
             // The first list is put back before the other is destroyed, so the registry is not
             // left working on a destroyed list.
             entity_list_set(first_list);
             list_destroy(other_list, true);
         }},
    };
    // Names that were given up, such as v and s, are asked for as well, because a stale entry
    // shows only when its old name is looked up.
    const std::vector<std::string> names = {"a", "b", "c", "v", "pasted", "gone", "s", ""};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(name_lookups_that_disagree(names), std::vector<std::string>{});
    }
    EXPECT_EQ(entity_find_by_name("c", KIND_OBJECT), at["obj a"]);
    EXPECT_EQ(entity_find_by_name("c", KIND_LIGHT), at["light a"]);
    EXPECT_EQ(entity_find_by_name("gone", KIND_OBJECT), nullptr);
    // Its list node was removed earlier, so clearing the list cannot reach this record and it is
    // freed by hand.
    wzfree(at["gone"]);
}

TEST_F(Names, PromptAsksByKindAndChecksTheAnswer) {
    make(KIND_OBJECT, "cone1");
    struct Case {
        const char* answer; // null: cancel
        bool ok;
        const char* warning;
    };
    for (const Case& c : std::vector<Case>{
             {"cone2", true, nullptr},
             {nullptr, false, nullptr},
             {"cone1", false, "entitys name is not unique, Please try again\n"},
             {"my cone", false, "The name 'my cone', is invalid. Please try again"},
         }) {
        // Clearing makes this row's prompt record 0 and drops any answer left over from the row
        // before.
        xvt_responder_clear();
        if (c.answer != nullptr) xvt_responder_push_text(c.answer);
        else xvt_responder_push_cancel();
        // The marker text shows that a cancelled or refused prompt leaves the caller's buffer
        // alone. An accepted answer is only returned, not registered, which is why cone2 is still
        // the proposal in the rows after the first.
        char out[ENTITY_NAME_MAX] = "untouched";
        EXPECT_EQ(entity_prompt_name(out, "cone", KIND_OBJECT, true), c.ok);
        const xvt_resp_record* r = xvt_responder_record(0);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->text, "Please enter Objects name");
        EXPECT_STREQ(r->detail, "cone2");  // the default, made unique
        EXPECT_STREQ(out, c.ok ? c.answer : "untouched");
        if (c.warning != nullptr) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning));
        }
    }
}

TEST(FileNames, RuleTableInItsOrder) {
    xvt_responder_install();
    struct Case {
        std::string name;
        const char* warning; // null: valid
    };
    std::string n128(128, 'f'), n129(129, 'f');
    // The row with both a backslash and a space fixes the order of the checks: the separator is
    // reported, not the white space.
    for (const Case& c : std::vector<Case>{
             {"", "No filename defined\n"},
             {"a\\b c.nff", "Found a bad seperator in filename 'a\\b c.nff'\n"},
             {"my box.nff", "filename may not contain white space 'my box.nff'\n"},
             {n129, nullptr},
             {n128, nullptr},
             {"/home/designer/world/box1.nff", nullptr},
         }) {
        xvt_responder_clear();
        // The 129-character row has no warning in the table, so its length decides here that it is
        // invalid; its message is checked after the loop. The limit itself, 128, still passes.
        bool expect_valid = c.warning == nullptr && c.name.size() <= 128;
        EXPECT_EQ(filename_is_valid(c.name.c_str(), false), expect_valid) << c.name;
        if (c.warning != nullptr) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning)) << c.name;
        }
        xvt_responder_clear();
        EXPECT_EQ(filename_is_valid(c.name.c_str(), true), expect_valid);
        EXPECT_EQ(xvt_responder_record_count(), 0) << "quiet shows nothing";
    }
    xvt_responder_clear();
    EXPECT_FALSE(filename_is_valid(n129.c_str(), false));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "filename too long '" + n129 + "'\n"));
    xvt_responder_clear();
}

// The rows fit a rule that looks at the first character after the last dot of the file's own name,
// whatever its case: x.n counts as nff, obj gives its letter o, and a bare final dot gives 0. A
// dot in a directory, as in a.b/model, does not count and gives -1.
TEST(FileNames, KindByExtension) {
    struct Case {
        const char* name;
        int kind;
    };
    for (const Case& c : std::vector<Case>{{"box.nff", 2},
                                           {"BOX.NFF", 2},
                                           {"box.dxf", 1},
                                           {"BOX.DXF", 1},
                                           {"box", -1},
                                           {"a.b/model", -1},
                                           {"box.obj", 'o'},
                                           {"x.n", 2},
                                           {"box.", 0}})
        EXPECT_EQ(filename_kind(c.name), c.kind) << c.name;
}

}  // namespace
