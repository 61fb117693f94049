/* Windows from definitions, their controls and real input: what reaches the
 * handler, and that controls stay passive. */
#include "xvtharness.h"

#include "xvt/xvtctl.h"
#include "xvt/xvtcust.h"
#include "xvt/xvtmenu.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cstring>
#include <string>

namespace {

using XvtWin = XvtTest;

// Reads the same window from two sides: the create handler records what it can see while the
// window is being built, and afterwards the finished window is compared, control by control, with
// the definition's table.
TEST_F(XvtWin, WindowOpensWithItsControlsInDefinitionOrderAndFlags) {
    // What the handler can see while its create event runs.
    int controls_at_create = -1;
    // Both start values are the opposite of what is expected (-1 against 13, true against false),
    // so the checks below fail if the create event never reaches the handler.
    bool visible_at_create = true;
    g_react = [&](xvt_win w, xvt_event* ev) {
        if (ev->type != XVT_E_CREATE) return;
        std::vector<xvt_win> kids;
        xvtrec_children(w, kids);
        controls_at_create = static_cast<int>(kids.size());
        visible_at_create = xvtrec_widget(w)->isVisible();
    };
    xvt_win w = open_main();
    ASSERT_NE(w, nullptr) << xvtres_last_error();
    EXPECT_EQ(controls_at_create, 13);
    EXPECT_FALSE(visible_at_create);
    EXPECT_TRUE(xvtrec_widget(w)->isVisible());
    EXPECT_EQ(events_of(w, XVT_E_CREATE).size(), 1u);
    EXPECT_EQ(xvt_win_get_type(w), XVT_W_DOC);
    EXPECT_EQ(xvt_win_get_parent(w), task);

    // The rows stand in the definition's order, not in the order of their ids: button 13 comes
    // between group 8 and list 9. The loop matches them by position with what xvtrec_children
    // returns, so a new control in the definition has to be entered here at the same place, and
    // the count of 13 above has to change with it.
    struct Row {
        long id;
        int type;
        const char* text;
        bool enabled;
        bool visible;
        bool checked;
    } const rows[] = {
        {1, XVT_W_BUTTON, "Press", true, true, false},
        {2, XVT_W_CHECK, "Auto Update", true, true, true},
        {3, XVT_W_RADIO, "World", true, true, true},
        {4, XVT_W_RADIO, "Local", true, true, false},
        {5, XVT_W_RADIO, "Viewpoint", true, true, false},
        {6, XVT_W_EDIT, "step", true, true, false},
        {7, XVT_W_TEXT, "Label", true, true, false},
        {8, XVT_W_GROUP, "Frame", true, true, false},
        {13, XVT_W_BUTTON, "Inside", true, true, false},
        {9, XVT_W_LIST, "", true, true, false},
        {10, XVT_W_VSCROLL, "", true, true, false},
        {11, XVT_W_HSCROLL, "", true, true, false},
        {12, XVT_W_BUTTON, "Hidden", false, false, false},
    };
    std::vector<xvt_win> kids;
    xvtrec_children(w, kids);
    // This has to stop the test on a mismatch, because the loop indexes kids with the row number
    // and a shorter list would be read past its end.
    ASSERT_EQ(kids.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("control " + std::to_string(rows[i].id));
        xvt_win c = kids[i];
        EXPECT_EQ(xvt_ctl_get_id(c), rows[i].id);
        // The id and the handle have to agree in both directions: the control found by position
        // reports the id, and looking the id up in the window gives back that same handle.
        EXPECT_EQ(xvt_win_get_ctl(w, rows[i].id), c);
        EXPECT_EQ(xvt_win_get_type(c), rows[i].type);
        EXPECT_EQ(xvt_win_get_parent(c), w);
        char buf[64];
        ASSERT_NE(xvt_win_get_title(c, buf, sizeof buf), nullptr);
        EXPECT_STREQ(buf, rows[i].text);
        QWidget* wid = xvtrec_widget(c);
        EXPECT_EQ(wid->isEnabled(), rows[i].enabled);
        EXPECT_EQ(wid->isVisible(), rows[i].visible);
        EXPECT_EQ(xvt_ctl_is_checked(c), rows[i].checked);
    }
    EXPECT_EQ(xvt_win_get_ctl(w, 77), nullptr);
    // The mask drops the vertical alignment bits, so the comparison depends on the horizontal
    // setting alone.
    EXPECT_EQ(static_cast<QLabel*>(widget_of(w, 7))->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(static_cast<QLineEdit*>(widget_of(w, 6))->maxLength(), 8);

    // The client area has the definition's size.
    xvt_rect r;
    ASSERT_TRUE(xvt_win_get_client_rect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
}

// Creation has to fail as a whole. The return value is null, no create event has reached the
// handler, and the registry's count is back at its starting figure. The log is cleared first so
// that events from the fixture's own set-up are not counted.
TEST_F(XvtWin, WindowsThatCannotBeMadeGiveNull) {
    g_log.clear();
    struct Case {
        const char* id;
        long res;
        bool parent_is_task;
    } const cases[] = {
        {"missing definition", 4242, true}, {"definition names another id", 903, true},
        {"broken definition", 906, true},   {"dialog definition", 902, true},
        {"menu bar missing", 908, true},    {"panel under the task window", 901, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(xvt_win_create_res(c.res, task, logging_eh, nullptr), nullptr);
    }
    // Definition 900 is a good one, as other tests open it, so these two failures come from the
    // missing handler and the missing parent alone.
    EXPECT_EQ(xvt_win_create_res(900, task, nullptr, nullptr), nullptr);
    EXPECT_EQ(xvt_win_create_res(900, nullptr, logging_eh, nullptr), nullptr);
    // Only the task and screen windows remain: nothing half-built is left.
    EXPECT_EQ(xvtrec_count(), 2);
    for (const Logged& l : g_log)
        EXPECT_NE(l.ev.type, XVT_E_CREATE);
}

// Two ways for a window to start out hidden: the definition says so, or the handler hides it while
// create runs. The reaction is installed after the first window has been made, so it acts on the
// second one alone.
TEST_F(XvtWin, InvisibleDefinitionStaysHiddenUntilShown) {
    xvt_win w = xvt_win_create_res(907, task, logging_eh, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(xvtrec_widget(w)->isVisible());
    EXPECT_TRUE(xvt_win_show(w, true));
    EXPECT_TRUE(xvtrec_widget(w)->isVisible());

    // A handler that hides its window during create keeps it hidden.
    g_react = [](xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_CREATE) xvt_win_show(win, false);
    };
    xvt_win hidden = xvt_win_create_res(900, task, logging_eh, nullptr);
    ASSERT_NE(hidden, nullptr);
    // Creation finishes after the handler returns and would normally make the window visible. This
    // fails if that last step overrides the handler's own choice.
    EXPECT_FALSE(xvtrec_widget(hidden)->isVisible());
}

// The handle dies inside the create call, so the caller must get null and not a handle to a window
// that is already gone. Exactly two events are logged, which also shows that the window's controls
// send no create or destroy events of their own to this handler.
TEST_F(XvtWin, HandlerDestroyingDuringCreateGivesNull) {
    g_log.clear();
    g_react = [](xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_CREATE) xvt_win_destroy(win);
    };
    EXPECT_EQ(xvt_win_create_res(900, task, logging_eh, nullptr), nullptr);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].ev.type, XVT_E_CREATE);
    EXPECT_EQ(g_log[1].ev.type, XVT_E_DESTROY);
    EXPECT_EQ(xvtrec_count(), 2);
}

TEST_F(XvtWin, PanelLiesInsideItsWindow) {
    xvt_win w = open_main();
    xvt_win panel = xvt_win_create_res(901, w, logging_eh, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(xvt_win_get_type(panel), XVT_W_CHILD);
    EXPECT_EQ(xvt_win_get_parent(panel), w);
    EXPECT_EQ(xvtrec_widget(panel)->parentWidget(), client_of(w));
    EXPECT_TRUE(xvtrec_widget(panel)->isVisible());
    // Moving the panel places it in its window's client co-ordinates.
    xvt_rect r{30, 40, 90, 160};
    // The fields of xvt_rect run top, left, bottom, right. {30, 40, 90, 160} therefore means left
    // 40, top 30, width 120 and height 60, and the four checks below read it back in that sense.
    ASSERT_TRUE(xvt_win_move(panel, &r));
    xvt_rect outer;
    ASSERT_TRUE(xvt_win_get_outer_rect(panel, &outer));
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right, 160);
    EXPECT_EQ(outer.bottom, 90);
    // A panel's button reports to the panel's handler.
    click_at(widget_of(panel, 1), QPoint(5, 5));
    // The panel and its window share logging_eh, so only the window handle recorded with an event
    // tells them apart. One event for the panel and none for w shows that the click was not passed
    // up to the parent.
    ASSERT_EQ(events_of(panel, XVT_E_CONTROL).size(), 1u);
    EXPECT_TRUE(events_of(w, XVT_E_CONTROL).empty());
}

// A click on a check box is a request. The control reports it with its state unchanged, and the
// mark moves only if the handler sets it. The four cases cross the starting state with a handler
// that does nothing or toggles.
TEST_F(XvtWin, CheckBoxClickIsReportedAndChangesNothingByItself) {
    struct Case {
        const char* id;
        bool handler_toggles;
        bool initially;
        bool after;
    } const cases[] = {
        {"checked, handler does nothing", false, true, true},
        {"unchecked, handler does nothing", false, false, false},
        {"unchecked, handler toggles", true, false, true},
        {"checked, handler toggles", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        g_react = nullptr;
        xvt_win w = open_main();
        xvt_win box = xvt_win_get_ctl(w, 2);
        ASSERT_TRUE(xvt_ctl_set_checked(box, c.initially));
        EXPECT_TRUE(events_of(w, XVT_E_CONTROL).empty()) << "setting a check box reports nothing";
        // Starts as the opposite of the expected value, so the check further down also fails when
        // the handler was never called.
        bool state_seen_by_handler = !c.initially;
        g_react = [&](xvt_win, xvt_event* ev) {
            if (ev->type != XVT_E_CONTROL) return;
            state_seen_by_handler = xvt_ctl_is_checked(ev->v.ctl.ci.win);
            if (c.handler_toggles) xvt_ctl_set_checked(ev->v.ctl.ci.win, !state_seen_by_handler);
        };
        QWidget* wid = xvtrec_widget(box);
        // Qt accepts a click on a check box only over its mark and label, so the point is taken 6
        // pixels from the left edge at half height and not at the centre of the widget, which may
        // lie to the right of a short label.
        click_at(wid, QPoint(6, wid->height() / 2));
        std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
        ASSERT_EQ(ctl.size(), 1u);
        EXPECT_EQ(ctl[0].v.ctl.id, 2);
        EXPECT_EQ(ctl[0].v.ctl.ci.type, XVT_W_CHECK);
        EXPECT_EQ(ctl[0].v.ctl.ci.win, box);
        EXPECT_EQ(state_seen_by_handler, c.initially) << "the click must not have toggled it";
        EXPECT_EQ(xvt_ctl_is_checked(box), c.after);
        // The reaction holds references to c and state_seen_by_handler, which end with this pass
        // of the loop. It is removed before the window is destroyed, so neither the destroy event
        // nor the next window reaches it.
        g_react = nullptr;
        xvt_win_destroy(w);
    }
}

TEST_F(XvtWin, SpaceOnAFocusedCheckBoxIsAClickToo) {
    xvt_win w = open_main();
    xvt_win box = xvt_win_get_ctl(w, 2);
    QWidget* wid = xvtrec_widget(box);
    key(wid, Qt::Key_Space, " ");
    ASSERT_EQ(events_of(w, XVT_E_CONTROL).size(), 1u);
    // The definition starts this box checked. Still checked after the space key means that the key
    // reported a click without toggling, just as the mouse does.
    EXPECT_TRUE(xvt_ctl_is_checked(box));
}

// The definition starts with radio 3 checked. A click on radio 4 is reported, but the check stays
// on 3, because Qt's own exclusive switching must not take effect. Moving the check is left to
// xvt_ctl_check_radio_button, which is tried next.
TEST_F(XvtWin, RadioButtonsAreCheckedOnlyThroughTheLayer) {
    xvt_win w = open_main();
    xvt_win radios[3] = {xvt_win_get_ctl(w, 3), xvt_win_get_ctl(w, 4), xvt_win_get_ctl(w, 5)};
    QWidget* local = xvtrec_widget(radios[1]);
    click_at(local, QPoint(6, local->height() / 2));
    std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].v.ctl.id, 4);
    EXPECT_EQ(ctl[0].v.ctl.ci.type, XVT_W_RADIO);
    EXPECT_TRUE(xvt_ctl_is_checked(radios[0]));
    EXPECT_FALSE(xvt_ctl_is_checked(radios[1]));

