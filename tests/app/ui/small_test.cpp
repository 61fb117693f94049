// Value sliders, the progress window, the confirmation dialog and the
// Rename window.
#include "../apptest.h"

#include "ui/kelrename.h"

#include <cmath>

namespace {

// Fixture for value sliders: the window from resource 960 gives control 1 as the scroll bar and
// control 2 as the text field. No slider is attached here, so each test attaches its own with the
// steps, limits and start position it needs.
class Sliders : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        win = xvt_win_create_res(960, xvt_app_get_task_win(), idle_eh, nullptr);
        ASSERT_NE(win, nullptr);
        bar = xvt_win_get_ctl(win, 1);
        edit = xvt_win_get_ctl(win, 2);
    }
    void TearDown() override {
        // The slider is detached while its scroll bar still exists, and only then does the window
        // go, taking the bar with it.
        slider_detach(bar);
        xvt_win_destroy(win);
        AppTest::TearDown();
    }
    std::string field() {
        char buf[64] = "";
        xvt_win_get_title(edit, buf, sizeof buf);
        return buf;
    }
    xvt_win win = nullptr, bar = nullptr, edit = nullptr;
};

// In these rows the value is max minus position times the step, and the step is (2.0 - 0.5) / 100
// = 0.015. A plain slider shows its bar at 100 minus the position, an inverted one at the position
// itself. So a plain relative move of 1 from 50 gives position 51, value 1.235 and bar 49, while
// the inverted one gives position 49, value 1.265 and bar 49.
TEST_F(Sliders, MappingTable) {
    struct Case {
        u8 inverted;
        s32 amount;
        bool relative;
        s32 position; // after the move
        float value;
        int bar_pos;
    };
    for (const Case& c : std::vector<Case>{
             {0, 100, false, 0, 2.0f, 100},
             {0, 0, false, 100, 0.5f, 0},
             {0, 500, false, 0, 2.0f, 100},    // beyond the end stops there
             {0, -7, false, 100, 0.5f, 0},
             {1, 100, false, 100, 0.5f, 100},
             {1, 0, false, 0, 2.0f, 0},
             {0, 1, true, 51, 2.0f - 51 * 0.015f, 49},  // from 50: the value falls a step
             {1, 1, true, 49, 2.0f - 49 * 0.015f, 49},  // inverted: it rises
             {0, 1000, true, 100, 0.5f, 0},
             {1, 1000, true, 0, 2.0f, 0},
         }) {
        // Attaching again for each row puts the position back to 50, which the relative rows count
        // from. The minimum starts at 0 and is raised to 0.5 afterwards, so the step must be
        // worked out anew from the new limit.
        ASSERT_TRUE(slider_attach(bar, 2, 100, 2, 0, 50, XVT_SBAR_CONTROL, c.inverted));
        slider_set_min(bar, 0.5f);
        slider_move(c.amount, c.relative, bar, true);
        value_slider* s = slider_of(bar);
        EXPECT_EQ(s->position, c.position) << c.amount;
        EXPECT_NEAR(s->value, c.value, 1e-5) << c.amount;
        EXPECT_EQ(xvt_sbar_get_pos(bar, XVT_SBAR_CONTROL), c.bar_pos) << c.amount;
        char want[64];
        // The field has to match to the sixth decimal, which is stricter than the 1e-5 allowed for
        // the value above.
        std::snprintf(want, sizeof want, "%f", (double)c.value);
        EXPECT_EQ(field(), want);
    }
}

// Two separate ways to keep the field untouched: an edit id of -1, and a false last argument to
// slider_move. The value still changes: 10 steps over 0 to 10 make a step of 1, so moving to 3
// gives 3.0.
TEST_F(Sliders, WithoutAFieldOrShowNothingIsWritten) {
    ASSERT_TRUE(slider_attach(bar, -1, 10, 10, 0, 0, XVT_SBAR_CONTROL, 0));
    slider_move(3, false, bar, true);
    EXPECT_EQ(field(), "value");
    EXPECT_NEAR(slider_of(bar)->value, 3.0f, 1e-6);
    // With a real field id in place, only the false flag of the next move can be what holds the
    // text back.
    slider_of(bar)->edit_id = 2;
    slider_move(4, false, bar, false);
    EXPECT_EQ(field(), "value");
}

