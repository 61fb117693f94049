// Texture and uv-map entities: the three projections through a gizmo, the
// exchange of an Object's engine object, the Texture entity's life, the
// names, the object manager's rows and the uv-map statements of the
// project file.
#include "brickimages.h"
#include "apptest.h"

#include "documents/project.h"
#include "mesh/replace.h"
#include "mesh/uv.h"
#include "mesh/zizext.h"
#include "model/axis.h"
#include "model/hierarchy.h"
#include "model/icon.h"
#include "model/objman.h"
#include "model/path.h"
#include "model/polygon.h"
#include "model/select.h"
#include "model/texture.h"
#include "model/uvmap.h"
#include "objmantest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

using V3 = std::array<float, 3>;
const float PI = 3.14159265f;

/* One polygon corner as the engine has it. */
struct Corner {
    V3 pos;
    float u, v;
};
using Poly = std::vector<Corner>;

std::vector<Poly> polys_of(ZIZobject* object) {
    std::vector<Poly> out;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p)) {
        const int n = ZIZpoly_numvertices(p);
        std::vector<float> u((std::size_t)n, -9.0f), v((std::size_t)n, -9.0f);
        ZIZpoly_getuv(p, u.data(), v.data());
        Poly poly;
        for (int k = 0; k < n; ++k) {
            Corner c{};
            ZIZvertex_getposition(ZIZpoly_getvertex(p, (s16)k), c.pos.data());
            c.u = u[(std::size_t)k];
            c.v = v[(std::size_t)k];
            poly.push_back(c);
        }
        out.push_back(poly);
    }
    return out;
}

V3 centre_of(const Poly& p) {
    V3 c{0, 0, 0};
    for (const Corner& k : p)
        for (int i = 0; i < 3; ++i)
            c[(std::size_t)i] += k.pos[(std::size_t)i] / (float)p.size();
    return c;
}

/* An engine object (not in the scene) of two-sided polygons. */
ZIZobject* mesh(const std::vector<V3>& points, const std::vector<std::vector<int>>& faces) {
    ZIZobject* o = ZIZobject_begin();
    for (const V3& p : points)
        ZIZobject_addvertex(o, ZIZvertex_new(p.data()));
    for (const auto& f : faces) {
        ZIZpoly* p = ZIZpoly_begin(o);
        for (int c : f)
            ZIZpoly_addvertex(p, c);
        if (!ZIZpoly_close(p)) {
            ADD_FAILURE() << "a polygon of the test mesh was refused";
            ZIZpoly_discard(p);
            continue;
        }
        ZIZpoly_setbothsides(p, true);
    }
    EXPECT_TRUE(ZIZobject_close(o, 0, 0));
    return o;
}

/* The side of a cylinder of radius 1 about y from y = -1 to 1, of eight
 * quadrilaterals; the corners lie half a step off the x axis, so one side
 * straddles -x and one straddles +x. */
ZIZobject* cylinder() {
    std::vector<V3> p;
    std::vector<std::vector<int>> f;
    for (int i = 0; i < 8; ++i) {
        const float a = PI / 8 + 2 * PI * (float)i / 8;
        p.push_back({std::cos(a), -1, std::sin(a)});
        p.push_back({std::cos(a), 1, std::sin(a)});
    }
    for (int i = 0; i < 8; ++i) {
        const int j = (i + 1) % 8;
        f.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
    }
    return mesh(p, f);
}

/* A double pyramid: poles at y = 1 and y = -1 over a ring of six at the
 * equator, none of them on the x axis. */
ZIZobject* spindle() {
    std::vector<V3> p = {{0, 1, 0}, {0, -1, 0}};
    std::vector<std::vector<int>> f;
    for (int i = 0; i < 6; ++i) {
        const float a = PI / 6 + 2 * PI * (float)i / 6;
        p.push_back({std::cos(a), 0, std::sin(a)});
    }
    for (int i = 0; i < 6; ++i) {
        const int a = 2 + i, b = 2 + (i + 1) % 6;
        f.push_back({0, a, b});
        f.push_back({1, b, a});
    }
    return mesh(p, f);
}

/* A quadrilateral in the plane z = 0.3 over x -1..0, y -1..0.5. */
ZIZobject* quad() {
    return mesh({{-1, -1, 0.3f}, {0, -1, 0.3f}, {0, 0.5f, 0.3f}, {-1, 0.5f, 0.3f}}, {{0, 1, 2, 3}});
}

/* Every corner's position, rounded and sorted: the rebuild may list the
 * polygons and their corners in another order. */
