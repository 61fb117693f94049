// Tool-window descriptors, control tables, placement, position saving,
// focus movement, the title summary and the refresh.
#include "../apptest.h"

#include "ui/kelrename.h"

#include <algorithm>

namespace {

using Descriptors = AppTest;

TEST_F(Descriptors, MadeInOrderWithTheirTablesAndStates) {
    tool_windows_init();
    std::vector<std::string> names;
    // The cast takes every entity in the list for a tool window, which the check on the 32 names
    // below relies on.
    for (list_node* n = entity_list_get()->first; n != nullptr; n = n->next)
        names.push_back(((tool_window*)n->data)->name);
    // An assertion, because the lines below index the list up to 29.
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names.front(), "main");
    EXPECT_EQ(names[27], "about_kelmora");
    EXPECT_EQ(names[28], "texture_sub");
    EXPECT_EQ(names[29], "texture_sub");
    EXPECT_EQ(names.back(), "vrml");
    EXPECT_EQ(workspace_run_state(), 4);
    EXPECT_EQ(xvt_responder_record_count(), 0) << "every definition reads";
    // A lookup by name finds the newest of the two panels.
    EXPECT_EQ((tool_window*)entity_find_by_name("texture_sub", KIND_GRAPHICS_WINDOW), tool_window_get(TW_TEXTURE_APPLY));
    // Both panels carry the name "texture_sub", so the resource id is what tells this one from the
    // other.
    EXPECT_EQ(tool_window_get(TW_TEXTURE_APPLY)->resource_id, 172);

    struct Row {
        tool_window* tw;
        s32 id;
        u8 tab_over, follows, custom;
    };
    // Finds a control by its id. A table ends with a row whose id is -1, and a window without a
    // table gives null like an id that is not there.
    auto row = [](tool_window* tw, s32 id) -> const control_entry* {
        for (control_entry* c = tw->controls; c != nullptr && c->id != -1; ++c)
            if (c->id == id) return c;
        return nullptr;
    };
    // Each row lists the window, the control id and then the wanted tab_over, follows_selection
    // and custom flags, in that order.
    for (const Row& r : std::vector<Row>{{tool_window_get(TW_TEXTURE), 5, 1, 1, 0},
                                         {tool_window_get(TW_COLOUR), 1, 0, 0, 0},
                                         {tool_window_get(TW_COLOUR), 14, 0, 0, 0},
                                         {tool_window_get(TW_RENAME), 2, 0, 1, 0},
                                         {tool_window_get(TW_ABOUT), 5, 1, 1, 1},
                                         {tool_window_get(TW_SCALE), 24, 1, 1, 1},
                                         {tool_window_get(TW_SENSOR_SCALE), 9, 1, 1, 1}}) {
        // A missing control ends the test with the window's name and the id, before the flags are
        // read through a null pointer.
        const control_entry* c = row(r.tw, r.id);
        ASSERT_NE(c, nullptr) << r.tw->name << " " << r.id;
        EXPECT_EQ(c->tab_over, r.tab_over) << r.tw->name << " " << r.id;
        EXPECT_EQ(c->follows_selection, r.follows) << r.tw->name << " " << r.id;
        EXPECT_EQ(c->custom, r.custom) << r.tw->name << " " << r.id;
    }
    // Rename: four controls in definition order, then the end row.
    EXPECT_EQ(tool_window_get(TW_RENAME)->controls[0].id, 1);
    EXPECT_EQ(tool_window_get(TW_RENAME)->controls[3].id, 4);
    EXPECT_EQ(tool_window_get(TW_RENAME)->controls[4].id, -1);
    // Percent Done's disabled controls do not follow the selection.
    control_entry* pd = control_table_build(166, 0, nullptr);
    ASSERT_NE(pd, nullptr);
    // pd is indexed by row, not by control id.
    EXPECT_EQ(pd[2].follows_selection, 0);
    EXPECT_EQ(pd[3].follows_selection, 0);
    EXPECT_EQ(pd[0].follows_selection, 1);
    wzfree(pd);

    main_state* ms = (main_state*)tool_window_get(TW_MAIN)->state;
    EXPECT_TRUE(ms->statusbar_shown && ms->toolbar_shown && ms->markers_shown);
    EXPECT_FALSE(ms->verbose_checked);
    // This window's state is a single s32, whereas the main window's is a main_state; the cast has
    // to match what each descriptor was made with.
    EXPECT_EQ(*(s32*)tool_window_get(TW_CREATE_LIGHT)->state, 50);
    EXPECT_EQ(tool_window_get(TW_SCALE)->state, nullptr);
}

