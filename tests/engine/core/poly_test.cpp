// Polygons: plane, extent and convexity, the facing rule on a hand-built
// cube, world-frame getters, vertex access and the current object, colours,
// the two-sided switch, deletion (with the lists and portals it must leave
// clean), fan triangulation, copies and the plane comparator.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/sort.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "cube_fixture.h"
#include "render/renderapi.h"
#include "win32/msgbox.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

constexpr float kEps = 1e-5f;

struct Point {
    float x, y, z;
};

void ExpectVec(const float* got, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(got[0], x, eps);
    EXPECT_NEAR(got[1], y, eps);
    EXPECT_NEAR(got[2], z, eps);
}

class PolyTest : public ::testing::Test {
  protected:
    // Polygons carry the renderer's texture records: the renderer's table
    // stands installed as the layer above the core puts it in.
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZrenderer_install(_ZIZrender_getapi());
    }
    void TearDown() override {
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        for (ZIZpoly* poly : loose_polys_)
            _ZIZpoly_free(poly);
        for (ZIZvertex* vertex : loose_vertices_)
            ZIZvertex_delete(vertex);
        _ZIZpoly_reset();
    }

    // A polygon in no object over new vertices at the given points, ring in
    // the given order; plane not computed.
    ZIZpoly* Loose(const std::vector<Point>& points) {
        ZIZpoly* poly = _ZIZpoly_alloc(nullptr);
        std::vector<ZIZvertex*> v;
        for (const Point& p : points) {
            const float at[3] = {p.x, p.y, p.z};
            v.push_back(ZIZvertex_new(at));
            loose_vertices_.push_back(v.back());
        }
        SetRing(poly, v);
        loose_polys_.push_back(poly);
        return poly;
    }

    static void SetRing(ZIZpoly* poly, const std::vector<ZIZvertex*>& v) {
        for (int i = static_cast<int>(v.size()) - 1; i >= 0; i--)
            poly->ring = _ZIZlist_newnode(poly->ring, v[i]);
        poly->vertexcount = static_cast<s16>(v.size());
    }

    ZIZobject* NewObject() {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        return object;
    }

    // Adds vertices at the points to the object's vertex list (at its end)
    // and returns them.
    static std::vector<ZIZvertex*> AddVertices(ZIZobject* object,
                                               const std::vector<Point>& points) {
        ZIZvertex** tail = &object->vertices;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        std::vector<ZIZvertex*> v;
        for (const Point& p : points) {
            const float at[3] = {p.x, p.y, p.z};
            *tail = ZIZvertex_new(at);
            v.push_back(*tail);
            tail = &(*tail)->next;
        }
        return v;
    }

    // A polygon of the object over the given vertices, appended to its
    // polygon list, with its plane computed.
    static ZIZpoly* AddPoly(ZIZobject* object, const std::vector<ZIZvertex*>& v) {
        ZIZpoly* poly = _ZIZpoly_alloc(object);
        SetRing(poly, v);
        (void)_ZIZpoly_computeplane(poly);
        ZIZpoly** tail = &object->polys;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = poly;
        object->polycount++;
        return poly;
    }

    // An object holding one polygon over new vertices at the points.
    ZIZobject* ObjectWith(const std::vector<Point>& points, ZIZpoly** poly) {
        ZIZobject* object = NewObject();
        *poly = AddPoly(object, AddVertices(object, points));
        return object;
    }

    // The hand-built cube of the object tests (half size 1 about the
    // origin), freed at the end of the test.
    ZIZobject* Cube() {
        ZIZobject* object = cube::Make();
        objects_.push_back(object);
        return object;
    }

    static std::vector<ZIZvertex*> RingOf(const ZIZpoly* poly) {
        std::vector<ZIZvertex*> v;
        for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
            v.push_back(static_cast<ZIZvertex*>(node->data));
        return v;
    }

    std::vector<ZIZobject*> objects_;
    std::vector<ZIZpoly*> loose_polys_;
    std::vector<ZIZvertex*> loose_vertices_;
};

int ListLength(const ZIZpoly* poly) {
    int n = 0;
    for (; poly != nullptr; poly = poly->next)
        n++;
    return n;
}

// ---- Plane, extent, convexity ---------------------------------------------

