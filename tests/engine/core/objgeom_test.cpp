// Object geometry operations: stretch and scale (their refusals, the bake of
// the current displacement, the results in world and own axes, the
// reference vertices kept equal), the geometry transform, fitting the box
// and frame (principal axes of turned boxes; coordinates that are not finite
// refused), copies, tidying, the edit bracket, recentring (with the
// reference vertices kept parallel), and vertices read and written through
// their object.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/objmotion.h"
#include "core/poly.h"
#include "core/services.h"
#include "core/vecmath.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "cube_fixture.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

typedef std::array<float, 3> Pt;

constexpr float kQuarter = 1.5707964f;
constexpr float kEps = 1e-4f;

int g_hooks = 0;
void CountHook(ZIZobject*) {
    g_hooks++;
}
void SomeDraw(ZIZobject*) {}

void ExpectNear(const float* got, const float* want, float eps = kEps) {
    EXPECT_NEAR(got[0], want[0], eps);
    EXPECT_NEAR(got[1], want[1], eps);
    EXPECT_NEAR(got[2], want[2], eps);
}

std::vector<Pt> Stored(const ZIZvertex* first) {
    std::vector<Pt> out;
    for (const ZIZvertex* v = first; v != nullptr; v = v->next)
        out.push_back({v->position[0], v->position[1], v->position[2]});
    return out;
}

bool SamePose(const ZIZpose& a, const ZIZpose& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Captures the engine's warnings (and only those) for the life of the
// object.
class Warnings {
  public:
    Warnings() : file_(std::tmpfile()) {
        ZIZreport_setmode(ZIZ_REPORT_WARNING, ZIZ_REPORT_STREAM, file_);
    }
    ~Warnings() {
        ZIZreport_setmode(ZIZ_REPORT_WARNING, ZIZ_REPORT_SHOW, nullptr);
        std::fclose(file_);
    }
    std::string Text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            out.append(buffer, n);
        return out;
    }

  private:
    std::FILE* file_;
};

class ObjGeomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hooks = 0;
        _ZIZpoly_reset();
    }
    void TearDown() override {
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        _ZIZpoly_reset();
    }

    // A cube as the fixture builds it, with reference vertices parallel to
    // its vertices.
    ZIZobject* Cube(float half = 1.0f, const Pt& centre = {0, 0, 0}) {
        ZIZobject* object = cube::Make(half, centre.data());
        object->refverts = _ZIZvertex_copylist(object->vertices);
        objects_.push_back(object);
        return object;
    }

    // An object over the given points with one polygon per ring of point
    // indices; planes computed; pose, geometry pose and pivot at the origin.
    ZIZobject* Mesh(const std::vector<Pt>& points, const std::vector<std::vector<int>>& rings) {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        std::vector<ZIZvertex*> v;
        for (const Pt& p : points)
            v.push_back(ZIZvertex_new(p.data()));
        for (int i = static_cast<int>(v.size()) - 1; i >= 0; i--) {
            v[i]->next = object->vertices;
            object->vertices = v[i];
        }
        ZIZpoly** tail = &object->polys;
        for (const auto& ring : rings) {
            ZIZpoly* poly = _ZIZpoly_alloc(object);
            for (int k = static_cast<int>(ring.size()) - 1; k >= 0; k--)
                poly->ring = _ZIZlist_newnode(poly->ring, v[ring[k]]);
            poly->vertexcount = static_cast<s16>(ring.size());
            (void)_ZIZpoly_computeplane(poly);
            *tail = poly;
            tail = &poly->next;
            object->polycount++;
        }
        return object;
    }

    std::vector<ZIZobject*> objects_;
};

/* ======================================================================== */
/* Stretch and scale                                                        */
/* ======================================================================== */

