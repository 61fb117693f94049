// The Translate and Orientation windows: the step buttons, the rate bars
// and their limits, the three frames over a selection of two, the angle
// read-out, the refresh, the re-read button and Set Absolute.
#include "../apptest.h"

#include "ui/frame.h"
#include "ui/kelxlate.h"

#include "xvt/xvtrec.h"

#include <QWidget>

#include <cmath>

namespace {

// A quarter turn in radians, the unit ZIZobject_rotate is given in these tests.
const float HALF_PI = 1.5707964f;

// Two blocks, a at the origin and b at x = 10, stand selected when a test starts. A test calls
// open() first: it stores the window and its handler, and text, type, control, scroll, enabled and
// bar_pos work on that stored pair. Moves are then read back from the scene nodes and from the
// window's rate_bars, so a test can compare the entity, the bar's value and the widget with one
// another.
class Xform : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        a = block("a", 0.0f);
        b = block("b", 10.0f);
        // Picking many is on just while the two are added, so that the second selection_add joins
        // the first instead of taking its place.
        workspace_set_pick_many(1);
        selection_add(b);
        selection_add(a);
        workspace_set_pick_many(0);
        // Dialogs are recorded by the responder, and tests compare the whole record, so it has to
        // start out empty.
        xvt_responder_clear();
    }
    void TearDown() override {
        // Windows a test left open are destroyed before the base class takes down the program they
        // belong to. A test that opened one of the two leaves the other closed, hence the check of
        // open.
        for (tw_id id : {TW_TRANSLATE, TW_ORIENTATE})
            if (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        EnvironmentTest::TearDown();
    }
    /* A 2 x 2 x 2 block Object standing at x. */
    entity_rec* block(const char* name, float x) {
        ZIZobject* node = ZIZobject_newblock(2, 2, 2, 0, 0);
        const float at[3] = {x, 0.0f, 0.0f};
        ZIZobject_setposition(node, at);
        return &object_new(node, "", name, nullptr, 0, 0, 0)->head;
    }
    xvt_win open(tw_id id, xvt_handler eh) {
        handler = eh;
        win = open_tool_window(id, eh);
        return win;
    }
    std::string text(long id) { return text_of(win, id); }
    void type(long id, const char* t) { xvt_win_set_title(xvt_win_get_ctl(win, id), t); }
    void control(long id) { click_control(handler, win, id); }
    /* A scroll-bar report on a bar, as the toolkit sends it. */
    void scroll(long bar, int what, int pos = 0) {
        scroll_control(handler, win, bar, what, pos);
    }
    bool enabled(long id) { return xvtrec_widget(xvt_win_get_ctl(win, id))->isEnabled(); }
    // The toolkit's position has the opposite sign of the bar's value: the top is the low end for
    // the toolkit and +100 for the program. A value of 94 is therefore read here as -94.
    int bar_pos(long bar) { return xvt_sbar_get_pos(xvt_win_get_ctl(win, bar), XVT_SBAR_CONTROL); }
    static std::vector<float> position(entity_rec* e) {
        float p[3];
        ZIZobject_getposition(e->node, p);
        return {p[0], p[1], p[2]};
    }
    // The order is x, y, z, w, so an unturned entity gives {0, 0, 0, 1}.
    static std::vector<float> quaternion(entity_rec* e) {
        float q[4];
        ZIZobject_getorientation(e->node, q);
        return {q[0], q[1], q[2], q[3]};
    }
    // The cast is unchecked: id has to be one of the two windows whose state is a rate_bars. In
    // current and previous, index 0, 1 and 2 are the x, y and z bars.
    rate_bars* bars(tw_id id) { return (rate_bars*)tool_window_get(id)->state; }
    entity_rec *a = nullptr, *b = nullptr;
    xvt_win win = nullptr;
    xvt_handler handler = nullptr;
};