const std::vector<Point> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Point> kLHexagon = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                      {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

TEST_F(PolyTest, SquarePlaneAndExtent) {
    ZIZpoly* poly = Loose(kSquare);
    EXPECT_TRUE(_ZIZpoly_computeplane(poly));
    ExpectVec(poly->normal, 0, 0, 1);
    ExpectVec(poly->refnormal, 0, 0, 1);
    ExpectVec(poly->centroid, 0.5f, 0.5f, 0);
    ExpectVec(poly->refcentroid, 0.5f, 0.5f, 0);
    EXPECT_NEAR(poly->plane, 0.0f, kEps);
    EXPECT_NEAR(poly->radius, std::sqrt(0.5f), kEps);
    EXPECT_TRUE(poly->flags & ZIZ_POLY_CONVEX);

    float size[3];
    EXPECT_EQ(_ZIZpoly_computeextent(poly, size), 4);
    ExpectVec(size, 1, 1, 0);
}

TEST_F(PolyTest, PlaneNormalPlanarityAndConvexity) {
    struct Case {
        const char* id;
        std::vector<Point> ring;
        bool planar;
        bool convex;
        float normal[3];
    };
    const Case cases[] = {
        {"square", kSquare, true, true, {0, 0, 1}},
        {"square clockwise faces down",
         {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
         true,
         true,
         {0, 0, -1}},
        // Every corner lies about 0.003 from the fitted plane: still flat.
        {"corner lifted 0.012",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.012f}, {0, 1, 0}},
         true,
         true,
         {-0.006f, -0.006f, 0.99996f}},
        {"L hexagon", kLHexagon, true, false, {0, 0, 1}},
        {"L hexagon reversed",
         {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}},
         true,
         false,
         {0, 0, -1}},
        // The first corner examined is the reflex one, so the reference
        // corner points the wrong way; the normal must still follow the ring.
        {"chevron starting at its notch",
         {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {2, 3, 0}},
         true,
         false,
         {0, 0, 1}},
        {"collinear corner in a convex outline",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
         true,
         true,
         {0, 0, 1}},
        {"all corners collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true, true, {1, 0, 0}},
        {"all corners coincident",
         {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}},
         true,
         true,
         {1, 0, 0}},
        {"triangle in the x-z plane", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, true, true, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* poly = Loose(c.ring);
        EXPECT_EQ(_ZIZpoly_computeplane(poly), c.planar);
        EXPECT_EQ((poly->flags & ZIZ_POLY_CONVEX) != 0, c.convex);
        ExpectVec(poly->normal, c.normal[0], c.normal[1], c.normal[2], 1e-4f);
        EXPECT_NEAR(poly->plane,
                    poly->normal[0] * poly->centroid[0] + poly->normal[1] * poly->centroid[1] +
                        poly->normal[2] * poly->centroid[2],
                    kEps);
    }
}

// Lifted far enough the square is no longer flat, yet its plane is stored.
TEST_F(PolyTest, NonPlanarPolygonKeepsItsComputedPlane) {
    ZIZpoly* poly = Loose({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.02f}, {0, 1, 0}});
    EXPECT_FALSE(_ZIZpoly_computeplane(poly));
    const float length =
        std::sqrt(poly->normal[0] * poly->normal[0] + poly->normal[1] * poly->normal[1] +
                  poly->normal[2] * poly->normal[2]);
    EXPECT_NEAR(length, 1.0f, kEps);
    EXPECT_GT(poly->normal[2], 0.99f);
    EXPECT_NEAR(poly->plane,
                poly->normal[2] * poly->centroid[2] + poly->normal[0] * 0.5f +
                    poly->normal[1] * 0.5f,
                kEps);
}

TEST_F(PolyTest, FixedNormalIsKeptAndSkipsTheTests) {
    ZIZpoly* poly = Loose({{0, 0, 0}, {1, 0, 0}, {1, 1, 5}, {0, 1, 0}});
    poly->flags |= ZIZ_POLY_FIXEDNORMAL;
    poly->flags &= ~ZIZ_POLY_CONVEX;
    poly->normal[0] = 0;
    poly->normal[1] = 1;
    poly->normal[2] = 0;
    EXPECT_TRUE(_ZIZpoly_computeplane(poly));
    ExpectVec(poly->normal, 0, 1, 0);
    ExpectVec(poly->refnormal, 0, 1, 0);
    EXPECT_FALSE(poly->flags & ZIZ_POLY_CONVEX);
    EXPECT_NEAR(poly->plane, poly->centroid[1], kEps);
}

TEST_F(PolyTest, ComputePlaneTurnsAwayAnEmptyRing) {
    ZIZpoly* poly = Loose({});
    EXPECT_FALSE(_ZIZpoly_computeplane(poly));
    EXPECT_EQ(_ZIZpoly_computeextent(poly, nullptr), 0);
    EXPECT_FALSE(_ZIZpoly_computeplane(nullptr));
}

TEST_F(PolyTest, ConvexityAgainstTheStoredNormal) {
    struct Case {
        const char* id;
        std::vector<Point> ring;
        float normal[3];
        bool convex;
    };
    const Case cases[] = {
        {"square", kSquare, {0, 0, 1}, true},
        {"square against the opposite normal", kSquare, {0, 0, -1}, false},
        {"triangle, whatever the normal", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, -1}, true},
        {"L hexagon", kLHexagon, {0, 0, 1}, false},
        {"collinear corner",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
         {0, 0, 1},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* poly = Loose(c.ring);
        for (int a = 0; a < 3; a++)
            poly->normal[a] = c.normal[a];
        poly->flags = c.convex ? 0 : ZIZ_POLY_CONVEX; // the test must change it
        EXPECT_EQ(_ZIZpoly_testconvex(poly), c.convex);
        EXPECT_EQ((poly->flags & ZIZ_POLY_CONVEX) != 0, c.convex);
    }
}

// ---- Facing on a closed solid ---------------------------------------------

