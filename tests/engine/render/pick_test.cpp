// Picking in real windows: the ray through a window point, a known face of
// a block picked at a known pixel in each of two windows that look at it
// from different places, objects picked exactly where the drawing shows
// them (moved and turned since their geometry was stored), faces seen from
// behind, the near plane, hidden objects, wireframe and the stereo gap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/pick.h"
#include "draw_fixture.h"

namespace {

class PickTest : public drawfix::RenderTest {
  protected:
    // The base window goes: the window search takes the first window, in
    // list order, that holds the screen point, and the tests' own windows
    // are to be the ones found.
    void SetUp() override {
        drawfix::RenderTest::SetUp();
        ZIZwindow_delete(base);
        base = nullptr;
    }
    // A 640 x 480 mono window at (x, 0) with a view tangent of 1.
    ZIZwindow* open_window(int x, ZIZviewpoint* vp) {
        ZIZwindow* w = ZIZwindow_new(x, 0, 640, 480, ZIZ_WINDOW_POPUP);
        EXPECT_NE(w, nullptr);
        if (w == nullptr) return nullptr;
        ZIZwindow_setviewpoint(w, vp);
        ZIZwindow_setviewangle(w, std::atan(1.0f));
        return w;
    }
    // The polygon picked at a pixel of the window (pixels from its corner).
    static ZIZpoly* pick_at(ZIZwindow* w, int x, int y) {
        const float screen[2] = {(float)(w->x + x), (float)(w->y + y)};
        return ZIZwindow_pickpoly(w->screen, screen);
    }
};

TEST_F(PickTest, TheRayThroughAWindowPoint) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ZIZwindow* w = open_window(0, vp);
    ASSERT_NE(w, nullptr);
    float o[3], d[3], pos[3], dir[3];
    ZIZviewpoint_getposition(vp, pos);
    ZIZviewpoint_getdirection(vp, dir);
    const float centre[2] = {320, 240};
    ASSERT_TRUE(ZIZwindow_getray(w, centre, o, d));
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(o[i], pos[i], 1e-5f);
        EXPECT_NEAR(d[i], dir[i], 1e-5f);
    }
    const float left[2] = {0, 240};
    ASSERT_TRUE(ZIZwindow_getray(w, left, o, d));
    EXPECT_NEAR(d[0] * dir[0] + d[1] * dir[1] + d[2] * dir[2], std::cos(0.7853982f), 1e-5f)
        << "45 degrees off the view direction";
    float xaxis[3];
    ZIZviewpoint_getaxis(vp, 0, xaxis);
    EXPECT_LT(d[0] * xaxis[0] + d[1] * xaxis[1] + d[2] * xaxis[2], 0.0f) << "to the left";
    const struct {
        float x, y;
        bool ok;
    } bounds[] = {{640, 480, true}, {-1, 10, false}, {641, 10, false}, {10, 481, false}, {NAN, 10, false}};
    for (const auto& b : bounds) {
        SCOPED_TRACE(std::to_string(b.x) + ", " + std::to_string(b.y));
        const float p[2] = {b.x, b.y};
        EXPECT_EQ(ZIZwindow_getray(w, p, o, d), b.ok);
    }
    ZIZwindow_setviewpoint(w, nullptr);
    EXPECT_FALSE(ZIZwindow_getray(w, centre, o, d));
    EXPECT_FALSE(ZIZwindow_getray(nullptr, centre, o, d));
}

// A block at (0, 0, 10) seen from the origin along +z in one window and
// from (10, 0, 10) looking along -x in another: each window picks the face
// turned to its own eye.
TEST_F(PickTest, AKnownFaceInEachOfTwoWindows) {
    const float at[3] = {0, 0, 10};
    ZIZobject* box = drawfix::make_box(3, at, {200, 100, 50});
    ZIZobject_add(box);
    ZIZviewpoint* front = ZIZuniverse_getviewpoint();
    const float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, 1};
    ZIZviewpoint_setposition(front, origin);
    ZIZviewpoint_setdirection(front, ahead);
    ZIZviewpoint* side = ZIZviewpoint_new();
    const float sidepos[3] = {10, 0, 10}, sidedir[3] = {-1, 0, 0};
    ZIZviewpoint_setposition(side, sidepos);
    ZIZviewpoint_setdirection(side, sidedir);
    ZIZwindow* a = open_window(0, front);
    ZIZwindow* b = open_window(640, side);
    ASSERT_NE(b, nullptr);
    pass();
    const struct {
        const char* id;
        ZIZwindow* window;
        int axis;
        float normal;
    } cases[] = {{"front window sees the -z face", a, 2, -1.0f}, {"side window sees the +x face", b, 0, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(pixel(320, 240, c.window), background(c.window)) << "the block is drawn there";
        ZIZpoly* poly = pick_at(c.window, 320, 240);
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->owner, box);
        EXPECT_NEAR(poly->normal[c.axis], c.normal, 1e-5f);
        EXPECT_EQ(pick_at(c.window, 5, 5), nullptr) << "nothing in the corner";
    }
    // The universe's pick goes through the same window search, but finds
    // nothing while the universe draws in wireframe.
    const float screen[2] = {(float)(a->x + 320), (float)(a->y + 240)};
    EXPECT_EQ(ZIZuniverse_pickobject(screen), box);
    ZIZuniverse_setrendering(_ZIZuniverse_get()->renderflags | ZIZ_RENDER_WIREFRAME);
    EXPECT_EQ(ZIZuniverse_pickpoly(screen), nullptr);
    EXPECT_NE(ZIZwindow_pickpoly(a->screen, screen), nullptr) << "the window pick itself is not refused";
}

