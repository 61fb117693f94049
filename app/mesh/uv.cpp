/* app/mesh/uv.cpp: the uv-map projections; see uv.h. */
#include "mesh/uv.h"

#include "mesh/meshprogress.h"
#include "mesh/replace.h"
#include "mesh/zizext.h"
#include "model/uvmap.h"

#include <cmath>
#include <cstring>
#include <vector>

static const float TWO_PI = 6.2831853f;
/* Within this distance of the cylinder's axis a corner has no angle. */
static const float AXIS_NEAR = 0.0001f;
/* Extents and sines below this are taken as zero: dividing by them would
 * give no number at all. */
static const float TINY = 1e-6f;

static float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool ray_plane_intersect(const float n[3], float d, const float origin[3], const float direction[3],
                         float point[3], float* t) {
    const float along = dot3(n, direction);
    if (std::fabs(along) < TINY) {
        std::memcpy(point, origin, 3 * sizeof(float));
        if (t != nullptr) *t = 0.0f;
        return false;
    }
    const float s = -(dot3(n, origin) + d) / along;
    for (int i = 0; i < 3; ++i)
        point[i] = origin[i] + s * direction[i];
    if (t != nullptr) *t = s;
    return true;
}

/* The share of x along an extent measured from its middle; 0 for an extent
 * of no size. */
static float share(float x, float extent) {
    return extent > TINY ? (x + extent / 2.0f) / extent : 0.0f;
}

/* ---- Planar ----------------------------------------------------------------- */

void uv_planar(entity_rec* uvmap) {
    entity_rec* object = uvmap_object(uvmap);
    if (object == nullptr || object->node == nullptr || uvmap->node == nullptr) return;
    ZIZobject* gizmo = uvmap->node;
    ZIZpoly* plane = nullptr;
    for (ZIZpoly* g = ZIZobject_getpolys(gizmo); g != nullptr; g = ZIZpoly_next(g))
        if (ZIZpoly_getid(g) == 1) plane = g; // the last one wins
    if (plane == nullptr || ZIZpoly_numvertices(plane) < 2) {
        // The plane comes with the gizmo's model: without it there is
        // nothing to project onto.
        app_warning_pair(
            "uv", __LINE__,
            "uv map '%s' has no projection plane (a polygon with id 1): nothing projected\n",
            uvmap->name);
        return;
    }
    float n[3], corner[3];
    ZIZpoly_getnormal(plane, n);
    ZIZvertex_getposition(ZIZpoly_getvertex(plane, 1), corner);
    const float d = -dot3(n, corner);
    float ext[3];
    ZIZobject_getextents(gizmo, ext);

    std::vector<float> u, v;
    for (ZIZpoly* p = ZIZobject_getpolys(object->node); p != nullptr; p = ZIZpoly_next(p)) {
        const int count = ZIZpoly_numvertices(p);
        if (count <= 0) continue;
        u.assign((std::size_t)count, 0.0f);
        v.assign((std::size_t)count, 0.0f);
        for (int k = 0; k < count; ++k) {
            float w[3], on[3], local[3];
            ZIZvertex_getposition(ZIZpoly_getvertex(p, (s16)k), w);
            ray_plane_intersect(n, d, w, n, on, nullptr);
            ZIZobject_world2local(gizmo, on, local);
            u[(std::size_t)k] = std::fabs(share(local[0], ext[0]));
            v[(std::size_t)k] = 1.0f - std::fabs(share(local[1], ext[1]));
        }
        ZIZpoly_setuv(p, u.data(), v.data());
    }
}

/* ---- Cylindrical and spherical --------------------------------------------- */

/* The arc cosine, where c within 0.999 .. 1.001 of 1 either way counts as
 * exactly at one end (at_one or at_minus_one); c beyond is held to -1 .. 1
 * so that rounding never gives no number. */
