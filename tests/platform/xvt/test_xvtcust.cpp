/* The custom-control kit: the program's own property lists (the main
 * window's toolbar, toggle buttons and status bar, the Path window's status
 * bar, the Scale window's push buttons), clicks and their notifications,
 * and lists the kit refuses. */
#include "xvtharness.h"

#include "xvt/xvtcust.h"
#include "xvt/xvtpict.h"
#include "xvt/xvtprops.h"

#include <QLabel>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<const char*>;

/* The toolbar template of the main window, all 35 lines. */
const Lines TOOLBAR = {
    "Main Task Toolbar",
    "DEBUG=FALSE",
    "FILL_COLOR=LTGRAY",
    "HORIZONTAL=TRUE",
    "LEFT_OFFSET=0",
    "LEFT_START=6",
    "PLAIN=FALSE",
    "TASK_WIN=FALSE",
    "TEXT_COLOR=BLACK",
    "TOP_OFFSET=3",
    "VERTICAL=FALSE",
    "/* pharse comment */",
    "AUTOSIZE",
    "PICBUTN=10,1,\"Open project\"",
    "PICBUTN=20,2,\"Save project\"",
    "SEPARATOR",
    "PICBUTN=30,3,\"Cut entity\"",
    "PICBUTN=40,4,\"Copy entity\"",
    "PICBUTN=50,5,\"Paste entity\"",
    "PICBUTN=60,6,\"Delete entity\"",
    "SEPARATOR",
    "PICBUTN=170,24,\"Undo to resources last position\"",
    "PICBUTN=180,25,\"Redo to resources next position\"",
    "SEPARATOR",
    "PICBUTN=100,26,\"Deselect all\"",
    "TOGLBUTN=150,27,\"Toggle pick many - pick single mode\"",
    "SEPARATOR",
    "PICBUTN=90,18,\" Find selected\"",
    "PICBUTN=140,17,\"Fetch selected\"",
    "PICBUTN=70,7,\"View all\"",
    "SEPARATOR",
    "TOGLBUTN=110,15,\"Toggle follow on - follow off mode\"",
    "SEPARATOR",
    "PICBUTN=120,19,\"Sensor scale\"",
    "SEPARATOR",
};

/* The main window's edit-mode toggle button lines for picture pic. */
Lines toggle_lines(const char* pic, const char* state) {
    // The picture comes first because a toggle button's first line names it, such as "#104". The
    // list holds only pointers, so pic and state must outlive it; the callers pass literals.
    return {pic,
            "BACK_COLOR=WHITE",
            "DEBUG=FALSE",
            "DESC=\"Toggle Button\"",
            "FILL_COLOR=LTGRAY",
            "FONTFAMILY=\"System\"",
            "FONTSIZE=8",
            "POS=\"AUTO\"",
            "SIZE=\"10x10\"",
            state};
}

// The first line may be empty on a status bar. AUTOSIZED is a switch, written without a value; it
// makes the bar span the window and follow its bottom edge.
const Lines MAIN_STATBAR = {"",
                            "DEBUG=FALSE",
                            "DEFAULT_TEXT=\"None\"",
                            "FIELD_OFFSET=16",
                            "FILL_COLOR=LTGRAY",
                            "FONTSIZE=12",
                            "LEFT_OFFSET=8",
                            "PLAIN=FALSE",
                            "TASK_WIN=FALSE",
                            "TEXT_COLOR=BLACK",
                            "AUTOSIZED"};

// The same settings as the main window's bar but without AUTOSIZED, so this bar keeps the
// rectangle it is created with.
const Lines PATH_STATBAR = {"Path Statbar",    "DEBUG=FALSE",       "DEFAULT_TEXT=\"Status Bar\"",
                            "FIELD_OFFSET=16", "FILL_COLOR=LTGRAY", "FONTSIZE=12",
                            "LEFT_OFFSET=8",   "PLAIN=FALSE",       "TASK_WIN=FALSE",
                            "TEXT_COLOR=BLACK"};

// STATE=PUSH makes a button that springs back, whatever DESC calls it. SCALED fits the picture to
// the rectangle instead of growing the button round the picture.
const Lines SCALE_PUSH = {"#13",
                          "BACK_COLOR=WHITE",
                          "DEBUG=FALSE",
                          "DESC=\"Toggle Button\"",
                          "FILL_COLOR=LTGRAY",
                          "FONTFAMILY=\"System\"",
                          "FONTSIZE=12",
                          "POS=\"AUTO\"",
                          "SIZE=\"AUTO\"",
                          "STATE=PUSH",
                          "SCALED"};

