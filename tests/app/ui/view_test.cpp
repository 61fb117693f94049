// The start-up environment and the scene reset, viewpoints (deletion, jump,
// Find and Fetch, Create Viewpoint and Modify View) and 3D windows (Create
// Window, the last window), on a real universe with its windows.
#include "../apptest.h"

#include "model/enviro.h"
#include "ui/menus.h"
#include "ui/kelview.h"
#include "ui/kelwin.h"
#include "model/view.h"
#include "model/window.h"

#include "render/winproc.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

/* A toolkit application, a universe with its first window and the icons,
 * the descriptors, and the start-up environment. */
class Scene : public EnvironmentTest {
  protected:
    // Closes the three tool windows the tests open while the universe they work on still exists;
    // the base class takes down the rest.
    void TearDown() override {
        for (tool_window* tw : {tool_window_get(TW_MODIFY_VIEW), tool_window_get(TW_CREATE_VIEW), tool_window_get(TW_WINZIZ)})
            if (tw != nullptr && tw->open) xvt_win_destroy(tw->window);
        EnvironmentTest::TearDown();
    }

    // Counts the engine's own window list, not the entities. Tests compare it with
    // count_of(KIND_WINDOW_ZIZ), so that an engine window without an entity, or an entity without
    // its window, shows up as a difference.
    static int engine_windows() {
        int n = 0;
        for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w)) ++n;
        return n;
    }
    /* A second Vpoint entity on a new engine viewpoint. */
    static entity_rec* another_view(const char* name) {
        return view_new(ZIZviewpoint_new(), view_icon_new(), name);
    }
    /* A second 3D window with its entity, showing v. */
    static entity_rec* another_window(const char* name, entity_rec* v) {
        // The viewpoint is recorded on both sides: the engine window gets the engine viewpoint,
        // the entity gets the Vpoint entity. The deletion tests need the two to agree.
        ZIZwindow* w = ZIZwindow_new(200, 200, 300, 300, 0);
        ZIZwindow_setviewpoint(w, view_viewpoint(v));
        return window_new(w, name, v);
    }
    // Puts text in an edit field as if typed. The tests follow it with a click, a setter call or a
    // focus event, and it is that step whose handling of the text they check.
    static void field(xvt_win win, long id, const char* text) {
        xvt_win_set_title(xvt_win_get_ctl(win, id), text);
    }
};

/* ---- Start-up environment and reset ------------------------------------- */

TEST_F(Scene, StartUpEnvironmentAroundTheOneWindow) {
    entity_rec* env = entity_find_by_name("environment", KIND_ENVIRONMENT);
    entity_rec* v = entity_find_by_name("view_startup", KIND_VPOINT);
    entity_rec* w = entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
    ASSERT_NE(env, nullptr);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(view_current(), v);
    // The entities and the engine each keep their own link from window to viewpoint. These checks
    // hold both to the same pair, since a mismatch would let the tools edit a viewpoint the window
    // does not show.
    EXPECT_EQ(view_viewpoint(v), ZIZwindow_getviewpoint(ZIZuniverse_getwindows()));
    EXPECT_EQ(((window_entity*)w)->viewpoint, v);
    EXPECT_EQ(window_of(w), ZIZuniverse_getwindows());
    EXPECT_NE(v->node, nullptr) << "the viewpoint has its icon";
    EXPECT_TRUE(all_saved(MASK_SAVEABLE)) << "a fresh scene has nothing to save";

    // The default place: 10 % of the screen's width, 25 % of its height.
    xvt_rect screen{0, 0, 0, 0};
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
    int x = 0, y = 0, wd = 0, ht = 0;
    // The display may place and size the window some time after it was asked to, so the position
    // is polled: up to 400 turns of 5 ms, about two seconds, ending as soon as the width reads
    // 300. If it never does, the size check below fails instead of the test hanging.
    for (int i = 0; i < 400 && wd != 300; ++i) {
        _ZIZwindow_pumpmessages();
        ZIZwindow_getposition(window_of(w), &x, &y, &wd, &ht);
        usleep(5000);
    }
    // The client area: the frame's corner plus whatever frame the display
    // draws around it.
    EXPECT_GE(x, (int)(screen.right * 0.1f));
    // On a screen 1920 pixels wide the left edge is asked for at 192, and anything from 192 to 231
    // passes.
    EXPECT_LT(x, (int)(screen.right * 0.1f) + 40);
    EXPECT_GE(y, (int)(screen.bottom * 0.25f));
    // On a screen 1080 pixels high this accepts 270 to 329; the wider allowance leaves room for a
    // title bar.
    EXPECT_LT(y, (int)(screen.bottom * 0.25f) + 60);
    EXPECT_EQ(wd, 300);
    EXPECT_EQ(ht, 300);
    EXPECT_EQ(ZIZwindow_getbgcolor12(window_of(w)), 0);
    EXPECT_EQ(ZIZwindow_geteyemode(window_of(w)), 0);
}