TEST_F(PolyTest, CubeFacesPointOutward) {
    ZIZobject* object = Cube();
    int i = 0;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next, i++) {
        SCOPED_TRACE(cube::kFaces[i].id);
        const float* o = cube::kFaces[i].outward;
        ExpectVec(poly->normal, o[0], o[1], o[2]);
        ExpectVec(poly->centroid, o[0], o[1], o[2]);
        EXPECT_NEAR(poly->plane, 1.0f, kEps); // one unit out from the centre
        EXPECT_TRUE(poly->flags & ZIZ_POLY_CONVEX);
    }
    EXPECT_EQ(i, 6);
}

// The getters carry the current pose: after a turn and a move the faces
// still point away from the cube's (moved) centre, and the stored values
// stay in the geometry frame.
TEST_F(PolyTest, CubeWorldNormalsAndCentresFollowThePose) {
    ZIZobject* object = Cube();
    // Half a turn about z, then moved to (10, 0, 0): stored (x, y, z) goes
    // to (10 - x, -y, z).
    const float half_turn_z[4] = {0, 0, -1, 0};
    for (int a = 0; a < 4; a++)
        object->pose.orientation[a] = half_turn_z[a];
    object->pose.position[0] = 10.0f;
    int i = 0;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next, i++) {
        SCOPED_TRACE(cube::kFaces[i].id);
        const float* o = cube::kFaces[i].outward;
        float normal[3], centre[3];
        ZIZpoly_getnormal(poly, normal);
        ZIZpoly_getcenter(poly, centre);
        ExpectVec(normal, -o[0], -o[1], o[2]);
        ExpectVec(centre, 10.0f - o[0], -o[1], o[2]);
        ExpectVec(poly->normal, o[0], o[1], o[2]);
    }
}

TEST_F(PolyTest, WorldNormalOfATurnedObject) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, &poly);
    ExpectVec(poly->normal, 1, 0, 0);
    const float quarter_z[4] = {0, 0, -0.7071068f, 0.7071068f};
    for (int a = 0; a < 4; a++)
        object->pose.orientation[a] = quarter_z[a];
    float out[3];
    ZIZpoly_getnormal(poly, out);
    ExpectVec(out, 0, 1, 0);
    ExpectVec(poly->normal, 1, 0, 0);
}

// With a handle set the object is drawn about its handle origin, from its
// geometry position less the stored handle offset; the getters must put the
// polygon where it is drawn. The state below is that of an object turned a
// quarter about z and then given the handle offset (1, 0, 0).
TEST_F(PolyTest, WorldCentreWithAHandleMatchesTheDrawingTransform) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith(kSquare, &poly);
    const float quarter_z[4] = {0, 0, -0.7071068f, 0.7071068f};
    const float handle_origin[3] = {3, 0, 0};
    const float handle_point[3] = {3, 1, 0};
    const float stored_offset[3] = {0, 1, 0};
    object->handleset = 1;
    for (int a = 0; a < 4; a++)
        object->pose.orientation[a] = quarter_z[a];
    for (int a = 0; a < 3; a++) {
        object->handleorigin[a] = handle_origin[a];
        object->pose.position[a] = handle_point[a];
        object->storedhandleoffset[a] = stored_offset[a];
        object->geometrypose.position[a] = stored_offset[a];
    }
    float out[3];
    ZIZpoly_getcenter(poly, out);
    // handle origin + quarter turn of (centroid - (0, 0, 0))
    ExpectVec(out, 2.5f, 0.5f, 0.0f);
}

// With a handle set, a current pose equal to the geometry pose in all seven
// values is still displaced when drawn (by the handle origin less the
// geometry position less the stored handle offset): the getters must not
// take it for "not moved". Here the displacement is (3, 0, 0).
TEST_F(PolyTest, WithAHandleEqualPosesStillDisplace) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith(kSquare, &poly);
    const float quarter_z[4] = {0, 0, -0.7071068f, 0.7071068f};
    object->handleset = 1;
    for (int a = 0; a < 4; a++) {
        object->pose.orientation[a] = quarter_z[a];
        object->geometrypose.orientation[a] = quarter_z[a];
    }
    const float point[3] = {0, 1, 0};
    for (int a = 0; a < 3; a++) {
        object->pose.position[a] = point[a];
        object->geometrypose.position[a] = point[a];
        object->storedhandleoffset[a] = point[a];
    }
    object->handleorigin[0] = 3;
    float out[3];
    ZIZpoly_getcenter(poly, out);
    ExpectVec(out, 3.5f, 0.5f, 0.0f);
    ZIZpoly_getnormal(poly, out);
    ExpectVec(out, 0, 0, 1);
    ZIZvertex_getposition(ZIZpoly_getvertex(poly, 1), out);
    ExpectVec(out, 4, 0, 0);

    // Without the handle the same poses mean "not moved".
    object->handleset = 0;
    ZIZpoly_getcenter(poly, out);
    ExpectVec(out, 0.5f, 0.5f, 0.0f);
    ZIZvertex_getposition(ZIZpoly_getvertex(poly, 1), out);
    ExpectVec(out, 1, 0, 0);
}