std::vector<V3> corners_sorted(const std::vector<Poly>& polys) {
    std::vector<V3> out;
    for (const Poly& p : polys)
        for (const Corner& c : p)
            out.push_back({std::round(c.pos[0] * 1000) / 1000, std::round(c.pos[1] * 1000) / 1000,
                           std::round(c.pos[2] * 1000) / 1000});
    std::sort(out.begin(), out.end());
    return out;
}

bool finite(const std::vector<Poly>& polys) {
    for (const Poly& p : polys)
        for (const Corner& c : p)
            if (!std::isfinite(c.u) || !std::isfinite(c.v)) return false;
    return true;
}

int vertices_of(ZIZobject* o) {
    int n = 0;
    for (ZIZvertex* v = ZIZobject_getvertices(o); v != nullptr; v = ZIZvertex_next(v))
        ++n;
    return n;
}

bool any_dialog_holds(const std::string& part) {
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        if (std::string(xvt_responder_record(i)->text).find(part) != std::string::npos) return true;
    return false;
}

/* The rows of the program's icon table. */
void icons_set_up() {
    const char* files[ICON_COUNT] = {
        "",         "light.nff",  "p_light.nff", "light.nff", "pathicon.nff", "nodeicon.nff",
        "axis.nff", "polycg.nff", "view.nff",    "plane.nff", "sphtool1.nff", "halfcyl.nff"};
    for (int i = 0; i < ICON_COUNT; ++i)
        icon_table_set(i, files[i], i == 0 ? 0 : 1, 1.0f);
    StdoutCapture quiet;
    icons_load(true);
}

/* A scratch directory (the project's and the images'), with a small Targa
 * image, the icon models and a universe. */
class Uv : public UniverseTest {
  protected:
    void SetUp() override {
        dir_ = images_.make("kel_uv_");
        UniverseTest::SetUp();
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s",
                      dir_.c_str());
        icons_set_up();
        app_set_verbose(0);
    }
    void TearDown() override {
        app_set_verbose(0);
        UniverseTest::TearDown();
        images_.restore();
    }
    entity_rec* object_of(ZIZobject* node, const char* name) {
        ZIZobject_add(node);
        StdoutCapture quiet;
        return &object_new(node, "", name, nullptr, 0, 0, 0)->head;
    }
    static void texture_all(entity_rec* o) {
        for (ZIZpoly* p = ZIZobject_getpolys(o->node); p != nullptr; p = ZIZpoly_next(p))
            ASSERT_TRUE(ZIZpoly_settexture(p, "brick.tga", 0, 0));
    }
    /* A gizmo of the mapping's icon (or of the given model) under the
     * Object, stretched to the extents and placed at pos. */
    entity_rec* gizmo(entity_rec* o, int mapping, const V3& extents, const V3& pos,
                      ZIZobject* model = nullptr) {
        static const int ICONS[3] = {ICON_UV_PLANE, ICON_UV_CYLINDER, ICON_UV_SPHERE};
        ZIZobject* g = model != nullptr ? model : ZIZobject_copy(icon_object(ICONS[mapping]));
        EXPECT_NE(g, nullptr);
        ZIZobject_setrenderstyle(g, 0x80);
        ZIZobject_add(g);
        ZIZobject_attach(o->node, g);
        char name[ENTITY_NAME_MAX];
        uvmap_name_make(name, o->name, "_uvmap");
        entity_rec* u = uvmap_new(o, g, mapping, name);
        entity_set_extents(u, extents.data());
        ZIZobject_setposition(g, pos.data());
        return u;
    }
    BrickImages images_;
    fs::path dir_;
};

} // namespace

/* ---- Planar ------------------------------------------------------------- */