TEST_F(ObjGeomTest, StretchRefusals) {
    const struct {
        const char* id;
        Pt factors;
        s16 frame;
        bool draw, handle;
        int hooks;
        const char* warning;
    } cases[] = {
        {"factors all within 0.004 of 1", {1, 1, 1.003f}, 1, false, false, 1, ""},
        {"a factor below 0.004", {2, 0.003f, 1}, 1, false, false, 1, ""},
        {"the viewpoint's frame", {2, 1, 1}, 2, false, false, 1, ""},
        {"a draw function", {2, 1, 1}, 1, true, false, 0, ""},
        {"a handle",
         {2, 1, 1},
         1,
         false,
         true,
         0,
         "ZIZ Warning: ZIZobject_stretch not supported when object handle has been set."},
        // Past what a float holds the box would empty and its extents turn
        // negative (the start values of the bounds search).
        {"factors past single precision",
         {3e38f, 1, 1},
         1,
         false,
         false,
         1,
         "ZIZ Warning: Stretch refused: the object would not be finite numbers.\n"},
        {"factors past single precision along its own axes",
         {1, 3e38f, 1},
         0,
         false,
         false,
         1,
         "ZIZ Warning: Stretch refused: the object would not be finite numbers.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        object->changehook = CountHook;
        if (c.draw) object->draw = SomeDraw;
        if (c.handle) {
            const float p[3] = {0, 0, 0};
            ZIZobject_sethandle(object, p, ZIZ_FRAME_WORLD);
        }
        g_hooks = 0;
        const std::vector<Pt> before = Stored(object->vertices);
        const ZIZpose pose = object->pose;
        Warnings warnings;
        const float centre[3] = {0, 0, 0};
        ZIZobject_stretch(object, c.factors.data(), centre, c.frame);
        EXPECT_EQ(warnings.Text(), c.warning);
        EXPECT_EQ(Stored(object->vertices), before);
        EXPECT_TRUE(SamePose(object->pose, pose));
        EXPECT_FALSE(object->flags & ZIZ_OBJ_MOVED);
        EXPECT_EQ(g_hooks, c.hooks);
    }
    const float f[3] = {2, 1, 1}, centre[3] = {0, 0, 0};
    ZIZobject_stretch(nullptr, f, centre, 1);
    ZIZobject_scale(nullptr, 2.0f, centre);
}

// The reference map of a stretch: along world axes (frame 1) or the pose's
// own axes (frame 0), about c.
Pt StretchReference(const Pt& p, const Pt& f, const Pt& c, s16 frame, const float o[4]) {
    float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    if (frame == 1) return {c[0] + d[0] * f[0], c[1] + d[1] * f[1], c[2] + d[2] * f[2]};
    const float back[4] = {-o[0], -o[1], -o[2], o[3]};
    float l[3], w[3];
    ZIZquat_rotatevector(d, back, l);
    for (int a = 0; a < 3; a++)
        l[a] *= f[a];
    ZIZquat_rotatevector(l, o, w);
    return {c[0] + w[0], c[1] + w[1], c[2] + w[2]};
}

// Stretch a cube that may first have been moved and turned: every vertex
// ends where the stretch takes its world place, stored as world coordinates
// of the pose (geometry pose = noted pose = pose), and the box follows.
TEST_F(ObjGeomTest, StretchBakesThePoseAndMapsEveryVertex) {
    const struct {
        const char* id;
        Pt move;
        float turn; // about world z, radians
        Pt factors;
        s16 frame;
        Pt centre;
        Pt half; // expected half extents in own axes
    } cases[] = {
        {"world x doubled", {0, 0, 0}, 0, {2, 1, 1}, 1, {0, 0, 0}, {2, 1, 1}},
        {"own x doubled, turned a quarter about z",
         {0, 0, 0},
         kQuarter,
         {2, 1, 1},
         0,
         {0, 0, 0},
         {2, 1, 1}},
        {"world x doubled, turned a quarter about z",
         {0, 0, 0},
         kQuarter,
         {2, 1, 1},
         1,
         {0, 0, 0},
         {1, 2, 1}},
        {"world y tripled about an outside point, moved",
         {3, -1, 2},
         0,
         {1, 3, 1},
         1,
         {1, 1, 0},
         {1, 3, 1}},
        {"own axes, moved and turned",
         {0, 5, 0},
         0.5f,
         {1.5f, 0.5f, 2},
         0,
         {2, 2, 2},
         {1.5f, 0.5f, 2}},
        {"shrunk along z", {0, 0, 0}, 0, {1, 1, 0.25f}, 1, {0, 0, 0}, {1, 1, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        object->changehook = CountHook;
        g_hooks = 0;
        ZIZobject_translate(object, c.move.data(), ZIZ_FRAME_WORLD);
        ZIZobject_rotate(object, 2, c.turn, ZIZ_FRAME_WORLD);
        const auto world = cube::WorldCorners(object);
        const ZIZpose pose_before = object->pose;
        float pivot[3];
        std::memcpy(pivot, object->pivot, sizeof pivot);

        ZIZobject_stretch(object, c.factors.data(), c.centre.data(), c.frame);

        EXPECT_EQ(g_hooks, 1);
        EXPECT_TRUE(object->flags & ZIZ_OBJ_MOVED);
        EXPECT_TRUE(SamePose(object->geometrypose, object->pose));
        EXPECT_TRUE(SamePose(object->notedpose, object->pose));
        const std::vector<Pt> stored = Stored(object->vertices);
        const std::vector<Pt> refs = Stored(object->refverts);
        ASSERT_EQ(stored.size(), world.size());
        EXPECT_EQ(refs, stored);
        for (size_t i = 0; i < stored.size(); i++) {
            const Pt want =
                StretchReference(world[i], c.factors, c.centre, c.frame, pose_before.orientation);
            ExpectNear(stored[i].data(), want.data());
        }
        const Pt position = StretchReference(
            {pose_before.position[0], pose_before.position[1], pose_before.position[2]}, c.factors,
            c.centre, c.frame, pose_before.orientation);
        ExpectNear(object->pose.position, position.data());
        const Pt pivot_want = StretchReference({pivot[0], pivot[1], pivot[2]}, c.factors, c.centre,
                                               c.frame, pose_before.orientation);
        ExpectNear(object->pivot, pivot_want.data());
        ExpectNear(object->halfextents, c.half.data());
        EXPECT_NEAR(
            object->radius,
            std::sqrt(c.half[0] * c.half[0] + c.half[1] * c.half[1] + c.half[2] * c.half[2]), kEps);
        // The box corners are the stretched world corners.
        for (int k = 0; k < 8; k++) {
            float local[3];
            _ZIZpoint_toframe(object->corners[k], &object->pose, local);
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(std::fabs(local[a]), c.half[a], kEps) << "corner " << k;
        }
        // Planes follow the vertices: every face's normal still points out.
        for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
            float out[3];
            for (int a = 0; a < 3; a++)
                out[a] = poly->centroid[a] - object->pose.position[a];
            EXPECT_GT(out[0] * poly->normal[0] + out[1] * poly->normal[1] +
                          out[2] * poly->normal[2],
                      0.0f);
        }
        // What is drawn is what is stored.
        const auto after = cube::WorldCorners(object);
        for (size_t i = 0; i < after.size(); i++)
            ExpectNear(after[i].data(), stored[i].data());
    }
}

TEST_F(ObjGeomTest, ScaleBakesThePoseAndScalesAboutThePoint) {
    const struct {
        const char* id;
        Pt move;
        float turn;
        float s;
        Pt centre;
    } cases[] = {
        {"doubled about the origin", {0, 0, 0}, 0, 2.0f, {0, 0, 0}},
        {"halved about an outside point, moved and turned", {2, 0, 1}, 0.7f, 0.5f, {5, 5, 5}},
        {"mirrored through its centre", {0, 0, 0}, 0, -2.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        ZIZobject_translate(object, c.move.data(), ZIZ_FRAME_WORLD);
        ZIZobject_rotate(object, 2, c.turn, ZIZ_FRAME_WORLD);
        const auto world = cube::WorldCorners(object);
        const ZIZpose before = object->pose;
        const float radius = object->radius;

        ZIZobject_scale(object, c.s, c.centre.data());

        EXPECT_TRUE(object->flags & ZIZ_OBJ_MOVED);
        EXPECT_TRUE(SamePose(object->geometrypose, object->pose));
        EXPECT_TRUE(SamePose(object->notedpose, object->pose));
        const std::vector<Pt> stored = Stored(object->vertices);
        EXPECT_EQ(Stored(object->refverts), stored);
        for (size_t i = 0; i < stored.size(); i++) {
            Pt want;
            for (int a = 0; a < 3; a++)
                want[a] = c.centre[a] + c.s * (world[i][a] - c.centre[a]);
            ExpectNear(stored[i].data(), want.data());
        }
        Pt position;
        for (int a = 0; a < 3; a++)
            position[a] = c.centre[a] + c.s * (before.position[a] - c.centre[a]);
        ExpectNear(object->pose.position, position.data());
        const float size = std::fabs(c.s);
        EXPECT_NEAR(object->radius, radius * size, kEps);
        for (float h : object->halfextents)
            EXPECT_NEAR(h, size, kEps);
        for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
            EXPECT_NEAR(poly->radius, std::sqrt(2.0f) * size, kEps);
            EXPECT_NEAR(poly->plane,
                        poly->normal[0] * poly->centroid[0] + poly->normal[1] * poly->centroid[1] +
                            poly->normal[2] * poly->centroid[2],
                        kEps);
        }
    }
}

// With a handle set, the object as drawn is scaled about the point: the
// bake and the scaled handle agree with the drawing transform, whether the
// handle was set while the object was turned or not.
TEST_F(ObjGeomTest, ScaleWithAHandleScalesTheObjectAsDrawn) {
    const struct {
        const char* id;
        float turn;  // about z, before the handle is set
        bool baked;  // the turn baked (a scale) before the handle is set
        Pt move;     // after the handle is set
        float first; // a scale about the origin before the one checked (1: none)
        float s;
        Pt centre;
    } cases[] = {
        {"handle set at rest", 0, false, {0, 0, 0}, 1, 2.0f, {0, 0, 0}},
        {"handle set while turned", 0.8f, false, {0, 0, 0}, 1, 2.0f, {1, -1, 0}},
        {"handle set while turned, then moved and halved",
         0.8f,
         false,
         {2, 1, -3},
         1,
         0.5f,
         {4, 0, 2}},
        {"handle set on a baked turn", 0.8f, true, {0, 0, 0}, 1, 2.0f, {1, -1, 0}},
        {"handle set on a baked turn, scaled twice", 0.8f, true, {1, 0, 0}, 3.0f, -1.5f, {0, 2, 0}},
    };
    const float origin[3] = {0, 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        ZIZobject_rotate(object, 2, c.turn, ZIZ_FRAME_WORLD);
        if (c.baked) ZIZobject_scale(object, 1.25f, origin);
        const float h[3] = {0.5f, 0.25f, 0};
        ZIZobject_sethandle(object, h, ZIZ_FRAME_OWN);
        ZIZobject_translate(object, c.move.data(), ZIZ_FRAME_WORLD);
        if (c.first != 1) ZIZobject_scale(object, c.first, origin);
        const auto before = cube::WorldCorners(object);

        ZIZobject_scale(object, c.s, c.centre.data());

        const auto after = cube::WorldCorners(object);
        for (size_t i = 0; i < before.size(); i++) {
            Pt want, got;
            for (int a = 0; a < 3; a++)
                want[a] = c.centre[a] + c.s * (before[i][a] - c.centre[a]);
            ExpectNear(after[i].data(), want.data(), 1e-3f);
            ZIZobject_getvertexposition(object, object->vertices, got.data());
            ExpectNear(got.data(), after[0].data());
        }
    }
}

// A shrink that makes a polygon's corners coincide marks it degenerate; a
// growth clears a mark once 3 distinct corners are left.
TEST_F(ObjGeomTest, DegenerateMarksFollowShrinkAndGrowth) {
    ZIZobject* object = Cube(0.1f);
    ZIZobject_scale(object, 0.01f, object->pivot);
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        EXPECT_TRUE(poly->flags & ZIZ_POLY_DEGENERATE);

    ZIZobject* other = Cube(0.1f);
    for (ZIZpoly* poly = other->polys; poly != nullptr; poly = poly->next)
        poly->flags |= ZIZ_POLY_DEGENERATE;
    ZIZobject_scale(other, 3.0f, other->pivot);
    for (ZIZpoly* poly = other->polys; poly != nullptr; poly = poly->next) {
        EXPECT_FALSE(poly->flags & ZIZ_POLY_DEGENERATE);
        EXPECT_EQ(poly->vertexcount, 4);
    }
}

TEST_F(ObjGeomTest, ScaleRefusals) {
    const struct {
        const char* id;
        float s;
        bool draw;
        int hooks;
    } cases[] = {
        {"a factor below 0.004", 0.003f, false, 1},
        {"a factor within 0.004 of 1", 1.003f, false, 1},
        {"a draw function", 2.0f, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        object->changehook = CountHook;
        if (c.draw) object->draw = SomeDraw;
        g_hooks = 0;
        const std::vector<Pt> before = Stored(object->vertices);
        const float centre[3] = {0, 0, 0};
        ZIZobject_scale(object, c.s, centre);
        EXPECT_EQ(Stored(object->vertices), before);
        EXPECT_EQ(g_hooks, c.hooks);
        EXPECT_FLOAT_EQ(object->radius, std::sqrt(3.0f));
    }
}

/* ======================================================================== */
/* Transform and fit                                                        */
/* ======================================================================== */

TEST_F(ObjGeomTest, TransformGeometry) {
    ZIZobject* object = Cube(1.0f, {1, 0, 0});
    const std::vector<Pt> refs = Stored(object->refverts);
    ZIZpose motion = {{0, 0, 5}, {0, 0, 0, 1}};
    ZIZeuler_toquat(0, 0, kQuarter, motion.orientation);
    float c[3] = {0, 0, 0};
    _ZIZobject_transformgeometry(object, &motion, c, 0);
    // The vertex at (2, 1, 1) turns about the origin to (-1, 2, 1), then up
    // by 5.
    bool found = false;
    for (const Pt& p : Stored(object->vertices))
        found = found || (std::fabs(p[0] + 1) < kEps && std::fabs(p[1] - 2) < kEps &&
                          std::fabs(p[2] - 6) < kEps);
    EXPECT_TRUE(found);
    EXPECT_EQ(Stored(object->refverts), refs);
    EXPECT_TRUE(object->flags & ZIZ_OBJ_MOVED);
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        const float* n = poly->normal;
        EXPECT_NEAR(poly->plane,
                    n[0] * poly->centroid[0] + n[1] * poly->centroid[1] + n[2] * poly->centroid[2],
                    kEps);
        // The centroid is the mean of the turned ring.
        float mean[3] = {0, 0, 0};
        for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
            for (int a = 0; a < 3; a++)
                mean[a] += static_cast<ZIZvertex*>(node->data)->position[a] / 4.0f;
        ExpectNear(poly->centroid, mean);
    }
    // The object itself did not move.
    EXPECT_FLOAT_EQ(object->pose.position[0], 1.0f);

    // A motion below the tolerance in every part changes nothing.
    object->flags = 0;
    const std::vector<Pt> stored = Stored(object->vertices);
    ZIZpose tiny = {{0.003f, 0, -0.003f}, {0.003f, 0, 0, 1}};
    _ZIZobject_transformgeometry(object, &tiny, c, 0);
    EXPECT_EQ(Stored(object->vertices), stored);
    EXPECT_FALSE(object->flags & ZIZ_OBJ_MOVED);

    // Moving the object too: its pose moves and c becomes its pivot.
    ZIZpose step = {{1, 2, 3}, {0, 0, 0, 1}};
    float point[3] = {9, 9, 9};
    _ZIZobject_transformgeometry(object, &step, point, 1);
    const float pivot[3] = {2, 2, 3};
    ExpectNear(object->pose.position, pivot);
    ExpectNear(point, pivot);
}

// Eight corners of a box of half extents h about centre, turned by q.
std::vector<Pt> BoxPoints(const Pt& h, const Pt& centre, const float q[4]) {
    std::vector<Pt> out;
    for (int i = 0; i < 8; i++) {
        const float l[3] = {(i & 4) ? h[0] : -h[0], (i & 2) ? h[1] : -h[1], (i & 1) ? h[2] : -h[2]};
        float w[3];
        ZIZquat_rotatevector(l, q, w);
        out.push_back({centre[0] + w[0], centre[1] + w[1], centre[2] + w[2]});
    }
    return out;
}

TEST_F(ObjGeomTest, FitBoundsWithoutPrincipalAxes) {
    const float identity[4] = {0, 0, 0, 1};
    ZIZobject* object = Mesh(BoxPoints({2, 1, 0.5f}, {1, 2, 3}, identity), {{0, 4, 6, 2}});
    _ZIZobject_fitbounds(object, 0);
    const float centre[3] = {1, 2, 3}, half[3] = {2, 1, 0.5f};
    ExpectNear(object->pose.position, centre);
    ExpectNear(object->pivot, centre);
    ExpectNear(object->halfextents, half);
    EXPECT_NEAR(object->radius, std::sqrt(5.25f), kEps);
    const float low[3] = {-1, 1, 2.5f}, high[3] = {3, 3, 3.5f};
    ExpectNear(object->corners[0], low);
    ExpectNear(object->corners[7], high);
    const float corner5[3] = {3, 1, 3.5f};
    ExpectNear(object->corners[5], corner5);
    EXPECT_FLOAT_EQ(object->pose.orientation[3], 1.0f);
}

// The refit of a turned box recovers its axes: own x along its longest
// extent, y along the middle one; the vertices keep their places.
TEST_F(ObjGeomTest, PrincipalAxesOfTurnedBoxes) {
    const struct {
        const char* id;
        float ax, ay, az;
    } cases[] = {
        {"unturned", 0, 0, 0},
        {"a quarter about z", 0, 0, kQuarter},
        {"30 degrees about z", 0, 0, 0.5235988f},
        {"turned about all three axes", 0.3f, -0.9f, 1.2f},
        {"turned about x and y", 2.0f, 0.4f, 0},
    };
    const Pt half = {3, 1.5f, 0.5f};
    const Pt centre = {-2, 4, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        float q[4];
        ZIZeuler_toquat(c.ax, c.ay, c.az, q);
        const std::vector<Pt> points = BoxPoints(half, centre, q);
        ZIZobject* object = Mesh(points, {{0, 4, 6, 2}, {1, 3, 7, 5}});
        _ZIZobject_fitbounds(object, 1);

        ExpectNear(object->pose.position, centre.data());
        ExpectNear(object->pivot, centre.data());
        ExpectNear(object->halfextents, half.data(), 1e-3f);
        const float* o = object->pose.orientation;
        for (int k = 0; k < 3; k++) {
            float e[3] = {0, 0, 0}, got[3], want[3];
            e[k] = 1.0f;
            ZIZquat_rotatevector(e, o, got);
            ZIZquat_rotatevector(e, q, want);
            EXPECT_NEAR(std::fabs(got[0] * want[0] + got[1] * want[1] + got[2] * want[2]), 1.0f,
                        1e-3f)
                << "axis " << k;
        }
        EXPECT_EQ(Stored(object->vertices).size(), points.size());
        const std::vector<Pt> stored = Stored(object->vertices);
        for (size_t i = 0; i < points.size(); i++)
            ExpectNear(stored[i].data(), points[i].data(), 1e-3f);
        // Each box corner is the centre plus the half extents along the
        // found axes.
        for (int k = 0; k < 8; k++) {
            float local[3];
            _ZIZpoint_toframe(object->corners[k], &object->pose, local);
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(std::fabs(local[a]), half[a], 1e-3f) << "corner " << k;
        }
    }
}

// Coordinates that are not finite numbers would keep the eigen-solver from
// converging, which ends the program: the refit is refused with a warning
// and nothing changes.
TEST_F(ObjGeomTest, RefitOfCoordinatesThatAreNotFiniteIsRefused) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 3e30f};
    for (float value : bad) {
        SCOPED_TRACE(value);
        ZIZobject* object = Cube();
        object->vertices->next->position[1] = value;
        const ZIZpose pose = object->pose;
        float corners[8][3];
        std::memcpy(corners, object->corners, sizeof corners);
        Warnings warnings;
        _ZIZobject_fitbounds(object, 1);
        EXPECT_NE(warnings.Text().find("not finite"), std::string::npos);
        EXPECT_TRUE(SamePose(object->pose, pose));
        EXPECT_EQ(std::memcmp(corners, object->corners, sizeof corners), 0);
        float q[4] = {1, 2, 3, 4};
        EXPECT_FALSE(_ZIZobject_principalaxes(object, q));
        EXPECT_FLOAT_EQ(q[3], 1.0f);
        ZIZobject_recenter(object, 0, 0, 1);
        EXPECT_TRUE(SamePose(object->pose, pose));
    }
}