TEST_F(Scene, TwoResetsInARowLeaveOneOfEachAndKeepTheSensors) {
    // The pointer is kept and compared after each reset, which proves that the same sensor entity
    // survived and not that one of the same name was made again.
    entity_rec* sensor = make(KIND_SENSOR, "mouse");
    entity_rec* v2 = another_view("second");
    another_window("window2", v2);
    another_view("third");
    // Ambient light and background are moved off their start values, so the checks for 0.2 and 0
    // below can only pass if the reset restores them.
    ZIZlight_setambient(0.7f);
    ZIZuniverse_setbgcolor(0x0F0);
    // The first round clears a crowded scene of three viewpoints and two windows; the second
    // clears what environment_init has just built, where a leftover would show as a count of 2.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StdoutCapture quiet;
        // Order matters: universe_clear empties the scene and environment_init then builds the
        // start-up entities around the window that remains. Between the two calls the scene is not
        // complete.
        EXPECT_TRUE(universe_clear());
        environment_init();
        quiet.take();
        EXPECT_EQ(count_of(KIND_ENVIRONMENT), 1);
        EXPECT_EQ(count_of(KIND_VPOINT), 1);
        EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), 1);
        EXPECT_NE(entity_find_by_name("view_startup", KIND_VPOINT), nullptr);
        EXPECT_NE(entity_find_by_name("window_startup", KIND_WINDOW_ZIZ), nullptr);
        EXPECT_EQ(engine_windows(), 1);
        EXPECT_EQ(view_current(), entity_find_by_name("view_startup", KIND_VPOINT));
        EXPECT_NEAR(ZIZlight_getambient(), 0.2f, 1e-6);
        EXPECT_EQ(ZIZuniverse_getbgcolor(), 0);
        EXPECT_EQ(entity_find_by_name("mouse", KIND_SENSOR), sensor);
    }
    // The streamed text is evaluated only if the check fails, that is when at least one record
    // exists, so record 0 is not read from an empty list.
    EXPECT_EQ(xvt_responder_record_count(), 0) << xvt_responder_record(0)->text;
}

TEST_F(Scene, ResetWhoseWindowLostItsViewpointRecoversAStartUpViewpoint) {
    // The only window shows a viewpoint the reset frees: the checks find a
    // window without a viewpoint, report it, and repair it.
    entity_rec* v2 = another_view("second");
    // Moves the only window from view_startup to the second viewpoint. The assertion after it
    // makes sure the engine window really changed, or the rest would test an ordinary reset.
    view_jump(entity_find_by_name("window_startup", KIND_WINDOW_ZIZ), v2, true);
    ASSERT_EQ(ZIZwindow_getviewpoint(ZIZuniverse_getwindows()), view_viewpoint(v2));
    StdoutCapture quiet;
    universe_clear();
    // The window outlives the clearing, but its link is null and does not point at the freed
    // viewpoint. That null is what environment_init has to recognise.
    EXPECT_EQ(ZIZwindow_getviewpoint(ZIZuniverse_getwindows()), nullptr);
    environment_init();
    quiet.take();
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "There is no Viewpoint!!\n\n"));
    entity_rec* v = entity_find_by_name("view_startup", KIND_VPOINT);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(view_viewpoint(v), nullptr);
    EXPECT_EQ(view_current(), v);
    // The repair must reach the engine window as well as the entity list; a new Vpoint entity
    // alone would leave the window with nothing to look through.
    EXPECT_EQ(ZIZwindow_getviewpoint(ZIZuniverse_getwindows()), view_viewpoint(v));
    EXPECT_NE(entity_find_by_name("window_startup", KIND_WINDOW_ZIZ), nullptr);
}

TEST_F(Scene, LeftoverEntitiesAtStartUpAreReportedAndCleared) {
    another_view("stray");
    // An engine window with no entity: entity counts cannot show it, only the engine's own list
    // can.
    ZIZwindow* extra = ZIZwindow_new(200, 200, 300, 300, 0);
    ASSERT_NE(extra, nullptr);
    StdoutCapture quiet;
    // Only the environment's entities are freed, without universe_clear, so the stray viewpoint
    // and the extra window are still there when environment_init makes its checks.
    environment_entities_free();
    environment_init();
    quiet.take();
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "There are too many ZIZ windows\n\n"));
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "There is viewpoint or a window on the data list (3)\n\n"));
    // Reporting is not enough: after both errors the scene must be back to one of each, with a
    // current viewpoint, as after a normal start.
    EXPECT_EQ(engine_windows(), 1);
    EXPECT_EQ(count_of(KIND_VPOINT), 1);
    EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), 1);
    EXPECT_EQ(count_of(KIND_ENVIRONMENT), 1);
    EXPECT_NE(view_current(), nullptr);
}

TEST_F(Scene, EnvironmentColourIsTheAmbientLightsNotTheBackground) {
    entity_rec* env = entity_find_by_name("environment", KIND_ENVIRONMENT);
    ASSERT_NE(env->ops->op_set_colour, nullptr);
    // The colour goes in through the entity's operation table and is read back twice, from the
    // engine's ambient light and through op_get_colour, so setter and getter must mean the same
    // light.
    env->ops->op_set_colour(env, 200, 100, 50);
    u8 r = 0, g = 0, b = 0;
    ZIZlight_getambientrgb(&r, &g, &b);
    EXPECT_EQ((int)r, 200);
    EXPECT_EQ((int)g, 100);
    EXPECT_EQ((int)b, 50);
    int rr = 0, gg = 0, bb = 0;
    env->ops->op_get_colour(env, &rr, &gg, &bb);
    EXPECT_EQ(rr, 200);
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0);
}