// u and v are the distances from the gizmo's corner over its extents, v
// counted from the top; they depend only on where the vertices lie relative
// to the gizmo, so Object and gizmo moved or turned together keep them.
TEST_F(Uv, PlanarCoordinatesFollowTheGizmoNotTheWorld) {
    entity_rec* o = object_of(quad(), "quad1");
    texture_all(o);
    entity_rec* u = gizmo(o, UVMAP_PLANE, {2, 2, 1}, {0, 0, 0});
    uv_planar(u);
    // The gizmo stands at the world's origin, unturned: the corners' world
    // x and y give the expected values.
    const std::vector<Poly> first = polys_of(o->node);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].size(), 4u);
    for (const Corner& c : first[0]) {
        EXPECT_NEAR(c.u, (c.pos[0] + 1) / 2, 1e-4) << c.pos[0] << "," << c.pos[1];
        EXPECT_NEAR(c.v, 1 - (c.pos[1] + 1) / 2, 1e-4) << c.pos[0] << "," << c.pos[1];
    }
    const float far[3] = {10, 0, 0};
    ZIZobject_translate(o->node, far, 1);
    ZIZobject_rotate(o->node, 1, 0.7f, 1);
    uv_planar(u);
    const std::vector<Poly> moved = polys_of(o->node);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_GT(std::fabs(moved[0][k].pos[0] - first[0][k].pos[0]), 5.0f) << "the quad moved";
        EXPECT_NEAR(moved[0][k].u, first[0][k].u, 1e-4)
            << "moved and turned together, corner " << k;
        EXPECT_NEAR(moved[0][k].v, first[0][k].v, 1e-4)
            << "moved and turned together, corner " << k;
    }
}

// Moving a gizmo projects again only once an image was applied through its
// uv map; without, only the gizmo moves.
TEST_F(Uv, MovingTheGizmoProjectsOnlyWithATexture) {
    entity_rec* o = object_of(quad(), "quad1");
    texture_all(o);
    entity_rec* u = gizmo(o, UVMAP_PLANE, {2, 2, 1}, {0, 0, 0});
    uv_planar(u);
    const std::vector<Poly> before = polys_of(o->node);
    const float step[3] = {0.5f, 0, 0};

    u->ops->op_translate(u, step, 1);
    float at[3];
    ZIZobject_getposition(u->node, at);
    EXPECT_NEAR(at[0], 0.5f, 1e-5) << "the gizmo moved";
    std::vector<Poly> after = polys_of(o->node);
    EXPECT_FLOAT_EQ(after[0][0].u, before[0][0].u) << "no texture: the co-ordinates stay";

    uvmap_set_texture(u, texture_new(o, "quad1_texture", "brick.tga"));
    u->ops->op_translate(u, step, 1);
    after = polys_of(o->node);
    // The gizmo's middle now lies at x = 1: the quad's right edge (x = 0)
    // lies where its left edge (u = 0) was.
    for (std::size_t k = 0; k < after[0].size(); ++k) {
        const float want = after[0][k].pos[0] > -0.5f ? 0.0f : 0.5f;
        EXPECT_NEAR(after[0][k].u, want, 1e-4) << "corner " << k;
        EXPECT_NEAR(after[0][k].v, before[0][k].v, 1e-4);
    }
}

// A gizmo without a polygon of id 1 has no projection plane: refused with a
// warning and nothing changes; a gizmo with no size along x gives u = 0.
TEST_F(Uv, PlanarRefusesAGizmoWithoutItsPlaneAndSurvivesAFlatOne) {
    entity_rec* o = object_of(quad(), "quad1");
    texture_all(o);
    const std::vector<Poly> before = polys_of(o->node);
    entity_rec* ball =
        gizmo(o, UVMAP_PLANE, {2, 2, 2}, {0, 0, 0}, ZIZobject_copy(icon_object(ICON_UV_SPHERE)));
    xvt_responder_clear();
    uv_planar(ball);
    EXPECT_TRUE(any_dialog_holds("no projection plane")) << "a warning names the refusal";
    EXPECT_FLOAT_EQ(polys_of(o->node)[0][1].u, before[0][1].u);

    // A plane standing in y and z: no extent along x.
    ZIZobject* wall = mesh({{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}}, {{0, 1, 2, 3}});
    ZIZpoly_setid(ZIZobject_getpolys(wall), 1);
    entity_rec* flat = gizmo(o, UVMAP_PLANE, {0, 2, 2}, {0, 0, 0}, wall);
    uv_planar(flat);
    const std::vector<Poly> polys = polys_of(o->node);
    ASSERT_TRUE(finite(polys));
    EXPECT_FLOAT_EQ(polys[0][0].u, 0.0f);
}

TEST(RayPlane, MeetsThePlaneOrReportsALineAlongIt) {
    const float n[3] = {0, 0, 1};
    const float o[3] = {1, 2, 5};
    float at[3], t = 7;
    const float down[3] = {0, 0, -2};
    EXPECT_TRUE(ray_plane_intersect(n, -1, o, down, at, &t)); // the plane z = 1
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(at[0], 1.0f);
    EXPECT_FLOAT_EQ(at[2], 1.0f);
    const float along[3] = {1, 0, 0};
    EXPECT_FALSE(ray_plane_intersect(n, -1, o, along, at, &t));
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_TRUE(std::isfinite(at[0]) && std::isfinite(at[2]));
}

