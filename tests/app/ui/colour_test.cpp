// The Colour window: the HSL to RGB conversion, the chart pick, the bars,
// Auto Update, Set and Grab on the selection, the enabling with the
// selection and a missing chart picture.
#include "../apptest.h"
#include "../../scratch_dir.h"

#include "ui/kelcolour.h"
#include "xvt/xvtdraw.h"
#include "xvt/xvtrec.h"

#include <QImage>
#include <QWidget>

#include <array>

namespace fs = std::filesystem;

namespace {

std::array<int, 3> colour_of(entity_rec* e) {
    std::array<int, 3> c{-1, -1, -1};
    e->ops->op_get_colour(e, &c[0], &c[1], &c[2]);
    return c;
}

/* The descriptors and a universe, the program started in a directory of
 * its own (with the chart picture unless a case takes it away). */
class Colour : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        old_cwd_ = fs::current_path();
        ASSERT_FALSE(start_.path().empty());
        fs::current_path(start_.path());
        start_universe_and_tool_windows();
    }
    void TearDown() override {
        tool_window* tw = tool_window_get(TW_COLOUR);
        if (tw != nullptr && tw->open) xvt_win_destroy(tw->window);
        pump();
        selection_clear();
        workspace_set_pick_many(0);
        ZIZuniverse_delete();
        fs::current_path(old_cwd_);
        AppTest::TearDown();
    }
    void with_chart() {
        fs::create_directory_symlink(fs::path(KEL_SOURCE_DIR) / "resources/bitmaps",
                                     start_.path() + "/bitmaps");
    }
    void open() {
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_COLOUR), colour_eh));
        pump();
        win = tool_window_get(TW_COLOUR)->window;
        ASSERT_NE(win, nullptr);
        cp = colour_state();
        ASSERT_NE(cp, nullptr);
    }
    entity_rec* object(const std::vector<std::array<u8, 3>>& colours, const char* name) {
        return &object_new(coloured_object(colours), "", name, nullptr, 0, 0, 0)->head;
    }
    void control(long id) { click_control(colour_eh, win, id); }
    void scroll(long bar, int what, int pos = 0) {
        scroll_control(colour_eh, win, bar, what, pos);
    }
    void mouse(int type, int h, int v) {
        xvt_event ev{};
        ev.type = type;
        ev.v.mouse.where = {(s16)v, (s16)h};
        colour_eh(win, &ev);
    }
    int bar_pos(long id) { return xvt_sbar_get_pos(xvt_win_get_ctl(win, id), XVT_SBAR_CONTROL); }
    std::string text(long id) { return text_of(win, id); }
    bool enabled(long id) { return xvtrec_widget(xvt_win_get_ctl(win, id))->isEnabled(); }
    std::vector<int> numbers() const {
        return {cp->hue, cp->saturation, cp->lightness, cp->red, cp->green, cp->blue};
    }
    int errors() { return (int)dialogs_of(XVT_RESP_ERROR).size(); }
    /* Redraws the whole window through its update event, a few times. */
    void repaint(int times) {
        for (int i = 0; i < times; ++i) {
            xvt_win_invalidate_rect(win, nullptr);
            pump();
        }
    }

    ScratchDir start_;
    fs::path old_cwd_;
    xvt_win win = nullptr;
    colour_picker* cp = nullptr;
};