// The size check keeps the loop inside both vectors. Its ASSERT ends this helper alone, and the
// calling test goes on after the failure.
void expect_near(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << what << " [" << i << "]";
}

TEST_F(Xform, StepButtonsKeepTheStepWithinItsBoundsAndZeroTheBars) {
    struct Case {
        tw_id id;
        xvt_handler eh;
        long field, button;
        const char* before;
        const char* after;
    };
    // The translate step goes by factors of ten and is held between 0.00001 and 10000: 5000 up
    // would be 50000 and becomes 10000. The orientation step goes by one degree and is held within
    // 360 either way: -359.5 down would be -360.5 and becomes -360.
    for (const Case& c : std::vector<Case>{
             {TW_TRANSLATE, translate_eh, XLATE_STEP, XLATE_STEP_UP, "1.0000", "10.00000"},
             {TW_TRANSLATE, translate_eh, XLATE_STEP, XLATE_STEP_DOWN, "1.0000", "0.10000"},
             {TW_TRANSLATE, translate_eh, XLATE_STEP, XLATE_STEP_UP, "10000", "10000.00000"},
             {TW_TRANSLATE, translate_eh, XLATE_STEP, XLATE_STEP_UP, "5000", "10000.00000"},
             {TW_TRANSLATE, translate_eh, XLATE_STEP, XLATE_STEP_DOWN, "0.00001", "0.00001"},
             {TW_ORIENTATE, orientate_eh, ORIENT_STEP, ORIENT_STEP_UP, "5.000", "6.000"},
             {TW_ORIENTATE, orientate_eh, ORIENT_STEP, ORIENT_STEP_DOWN, "5.000", "4.000"},
             {TW_ORIENTATE, orientate_eh, ORIENT_STEP, ORIENT_STEP_UP, "360", "360.000"},
             {TW_ORIENTATE, orientate_eh, ORIENT_STEP, ORIENT_STEP_DOWN, "-359.5", "-360.000"},
         }) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        open(c.id, c.eh);
        const long bar = c.id == TW_TRANSLATE ? (long)XLATE_BAR_X : (long)ORIENT_BAR_X;
        // A page is 4 units. The bar has to stand away from zero before the button is pressed, or
        // the checks for zeroed bars below would pass without the button doing anything.
        scroll(bar, XVT_SC_PAGE_UP);
        ASSERT_EQ(bars(c.id)->current[0], 4);
        type(c.field, c.before);
        control(c.button);
        EXPECT_EQ(text(c.field), c.after);
        EXPECT_EQ(bars(c.id)->current[0], 0) << "a step change zeroes the bars";
        EXPECT_EQ(bars(c.id)->previous[0], 0);
        EXPECT_EQ(bar_pos(bar), 0);
    }
    // The second argument picks the direction: 0 multiplies by the factor, 2 divides by it.
    EXPECT_FLOAT_EQ(step_scale(3.0f, 0, 10.0f), 30.0f);
    EXPECT_FLOAT_EQ(step_scale(3.0f, 2, 10.0f), 0.3f);
}

