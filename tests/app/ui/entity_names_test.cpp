// Names given to entities: every path that names one (the Open resource
// prompt, Rename, the paste prompt, the primitive windows, Create Viewpoint
// and Create Window) follows the one name rule, and a name it takes comes
// back after File > Save project as and File > Open.
#include "../apptest.h"

#include "model/object.h"
#include "model/view.h"
#include "model/window.h"
#include "ui/kelrename.h"
#include "ui/kelview.h"
#include "ui/kelwin.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

/* The Rename window's name field and its OK button. */
const long RENAME_FIELD = 2, RENAME_OK = 3;

/* A world with its windows in a scratch project directory, which is also
 * where models are opened from; three Objects loaded from a cube: one whose
 * name is taken, one to rename and one to copy and paste. */
class EntityNames : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kel_names_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s",
                      dir_.c_str());
        std::snprintf(workspace_project()->model_dir, sizeof workspace_project()->model_dir, "%s",
                      dir_.c_str());
        write_all(dir_ / "cube.nff", CUBE_NFF);
        for (const char* name : {"taken", "renameme", "pasteme"}) load_cube(name);
    }
    void TearDown() override {
        for (tw_id id : {TW_RENAME, TW_CREATE_BOX, TW_CREATE_VIEW, TW_WINZIZ})
            if (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        EnvironmentTest::TearDown();
        fs::remove_all(dir_);
    }
    void load_cube(const char* name) {
        const std::string file = (dir_ / "cube.nff").string();
        ZIZobject* node = object_load_scaled(file.c_str(), 1.0f, 0, 0);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(object_new(node, file.c_str(), name, nullptr, 0, 0, 0), nullptr);
    }
    static xvt_win open(tw_id id, xvt_handler eh) { return open_tool_window(id, eh); }
    /* File > Save project as, each modified Object saved to a file of its
     * own, then File > Open of that project. */
    void save_and_open() {
        xvt_responder_clear();
        int n = 0;
        for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
             e = entity_get_next(e, KIND_OBJECT))
            if (e->modified) xvt_responder_push_file(dir_.c_str(), ("saved" + std::to_string(++n) + ".nff").c_str());
        xvt_responder_push_file(dir_.c_str(), "names.kel");
        command(M_FILE_SAVE_AS);
        ASSERT_TRUE(fs::exists(dir_ / "names.kel"));
        if (!all_saved(MASK_SAVEABLE)) xvt_responder_push_button(2);  // Discard: it is saved
        xvt_responder_push_file(dir_.c_str(), "names.kel");
        command(M_FILE_OPEN);
        pump();
        EXPECT_EQ(xvt_responder_script_left(), 0);
    }
    static void command(long tag) {
        xvt_event ev{};
        ev.type = XVT_E_COMMAND;
        ev.v.cmd.tag = tag;
        do_menu_command(nullptr, &ev);
    }
    fs::path dir_;
};

/* One way of naming an entity: what it names, how a name is given to it,
 * and its two refusals ("" for a name taken: it asks again instead). */
struct naming {
    const char* what;
    char letter;  // of its 39- and 40-character names
    u32 kind;
    std::function<void(const std::string&)> give;
    std::function<std::string(const std::string&)> invalid;
    std::function<std::string(const std::string&)> taken;
};

