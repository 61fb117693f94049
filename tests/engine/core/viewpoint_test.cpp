// Tests of viewpoints: the list, the pose and its refresh into the view
// state, moves and turns in the three frames, projection values with their
// limits, stereo values, sensors, zoom to fit and the matrices. A real
// universe with its base window (under Xvfb in the test run), so the display
// size is known.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/frame.h"
#include "core/object.h"
#include "core/universe.h"
#include "core/viewpoint.h"
#include "core/viewstate.h"
#include "cube_fixture.h"
#include "win32/msgbox.h"
#include "win32/winuser.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

constexpr float kPi = 3.14159265f;

void EmptyQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // No message box may wait for a click in a test.
    w32_msgbox_respond(nullptr, 0);
}

void ExpectVec(const float* got, std::vector<float> want, float tol = 1e-5f) {
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

class ViewpointTest : public testing::Test {
  protected:
    void SetUp() override {
        EmptyQueue();
        _ZIZuniverse_resetframe();
        _ZIZview_reset();
        ZIZuniverse_new(0, 0);
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
        vp = ZIZuniverse_getviewpoint();
        ASSERT_NE(vp, nullptr);
    }
    void TearDown() override {
        ZIZuniverse_delete();
        EmptyQueue();
    }
    ZIZviewpoint* vp = nullptr;
};

TEST_F(ViewpointTest, NewViewpointStartsAtTheOriginWithTheSettings) {
    ZIZviewpoint* v = ZIZviewpoint_new();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ZIZuniverse_getviewpoints(), v); // pushed at the head
    const ZIZsettings* s = _ZIZuniverse_get()->settings;
    ExpectVec(v->position, {0, 0, 0});
    ExpectVec(v->orientation, {0, 0, 0, 1});
    ExpectVec(v->direction, {0, 0, 1});
    EXPECT_FLOAT_EQ(v->hither, s->hither);
    EXPECT_FLOAT_EQ(v->yon, s->yon);
    EXPECT_NEAR(ZIZviewpoint_getviewangle(v), s->viewangle, 1e-6f);
    EXPECT_FLOAT_EQ(v->aspect, 1.0f);
    EXPECT_FLOAT_EQ(v->focal, 100.0f);
    EXPECT_EQ(v->projection, 1);
    EXPECT_EQ(v->eyeframe, -1);
    EXPECT_EQ(v->viewangleoverride + v->hitheroverride + v->yonoverride + v->projectionoverride, 0);
    // A copy has every value and no sensors, and is not current.
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    ZIZviewpoint_addsensor(v, &sensor);
    ZIZviewpoint_setparallax(v, 0.25f);
    ZIZviewpoint* c = ZIZviewpoint_copy(v);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sensors, nullptr);
    EXPECT_FLOAT_EQ(c->parallax, 0.25f);
    EXPECT_EQ(ZIZuniverse_getviewpoints(), c);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), vp);
    EXPECT_EQ(ZIZviewpoint_copy(nullptr), nullptr);
}

TEST_F(ViewpointTest, DeleteAndFree) {
    // The current viewpoint cannot be deleted.
    ZIZviewpoint_delete(vp);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), vp);
    EXPECT_EQ(ZIZuniverse_getviewpoints(), vp);
    // A viewpoint never linked is left alone by free.
    ZIZviewpoint stranger;
    std::memset(&stranger, 0, sizeof stranger);
    ZIZviewpoint_free(&stranger);
    EXPECT_EQ(ZIZuniverse_getviewpoints(), vp);
    // Another one goes; the list closes up.
    ZIZviewpoint* a = ZIZviewpoint_new();
    ZIZviewpoint* b = ZIZviewpoint_new();
    ZIZviewpoint_delete(a);
    EXPECT_EQ(ZIZuniverse_getviewpoints(), b);
    EXPECT_EQ(ZIZviewpoint_next(b), vp);
    EXPECT_EQ(_ZIZviewpoint_islinked(a), 0);
}

