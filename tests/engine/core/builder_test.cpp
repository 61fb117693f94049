// The object builder: one build open at a time, vertex numbering and table
// growth, polygon acceptance (size limits, planarity, ring order), the
// finishing routine (unused vertices, refusals, smooth normals, name), the
// wire bounding box, and that no way out of a build - refusal, failure or
// freeing - ever leaves the one build open.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builder_fixture.h"

#include "core/builder.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

// Helpers for driving one build by hand. The base fixture resets the builder before each case, so
// the first vertex added in a case has number 0.
class BuilderTest : public BuilderUniverseTest {
  protected:

    // The new vertex belongs to no object yet. It passes to an object when an add succeeds; a
    // vertex whose add was refused stays with the caller, who must delete it.
    static ZIZvertex* Vertex(float x, float y, float z) {
        const float p[3] = {x, y, z};
        return ZIZvertex_new(p);
    }
    // Adds vertices at the points to the open build; their first number.
    static s32 AddPoints(ZIZobject* o, const std::vector<std::array<float, 3>>& points) {
        // The count before adding is the number the next vertex will get. Four points added to an
        // empty build return 0, and a second call would then return 4.
        const s32 first = _ZIZbuilder_vertexcount();
        for (const auto& p : points)
            EXPECT_EQ(ZIZobject_addvertex(o, Vertex(p[0], p[1], p[2])), 1);
        return first;
    }
    // A polygon through the numbered vertices; its close's result.
    static u8 AddPoly(ZIZobject* o, const std::vector<s32>& numbers, ZIZpoly** out = nullptr) {
        // Vertices are named by their number in the open build, not by position, so the points
        // must have been added first. A refused polygon is linked into no object, so it is
        // discarded here and the caller gets a null pointer through out.
        ZIZpoly* poly = ZIZpoly_begin(o);
        for (s32 n : numbers)
            EXPECT_EQ(ZIZpoly_addvertex(poly, n), 1) << "vertex " << n;
        const u8 ok = ZIZpoly_close(poly);
        if (!ok) ZIZpoly_discard(poly);
        if (out != nullptr) *out = ok ? poly : nullptr;
        return ok;
    }
    // The vertices of a polygon's ring, in ring order.
    static std::vector<ZIZvertex*> Ring(const ZIZpoly* poly) {
        std::vector<ZIZvertex*> out;
        // The ring is walked as a list that ends in null, so the first vertex is not repeated at
        // the end.
        for (const ZIZlistnode* n = poly->ring; n; n = n->next)
            out.push_back(static_cast<ZIZvertex*>(n->data));
        return out;
    }
    static int CountVertices(const ZIZobject* o) {
        int n = 0;
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            n++;
        return n;
    }
    // True when a new build can begin (and closes nothing: it is thrown
    // away again).
    static bool BuilderIsIdle() {
        // Three things must hold: no build is current, a new one can begin, and beginning it
        // prints nothing. The current build is tested first so that an open one is left as it was.
        if (_ZIZbuilder_current() != nullptr) return false;
        report_capture_stdout();
        ZIZobject* o = ZIZobject_begin();
        const std::string out = report_captured_stdout();
        if (o == nullptr) return false;
        // The trial build is ended before its object is freed, so the check itself leaves the
        // builder idle.
        _ZIZobject_abortbuild(o);
        _ZIZobject_free(o);
        return out.empty();
    }
    // A unit square in the plane y = 0 facing +y: a finished object.
    static ZIZobject* Square() {
        ZIZobject* o = ZIZobject_begin();
        // The order of the corners decides the facing: the edge (0,0,1) crossed with the edge
        // (1,0,0) gives (0,1,0). The closed square is not in the universe, so the caller frees it
        // with _ZIZobject_free.
        const s32 b = AddPoints(o, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
        EXPECT_EQ(AddPoly(o, {b, b + 1, b + 2, b + 3}), 1);
        EXPECT_EQ(ZIZobject_close(o, 0, 0), 1);
        return o;
    }
};

TEST_F(BuilderTest, SecondBeginIsRefusedAndTheFirstBuildGoesOn) {
    ZIZobject* first = ZIZobject_begin();
    ASSERT_NE(first, nullptr);
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_begin(), nullptr);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Can't begin a new object until the last is closed.\n");
    // The refused call must not replace or end the first build, which the rest of the case goes on
    // to finish.
    EXPECT_EQ(_ZIZbuilder_current(), first);