// An object moved and turned since its vertices were stored is picked
// where it is drawn: every pixel well inside or well outside the drawn
// block agrees with the pick there.
TEST_F(PickTest, ObjectsArePickedWhereTheyAreDrawn) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    const float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, 1};
    ZIZviewpoint_setposition(vp, origin);
    ZIZviewpoint_setdirection(vp, ahead);
    ZIZwindow* w = open_window(0, vp);
    ASSERT_NE(w, nullptr);
    const struct {
        const char* id;
        float position[3];
        float yaw, pitch;
    } cases[] = {{"where it was built", {0, 0, 10}, 0, 0},
                 {"moved", {3, -1, 12}, 0, 0},
                 {"turned", {0, 0, 10}, 0.6f, 0.4f},
                 {"moved and turned", {3, -1, 12}, 0.6f, 0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const float at[3] = {0, 0, 10};
        ZIZobject* box = drawfix::make_box(2, at, {40, 200, 40});
        ZIZobject_add(box);
        ZIZobject_setposition(box, c.position);
        if (c.yaw != 0.0f) ZIZobject_rotate(box, 1, c.yaw, ZIZ_FRAME_OWN);
        if (c.pitch != 0.0f) ZIZobject_rotate(box, 0, c.pitch, ZIZ_FRAME_OWN);
        pass();
        const drawfix::RGB bg = background(w);
        auto drawn = [&](int x, int y) { return pixel(x, y, w) != bg; };
        int inside = 0, outside = 0, wrong = 0;
        for (int y = 8; y < 472; y += 16) {
            for (int x = 8; x < 632; x += 16) {
                bool uniform = true;
                for (int dy = -3; dy <= 3 && uniform; dy += 3)
                    for (int dx = -3; dx <= 3 && uniform; dx += 3)
                        uniform = drawn(x + dx, y + dy) == drawn(x, y);
                if (!uniform) continue;
                const bool picked = pick_at(w, x, y) != nullptr;
                if (picked != drawn(x, y)) {
                    wrong++;
                    ADD_FAILURE() << "pixel " << x << ", " << y << (picked ? " picked, not drawn" : " drawn, not picked");
                }
                (drawn(x, y) ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 20);
        EXPECT_GT(outside, 20);
        if (wrong > 0) break;
        ZIZobject_setvisible(box, 0);
        for (int y = 8; y < 472; y += 32)
            for (int x = 8; x < 632; x += 32)
                EXPECT_EQ(pick_at(w, x, y), nullptr) << "a hidden object was picked";
        ZIZobject_delete(box);
        pass();
    }
}

TEST_F(PickTest, FacesSeenFromBehindAndTheNearPlane) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    const float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, 1};
    ZIZviewpoint_setposition(vp, origin);
    ZIZviewpoint_setdirection(vp, ahead);
    ZIZwindow* w = open_window(0, vp);
    ASSERT_NE(w, nullptr);
    // Facing away from the eye: the square's ring reversed.
    ZIZobject* away = drawfix::make_square(2, 10, {255, 0, 0});
    ZIZpoly* back = away->polys;
    ZIZlistnode* reversed = nullptr;
    for (ZIZlistnode *node = back->ring, *next; node != nullptr; node = next) {
        next = node->next;
        node->next = reversed;
        reversed = node;
    }
    back->ring = reversed;
    ASSERT_TRUE(_ZIZpoly_computeplane(back));
    ASSERT_GT(back->refnormal[2], 0.9f) << "facing away from the eye";
    ZIZobject_add(away);
    EXPECT_EQ(pick_at(w, 320, 240), nullptr) << "a one-sided face seen from behind";
    back->flags |= ZIZ_POLY_TWOSIDED;
    EXPECT_EQ(pick_at(w, 320, 240), back) << "a two-sided face is seen from both sides";

    // A face nearer than the near plane is passed through.
    const float hither = ZIZwindow_gethither(w);
    ZIZobject* near = drawfix::make_square(2, hither * 0.5f, {0, 0, 255});
    ZIZobject_add(near);
    EXPECT_EQ(pick_at(w, 320, 240), back);
    // Two faces at one distance: the later tested (in the object list's
    // order) wins.
    ZIZobject* twin = drawfix::make_square(2, 10, {0, 255, 0});
    ZIZobject_add(twin);
    ZIZobject* last = nullptr;
    for (ZIZobject* o = _ZIZuniverse_get()->objects; o != nullptr; o = o->next)
        if (o == twin || o == away) last = o;
    EXPECT_EQ(pick_at(w, 320, 240), last->polys);
}

// Above/below stereo, 500 high with the gap of 18: rows 0 to 241 make rays,
// 242 to 258 do not, 259 on do again.
TEST_F(PickTest, TheStereoGapMakesNoRay) {
    ZIZwindow* w = ZIZwindow_new(0, 0, 300, 500, ZIZ_WINDOW_POPUP | ZIZ_WINDOW_STEREO);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->height, 500);
    ZIZwindow_setviewpoint(w, ZIZuniverse_getviewpoint());
    const struct {
        float row;
        bool ok;
    } rows[] = {{0, true}, {241, true}, {242, false}, {258, false}, {259, true}, {500, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        const float p[2] = {150, r.row};
        float o[3], d[3];
        EXPECT_EQ(ZIZwindow_getray(w, p, o, d), r.ok);
    }
}

} // namespace