TEST_F(EntityNames, EveryPathFollowsTheNameRuleAndATakenNameSurvivesSaveAndOpen) {
    auto name_is = [](const std::string& n) { return "The name '" + n + "', is invalid. Please try again"; };
    auto window_says = [](const char* text) { return [text](const std::string&) { return std::string(text); }; };
    const std::vector<naming> paths = {
        {"Open resource > Object prompt", 'o', KIND_OBJECT,
         [&](const std::string& n) {
             xvt_responder_push_file(dir_.c_str(), "cube.nff");
             xvt_responder_push_text(n.c_str());
             command(M_OPEN_OBJECT);
         },
         name_is, window_says("entitys name is not unique, Please try again\n")},
        {"Rename", 'r', KIND_OBJECT,
         [&](const std::string& n) {
             entity_rec* e = entity_find_by_name("renameme", KIND_OBJECT);
             ASSERT_NE(e, nullptr);
             selection_clear();
             selection_add(e);
             xvt_win w = open(TW_RENAME, rename_eh);
             rename_dialog_update();
             xvt_win_set_title(xvt_win_get_ctl(w, RENAME_FIELD), n.c_str());
             click_control(rename_eh, w, RENAME_OK);
             pump();
             selection_clear();
         },
         name_is,
         [](const std::string& n) { return "The name '" + n + "', already exists. Please try again"; }},
        {"Paste prompt", 'p', KIND_OBJECT,
         [&](const std::string& n) {
             entity_rec* e = entity_find_by_name("pasteme", KIND_OBJECT);
             ASSERT_NE(e, nullptr);
             e->ops->op_copy(e);
             entity_rec* copy = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
             ASSERT_NE(copy, nullptr);
             xvt_responder_push_text(n.c_str());
             xvt_responder_push_cancel();  // a refused name is asked for again
             object_paste(copy);
         },
         name_is, window_says("")},
        {"Box window", 'b', KIND_OBJECT,
         [&](const std::string& n) {
             xvt_win w = open(TW_CREATE_BOX, create_box_eh);
             xvt_win_set_title(xvt_win_get_ctl(w, MAKER_NAME), n.c_str());
             click_control(create_box_eh, w, 12);
         },
         window_says("This name is invalid. Please try again"),
         window_says("This name already exists. Please try again")},
        {"Create Viewpoint", 'v', KIND_VPOINT,
         [&](const std::string& n) {
             xvt_win w = open(TW_CREATE_VIEW, create_view_eh);
             xvt_win_set_title(xvt_win_get_ctl(w, CV_NAME), n.c_str());
             click_control(create_view_eh, w, CV_CREATE);
         },
         window_says("This name is invalid. Please try again"),
         window_says("This name already exists. Please try again")},
        {"Create Window", 'w', KIND_WINDOW_ZIZ,
         [&](const std::string& n) {
             xvt_win w = open(TW_WINZIZ, create_window_eh);
             xvt_win_set_title(xvt_win_get_ctl(w, CW_NAME), n.c_str());
             click_control(create_window_eh, w, CW_CREATE);
         },
         window_says("This name is invalid. Please try again"),
         window_says("This name already exists. Please try again")},
    };
    struct row {
        const char* what;
        std::string name;
        enum { ACCEPTED, INVALID, TAKEN } outcome;
    };
    for (const naming& p : paths) {
        SCOPED_TRACE(p.what);
        const std::vector<row> rows = {
            {"empty", "", row::INVALID},
            {"blank", "   ", row::INVALID},
            {"40 characters", std::string(40, p.letter), row::INVALID},
            {"taken", "taken", row::TAKEN},
            {"39 characters", std::string(39, p.letter), row::ACCEPTED},
        };
        for (const row& r : rows) {
            SCOPED_TRACE(r.what);
            xvt_responder_clear();
            const int before = count_of(MASK_NAMED & ~(u32)KIND_CLIPBOARD_COPY);
            p.give(r.name);
            pump();
            std::vector<std::string> warnings = dialogs_of(XVT_RESP_WARNING);
            if (r.outcome == row::ACCEPTED) {
                EXPECT_EQ(warnings, std::vector<std::string>{});
                EXPECT_NE(entity_find_by_name(r.name.c_str(), p.kind), nullptr);
                continue;
            }
            std::string said = r.outcome == row::INVALID ? p.invalid(r.name) : p.taken(r.name);
            EXPECT_EQ(warnings, said.empty() ? std::vector<std::string>{} : std::vector<std::string>{said});
            EXPECT_EQ(count_of(MASK_NAMED & ~(u32)KIND_CLIPBOARD_COPY), before) << "nothing named";
            EXPECT_EQ(entity_find_by_name("", MASK_NAMED | KIND_CLIPBOARD_COPY), nullptr);
            if (r.outcome == row::INVALID) {
                EXPECT_EQ(entity_find_by_name(r.name.c_str(), MASK_NAMED), nullptr);
            }
            if (std::string(p.what) == "Rename") {
                EXPECT_NE(entity_find_by_name("renameme", KIND_OBJECT), nullptr) << "the old name kept";
            }
        }
        // The accepted name is written and read back.
        save_and_open();
        const std::string kept(39, p.letter);
        EXPECT_NE(entity_find_by_name(kept.c_str(), p.kind), nullptr) << "after save and open";
        EXPECT_NE(entity_find_by_name("taken", KIND_OBJECT), nullptr);
    }
}

// The registry finds names through an index of its own: after each command
// that names, renames or removes an entity, every lookup by name agrees
// with a walk of the list itself.
TEST_F(EntityNames, LookupsByNameFollowRenamePasteCutDeleteAndOpen) {
    auto select_only = [](const char* name) {
        entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
        ASSERT_NE(e, nullptr) << name;
        selection_clear();
        selection_add(e);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"Rename", [&] {
             select_only("renameme");
             xvt_win w = open(TW_RENAME, rename_eh);
             rename_dialog_update();
             xvt_win_set_title(xvt_win_get_ctl(w, RENAME_FIELD), "renamed");
             click_control(rename_eh, w, RENAME_OK);
         }},
        {"Copy and Paste", [&] {
             select_only("pasteme");
             xvt_responder_push_control(1);  // "Copy"
             edit_copy_confirm();
             xvt_responder_push_text("pasted");
             edit_paste_confirm();
         }},
        {"Cut and Paste", [&] {
             select_only("taken");
             xvt_responder_push_control(1);  // "Cut"
             edit_cut_confirm();
             xvt_responder_push_text("moved");
             edit_paste_confirm();
         }},
        {"Delete", [&] {
             select_only("renamed");
             xvt_responder_push_control(1);  // "Delete"
             edit_delete_confirm();
         }},
        {"Save as and Open", [&] { save_and_open(); }},
    };
    const std::vector<std::string> names = {"taken", "moved", "renameme", "renamed", "pasteme", "pasted"};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        xvt_responder_clear();
        s.act();
        pump();
        selection_clear();
        EXPECT_EQ(name_lookups_that_disagree(names), std::vector<std::string>{});
    }
    EXPECT_EQ(entity_find_by_name("renameme", KIND_OBJECT), nullptr);
    EXPECT_EQ(entity_find_by_name("renamed", KIND_OBJECT), nullptr) << "deleted";
    EXPECT_EQ(entity_find_by_name("taken", KIND_OBJECT), nullptr) << "cut";
    for (const char* name : {"moved", "pasteme", "pasted"})
        EXPECT_NE(entity_find_by_name(name, KIND_OBJECT), nullptr) << name;
}

}  // namespace
