// The main window of a running program: its edit-mode buttons, its option
// switches with their check marks, and New project with unsaved work.
#include "runapp.h"
#include "ui/quit.h"

#include "ui/menus.h"
#include "ui/kelmain.h"
#include "xvt/xvtcust.h"
#include "xvt/xvtmenu.h"

namespace {

/* A press of an edit-mode button as the toolkit reports it: the state the
 * button has after the press. */
void press(long button) {
    xvt_win mw = tool_window_get(TW_MAIN)->window;
    xvt_win b = xvt_win_get_ctl(mw, button);
    int after = xvt_toggle_get_state(b) == XVT_TOGGLE_DOWN ? XVT_TOGGLE_UP : XVT_TOGGLE_DOWN;
    xvt_toggle_set_state(b, after);
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = button;
    ev.v.ctl.ci.v.cust.state = after;
    main_win_eh(mw, &ev);
}

TEST_F(Run, EditModeButtonTable) {
    struct Row {
        long button;
        int mode;          // edit mode after the press
        long down;         // the one button left down, 0 for none
    };
    // Object starts down (mode 2). Pressing the down button again releases
    // it and keeps the mode.
    const Row rows[] = {
        {MAIN_TOGGLE_VERTEX, 0, MAIN_TOGGLE_VERTEX},
        {MAIN_TOGGLE_POLY, 1, MAIN_TOGGLE_POLY},
        {MAIN_TOGGLE_TEXTURE, 3, MAIN_TOGGLE_TEXTURE},
        {MAIN_TOGGLE_TEXTURE, 3, 0},
        {MAIN_TOGGLE_OBJECT, 2, MAIN_TOGGLE_OBJECT},
    };
    std::vector<std::string> failures;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        for (const Row& r : rows) {
            press(r.button);
            std::string where = "button " + std::to_string(r.button);
            if (workspace_edit_mode() != r.mode) failures.push_back(where + ": mode " + std::to_string(workspace_edit_mode()));
            for (long k = MAIN_TOGGLE_TEXTURE; k <= MAIN_TOGGLE_VERTEX; ++k) {
                bool down = xvt_toggle_get_state(xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, k)) == XVT_TOGGLE_DOWN;
                if (down != (k == r.down))
                    failures.push_back(where + ": button " + std::to_string(k) + (down ? " down" : " up"));
            }
        }
        quit_set_requested(1);
    };
    run({"kelgui"});
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

TEST_F(Run, OptionSwitchesFlipTheirStateAndCheckMark) {
    struct Row {
        long id;
        u8 main_state::*flag;
    };
    const Row rows[] = {
        {M_OPT_STATUSBAR, &main_state::statusbar_shown},
        {M_OPT_TOOLBAR, &main_state::toolbar_shown},
        {M_OPT_MARKERS, &main_state::markers_shown},
        {M_OPT_VERBOSE, &main_state::verbose_checked},
        {M_OPT_VIEW_JUMP, &main_state::viewpoint_jump},
    };
    std::vector<std::string> failures;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        main_state* ms = (main_state*)tool_window_get(TW_MAIN)->state;
        for (const Row& r : rows) {
            std::string where = "item " + std::to_string(r.id);
            u8 before = ms->*r.flag;
            for (int flip = 1; flip <= 2; ++flip) {
                menu_command(r.id);
                bool expect = flip == 1 ? !before : before != 0;
                if ((ms->*r.flag != 0) != expect) failures.push_back(where + ": switch");
                if (xvt_menu_is_item_checked(tool_window_get(TW_MAIN)->window, r.id) != expect)
                    failures.push_back(where + ": check mark");
            }
        }
        quit_set_requested(1);
    };
    run({"kelgui"});
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

// Open replaces the scene as New does, so it asks the same question first:
// Cancel keeps the scene and opens nothing; Discard goes on to the file.
TEST_F(Run, OpenProjectAsksAboutUnsavedWorkAndCancelKeepsIt) {
    int asked = 0;
    std::vector<std::string> opens_after_cancel, opens_after_discard;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        entity_find_by_name("environment", KIND_ENVIRONMENT)->modified = 1;
        xvt_responder_push_button(3);  // Cancel
        menu_command(M_FILE_OPEN);
        opens_after_cancel = dialogs_of(XVT_RESP_FILE_OPEN);
        xvt_responder_push_button(2);  // Discard
        xvt_responder_push_cancel();  // the file dialog
        menu_command(M_FILE_OPEN);
        opens_after_discard = dialogs_of(XVT_RESP_FILE_OPEN);
        for (const std::string& d : dialogs_of(XVT_RESP_ASK))
            if (d.find("The project has been modified") != std::string::npos) ++asked;
        quit_set_requested(1);
    };
    run({"kelgui"});
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(opens_after_cancel.empty());
    EXPECT_EQ(opens_after_discard, (std::vector<std::string>{"Select project file..."}));
}

TEST_F(Run, NewProjectAsksAboutUnsavedWorkAndCancelKeepsIt) {
    bool kept_after_cancel = false, gone_after_discard = false;
    int asked = 0;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        entity_rec* env = entity_find_by_name("environment", KIND_ENVIRONMENT);
        env->modified = 1;
        selection_add(env);
        xvt_responder_push_button(3);  // Cancel
        menu_command(M_FILE_NEW);
        kept_after_cancel = selection_first() != nullptr && env->modified;
        xvt_responder_push_button(2);  // Discard
        menu_command(M_FILE_NEW);
        gone_after_discard = selection_first() == nullptr;
        for (const std::string& d : dialogs_of(XVT_RESP_ASK))
            if (d.find("The project has been modified") != std::string::npos) ++asked;
        quit_set_requested(1);
    };
    run({"kelgui"});
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(kept_after_cancel);
    EXPECT_TRUE(gone_after_discard);
}

}  // namespace
