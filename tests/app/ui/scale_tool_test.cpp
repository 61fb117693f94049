// The Scale Tool window: the slider mapping, the sliders on the selection
// with Scale All Axes, widening and narrowing the range, Set Absolute, and
// that an entity only ever keeps the factors really applied to it.
#include "../apptest.h"

#include "ui/kelscale.h"

#include <cmath>

namespace {

class ScaleTool : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        ZIZobject* node = ZIZobject_newblock(2, 4, 6, 0, 0);
        a = &object_new(node, "", "a", nullptr, 0, 0, 0)->head;
        selection_add(a);
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_SCALE), scale_eh));
        pump();
        win = tool_window_get(TW_SCALE)->window;
        scale_dialog_update();
        xvt_responder_clear();
    }
    void TearDown() override {
        if (tool_window_get(TW_SCALE)->open) xvt_win_destroy(tool_window_get(TW_SCALE)->window);
        EnvironmentTest::TearDown();
    }
    std::string text(long id) { return text_of(win, id); }
    void type(long id, const char* t) { xvt_win_set_title(xvt_win_get_ctl(win, id), t); }
    void control(long id) { click_control(scale_eh, win, id); }
    /* The thumb of a slider put at position p (0 at the top). */
    void thumb(long bar, int p) {
        scroll_control(scale_eh, win, bar, XVT_SC_THUMB, p);
    }
    int position(long bar) { return slider_of(xvt_win_get_ctl(win, bar))->position; }
    static std::vector<float> extents(entity_rec* e) {
        float x[3];
        ZIZobject_getextents(e->node, x);
        return {x[0], x[1], x[2]};
    }
    entity_rec* a = nullptr;
    xvt_win win = nullptr;
};

void expect_near(const std::vector<float>& got, const std::vector<float>& want, float tol,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

TEST(ScaleMapping, FactorsAndPositionsOverTheRange) {
    struct Case {
        float range, value, factor;
        s32 position;  // of that factor, from the top
    };
    for (const Case& c : std::vector<Case>{{2, 100, 2.0f, 0},
                                          {2, 50, 1.0f, 50},
                                          {2, 0, 0.5f, 100},
                                          {2, 75, 1.5f, 25},
                                          {2, 25, 0.75f, 75},
                                          {4, 100, 4.0f, 0},
                                          {4, 0, 0.25f, 100},
                                          {1, 80, 1.0f, 50}}) {
        SCOPED_TRACE(std::to_string(c.range) + " " + std::to_string(c.value));
        EXPECT_NEAR(scale_factor_of_value(c.value, c.range), c.factor, 1e-6);
        EXPECT_EQ(scale_position_of_factor(c.factor, c.range), c.position);
    }
    // A factor between two places gives the lower place count (truncated).
    EXPECT_EQ(scale_position_of_factor(2.0f, 4.0f), 33);
    EXPECT_EQ(scale_position_of_factor(0.5f, 4.0f), 83);
    // Beyond the range the slider stops at its end.
    EXPECT_EQ(scale_position_of_factor(9.0f, 2.0f), 0);
    EXPECT_EQ(scale_position_of_factor(0.1f, 2.0f), 100);
}

TEST_F(ScaleTool, OpensInTheMiddleAndShowsThePrimarySizes) {
    EXPECT_EQ(text(SCALE_RANGE), "2.0");
    for (long id : {SCALE_FACTOR_X, SCALE_FACTOR_Y, SCALE_FACTOR_Z}) EXPECT_EQ(text(id), "1.0");
    for (long bar : {SCALE_BAR_X, SCALE_BAR_Y, SCALE_BAR_Z}) {
        EXPECT_EQ(position(bar), 50);
        EXPECT_EQ(xvt_sbar_get_pos(xvt_win_get_ctl(win, bar), XVT_SBAR_CONTROL), 50);
    }
    EXPECT_EQ(text(SCALE_SIZE_X), "2.000");
    EXPECT_EQ(text(SCALE_SIZE_Y), "4.000");
    EXPECT_EQ(text(SCALE_SIZE_Z), "6.000");
    EXPECT_NE(xvt_win_get_ctl(win, SCALE_WIDEN), nullptr);
    EXPECT_NE(xvt_win_get_ctl(win, SCALE_NARROW), nullptr);
}

TEST_F(ScaleTool, SlidersScaleFromTheSizeAtSelectionAndTheMiddleRestoresIt) {
    struct Step {
        long bar;
        int thumb;
        std::vector<float> sizes;  // a's extents afterwards
        const char* shown;         // the moved slider's factor field
    };
    for (const Step& s : std::vector<Step>{
             {SCALE_BAR_X, 0, {4, 4, 6}, "2.000"},      // the top: R = 2
             {SCALE_BAR_X, 100, {1, 4, 6}, "0.500"},    // the bottom: 1/R
             {SCALE_BAR_Y, 25, {1, 6, 6}, "1.500"},
             {SCALE_BAR_X, 50, {2, 6, 6}, "1.000"},
             {SCALE_BAR_Y, 50, {2, 4, 6}, "1.000"},     // back to the start
         }) {
        SCOPED_TRACE(s.shown);
        thumb(s.bar, s.thumb);
        expect_near(extents(a), s.sizes, 1e-3f, "extents");
        EXPECT_EQ(text(s.bar == SCALE_BAR_X ? SCALE_FACTOR_X : SCALE_FACTOR_Y), s.shown);
    }
    EXPECT_TRUE(a->modified);
    EXPECT_FLOAT_EQ(a->scale[0], 1.0f);

    // Scale All Axes: one slider moves all three.
    control(SCALE_ALL);
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, SCALE_ALL)));
    thumb(SCALE_BAR_Z, 75);
    for (long bar : {SCALE_BAR_X, SCALE_BAR_Y, SCALE_BAR_Z}) EXPECT_EQ(position(bar), 75);
    expect_near(extents(a), {1.5f, 3, 4.5f}, 1e-3f, "all axes 0.75");
    for (long id : {SCALE_FACTOR_X, SCALE_FACTOR_Y, SCALE_FACTOR_Z}) EXPECT_EQ(text(id), "0.750");
}