/* ---- Cylindrical and spherical ------------------------------------------ */

// The seam lies along -x: a side straddling it continues past 1 on its +z
// side; one straddling +x keeps values near a half on both sides. The
// rebuild cuts the mesh (never fewer vertices) and keeps every corner where
// it was, at the Object's pose.
TEST_F(Uv, CylindricalSeamAndTheRebuild) {
    entity_rec* o = object_of(cylinder(), "can1");
    const float place[3] = {4, 1, -2};
    ZIZobject_setposition(o->node, place);
    ZIZobject_rotate(o->node, 2, 0.3f, 1);
    texture_all(o);
    float pos[3];
    ZIZobject_getposition(o->node, pos);
    entity_rec* u = gizmo(o, UVMAP_CYLINDER, {2, 2, 2}, {pos[0], pos[1], pos[2]});
    float q[4];
    ZIZobject_getorientation(o->node, q);
    ZIZobject_setorientation(u->node, q);
    const int vertices_before = vertices_of(o->node);
    std::vector<Poly> before = polys_of(o->node);
    ZIZobject* old = o->node;

    uv_cylindrical(u);
    ASSERT_NE(o->node, old) << "the Object was rebuilt";
    EXPECT_GE(vertices_of(o->node), vertices_before);
    std::vector<Poly> after = polys_of(o->node);
    ASSERT_EQ(after.size(), before.size());
    ASSERT_TRUE(finite(after));
    const std::vector<V3> corners_before = corners_sorted(before),
                          corners_after = corners_sorted(after);
    ASSERT_EQ(corners_after.size(), corners_before.size());
    for (std::size_t i = 0; i < corners_after.size(); ++i)
        for (std::size_t a = 0; a < 3; ++a)
            EXPECT_NEAR(corners_after[i][a], corners_before[i][a], 1e-3)
                << "corner " << i << " stays in place";

    // Read in the gizmo's frame: which side, which end.
    int straddles = 0;
    for (const Poly& p : after) {
        float c[3];
        ZIZobject_world2local(u->node, centre_of(p).data(), c);
        for (const Corner& k : p) {
            float l[3];
            ZIZobject_world2local(u->node, k.pos.data(), l);
            EXPECT_NEAR(k.v, l[1] > 0 ? 0.0f : 1.0f, 1e-4)
                << "v runs from the bottom (1) to the top (0)";
            if (c[0] < -0.9f) {
                if (l[2] > 0) {
                    EXPECT_GT(k.u, 1.0f) << "-x seam, +z side continues past 1";
                } else {
                    EXPECT_NEAR(k.u, 0.9375f, 1e-3);
                }
            } else if (c[0] > 0.9f) {
                EXPECT_NEAR(k.u, 0.5f, 0.07f) << "+x side: near a half";
            }
        }
        straddles += std::fabs(c[0]) > 0.9f;
    }
    EXPECT_EQ(straddles, 2);
}

// A pole corner takes the mean u of its polygon's other corners, whatever
// their order, also where the polygon straddles the seam.
TEST_F(Uv, SphericalPoleCornersTakeTheMeanOfTheOthers) {
    entity_rec* o = object_of(spindle(), "ball1");
    texture_all(o);
    entity_rec* u = gizmo(o, UVMAP_SPHERE, {2, 2, 2}, {0, 0, 0});
    uv_spherical(u);
    std::vector<Poly> polys = polys_of(o->node);
    ASSERT_EQ(polys.size(), 12u);
    ASSERT_TRUE(finite(polys));
    int poles = 0;
    bool seam_seen = false;
    for (const Poly& p : polys) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            if (std::fabs(std::fabs(p[k].pos[1]) - 1) > 1e-4) continue;
            ++poles;
            float sum = 0;
            for (std::size_t j = 0; j < p.size(); ++j)
                if (j != k) {
                    sum += p[j].u;
                    seam_seen = seam_seen || p[j].u > 1;
                }
            EXPECT_NEAR(p[k].u, sum / (float)(p.size() - 1), 1e-4);
            EXPECT_NEAR(p[k].v, p[k].pos[1] > 0 ? 0.0f : 1.0f, 1e-4)
                << "the top is v 0, the bottom v 1";
        }
    }
    EXPECT_EQ(poles, 12);
    EXPECT_TRUE(seam_seen) << "two polygons straddle the seam";
}