TEST_F(Sliders, ValueToPositionTruncatesAndRoundTrips) {
    ASSERT_TRUE(slider_attach(bar, 2, 100, 2, 0, 0, XVT_SBAR_CONTROL, 0));
    slider_set_min(bar, 0.5f);
    EXPECT_EQ(slider_value_to_pos(bar, 0.5f), 0);
    EXPECT_EQ(slider_value_to_pos(bar, 2.0f), 100);
    EXPECT_EQ(slider_value_to_pos(bar, 0.5f + 0.015f * 10.5f), 10);  // between steps: the lower
    // 1.25 lies 50 steps above 0.5, but float rounding may land just under that and truncate to
    // 49. The check below therefore allows a whole step of 0.015.
    s32 b = slider_value_to_pos(bar, 1.25f);
    slider_set_pos(bar, b);
    slider_move(b, false, bar, true);
    EXPECT_NEAR(slider_of(bar)->value, 1.25f, 0.015f + 1e-6);
}

// A refusal has two forms: a failed attach leaves no slider on the bar, and a failed change of
// steps leaves the old count of 10. An accepted change must also reach the scroll bar's own range.
TEST_F(Sliders, FewerThanOneStepIsRefused) {
    EXPECT_FALSE(slider_attach(bar, 2, 0, 2, 0, 0, XVT_SBAR_CONTROL, 0));
    EXPECT_EQ(slider_of(bar), nullptr);
    ASSERT_TRUE(slider_attach(bar, 2, 10, 2, 0, 0, XVT_SBAR_CONTROL, 0));
    EXPECT_FALSE(slider_set_steps(bar, 0));
    EXPECT_EQ(slider_of(bar)->steps, 10);
    EXPECT_TRUE(slider_set_steps(bar, 20));
    int lo = -1, hi = -1;
    xvt_sbar_get_range(bar, XVT_SBAR_CONTROL, &lo, &hi);
    EXPECT_EQ(hi, 20);
}

// A limit equal to the current value is accepted, and one float step past it is refused. nextafter
// gives that nearest neighbour, so the rows pin the comparison exactly at the boundary.
TEST_F(Sliders, LimitTable) {
    ASSERT_TRUE(slider_attach(bar, 2, 100, 2, 0, 0, XVT_SBAR_CONTROL, 0));
    slider_move(50, false, bar, false);  // value 1.0
    const float v = slider_of(bar)->value;
    struct Case {
        bool is_max;
        float limit;
        bool rejected;
    };
    for (const Case& c : std::vector<Case>{{true, v, false},
                                           {true, std::nextafter(v, 0.0f), true},
                                           {true, 5.0f, false},
                                           {false, v, false},
                                           {false, std::nextafter(v, 9.0f), true},
                                           {false, -1.0f, false}}) {
        xvt_responder_clear();
        // The rows share one slider and accepted limits stay in it, so the maximum is 1.0 after
        // the first row and 5.0 after the third. The copy is taken per row to compare a refusal
        // with the limits of that moment.
        value_slider before = *slider_of(bar);
        EXPECT_EQ(slider_check_limit(bar, edit, "Limit", c.is_max, c.limit), c.rejected) << c.limit;
        if (c.rejected) {
            EXPECT_TRUE(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"));
            EXPECT_EQ(slider_of(bar)->max, before.max);
            EXPECT_EQ(slider_of(bar)->min, before.min);
        } else {
            EXPECT_EQ(c.is_max ? slider_of(bar)->max : slider_of(bar)->min, c.limit);
            EXPECT_EQ(slider_of(bar)->value, v) << "a limit does not move the slider";
        }
    }
}

using Progress = AppTest;

// The first argument opens the window, the second closes it, and the three numbers after the text
// are maximum, minimum and current value. 3 of 0 to 4 gives 75%, and 100 of 50 to 150 gives 50%.
TEST_F(Progress, ShowsThePercentageOfTheRange) {
    progress_window(1, 0, "loading", 4, 0, 3, 100, 0);
    xvt_win w = progress_window_get();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text_of(w, 1), "75%");
    EXPECT_EQ(text_of(w, 2), "loading");
    // The fraction runs from min to max.
    progress_window(0, 0, "half", 150, 50, 100, 100, 0);
    EXPECT_EQ(text_of(w, 1), "50%");
    // The same percentage again draws nothing new.
    progress_window(0, 0, "other", 150, 50, 100.4f, 100, 0);
    // 100.4 is 50.4%, which shows as the same 50%, so the new text is not drawn either and "half"
    // remains.
    EXPECT_EQ(text_of(w, 2), "half");
    progress_window(0, 1, nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ(progress_window_get(), nullptr);

    // A new window draws its first percentage even when it equals the last.
    progress_window(1, 0, "again", 150, 50, 100, 100, 0);
    EXPECT_EQ(text_of(progress_window_get(), 2), "again");
    progress_window(0, 0, "zero", 4, 0, 0, 100, 0);
    EXPECT_EQ(text_of(progress_window_get(), 1), " 0%");
    progress_window(0, 1, nullptr, 0, 0, 0, 0, 0);
}

// Opening while a window is up keeps the same window and its text. While suppressed, opening does
// nothing, and an update that finds no window reports an error instead of opening one.
TEST_F(Progress, OneWindowAtATimeAndNoneWhileSuppressed) {
    progress_window(1, 0, "first", 10, 0, 1, 100, 0);
    xvt_win w = progress_window_get();
    progress_window(1, 0, "second", 10, 0, 2, 100, 0);
    EXPECT_EQ(progress_window_get(), w);
    EXPECT_EQ(text_of(w, 2), "first") << "opening again neither opens nor resets";
    progress_window(0, 1, nullptr, 0, 0, 0, 0, 0);

    progress_set_suppressed(1);
    progress_window(1, 0, "hidden", 10, 0, 1, 100, 0);
    EXPECT_EQ(progress_window_get(), nullptr);
    progress_set_suppressed(0);
    progress_window(0, 0, "no window", 10, 0, 1, 100, 0);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "failed to open progress window\n"));
}

