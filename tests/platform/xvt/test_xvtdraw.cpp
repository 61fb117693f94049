/* Drawing read back from the backing image and from the screen: tools,
 * exclusive-or, clipping, images, and which areas update events cover. */
#include "xvtharness.h"

#include "xvt/xvtdraw.h"
#include "xvt/xvtimage.h"

#include <QImage>

#include <string>

namespace {

class XvtDraw : public XvtTest {
  protected:
    /* Opens the bare canvas window (200 x 150), waits for its first update
     * and clears it white. */
    xvt_win open_canvas() {
        // The creation check is an EXPECT because GoogleTest's ASSERT macros return without a
        // value and cannot be used in a function that returns a handle.
        xvt_win w = xvt_win_create_res(910, task, logging_eh, nullptr);
        EXPECT_NE(w, nullptr) << xvtres_last_error();
        // The first update is waited for here, so it cannot turn up later and spoil a test that
        // counts update events.
        pump_until([&] { return !events_of(w, XVT_E_UPDATE).empty(); });
        EXPECT_TRUE(xvt_draw_clear(w, XVT_COLOR_WHITE));
        // The log is emptied last, so tests start from a white canvas and see only the events they
        // cause.
        g_log.clear();
        return w;
    }
};

/* A pixel of the backing image. */
xvt_color px(xvt_win w, int x, int y) {
    // QImage::pixel returns alpha in the top byte, while the colours compared here have none. The
    // mask turns 0xFFFF0000 into 0xFF0000, which equals plain red.
    return xvtdraw_backing(w)->pixel(x, y) & 0xFFFFFFu;
}

/* A pixel as the screen shows it. */
xvt_color screen_px(xvt_win w, int x, int y) {
    // Grabbing renders the widget through its normal painting, so this checks that the backing
    // image really reaches the display, which px() alone cannot show.
    return client_of(w)->grab().toImage().pixel(x, y) & 0xFFFFFFu;
}

// Arguments come in as left, top, right, bottom, but the structure stores top, left, bottom,
// right. The casts are needed because braces do not allow narrowing from int.
xvt_rect rect(int left, int top, int right, int bottom) {
    return xvt_rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
}

bool same_rect(const xvt_rect& a, const xvt_rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

std::string str(const xvt_rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Right and bottom edges are exclusive: the rectangle 20,10 to 60,30 covers columns 20 to 59 and
// rows 10 to 29. The outline lies wholly inside, so a pen three wide takes columns 20 to 22 and 57
// to 59, and the brush starts at 23 and stops at 56.
TEST_F(XvtDraw, RectanglesAreFilledWithTheBrushAndOutlinedWithThePenInsideTheirEdges) {
    const xvt_color W = XVT_COLOR_WHITE, K = XVT_COLOR_BLACK, R = XVT_COLOR_RED, B = XVT_COLOR_BLUE;
    struct Probe {
        int x, y;
        xvt_color want;
    };
    // The probes sit on both sides of each border. With a hollow pen the brush reaches the outer
    // edge itself, so the corner 20,10 shows the brush colour.
    struct Case {
        const char* id;
        xvt_pen pen;
        xvt_brush brush;
        xvt_rect r;
        std::vector<Probe> probes;
    } const cases[] = {
        {"thin pen, solid brush",
         {1, XVT_PAT_SOLID, K},
         {XVT_PAT_SOLID, R},
         rect(20, 10, 60, 30),
         {{20, 10, K},
          {59, 29, K},
          {59, 10, K},
          {20, 29, K},
          {21, 11, R},
          {58, 28, R},
          {60, 29, W},
          {20, 30, W},
          {19, 10, W},
          {20, 9, W}}},
        {"pen three wide",
         {3, XVT_PAT_SOLID, B},
         {XVT_PAT_SOLID, R},
         rect(20, 10, 60, 30),
         {{22, 12, B}, {57, 27, B}, {23, 13, R}, {56, 26, R}, {60, 20, W}}},
        {"pen width 0 counts as 1",
         {0, XVT_PAT_SOLID, K},
         {XVT_PAT_SOLID, R},
         rect(0, 0, 10, 10),
         {{0, 0, K}, {1, 1, R}, {9, 9, K}}},
        {"hollow brush",
         {1, XVT_PAT_SOLID, K},
         {XVT_PAT_HOLLOW, R},
         rect(20, 10, 60, 30),
         {{20, 10, K}, {40, 20, W}}},
        {"hollow pen",
         {1, XVT_PAT_HOLLOW, K},
         {XVT_PAT_SOLID, B},
         rect(20, 10, 60, 30),
         {{20, 10, B}, {59, 29, B}, {60, 30, W}}},
        {"empty rectangle draws nothing",
         {1, XVT_PAT_SOLID, K},
         {XVT_PAT_SOLID, R},
         rect(30, 30, 30, 40),
         {{30, 30, W}, {29, 35, W}}},
        {"one pixel",
         {1, XVT_PAT_SOLID, K},
         {XVT_PAT_SOLID, R},
         rect(5, 5, 6, 6),
         {{5, 5, K}, {6, 5, W}, {4, 5, W}}},
    };
    xvt_win w = open_canvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Cases share one window, so each starts from white; a probe expecting white would
        // otherwise find the previous shape.
        ASSERT_TRUE(xvt_draw_clear(w, W));
        ASSERT_TRUE(xvt_draw_set_pen(w, &c.pen));
        ASSERT_TRUE(xvt_draw_set_brush(w, &c.brush));
        // The call must report success for the empty rectangle as well, although nothing is
        // painted.
        ASSERT_TRUE(xvt_draw_rect(w, &c.r));
        for (const Probe& p : c.probes)
            EXPECT_EQ(px(w, p.x, p.y), p.want) << "at " << p.x << "," << p.y;
    }
}

TEST_F(XvtDraw, LinesRunFromTheCurrentPointAndLeaveTheEndPointOut) {
    xvt_win w = open_canvas();
    xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_RED};
    ASSERT_TRUE(xvt_draw_set_pen(w, &pen));
    // Points are given as vertical first, then horizontal, the reverse of px(). The point {10, 50}
    // is therefore x 50, y 10.
    ASSERT_TRUE(xvt_draw_move_to(w, xvt_point{10, 10}));
    ASSERT_TRUE(xvt_draw_line_to(w, xvt_point{10, 50})); // across, y 10
    ASSERT_TRUE(xvt_draw_line_to(w, xvt_point{40, 50})); // down from where it ended
    // The first line covers x 10 to 49. Its end point at x 50 is left out, and that pixel is red
    // only because the second line starts there.
    for (int x = 10; x < 50; ++x)
        EXPECT_EQ(px(w, x, 10), XVT_COLOR_RED) << x;
    for (int y = 10; y < 40; ++y)
        EXPECT_EQ(px(w, 50, y), XVT_COLOR_RED) << y;
    EXPECT_EQ(px(w, 50, 40), XVT_COLOR_WHITE); // the last end point
    EXPECT_EQ(px(w, 10, 11), XVT_COLOR_WHITE);
    // A hollow pen only moves.
    xvt_pen hollow{1, XVT_PAT_HOLLOW, XVT_COLOR_BLACK};
    ASSERT_TRUE(xvt_draw_set_pen(w, &hollow));
    // The current point is x 50, y 40, so a visible line to 100,100 would pass through 75,70, the
    // pixel checked next.
    ASSERT_TRUE(xvt_draw_line_to(w, xvt_point{100, 100}));
    EXPECT_EQ(px(w, 75, 70), XVT_COLOR_WHITE);
}

TEST_F(XvtDraw, ExclusiveOrDrawnTwiceGivesBackThePicture) {
    xvt_win w = open_canvas();
    // A picture of many colours to draw over.
    const xvt_color stripes[] = {0x123456, 0xFFFFFF, 0x000000, 0xA0B0C0, 0xFF0000, 0x00FF7F};
    // Six bands, each 25 rows high, fill all 150 rows. They are drawn before the mode changes, so
    // they hold their plain colours.
    for (int i = 0; i < 6; ++i) {
        xvt_pen none{1, XVT_PAT_HOLLOW, 0};
        xvt_brush b{XVT_PAT_SOLID, stripes[i]};
        xvt_draw_set_pen(w, &none);
        xvt_draw_set_brush(w, &b);
        xvt_rect r = rect(0, i * 25, 200, i * 25 + 25);
        xvt_draw_rect(w, &r);
    }
    // QImage shares its data until one side is written to, so this copy keeps the picture as it
    // was while the backing image goes on changing.
    QImage before = *xvtdraw_backing(w);
    xvt_image img = xvt_image_create(XVT_IMAGE_RGB, 3, 3);
    xvt_image_set_pixel(img, 1, 1, 0x808080);

    struct Case {
        const char* id;
        std::function<void()> draw;
    } const cases[] = {
        {"drag mark: black outline, hollow brush",
         [&] {
             xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_BLACK};
             xvt_brush hollow{XVT_PAT_HOLLOW, 0};
             xvt_draw_set_pen(w, &pen);
             xvt_draw_set_brush(w, &hollow);
             // Rows 17 to 33 cross the border between the first two bands at row 25, so the
             // outline runs over two different colours.
             xvt_rect r = rect(0, 17, 200, 34);
             xvt_draw_rect(w, &r);
         }},
        {"filled rectangle, wide pen",
         [&] {
             // A pen four wide has corners and sides that could overlap. If one call combined a
             // pixel twice, the picture would show gaps or fail to come back.
             xvt_pen pen{4, XVT_PAT_SOLID, 0x00FF00};
             xvt_brush b{XVT_PAT_SOLID, 0x3355AA};
             xvt_draw_set_pen(w, &pen);
             xvt_draw_set_brush(w, &b);
             xvt_rect r = rect(10, 5, 120, 90);
             xvt_draw_rect(w, &r);
         }},
        {"lines",
         [&] {
             xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_BLUE};
             xvt_draw_set_pen(w, &pen);
             // In x and y the path runs from 3,3 to 190,140 and then to 7,20, so the second line
             // starts where the first ended.
             xvt_draw_move_to(w, xvt_point{3, 3});
             xvt_draw_line_to(w, xvt_point{140, 190});
             xvt_draw_line_to(w, xvt_point{20, 7});
         }},
        {"text",
         [&] {
             xvt_draw_set_fore_color(w, XVT_COLOR_BLACK);
             xvt_draw_text(w, 20, 60, "Drag me", -1);
         }},
        {"image",
         [&] {
             // The 3 by 3 image is stretched to 30 by 30, so scaling too must give identical
             // pixels on both calls.
             xvt_rect d = rect(50, 50, 80, 80);
             xvt_draw_image(w, img, &d, nullptr);
         }},
    };
    ASSERT_TRUE(xvt_draw_set_mode(w, XVT_M_XOR));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        c.draw();
        // Without this check a call that drew nothing at all would pass the comparison after the
        // second drawing.
        EXPECT_NE(*xvtdraw_backing(w), before) << "the first drawing shows";
        c.draw();
        EXPECT_EQ(*xvtdraw_backing(w), before) << "the second takes it away";
    }
    xvt_image_destroy(img);
}