/* ======================================================================== */
/* Copy, tidy, edit                                                         */
/* ======================================================================== */

TEST_F(ObjGeomTest, CopyDuplicatesGeometryAndValues) {
    ZIZobject* object = Cube(1.0f, {2, 0, 0});
    ZIZobject_setname(object, "/models/crate.nff");
    ZIZobject_rotate(object, 1, 0.3f, ZIZ_FRAME_WORLD);
    object->visible = 0;
    object->keepconvex = 1;
    object->renderstyle = ZIZ_STYLE_WIREFRAME;
    object->shading = 0;
    object->changehook = CountHook;
    ZIZobject* child = Cube();
    ZIZobject_attach(object, child);

    ZIZobject* copy = ZIZobject_copy(object);
    ASSERT_NE(copy, nullptr);
    objects_.push_back(copy);
    EXPECT_EQ(copy->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE);
    EXPECT_EQ(copy->complete, 0);
    EXPECT_STREQ(ZIZobject_getname(copy), "crate");
    EXPECT_EQ(copy->visible, 0);
    EXPECT_EQ(copy->keepconvex, 1);
    EXPECT_EQ(copy->renderstyle, ZIZ_STYLE_DEFAULT);
    EXPECT_EQ(copy->shading, 1);
    EXPECT_EQ(copy->children, nullptr);
    EXPECT_EQ(copy->sensors, nullptr);
    EXPECT_EQ(copy->changehook, nullptr);
    EXPECT_TRUE(SamePose(copy->pose, object->pose));
    EXPECT_TRUE(SamePose(copy->geometrypose, object->geometrypose));
    EXPECT_EQ(std::memcmp(copy->corners, object->corners, sizeof copy->corners), 0);
    EXPECT_EQ(copy->radius, object->radius);
    EXPECT_EQ(copy->polycount, object->polycount);

    // Same geometry in records of its own: the copy's polygons use the
    // copy's vertices.
    EXPECT_EQ(Stored(copy->vertices), Stored(object->vertices));
    EXPECT_EQ(Stored(copy->refverts), Stored(object->refverts));
    std::vector<const ZIZvertex*> mine;
    for (const ZIZvertex* v = copy->vertices; v != nullptr; v = v->next) {
        mine.push_back(v);
        for (const ZIZvertex* w = object->vertices; w != nullptr; w = w->next)
            EXPECT_NE(v, w);
    }
    int polys = 0;
    for (ZIZpoly* poly = copy->polys; poly != nullptr; poly = poly->next, polys++) {
        EXPECT_EQ(poly->owner, copy);
        for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
            EXPECT_NE(std::find(mine.begin(), mine.end(), node->data), mine.end());
    }
    EXPECT_EQ(polys, 6);

    EXPECT_EQ(ZIZobject_copy(nullptr), nullptr);
    object->flags |= ZIZ_OBJ_DELETED;
    EXPECT_EQ(ZIZobject_copy(object), nullptr);
    object->flags = 0;
    ZIZobject_detach(object, child);
}

