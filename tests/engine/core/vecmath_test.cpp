// Tests of the engine's vector, quaternion and matrix arithmetic: hand-computed
// values for the rotation convention and every conversion, and quaternion
// operations checked against their matrix form over many random inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "core/services.h"
#include "core/vecmath.h"
#include "../report_capture.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kEps = 1e-5f;
const float kS45 = std::sqrt(0.5f); // sin and cos of a quarter turn's half angle

// A turn by angle a about a unit axis, written out from the engine's rule
// (axis * sin(-a/2), cos(a/2)) independently of the code under test.
void axis_turn(float ax, float ay, float az, float angle, float q[4]) {
    float s = std::sin(-angle / 2), c = std::cos(angle / 2);
    q[0] = ax * s;
    q[1] = ay * s;
    q[2] = az * s;
    q[3] = c;
}

// Row-vector rotation matrices (v' = v.M) of a turn by angle a about x, y or z.
void axis_matrix(int axis, float a, float m[9]) {
    float c = std::cos(a), s = std::sin(a);
    const float mx[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    const float my[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    const float mz[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    const float* src = axis == 0 ? mx : axis == 1 ? my : mz;
    for (int i = 0; i < 9; i++)
        m[i] = src[i];
}

void row_times(const float v[3], const float m[9], float out[3]) {
    for (int i = 0; i < 3; i++)
        out[i] = v[0] * m[i] + v[1] * m[3 + i] + v[2] * m[6 + i];
}

void expect_vec(const float* got, const float* want, int n, float eps, const char* what) {
    for (int i = 0; i < n; i++)
        EXPECT_NEAR(got[i], want[i], eps) << what << " component " << i;
}

// q and -q are the same orientation.
void expect_same_turn(const float got[4], const float want[4], float eps, const char* what) {
    float dot = 0;
    for (int i = 0; i < 4; i++)
        dot += got[i] * want[i];
    float sign = dot < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(got[i], sign * want[i], eps) << what << " component " << i;
}

void random_unit_quat(std::mt19937& rng, float q[4]) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    float len = 0;
    do {
        for (int i = 0; i < 4; i++)
            q[i] = n(rng);
        len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    } while (len < 0.1f);
    for (int i = 0; i < 4; i++)
        q[i] /= len;
}

void random_vec(std::mt19937& rng, float v[3], float range = 10.0f) {
    std::uniform_real_distribution<float> u(-range, range);
    for (int i = 0; i < 3; i++)
        v[i] = u(rng);
}

class VecmathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZservices_reset();
        _ZIZvecmath_reset();
    }
    void TearDown() override {
        _ZIZservices_reset();
        _ZIZvecmath_reset();
    }
};

// ---- The rotation convention -----------------------------------------------

TEST_F(VecmathTest, QuarterTurnAboutYTakesZToX) {
    const float q[4] = {0.0f, -0.7071068f, 0.0f, 0.7071068f};
    const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    float out[3];
    ZIZquat_rotatevector(z, q, out);
    expect_vec(out, x, 3, kEps, "rotatevector");
    ZIZquat_todirection(q, out);
    expect_vec(out, x, 3, kEps, "todirection");
}