// A plain exclusive-or with black, which is zero, would change nothing. The results fit combining
// with the inverted colour: on white, black gives 0xFFFFFF xor 0xFFFFFF, which is 0, and red gives
// 0xFFFFFF xor 0x00FFFF, which is 0xFF0000.
TEST_F(XvtDraw, ExclusiveOrShowsAColourAsItselfOnWhite) {
    xvt_win w = open_canvas();
    ASSERT_TRUE(xvt_draw_set_mode(w, XVT_M_XOR));
    xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_BLACK};
    xvt_brush brush{XVT_PAT_SOLID, XVT_COLOR_RED};
    xvt_draw_set_pen(w, &pen);
    xvt_draw_set_brush(w, &brush);
    xvt_rect r = rect(10, 10, 50, 50);
    ASSERT_TRUE(xvt_draw_rect(w, &r));
    EXPECT_EQ(px(w, 10, 10), XVT_COLOR_BLACK);
    EXPECT_EQ(px(w, 30, 30), XVT_COLOR_RED);
    EXPECT_FALSE(xvt_draw_set_mode(w, 7));
}

TEST_F(XvtDraw, DrawingOutsideAnUpdateSurvivesTheUpdateOfAnotherArea) {
    xvt_win w = open_canvas();
    // Drawn from "application code", not inside an update event.
    xvt_pen none{1, XVT_PAT_HOLLOW, 0};
    xvt_brush red{XVT_PAT_SOLID, XVT_COLOR_RED};
    xvt_draw_set_pen(w, &none);
    xvt_draw_set_brush(w, &red);
    xvt_rect a = rect(10, 10, 40, 40);
    ASSERT_TRUE(xvt_draw_rect(w, &a));

    // The handler paints what an update asks for, green.
    g_react = [&](xvt_win win, xvt_event* ev) {
        // The hook sees other events too, and drawing on those would hide whether the update
        // painted the right area.
        if (win != w || ev->type != XVT_E_UPDATE) return;
        xvt_brush green{XVT_PAT_SOLID, XVT_COLOR_GREEN};
        xvt_draw_set_brush(win, &green);
        xvt_draw_rect(win, &ev->v.update.rect);
    };
    xvt_rect b = rect(100, 60, 150, 90);
    // Invalidating only queues the request. The log is checked before any event is run, then again
    // after dispatch.
    ASSERT_TRUE(xvt_win_invalidate_rect(w, &b));
    EXPECT_TRUE(events_of(w, XVT_E_UPDATE).empty()) << "the event waits for dispatch";
    ASSERT_TRUE(pump_until([&] { return !events_of(w, XVT_E_UPDATE).empty(); }));
    pump();
    std::vector<xvt_event> updates = events_of(w, XVT_E_UPDATE);
    ASSERT_EQ(updates.size(), 1u);
    // The update names only the second area, so the handler does not repaint the red square; it
    // can survive only if the backing image kept it.
    EXPECT_TRUE(same_rect(updates[0].v.update.rect, b)) << str(updates[0].v.update.rect);

    EXPECT_EQ(px(w, 20, 20), XVT_COLOR_RED);
    EXPECT_EQ(px(w, 120, 70), XVT_COLOR_GREEN);
    // This point lies between the two areas, so white shows that neither drawing spread beyond its
    // own rectangle.
    EXPECT_EQ(px(w, 60, 50), XVT_COLOR_WHITE);
    // And the screen shows both.
    EXPECT_EQ(screen_px(w, 20, 20), XVT_COLOR_RED);
    EXPECT_EQ(screen_px(w, 120, 70), XVT_COLOR_GREEN);
}

