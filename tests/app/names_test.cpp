// The name rules: uniqueness, the next free name, the name prompt, the
// file-name rule and the model kind of an extension.
#include "apptest.h"

namespace {

using Names = RegistryTest;

TEST_F(Names, NextFreeNameTable) {
    make(KIND_LIGHT, "light1");
    make(KIND_OBJECT, "light2");  // names are unique across the named kinds
    make(KIND_OBJECT, "1");
    std::string stem38(38, 's');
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
    EXPECT_TRUE(entity_name_is_unique("thing", KIND_OBJECT, obj));
    EXPECT_TRUE(entity_name_is_unique("axis1", KIND_OBJECT, nullptr));
    EXPECT_TRUE(entity_name_is_unique("main", KIND_OBJECT, nullptr));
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
        xvt_responder_clear();
        if (c.answer != nullptr) xvt_responder_push_text(c.answer);
        else xvt_responder_push_cancel();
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
    for (const Case& c : std::vector<Case>{
             {"", "No filename defined\n"},
             {"a\\b c.nff", "Found a bad seperator in filename 'a\\b c.nff'\n"},
             {"my box.nff", "filename may not contain white space 'my box.nff'\n"},
             {n129, nullptr},
             {n128, nullptr},
             {"/home/designer/world/box1.nff", nullptr},
         }) {
        xvt_responder_clear();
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
