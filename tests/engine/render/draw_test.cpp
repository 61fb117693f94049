// Tests of the frame drawing: clearing to each window's background, the
// projection of each eye (frustum matrix, edges, side planes), several
// windows with their own viewpoints, wireframe, the refresh of objects after
// a render-flag change, the cross-hair, the stereo window with both eyes,
// the base window's placement, and pictures drawn over whole windows. Every
// picture is the back buffer read just before the swap.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/viewpoint.h"
#include "../../scratch_dir.h"
#include "../report_capture.h"
#include "draw_fixture.h"
#include "render/background.h"
#include "render/cull.h"
#include "render/draw.h"
#include "render/window.h"

namespace {

using drawfix::RenderTest;
using drawfix::RGB;

using DrawTest = RenderTest;

TEST_F(DrawTest, EveryWindowIsClearedToItsOwnBackground) {
    // The second window has no viewpoint: background and overlay only.
    ZIZwindow* second = ZIZwindow_new(660, 0, 160, 120, ZIZ_WINDOW_POPUP);
    ASSERT_NE(second, nullptr);
    const struct {
        const char* id;
        unsigned base, second;
    } cases[] = {{"blue and red", 0x0000FF, 0xFF0000},
                 {"orange and grey", 0xFF8000, 0x808080},
                 {"odd bytes", 0x123456, 0xABCDEF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZwindow_setbg(base, c.base);
        ZIZwindow_setbg(second, c.second);
        pass();
        EXPECT_EQ(pixel(3, 3), drawfix::rgb_of(c.base));
        EXPECT_EQ(pixel(base->width - 4, base->height - 4), drawfix::rgb_of(c.base));
        EXPECT_EQ(centre(second), drawfix::rgb_of(c.second));
    }
    EXPECT_EQ(drawfix::frame_of(second).swaps, 3);
}

TEST_F(DrawTest, AWindowWithoutViewpointShowsNoSceneButGetsItsOverlay) {
    const float at[3] = {0, 0, 10};
    ZIZobject_add(drawfix::make_box(4, at, {255, 255, 0}));
    ZIZwindow* second = ZIZwindow_new(660, 0, 160, 120, ZIZ_WINDOW_POPUP);
    ASSERT_NE(second, nullptr);
    static int overlays;
    overlays = 0;
    ZIZwindow_setdraw2d(second, [](ZIZwindow*, int) { overlays++; });
    pass();
    EXPECT_NE(centre(), background()) << "the base window shows the box";
    EXPECT_EQ(centre(second), background(second));
    EXPECT_EQ(overlays, 1);
}

// Stereo types other than one view and the two halves (left and right
// buffers, which creation never makes) draw no scene and no overlay: the
// window is cleared and swapped.
TEST_F(DrawTest, AWindowOfAnotherStereoTypeIsOnlyCleared) {
    const float at[3] = {0, 0, 10};
    ZIZobject_add(drawfix::make_box(4, at, {255, 255, 0}));
    ZIZwindow* second = ZIZwindow_new(660, 0, 160, 120, ZIZ_WINDOW_POPUP);
    ASSERT_NE(second, nullptr);
    ZIZwindow_setviewpoint(second, ZIZuniverse_getviewpoint());
    second->stereotype = ZIZ_STEREO_BUFFERS;
    static int overlays;
    overlays = 0;
    ZIZwindow_setdraw2d(second, [](ZIZwindow*, int) { overlays++; });
    pass();
    EXPECT_NE(centre(), background());
    EXPECT_EQ(centre(second), background(second));
    EXPECT_EQ(overlays, 0);
    EXPECT_EQ(drawfix::frame_of(second).swaps, 1);
}

// An overlay callback may delete its own window: the walk goes on with the
// next window, drawn whole.
TEST_F(DrawTest, AWindowDeletedByItsOwnOverlayLeavesTheOthersDrawn) {
    const float at[3] = {0, 0, 10};
    ZIZobject_add(drawfix::make_box(4, at, {255, 255, 0}));
    ZIZwindow* doomed = ZIZwindow_new(660, 0, 160, 120, ZIZ_WINDOW_POPUP);
    ZIZwindow* last = ZIZwindow_new(660, 200, 160, 120, ZIZ_WINDOW_POPUP);
    ASSERT_NE(doomed, nullptr);
    ASSERT_NE(last, nullptr);
    ZIZwindow_setviewpoint(last, ZIZuniverse_getviewpoint());
    ZIZwindow_setdraw2d(doomed, [](ZIZwindow* w, int) { ZIZwindow_delete(w); });
    pass();
    EXPECT_FALSE(ZIZwindow_exists(doomed));
    EXPECT_NE(centre(last), background(last)) << "the box, depth-tested and lit as ever";
    EXPECT_EQ(centre(last), centre());
    pass();
    EXPECT_EQ(drawfix::frame_of(last).swaps, 2);
}

TEST_F(DrawTest, TwoWindowsWithTwoViewpointsShowDifferentPictures) {
    const float ahead[3] = {0, 0, 10}, behind[3] = {0, 0, -10};
    ZIZobject_add(drawfix::make_box(3, ahead, {255, 0, 0}));
    ZIZobject_add(drawfix::make_box(3, behind, {0, 255, 0}));
    ZIZviewpoint* back = ZIZviewpoint_new();
    ZIZviewpoint_rotate(back, 1, 3.14159265f, 1);
    ZIZwindow* second = ZIZwindow_new(660, 0, 200, 150, ZIZ_WINDOW_POPUP);
    ASSERT_NE(second, nullptr);
    ZIZwindow_setviewpoint(second, back);
    pass();
    const RGB front = centre(), rear = centre(second);
    EXPECT_GT(front[0], 100);
    EXPECT_EQ(front[1], 0);
    EXPECT_GT(rear[1], 100);
    EXPECT_EQ(rear[0], 0);
    // The current viewpoint is untouched by drawing the other one.
    float q[4];
    ZIZviewpoint_getorientation(ZIZuniverse_getviewpoint(), q);
    EXPECT_FLOAT_EQ(q[3], 1.0f);
}

// Wireframe from the universe's render flags or from the object's own
// render style: the face's centre shows the background, its outline the
// colour.
TEST_F(DrawTest, WireframeShowsTheBackgroundInsideAFace) {
    const struct {
        const char* id;
        u8 universe, style;
    } cases[] = {{"solid", 0x0F, ZIZ_STYLE_DEFAULT},
                 {"universe wireframe", 0x80, ZIZ_STYLE_DEFAULT},
                 {"object wireframe", 0x0F, ZIZ_STYLE_WIREFRAME}};
    ZIZobject* square = drawfix::make_square(3, 10, {255, 255, 255});
    ZIZobject_add(square);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZuniverse_setrendering(c.universe);
        square->renderstyle = c.style;
        pass();
        const drawfix::Frame& f = drawfix::frame_of(base);
        int coloured = 0;
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++)
                coloured += f.at(x, y) != background();
        const bool wire = c.universe == 0x80 || c.style == ZIZ_STYLE_WIREFRAME;
        if (wire) {
            EXPECT_EQ(centre(), background());
            EXPECT_GT(coloured, 100);
            EXPECT_LT(coloured, 2000);
        } else {
            EXPECT_NE(centre(), background());
            EXPECT_GT(coloured, 10000);
        }
    }
}