// Maximum and minimum are equal here, so the fraction would be 0 divided by 0. The window must
// show zero percent, padded to two digits.
TEST_F(Progress, ARangeOfNothingIsZero) {
    progress_window(1, 0, "flat", 5, 5, 5, 100, 0);
    EXPECT_EQ(text_of(progress_window_get(), 1), " 0%");
    progress_window(0, 1, nullptr, 0, 0, 0, 0, 0);
}

using Confirm = AppTest;

TEST_F(Confirm, ButtonsAnswerAndTheCloseBoxLeavesTheAnswer) {
    for (long button = 1; button <= 4; ++button) {
        xvt_responder_clear();
        // The press is queued before the dialog opens, because the answer is already read on the
        // line after the call.
        xvt_responder_push_control(button);
        s32 answer = 0;
        confirm_dialog_open("Yes", "Yes to all", "No", "Cancel", "Delete box1?", &answer);
        EXPECT_EQ(answer, button);
        const xvt_resp_record* r = xvt_responder_record(0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, XVT_RESP_DIALOG);
        EXPECT_STREQ(r->text, "Confirm");
        EXPECT_NE(std::string(r->detail).find("Delete box1?"), std::string::npos);
    }
    xvt_responder_clear();
    xvt_responder_push_cancel();
    // 77 is no button's number, so finding it afterwards shows that cancelling wrote nothing to
    // the answer.
    s32 answer = 77;
    confirm_dialog_open("Yes", "Yes to all", "No", "Skip", "Delete light1?", &answer);
    EXPECT_EQ(answer, 77);
}

// Fixture that opens the Rename window through its tool window descriptor and handler. The tests
// use control 1 as the label, 2 as the name field, 3 as OK and 4 as Cancel.
class Rename : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        tool_windows_init();
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_RENAME), rename_eh));
        pump();
        win = tool_window_get(TW_RENAME)->window;
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override {
        // The window is read from the descriptor again, since a test may already have closed the
        // one kept in win.
        xvt_win_destroy(tool_window_get(TW_RENAME)->window);
        AppTest::TearDown();
    }
    void type(const char* name) { xvt_win_set_title(xvt_win_get_ctl(win, 2), name); }
    xvt_win win = nullptr;
};

// The dialog follows the entity added last: the light fills both field and label, then the Vpoint
// added to the same selection replaces the name but not the label.
TEST_F(Rename, OpensEmptyAndFollowsThePrimarySelection) {
    EXPECT_EQ(text_of(win, 2), " ");
    rename_dialog_update();
    char title[80];
    xvt_win_get_title(win, title, sizeof title);
    EXPECT_STREQ(title, "rename - Nothing Selected");

    entity_rec* l = make(KIND_LIGHT, "light1");
    selection_add(l);
    rename_dialog_update();
    EXPECT_EQ(text_of(win, 2), "light1");
    EXPECT_EQ(text_of(win, 1), "Light Name");
    entity_rec* v = make(KIND_VPOINT, "view1");
    selection_add(v);
    rename_dialog_update();
    EXPECT_EQ(text_of(win, 1), "Light Name") << "a Vpoint keeps the last label";
    EXPECT_EQ(text_of(win, 2), "view1");
}