    // Each step picks a radio other than the one currently checked, starting from index 0, so a
    // call that did nothing would fail. The last step returns to index 0, and the mixed group
    // below relies on that.
    struct Step {
        int choose;
        bool expect[3];
    } const steps[] = {
        {1, {false, true, false}}, {2, {false, false, true}}, {0, {true, false, false}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choose);
        ASSERT_TRUE(xvt_ctl_check_radio_button(radios[s.choose], radios, 3));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(xvt_ctl_is_checked(radios[i]), s.expect[i]) << "radio " << i;
    }
    // Only radio buttons can be chosen that way; others in the group are left.
    EXPECT_FALSE(xvt_ctl_check_radio_button(xvt_win_get_ctl(w, 2), radios, 3));
    // The array given as the group holds radio 0 and the check box, both checked at this point.
    // Choosing radio 1 must clear radio 0 and pass over the check box, although it is in the array
    // too.
    xvt_win mixed[2] = {radios[0], xvt_win_get_ctl(w, 2)};
    ASSERT_TRUE(xvt_ctl_check_radio_button(radios[1], mixed, 2));
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(w, 2)));
    EXPECT_FALSE(xvt_ctl_is_checked(radios[0]));
    // The one event is the click at the start of the test. The log is not cleared in between, so a
    // report from one of the calls since then would raise the count.
    EXPECT_TRUE(events_of(w, XVT_E_CONTROL).size() == 1u)
        << "checking through the layer reports nothing";
}

