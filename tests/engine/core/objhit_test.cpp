// Intersection tests on objects' oriented bounding boxes: object against
// object (sphere rejection, the refusals, turned and crossing boxes) and a
// polygon against an object's box (each way a polygon can reach in or be
// kept out, turned boxes, polygons carried by their objects).
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/objhit.h"
#include "core/object.h"
#include "core/poly.h"
#include "ziz.h"

namespace {

typedef std::array<float, 3> Pt;

constexpr float kQuarter = 1.5707964f;

class ObjHitTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        _ZIZpoly_reset();
    }

    // A box object: half extents h along its own axes, turned by angle
    // (radians) about world z, centred on c. Only the box is filled in.
    ZIZobject* Box(const Pt& h, const Pt& c, float angle = 0.0f) {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        ZIZeuler_toquat(0.0f, 0.0f, angle, object->pose.orientation);
        object->geometrypose = object->pose;
        for (int a = 0; a < 3; a++) {
            object->pose.position[a] = c[a];
            object->geometrypose.position[a] = c[a];
            object->pivot[a] = c[a];
            object->halfextents[a] = h[a];
        }
        for (int i = 0; i < 8; i++) {
            const float local[3] = {(i & 4) ? h[0] : -h[0], (i & 2) ? h[1] : -h[1],
                                    (i & 1) ? h[2] : -h[2]};
            float w[3];
            ZIZquat_rotatevector(local, object->pose.orientation, w);
            for (int a = 0; a < 3; a++)
                object->corners[i][a] = c[a] + w[a];
        }
        object->radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        return object;
    }

    // An object holding one polygon with these corners (plane computed),
    // standing at its geometry pose.
    ZIZpoly* Poly(const std::vector<Pt>& ring) {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        ZIZpoly* poly = _ZIZpoly_alloc(object);
        for (int i = static_cast<int>(ring.size()) - 1; i >= 0; i--) {
            ZIZvertex* v = ZIZvertex_new(ring[i].data());
            v->next = object->vertices;
            object->vertices = v;
            poly->ring = _ZIZlist_newnode(poly->ring, v);
        }
        poly->vertexcount = static_cast<s16>(ring.size());
        (void)_ZIZpoly_computeplane(poly);
        object->polys = poly;
        object->polycount = 1;
        return poly;
    }

    std::vector<ZIZobject*> objects_;
};