TEST_F(Xform, ABarPastEitherEndStopsAtItsLimitAndMovesOnlyThePartThatFits) {
    open(TW_TRANSLATE, translate_eh);
    const std::vector<float> start = position(a);
    // Measured from the start and not from the last row, so a clipped step that still moved the
    // entity by its full length would show up as an error in the total.
    auto moved = [&] { return position(a)[0] - start[0]; };
    struct Step {
        int what, pos;
        s32 value;     // the bar's value afterwards
        float total;   // a's move along x since the start, with step 1
    };
    // The rows build on one another, and their order matters. Each takes the bar from the value
    // the row before left: 98 plus a page of 4 would be 102, so the bar stops at 100 and the
    // entity goes 2 further. Tracking to 150 means -150, held at -100, which is a move of -199
    // from 99.
    for (const Step& s : std::vector<Step>{
             {XVT_SC_THUMB, -90, 90, 90.0f},     // the thumb at -90 is +90
             {XVT_SC_PAGE_UP, 0, 94, 94.0f},
             {XVT_SC_PAGE_UP, 0, 98, 98.0f},
             {XVT_SC_PAGE_UP, 0, 100, 100.0f},   // only 2 of the 4 fit
             {XVT_SC_LINE_UP, 0, 100, 100.0f},   // at the end: nothing
             {XVT_SC_LINE_DOWN, 0, 99, 99.0f},
             {XVT_SC_THUMB_TRACK, 150, -100, -100.0f},  // past the bottom
             {XVT_SC_PAGE_DOWN, 0, -100, -100.0f},
             {XVT_SC_THUMB, 0, 0, 0.0f},         // back to the middle: back home
         }) {
        SCOPED_TRACE(s.value);
        scroll(XLATE_BAR_X, s.what, s.pos);
        EXPECT_EQ(bars(TW_TRANSLATE)->current[0], s.value);
        EXPECT_EQ(bars(TW_TRANSLATE)->previous[0], s.value);
        EXPECT_EQ(bar_pos(XLATE_BAR_X), -s.value) << "the top of the bar is +100";
        EXPECT_NEAR(moved(), s.total, 1e-3);
        // b began 10 further along x than a, so 10 is taken off before the two moves are compared.
        EXPECT_NEAR(position(b)[0] - 10.0f - start[0], s.total, 1e-3) << "both move alike";
        EXPECT_NEAR(position(a)[1], start[1], 1e-4);
    }
    EXPECT_TRUE(a->modified && b->modified);
    // The step is the typed one; text that is no number moves nothing.
    type(XLATE_STEP, "0.5");
    // The y bar has not been used yet and starts at 0, so one page is 4 units of 0.5, a move of 2.
    scroll(XLATE_BAR_Y, XVT_SC_PAGE_UP);
    EXPECT_NEAR(position(a)[1] - start[1], 2.0f, 1e-4);
    type(XLATE_STEP, "half");
    scroll(XLATE_BAR_Y, XVT_SC_PAGE_UP);
    EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
    EXPECT_NEAR(position(a)[1] - start[1], 2.0f, 1e-4);
    EXPECT_EQ(bars(TW_TRANSLATE)->current[1], 4) << "a refused step leaves the bar";
    // A step whose full travel is no finite number is refused too: nothing
    // goes to infinity.
    xvt_responder_clear();
    // 3e38 still fits a float, whose largest value is about 3.4e38, but two steps of it no longer
    // do. A text that parses to a finite number is therefore not enough for a step to be accepted.
    type(XLATE_STEP, "3e38");
    scroll(XLATE_BAR_Y, XVT_SC_THUMB, 100);
    EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
    EXPECT_NEAR(position(a)[1] - start[1], 2.0f, 1e-4);
}