/* A rectangle given as the program gives them: left, top, right, bottom. */
xvt_rect ltrb(int l, int t, int r, int b) {
    // xvt_rect stores top before left and bottom before right, so ltrb(-19, 0, 409, 28) becomes
    // {0, -19, 28, 409}. The casts are needed because braces do not accept an int for a 16-bit
    // member.
    return xvt_rect{static_cast<std::int16_t>(t), static_cast<std::int16_t>(l),
                    static_cast<std::int16_t>(b), static_cast<std::int16_t>(r)};
}

// A refusal is reported with the kit's own reason but does not stop the test. The caller still
// gets the null and must assert where it goes on to use the control.
xvt_win make(xvt_win parent, int type, long id, xvt_rect r, const Lines& lines) {
    xvt_win c = xvt_cust_create(parent, type, id, &r, lines.data(), static_cast<int>(lines.size()));
    EXPECT_NE(c, nullptr) << xvtcust_last_error();
    return c;
}

QPoint centre(QWidget* w) {
    return QPoint(w->width() / 2, w->height() / 2);
}

/* Control events of window w since the log was cleared. */
std::vector<xvt_event> controls(xvt_win w) {
    return events_of(w, XVT_E_CONTROL);
}

class XvtCust : public XvtTest {
  protected:
    // The kit's settings, such as the design metrics, outlast a single control. Resetting before
    // and after each test keeps one test's metrics from changing the button sizes another expects.
    void SetUp() override {
        XvtTest::SetUp();
        xvtcust_reset();
    }
    void TearDown() override {
        xvtcust_reset();
        XvtTest::TearDown();
    }
    /* The window shaped like the main window (client 428 x 290). */
    xvt_win open_kit() {
        // Besides the kit controls made by the tests, this window already has a push button with
        // id 11. The tests use it as a control of the wrong kind and as a taken id.
        xvt_win w = xvt_win_create_res(911, task, logging_eh, nullptr);
        EXPECT_NE(w, nullptr) << xvtres_last_error();
        pump();
        return w;
    }
};

TEST_F(XvtCust, TheProgramsPicturesAndCursorsAreFoundById) {
    std::vector<long> pictures;
    for (long id = 1; id <= 28; ++id)
        pictures.push_back(id);
    for (long id = 101; id <= 104; ++id)
        pictures.push_back(id);
    for (long id : pictures) {
        SCOPED_TRACE("picture " + std::to_string(id));
        QImage img = xvtpict_picture(id);
        ASSERT_FALSE(img.isNull());
        // These two are not held to 16 x 16. Picture 22 serves further down as the large picture
        // that has to be scaled to a button.
        if (id != 22 && id != 28) {
            EXPECT_EQ(img.size(), QSize(16, 16));
        }
    }
    // The ids go in steps of ten, which makes 15 cursors from 1010 to 1150.
    for (long id = 1010; id <= 1150; id += 10) {
        SCOPED_TRACE("cursor " + std::to_string(id));
        QCursor c;
        ASSERT_TRUE(xvtpict_cursor(id, &c));
        EXPECT_EQ(c.hotSpot(), QPoint(0, 0));
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32));
    }
    EXPECT_TRUE(xvtpict_picture(999).isNull());
    QCursor c;
    EXPECT_FALSE(xvtpict_cursor(999, &c));
}

