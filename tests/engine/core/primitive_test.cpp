// Geometry primitives: for each one at a few tessellations, the vertex and
// polygon counts, every face pointing away from the centre, and (for the
// closed solids) a closed, consistently wound surface - every edge shared by
// exactly two polygons that run along it in opposite directions. Then the
// refusals, the explicit normals of the smooth forms, mirrored sizes, the
// extrusion's outline handling and the cap that is too large.
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "builder_fixture.h"

#include "core/builder.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/primitive.h"
#include "core/universe.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

// A position rounded to 1e-4, so that vertices that stand at the same place
// (the separate side vertices of the smooth forms) count as one corner.
using Corner = std::tuple<long, long, long>;
Corner CornerOf(const float p[3]) {
    return {std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4)};
}

// Both counts are zero for a closed, consistently wound surface. The vector gets one entry for
// each open edge, so its length equals open_edges.
struct Surface {
    int directed_repeats = 0; // directed edges used by more than one polygon
    int open_edges = 0;       // directed edges without the opposite edge
    std::vector<Corner> open; // the starts of those edges
};

// Walks every polygon's ring edge by edge. A closed surface whose polygons
// all face the same side has each edge exactly twice, once each way.
Surface SurfaceOf(const ZIZobject* o) {
    // The key is the pair (start, end), so A to B and B to A are separate entries. Two
    // neighbouring faces wound alike give one use to each, while a flipped face gives two uses to
    // one of them and none to the other.
    std::map<std::pair<Corner, Corner>, int> edges;
    for (const ZIZpoly* p = o->polys; p; p = p->next) {
        // The linked ring ends in null rather than leading back to its start, so the corners are
        // copied out first to let the last edge wrap around.
        std::vector<Corner> ring;
        for (const ZIZlistnode* n = p->ring; n; n = n->next)
            ring.push_back(CornerOf(static_cast<const ZIZvertex*>(n->data)->position));
        // With 4 corners, k = 3 gives the closing edge from corner 3 to corner 0. An empty ring
        // skips the loop, so the remainder is never taken by zero.
        for (std::size_t k = 0; k < ring.size(); k++)
            edges[{ring[k], ring[(k + 1) % ring.size()]}]++;
    }
    Surface s;
    for (const auto& [edge, count] : edges) {
        if (count > 1) s.directed_repeats++;
        // The lookup must not use edges[...], which would insert the missing reverse edge and make
        // it look present when the loop came to it.
        if (!edges.count({edge.second, edge.first})) {
            s.open_edges++;
            s.open.push_back(edge.first);
        }
    }
    return s;
}