// A gizmo of no height (cylinder) and corners next to a pole (sphere) give
// numbers, never NaN.
TEST_F(Uv, DegenerateGizmosAndNearPoleCornersGiveNumbers) {
    entity_rec* can = object_of(cylinder(), "can1");
    texture_all(can);
    ZIZobject* flat = mesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {{0, 1, 2, 3}});
    uv_cylindrical(gizmo(can, UVMAP_CYLINDER, {2, 0, 2}, {0, 0, 0}, flat));
    EXPECT_TRUE(finite(polys_of(can->node)));

    // Corners a hair off the poles, and one exactly on the gizmo's centre.
    ZIZobject* near_poles =
        mesh({{1e-5f, 1, 0}, {1, 0, 0.2f}, {0.8f, 0, 0.6f}, {-1e-5f, -1, 1e-6f}, {0, 0, 0}},
             {{0, 1, 2}, {3, 2, 1}, {4, 1, 0}});
    entity_rec* ball = object_of(near_poles, "ball1");
    texture_all(ball);
    uv_spherical(gizmo(ball, UVMAP_SPHERE, {2, 2, 2}, {0, 0, 0}));
    EXPECT_TRUE(finite(polys_of(ball->node)));
}

// Through the installed hook a uv map projects by its mapping.
TEST_F(Uv, TheHookProjectsByMapping) {
    entity_rec* o = object_of(cylinder(), "can1");
    texture_all(o);
    entity_rec* u = gizmo(o, UVMAP_CYLINDER, {2, 2, 2}, {0, 0, 0});
    ZIZobject* old = o->node;
    uvmap_project(u);
    EXPECT_NE(o->node, old) << "installed by the tool windows: the cylinder rebuilt the Object";
}

/* ---- The exchange of engine objects ------------------------------------- */