TEST_F(VecmathTest, PositiveTurnsFollowTheRightHandRule) {
    struct Case {
        const char* id;
        float axis[3];
        float angle;
        float v[3];
        float want[3];
    };
    const Case cases[] = {
        {"x +90 takes y to z", {1, 0, 0}, kPi / 2, {0, 1, 0}, {0, 0, 1}},
        {"x +90 takes z to -y", {1, 0, 0}, kPi / 2, {0, 0, 1}, {0, -1, 0}},
        {"y +90 takes z to x", {0, 1, 0}, kPi / 2, {0, 0, 1}, {1, 0, 0}},
        {"y -90 takes z to -x", {0, 1, 0}, -kPi / 2, {0, 0, 1}, {-1, 0, 0}},
        {"z +90 takes x to y", {0, 0, 1}, kPi / 2, {1, 0, 0}, {0, 1, 0}},
        {"z 180 takes x to -x", {0, 0, 1}, kPi, {1, 0, 0}, {-1, 0, 0}},
        {"axis itself is kept", {0, 0, 1}, 1.0f, {0, 0, 2}, {0, 0, 2}},
        {"third turn about the diagonal cycles axes",
         {0.57735027f, 0.57735027f, 0.57735027f},
         2 * kPi / 3,
         {1, 0, 0},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float q[4], out[3];
        axis_turn(c.axis[0], c.axis[1], c.axis[2], c.angle, q);
        ZIZquat_rotatevector(c.v, q, out);
        expect_vec(out, c.want, 3, 1e-5f, "rotatevector");
        // The matrix of the quaternion moves row vectors the same way.
        float m[9];
        ZIZquat_tomatrix(q, m);
        row_times(c.v, m, out);
        expect_vec(out, c.want, 3, 1e-5f, "matrix");
    }
}

TEST_F(VecmathTest, EulerSingleAxisIsTheAxisTurn) {
    struct Case {
        const char* id;
        float ax, ay, az;
        float axis[3];
        float angle;
    };
    const Case cases[] = {
        {"x", 0.7f, 0, 0, {1, 0, 0}, 0.7f}, {"y", 0, -1.2f, 0, {0, 1, 0}, -1.2f},
        {"z", 0, 0, 2.5f, {0, 0, 1}, 2.5f}, {"half turn x", kPi, 0, 0, {1, 0, 0}, kPi},
        {"none", 0, 0, 0, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float got[4], want[4];
        ZIZeuler_toquat(c.ax, c.ay, c.az, got);
        axis_turn(c.axis[0], c.axis[1], c.axis[2], c.angle, want);
        expect_vec(got, want, 4, kEps, "quaternion");
    }
}

// Euler angles turn about z, then y, then x (fixed axes): v.Mz.My.Mx.
TEST_F(VecmathTest, EulerMatchesFixedAxisMatricesAndRoundTripsThroughMatrix) {
    const unsigned seed = 20240611u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ang(-kPi, kPi);
    for (int n = 0; n < 500; n++) {
        float ax = ang(rng), ay = ang(rng) / 2, az = ang(rng);
        float q[4];
        ZIZeuler_toquat(ax, ay, az, q);

        float mx[9], my[9], mz[9], mzy[9], want[9], got[9];
        axis_matrix(0, ax, mx);
        axis_matrix(1, ay, my);
        axis_matrix(2, az, mz);
        ZIZmatrix3_mult(mz, my, mzy);
        ZIZmatrix3_mult(mzy, mx, want);
        ZIZquat_tomatrix(q, got);
        expect_vec(got, want, 9, 1e-5f, "matrix of euler quaternion");

        // Back from the matrix: the same orientation. Reading the quaternion
        // off the trace divides by 4w, which magnifies float rounding when
        // the turn is close to a half turn (w just above 0.001).
        float back[4];
        ZIZmatrix_toquat(got, back);
        expect_same_turn(back, q, 1e-3f, "matrix_toquat");
        if (HasFailure()) {
            ADD_FAILURE() << "angles " << ax << " " << ay << " " << az;
            return;
        }
    }
}

// ---- Quaternion operations against their matrix form ------------------------

// A reference that applies matrices to row vectors; `plant_fault` transposes
// the matrix, which must make the comparison fail.
int count_rotation_mismatches(unsigned seed, bool plant_fault) {
    std::mt19937 rng(seed);
    int mismatches = 0;
    for (int n = 0; n < 1000; n++) {
        float a[4], b[4], v[3];
        random_unit_quat(rng, a);
        random_unit_quat(rng, b);
        random_vec(rng, v);
        float ma[9], mb[9], mab[9];
        ZIZquat_tomatrix(a, ma);
        ZIZquat_tomatrix(b, mb);
        if (plant_fault) {
            float t[9];
            ZIZmatrix3_transpose(ma, t);
            for (int i = 0; i < 9; i++)
                ma[i] = t[i];
        }
        ZIZmatrix3_mult(ma, mb, mab);

        float want[3], got[3], ab[4];
        row_times(v, ma, want);
        ZIZquat_rotatevector(v, a, got);
        bool bad = false;
        for (int i = 0; i < 3; i++)
            bad |= std::fabs(got[i] - want[i]) > 1e-4f;

        // Rotating by a (x) b is rotating by a, then by b.
        ZIZquat_mult(a, b, ab);
        row_times(v, mab, want);
        ZIZquat_rotatevector(v, ab, got);
        for (int i = 0; i < 3; i++)
            bad |= std::fabs(got[i] - want[i]) > 1e-4f;
        mismatches += bad ? 1 : 0;
    }
    return mismatches;
}

TEST_F(VecmathTest, RotationsAndProductsAgreeWithMatrices) {
    const unsigned seed = 7u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(count_rotation_mismatches(seed, false), 0);
    // The comparison can fail: an inverted reference turn is caught.
    EXPECT_GT(count_rotation_mismatches(seed, true), 900);
}

TEST_F(VecmathTest, QuaternionOperationsAgreeWithTheirDefinitions) {
    const unsigned seed = 99u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int n = 0; n < 500; n++) {
        float a[4], b[4], v[3], c[3];
        random_unit_quat(rng, a);
        random_unit_quat(rng, b);
        random_vec(rng, v);
        random_vec(rng, c);
        float m[9];
        ZIZquat_tomatrix(a, m);

        // invmult undoes mult: a (x) (conj(a) (x) b) = b.
        float r[4], back[4];
        ZIZquat_invmult(a, b, r);
        ZIZquat_mult(a, r, back);
        expect_same_turn(back, b, 1e-5f, "mult(a, invmult(a, b))");

        // The direction is row 2 of the matrix.
        float dir[3];
        ZIZquat_todirection(a, dir);
        expect_vec(dir, m + 6, 3, 1e-5f, "todirection");

        // One component equals the component of the whole rotation.
        float whole[3];
        row_times(v, m, whole);
        for (s16 axis = 0; axis < 3; axis++)
            EXPECT_NEAR(_ZIZquat_rotatecomponent(v, a, axis), whole[axis], 1e-4f);

        // Turning about a centre, and back into a frame at that centre.
        float p[3], want[3], d[3] = {v[0] - c[0], v[1] - c[1], v[2] - c[2]};
        ZIZquat_rotatepoint(v, a, p, c);
        row_times(d, m, want);
        for (int i = 0; i < 3; i++)
            want[i] += c[i];
        expect_vec(p, want, 3, 1e-4f, "rotatepoint");
        ZIZpose frame = {{c[0], c[1], c[2]}, {a[0], a[1], a[2], a[3]}};
        float local[3];
        _ZIZpoint_toframe(p, &frame, local);
        expect_vec(local, d, 3, 1e-4f, "point_toframe undoes rotatepoint");

        // The multiplier agrees with the generic one.
        float g[3];
        ZIZvector_multmatrix3(v, m, g);
        expect_vec(g, whole, 3, 1e-5f, "multmatrix3");
        if (HasFailure()) return;
    }
}

// A product without length (a zero factor, or one too long for a float)
// names no rotation: the identity comes out, never NaN that would spread
// through every pose it touches.
TEST_F(VecmathTest, AProductWithoutLengthIsTheIdentity) {
    const float zero[4] = {0, 0, 0, 0};
    const float turn[4] = {0, 0.6f, 0, 0.8f};
    const float huge[4] = {3e38f, 3e38f, 3e38f, 3e38f};
    const float identity[4] = {0, 0, 0, 1};
    const struct {
        const char* id;
        const float* a;
        const float* b;
    } cases[] = {{"zero times a turn", zero, turn},
                 {"a turn times zero", turn, zero},
                 {"zero times zero", zero, zero},
                 {"past the float range", huge, huge}};
    for (const auto& c : cases) {
        float out[4] = {9, 9, 9, 9};
        ZIZquat_mult(c.a, c.b, out);
        expect_vec(out, identity, 4, 0, c.id);
        float inv[4] = {9, 9, 9, 9};
        ZIZquat_invmult(c.a, c.b, inv);
        expect_vec(inv, identity, 4, 0, c.id);
    }
}

TEST_F(VecmathTest, OutputsMayAliasInputs) {
    float a[4], b[4];
    axis_turn(0, 1, 0, 0.4f, a);
    axis_turn(1, 0, 0, -0.9f, b);
    float want[4];
    ZIZquat_mult(a, b, want);
    float a2[4] = {a[0], a[1], a[2], a[3]};
    ZIZquat_mult(a2, b, a2);
    expect_vec(a2, want, 4, 0, "mult into a");
    float b2[4] = {b[0], b[1], b[2], b[3]};
    ZIZquat_mult(a, b2, b2);
    expect_vec(b2, want, 4, 0, "mult into b");

    ZIZquat_invmult(a, b, want);
    float b3[4] = {b[0], b[1], b[2], b[3]};
    ZIZquat_invmult(a, b3, b3);
    expect_vec(b3, want, 4, 0, "invmult into b");

    float v[3] = {1, 2, 3}, vw[3];
    ZIZquat_rotatevector(v, a, vw);
    ZIZquat_rotatevector(v, a, v);
    expect_vec(v, vw, 3, 0, "rotatevector into v");

    float c1[3] = {1, 0, 0}, c2[3] = {0, 1, 0};
    ZIZvector_cross(c1, c2, c1);
    const float z[3] = {0, 0, 1};
    expect_vec(c1, z, 3, 0, "cross into a");

    float m1[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, m2[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    const float m12[9] = {2, 1, 3, 5, 4, 6, 8, 7, 9};
    ZIZmatrix3_mult(m1, m2, m1);
    expect_vec(m1, m12, 9, 0, "matrix3_mult into a");

    float mv[3] = {1, 1, 1};
    const float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, mvw[3] = {12, 15, 18};
    ZIZvector_multmatrix3(mv, m3, mv);
    expect_vec(mv, mvw, 3, 0, "multmatrix3 into v");
}

// ---- Scalars and estimates --------------------------------------------------

TEST_F(VecmathTest, AngleAtan2CoversItsRange) {
    struct Case {
        const char* id;
        float a, b, want;
    };
    const Case cases[] = {
        {"both tiny", 0.001f, 0.002f, 0.0f},
        {"b tiny, a positive", 1, 0, -kPi / 2},
        {"b tiny, a negative", -1, 0.001f, kPi / 2},
        {"a>=0 b<0", 1, -1, 3.9269908f},
        {"a>=0 b>=0", 1, 1, -kPi / 4},
        {"a<0 b>=0", -1, 1, kPi / 4},
        {"a<0 b<0", -1, -1, 3 * kPi / 4},
        {"straight back", 0, -1, kPi},
        {"straight ahead", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_NEAR(ZIZangle_atan2(c.a, c.b), c.want, 1e-6f);
    }
}

TEST_F(VecmathTest, LengthsAndDistances) {
    const float v345[3] = {3, 4, 0}, vx[3] = {-2, 0, 0}, vneg[3] = {-1, -2, 2};
    EXPECT_NEAR(ZIZvector_approxlength(v345), 5.2426407f, 1e-5f);
    EXPECT_NEAR(_ZIZvector_approxlength_raw(v345), 4 * 1.4142135f + 7, 1e-5f);
    EXPECT_NEAR(ZIZvector_approxlength(vx), 2.0f, 1e-5f); // exact along an axis
    EXPECT_NEAR(ZIZvector_approxlength(vneg), (2 * 1.4142135f + 5) * 0.41421357f, 1e-5f);
    const float v2[2] = {-3, 4};
    EXPECT_NEAR(_ZIZvector2_approxlength(v2), (8.0f + 7.0f) / 3.0f, 1e-6f);
    EXPECT_EQ(_ZIZfabsf(-2.5f), 2.5f);
    const float origin[3] = {1, 1, 1}, far[3] = {3, 4, 7};
    EXPECT_NEAR(ZIZvector_distance(origin, far), 7.0f, 1e-6f);

    const float up[3] = {0, 1, 0}, down[3] = {0, -1, 0}, side[3] = {1, 0, 0};
    const float over[3] = {0, 1.0000001f, 0};
    const float slant[3] = {kS45, kS45, 0};
    EXPECT_NEAR(_ZIZangle_to_yaxis(up), 0.0f, 1e-6f);
    EXPECT_NEAR(_ZIZangle_to_yaxis(down), 0.0f, 1e-6f);
    EXPECT_NEAR(_ZIZangle_to_yaxis(side), kPi / 2, 1e-6f);
    EXPECT_NEAR(_ZIZangle_to_yaxis(slant), kPi / 4, 1e-5f);
    EXPECT_EQ(_ZIZangle_to_yaxis(over), 0.0f); // rounding past 1 is no NaN
}

TEST_F(VecmathTest, RotateComponentOutsideTheAxesIsZero) {
    const float v[3] = {1, 2, 3};
    const float q[4] = {0, 0, 0, 1};
    EXPECT_EQ(_ZIZquat_rotatecomponent(v, q, 3), 0.0f);
    EXPECT_EQ(_ZIZquat_rotatecomponent(v, q, -1), 0.0f);
    EXPECT_EQ(_ZIZquat_rotatecomponent(v, q, 2), 3.0f);
}

// ---- Directions and matrices ------------------------------------------------

TEST_F(VecmathTest, DirectionToQuatKnownDirections) {
    struct Case {
        const char* id;
        float dir[3];
        float want[4];
    };
    const Case cases[] = {
        {"ahead is identity", {0, 0, 1}, {0, 0, 0, 1}},
        {"x is a quarter turn about y", {1, 0, 0}, {0, -kS45, 0, kS45}},
        {"y lifts z to y", {0, 1, 0}, {kS45, 0, 0, kS45}},
        {"longer vectors give the same", {0, 0, 5}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float q[4];
        ZIZdirection_toquat(c.dir, q);
        expect_same_turn(q, c.want, 1e-5f, "quaternion");
    }
}

TEST_F(VecmathTest, DirectionToQuatLooksAlongTheDirectionWithoutRoll) {
    const unsigned seed = 3u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int n = 0; n < 500; n++) {
        float d[3];
        random_vec(rng, d);
        float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (len < 0.1f) continue;
        float q[4], got[3], unit[3] = {d[0] / len, d[1] / len, d[2] / len};
        ZIZdirection_toquat(d, q);
        ZIZquat_todirection(q, got);
        expect_vec(got, unit, 3, 1e-4f, "direction");
        // No roll: the turned x axis stays level.
        const float x[3] = {1, 0, 0};
        float xt[3];
        ZIZquat_rotatevector(x, q, xt);
        EXPECT_NEAR(xt[1], 0.0f, 1e-5f);
        if (HasFailure()) return;
    }
}

TEST_F(VecmathTest, MatrixToQuatBranchesAndDegenerateRows) {
    struct Case {
        const char* id;
        float m[9];
        float want[4];
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1}},
        {"half turn about x (x branch)", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0}},
        {"half turn about y (y branch)", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 1, 0, 0}},
        {"half turn about z (z branch)", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 1, 0}},
        {"quarter turn about y", {0, 0, -1, 0, 1, 0, 1, 0, 0}, {0, -kS45, 0, kS45}},
        {"rows scaled and row 2 garbage", {0, 0, -3, 0, 2, 0, 9, 9, 9}, {0, -kS45, 0, kS45}},
        {"zero first row", {0, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 1}},
        {"row 1 along row 0", {0, 0, -1, 0, 0, 2, 1, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float m[9], q[4];
        for (int i = 0; i < 9; i++)
            m[i] = c.m[i];
        ZIZmatrix_toquat(m, q);
        expect_same_turn(q, c.want, 1e-5f, "quaternion");
    }
}

TEST_F(VecmathTest, MatrixToQuatLeavesTheMatrixOrthonormal) {
    float m[9] = {2, 0, 0, 1, 3, 0, 5, 5, 5};
    float q[4];
    ZIZmatrix_toquat(m, q);
    const float want[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expect_vec(m, want, 9, 1e-6f, "matrix");
}

TEST_F(VecmathTest, MatrixProductsAndTransposes) {
    // 2x3 times 3x2.
    const float a[6] = {1, 2, 3, 4, 5, 6};
    const float b[6] = {7, 8, 9, 10, 11, 12};
    const float ab[4] = {58, 64, 139, 154};
    float out[4];
    ZIZmatrix_mult(a, b, out, 2, 3, 2);
    expect_vec(out, ab, 4, 0, "general product");

    float m4[16], t4[16], p4[16];
    for (int i = 0; i < 16; i++)
        m4[i] = (float)(i + 1);
    ZIZmatrix4_transpose(m4, t4);
    EXPECT_EQ(t4[1], 5.0f);
    EXPECT_EQ(t4[4], 2.0f);
    EXPECT_EQ(t4[15], 16.0f);
    const float id4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ZIZmatrix4_mult(m4, id4, p4);
    expect_vec(p4, m4, 16, 0, "times identity");
    ZIZmatrix4_mult(m4, t4, p4);
    EXPECT_EQ(p4[0], 1 + 4 + 9 + 16.0f);
    EXPECT_EQ(p4[1], 5 + 12 + 21 + 32.0f);

    const float m3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float t3[9];
    ZIZmatrix3_transpose(m3, t3);
    const float want3[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    expect_vec(t3, want3, 9, 0, "transpose 3");

    // The 4x4 multiplier uses only the upper-left 3x3: no translation.
    float m4t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    const float v[3] = {1, 2, 3};
    float r[3];
    ZIZvector_multmatrix4(v, m4t, r);
    expect_vec(r, v, 3, 0, "no translation");
}

// ---- Planes -----------------------------------------------------------------

TEST_F(VecmathTest, PointsPlaneClassifiesRings) {
    struct Case {
        const char* id;
        int n;
        float pts[8][3];
        int want;
        float normal[3];
        float tol = 1e-5f; // how closely the normal must match
    };
    const Case cases[] = {
        {"triangle", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, {0, 0, 1}},
        {"square counter-clockwise", 4, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1, {0, 0, 1}},
        {"square clockwise", 4, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1, {0, 0, -1}},
        {"square in xz", 4, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, 1, {0, 1, 0}},
        {"corner lifted 0.01",
         4,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01f}, {0, 1, 0}},
         1,
         {0, 0, 1},
         0.01f},
        {"corner lifted 0.1",
         4,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.1f}, {0, 1, 0}},
         0,
         {0, 0, 1},
         0.1f},
        {"L-shaped hexagon",
         6,
         {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
         2,
         {0, 0, 1}},
        {"regular pentagon",
         5,
         {{1, 0, 0},
          {0.309017f, 0.951057f, 0},
          {-0.809017f, 0.587785f, 0},
          {-0.809017f, -0.587785f, 0},
          {0.309017f, -0.951057f, 0}},
         1,
         {0, 0, 1}},
        {"pentagon with a repeated corner",
         5,
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         1,
         {0, 0, 1}},
        {"octagon with a notch",
         8,
         {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},
         2,
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float normal[3] = {9, 9, 9};
        EXPECT_EQ(ZIZpoints_plane(c.pts, c.n, normal), c.want);
        expect_vec(normal, c.normal, 3, c.tol, "normal");
    }
}

TEST_F(VecmathTest, PointsPlaneDegenerateRings) {
    const float two[2][3] = {{0, 0, 0}, {1, 0, 0}};
    float normal[3] = {7, 8, 9};
    EXPECT_EQ(ZIZpoints_plane(two, 2, normal), 1);
    EXPECT_EQ(normal[0], 7.0f);
    EXPECT_EQ(normal[1], 8.0f);
    EXPECT_EQ(normal[2], 9.0f);

    // Points on a line have no area: the normal falls back to x.
    const float line[3][3] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    EXPECT_EQ(ZIZpoints_plane(line, 3, normal), 1);
    const float x[3] = {1, 0, 0};
    expect_vec(normal, x, 3, 0, "fallback normal");
}

// ---- Interpolation ----------------------------------------------------------

TEST_F(VecmathTest, SlerpEndsAndMiddle) {
    float q1[4], q2[4], out[4];
    axis_turn(0, 1, 0, 0.3f, q1);
    axis_turn(1, 0, 0, 1.1f, q2);
    ZIZquat_slerp(q1, q2, 0.0f, out);
    expect_vec(out, q1, 4, 1e-6f, "t = 0");
    ZIZquat_slerp(q1, q2, 1.0f, out);
    expect_same_turn(out, q2, 1e-5f, "t = 1");

    // Halfway between unturned and a quarter turn about y is an eighth turn,
    // whichever sign the second quaternion is given in.
    const float id[4] = {0, 0, 0, 1};
    float quarter[4], eighth[4], negq[4];
    axis_turn(0, 1, 0, kPi / 2, quarter);
    axis_turn(0, 1, 0, kPi / 4, eighth);
    for (int i = 0; i < 4; i++)
        negq[i] = -quarter[i];
    ZIZquat_slerp(id, quarter, 0.5f, out);
    expect_same_turn(out, eighth, 1e-5f, "middle");
    ZIZquat_slerp(id, negq, 0.5f, out);
    expect_same_turn(out, eighth, 1e-5f, "middle through -q2");
}

TEST_F(VecmathTest, SlerpOfNearlyEqualQuaternionsGivesTheFirst) {
    float q1[4], q2[4], out[4];
    axis_turn(0, 0, 1, 0.5f, q1);
    for (int i = 0; i < 4; i++)
        q2[i] = q1[i] + 0.003f;
    for (float t : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(t);
        ZIZquat_slerp(q1, q2, t, out);
        expect_vec(out, q1, 4, 0, "q1");
    }
}

TEST_F(VecmathTest, SlerpOfOppositeSignsIsTheSameTurnNotNaN) {
    float q1[4], q2[4], out[4];
    axis_turn(0, 1, 0, 0.8f, q1);
    for (int i = 0; i < 4; i++)
        q2[i] = -q1[i];
    for (float t : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        ZIZquat_slerp(q1, q2, t, out);
        for (float c : out)
            EXPECT_TRUE(std::isfinite(c));
        expect_same_turn(out, q1, 1e-5f, "same turn");
    }
}

// ---- Eigen-solver -----------------------------------------------------------

TEST_F(VecmathTest, JacobiOfDiagonalMatrixReturnsAtOnce) {
    float a[3][3] = {{4, 0, 0}, {0, -2, 0}, {0, 0, 7}};
    float d[3], v[3][3];
    _ZIZjacobi(a, d, v);
    EXPECT_EQ(d[0], 4.0f);
    EXPECT_EQ(d[1], -2.0f);
    EXPECT_EQ(d[2], 7.0f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(v[i][j], i == j ? 1.0f : 0.0f);
}

// Checks that column k of v is a unit eigenvector of m with value d[k].
void expect_eigen(const float m[3][3], const float d[3], const float v[3][3]) {
    for (int k = 0; k < 3; k++) {
        float len = 0;
        for (int i = 0; i < 3; i++) {
            float mv = m[i][0] * v[0][k] + m[i][1] * v[1][k] + m[i][2] * v[2][k];
            // The solver stops once the off-diagonal sum is below 0.004,
            // which bounds how far each pair may be from exact.
            EXPECT_NEAR(mv, d[k] * v[i][k], ZIZ_TOLERANCE) << "eigenpair " << k << " row " << i;
            len += v[i][k] * v[i][k];
        }
        EXPECT_NEAR(len, 1.0f, 1e-5f) << "column " << k;
    }
}

TEST_F(VecmathTest, JacobiOfKnownSymmetricMatrix) {
    // Eigenvalues 1, 3 and 5 with vectors (1, -1, 0)/sqrt2, (1, 1, 0)/sqrt2, z.
    const float m[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    float a[3][3], d[3], v[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            a[i][j] = m[i][j];
    _ZIZjacobi(a, d, v);
    float sorted[3] = {d[0], d[1], d[2]};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 1.0f, 1e-5f);
    EXPECT_NEAR(sorted[1], 3.0f, 1e-5f);
    EXPECT_NEAR(sorted[2], 5.0f, 1e-5f);
    expect_eigen(m, d, v);
    for (int k = 0; k < 3; k++) {
        if (std::fabs(d[k] - 1.0f) < 1e-3f) {
            EXPECT_NEAR(std::fabs(v[0][k]), kS45, 1e-5f);
            EXPECT_NEAR(v[0][k], -v[1][k], 1e-5f);
        }
    }
}

TEST_F(VecmathTest, JacobiOfRandomSymmetricMatrices) {
    const unsigned seed = 11u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-5, 5);
    for (int n = 0; n < 200; n++) {
        float m[3][3], a[3][3], d[3], v[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = i; j < 3; j++)
                m[i][j] = m[j][i] = u(rng);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                a[i][j] = m[i][j];
        _ZIZjacobi(a, d, v);
        expect_eigen(m, d, v);
        if (HasFailure()) return;
    }
}

// Runs a diagonalisation that cannot converge (a NaN never gets smaller),
// with the fatal text sent to standard error instead of a box.
void jacobi_on_nan() {
    _ZIZservices_reset();
    ZIZreport_setmode(ZIZ_REPORT_FATAL, ZIZ_REPORT_STREAM, stderr);
    float a[3][3] = {{1, NAN, 0}, {NAN, 1, 0}, {0, 0, 1}};
    float d[3], v[3][3];
    _ZIZjacobi(a, d, v);
}

TEST(VecmathDeathTest, JacobiThatNeverConvergesIsFatal) {
    EXPECT_EXIT(jacobi_on_nan(), ::testing::ExitedWithCode(255),
                "_ZIZjacobi diagonalization didn't converge");
}

// ---- Pose motion ------------------------------------------------------------

TEST_F(VecmathTest, FrameTranslateInEachFrame) {
    // The pose looks along x (a quarter turn about y); the motion moves one
    // unit along z and turns a quarter about x.
    ZIZpose start = {{1, 2, 3}, {0, 0, 0, 1}};
    axis_turn(0, 1, 0, kPi / 2, start.orientation);
    ZIZpose motion = {{0, 0, 1}, {0, 0, 0, 1}};
    axis_turn(1, 0, 0, kPi / 2, motion.orientation);

    struct Case {
        const char* id;
        int frame;
        float position[3];
        float direction[3];
    };
    const Case cases[] = {
        // Own axes: the step goes along the pose's z (world x); the turn about
        // its own x tips its view down to -y.
        {"own", ZIZ_FRAME_OWN, {2, 2, 3}, {0, -1, 0}},
        // World axes: the step is world z; the turn about world x leaves a
        // view along x where it is.
        {"world", ZIZ_FRAME_WORLD, {1, 2, 4}, {1, 0, 0}},
        // Viewpoint axes with no universe: an unturned viewpoint, as world.
        {"view unturned", ZIZ_FRAME_VIEW, {1, 2, 4}, {1, 0, 0}},
        {"unknown frame", 7, {1, 2, 3}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpose pose = start;
        _ZIZframe_translate(&pose, &motion, c.frame);
        expect_vec(pose.position, c.position, 3, 1e-5f, "position");
        float dir[3];
        ZIZquat_todirection(pose.orientation, dir);
        expect_vec(dir, c.direction, 3, 1e-5f, "direction");
    }
}

float g_view[4];
void view_query(float q[4]) {
    for (int i = 0; i < 4; i++)
        q[i] = g_view[i];
}

TEST_F(VecmathTest, FrameTranslateInTheViewpointsAxes) {
    ZIZpose start = {{1, 2, 3}, {0, 0, 0, 1}};
    axis_turn(0, 1, 0, kPi / 2, start.orientation);
    ZIZpose motion = {{0, 0, 1}, {0, 0, 0, 1}};
    axis_turn(1, 0, 0, kPi / 2, motion.orientation);
    _ZIZframe_setviewquery(view_query);

    // A viewpoint turned like the pose makes its axes the pose's own.
    for (int i = 0; i < 4; i++)
        g_view[i] = start.orientation[i];
    ZIZpose inview = start, own = start;
    _ZIZframe_translate(&inview, &motion, ZIZ_FRAME_VIEW);
    _ZIZframe_translate(&own, &motion, ZIZ_FRAME_OWN);
    expect_vec(inview.position, own.position, 3, 1e-5f, "position");
    expect_same_turn(inview.orientation, own.orientation, 1e-5f, "orientation");

    // A viewpoint looking along -x (a quarter turn about y the other way) has
    // its x axis along world +z: its z step is world -x, and its quarter turn
    // about its own x is one about world z, which takes a view along x to y.
    axis_turn(0, 1, 0, -kPi / 2, g_view);
    ZIZpose moved = start;
    _ZIZframe_translate(&moved, &motion, ZIZ_FRAME_VIEW);
    const float want_pos[3] = {0, 2, 3};
    expect_vec(moved.position, want_pos, 3, 1e-5f, "position");
    float dir[3];
    ZIZquat_todirection(moved.orientation, dir);
    const float want_dir[3] = {0, 1, 0};
    expect_vec(dir, want_dir, 3, 1e-5f, "direction");

    // Removing the query puts the viewpoint back to unturned: as world axes.
    _ZIZframe_setviewquery(nullptr);
    ZIZpose plain = start, world = start;
    _ZIZframe_translate(&plain, &motion, ZIZ_FRAME_VIEW);
    _ZIZframe_translate(&world, &motion, ZIZ_FRAME_WORLD);
    expect_vec(plain.position, world.position, 3, 1e-6f, "position");
    expect_vec(plain.orientation, world.orientation, 4, 1e-6f, "orientation");
}

// ---- Invalid quaternions and printing --------------------------------------

TEST_F(VecmathTest, InvalidQuaternionIsRefusedWithAWarning) {
    struct Case {
        const char* id;
        float q[4];
        bool invalid;
    };
    const Case cases[] = {
        {"zero", {0, 0, 0, 0}, true},
        {"all just below", {0.0039f, -0.0039f, 0.0039f, -0.0039f}, true},
        {"one at the tolerance", {0, 0, 0, 0.004f}, false},
        {"one negative above", {0, -0.005f, 0, 0}, false},
        {"identity", {0, 0, 0, 1}, false},
        {"unnormalised but usable", {0, 0, 0, 0.01f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(_ZIZquat_isinvalid(c.q), c.invalid ? 1 : 0);
        report_capture_stdout();
        u8 refused = _ZIZquat_refuse(c.q, "ZIZobject_setorientation");
        std::string out = report_captured_stdout();
        EXPECT_EQ(refused, c.invalid ? 1 : 0);
        EXPECT_EQ(out, c.invalid ? "ZIZ Warning: Invalid quaternion passed to "
                                   "ZIZobject_setorientation.\n"
                                 : "");
    }
    EXPECT_EQ(_ZIZquat_isinvalid(nullptr), 1);
}

TEST_F(VecmathTest, PrintFormats) {
    const float v[3] = {1, -2.5f, 0};
    const float q[4] = {0, 0.70710678f, 0, -0.70710678f};
    const ZIZpose pose = {{10, 20, 30}, {0, 0, 0, 1}};
    report_capture_stdout();
    ZIZvector_print(v, "v:");
    ZIZquat_print(q, "100%s");
    ZIZpose_print(&pose, "pose");
    EXPECT_EQ(report_captured_stdout(),
              "v:   1.0000  -2.5000   0.0000\n"
              "100%s   0.0000   0.7071   0.0000  -0.7071\n"
              "pose p:  10.0000  20.0000  30.0000, q:   0.0000   0.0000   0.0000   1.0000\n");
}

} // namespace