// The objects' render-class tables are dropped once per render-flag change,
// never while in wireframe (which does not use them), whatever the number
// of windows.
TEST_F(DrawTest, ARenderFlagChangeRefreshesObjectsOncePerChangeButNotForWireframe) {
    ASSERT_NE(ZIZwindow_new(660, 0, 100, 100, ZIZ_WINDOW_POPUP), nullptr);
    ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
    ZIZobject_add(object);
    ZIZobject_remove(object); // kept on the list, never drawn: the hook stays ours
    pass();                   // the removal is finished and the flags refreshed
    static int calls;
    object->changehook = [](ZIZobject*) { calls++; };
    const struct {
        const char* id;
        u8 flags;
        int calls;
    } steps[] = {{"unchanged", 0x0F, 0},
                 {"wireframe set", 0x80, 0},
                 {"wireframe cleared", 0x07, 1},
                 {"smooth added", 0x0F, 1},
                 {"unchanged again", 0x0F, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.id);
        calls = 0;
        ZIZuniverse_setrendering(s.flags);
        pass();
        EXPECT_EQ(calls, s.calls);
    }
    object->changehook = nullptr;
}

// Every box of static scenery holds an object of its own: a render-flag
// change sorts each of them afresh, not only the first box's.
TEST_F(DrawTest, ARenderFlagChangeRefreshesTheObjectOfEveryStaticBox) {
    // Each counting hook passes the call on to the hook it stands in for,
    // which releases what the first drawing made.
    static int calls[3];
    static ZIZobjectfn kept[3];
    ZIZobjectfn hooks[3] = {[](ZIZobject* o) { calls[0]++; kept[0](o); },
                            [](ZIZobject* o) { calls[1]++; kept[1](o); },
                            [](ZIZobject* o) { calls[2]++; kept[2](o); }};
    ZIZobject* objects[3];
    for (int i = 0; i < 3; i++) {
        objects[i] = drawfix::make_square(1, 10, {255, 0, 0}, 3.0f * (float)i);
        ZIZcullbox* box = _ZIZcullbox_new();
        box->object = objects[i];
        _ZIZcullbox_compute(box);
    }
    ZIZuniverse_setrendering(0x0F);
    pass();
    for (int i = 0; i < 3; i++) {
        kept[i] = objects[i]->changehook;
        ASSERT_NE(kept[i], nullptr) << "box " << i << " drawn without a release";
        objects[i]->changehook = hooks[i];
        calls[i] = 0;
    }
    ZIZuniverse_setrendering(0x07);
    pass();
    for (int i = 0; i < 3; i++) EXPECT_EQ(calls[i], 1) << "box " << i;
}