// Qt would use these keys itself, Tab to move the focus and Enter to finish an edit or act on a
// list row. The layer has to catch them first and hand them to the window's handler, whichever
// control they were sent to.
TEST_F(XvtWin, TabAndEnterReachTheHandlerAsCharacters) {
    xvt_win w = open_main();
    struct Case {
        const char* id;
        long ctl; /* 0: the client area itself */
        int key;
        Qt::KeyboardModifiers mods;
        int ch;
        bool shift;
    } const cases[] = {
        {"tab in edit", 6, Qt::Key_Tab, Qt::NoModifier, 9, false},
        {"enter in edit", 6, Qt::Key_Return, Qt::NoModifier, 13, false},
        {"keypad enter in edit", 6, Qt::Key_Enter, Qt::KeypadModifier, 13, false},
        {"shift tab in edit", 6, Qt::Key_Backtab, Qt::ShiftModifier, 9, true},
        {"tab on button", 1, Qt::Key_Tab, Qt::NoModifier, 9, false},
        {"enter on button", 1, Qt::Key_Return, Qt::NoModifier, 13, false},
        {"enter on list", 9, Qt::Key_Return, Qt::NoModifier, 13, false},
        {"tab on check box", 2, Qt::Key_Tab, Qt::NoModifier, 9, false},
        {"enter on the client area", 0, Qt::Key_Return, Qt::NoModifier, 13, false},
    };
    QLineEdit* edit = static_cast<QLineEdit*>(widget_of(w, 6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        QWidget* target = c.ctl != 0 ? widget_of(w, c.ctl) : client_of(w);
        // Back tab is sent with empty text, so the expected character 9 with shift has to be
        // derived from the key code and cannot be copied from the event's text. Both Enter keys
        // are sent with "\r" and give 13.
        key(target, c.key,
            c.key == Qt::Key_Tab       ? "\t"
            : c.key == Qt::Key_Backtab ? ""
                                       : "\r",
            c.mods);
        std::vector<xvt_event> chars = events_of(w, XVT_E_CHAR);
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].v.chr.ch, c.ch);
        EXPECT_EQ(chars[0].v.chr.shift, c.shift);
        // No button pressed itself, no control reported anything.
        EXPECT_TRUE(events_of(w, XVT_E_CONTROL).empty());
        // The edit must not take the key in as text as well. The definition's text is checked
        // after each case, including those aimed at other controls.
        EXPECT_EQ(edit->text(), "step");
    }
}

TEST_F(XvtWin, TabDoesNotMoveTheFocus) {
    xvt_win w = open_main();
    xvt_win edit = xvt_win_get_ctl(w, 6);
    ASSERT_TRUE(xvt_win_set_focus(edit));
    pump();
    // Confirms the starting point. Without it, a focus request that failed would look the same as
    // a Tab that moved nothing.
    ASSERT_EQ(xvt_win_get_focus_in(w), edit);
    key(xvtrec_widget(edit), Qt::Key_Tab, "\t");
    pump();
    EXPECT_EQ(xvt_win_get_focus_in(w), edit);
    // The layer moves the focus when the application says so.
    xvt_win button = xvt_win_get_ctl(w, 1);
    ASSERT_TRUE(xvt_win_set_focus(button));
    pump();
    EXPECT_EQ(xvt_win_get_focus_in(w), button);
}

// Both windows come from the same definition, so their controls share ids but have different
// handles. Comparing handles shows which window an answer belongs to.
TEST_F(XvtWin, EachWindowKeepsItsOwnFocusWhateverIsActive) {
    xvt_win first = open_main();
    xvt_win second = open_main();
    xvt_win edit = xvt_win_get_ctl(first, 6), button = xvt_win_get_ctl(second, 1);
    EXPECT_EQ(xvt_win_get_focus_in(nullptr), nullptr);
    ASSERT_TRUE(xvt_win_set_focus(edit));
    ASSERT_TRUE(xvt_win_set_focus(button));
    pump();
    // Asked of a window, or of any control in it, the answer is that
    // window's focus child, with no wait for the display's activation.
    EXPECT_EQ(xvt_win_get_focus_in(first), edit);
    EXPECT_EQ(xvt_win_get_focus_in(xvt_win_get_ctl(first, 1)), edit);
    EXPECT_EQ(xvt_win_get_focus_in(second), button);
    // Changing the focus child of the first window must leave the second one's alone, even though
    // the second window was the last to be given the focus before this.
    ASSERT_TRUE(xvt_win_set_focus(xvt_win_get_ctl(first, 1)));
    pump();
    EXPECT_EQ(xvt_win_get_focus_in(first), xvt_win_get_ctl(first, 1));
    EXPECT_EQ(xvt_win_get_focus_in(second), button);
}

// The create event runs while the window is still invisible, so the focus request cannot take
// effect on the display yet. The layer has to keep it until the window is shown, and showing must
// not replace it with a default choice such as the first control.
TEST_F(XvtWin, FocusSetDuringCreateHoldsWhenTheWindowAppears) {
    g_react = [](xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_CREATE && xvt_win_get_type(win) == XVT_W_DOC)
            xvt_win_set_focus(xvt_win_get_ctl(win, 6));
    };
    xvt_win w = xvt_win_create_res(900, task, logging_eh, nullptr);
    ASSERT_NE(w, nullptr);
    pump();
    EXPECT_EQ(xvt_win_get_focus_in(w), xvt_win_get_ctl(w, 6));
}