/* ---- Viewpoint deletion ------------------------------------------------- */

TEST_F(Scene, ViewpointDeleteProtections) {
    struct Case {
        const char* what;
        bool second_view;      // a second Vpoint exists
        bool window_shows_new; // window_startup shows the second Vpoint
        bool second_window;    // a second window shows the second Vpoint
        const char* victim;
        const char* warning;   // null: the deletion goes through
        int windows_after;
    };
    // Two rules decide: the last viewpoint stays, and a viewpoint stays if every window shows it.
    // In the fourth row window_startup shows view_startup and window2 shows the victim, so window2
    // goes with it and 2 windows become 1. In the fifth both show the victim, deletion would leave
    // none, and both remain.
    const Case cases[] = {
        {"last viewpoint", false, false, false, "view_startup", "Last viewpoint cannot be deleted\n\n", 1},
        {"the only window's viewpoint", true, true, false, "second", "This would delete all windows", 1},
        {"a viewpoint no window shows", true, false, false, "second", nullptr, 1},
        {"shown by the only window, but another window shows another", true, false, true, "second",
         nullptr, 1},
        {"the viewpoint of every window", true, true, true, "second", "This would delete all windows",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // A refused deletion leaves "second" behind, and a row may leave two windows, so each
            // row starts from a reset scene.
            StdoutCapture quiet;
            universe_clear();
            environment_init();
        }
        // This has to follow the reset: after a row in which the only window showed "second", the
        // reset itself reports a missing viewpoint, and that record would spoil the count below.
        xvt_responder_clear();
        // Without a second view v2 is null, so a row that sets window_shows_new or second_window
        // must set second_view too.
        entity_rec* v2 = c.second_view ? another_view("second") : nullptr;
        if (c.window_shows_new)
            view_jump(entity_find_by_name("window_startup", KIND_WINDOW_ZIZ), v2, true);
        if (c.second_window) another_window("window2", v2);
        int views = count_of(KIND_VPOINT);
        entity_rec* victim = entity_find_by_name(c.victim, KIND_VPOINT);
        ASSERT_NE(victim, nullptr);
        // A deletion that goes through ends the victim's life, so the checks after it search by
        // name and do not touch the pointer again.
        victim->ops->op_delete(victim);
        if (c.warning != nullptr) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning));
            EXPECT_EQ(count_of(KIND_VPOINT), views);
        } else {
            EXPECT_EQ(xvt_responder_record_count(), 0);
            EXPECT_EQ(count_of(KIND_VPOINT), views - 1);
            EXPECT_EQ(entity_find_by_name(c.victim, KIND_VPOINT), nullptr);
            // After a successful deletion view_startup must be the current viewpoint, even though
            // "second" was the newer one; a current pointer left on the deleted entity would be
            // used by the next tool.
            EXPECT_EQ(view_current(), entity_find_by_name("view_startup", KIND_VPOINT));
        }
        EXPECT_EQ(engine_windows(), c.windows_after);
        EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), c.windows_after);
    }
}

TEST_F(Scene, DeletingTheViewpointOfOneOfTwoWindowsTakesThatWindow) {
    entity_rec* v2 = another_view("second");
    entity_rec* w2 = another_window("window2", v2);
    // Marks the window that is about to disappear as a side effect. Nothing deselects it by hand,
    // so the deletion itself must take it out of the selection.
    selection_add(w2);
    ASSERT_EQ(engine_windows(), 2);
    // Only the viewpoint is deleted here. window2, which shows it, has to follow, while
    // window_startup shows another viewpoint and so keeps the deletion allowed and without a
    // warning.
    v2->ops->op_delete(v2);
    EXPECT_EQ(engine_windows(), 1);
    EXPECT_EQ(entity_find_by_name("window2", KIND_WINDOW_ZIZ), nullptr);
    EXPECT_EQ(selection_first(), nullptr) << "no mark points at the freed window";
    EXPECT_EQ(xvt_responder_record_count(), 0);
}

TEST_F(Scene, TheLastWindowIsNeverDeletedButLeavesTheSelection) {
    entity_rec* w = entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
    selection_add(w);
    // The refusal has one effect all the same: the window keeps its entity and its engine window
    // but loses its mark.
    w->ops->op_delete(w);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Cannot delete the last window\n\n"));
    EXPECT_EQ(entity_find_by_name("window_startup", KIND_WINDOW_ZIZ), w);
    EXPECT_FALSE(entity_is_selected(w));
    EXPECT_EQ(engine_windows(), 1);
}