// The flags last refreshed belong to the display: a new universe starts
// from 0, so its first frame refreshes its objects when its own flags are
// not 0, whatever flags the universe before it was drawn with.
TEST_F(DrawTest, ANewUniverseRefreshesByItsOwnFlagsAlone) {
    const struct {
        const char* id;
        u8 before, after;
        int calls;
    } cases[] = {{"same flags as before", 0x0F, 0x0F, 1},
                 {"other flags", 0x07, 0x0F, 1},
                 {"flags 0", 0x0F, 0x00, 0}};
    static int calls;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZuniverse_setrendering(c.before);
        pass();
        ZIZuniverse_delete();
        ZIZuniverse_new(0, 0);
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
        base = ZIZuniverse_getwindows();
        ZIZuniverse_setrendering(c.after);
        ZIZobject* object = drawfix::make_square(1, 10, {255, 0, 0});
        ZIZobject_add(object);
        calls = 0;
        object->changehook = [](ZIZobject*) { calls++; };
        pass();
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(DrawTest, TheCrossHairIsDrawnAtThePointerInWhite) {
    _ZIZmousestate* mouse = _ZIZmouse_state();
    mouse->crosshair = 1;
    mouse->x = 100;
    mouse->y = 60;
    ZIZwindow_setbg(base, 0x000000);
    pass();
    mouse->crosshair = 0;
    const RGB white = {255, 255, 255}, black = {0, 0, 0};
    const struct {
        const char* id;
        int dx, dy;
        RGB expect;
    } probes[] = {{"centre", 0, 0, white},         {"left arm", -6, 0, white},
                  {"right arm", 6, 0, white},      {"upper arm", 0, -6, white},
                  {"lower arm", 0, 6, white},      {"beyond right", 11, 0, black},
                  {"beyond bottom", 0, 11, black}, {"diagonal", 5, 5, black}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(pixel(100 + p.dx, 60 + p.dy), p.expect);
    }
}

// A stereo window of height 498 with the gap of 18: eye 0 in rows 0 to 239
// (from the bottom), eye 1 in rows 258 to 497, the gap cleared.
TEST_F(DrawTest, AStereoAboveWindowDrawsEachEyeInItsOwnHalf) {
    const float at[3] = {0, 0, 30};
    ZIZobject_add(drawfix::make_box(20, at, {255, 0, 0}));
    ZIZwindow* stereo = ZIZwindow_new(0, 0, 300, 498, ZIZ_WINDOW_POPUP | ZIZ_WINDOW_STEREO);
    ASSERT_NE(stereo, nullptr);
    ASSERT_EQ(stereo->stereotype, ZIZ_STEREO_ABOVE);
    ASSERT_EQ(stereo->height, 498);
    ZIZwindow_setviewpoint(stereo, ZIZuniverse_getviewpoint());
    static std::vector<std::array<int, 5>> viewports;
    viewports.clear();
    ZIZwindow_setdraw2d(stereo, [](ZIZwindow*, int eye) {
        GLint v[4];
        glGetIntegerv(GL_VIEWPORT, v);
        viewports.push_back({eye, v[0], v[1], v[2], v[3]});
    });
    pass();
    const drawfix::Frame& f = drawfix::frame_of(stereo);
    const RGB bg = background(stereo);
    for (int row : {0, 120, 239, 258, 380, 497}) {
        SCOPED_TRACE(row);
        EXPECT_NE(f.at(150, row), bg);
    }
    for (int row : {240, 249, 257}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(f.at(150, row), bg);
    }
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0], (std::array<int, 5>{0, 0, 0, 300, 240}));
    EXPECT_EQ(viewports[1], (std::array<int, 5>{1, 0, 258, 300, 240}));
}