TEST_F(XvtWin, TypingInAnEditFieldKeepsItsLimitAndReportsChanges) {
    xvt_win w = open_main();
    xvt_win edit = xvt_win_get_ctl(w, 6);
    QWidget* wid = xvtrec_widget(edit);
    ASSERT_TRUE(xvt_win_set_title(edit, ""));
    // Qt's letter keys are consecutive, so the offset from 'a' gives the key code: 'c' is Key_A +
    // 2, which is Key_C. Eleven letters are typed into a field limited to eight; the last three
    // are refused and report nothing.
    for (char c : std::string("abcdefghijk"))
        key(wid, Qt::Key_A + (c - 'a'), QString(QChar(c)));
    char buf[32];
    ASSERT_NE(xvt_win_get_title(edit, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "abcdefgh");
    std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
    // Eight events also show that emptying the field through xvt_win_set_title above was silent;
    // otherwise there would be nine.
    ASSERT_EQ(ctl.size(), 8u) << "one change per character that fitted";
    EXPECT_EQ(ctl[0].v.ctl.ci.type, XVT_W_EDIT);
    EXPECT_FALSE(ctl[0].v.ctl.ci.v.edit.focus_change);
    // A text set by the application is cut to the limit and reports nothing.
    ASSERT_TRUE(xvt_win_set_title(edit, "0123456789"));
    ASSERT_NE(xvt_win_get_title(edit, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "01234567");
    EXPECT_EQ(events_of(w, XVT_E_CONTROL).size(), 8u);
    // The reading buffer cuts too, never inside a character.
    ASSERT_TRUE(xvt_win_set_title(edit, "a\xc3\xa9z"));
    // The text is four bytes in UTF-8: a, the two bytes of the accented letter, and z. A buffer of
    // 3 has room for two bytes and the terminator, which would split the letter, so only "a" is
    // returned. A buffer of 4 takes the whole letter and drops the z. With size 0 there is no room
    // even for the terminator, and the result is null.
    ASSERT_NE(xvt_win_get_title(edit, buf, 3), nullptr);
    EXPECT_STREQ(buf, "a");
    ASSERT_NE(xvt_win_get_title(edit, buf, 4), nullptr);
    EXPECT_STREQ(buf, "a\xc3\xa9");
    EXPECT_EQ(xvt_win_get_title(edit, buf, 0), nullptr);
}

// Focus changes of an edit field arrive as control events too. The focus_change flag separates
// them from text changes, and active tells gaining the focus from losing it.
TEST_F(XvtWin, EditFocusChangesAreReported) {
    xvt_win w = open_main();
    xvt_win edit = xvt_win_get_ctl(w, 6);
    xvt_win button = xvt_win_get_ctl(w, 1);
    // Focus events come only to the active window, and another program on
    // the shared display may take the activation: each wait asks again.
    ASSERT_TRUE(pump_until([&] { return xvt_win_set_focus(button) && xvt_win_get_focus() == button; }));
    g_log.clear();
    ASSERT_TRUE(pump_until([&] { return xvt_win_set_focus(edit) && !events_of(w, XVT_E_CONTROL).empty(); }));
    xvt_event in = events_of(w, XVT_E_CONTROL)[0];
    EXPECT_EQ(in.v.ctl.id, 6);
    EXPECT_TRUE(in.v.ctl.ci.v.edit.focus_change);
    EXPECT_TRUE(in.v.ctl.ci.v.edit.active);
    // Drops the reports of gaining the focus, so that the first event found afterwards belongs to
    // the field losing it.
    g_log.clear();
    ASSERT_TRUE(pump_until([&] { return xvt_win_set_focus(button) && !events_of(w, XVT_E_CONTROL).empty(); }));
    xvt_event out = events_of(w, XVT_E_CONTROL)[0];
    EXPECT_TRUE(out.v.ctl.ci.v.edit.focus_change);
    EXPECT_FALSE(out.v.ctl.ci.v.edit.active);
}

TEST_F(XvtWin, PushButtonClickIsReported) {
    xvt_win w = open_main();
    QWidget* b = widget_of(w, 1);
    click_at(b, QPoint(b->width() / 2, b->height() / 2));
    std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].v.ctl.id, 1);
    EXPECT_EQ(ctl[0].v.ctl.ci.type, XVT_W_BUTTON);
    // A disabled button reports nothing.
    xvt_win_enable(xvt_win_get_ctl(w, 1), false);
    // The log is not cleared after the first click, so a count that stays at 1 means the disabled
    // button added nothing.
    click_at(b, QPoint(b->width() / 2, b->height() / 2));
    EXPECT_EQ(events_of(w, XVT_E_CONTROL).size(), 1u);
}