TEST_F(Scene, AWindowTheEngineAlreadyClosedIsNeverTakenForANewOne) {
    entity_rec* gone = another_window("gone", view_current());
    // Removes the engine window behind the entity's back, so "gone" stays in the entity list with
    // nothing to show. The next window may be given the same memory.
    ZIZwindow_delete(window_of(gone));  // as when closed from its frame
    entity_rec* fresh = another_window("fresh", view_current());
    ASSERT_EQ(engine_windows(), 2);
    // The address alone cannot tell the two windows apart. If window_of went by it, "gone" would
    // claim the new window and the deletion below would close that one.
    EXPECT_EQ(window_of(gone), nullptr);
    // Deleting an entity without a window must still remove the entity, and must leave the
    // engine's windows alone.
    gone->ops->op_delete(gone);
    EXPECT_EQ(entity_find_by_name("gone", KIND_WINDOW_ZIZ), nullptr);
    EXPECT_EQ(engine_windows(), 2) << "the new window at the old address stays";
    EXPECT_NE(window_of(fresh), nullptr);
}

/* ---- Jump, Find and Fetch ----------------------------------------------- */

TEST_F(Scene, SelectingAViewpointWithJumpOffChangesNoWindow) {
    entity_rec* v2 = another_view("second");
    // The viewpoint shown is remembered before the selection, because selecting changes
    // view_current and the test must show that the window does not follow.
    ZIZviewpoint* shown = ZIZwindow_getviewpoint(ZIZuniverse_getwindows());
    selection_add(v2);
    EXPECT_EQ(view_current(), v2);
    EXPECT_EQ(ZIZwindow_getviewpoint(ZIZuniverse_getwindows()), shown);
}

TEST_F(Scene, FindLeavesTheViewpointThreeRadiiBehindLookingTheSameWay) {
    // The object borrows a copy of the axis icon as its node. Find needs a real position and
    // radius, which an entity from make has not been given here.
    ZIZobject* node = ZIZobject_copy(icon_object(ICON_AXIS));
    ASSERT_NE(node, nullptr);
    ZIZobject_add(node);
    const float at[3] = {10.0f, -4.0f, 25.0f};
    ZIZobject_setposition(node, at);
    entity_rec* obj = make(KIND_OBJECT, "target");
    obj->node = node;
    selection_add(obj);
    ZIZviewpoint* vp = view_viewpoint(view_current());
    // A quaternion of length 1 (0.1464 + 0.8536 = 1) turns the viewpoint away from its start
    // direction, so a Find that resets the orientation is caught.
    const float turn[4] = {0.0f, 0.38268343f, 0.0f, 0.92387953f};
    ZIZviewpoint_setorientation(vp, turn);
    float q0[4];
    // Read back from the engine and not taken from turn, so that the later comparison is free of
    // any rounding the engine does when it stores the value.
    ZIZviewpoint_getorientation(vp, q0);

    view_find_selected();

    float p[3], q[4], d[3], centre[3];
    ZIZviewpoint_getposition(vp, p);
    ZIZviewpoint_getorientation(vp, q);
    ZIZviewpoint_getdirection(vp, d);
    ZIZobject_getposition(node, centre);
    float r = ZIZobject_getradius(node);
    // The vector from the viewpoint to the object's centre. Its length gives the distance, and
    // divided by that length it must equal the viewing direction, which puts the object straight
    // ahead and not merely at the right distance.
    float to[3] = {centre[0] - p[0], centre[1] - p[1], centre[2] - p[2]};
    float dist = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The tolerance grows with the object: 0.002 for a radius of 1, 0.011 for a radius of 10.
    EXPECT_NEAR(dist, 3.0f * r, 1e-3f * (1 + r));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(to[i] / dist, d[i] / dl, 1e-3f) << "on the line of sight";
    // Compared component by component, so the same rotation stored with all signs turned would
    // count as a change.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], q0[i], 1e-5f);
    float icon[3];
    ZIZobject_getposition(view_current()->node, icon);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(icon[i], p[i], 1e-3f) << "the icon follows";
}

TEST_F(Scene, FindAndFetchRefusals) {
    // Nothing is selected yet, so Find has no target and must answer with a warning.
    view_find_selected();
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Couldn't get a viewpoint\n"));
    xvt_responder_clear();
    // Fetch brings the selected thing to the viewer; with the current viewpoint itself selected
    // that makes no sense and is refused.
    selection_add(view_current());
    view_fetch_selected();
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "You can't fetch a viewpoint only another resource\n"));
}

/* ---- Create Viewpoint --------------------------------------------------- */

TEST_F(Scene, CreateViewpointMakesItWhereTheViewerStandsAndProposesTheNext) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_CREATE_VIEW), create_view_eh));
    xvt_win win = tool_window_get(TW_CREATE_VIEW)->window;
    EXPECT_EQ(text_of(win, CV_NAME), "viewpoint1");
    // The viewer is moved after the window was opened, so Create must read the position at the
    // click and not when the window opened.
    ZIZviewpoint* here = ZIZuniverse_getviewpoint();
    const float at[3] = {1.0f, 2.0f, 3.0f};
    ZIZviewpoint_setposition(here, at);
    click_control(create_view_eh, win, CV_CREATE);
    entity_rec* v = entity_find_by_name("viewpoint1", KIND_VPOINT);
    ASSERT_NE(v, nullptr);
    float p[3];
    ZIZviewpoint_getposition(view_viewpoint(v), p);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(p[i], at[i]);
    // The new entity needs an engine viewpoint of its own; if it shared the viewer's, moving about
    // would drag the stored viewpoint along.
    EXPECT_NE(view_viewpoint(v), here);
    EXPECT_TRUE(v->modified);
    // The proposed number moves on once viewpoint1 is taken, so a second click would make
    // viewpoint2 without any typing.
    EXPECT_EQ(text_of(win, CV_NAME), "viewpoint2");
}