TEST_F(Xform, EachFrameMovesEverySelectedEntityAlongItsAxesAndTheReadOutFollowsTheManipulator) {
    // a is turned a quarter about y; the viewer is turned the same way.
    ZIZobject_rotate(a->node, 1, HALF_PI, ZIZ_FRAME_WORLD);
    float turned[4];
    ZIZobject_getorientation(a->node, turned);
    // With the viewer turned exactly as a is, a's own axes and the viewer's axes coincide. That is
    // what lets the local move of a serve as the expected result in the view frame.
    ZIZviewpoint_setorientation(ZIZuniverse_getviewpoint(), turned);
    // a was turned after it had been selected, so the manipulator is put on the selection again
    // before the window opens and reads it.
    manipulator_to_selection();
    open(TW_TRANSLATE, translate_eh);
    entity_rec* first = selection_get_next(nullptr, MASK_MOVEABLE);
    ASSERT_NE(first, nullptr);

    struct Move {
        std::vector<float> a, b;
    };
    // Chooses a frame, pushes the x bar and returns how far a and b went. A radio of 0 presses
    // nothing and so tests the frame the window opens with. The bar goes to +5, back to 0 and to
    // +5 again, so the net move is 5 only if the way back undoes the first push exactly.
    auto push = [&](long radio) {
        if (radio != 0) control(radio);
        const std::vector<float> pa = position(a), pb = position(b);
        scroll(XLATE_BAR_X, XVT_SC_THUMB, -5);  // +5 from the middle
        scroll(XLATE_BAR_X, XVT_SC_THUMB, 0);   // and the way back
        scroll(XLATE_BAR_X, XVT_SC_THUMB, -5);
        Move m{position(a), position(b)};
        for (int i = 0; i < 3; ++i) {
            m.a[i] -= pa[i];
            m.b[i] -= pb[i];
        }
        // The read-out is the manipulator, which stands on the first
        // selected movable entity.
        float pivot[3];
        ZIZobject_getpivot(first->node, pivot, 1);
        // The three fields do not have consecutive ids: Y lies 3 and Z lies 5 after X.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(std::strtof(text(XLATE_X + (i == 0 ? 0 : i == 1 ? 3 : 5)).c_str(), nullptr),
                        pivot[i], 1e-4);
        // If the bar stayed at +5, the next call would move by 0, then -5, then +5, and would
        // measure a net move of 0.
        control(XLATE_REREAD);  // zero the bars for the next frame
        return m;
    };
    const Move world = push(0);
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, XLATE_WORLD))) << "World is the default";
    expect_near(world.a, {5, 0, 0}, "world a");
    expect_near(world.b, {5, 0, 0}, "world b");

    const Move local = push(XLATE_LOCAL);
    EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win, XLATE_WORLD)));
    expect_near(local.b, {5, 0, 0}, "local b: unturned");
    // The quarter turn about y lays a's x axis along the z axis. The absolute value leaves open
    // which way along z it points.
    EXPECT_NEAR(std::fabs(local.a[2]), 5.0f, 1e-3) << "a's own x lies along z";
    EXPECT_NEAR(local.a[0], 0.0f, 1e-3);

    const Move view = push(XLATE_VIEW);
    expect_near(view.a, local.a, "viewpoint turned as a is");
    // b itself is unturned, so its move along a's direction can come only from the viewer's axes
    // and not from its own.
    expect_near(view.b, local.a, "the viewpoint's axes for b too");
}

TEST_F(Xform, TheAngleReadOutWrapsAndTheSelectionTurnsByTheStep) {
    open(TW_ORIENTATE, orientate_eh);
    EXPECT_EQ(text(ORIENT_STEP), "5.000");
    EXPECT_EQ(text(ORIENT_ANGLE_X), "0");
    struct Case {
        const char* step;
        int thumb;
        const char* shown;
    };
    // The angle shown is the bar's value times the step, cut to a whole number and then wrapped at
    // 360 with its sign kept. 80 times 5 is 400 and shows 40, -80 times 5 shows -40, 100 times 3
    // stays 300, and 72 times 5 is a full turn and shows 0.
    for (const Case& c : std::vector<Case>{{"5", -80, "40"},
                                          {"5", 80, "-40"},
                                          {"3", -100, "300"},
                                          {"4.5", -81, "4"},   // 364.5 truncated, wrapped
                                          {"5", -72, "0"}}) {
        SCOPED_TRACE(c.shown);
        // The bars go back to zero first, so the thumb position that follows is the whole travel
        // of its case.
        control(ORIENT_REREAD);
        type(ORIENT_STEP, c.step);
        scroll(ORIENT_BAR_X, XVT_SC_THUMB, c.thumb);
        EXPECT_EQ(text(ORIENT_ANGLE_X), c.shown);
        EXPECT_EQ(text(ORIENT_ANGLE_Y), "0");
    }
    // From unturned: 80 steps of 5 degrees about x is 400, a turn of 40.
    const float unturned[4] = {0, 0, 0, 1};
    a->ops->op_set_orientation(a, unturned);
    control(ORIENT_REREAD);
    type(ORIENT_STEP, "5");
    scroll(ORIENT_BAR_X, XVT_SC_THUMB, -80);
    const std::vector<float> q = quaternion(a);
    // A quaternion holds half the angle of its turn, so 40 degrees appears as the cosine and sine
    // of 20. The absolute values below are needed because a quaternion and its negative are the
    // same turn.
    const float half = 20.0f / 180.0f * 3.14159265f;
    EXPECT_NEAR(std::fabs(q[3]), std::cos(half), 1e-4);
    EXPECT_NEAR(std::fabs(q[0]), std::sin(half), 1e-4);
    EXPECT_NEAR(q[1], 0.0f, 1e-4);
}