TEST_F(ObjGeomTest, TidyFreesDegeneratePolygonsAndCutsConcaveOnes) {
    // Over one vertex list: a square, an L, and a triangle whose corners
    // coincide in pairs.
    ZIZobject* object = Mesh({{0, 0, 0},
                              {1, 0, 0},
                              {1, 1, 0},
                              {0, 1, 0}, // square
                              {0, 0, 2},
                              {2, 0, 2},
                              {2, 1, 2},
                              {1, 1, 2},
                              {1, 2, 2},
                              {0, 2, 2}, // L
                              {5, 5, 5},
                              {5.001f, 5, 5},
                              {6, 6, 6}}, // sliver
                             {{0, 1, 2, 3}, {4, 5, 6, 7, 8, 9}, {10, 11, 12}});
    _ZIZobject_tidypolys(object);
    int count = 0;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next, count++) {
        EXPECT_EQ(poly->owner, object);
        EXPECT_TRUE(poly->flags & ZIZ_POLY_CONVEX);
        EXPECT_EQ(poly->vertexcount, 4);
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(object->polycount, 3);
}

TEST_F(ObjGeomTest, EditBracketOpensOnce) {
    ZIZobject* object = Cube();
    EXPECT_EQ(ZIZobject_beginedit(nullptr), 0);
    EXPECT_EQ(ZIZobject_endedit(nullptr, 1, 1, 0), 0);
    EXPECT_EQ(ZIZobject_endedit(object, 1, 1, 0), 0);
    EXPECT_EQ(ZIZobject_beginedit(object), 1);
    EXPECT_EQ(ZIZobject_beginedit(object), 0);
    EXPECT_EQ(ZIZobject_endedit(object, 1, 1, 0), 1);
    EXPECT_EQ(ZIZobject_endedit(object, 1, 1, 0), 0);
}

