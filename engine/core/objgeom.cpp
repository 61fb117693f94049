/* core/objgeom.cpp: operations that rewrite an object's stored geometry
 * rather than its pose: stretch and scale about a point, the transform that
 * bakes a motion into the vertices, fitting the box and frame to the
 * vertices (optionally along their principal axes), copying, tidying the
 * polygons of a new object, the edit bracket that repairs edited polygons,
 * recentring, and single vertices read and written in world coordinates.
 *
 * Stretch and scale first bake the object's current displacement (pose
 * against geometry pose) into the vertices, rewrite the vertices in world
 * coordinates, and end with the geometry pose equal to the pose, so that the
 * stored vertices are again world coordinates of the object as it stands.
 *
 * Reference vertices run parallel to the vertices (the same length, the same
 * order): stretch and scale write each vertex's new position into the
 * reference vertex at the same place, and every operation here that removes
 * a vertex removes the reference vertex at its place as well.
 *
 * While an object keeps its concave polygons whole (keep-convex-pieces), its
 * convex-piece record follows every geometry change here too.
 *
 * This module keeps no state.
 */
#include "core/objgeom.h"

#include <cmath>
#include <cstring>

#include "core/lists.h"
#include "core/object.h"
#include "core/objmotion.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/polysplit.h"
#include "core/portal.h"
#include "core/refframe.h"
#include "core/universe.h"
#include "core/vecmath.h"
#include "core/vertex.h"
#include "ziz/object.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/vertex.h"

/* Start values of a bounds search: any real coordinate is inside. */
#define OBJGEOM_BIG 1.0e38f

static const float IDENTITY[4] = {0.0f, 0.0f, 0.0f, 1.0f};

/* A point map of stretch: S(p) = c + (p - c) scaled per world axis, or
 * (frame 0) c + (p - c) . M with M a stretch along the object's own axes. */
struct PointMap {
    float c[3];
    float f[3];
    float m[9];
    bool own;
};

/* Sums over an object's vertices for its inertia tensor, taken about the
 * first vertex: count, the sum of e = v - origin, and the sums of e_i e_j
 * (upper triangle). */
struct Moments {
    double count;
    double origin[3];
    double sum[3];
    double sq[3][3];
};

static bool live(const ZIZobject* object);
static void map_point(const PointMap* map, const float p[3], float out[3]);
static bool stretch_stays_finite(const ZIZobject* object, const PointMap* map);
static void scale_point(float p[3], const float c[3], float s);
static inline void turn_about(const float m[9], const float c[3], float p[3]);
static void vertices_apply(ZIZvertex* vertices, ZIZvertex* refverts, const PointMap* map,
                           const float* c, float s);
static void polys_degenerate(ZIZpoly* polys, bool shrinking);
static bool bounds(const ZIZobject* object, float lo[3], float hi[3]);
static void set_corners(ZIZobject* object, const float lo[3], const float hi[3]);
static bool survey(const ZIZobject* object, Moments* moments, float lo[3], float hi[3]);
static bool axes_about(const Moments* moments, const float centre[3], float out[4]);
static void fit_turned(ZIZobject* object, const float q[4], const float m[3]);
static void turned_bounds(const ZIZobject* object, const float mb[9], const float c[3], float lo[3],
                          float hi[3]);
static bool bounds_start(const ZIZobject* object, float lo[3], float hi[3]);
static bool fit(ZIZobject* object, u8 principal);
static void remove_unused(ZIZobject* object);
static float dot3(const float a[3], const float b[3]);

/* ======================================================================== */
/* Stretch and scale                                                        */
/* ======================================================================== */

/* Non-uniform scale about c along world axes (frame 1) or the object's own
 * axes (frame 0). */