// The second eye of a stereo window sees from the shifted viewpoint, also
// when the window shows a viewpoint other than the universe's current one:
// with the explicit per-eye frustum and an eye offset of 100 to the right,
// a small box straight ahead is in eye 0's half and not in eye 1's.
TEST_F(DrawTest, TheSecondEyeSeesFromTheShiftedViewpoint) {
    const float at[3] = {0, 0, 30};
    ZIZobject_add(drawfix::make_box(2, at, {255, 0, 0}));
    ZIZviewpoint* other = ZIZviewpoint_new();
    ASSERT_NE(other, ZIZuniverse_getviewpoint());
    other->eyeframe = ZIZ_FRAME_WORLD;
    other->eyeoffset[0] = 100.0f;
    const float none[4] = {0, 0, 0, 1};
    std::memcpy(other->eyerotation, none, sizeof none);
    ZIZwindow* stereo = ZIZwindow_new(0, 0, 300, 498, ZIZ_WINDOW_POPUP | ZIZ_WINDOW_STEREO);
    ASSERT_NE(stereo, nullptr);
    ZIZwindow_setviewpoint(stereo, other);
    stereo->projection = ZIZ_PROJECTION_EXPLICIT;
    for (int e = 0; e < 2; e++) {
        stereo->left[e] = -1.0f;
        stereo->right[e] = 1.0f;
        stereo->top[e] = 0.8f;
        stereo->bottom[e] = -0.8f;
        stereo->near[e] = 1.0f;
        stereo->far[e] = 1000.0f;
    }
    pass();
    const drawfix::Frame& f = drawfix::frame_of(stereo);
    EXPECT_GT(f.at(150, 120)[0], 100) << "eye 0 sees the box";
    EXPECT_EQ(f.at(150, 378), background(stereo)) << "eye 1 looks from 100 to the right";
    float p[3];
    ZIZviewpoint_getposition(other, p);
    EXPECT_EQ(p[0], 0.0f) << "the viewpoint is put back";
}

// Projection type 1 with t = 1 and vt = 0.75 (the edge case of the
// frustum), with and without a convergence shift.
TEST_F(DrawTest, TheFrustumMatrixOfTheSymmetricProjection) {
    ASSERT_TRUE(ZIZgl_makecurrent(base));
    const float n = 1.0f, far = 100.0f, h = 320.0f;
    for (s16 conv : {(s16)0, (s16)16, (s16)-8}) {
        SCOPED_TRACE(conv);
        _ZIZview_state()->convergence = conv;
        glMatrixMode(GL_PROJECTION);
        _ZIZgl_frustum(1.0f, 1.0f, 0.75f, 0.75f, n, far, h);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], 1.0f);
        EXPECT_FLOAT_EQ(m[5], -1.0f / 0.75f);
        EXPECT_FLOAT_EQ(m[8], (float)conv / h);
        EXPECT_FLOAT_EQ(m[9], 0.0f);
        EXPECT_FLOAT_EQ(m[10], (far + n) / (far - n));
        EXPECT_FLOAT_EQ(m[14], -2.0f * far * n / (far - n));
        EXPECT_FLOAT_EQ(m[11], 1.0f);
        EXPECT_FLOAT_EQ(m[15], 0.0f);
    }
    _ZIZview_state()->convergence = 0;
}

