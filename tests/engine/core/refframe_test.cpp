// Reference frames: the primitive transforms against their definitions and
// each other (into a frame and back gives the value back), conversions
// between frames, the neutral values of null frames and dead things, and
// the "...inframe" operations of objects, viewpoints and lights checked
// against the world-frame operation they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "../report_capture.h"
#include "core/light.h"
#include "core/object.h"
#include "core/refframe.h"
#include "core/universe.h"
#include "ziz.h"

namespace {

// A quarter turn about z and a shift by (1, 0, 0).
ZIZpose quarter_frame() {
    // A quaternion carries half the angle, so a quarter turn uses 0.7853982, half of pi/2. The
    // sine is negated in the vector part, as in the other turns written out by hand in these
    // tests.
    ZIZpose f = {{1, 0, 0}, {0, 0, std::sin(-0.7853982f), std::cos(0.7853982f)}};
    return f;
}

// The tolerance is absolute for each component, so values of larger magnitude need a looser one
// than the default.
void expect_near3(const float a[3], const float b[3], float tol = 1e-5f) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

// Orientations are equal up to sign.
void expect_same_turn(const float a[4], const float b[4], float tol = 1e-5f) {
    // For unit quaternions the dot product is the cosine of half the angle between the two turns,
    // and q and -q give +1 and -1 for the same turn. The cosine is flat near 1, so a tolerance of
    // 1e-5 still admits turns about 0.009 radians apart. Inputs that are not of unit length make
    // the result meaningless.
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    EXPECT_NEAR(std::fabs(dot), 1.0f, tol);
}

TEST(RefFrame, IntoAFrameAndBackGivesTheValueBack) {
    // The fixed seed repeats the same draws on each run with a given standard library, so the draw
    // number in the trace is enough to find a failing case again.
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int i = 0; i < 50; i++) {
        SCOPED_TRACE("draw " + std::to_string(i) + " of seed 16");
        ZIZpose f;
        for (float& p : f.position)
            p = u(rng);
        // These are the three angles handed to ZIZeuler_toquat, not an axis. Braces evaluate left
        // to right, so which draw lands in which angle is fixed.
        float axis[3] = {u(rng), u(rng), u(rng)};
        ZIZeuler_toquat(axis[0], axis[1], axis[2], f.orientation);
        const float p[3] = {u(rng), u(rng), u(rng)};
        float w[3], back[3];
        _ZIZframe_to_parent_point(p, &f, w);
        _ZIZframe_from_parent_point(w, &f, back);
        expect_near3(back, p, 1e-4f);
        float q[4], wq[4], bq[4];
        // The order in which function arguments are evaluated is unspecified, so compilers may
        // assign these draws to different angles. The round trip has to hold for whatever angles
        // come out.
        ZIZeuler_toquat(u(rng), u(rng), u(rng), q);
        _ZIZframe_to_parent_orient(q, &f, wq);
        _ZIZframe_from_parent_orient(wq, &f, bq);
        expect_same_turn(bq, q);
        // Through a second frame: from A to B and back to A.
        ZIZpose g = {{u(rng), u(rng), u(rng)}, {0, 0, 0, 1}};
        ZIZeuler_toquat(u(rng), u(rng), u(rng), g.orientation);
        ZIZpose pose = {{p[0], p[1], p[2]}, {q[0], q[1], q[2], q[3]}}, inb, ina;
        // The frame the pose is given in comes first, then the frame wanted. The way back swaps
        // the two, so an error in either direction shows up against p and q.
        ZIZframe_convertpose(&pose, &f, &g, &inb);
        ZIZframe_convertpose(&inb, &g, &f, &ina);
        expect_near3(ina.position, p, 1e-4f);
        expect_same_turn(ina.orientation, q);
    }
}