// What ending an edit does to the polygons whose vertices were moved.
TEST_F(ObjGeomTest, EndEditRepairsEditedPolygons) {
    const struct {
        const char* id;
        Pt to; // where the vertex (1, 1, 0) of a unit square goes
        u8 triangulate, split, skip;
        int polys;       // polygons afterwards
        bool marks_left; // edited marks still set
    } cases[] = {
        {"lifted out of the plane, triangulated", {1, 1, 0.5f}, 1, 1, 0, 2, false},
        {"lifted, triangulation not asked for", {1, 1, 0.5f}, 0, 0, 0, 1, false},
        {"pushed in to make it concave, split", {0.3f, 0.3f, 0}, 1, 1, 0, 2, false},
        {"pushed in, split not asked for", {0.3f, 0.3f, 0}, 1, 0, 0, 1, false},
        {"moved within the plane, still convex", {1.5f, 1.5f, 0}, 1, 1, 0, 1, false},
        {"skipped", {1, 1, 0.5f}, 1, 1, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 3, 3}},
                                 {{0, 1, 2, 3}, {4, 1, 0}});
        ZIZvertex* corner = object->vertices->next->next;
        ASSERT_EQ(ZIZobject_beginedit(object), 1);
        ASSERT_EQ(ZIZobject_setvertexposition(object, corner, c.to.data()), 1);
        EXPECT_EQ(ZIZobject_endedit(object, c.triangulate, c.split, c.skip), 1);
        EXPECT_EQ(object->editopen, 0);
        EXPECT_EQ(object->polycount, c.polys + 1);
        EXPECT_EQ((corner->flags & ZIZ_VTX_EDITED) != 0, c.marks_left);
        if (c.skip) continue;
        for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
            if (c.polys == 2 && poly->vertexcount != 3) {
                ADD_FAILURE() << "a polygon was left with " << poly->vertexcount << " corners";
            }
            // The repaired pieces face the way the square did.
            if (poly->ring->data != object->vertices->next->next->next->next) {
                EXPECT_GT(poly->normal[2], 0.5f);
            }
        }
    }
}