TEST_F(Xform, RefreshFollowsTheSelectionAndABarWithNothingSelectedMovesNothing) {
    open(TW_TRANSLATE, translate_eh);
    // The step and the z bar are both taken off their defaults, so the refresh has something to
    // put back in each.
    type(XLATE_STEP, "7");
    scroll(XLATE_BAR_Z, XVT_SC_LINE_UP);
    translate_dialog_update();
    EXPECT_EQ(text(XLATE_STEP), "1.0000") << "every refresh puts the step back";
    EXPECT_EQ(bars(TW_TRANSLATE)->current[2], 0);
    // The read-out follows the first saveable entity in the selection, whichever of a and b that
    // is, so the test asks for it instead of assuming an order.
    entity_rec* shown = selection_get_next(nullptr, MASK_SAVEABLE);
    char x[32];
    std::snprintf(x, sizeof x, "%.5f", position(shown)[0]);
    EXPECT_EQ(text(XLATE_X), x);
    EXPECT_TRUE(enabled(XLATE_BAR_X));

    // A Sensor cannot be moved: the window disables itself.
    selection_clear();
    ZIZsensor* s = ZIZsensor_new(nullptr, nullptr, nullptr, nullptr, 1, ZIZ_SENSOR_NODEVICE);
    sensor_new(s, "mouse7", SENSOR_MOUSE, 0, 1, 6, 0);
    selection_add(entity_find_by_name("mouse7", KIND_SENSOR));
    // The test calls the refresh itself after changing the selection; the enabled state of the
    // controls is worked out there.
    translate_dialog_update();
    EXPECT_FALSE(enabled(XLATE_BAR_X));
    EXPECT_FALSE(enabled(XLATE_SET));

    selection_clear();
    translate_dialog_update();
    char title[128] = "";
    xvt_win_get_title(win, title, sizeof title);
    EXPECT_EQ(std::string(title), "translate - Nothing Selected");
    const std::vector<float> pa = position(a);
    xvt_responder_clear();
    // The move is called directly and not through the bar, to reach it with an empty selection. It
    // has to report the error and leave both the entity and the bar's value as they were.
    translate_dialog_move(10, true, 0);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "shouldn't be in here\n"));
    expect_near(position(a), pa, "nothing selected, nothing moves");
    EXPECT_EQ(bars(TW_TRANSLATE)->current[0], 0);
}