// For each projection type the frustum's extents land on the viewport's
// edges (left edge at x = -a z, top edge at y = -c z) and the side planes
// hold those points, with the inside on their positive side.
TEST_F(DrawTest, EachProjectionPutsItsExtentsOnTheViewportEdges) {
    ASSERT_TRUE(ZIZgl_makecurrent(base));
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    vp->parallax = 2.0f;
    vp->focal = 50.0f;
    base->left[1] = -0.5f;
    base->right[1] = 1.5f;
    base->top[1] = 0.8f;
    base->bottom[1] = -0.4f;
    base->near[1] = 2.0f;
    base->far[1] = 300.0f;
    const float t = 0.8f;
    const float vt = t * (float)base->height / (float)base->width;
    const float k = 2.0f * 0.5f / 50.0f;
    const struct {
        const char* id;
        s16 projection;
        short eye;
        float a, b, c, d;
    } cases[] = {
        {"symmetric", 1, 0, t, t, vt, vt},
        {"parallax eye 0", 2, 0, t - k, t + k, vt, vt},
        {"parallax eye 1", 2, 1, t + k, t - k, vt, vt},
        {"explicit eye 1", 3, 1, 0.25f, 0.75f, 0.4f, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZframeview* view = _ZIZview_state();
        _ZIZview_setmatrix(vp, vp->direction);
        view->htan = t;
        view->hither = 1.0f;
        view->yon = 100.0f;
        view->projection = c.projection;
        view->convergence = 0;
        ZIZgl_setprojection(base, c.eye);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        auto ndc = [&m](float x, float y, float z, float out[2]) {
            const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
            out[0] = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
            out[1] = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
        };
        const float z = 7.0f;
        float p[2];
        ndc(-c.a * z, 0, z, p);
        EXPECT_NEAR(p[0], -1.0f, 1e-5);
        ndc(c.b * z, 0, z, p);
        EXPECT_NEAR(p[0], 1.0f, 1e-5);
        ndc(0, -c.c * z, z, p);
        EXPECT_NEAR(p[1], 1.0f, 1e-5) << "eye y runs down the screen";
        ndc(0, c.d * z, z, p);
        EXPECT_NEAR(p[1], -1.0f, 1e-5);
        if (c.projection != 1) {
            const float edges[4][3] = {
                {-c.a * z, 0, z}, {c.b * z, 0, z}, {0, c.d * z, z}, {0, -c.c * z, z}};
            for (int i = 0; i < 4; i++) {
                const float* n = view->sideplanes[i];
                EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5);
                EXPECT_NEAR(n[0] * edges[i][0] + n[1] * edges[i][1] + n[2] * edges[i][2], 0.0f,
                            1e-4);
                EXPECT_GT(n[2], 0.0f) << "the view axis is inside every side";
            }
        }
        if (c.projection == 3) {
            EXPECT_FLOAT_EQ(view->hither, 2.0f);
            EXPECT_FLOAT_EQ(view->yon, 300.0f);
        }
    }
}

