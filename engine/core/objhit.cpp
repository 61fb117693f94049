/* core/objhit.cpp: intersection tests on objects' oriented bounding boxes.
 *
 * Object against object clips each of the 12 edges of one box against the
 * three slabs of the other, in the other's own axes, both ways round; any
 * edge that keeps a piece inside all three slabs means overlap.
 *
 * Polygon against object tries cheap answers first (a vertex inside the
 * box's inner sphere, a vertex too far away, a vertex inside the box, all
 * vertices beyond one face), then a polygon edge through a box face, then a
 * box edge through the polygon. Polygons of moving objects are carried to
 * their world place the way the renderer draws them.
 *
 * This module keeps no state.
 */
#include "core/objhit.h"

#include <array>
#include <cmath>
#include <vector>

#include "core/poly.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/vecmath.h"

const s16 ZIZ_BOX_EDGES[12][2] = {{0, 1}, {1, 5}, {5, 4}, {4, 0}, {2, 3}, {3, 7},
                                  {7, 6}, {6, 2}, {1, 3}, {0, 2}, {5, 7}, {4, 6}};

typedef std::array<float, 3> Point;

static float dot3(const float a[3], const float b[3]);
static void sub3(const float a[3], const float b[3], float out[3]);
static const float* centre_of(const ZIZobject* object);
static bool edge_hits_box(const ZIZobject* box, const float p0[3], const float p1[3]);
static bool box_edges_hit(const ZIZobject* edges, const ZIZobject* box);
static bool vertex_tests(const ZIZobject* a, const std::vector<Point>& world, float far,
                         std::vector<Point>* local, u8* result);
static bool face_separates(const ZIZobject* a, const std::vector<Point>& local);
static bool edge_through_face(const ZIZobject* a, const std::vector<Point>& local);
static bool box_edge_through(const ZIZobject* a, const std::vector<Point>& world, const float n[3],
                             float dp);

/* ======================================================================== */
/* Object against object                                                    */
/* ======================================================================== */

u8 ZIZobject_intersect(ZIZobject* a, ZIZobject* b) {
    const u8 gone = ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED;
    if (a == nullptr || b == nullptr || a == b || (a->flags & gone) || (b->flags & gone)) return 0;
    float d[3];
    sub3(centre_of(b), centre_of(a), d);
    const float reach = a->radius + b->radius;
    if (reach * reach < dot3(d, d)) return 0;
    return (box_edges_hit(a, b) || box_edges_hit(b, a)) ? 1 : 0;
}

/* True when some edge of the box of `edges` keeps a piece inside `box`. */
static bool box_edges_hit(const ZIZobject* edges, const ZIZobject* box) {
    for (const auto& e : ZIZ_BOX_EDGES)
        if (edge_hits_box(box, edges->corners[e[0]], edges->corners[e[1]])) return true;
    return false;
}

/* Clips the segment p0 -> p1 (parameters 0 to 1) against the three slabs of
 * the box, in the box's own axes. */
static bool edge_hits_box(const ZIZobject* box, const float p0[3], const float p1[3]) {
    const float* o = box->pose.orientation;
    const float back[4] = {-o[0], -o[1], -o[2], o[3]};
    float m[9];
    ZIZquat_tomatrix(back, m);
    const float* c = centre_of(box);
    float d0[3], d1[3], s0v[3], s1v[3];
    sub3(p0, c, d0);
    sub3(p1, c, d1);
    ZIZvector_multmatrix3(d0, m, s0v);
    ZIZvector_multmatrix3(d1, m, s1v);
    float t_in = 0.0f, t_out = 1.0f;
    for (int k = 0; k < 3; k++) {
        const float h = box->halfextents[k];
        const float s0 = s0v[k], s1 = s1v[k];
        const float lo = s0 < s1 ? s0 : s1, hi = s0 < s1 ? s1 : s0;
        if (lo > -h && hi < h) continue;
        if (hi < -h || lo > h) return false;
        if (s0 <= s1) {
            if (lo < -h) t_in = std::fmax(t_in, (-h - lo) / (hi - lo));
            if (hi > h) t_out = std::fmin(t_out, (h - lo) / (hi - lo));
        } else {
            if (lo < -h) t_out = std::fmin(t_out, (h + hi) / (hi - lo));
            if (hi > h) t_in = std::fmax(t_in, (hi - h) / (hi - lo));
        }
        if (t_out < t_in) return false;
    }
    return true;
}

/* ======================================================================== */
/* Polygon against object                                                   */
/* ======================================================================== */

u8 _ZIZobject_polyintersect(ZIZobject* a, ZIZpoly* p) {
    // A polygon reaches at most twice its radius from any of its vertices.
    const float far = (2.0f * p->radius + a->radius) * (2.0f * p->radius + a->radius);

    // The polygon's world points, and its plane carried the same way.
    std::vector<Point> world;
    for (const ZIZlistnode* node = p->ring; node != nullptr; node = node->next) {
        const float* v = static_cast<const ZIZvertex*>(node->data)->position;
        world.push_back({v[0], v[1], v[2]});
    }
    float n[3] = {p->normal[0], p->normal[1], p->normal[2]};
    float dp = p->plane;
    const ZIZobject* owner = (p->flags & ZIZ_POLY_INOBJECT) ? p->owner : nullptr;
    float base[3], origin[3], rotation[4];
    if (owner != nullptr && _ZIZpoly_ownerframe(owner, base, origin, rotation)) {
        for (Point& w : world) {
            float d[3];
            sub3(w.data(), origin, d);
            ZIZquat_rotatevector(d, rotation, w.data());
            for (int i = 0; i < 3; i++)
                w[i] += base[i];
        }
        ZIZquat_rotatevector(n, rotation, n);
        if (!world.empty()) dp = dot3(n, world[0].data());
    }

    std::vector<Point> local;
    u8 result = 0;
    if (vertex_tests(a, world, far, &local, &result)) return result;
    if (face_separates(a, local)) return 0;
    if (edge_through_face(a, local)) return 1;
    return box_edge_through(a, world, n, dp) ? 1 : 0;
}