TEST_F(XvtCust, TheToolbarTemplateReportsTheIdOfEachButtonClicked) {
    xvt_win w = open_kit();
    xvt_rect client_before{};
    xvt_win_get_client_rect(w, &client_before);
    // The rectangle runs from -19 to 409, but with AUTOSIZE the bar takes the window's width. The
    // checks below look for that width and not for 428 pixels starting at -19.
    xvt_win tb = make(w, XVT_W_TOOLBAR, 7, ltrb(-19, 0, 409, 28), TOOLBAR);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(xvt_win_get_ctl(w, 7), tb);
    EXPECT_EQ(xvt_win_get_type(tb), XVT_W_TOOLBAR);

    struct Case {
        long id;
        // Only the two TOGLBUTN lines, 150 and 110, change: 2 after the first click and 0 again
        // after the second. A PICBUTN reports 0 both times.
        int first, second; /* state after one and two clicks */
    } const cases[] = {
        {10, 0, 0}, {20, 0, 0},  {30, 0, 0},  {40, 0, 0},  {50, 0, 0},
        {60, 0, 0}, {170, 0, 0}, {180, 0, 0}, {100, 0, 0}, {150, 2, 0},
        {90, 0, 0}, {140, 0, 0}, {70, 0, 0},  {110, 2, 0}, {120, 0, 0},
    };
    // The right edge of the previous button is carried along. Neighbours may touch, and separators
    // may leave a gap, but no button may start before the last one ends.
    int last_right = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.id));
        QWidget* b = xvtcust_toolbar_button(tb, c.id);
        ASSERT_NE(b, nullptr);
        EXPECT_GE(b->x(), last_right) << "left to right in template order, no overlap";
        last_right = b->x() + b->width();
        for (int click = 0; click < 2; ++click) {
            g_log.clear();
            click_at(b, centre(b));
            std::vector<xvt_event> ev = controls(w);
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0].v.ctl.id, 7);
            EXPECT_EQ(ev[0].v.ctl.ci.type, XVT_W_TOOLBAR);
            EXPECT_EQ(ev[0].v.ctl.ci.win, tb);
            EXPECT_EQ(ev[0].v.ctl.ci.v.cust.button, c.id);
            int want = click == 0 ? c.first : c.second;
            // The notification carries the state after the click, and the getter must already
            // agree with it when the event has been handled.
            EXPECT_EQ(ev[0].v.ctl.ci.v.cust.state, want);
            EXPECT_EQ(xvt_toolbar_get_state(tb, c.id), want);
        }
    }
    EXPECT_EQ(xvtcust_toolbar_button(tb, 11), nullptr) << "no such button";
    // An unknown button gives -1, which cannot be mistaken for up, whose state is 0.
    EXPECT_EQ(xvt_toolbar_get_state(tb, 11), -1);

    // The toolbar stands between menu bar and client area, whose size stays.
    xvt_rect client_after{};
    xvt_win_get_client_rect(w, &client_after);
    EXPECT_EQ(client_after.right, client_before.right);
    EXPECT_EQ(client_after.bottom, client_before.bottom);
    QWidget* bar = xvtrec_widget(tb);
    EXPECT_EQ(bar->height(), 28) << "buttons of 16 + 6 with TOP_OFFSET 3 above and below";
    // The client area begins exactly where the bar ends. The frame grew to make room, so controls
    // placed in client coordinates did not have to move.
    EXPECT_EQ(client_of(w)->y(), bar->y() + bar->height());
    EXPECT_EQ(bar->width(), xvtrec_widget(w)->width()) << "AUTOSIZE";
    EXPECT_EQ(xvtcust_toolbar_button(tb, 10)->x(), 6) << "LEFT_START";
    EXPECT_EQ(xvtcust_toolbar_button(tb, 10)->y(), 3) << "TOP_OFFSET";
}

TEST_F(XvtCust, HidingTheToolbarKeepsTheClientAreaAndItsControls) {
    xvt_win w = open_kit();
    xvt_win tb = make(w, XVT_W_TOOLBAR, 7, ltrb(-19, 0, 409, 28), TOOLBAR);
    QWidget* frame = xvtrec_widget(w);
    int with_bar = frame->height();
    QSize client = client_of(w)->size();
    ASSERT_TRUE(xvt_win_show(tb, false));
    // Hiding takes the bar's 28 pixels from the frame instead of giving them to the client area,
    // so the program's layout stays as it was.
    EXPECT_EQ(frame->height(), with_bar - 28);
    EXPECT_EQ(client_of(w)->size(), client);
    EXPECT_FALSE(xvtrec_widget(tb)->isVisible());
    ASSERT_TRUE(xvt_win_show(tb, false)) << "hiding twice changes nothing more";
    EXPECT_EQ(frame->height(), with_bar - 28);
    ASSERT_TRUE(xvt_win_show(tb, true));
    EXPECT_EQ(frame->height(), with_bar);
    EXPECT_EQ(client_of(w)->size(), client);
    // A window has one toolbar in its frame; destroying it gives back the room.
    xvt_rect r = ltrb(0, 0, 100, 28);
    // Id 8 is free and the list is the one accepted above, so the refusal comes from the toolbar
    // the frame already holds.
    EXPECT_EQ(xvt_cust_create(w, XVT_W_TOOLBAR, 8, &r, TOOLBAR.data(), 35), nullptr);
    xvt_win_destroy(tb);
    EXPECT_EQ(xvt_win_get_ctl(w, 7), nullptr);
    // The bar was visible when destroyed, so its 28 pixels are given back here, as they are on
    // hiding.
    EXPECT_EQ(frame->height(), with_bar - 28);
    EXPECT_EQ(client_of(w)->size(), client);
}