TEST_F(Descriptors, MissingDefinitionLeavesNoTable) {
    EXPECT_EQ(control_table_build(4242, 0, nullptr), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "Failed to create window from resource id 4242\n"));
    std::vector<std::string> errors = dialogs_of(XVT_RESP_ERROR);
    // One failure shows two errors: first the source file and line, then the reason. The count is
    // asserted before the first is indexed.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Error: in File 'kelfuncs' at Line ", 0), 0u);
}

long plain_eh(xvt_win win, xvt_event* ev) {
    // The window's data is the descriptor that open passed at creation, which is how one handler
    // serves any tool window. It only places, saves and moves the focus, so these tests do not
    // depend on what a real window's handler adds.
    tool_window* tw = (tool_window*)xvt_win_get_data(win);
    if (ev->type == XVT_E_CREATE) dialog_place(tw, win);
    if (ev->type == XVT_E_DESTROY) dialog_save_position(tw);
    if (ev->type == XVT_E_CHAR) dialog_key_navigate(ev->v.chr.ch, tw);
    return 0;
}

xvt_win open(tool_window* tw) {
    // Callers pump the events after this before they look at the placement.
    return xvt_win_create_res(tw->resource_id, xvt_app_get_task_win(), plain_eh, tw);
}

TEST_F(Descriptors, FirstOpeningCentresAndReopeningComesBackInPlace) {
    // Both descriptors use resource 157, 260 wide and 90 high, so a difference in placement comes
    // from being the main window and not from the size.
    tool_window* tw = tool_window_new("rename", 157, nullptr, 0, nullptr);
    tool_window* main = tool_window_new("main", 157, nullptr, 0, nullptr);
    tool_window_set(TW_MAIN, main);
    xvt_rect screen;
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);

    xvt_win w = open(tw);
    pump();
    ASSERT_TRUE(tw->open);
    EXPECT_EQ(tw->window, w);
    // saved_pos holds top in [0] and left in [1]. On a screen 1280 wide the spare width is 1020,
    // so this window stands at 510 and the main one, at three quarters, at 765.
    EXPECT_EQ(tw->saved_pos[1], (s16)((screen.right - 260) * 0.5f));
    EXPECT_EQ(tw->saved_pos[0], (s16)((screen.bottom - 90) * 0.5f));
    xvt_win wm = open(main);
    pump();
    EXPECT_EQ(main->saved_pos[1], (s16)((screen.right - 260) * 0.75f)) << "the main window stands right";
    xvt_win_destroy(wm);

    // Move it, close it, open it again: it comes back where it was left.
    xvt_rect moved{100, 120, 190, 380};
    // The rectangle reads top, left, bottom, right: 190 - 100 = 90 high and 380 - 120 = 260 wide,
    // so the window moves without changing size.
    xvt_win_move(w, &moved);
    pump();
    xvt_win_destroy(w);
    EXPECT_FALSE(tw->open);
    EXPECT_EQ(tw->window, nullptr);
    s16 top = tw->saved_pos[0], left = tw->saved_pos[1];
    EXPECT_EQ(top, 100);
    EXPECT_EQ(left, 120);
    w = open(tw);
    pump();
    xvt_rect outer, client;
    xvt_win_get_outer_rect(w, &outer);
    xvt_win_get_client_rect(w, &client);
    // Reads the place back from the reopened window. Equal numbers mean that saving and placing
    // agree on which corner they measure, so a window does not creep with each reopening.
    dialog_save_position(tw);
    EXPECT_EQ(tw->saved_pos[0], top);
    EXPECT_EQ(tw->saved_pos[1], left);
    xvt_win_destroy(w);

    // A place off the screen gives a centred window.
    tw->saved_pos[0] = 10;
    // Only 20 of the 260 columns would be on the screen, so the saved place is given up although
    // its top is valid.
    tw->saved_pos[1] = (s16)(screen.right - 20);
    w = open(tw);
    pump();
    EXPECT_EQ(tw->saved_pos[1], (s16)((screen.right - 260) * 0.5f));
    xvt_win_destroy(w);
    // The descriptor was put into the TW_MAIN slot by this test, so the slot is emptied before the
    // next one.
    tool_window_set(TW_MAIN, nullptr);
}