TEST_F(Xform, SetAbsoluteMovesTheFirstEntityThroughTheManipulatorAndRefusesWhatIsNoNumber) {
    open(TW_TRANSLATE, translate_eh);
    entity_rec* first = selection_get_next(nullptr, MASK_MOVEABLE);
    // The bar is put at 4 so that the two outcomes differ: a refused Set Absolute leaves the 4, an
    // accepted one brings it to 0.
    scroll(XLATE_BAR_X, XVT_SC_PAGE_UP);
    // The bar move has already marked both entities as modified. Clearing the marks makes the
    // later check speak for Set Absolute alone.
    a->modified = b->modified = 0;
    const std::vector<float> before = position(first);
    // Text that is no number is refused: nothing goes to the origin.
    type(XLATE_X, "left");
    type(XLATE_Y, "4");
    type(XLATE_Z, "5");
    control(XLATE_SET);
    EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
    // Set Absolute places the manipulator, and the entity follows when this is called. Driving the
    // selection after a refusal shows that the manipulator was not moved either, which the
    // entity's position alone would not yet reveal.
    manipulator_drive_selection();
    expect_near(position(first), before, "refused");
    EXPECT_EQ(bars(TW_TRANSLATE)->current[0], 4);

    // Y and Z still hold the 4 and 5 typed before, since a refusal leaves the fields alone.
    // Correcting X is therefore enough to reach 3, 4, 5.
    type(XLATE_X, "3");
    control(XLATE_SET);
    EXPECT_EQ(bars(TW_TRANSLATE)->current[0], 0) << "Set Absolute zeroes the bars";
    EXPECT_TRUE(selection_get_primary(MASK_SAVEABLE)->modified);
    manipulator_drive_selection();  // the frame: the entity follows
    float pivot[3];
    ZIZobject_getpivot(first->node, pivot, 1);
    expect_near({pivot[0], pivot[1], pivot[2]}, {3, 4, 5}, "the typed place");

    // Unchecked "Update ": the read-out stays while the bars move.
    control(XLATE_UPDATE);
    EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win, XLATE_UPDATE)));
    // A word the read-out could not print itself, so any rewriting of the field is noticed.
    type(XLATE_X, "kept");
    scroll(XLATE_BAR_X, XVT_SC_LINE_UP);
    EXPECT_EQ(text(XLATE_X), "kept");
    control(XLATE_REREAD);
    EXPECT_NE(text(XLATE_X), "kept") << "the re-read button shows it again";
}

// Positions stay within the world's limit: a typed place past it, a step
// past the largest and a bar move that would carry an entity past it are
// refused with what they may be, and nothing moves. (X = 1e38 was once taken
// without a word.)
TEST_F(Xform, PositionsAndOffsetsStayWithinTheWorld) {
    open(TW_TRANSLATE, translate_eh);
    const std::vector<float> a0 = position(a), b0 = position(b);
    // Each row breaks one limit while the other fields stay valid. In the last row the step of
    // 10000 is itself allowed, but 20 of them make 200000, beyond the 100000 a position may reach.
    const struct {
        const char* id;
        long field;
        const char* typed;
        long action; /* a button, or a bar whose thumb goes to 20 steps up */
        const char* warning;
    } cases[] = {
        {"a typed place past the limit", XLATE_X, "1e38", XLATE_SET,
         "Edit field contains invalid value\nX: a number from -100000 to 100000"},
        {"below it", XLATE_Z, "-100001", XLATE_SET,
         "Edit field contains invalid value\nZ: a number from -100000 to 100000"},
        {"a step past the largest", XLATE_STEP, "1e38", XLATE_BAR_X,
         "Edit field contains invalid value\nTranslate by: a number from -10000 to 10000"},
        {"a move that would leave the world", XLATE_STEP, "10000", XLATE_BAR_Y,
         "Move refused: positions stay within -100000 and 100000 on each axis\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The three places are typed afresh so that a bad value from the row before cannot cause
        // this row's warning.
        type(XLATE_X, "1");
        type(XLATE_Y, "2");
        type(XLATE_Z, "3");
        type(c.field, c.typed);
        xvt_responder_clear();
        if (c.action == XLATE_SET) control(XLATE_SET);
        else scroll(c.action, XVT_SC_THUMB, -20);
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>(1, c.warning));
        // As after a refused Set Absolute above, this would bring out a manipulator that had
        // moved. The positions are then compared exactly, without a tolerance.
        manipulator_drive_selection();
        EXPECT_EQ(position(a), a0);
        EXPECT_EQ(position(b), b0);
        EXPECT_EQ(bars(TW_TRANSLATE)->current[0], 0) << "a refused move leaves the bar";
        EXPECT_EQ(bars(TW_TRANSLATE)->current[1], 0) << "a refused move leaves the bar";
    }
    // The largest step at the edge of the world is still taken.
    type(XLATE_STEP, "10000");
    xvt_responder_clear();
    // The refused moves left this bar at 0, so the thumb makes 10 steps of 10000, which ends
    // exactly at 100000 from y = 0. The limit itself is thus an allowed position.
    scroll(XLATE_BAR_Y, XVT_SC_THUMB, -10);
    EXPECT_EQ(xvt_responder_record_count(), 0);
    expect_near(position(a), {a0[0], a0[1] + 100000.0f, a0[2]}, "at the edge");
}