TEST_F(XvtCust, AToggleButtonsNotificationCarriesItsNewState) {
    xvt_win w = open_kit();
    struct Made {
        long id;
        const char* pic;
        const char* state;
        int left;
    } const made[] = {
        {1, "#104", "STATE=up", 20},
        {4, "#101", "STATE=up", 44},
        {3, "#102", "STATE=up", 68},
        {2, "#103", "STATE=down", 92},
    };
    // Each rectangle is only 10 x 10, but the button grows to 16 + 6 = 22 each way. With the left
    // edges 24 apart, two pixels remain between neighbours.
    for (const Made& m : made)
        make(w, XVT_W_TOGGLE, m.id, ltrb(m.left, 12, m.left + 10, 22),
             toggle_lines(m.pic, m.state));
    for (const Made& m : made) {
        SCOPED_TRACE(m.pic);
        QWidget* b = widget_of(w, m.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), QRect(m.left, 12, 22, 22)) << "grown to hold its 16 x 16 picture";
        EXPECT_EQ(b->toolTip(), QString("Toggle Button"));
    }
    EXPECT_EQ(xvt_toggle_get_state(xvt_win_get_ctl(w, 2)), XVT_TOGGLE_DOWN);

    // The rows depend on each other, since every click starts from the state the last one left.
    // Button 1 goes from up to 2 and back to 0, while button 2 was made down and so goes to 0
    // first and then to 2.
    struct Click {
        long id;
        int state; /* carried by the notification */
    } const clicks[] = {{1, 2}, {1, 0}, {2, 0}, {2, 2}, {4, 2}};
    for (const Click& c : clicks) {
        SCOPED_TRACE("click on " + std::to_string(c.id));
        g_log.clear();
        // The point (11, 11) is the middle of a 22 x 22 button.
        click_at(widget_of(w, c.id), QPoint(11, 11));
        std::vector<xvt_event> ev = controls(w);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].v.ctl.id, c.id);
        EXPECT_EQ(ev[0].v.ctl.ci.type, XVT_W_TOGGLE);
        EXPECT_EQ(ev[0].v.ctl.ci.v.cust.state, c.state);
        EXPECT_EQ(xvt_toggle_get_state(xvt_win_get_ctl(w, c.id)), c.state);
    }

    // The program's own changes notify nothing; a disabled button takes no click.
    xvt_win one = xvt_win_get_ctl(w, 1);
    g_log.clear();
    ASSERT_TRUE(xvt_toggle_set_state(one, XVT_TOGGLE_DOWN));
    // Disabling is done in two ways: here as a state of the toggle itself, below by xvt_win_enable
    // on the window. Clicks must be ignored in both.
    ASSERT_TRUE(xvt_toggle_set_state(one, XVT_TOGGLE_DISABLED));
    click_at(widget_of(w, 1), QPoint(11, 11));
    EXPECT_TRUE(controls(w).empty());
    // The state read back is still the one set, so the click was ignored and did not merely go
    // without a notification.
    EXPECT_EQ(xvt_toggle_get_state(one), XVT_TOGGLE_DISABLED);
    ASSERT_TRUE(xvt_toggle_set_state(one, XVT_TOGGLE_UP));
    ASSERT_TRUE(xvt_win_enable(one, false));
    click_at(widget_of(w, 1), QPoint(11, 11));
    EXPECT_TRUE(controls(w).empty());
    EXPECT_FALSE(xvt_toggle_set_state(one, 3));
    // A picture is named by '#' and its number; the bare number on the next line is refused.
    EXPECT_TRUE(xvt_toggle_set_picture(one, "#20"));
    EXPECT_FALSE(xvt_toggle_set_picture(one, "20"));
    EXPECT_FALSE(xvt_toggle_set_state(xvt_win_get_ctl(w, 11), 0)) << "a push button of the window";
    // The getter marks a control that is not a toggle with -1, just as the toolbar's getter marks
    // an unknown button.
    EXPECT_EQ(xvt_toggle_get_state(xvt_win_get_ctl(w, 11)), -1);
}