void ZIZobject_stretch(ZIZobject* object, const float factors[3], const float c[3], s16 frame) {
    if (!live(object) || object->draw != nullptr || factors == nullptr || c == nullptr) return;
    if (object->handleset) {
        ZIZreport_warning("ZIZobject_stretch not supported when object handle has been set.");
        return;
    }
    _ZIZobject_changing(object);
    if (frame != ZIZ_FRAME_OWN && frame != ZIZ_FRAME_WORLD) return;
    bool near_one = true, tiny = false, shrinking = false;
    for (int k = 0; k < 3; k++) {
        if (std::fabs(factors[k] - 1.0f) >= ZIZ_TOLERANCE) near_one = false;
        if (std::fabs(factors[k]) < ZIZ_TOLERANCE) tiny = true;
        if (std::fabs(factors[k]) < 1.0f) shrinking = true;
    }
    if (near_one || tiny) return;

    PointMap map;
    std::memcpy(map.c, c, sizeof map.c); // c may be a field this rewrites
    std::memcpy(map.f, factors, sizeof map.f);
    map.own = frame == ZIZ_FRAME_OWN;
    if (map.own) {
        // M = T . D . R: into own axes (R's transpose), scale, back to world.
        float r[9], t[9];
        ZIZquat_tomatrix(object->pose.orientation, r);
        ZIZmatrix3_transpose(r, t);
        for (int row = 0; row < 3; row++)
            for (int k = 0; k < 3; k++)
                t[row * 3 + k] *= map.f[k];
        ZIZmatrix3_mult(t, r, map.m);
    }
    _ZIZobject_notemoved(object);
    _ZIZobject_bake(object);
    // A stretch that runs the box out of single precision would leave
    // infinite vertices and an empty box (its extents the negated start
    // values of the bounds search): it is refused before anything moves.
    if (!stretch_stays_finite(object, &map)) {
        ZIZreport_warning("Stretch refused: the object would not be finite numbers.\n");
        return;
    }
    object->flags |= ZIZ_OBJ_MOVED;
    _ZIZuniverse_touch();

    map_point(&map, object->pose.position, object->pose.position);
    object->geometrypose = object->pose;
    object->notedpose = object->pose;
    vertices_apply(object->vertices, object->refverts, &map, nullptr, 0.0f);
    const bool pieces = object->keepconvex && object->convex != nullptr;
    if (pieces)
        vertices_apply(object->convex->vertices, object->convex->refverts, &map, nullptr, 0.0f);

    float lo[3] = {OBJGEOM_BIG, OBJGEOM_BIG, OBJGEOM_BIG};
    float hi[3] = {-OBJGEOM_BIG, -OBJGEOM_BIG, -OBJGEOM_BIG};
    for (float* k : object->corners) {
        map_point(&map, k, k);
        float l[3];
        _ZIZpoint_toframe(k, &object->pose, l);
        for (int a = 0; a < 3; a++) {
            lo[a] = std::fmin(lo[a], l[a]);
            hi[a] = std::fmax(hi[a], l[a]);
        }
    }
    for (int a = 0; a < 3; a++)
        object->halfextents[a] = (hi[a] - lo[a]) / 2.0f;
    object->radius = std::sqrt(dot3(object->halfextents, object->halfextents));
    map_point(&map, object->pivot, object->pivot);

    polys_degenerate(object->polys, shrinking);
    if (pieces) polys_degenerate(object->convex->polys, shrinking);
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        (void)_ZIZpoly_computeplane(poly);
    if (pieces)
        for (ZIZpoly* poly = object->convex->polys; poly != nullptr; poly = poly->next)
            (void)_ZIZpoly_computeplane(poly);
}

/* Uniform scale about the world point c. */
void ZIZobject_scale(ZIZobject* object, float s, const float c[3]) {
    if (!live(object) || object->draw != nullptr || c == nullptr) return;
    _ZIZobject_changing(object);
    if (std::fabs(s) < ZIZ_TOLERANCE || std::fabs(s - 1.0f) < ZIZ_TOLERANCE) return;
    const bool shrinking = s < 1.0f;
    // Sizes scale by |s|: a negative factor mirrors the geometry through c,
    // and a radius or half extent must never turn negative.
    const float size = std::fabs(s);
    float centre[3];
    std::memcpy(centre, c, sizeof centre); // c may be a field this rewrites

    _ZIZobject_notemoved(object);
    _ZIZobject_bake(object);
    object->flags |= ZIZ_OBJ_MOVED;
    _ZIZuniverse_touch();

    for (float& h : object->halfextents)
        h *= size;
    vertices_apply(object->vertices, object->refverts, nullptr, centre, s);
    const bool pieces = object->keepconvex && object->convex != nullptr;
    if (pieces)
        vertices_apply(object->convex->vertices, object->convex->refverts, nullptr, centre, s);
    for (float* k : object->corners)
        scale_point(k, centre, s);
    scale_point(object->pose.position, centre, s);
    std::memcpy(object->geometrypose.position, object->pose.position, 3 * sizeof(float));
    std::memcpy(object->notedpose.position, object->pose.position, 3 * sizeof(float));
    scale_point(object->pivot, centre, s);
    if (object->handleset) {
        for (int a = 0; a < 3; a++) {
            object->handleoffset[a] *= s;
            object->storedhandleoffset[a] *= s;
        }
        scale_point(object->handleorigin, centre, s);
    }
    std::memcpy(object->geometrypose.orientation, object->pose.orientation, 4 * sizeof(float));
    std::memcpy(object->notedpose.orientation, object->pose.orientation, 4 * sizeof(float));

    for (int list = 0; list < (pieces ? 2 : 1); list++) {
        ZIZpoly* polys = list == 0 ? object->polys : object->convex->polys;
        polys_degenerate(polys, shrinking);
        for (ZIZpoly* poly = polys; poly != nullptr; poly = poly->next) {
            poly->radius *= size;
            scale_point(poly->centroid, centre, s);
            std::memcpy(poly->refcentroid, poly->centroid, sizeof poly->refcentroid);
            std::memcpy(poly->refnormal, poly->normal, sizeof poly->refnormal);
            poly->plane = dot3(poly->normal, poly->centroid);
        }
    }
    object->radius *= size;
}