// Undo puts an entity back exactly where it stood: one move across the
// world by the difference rounds (0.1 came back as 0.1015625), so the
// rounding is taken up before the pose counts as restored.
TEST_F(Xform, UndoRestoresTheExactPoseBeforeAMove) {
    // Floats near 100000 lie 1/128 apart, and 0.1 is nearest to 13 of those, which is 0.1015625.
    // The far x is chosen so that a single move by the difference shows this rounding.
    const float start[3] = {0.1f, 0.2f, 0.3f}, far[3] = {99999.99f, -77777.77f, 12345.67f};
    ZIZobject_setposition(a->node, start);
    const std::vector<float> before = position(a), b_before = position(b);
    const std::vector<float> q = quaternion(a);
    pose_history_update();
    pose_history_update();
    ZIZobject_setposition(a->node, far);
    ZIZobject_setposition(b->node, far);
    pose_history_update();
    pose_history_update();
    // Both the start and the far pose have to be in the history, or the undo would have no earlier
    // pose to return to.
    ASSERT_GE(a->history_count, 2);
    history_undo();
    // Compared for equality on purpose: a tolerance would hide the small rounding this test is
    // about.
    EXPECT_EQ(position(a), before);
    EXPECT_EQ(position(b), b_before);
    EXPECT_EQ(quaternion(a), q);
}

TEST_F(Xform, OrientationSetAbsoluteResetAndPrimaryAlignTurnEverySelectedEntity) {
    open(TW_ORIENTATE, orientate_eh);
    // The sine and the cosine of 45 degrees, which make the y and w parts of a quarter turn about
    // y.
    const float s = std::sqrt(0.5f);
    const std::vector<float> before = quaternion(a);
    type(ORIENT_X, "0");
    type(ORIENT_Y, "0.70711");
    type(ORIENT_Z, "0");
    // Just one of the four fields is bad, and still nothing may turn: the quaternion is taken
    // whole or not at all.
    type(ORIENT_W, "one");
    control(ORIENT_SET);
    EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
    expect_near(quaternion(a), before, "refused");

    type(ORIENT_W, "0.70711");
    control(ORIENT_SET);
    expect_near(quaternion(a), {0, s, 0, s}, "a");
    expect_near(quaternion(b), {0, s, 0, s}, "b");
    EXPECT_NEAR(std::strtof(text(ORIENT_Y).c_str(), nullptr), s, 1e-4);

    control(ORIENT_RESET);
    expect_near(quaternion(a), {0, 0, 0, 1}, "reset a");
    expect_near(quaternion(b), {0, 0, 0, 1}, "reset b");

    entity_rec* primary = selection_get_primary(MASK_SAVEABLE);
    entity_rec* other = primary == a ? b : a;
    // After the reset both entities have the same orientation. The primary is turned away first,
    // or the alignment would have nothing to do and the check would prove nothing.
    ZIZobject_rotate(primary->node, 2, HALF_PI, ZIZ_FRAME_WORLD);
    control(ORIENT_PRIMARY_ALIGN);
    expect_near(quaternion(other), quaternion(primary), "aligned with the primary");
    EXPECT_EQ(bars(TW_ORIENTATE)->current[0], 0);
}

}  // namespace