TEST_F(ViewpointTest, AFreedViewpointLeavesTheWindowsThatShowedIt) {
    ZIZviewpoint* other = ZIZviewpoint_new();
    ZIZwindow* second = ZIZwindow_new(30, 30, 64, 64, 0);
    ASSERT_NE(second, nullptr);
    ZIZwindow_setviewpoint(second, other);
    ZIZwindow_setviewpoint(ZIZuniverse_getwindows(), other);
    ZIZviewpoint_delete(other);
    for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w))
        EXPECT_EQ(ZIZwindow_getviewpoint(w), nullptr);
    // A pass with viewpoint-less windows runs.
    ZIZuniverse_go1();

    // Freeing the current viewpoint (which delete refuses) leaves no
    // universe field or window holding it either.
    ZIZwindow_setviewpoint(second, vp);
    ZIZviewpoint_free(vp);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), nullptr);
    EXPECT_EQ(ZIZwindow_getviewpoint(second), nullptr);
    EXPECT_EQ(_ZIZviewpoint_islinked(vp), 0);
    vp = nullptr;
    ZIZuniverse_go1();
    ZIZuniverse_ready();
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(), 0.0f);
}

TEST_F(ViewpointTest, TheCurrentViewpointLoadsTheViewState) {
    ZIZviewpoint* other = ZIZviewpoint_new();
    const float p[3] = {1, 2, 3};
    ZIZviewpoint_setposition(vp, p);
    ExpectVec(_ZIZview_state()->eye, {1, 2, 3});
    // A viewpoint that is not current refreshes only its own direction.
    const float q[3] = {7, 8, 9};
    ZIZviewpoint_setposition(other, q);
    ExpectVec(_ZIZview_state()->eye, {1, 2, 3});
    ZIZviewpoint_rotate(other, 1, kPi / 2, ZIZ_FRAME_WORLD);
    ExpectVec(other->direction, {1, 0, 0});
    ExpectVec(_ZIZview_state()->rotation[2], {0, 0, 1});
    ZIZviewpoint_rotate(vp, 1, kPi / 2, ZIZ_FRAME_WORLD);
    ExpectVec(_ZIZview_state()->rotation[2], {1, 0, 0});
    ExpectVec(_ZIZview_state()->rotation[0], {0, 0, -1});
}

TEST_F(ViewpointTest, SettersClearTheViewUnchangedFlagOnlyWhenTheyChangeSomething) {
    ZIZuniverse* u = _ZIZuniverse_get();
    const float p[3] = {0, 0, 0};
    u->viewunchanged = 1;
    ZIZviewpoint_setposition(vp, p); // the same position
    EXPECT_EQ(u->viewunchanged, 1);
    const float q[4] = {0, 0, 0, 1};
    ZIZviewpoint_setorientation(vp, q);
    EXPECT_EQ(u->viewunchanged, 1);
    ZIZviewpoint_setaspect(vp, 2.0f); // asks for no redraw
    EXPECT_EQ(u->viewunchanged, 1);
    const float zero[3] = {0, 0, 0};
    ZIZviewpoint_translate(vp, zero, ZIZ_FRAME_WORLD);
    ZIZviewpoint_rotate(vp, 0, 0.0f, ZIZ_FRAME_WORLD);
    EXPECT_EQ(u->viewunchanged, 1);
    const float moved[3] = {0, 1, 0};
    ZIZviewpoint_setposition(vp, moved);
    EXPECT_EQ(u->viewunchanged, 0);
}

// Orientations are stored at unit length, as objects keep theirs: a
// quaternion of length 2 would scale every vector the view turns.
TEST_F(ViewpointTest, OrientationsAreStoredNormalised) {
    const float twice[4] = {0, 1.2f, 0, 1.6f}; // (0, 0.6, 0, 0.8) doubled
    const float unit[4] = {0, 0.6f, 0, 0.8f};
    float out[4];
    ZIZviewpoint_setorientation(vp, twice);
    ZIZviewpoint_getorientation(vp, out);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(out[i], unit[i]) << "setorientation " << i;

    ZIZuniverse* u = _ZIZuniverse_get();
    u->viewunchanged = 1;
    ZIZviewpoint_setorientation(vp, unit);
    EXPECT_EQ(u->viewunchanged, 1) << "the same orientation, once normalised";

    const float half[4] = {0, 0, 0.3f, 0.4f};
    ZIZpose pose = {{1, 2, 3}, {half[0], half[1], half[2], half[3]}};
    ZIZviewpoint_setrecord7(vp, &pose);
    ZIZviewpoint_getorientation(vp, out);
    EXPECT_FLOAT_EQ(out[2], 0.6f);
    EXPECT_FLOAT_EQ(out[3], 0.8f);
    // A direction turned by it keeps its length.
    float d[3];
    ZIZviewpoint_getdirection(vp, d);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-5f);
}