// The entity keeps its pivot, hierarchy links, axis, selection marker,
// uv-map gizmos and Texture entity on the new node: they all move with it.
TEST_F(Uv, ReplaceGeometryCarriesEverythingOver) {
    entity_rec* o = object_of(cylinder(), "can1");
    entity_rec* child = object_of(quad(), "quad1");
    ASSERT_TRUE(object_attach_checked(o, child));
    const float pivot[3] = {0.5f, 2, -1};
    ZIZobject_setpivot(o->node, pivot, 1);
    entity_rec* u = gizmo(o, UVMAP_CYLINDER, {2, 2, 2}, {0, 0, 0});
    texture_all(o);
    entity_rec* t = texture_new(o, "can1_texture", "brick.tga");
    selection_add(o);
    axis_show_selected(true);
    ASSERT_NE(o->owner, nullptr) << "the axis is shown";
    selection_entity* mark = selection_find_by_entity(o);
    ASSERT_NE(mark, nullptr);
    // A path that moves the Object.
    ZIZobject* source = ZIZobject_newblock(1, 1, 1, 0, 0);
    ZIZpath* route = ZIZpath_new(source);
    ASSERT_NE(route, nullptr);
    path_settings moving{};
    moving.associated = o;
    path_entity* walk = path_new("walk1", "", "nodeicon.nff", route,
                                 path_icon_create(route, 1.0f, false), source, moving);
    ASSERT_NE(walk, nullptr);
    ZIZpath_setobject(route, o->node);

    polylist* pl = zizext_deconstruct(o->node);
    ZIZobject* fresh = zizext_build(pl);
    ASSERT_NE(fresh, nullptr);
    ZIZobject_add(fresh);
    ZIZobject* old = o->node;
    ASSERT_TRUE(object_replace_geometry(fresh, o, pl));
    polylist_free(pl);
    ZIZobject_delete(old);

    EXPECT_EQ(o->node, fresh);
    EXPECT_EQ(t->node, fresh) << "the Texture entity shows the new node";
    EXPECT_EQ(ZIZpath_getobject(route), fresh) << "the path moves the new node";
    float p[3];
    ZIZobject_getpivot(fresh, p, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(p[i], pivot[i]);
    EXPECT_TRUE(entity_is_selected(o));

    // Everything hung on the node moves with it.
    ZIZobject* hung[] = {child->node, u->node, o->owner->node, mark->head.node};
    std::vector<V3> at;
    for (ZIZobject* h : hung) {
        V3 v;
        ZIZobject_getposition(h, v.data());
        at.push_back(v);
    }
    const float step[3] = {0, 3, 0};
    ZIZobject_translate(fresh, step, 1);
    for (std::size_t i = 0; i < at.size(); ++i) {
        float v[3];
        ZIZobject_getposition(hung[i], v);
        EXPECT_NEAR(v[1], at[i][1] + 3, 1e-4) << "hung object " << i << " follows the new node";
    }
    EXPECT_FALSE(object_replace_geometry(nullptr, o, nullptr));
}

// A selected polygon of a rebuilt Object stays selected on the polygon its
// record became, where it was; without records to trace it, it leaves the
// selection.
TEST_F(Uv, SelectedPolygonsFollowTheRebuild) {
    entity_rec* o = object_of(cylinder(), "can1");
    texture_all(o);
    ZIZpoly* side = ZIZpoly_next(ZIZobject_getpolys(o->node));
    float centre[3];
    ZIZpoly_getcenter(side, centre);
    entity_rec* picked = polygon_new(side, o->node, o);
    ASSERT_NE(picked, nullptr);
    selection_add(picked);

    uv_cylindrical(gizmo(o, UVMAP_CYLINDER, {2, 2, 2}, {0, 0, 0}));
    ASSERT_TRUE(entity_is_selected(picked));
    EXPECT_EQ(picked->node, o->node) << "bound to the new engine object";
    ZIZpoly* now = (ZIZpoly*)picked->engine;
    EXPECT_EQ(ZIZpoly_getobject(now), o->node);
    float at[3];
    ZIZpoly_getcenter(now, at);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(at[i], centre[i], 1e-3);

    polylist* pl = zizext_deconstruct(o->node);
    ZIZobject* fresh = zizext_build(pl);
    polylist_free(pl);
    ASSERT_NE(fresh, nullptr);
    ZIZobject_add(fresh);
    ZIZobject* old = o->node;
    ASSERT_TRUE(object_replace_geometry(fresh, o, nullptr));
    ZIZobject_delete(old);
    EXPECT_EQ(selection_count(KIND_POLYGON), 0) << "no records: the polygon leaves the selection";
}

// Picked vertices belong to the old engine object, whose deletion takes
// their markers: they go with the exchange, selected or not.
TEST_F(Uv, PickedVerticesGoWithTheOldObject) {
    entity_rec* o = object_of(cylinder(), "can1");
    ZIZpoly* side = ZIZobject_getpolys(o->node);
    vertex_markers_make(side, o->node, o);
    ASSERT_EQ(count_of(KIND_VERTEX), 4);
    selection_add(entity_get_next(nullptr, KIND_VERTEX));
    polylist* pl = zizext_deconstruct(o->node);
    ZIZobject* fresh = zizext_build(pl);
    ASSERT_NE(fresh, nullptr);
    ZIZobject_add(fresh);
    ZIZobject* old = o->node;
    ASSERT_TRUE(object_replace_geometry(fresh, o, pl));
    polylist_free(pl);
    ZIZobject_delete(old);
    EXPECT_EQ(count_of(KIND_VERTEX), 0);
    EXPECT_EQ(selection_count(KIND_VERTEX), 0);
}

/* ---- Texture entities ---------------------------------------------------- */

// Deleting the Texture takes the image off every polygon and clears the
// link of the uv maps that applied it; they stop projecting.
TEST_F(Uv, DeletingTheTextureStripsThePolygonsAndTheUvMaps) {
    entity_rec* o = object_of(cylinder(), "can1");
    texture_all(o);
    entity_rec* u = gizmo(o, UVMAP_PLANE, {2, 2, 2}, {0, 0, 0});
    entity_rec* t = texture_new(o, "can1_texture", "brick.tga");
    uvmap_set_texture(u, t);
    t->ops->op_delete(t);
    EXPECT_EQ(count_of(KIND_TEXTURE), 0);
    EXPECT_EQ(uvmap_texture(u), nullptr);
    ZIZtextureinfo info{};
    for (ZIZpoly* p = ZIZobject_getpolys(o->node); p != nullptr; p = ZIZpoly_next(p))
        EXPECT_FALSE(ZIZpoly_gettextureinfo(p, &info));
}

// The Texture entity follows the polygons: made when one is textured and
// none exists (once), dropped when none is.
TEST_F(Uv, TextureSyncMakesAndDropsTheEntity) {
    entity_rec* o = object_of(quad(), "quad1");
    EXPECT_EQ(count_of(KIND_TEXTURE), 0) << "untextured: none";
    texture_all(o);
    texture_entity_sync(o);
    texture_entity_sync(o);
    ASSERT_EQ(count_of(KIND_TEXTURE), 1) << "one, however often";
    entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE);
    EXPECT_STREQ(t->name, "quad1_texture");
    EXPECT_EQ(t->owner, o);
    EXPECT_EQ(t->modified, 1);
    EXPECT_NE(std::string(texture_file(t)).find("brick.tga"), std::string::npos);
    ZIZpoly_removetexture(ZIZobject_getpolys(o->node));
    texture_entity_sync(o);
    EXPECT_EQ(count_of(KIND_TEXTURE), 0);
    texture_entity_sync(nullptr);
}