static float angle_of(float c, float at_one, float at_minus_one) {
    if (std::fabs(c) >= 0.999f && std::fabs(c) <= 1.001f) return c > 0.0f ? at_one : at_minus_one;
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

/* One corner's place on the gizmo. */
struct corner_uv {
    float u = 0.0f;
    float t = 0.0f;
    bool centre = false;   /* on the axis or at a pole: no angle */
    bool positive = false; /* on the +z side */
};

/* Cylinder about the gizmo's y: t along y, the angle about y from -x. */
static corner_uv cylinder_corner(const float p[3], const float ext[3], float* c_out) {
    corner_uv k;
    k.t = share(p[1], ext[1]);
    const float len = std::sqrt(p[0] * p[0] + p[2] * p[2]);
    if (len < AXIS_NEAR) {
        k.centre = true;
        return k;
    }
    const float c = -p[0] / len; // the reference direction is -x
    const float f = angle_of(c, 0.0f, 3.1415927f) / TWO_PI;
    k.positive = p[2] > 0.0f;
    k.u = k.positive ? f : 1.0f - f;
    *c_out = c;
    return k;
}

/* Sphere about the gizmo's centre: t by the polar angle from +y, the
 * angle about y from -x. */
static corner_uv sphere_corner(const float p_in[3], float* c_out) {
    corner_uv k;
    const float len = std::sqrt(dot3(p_in, p_in));
    if (len < TINY) {
        // The centre itself has no direction: it sits half way down, with
        // the polygon's mean u.
        k.centre = true;
        k.t = 0.5f;
        return k;
    }
    const float p[3] = {p_in[0] / len, p_in[1] / len, p_in[2] / len};
    const float cp = -p[1];
    const float a = angle_of(cp, 0.0f, 3.1415927f);
    k.t = std::fmin(1.0f, a / 3.1415927f);
    const float s = std::sin(a);
    if (k.t == 0.0f || k.t == 1.0f || std::fabs(s) < TINY) {
        k.centre = true;
        return k;
    }
    const float c = -p[0] / s;
    const float f = angle_of(c, 0.001f, 3.1425927f) / TWO_PI;
    k.positive = p[2] > 0.0f;
    k.u = k.positive ? f : 1.0f - f;
    *c_out = c;
    return k;
}

/* A vertex record for a corner whose co-ordinates differ from its shared
 * vertex: a copy of it with u and v, appended to the vertex list. */
static vertex_geom* vertex_split(polylist* pl, const vertex_geom* from, float u, float v) {
    auto* r = (vertex_geom*)wzmalloc(sizeof(vertex_geom), "uv", __LINE__);
    if (r == nullptr) return nullptr;
    std::memset(r, 0, sizeof *r);
    std::memcpy(r->position, from->position, sizeof r->position);
    r->has_normal = from->has_normal;
    std::memcpy(r->normal, from->normal, sizeof r->normal);
    r->u = u;
    r->v = v;
    r->node = list_append(pl->vertices, r);
    if (r->node == nullptr) {
        wzfree(r);
        return nullptr;
    }
    return r;
}

/* Gives every corner of every record its co-ordinates through the gizmo. */
static void assign_corners(polylist* pl, ZIZobject* gizmo, bool sphere) {
    float ext[3];
    ZIZobject_getextents(gizmo, ext);
    std::vector<corner_uv> corners;
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) {
        auto* g = (poly_geom*)n->data;
        corners.assign((std::size_t)g->count, corner_uv{});
        bool seen_pos = false, seen_neg = false;
        float kept_c = 0.0f;
        for (s32 k = 0; k < g->count; ++k) {
            float p[3];
            ZIZobject_world2local(gizmo, g->vertices[k]->position, p);
            float c = kept_c;
            corner_uv& x = corners[(std::size_t)k];
            x = sphere ? sphere_corner(p, &c) : cylinder_corner(p, ext, &c);
            if (x.centre) continue;
            (x.positive ? seen_pos : seen_neg) = true;
            kept_c = c;
        }
        // Across the seam the +z corners continue past 1.
        const bool seam = seen_pos && seen_neg && kept_c > 0.0f;
        float sum = 0.0f;
        int others = 0;
        for (corner_uv& x : corners) {
            if (x.centre) continue;
            if (seam && x.positive) x.u += 1.0f;
            sum += x.u;
            ++others;
        }
        // A corner on the axis or at a pole takes the mean of the others,
        // so that the image runs straight into it.
        const float mean = others > 0 ? sum / (float)others : 0.0f;
        for (s32 k = 0; k < g->count; ++k) {
            corner_uv& x = corners[(std::size_t)k];
            if (x.centre) x.u = mean;
            const float v = 1.0f - x.t;
            vertex_geom* shared = g->vertices[k];
            if (shared->u == x.u && shared->v == v) continue;
            vertex_geom* own = vertex_split(pl, shared, x.u, v);
            if (own != nullptr) g->vertices[k] = own;
        }
    }
}

/* Takes the Object apart, assigns the co-ordinates and puts the rebuilt
 * object in its place, at its pose. */
static void project_rebuilding(entity_rec* uvmap, bool sphere) {
    entity_rec* object = uvmap_object(uvmap);
    if (object == nullptr || object->node == nullptr || uvmap->node == nullptr) return;
    ZIZobject* old = object->node;
    float position[3], orientation[4];
    ZIZobject_getposition(old, position);
    ZIZobject_getorientation(old, orientation);
    static const float IDENTITY[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ZIZobject_setorientation(old, IDENTITY);

    // The progress window would flash for every move of the gizmo.
    const mesh_progress_fn progress = mesh_progress_get();
    mesh_progress_set(nullptr);
    polylist* pl = zizext_deconstruct(old);
    ZIZobject* fresh = nullptr;
    if (pl != nullptr) {
        assign_corners(pl, uvmap->node, sphere);
        fresh = zizext_build(pl);
    }
    mesh_progress_set(progress);

    if (fresh == nullptr) {
        // The Object keeps its engine object as it was.
        ZIZobject_setorientation(old, orientation);
        polylist_free(pl);
        return;
    }
    ZIZobject_add(fresh);
    object_replace_geometry(fresh, object, pl);
    ZIZobject_setorientation(fresh, orientation);
    ZIZobject_setposition(fresh, position);
    ZIZobject_delete(old);
    polylist_free(pl);
}

void uv_cylindrical(entity_rec* uvmap) {
    project_rebuilding(uvmap, false);
}

void uv_spherical(entity_rec* uvmap) {
    project_rebuilding(uvmap, true);
}

void uv_project(entity_rec* uvmap) {
    switch (uvmap_mapping(uvmap)) {
    case UVMAP_PLANE:
        uv_planar(uvmap);
        break;
    case UVMAP_CYLINDER:
        uv_cylindrical(uvmap);
        break;
    case UVMAP_SPHERE:
        uv_spherical(uvmap);
        break;
    default:
        break;
    }
}

void uv_install() {
    uvmap_projector_set(uv_project);
}