TEST_F(ViewpointTest, ViewAngleLimits) {
    const float half = _ZIZview_state()->halfwidth;
    ASSERT_GT(half, 0.0f);
    struct Case {
        const char* id;
        float angle;
        bool accepted;
    } cases[] = {
        {"quarter turn", 0.7853982f, true}, {"widest", 1.5667964f, true},
        {"too wide", 1.5668f, false},       {"a right angle", kPi / 2, false},
        {"narrowest", 0.004f, true},        {"too narrow", 0.001f, false},
        {"negative", -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZviewpoint_setviewangle(vp, 0.5f);
        vp->viewangleoverride = 0;
        ZIZviewpoint_setviewangle(vp, c.angle);
        float expected = c.accepted ? c.angle : 0.5f;
        EXPECT_NEAR(ZIZviewpoint_getviewangle(vp), expected, 1e-5f);
        EXPECT_EQ(vp->viewangleoverride, c.accepted ? 1 : 0);
        EXPECT_FLOAT_EQ(vp->hscale, half / std::tan(expected));
    }
    ZIZviewpoint_setviewangle(vp, 0.7853982f);
    EXPECT_NEAR(vp->viewtan, 1.0f, 1e-6f);
    EXPECT_NEAR(vp->hscale, half, 1e-3f);
    EXPECT_FLOAT_EQ(vp->vscale, vp->aspect * vp->hscale);
    EXPECT_FLOAT_EQ(vp->verttan, _ZIZview_state()->halfheight / vp->vscale);
}

TEST_F(ViewpointTest, DistanceLimits) {
    ZIZviewpoint_sethither(vp, 10.0f);
    ZIZviewpoint_setyon(vp, 5.0f); // below hither
    EXPECT_FLOAT_EQ(ZIZviewpoint_getyon(vp), 10.004f);
    EXPECT_EQ(vp->yonoverride, 1);
    ZIZviewpoint_setyon(vp, 100.0f);
    ZIZviewpoint_sethither(vp, 0.0f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_gethither(vp), 0.004f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getyon(vp), 100.0f); // hither does not move yon
    EXPECT_EQ(vp->hitheroverride, 1);
    ZIZviewpoint_setfocaldistance(vp, 0.001f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getfocaldistance(vp), 0.004f);
    ZIZviewpoint_setaspect(vp, 0.004f); // refused: not above the tolerance
    ZIZviewpoint_setaspect(vp, 1.5f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getaspect(vp), 1.5f);
    ZIZviewpoint_setaspect(vp, 0.0f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getaspect(vp), 1.5f);
}

TEST_F(ViewpointTest, ProjectionTypes) {
    struct Case {
        const char* id;
        s16 mode;
        s16 stored;
    } cases[] = {
        {"type 0", 0, 1}, {"type 2", 2, 2}, {"type 3", 3, 3}, {"type 4", 4, 3}, {"type 1", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZviewpoint_setmode(vp, c.mode);
        EXPECT_EQ(ZIZviewpoint_getmode(vp), c.stored);
    }
    EXPECT_EQ(vp->projectionoverride, 1);
    ZIZviewpoint_setmode2(vp, 5);
    EXPECT_EQ(ZIZviewpoint_ismode2(vp), 1);
    ZIZviewpoint_setmode2(vp, 0);
    EXPECT_EQ(ZIZviewpoint_getmode(vp), 1);
}

TEST_F(ViewpointTest, Convergence) {
    ZIZviewpoint_setconvergence(vp, 5);
    EXPECT_EQ(ZIZviewpoint_getconvergence(vp), 5);
    EXPECT_EQ(vp->drawconvergence, 5);
    EXPECT_EQ(_ZIZview_state()->convergence, 5);
    ZIZviewpoint_setdrawconvergence(vp, 7);
    EXPECT_EQ(ZIZviewpoint_getconvergence(vp), 5);
    EXPECT_EQ(vp->drawconvergence, 7);
    EXPECT_EQ(_ZIZview_state()->convergence, 7);
}

TEST_F(ViewpointTest, SetDirectionKeepsTheCallersVectorAndIgnoresShortOnes) {
    struct Case {
        const char* id;
        std::vector<float> given;
        std::vector<float> direction;
    } cases[] = {
        {"ahead, long", {0, 0, 2}, {0, 0, 1}},
        {"right", {1, 0, 0}, {1, 0, 0}},
        {"up and back", {0, -3, -4}, {0, -0.6f, -0.8f}},
        {"too short", {0, 0.001f, 0}, {0, -0.6f, -0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<float> given = c.given;
        ZIZviewpoint_setdirection(vp, given.data());
        EXPECT_EQ(given, c.given);
        ExpectVec(vp->direction, c.direction);
        float q[4];
        ZIZviewpoint_getorientation(vp, q);
        float d[3];
        ZIZquat_todirection(q, d);
        ExpectVec(d, c.direction);
    }
    // Aligning the x axis with world y turns the viewpoint about z.
    const float identity[4] = {0, 0, 0, 1};
    ZIZviewpoint_setorientation(vp, identity);
    const float up[3] = {0, 1, 0};
    ZIZviewpoint_alignaxis(vp, 0, up);
    float x[3];
    ZIZviewpoint_getaxis(vp, 0, x);
    ExpectVec(x, {0, 1, 0});
    ZIZviewpoint_getaxis(vp, 3, x);
    ExpectVec(x, {0, 0, 0});
}

TEST_F(ViewpointTest, InvalidOrientationIsRefusedWithItsWarning) {
    const float bad[4] = {0.001f, 0, 0, 0.003f};
    report_capture_stdout();
    ZIZviewpoint_setorientation(vp, bad);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Invalid quaternion passed to ZIZviewpoint_setorientation.\n");
    ExpectVec(vp->orientation, {0, 0, 0, 1});
    // A pose with a too-short quaternion is refused whole.
    ZIZpose pose = {{5, 5, 5}, {0.001f, 0, 0, 0.002f}};
    ZIZviewpoint_setrecord7(vp, &pose);
    ExpectVec(vp->position, {0, 0, 0});
    ZIZpose good = {{5, 5, 5}, {0, 0, 0, 2}};
    ZIZviewpoint_setrecord7(vp, &good);
    ExpectVec(vp->position, {5, 5, 5});
    ExpectVec(vp->orientation, {0, 0, 0, 1}); // stored normalised
}

// Moves in the three frames, from a viewpoint turned a quarter turn about y
// (looking along +x, its own x axis along world -z).
TEST_F(ViewpointTest, MovesAndTurnsInTheThreeFrames) {
    struct Case {
        const char* id;
        s16 frame;
        std::vector<float> position;
    } cases[] = {
        {"world", ZIZ_FRAME_WORLD, {1, 0, 0}},
        {"own axes", ZIZ_FRAME_OWN, {0, 0, -1}},
        {"viewpoint axes", ZIZ_FRAME_VIEW, {0, 0, -1}},
        {"unknown frame", 7, {0, 0, 0}},
    };
    const float origin[3] = {0, 0, 0};
    const float identity[4] = {0, 0, 0, 1};
    const float step[3] = {1, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZviewpoint_setposition(vp, origin);
        ZIZviewpoint_setorientation(vp, identity);
        ZIZviewpoint_rotate(vp, 1, kPi / 2, ZIZ_FRAME_WORLD);
        ExpectVec(vp->direction, {1, 0, 0});
        ZIZviewpoint_translate(vp, step, c.frame);
        ExpectVec(vp->position, c.position);
        ZIZviewpoint_setposition(vp, origin);
        ZIZpose motion = {{1, 0, 0}, {0, 0, 0, 1}};
        ZIZviewpoint_move(vp, &motion, c.frame);
        ExpectVec(vp->position, c.position);
    }
    // A positive turn about x lifts the view towards -y (up the screen).
    ZIZviewpoint_setorientation(vp, identity);
    ZIZviewpoint_rotate(vp, 0, kPi / 2, ZIZ_FRAME_OWN);
    ExpectVec(vp->direction, {0, -1, 0});
    ZIZviewpoint_rotate(vp, 5, kPi / 2, ZIZ_FRAME_OWN); // no such axis
    ExpectVec(vp->direction, {0, -1, 0});
}

TEST_F(ViewpointTest, LocalAndWorldPointsRoundTrip) {
    const float p[3] = {3, -2, 5};
    ZIZviewpoint_setposition(vp, p);
    ZIZviewpoint_rotate(vp, 1, 0.7f, ZIZ_FRAME_WORLD);
    ZIZviewpoint_rotate(vp, 0, -0.3f, ZIZ_FRAME_OWN);
    const float local[3] = {1, 2, 3};
    float world[3], back[3];
    ZIZviewpoint_local2world(vp, local, world);
    ZIZviewpoint_world2local(vp, world, back);
    ExpectVec(back, {1, 2, 3}, 1e-4f);
    // The viewpoint's own z axis is its direction.
    const float ahead[3] = {0, 0, 1};
    ZIZviewpoint_local2world(vp, ahead, world);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(world[i] - p[i], vp->direction[i], 1e-5f);
}

TEST_F(ViewpointTest, MatrixRowsAreTheOrientationColumnsAndThePosition) {
    const float p[3] = {1, 2, 3};
    ZIZviewpoint_setposition(vp, p);
    ZIZviewpoint_rotate(vp, 1, kPi / 2, ZIZ_FRAME_WORLD);
    ZIZviewpoint_setparallax(vp, 0.5f);
    float m[16];
    ZIZviewpoint_getmatrix(vp, m, 0);
    float rot[9];
    ZIZquat_tomatrix(vp->orientation, rot);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(m[r * 4 + c], rot[c * 3 + r]);
        EXPECT_FLOAT_EQ(m[r * 4 + 3], 0.0f);
    }
    ExpectVec(m + 12, {1, 2, 3, 1});
    // With the parallax flag the last row is the second eye: half a unit
    // along the viewpoint's x axis, which now points along world -z.
    ZIZviewpoint_getmatrix(vp, m, 1);
    ExpectVec(m + 12, {1, 2, 2.5f, 1});
    _ZIZviewpoint_shiftparallax(vp);
    ExpectVec(vp->position, {1, 2, 2.5f});
    ExpectVec(_ZIZview_state()->eye, {1, 2, 2.5f});
}

TEST_F(ViewpointTest, SecondEyeShiftInItsFrame) {
    const float offset[3] = {0, 0, 1};
    const float turn[4] = {0, 0, 0, 1};
    const float identity[4] = {0, 0, 0, 1};
    const float origin[3] = {0, 0, 0};
    struct Case {
        const char* id;
        s16 frame;
        std::vector<float> position;
    } cases[] = {
        {"world", ZIZ_FRAME_WORLD, {0, 0, 1}},
        {"own axes", ZIZ_FRAME_OWN, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZviewpoint_setposition(vp, origin);
        ZIZviewpoint_setorientation(vp, identity);
        ZIZviewpoint_rotate(vp, 1, kPi / 2, ZIZ_FRAME_WORLD);
        ZIZviewpoint_seteyeoffset(vp, offset, turn, c.frame);
        _ZIZviewpoint_shifteye(vp);
        ExpectVec(vp->position, c.position);
    }
    // A frame outside 0..2 is refused; the last offset stays.
    ZIZviewpoint_seteyeoffset(vp, origin, turn, 3);
    EXPECT_EQ(vp->eyeframe, ZIZ_FRAME_OWN);
}

TEST_F(ViewpointTest, SensorsMoveTheViewpointInTheMotionStage) {
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    sensor.rotation[3] = 1.0f;
    sensor.lastorientation[3] = 1.0f;
    ZIZviewpoint_addsensor(vp, &sensor);
    ZIZviewpoint_addsensor(vp, &sensor); // attached once
    ASSERT_NE(vp->sensors, nullptr);
    EXPECT_EQ(vp->sensors->next, nullptr);

    // The identity record moves nothing, but the direction is refreshed.
    const float q[4] = {0, std::sin(-kPi / 4), 0, std::cos(kPi / 4)};
    std::memcpy(vp->orientation, q, sizeof q);
    ZIZviewpoint_updatesensors(vp);
    ExpectVec(vp->position, {0, 0, 0});
    ExpectVec(vp->direction, {1, 0, 0});

    // A forward step of the sensor moves the viewpoint along its own view.
    sensor.translation[2] = 2.0f;
    _ZIZuniverse_get()->viewunchanged = 1;
    ZIZviewpoint_updatesensors(vp);
    ExpectVec(vp->position, {2, 0, 0});
    EXPECT_EQ(_ZIZuniverse_get()->viewunchanged, 0);

    ZIZviewpoint_removesensor(vp, &sensor);
    EXPECT_EQ(vp->sensors, nullptr);
}

TEST_F(ViewpointTest, ZoomAllFramesTheScene) {
    // An empty scene leaves the viewpoint where it was.
    const float start[3] = {1, 1, 1};
    ZIZviewpoint_setposition(vp, start);
    ZIZviewpoint_zoomall(vp);
    ExpectVec(vp->position, {1, 1, 1});

    // A cube of half size 1 about (10, 0, 0): its bounding sphere (radius
    // sqrt 3) makes a scene box of half diagonal 3, and the viewpoint
    // looking along +z steps back from the centre by that.
    const float at[3] = {10, 0, 0};
    ZIZobject* object = cube::Make(1.0f, at);
    ZIZobject_add(object);
    float radius = ZIZuniverse_getradius();
    EXPECT_FLOAT_EQ(radius, 3.0f);
    ZIZviewpoint_zoomall(vp);
    ExpectVec(vp->position, {10, 0, -radius});
    ExpectVec(vp->direction, {0, 0, 1});
    // Looking along -x it stands on the far side.
    ZIZviewpoint_rotate(vp, 1, -kPi / 2, ZIZ_FRAME_WORLD);
    ExpectVec(vp->direction, {-1, 0, 0});
    ZIZviewpoint_zoomall(vp);
    ExpectVec(vp->position, {10 + radius, 0, 0}, 1e-4f);
}

TEST_F(ViewpointTest, EyeValuesGoToTheWindowsShowingTheViewpoint) {
    ZIZwindow* base = ZIZuniverse_getwindows();
    ZIZviewpoint_seteye(vp, 0, -1, 1, -0.5f, 0.5f, 0.001f, 50);
    float l, r, b, t, n, f;
    ZIZwindow_geteye(base, 0, &l, &r, &b, &t, &n, &f);
    EXPECT_FLOAT_EQ(l, -1.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(n, 0.004f);
    EXPECT_FLOAT_EQ(f, 50.0f);
    float l2 = 0, r2 = 0, b2 = 0, t2 = 0, n2 = 0, f2 = 0;
    ZIZviewpoint_geteye(vp, 0, &l2, &r2, &b2, &t2, &n2, &f2);
    EXPECT_FLOAT_EQ(r2, 1.0f);
    EXPECT_FLOAT_EQ(n2, 0.004f);
    // Eye 2 does not exist; a viewpoint no window shows gives nothing.
    float untouched = 42.0f;
    ZIZviewpoint_geteye(vp, 2, &untouched, &r2, &b2, &t2, &n2, &f2);
    EXPECT_FLOAT_EQ(untouched, 42.0f);
    ZIZviewpoint* hidden = ZIZviewpoint_new();
    ZIZviewpoint_geteye(hidden, 0, &untouched, &r2, &b2, &t2, &n2, &f2);
    EXPECT_FLOAT_EQ(untouched, 42.0f);
}

TEST_F(ViewpointTest, NullViewpointGivesNeutralValues) {
    float v[4] = {9, 9, 9, 9};
    ZIZviewpoint_getposition(nullptr, v);
    ExpectVec(v, {0, 0, 0});
    ZIZviewpoint_getorientation(nullptr, v);
    ExpectVec(v, {0, 0, 0, 1});
    ZIZviewpoint_getdirection(nullptr, v);
    ExpectVec(v, {0, 0, 0});
    EXPECT_FLOAT_EQ(ZIZviewpoint_getaspect(nullptr), 1.0f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getviewangle(nullptr), 0.0f);
    EXPECT_EQ(ZIZviewpoint_getmode(nullptr), 0);
    EXPECT_EQ(ZIZviewpoint_next(nullptr), nullptr);
    EXPECT_EQ(ZIZviewpoint_getdata(nullptr), nullptr);
    ZIZviewpoint_setposition(nullptr, v);
    ZIZviewpoint_zoomall(nullptr);
    ZIZviewpoint_updatesensors(nullptr);
    int data = 0;
    ZIZviewpoint_setdata(vp, &data);
    EXPECT_EQ(ZIZviewpoint_getdata(vp), &data);
}

} // namespace