TEST(RefFrame, PrimitiveTransformsFollowTheirDefinitions) {
    const ZIZpose f = quarter_frame();
    const float x[3] = {1, 0, 0};
    float w[3];
    _ZIZframe_to_parent_point(x, &f, w);
    float rx[3];
    ZIZquat_rotatevector(x, f.orientation, rx);
    // A point is first turned by the frame's orientation and then shifted by its position, here
    // (1, 0, 0).
    const float expected[3] = {1 + rx[0], rx[1], rx[2]};
    expect_near3(w, expected);
    // In place.
    float p[3] = {1, 0, 0};
    // Input and output are the same array, so the transform must not overwrite a component it
    // still has to read.
    _ZIZframe_to_parent_point(p, &f, p);
    expect_near3(p, expected);
    // A rotation about the frame's axes as a world rotation: conj(F) r F.
    const float r[4] = {std::sin(-0.25f), 0, 0, std::cos(0.25f)};
    // Negating the vector part inverts a unit quaternion. Quaternion products do not commute, so
    // the order of the two multiplications below is part of the definition under test.
    float world[4], conj[4] = {-f.orientation[0], -f.orientation[1], -f.orientation[2], f.orientation[3]},
                    tmp[4], ref[4];
    _ZIZframe_rotation_to_parent(r, f.orientation, world);
    ZIZquat_mult(conj, r, tmp);
    ZIZquat_mult(tmp, f.orientation, ref);
    expect_same_turn(world, ref);
}

TEST(RefFrame, NullFramesGiveNeutralValues) {
    const ZIZpose f = quarter_frame();
    const float p[3] = {4, 5, 6};
    float out[3] = {9, 9, 9};
    _ZIZframe_to_parent_point(p, nullptr, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
    ZIZpose pose = {{4, 5, 6}, {0, 0.6f, 0, 0.8f}}, got;
    // Bytes of 0x7f make each float about 3.4e38, so a field the call leaves unwritten cannot pass
    // for 0 or 1.
    std::memset(&got, 0x7f, sizeof got);
    _ZIZframe_to_parent_pose(&pose, nullptr, &got);
    EXPECT_EQ(got.position[0], 0.0f);
    EXPECT_EQ(got.orientation[3], 1.0f);
    // A null destination gives the identity pose even though the source frame is valid.
    ZIZframe_convertpose(&pose, &f, nullptr, &got);
    EXPECT_EQ(got.orientation[3], 1.0f);
    EXPECT_EQ(got.position[2], 0.0f);
    ZIZframe_convertpose(&pose, &f, &f, &got);
    expect_near3(got.position, pose.position);
    expect_same_turn(got.orientation, pose.orientation);
    float q[4] = {1, 1, 1, 1};
    ZIZframe_convertorientation(pose.orientation, nullptr, &f, q);
    EXPECT_EQ(q[3], 1.0f);
    // There is nothing to compare here: the call only has to return when given null.
    ZIZpose_identity(nullptr);
}

// Gives each test a fresh universe, its viewpoint and one bare object linked in by hand.
class RefFrameUniverse : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZuniverse_resetstate();
        _ZIZlight_resetslots();
        // Creating the universe may print, so stdout is captured around the call and the captured
        // text is dropped.
        report_capture_stdout();
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // universe unchecked.
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
        object = _ZIZobject_alloc();
        _ZIZobject_link(object);
        vp = ZIZuniverse_getviewpoint();
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
    }
    ZIZobject* object = nullptr;
    ZIZviewpoint* vp = nullptr;
};

TEST_F(RefFrameUniverse, ObjectOperationsInAFrameMatchTheWorldOperation) {
    const ZIZpose f = quarter_frame();
    const float p[3] = {2, 0, 0};
    ZIZobject_setpositioninframe(object, p, &f);
    float world[3], expected[3], back[3];
    _ZIZframe_to_parent_point(p, &f, expected);
    ZIZobject_getposition(object, world);
    expect_near3(world, expected);
    ZIZobject_getpositioninframe(object, back, &f);
    expect_near3(back, p);

    const float v[3] = {1, 0, 0};
    // A translation is a vector, so the frame turns it but does not add its own position. World x
    // therefore stays at 1 and only y moves, by one unit.
    ZIZobject_translateinframe(object, v, &f);
    ZIZobject_getposition(object, world);
    float rv[3];
    ZIZquat_rotatevector(v, f.orientation, rv);
    for (int i = 0; i < 3; i++)
        expected[i] += rv[i];
    expect_near3(world, expected);

    const float q[4] = {0, std::sin(-0.3f), 0, std::cos(0.3f)};
    ZIZobject_setorientationinframe(object, q, &f);
    float got[4];
    ZIZobject_getorientationinframe(object, got, &f);
    expect_same_turn(got, q);

    // Deleted objects: getters leave their outputs, setters do nothing.
    object->flags |= ZIZ_OBJ_DELETED;
    float untouched[3] = {7, 7, 7};
    ZIZobject_getpositioninframe(object, untouched, &f);
    EXPECT_EQ(untouched[0], 7.0f);
    ZIZpose pose;
    // Unlike the getter above, this one does write its output for a deleted object: the identity
    // pose.
    ZIZobject_getpose(object, &pose);
    EXPECT_EQ(pose.orientation[3], 1.0f);
    EXPECT_EQ(pose.position[0], 0.0f);
    object->flags &= (u8)~ZIZ_OBJ_DELETED;
}

