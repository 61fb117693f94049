// Polygon geometry: removal of coincident and collinear ring references (with
// their texture entries), the ray parameter, plane classes, containment, and
// polygon-against-polygon intersection with the object and static queries
// built on it, for polygons standing still and carried by their objects.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/universe.h"
#include "render/renderapi.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

typedef std::array<float, 3> Pt;
typedef std::vector<Pt> Ring;

std::string Str(const Ring& ring) {
    std::string out;
    char text[64];
    for (const Pt& p : ring) {
        std::snprintf(text, sizeof text, "(%g,%g,%g)", p[0], p[1], p[2]);
        out += text;
    }
    return out;
}

Ring Points(const ZIZpoly* poly) {
    Ring ring;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const float* p = static_cast<const ZIZvertex*>(node->data)->position;
        ring.push_back({p[0], p[1], p[2]});
    }
    return ring;
}

// A square of side 2 centred on c, in the plane through c across the given
// axis (0: the y-z plane, 1: x-z, 2: x-y), counter-clockwise about +axis.
Ring Square(const Pt& c, int axis, float half = 1.0f) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const float du[4] = {-half, half, half, -half}, dv[4] = {-half, -half, half, half};
    Ring ring;
    for (int i = 0; i < 4; i++) {
        Pt p = c;
        p[u] += du[i];
        p[v] += dv[i];
        ring.push_back(p);
    }
    return ring;
}

class PolyGeomTest : public ::testing::Test {
  protected:
    // Polygons carry the renderer's texture records: its table stands
    // installed, as the layer above the core puts it in, so freeing a
    // polygon releases its texture.
    void SetUp() override {
        _ZIZpolygeom_reset();
        _ZIZrenderer_install(_ZIZrender_getapi());
    }
    void TearDown() override {
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        _ZIZpoly_reset();
        _ZIZpolygeom_reset();
    }

    // An object (in no list, standing at its geometry pose) holding one
    // polygon per ring, each over its own vertices, planes computed.
    ZIZobject* Object(const std::vector<Ring>& rings) {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        ZIZpoly** tail = &object->polys;
        for (const Ring& ring : rings) {
            ZIZpoly* poly = _ZIZpoly_alloc(object);
            for (int i = static_cast<int>(ring.size()) - 1; i >= 0; i--) {
                ZIZvertex* v = ZIZvertex_new(ring[i].data());
                v->next = object->vertices;
                object->vertices = v;
                poly->ring = _ZIZlist_newnode(poly->ring, v);
            }
            poly->vertexcount = static_cast<s16>(ring.size());
            (void)_ZIZpoly_computeplane(poly);
            *tail = poly;
            tail = &poly->next;
            object->polycount++;
        }
        // A bounding sphere about the origin that holds everything here.
        object->radius = 100.0f;
        return object;
    }

    ZIZpoly* Poly(const Ring& ring) { return Object({ring})->polys; }

    std::vector<ZIZobject*> objects_;
};

// A resolved texture whose entry i is i (u) and 10 + i (v).
void NumberedTexture(ZIZpoly* poly) {
    const int n = poly->vertexcount;
    ZIZpolytex* texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    // Not in the image cache: the test holds a reference of its own, so the
    // polygons' releases never bring it to 0 (the cache deletes only images
    // it holds, and takes any other for a corrupt chain).
    static ZIZbitmap image = [] {
        ZIZbitmap held{};
        held.refcount = 1;
        return held;
    }();
    texture->name = static_cast<char*>(_ZIZmem_calloc(1, 1));
    texture->image = &image;
    image.refcount++;
    texture->count = static_cast<s16>(n);
    texture->u = static_cast<float*>(_ZIZmem_alloc(n * sizeof(float)));
    texture->v = static_cast<float*>(_ZIZmem_alloc(n * sizeof(float)));
    for (int i = 0; i < n; i++) {
        texture->u[i] = static_cast<float>(i);
        texture->v[i] = static_cast<float>(10 + i);
    }
    texture->resolved = 1;
    poly->texture = texture;
}