TEST_F(Colour, HslToRgbTable) {
    colour_picker* s = colour_state();
    ASSERT_NE(s, nullptr);
    struct Case {
        int h, sat, l;
        int r, g, b;
    };
    for (const Case& c : std::vector<Case>{
             // Both ends of the hue are red at full saturation and mid lightness.
             {0, 255, 128, 255, 0, 0},
             {255, 255, 128, 255, 0, 0},
             // The sector boundaries: blue, green; and a hue a little past cyan.
             {85, 255, 128, 0, 0, 255},
             {170, 255, 128, 0, 255, 0},
             {128, 255, 128, 0, 255, 252},
             // Lightness 0 is black whatever the hue; 255 is all but white.
             {0, 255, 0, 0, 0, 0},
             {100, 255, 0, 0, 0, 0},
             {255, 255, 0, 0, 0, 0},
             {0, 255, 255, 255, 253, 253},
             {170, 255, 255, 253, 255, 253},
             // A darker red: each channel scaled by the lightness.
             {0, 255, 64, 127, 0, 0},
         }) {
        s->hue = c.h;
        s->saturation = c.sat;
        s->lightness = c.l;
        colour_hsl_to_rgb();
        EXPECT_EQ((std::vector<int>{s->red, s->green, s->blue}), (std::vector<int>{c.r, c.g, c.b}))
            << "hue " << c.h << " saturation " << c.sat << " lightness " << c.l;
    }
    // Saturation 0 is the grey of the lightness, for any hue.
    for (int h : {0, 30, 85, 128, 200, 255})
        for (int l : {0, 1, 64, 127, 128, 129, 200, 254, 255}) {
            s->hue = h;
            s->saturation = 0;
            s->lightness = l;
            colour_hsl_to_rgb();
            EXPECT_EQ((std::vector<int>{s->red, s->green, s->blue}), (std::vector<int>{l, l, l}))
                << "hue " << h << " lightness " << l;
        }
}

TEST_F(Colour, ChartPickReadsHueAcrossAndSaturationDown) {
    colour_picker* s = colour_state();
    s->chart_rect = {10, 20, 138, 148};  // 128 x 128 at (20, 10)
    struct Case {
        int h, v;
        int hue, sat;
    };
    for (const Case& c : std::vector<Case>{
             {20, 10, 255, 255},    // top-left corner
             {147, 137, 1, 1},      // the last pixel inside
             {84, 74, 127, 127},    // the middle
             {148, 138, 0, 0},      // the edges just outside
         }) {
        colour_chart_pick(c.h, c.v);
        EXPECT_EQ(s->hue, c.hue) << c.h << "," << c.v;
        EXPECT_EQ(s->saturation, c.sat) << c.h << "," << c.v;
    }
    EXPECT_EQ(colour_clamp(-1), 0);
    EXPECT_EQ(colour_clamp(256), 255);
    EXPECT_EQ(colour_clamp(17), 17);
}

TEST_F(Colour, OpensWithItsStartingColourAndBars) {
    with_chart();
    open();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 128, 0, 0, 0}));
    for (long id : {COLOUR_HUE_BAR, COLOUR_SAT_BAR, COLOUR_RED_BAR, COLOUR_GREEN_BAR, COLOUR_BLUE_BAR}) {
        int lo = 1, hi = 1;
        xvt_sbar_get_range(xvt_win_get_ctl(win, id), XVT_SBAR_CONTROL, &lo, &hi);
        EXPECT_EQ(lo, -255) << id;
        EXPECT_EQ(hi, 0) << id;
        EXPECT_EQ(bar_pos(id), 0) << id;
    }
    EXPECT_EQ(bar_pos(COLOUR_LIGHT_BAR), -128);
    EXPECT_EQ(text(COLOUR_LIGHT_TEXT), "255") << "texts wait for the first change";
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, COLOUR_AUTO)));
    EXPECT_EQ(errors(), 0);
    // The chart picture stands at the chart's place with the cross-hair
    // at hue 0, saturation 0: the bottom-right corner.
    int w = 0, h = 0;
    ASSERT_TRUE(xvt_image_get_dimensions(cp->chart, &w, &h));
    EXPECT_EQ(cp->chart_rect.bottom - cp->chart_rect.top, h);
    EXPECT_EQ(cp->chart_rect.right - cp->chart_rect.left, w);
    const QImage* shown = xvtdraw_backing(win);
    ASSERT_NE(shown, nullptr);
    const int x = cp->chart_rect.left + w / 3, y = cp->chart_rect.top + h / 3;
    EXPECT_EQ(shown->pixel(x, y) & 0xFFFFFF, xvt_image_get_pixel(cp->chart, w / 3, h / 3));
    EXPECT_EQ(shown->pixel(cp->chart_rect.right - 2, cp->chart_rect.bottom - 2) & 0xFFFFFF,
              XVT_COLOR_BLACK)
        << "the cross-hair's outline";

    // Reopened, the numbers start afresh.
    scroll(COLOUR_RED_BAR, XVT_SC_THUMB, -90);
    xvt_win_destroy(win);
    pump();
    open();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 128, 0, 0, 0}));
}