TEST_F(Scene, CreateViewpointNameRules) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_CREATE_VIEW), create_view_eh));
    xvt_win win = tool_window_get(TW_CREATE_VIEW)->window;
    struct Case {
        std::string name;
        const char* warning;
    };
    // A name must not be empty, hold a space or reach 40 characters; 39 still passes. It must also
    // be free among all kinds: window_startup belongs to a window and is refused for a viewpoint
    // too.
    const Case cases[] = {
        {"", "This name is invalid. Please try again"},
        {"two words", "This name is invalid. Please try again"},
        {std::string(40, 'v'), "This name is invalid. Please try again"},
        {"view_startup", "This name already exists. Please try again"},
        {"window_startup", "This name already exists. Please try again"},
        {std::string(39, 'v'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xvt_responder_clear();
        // Taken before each click, because a refusal must leave the number of viewpoints exactly
        // as it was.
        int before = count_of(KIND_VPOINT);
        field(win, CV_NAME, c.name.c_str());
        click_control(create_view_eh, win, CV_CREATE);
        if (c.warning != nullptr) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning));
            EXPECT_EQ(count_of(KIND_VPOINT), before);
            EXPECT_EQ(text_of(win, CV_NAME), c.name) << "the typed name stays to be mended";
        } else {
            EXPECT_EQ(xvt_responder_record_count(), 0);
            EXPECT_NE(entity_find_by_name(c.name.c_str(), KIND_VPOINT), nullptr);
        }
    }
}

/* ---- Modify View -------------------------------------------------------- */

TEST_F(Scene, ModifyViewShowsTheSelectedViewpoint) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh));
    xvt_win win = tool_window_get(TW_MODIFY_VIEW)->window;
    // With an empty selection the dialog falls back to a fixed "0.0", which differs from the six
    // decimals a real angle is shown with.
    view_modify_dialog_update();
    EXPECT_EQ(text_of(win, MV_ANGLE), "0.0") << "nothing selected";
    ZIZviewpoint* vp = view_viewpoint(view_current());
    // A convergence of 3 makes the limits checked below: they are set two to either side, 1 and 5.
    ZIZviewpoint_setconvergence(vp, 3);
    // Large distances change their form: 2000000 appears as 2.000e+06, while 1000000 is still
    // written out in full.
    ZIZviewpoint_setyon(vp, 2.0e6f);
    selection_add(view_current());
    view_modify_dialog_update();
    EXPECT_EQ(text_of(win, MV_CONVERGENCE), "3");
    EXPECT_EQ(text_of(win, MV_CONVERGENCE_MAX), "5");
    EXPECT_EQ(text_of(win, MV_CONVERGENCE_MIN), "1");
    EXPECT_EQ(text_of(win, MV_ASPECT_MAX), "2.000000");
    EXPECT_EQ(text_of(win, MV_YON), "2.000e+06");
    ZIZviewpoint_setyon(vp, 1.0e6f);
    view_modify_dialog_update();
    EXPECT_EQ(text_of(win, MV_YON), "1000000.000000");
    char angle[32];
    // The engine keeps the angle in radians and the field shows degrees, hence the division by a
    // full turn of 6.2831855 and the factor 360. The text must match to the last digit.
    std::snprintf(angle, sizeof angle, "%f", ZIZviewpoint_getviewangle(vp) / 6.2831855f * 360.0f);
    EXPECT_EQ(text_of(win, MV_ANGLE), angle);
}