TEST_F(XvtCust, PushPictureButtonsStayUpAndScaledOnesKeepTheirRectangle) {
    xvt_win w = open_kit();
    xvt_win up = make(w, XVT_W_TOGGLE, 23, ltrb(376, 24, 388, 36), SCALE_PUSH);
    // Without SCALED this 12 x 12 rectangle would have grown to 22 x 22, as the toggle buttons do.
    EXPECT_EQ(xvtrec_widget(up)->geometry(), QRect(376, 24, 12, 12));
    for (int i = 0; i < 2; ++i) {
        g_log.clear();
        click_at(xvtrec_widget(up), QPoint(6, 6));
        std::vector<xvt_event> ev = controls(w);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].v.ctl.id, 23);
        // A toggle would report down after the first click. A push button reports up every time,
        // so the program has to act on the event itself and not on a change of state.
        EXPECT_EQ(ev[0].v.ctl.ci.v.cust.state, XVT_TOGGLE_UP);
    }
    EXPECT_FALSE(xvt_toggle_set_state(up, XVT_TOGGLE_DOWN)) << "a push button is never down";
}

TEST_F(XvtCust, TheStatusBarShowsTabSeparatedFieldsAtTheBottomOfItsWindow) {
    xvt_win w = open_kit();
    // Only the height of the rectangle survives AUTOSIZED: the bar spans the client width from 0
    // to 428, and its top is 290 - 28 = 262.
    xvt_win sb = make(w, XVT_W_STATBAR, 6, ltrb(-3, 262, 409, 290), MAIN_STATBAR);
    QWidget* bar = xvtrec_widget(sb);
    EXPECT_EQ(bar->geometry(), QRect(0, 262, 428, 28)) << "AUTOSIZED at creation";
    EXPECT_EQ(xvtcust_statbar_text(sb), "None") << "the default text";

    struct Case {
        const char* id;
        std::string text;
        std::vector<std::string> fields;
    } const cases[] = {
        {"three fields",
         "Poly Count: 10\tPick single\tObject - box ",
         {"Poly Count: 10", "Pick single", "Object - box "}},
        {"one field", "No primary selected path", {"No primary selected path"}},
        {"empty shows the default", "", {"None"}},
        {"cut to 100 characters", std::string(99, 'x') + "\tyz", {std::string(99, 'x'), ""}},
    };
    // In the last case 99 letters, a tab and "yz" make 102 characters. The first 100 end with the
    // tab, so the separator survives and opens a second field that is empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(xvt_statbar_set_text(sb, c.text.c_str()));
        std::vector<QLabel*> shown;
        // Labels that an earlier case needed may remain as hidden children, so they are left out.
        // The loop below takes the rest in the order found, which therefore has to be the order on
        // screen.
        for (QLabel* l : bar->findChildren<QLabel*>())
            if (!l->isHidden()) shown.push_back(l);
        ASSERT_EQ(shown.size(), c.fields.size());
        int right = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->text().toStdString(), c.fields[i]);
            // The first field starts at 8 or later, and each further one at least 16 pixels after
            // the end of the one before.
            EXPECT_GE(shown[i]->x(), i == 0 ? 8 : right + 16) << "LEFT_OFFSET, FIELD_OFFSET";
            right = shown[i]->x() + shown[i]->width();
        }
        EXPECT_GE(right, bar->width() - 8) << "the last field reaches the right end";
    }
    // A null text counts as an empty one and brings back the default.
    EXPECT_TRUE(xvt_statbar_set_text(sb, nullptr));
    EXPECT_EQ(xvtcust_statbar_text(sb), "None");

    // On a size event handed to the kit it follows the window's bottom, above
    // the controls it now covers.
    xvt_win pick = xvt_win_get_ctl(w, 11);
    // The button is moved to 230 to 262 so that the bar will run into it: in a client area 250
    // high the bar takes 222 to 250.
    xvt_rect low = ltrb(0, 230, 100, 262);
    xvt_win_move(pick, &low);
    // The kit does not watch the window by itself. The bar follows only because the handler passes
    // events on to xvt_cust_process_event.
    g_react = [](xvt_win win, xvt_event* ev) { xvt_cust_process_event(win, ev); };
    xvt_point origin{0, 0};
    // xvt_win_move takes the new place of a top window in screen coordinates. Translating the
    // client origin first leaves the window where it is and changes only its size, to 400 x 250.
    xvt_win_trans_points(w, xvt_app_get_screen_win(), &origin, 1);
    xvt_rect smaller = ltrb(origin.h, origin.v, origin.h + 400, origin.v + 250);
    ASSERT_TRUE(xvt_win_move(w, &smaller));
    // The size event may arrive only after some dispatching, so the test waits for the new top,
    // 250 - 28 = 222.
    ASSERT_TRUE(pump_until([&] { return bar->y() == 222; }));
    EXPECT_EQ(bar->geometry(), QRect(0, 222, 400, 28));
    // The point (50, 240) lies inside both the bar and the moved button. childAt may return one of
    // the bar's labels instead of the bar, so the parent counts as well.
    QWidget* at = client_of(w)->childAt(50, 240);
    EXPECT_TRUE(at == bar || at->parentWidget() == bar) << "raised above button 11";
}