// The transform tools shift, turn and scale the image of every polygon.
TEST_F(Uv, TextureSlotsActOnEveryPolygon) {
    entity_rec* o = object_of(cylinder(), "can1");
    texture_all(o);
    entity_rec* t = texture_new(o, "can1_texture", "brick.tga");
    const float shift[3] = {4, 2, 0};
    const float scale[3] = {2, 1, 1};
    t->ops->op_translate(t, shift, 1);
    t->ops->op_rotate(t, 0, 0.5f, 1);
    t->ops->op_rotate(t, 1, 0.25f, 1); // not in the image's plane: no turn
    t->ops->op_scale(t, scale);
    for (ZIZpoly* p = ZIZobject_getpolys(o->node); p != nullptr; p = ZIZpoly_next(p)) {
        ZIZtextureinfo info{};
        ASSERT_TRUE(ZIZpoly_gettextureinfo(p, &info));
        EXPECT_FLOAT_EQ(info.shift[0], 4.0f);
        EXPECT_FLOAT_EQ(info.shift[1], 2.0f);
        EXPECT_FLOAT_EQ(info.rotation, 0.5f);
        EXPECT_FLOAT_EQ(info.scale, 0.5f);
    }
}

/* ---- Names ---------------------------------------------------------------- */

// However long the Object's name, the suffix (and the uv map's counter)
// fits: the Object's part is cut.
TEST_F(Uv, SuffixedNamesStayWithinAName) {
    const std::string long_name(39, 'n');
    struct Case {
        std::string object;
        const char* texture;
    };
    const Case cases[] = {
        {"box1", "box1_texture"},
        {std::string(31, 'a'), nullptr},
        {long_name, nullptr},
    };
    for (const Case& c : cases) {
        char name[ENTITY_NAME_MAX];
        texture_name_make(name, c.object.c_str());
        const std::string got = name;
        EXPECT_LE(got.size(), 39u);
        EXPECT_EQ(got.substr(got.size() - 8), "_texture") << c.object;
        EXPECT_EQ(got.substr(0, got.size() - 8), c.object.substr(0, got.size() - 8));
        if (c.texture != nullptr) {
            EXPECT_EQ(got, c.texture);
        }
        EXPECT_TRUE(entity_name_is_valid(name));
    }
    char first[ENTITY_NAME_MAX], second[ENTITY_NAME_MAX];
    uvmap_name_make(first, long_name.c_str(), "_uvmapp");
    EXPECT_EQ(std::string(first), long_name.substr(0, 31) + "_uvmapp1");
    uvmap_new(nullptr, nullptr, UVMAP_PLANE, first);
    uvmap_name_make(second, long_name.c_str(), "_uvmapp");
    EXPECT_EQ(std::string(second), long_name.substr(0, 31) + "_uvmapp2");
    uvmap_name_make(first, "cone1", "_uvmapc");
    EXPECT_STREQ(first, "cone1_uvmapc1");
}

/* ---- Removal --------------------------------------------------------------- */

// A deleted Object takes its uv maps and their gizmos with it; a deleted uv
// map leaves the Object alone.
TEST_F(Uv, UvMapsGoWithTheirObject) {
    entity_rec* o = object_of(cylinder(), "can1");
    entity_rec* a = gizmo(o, UVMAP_PLANE, {2, 2, 2}, {0, 0, 0});
    gizmo(o, UVMAP_SPHERE, {2, 2, 2}, {0, 0, 0});
    ZIZobject* node = o->node;
    a->ops->op_delete(a);
    EXPECT_EQ(count_of(KIND_UVMAP), 1);
    EXPECT_EQ(o->node, node);
    app_set_verbose(1);
    StdoutCapture cap;
    uvmap_del(nullptr);
    EXPECT_NE(cap.take().find("Invalid uvmap passed to uvmap_del\n"), std::string::npos);
    o->ops->op_delete(o);
    EXPECT_EQ(count_of(KIND_UVMAP), 0);
}

/* ---- Project file ----------------------------------------------------------- */