TEST_F(XvtWin, GroupBoxLiesBehindTheControlsInsideIt) {
    xvt_win w = open_main();
    QWidget* inside = widget_of(w, 13);
    // geometry() is in the parent's co-ordinates. The button's parent widget is the client area
    // and not the group box, so the centre can be handed to the client's childAt without
    // conversion.
    QPoint centre = inside->geometry().center();
    EXPECT_EQ(client_of(w)->childAt(centre), inside);
    // With this attribute Qt delivers mouse events over the frame to what lies beneath it, so
    // clicks on the empty part of a group box still reach the client area.
    EXPECT_TRUE(widget_of(w, 8)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

/* Style geometry of a scroll bar's parts, as the bar draws them. */
QRect part_of(QScrollBar* bar, QStyle::SubControl part) {
    // The option is filled by hand because QScrollBar's own initStyleOption is protected. The
    // result depends on the range, page step and slider position at the time of the call, so
    // callers set the bar up first and ask again after the bar has moved.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    // Styles read the direction from this state flag as well as from the orientation field, so the
    // two have to agree.
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// Clicks on the arrows and the trough name the kind of step and carry the current position, but do
// not move the bar. The position changes when the handler sets it, as the last part of the test
// does.
TEST_F(XvtWin, ScrollBarStepsAreReportedAndLeaveThePositionAlone) {
    xvt_win w = open_main();
    xvt_win sbar = xvt_win_get_ctl(w, 10);
    QScrollBar* bar = static_cast<QScrollBar*>(xvtrec_widget(sbar));
    // The colour tool's bars: a negative range with the value at the middle.
    ASSERT_TRUE(xvt_sbar_set_range(sbar, XVT_SBAR_CONTROL, -255, 0));
    ASSERT_TRUE(xvt_sbar_set_proportion(sbar, XVT_SBAR_CONTROL, 16));
    // The range has to be set before the position, because positions are held within the range:
    // under a new bar's 0 to 100, -128 would not be kept. A place near the middle leaves trough on
    // both sides of the thumb for the two page cases.
    ASSERT_TRUE(xvt_sbar_set_pos(sbar, XVT_SBAR_CONTROL, -128));
    int lo = 0, hi = 0;
    ASSERT_TRUE(xvt_sbar_get_range(sbar, XVT_SBAR_CONTROL, &lo, &hi));
    EXPECT_EQ(lo, -255);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(xvt_sbar_get_proportion(sbar, XVT_SBAR_CONTROL), 16);

    struct Case {
        const char* id;
        QStyle::SubControl part;
        int what;
    } const cases[] = {
        {"page down", QStyle::SC_ScrollBarAddPage, XVT_SC_PAGE_DOWN},
        {"page up", QStyle::SC_ScrollBarSubPage, XVT_SC_PAGE_UP},
        {"line down", QStyle::SC_ScrollBarAddLine, XVT_SC_LINE_DOWN},
        {"line up", QStyle::SC_ScrollBarSubLine, XVT_SC_LINE_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        QRect r = part_of(bar, c.part);
        // An empty rectangle would mean that the style draws no such part or has no room for it,
        // and the click at its centre would then test something else.
        ASSERT_FALSE(r.isEmpty());
        click_at(bar, r.center());
        std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
        ASSERT_EQ(ctl.size(), 1u);
        EXPECT_EQ(ctl[0].v.ctl.id, 10);
        EXPECT_EQ(ctl[0].v.ctl.ci.type, XVT_W_VSCROLL);
        EXPECT_EQ(ctl[0].v.ctl.ci.v.sbar.what, c.what);
        EXPECT_EQ(ctl[0].v.ctl.ci.v.sbar.pos, -128);
        EXPECT_EQ(xvt_sbar_get_pos(sbar, XVT_SBAR_CONTROL), -128);
        // Qt keeps the slider's drawn position apart from the value. Checking both shows that the
        // thumb was not left displaced while the reported position stayed at -128. The next case
        // relies on this too, as its part is worked out from the same position.
        EXPECT_EQ(bar->sliderPosition(), -128);
    }

    // The handler moves the bar itself; the layer keeps what it set.
    g_log.clear();
    // The event carries the old position -128, and the handler adds one proportion of 16, which
    // makes -112. That value is set while Qt is still handling the click, so the layer must not
    // put the earlier position back afterwards.
    g_react = [](xvt_win, xvt_event* ev) {
        if (ev->type == XVT_E_CONTROL && ev->v.ctl.ci.v.sbar.what == XVT_SC_PAGE_DOWN)
            xvt_sbar_set_pos(ev->v.ctl.ci.win, XVT_SBAR_CONTROL, ev->v.ctl.ci.v.sbar.pos + 16);
    };
    click_at(bar, part_of(bar, QStyle::SC_ScrollBarAddPage).center());
    EXPECT_EQ(xvt_sbar_get_pos(sbar, XVT_SBAR_CONTROL), -112);
}

// While the thumb is dragged the handler gets one kind of event for the positions passed and
// another for the release. The bar's own position stays at 0 throughout, because this handler
// never sets it.
TEST_F(XvtWin, ScrollBarThumbDragReportsPositionsAndLeavesTheBar) {
    xvt_win w = open_main();
    xvt_win sbar = xvt_win_get_ctl(w, 11);
    QScrollBar* bar = static_cast<QScrollBar*>(xvtrec_widget(sbar));
    ASSERT_TRUE(xvt_sbar_set_range(sbar, XVT_SBAR_CONTROL, 0, 100));
    ASSERT_TRUE(xvt_sbar_set_proportion(sbar, XVT_SBAR_CONTROL, 10));
    ASSERT_TRUE(xvt_sbar_set_pos(sbar, XVT_SBAR_CONTROL, 0));
    QRect thumb = part_of(bar, QStyle::SC_ScrollBarSlider);
    ASSERT_FALSE(thumb.isEmpty());
    QPoint from = thumb.center();
    QPoint to = from + QPoint(60, 0);
    mouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // In a Qt move event no button is the cause, so the button argument is NoButton, while the
    // left button still counts as held. Without the held button the bar would not treat the move
    // as a drag.
    mouse(bar, QEvent::MouseMove, from + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

    std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
    // Two moves and one release give at least three events. The check also makes the later use of
    // back() valid.
    ASSERT_GE(ctl.size(), 3u);
    int last_track = -1;
    // The bound leaves out the last event, which is the release and is checked after the loop.
    // Starting last_track at -1 lets the first report be 0 or more, and each further report must
    // be strictly greater, so repeats of the same position are refused.
    for (size_t i = 0; i + 1 < ctl.size(); ++i) {
        EXPECT_EQ(ctl[i].v.ctl.ci.v.sbar.what, XVT_SC_THUMB_TRACK);
        EXPECT_GT(ctl[i].v.ctl.ci.v.sbar.pos, last_track);
        last_track = ctl[i].v.ctl.ci.v.sbar.pos;
    }
    EXPECT_GT(last_track, 0);
    EXPECT_EQ(ctl.back().v.ctl.ci.v.sbar.what, XVT_SC_THUMB);
    // The release has to repeat the last tracked position, so a handler that ignores tracking and
    // acts on the final event alone ends at the same place.
    EXPECT_EQ(ctl.back().v.ctl.ci.v.sbar.pos, last_track);
    EXPECT_EQ(xvt_sbar_get_pos(sbar, XVT_SBAR_CONTROL), 0);
}

TEST_F(XvtWin, ScrollBarCallsCheckTheirArguments) {
    xvt_win w = open_main();
    xvt_win sbar = xvt_win_get_ctl(w, 10);
    // Four refusals, each with one thing wrong: a lower bound above the upper, a bar selector
    // other than XVT_SBAR_CONTROL, a negative proportion, and a control that is not a scroll bar.
    // The default values read below show that the refused calls left the bar as it was.
    EXPECT_FALSE(xvt_sbar_set_range(sbar, XVT_SBAR_CONTROL, 5, 4));
    EXPECT_FALSE(xvt_sbar_set_range(sbar, 7, 0, 10));
    EXPECT_FALSE(xvt_sbar_set_proportion(sbar, XVT_SBAR_CONTROL, -1));
    EXPECT_FALSE(xvt_sbar_set_pos(xvt_win_get_ctl(w, 1), XVT_SBAR_CONTROL, 3));
    // New bars: range 0..100, position 0, proportion 10.
    int lo = -1, hi = -1;
    ASSERT_TRUE(xvt_sbar_get_range(sbar, XVT_SBAR_CONTROL, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(xvt_sbar_get_proportion(sbar, XVT_SBAR_CONTROL), 10);
    // The position stays in the range.
    ASSERT_TRUE(xvt_sbar_set_pos(sbar, XVT_SBAR_CONTROL, 500));
    EXPECT_EQ(xvt_sbar_get_pos(sbar, XVT_SBAR_CONTROL), 100);
}

TEST_F(XvtWin, ListBoxRowsAndSelection) {
    xvt_win w = open_main();
    xvt_win list = xvt_win_get_ctl(w, 9);
    // Row -1 appends, 0 inserts at the front, and 99 lies beyond the three rows there are by then
    // and appends too. The list grows from box1, cone1 to first, box1, cone1 and then gets last at
    // the end. The blanks around the names are part of the text and must come back unchanged.
    ASSERT_TRUE(xvt_list_add(list, -1, " box1 "));
    ASSERT_TRUE(xvt_list_add(list, -1, " cone1 "));
    ASSERT_TRUE(xvt_list_add(list, 0, " first "));
    ASSERT_TRUE(xvt_list_add(list, 99, " last "));
    EXPECT_EQ(xvt_list_count(list), 4);
    const char* expect[] = {" first ", " box1 ", " cone1 ", " last "};
    char buf[32];
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(xvt_list_get_elt(list, i, buf, sizeof buf), nullptr);
        EXPECT_STREQ(buf, expect[i]);
    }
    EXPECT_EQ(xvt_list_get_elt(list, 4, buf, sizeof buf), nullptr);
    EXPECT_EQ(xvt_list_get_sel_index(list), -1);

    QListWidget* lw = static_cast<QListWidget*>(xvtrec_widget(list));
    QRect row = lw->visualItemRect(lw->item(2));
    // An item view draws its rows in a viewport widget, and visualItemRect answers in the
    // viewport's co-ordinates, so the click has to go there and not to the list widget itself.
    click_at(lw->viewport(), row.center());
    std::vector<xvt_event> ctl = events_of(w, XVT_E_CONTROL);
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].v.ctl.ci.type, XVT_W_LIST);
    EXPECT_EQ(ctl[0].v.ctl.ci.v.list.index, 2);
    EXPECT_EQ(xvt_list_get_sel_index(list), 2);

    ASSERT_TRUE(xvt_list_clear(list));
    EXPECT_EQ(xvt_list_count(list), 0);
    EXPECT_EQ(events_of(w, XVT_E_CONTROL).size(), 1u) << "clearing is not the user's choice";
    // Asking a control that is not a list gives -1, which keeps a wrong handle apart from an empty
    // list's 0.
    EXPECT_EQ(xvt_list_count(xvt_win_get_ctl(w, 1)), -1);
}

// Qt flips a checkable action when it is triggered. The layer has to undo or prevent that, so that
// the check mark changes only through xvt_menu_set_item_checked. Item 1004, which starts checked,
// is the case where this shows.
TEST_F(XvtWin, MenuCommandCarriesItsIdAndLeavesCheckMarks) {
    xvt_win w = open_main();
    struct Case {
        const char* id;
        long item;
    } const cases[] = {
        {"top level item", 1001}, {"submenu item", 1002}, {"checked item", 1004}, {"plain", 1005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        QAction* a = xvtmenu_find_action(w, c.item);
        ASSERT_NE(a, nullptr);
        bool before = a->isChecked();
        a->trigger();
        std::vector<xvt_event> cmd = events_of(w, XVT_E_COMMAND);
        ASSERT_EQ(cmd.size(), 1u);
        EXPECT_EQ(cmd[0].v.cmd.tag, c.item);
        EXPECT_EQ(a->isChecked(), before);
    }
    QAction* toolbar = xvtmenu_find_action(w, 1004);
    EXPECT_TRUE(toolbar->isChecked());
    ASSERT_TRUE(xvt_menu_set_item_checked(w, 1004, false));
    EXPECT_FALSE(toolbar->isChecked());
    ASSERT_TRUE(xvt_menu_set_item_checked(w, 1005, true));
    EXPECT_TRUE(xvtmenu_find_action(w, 1005)->isChecked());

    // Greyed items, access letters, enabling.
    EXPECT_FALSE(xvtmenu_find_action(w, 1003)->isEnabled());
    // Qt marks the access letter with an ampersand in front of it, so here x is the letter.
    EXPECT_EQ(xvtmenu_find_action(w, 1006)->text(), "E&xit");
    ASSERT_TRUE(xvt_menu_set_item_enabled(w, 1003, true));
    EXPECT_TRUE(xvtmenu_find_action(w, 1003)->isEnabled());
    // Two ways to fail: an id that is not in the menu, and a handle that belongs to a control
    // instead of a window with a menu bar.
    EXPECT_FALSE(xvt_menu_set_item_checked(w, 4711, true));
    EXPECT_FALSE(xvt_menu_set_item_enabled(xvt_win_get_ctl(w, 1), 1001, true));

    // The menu bar sits above the client area, in the frame.
    QMenuBar* bar = xvtrec_get(w)->menubar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), xvtrec_widget(w));
    // The client area starts exactly where the menu bar ends, so client co-ordinates begin at 0
    // just below the bar and nothing drawn there is covered by it.
    EXPECT_EQ(client_of(w)->y(), bar->height());
}

TEST_F(XvtWin, TaskWindowKeepsItsMenuBarForCheckMarks) {
    // The item is looked up in the menu of the window passed in, so the task window's own bar
    // needs an item 1005 for this call to succeed.
    ASSERT_TRUE(xvt_menu_set_item_checked(task, 1005, true));
    EXPECT_TRUE(xvtmenu_find_action(task, 1005)->isChecked());
}

TEST_F(XvtWin, MouseOnTheClientAreaReachesTheHandler) {
    xvt_win w = open_main();
    QWidget* client = client_of(w);
    struct Case {
        const char* id;
        QEvent::Type qt;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        int type;
        int xbutton;
        bool shift;
    } const cases[] = {
        {"left down", QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, XVT_E_MOUSE_DOWN,
         XVT_BUTTON_LEFT, false},
        {"right down with shift", QEvent::MouseButtonPress, Qt::RightButton, Qt::ShiftModifier,
         XVT_E_MOUSE_DOWN, XVT_BUTTON_RIGHT, true},
        {"middle up", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoModifier, XVT_E_MOUSE_UP,
         XVT_BUTTON_MIDDLE, false},
        {"move", QEvent::MouseMove, Qt::NoButton, Qt::NoModifier, XVT_E_MOUSE_MOVE, XVT_BUTTON_LEFT,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        // Qt's set of held buttons describes the state after the event: a press includes its own
        // button, a release no longer does. The two co-ordinates differ, so that exchanging h and
        // v would be noticed.
        mouse(client, c.qt, QPoint(250, 200), c.button,
              c.qt == QEvent::MouseButtonPress ? c.button : Qt::NoButton, c.mods);
        std::vector<xvt_event> ev = events_of(w, c.type);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].v.mouse.where.h, 250);
        EXPECT_EQ(ev[0].v.mouse.where.v, 200);
        // A plain move has no button, and the layer then reports XVT_BUTTON_LEFT. A handler
        // therefore cannot tell from this field whether a button is held during a move.
        EXPECT_EQ(ev[0].v.mouse.button, c.xbutton);
        EXPECT_EQ(ev[0].v.mouse.shift, c.shift);
    }
}

// The help event goes to the window's handler and names the control twice: by its id in tag and by
// its handle in obj.
TEST_F(XvtWin, F1AsksForHelpOnTheFocusedControl) {
    xvt_win w = open_main();
    key(widget_of(w, 6), Qt::Key_F1);
    std::vector<xvt_event> help = events_of(w, XVT_E_HELP);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].v.help.tag, 6);
    EXPECT_EQ(help[0].v.help.obj, xvt_win_get_ctl(w, 6));
}