TEST_F(Descriptors, OpeningAnOpenWindowRaisesIt) {
    tool_windows_init();
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_RENAME), rename_eh));
    pump();
    xvt_win first = tool_window_get(TW_RENAME)->window;
    ASSERT_NE(first, nullptr);
    // The second call also returns true: raising the open window counts as success.
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_RENAME), rename_eh));
    pump();
    EXPECT_EQ(tool_window_get(TW_RENAME)->window, first);
    int renames = 0;
    std::vector<xvt_win> all;
    // Walks every graphics window in the registry, so a second window under another descriptor
    // would be counted too. The cast needs the entity record to stand first in tool_window.
    for (entity_rec* e = entity_get_next(nullptr, KIND_GRAPHICS_WINDOW); e != nullptr;
         e = entity_get_next(e, KIND_GRAPHICS_WINDOW))
        if (((tool_window*)e)->open) ++renames;
    EXPECT_EQ(renames, 1);
    xvt_win_destroy(first);
}

TEST_F(Descriptors, TabAndEnterWalkTheTableAndWrap) {
    tool_window* tw = tool_window_new("focus", 961, nullptr, 0, nullptr);
    xvt_win w = open(tw);
    pump();
    auto focused = [&]() { return xvt_ctl_get_id(xvt_win_get_focus_in(w)); };
    std::vector<long> walk;
    ASSERT_TRUE(focus_on(xvt_win_get_ctl(w, 2)));
    for (int i = 0; i < 4; ++i) {
        // Even steps send Tab (9) and odd ones Enter (13), which shows that the two keys move the
        // focus alike.
        dialog_key_navigate(i % 2 == 0 ? 9 : 13, tw);
        pump();
        walk.push_back(focused());
    }
    // The label, the group and the tab_over button are passed over.
    EXPECT_EQ(walk, (std::vector<long>{5, 6, 2, 5}));
    ASSERT_TRUE(focus_on(xvt_win_get_ctl(w, 5)));
    dialog_key_navigate('a', tw);
    pump();
    EXPECT_EQ(focused(), 5) << "other keys do nothing";
    xvt_win_destroy(w);
}

TEST_F(Descriptors, TitleSummary) {
    // A zeroed descriptor with just a name is enough: the title is built from that and the
    // selection, without a window.
    tool_window tw{};
    std::strcpy(tw.name, "rename");
    char title[160];
    dialog_title_text(&tw, title, sizeof title);
    EXPECT_STREQ(title, "rename - Nothing Selected");
    entity_rec* a = make(KIND_OBJECT, "box1");
    selection_add(a);
    dialog_title_text(&tw, title, sizeof title);
    EXPECT_STREQ(title, "rename - box1 (Object)");
    a->modified = 1;
    dialog_title_text(&tw, title, sizeof title);
    EXPECT_STREQ(title, "rename - box1 (Object)*");
    // Pick-many is on for this one add, so that light1 joins box1 in the selection, and is then
    // put back.
    workspace_set_pick_many(1);
    selection_add(make(KIND_LIGHT, "light1"));
    workspace_set_pick_many(0);
    dialog_title_text(&tw, title, sizeof title);
    EXPECT_STREQ(title, "rename - Many Selected");
}

// Both windows share this counter, so one refresh that reaches both adds 2.
int updates;
void count_update() {
    ++updates;
}

TEST_F(Descriptors, RefreshCallsOpenWindowsOnceAndSkipsClosedOnes) {
    tool_window* a = tool_window_new("a", 157, count_update, 0, nullptr);
    tool_window* b = tool_window_new("b", 157, count_update, 0, nullptr);
    xvt_win wa = open(a);
    xvt_win wb = open(b);
    pump();
    // Drops any calls made while the windows were opened.
    updates = 0;
    tool_windows_refresh();  // both were just placed: redraw set
    EXPECT_EQ(updates, 2);
    tool_windows_refresh();
    // The first refresh used up the requests, so a second one has nothing to do.
    EXPECT_EQ(updates, 2) << "nothing asked";
    // One call asks for both windows, taking the count from 2 to 4, and the refresh clears the
    // request again.
    tool_windows_set_changed(1);
    tool_windows_refresh();
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(tool_windows_changed(), 0);
    b->redraw = 1;
    xvt_win_destroy(wb);  // closed while its request stands
    tool_windows_refresh();
    // The request on b was still set when it closed. An update for it now would work on a window
    // that is gone.
    EXPECT_EQ(updates, 4);
    xvt_win_destroy(wa);
}

}  // namespace