// The view transform is in the projection matrix: the modelview is the
// identity after the projection step, and a point straight ahead of a
// turned and moved viewpoint lands in the middle of the viewport.
TEST_F(DrawTest, TheViewTransformLivesInTheProjectionMatrix) {
    ASSERT_TRUE(ZIZgl_makecurrent(base));
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    const float from[3] = {5, -2, 3};
    ZIZviewpoint_setposition(vp, from);
    ZIZviewpoint_rotate(vp, 1, 0.7f, 1);
    ZIZviewpoint_rotate(vp, 0, 0.3f, 0);
    _ZIZframeview* view = _ZIZview_state();
    _ZIZview_setmatrix(vp, vp->direction);
    view->htan = 1.0f;
    view->hither = 1.0f;
    view->yon = 100.0f;
    view->projection = 1;
    ZIZgl_setprojection(base, 0);
    float mv[16], m[16];
    ZIZgl_getmodelview(mv);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(mv[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(view->savedeye[0], 5.0f);
    EXPECT_FLOAT_EQ(view->objecteye[2], 3.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const float p[3] = {from[0] + 10 * vp->direction[0], from[1] + 10 * vp->direction[1],
                        from[2] + 10 * vp->direction[2]};
    const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    EXPECT_NEAR(w, 10.0f, 1e-4) << "clip w is the depth along the view";
    EXPECT_NEAR((m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]) / w, 0.0f, 1e-5);
    EXPECT_NEAR((m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]) / w, 0.0f, 1e-5);
}

// The base window from the settings: counted from the right and bottom
// screen edges, and the full-screen stereo display.
TEST_F(DrawTest, TheBaseWindowIsPlacedFromTheSettings) {
    ZIZsettings* s = _ZIZuniverse_get()->settings;
    const _ZIZscreen* screen = _ZIZscreens_get(0);
    ASSERT_NE(screen, nullptr);
    s->geometry = ZIZ_GEOMETRY_XRIGHT | ZIZ_GEOMETRY_YBOTTOM;
    s->x = 0;
    s->y = 0;
    s->width = 200;
    s->height = 100;
    s16 w = 0, h = 0;
    EXPECT_EQ(ZIZgl_openbasewindow(0, ZIZ_WINDOW_POPUP, &w, &h), 0);
    ZIZwindow* placed = ZIZwindow_next(base);
    ASSERT_NE(placed, nullptr);
    int x, y, cw, ch;
    ZIZwindow_getposition(placed, &x, &y, &cw, &ch);
    EXPECT_EQ(x + cw, screen->maxwidth);
    EXPECT_EQ(y + ch, screen->maxheight);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(_ZIZview_state()->displaywidth, 200);
    EXPECT_EQ(_ZIZuniverse_get()->graphicsready, 0x22);

    s->geometry = 0;
    EXPECT_EQ(ZIZgl_openbasewindow(ZIZ_DISPLAY_FULLSTEREO, 0, &w, &h), 0);
    ZIZwindow* full = ZIZwindow_next(placed);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->stereotype, ZIZ_STEREO_ABOVE);
    EXPECT_EQ(w, screen->maxwidth);
    EXPECT_EQ(h, screen->maxheight);
    ZIZwindow_getposition(full, &x, &y, &cw, &ch);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// ---- Pictures over whole windows -----------------------------------------

// A Targa file: the 18-byte header, then the bytes given.
std::vector<unsigned char> targa(int type, int width, int height, int depth, int descriptor,
                                 const std::vector<unsigned char>& data, int maptype = 0,
                                 int maplength = 0, int mapsize = 0) {
    std::vector<unsigned char> b = {0,
                                    (unsigned char)maptype,
                                    (unsigned char)type,
                                    0,
                                    0,
                                    (unsigned char)(maplength & 0xff),
                                    (unsigned char)(maplength >> 8),
                                    (unsigned char)mapsize,
                                    0,
                                    0,
                                    0,
                                    0,
                                    (unsigned char)(width & 0xff),
                                    (unsigned char)(width >> 8),
                                    (unsigned char)(height & 0xff),
                                    (unsigned char)(height >> 8),
                                    (unsigned char)depth,
                                    (unsigned char)descriptor};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Written under the test's own name, so tests run side by side never share
// a file.
std::string write_file(const std::string& name, const std::vector<unsigned char>& bytes) {
    return ScratchDir::shared().write(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + name,
        bytes.data(), bytes.size());
}

// 2 x 2, 24 bits, bottom row first: red, green / blue, white (file order
// blue, green, red per pixel).
const std::vector<unsigned char> kPixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
const std::vector<std::array<int, 4>> kTexels = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

std::vector<std::array<int, 4>> texels_of(const _ZIZpicture& p) {
    std::vector<std::array<int, 4>> out;
    for (int i = 0; i < p.width * p.height; i++)
        out.push_back(
            {p.texels[4 * i], p.texels[4 * i + 1], p.texels[4 * i + 2], p.texels[4 * i + 3]});
    return out;
}

TEST(BackgroundPicture, EveryEncodingDecodesToTheSameTexels) {
    // Row-swapped copy for the top-to-bottom file.
    std::vector<unsigned char> toptobottom(kPixels.begin() + 6, kPixels.end());
    toptobottom.insert(toptobottom.end(), kPixels.begin(), kPixels.begin() + 6);
    // Run-length: a raw packet of 3 pixels, then a repeat packet of 1.
    std::vector<unsigned char> rle = {0x02};
    rle.insert(rle.end(), kPixels.begin(), kPixels.begin() + 9);
    rle.push_back(0x80);
    rle.insert(rle.end(), kPixels.begin() + 9, kPixels.end());
    // Colour-mapped: a 4-entry map of 24-bit entries, then 8-bit indices.
    std::vector<unsigned char> mapped = kPixels;
    mapped.insert(mapped.end(), {0, 1, 2, 3});
    // 32 bits: the fourth byte of each pixel is skipped.
    std::vector<unsigned char> wide;
    for (int i = 0; i < 4; i++) {
        wide.insert(wide.end(), kPixels.begin() + 3 * i, kPixels.begin() + 3 * i + 3);
        wide.push_back(0x7f);
    }
    const struct {
        const char* id;
        std::vector<unsigned char> file;
    } cases[] = {
        {"plain", targa(2, 2, 2, 24, 0, kPixels)},
        {"top to bottom", targa(2, 2, 2, 24, 0x20, toptobottom)},
        {"run-length", targa(10, 2, 2, 24, 0, rle)},
        {"colour-mapped", targa(1, 2, 2, 8, 0, mapped, 1, 4, 24)},
        {"32 bits", targa(2, 2, 2, 32, 0, wide)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZpicture p;
        ASSERT_EQ(_ZIZtga_read_picture(write_file("bg_decode.tga", c.file).c_str(), &p), 0);
        EXPECT_EQ(p.width, 2);
        EXPECT_EQ(p.height, 2);
        EXPECT_EQ(texels_of(p), kTexels);
        ZIZfree(p.texels);
    }
}

TEST(BackgroundPicture, SixteenBitAndGreyPixelsAndBlackIsTransparent) {
    // 16 bits: lo 0x1F, hi 0x7C is full red and full blue (the encoding's
    // own bit layout); 8-bit grey 0 is black, so alpha 0.
    const struct {
        const char* id;
        std::vector<unsigned char> file;
        std::array<int, 4> texel;
    } cases[] = {
        {"16-bit", targa(2, 1, 1, 16, 0, {0x1F, 0x7C}), {0xF8, 0x00, 0xF8, 255}},
        {"grey", targa(3, 1, 1, 8, 0, {0x40}), {0x40, 0x40, 0x40, 255}},
        {"black grey", targa(3, 1, 1, 8, 0, {0x00}), {0, 0, 0, 0}},
        {"almost black", targa(2, 1, 1, 24, 0, {1, 0, 0}), {0, 0, 1, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZpicture p;
        ASSERT_EQ(_ZIZtga_read_picture(write_file("bg_small.tga", c.file).c_str(), &p), 0);
        EXPECT_EQ(texels_of(p)[0], c.texel);
        ZIZfree(p.texels);
    }
}

// Bad files are refused, never taken as drawn: a header that cannot be
// read is a failure (it once counted as success), and a size beyond what
// the file holds is refused before anything is allocated.
TEST(BackgroundPicture, BadFilesAreRefused) {
    const struct {
        const char* id;
        std::vector<unsigned char> file;
    } cases[] = {
        {"empty", {}},
        {"short header", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"image ID past the end", {40, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0}},
        {"huge size, tiny file", targa(2, 65535, 65535, 24, 0, kPixels)},
        {"huge run-length size", targa(10, 65535, 65535, 24, 0, {0xFF, 1, 2, 3})},
        {"zero width", targa(2, 0, 5, 24, 0, kPixels)},
        {"unknown type", targa(5, 2, 2, 24, 0, kPixels)},
        {"bad pixel size", targa(2, 2, 2, 12, 0, kPixels)},
        {"mapped without a map", targa(1, 2, 2, 8, 0, kPixels)},
        {"bad map entry size", targa(1, 2, 2, 8, 0, kPixels, 1, 1, 7)},
        {"run-length ends early", targa(10, 2, 2, 24, 0, {0x83, 1, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZpicture p;
        const std::string path = write_file("bg_bad.tga", c.file);
        EXPECT_EQ(_ZIZtga_read_picture(path.c_str(), &p), 1);
        EXPECT_EQ(p.texels, nullptr);
        EXPECT_EQ(_ZIZtga_draw_background(path.c_str()), 1);
    }
    EXPECT_EQ(_ZIZtga_draw_background(ScratchDir::shared().file("no_such_picture").c_str()), 1);
}

// Run-length grey data for width x height pixels in packets of 128 black
// pixels: two bytes a packet, the fewest a header can claim them with.
std::vector<unsigned char> grey_runs(int width, int height) {
    const std::size_t packets = ((std::size_t)width * height + 127) / 128;
    std::vector<unsigned char> data(packets * 2, 0);
    for (std::size_t i = 0; i < packets; i++) data[i * 2] = 0xFF;
    return data;
}

// A picture is held whole before it is drawn: a run-length file of a few
// megabytes claiming 16384 x 16384 pixels once became a 1 GB picture. Sizes
// past 4096 x 4096 pixels are refused at the header, before anything is
// allocated (the refusal is the header's complaint, not a read error).
TEST(BackgroundPicture, PicturesAreBoundedBeforeAnythingIsAllocated) {
    const struct {
        const char* id;
        int width, height;
        bool taken;
    } cases[] = {
        {"16384 x 16384 in 4 MB of runs", 16384, 16384, false},
        {"8192 x 8192, sides below the renderer's largest", 8192, 8192, false},
        {"4097 x 4096, one column past the bound", 4097, 4096, false},
        {"4096 x 4096, at the bound", 4096, 4096, true},
        {"16384 x 1, a long thin strip", 16384, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path =
            write_file("bg_bound.tga", targa(11, c.width, c.height, 8, 0, grey_runs(c.width, c.height)));
        _ZIZpicture p;
        report_capture_stderr();
        const int result = _ZIZtga_read_picture(path.c_str(), &p);
        const std::string complaint = report_captured_stderr();
        if (c.taken) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(p.width, c.width);
            EXPECT_EQ(p.height, c.height);
            ZIZfree(p.texels);
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(p.texels, nullptr);
        EXPECT_NE(complaint.find("is too large to show"), std::string::npos) << complaint;
    }
}

TEST(BackgroundPicture, EveryTruncatedPrefixFailsAndOnlyTheWholeFileReads) {
    const std::vector<unsigned char> whole = targa(2, 2, 2, 24, 0, kPixels);
    for (size_t n = 0; n < whole.size(); n++) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> prefix(whole.begin(), whole.begin() + (long)n);
        _ZIZpicture p;
        EXPECT_EQ(_ZIZtga_read_picture(write_file("bg_prefix.tga", prefix).c_str(), &p), 1);
    }
    _ZIZpicture p;
    EXPECT_EQ(_ZIZtga_read_picture(write_file("bg_prefix.tga", whole).c_str(), &p), 0);
    ZIZfree(p.texels);
}

// The picture is drawn stretched over every window and shown at once; a
// name without a dot is looked for with ".tga".
TEST_F(DrawTest, ABackgroundPictureCoversEveryWindow) {
    ZIZwindow* second = ZIZwindow_new(660, 0, 100, 80, ZIZ_WINDOW_POPUP);
    ASSERT_NE(second, nullptr);
    const std::string path = write_file("bg_whole.tga", targa(2, 2, 2, 24, 0, kPixels));
    ASSERT_EQ(_ZIZtga_draw_background(path.substr(0, path.size() - 4).c_str()), 0);
    for (ZIZwindow* w : {base, second}) {
        SCOPED_TRACE(w == base ? "base" : "second");
        const drawfix::Frame& f = drawfix::frame_of(w);
        ASSERT_EQ(f.swaps, 1);
        EXPECT_EQ(f.at(1, 1), (RGB{255, 0, 0}));
        EXPECT_EQ(f.at(f.width - 2, 1), (RGB{0, 255, 0}));
        EXPECT_EQ(f.at(1, f.height - 2), (RGB{0, 0, 255}));
        EXPECT_EQ(f.at(f.width - 2, f.height - 2), (RGB{255, 255, 255}));
    }
}

TEST_F(DrawTest, ATexturedBackgroundNeedsAnImageAndAWindow) {
    EXPECT_FALSE(ZIZbitmap_drawbackground(nullptr, "brick", 0.5f, 1, 1));
    EXPECT_FALSE(ZIZbitmap_drawbackground(base, nullptr, 0.5f, 1, 1));
    EXPECT_FALSE(ZIZbitmap_drawbackground(base, "no_such_image", 0.5f, 1, 1));
}

} // namespace

namespace {

// The main loop's frame cap: the settings' maxframerate when given (0 is
// no cap), else the display's refresh, 60 where the display gives none.
TEST_F(DrawTest, TheFrameCapIsTheSettingElseTheDisplaysRefresh) {
    ZIZsettings* settings = _ZIZuniverse_get()->settings;
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->maxframerate, -1);
    const int refresh = GetDeviceCaps(base->dc, VREFRESH);
    EXPECT_TRUE(refresh == 0 || refresh == 1 || (refresh > 1 && refresh < 1000)) << refresh;
    EXPECT_EQ(ZIZuniverse_getframecap(), refresh > 1 ? refresh : 60);
    settings->maxframerate = 0;
    EXPECT_EQ(ZIZuniverse_getframecap(), 0);
    settings->maxframerate = 144;
    EXPECT_EQ(ZIZuniverse_getframecap(), 144);
    settings->maxframerate = -1;
}

} // namespace
