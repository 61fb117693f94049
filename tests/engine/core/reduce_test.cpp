// Level-of-detail reduction: the refusals, clustering by the size of a
// pixel at the given distance, merging of coincident vertices, the repair of
// the polygon list (collapsed, no longer planar and duplicate polygons), and
// whole reductions that lower the polygon count, keep the box and leave the
// source alone.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builder_fixture.h"

#include "core/builder.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/reduce.h"
#include "core/universe.h"
#include "core/viewstate.h"
#include "ziz.h"

namespace {

// Pixels per unit at unit distance used by every test: at distance D one
// pixel is D / 100 units.
constexpr float kScale = 100.0f;

class ReduceTest : public BuilderUniverseTest {
  protected:
    void SetUp() override {
        _ZIZreduce_reset();
        BuilderUniverseTest::SetUp();
        if (HasFatalFailure()) return;
        viewpoint_ = _ZIZuniverse_get()->viewpoint;
        ASSERT_NE(viewpoint_, nullptr);
        viewpoint_->hscale = kScale;
    }
    void TearDown() override {
        _ZIZreduce_reset();
        BuilderUniverseTest::TearDown();
    }

    // An object of loose vertices (in list order) and polygons through them
    // by index, planes computed; in no list.
    static ZIZobject* Raw(const std::vector<std::array<float, 3>>& points,
                          const std::vector<std::vector<int>>& polys) {
        ZIZobject* o = _ZIZobject_alloc();
        std::vector<ZIZvertex*> v;
        for (const auto& p : points)
            v.push_back(ZIZvertex_new(p.data()));
        for (std::size_t k = v.size(); k-- > 0;) {
            v[k]->next = o->vertices;
            o->vertices = v[k];
        }
        for (std::size_t k = polys.size(); k-- > 0;) {
            ZIZpoly* p = _ZIZpoly_alloc(o);
            for (std::size_t c = polys[k].size(); c-- > 0;)
                p->ring = _ZIZlist_newnode(p->ring, v[polys[k][c]]);
            p->vertexcount = static_cast<s16>(polys[k].size());
            (void)_ZIZpoly_computeplane(p);
            p->next = o->polys;
            o->polys = p;
            o->polycount++;
        }
        return o;
    }
    static std::vector<std::array<float, 3>> Positions(const ZIZobject* o) {
        std::vector<std::array<float, 3>> out;
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            out.push_back({v->position[0], v->position[1], v->position[2]});
        return out;
    }
    static int CountPolys(const ZIZobject* o) {
        int n = 0;
        for (const ZIZpoly* p = o->polys; p; p = p->next)
            n++;
        return n;
    }