TEST_F(Colour, EachBarMovesOnlyWhatItStandsFor) {
    with_chart();
    open();
    scroll(COLOUR_HUE_BAR, XVT_SC_THUMB, -85);
    scroll(COLOUR_SAT_BAR, XVT_SC_THUMB, -255);
    EXPECT_EQ(numbers(), (std::vector<int>{85, 255, 128, 0, 0, 255}));
    EXPECT_EQ(text(COLOUR_BLUE_TEXT), "255");
    EXPECT_EQ(text(COLOUR_HUE_TEXT), "85");
    EXPECT_EQ(bar_pos(COLOUR_BLUE_BAR), -255);
    const QImage before = xvtdraw_backing(win)->copy();

    // A red, green or blue bar moves its channel alone: the HSL numbers,
    // their bars and the cross-hair stay.
    struct Case {
        long bar;
        int what, pos;
        std::vector<int> want;
    };
    for (const Case& c : std::vector<Case>{
             {COLOUR_RED_BAR, XVT_SC_LINE_UP, 0, {85, 255, 128, 1, 0, 255}},
             {COLOUR_RED_BAR, XVT_SC_PAGE_UP, 0, {85, 255, 128, 17, 0, 255}},
             {COLOUR_GREEN_BAR, XVT_SC_THUMB_TRACK, -40, {85, 255, 128, 17, 40, 255}},
             {COLOUR_GREEN_BAR, XVT_SC_LINE_DOWN, 0, {85, 255, 128, 17, 39, 255}},
             {COLOUR_BLUE_BAR, XVT_SC_PAGE_DOWN, 0, {85, 255, 128, 17, 39, 239}},
             // Beyond either end a bar stops there.
             {COLOUR_BLUE_BAR, XVT_SC_PAGE_UP, 0, {85, 255, 128, 17, 39, 255}},
             {COLOUR_RED_BAR, XVT_SC_PAGE_DOWN, 0, {85, 255, 128, 1, 39, 255}},
             {COLOUR_RED_BAR, XVT_SC_PAGE_DOWN, 0, {85, 255, 128, 0, 39, 255}},
         }) {
        scroll(c.bar, c.what, c.pos);
        EXPECT_EQ(numbers(), c.want) << c.bar << " action " << c.what;
    }
    EXPECT_EQ(bar_pos(COLOUR_RED_BAR), 0);
    EXPECT_EQ(bar_pos(COLOUR_GREEN_BAR), -39);
    EXPECT_EQ(text(COLOUR_GREEN_TEXT), "39");
    EXPECT_EQ(bar_pos(COLOUR_HUE_BAR), -85);
    EXPECT_EQ(bar_pos(COLOUR_SAT_BAR), -255);
    EXPECT_EQ(bar_pos(COLOUR_LIGHT_BAR), -128);
    const QImage after = xvtdraw_backing(win)->copy();
    const QRect chart(cp->chart_rect.left, cp->chart_rect.top, cp->chart_rect.right - cp->chart_rect.left,
                      cp->chart_rect.bottom - cp->chart_rect.top);
    EXPECT_EQ(after.copy(chart), before.copy(chart)) << "the cross-hair stayed";

    // The lightness bar recomputes the channels from the HSL numbers; page
    // up past 255 stops there.
    for (int i = 0; i < 10; ++i) scroll(COLOUR_LIGHT_BAR, XVT_SC_PAGE_UP);
    EXPECT_EQ(numbers(), (std::vector<int>{85, 255, 255, 253, 253, 255}));
    EXPECT_EQ(bar_pos(COLOUR_LIGHT_BAR), -255);
    // The swatch shows the colour.
    xvt_rect sw{0, 0, 0, 0};
    control_rect_in_window(win, xvt_win_get_ctl(win, COLOUR_SWATCH), &sw);
    EXPECT_EQ(xvtdraw_backing(win)->pixel((sw.left + sw.right) / 2, (sw.top + sw.bottom) / 2) & 0xFFFFFF,
              0xFDFDFFu);
}