// The rows run in order on one entity. The refused names come first, so "box1" is tried while it
// is still the entity's own name and must not count as a duplicate. A null warning means that the
// row does not check the wording.
TEST_F(Rename, ApplyTable) {
    make(KIND_OBJECT, "box2");
    entity_rec* e = make(KIND_OBJECT, "box1");
    selection_add(e);
    struct Case {
        std::string typed;
        bool ok;
        const char* warning;
    };
    for (const Case& c : std::vector<Case>{
             {"box 9", false, "The name 'box 9', is invalid. Please try again"},
             {std::string(40, 'n'), false, nullptr},
             {"box2", false, "The name 'box2', already exists. Please try again"},
             {"box1", true, nullptr},
             {"crate", true, nullptr},
         }) {
        xvt_responder_clear();
        // Cleared for each row so that the flag seen afterwards was set by this apply, even when
        // the name typed equals the present one.
        e->modified = 0;
        type(c.typed.c_str());
        EXPECT_EQ(rename_dialog_apply(), c.ok) << c.typed;
        if (c.warning != nullptr) {
            EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.warning));
        }
        if (c.ok) {
            EXPECT_EQ(std::string(e->name), c.typed);
            EXPECT_TRUE(e->modified);
        }
    }
}

// The same press on control 3 is sent twice. With a space in the name the window stays open, and
// with a valid name the entity is renamed and the window closes.
TEST_F(Rename, OkClosesOnlyOnSuccessAndTabSkipsTheLabel) {
    entity_rec* e = make(KIND_OBJECT, "box1");
    selection_add(e);
    type("bad name");
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = 3;
    rename_eh(win, &ev);
    EXPECT_TRUE(tool_window_get(TW_RENAME)->open);
    // Tab from Cancel wraps to the field, past the label.
    ASSERT_TRUE(focus_on(xvt_win_get_ctl(win, 4)));
    dialog_key_navigate(9, tool_window_get(TW_RENAME));
    pump();
    long after_tab = xvt_ctl_get_id(xvt_win_get_focus_in(win));
    EXPECT_EQ(after_tab, 2);
    type("crate");
    rename_eh(win, &ev);
    pump();
    EXPECT_FALSE(tool_window_get(TW_RENAME)->open);
    EXPECT_STREQ(e->name, "crate");
}

}  // namespace

#include "ui/kelabout.h"

namespace {

using SmallWindows = AppTest;

TEST_F(SmallWindows, AboutShowsTheVersionAndItsPicture) {
    tool_windows_init();
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_ABOUT), about_kelmora_eh));
    pump();
    xvt_win w = tool_window_get(TW_ABOUT)->window;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(xvt_win_get_type(xvt_win_get_ctl(w, 5)), XVT_W_TOGGLE);
    EXPECT_EQ(text_of(w, 2), "Version 3.9");
    // Nothing recorded means that opening the window raised no dialog.
    EXPECT_EQ(xvt_responder_record_count(), 0);
    xvt_event ev{};
    ev.type = XVT_E_CLOSE;
    about_kelmora_eh(w, &ev);
    pump();
    EXPECT_FALSE(tool_window_get(TW_ABOUT)->open);
}

// The handler is called directly with presses on 4, 9 and 3, and after each one all ten controls
// are looked at, so a mark left over from the previous choice is caught.
TEST_F(SmallWindows, VideoModeKeepsOneOfTenChecked) {
    xvt_win w = xvt_win_create_res(116, xvt_app_get_task_win(), video_mode_eh, nullptr);
    ASSERT_NE(w, nullptr);
    for (long id : {4L, 9L, 3L}) {
        xvt_event ev{};
        ev.type = XVT_E_CONTROL;
        ev.v.ctl.id = id;
        video_mode_eh(w, &ev);
        for (long k = 1; k <= 10; ++k)
            EXPECT_EQ(xvt_ctl_is_checked(xvt_win_get_ctl(w, k)), k == id) << id << " " << k;
    }
    xvt_win_destroy(w);
}

}  // namespace