TEST_F(XvtCust, AStatusBarWithoutAutosizedStaysWhereItWasPut) {
    xvt_win w = open_kit();
    xvt_win sb = make(w, XVT_W_STATBAR, 37, ltrb(0, 256, 296, 280), PATH_STATBAR);
    QWidget* bar = xvtrec_widget(sb);
    EXPECT_EQ(bar->geometry(), QRect(0, 256, 296, 24));
    EXPECT_EQ(xvtcust_statbar_text(sb), "Status Bar");
    // A size event made by hand is enough, as only its type is set. It would move a bar with
    // AUTOSIZED; this one has to ignore it.
    xvt_event size{};
    size.type = XVT_E_SIZE;
    // False tells the handler to carry on with the event, so a program can call the kit first and
    // still do its own layout.
    EXPECT_FALSE(xvt_cust_process_event(w, &size)) << "the kit never uses an event up";
    EXPECT_EQ(bar->geometry(), QRect(0, 256, 296, 24));
    ASSERT_TRUE(xvt_statbar_set_text(sb, "path1(no object)\tNodes: 3\tPlaying"));
    EXPECT_EQ(xvtcust_statbar_text(sb), "path1(no object)\tNodes: 3\tPlaying");
    // The text setter checks the kind of control and refuses the push button.
    EXPECT_FALSE(xvt_statbar_set_text(xvt_win_get_ctl(w, 11), "x"));
}

TEST_F(XvtCust, KitControlsOnAPanelAndTheDesignMetrics) {
    xvt_win w = open_kit();
    xvt_win panel = xvt_win_create_res(912, w, logging_eh, nullptr);
    ASSERT_NE(panel, nullptr);
    // The metrics have to be set before the toolbar is made. The first number is the picture size,
    // the second the width of a separator.
    xvt_cust_set_design_metrics(24, 12);
    const Lines lines = {"Small",     "LEFT_START=2",     "TOP_OFFSET=1", "PICBUTN=1,1,\"a\"",
                         "SEPARATOR", "PICBUTN=2,2,\"b\""};
    xvt_win tb = make(panel, XVT_W_TOOLBAR, 3, ltrb(10, 40, 20, 50), lines);
    ASSERT_NE(tb, nullptr);
    QWidget* bar = xvtrec_widget(tb);
    // On a panel the toolbar is an ordinary child of the client area, placed at the corner of its
    // rectangle. In the main window it stands in the frame, above the client area.
    EXPECT_EQ(bar->parentWidget(), client_of(panel));
    EXPECT_EQ(bar->pos(), QPoint(10, 40));
    // LEFT_START and TOP_OFFSET give the corner (2, 1), and the picture size 24 + 6 gives the side
    // of 30.
    EXPECT_EQ(xvtcust_toolbar_button(tb, 1)->geometry(), QRect(2, 1, 30, 30));
    EXPECT_EQ(xvtcust_toolbar_button(tb, 2)->x(), 2 + 30 + 12);
    // Two buttons, the separator and the left start need 74 pixels, so the bar has outgrown the 10
    // x 10 rectangle it was given.
    EXPECT_GE(bar->width(), 2 + 30 + 12 + 30);
    g_log.clear();
    click_at(xvtcust_toolbar_button(tb, 2), QPoint(5, 5));
    std::vector<xvt_event> ev = controls(panel);
    ASSERT_EQ(ev.size(), 1u) << "the panel's handler hears of it";
    EXPECT_EQ(ev[0].v.ctl.ci.v.cust.button, 2);
    EXPECT_TRUE(xvt_toolbar_set_picture(tb, 2, "#22")) << "a large picture is scaled to the button";
    // A PICBUTN can be disabled but never put down, so the setter judges the state by the kind of
    // button.
    EXPECT_TRUE(xvt_toolbar_set_state(tb, 2, XVT_TOGGLE_DISABLED));
    EXPECT_FALSE(xvt_toolbar_set_state(tb, 2, XVT_TOGGLE_DOWN)) << "a PICBUTN never toggles";
}