TEST_F(ObjHitTest, ObjectAgainstObject) {
    const struct {
        const char* id;
        Pt ha, ca;
        float turn_a;
        Pt hb, cb;
        float turn_b;
        u8 expected;
    } cases[] = {
        {"spheres apart", {1, 1, 1}, {0, 0, 0}, 0, {1, 1, 1}, {4, 0, 0}, 0, 0},
        {"equal cubes turned 45 degrees about a common centre",
         {1, 1, 1},
         {0, 0, 0},
         0,
         {1, 1, 1},
         {0, 0, 0},
         kQuarter / 2,
         1},
        {"overlapping faces", {1, 1, 1}, {0, 0, 0}, 0, {1, 1, 1}, {1.5f, 0.2f, 0}, 0, 1},
        {"spheres overlap, boxes side by side",
         {2, 0.1f, 0.1f},
         {0, 0, 0},
         0,
         {2, 0.1f, 0.1f},
         {0, 0.5f, 0},
         0,
         0},
        {"a cross of two bars", {3, 0.2f, 0.2f}, {0, 0, 0}, 0, {0.3f, 3, 0.3f}, {0, 0, 0}, 0, 1},
        {"a bar through the middle of a turned one, no corner inside",
         {3, 0.2f, 0.2f},
         {0, 0, 0},
         0,
         {3, 0.3f, 0.3f},
         {0, 0, 0},
         kQuarter,
         1},
        {"a small box inside a large one",
         {0.2f, 0.2f, 0.2f},
         {0.5f, 0.5f, 0.5f},
         0,
         {3, 3, 3},
         {0, 0, 0},
         0,
         1},
        {"corner to corner, just apart",
         {1, 1, 1},
         {0, 0, 0},
         0,
         {1, 1, 1},
         {2.1f, 2.1f, 2.1f},
         0,
         0},
        {"a turned cube whose corner reaches in",
         {1, 1, 1},
         {0, 0, 0},
         0,
         {1, 1, 1},
         {2.3f, 0, 0},
         kQuarter / 2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* a = Box(c.ha, c.ca, c.turn_a);
        ZIZobject* b = Box(c.hb, c.cb, c.turn_b);
        EXPECT_EQ(ZIZobject_intersect(a, b), c.expected);
        EXPECT_EQ(ZIZobject_intersect(b, a), c.expected);
    }
}

TEST_F(ObjHitTest, ObjectRefusals) {
    ZIZobject* a = Box({1, 1, 1}, {0, 0, 0});
    ZIZobject* b = Box({1, 1, 1}, {0.5f, 0, 0});
    ASSERT_EQ(ZIZobject_intersect(a, b), 1);
    EXPECT_EQ(ZIZobject_intersect(a, a), 0);
    EXPECT_EQ(ZIZobject_intersect(a, nullptr), 0);
    EXPECT_EQ(ZIZobject_intersect(nullptr, b), 0);
    const u8 flags[] = {ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE, ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED};
    for (u8 f : flags) {
        SCOPED_TRACE(static_cast<int>(f));
        b->flags = f;
        EXPECT_EQ(ZIZobject_intersect(a, b), 0);
        EXPECT_EQ(ZIZobject_intersect(b, a), 0);
    }
    // Only removed (the end of the frame has not finished it): still tested.
    b->flags = ZIZ_OBJ_REMOVED;
    EXPECT_EQ(ZIZobject_intersect(a, b), 1);
}

// While a handle is set the box's centre is the handle origin, not the
// position (which is the handle point).
TEST_F(ObjHitTest, HandleOriginIsTheCentre) {
    ZIZobject* a = Box({1, 1, 1}, {0, 0, 0});
    ZIZobject* b = Box({1, 1, 1}, {1.5f, 0, 0});
    ASSERT_EQ(ZIZobject_intersect(a, b), 1);
    b->handleset = 1;
    b->handleorigin[0] = 1.5f;
    b->pose.position[0] = 40.0f;
    EXPECT_EQ(ZIZobject_intersect(a, b), 1);
    b->handleorigin[0] = 40.0f;
    b->pose.position[0] = 1.5f;
    EXPECT_EQ(ZIZobject_intersect(a, b), 0);
}

TEST_F(ObjHitTest, PolygonAgainstBox) {
    const struct {
        const char* id;
        float turn; // of the unit cube about z
        std::vector<Pt> ring;
        u8 expected;
    } cases[] = {
        {"a vertex in the inner sphere", 0, {{0.5f, 0.5f, 0.5f}, {4, 0, 0}, {4, 1, 0}}, 1},
        {"a vertex in a corner of the box", 0, {{4, 0, 0}, {0.9f, 0.9f, 0}, {4, 1, 0}}, 1},
        {"every vertex beyond the +x face", 0, {{1.5f, -3, -3}, {3, -3, 3}, {1.5f, 3, 0}}, 0},
        {"too far away", 0, {{30, 0, 0}, {31, 0, 0}, {30, 1, 0}}, 0},
        {"a large square cutting through",
         0,
         {{-5, -5, 0.3f}, {5, -5, 0.3f}, {5, 5, 0.3f}, {-5, 5, 0.3f}},
         1},
        {"a large square above the box",
         0,
         {{-5, -5, 1.5f}, {5, -5, 1.5f}, {5, 5, 1.5f}, {-5, 5, 1.5f}},
         0},
        {"a thin triangle whose edge runs through",
         0,
         {{3, -0.1f, 0.1f}, {-3, 0, 0.1f}, {3, 0.1f, 0.1f}},
         1},
        {"a vertex beyond x = 1 inside the turned box",
         kQuarter / 2,
         {{1.2f, 0, 0}, {4, 0, 0}, {4, 1, 0}},
         1},
        {"a vertex at (0.95, 0.95) outside the turned box",
         kQuarter / 2,
         {{0.95f, 0.95f, 0}, {4, 4, 0}, {3.5f, 4, 0}},
         0},
        {"the same vertex inside the unturned box",
         0,
         {{0.95f, 0.95f, 0}, {4, 4, 0}, {3.5f, 4, 0}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* box = Box({1, 1, 1}, {0, 0, 0}, c.turn);
        ZIZpoly* poly = Poly(c.ring);
        EXPECT_EQ(_ZIZobject_polyintersect(box, poly), c.expected);
    }
}

// A polygon of a moved object is tested where it stands: stored 10 units
// off, its object moved back into the box.
TEST_F(ObjHitTest, PolygonIsCarriedByItsObject) {
    ZIZobject* box = Box({1, 1, 1}, {0, 0, 0});
    ZIZpoly* poly = Poly({{-5, -5, 10.3f}, {5, -5, 10.3f}, {5, 5, 10.3f}, {-5, 5, 10.3f}});
    EXPECT_EQ(_ZIZobject_polyintersect(box, poly), 0);
    poly->owner->pose.position[2] = -10.0f;
    EXPECT_EQ(_ZIZobject_polyintersect(box, poly), 1);
    // Turned a quarter turn about x about its own origin, the square stands
    // upright far off at z = 10 (y about -10.3): out of reach again.
    poly->owner->pose.position[2] = 0.0f;
    ZIZeuler_toquat(kQuarter, 0.0f, 0.0f, poly->owner->pose.orientation);
    EXPECT_EQ(_ZIZobject_polyintersect(box, poly), 0);
    // A static polygon is used as stored, whatever its owner's pose.
    poly->flags &= ~ZIZ_POLY_INOBJECT;
    EXPECT_EQ(_ZIZobject_polyintersect(box, poly), 0);
    poly->owner->pose = poly->owner->geometrypose;
    poly->owner->pose.position[2] = -10.0f;
    EXPECT_EQ(_ZIZobject_polyintersect(box, poly), 0);
}

TEST_F(ObjHitTest, BoxEdgeTableRunsAlongTheBox) {
    // Every edge joins two corners that differ in exactly one axis bit, and
    // the 12 edges are distinct.
    for (int e = 0; e < 12; e++) {
        const int a = ZIZ_BOX_EDGES[e][0], b = ZIZ_BOX_EDGES[e][1];
        const int diff = a ^ b;
        EXPECT_TRUE(diff == 1 || diff == 2 || diff == 4) << e;
        for (int f = 0; f < e; f++) {
            const int c = ZIZ_BOX_EDGES[f][0], d = ZIZ_BOX_EDGES[f][1];
            EXPECT_FALSE((a == c && b == d) || (a == d && b == c)) << e << " " << f;
        }
    }
}

} // namespace