TEST_F(Scene, ModifyViewFieldRules) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh));
    xvt_win win = tool_window_get(TW_MODIFY_VIEW)->window;
    ZIZviewpoint* vp = view_viewpoint(view_current());
    selection_add(view_current());
    view_modify_dialog_update();
    // Radians in one degree, so that 30 typed should arrive in the engine as about 0.5236.
    const float deg = 6.2831855f / 360.0f;
    // The expected value is what the engine holds after the attempt. In a refused row that is the
    // old value, which proves the bad text did not get through.
    struct Case {
        const char* what;
        long field;
        const char* typed;
        bool refused;
        float (*read)(ZIZviewpoint*);
        float expect;
    };
    // These lambdas capture nothing, so they convert to the plain function pointer in Case; the
    // convergence is cast to float to fit the same type.
    auto angle = [](ZIZviewpoint* v) { return ZIZviewpoint_getviewangle(v); };
    auto aspect = [](ZIZviewpoint* v) { return ZIZviewpoint_getaspect(v); };
    auto parallax = [](ZIZviewpoint* v) { return ZIZviewpoint_getparallax(v); };
    auto convergence = [](ZIZviewpoint* v) { return (float)ZIZviewpoint_getconvergence(v); };
    // The rows share one viewpoint and run in order: 30 is taken, then 91, 0 and "nan" all leave
    // 30 degrees in place. A row moved or inserted changes what the refused rows after it must
    // expect. An angle of 0 is special: no warning appears, yet the engine keeps its old angle.
    const Case cases[] = {
        {"angle within the slider", MV_ANGLE, "30", false, angle, 30 * deg},
        {"angle above the slider", MV_ANGLE, "91", true, angle, 30 * deg},
        {"angle 0 becomes 0.01 degrees, which the engine refuses", MV_ANGLE, "0", false, angle,
         30 * deg},
        {"angle not a number", MV_ANGLE, "nan", true, angle, 30 * deg},
        {"aspect within", MV_ASPECT, "1.5", false, aspect, 1.5f},
        {"aspect above its maximum of 2", MV_ASPECT, "2.5", true, aspect, 1.5f},
        {"aspect 0 becomes 0.01", MV_ASPECT, "0", false, aspect, 0.01f},
        {"parallax 0 stays 0", MV_PARALLAX, "0", false, parallax, 0.0f},
        {"parallax below 0", MV_PARALLAX, "-1", true, parallax, 0.0f},
        {"convergence whole", MV_CONVERGENCE, "1", false, convergence, 1.0f},
        {"convergence not whole", MV_CONVERGENCE, "1.9", true, convergence, 1.0f},
        {"convergence below the minimum", MV_CONVERGENCE, "-3", true, convergence, 1.0f},
    };
    // The order here must match the index worked out in the loop: angle 0, aspect 1, parallax 2,
    // convergence 3.
    void (*setter[])() = {view_modify_dialog_set_angle, view_modify_dialog_set_aspect,
                          view_modify_dialog_set_parallax, view_modify_dialog_set_convergence};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xvt_responder_clear();
        field(win, c.field, c.typed);
        int which = c.field == MV_ANGLE ? 0 : c.field == MV_ASPECT ? 1 : c.field == MV_PARALLAX ? 2 : 3;
        setter[which]();
        EXPECT_EQ(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"), c.refused);
        EXPECT_NEAR(c.read(vp), c.expect, 1e-4f);
        // Refills the fields from the viewpoint, so refused text such as "nan" does not linger
        // into the next row.
        view_modify_dialog_update();
    }
}

TEST_F(Scene, ModifyViewSlidersSetWhatTheyShow) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh));
    xvt_win win = tool_window_get(TW_MODIFY_VIEW)->window;
    ZIZviewpoint* vp = view_viewpoint(view_current());
    // Set before the dialog is refreshed, so that the slider starts from 40 degrees and the first
    // step can be counted from there.
    ZIZviewpoint_setviewangle(vp, 40.0f * 6.2831855f / 360.0f);
    selection_add(view_current());
    view_modify_dialog_update();
    struct Case {
        int what;
        int pos;
        float degrees;
    };
    // Inverted bars: up raises the value; the thumb's position counts from
    // the maximum.
    for (const Case& c : {Case{XVT_SC_LINE_UP, 0, 41.0f}, Case{XVT_SC_PAGE_DOWN, 0, 37.0f},
                          Case{XVT_SC_THUMB, 30, 60.0f}}) {
        // Each step starts where the last one ended: 40 and a line up gives 41, a page down takes
        // 4 away to give 37, and the thumb at 30 counts down from the maximum of 90 to give 60.
        SCOPED_TRACE(c.what);
        // The scroll event is built by hand and given straight to the handler, since a plain click
        // cannot say which part of the bar was used or where the thumb stands.
        xvt_event ev{};
        ev.type = XVT_E_CONTROL;
        ev.v.ctl.id = MV_BAR_ANGLE;
        ev.v.ctl.ci.win = xvt_win_get_ctl(win, MV_BAR_ANGLE);
        ev.v.ctl.ci.v.sbar.what = c.what;
        ev.v.ctl.ci.v.sbar.pos = c.pos;
        modify_view_eh(win, &ev);
        // Both ends are checked, the engine's angle and the text beside the bar, since a step that
        // reached only one of them would leave the dialog showing a false value.
        EXPECT_NEAR(ZIZviewpoint_getviewangle(vp) / 6.2831855f * 360.0f, c.degrees, 1e-3f);
        EXPECT_NEAR(std::atof(text_of(win, MV_ANGLE).c_str()), c.degrees, 1e-3f);
    }
    EXPECT_TRUE(view_current()->modified);
}

TEST_F(Scene, ModifyViewSetAlsoTakesTheClippingDistances) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh));
    xvt_win win = tool_window_get(TW_MODIFY_VIEW)->window;
    ZIZviewpoint* vp = view_viewpoint(view_current());
    selection_add(view_current());
    view_modify_dialog_update();
    // Typing alone is not the point here: the two clipping distances are taken when Set is
    // clicked, and then together.
    field(win, MV_HITHER, "2.5");
    field(win, MV_YON, "500");
    click_control(modify_view_eh, win, MV_SET);
    EXPECT_FLOAT_EQ(ZIZviewpoint_gethither(vp), 2.5f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getyon(vp), 500.0f);
    view_modify_dialog_update();
    EXPECT_EQ(xvt_responder_record_count(), 0);
    // What is not a number is refused, and neither distance changes.
    field(win, MV_HITHER, "nan");
    field(win, MV_YON, "inf");
    click_control(modify_view_eh, win, MV_SET);
    EXPECT_FLOAT_EQ(ZIZviewpoint_gethither(vp), 2.5f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getyon(vp), 500.0f);
    EXPECT_TRUE(view_current()->modified);
    // Two bad fields, but one warning for the click; a list of two would fail here.
    EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
}