std::vector<int> TextureEntries(const ZIZpoly* poly) {
    std::vector<int> out;
    for (int i = 0; i < poly->texture->count; i++) {
        EXPECT_EQ(poly->texture->v[i], poly->texture->u[i] + 10.0f);
        out.push_back(static_cast<int>(poly->texture->u[i]));
    }
    return out;
}

TEST_F(PolyGeomTest, RemoveCoincident) {
    const struct {
        const char* id;
        Ring ring;
        Ring left;
        std::vector<int> entries; // texture entries left, by original place
    } cases[] = {
        {"last repeats the first within 0.003",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.003f, -0.003f, 0.003f}},
         {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.003f, -0.003f, 0.003f}},
         {1, 2, 3, 4}},
        {"a repeat in the middle",
         {{0, 0, 0}, {1, 0, 0}, {1.001f, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {0, 1, 3, 4}},
        {"0.005 apart is not coincident",
         {{0, 0, 0}, {1, 0, 0}, {1.005f, 0, 0}, {1, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1.005f, 0, 0}, {1, 1, 0}},
         {0, 1, 2, 3}},
        {"a triangle with two coincident corners",
         {{0, 0, 0}, {1, 0, 0}, {1, 0.002f, 0}},
         {{0, 0, 0}, {1, 0, 0}},
         {0, 1}},
        {"every corner in one spot",
         {{2, 2, 2}, {2.001f, 2, 2}, {2, 2.001f, 2}, {2, 2, 2.001f}},
         {{2, 2, 2}},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* poly = Poly(c.ring);
        NumberedTexture(poly);
        const bool degenerate = _ZIZpoly_removecoincident(poly);
        EXPECT_EQ(Str(Points(poly)), Str(c.left));
        EXPECT_EQ(poly->vertexcount, static_cast<s16>(c.left.size()));
        EXPECT_EQ(degenerate, c.left.size() < 3);
        EXPECT_EQ(TextureEntries(poly), c.entries);
    }
}

TEST_F(PolyGeomTest, Fixup) {
    const struct {
        const char* id;
        Ring ring;
        Ring left;
        std::vector<int> entries;
    } cases[] = {
        {"a corner on a straight edge",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {0, 2, 3, 4}},
        {"the first corner on a straight edge",
         {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}},
         {{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}},
         {1, 2, 3, 4}},
        {"a square",
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* poly = Poly(c.ring);
        NumberedTexture(poly);
        // The stored normal decides, whatever the plane computation found.
        poly->normal[0] = poly->normal[1] = 0.0f;
        poly->normal[2] = 1.0f;
        _ZIZpoly_fixup(poly);
        EXPECT_EQ(Str(Points(poly)), Str(c.left));
        EXPECT_EQ(poly->vertexcount, static_cast<s16>(c.left.size()));
        EXPECT_EQ(TextureEntries(poly), c.entries);
        EXPECT_NEAR(poly->centroid[0], 1.0f, 1e-6f);
        EXPECT_NEAR(poly->centroid[1], 1.0f, 1e-6f);
    }
}

// Points all on one line: the walk stops once fewer than 3 references
// remain, so the ring is never emptied.
TEST_F(PolyGeomTest, FixupOfALineKeepsTwoReferences) {
    ZIZpoly* poly = Poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    _ZIZpoly_fixup(poly);
    EXPECT_EQ(poly->vertexcount, 2);
    EXPECT_EQ(Points(poly).size(), 2u);
}

TEST_F(PolyGeomTest, RayPlaneParameter) {
    ZIZpoly* poly = Poly(Square({0, 0, 0}, 2)); // z = 0, normal +z
    const struct {
        const char* id;
        Pt start, direction;
        float expected;
    } cases[] = {
        {"down onto the plane", {0, 0, 5}, {0, 0, -1}, 5.0f},
        {"slanting onto the plane", {1, 2, -4}, {1, 0, 2}, 2.0f},
        {"from a point on the plane", {3, 3, 0}, {0, 0, -1}, ZIZ_RAY_NONE},
        {"parallel to the plane", {0, 0, 5}, {1, 0, 0}, ZIZ_RAY_PARALLEL},
        {"plane behind the start", {0, 0, 5}, {0, 0, 1}, ZIZ_RAY_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FLOAT_EQ(_ZIZray_plane_param(poly, c.start.data(), c.direction.data()), c.expected);
    }
}

TEST_F(PolyGeomTest, Classify) {
    ZIZpoly* plane = Poly(Square({0, 0, 0}, 2, 5.0f));
    const struct {
        const char* id;
        Ring ring;
        s16 expected;
    } cases[] = {
        {"in front beyond its radius", Square({0, 0, 3}, 0, 1.0f), ZIZ_CLASS_FRONT},
        {"behind beyond its radius", Square({0, 0, -3}, 0, 1.0f), ZIZ_CLASS_BEHIND},
        {"crossing the plane", Square({0, 0, 0.5f}, 0, 1.0f), ZIZ_CLASS_SPANNING},
        {"in front, touching within its radius",
         {{0, 0, 0.001f}, {1, 0, 1}, {0, 1, 1}},
         ZIZ_CLASS_FRONT},
        {"lying in the plane", Square({1, 1, 0}, 2, 1.0f), ZIZ_CLASS_INPLANE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* b = Poly(c.ring);
        EXPECT_EQ(_ZIZpoly_classify(plane, b), c.expected);
        const float given[4] = {0, 0, 1, 0};
        EXPECT_EQ(_ZIZplane_classify(given, b), c.expected);
    }
}

TEST_F(PolyGeomTest, Containment) {
    ZIZpoly* large = Poly(Square({0, 0, 0}, 2, 2.0f));
    ZIZpoly* small = Poly(Square({0.5f, 0.5f, 0}, 2, 0.5f));
    ZIZpoly* outside = Poly(Square({3, 0, 0}, 2, 0.5f));
    ZIZpoly* straddling = Poly(Square({2, 0, 0}, 2, 0.5f));
    const struct {
        const char* id;
        ZIZpoly *a, *b;
        bool inside, convex;
    } cases[] = {
        {"small in large", large, small, true, true},
        {"large in small (radius)", small, large, false, false},
        {"beside", large, outside, false, false},
        {"across an edge", large, straddling, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(_ZIZpoly_inside_poly(c.a, c.b), c.inside);
        EXPECT_EQ(_ZIZpoly_convexcontains(c.a, c.b), c.convex);
    }
    // Containment is judged in the plane that drops the largest normal
    // component, so a square on a wall works too.
    ZIZpoly* wall = Poly(Square({0, 0, 0}, 0, 2.0f));
    ZIZpoly* tile = Poly(Square({0, 0.5f, 0.5f}, 0, 0.5f));
    EXPECT_TRUE(_ZIZpoly_inside_poly(wall, tile));
    EXPECT_TRUE(_ZIZpoly_convexcontains(wall, tile));
}

// Two unit squares at right angles through a common centre intersect; moved
// apart they do not; edge-to-edge crossings that miss do not count.
TEST_F(PolyGeomTest, PolygonAgainstPolygon) {
    const struct {
        const char* id;
        Ring a, b;
        bool expected;
    } cases[] = {
        {"crossing at right angles", Square({0, 0, 0}, 2), Square({0, 0, 0}, 0), true},
        {"one 3 units away", Square({0, 0, 0}, 2), Square({3, 0, 0}, 0), false},
        {"b's plane crossed beside b", Square({0, 0, 0}, 2), Square({0, 0, 1.5f}, 0), false},
        {"coplanar and apart", Square({0, 0, 0}, 2), Square({2.5f, 0, 0}, 2), false},
        {"a T: one pierces the other's middle", Square({0, 0, 0}, 2), Square({0, 0, 0.9f}, 1),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpoly* a = Poly(c.a);
        ZIZpoly* b = Poly(c.b);
        EXPECT_EQ(ZIZpoly_intersectpoly(a, b), c.expected);
        EXPECT_EQ(ZIZpoly_intersectpoly(b, a), c.expected);
    }
    ZIZpoly* a = Poly(Square({0, 0, 0}, 2));
    EXPECT_FALSE(ZIZpoly_intersectpoly(a, a));
    EXPECT_FALSE(ZIZpoly_intersectpoly(a, nullptr));
}

// A polygon is compared where its object stands now: stored 5 units away,
// its object moved back by 5 brings it onto the other square.
TEST_F(PolyGeomTest, PolygonsAreComparedInTheirWorldPlace) {
    ZIZpoly* fixed = Poly(Square({0, 0, 0}, 2));
    ZIZobject* mover = Object({Square({5, 0, 0}, 0)});
    ZIZpoly* moving = mover->polys;
    EXPECT_FALSE(ZIZpoly_intersectpoly(fixed, moving));
    mover->pose.position[0] = -5.0f; // geometry pose stays at the origin
    EXPECT_TRUE(ZIZpoly_intersectpoly(fixed, moving));
    EXPECT_TRUE(ZIZpoly_intersectpoly(moving, fixed));
    // Stored about (5, 0, 0) as its geometry position, standing at the origin
    // turned a quarter turn about z: the wall lies in the x-z plane through
    // the origin and still crosses the square.
    mover->geometrypose.position[0] = 5.0f;
    mover->pose.position[0] = 0.0f;
    ZIZeuler_toquat(0.0f, 0.0f, 1.5707964f, mover->pose.orientation);
    EXPECT_TRUE(ZIZpoly_intersectpoly(fixed, moving));
    float n[3];
    ZIZpoly_getnormal(moving, n);
    EXPECT_NEAR(std::fabs(n[1]), 1.0f, 1e-5f);
}

TEST_F(PolyGeomTest, QueriesAgainstAnObject) {
    ZIZpoly* probe = Poly(Square({0, 0, 0}, 2));
    ZIZobject* target = Object(
        {Square({0, 0, 0}, 0), Square({0, 3, 0}, 0), Square({0, 0, 0}, 1), Square({0, 0, 5}, 2)});
    ZIZlistnode* found = ZIZpoly_intersectpolys(probe, target, 10);
    int count = 0;
    for (ZIZlistnode* node = found; node != nullptr; node = node->next)
        count++;
    EXPECT_EQ(count, 2);
    _ZIZlist_free(found);
    found = ZIZpoly_intersectpolys(probe, target, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->next, nullptr);
    _ZIZlist_free(found);
    EXPECT_TRUE(ZIZpoly_intersectobject(probe, target));

    const struct {
        const char* id;
        ZIZpoly* poly;
        ZIZobject* object;
        s16 n;
        u8 flags;
    } refused[] = {
        {"n of 0", probe, target, 0, 0},
        {"null polygon", nullptr, target, 5, 0},
        {"null object", probe, nullptr, 5, 0},
        {"the polygon's own object", target->polys, target, 5, 0},
        {"a deleted object", probe, target, 5, ZIZ_OBJ_DELETED | ZIZ_OBJ_REMOVED},
        {"an object whose removal is done", probe, target, 5, ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_REMOVED},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.id);
        if (c.object != nullptr) c.object->flags = c.flags;
        EXPECT_EQ(ZIZpoly_intersectpolys(c.poly, c.object, c.n), nullptr);
        if (c.n > 0) {
            EXPECT_FALSE(ZIZpoly_intersectobject(c.poly, c.object));
        }
        if (c.object != nullptr) c.object->flags = 0;
    }

    // An object whose bounding sphere the polygon cannot reach is not
    // searched at all.
    target->radius = 0.5f;
    target->pose.position[0] = 10.0f;
    target->geometrypose.position[0] = 10.0f;
    EXPECT_EQ(ZIZpoly_intersectpolys(probe, target, 10), nullptr);
}

// Static queries refuse a polygon that is not in an object, and find nothing
// without a universe.
TEST_F(PolyGeomTest, StaticQueriesRefusals) {
    ZIZpoly* probe = Poly(Square({0, 0, 0}, 2));
    EXPECT_EQ(ZIZpoly_intersectstaticpolys(probe, 0), nullptr);
    EXPECT_EQ(ZIZpoly_intersectstaticpolys(nullptr, 3), nullptr);
    probe->flags &= ~ZIZ_POLY_INOBJECT;
    EXPECT_EQ(ZIZpoly_intersectstaticpolys(probe, 3), nullptr);
    EXPECT_FALSE(ZIZpoly_intersectstatic(probe));
    probe->flags |= ZIZ_POLY_INOBJECT;
    if (_ZIZuniverse_get() == nullptr) {
        EXPECT_FALSE(ZIZpoly_intersectstatic(probe));
    }
}

TEST_F(PolyGeomTest, EdgeCrossingOfPointArrays) {
    const float square[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const float n[3] = {0, 0, 1};
    const struct {
        const char* id;
        std::vector<std::array<float, 3>> a;
        bool expected;
    } cases[] = {
        {"a stick through the middle", {{0, 0, -1}, {0, 0, 1}}, true},
        {"a stick through the plane beside it", {{3, 0, -1}, {3, 0, 1}}, false},
        {"everything above the plane", {{0, 0, 1}, {1, 0, 2}, {0, 1, 2}}, false},
        {"a triangle through a corner region",
         {{0.9f, 0.9f, -1}, {0.9f, 0.9f, 1}, {5, 5, 0}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto* a = reinterpret_cast<const float(*)[3]>(c.a.data());
        EXPECT_EQ(_ZIZpoints_edgecrosses(a, square, n, static_cast<int>(c.a.size()), 4),
                  c.expected);
    }
}

// Static polygons are searched through the universe's static list, and are
// used where they are stored.
class PolyGeomUniverseTest : public PolyGeomTest {
  protected:
    void SetUp() override {
        PolyGeomTest::SetUp();
        _ZIZuniverse_resetstate();
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "these tests need a universe";
    }
    void TearDown() override {
        if (_ZIZuniverse_get() != nullptr) {
            _ZIZuniverse_get()->staticpolys = nullptr;
            _ZIZuniverse_get()->staticpolycount = 0;
        }
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        PolyGeomTest::TearDown();
    }
};

TEST_F(PolyGeomUniverseTest, StaticPolygons) {
    ZIZobject* scenery = Object({Square({0, 0, 0}, 0), Square({0, 0, 0}, 1), Square({9, 0, 0}, 0)});
    for (ZIZpoly* poly = scenery->polys; poly != nullptr; poly = poly->next)
        poly->flags &= ~ZIZ_POLY_INOBJECT;
    // The scenery object's pose does not carry static polygons.
    scenery->pose.position[0] = 9.0f;
    _ZIZuniverse_get()->staticpolys = scenery->polys;
    _ZIZuniverse_get()->staticpolycount = 3;

    ZIZpoly* probe = Poly(Square({0, 0, 0}, 2));
    ZIZlistnode* found = ZIZpoly_intersectstaticpolys(probe, 5);
    int count = 0;
    for (ZIZlistnode* node = found; node != nullptr; node = node->next, count++)
        EXPECT_NE(node->data, scenery->polys->next->next);
    EXPECT_EQ(count, 2);
    _ZIZlist_free(found);
    EXPECT_TRUE(ZIZpoly_intersectstatic(probe));
    // Moved away, the probe's object takes it out of reach.
    probe->owner->pose.position[1] = 20.0f;
    EXPECT_FALSE(ZIZpoly_intersectstatic(probe));
}

} // namespace
