// Tests of bounding-box culling: the bounds of a box, the graded
// visibility test case by case (sphere, corners, projected outline), the
// near-plane crossing of an edge, and what a frame pass draws of the
// static scenery and of the objects (counted through draw functions).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "draw_fixture.h"
#include "render/cull.h"

namespace {

using CullTest = drawfix::RenderTest;

// The view of the tests: eye at the origin looking along +z, tangents 1
// and 0.75, a 640 x 480 display with 320 pixels per unit of x/z and y/z,
// near distance 1 (the current viewpoint's hither).
void standard_view(s16 convergence = 0) {
    _ZIZframeview* view = _ZIZview_state();
    std::memset(view->eye, 0, sizeof view->eye);
    std::memset(view->rotation, 0, sizeof view->rotation);
    for (int i = 0; i < 3; i++)
        view->rotation[i][i] = 1.0f;
    view->htan = 1.0f;
    view->vtan = 0.75f;
    view->hscale = 320.0f;
    view->vscale = 320.0f;
    view->convergence = convergence;
    _ZIZview_setdisplay(640, 480);
    ZIZuniverse_getviewpoint()->hither = 1.0f;
}

// A static-scenery box around an object with the given bounds and
// polygon count (only the count is read by the test; the object has one
// vertex at each bound).
ZIZcullbox* box_around(const float lo[3], const float hi[3], s32 polys) {
    ZIZcullbox* box = _ZIZcullbox_new();
    ZIZobject* object = _ZIZobject_alloc();
    drawfix::add_vertex(object, lo[0], lo[1], lo[2]);
    drawfix::add_vertex(object, hi[0], hi[1], hi[2]);
    object->polycount = polys;
    box->object = object;
    _ZIZcullbox_compute(box);
    return box;
}

TEST_F(CullTest, BoundsCentreAndRadiusComeFromTheVertices) {
    ZIZcullbox* box = _ZIZcullbox_new();
    EXPECT_EQ(_ZIZuniverse_get()->scenery, box);
    EXPECT_EQ(_ZIZuniverse_get()->scenerycount, 1);
    _ZIZcullbox_compute(box);
    EXPECT_FLOAT_EQ(box->radius, 0.0f) << "no object";
    ZIZobject* object = _ZIZobject_alloc();
    box->object = object;
    _ZIZcullbox_compute(box);
    EXPECT_FLOAT_EQ(box->max[0], 0.0f) << "no vertices";
    drawfix::add_vertex(object, 1, -2, 3);
    drawfix::add_vertex(object, 3, 2, -1);
    drawfix::add_vertex(object, 2, 0, 0);
    _ZIZcullbox_compute(box);
    const float lo[3] = {1, -2, -1}, hi[3] = {3, 2, 3}, mid[3] = {2, 0, 1};
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(box->min[k], lo[k]);
        EXPECT_FLOAT_EQ(box->max[k], hi[k]);
        EXPECT_FLOAT_EQ(box->centre[k], mid[k]);
    }
    EXPECT_FLOAT_EQ(box->radius, std::sqrt(1.0f + 4.0f + 4.0f));
    ZIZcullbox* second = _ZIZcullbox_new();
    EXPECT_EQ(second->next, box);
    EXPECT_EQ(_ZIZuniverse_get()->scenerycount, 2);
}