// Vertex-data bits: set when every vertex of an edited object's polygon has
// a normal or a colour.
TEST_F(ObjGeomTest, EndEditSetsVertexDataBits) {
    ZIZobject* object = Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const float up[3] = {0, 0, 1};
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        ASSERT_EQ(ZIZobject_setvertexnormal(object, v, up), 1);
        ASSERT_EQ(ZIZobject_setvertexrgb(object, v, 1, 2, 3), 1);
    }
    ASSERT_EQ(ZIZobject_beginedit(object), 1);
    ASSERT_EQ(ZIZobject_endedit(object, 1, 1, 0), 1);
    EXPECT_EQ(object->polys->vertexdata, ZIZ_PVD_NORMALS | ZIZ_PVD_COLOURS);
}

/* ======================================================================== */
/* Recentring                                                               */
/* ======================================================================== */

// Recentring removes unused vertices together with their reference
// vertices, so the two lists stay parallel and a later stretch writes each
// reference vertex from its own vertex.
TEST_F(ObjGeomTest, RecenterKeepsReferenceVerticesParallel) {
    ZIZobject* object = Cube();
    // Two vertices no polygon uses, one at the front and one in the middle,
    // with their reference vertices at the same places.
    const float spare[3] = {7, 7, 7};
    ZIZvertex* front = ZIZvertex_new(spare);
    front->next = object->vertices;
    object->vertices = front;
    ZIZvertex* middle = ZIZvertex_new(spare);
    middle->next = object->vertices->next->next->next;
    object->vertices->next->next->next = middle;
    while (object->refverts != nullptr) {
        ZIZvertex* next = object->refverts->next;
        (void)ZIZvertex_delete(object->refverts);
        object->refverts = next;
    }
    object->refverts = _ZIZvertex_copylist(object->vertices);

    Warnings warnings;
    ZIZobject_recenter(object, 1, 0, 0);
    EXPECT_EQ(Stored(object->vertices).size(), 8u);
    EXPECT_EQ(Stored(object->refverts), Stored(object->vertices));
    EXPECT_EQ(warnings.Text(), "") << "the count is reported only in verbose mode";

    const float f[3] = {2, 3, 4}, c[3] = {0, 0, 0};
    ZIZobject_stretch(object, f, c, ZIZ_FRAME_WORLD);
    EXPECT_EQ(Stored(object->refverts), Stored(object->vertices));
}