// Saved and opened again, every uv map comes back with its mapping,
// extents, position and orientation.
TEST_F(Uv, UvMapStatementsRoundTrip) {
    make(KIND_ENVIRONMENT, "environment");
    write_all(dir_ / "cube.nff", CUBE_NFF);
    ZIZobject* node = object_load_scaled((dir_ / "cube.nff").c_str(), 1.0f, 0, 0);
    ASSERT_NE(node, nullptr);
    ZIZobject_add(node);
    entity_rec* o;
    {
        StdoutCapture quiet;
        o = &object_new(node, "cube.nff", "cube1", nullptr, 0, 0, 0)->head;
    }
    struct Want {
        int mapping;
        V3 extents, position;
        std::array<float, 4> q;
    };
    const float h = std::sqrt(0.5f);
    const Want wants[] = {
        {UVMAP_PLANE, {3, 2, 0.5f}, {1, 2, 3}, {0, 0, 0, 1}},
        {UVMAP_CYLINDER, {2, 4, 2}, {-1, 0, 0.5f}, {0, h, 0, h}},
        {UVMAP_SPHERE, {1.5f, 1.5f, 1.5f}, {0, -2, 0}, {h, 0, 0, h}},
    };
    std::vector<std::string> names;
    for (const Want& w : wants) {
        entity_rec* u = gizmo(o, w.mapping, w.extents, w.position);
        ZIZobject_setorientation(u->node, w.q.data());
        names.push_back(u->name);
    }
    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_write((dir_ / "p.kel").c_str()));
        o->ops->op_delete(o);
        ASSERT_EQ(count_of(KIND_UVMAP), 0);
        ASSERT_TRUE(env_file_read((dir_ / "p.kel").c_str()));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        entity_rec* u = entity_find_by_name(names[i].c_str(), KIND_UVMAP);
        ASSERT_NE(u, nullptr) << names[i];
        EXPECT_EQ(uvmap_mapping(u), wants[i].mapping);
        ASSERT_NE(uvmap_object(u), nullptr);
        EXPECT_STREQ(uvmap_object(u)->name, "cube1");
        float e[3], p[3], q[4];
        ZIZobject_getextents(u->node, e);
        ZIZobject_getposition(u->node, p);
        ZIZobject_getorientation(u->node, q);
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(e[a], wants[i].extents[a], 1e-3) << names[i];
            EXPECT_NEAR(p[a], wants[i].position[a], 1e-3) << names[i];
        }
        for (std::size_t a = 0; a < 4; ++a)
            EXPECT_NEAR(std::fabs(q[a]), std::fabs(wants[i].q[a]), 1e-3) << names[i];
    }
    // The gizmos hang under the reloaded Object: they move with it.
    entity_rec* cube = entity_find_by_name("cube1", KIND_OBJECT);
    ASSERT_NE(cube, nullptr);
    entity_rec* first = entity_find_by_name(names[0].c_str(), KIND_UVMAP);
    float before[3], after[3];
    ZIZobject_getposition(first->node, before);
    const float step[3] = {1, 0, 0};
    ZIZobject_translate(cube->node, step, 1);
    ZIZobject_getposition(first->node, after);
    EXPECT_NEAR(after[0], before[0] + 1, 1e-4);
}

/* ---- Object manager ------------------------------------------------------- */

namespace {

class UvRows : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        app_set_verbose(0);
        objman_reset();
        objman_install(redraw);
        objman_refresh();
    }
    void TearDown() override {
        objman_install(nullptr);
        objman_reset();
        EnvironmentTest::TearDown();
    }
    static void redraw() {}
};

} // namespace

// An expanded Object lists its texture and its uv maps beneath its own row,
// the texture first.
TEST_F(UvRows, TextureAndUvMapsHangUnderTheirObject) {
    ZIZobject* node = ZIZobject_newblock(2, 2, 2, 0, 0);
    ZIZobject_add(node);
    entity_rec* o = &object_new(node, "", "box1", nullptr, 0, 0, 1)->head;
    ZIZobject* g = ZIZobject_copy(icon_object(ICON_UV_PLANE));
    ZIZobject_add(g);
    ZIZobject_attach(node, g);
    uvmap_new(o, g, UVMAP_PLANE, "box1_uvmapp1");
    texture_new(o, "box1_texture", "brick.tga");
    o->objman_expanded = 1;
    objman_refresh();
    const std::vector<std::string> rows = tree_rows();
    const std::vector<std::string> want = {" box1", "  Number of polys : 6 ", "  box1_texture",
                                           "  box1_uvmapp1"};
    auto at = std::search(rows.begin(), rows.end(), want.begin(), want.end());
    EXPECT_NE(at, rows.end()) << ::testing::PrintToString(rows);
}