TEST_F(Scene, ModifyViewLimitsTypedAndStepped) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh));
    xvt_win win = tool_window_get(TW_MODIFY_VIEW)->window;
    selection_add(view_current());
    // A convergence of 0 gives limits of -2 and 2, the starting point for the numbers that follow.
    ZIZviewpoint_setconvergence(view_viewpoint(view_current()), 0);
    view_modify_dialog_update();
    // The window's state is read as an array of floats: 0 is the convergence maximum, 1 its
    // minimum and 3 the aspect maximum. The pointer looks into the live state, so later changes
    // are seen without fetching it again.
    float* lim = (float*)tool_window_get(TW_MODIFY_VIEW)->state;

    // A typed minimum takes effect when the field loses the focus.
    field(win, MV_CONVERGENCE_MIN, "-5");
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = MV_CONVERGENCE_MIN;
    // A focus change with active false is the field losing the focus. The same event is used again
    // below with only the control's id changed.
    ev.v.ctl.ci.v.edit.focus_change = true;
    ev.v.ctl.ci.v.edit.active = false;
    modify_view_eh(win, &ev);
    EXPECT_FLOAT_EQ(lim[1], -5.0f);
    // The bar has one step per whole convergence between the limits: from -5 to 2 that is 7.
    EXPECT_EQ(slider_of(xvt_win_get_ctl(win, MV_BAR_CONVERGENCE))->steps, 5 + 2);
    EXPECT_EQ(text_of(win, MV_CONVERGENCE_MIN), "-5");

    // A maximum typed below the value is refused.
    xvt_responder_clear();
    // -1 lies above the minimum of -5 but below the convergence of 0. Taking it would leave the
    // value outside its own range, so the maximum stays at 2.
    field(win, MV_CONVERGENCE_MAX, "-1");
    ev.v.ctl.id = MV_CONVERGENCE_MAX;
    modify_view_eh(win, &ev);
    EXPECT_TRUE(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"));
    EXPECT_FLOAT_EQ(lim[0], 2.0f);

    // The buttons: aspect maximum up by 0.5, down not below the aspect.
    ZIZviewpoint_setaspect(view_viewpoint(view_current()), 1.0f);
    view_modify_dialog_update();
    click_control(modify_view_eh, win, MV_ASPECT_MAX_UP);
    EXPECT_FLOAT_EQ(lim[3], 2.5f);
    EXPECT_EQ(text_of(win, MV_ASPECT_MAX), "2.500000");
    // Five steps of 0.5 down from 2.5 would end at 0. The limit stops at 1, the aspect itself, so
    // the value stays within the slider.
    for (int i = 0; i < 5; ++i) click_control(modify_view_eh, win, MV_ASPECT_MAX_DOWN);
    EXPECT_FLOAT_EQ(lim[3], 1.0f);
    // The convergence minimum up: not above the convergence.
    for (int i = 0; i < 8; ++i) click_control(modify_view_eh, win, MV_CONVERGENCE_MIN_UP);
    // Eight clicks starting at -5 end at 0, the convergence, and the spare clicks change nothing.
    EXPECT_FLOAT_EQ(lim[1], 0.0f);
    click_control(modify_view_eh, win, MV_CONVERGENCE_MAX_UP);
    EXPECT_FLOAT_EQ(lim[0], 3.0f);
    // The bar follows the buttons as it followed the typed limit: from 0 to 3 it has 3 steps.
    EXPECT_EQ(slider_of(xvt_win_get_ctl(win, MV_BAR_CONVERGENCE))->steps, 3);
}

/* ---- Create Window ------------------------------------------------------ */

TEST_F(Scene, CreateWindowShowsTheNewestViewpointAndANinthIsRefused) {
    // Made before the tool window opens and left unselected, so it is the newest viewpoint but not
    // a chosen one.
    entity_rec* v2 = another_view("second");
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_WINZIZ), create_window_eh));
    xvt_win win = tool_window_get(TW_WINZIZ)->window;
    EXPECT_EQ(text_of(win, CW_NAME), "window1");
    click_control(create_window_eh, win, CW_CREATE);
    entity_rec* w = entity_find_by_name("window1", KIND_WINDOW_ZIZ);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(((window_entity*)w)->viewpoint, v2) << "nothing selected: the newest viewpoint";
    // The entity's link was checked just above; the engine window must look through the same
    // viewpoint, or the picture and the entity would disagree.
    EXPECT_EQ(ZIZwindow_getviewpoint(window_of(w)), view_viewpoint(v2));
    EXPECT_EQ(text_of(win, CW_NAME), "window2");
    EXPECT_EQ(engine_windows(), 2);

    // The selected viewpoint wins over the newest; Right Eye sets the eye.
    selection_add(entity_find_by_name("view_startup", KIND_VPOINT));
    click_control(create_window_eh, win, CW_RIGHT_EYE);
    click_control(create_window_eh, win, CW_CREATE);
    entity_rec* w2 = entity_find_by_name("window2", KIND_WINDOW_ZIZ);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(((window_entity*)w2)->viewpoint, entity_find_by_name("view_startup", KIND_VPOINT));
    // Eye mode 1 is the right eye; the start-up window has 0.
    EXPECT_EQ(ZIZwindow_geteyemode(window_of(w2)), 1);

    while (engine_windows() < 8) click_control(create_window_eh, win, CW_CREATE);
    // Three windows exist after window2, so five more clicks reach eight. No name is typed, which
    // works because each creation proposes the next free one.
    EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), 8);
    xvt_responder_clear();
    StdoutCapture out;
    click_control(create_window_eh, win, CW_CREATE);
    out.take();
    // The ninth attempt must leave nothing half made: neither an engine window without an entity
    // nor an entity without a window.
    EXPECT_EQ(engine_windows(), 8);
    EXPECT_EQ(count_of(KIND_WINDOW_ZIZ), 8);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "winziz has not been entered into the linked list\n"));
}