TEST_F(PolyTest, StaticPolygonAnswersStoredValues) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith(kSquare, &poly);
    poly->flags &= ~ZIZ_POLY_INOBJECT;
    object->pose.position[0] = 100.0f;
    float out[3];
    ZIZpoly_getcenter(poly, out);
    ExpectVec(out, 0.5f, 0.5f, 0);
    EXPECT_EQ(ZIZpoly_getobject(poly), nullptr);
    (void)ZIZpoly_getvertex(poly, 0);
    EXPECT_EQ(_ZIZpoly_currentobject(), nullptr);
}

// ---- Access -----------------------------------------------------------------

TEST_F(PolyTest, GetVertexAndTheCurrentObject) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, &poly);
    ZIZobject* other = NewObject();
    const std::vector<ZIZvertex*> ring = RingOf(poly);

    struct Case {
        const char* id;
        s16 n;
        int expect_index; // -1: null
        bool sets_current;
    };
    const Case cases[] = {
        {"first", 0, 0, true},
        {"last", 2, 2, true},
        {"negative leaves the current object", -1, -1, false},
        {"past the end still sets it", 99, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZpoly_setcurrentobject(other);
        ZIZvertex* got = ZIZpoly_getvertex(poly, c.n);
        EXPECT_EQ(got, c.expect_index < 0 ? nullptr : ring[c.expect_index]);
        EXPECT_EQ(_ZIZpoly_currentobject(), c.sets_current ? object : other);
    }
    _ZIZpoly_setcurrentobject(other);
    EXPECT_EQ(ZIZpoly_getvertex(nullptr, 0), nullptr);
    EXPECT_EQ(_ZIZpoly_currentobject(), other);
}

TEST_F(PolyTest, NullPolygonGivesNeutralResults) {
    float out[3] = {5, 5, 5};
    ZIZpoly_getnormal(nullptr, out);
    ExpectVec(out, 0, 0, 0);
    out[0] = 5;
    ZIZpoly_getcenter(nullptr, out);
    ExpectVec(out, 0, 0, 0);
    EXPECT_EQ(ZIZpoly_getid(nullptr), -1);
    EXPECT_EQ(ZIZpoly_numvertices(nullptr), -1);
    EXPECT_EQ(ZIZpoly_getcolor12(nullptr), -1);
    EXPECT_EQ(ZIZpoly_getcolor(nullptr), 0u);
    EXPECT_EQ(ZIZpoly_getobject(nullptr), nullptr);
    EXPECT_EQ(ZIZpoly_next(nullptr), nullptr);
    EXPECT_FALSE(ZIZpoly_getbothsides(nullptr));
    EXPECT_FALSE(ZIZpoly_delete(nullptr));
    u8 r = 1;
    ZIZpoly_getrgb(nullptr, &r, &r, &r);
    EXPECT_EQ(r, 1);
    ZIZpoly_setrgb(nullptr, 1, 2, 3);
    ZIZpoly_setcolor12(nullptr, 0xF80);
    ZIZpoly_setbothsides(nullptr, true);
    ZIZpoly_setid(nullptr, 4);
    ZIZpoly_triangulate(nullptr);
}

TEST_F(PolyTest, NewPolygonDefaults) {
    ZIZpoly* poly = Loose({});
    EXPECT_EQ(poly->flags, ZIZ_POLY_INOBJECT);
    EXPECT_EQ(poly->flagbyte, 0xFF);
    EXPECT_EQ(ZIZpoly_getcolor(poly), 0xFFFFFFu);
    EXPECT_EQ(poly->id, 0);
    EXPECT_EQ(poly->vertexcount, 0);
    EXPECT_EQ(poly->texture, nullptr);
    EXPECT_EQ(ZIZpoly_numvertices(poly), 0);
}

// ---- Colours and sides --------------------------------------------------------