TEST_F(ScaleTool, WideningKeepsTheFactorsAndNarrowingLimitsAndAppliesThem) {
    thumb(SCALE_BAR_X, 0);  // factor 2
    thumb(SCALE_BAR_Y, 100);  // factor 0.5
    const std::vector<float> scaled = extents(a);
    expect_near(scaled, {4, 2, 6}, 1e-3f, "before");

    // Narrowing from 2 would leave no range: nothing happens.
    control(SCALE_NARROW);
    EXPECT_EQ(text(SCALE_RANGE), "2.0");
    EXPECT_EQ(position(SCALE_BAR_X), 0);

    control(SCALE_WIDEN);
    EXPECT_EQ(text(SCALE_RANGE), "4.000");
    EXPECT_EQ(text(SCALE_TOP), "4.000");
    EXPECT_EQ(text(SCALE_BOTTOM_A), "0.250");
    EXPECT_EQ(text(SCALE_BOTTOM_B), "0.250");
    expect_near(extents(a), scaled, 1e-5f, "no entity changes");
    EXPECT_EQ(position(SCALE_BAR_X), 33);
    EXPECT_EQ(position(SCALE_BAR_Y), 83);
    EXPECT_NEAR(scale_slider_to_factor(SCALE_BAR_X), 2.0f, 0.06f) << "within one place";
    EXPECT_NEAR(scale_slider_to_factor(SCALE_BAR_Y), 0.5f, 0.015f);

    // Under R = 4 the top is 4; narrowing to 2 limits it and applies it.
    // Every slider is applied with x, so y takes the factor of its whole
    // place, 0.505, and under R = 2 the place of that, 0.51.
    thumb(SCALE_BAR_X, 0);
    expect_near(extents(a), {8, 4 * 0.505f, 6}, 1e-3f, "factor 4");
    control(SCALE_NARROW);
    EXPECT_EQ(text(SCALE_RANGE), "2.000");
    EXPECT_EQ(text(SCALE_BOTTOM_A), "0.500");
    EXPECT_EQ(position(SCALE_BAR_X), 0);
    expect_near(extents(a), {4, 4 * 0.51f, 6}, 1e-3f, "limited to 2 at once");
    EXPECT_EQ(text(SCALE_FACTOR_X), "2.000");

    // Within the narrower range nothing is limited and nothing applied.
    control(SCALE_WIDEN);
    thumb(SCALE_BAR_X, 40);  // 1 + 3 * 10 / 50 = 1.6
    const std::vector<float> inside = extents(a);
    type(SCALE_FACTOR_X, "untouched");
    control(SCALE_NARROW);
    EXPECT_EQ(text(SCALE_FACTOR_X), "untouched");
    expect_near(extents(a), inside, 1e-5f, "nothing limited");
}