TEST_F(Colour, DraggingOnTheChartPicksOnlyInsideIt) {
    with_chart();
    open();
    const xvt_rect r = cp->chart_rect;
    // Moves without a held button, or a press without a move, pick nothing.
    mouse(XVT_E_MOUSE_MOVE, r.left + 1, r.top + 1);
    mouse(XVT_E_MOUSE_DOWN, r.left + 1, r.top + 1);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 128, 0, 0, 0}));
    EXPECT_EQ(cp->held, 1);
    // Dragged to the top-left corner: full hue and saturation.
    mouse(XVT_E_MOUSE_MOVE, r.left, r.top);
    EXPECT_EQ(numbers(), (std::vector<int>{255, 255, 128, 255, 0, 0}));
    EXPECT_EQ(text(COLOUR_HUE_TEXT), "255");
    EXPECT_EQ(bar_pos(COLOUR_RED_BAR), -255);
    // Outside the chart the drag changes nothing.
    mouse(XVT_E_MOUSE_MOVE, r.right + 5, r.top + 30);
    mouse(XVT_E_MOUSE_MOVE, r.left + 30, r.bottom);
    EXPECT_EQ(numbers(), (std::vector<int>{255, 255, 128, 255, 0, 0}));
    // Released, further moves pick nothing.
    mouse(XVT_E_MOUSE_UP, r.left, r.top);
    EXPECT_EQ(cp->held, 0);
    mouse(XVT_E_MOUSE_MOVE, r.left + 64, r.top + 64);
    EXPECT_EQ(numbers()[0], 255);
}

TEST_F(Colour, AutoUpdateSetAndGrabOnTheSelection) {
    with_chart();
    open();
    workspace_set_pick_many(1);
    entity_rec* a = object({{10, 20, 30}}, "a");
    entity_rec* two = object({{255, 0, 0}, {0, 0, 255}}, "two");
    selection_add(a);

    // Auto Update on: every change reaches the selection at once.
    scroll(COLOUR_GREEN_BAR, XVT_SC_THUMB, -200);
    EXPECT_EQ(colour_of(a), (std::array<int, 3>{0, 200, 0}));
    EXPECT_TRUE(a->modified);

    // Off: nothing changes until Set.
    control(COLOUR_AUTO);
    EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win, COLOUR_AUTO)));
    scroll(COLOUR_BLUE_BAR, XVT_SC_THUMB, -100);
    scroll(COLOUR_RED_BAR, XVT_SC_THUMB, -50);
    EXPECT_EQ(colour_of(a), (std::array<int, 3>{0, 200, 0}));
    control(COLOUR_SET);
    EXPECT_EQ(colour_of(a), (std::array<int, 3>{50, 200, 100}));

    // Grab reads the primary's colour (the mean of its polygons) into the
    // window and gives nothing back: its polygons keep their own colours,
    // whether Auto Update is on or off.
    control(COLOUR_AUTO);
    selection_add(two);
    two->modified = 0;
    control(COLOUR_GRAB);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 128, 127, 0, 127}));
    EXPECT_EQ(bar_pos(COLOUR_RED_BAR), -127);
    EXPECT_EQ(text(COLOUR_BLUE_TEXT), "127");
    std::vector<u8> first(3), second(3);
    ZIZpoly* p = ZIZobject_getpolys(two->node);
    ZIZpoly_getrgb(p, &first[0], &first[1], &first[2]);
    ZIZpoly_getrgb(ZIZpoly_next(p), &second[0], &second[1], &second[2]);
    EXPECT_NE(first, second) << "the grabbed object keeps its colours";
    EXPECT_FALSE(two->modified);
    EXPECT_EQ(colour_of(a), (std::array<int, 3>{50, 200, 100}));

    // Without a selection Grab does nothing; so does an entity without the
    // colour-reading slot.
    selection_clear();
    control(COLOUR_GRAB);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 128, 127, 0, 127}));
    entity_rec* plain = make(KIND_AXIS, "axis1");
    selection_add(plain);
    control(COLOUR_GRAB);
    EXPECT_EQ(numbers(), (std::vector<int>{0, 0, 128, 127, 0, 127}));
    selection_clear();
    two->ops->op_delete(two);
    a->ops->op_delete(a);
}