/* ======================================================================== */
/* Transform and fit                                                        */
/* ======================================================================== */

void _ZIZobject_transformgeometry(ZIZobject* object, const ZIZpose* motion, float c[3],
                                  u8 moveobject) {
    object->notedpose = object->pose;
    if (moveobject) {
        ZIZobject_move(object, motion, ZIZ_FRAME_WORLD);
        std::memcpy(c, object->pivot, 3 * sizeof(float));
    }
    const float* t = motion->position;
    const float* q = motion->orientation;
    const bool turning = std::fabs(q[0]) >= ZIZ_TOLERANCE || std::fabs(q[1]) >= ZIZ_TOLERANCE ||
                         std::fabs(q[2]) >= ZIZ_TOLERANCE;
    const bool moving = std::fabs(t[0]) >= ZIZ_TOLERANCE || std::fabs(t[1]) >= ZIZ_TOLERANCE ||
                        std::fabs(t[2]) >= ZIZ_TOLERANCE;
    if (!turning && !moving) return;
    object->flags |= ZIZ_OBJ_MOVED;

    // The turn is applied as its matrix, made once: a million vertices then
    // cost a million small products rather than a million quaternion
    // sandwiches. The turn is normalised first, as the object's own move
    // normalises it, so that a record of any length turns without scaling.
    float m[9];
    if (turning) {
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        const float unit[4] = {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
        ZIZquat_tomatrix(unit, m);
    }
    const float centre[3] = {c[0], c[1], c[2]};
    const bool pieces = object->keepconvex && object->convex != nullptr;
    for (int list = 0; list < (pieces ? 2 : 1); list++) {
        ZIZvertex* vertices = list == 0 ? object->vertices : object->convex->vertices;
        for (ZIZvertex* v = vertices; v != nullptr; v = v->next) {
            if (turning) turn_about(m, centre, v->position);
            if (moving)
                for (int a = 0; a < 3; a++)
                    v->position[a] += t[a];
        }
        ZIZpoly* polys = list == 0 ? object->polys : object->convex->polys;
        for (ZIZpoly* poly = polys; poly != nullptr; poly = poly->next) {
            if (turning) {
                turn_about(m, centre, poly->centroid);
                const float zero[3] = {0.0f, 0.0f, 0.0f};
                turn_about(m, zero, poly->normal);
            }
            if (moving)
                for (int a = 0; a < 3; a++)
                    poly->centroid[a] += t[a];
            poly->plane = dot3(poly->centroid, poly->normal);
        }
    }
}

void _ZIZobject_fitbounds(ZIZobject* object, u8 principal) {
    (void)fit(object, principal);
}

bool _ZIZobject_principalaxes(ZIZobject* object, float out[4]) {
    Moments moments;
    float lo[3], hi[3];
    std::memcpy(out, IDENTITY, sizeof IDENTITY);
    if (!survey(object, &moments, lo, hi)) return true; // no vertices: no preferred axes
    return axes_about(&moments, object->pose.position, out);
}

/* The fit behind _ZIZobject_fitbounds; false when it was refused and
 * nothing changed. */
static bool fit(ZIZobject* object, u8 principal) {
    Moments moments;
    float lo[3], hi[3], m[3];
    // Only the principal fit needs the moments; the plain one walks for the
    // bounds alone.
    if (!(principal ? survey(object, &moments, lo, hi) : bounds(object, lo, hi)))
        return false; // no vertices: nothing to fit
    for (int a = 0; a < 3; a++)
        m[a] = (lo[a] + hi[a]) / 2.0f;
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (principal && !axes_about(&moments, m, q)) return false;

    set_corners(object, lo, hi);
    std::memcpy(object->pose.position, m, sizeof m);
    std::memcpy(object->pivot, m, sizeof m);
    std::memcpy(object->pose.orientation, q, sizeof q);
    if (principal) {
        fit_turned(object, q, m);
        return true;
    }
    for (int a = 0; a < 3; a++)
        object->halfextents[a] = (hi[a] - lo[a]) / 2.0f;
    object->radius = std::sqrt(dot3(object->halfextents, object->halfextents));
    return true;
}

/* The principal fit about the centre m of the world box: object and
 * vertices turn back to the identity about the pivot (m), the box is fitted
 * there, and both turn forth by q again; the box's centre, found in the
 * turned frame, is carried into the world. The vertices' round trip would
 * change them by rounding only, so the turned vertices are measured here
 * and never written; what the two turns leave in the object (its box, its
 * orientation, its noted pose, its moved bit, its handle origin) is set as
 * they would leave it. */
static void fit_turned(ZIZobject* object, const float q[4], const float m[3]) {
    const float back[4] = {-q[0], -q[1], -q[2], q[3]};
    // The geometry transform turns vertices only for a turn of 0.004 or
    // more on some axis; the object's own move turns for any.
    const bool turning = std::fabs(q[0]) >= ZIZ_TOLERANCE || std::fabs(q[1]) >= ZIZ_TOLERANCE ||
                         std::fabs(q[2]) >= ZIZ_TOLERANCE;
    const bool moving = q[0] != 0.0f || q[1] != 0.0f || q[2] != 0.0f;
    float lo[3], hi[3];
    if (turning) {
        object->flags |= ZIZ_OBJ_MOVED;
        float mb[9];
        ZIZquat_tomatrix(back, mb);
        turned_bounds(object, mb, m, lo, hi);
    } else {
        (void)bounds(object, lo, hi);
    }
    float m2[3];
    for (int a = 0; a < 3; a++)
        m2[a] = (lo[a] + hi[a]) / 2.0f;
    set_corners(object, lo, hi);
    for (int a = 0; a < 3; a++)
        object->halfextents[a] = (hi[a] - lo[a]) / 2.0f;
    object->radius = std::sqrt(dot3(object->halfextents, object->halfextents));

    float rest[4], o[4];
    ZIZquat_mult(q, back, rest); // the orientation after the turn back
    ZIZquat_mult(rest, q, o);    // and after the turn forth
    if (moving) {
        float mf[9];
        ZIZquat_tomatrix(o, mf);
        for (float* k : object->corners)
            turn_about(mf, m, k);
    }
    object->notedpose.position[0] = m[0];
    object->notedpose.position[1] = m[1];
    object->notedpose.position[2] = m[2];
    std::memcpy(object->notedpose.orientation, rest, sizeof rest);
    std::memcpy(object->pose.orientation, o, sizeof o);
    if (object->handleset) {
        float h[3];
        ZIZquat_rotatevector(object->handleoffset, o, h);
        for (int a = 0; a < 3; a++)
            object->handleorigin[a] = m[a] - h[a];
    }
    float d[3], u[3];
    for (int a = 0; a < 3; a++)
        d[a] = m2[a] - m[a];
    ZIZquat_rotatevector(d, q, u);
    for (int a = 0; a < 3; a++)
        object->pose.position[a] = m[a] + u[a];
    std::memcpy(object->pivot, object->pose.position, sizeof object->pivot);
}

/* One walk over the vertices: their bounds, and the sums from which the
 * inertia tensor about any point follows. Moments are summed in double
 * precision about the first vertex (a point inside the object, so large
 * coordinates keep their precision and a million vertices add up without
 * losing the small ones). False without vertices. */
static bool survey(const ZIZobject* object, Moments* moments, float lo[3], float hi[3]) {
    std::memset(moments, 0, sizeof *moments);
    if (!bounds_start(object, lo, hi)) return false;
    const float* first = object->vertices->position;
    for (int a = 0; a < 3; a++)
        moments->origin[a] = first[a];
    for (const ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        const float* p = v->position;
        double e[3];
        for (int a = 0; a < 3; a++) {
            if (p[a] < lo[a]) lo[a] = p[a];
            if (p[a] > hi[a]) hi[a] = p[a];
            e[a] = static_cast<double>(p[a]) - moments->origin[a];
            moments->sum[a] += e[a];
        }
        for (int i = 0; i < 3; i++)
            for (int j = i; j < 3; j++)
                moments->sq[i][j] += e[i] * e[j];
        moments->count += 1.0;
    }
    return true;
}

/* The orientation of the principal axes of the surveyed vertices about
 * centre: own x along the eigenvector of least moment, y along the middle
 * one. False, with a warning, when the tensor is not finite (the
 * eigen-solver would never converge on it, and its failure ends the
 * program). */
static bool axes_about(const Moments* mo, const float centre[3], float out[4]) {
    std::memcpy(out, IDENTITY, sizeof IDENTITY);
    // s[i][j] = sum of d_i d_j with d = v - centre, from the sums about the
    // first vertex.
    double c[3], s[3][3];
    for (int a = 0; a < 3; a++)
        c[a] = static_cast<double>(centre[a]) - mo->origin[a];
    for (int i = 0; i < 3; i++)
        for (int j = i; j < 3; j++) {
            s[i][j] =
                mo->sq[i][j] - c[i] * mo->sum[j] - c[j] * mo->sum[i] + mo->count * c[i] * c[j];
            s[j][i] = s[i][j];
        }
    float a[3][3] = {{static_cast<float>(s[1][1] + s[2][2]), static_cast<float>(-s[0][1]),
                      static_cast<float>(-s[0][2])},
                     {static_cast<float>(-s[0][1]), static_cast<float>(s[0][0] + s[2][2]),
                      static_cast<float>(-s[1][2])},
                     {static_cast<float>(-s[0][2]), static_cast<float>(-s[1][2]),
                      static_cast<float>(s[0][0] + s[1][1])}};
    for (const auto& row : a)
        for (float x : row)
            if (!std::isfinite(x)) {
                ZIZreport_warning(
                    "Principal axes refused: vertex coordinates are not finite numbers.\n");
                return false;
            }
    float e[3], vec[3][3];
    _ZIZjacobi(a, e, vec);
    int order[3];
    if (e[1] <= e[0]) {
        if (e[1] <= e[2]) {
            if (e[2] <= e[0])
                order[0] = 1, order[1] = 2, order[2] = 0;
            else
                order[0] = 1, order[1] = 0, order[2] = 2;
        } else {
            order[0] = 2, order[1] = 1, order[2] = 0;
        }
    } else if (e[2] <= e[1]) {
        if (e[2] <= e[0])
            order[0] = 2, order[1] = 0, order[2] = 1;
        else
            order[0] = 0, order[1] = 2, order[2] = 1;
    } else {
        order[0] = 0, order[1] = 1, order[2] = 2;
    }
    float m[9];
    for (int row = 0; row < 2; row++)
        for (int k = 0; k < 3; k++)
            m[row * 3 + k] = vec[k][order[row]];
    ZIZvector_cross(&m[0], &m[3], &m[6]);
    ZIZmatrix_toquat(m, out);
    return true;
}

/* Bounds of the vertices turned by the matrix mb about c: c plus the
 * minimum and maximum of (v - c) . mb per axis. */
static void turned_bounds(const ZIZobject* object, const float mb[9], const float c[3], float lo[3],
                          float hi[3]) {
    for (int a = 0; a < 3; a++) {
        lo[a] = OBJGEOM_BIG;
        hi[a] = -OBJGEOM_BIG;
    }
    for (const ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        float p[3] = {v->position[0], v->position[1], v->position[2]};
        turn_about(mb, c, p);
        for (int a = 0; a < 3; a++) {
            if (p[a] < lo[a]) lo[a] = p[a];
            if (p[a] > hi[a]) hi[a] = p[a];
        }
    }
}

/* ======================================================================== */
/* Copy and tidy                                                            */
/* ======================================================================== */

ZIZobject* ZIZobject_copy(ZIZobject* object) {
    if (!live(object)) return nullptr;
    return ZIZobject_copyrecord(object, object->keepconvex, 1);
}

ZIZobject* ZIZobject_copyrecord(ZIZobject* object, u8 unused, u8 link) {
    (void)unused;
    if (object == nullptr) return nullptr;
    ZIZobject* copy = _ZIZobject_alloc();
    copy->pose = object->pose;
    copy->notedpose = object->notedpose;
    copy->geometrypose = object->geometrypose;
    std::memcpy(copy->corners, object->corners, sizeof copy->corners);
    copy->keepconvex = object->keepconvex;
    std::memcpy(copy->halfextents, object->halfextents, sizeof copy->halfextents);
    std::memcpy(copy->pivot, object->pivot, sizeof copy->pivot);
    copy->radius = object->radius;
    copy->polycount = object->polycount;
    copy->handleset = object->handleset;
    std::memcpy(copy->handleoffset, object->handleoffset, sizeof copy->handleoffset);
    std::memcpy(copy->storedhandleoffset, object->storedhandleoffset,
                sizeof copy->storedhandleoffset);
    if (object->handleset)
        std::memcpy(copy->handleorigin, object->handleorigin, sizeof copy->handleorigin);

    copy->vertices = _ZIZvertex_copylist(object->vertices);
    copy->refverts = _ZIZvertex_copylist(object->refverts);
    copy->polys =
        _ZIZpoly_copylist(object->polys, object->vertices, copy->vertices, copy, false, true);
    copy->portals = _ZIZportal_copylist(object, copy);
    if (link) _ZIZobject_link(copy);
    copy->flags = ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE;
    copy->complete = 0;
    copy->visible = object->visible;
    ZIZobject_setname(copy, object->name);
    return copy;
}

void _ZIZobject_tidypolys(ZIZobject* object) {
    ZIZpoly* prev = nullptr; // the polygon before poly in the list, as last seen
    for (ZIZpoly *poly = object->polys, *next; poly != nullptr; poly = next) {
        next = poly->next;
        _ZIZpoly_fixup(poly);
        if (!(poly->flags & ZIZ_POLY_CONVEX)) _ZIZpoly_makeconvex(poly);
        if (!_ZIZpoly_removecoincident(poly)) {
            poly->owner = object;
            prev = poly;
            continue;
        }
        // Pieces of a cut go to the front of the list, so a polygon that was
        // first may have new predecessors: look for it from the head then.
        if (prev != nullptr) {
            prev->next = poly->next;
        } else {
            ZIZpoly** link = &object->polys;
            while (*link != poly)
                link = &(*link)->next;
            *link = poly->next;
        }
        _ZIZpoly_free(poly);
        object->polycount--;
    }
}

/* ======================================================================== */
/* The edit bracket and recentring                                          */
/* ======================================================================== */

u8 ZIZobject_beginedit(ZIZobject* object) {
    if (object == nullptr || object->editopen) return 0;
    object->editopen = 1;
    return 1;
}

u8 ZIZobject_endedit(ZIZobject* object, u8 triangulate, u8 split, u8 skip) {
    if (!live(object) || !object->editopen) return 0;
    object->editopen = 0;
    if (skip) return 1;
    for (ZIZpoly *poly = object->polys, *next; poly != nullptr; poly = next) {
        next = poly->next;
        bool edited = false, normals = true, colours = true;
        for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
            const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
            if (v->flags & ZIZ_VTX_EDITED) edited = true;
            if (v->normal == nullptr) normals = false;
            if (!(v->flags & ZIZ_VTX_COLOUR)) colours = false;
        }
        if (normals) poly->vertexdata |= ZIZ_PVD_NORMALS;
        if (colours) poly->vertexdata |= ZIZ_PVD_COLOURS;
        if (!edited) continue;
        const bool planar = _ZIZpoly_computeplane(poly);
        if (poly->vertexcount <= 3) continue;
        if (triangulate && !planar)
            ZIZpoly_triangulate(poly);
        else if (split && !(poly->flags & ZIZ_POLY_CONVEX))
            _ZIZpoly_makeconvex(poly);
    }
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        v->flags &= ~ZIZ_VTX_EDITED;
    return 1;
}