TEST_F(Scene, CreateWindowRefusalsMakeNoWindow) {
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_WINZIZ), create_window_eh));
    xvt_win win = tool_window_get(TW_WINZIZ)->window;
    struct Case {
        const char* name;
        const char* warning;
    };
    for (const Case& c : {Case{"", "This name is invalid. Please try again"},
                          Case{"a b", "This name is invalid. Please try again"},
                          Case{"window_startup", "This name already exists. Please try again"},
                          Case{"environment", "This name already exists. Please try again"}}) {
        SCOPED_TRACE(c.name);
        xvt_responder_clear();
        field(win, CW_NAME, c.name);
        click_control(create_window_eh, win, CW_CREATE);
        EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning));
        // Names are judged before anything is made, and they must be free among all kinds:
        // "environment" is no window, yet it blocks one.
        EXPECT_EQ(engine_windows(), 1);
    }
    // No viewpoint at all: an error, and no engine window without an entity.
    {
        StdoutCapture quiet;
        // Unlike op_delete on a single viewpoint, which keeps the last one, this removes them all
        // and so brings about a state the menus would refuse.
        view_delete_all();
    }
    xvt_responder_clear();
    // A name that breaks no rule, so the refusal can only come from the missing viewpoint.
    field(win, CW_NAME, "lonely");
    click_control(create_window_eh, win, CW_CREATE);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "NO viewpoint - lost the plot\n\n"));
    EXPECT_EQ(engine_windows(), 1);
    EXPECT_EQ(entity_find_by_name("lonely", KIND_WINDOW_ZIZ), nullptr);
}

/* ---- The "distinct" check ----------------------------------------------- */

TEST(DistinctCheck, RefusesTheTokenInAnyCaseAndUnreadableFiles) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("kel_distinct_" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* what;
        // A std::string and not a char pointer, because one text holds a zero byte that has to
        // reach the file.
        std::string text;
        bool allowed;
    };
    // 4093 letters put the word across byte 4096: a reader taking 4096 bytes at a time gets "dis"
    // in one block and "tinct" in the next, and must join them.
    std::string across(4096 - 3, 'x');
    across += "distinct";
    // The length is given because the text would otherwise end at the zero byte: 3 letters, the
    // zero, 8 letters and the line end make 13.
    std::string nul("nff\0distinct\n", 13);
    // The word is refused wherever its letters stand together, in either case and even inside a
    // longer word. A line end between them breaks it, so "dist" and "inct" on two lines pass, as
    // does an empty file.
    const Case cases[] = {
        {"plain model", "nff\nversion 2.0\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 2 0xfff both\n", true},
        {"lower case", "nff\n1 0 0 distinct\n", false},
        {"capitals", "NFF\nDISTINCT\n", false},
        {"inside a word", "indistinctly\n", false},
        {"split by a line", "dist\ninct\n", true},
        {"across a read boundary", across, false},
        {"after a zero byte", nul, false},
        {"empty", "", true},
    };
    xvt_responder_clear();
    // This test has no fixture to prepare the toolkit, so it installs the responder itself;
    // without it the warnings could not be recorded.
    xvt_responder_install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path f = dir / "m.nff";
        write_all(f, c.text);
        xvt_responder_clear();
        EXPECT_EQ(nff_check_distinct(f.string().c_str()), c.allowed);
        // The warning and the return value must go together: shown exactly when the file is
        // refused, absent when it is allowed.
        EXPECT_EQ(dialog_shown(XVT_RESP_WARNING, "NFF token 'distinct' found:\n Unable to load objects \n "
                                                 "Format currently incompatible with Kelmora"),
                  !c.allowed);
    }
    xvt_responder_clear();
    std::string missing = (dir / "none.nff").string();
    // A file that cannot be read is refused like one holding the word, but with its own warning
    // that names the path.
    EXPECT_FALSE(nff_check_distinct(missing.c_str()));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "unable to scan the file '" + missing + "'for 'distinct' status\n"));
    // Clears the records so that none of them reaches a test run later in the same program.
    xvt_responder_clear();
    fs::remove_all(dir);
}

}  // namespace