    const s32 b = AddPoints(first, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    EXPECT_EQ(b, 0);
    EXPECT_EQ(AddPoly(first, {0, 1, 2}), 1);
    EXPECT_EQ(CountVertices(first), 3);
    ASSERT_EQ(ZIZobject_close(first, 0, 0), 1);
    EXPECT_TRUE(BuilderIsIdle());
    _ZIZobject_free(first);
}

TEST_F(BuilderTest, TableGrowsPastItsCapacityAndStartsAgainAfterTheClose) {
    ZIZobject* o = ZIZobject_begin();
    // The table starts with room for 1000 vertices, so the 1001 added below are the fewest that
    // force it to grow, here to 2000.
    EXPECT_EQ(_ZIZbuilder_capacity(), 1000);
    std::vector<std::array<float, 3>> points;
    // The uneven y keeps the three corners picked below off one line. Vertices 0, 500 and 1000 get
    // y = 0, 2 and 1, since 500 squared leaves 2 and 1000 squared leaves 1 when divided by 7.
    for (int i = 0; i < 1001; i++)
        points.push_back({static_cast<float>(i), static_cast<float>(i * i % 7), 0.0f});
    (void)AddPoints(o, points);
    EXPECT_EQ(_ZIZbuilder_vertexcount(), 1001);
    EXPECT_EQ(_ZIZbuilder_capacity(), 2000);

    // Numbers 0 and 1000 are still valid and name the first and last vertex
    // added; 1001 names nothing.
    ZIZpoly* poly = ZIZpoly_begin(o);
    EXPECT_EQ(ZIZpoly_addvertex(poly, 0), 1);
    EXPECT_EQ(ZIZpoly_addvertex(poly, 500), 1);
    EXPECT_EQ(ZIZpoly_addvertex(poly, 1000), 1);
    // Vertex numbers run from 0 to count - 1, so the count itself is already out of range. The
    // refused number adds nothing, and the ring checked below still has three corners.
    EXPECT_EQ(ZIZpoly_addvertex(poly, 1001), 0);
    ASSERT_EQ(ZIZpoly_close(poly), 1);
    const std::vector<ZIZvertex*> ring = Ring(poly);
    ASSERT_EQ(ring.size(), 3u);
    // Compares pointers, not positions: number 0 must still lead to the same vertex after the
    // table has grown.
    EXPECT_EQ(ring[0], o->vertices);
    EXPECT_FLOAT_EQ(ring[2]->position[0], 1000.0f);

    report_capture_stdout();
    const u8 closed = ZIZobject_close(o, 0, 0);
    report_captured_stdout();
    ASSERT_EQ(closed, 1);
    // The grown table is not kept for the next build: closing brings the capacity back to its
    // starting size.
    EXPECT_EQ(_ZIZbuilder_capacity(), 1000);
    EXPECT_EQ(CountVertices(o), 3) << "the 998 vertices no polygon used are dropped";
    _ZIZobject_free(o);
}

TEST_F(BuilderTest, BadVertexNumbersChangeNothing) {
    struct Case {
        const char* id;
        bool open;
        s32 number;
    };
    // With three vertices the valid numbers are 0 to 2, so -1 and 3 are the nearest bad ones on
    // either side. In the last case even 0 is refused, because without a build there is no
    // numbered vertex at all.
    const Case cases[] = {
        {"negative", true, -1},
        {"equal to the count", true, 3},
        {"far beyond", true, 1 << 30},
        {"no build open", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = nullptr;
        if (c.open) {
            o = ZIZobject_begin();
            (void)AddPoints(o, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
        } else {
            // An object that was allocated but never begun, so the builder has no current build
            // while the polygon is made.
            o = _ZIZobject_alloc();
        }
        ZIZpoly* poly = ZIZpoly_begin(o);
        EXPECT_EQ(ZIZpoly_addvertex(poly, c.number), 0);
        EXPECT_EQ(poly->ring, nullptr);
        // A refused number must not mark some other vertex as used either.
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            EXPECT_EQ(v->flags & ZIZ_VTX_USED, 0);
        ZIZpoly_discard(poly);
        // This also runs in the case that opened no build, so aborting must be harmless when the
        // object is not under construction.
        _ZIZobject_abortbuild(o);
        _ZIZobject_free(o);
    }
    EXPECT_EQ(ZIZpoly_addvertex(nullptr, 0), 0);
    EXPECT_EQ(ZIZobject_addvertex(nullptr, nullptr), 0);
}

TEST_F(BuilderTest, AddVertexWithoutABuildWarns) {
    ZIZobject* o = _ZIZobject_alloc();
    ZIZvertex* v = Vertex(0, 0, 0);
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_addvertex(o, v), 0);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Must call ZIZobject_begin before calling ZIZobject_addvertex\n");
    // The refused vertex was not linked into the object, which is why the case deletes the vertex
    // and the object separately.
    EXPECT_EQ(o->vertices, nullptr);
    (void)ZIZvertex_delete(v);
    _ZIZobject_free(o);
}

TEST_F(BuilderTest, PolygonSizeLimits) {
    struct Case {
        int corners;
        bool accepted;
    };
    // Both limits are inclusive: 3 and 256 corners pass, and one fewer or one more is refused.
    const Case cases[] = {{2, false}, {3, true}, {256, true}, {257, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        ZIZobject* o = ZIZobject_begin();
        // Corners on a circle in the plane y = 0.
        std::vector<std::array<float, 3>> points;
        // The radius of 100 keeps neighbouring corners well apart, about 2.45 at 256 corners, so
        // none of them coincide and only the count can decide. The minus sign on z makes the ring
        // face +y.
        for (int k = 0; k < c.corners; k++) {
            const float a = 6.2831853f * k / c.corners;
            points.push_back({100.0f * std::cos(a), 0.0f, -100.0f * std::sin(a)});
        }
        (void)AddPoints(o, points);
        ZIZpoly* poly = ZIZpoly_begin(o);
        // Adding corners has no upper limit of its own: even the 257th is taken, and the size is
        // judged when the polygon is closed.
        for (int k = 0; k < c.corners; k++)
            ASSERT_EQ(ZIZpoly_addvertex(poly, k), 1);
        report_capture_stdout();
        const u8 ok = ZIZpoly_close(poly);
        const std::string out = report_captured_stdout();
        EXPECT_EQ(ok, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(o->polys, poly);
            EXPECT_EQ(o->polycount, 1);
            EXPECT_EQ(poly->vertexcount, c.corners);
        } else {
            EXPECT_NE(
                out.find(" has " + std::to_string(c.corners) + " vertices -- outside [3,256]\n"),
                std::string::npos)
                << out;
            // A result of 0 from rfind means the warning is the first thing printed. The text
            // between this start and the size is left unchecked.
            EXPECT_EQ(out.rfind("ZIZ Warning: Polygon ", 0), 0u) << out;
            EXPECT_EQ(o->polys, nullptr) << "a refused polygon is linked nowhere";
            EXPECT_EQ(o->polycount, 0);
            ZIZpoly_discard(poly);
        }
        // The object is never closed, in the accepted case too, so the build has to be aborted
        // before the next size can begin one.
        _ZIZobject_abortbuild(o);
        _ZIZobject_free(o);
    }
}

TEST_F(BuilderTest, NonPlanarPolygonFollowsTheCoplanarOption) {
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        _ZIZuniverse_get()->coplanar = static_cast<u8>(option);
        // Three of the corners lie in the plane y = 0 and the third one added is lifted to y =
        // 0.5, so no single plane holds all four.
        ZIZobject* o = ZIZobject_begin();
        (void)AddPoints(o, {{0, 0, 0}, {0, 0, 1}, {1, 0.5f, 1}, {1, 0, 0}});
        ZIZpoly* poly = ZIZpoly_begin(o);
        for (int k = 0; k < 4; k++)
            (void)ZIZpoly_addvertex(poly, k);
        report_capture_stdout();
        const u8 ok = ZIZpoly_close(poly);
        const std::string out = report_captured_stdout();
        // With the option off the bent polygon is accepted without a word. With it on the close
        // fails, and the polygon is left for the case to discard.
        if (option == 0) {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_NE(out.find(" has vertices that are not coplanar.\n"), std::string::npos) << out;
            EXPECT_EQ(o->polys, nullptr);
            ZIZpoly_discard(poly);
        }
        _ZIZobject_abortbuild(o);
        _ZIZobject_free(o);
    }
}

TEST_F(BuilderTest, ClosedRingRunsInTheOrderOfAdditionAndFacesByIt) {
    ZIZobject* o = ZIZobject_begin();
    (void)AddPoints(o, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    ZIZpoly* poly = nullptr;
    ASSERT_EQ(AddPoly(o, {0, 1, 2, 3}, &poly), 1);
    std::vector<ZIZvertex*> ring = Ring(poly);
    ASSERT_EQ(ring.size(), 4u);
    ZIZvertex* v = o->vertices;
    // The object's list is in order of addition too, so walking both together shows that closing
    // neither reverses nor rotates the ring.
    for (int k = 0; k < 4; k++, v = v->next)
        EXPECT_EQ(ring[k], v) << k;
    // Counter-clockwise seen from +y: x -> z turns about -y, so z -> x
    // (0,0,0) (0,0,1) (1,0,1) faces +y.
    EXPECT_NEAR(poly->normal[1], 1.0f, 1e-6f);
    EXPECT_EQ(poly->flags & ZIZ_POLY_ENGINEMADE, ZIZ_POLY_ENGINEMADE);

    // The same with vertices given directly.
    ZIZpoly* direct = ZIZpoly_begin(o);
    ZIZvertex* w = o->vertices;
    std::vector<ZIZvertex*> given;
    for (int k = 0; k < 3; k++, w = w->next) {
        // Takes the vertex itself instead of its number in the build. The ring must come out in
        // the same order either way.
        EXPECT_EQ(ZIZpoly_addvertexptr(direct, w), 1);
        given.push_back(w);
    }
    ASSERT_EQ(ZIZpoly_close(direct), 1);
    EXPECT_EQ(Ring(direct), given);
    ASSERT_EQ(ZIZobject_close(o, 0, 0), 1);
    _ZIZobject_free(o);
}

TEST_F(BuilderTest, PolygonVertexDataTellsNormalsAndColours) {
    ZIZobject* o = ZIZobject_begin();
    (void)AddPoints(o, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    // One vertex carries a real normal and the other two only ask for a smooth one. Both kinds
    // count as having normals, so the first polygon reports normals as well as colours.
    const float up[3] = {0, 1, 0};
    ZIZvertex* v = o->vertices;
    (void)ZIZvertex_setnormal(v, up);
    v->next->flags |= ZIZ_VTX_SMOOTH;
    v->next->next->flags |= ZIZ_VTX_SMOOTH;
    for (ZIZvertex* c = v; c; c = c->next)
        c->flags |= ZIZ_VTX_COLOUR;
    ZIZpoly* poly = nullptr;
    ASSERT_EQ(AddPoly(o, {0, 1, 2}, &poly), 1);
    EXPECT_EQ(poly->vertexdata, ZIZ_PVD_NORMALS | ZIZ_PVD_COLOURS);
    // Only the middle vertex loses its flags, yet the next polygon reports neither kind of data:
    // each kind needs every corner to have it. The first polygon has already been closed with its
    // own value.
    v->next->flags &= static_cast<u8>(~(ZIZ_VTX_SMOOTH | ZIZ_VTX_COLOUR));
    ZIZpoly* plain = nullptr;
    ASSERT_EQ(AddPoly(o, {0, 1, 2}, &plain), 1);
    EXPECT_EQ(plain->vertexdata, 0);
    ASSERT_EQ(ZIZobject_close(o, 0, 0), 1);
    _ZIZobject_free(o);
}

TEST_F(BuilderTest, FinishRefusesObjectsItCannotMake) {
    struct Case {
        const char* id;
        std::vector<std::array<float, 3>> points;
        std::vector<std::vector<s32>> polys;
        const char* warning;
    };
    // In the second case both polygons use points 0 and 1, which are only 0.001 apart, so each is
    // left with two distinct corners although it names three.
    const Case cases[] = {
        // Two distinct vertices (the third coincides with the first) are
        // all the polygon uses; the fourth vertex is used by nothing.
        {"too few vertices",
         {{0, 0, 0}, {1, 0, 0}, {5, 5, 5}},
         {{0, 1, 0}},
         "ZIZ Warning: Can't make object - too few vertices\n"},
        // Three vertices, but every polygon collapses onto a line corner.
        {"no valid polygons",
         {{0, 0, 0}, {0.001f, 0, 0}, {1, 0, 0}, {0, 0, 1}},
         {{0, 1, 2}, {0, 1, 3}},
         "ZIZ Warning: Can't make object - no valid polygons.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = ZIZobject_begin();
        (void)AddPoints(o, c.points);
        for (const auto& p : c.polys) {
            ZIZpoly* poly = ZIZpoly_begin(o);
            for (s32 n : p)
                (void)ZIZpoly_addvertex(poly, n);
            report_capture_stdout();
            // Whether the polygon is already refused here or only found useless at the finish is
            // left open. The case pins only the result of closing the object.
            if (!ZIZpoly_close(poly)) ZIZpoly_discard(poly);
            report_captured_stdout();
        }
        report_capture_stdout();
        // A refused close also disposes of the object, so o must not be used or freed after this
        // call.
        EXPECT_EQ(ZIZobject_close(o, 0, 0), 0);
        EXPECT_NE(report_captured_stdout().find(c.warning), std::string::npos);
        // The object is gone: the universe does not have it and the build
        // is over.
        EXPECT_TRUE(BuilderIsIdle());
    }
}

TEST_F(BuilderTest, UnusedVerticesAreDroppedAndCountedOnlyWhenVerbose) {
    // The vertices are dropped in both rounds; the setting decides only whether the count is
    // printed.
    for (int verbose : {0, 1}) {
        SCOPED_TRACE(verbose);
        _ZIZuniverse_get()->verbose = static_cast<u8>(verbose);
        ZIZobject* o = ZIZobject_begin();
        (void)AddPoints(o, {{9, 9, 9}, {0, 0, 0}, {0, 0, 1}, {8, 8, 8}, {1, 0, 0}, {7, 7, 7}});
        // Numbers 0, 3 and 5 stay unused, so vertices must be unlinked from the head, the middle
        // and the tail of the list.
        ASSERT_EQ(AddPoly(o, {1, 2, 4}), 1);
        report_capture_stdout();
        const u8 closed = ZIZobject_close(o, 0, 0);
        const std::string out = report_captured_stdout();
        ASSERT_EQ(closed, 1);
        EXPECT_EQ(out, verbose ? "ZIZ Warning: 3 unused vertices were removed\n" : "");
        // The sum x + z is enough to tell the vertices apart from the dropped ones: those kept
        // give 0, 1 and 1, while the others would give 18, 16 and 14.
        std::vector<float> xs;
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            xs.push_back(v->position[0] + v->position[2]);
        EXPECT_EQ(xs, (std::vector<float>{0, 1, 1}));
        // The reference vertices copy what is left.
        int refs = 0;
        for (const ZIZvertex* v = o->refverts; v; v = v->next)
            refs++;
        EXPECT_EQ(refs, 3);
        _ZIZobject_free(o);
    }
}

TEST_F(BuilderTest, FinishFitsFrameNamesAndKeepsPoses) {
    ZIZobject* o = ZIZobject_begin();
    (void)AddPoints(o, {{2, 0, 4}, {2, 0, 6}, {4, 2, 6}, {4, 2, 4}});
    ASSERT_EQ(AddPoly(o, {0, 1, 2, 3}), 1);
    ASSERT_EQ(ZIZobject_close(o, 0, 0), 1);
    EXPECT_STREQ(ZIZobject_getname(o), "untitled");
    EXPECT_EQ(o->complete, 1);
    // The corners span 2 to 4 in x, 0 to 2 in y and 4 to 6 in z. The midpoint is (3, 1, 5) and
    // each half extent is 1, although the polygon itself is a slanted flat square.
    const float centre[3] = {3, 1, 5};
    for (int a = 0; a < 3; a++) {
        // All three poses must start at the same centre, not at the origin.
        EXPECT_FLOAT_EQ(o->pose.position[a], centre[a]) << a;
        EXPECT_FLOAT_EQ(o->geometrypose.position[a], centre[a]) << a;
        EXPECT_FLOAT_EQ(o->notedpose.position[a], centre[a]) << a;
        EXPECT_FLOAT_EQ(o->halfextents[a], 1.0f) << a;
    }
    EXPECT_EQ(ZIZobject_isinuniverse(o), 0) << "the close does not put the object into the scene";
    _ZIZobject_free(o);
}

TEST_F(BuilderTest, SmoothNormalsAverageTheFacesThatShareAVertex) {
    // Two faces of a cube corner sharing the edge (0,0,0)-(0,0,1): the face
    // x = 0 facing -x and the face y = 0 facing -y.
    ZIZobject* o = ZIZobject_begin();
    (void)AddPoints(o, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}});
    for (ZIZvertex* v = o->vertices; v; v = v->next)
        v->flags |= ZIZ_VTX_SMOOTH;
    ZIZpoly *a = nullptr, *b = nullptr;
    ASSERT_EQ(AddPoly(o, {0, 1, 2, 3}, &a), 1); // x = 0
    ASSERT_EQ(AddPoly(o, {0, 5, 4, 1}, &b), 1); // y = 0
    ASSERT_NEAR(a->normal[0], -1.0f, 1e-6f);
    ASSERT_NEAR(b->normal[1], -1.0f, 1e-6f);
    ASSERT_EQ(ZIZobject_close(o, 0, 0), 1);
    // The two face normals (-1,0,0) and (0,-1,0) add up to (-1,-1,0), whose length is the square
    // root of 2. Scaled to unit length, each part is about -0.7071.
    const float s = 1.0f / std::sqrt(2.0f);
    ZIZvertex* shared = o->vertices; // (0,0,0)
    ASSERT_NE(shared->normal, nullptr);
    EXPECT_NEAR(shared->normal[0], -s, 1e-6f);
    EXPECT_NEAR(shared->normal[1], -s, 1e-6f);
    EXPECT_NEAR(shared->normal[2], 0.0f, 1e-6f);
    ZIZvertex* lone = shared->next->next; // (0,1,1): face x = 0 only
    ASSERT_NE(lone->normal, nullptr);
    EXPECT_NEAR(lone->normal[0], -1.0f, 1e-6f);
    // The flag is a request that the finish uses up: once the normals exist, no vertex still
    // carries it.
    for (const ZIZvertex* v = o->vertices; v; v = v->next)
        EXPECT_EQ(v->flags & ZIZ_VTX_SMOOTH, 0);
    _ZIZobject_free(o);

    // A vertex shared by two opposite faces has no direction: (1, 0, 0).
    o = ZIZobject_begin();
    (void)AddPoints(o, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    o->vertices->flags |= ZIZ_VTX_SMOOTH;
    // This triangle and the next have the same corners in opposite order, so their normals are +y
    // and -y and add up to zero. There is no length to divide by, and the fixed direction (1, 0,
    // 0) is expected exactly.
    ASSERT_EQ(AddPoly(o, {0, 1, 2}), 1);
    ASSERT_EQ(AddPoly(o, {0, 2, 1}), 1);
    ASSERT_EQ(ZIZobject_close(o, 0, 0), 1);
    ASSERT_NE(o->vertices->normal, nullptr);
    EXPECT_EQ(o->vertices->normal[0], 1.0f);
    EXPECT_EQ(o->vertices->normal[1], 0.0f);
    EXPECT_EQ(o->vertices->normal[2], 0.0f);
    EXPECT_EQ(o->vertices->next->normal, nullptr) << "vertices not asking for a normal get none";
    _ZIZobject_free(o);
}

TEST_F(BuilderTest, CloseOfAnotherObjectWarnsAndLeavesTheBuildOpen) {
    ZIZobject* o = ZIZobject_begin();
    ZIZobject* other = _ZIZobject_alloc();
    report_capture_stdout();
    // The refusal does not consume the other object, which is still freed by the case below. This
    // differs from a close that fails on the open object itself.
    EXPECT_EQ(ZIZobject_close(other, 0, 0), 0);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: ZIZobject_close called on non-open object.\n");
    EXPECT_EQ(_ZIZbuilder_current(), o);
    report_capture_stdout();
    // Null is refused silently, without the warning that a wrong object gets.
    EXPECT_EQ(ZIZobject_close(nullptr, 0, 0), 0);
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(_ZIZbuilder_current(), o);
    _ZIZobject_free(other);
    _ZIZobject_abortbuild(o);
    _ZIZobject_free(o);
}

// Every way a build can end badly must leave the builder idle, or every
// later primitive and model load would be refused.
TEST_F(BuilderTest, NoFailureLeavesTheBuildOpen) {
    // The run member is a plain function pointer, so the lambdas capture nothing and each one has
    // to create whatever it needs.
    struct Case {
        const char* id;
        void (*run)();
    };
    const Case cases[] = {
        {"finish refuses too few vertices",
         [] {
             ZIZobject* o = ZIZobject_begin();
             (void)ZIZobject_addvertex(o, Vertex(0, 0, 0));
             (void)ZIZobject_close(o, 0, 0);
         }},
        {"finish refuses an object without polygons",
         [] {
             ZIZobject* o = ZIZobject_begin();
             // The three points lie along the x axis, so the object has enough vertices but its
             // only polygon has no area.
             for (int k = 0; k < 3; k++)
                 (void)ZIZobject_addvertex(o, Vertex(k, 0, 0));
             ZIZpoly* p = ZIZpoly_begin(o);
             for (int k = 0; k < 3; k++)
                 (void)ZIZpoly_addvertex(p, k);
             if (!ZIZpoly_close(p)) ZIZpoly_discard(p);
             (void)ZIZobject_close(o, 0, 0);
         }},
        {"the object under construction is freed",
         [] {
             // No close and no abort here: freeing the object must end its build by itself, or the
             // builder would go on holding a freed object.
             ZIZobject* o = ZIZobject_begin();
             (void)ZIZobject_addvertex(o, Vertex(0, 0, 0));
             _ZIZobject_free(o);
         }},
        {"a primitive whose every polygon collapses",
         [] {
             // Neighbouring corners of a 0.005 circle of 1000 sides coincide,
             // and caps of 1000 corners are refused.
             EXPECT_EQ(ZIZobject_newcylinder(1.0f, 0.005f, 1000, 0, 0, 0), nullptr);
         }},
        {"a bounding box of a deleted object",
         [] {
             ZIZobject* o = _ZIZobject_alloc();
             // The flag is set by hand, so the object is refused for its mark alone while its
             // memory is still valid.
             o->flags |= ZIZ_OBJ_DELETED;
             EXPECT_EQ(ZIZobject_newboundingbox(o, 0.1f), nullptr);
             _ZIZobject_free(o);
         }},
    };
    // Each bad ending is followed by two proofs: the idle check and then a real primitive, which
    // needs the builder for itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        c.run();
        report_captured_stdout();
        EXPECT_TRUE(BuilderIsIdle());
        // A primitive can still be made.
        ZIZobject* block = ZIZobject_newblock(1, 1, 1, 0, 0);
        EXPECT_NE(block, nullptr);
        ZIZobject_delete(block);
    }
}

TEST_F(BuilderTest, AppendVertexKeepsEachObjectsListWhole) {
    // Two readers' objects appended in turn: each list keeps its own order.
    ZIZobject* a = _ZIZobject_alloc();
    ZIZobject* b = _ZIZobject_alloc();
    // Alternating between the objects matters: if a single list end were remembered for both, a
    // vertex meant for one would land in the other's list.
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(_ZIZobject_appendvertex(a, Vertex(k, 0, 0)), 1);
        EXPECT_EQ(_ZIZobject_appendvertex(b, Vertex(10 + k, 0, 0)), 1);
    }
    std::vector<float> xa, xb;
    for (const ZIZvertex* v = a->vertices; v; v = v->next)
        xa.push_back(v->position[0]);
    for (const ZIZvertex* v = b->vertices; v; v = v->next)
        xb.push_back(v->position[0]);
    EXPECT_EQ(xa, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(xb, (std::vector<float>{10, 11, 12}));
    // A freed object's tail is forgotten: a new object gets a list of its own.
    _ZIZobject_abortbuild(b);
    _ZIZobject_free(b);
    // A new allocation can get the address b had. If the old list end were still remembered for
    // that address, the vertex would be hung behind freed memory and the new list would stay
    // empty.
    ZIZobject* c = _ZIZobject_alloc();
    EXPECT_EQ(_ZIZobject_appendvertex(c, Vertex(20, 0, 0)), 1);
    EXPECT_EQ(CountVertices(c), 1);
    EXPECT_EQ(_ZIZobject_appendvertex(nullptr, nullptr), 0);
    _ZIZobject_free(a);
    _ZIZobject_free(c);

    // A read object finished with its last appended vertex unused: that
    // vertex is freed, and a later append still finds the list's end.
    ZIZobject* d = _ZIZobject_alloc();
    std::vector<ZIZvertex*> v;
    // The points are (0,0), (1,1), (2,0) and (3,1) in the plane z = 0. The first three form a
    // proper triangle, and the fourth is left as the unused end of the list.
    for (int k = 0; k < 4; k++) {
        v.push_back(Vertex(k, k % 2, 0));
        EXPECT_EQ(_ZIZobject_appendvertex(d, v.back()), 1);
    }
    ZIZpoly* p = ZIZpoly_begin(d);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(ZIZpoly_addvertexptr(p, v[k]), 1);
    ASSERT_EQ(ZIZpoly_close(p), 1);
    // The object was never begun through the builder, so it is finished directly instead of
    // through ZIZobject_close.
    ASSERT_EQ(_ZIZobject_finish(d, 0), 1);
    EXPECT_EQ(CountVertices(d), 3);
    EXPECT_EQ(_ZIZobject_appendvertex(d, Vertex(9, 9, 9)), 1);
    EXPECT_EQ(CountVertices(d), 4);
    _ZIZobject_free(d);
}

TEST_F(BuilderTest, BoundingBoxFramesTheObject) {
    ZIZobject* o = ZIZobject_newblock(2, 4, 6, 0, 0);
    ASSERT_NE(o, nullptr);
    const float at[3] = {5, -3, 1};
    ZIZobject_setposition(o, at);
    // A quaternion holds the sine and cosine of half the angle, hence 0.25 for a turn of 0.5. The
    // parts are about -0.2474 in y and 0.9689 in w.
    const float turn[4] = {0.0f, std::sin(-0.25f), 0.0f, std::cos(0.25f)}; // 0.5 rad about y
    ZIZobject_setorientation(o, turn);

    ZIZobject* box = ZIZobject_newboundingbox(o, 0.01f);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ZIZobject_isinuniverse(box), 1);
    EXPECT_STREQ(ZIZobject_getname(box), "untitled");
    // One strip for each of the twelve edges of a box.
    EXPECT_EQ(box->polycount, 12);
    EXPECT_EQ(CountVertices(box), 48) << "12 strips of 4 vertices, none shared";
    for (ZIZpoly* p = box->polys; p; p = p->next) {
        EXPECT_EQ(p->vertexcount, 4);
        EXPECT_EQ(ZIZpoly_getcolor(p), 0xFFFFFFu);
        EXPECT_TRUE(ZIZpoly_getbothsides(p));
    }
    float p[3], q[4];
    ZIZobject_getposition(box, p);
    ZIZobject_getorientation(box, q);
    for (int a = 0; a < 3; a++)
        EXPECT_NEAR(p[a], at[a], 1e-4f) << a;
    // Absolute values are compared because a quaternion and its negative describe the same turn,
    // and either may come back.
    for (int a = 0; a < 4; a++)
        EXPECT_NEAR(std::fabs(q[a]), std::fabs(turn[a]), 1e-4f) << a;

    // The strips (width raised to 0.02) lie along the box of half extents
    // 1, 2, 3, scaled by 1.01: the box's extents are 1.01 times the
    // object's plus at most a strip width on each side.
    float e[3];
    ZIZobject_getextents(box, e);
    const float want[3] = {2, 4, 6};
    for (int a = 0; a < 3; a++) {
        // For the x side of 2 the bounds are 2.02 - 0.02 = 2.00 and 1.01 * 2.04 = 2.0604.
        EXPECT_GE(e[a], 1.01f * want[a] - 0.02f) << a;
        EXPECT_LE(e[a], 1.01f * (want[a] + 0.04f)) << a;
    }
    ZIZobject_delete(box);
    ZIZobject_delete(o);
}

TEST_F(BuilderTest, BoundingBoxRaisesThinSidesToTheWidth) {
    // A flat square: its y extent is 0, raised to the strip width.
    ZIZobject* o = Square();
    ZIZobject* box = ZIZobject_newboundingbox(o, 0.1f);
    ASSERT_NE(box, nullptr);
    float e[3];
    ZIZobject_getextents(box, e);
    // The flat side ends up between twice the strip width, 0.2, and three times the width scaled
    // by 1.01, 0.303, with a little slack for rounding.
    EXPECT_GE(e[1], 0.2f);
    EXPECT_LE(e[1], 1.01f * 0.3f + 1e-4f);
    EXPECT_EQ(ZIZobject_newboundingbox(nullptr, 0.1f), nullptr);

    // A build already open: the box cannot be made, and the open build is
    // not disturbed.
    ZIZobject* open = ZIZobject_begin();
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_newboundingbox(o, 0.1f), nullptr);
    report_captured_stdout();
    EXPECT_EQ(_ZIZbuilder_current(), open);
    // Freeing the object under construction also ends its build, as the next check shows.
    _ZIZobject_free(open);
    EXPECT_EQ(_ZIZbuilder_current(), nullptr);
    // The box was put into the universe when it was made, so it goes through ZIZobject_delete. The
    // square never was, so it is freed directly.
    ZIZobject_delete(box);
    _ZIZobject_free(o);
}

} // namespace