TEST_F(Colour, NothingSelectedDisablesEveryControl) {
    with_chart();
    open();
    entity_rec* a = object({{10, 20, 30}}, "a");
    const long follow[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    colour_dialog_update();
    for (long id : follow) EXPECT_FALSE(enabled(id)) << id;
    char title[128] = "";
    xvt_win_get_title(win, title, sizeof title);
    EXPECT_STREQ(title, "colour - Nothing Selected");

    selection_add(a);
    colour_dialog_update();
    for (long id : follow) EXPECT_TRUE(enabled(id)) << id;
    // The chart's and the swatch's places are never controls one can use.
    for (long id : {COLOUR_SWATCH, COLOUR_CHART}) {
        EXPECT_FALSE(enabled(id)) << id;
        EXPECT_FALSE(xvtrec_widget(xvt_win_get_ctl(win, id))->isVisible()) << id;
    }
    xvt_win_get_title(win, title, sizeof title);
    EXPECT_STREQ(title, "colour - a (Object)");
    selection_clear();
    a->ops->op_delete(a);
}

TEST_F(Colour, MissingChartIsReportedOnceAndTheBarsStillWork) {
    open();  // no "bitmaps" in the start directory
    ASSERT_EQ(errors(), 2);
    EXPECT_EQ(dialogs_of(XVT_RESP_ERROR)[0].rfind("Error: in File 'tools' at Line ", 0), 0u);
    EXPECT_EQ(dialogs_of(XVT_RESP_ERROR)[1], "failed to find pal256.bmp while creating colour chart\n");
    repaint(3);
    xvt_win_destroy(win);
    pump();
    open();
    repaint(2);
    EXPECT_EQ(errors(), 2) << "neither a repaint nor a reopening says it again";
    EXPECT_EQ(cp->chart, nullptr);

    scroll(COLOUR_HUE_BAR, XVT_SC_THUMB, -170);
    scroll(COLOUR_SAT_BAR, XVT_SC_THUMB, -255);
    EXPECT_EQ(numbers(), (std::vector<int>{170, 255, 128, 0, 255, 0}));
    xvt_rect sw{0, 0, 0, 0};
    control_rect_in_window(win, xvt_win_get_ctl(win, COLOUR_SWATCH), &sw);
    EXPECT_EQ(xvtdraw_backing(win)->pixel((sw.left + sw.right) / 2, (sw.top + sw.bottom) / 2) & 0xFFFFFF,
              0x00FF00u);
    // The chart's place stays blank and no drag picks there.
    EXPECT_EQ(cp->chart_rect.bottom - cp->chart_rect.top, 0);
    mouse(XVT_E_MOUSE_DOWN, 20, 20);
    mouse(XVT_E_MOUSE_MOVE, 21, 21);
    mouse(XVT_E_MOUSE_UP, 21, 21);
    EXPECT_EQ(numbers(), (std::vector<int>{170, 255, 128, 0, 255, 0}));
}

}  // namespace