// Requests made before a dispatch merge into a single event whose rectangle encloses them all, cut
// to the 200 by 150 client area. For 10,10 to 20,20 and 50,40 to 60,45 that is 10,10 to 60,45.
TEST_F(XvtDraw, InvalidatedAreasWaitingTogetherComeInOneEvent) {
    xvt_win w = open_canvas();
    struct Case {
        const char* id;
        std::vector<xvt_rect> rects; /* invalidated before one dispatch */
        xvt_rect want;
    } const cases[] = {
        {"two areas: their bounding box",
         {rect(10, 10, 20, 20), rect(50, 40, 60, 45)},
         rect(10, 10, 60, 45)},
        {"cut to the client area", {rect(150, 100, 400, 400)}, rect(150, 100, 200, 150)},
        {"null: the whole window", {}, rect(0, 0, 200, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        // An empty list stands for a null rectangle, which asks for the whole window.
        if (c.rects.empty()) {
            ASSERT_TRUE(xvt_win_invalidate_rect(w, nullptr));
        }
        for (const xvt_rect& r : c.rects)
            ASSERT_TRUE(xvt_win_invalidate_rect(w, &r));
        ASSERT_TRUE(pump_until([&] { return !events_of(w, XVT_E_UPDATE).empty(); }));
        // Events are run once more after the first update arrives, so a second, unmerged update
        // would be counted by the size check.
        pump();
        std::vector<xvt_event> ev = events_of(w, XVT_E_UPDATE);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_TRUE(same_rect(ev[0].v.update.rect, c.want)) << str(ev[0].v.update.rect);
    }
    // Nothing to draw, nothing sent.
    g_log.clear();
    xvt_rect outside = rect(300, 300, 310, 310);
    // An area wholly outside the window is accepted, but no update follows it.
    EXPECT_TRUE(xvt_win_invalidate_rect(w, &outside));
    pump();
    EXPECT_TRUE(events_of(w, XVT_E_UPDATE).empty());
}

// A positive dh moves right and a positive dv moves down. Moving up 17 in an area 100 high leaves
// rows 83 to 99 to redraw. A diagonal move leaves a strip on two sides, and the rectangle
// enclosing both is the whole area.
TEST_F(XvtDraw, ScrollingMovesThePixelsAndAsksForTheStripLeft) {
    struct Case {
        const char* id;
        int dh, dv;
        int mark_x, mark_y; /* where the 4 x 4 mark at 40,40 goes */
        xvt_rect exposed;   /* the update event's rectangle */
    } const cases[] = {
        {"down", 0, 7, 40, 47, rect(0, 0, 100, 7)},
        {"up", 0, -17, 40, 23, rect(0, 83, 100, 100)},
        {"left", -12, 0, 28, 40, rect(88, 0, 100, 100)},
        {"right and down", 5, 5, 45, 45, rect(0, 0, 100, 100)},
    };
    xvt_win w = open_canvas();
    xvt_color back = xvt_draw_get_back_color(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_draw_clear(w, XVT_COLOR_WHITE);
        xvt_pen none{1, XVT_PAT_HOLLOW, 0};
        xvt_brush black{XVT_PAT_SOLID, XVT_COLOR_BLACK};
        xvt_draw_set_pen(w, &none);
        xvt_draw_set_brush(w, &black);
        xvt_rect mark = rect(40, 40, 44, 44);
        xvt_draw_rect(w, &mark);
        xvt_rect outside = rect(150, 10, 154, 14); // beside the scrolled area
        xvt_draw_rect(w, &outside);
        pump();
        g_log.clear();

        xvt_rect area = rect(0, 0, 100, 100);
        ASSERT_TRUE(xvt_win_scroll_rect(w, &area, c.dh, c.dv));
        EXPECT_EQ(px(w, c.mark_x, c.mark_y), XVT_COLOR_BLACK);
        // The mark is 4 pixels square, so offset 3 is its last pixel; checking both corners shows
        // that it moved in one piece.
        EXPECT_EQ(px(w, c.mark_x + 3, c.mark_y + 3), XVT_COLOR_BLACK);
        if (c.dh != 0 || c.dv != 0) {
            // This is where the mark would land with the direction reversed: for 7 down it is row
            // 33 instead of 47.
            EXPECT_EQ(px(w, 40 - c.dh, 40 - c.dv), XVT_COLOR_WHITE);
        }
        EXPECT_EQ(px(w, 150, 10), XVT_COLOR_BLACK) << "outside the area nothing moves";
        // The strip is checked before any update is dispatched, so the scroll call itself must
        // have filled it with the background colour.
        EXPECT_EQ(px(w, c.exposed.left, c.exposed.top), back) << "the strip left is cleared";
        ASSERT_TRUE(pump_until([&] { return !events_of(w, XVT_E_UPDATE).empty(); }));
        std::vector<xvt_event> ev = events_of(w, XVT_E_UPDATE);
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_TRUE(same_rect(ev[0].v.update.rect, c.exposed)) << str(ev[0].v.update.rect);
    }
}

TEST_F(XvtDraw, GrowingTheWindowKeepsItsPixelsAndAsksForTheNewPartOnly) {
    struct Case {
        const char* id;
        bool drawn; /* drawn in before it grows */
        int width, height;
        xvt_rect want;
    } const cases[] = {
        {"wider", true, 260, 150, rect(200, 0, 260, 150)},
        {"taller, never drawn in", false, 200, 190, rect(0, 150, 200, 190)},
        {"smaller: nothing new", true, 150, 100, rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_win w = xvt_win_create_res(910, task, logging_eh, nullptr);
        // The creation update is used up first, so that only updates caused by the resize are
        // counted later.
        ASSERT_TRUE(pump_until([&] { return !events_of(w, XVT_E_UPDATE).empty(); }));
        if (c.drawn) xvt_draw_clear(w, XVT_COLOR_BLUE);
        pump();
        g_log.clear();
        xvt_point origin{0, 0};
        // The move takes screen coordinates, so the client's own corner is translated first.
        // Reusing it as the new corner changes the size while the window stays in place.
        ASSERT_TRUE(xvt_win_trans_points(w, xvt_app_get_screen_win(), &origin, 1));
        xvt_rect moved = rect(origin.h, origin.v, origin.h + c.width, origin.v + c.height);
        ASSERT_TRUE(xvt_win_move(w, &moved));
        ASSERT_TRUE(pump_until([&] { return !events_of(w, XVT_E_SIZE).empty(); }));
        pump();
        std::vector<xvt_event> ev = events_of(w, XVT_E_UPDATE);
        // A right edge of 0 marks the case that expects no update: shrinking uncovers nothing.
        if (c.want.right == 0) {
            EXPECT_TRUE(ev.empty());
        } else {
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_TRUE(same_rect(ev[0].v.update.rect, c.want)) << str(ev[0].v.update.rect);
        }
        if (c.drawn) {
            // This is the last pixel that the old and new sizes share. For 260 by 150 it is
            // 199,149, and for 150 by 100 it is 149,99; it must keep the blue from before the
            // resize.
            EXPECT_EQ(px(w, std::min(c.width, 200) - 1, std::min(c.height, 150) - 1),
                      XVT_COLOR_BLUE);
            if (c.width > 200) {
                // Column 230 exists only after widening, so it shows the background colour and not
                // the earlier blue.
                EXPECT_EQ(px(w, 230, 10), xvt_draw_get_back_color(w));
            }
        }
        xvt_win_destroy(w);
    }
}

TEST_F(XvtDraw, ClippingLimitsDrawingAndCanBeReadBack) {
    xvt_win w = open_canvas();
    xvt_rect clip = rect(10, 10, 30, 20);
    ASSERT_FALSE(xvt_draw_get_clip(w, nullptr));
    ASSERT_TRUE(xvt_draw_set_clip(w, &clip));
    xvt_rect got{};
    ASSERT_TRUE(xvt_draw_get_clip(w, &got));
    EXPECT_TRUE(same_rect(got, clip)) << str(got);
    // Clearing has to respect the clip too. If it did not, the points probed outside would be
    // black instead of white.
    ASSERT_TRUE(xvt_draw_clear(w, XVT_COLOR_BLACK));
    xvt_brush red{XVT_PAT_SOLID, XVT_COLOR_RED};
    xvt_draw_set_brush(w, &red);
    xvt_rect big = rect(0, 0, 200, 150);
    xvt_draw_rect(w, &big);
    EXPECT_EQ(px(w, 15, 15), XVT_COLOR_RED);
    EXPECT_EQ(px(w, 9, 15), XVT_COLOR_WHITE);
    // The clip's right and bottom edges are exclusive like those of rectangles, so x 30 and y 20
    // are the first untouched column and row.
    EXPECT_EQ(px(w, 30, 15), XVT_COLOR_WHITE);
    EXPECT_EQ(px(w, 15, 20), XVT_COLOR_WHITE);
    // Passing null removes the clip. Reading it back then fails, and the same rectangle reaches
    // 100,100.
    ASSERT_TRUE(xvt_draw_set_clip(w, nullptr));
    EXPECT_FALSE(xvt_draw_get_clip(w, &got));
    xvt_draw_rect(w, &big);
    EXPECT_EQ(px(w, 100, 100), XVT_COLOR_RED);
}

TEST_F(XvtDraw, ImagesAreDrawnScaledFromTheirSourceRectangle) {
    xvt_win w = open_canvas();
    xvt_image img = xvt_image_create(XVT_IMAGE_RGB, 2, 2);
    const xvt_color c[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFF00}}; // [y][x]
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            xvt_image_set_pixel(img, x, y, c[y][x]);
    xvt_rect dest = rect(100, 50, 120, 70);
    ASSERT_TRUE(xvt_draw_image(w, img, &dest, nullptr));
    // Each source pixel becomes a 10 by 10 block, so the four probes sit near the outer corners of
    // the target, well away from where the blocks meet.
    EXPECT_EQ(px(w, 101, 51), c[0][0]);
    EXPECT_EQ(px(w, 118, 51), c[0][1]);
    EXPECT_EQ(px(w, 101, 68), c[1][0]);
    EXPECT_EQ(px(w, 118, 68), c[1][1]);
    EXPECT_EQ(px(w, 120, 60), XVT_COLOR_WHITE);
    // The bottom-right pixel alone, stretched.
    xvt_rect one = rect(1, 1, 2, 2);
    xvt_rect d2 = rect(0, 0, 10, 10);
    // The source rectangle 1,1 to 2,2 is one pixel because its far edges are exclusive, so the
    // whole target takes that pixel's colour.
    ASSERT_TRUE(xvt_draw_image(w, img, &d2, &one));
    EXPECT_EQ(px(w, 5, 5), c[1][1]);
    // Without a destination: the image's own size at the top-left corner.
    ASSERT_TRUE(xvt_draw_image(w, img, nullptr, nullptr));
    EXPECT_EQ(px(w, 1, 0), c[0][1]);
    // The image at its own size covers only columns 0 and 1, so column 2 still shows what the
    // stretched drawing left there.
    EXPECT_EQ(px(w, 2, 0), c[1][1]) << "the earlier stretched pixel beside it";
    xvt_image_destroy(img);
    EXPECT_FALSE(xvt_draw_image(w, img, &dest, nullptr)) << "destroyed image";
}

TEST_F(XvtDraw, TextIsDrawnOnItsBaselineInItsColour) {
    xvt_win w = open_canvas();
    ASSERT_TRUE(xvt_draw_set_font(w, "System", 12, XVT_FS_BOLD));
    ASSERT_TRUE(xvt_draw_set_fore_color(w, XVT_COLOR_RED));
    // The position is the left end of the baseline, so the letters fill rows above 60. The length
    // of 4 takes just "HHHH" from the longer string.
    ASSERT_TRUE(xvt_draw_text(w, 20, 60, "HHHH and more", 4));
    int above = 0, below = 0, reddish = 0, right_of_four = 0;
    const QImage& img = *xvtdraw_backing(w);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            QRgb p = img.pixel(x, y);
            // White pixels are untouched background; whatever remains was put there by the text
            // and is counted.
            if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
            (y < 60 ? above : below)++;
            // Smoothed edges blend red with white, so the test accepts strong red with limited
            // green instead of the exact colour.
            if (qRed(p) > 200 && qGreen(p) < 150) ++reddish;
            if (x > 100) ++right_of_four;
        }
    EXPECT_GT(above, 20) << "capitals stand on the baseline";
    EXPECT_EQ(below, 0) << "H has no descender";
    EXPECT_GT(reddish, 10);
    EXPECT_EQ(right_of_four, 0) << "only len bytes are drawn";
    EXPECT_FALSE(xvt_draw_text(w, 0, 0, nullptr, 0));
}

TEST_F(XvtDraw, OnlyWindowsDraw) {
    xvt_win main = open_main();
    xvt_win ctl = xvt_win_get_ctl(main, 1);
    xvt_pen pen{1, XVT_PAT_SOLID, 0};
    xvt_rect r = rect(0, 0, 5, 5);
    // A control, the task window, the screen window and null are refused by all the calls below,
    // and none of them has a backing image.
    for (xvt_win bad : {ctl, task, xvt_app_get_screen_win(), static_cast<xvt_win>(nullptr)}) {
        EXPECT_FALSE(xvt_draw_set_pen(bad, &pen));
        EXPECT_FALSE(xvt_draw_rect(bad, &r));
        EXPECT_FALSE(xvt_draw_clear(bad, 0));
        EXPECT_FALSE(xvt_win_invalidate_rect(bad, &r));
        EXPECT_FALSE(xvt_win_scroll_rect(bad, &r, 1, 1));
        EXPECT_EQ(xvtdraw_backing(bad), nullptr);
    }
    // The pattern value 9 is refused even though the window itself can be drawn in, so tools are
    // checked when they are set.
    xvt_pen odd{1, 9, 0};
    EXPECT_FALSE(xvt_draw_set_pen(main, &odd));
    EXPECT_FALSE(xvt_draw_set_pen(main, nullptr));
    // A panel draws in its own image.
    xvt_win panel = xvt_win_create_res(901, main, logging_eh, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(xvt_draw_clear(panel, XVT_COLOR_RED));
    EXPECT_EQ(px(panel, 0, 0), XVT_COLOR_RED);
    xvt_win_destroy(main);
    // The old handle is still held here, and drawing through it must fail quietly by returning
    // false.
    EXPECT_FALSE(xvt_draw_clear(main, 0)) << "a destroyed window";
}

} // namespace
