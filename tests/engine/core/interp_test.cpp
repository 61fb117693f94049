// Path interpolation: node counts and positions of the three curves on a
// straight two-node path, orientations by spherical interpolation, the
// refusals, and the blends against their closed forms.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/interp.h"
#include "path_fixture.h"
#include "ziz.h"

namespace {

using InterpTest = PathUniverseTest;

// Interpolates short paths and compares the resulting nodes with values worked out by hand. Node
// positions are read back as x coordinates, orientations as quaternions, and the blend functions
// are also called directly at their ends and midpoints. Results are added to the fixture's paths_
// beside the source paths. Methods 1, 2 and 3 are Bezier, B-spline and linear, and n is the number
// of steps per source segment.
TEST_F(InterpTest, CurvesOnTwoNodesPlaceTheNodesOfEachMethod) {
    struct Case {
        const char* id;
        s32 method, n;
        std::vector<float> xs;
    };
    // The Bezier values fit control points 0, 0.75, 2.25, 3: at t = 1/3 that gives 0.3333 + 0.5 +
    // 0.1111 = 0.9444. The B-spline values fit doubled end nodes 0, 0, 3, 3: at t = 0 that gives
    // (0 + 4*0 + 3) / 6 = 0.5. The B-spline has no closing node at t = 1, hence three nodes
    // instead of four.
    const Case cases[] = {
        {"linear n=3", 3, 3, {0, 1, 2, 3}},
        {"linear n=1 copies the nodes", 3, 1, {0, 3}},
        {"bezier n=3", 1, 3, {0, 0.9444444f, 2.0555556f, 3}},
        {"b-spline n=3", 2, 3, {0.5f, 1.1296296f, 1.8703704f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpath* path = Path({0, 3});
        ZIZpath* result = ZIZpath_interpolate(path, c.n, c.method);
        ASSERT_NE(result, nullptr);
        paths_.push_back(result);
        std::vector<float> xs = Xs(result);
        ASSERT_EQ(xs.size(), c.xs.size());
        for (size_t i = 0; i < xs.size(); i++)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-5f) << "node " << i;
        EXPECT_EQ(ZIZpath_getcurrent(result), ZIZpath_getfirst(result)) << "rewound";
        EXPECT_EQ(result->state, ZIZ_PATH_STOPPED);
        EXPECT_EQ(ZIZpath_getobject(result), nullptr);
        EXPECT_EQ(Xs(path), (std::vector<float>{0, 3})) << "the source is unchanged";
    }
}

TEST_F(InterpTest, NodeCountsOnLongerPaths) {
    ZIZpath* path = Path({0, 1, 4, 9, 16});
    const struct {
        s32 method;
        // Five source nodes make four segments of four steps. Bezier and linear add the closing
        // node for 17; the B-spline leaves it out and has 16.
        s32 count;
    } cases[] = {{1, 4 * 4 + 1}, {2, 4 * 4}, {3, 4 * 4 + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ZIZpath* result = ZIZpath_interpolate(path, 4, c.method);
        ASSERT_NE(result, nullptr);
        paths_.push_back(result);
        EXPECT_EQ(ZIZpath_numnodes(result), c.count);
    }
    // Bezier passes through every source node: every fourth node.
    ZIZpath* bezier = ZIZpath_interpolate(path, 4, 1);
    paths_.push_back(bezier);
    std::vector<float> xs = Xs(bezier);
    // The source positions are the squares, so node 8 of the result must stand at source node 2, x
    // = 4.
    for (int i = 0; i < 5; i++)
        EXPECT_NEAR(xs[(size_t)i * 4], (float)(i * i), 1e-5f);
    ZIZpath* hermite = _ZIZpath_interp_hermite(path, 2);
    paths_.push_back(hermite);
    EXPECT_EQ(ZIZpath_numnodes(hermite), 2 * 4 + 1);
}

TEST_F(InterpTest, RefusesWithoutMakingAPath) {
    ZIZpath* one = Path({1});
    ZIZpath* two = Path({1, 2});
    struct Case {
        const char* id;
        ZIZpath* path;
        s32 n, method;
    };
    const Case cases[] = {
        {"null path", nullptr, 3, 3}, {"one node", one, 3, 3}, {"n = 0", two, 0, 3},
        {"method 4", two, 3, 4},      {"method 0", two, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZIZpath_interpolate(c.path, c.n, c.method), nullptr);
        // The path made last, two, heads the universe's list, and it must still do so after a
        // refusal.
        EXPECT_EQ(_ZIZuniverse_get()->paths, two) << "no path was created";
    }
}

TEST_F(InterpTest, OrientationsTurnBySlerp) {
    ZIZpath* path = Path();
    const float s = std::sqrt(0.5f);
    const float a[7] = {0, 0, 0, 0, 0, 0, 1};
    // Seven floats hold the position, then the quaternion as x, y, z, w. For a quarter turn the
    // half angle is 45 degrees, whose sine and cosine are both sqrt(0.5).
    const float b[7] = {2, 0, 0, 0, s, 0, s}; // a quarter turn about y
    ZIZpath_appendnode(path, ZIZpathnode_new(a));
    ZIZpath_appendnode(path, ZIZpathnode_new(b));
    ZIZpath* result = ZIZpath_interpolate(path, 2, 3);
    ASSERT_NE(result, nullptr);
    paths_.push_back(result);
    float q[4];
    // With n = 2 the second node lies halfway along the single segment, so it is compared with the
    // slerp at 0.5.
    ZIZpathnode_getorientation(result->first->next, q);
    float expected[4];
    ZIZquat_slerp(a + 3, b + 3, 0.5f, expected);
    for (int k = 0; k < 4; k++)
        EXPECT_FLOAT_EQ(q[k], expected[k]);
    // An eighth turn is 45 degrees; its half angle is pi/8, so y is about 0.3827.
    EXPECT_NEAR(q[1], std::sin(std::acos(-1.0f) / 8), 1e-5f) << "an eighth turn";

    // Equal orientations at both ends stay on every node.
    ZIZpath* same = Path();
    const float c[7] = {0, 0, 0, 0, s, 0, s};
    ZIZpath_appendnode(same, ZIZpathnode_new(c));
    ZIZpath_appendnode(same, ZIZpathnode_new(b));
    ZIZpath* spline = ZIZpath_interpolate(same, 5, 2);
    paths_.push_back(spline);
    for (ZIZpathnode* n = spline->first; n; n = n->next) {
        ZIZpathnode_getorientation(n, q);
        EXPECT_FLOAT_EQ(q[1], s);
        EXPECT_FLOAT_EQ(q[3], s);
    }
}

TEST(InterpBlendTest, BlendsMatchTheirEndsAndMidpoints) {
    struct Case {
        const char* id;
        float got, want;
    };
    // At t = 0.5 the Hermite tangents weigh +0.125 and -0.125, so equal tangents cancel and a lone
    // first tangent of 8 gives 1. The B-spline at t = 0 is (6 + 4*12 + 18) / 6 = 12, so it meets
    // its second control value only because the values are evenly spaced.
    const Case cases[] = {
        {"hermite t=0", _ZIZhermite(0, 2, 5, 1, 1), 2},
        {"hermite t=1", _ZIZhermite(1, 2, 5, 1, 1), 5},
        {"hermite t=0.5", _ZIZhermite(0.5f, 0, 0, 1, 1), 0.125f - 0.125f},
        {"hermite tangent", _ZIZhermite(0.5f, 0, 0, 8, 0), 1},
        {"bezier t=0", _ZIZbezier(0, 1, 2, 3, 4), 1},
        {"bezier t=1", _ZIZbezier(1, 1, 2, 3, 4), 4},
        {"bezier t=0.5", _ZIZbezier(0.5f, 0, 0, 8, 8), 4},
        {"bspline t=0", _ZIZbspline(0, 6, 12, 18, 24), 12},
        {"bspline t=1", _ZIZbspline(1, 6, 12, 18, 24), 18},
        {"bspline of a constant", _ZIZbspline(0.3f, 5, 5, 5, 5), 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.want, 1e-5f) << c.id;
}

} // namespace