TEST_F(XvtWin, UpdateAndSizeEventsArriveDuringDispatch) {
    xvt_win w = open_main();
    EXPECT_TRUE(pump_until([&] { return !events_of(w, XVT_E_UPDATE).empty(); }));
    g_log.clear();
    // In the order top, left, bottom, right this is 600 - 100 = 500 wide and 350 - 100 = 250 high.
    // Both differ from the definition's 400 by 300, so a size event is due.
    xvt_rect r{100, 100, 350, 600};
    ASSERT_TRUE(xvt_win_move(w, &r));
    ASSERT_TRUE(pump_until([&] { return !events_of(w, XVT_E_SIZE).empty(); }));
    // The last event is taken, because a resize may pass through other sizes before it settles.
    xvt_event size = events_of(w, XVT_E_SIZE).back();
    EXPECT_EQ(size.v.size.width, 500);
    EXPECT_EQ(size.v.size.height, 250);
}

TEST_F(XvtWin, ClosingAWindowGivesCloseThenDestroy) {
    xvt_win w = open_main();
    xvt_win panel = xvt_win_create_res(901, w, logging_eh, nullptr);
    ASSERT_NE(panel, nullptr);
    QWidget* frame = xvtrec_widget(w);

    // A handler that ignores close keeps its window.
    frame->close();
    pump();
    ASSERT_EQ(events_of(w, XVT_E_CLOSE).size(), 1u);
    EXPECT_EQ(xvt_win_get_type(w), XVT_W_DOC);
    EXPECT_TRUE(frame->isVisible());

    // The usual handler destroys on close.
    g_log.clear();
    xvt_rect outer_at_destroy{};
    bool outer_ok = false;
    g_react = [&](xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_CLOSE) xvt_win_destroy(win);
        // The panel uses the same handler and gets its destroy event first, so the test on win
        // keeps the panel's rectangle out of the result.
        if (ev->type == XVT_E_DESTROY && win == w)
            outer_ok = xvt_win_get_outer_rect(win, &outer_at_destroy);
    };
    frame->close();
    pump();
    std::vector<int> order;
    for (const Logged& l : g_log)
        order.push_back(l.ev.type);
    // Exactly three events are expected: close for the window, destroy for the panel, destroy for
    // the window. The controls of both go without events of their own, and closing twice or
    // destroying twice would raise the count.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], XVT_E_CLOSE);
    EXPECT_EQ(g_log[1].win, panel) << "the panel goes before its window";
    EXPECT_EQ(order[1], XVT_E_DESTROY);
    EXPECT_EQ(g_log[2].win, w);
    EXPECT_EQ(order[2], XVT_E_DESTROY);
    EXPECT_TRUE(outer_ok) << "the window still answers during its destroy event";
    EXPECT_GT(outer_at_destroy.right, outer_at_destroy.left);
    EXPECT_EQ(xvt_win_get_type(w), XVT_W_NONE);
    EXPECT_EQ(xvt_win_get_type(panel), XVT_W_NONE);
    EXPECT_EQ(xvtrec_count(), 2);
}