TEST_F(RefFrameUniverse, TurnsWithABadAxisOrNoAngleChangeNothing) {
    const ZIZpose f = quarter_frame();
    float before[4], after[4];
    ZIZobject_getorientation(object, before);
    // Each call has one bad argument only: axis 3 lies outside 0 to 2 but has a real angle, and
    // the next has a valid axis with no angle.
    ZIZobject_rotateinframe(object, 3, 0.5f, &f);
    ZIZobject_rotateinframe(object, 1, 0.0f, &f);
    ZIZobject_getorientation(object, after);
    // The comparison is bitwise, so even a renormalised or sign-flipped quaternion for the same
    // turn would fail.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    ZIZviewpoint_getorientation(vp, before);
    ZIZviewpoint_rotateinframe(vp, 3, 0.5f, &f);
    ZIZviewpoint_rotateinframe(vp, 0, 0.0f, &f);
    ZIZviewpoint_getorientation(vp, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    // A turn about the frame's x axis (the world's y axis here) turns the
    // view direction about world y.
    ZIZviewpoint_rotateinframe(vp, 0, 1.5707964f, &f);
    float d[3];
    ZIZviewpoint_getdirection(vp, d);
    EXPECT_NEAR(d[1], 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(d[0]), 1.0f, 1e-5f);
}

TEST_F(RefFrameUniverse, ViewpointAndLightGettersInAFrame) {
    const ZIZpose shifted = {{5, 0, 0}, {0, 0, 0, 1}};
    float d[3], w[3];
    ZIZviewpoint_getdirection(vp, w);
    // The frame is shifted but not turned, and a direction ignores the shift, so both getters must
    // agree.
    ZIZviewpoint_getdirectioninframe(vp, d, &shifted);
    expect_near3(d, w);
    float out[3] = {9, 9, 9};
    ZIZviewpoint_getpositioninframe(nullptr, out, &shifted);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
    const float p[3] = {1, 1, 1};
    ZIZviewpoint_setpositioninframe(vp, p, &shifted);
    ZIZviewpoint_getposition(vp, w);
    // The frame's shift is added to the point: 1 + 5 = 6.
    EXPECT_FLOAT_EQ(w[0], 6.0f);

    const ZIZpose f = quarter_frame();
    ZIZlight* light = ZIZlight_newpoint(p, 1.0f);
    ASSERT_NE(light, nullptr);
    ZIZlight_setpositioninframe(light, p, &f);
    ZIZlight_getpositioninframe(light, out, &f);
    expect_near3(out, p);
    const float dir[3] = {0, 1, 0};
    ZIZlight_setdirectioninframe(light, dir, &f);
    ZIZlight_getdirectioninframe(light, out, &f);
    expect_near3(out, dir);
    // Reading the direction back in world axes catches a setter and getter that both ignore the
    // frame, which the round trip above would let through.
    ZIZlight_getdirection(light, w);
    EXPECT_NEAR(std::fabs(w[0]), 1.0f, 1e-5f) << "frame y is world x";
    // The array still holds about (0, 1, 0) from the previous getter, so a zero sum means the call
    // wrote to it.
    ZIZlight_getdirectioninframe(nullptr, out, &f);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
}

// Vertex placement in a frame stands on the frame's point transform.
TEST_F(RefFrameUniverse, VertexSetInAFrameLandsWhereTheFrameSays) {
    const float a[3] = {0, 0, 0};
    ZIZvertex* v = ZIZvertex_new(a);
    v->next = object->vertices;
    object->vertices = v;
    const ZIZpose f = quarter_frame();
    const float p[3] = {1, 0, 0};
    // The call returns 1 when the vertex was placed.
    ASSERT_EQ(ZIZobject_setvertexinframe(object, v, p, &f), 1);
    float expected[3];
    _ZIZframe_to_parent_point(p, &f, expected);
    expect_near3(v->position, expected);
}

} // namespace