TEST_F(ScaleTool, SetAbsoluteScalesToTypedSizesAndStartsTheFactorsAnew) {
    thumb(SCALE_BAR_X, 0);
    type(SCALE_SIZE_X, "5");
    type(SCALE_SIZE_Y, "5");
    type(SCALE_SIZE_Z, "5");
    control(SCALE_SET);
    expect_near(extents(a), {5, 5, 5}, 1e-3f, "typed sizes");
    EXPECT_EQ(position(SCALE_BAR_X), 50) << "back to the middle";
    EXPECT_EQ(text(SCALE_FACTOR_X), "1.0");
    EXPECT_FLOAT_EQ(a->scale[0], 1.0f);
    thumb(SCALE_BAR_X, 0);
    expect_near(extents(a), {10, 5, 5}, 1e-3f, "factors count from the set size");
    thumb(SCALE_BAR_X, 50);
    expect_near(extents(a), {5, 5, 5}, 1e-3f, "and come back to it");

    // The shown sizes typed back change nothing.
    scale_dialog_update();
    control(SCALE_SET);
    expect_near(extents(a), {5, 5, 5}, 1e-4f, "unchanged");

    // What is not a positive number is refused, and nothing changes.
    for (const char* t : {"wide", "0", "-5", "nan"}) {
        SCOPED_TRACE(t);
        xvt_responder_clear();
        type(SCALE_SIZE_Y, t);
        control(SCALE_SET);
        EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
        expect_near(extents(a), {5, 5, 5}, 1e-4f, "refused");
    }
}

TEST_F(ScaleTool, SetAbsoluteLeavesAnAxisWithoutExtentAlone) {
    // A rectangle has no depth: no factor can give it one.
    ZIZobject* node = ZIZobject_newrectangle(2, 3, 0, 0);
    entity_rec* flat = &object_new(node, "", "flat", nullptr, 0, 0, 0)->head;
    selection_add(flat);
    scale_dialog_update();
    EXPECT_EQ(text(SCALE_SIZE_Z), "0.000");
    type(SCALE_SIZE_X, "6");
    type(SCALE_SIZE_Y, "4");
    type(SCALE_SIZE_Z, "1");
    control(SCALE_SET);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              std::vector<std::string>{"'flat' has no size along z: that size stays as it is\n"});
    const std::vector<float> x = extents(flat);
    for (float v : x) EXPECT_TRUE(std::isfinite(v));
    expect_near(x, {6, 4, 0}, 1e-3f, "x and y set, z as it was");
    EXPECT_FLOAT_EQ(flat->scale[2], 1.0f);
}

TEST_F(ScaleTool, OnlyFactorsReallyAppliedAreKept) {
    // A factor below what the engine stretches by in one go still goes over
    // (in pieces), so the way back finds the size it left.
    type(SCALE_RANGE, "300");
    thumb(SCALE_BAR_X, 100);  // 1/300
    EXPECT_NEAR(a->scale[0], 1.0f / 300.0f, 1e-7);
    expect_near(extents(a), {2.0f / 300.0f, 4, 6}, 1e-4f, "shrunk");
    thumb(SCALE_BAR_X, 50);
    expect_near(extents(a), {2, 4, 6}, 1e-3f, "the middle restores the size");

    // A factor that would take the extents past any float is turned away.
    type(SCALE_RANGE, "1e38");
    thumb(SCALE_BAR_Z, 0);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "'a' cannot be scaled that far\n"));
    expect_near(extents(a), {2, 4, 6}, 1e-3f, "nothing goes to infinity");
    EXPECT_FLOAT_EQ(a->scale[2], 1.0f);
    thumb(SCALE_BAR_Z, 50);
    xvt_responder_clear();

    // An entity whose kind cannot be scaled keeps factors of 1.
    ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
    object_entity* fixed = object_new(node, "", "fixed", nullptr, 0, 0, 0);
    fixed->head.ops = &ENTITY_NO_OPS;
    workspace_set_pick_many(1);
    selection_add(&fixed->head);
    workspace_set_pick_many(0);
    type(SCALE_RANGE, "2");
    thumb(SCALE_BAR_Y, 0);
    EXPECT_FLOAT_EQ(fixed->head.scale[1], 1.0f);
    EXPECT_FLOAT_EQ(a->scale[1], 2.0f);
    expect_near(extents(&fixed->head), {1, 1, 1}, 1e-5f, "not scaled");

    // A range that is not a number of at least 1 is refused; the slider
    // stays where it was.
    for (const char* t : {"abc", "0.5", "0", "-2"}) {
        SCOPED_TRACE(t);
        xvt_responder_clear();
        type(SCALE_RANGE, t);
        thumb(SCALE_BAR_Y, 100);
        EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING), std::vector<std::string>{"Edit field contains invalid value"});
        EXPECT_EQ(position(SCALE_BAR_Y), 0);
        expect_near(extents(a), {2, 8, 6}, 1e-3f, "unchanged");
    }
}

}  // namespace