    ZIZviewpoint* viewpoint_ = nullptr;
};

TEST_F(ReduceTest, Refusals) {
    ZIZobject* o = ZIZobject_newblock(1, 1, 1, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ZIZobject_reduce(nullptr, 10, 0), nullptr);
    EXPECT_EQ(ZIZobject_reduce(o, 0.003f, 0), nullptr);
    EXPECT_EQ(ZIZobject_reduce(o, NAN, 0), nullptr);
    const float tangent = viewpoint_->viewtan;
    viewpoint_->viewtan = 0;
    EXPECT_EQ(ZIZobject_reduce(o, 10, 0), nullptr);
    viewpoint_->viewtan = tangent;
    // Neither a scale of its own nor a display to take one from: a pixel
    // has no size, and everything would collapse into one cluster.
    const float halfwidth = _ZIZview_state()->halfwidth;
    viewpoint_->hscale = 0;
    _ZIZview_state()->halfwidth = 0;
    EXPECT_EQ(ZIZobject_reduce(o, 10, 0), nullptr);
    _ZIZview_state()->halfwidth = halfwidth;
    viewpoint_->hscale = kScale;
    ZIZobject_delete(o);
    EXPECT_EQ(ZIZobject_reduce(o, 10, 0), nullptr) << "a deleted object";
}

TEST_F(ReduceTest, ClustersFormOnlyWithinAPixel) {
    // At distance 100 a pixel is 1 unit.
    struct Case {
        const char* id;
        std::vector<std::array<float, 3>> before;
        std::vector<std::array<float, 3>> after;
    };
    const Case cases[] = {
        // The first one's cluster comes last and is pruned; the other is
        // left without a partner.
        {"two half a pixel apart", {{0, 0, 0}, {0.5f, 0, 0}}, {{0, 0, 0}, {0.5f, 0, 0}}},
        {"three within a pixel: the last two merge",
         {{0, 0, 0}, {0.3f, 0, 0}, {0.6f, 0, 0}},
         {{0, 0, 0}, {0.45f, 0, 0}, {0.45f, 0, 0}}},
        {"far apart", {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}},
        // List (last vertex first): (0,0,.2) (0,.8,0) (0,.4,0) (0,0,0)
        // (10,0,0). Nothing after (0,0,0) lies near it, so it is pruned and
        // stays; the other three end in one cluster: (0,.4,0)-(0,.8,0) merge
        // first, then (0,0,.2) joins them, weighted by the members.
        {"a pair and a stray",
         {{10, 0, 0}, {0, 0, 0}, {0, 0.4f, 0}, {0, 0.8f, 0}, {0, 0, 0.2f}},
         {{10, 0, 0}, {0, 0, 0}, {0, 0.4f, 0.2f / 3}, {0, 0.4f, 0.2f / 3}, {0, 0.4f, 0.2f / 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = Raw(c.before, {});
        _ZIZreduce_cluster(o, 100);
        const auto got = Positions(o);
        ASSERT_EQ(got.size(), c.after.size());
        for (std::size_t k = 0; k < got.size(); k++)
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(got[k][a], c.after[k][a], 1e-5f) << k << " " << a;
        _ZIZobject_free(o);
    }
}

TEST_F(ReduceTest, TheViewpointsScaleIsFilledInWhenMissing) {
    viewpoint_->hscale = 0;
    ZIZobject* o = Raw({{0, 0, 0}, {0.001f, 0, 0}}, {});
    _ZIZreduce_cluster(o, 100);
    EXPECT_NE(viewpoint_->hscale, 0.0f);
    _ZIZobject_free(o);
}

TEST_F(ReduceTest, CoincidentVerticesMerge) {
    ZIZobject* o = Raw({{0, 0, 0}, {1, 0, 0}, {0.003f, 0, -0.003f}, {1, 1, 1}, {1.001f, 0, 0}}, {});
    ZIZvertex* first = o->vertices;
    ZIZvertex* second = first->next;
    ZIZvertex* third = second->next;
    ZIZvertex* fifth = third->next->next;
    _ZIZreduce_mergevertices(o);
    EXPECT_EQ(Positions(o).size(), 3u);
    EXPECT_EQ(third->flags & ZIZ_VTX_MERGED, ZIZ_VTX_MERGED);
    EXPECT_EQ(third->next, first) << "a merged vertex names its replacement";
    EXPECT_EQ(fifth->next, second);
    _ZIZreduce_rebuild(o); // frees the merged vertices
    _ZIZobject_free(o);
}

TEST_F(ReduceTest, RebuildDropsCollapsedCornersAndPolygons) {
    // A quadrilateral two of whose corners came together, and a triangle
    // that lost a corner the same way.
    ZIZobject* o =
        Raw({{0, 0, 0}, {1, 0, 0}, {1, 0, 0.001f}, {0, 0, 1}, {3, 0, 0}, {3, 0, 1}, {3.002f, 0, 1}},
            {{0, 3, 2, 1}, {4, 5, 6}});
    _ZIZreduce_mergevertices(o);
    _ZIZreduce_rebuild(o);
    ASSERT_EQ(o->polycount, 1);
    ASSERT_EQ(CountPolys(o), 1);
    EXPECT_EQ(o->polys->vertexcount, 3);
    int ring = 0;
    for (const ZIZlistnode* n = o->polys->ring; n; n = n->next)
        ring++;
    EXPECT_EQ(ring, 3);
    _ZIZobject_free(o);
}

TEST_F(ReduceTest, NonPlanarQuadrilateralBecomesTwoSidedTriangles) {
    ZIZobject* o = Raw({{0, 0, 0}, {0, 0, 1}, {1, 0.5f, 1}, {1, 0, 0}}, {{0, 1, 2, 3}});
    ZIZpoly* quad = o->polys;
    ZIZpoly_setrgb(quad, 10, 20, 30);
    quad->flagbyte = 7;
    quad->texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    quad->texture->name = static_cast<char*>(_ZIZmem_alloc(12));
    std::strcpy(quad->texture->name, "S_rock.tga");
    quad->texture->scale = 1.0f;
    _ZIZreduce_mergevertices(o);
    _ZIZreduce_rebuild(o);
    ASSERT_EQ(o->polycount, 2);
    ASSERT_EQ(CountPolys(o), 2);
    EXPECT_NE(o->polys->texture, o->polys->next->texture) << "each triangle owns its copy";
    for (ZIZpoly* t = o->polys; t; t = t->next) {
        EXPECT_EQ(t->vertexcount, 3);
        EXPECT_TRUE(ZIZpoly_getbothsides(t));
        EXPECT_EQ(ZIZpoly_getcolor(t), 0x0A141Eu);
        EXPECT_EQ(t->flagbyte, 7);
        EXPECT_NE(t->flags & ZIZ_POLY_ENGINEMADE, 0);
        ASSERT_NE(t->texture, nullptr);
        EXPECT_STREQ(t->texture->name, "S_rock.tga");
    }
    _ZIZobject_free(o);
}

TEST_F(ReduceTest, DuplicatePolygonsAreRemoved) {
    struct Case {
        const char* id;
        std::vector<std::vector<int>> polys;
        int left;
        int leftcorners;
    };
    const Case cases[] = {
        {"two copies of a quadrilateral", {{0, 1, 2, 3}, {0, 1, 2, 3}}, 1, 4},
        {"three copies", {{0, 1, 2, 3}, {1, 2, 3, 0}, {0, 1, 2, 3}}, 1, 4},
        {"a triangle on the quadrilateral's corners", {{0, 1, 2}, {0, 1, 2, 3}}, 1, 4},
        {"the triangle listed after", {{0, 1, 2, 3}, {2, 3, 0}}, 1, 4},
        {"facing the other way is no duplicate", {{0, 1, 2, 3}, {3, 2, 1, 0}}, 2, 4},
        {"a triangle off the quadrilateral", {{0, 1, 2, 3}, {0, 1, 4}}, 2, 3},
        // Plane constants less than 1 apart sort as equal, so the engine's
        // sort leaves these in list order: a polygon 0.5 above stands
        // between two copies and the search never reaches the second.
        {"copies parted by a plane 0.5 above", {{0, 1, 2, 3}, {5, 6, 7}, {0, 1, 2, 3}}, 3, 3},
        {"copies side by side, that plane after", {{0, 1, 2, 3}, {0, 1, 2, 3}, {5, 6, 7}}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = Raw({{0, 0, 0},
                            {0, 0, 1},
                            {1, 0, 1},
                            {1, 0, 0},
                            {0.5f, 0, -1},
                            {0, 0.5f, 0},
                            {0, 0.5f, 1},
                            {1, 0.5f, 1}},
                           c.polys);
        _ZIZreduce_mergevertices(o);
        _ZIZreduce_rebuild(o);
        EXPECT_EQ(o->polycount, c.left);
        EXPECT_EQ(CountPolys(o), c.left);
        int smallest = 99;
        for (const ZIZpoly* p = o->polys; p; p = p->next)
            smallest = std::min<int>(smallest, p->vertexcount);
        EXPECT_EQ(smallest, c.leftcorners);
        _ZIZobject_free(o);
    }
}

TEST_F(ReduceTest, ReductionLowersThePolygonCountAndKeepsTheBox) {
    ZIZobject* sphere = ZIZobject_newsphere(1, 12, 16, 0, 0, 0);
    ASSERT_NE(sphere, nullptr);
    const float at[3] = {4, -2, 7};
    ZIZobject_setposition(sphere, at);
    const float turn[4] = {std::sin(-0.3f), 0, 0, std::cos(0.3f)};
    ZIZobject_setorientation(sphere, turn);
    const s32 polys = sphere->polycount;
    const auto positions = Positions(sphere);
    float extents[3];
    ZIZobject_getextents(sphere, extents);

    // A pixel at distance 20 is 0.2 units: the crowded rings near the poles
    // draw together.
    const float distance = 20.0f;
    const float pixel = distance / kScale;
    ZIZobject* copy = ZIZobject_reduce(sphere, distance, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_LT(copy->polycount, polys);
    EXPECT_GT(copy->polycount, 0);
    EXPECT_EQ(CountPolys(copy), copy->polycount);

    float got[3];
    ZIZobject_getextents(copy, got);
    for (int a = 0; a < 3; a++)
        EXPECT_NEAR(got[a], extents[a], 2 * pixel) << a;
    // The copy stands where the object stands (its box fitted in world axes,
    // so with the identity orientation), and every remaining polygon still
    // faces away from the centre.
    float p[3], q[4];
    ZIZobject_getposition(copy, p);
    ZIZobject_getorientation(copy, q);
    for (int a = 0; a < 3; a++)
        EXPECT_NEAR(p[a], at[a], pixel) << a;
    EXPECT_FLOAT_EQ(q[3], 1.0f);
    for (const ZIZpoly* poly = copy->polys; poly; poly = poly->next) {
        const float* c = poly->centroid;
        const float* n = poly->normal;
        const float away = n[0] * (c[0] - at[0]) + n[1] * (c[1] - at[1]) + n[2] * (c[2] - at[2]);
        EXPECT_GT(away, 0.0f);
    }

    // The source is unchanged; the copy is listed but not shown until added.
    EXPECT_EQ(sphere->polycount, polys);
    EXPECT_EQ(Positions(sphere), positions);
    EXPECT_EQ(_ZIZobject_islisted(copy), 1);
    EXPECT_EQ(ZIZobject_isinuniverse(copy), 0);
    ZIZobject_add(copy);
    EXPECT_EQ(ZIZobject_isinuniverse(copy), 1);
}

TEST_F(ReduceTest, NearbyViewKeepsEverything) {
    // At a distance where a pixel is far below the vertex spacing nothing
    // changes but the copy.
    ZIZobject* block = ZIZobject_newblock(2, 3, 4, 0, 0);
    ZIZobject* copy = ZIZobject_reduce(block, 1.0f, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->polycount, 6);
    EXPECT_EQ(Positions(copy), Positions(block));
}

} // namespace