TEST_F(PolyTest, ColourConversions) {
    struct Case {
        const char* id;
        int how; // 0 setcolor12, 1 setcolor, 2 setrgb
        u32 value;
        u8 r, g, b;
        s16 colour12;
        u32 colour24;
    };
    const Case cases[] = {
        {"12-bit orange", 0, 0x0F80, 255, 136, 0, 0xF80, 0xFF8800},
        {"12-bit bits above 12 ignored", 0, 0x7F80, 255, 136, 0, 0xF80, 0xFF8800},
        {"12-bit white", 0, 0x0FFF, 255, 255, 255, 0xFFF, 0xFFFFFF},
        {"12-bit black", 0, 0x0000, 0, 0, 0, 0x000, 0x000000},
        {"12-bit each nibble", 0, 0x0123, 17, 34, 51, 0x123, 0x112233},
        {"24-bit", 1, 0x12AB7F, 0x12, 0xAB, 0x7F, 0x1A7, 0x12AB7F},
        {"24-bit top byte ignored", 1, 0xEE0000FF, 0, 0, 255, 0x00F, 0x0000FF},
        {"bytes", 2, 0, 200, 100, 15, 0xC60, 0xC8640F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* poly = Loose({});
        if (c.how == 0)
            ZIZpoly_setcolor12(poly, static_cast<s16>(c.value));
        else if (c.how == 1)
            ZIZpoly_setcolor(poly, c.value);
        else
            ZIZpoly_setrgb(poly, c.r, c.g, c.b);
        u8 r = 0, g = 0, b = 0;
        ZIZpoly_getrgb(poly, &r, &g, &b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(ZIZpoly_getcolor12(poly), c.colour12);
        EXPECT_EQ(ZIZpoly_getcolor(poly), c.colour24);
    }
}

int g_hook_calls = 0;
u8 g_red_seen_by_hook = 0;
void CountingHook(ZIZobject* object) {
    g_hook_calls++;
    g_red_seen_by_hook = object->polys != nullptr ? object->polys->red : 0;
}
void SomeDraw(ZIZobject*) {}

// Every single-polygon setter is refused while the owner is display-listed
// and tells the owner's hook before it changes anything.
TEST_F(PolyTest, SettersRespectTheDrawFunctionAndCallTheHookFirst) {
    struct Case {
        const char* id;
        void (*set)(ZIZpoly*);
        bool (*changed)(const ZIZpoly*);
    };
    const Case cases[] = {
        {"setrgb", [](ZIZpoly* p) { ZIZpoly_setrgb(p, 1, 2, 3); },
         [](const ZIZpoly* p) { return p->red == 1; }},
        {"setcolor", [](ZIZpoly* p) { ZIZpoly_setcolor(p, 0x010203); },
         [](const ZIZpoly* p) { return p->red == 1; }},
        {"setcolor12", [](ZIZpoly* p) { ZIZpoly_setcolor12(p, 0x123); },
         [](const ZIZpoly* p) { return p->red == 17; }},
        {"setbothsides", [](ZIZpoly* p) { ZIZpoly_setbothsides(p, true); },
         [](const ZIZpoly* p) { return (p->flags & ZIZ_POLY_TWOSIDED) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* poly = nullptr;
        ZIZobject* object = ObjectWith(kSquare, &poly);
        object->changehook = CountingHook;
        object->draw = SomeDraw;
        g_hook_calls = 0;
        c.set(poly);
        EXPECT_FALSE(c.changed(poly));
        EXPECT_EQ(g_hook_calls, 0);

        object->draw = nullptr;
        c.set(poly);
        EXPECT_TRUE(c.changed(poly));
        EXPECT_EQ(g_hook_calls, 1);
        EXPECT_EQ(g_red_seen_by_hook, 0xFF); // the hook ran before the store
    }
}

TEST_F(PolyTest, OneSidedDropsAFixedNormal) {
    ZIZpoly* poly = Loose({});
    ZIZpoly_setbothsides(poly, true);
    poly->flags |= ZIZ_POLY_FIXEDNORMAL;
    EXPECT_TRUE(ZIZpoly_getbothsides(poly));
    ZIZpoly_setbothsides(poly, false);
    EXPECT_FALSE(ZIZpoly_getbothsides(poly));
    EXPECT_FALSE(poly->flags & ZIZ_POLY_FIXEDNORMAL);
    poly->flags |= ZIZ_POLY_FIXEDNORMAL;
    ZIZpoly_setbothsides(poly, true);
    EXPECT_TRUE(poly->flags & ZIZ_POLY_FIXEDNORMAL);
}

// ---- Deletion ---------------------------------------------------------------------

TEST_F(PolyTest, DeletingTheLastPolygonIsRefused) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith(kSquare, &poly);
    report_capture_stdout();
    EXPECT_FALSE(ZIZpoly_delete(poly));
    const std::string out = report_captured_stdout();
    EXPECT_EQ(out, "ZIZ Warning: Can't delete the last polygon in an object.\n");
    EXPECT_EQ(object->polys, poly);
    EXPECT_EQ(object->polycount, 1);
}

TEST_F(PolyTest, DeletingOneOfSeveralUnlinksAndCounts) {
    struct Case {
        const char* id;
        int which; // index of the polygon deleted among three
    };
    const Case cases[] = {{"first", 0}, {"middle", 1}, {"last", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = NewObject();
        std::vector<ZIZvertex*> v = AddVertices(object, kSquare);
        ZIZpoly* polys[3];
        for (ZIZpoly*& p : polys)
            p = AddPoly(object, v);
        object->changehook = CountingHook;
        g_hook_calls = 0;
        EXPECT_TRUE(ZIZpoly_delete(polys[c.which]));
        EXPECT_EQ(g_hook_calls, 1);
        EXPECT_EQ(object->polycount, 2);
        EXPECT_EQ(ListLength(object->polys), 2);
        for (ZIZpoly* p = object->polys; p != nullptr; p = p->next)
            EXPECT_NE(p, polys[c.which]);
    }
}

TEST_F(PolyTest, DeleteIsRefusedWhileDisplayListed) {
    ZIZobject* object = NewObject();
    std::vector<ZIZvertex*> v = AddVertices(object, kSquare);
    ZIZpoly* a = AddPoly(object, v);
    AddPoly(object, v);
    object->draw = SomeDraw;
    EXPECT_FALSE(ZIZpoly_delete(a));
    EXPECT_EQ(object->polycount, 2);
    object->draw = nullptr;
}

// A convex piece lives in the owner's convex-piece record; deleting it must
// take it off that list, or freeing the object frees it a second time.
TEST_F(PolyTest, DeletingAConvexPieceTakesItOffThePieceList) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith(kSquare, &poly);
    object->convex = ZIZlist_new3();
    std::vector<ZIZvertex*> pv;
    ZIZvertex** tail = &object->convex->vertices;
    for (const Point& p : kSquare) {
        const float at[3] = {p.x, p.y, p.z};
        *tail = ZIZvertex_new(at);
        pv.push_back(*tail);
        tail = &(*tail)->next;
    }
    ZIZpoly* pieces[2];
    for (ZIZpoly*& piece : pieces) {
        piece = _ZIZpoly_alloc(object);
        SetRing(piece, pv);
        piece->next = object->convex->polys;
        object->convex->polys = piece;
    }
    EXPECT_TRUE(ZIZpoly_delete(pieces[0]));
    EXPECT_EQ(object->convex->polys, pieces[1]);
    EXPECT_EQ(pieces[1]->next, nullptr);
    EXPECT_EQ(object->polycount, 1);
    EXPECT_EQ(object->polys, poly);
    // TearDown frees the object with its pieces: pieces[0] must not be
    // among them (the sanitizer build sees a second free).
}

TEST_F(PolyTest, DeletingAnUnlinkedPolygonFreesItOnce) {
    ZIZpoly* poly = nullptr;
    ZIZobject* object = ObjectWith(kSquare, &poly);
    ZIZpoly* stray = _ZIZpoly_alloc(object);
    EXPECT_TRUE(ZIZpoly_delete(stray));
    EXPECT_EQ(object->polycount, 1);
    EXPECT_EQ(object->polys, poly);
}

// ---- Triangulation ------------------------------------------------------------------

TEST_F(PolyTest, TriangulatedPentagonBecomesAFanThatKeepsItsFacing) {
    ZIZobject* object = NewObject();
    std::vector<ZIZvertex*> v =
        AddVertices(object, {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}});
    std::vector<ZIZvertex*> other = AddVertices(object, kSquare);
    ZIZpoly* keep = AddPoly(object, other);
    ZIZpoly* pentagon = AddPoly(object, v);
    ZIZpoly_setrgb(pentagon, 10, 20, 30);
    pentagon->flagbyte = 7;
    pentagon->vertexdata = ZIZ_PVD_NORMALS;
    ExpectVec(pentagon->normal, 0, 0, 1);

    ZIZpoly_triangulate(pentagon);

    EXPECT_EQ(object->polycount, 4);
    ASSERT_EQ(ListLength(object->polys), 4);
    // The last triangle made comes first; the pentagon is gone.
    const int expected[3][3] = {{0, 3, 4}, {0, 2, 3}, {0, 1, 2}};
    ZIZpoly* t = object->polys;
    for (const auto& corners : expected) {
        SCOPED_TRACE(corners[1]);
        std::vector<ZIZvertex*> ring = RingOf(t);
        ASSERT_EQ(ring.size(), 3u);
        EXPECT_EQ(t->vertexcount, 3);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(ring[k], v[corners[k]]);
        ExpectVec(t->normal, 0, 0, 1);
        EXPECT_EQ(ZIZpoly_getcolor(t), 0x0A141Eu);
        EXPECT_EQ(t->flagbyte, 7);
        EXPECT_EQ(t->vertexdata, ZIZ_PVD_NORMALS);
        EXPECT_EQ(t->flags & (ZIZ_POLY_ENGINEMADE | ZIZ_POLY_INOBJECT),
                  ZIZ_POLY_ENGINEMADE | ZIZ_POLY_INOBJECT);
        EXPECT_EQ(t->owner, object);
        t = t->next;
    }
    EXPECT_EQ(t, keep);
    EXPECT_EQ(t->next, nullptr);
}

TEST_F(PolyTest, TriangulatedCubeFacesStillPointOutward) {
    ZIZobject* object = Cube();
    std::vector<ZIZpoly*> faces;
    for (ZIZpoly* p = object->polys; p != nullptr; p = p->next)
        faces.push_back(p);
    for (ZIZpoly* face : faces)
        ZIZpoly_triangulate(face);
    EXPECT_EQ(object->polycount, 12);
    EXPECT_EQ(ListLength(object->polys), 12);
    for (ZIZpoly* t = object->polys; t != nullptr; t = t->next) {
        // The centroid of a triangle of a face lies on that face: its
        // outward normal points from the origin toward it.
        float away = 0.0f;
        for (int a = 0; a < 3; a++)
            away += t->normal[a] * t->centroid[a];
        EXPECT_NEAR(away, 1.0f, kEps);
    }
}

// An unresolved texture has no coordinates to share out: each triangle
// keeps the name so that it is resolved with the rest of the object.
TEST_F(PolyTest, TrianglesKeepAnUnresolvedTextureName) {
    ZIZobject* object = NewObject();
    std::vector<ZIZvertex*> v = AddVertices(object, kSquare);
    AddPoly(object, v);
    ZIZpoly* square = AddPoly(object, v);
    square->texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    square->texture->scale = 1.0f;
    const char name[] = "S_brick.tga";
    square->texture->name = static_cast<char*>(_ZIZmem_alloc(sizeof name));
    std::memcpy(square->texture->name, name, sizeof name);

    ZIZpoly_triangulate(square);
    ASSERT_EQ(object->polycount, 3);
    ZIZpoly* triangles[2] = {object->polys, object->polys->next};
    for (ZIZpoly* t : triangles) {
        ASSERT_NE(t->texture, nullptr);
        EXPECT_STREQ(t->texture->name, name);
        EXPECT_FALSE(t->texture->resolved);
    }
}

TEST_F(PolyTest, TriangulateIsRefusedWhileDisplayListed) {
    ZIZobject* object = NewObject();
    std::vector<ZIZvertex*> v = AddVertices(object, kSquare);
    AddPoly(object, v);
    ZIZpoly* square = AddPoly(object, v);
    object->draw = SomeDraw;
    ZIZpoly_triangulate(square);
    object->draw = nullptr;
    EXPECT_EQ(object->polycount, 2);
    EXPECT_EQ(object->polys->next, square);
}

// ---- Copies and sorting ---------------------------------------------------------------

TEST_F(PolyTest, CopyListMapsRingsOntoTheNewVertices) {
    ZIZobject* source = NewObject();
    std::vector<ZIZvertex*> v = AddVertices(source, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ZIZpoly* a = AddPoly(source, {v[0], v[1], v[2]});
    ZIZpoly* b = AddPoly(source, {v[0], v[2], v[3]});
    ZIZpoly_setcolor(b, 0x123456);
    b->id = 9;
    b->flags |= ZIZ_POLY_TWOSIDED;

    ZIZobject* target = NewObject();
    target->vertices = _ZIZvertex_copylist(source->vertices);
    std::vector<ZIZvertex*> nv;
    for (ZIZvertex* x = target->vertices; x != nullptr; x = x->next)
        nv.push_back(x);

    struct Case {
        const char* id;
        bool single;
        int copies;
    };
    const Case cases[] = {{"whole list", false, 2}, {"single", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* copy =
            _ZIZpoly_copylist(a, source->vertices, target->vertices, target, c.single, true);
        ASSERT_EQ(ListLength(copy), c.copies);
        ZIZpoly* sources[2] = {a, b};
        const int rings[2][3] = {{0, 1, 2}, {0, 2, 3}};
        int i = 0;
        for (ZIZpoly* p = copy; p != nullptr; p = p->next, i++) {
            EXPECT_EQ(p->owner, target);
            EXPECT_EQ(p->flags, sources[i]->flags);
            EXPECT_EQ(p->id, sources[i]->id);
            EXPECT_EQ(ZIZpoly_getcolor(p), ZIZpoly_getcolor(sources[i]));
            EXPECT_EQ(p->plane, sources[i]->plane);
            EXPECT_EQ(p->vertexcount, 3);
            std::vector<ZIZvertex*> ring = RingOf(p);
            ASSERT_EQ(ring.size(), 3u);
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(ring[k], nv[rings[i][k]]);
        }
        while (copy != nullptr) {
            ZIZpoly* next = copy->next;
            _ZIZpoly_free(copy);
            copy = next;
        }
    }

    // Without an old list the copy shares the source's vertices.
    ZIZpoly* shared = _ZIZpoly_copylist(a, nullptr, nullptr, target, true, false);
    EXPECT_EQ(RingOf(shared), RingOf(a));
    _ZIZpoly_free(shared);
    EXPECT_EQ(_ZIZpoly_copylist(nullptr, nullptr, nullptr, target, false, false), nullptr);
}

TEST_F(PolyTest, PlaneComparatorSortsDescendingByWholeUnits) {
    ZIZpoly* p[3] = {Loose({}), Loose({}), Loose({})};
    struct Case {
        const char* id;
        float a, b;
        int result;
    };
    const Case cases[] = {
        {"half a unit apart are equal", 5.0f, 4.5f, 0},
        {"larger first", 4.5f, 3.2f, -1},
        {"smaller after", 3.2f, 5.0f, 1},
        {"truncated toward zero", 0.0f, -2.9f, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const _ZIZpolyplane a = {p[0], c.a};
        const _ZIZpolyplane b = {p[1], c.b};
        EXPECT_EQ(_ZIZpoly_cmpplane(&a, &b), c.result);
    }

    _ZIZpolyplane items[3] = {{p[0], 3.2f}, {p[1], 7.0f}, {p[2], 4.5f}};
    _ZIZquicksort(items, 3, sizeof items[0], _ZIZpoly_cmpplane);
    EXPECT_EQ(items[0].poly, p[1]);
    EXPECT_EQ(items[1].poly, p[2]);
    EXPECT_EQ(items[2].poly, p[0]);
}

} // namespace

namespace {

// ---- Polygons and the universe's lists ---------------------------------------------
//
// These need the one universe, which opens the display.

class PolyUniverseTest : public PolyTest {
  protected:
    void SetUp() override {
        PolyTest::SetUp();
        // A box answered at once: a display that cannot be opened ends the
        // program instead of leaving it waiting on a box.
        w32_msgbox_respond(nullptr, 0);
        report_capture_stdout(); // the universe's banner
        ZIZuniverse_new(0, 0);
        (void)report_captured_stdout();
        w32_msgbox_stop();
        universe_ = _ZIZuniverse_get();
        ASSERT_NE(universe_, nullptr) << "these tests need the universe";
    }
    void TearDown() override {
        PolyTest::TearDown();
        if (universe_ != nullptr) ZIZuniverse_delete();
    }

    // Hangs a new portal record on the polygon, on the universe's and the
    // owner's portal lists, as a model reader leaves it.
    ZIZportal* PortalOn(ZIZpoly* poly) {
        ZIZportal* portal = static_cast<ZIZportal*>(_ZIZmem_calloc(1, sizeof(ZIZportal)));
        portal->polygon = poly;
        portal->name = static_cast<char*>(_ZIZmem_calloc(1, 8));
        portal->active = 1;
        portal->next = universe_->portals;
        universe_->portals = portal;
        poly->owner->portals = _ZIZlist_newnode(poly->owner->portals, portal);
        return portal;
    }

    ZIZuniverse* universe_ = nullptr;
};

// Deleting a doorway deletes its portal from both lists: no portal may keep
// a freed polygon, and freeing the object later must not meet the portal.
TEST_F(PolyUniverseTest, DeletingADoorwayDeletesItsPortal) {
    ZIZobject* object = NewObject();
    std::vector<ZIZvertex*> v = AddVertices(object, kSquare);
    ZIZpoly* keep = AddPoly(object, v);
    ZIZpoly* door = AddPoly(object, v);
    ZIZportal* other = PortalOn(keep);
    ZIZportal* portal = PortalOn(door);
    ASSERT_EQ(_ZIZportal_find(door), portal);
    ASSERT_EQ(_ZIZportal_find(keep), other);

    EXPECT_TRUE(ZIZpoly_delete(door));
    EXPECT_EQ(universe_->portals, other);
    EXPECT_EQ(other->next, nullptr);
    ASSERT_NE(object->portals, nullptr);
    EXPECT_EQ(object->portals->data, other);
    EXPECT_EQ(object->portals->next, nullptr);
    EXPECT_EQ(_ZIZportal_find(keep), other);
    EXPECT_EQ(_ZIZportal_find(nullptr), nullptr);

    // The remaining portal is the test's to release.
    universe_->portals = nullptr;
    _ZIZlist_free(object->portals);
    object->portals = nullptr;
    ZIZfree(other->name);
    ZIZfree(other);
}

// The doorway of a portal is deleted wherever it stands: as a convex piece
// or in no list at all. Its portal goes either way.
TEST_F(PolyUniverseTest, DeletingAnUnlistedDoorwayDeletesItsPortal) {
    for (bool piece : {true, false}) {
        SCOPED_TRACE(piece ? "a convex piece" : "in no list");
        ZIZobject* object = NewObject();
        std::vector<ZIZvertex*> v = AddVertices(object, kSquare);
        ZIZpoly* keep = AddPoly(object, v);
        ZIZpoly* door = _ZIZpoly_alloc(object);
        SetRing(door, v);
        if (piece) {
            object->convex = ZIZlist_new3();
            object->convex->polys = door;
        }
        PortalOn(door);
        EXPECT_TRUE(ZIZpoly_delete(door));
        EXPECT_EQ(universe_->portals, nullptr);
        EXPECT_EQ(object->portals, nullptr);
        EXPECT_EQ(object->polys, keep);
        EXPECT_EQ(object->polycount, 1);
        if (piece) {
            EXPECT_EQ(object->convex->polys, nullptr);
        }
    }
}

// Static polygons belong to the static-scenery object, whose list is also
// the universe's static list; the last static polygon may go.
TEST_F(PolyUniverseTest, DeletingStaticPolygonsKeepsTheStaticList) {
    ZIZobject* scenery = NewObject();
    std::vector<ZIZvertex*> v = AddVertices(scenery, kSquare);
    ZIZpoly* first = AddPoly(scenery, v);
    ZIZpoly* second = AddPoly(scenery, v);
    first->flags &= ~ZIZ_POLY_INOBJECT;
    second->flags &= ~ZIZ_POLY_INOBJECT;
    universe_->staticpolys = scenery->polys;
    universe_->staticpolycount = 2;

    EXPECT_TRUE(ZIZpoly_delete(first));
    EXPECT_EQ(universe_->staticpolys, second);
    EXPECT_EQ(universe_->staticpolycount, 1);
    EXPECT_TRUE(ZIZpoly_delete(second));
    EXPECT_EQ(universe_->staticpolys, nullptr);
    EXPECT_EQ(universe_->staticpolycount, 0);
    EXPECT_EQ(scenery->polycount, 0);
}

TEST_F(PolyUniverseTest, EditsClearTheViewUnchangedFlag) {
    ZIZpoly* poly = nullptr;
    ObjectWith(kSquare, &poly);
    struct Case {
        const char* id;
        void (*edit)(ZIZpoly*);
    };
    const Case cases[] = {
        {"setrgb", [](ZIZpoly* p) { ZIZpoly_setrgb(p, 1, 2, 3); }},
        {"setcolor12", [](ZIZpoly* p) { ZIZpoly_setcolor12(p, 0x123); }},
        {"setbothsides", [](ZIZpoly* p) { ZIZpoly_setbothsides(p, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        universe_->viewunchanged = 1;
        c.edit(poly);
        EXPECT_EQ(universe_->viewunchanged, 0);
    }
}

} // namespace