// Counts list entries and not places: the smooth cylinder of 8 sides has 32 vertices here but only
// 16 different corners in SurfaceOf.
int CountVertices(const ZIZobject* o) {
    int n = 0;
    for (const ZIZvertex* v = o->vertices; v; v = v->next)
        n++;
    return n;
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class PrimitiveTest : public BuilderUniverseTest {};

// One row of the table that two tests share: how to make the shape and what must come out. A row
// with closed false skips only the open edge check, and its faces must still not repeat a directed
// edge.
struct Shape {
    const char* id;
    // Held as a function so that building the table makes no object. Each test calls it when its
    // universe, its output capture or its already open build is in place.
    std::function<ZIZobject*()> make;
    const char* name;
    int vertices;
    int polys;
    bool closed;
};

// Outlines are flat lists of x, z pairs. Extruded by a length of 2, the first pair (0, 1) stands
// at (0, -1, 1) in the bottom ring and at (0, 1, 1) in the top ring.
const float kSquareCCW[8] = {0, 1, 1, 0, 0, -1, -1, 0}; // z axis toward x axis
const float kSquareCW[8] = {-1, 0, 0, -1, 1, 0, 0, 1};  // the same, the other way round
// Runs the same way round as kSquareCCW. The points are only roughly on a circle of radius 2:
// (1.7, 1) lies at about 1.97.
const float kHexagon[12] = {0, 2, 1.7f, 1, 1.7f, -1, 0, -2, -1.7f, -1, -1.7f, 1};

// The counts follow from the tessellation. A cylinder, truncated cone or extrusion of n sides has
// 2n vertices and n + 2 polygons, or 4n vertices when smooth, as the sides then have vertices
// apart from the caps. A cone has n + 1 of both. A sphere of b bands and s segments has (b - 1)s +
// 2 vertices and bs polygons, so 4x8 gives 26 and 32. A hemisphere has bs + 1 vertices and bs
// polygons, so 4x8 gives 33 and 32.
std::vector<Shape> Shapes() {
    return {
        {"cylinder 3", [] { return ZIZobject_newcylinder(2, 1, 3, 0, 0, 0); }, "cylinder", 6, 5,
         true},
        {"cylinder 8", [] { return ZIZobject_newcylinder(2, 1, 8, 0, 0, 0); }, "cylinder", 16, 10,
         true},
        {"cylinder 8 smooth", [] { return ZIZobject_newcylinder(2, 1, 8, 1, 1, 0); }, "cylinder",
         32, 10, true},
        {"cylinder 40 thin", [] { return ZIZobject_newcylinder(10, 0.5f, 40, 0, 0, 0); },
         "cylinder", 80, 42, true},
        {"cylinder mirrored", [] { return ZIZobject_newcylinder(-2, -1, 8, 0, 1, 0); }, "cylinder",
         32, 10, true},
        {"block", [] { return ZIZobject_newblock(1, 2, 3, 0, 0); }, "block", 8, 6, true},
        {"block one negative", [] { return ZIZobject_newblock(-1, 2, 3, 0, 0); }, "block", 8, 6,
         true},
        {"block two negative", [] { return ZIZobject_newblock(-1, -2, 3, 1, 0); }, "block", 8, 6,
         true},
        {"cone 3", [] { return ZIZobject_newcone(2, 1, 3, 0, 0); }, "cone", 4, 4, true},
        {"cone 16", [] { return ZIZobject_newcone(2, 1, 16, 0, 0); }, "cone", 17, 17, true},
        {"cone mirrored", [] { return ZIZobject_newcone(-3, 1, 7, 0, 0); }, "cone", 8, 8, true},
        {"sphere 2x3", [] { return ZIZobject_newsphere(1, 2, 3, 0, 0, 0); }, "sphere", 5, 6, true},
        {"sphere 4x8", [] { return ZIZobject_newsphere(1, 4, 8, 0, 0, 0); }, "sphere", 26, 32,
         true},
        {"sphere 7x5 smooth", [] { return ZIZobject_newsphere(2, 7, 5, 0, 1, 0); }, "sphere", 32,
         35, true},
        {"sphere 16x32", [] { return ZIZobject_newsphere(5, 16, 32, 0, 1, 0); }, "sphere", 482, 512,
         true},
        {"sphere mirrored", [] { return ZIZobject_newsphere(-1, 5, 6, 0, 0, 0); }, "sphere", 26, 30,
         true},
        {"hemisphere 2x4", [] { return ZIZobject_newhemisphere(1, 2, 4, 0, 0, 0); }, "hemisphere",
         9, 8, false},
        {"hemisphere 4x8", [] { return ZIZobject_newhemisphere(1, 4, 8, 0, 1, 0); }, "hemisphere",
         33, 32, false},
        {"hemisphere mirrored", [] { return ZIZobject_newhemisphere(-1, 3, 5, 0, 0, 0); },
         "hemisphere", 16, 15, false},
        {"extrusion square", [] { return ZIZobject_newextrusion(kSquareCCW, 4, 2, 0, 0, 0); },
         "extrusion", 8, 6, true},
        {"extrusion square clockwise",
         [] { return ZIZobject_newextrusion(kSquareCW, 4, 2, 0, 0, 0); }, "extrusion", 8, 6, true},
        {"extrusion hexagon smooth", [] { return ZIZobject_newextrusion(kHexagon, 6, 3, 0, 1, 0); },
         "extrusion", 24, 8, true},
        {"trunc cone 6", [] { return ZIZobject_newtrunccone(2, 1, 0.5f, 6, 0, 0, 0); },
         "trunc_cone", 12, 8, true},
        {"trunc cone 12 smooth", [] { return ZIZobject_newtrunccone(2, 0.5f, 1, 12, 0, 1, 0); },
         "trunc_cone", 48, 14, true},
        {"trunc cone negative radii", [] { return ZIZobject_newtrunccone(1, -1, -2, 5, 0, 1, 0); },
         "trunc_cone", 20, 7, true},
        {"rectangle", [] { return ZIZobject_newrectangle(2, 3, 1, 0); }, "rectangle", 4, 1, false},
    };
}

TEST_F(PrimitiveTest, CountsFacingAndClosedSurfaces) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.id);
        // The capture encloses the make call alone, so a message counts against the shape being
        // made and not against the deletion of the one before it.
        report_capture_stdout();
        ZIZobject* o = s.make();
        EXPECT_EQ(report_captured_stdout(), "");
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(ZIZobject_getname(o), s.name);
        // The constructors put the finished object into the universe themselves, which is why
        // these tests drop it with ZIZobject_delete and never add it.
        EXPECT_EQ(ZIZobject_isinuniverse(o), 1);
        EXPECT_EQ(CountVertices(o), s.vertices);
        EXPECT_EQ(o->polycount, s.polys);
        // The stored polycount and the list are kept separately, so the list is walked as well to
        // show that they agree.
        int listed = 0;
        for (const ZIZpoly* p = o->polys; p; p = p->next)
            listed++;
        EXPECT_EQ(listed, s.polys);

        // Every primitive is made about the origin: each face points away
        // from it (the rectangle faces -z).
        int inward = 0;
        for (const ZIZpoly* p = o->polys; p; p = p->next) {
            const float len = std::sqrt(p->normal[0] * p->normal[0] + p->normal[1] * p->normal[1] +
                                        p->normal[2] * p->normal[2]);
            EXPECT_NEAR(len, 1.0f, 1e-4f);
            // The dot product of normal and centroid is positive when the face looks away from the
            // origin. For the 1 x 2 x 3 block the +x face has normal (1, 0, 0) and centroid (0.5,
            // 0, 0), which gives 0.5.
            const float away = p->normal[0] * p->centroid[0] + p->normal[1] * p->centroid[1] +
                               p->normal[2] * p->centroid[2];
            // The rectangle lies in the plane z = 0 through the origin, so its dot product is 0
            // and says nothing about its side; the direction of its normal is checked instead. The
            // std::string makes this a comparison of text and not of pointers.
            if (std::string(s.name) == "rectangle") {
                EXPECT_NEAR(p->normal[2], -1.0f, 1e-6f);
            } else if (!(away > 0.0f)) {
                // The condition is the negation of away > 0, so a product that is not a number is
                // counted here too.
                inward++;
            }
        }
        EXPECT_EQ(inward, 0) << "faces pointing toward the centre";

        // Repeats are checked for open shapes as well, since a hemisphere's faces must also be
        // wound alike; only the open edges depend on the closed flag.
        const Surface surface = SurfaceOf(o);
        EXPECT_EQ(surface.directed_repeats, 0) << "two faces run the same way along an edge";
        if (s.closed) {
            EXPECT_EQ(surface.open_edges, 0) << "edges used by one face only";
        }
        ZIZobject_delete(o);
    }
}