TEST_F(XvtCust, ListsTheKitRefusesMakeNoControl) {
    xvt_win w = open_kit();
    struct Case {
        const char* id;
        int type;
        Lines lines;
        const char* reason; /* part of the reason */
    } const cases[] = {
        {"toggle without a picture", XVT_W_TOGGLE, {"Toggle", "STATE=up"}, "picture"},
        {"unknown key", XVT_W_TOGGLE, {"#1", "STATE=up", "COLOUR=RED"}, "unknown key COLOUR"},
        {"bad state", XVT_W_TOGGLE, {"#1", "STATE=sideways"}, "bad STATE"},
        {"bad colour", XVT_W_TOGGLE, {"#1", "FILL_COLOR=PUCE"}, "bad colour for FILL_COLOR"},
        {"bad size", XVT_W_TOGGLE, {"#1", "SIZE=\"10by10\""}, "bad SIZE"},
        {"switch with a value", XVT_W_TOGGLE, {"#1", "SCALED=TRUE"}, "SCALED takes no value"},
        {"value key as a switch", XVT_W_TOGGLE, {"#1", "STATE"}, "STATE needs a value"},
        {"key given twice", XVT_W_STATBAR, {"", "PLAIN=TRUE", "PLAIN=FALSE"}, "PLAIN given twice"},
        {"bad truth", XVT_W_STATBAR, {"", "PLAIN=yes"}, "TRUE or FALSE for PLAIN"},
        {"bad number", XVT_W_STATBAR, {"", "FIELD_OFFSET=wide"}, "bad number for FIELD_OFFSET"},
        {"unbalanced quote", XVT_W_STATBAR, {"", "DEFAULT_TEXT=\"None"}, "bad quotes"},
        {"task window bar", XVT_W_STATBAR, {"", "TASK_WIN=TRUE"}, "TASK_WIN=TRUE"},
        {"buttons on a status bar",
         XVT_W_STATBAR,
         {"", "PICBUTN=1,1,\"x\""},
         "buttons belong to toolbars"},
        {"vertical toolbar", XVT_W_TOOLBAR, {"T", "VERTICAL=TRUE"}, "VERTICAL=TRUE"},
        {"button without a picture", XVT_W_TOOLBAR, {"T", "PICBUTN=1"}, "a button needs"},
        {"button id twice",
         XVT_W_TOOLBAR,
         {"T", "PICBUTN=1,1,\"a\"", "TOGLBUTN=1,2,\"b\""},
         "given twice"},
        {"button id out of range", XVT_W_TOOLBAR, {"T", "PICBUTN=40000,1,\"a\""}, "bad button id"},
        {"bad key", XVT_W_TOOLBAR, {"T", "fill_color=RED"}, "bad key"},
        {"no lines", XVT_W_TOOLBAR, {}, "no lines"},
        {"not a kit type", XVT_W_BUTTON, {"x"}, "not a kit control type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_rect r = ltrb(0, 100, 50, 120);
        // A refused list must not leave a half-made control behind, so the number of records is
        // compared before and after each attempt.
        int count_before = xvtrec_count();
        // In the case without lines the count is 0 and data() may be null, so the kit has to look
        // at the count before it reads a line.
        EXPECT_EQ(
            xvt_cust_create(w, c.type, 50, &r, c.lines.data(), static_cast<int>(c.lines.size())),
            nullptr);
        // Only a part of the message is compared, enough to show that the list failed for the
        // intended reason and not for another.
        EXPECT_NE(std::string(xvtcust_last_error()).find(c.reason), std::string::npos)
            << xvtcust_last_error();
        EXPECT_EQ(xvtrec_count(), count_before);
    }
    // Where and with which id.
    const Lines ok = {"#1"};
    xvt_rect r = ltrb(0, 0, 10, 10);
    xvt_rect inverted = ltrb(10, 0, 0, 10);
    // From here on the list is a good one and a single argument is wrong each time: the task
    // window as parent, a control as parent, a taken id, a negative id, a right edge left of the
    // left one, and no rectangle.
    EXPECT_EQ(xvt_cust_create(task, XVT_W_TOGGLE, 50, &r, ok.data(), 1), nullptr);
    EXPECT_EQ(xvt_cust_create(xvt_win_get_ctl(w, 11), XVT_W_TOGGLE, 50, &r, ok.data(), 1), nullptr);
    EXPECT_EQ(xvt_cust_create(w, XVT_W_TOGGLE, 11, &r, ok.data(), 1), nullptr) << "id of button 11";
    EXPECT_EQ(xvt_cust_create(w, XVT_W_TOGGLE, -1, &r, ok.data(), 1), nullptr);
    EXPECT_EQ(xvt_cust_create(w, XVT_W_TOGGLE, 50, &inverted, ok.data(), 1), nullptr);
    EXPECT_EQ(xvt_cust_create(w, XVT_W_TOGGLE, 50, nullptr, ok.data(), 1), nullptr);
    // The same list, rectangle and id work with a proper parent. This shows that the refusals came
    // from the changed argument, and that none of them had used up id 50.
    EXPECT_NE(xvt_cust_create(w, XVT_W_TOGGLE, 50, &r, ok.data(), 1), nullptr);
}

// The parser works on text alone, so this test needs neither the fixture nor a running
// application.
TEST(XvtProps, LinesAreReadIntoPairsAndButtons) {
    const char* lines[] = {"  Main Task Toolbar ",
                           "DEBUG=FALSE",
                           "",
                           "/* a comment */",
                           "DEFAULT_TEXT=\" two words \"",
                           "AUTOSIZE",
                           "PICBUTN=90,18,\" Find selected\"",
                           "SEPARATOR",
                           "TOGLBUTN = 150 , 27 , \"Pick\""};
    xvtprops_list l;
    std::string why;
    // The nine lines divide into the title, three pairs, an empty line and a comment that are
    // skipped, and three buttons, as a separator is kept among the buttons to hold its place.
    ASSERT_TRUE(xvtprops_parse(lines, 9, &l, &why)) << why;
    // Blanks round the title are dropped, while those inside quotes are kept, as the next value
    // shows.
    EXPECT_EQ(l.first, "Main Task Toolbar");
    ASSERT_EQ(l.pairs.size(), 3u);
    EXPECT_EQ(l.pairs[1].value, " two words ");
    // AUTOSIZE has no '=', so it is stored as a switch. Later checks use this to refuse
    // SCALED=TRUE and a bare STATE.
    EXPECT_TRUE(l.pairs[2].is_switch);
    ASSERT_EQ(l.buttons.size(), 3u);
    EXPECT_EQ(l.buttons[0].kind, XVTPROPS_PICBUTN);
    EXPECT_EQ(l.buttons[0].id, 90);
    EXPECT_EQ(l.buttons[0].picture, 18);
    EXPECT_EQ(l.buttons[0].desc, " Find selected");
    EXPECT_EQ(l.buttons[1].kind, XVTPROPS_SEPARATOR);
    EXPECT_EQ(l.buttons[2].kind, XVTPROPS_TOGLBUTN);
    // The blanks round '=' and the commas in this line do not disturb the number.
    EXPECT_EQ(l.buttons[2].id, 150);

    std::string longline(XVTPROPS_LINE_MAX + 1, 'A');
    const char* too_long[] = {"T", longline.c_str()};
    EXPECT_FALSE(xvtprops_parse(too_long, 2, &l, &why));
    EXPECT_EQ(why, "line 2: line too long");
    // The list still held the pairs of the first call. Emptying it keeps a caller from going on
    // with old or half-read values.
    EXPECT_TRUE(l.pairs.empty()) << "a refused list is emptied";

    struct Value {
        const char* text;
        bool picture_ok;
        long picture;
    } const pics[] = {{"#20", true, 20}, {" #104 ", true, 104}, {"20", false, 0}, {"#", false, 0},
                      {"#-1", false, 0}, {"#40000", false, 0},  {"#1x", false, 0}};
    for (const Value& v : pics) {
        SCOPED_TRACE(v.text);
        // No valid picture has the number -5, so finding it afterwards proves that a refused text
        // leaves the caller's variable alone.
        long n = -5;
        EXPECT_EQ(xvtprops_picture(v.text, &n), v.picture_ok);
        EXPECT_EQ(n, v.picture_ok ? v.picture : -5);
    }
    xvt_color c = 0;
    // Colour names are matched whatever their case, since the lists write LTGRAY. Keys are
    // stricter: fill_color was refused above as a bad key.
    EXPECT_TRUE(xvtprops_color("ltgray", &c));
    EXPECT_EQ(c, 0xC0C0C0u);
}

} // namespace