/* Refits the box about the stored vertices and moves the position to its
 * centre while the geometry keeps its world place (exactly so when the
 * geometry orientation is the identity). */
void ZIZobject_recenter(ZIZobject* object, u8 removeunused, u8 pivottocentre, u8 principal) {
    if (object == nullptr) return;
    if (removeunused) remove_unused(object);
    float g0[3], pv[3], d0[3], o0[4], op[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(g0, object->geometrypose.position, sizeof g0);
    std::memcpy(pv, object->pivot, sizeof pv);
    for (int a = 0; a < 3; a++)
        d0[a] = object->pose.position[a] - g0[a];
    std::memcpy(o0, object->pose.orientation, sizeof o0);

    ZIZobject_setorientation(object, IDENTITY);
    const bool fitted = fit(object, principal);
    if (fitted && principal) std::memcpy(op, object->pose.orientation, sizeof op);
    ZIZobject_setorientation(object, o0);
    if (!fitted) return;

    float* gp = object->geometrypose.position;
    float* p = object->pose.position;
    std::memcpy(gp, p, 3 * sizeof(float));
    float moved[3], u[3], shift[3];
    for (int a = 0; a < 3; a++)
        moved[a] = gp[a] - g0[a];
    ZIZquat_rotatevector(moved, o0, u);
    for (int a = 0; a < 3; a++) {
        p[a] = g0[a] + d0[a] + u[a];
        shift[a] = u[a] + d0[a] - moved[a];
    }
    float turn[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (principal) {
        ZIZquat_invmult(o0, op, turn);
        ZIZquat_mult(turn, o0, turn);
    }
    for (float* k : object->corners) {
        for (int a = 0; a < 3; a++)
            k[a] += shift[a];
        if (principal) ZIZquat_rotatepoint(k, turn, k, p);
    }
    std::memcpy(object->pivot, pivottocentre ? p : pv, sizeof object->pivot);
    object->boxstale = 0;
}

/* Frees every vertex that no polygon (nor convex piece) refers to, with the
 * reference vertex at its place, and reports their number in verbose mode. */
static void remove_unused(ZIZobject* object) {
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        v->flags &= ~ZIZ_VTX_USED;
    const bool pieces = object->convex != nullptr;
    for (int list = 0; list < (pieces ? 2 : 1); list++)
        for (ZIZpoly* poly = list == 0 ? object->polys : object->convex->polys; poly != nullptr;
             poly = poly->next)
            for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
                static_cast<ZIZvertex*>(node->data)->flags |= ZIZ_VTX_USED;
    int count = 0;
    ZIZvertex** vlink = &object->vertices;
    ZIZvertex** rlink = &object->refverts;
    while (*vlink != nullptr) {
        ZIZvertex* v = *vlink;
        ZIZvertex* r = *rlink;
        if (v->flags & ZIZ_VTX_USED) {
            vlink = &v->next;
            if (r != nullptr) rlink = &r->next;
            continue;
        }
        *vlink = v->next;
        (void)ZIZvertex_delete(v);
        if (r != nullptr) {
            *rlink = r->next;
            (void)ZIZvertex_delete(r);
        }
        count++;
    }
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (count > 0 && universe != nullptr && universe->verbose)
        ZIZreport_warning("%d unused vertices were removed\n", count);
}

/* ======================================================================== */
/* Vertices through the object                                              */
/* ======================================================================== */

ZIZvertex* ZIZobject_getvertices(ZIZobject* object) {
    return object != nullptr ? object->vertices : nullptr;
}

/* The stored position that stands at world point p: the exact inverse of
 * the drawing transform that ZIZobject_getvertexposition applies. Moving a
 * vertex while that transform is in force leaves the box stale; it is not
 * refitted. */
u8 ZIZobject_setvertexposition(ZIZobject* object, ZIZvertex* vertex, const float p[3]) {
    if (!live(object) || object->draw != nullptr) return 0;
    _ZIZobject_changing(object);
    if (vertex == nullptr || p == nullptr) return 0;
    vertex->flags |= ZIZ_VTX_EDITED;
    float base[3], origin[3], turn[4];
    if (!_ZIZpoly_ownerframe(object, base, origin, turn)) {
        std::memcpy(vertex->position, p, sizeof vertex->position);
        return 1;
    }
    const float back[4] = {-turn[0], -turn[1], -turn[2], turn[3]};
    float d[3];
    for (int a = 0; a < 3; a++)
        d[a] = p[a] - base[a];
    ZIZquat_rotatevector(d, back, d);
    for (int a = 0; a < 3; a++)
        vertex->position[a] = origin[a] + d[a];
    object->boxstale = 1;
    return 1;
}

u8 ZIZobject_setvertexinframe(ZIZobject* object, ZIZvertex* vertex, const float p[3],
                              const ZIZpose* frame) {
    if (frame == nullptr || p == nullptr) return 0;
    float world[3];
    _ZIZframe_to_parent_point(p, frame, world);
    return ZIZobject_setvertexposition(object, vertex, world);
}

/* The vertex where the object is drawn: stored positions are world
 * positions only while no handle is set and the pose equals the geometry
 * pose; otherwise the drawing transform (core/poly.h, _ZIZpoly_ownerframe)
 * carries them. */
void ZIZobject_getvertexposition(ZIZobject* object, ZIZvertex* vertex, float out[3]) {
    if (!live(object) || vertex == nullptr || out == nullptr) return;
    float base[3], origin[3], turn[4], d[3];
    if (!_ZIZpoly_ownerframe(object, base, origin, turn)) {
        std::memcpy(out, vertex->position, 3 * sizeof(float));
        return;
    }
    for (int a = 0; a < 3; a++)
        d[a] = vertex->position[a] - origin[a];
    ZIZquat_rotatevector(d, turn, d);
    for (int a = 0; a < 3; a++)
        out[a] = base[a] + d[a];
}

s16 ZIZobject_setvertexnormal(ZIZobject* object, ZIZvertex* vertex, const float n[3]) {
    if (!live(object) || vertex == nullptr || n == nullptr) return 0;
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) return 0;
    float back[4], stored[3];
    ZIZquat_invmult(object->pose.orientation, object->geometrypose.orientation, back);
    ZIZquat_rotatevector(n, back, stored);
    (void)ZIZvertex_setnormal(vertex, stored);
    return 1;
}

u8 ZIZobject_getvertexnormal(ZIZobject* object, ZIZvertex* vertex, float out[3]) {
    if (out == nullptr) return 0;
    out[0] = out[1] = out[2] = 0.0f;
    if (!live(object) || vertex == nullptr || vertex->normal == nullptr) return 0;
    std::memcpy(out, vertex->normal, 3 * sizeof(float));
    const float* g = object->geometrypose.orientation;
    const float* o = object->pose.orientation;
    if (g[0] != o[0] || g[1] != o[1] || g[2] != o[2] || g[3] != o[3]) {
        float turn[4];
        ZIZquat_invmult(g, o, turn);
        ZIZquat_rotatevector(out, turn, out);
    }
    return 1;
}

u8 ZIZobject_setvertexrgb(ZIZobject* object, ZIZvertex* vertex, u8 red, u8 green, u8 blue) {
    if (vertex == nullptr) return 0;
    // What the renderer keeps of the object's colours goes (a compiled
    // object keeps its list, as before).
    if (object != nullptr && object->draw == nullptr) _ZIZobject_changing(object);
    vertex->red = red;
    vertex->green = green;
    vertex->blue = blue;
    vertex->flags |= ZIZ_VTX_COLOUR;
    return 1;
}

u8 ZIZobject_getvertexrgb(ZIZobject* object, ZIZvertex* vertex, u8* red, u8* green, u8* blue) {
    (void)object;
    if (vertex == nullptr || !(vertex->flags & ZIZ_VTX_COLOUR)) return 0;
    if (red != nullptr) *red = vertex->red;
    if (green != nullptr) *green = vertex->green;
    if (blue != nullptr) *blue = vertex->blue;
    return 1;
}

/* ======================================================================== */
/* Helpers                                                                  */
/* ======================================================================== */

static bool live(const ZIZobject* object) {
    return object != nullptr && !(object->flags & ZIZ_OBJ_DELETED);
}

void _ZIZobject_bake(ZIZobject* object) {
    ZIZpose motion;
    for (int a = 0; a < 3; a++)
        motion.position[a] = object->pose.position[a] - object->geometrypose.position[a];
    ZIZquat_invmult(object->geometrypose.orientation, object->pose.orientation, motion.orientation);
    float c[3];
    for (int a = 0; a < 3; a++)
        c[a] = object->geometrypose.position[a] -
               (object->handleset ? object->storedhandleoffset[a] : 0.0f);
    _ZIZobject_transformgeometry(object, &motion, c, 0);
}

/* Whether the stretch keeps the object's position, pivot and box finite:
 * its box corners bound every vertex, so they do too. */
static bool stretch_stays_finite(const ZIZobject* object, const PointMap* map) {
    ZIZpose pose = object->pose;
    float p[3];
    map_point(map, object->pivot, p);
    map_point(map, object->pose.position, pose.position);
    for (int a = 0; a < 3; a++)
        if (!std::isfinite(p[a]) || !std::isfinite(pose.position[a])) return false;
    float lo[3] = {OBJGEOM_BIG, OBJGEOM_BIG, OBJGEOM_BIG};
    float hi[3] = {-OBJGEOM_BIG, -OBJGEOM_BIG, -OBJGEOM_BIG};
    for (const float* k : object->corners) {
        float w[3], l[3];
        map_point(map, k, w);
        _ZIZpoint_toframe(w, &pose, l);
        for (int a = 0; a < 3; a++) {
            if (!std::isfinite(w[a]) || !std::isfinite(l[a])) return false;
            lo[a] = std::fmin(lo[a], l[a]);
            hi[a] = std::fmax(hi[a], l[a]);
        }
    }
    for (int a = 0; a < 3; a++)
        if (!std::isfinite(hi[a] - lo[a])) return false;
    return true;
}

static void map_point(const PointMap* map, const float p[3], float out[3]) {
    float d[3];
    for (int a = 0; a < 3; a++)
        d[a] = p[a] - map->c[a];
    if (map->own)
        ZIZvector_multmatrix3(d, map->m, d);
    else
        for (int a = 0; a < 3; a++)
            d[a] *= map->f[a];
    for (int a = 0; a < 3; a++)
        out[a] = map->c[a] + d[a];
}

/* p = c + (p - c) . m, m a turn's matrix (rows: the turned axes). */
static inline void turn_about(const float m[9], const float c[3], float p[3]) {
    const float d0 = p[0] - c[0], d1 = p[1] - c[1], d2 = p[2] - c[2];
    p[0] = c[0] + d0 * m[0] + d1 * m[3] + d2 * m[6];
    p[1] = c[1] + d0 * m[1] + d1 * m[4] + d2 * m[7];
    p[2] = c[2] + d0 * m[2] + d1 * m[5] + d2 * m[8];
}

static void scale_point(float p[3], const float c[3], float s) {
    for (int a = 0; a < 3; a++)
        p[a] = c[a] + s * (p[a] - c[a]);
}

/* Maps every vertex (by map, or by the uniform scale s about c when map is
 * null) and writes its new position into the reference vertex at the same
 * place. */
static void vertices_apply(ZIZvertex* vertices, ZIZvertex* refverts, const PointMap* map,
                           const float* c, float s) {
    ZIZvertex* r = refverts;
    for (ZIZvertex* v = vertices; v != nullptr; v = v->next) {
        if (map != nullptr)
            map_point(map, v->position, v->position);
        else
            scale_point(v->position, c, s);
        if (r == nullptr) continue;
        std::memcpy(r->position, v->position, sizeof r->position);
        r = r->next;
    }
}

/* A shrink may make corners coincide: such polygons are marked degenerate.
 * A growth may part them again: the mark is cleared once 3 distinct corners
 * remain. */
static void polys_degenerate(ZIZpoly* polys, bool shrinking) {
    for (ZIZpoly* poly = polys; poly != nullptr; poly = poly->next) {
        if (shrinking) {
            if (_ZIZpoly_removecoincident(poly)) poly->flags |= ZIZ_POLY_DEGENERATE;
        } else if ((poly->flags & ZIZ_POLY_DEGENERATE) && !_ZIZpoly_removecoincident(poly)) {
            poly->flags &= ~ZIZ_POLY_DEGENERATE;
        }
    }
}

/* Start values of a bounds search; false without vertices. */
static bool bounds_start(const ZIZobject* object, float lo[3], float hi[3]) {
    for (int a = 0; a < 3; a++) {
        lo[a] = OBJGEOM_BIG;
        hi[a] = -OBJGEOM_BIG;
    }
    return object->vertices != nullptr;
}

/* Per-axis minimum and maximum of the vertex positions; false without
 * vertices. */
static bool bounds(const ZIZobject* object, float lo[3], float hi[3]) {
    if (!bounds_start(object, lo, hi)) return false;
    for (const ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        for (int a = 0; a < 3; a++) {
            if (v->position[a] < lo[a]) lo[a] = v->position[a];
            if (v->position[a] > hi[a]) hi[a] = v->position[a];
        }
    return true;
}

/* Corner i takes the maximum on x with bit 4, on y with bit 2, on z with
 * bit 1. */
static void set_corners(ZIZobject* object, const float lo[3], const float hi[3]) {
    for (int i = 0; i < 8; i++) {
        object->corners[i][0] = (i & 4) ? hi[0] : lo[0];
        object->corners[i][1] = (i & 2) ? hi[1] : lo[1];
        object->corners[i][2] = (i & 1) ? hi[2] : lo[2];
    }
}

static float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