TEST_F(CullTest, TheGradedVisibilityTest) {
    standard_view();
    const struct {
        const char* id;
        float lo[3], hi[3];
        s32 polys;
        bool visible;
        u8 result;
    } cases[] = {
        {"sphere behind the near plane", {-1, -1, -6}, {1, 1, -4}, 100, false, 2},
        {"sphere beyond the left side", {-51, -1, 9}, {-49, 1, 11}, 100, false, 2},
        {"sphere below the view", {-1, 30, 9}, {1, 32, 11}, 100, false, 2},
        {"small object, sphere touching, box outside", {11.2f, -1, 9}, {13.2f, 1, 11}, 19, true, 0},
        {"mid-sized object, a corner in front", {11.2f, -1, 9}, {13.2f, 1, 11}, 25, true, 0},
        {"large object, outline beyond the right edge",
         {11.2f, -1, 9},
         {13.2f, 1, 11},
         45,
         false,
         0},
        {"wholly inside by the sphere", {-1, -1, 19}, {1, 1, 21}, 25, true, 1},
        {"a corner inside the view", {8.5f, -1, 9}, {10.5f, 1, 11}, 100, true, 0},
        {"surrounding the eye", {-100, -100, -50}, {100, 100, 50}, 50, true, 0},
        {"surrounding the near plane, all to the right",
         {60, -10, -50},
         {100, 10, 50},
         50,
         false,
         0},
        {"no corner in front of the near plane", {-3, -3, -3}, {3, 3, 0.5f}, 50, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZcullbox* box = box_around(c.lo, c.hi, c.polys);
        box->object->cullresult = 7;
        EXPECT_EQ(_ZIZcullbox_visible(box), c.visible);
        EXPECT_EQ(box->object->cullresult, c.result);
    }
}

// The box that headed the list when the universe was made ready passes
// untested; a box without an object never does.
TEST_F(CullTest, TheAlwaysVisibleBoxPassesAndAnEmptyBoxDoesNot) {
    standard_view();
    const float lo[3] = {-1, -1, -6}, hi[3] = {1, 1, -4};
    ZIZcullbox* behind = box_around(lo, hi, 100);
    _ZIZuniverse_get()->alwaysvisible = behind;
    EXPECT_TRUE(_ZIZcullbox_visible(behind));
    EXPECT_EQ(behind->object->cullresult, 0);
    _ZIZuniverse_get()->alwaysvisible = nullptr;
    EXPECT_FALSE(_ZIZcullbox_visible(behind));
    ZIZcullbox* empty = _ZIZcullbox_new();
    EXPECT_FALSE(_ZIZcullbox_visible(empty));
    EXPECT_FALSE(_ZIZcullbox_visible(nullptr));
}

// The crossing of the near plane (h = 1) projected to the screen, shifted
// by the convergence one way or, with convergence culling, the other.
TEST_F(CullTest, AnEdgeIsClippedAtTheNearPlaneAndProjected) {
    const struct {
        const char* id;
        float a[3], b[3];
        s16 convergence, cullshift;
        float x, y;
    } cases[] = {
        {"straight ahead", {0, 0, 2}, {0, 0, -2}, 0, 0, 320, 240},
        {"to the right and up", {2, -1, 3}, {2, -1, -1}, 0, 0, 320 + 640, 240 - 320},
        {"slanted", {1, 0, 3}, {-1, 0, -1}, 0, 0, 320, 240},
        {"convergence", {0, 0, 2}, {0, 0, -2}, 10, 0, 310, 240},
        {"convergence culling", {0, 0, 2}, {0, 0, -2}, 10, 1, 330, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        standard_view(c.convergence);
        _ZIZview_setconvergencecull(c.cullshift);
        float out[2];
        _ZIZclip_project_segment(c.a, c.b, out);
        EXPECT_NEAR(out[0], c.x, 1e-3);
        EXPECT_NEAR(out[1], c.y, 1e-3);
    }
    _ZIZview_setconvergencecull(0);
    const struct {
        float p[2];
        int code;
    } outcodes[] = {{{-1, 10}, ZIZ_OUT_LEFT},
                    {{10, 480}, ZIZ_OUT_BOTTOM},
                    {{640, 10}, ZIZ_OUT_RIGHT},
                    {{10, -0.5f}, ZIZ_OUT_TOP},
                    {{700, 500}, ZIZ_OUT_RIGHT | ZIZ_OUT_BOTTOM},
                    {{0, 0}, 0},
                    {{639, 479}, 0}};
    for (const auto& o : outcodes)
        EXPECT_EQ(_ZIZclip_outcode(o.p), o.code) << o.p[0] << ", " << o.p[1];
}

// A frame pass draws the static scenery in view and the objects in view,
// and nothing else; the boxes' visible bytes follow.
TEST_F(CullTest, APassDrawsOnlyWhatIsInView) {
    static int drawn[4];
    std::memset(drawn, 0, sizeof drawn);
    const float ahead[3] = {0, 0, 10}, behind[3] = {0, 0, -10};
    ZIZcullbox* inview = _ZIZcullbox_new();
    inview->object = drawfix::make_box(1, ahead, {255, 0, 0});
    inview->object->draw = [](ZIZobject*) { drawn[0]++; };
    _ZIZcullbox_compute(inview);
    ZIZcullbox* outofview = _ZIZcullbox_new();
    outofview->object = drawfix::make_box(1, behind, {255, 0, 0});
    outofview->object->draw = [](ZIZobject*) { drawn[1]++; };
    _ZIZcullbox_compute(outofview);
    ZIZobject* front = drawfix::make_box(1, ahead, {0, 255, 0});
    front->draw = [](ZIZobject*) { drawn[2]++; };
    ZIZobject_add(front);
    ZIZobject* back = drawfix::make_box(1, behind, {0, 255, 0});
    back->draw = [](ZIZobject*) { drawn[3]++; };
    ZIZobject_add(back);
    pass();
    pass();
    EXPECT_EQ(drawn[0], 2);
    EXPECT_EQ(drawn[1], 0);
    EXPECT_EQ(drawn[2], 2);
    EXPECT_EQ(drawn[3], 0);
    EXPECT_EQ(inview->visible, 1);
    EXPECT_EQ(outofview->visible, 0);
    EXPECT_EQ(outofview->object->cullresult, 2);
    for (ZIZobject* o : {inview->object, outofview->object, front, back})
        o->draw = nullptr;
}

// Deleting a box releases what the drawing made for its object: a compiled
// object's display list goes with it.
TEST_F(CullTest, DeletingABoxReleasesItsObjectsDisplayList) {
    const float ahead[3] = {0, 0, 10};
    ZIZcullbox* box = _ZIZcullbox_new();
    box->object = drawfix::make_box(1, ahead, {255, 0, 0});
    _ZIZcullbox_compute(box);
    ASSERT_TRUE(_ZIZdlist_compile(box->object));
    const GLuint list = box->object->displaylist;
    ASSERT_TRUE(glIsList(list));
    ZIZuniverse* u = _ZIZuniverse_get();
    u->scenery = box->next;
    u->scenerycount--;
    _ZIZcullbox_delete(box);
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    EXPECT_FALSE(glIsList(list));
}

} // namespace