// The builder numbers vertices in the order a primitive adds them, and that
// order (with the angles' start and direction) is the primitive's own: the
// vertex list keeps it, so a few numbered vertices pin it down.
TEST_F(PrimitiveTest, VerticesComeInTheirOwnOrder) {
    // The sine and cosine of 45 degrees. A sphere of 4 bands has its rings at -45, 0 and 45
    // degrees of latitude, so the lowest has radius s and height -s.
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* id;
        std::function<ZIZobject*()> make;
        std::vector<std::pair<int, std::array<float, 3>>> at; // vertex number, position
    };
    // The numbers come from the ring size. With 8 sides a quarter turn is 2 vertices, the
    // cylinder's bottom ring starts at 8, and the smooth side copies start at 16 for the top and
    // 24 for the bottom, so 26 is a quarter turn into the last ring. In the block's 4a + 2b + c a
    // bit of 0 means the positive half size, so corner 1 differs from corner 0 only in the sign of
    // z.
    const Case cases[] = {
        {"cylinder: top ring from x toward z, then the bottom ring",
         [] { return ZIZobject_newcylinder(2, 1, 8, 0, 0, 0); },
         {{0, {1, 1, 0}}, {2, {0, 1, 1}}, {8, {1, -1, 0}}, {10, {0, -1, 1}}}},
        {"smooth cylinder: the side copy after both rings",
         [] { return ZIZobject_newcylinder(2, 1, 8, 0, 1, 0); },
         {{16, {1, 1, 0}}, {18, {0, 1, 1}}, {26, {0, -1, 1}}}},
        {"cone: base from z toward x, then the apex",
         [] { return ZIZobject_newcone(2, 1, 8, 0, 0); },
         {{0, {0, 1, 1}}, {2, {1, 1, 0}}, {8, {0, -1, 0}}}},
        {"sphere: south pole, north pole, rings upward",
         [] { return ZIZobject_newsphere(1, 4, 8, 0, 0, 0); },
         {{0, {0, -1, 0}},
          {1, {0, 1, 0}},
          {2, {s, -s, 0}},
          {4, {0, -s, s}},
          {10, {1, 0, 0}},
          {18, {s, s, 0}}}},
        {"hemisphere: south pole, rings up to the equator",
         [] { return ZIZobject_newhemisphere(1, 2, 4, 0, 0, 0); },
         {{0, {0, -1, 0}}, {1, {s, -s, 0}}, {2, {0, -s, s}}, {5, {1, 0, 0}}}},
        {"extrusion: bottom ring reversed, top ring in order",
         [] { return ZIZobject_newextrusion(kSquareCCW, 4, 2, 0, 0, 0); },
         {{0, {-1, -1, 0}}, {1, {0, -1, -1}}, {4, {0, 1, 1}}, {5, {1, 1, 0}}}},
        {"trunc cone: first radius below, second above",
         [] { return ZIZobject_newtrunccone(2, 1, 0.5f, 6, 0, 0, 0); },
         {{0, {1, -1, 0}}, {6, {0.5f, 1, 0}}, {7, {0.25f, 1, 0.4330127f}}}},
        {"block: corner 4a + 2b + c",
         [] { return ZIZobject_newblock(1, 2, 3, 0, 0); },
         {{0, {0.5f, 1, 1.5f}},
          {1, {0.5f, 1, -1.5f}},
          {2, {0.5f, -1, 1.5f}},
          {4, {-0.5f, 1, 1.5f}},
          {7, {-0.5f, -1, -1.5f}}}},
        {"rectangle: from (+x, +y) down, then across",
         [] { return ZIZobject_newrectangle(2, 3, 0, 0); },
         {{0, {1.5f, 1, 0}}, {1, {1.5f, -1, 0}}, {2, {-1.5f, -1, 0}}, {3, {-1.5f, 1, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = c.make();
        ASSERT_NE(o, nullptr);
        // The list can only be walked from its head, so it is copied into a vector whose index is
        // the vertex number.
        std::vector<const ZIZvertex*> numbered;
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            numbered.push_back(v);
        for (const auto& [number, want] : c.at) {
            SCOPED_TRACE(number);
            // Stops the test before the indexing below could read past the end when a shape has
            // too few vertices.
            ASSERT_LT(static_cast<std::size_t>(number), numbered.size());
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(numbered[number]->position[a], want[a], 1e-5f) << a;
        }
        ZIZobject_delete(o);
    }
}

// Tiny sizes are refused by magnitude, so -0.003 fails as a cylinder radius although -1 is
// accepted as a mirrored one. An extrusion's length, a truncated cone's height and a rectangle's
// sides are refused for being negative at all.
TEST_F(PrimitiveTest, RefusedSizesAndCountsGiveNullSilently) {
    // The call passes a count of 2, so the refusal comes from the count even though the array
    // holds a third usable point.
    const float three[6] = {0, 0, 1, 0, 0, 1};
    // Three different points, but none is farther than about 0.0022 from another. The extrusion
    // test with repeats shows that neighbours this close are taken as one point, which leaves too
    // few for an outline.
    const float close[6] = {0, 0, 0.001f, 0, 0.002f, 0.001f};
    // A good unit square, so that the length is the only reason left for the refusal.
    const float four[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    struct Case {
        const char* id;
        std::function<ZIZobject*()> make;
    };
    // The NAN row matters because every ordered comparison with NAN is false: a check that asks
    // only whether the size is too small would let it through.
    const Case cases[] = {
        {"cylinder height", [] { return ZIZobject_newcylinder(0.003f, 1, 8, 0, 0, 0); }},
        {"cylinder radius", [] { return ZIZobject_newcylinder(1, -0.003f, 8, 0, 0, 0); }},
        {"cylinder 2 sides", [] { return ZIZobject_newcylinder(1, 1, 2, 0, 0, 0); }},
        {"cylinder not a number", [] { return ZIZobject_newcylinder(NAN, 1, 8, 0, 0, 0); }},
        {"block x", [] { return ZIZobject_newblock(0.001f, 1, 1, 0, 0); }},
        {"block z", [] { return ZIZobject_newblock(1, 1, -0.001f, 0, 0); }},
        {"cone 2 sides", [] { return ZIZobject_newcone(1, 1, 2, 0, 0); }},
        {"cone radius", [] { return ZIZobject_newcone(1, 0, 5, 0, 0); }},
        {"sphere 1 band", [] { return ZIZobject_newsphere(1, 1, 8, 0, 0, 0); }},
        {"sphere 2 segments", [] { return ZIZobject_newsphere(1, 4, 2, 0, 0, 0); }},
        {"sphere radius", [] { return ZIZobject_newsphere(0.002f, 4, 8, 0, 0, 0); }},
        {"hemisphere 1 band", [] { return ZIZobject_newhemisphere(1, 1, 8, 0, 0, 0); }},
        {"hemisphere 2 segments", [] { return ZIZobject_newhemisphere(1, 3, 2, 0, 0, 0); }},
        {"extrusion 2 points", [&] { return ZIZobject_newextrusion(three, 2, 1, 0, 0, 0); }},
        {"extrusion length", [&] { return ZIZobject_newextrusion(four, 4, 0.004f, 0, 0, 0); }},
        {"extrusion negative length", [&] { return ZIZobject_newextrusion(four, 4, -1, 0, 0, 0); }},
        {"extrusion close points", [&] { return ZIZobject_newextrusion(close, 3, 1, 0, 0, 0); }},
        {"extrusion no outline", [] { return ZIZobject_newextrusion(nullptr, 4, 1, 0, 0, 0); }},
        {"trunc cone negative height", [] { return ZIZobject_newtrunccone(-1, 1, 1, 8, 0, 0, 0); }},
        {"trunc cone radius", [] { return ZIZobject_newtrunccone(1, 1, 0.003f, 8, 0, 0, 0); }},
        {"trunc cone 2 sides", [] { return ZIZobject_newtrunccone(1, 1, 1, 2, 0, 0, 0); }},
        {"rectangle y", [] { return ZIZobject_newrectangle(0.004f, 1, 0, 0); }},
        {"rectangle negative x", [] { return ZIZobject_newrectangle(1, -1, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(report_captured_stdout(), "");
        // A refusal must leave no build open, since an open one would make the next constructor
        // fail with a warning, for a reason other than its own sizes.
        EXPECT_EQ(_ZIZbuilder_current(), nullptr);
    }
    // Checked once after the whole table, as an object wrongly added by any row would still be on
    // the list.
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr);
}

TEST_F(PrimitiveTest, EveryPrimitiveWaitsForAnOpenBuild) {
    // This build stays open through the whole loop, so each constructor meets it when it tries to
    // begin its own.
    ZIZobject* open = ZIZobject_begin();
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.id);
        report_capture_stdout();
        EXPECT_EQ(s.make(), nullptr);
        // The whole output is compared, so a constructor that carried on after the refusal and
        // caused further messages would fail here.
        EXPECT_EQ(report_captured_stdout(),
                  "ZIZ Warning: Can't begin a new object until the last is closed.\n");
        // The refused constructor must neither end nor replace the build it found, and the next
        // check shows that it did not put its own vertices into that object either.
        EXPECT_EQ(_ZIZbuilder_current(), open);
        EXPECT_EQ(open->vertices, nullptr);
    }
    // The object was never closed, so its build is ended first and the object is then freed
    // directly and not through ZIZobject_delete.
    _ZIZobject_abortbuild(open);
    _ZIZobject_free(open);
}

TEST_F(PrimitiveTest, SmoothCylinderHasRadialSideNormalsAndFlatCaps) {
    // The negative radius catches normals taken from the angle alone. At angle 0 the vertex stands
    // at x = -1, where a normal of (1, 0, 0) would point at the axis and give a product of -1
    // below.
    for (float radius : {1.0f, -1.0f}) {
        SCOPED_TRACE(radius);
        ZIZobject* o = ZIZobject_newcylinder(2, radius, 8, 0, 1, 0);
        ASSERT_NE(o, nullptr);
        int withnormal = 0;
        for (const ZIZvertex* v = o->vertices; v; v = v->next) {
            // The cap vertices carry no normal; these are the other 16 of the 32.
            if (!v->normal) continue;
            withnormal++;
            // Unit, horizontal, pointing away from the axis through the
            // vertex.
            EXPECT_NEAR(v->normal[1], 0.0f, 1e-6f);
            // The vertex is at distance 1 from the axis and the normal should have length 1, so
            // the product reaches 1 only when both point the same way.
            EXPECT_NEAR(v->normal[0] * v->position[0] + v->normal[2] * v->position[2], 1.0f, 1e-5f);
        }
        // 8 sides, each with one side vertex in the top ring and one in the bottom ring.
        EXPECT_EQ(withnormal, 16);
        for (const ZIZpoly* p = o->polys; p; p = p->next) {
            // The caps are told apart by their 8 corners against the 4 of a side face, which works
            // only while the number of sides is not 4.
            const bool cap = p->vertexcount == 8;
            for (const ZIZlistnode* n = p->ring; n; n = n->next) {
                const ZIZvertex* v = static_cast<const ZIZvertex*>(n->data);
                EXPECT_EQ(v->normal != nullptr, !cap);
            }
            // The polygon's flag has to agree with its vertices: set where they have normals and
            // clear on the caps.
            EXPECT_EQ((p->vertexdata & ZIZ_PVD_NORMALS) != 0, !cap);
        }
        ZIZobject_delete(o);
    }
}

TEST_F(PrimitiveTest, SmoothNormalsPointOutward) {
    struct Case {
        const char* id;
        std::function<ZIZobject*()> make;
    };
    const Case cases[] = {
        {"sphere", [] { return ZIZobject_newsphere(1, 6, 8, 0, 1, 0); }},
        {"sphere mirrored", [] { return ZIZobject_newsphere(-1, 6, 8, 0, 1, 0); }},
        {"hemisphere", [] { return ZIZobject_newhemisphere(1, 3, 8, 0, 1, 0); }},
        {"trunc cone", [] { return ZIZobject_newtrunccone(2, 1, 0.5f, 10, 0, 1, 0); }},
        {"trunc cone widening", [] { return ZIZobject_newtrunccone(2, 0.5f, 1, 10, 0, 1, 0); }},
        {"trunc cone negative radii",
         [] { return ZIZobject_newtrunccone(2, -1, -0.5f, 10, 0, 1, 0); }},
        {"extrusion", [] { return ZIZobject_newextrusion(kHexagon, 6, 3, 0, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = c.make();
        ASSERT_NE(o, nullptr);
        int withnormal = 0;
        for (const ZIZvertex* v = o->vertices; v; v = v->next) {
            if (!v->normal) continue;
            withnormal++;
            const float* n = v->normal;
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5f);
            // Away from the axis for the surfaces of revolution (the sphere's
            // poles from the centre).
            const bool pole =
                std::fabs(v->position[0]) < 1e-5f && std::fabs(v->position[2]) < 1e-5f;
            // At a sphere's pole x and z are nearly 0, so the radial product would vanish even for
            // a right normal. The y part is used there: the pole (0, 1, 0) with normal (0, 1, 0)
            // gives 1.
            const float away =
                pole ? n[1] * v->position[1] : n[0] * v->position[0] + n[2] * v->position[2];
            EXPECT_GT(away, 0.0f);
        }
        // Without this a shape made with no normals at all would pass, as the loop would have
        // skipped every vertex.
        EXPECT_GT(withnormal, 0);
        ZIZobject_delete(o);
    }
    // The truncated cone narrowing upward tilts its normals up, and down
    // when it widens.
    ZIZobject* narrowing = ZIZobject_newtrunccone(2, 1, 0.5f, 10, 0, 1, 0);
    // The tilt follows from the slope. Over a height of 2 the radius changes by 0.5, so the cone's
    // normal has a y part of 0.5 / sqrt(4 + 0.25), about 0.24, positive when narrowing upward and
    // negative when widening.
    ZIZobject* widening = ZIZobject_newtrunccone(2, 0.5f, 1, 10, 0, 1, 0);
    for (const ZIZvertex* v = narrowing->vertices; v; v = v->next)
        if (v->normal) {
            EXPECT_GT(v->normal[1], 0.0f);
        }
    for (const ZIZvertex* v = widening->vertices; v; v = v->next)
        if (v->normal) {
            EXPECT_LT(v->normal[1], 0.0f);
        }
    ZIZobject_delete(narrowing);
    ZIZobject_delete(widening);
}

TEST_F(PrimitiveTest, ShapesStandWhereTheirSizesSay) {
    // Cone: apex at -h/2, base at +h/2; mirrored by a negative height.
    for (float h : {2.0f, -2.0f}) {
        SCOPED_TRACE(h);
        ZIZobject* cone = ZIZobject_newcone(h, 1, 6, 0, 0);
        ASSERT_NE(cone, nullptr);
        // Vertices are sorted by their distance from the axis alone. The base ring has radius 1,
        // so none of it can be mistaken for the apex.
        int apex = 0, base = 0;
        for (const ZIZvertex* v = cone->vertices; v; v = v->next) {
            const bool onaxis =
                std::fabs(v->position[0]) < 1e-6f && std::fabs(v->position[2]) < 1e-6f;
            if (onaxis) {
                apex++;
                EXPECT_FLOAT_EQ(v->position[1], -h / 2);
            } else {
                base++;
                EXPECT_FLOAT_EQ(v->position[1], h / 2);
            }
        }
        EXPECT_EQ(apex, 1);
        EXPECT_EQ(base, 6);
        ZIZobject_delete(cone);
    }

    // Sphere of 2 bands: a double pyramid around one ring on the equator.
    ZIZobject* sphere = ZIZobject_newsphere(1, 2, 5, 0, 0, 0);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->polycount, 10);
    // With 2 bands each one touches a pole, so there is no band of quadrilaterals between them and
    // all 10 faces are triangles.
    for (const ZIZpoly* p = sphere->polys; p; p = p->next)
        EXPECT_EQ(p->vertexcount, 3);
    int ring = 0;
    for (const ZIZvertex* v = sphere->vertices; v; v = v->next)
        if (std::fabs(v->position[1]) < 1e-6f) ring++;
    // The other 2 of the 7 vertices are the poles.
    EXPECT_EQ(ring, 5);
    ZIZobject_delete(sphere);

    // Hemisphere of radius 1, 4 bands, 8 segments: between y = -1 and 0,
    // open at the top, its rim the 8 edges of the equator.
    ZIZobject* half = ZIZobject_newhemisphere(1, 4, 8, 0, 0, 0);
    ASSERT_NE(half, nullptr);
    // Both start beyond any coordinate of the shape, so the first vertex replaces them.
    float lo = 1e9f, hi = -1e9f;
    for (const ZIZvertex* v = half->vertices; v; v = v->next) {
        lo = std::fmin(lo, v->position[1]);
        hi = std::fmax(hi, v->position[1]);
    }
    EXPECT_FLOAT_EQ(lo, -1.0f);
    // An absolute tolerance is needed because a computed equator height may miss zero by a
    // rounding error, and EXPECT_FLOAT_EQ allows next to nothing around 0.
    EXPECT_NEAR(hi, 0.0f, 1e-6f);
    const Surface rim = SurfaceOf(half);
    // Each rim edge belongs to one face and is therefore walked one way only, which gives 8 open
    // directed edges and not 16.
    EXPECT_EQ(rim.open_edges, 8);
    // Corner heights are already rounded to whole numbers, so the exact comparison with 0 holds.
    for (const Corner& c : rim.open)
        EXPECT_EQ(std::get<1>(c), 0);
    ZIZobject_delete(half);

    // Block 1 x 2 x 3: corners at the half sizes; the frame at its centre.
    ZIZobject* block = ZIZobject_newblock(1, 2, 3, 0, 0);
    ASSERT_NE(block, nullptr);
    for (const ZIZvertex* v = block->vertices; v; v = v->next) {
        EXPECT_FLOAT_EQ(std::fabs(v->position[0]), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v->position[1]), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(v->position[2]), 1.5f);
    }
    // The extents are full sizes, twice the corner coordinates checked above.
    float e[3];
    ZIZobject_getextents(block, e);
    EXPECT_FLOAT_EQ(e[0], 1.0f);
    EXPECT_FLOAT_EQ(e[1], 2.0f);
    EXPECT_FLOAT_EQ(e[2], 3.0f);
    ZIZobject_delete(block);

    // Two-sided flag reaches every polygon.
    ZIZobject* twosided = ZIZobject_newcylinder(1, 1, 5, 1, 0, 0);
    for (ZIZpoly* p = twosided->polys; p; p = p->next)
        EXPECT_TRUE(ZIZpoly_getbothsides(p));
    ZIZobject_delete(twosided);
}

// The positions of an object's vertices in list order, and of each
// polygon's ring.
std::vector<std::vector<Corner>> Layout(const ZIZobject* o) {
    // Entry 0 is the vertex list and the rings follow in polygon order. Two equal layouts
    // therefore agree in numbering, in the order of the polygons and in the corner each ring
    // starts from, and not just in shape.
    std::vector<std::vector<Corner>> out;
    std::vector<Corner> verts;
    for (const ZIZvertex* v = o->vertices; v; v = v->next)
        verts.push_back(CornerOf(v->position));
    out.push_back(verts);
    for (const ZIZpoly* p = o->polys; p; p = p->next) {
        std::vector<Corner> ring;
        for (const ZIZlistnode* n = p->ring; n; n = n->next)
            ring.push_back(CornerOf(static_cast<const ZIZvertex*>(n->data)->position));
        out.push_back(ring);
    }
    return out;
}

TEST_F(PrimitiveTest, ExtrusionOutlineDirectionAndRepeatsDoNotMatter) {
    // The same square either way round, and with repeated and nearly
    // repeated points, makes the same object; the caller's array is left as
    // it was.
    const float ccw[8] = {0, 1, 1, 0, 0, -1, -1, 0};
    float cw[8] = {-1, 0, 0, -1, 1, 0, 0, 1};
    // The seven points reduce to four: (0, 1) comes twice, (1.001, 0.002) lies about 0.0022 from
    // (1, 0), and (-1, 0.003) lies 0.003 from (-1, 0). The first of each group has to be the one
    // kept, since 1.001 would round to another corner than 1 in the layout.
    const float repeats[14] = {0, 1, 0, 1, 1, 0, 1.001f, 0.002f, 0, -1, -1, 0, -1, 0.003f};
    ZIZobject* a = ZIZobject_newextrusion(ccw, 4, 2, 0, 0, 0);
    ZIZobject* b = ZIZobject_newextrusion(cw, 4, 2, 0, 0, 0);
    ZIZobject* c = ZIZobject_newextrusion(repeats, 7, 2, 0, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Layout(a), Layout(b));
    EXPECT_EQ(Layout(a), Layout(c));
    // These two values would change if the outline were turned round in place: the reversed array
    // starts 0, 1, 1, so cw[0] would be 0 and cw[2] would be 1.
    EXPECT_EQ(cw[0], -1.0f);
    EXPECT_EQ(cw[2], 0.0f);
    // The caps face down at the bottom and up at the top.
    for (const ZIZpoly* p = a->polys; p; p = p->next)
        if (std::fabs(p->normal[1]) > 0.5f) {
            // Only the caps get here, as the side faces have horizontal normals. The product is
            // positive for a lower cap facing down and for an upper cap facing up.
            EXPECT_GT(p->normal[1] * p->centroid[1], 0.0f);
        }
    ZIZobject_delete(a);
    ZIZobject_delete(b);
    ZIZobject_delete(c);
}

TEST_F(PrimitiveTest, ConcaveExtrusionStaysClosedWithItsCapsCut) {
    // An L-shaped outline: each cap is cut into convex pieces.
    const float ell[12] = {0, 2, 1, 2, 1, 1, 2, 1, 2, 0, 0, 0};
    ZIZobject* o = ZIZobject_newextrusion(ell, 6, 1, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    // Uncut, the shape would have 6 sides and 2 caps, so more than 8 polygons shows that the caps
    // were divided.
    EXPECT_GT(o->polycount, 8);
    // A cut inside a cap counts as closed because the two pieces beside it run along it in
    // opposite directions.
    const Surface s = SurfaceOf(o);
    EXPECT_EQ(s.open_edges, 0);
    EXPECT_EQ(s.directed_repeats, 0);
    for (const ZIZpoly* p = o->polys; p; p = p->next) {
        EXPECT_NE(p->flags & ZIZ_POLY_CONVEX, 0);
        // Only the caps are tested for direction. The outline has a corner at the origin, so the
        // side along z = 0 has a product of 0 and would tell nothing.
        if (std::fabs(p->normal[1]) > 0.5f) {
            EXPECT_GT(p->normal[1] * p->centroid[1], 0.0f);
        }
    }
    ZIZobject_delete(o);
}

TEST_F(PrimitiveTest, CapsOfMoreThan256SidesAreLeftOut) {
    report_capture_stdout();
    // At radius 10 neighbouring corners of the 300 are about 0.2 apart, far more than the rounding
    // in CornerOf, so none of them merge.
    ZIZobject* o = ZIZobject_newcylinder(2, 10, 300, 0, 0, 0);
    const std::string out = report_captured_stdout();
    ASSERT_NE(o, nullptr);
    int warnings = 0;
    for (std::size_t at = out.find(" has 300 vertices -- outside [3,256]\n");
         at != std::string::npos; at = out.find(" has 300 vertices -- outside [3,256]\n", at + 1))
        warnings++;
    // One warning for each cap; the side faces have 4 corners and cause none.
    EXPECT_EQ(warnings, 2) << out;
    EXPECT_EQ(o->polycount, 300) << "an open tube of side quadrilaterals";
    // The top and bottom rims have 300 edges each, and with the caps gone each edge has a face on
    // one side only.
    EXPECT_EQ(SurfaceOf(o).open_edges, 600);
    ZIZobject_delete(o);
}

TEST_F(PrimitiveTest, SinglePolygonHelpers) {
    ZIZobject* o = ZIZobject_begin();
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ZIZpoly* p = _ZIZobject_polyfrompoints(o, points, 3, 1);
    ASSERT_NE(p, nullptr);
    // The points run from the origin to +x to +y, so the right-handed normal is +z.
    EXPECT_NEAR(p->normal[2], 1.0f, 1e-6f);
    EXPECT_TRUE(ZIZpoly_getbothsides(p));
    EXPECT_EQ(_ZIZobject_polyfrompoints(o, points, 2, 0), nullptr);
    EXPECT_EQ(_ZIZobject_polyfrompoints(nullptr, points, 3, 0), nullptr);
    // A second polygon numbers its vertices after the first three.
    const float more[12] = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    ZIZpoly* q = _ZIZobject_polyfrompoints(o, more, 4, 0);
    ASSERT_NE(q, nullptr);
    // This tells the two polygons apart: had the numbering started again at 0, the ring would
    // begin with a vertex at z = 0.
    EXPECT_FLOAT_EQ(static_cast<ZIZvertex*>(q->ring->data)->position[2], 1.0f);
    // 3 + 4 vertices. The two refused calls above must have left none behind, or the numbers used
    // from here on would be shifted.
    EXPECT_EQ(_ZIZbuilder_vertexcount(), 7);

    // The triangle and the quadrilateral below reuse vertices by number and add none: 0 to 2 came
    // from the first polygon and 3 to 6 from the second.
    ZIZpoly* t = _ZIZobject_addtriangle(o, 0, 1, 2, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(ZIZpoly_getbothsides(t));
    ZIZpoly* quad = _ZIZobject_addquad(o, 3, 4, 5, 6, 1);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->vertexcount, 4);
    // A polygon the close refuses is discarded: null, nothing linked.
    const s32 before = o->polycount;
    // Number 99 is outside the valid 0 to 6. What is printed about it is captured only to keep it
    // out of the test log, and is not checked.
    report_capture_stdout();
    EXPECT_EQ(_ZIZobject_addtriangle(o, 0, 1, 99, 0), nullptr);
    report_captured_stdout();
    EXPECT_EQ(o->polycount, before);
    // The refused triangle must not spoil the build: the object still closes with the four
    // polygons that were accepted.
    ASSERT_EQ(ZIZobject_close(o, 0, 0), 1);
    _ZIZobject_free(o);
}

} // namespace