// Vertices used only by convex pieces kept apart are not unused.
TEST_F(ObjGeomTest, RecenterKeepsVerticesOfConvexPieces) {
    ZIZobject* object = Mesh({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                             {{0, 1, 2, 3, 4, 5}});
    object->keepconvex = 1;
    _ZIZobject_tidypolys(object);
    ASSERT_NE(object->convex, nullptr);
    // The original polygon goes; its pieces remain in the record.
    ZIZpoly* original = object->polys;
    object->polys = nullptr;
    object->polycount = 0;
    _ZIZpoly_free(original);
    ZIZobject_recenter(object, 1, 0, 0);
    EXPECT_EQ(Stored(object->vertices).size(), 6u);
}

// The position moves to the refitted box's centre while what is drawn stays
// where it was (the geometry orientation being the identity), whatever the
// object's pose.
TEST_F(ObjGeomTest, RecenterKeepsTheGeometryInPlace) {
    const struct {
        const char* id;
        Pt move;
        float turn;
        u8 pivot_to_centre;
    } cases[] = {
        {"standing as built", {0, 0, 0}, 0, 0},
        {"moved", {4, -2, 1}, 0, 0},
        {"moved and turned", {4, -2, 1}, 0.8f, 0},
        {"moved and turned, pivot to the centre", {4, -2, 1}, 0.8f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        // Stretch the +x face out to x = 3: the box is now [-1, 3] in x.
        for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
            if (v->position[0] > 0) v->position[0] = 3.0f;
        ZIZobject_translate(object, c.move.data(), ZIZ_FRAME_WORLD);
        ZIZobject_rotate(object, 2, c.turn, ZIZ_FRAME_WORLD);
        object->boxstale = 1;
        const auto before = cube::WorldCorners(object);
        float pivot[3];
        std::memcpy(pivot, object->pivot, sizeof pivot);

        ZIZobject_recenter(object, 1, c.pivot_to_centre, 0);

        const auto after = cube::WorldCorners(object);
        for (size_t i = 0; i < before.size(); i++)
            ExpectNear(after[i].data(), before[i].data());
        // The new position is the world place of the box's centre.
        float centre[3] = {0, 0, 0};
        for (const auto& p : after)
            for (int a = 0; a < 3; a++)
                centre[a] += p[a] / 8.0f;
        ExpectNear(object->pose.position, centre);
        ExpectNear(object->pivot, c.pivot_to_centre ? centre : pivot);
        const float half[3] = {2, 1, 1};
        ExpectNear(object->halfextents, half);
        EXPECT_EQ(object->boxstale, 0);
        // The box corners stand on the drawn corners.
        for (int k = 0; k < 8; k++) {
            float best = 1e30f;
            for (const auto& p : after) {
                float d = 0;
                for (int a = 0; a < 3; a++)
                    d += (p[a] - object->corners[k][a]) * (p[a] - object->corners[k][a]);
                best = std::fmin(best, d);
            }
            EXPECT_LT(best, 1e-6f) << "corner " << k;
        }
    }
}

/* ======================================================================== */
/* Vertices through the object                                              */
/* ======================================================================== */

// A vertex set at a world point reads back at that point, whether the object
// stands at its geometry pose, is moved and turned, or has a handle.
TEST_F(ObjGeomTest, VertexPositionRoundTrip) {
    const struct {
        const char* id;
        float pre_turn; // about x, before the handle is set
        Pt move;
        float turn;
        bool handle;
        float scale; // about the origin, last: it bakes the pose (1: none)
        bool stale;
    } cases[] = {
        {"as built", 0, {0, 0, 0}, 0, false, 1, false},
        {"moved and turned", 0, {3, 1, -2}, 1.1f, false, 1, true},
        {"with a handle, moved and turned", 0, {3, 1, -2}, 1.1f, true, 1, true},
        {"with a handle set while turned, moved and turned", 0.6f, {3, 1, -2}, 1.1f, true, 1, true},
        // The scale leaves the pose equal to the geometry pose, yet the
        // handle keeps the drawing transform from being the identity.
        {"with a handle set while turned, then scaled", 0.6f, {0, 0, 0}, 0, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Cube();
        object->changehook = CountHook;
        ZIZobject_rotate(object, 0, c.pre_turn, ZIZ_FRAME_WORLD);
        const float origin[3] = {0, 0, 0};
        // A first scale bakes the turn: the geometry orientation then is the
        // turned one when the handle is set.
        if (c.scale != 1) ZIZobject_scale(object, 1.5f, origin);
        if (c.handle) {
            const float h[3] = {0.5f, 0.25f, 0};
            ZIZobject_sethandle(object, h, ZIZ_FRAME_OWN);
        }
        ZIZobject_translate(object, c.move.data(), ZIZ_FRAME_WORLD);
        ZIZobject_rotate(object, 2, c.turn, ZIZ_FRAME_WORLD);
        if (c.scale != 1) {
            ZIZobject_scale(object, c.scale, origin);
            ASSERT_TRUE(SamePose(object->pose, object->geometrypose));
        }
        ZIZvertex* v = object->vertices->next;
        // Reading agrees with the way the object is drawn.
        float got[3];
        ZIZobject_getvertexposition(object, v, got);
        ExpectNear(got, cube::WorldCorners(object)[1].data());

        g_hooks = 0;
        const float p[3] = {10, -4, 2.5f};
        EXPECT_EQ(ZIZobject_setvertexposition(object, v, p), 1);
        EXPECT_EQ(g_hooks, 1);
        EXPECT_TRUE(v->flags & ZIZ_VTX_EDITED);
        EXPECT_EQ(object->boxstale, c.stale ? 1 : 0);
        ZIZobject_getvertexposition(object, v, got);
        ExpectNear(got, p);
        ExpectNear(cube::WorldCorners(object)[1].data(), p);
    }
}

TEST_F(ObjGeomTest, VertexPositionRefusals) {
    ZIZobject* object = Cube();
    ZIZvertex* v = object->vertices;
    const float p[3] = {5, 5, 5};
    object->changehook = CountHook;
    g_hooks = 0;
    EXPECT_EQ(ZIZobject_setvertexposition(nullptr, v, p), 0);
    EXPECT_EQ(ZIZobject_setvertexposition(object, nullptr, p), 0);
    EXPECT_EQ(g_hooks, 1) << "the hook runs before the vertex is looked at";
    object->draw = SomeDraw;
    EXPECT_EQ(ZIZobject_setvertexposition(object, v, p), 0);
    object->draw = nullptr;
    EXPECT_EQ(ZIZobject_setvertexinframe(object, v, p, nullptr), 0);
    EXPECT_FLOAT_EQ(v->position[0], -1.0f);
    float out[3] = {9, 9, 9};
    ZIZobject_getvertexposition(nullptr, v, out);
    ZIZobject_getvertexposition(object, nullptr, out);
    EXPECT_FLOAT_EQ(out[0], 9.0f);
    EXPECT_EQ(ZIZobject_getvertices(nullptr), nullptr);
    EXPECT_EQ(ZIZobject_getvertices(object), object->vertices);
}

TEST_F(ObjGeomTest, VertexInAReferenceFrame) {
    ZIZobject* object = Cube();
    ZIZvertex* v = object->vertices;
    ZIZpose frame = {{1, 2, 3}, {0, 0, 0, 1}};
    ZIZeuler_toquat(0, 0, kQuarter, frame.orientation);
    const float p[3] = {1, 0, 0};
    EXPECT_EQ(ZIZobject_setvertexinframe(object, v, p, &frame), 1);
    // (1, 0, 0) turned a quarter about z is (0, 1, 0), then moved.
    const float want[3] = {1, 3, 3};
    ExpectNear(v->position, want);
}

TEST_F(ObjGeomTest, VertexNormalsAndColours) {
    ZIZobject* object = Cube();
    ZIZobject_rotate(object, 2, kQuarter, ZIZ_FRAME_WORLD);
    ZIZvertex* v = object->vertices;
    float out[3] = {9, 9, 9};
    EXPECT_EQ(ZIZobject_getvertexnormal(object, v, out), 0);
    const float zero[3] = {0, 0, 0};
    ExpectNear(out, zero);
    EXPECT_EQ(ZIZobject_setvertexnormal(object, v, zero), 0);
    EXPECT_EQ(v->normal, nullptr);
    // A world direction is stored in the geometry frame and read back as
    // given.
    const float n[3] = {0, 1, 0};
    EXPECT_EQ(ZIZobject_setvertexnormal(object, v, n), 1);
    ASSERT_NE(v->normal, nullptr);
    const float stored[3] = {1, 0, 0};
    ExpectNear(v->normal, stored);
    EXPECT_EQ(ZIZobject_getvertexnormal(object, v, out), 1);
    ExpectNear(out, n);
    EXPECT_EQ(ZIZobject_setvertexnormal(nullptr, v, n), 0);

    u8 r = 0, g = 0, b = 0;
    EXPECT_EQ(ZIZobject_getvertexrgb(nullptr, v, &r, &g, &b), 0);
    EXPECT_EQ(ZIZobject_setvertexrgb(nullptr, v, 10, 20, 30), 1);
    EXPECT_TRUE(v->flags & ZIZ_VTX_COLOUR);
    EXPECT_EQ(ZIZobject_getvertexrgb(nullptr, v, &r, &g, &b), 1);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(ZIZobject_setvertexrgb(object, nullptr, 1, 2, 3), 0);
}

/* ======================================================================== */
/* With a universe                                                          */
/* ======================================================================== */

class ObjGeomUniverseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZuniverse_resetstate();
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "these tests need a universe";
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        _ZIZpoly_reset();
    }
};

// A copy goes to the front of the universe's object list, out of the scene
// until it is added.
TEST_F(ObjGeomUniverseTest, CopyIsListedButNotInTheScene) {
    ZIZobject* object = cube::Make();
    ZIZobject_add(object);
    ZIZobject* copy = ZIZobject_copy(object);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(_ZIZuniverse_get()->objects, copy);
    EXPECT_EQ(ZIZobject_isinuniverse(copy), 0);
    ZIZobject_add(copy);
    EXPECT_EQ(ZIZobject_isinuniverse(copy), 1);
    ZIZobject* unlinked = ZIZobject_copyrecord(object, 0, 0);
    EXPECT_EQ(_ZIZuniverse_get()->objects, copy);
    _ZIZobject_free(unlinked);
}

// The number of unused vertices removed is reported in verbose mode only.
TEST_F(ObjGeomUniverseTest, RecenterReportsRemovedVerticesWhenVerbose) {
    for (u8 verbose : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(verbose));
        _ZIZuniverse_get()->verbose = verbose;
        ZIZobject* object = cube::Make();
        const float spare[3] = {7, 7, 7};
        for (int i = 0; i < 3; i++) {
            ZIZvertex* v = ZIZvertex_new(spare);
            v->next = object->vertices;
            object->vertices = v;
        }
        Warnings warnings;
        ZIZobject_recenter(object, 1, 0, 0);
        EXPECT_EQ(warnings.Text(), verbose ? "ZIZ Warning: 3 unused vertices were removed\n" : "");
        _ZIZobject_free(object);
    }
}

} // namespace
