// Coplanar polygon merging: which neighbours join, the outline they make,
// and the passes until nothing joins.
#include "meshtest.h"

#include "mesh/optimise.h"

#include <cmath>

using namespace meshtest;

namespace {

class OptimiseTest : public MeshTest {};

// Two triangles of a flat square join into one quadrilateral in the first
// pass; the second pass joins nothing and says so.
TEST_F(OptimiseTest, TwoTrianglesBecomeOneQuadAndTheSecondPassFinishes) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    set_verbose(true);
    StdoutCapture out;
    zizext_optimise(pl);
    EXPECT_EQ(out.take(), "info: Iteration 1  (Optimising...)\ninfo: Optimisation Finished...\n");
    const std::vector<poly_geom*> g = polys_of(pl);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(same_ring(corner_positions(g[0]), {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}));
    EXPECT_STREQ(pl->polygons->name, "new_poly_list2");
    EXPECT_EQ(list_count(pl->vertices), 4) << "vertex records stay";
    polylist_free(pl);
}

struct PairCase {
    const char* what;
    std::vector<V3> positions;
    std::vector<std::vector<int>> faces;
    std::vector<s32> colours;
    std::vector<V3> outline;  // the one polygon left, empty when both stay
};

TEST_F(OptimiseTest, NeighboursJoinOnlyIntoConvexLookAlikeOutlines) {
    const std::vector<V3> squares = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}};
    const PairCase cases[] = {
        {"two squares side by side make a rectangle of four corners",
         squares,
         {{0, 1, 2, 3}, {3, 2, 4, 5}},
         {},
         {{0, 0, 0}, {0, 0, 1}, {2, 0, 1}, {2, 0, 0}}},
        {"colours 0xF00 and 0xF01 never join", squares, {{0, 1, 2, 3}, {3, 2, 4, 5}}, {0xF00, 0xF01}, {}},
        {"one shared corner is not enough",
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 0, 2}, {2, 0, 2}, {2, 0, 1}},
         {{0, 1, 2, 3}, {2, 4, 5, 6}},
         {},
         {}},
        {"a reflex corner in the joined outline is refused",
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 2}, {2, 0, -1}},
         {{0, 1, 2, 3}, {3, 2, 4, 5}},
         {},
         {}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        polylist* pl = make_polylist(c.positions, c.faces, {}, c.colours);
        zizext_optimise(pl);
        const std::vector<poly_geom*> g = polys_of(pl);
        if (c.outline.empty()) {
            EXPECT_EQ(g.size(), c.faces.size());
        } else {
            ASSERT_EQ(g.size(), 1u);
            EXPECT_TRUE(same_ring(corner_positions(g[0]), c.outline));
        }
        polylist_free(pl);
    }
}

// The texture test compares image names only, as strings.
TEST_F(OptimiseTest, SameImageJoinsWhateverItsShiftsAndOtherImagesDoNot) {
    const char* images[][2] = {{"brick.tga", "brick.tga"}, {"brick.tga", "stone.tga"}, {"brick.tga", nullptr}};
    const std::size_t expected[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
        std::vector<poly_geom*> g = polys_of(pl);
        std::string a = images[i][0];  // separate copies: the names compare as text
        std::string b = images[i][1] != nullptr ? images[i][1] : "";
        g[0]->texture.image = a.c_str();
        g[0]->texture.shift_u = 3.0f;
        g[0]->texture.rotation = 1.0f;
        g[1]->texture.image = images[i][1] != nullptr ? b.c_str() : nullptr;
        g[1]->texture.scale = 2.0f;
        zizext_optimise(pl);
        EXPECT_EQ(polys_of(pl).size(), expected[i]) << images[i][0] << " / " << (images[i][1] ? images[i][1] : "none");
        polylist_free(pl);
    }
}

TEST_F(OptimiseTest, APolygonLyingOnAnotherIsReportedAndKept) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
    set_verbose(true);
    StdoutCapture out;
    zizext_optimise(pl);
    EXPECT_EQ(out.take(), "info: The object has overlapping and coplanar polygons.\n"
                          "info: Optimisation Finished...\n");
    EXPECT_EQ(polys_of(pl).size(), 2u);
    polylist_free(pl);
}

// A fan of thin triangles around a ring: joined, the ring would have 256
// corners, one more than the engine takes with room to spare.
TEST_F(OptimiseTest, ARingOf256CornersIsRefused) {
    auto ring_of = [](int corners) {
        std::vector<V3> p = {{0, 0, 0}};
        for (int i = 0; i < corners; ++i) {
            const double a = 2 * 3.141592653589793 * i / corners;
            p.push_back({(float)(100 * std::cos(a)), 0.0f, (float)(-100 * std::sin(a))});
        }
        return p;
    };
    // Two polygons: a big one of 254 ring corners and a triangle that would
    // add the last two (255 or 256 corners with the centre cut away).
    for (int corners : {255, 256}) {
        SCOPED_TRACE(corners);
        const std::vector<V3> p = ring_of(corners);
        std::vector<int> big;
        for (int i = 1; i <= corners - 1; ++i) big.push_back(i);
        polylist* pl = make_polylist(p, {big, {corners - 1, corners, 1}});
        zizext_optimise(pl);
        const std::vector<poly_geom*> g = polys_of(pl);
        if (corners == 255) {
            ASSERT_EQ(g.size(), 1u);
            EXPECT_EQ(g[0]->count, 255);
        } else {
            EXPECT_EQ(g.size(), 2u);
        }
        polylist_free(pl);
    }
}

// At a seam the kept square's corner is another record at the same place
// (another normal): the join still goes round once, never repeating a
// corner.
TEST_F(OptimiseTest, ASeamCornerGivesARingWithoutRepeatedCorners) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}, {1, 0, 1}},
                                 {{0, 1, 2, 3}, {3, 6, 4, 5}});
    vertices_of(pl)[6]->normal[0] = 0.5f;  // the newcomer's own record at (1, 0, 1)
    zizext_optimise(pl);
    const std::vector<poly_geom*> g = polys_of(pl);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(same_ring(corner_positions(g[0]), {{0, 0, 0}, {0, 0, 1}, {2, 0, 1}, {2, 0, 0}}));
    for (s32 i = 0; i < g[0]->count; ++i)
        for (s32 j = i + 1; j < g[0]->count; ++j) EXPECT_NE(g[0]->vertices[i], g[0]->vertices[j]);
    polylist_free(pl);
}

} // namespace