TEST_F(XvtWin, HandlerMayDestroyItsWindowAndDispatchInsideAControlEvent) {
    // As a long operation started from a control does: the window goes,
    // and events are dispatched before the control's own code has returned.
    struct Case {
        const char* id;
        long ctl;
    } const cases[] = {{"push button", 1}, {"scroll bar page", 10}, {"list row", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_react = nullptr;
        xvt_win w = open_main();
        // The list case needs a row to click on. It is added before the reaction is installed.
        xvt_list_add(xvt_win_get_ctl(w, 9), -1, "row");
        g_react = [](xvt_win win, xvt_event* ev) {
            if (ev->type == XVT_E_CONTROL) {
                xvt_win_destroy(win);
                // This runs inside the widget's own mouse handling. If the dispatch deleted the
                // widget here, Qt's code would return into a deleted object, so deletion has to
                // wait until the handlers have finished.
                xvt_app_process_pending_events();
            }
        };
        // A QPointer becomes null when its widget is deleted, which is how the end of the loop can
        // tell whether the deletion has happened. A plain pointer would go on looking valid.
        QPointer<QWidget> target = widget_of(w, c.ctl);
        if (c.ctl == 10) {
            QScrollBar* bar = static_cast<QScrollBar*>(target.data());
            click_at(bar, part_of(bar, QStyle::SC_ScrollBarAddPage).center());
        } else if (c.ctl == 9) {
            QListWidget* lw = static_cast<QListWidget*>(target.data());
            click_at(lw->viewport(), lw->visualItemRect(lw->item(0)).center());
        } else {
            click_at(target, QPoint(target->width() / 2, target->height() / 2));
        }
        // The handle is dead as soon as the click returns, while the widget behind it may live on
        // until the pump below. Callers go by the handle and not by the widget.
        EXPECT_EQ(xvt_win_get_type(w), XVT_W_NONE);
        g_react = nullptr;
        pump();
        EXPECT_TRUE(target.isNull()) << "deleted once no handler runs";
    }
}

// Handles of a destroyed window and of its controls are passed to calls of every kind used here.
// Each has to give its failure value: false, null, -1, 0 or XVT_TIMER_ERROR. The other arguments
// are valid, so the refusal comes from the handle.
TEST_F(XvtWin, StaleHandlesFailQuietly) {
    xvt_win w = open_main();
    xvt_win ctl = xvt_win_get_ctl(w, 1);
    xvt_win sbar = xvt_win_get_ctl(w, 10);
    xvt_win_destroy(w);
    pump();
    xvt_rect r{0, 0, 10, 10};
    xvt_point p{1, 1};
    char buf[8];
    EXPECT_FALSE(xvt_win_set_title(w, "x"));
    EXPECT_EQ(xvt_win_get_title(ctl, buf, sizeof buf), nullptr);
    EXPECT_FALSE(xvt_win_enable(ctl, true));
    EXPECT_FALSE(xvt_win_show(w, true));
    EXPECT_FALSE(xvt_win_raise(w));
    EXPECT_FALSE(xvt_win_restore(w));
    EXPECT_FALSE(xvt_win_set_focus(ctl));
    EXPECT_FALSE(xvt_win_move(w, &r));
    EXPECT_FALSE(xvt_win_get_client_rect(w, &r));
    EXPECT_FALSE(xvt_win_get_outer_rect(ctl, &r));
    EXPECT_FALSE(xvt_win_trans_points(ctl, w, &p, 1));
    EXPECT_FALSE(xvt_win_set_data(w, buf));
    EXPECT_EQ(xvt_win_get_data(w), nullptr);
    EXPECT_EQ(xvt_win_get_parent(ctl), nullptr);
    EXPECT_EQ(xvt_win_get_ctl(w, 1), nullptr);
    EXPECT_EQ(xvt_ctl_get_id(ctl), -1);
    EXPECT_FALSE(xvt_ctl_set_checked(ctl, true));
    EXPECT_FALSE(xvt_sbar_set_pos(sbar, XVT_SBAR_CONTROL, 1));
    EXPECT_EQ(xvt_sbar_get_pos(sbar, XVT_SBAR_CONTROL), 0);
    EXPECT_FALSE(xvt_menu_set_item_checked(w, 1004, true));
    EXPECT_EQ(xvt_timer_create(w, 50), XVT_TIMER_ERROR);
    xvt_win_destroy(w); // a second destroy does nothing
    // The log still holds the first destroy event, so a count of 1 shows that the second call sent
    // none.
    EXPECT_TRUE(events_of(w, XVT_E_DESTROY).size() == 1u);
}

TEST_F(XvtWin, GeometryOfWindowsAndControls) {
    xvt_win w = open_main();
    // A top window placed by its client area lands there on the screen.
    xvt_rect place{120, 80, 420, 480};
    ASSERT_TRUE(xvt_win_move(w, &place));
    pump();
    xvt_point origin{0, 0};
    xvt_win screen = xvt_app_get_screen_win();
    ASSERT_TRUE(xvt_win_trans_points(w, screen, &origin, 1));
    EXPECT_EQ(origin.h, 80);
    EXPECT_EQ(origin.v, 120);
    xvt_rect outer, client;
    ASSERT_TRUE(xvt_win_get_outer_rect(w, &outer));
    ASSERT_TRUE(xvt_win_get_client_rect(w, &client));
    // The outer rectangle holds the client area and the menu bar above it.
    EXPECT_LE(outer.left, 80);
    EXPECT_LE(outer.top, 120 - xvtrec_get(w)->menubar->height());
    EXPECT_GE(outer.right - outer.left, client.right);
    EXPECT_GE(outer.bottom - outer.top, client.bottom + xvtrec_get(w)->menubar->height());

    // A control's corners in its window's co-ordinates.
    xvt_win ctl = xvt_win_get_ctl(w, 7);
    xvt_rect cr;
    ASSERT_TRUE(xvt_win_get_client_rect(ctl, &cr));
    // A point is written with v first and h second, so top goes before left. The control's own
    // corners, 0,0 and 100 wide by 20 high, move by its place at left 10, top 100 and become
    // 10,100 and 110,120.
    xvt_point corners[2] = {{cr.top, cr.left}, {cr.bottom, cr.right}};
    ASSERT_TRUE(xvt_win_trans_points(ctl, w, corners, 2));
    EXPECT_EQ(corners[0].h, 10);
    EXPECT_EQ(corners[0].v, 100);
    EXPECT_EQ(corners[1].h, 110);
    EXPECT_EQ(corners[1].v, 120);
    xvt_rect co;
    ASSERT_TRUE(xvt_win_get_outer_rect(ctl, &co));
    EXPECT_EQ(co.left, 10);
    EXPECT_EQ(co.top, 100);

    // Moving a control.
    xvt_rect moved{5, 6, 25, 66};
    ASSERT_TRUE(xvt_win_move(ctl, &moved));
    ASSERT_TRUE(xvt_win_get_outer_rect(ctl, &co));
    EXPECT_EQ(co.left, 6);
    EXPECT_EQ(co.right, 66);
    // The bottom, 5, lies above the top, 10. Such a rectangle is refused, not turned round.
    xvt_rect bad{10, 10, 5, 20};
    EXPECT_FALSE(xvt_win_move(ctl, &bad));

    // The screen's client rectangle is the usable screen, and it is the
    // screen window that attribute 300 names.
    EXPECT_EQ(reinterpret_cast<xvt_win>(xvt_app_get_attr(XVT_ATTR_SCREEN_WINDOW)), screen);
    xvt_rect sr;
    ASSERT_TRUE(xvt_win_get_client_rect(screen, &sr));
    // The fixed size means that the test has to run on a display whose usable area is exactly 1280
    // by 1024.
    EXPECT_EQ(sr.right - sr.left, 1280);
    EXPECT_EQ(sr.bottom - sr.top, 1024);
    EXPECT_EQ(xvt_win_get_type(screen), XVT_W_SCREEN);
}

/* Tool windows keep their place as the top-left corner of the client area,
 * worked out from the outer and client rectangles alone: a border is half
 * the difference of the widths, and everything else above the client area
 * (title, menu bar, toolbar) counts as caption. That only comes out right
 * when the outer rectangle holds the client area with equal borders left,
 * right and below. */
TEST_F(XvtWin, TheClientOriginFollowsFromTheOuterAndClientRectangles) {
    struct Case {
        const char* id;
        long res;
        bool toolbar;
    } const cases[] = {
        {"without menu bar", 910, false},
        {"with menu bar", 900, false},
        {"with menu bar and toolbar", 911, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_win w = xvt_win_create_res(c.res, task, logging_eh, nullptr);
        ASSERT_NE(w, nullptr);
        // The toolbar has to exist before the client area is measured, because it takes its room
        // from the window and counts as caption in the sums below.
        if (c.toolbar) {
            const char* lines[] = {"Bar", "AUTOSIZE", "PICBUTN=1,1,\"a\""};
            xvt_rect r{0, 0, 28, 100};
            ASSERT_NE(xvt_cust_create(w, XVT_W_TOOLBAR, 99, &r, lines, 3), nullptr);
        }
        xvt_rect client{};
        ASSERT_TRUE(xvt_win_get_client_rect(w, &client));
        // The rectangle is built from the client's present size, so the move changes the place and
        // not the size. The casts are needed because the sums are of type int, and braces do not
        // allow narrowing them to 16 bits.
        xvt_rect place{static_cast<std::int16_t>(210), static_cast<std::int16_t>(160),
                       static_cast<std::int16_t>(210 + client.bottom),
                       static_cast<std::int16_t>(160 + client.right)};
        ASSERT_TRUE(xvt_win_move(w, &place));
        pump();
        xvt_rect outer{};
        ASSERT_TRUE(xvt_win_get_outer_rect(w, &outer));
        ASSERT_TRUE(xvt_win_get_client_rect(w, &client));
        // For example, an outer rectangle of 404 by 326 around a client area of 400 by 300 gives a
        // border of (404 - 400) / 2 = 2 and a caption of 326 - 300 - 4 = 22. With its top at 186,
        // the client area starts at 186 + 22 + 2 = 210.
        int border = ((outer.right - outer.left) - client.right) / 2;
        int caption = (outer.bottom - outer.top) - client.bottom - 2 * border;
        EXPECT_EQ(outer.top + caption + border, 210);
        EXPECT_EQ(outer.left + border, 160);
        // A window without a menu bar may have a caption of 0 where no title is drawn, so there
        // the bound is -1. With a menu bar the caption must be above 0.
        EXPECT_GT(caption, c.res == 910 ? -1 : 0);
        xvt_win_destroy(w);
    }
}

TEST_F(XvtWin, DataTitlesAndStates) {
    xvt_win w = open_main();
    int payload = 7;
    EXPECT_EQ(xvt_win_get_data(w), nullptr);
    ASSERT_TRUE(xvt_win_set_data(w, &payload));
    // The layer hands back the same address it was given, for windows and controls alike.
    EXPECT_EQ(xvt_win_get_data(w), &payload);
    xvt_win sbar = xvt_win_get_ctl(w, 10);
    ASSERT_TRUE(xvt_win_set_data(sbar, &payload));
    EXPECT_EQ(xvt_win_get_data(sbar), &payload);

    struct Case {
        const char* id;
        long ctl; /* 0: the window */
        const char* text;
    } const cases[] = {
        {"window title", 0, "Kelmora - Untitled.kel*"},
        {"button", 1, " Fly Resource"},
        {"static text", 7, "Poly Count: 12"},
        {"group", 8, "Position"},
        {"check box", 2, "Update "},
        {"scroll bar keeps a text", 10, "bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_win target = c.ctl == 0 ? w : xvt_win_get_ctl(w, c.ctl);
        // Blanks at either end must survive, and a control that draws no text, such as the scroll
        // bar, still has to store one and return it.
        ASSERT_TRUE(xvt_win_set_title(target, c.text));
        char buf[64];
        ASSERT_NE(xvt_win_get_title(target, buf, sizeof buf), nullptr);
        EXPECT_STREQ(buf, c.text);
    }
    EXPECT_EQ(xvtrec_widget(w)->windowTitle(), "Kelmora - Untitled.kel*");

    xvt_win hidden = xvt_win_get_ctl(w, 12);
    ASSERT_TRUE(xvt_win_show(hidden, true));
    ASSERT_TRUE(xvt_win_enable(hidden, true));
    EXPECT_TRUE(xvtrec_widget(hidden)->isVisible());
    EXPECT_TRUE(xvtrec_widget(hidden)->isEnabled());
    ASSERT_TRUE(xvt_win_enable(w, false));
    // The control was enabled just before. Qt's isEnabled also takes the parents into account, so
    // disabling the window is enough to make it false.
    EXPECT_FALSE(xvtrec_widget(hidden)->isEnabled()) << "a disabled window disables its controls";

    // Brought back from an icon.
    xvtrec_widget(w)->showMinimized();
    pump();
    ASSERT_TRUE(xvt_win_restore(w));
    EXPECT_FALSE(xvtrec_widget(w)->windowState() & Qt::WindowMinimized);
    // A control has no icon state to come back from, so the call fails on it.
    EXPECT_FALSE(xvt_win_restore(xvt_win_get_ctl(w, 1)));
}

} // namespace