/* The per-vertex answers, in ring order: inside the box's inner sphere or
 * inside the box (1), or too far away for the polygon to reach the box (0).
 * Returns true when one of them decided; otherwise local holds every vertex
 * in the box's own axes, relative to its centre. */
static bool vertex_tests(const ZIZobject* a, const std::vector<Point>& world, float far,
                         std::vector<Point>* local, u8* result) {
    const float* h = a->halfextents;
    const float inner = std::fmin(h[0], std::fmin(h[1], h[2]));
    const float* o = a->pose.orientation;
    const float back[4] = {-o[0], -o[1], -o[2], o[3]};
    const float* c = centre_of(a);
    for (const Point& w : world) {
        float d[3];
        sub3(w.data(), c, d);
        if (ZIZvector_approxlength(d) < inner) {
            *result = 1;
            return true;
        }
        if (dot3(d, d) > far) {
            *result = 0;
            return true;
        }
        Point l;
        ZIZquat_rotatevector(d, back, l.data());
        if (std::fabs(l[0]) < h[0] && std::fabs(l[1]) < h[1] && std::fabs(l[2]) < h[2]) {
            *result = 1;
            return true;
        }
        local->push_back(l);
    }
    return false;
}

/* True when every vertex lies on or beyond one and the same face. */
static bool face_separates(const ZIZobject* a, const std::vector<Point>& local) {
    for (int k = 0; k < 3; k++) {
        const float h = a->halfextents[k];
        bool below = true, above = true;
        for (const Point& l : local) {
            if (l[k] > -h) below = false;
            if (l[k] < h) above = false;
        }
        if (below || above) return true;
    }
    return false;
}

/* True when an edge of the polygon rises across a face plane of the box at
 * a point strictly inside that face. NOTE: only edges whose coordinate rises
 * across the face value are tested; a polygon that covers a box edge is
 * found by box_edge_through. */
static bool edge_through_face(const ZIZobject* a, const std::vector<Point>& local) {
    const float* h = a->halfextents;
    const size_t count = local.size();
    for (size_t i = 0; i < count; i++) {
        const Point& l0 = local[i];
        const Point& l1 = local[(i + 1) % count];
        if (std::fabs(l0[0] - l1[0]) < ZIZ_TOLERANCE && std::fabs(l0[1] - l1[1]) < ZIZ_TOLERANCE &&
            std::fabs(l0[2] - l1[2]) < ZIZ_TOLERANCE)
            continue;
        for (int k = 0; k < 3; k++) {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            for (float f : {-h[k], h[k]}) {
                if (!(l0[k] < f && f < l1[k])) continue;
                const float u = (f - l0[k]) / (l1[k] - l0[k]);
                const float c1 = l0[k1] + u * (l1[k1] - l0[k1]);
                const float c2 = l0[k2] + u * (l1[k2] - l0[k2]);
                if (c1 > -h[k1] && c1 < h[k1] && c2 > -h[k2] && c2 < h[k2]) return true;
            }
        }
    }
    return false;
}

/* True when an edge of the box passes through the polygon: the edge crosses
 * the polygon's plane (n . x = dp) at a point inside every edge of the
 * polygon's world outline. */
static bool box_edge_through(const ZIZobject* a, const std::vector<Point>& world, const float n[3],
                             float dp) {
    float s[8];
    bool all_front = true, all_behind = true;
    for (int k = 0; k < 8; k++) {
        s[k] = dot3(n, a->corners[k]) - dp;
        if (s[k] <= 0.0f) all_front = false;
        if (s[k] > 0.0f) all_behind = false;
    }
    if (all_front || all_behind) return false;
    const size_t count = world.size();
    for (const auto& e : ZIZ_BOX_EDGES) {
        const float* ki = a->corners[e[0]];
        const float* kj = a->corners[e[1]];
        const float si = s[e[0]], sj = s[e[1]];
        if (std::fabs(ki[0] - kj[0]) < ZIZ_TOLERANCE && std::fabs(ki[1] - kj[1]) < ZIZ_TOLERANCE &&
            std::fabs(ki[2] - kj[2]) < ZIZ_TOLERANCE)
            continue;
        if (!((si <= 0.0f || sj <= 0.0f) && (si >= 0.0f || sj >= 0.0f))) continue;
        if (std::fabs(si - sj) < ZIZ_TOLERANCE) continue;
        const float f = si / (si - sj);
        float x[3];
        for (int c = 0; c < 3; c++)
            x[c] = ki[c] + f * (kj[c] - ki[c]);
        bool inside = true;
        for (size_t i = 0; i < count && inside; i++) {
            const float* cur = world[i].data();
            const float* next = world[(i + 1) % count].data();
            float edge[3], toward[3], w[3];
            sub3(next, cur, edge);
            sub3(next, x, toward);
            ZIZvector_cross(toward, edge, w);
            if (ZIZvector_approxlength(w) >= ZIZ_TOLERANCE && dot3(n, w) < 0.0f) inside = false;
        }
        if (inside) return true;
    }
    return false;
}

/* ======================================================================== */
/* Helpers                                                                  */
/* ======================================================================== */

static float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void sub3(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; i++)
        out[i] = a[i] - b[i];
}

/* The handle origin while a handle is set, else the position. */
static const float* centre_of(const ZIZobject* object) {
    return object->handleset ? object->handleorigin : object->pose.position;
}
