/* core/polygeom.cpp: polygon geometry for tidying and collision queries.
 *
 * Tidying (used when objects are built, loaded, stretched and scaled) drops
 * ring references that add nothing to the outline: a vertex that coincides
 * with the next one, or a corner at which the outline runs straight on.
 * Both keep a resolved texture's u and v arrays in step with the ring, since
 * those arrays are indexed by ring position.
 *
 * The intersection queries compare polygons in their world places: a
 * polygon of an object whose pose differs from its geometry pose is carried
 * by the same displacement the renderer applies (core/poly.h,
 * _ZIZpoly_ownerframe); a static polygon, or one of an object standing at
 * its geometry pose, is used as stored.
 *
 * Module state: the world form of the polygon that a query (_ZIZpoly_intersect)
 * compares against many candidates is prepared once and kept for the length
 * of that query only, so a direct test never uses another polygon's data.
 */
#include "core/polygeom.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/lists.h"
#include "core/poly.h"
#include "core/universe.h"
#include "core/vecmath.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"

/* A collinearity allowance of the corner test: ZIZ_TOLERANCE squared, since
 * the turn is the cross product of two edge vectors. */
#define POLYGEOM_COLLINEAR 1.6e-5f

/* The start of a ray counts as lying in a plane within this distance (times
 * the normal's length). */
#define POLYGEOM_RAY_ONPLANE 1e-6f

/* A ray runs along a plane when its direction's component along the normal
 * is below this. */
#define POLYGEOM_RAY_ALONG 1e-5f

typedef std::array<float, 3> Point;
static_assert(sizeof(Point) == 3 * sizeof(float), "point arrays are handed on as float[][3]");

/* A polygon as it stands in the world: its ring's points in ring order, its
 * centroid, normal and radius. */
struct WorldPoly {
    std::vector<Point> points;
    float centroid[3];
    float normal[3];
    float radius;
};

/* Why this state is global: one engine, one thread; a query prepares the
 * world form of its polygon once for all its candidates. Valid only while
 * that query runs; _ZIZpolygeom_reset clears it for tests. */
static struct {
    const ZIZpoly* poly; /* the polygon the prepared data belongs to; null when none */
    WorldPoly data;      /* its world form */
} prepared = {nullptr, {}};

static float dot3(const float a[3], const float b[3]);
static void sub3(const float a[3], const float b[3], float out[3]);

/* a x b, kept inline for the straight-corner walk that the tidy of every
 * object made runs over each polygon; the same products in the same order
 * as ZIZvector_cross give the same floats. */
static inline void cross3(const float a[3], const float b[3], float out[3]) {
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}
static const float* vpos(const ZIZlistnode* node);
static std::vector<ZIZlistnode*> ring_nodes(const ZIZpoly* poly);
static void relink(ZIZpoly* poly, const std::vector<ZIZlistnode*>& nodes);
static void drop_uv(ZIZpoly* poly, int index);
static void world_form(const ZIZpoly* poly, WorldPoly* out);
static bool object_gone(const ZIZobject* object);
static void object_centre(const ZIZobject* object, float out[3]);

/* ======================================================================== */
/* Tidying                                                                  */
/* ======================================================================== */

bool _ZIZpoint_coincide(const float a[3], const float b[3]) {
    return std::fabs(a[0] - b[0]) < ZIZ_TOLERANCE && std::fabs(a[1] - b[1]) < ZIZ_TOLERANCE &&
           std::fabs(a[2] - b[2]) < ZIZ_TOLERANCE;
}

/* Each reference U is compared with its successor V (the first reference
 * after the last); a coinciding V is dropped and U compared again. When U
 * is the last reference, V is the first one, which is dropped instead so
 * that the ring keeps its order. */
bool _ZIZpoly_removecoincident(ZIZpoly* poly) {
    if (poly == nullptr) return false;
    // Nearly every polygon has no coinciding neighbours: one walk over the
    // ring shows it, and the ring stays as it is.
    if (poly->ring != nullptr) {
        const ZIZlistnode* first = poly->ring;
        int count = 1;
        bool clean = true;
        for (const ZIZlistnode* node = first; clean; node = node->next) {
            const ZIZlistnode* after = node->next != nullptr ? node->next : first;
            if (node->next != nullptr) count++;
            if (after == node || _ZIZpoint_coincide(vpos(node), vpos(after))) clean = false;
            if (node->next == nullptr) break;
        }
        if (clean && count <= INT16_MAX) {
            poly->vertexcount = static_cast<s16>(count);
            return count < 3;
        }
    }
    std::vector<ZIZlistnode*> nodes = ring_nodes(poly);
    bool changed = false;
    size_t i = 0;
    while (i < nodes.size()) {
        const size_t j = i + 1 < nodes.size() ? i + 1 : 0;
        if (j == i) break;
        if (!_ZIZpoint_coincide(vpos(nodes[i]), vpos(nodes[j]))) {
            i++;
            continue;
        }
        ZIZfree(nodes[j]);
        nodes.erase(nodes.begin() + j);
        drop_uv(poly, static_cast<int>(j));
        changed = true;
        if (j == 0) i--; // U, the last reference, moved down by one place
    }
    if (changed) relink(poly, nodes);
    // The count is the ring's length, so that it always matches the ring
    // (a ring reduced to one reference counts 1, not 0).
    poly->vertexcount = static_cast<s16>(nodes.size());
    return nodes.size() < 3;
}

/* True when the ring has fewer than three references or some corner U -> V
 * -> W (V running over every reference, the ring closed round) turns less
 * than the collinear limit along the stored normal: only then has the fixup
 * anything to do. One walk, no copy of the ring. */
static bool has_straight_corner(const ZIZpoly* poly) {
    const ZIZlistnode* u = poly->ring;
    if (u == nullptr || u->next == nullptr || u->next->next == nullptr) return true;
    const ZIZlistnode* first = u;
    const ZIZlistnode* second = u->next;
    const ZIZlistnode* v = second;
    do {
        const ZIZlistnode* w = v->next != nullptr ? v->next : first;
        float e1[3], e2[3], c[3];
        sub3(vpos(v), vpos(u), e1);
        sub3(vpos(w), vpos(v), e2);
        cross3(e1, e2, c); // exactly as the fixup computes it
        const float f = dot3(poly->normal, c);
        if (f > -POLYGEOM_COLLINEAR && f < POLYGEOM_COLLINEAR) return true;
        u = v;
        v = w;
    } while (u != first);
    return false;
}

/* The turn at V (between U -> V and V -> W) along the stored normal. Near
 * zero means V lies on the line through U and W, or doubles back on it. */
void _ZIZpoly_fixup(ZIZpoly* poly) {
    if (poly == nullptr) return;
    if (!has_straight_corner(poly)) return;
    std::vector<ZIZlistnode*> nodes = ring_nodes(poly);
    if (nodes.size() < 3) return;
    bool changed = false;
    size_t i = 0;
    while (i < nodes.size() && nodes.size() >= 3) {
        const size_t n = nodes.size();
        const size_t j = (i + 1) % n, k = (i + 2) % n;
        float e1[3], e2[3], c[3];
        sub3(vpos(nodes[j]), vpos(nodes[i]), e1);
        sub3(vpos(nodes[k]), vpos(nodes[j]), e2);
        cross3(e1, e2, c);
        const float f = dot3(poly->normal, c);
        if (f > -POLYGEOM_COLLINEAR && f < POLYGEOM_COLLINEAR) {
            ZIZfree(nodes[j]);
            nodes.erase(nodes.begin() + j);
            drop_uv(poly, static_cast<int>(j));
            changed = true;
            if (j < i) i--; // the first reference went: U moved down one place
        }
        i++;
    }
    if (!changed) return;
    relink(poly, nodes);
    poly->vertexcount = static_cast<s16>(nodes.size());
    ZIZpoly_computeextent(poly);
}

/* ======================================================================== */
/* Planes                                                                   */
/* ======================================================================== */

float _ZIZray_plane_param(ZIZpoly* poly, const float point[3], const float direction[3]) {
    if (poly == nullptr || point == nullptr || direction == nullptr) return ZIZ_RAY_NONE;
    float c[3], n[3];
    ZIZpoly_getcenter(poly, c);
    ZIZpoly_getnormal(poly, n);
    const float num = dot3(c, n) - dot3(point, n);
    const float den = dot3(direction, n);
    if (std::fabs(num) < POLYGEOM_RAY_ONPLANE) return ZIZ_RAY_NONE;
    if ((num > 0.0f && den < 0.0f) || (num < 0.0f && den > 0.0f)) return ZIZ_RAY_NONE;
    if (std::fabs(den) < POLYGEOM_RAY_ALONG) return ZIZ_RAY_PARALLEL;
    return num / den;
}

s16 _ZIZplane_classify(const float plane[4], ZIZpoly* b) {
    if (plane == nullptr || b == nullptr) return ZIZ_CLASS_INPLANE;
    const float d = dot3(plane, b->centroid) - plane[3];
    // A polygon whose whole bounding sphere lies on one side needs no
    // vertex walk.
    if (std::fabs(d) - b->radius > ZIZ_TOLERANCE)
        return d > 0.0f ? ZIZ_CLASS_FRONT : ZIZ_CLASS_BEHIND;
    s16 cls = ZIZ_CLASS_INPLANE;
    for (const ZIZlistnode* node = b->ring; node != nullptr; node = node->next) {
        const float dist = dot3(plane, vpos(node)) - plane[3];
        if (std::fabs(dist) < ZIZ_TOLERANCE) continue;
        const s16 side = dist > 0.0f ? ZIZ_CLASS_FRONT : ZIZ_CLASS_BEHIND;
        if (cls == ZIZ_CLASS_INPLANE)
            cls = side;
        else if (side != cls)
            return ZIZ_CLASS_SPANNING;
    }
    return cls;
}

s16 _ZIZpoly_classify(ZIZpoly* a, ZIZpoly* b) {
    if (a == nullptr || b == nullptr) return ZIZ_CLASS_INPLANE;
    const float plane[4] = {a->normal[0], a->normal[1], a->normal[2], a->plane};
    return _ZIZplane_classify(plane, b);
}

/* ======================================================================== */
/* Containment                                                              */
/* ======================================================================== */

/* The crossing count of one point (u, v) against a's projected outline;
 * odd means inside. */
static int crossings(const std::vector<std::array<float, 2>>& outline, float u, float v) {
    const size_t n = outline.size();
    int k = 0;
    for (size_t i = 0; i < n; i++) {
        const float au = outline[i][0], av = outline[i][1];
        const float bu = outline[(i + 1) % n][0], bv = outline[(i + 1) % n][1];
        if (std::fabs(u - au) < ZIZ_TOLERANCE && std::fabs(v - av) < ZIZ_TOLERANCE) break;
        if (bu < u + ZIZ_TOLERANCE && std::fabs(v - bv) < ZIZ_TOLERANCE) {
            k++; // B lies on the point's line and not to its right
            continue;
        }
        if ((av > v - ZIZ_TOLERANCE && bv > v) || (av < v + ZIZ_TOLERANCE && bv < v)) continue;
        if (au > u && bu > u) continue;
        if (au < u && bu < u) {
            k++;
            continue;
        }
        if (std::fabs(bv - av) >= ZIZ_TOLERANCE) {
            const float cross = au + (bu - au) * (v - av) / (bv - av);
            if (cross < u) k++;
        }
    }
    return k;
}

bool _ZIZpoly_inside_poly(ZIZpoly* a, ZIZpoly* b) {
    if (a == nullptr || b == nullptr) return false;
    if (b->radius > a->radius) return false;
    const float nx = std::fabs(a->normal[0]), ny = std::fabs(a->normal[1]),
                nz = std::fabs(a->normal[2]);
    int iu = 1, iv = 2; // drop x
    if (nz >= ny && nz >= nx) {
        iu = 0;
        iv = 1;
    } else if (ny >= nz && ny >= nx) {
        iu = 0;
        iv = 2;
    }
    std::vector<std::array<float, 2>> outline;
    for (const ZIZlistnode* node = a->ring; node != nullptr; node = node->next)
        outline.push_back({vpos(node)[iu], vpos(node)[iv]});
    for (const ZIZlistnode* node = b->ring; node != nullptr; node = node->next)
        if (crossings(outline, vpos(node)[iu], vpos(node)[iv]) % 2 == 0) return false;
    return true;
}

bool _ZIZpoly_convexcontains(ZIZpoly* a, ZIZpoly* b) {
    if (a == nullptr || b == nullptr) return false;
    for (const ZIZlistnode* p = b->ring; p != nullptr; p = p->next) {
        for (const ZIZlistnode* e = a->ring; e != nullptr; e = e->next) {
            const ZIZlistnode* f = e->next != nullptr ? e->next : a->ring;
            float u[3], w[3], c[3];
            sub3(vpos(e), vpos(p), u);
            sub3(vpos(f), vpos(p), w);
            const float lu = ZIZvector_approxlength(u), lw = ZIZvector_approxlength(w);
            if (lu < ZIZ_TOLERANCE || lw < ZIZ_TOLERANCE) continue;
            ZIZvector_cross(u, w, c);
            if (dot3(a->normal, c) < -ZIZ_TOLERANCE * lw * lu) return false;
        }
    }
    return true;
}

/* ======================================================================== */
/* Intersection                                                             */
/* ======================================================================== */

/* True when X lies inside (or on) every edge of the outline b with normal
 * nb. */
static bool point_inside(const float x[3], const float (*b)[3], const float nb[3], int countb) {
    for (int m = 0; m < countb; m++) {
        const int m2 = m + 1 < countb ? m + 1 : 0;
        float r1[3], r2[3], r[3];
        sub3(b[m2], x, r1);
        sub3(b[m2], b[m], r2);
        ZIZvector_cross(r1, r2, r);
        if (ZIZvector_approxlength(r) >= ZIZ_TOLERANCE && dot3(nb, r) < 0.0f) return false;
    }
    return true;
}

bool _ZIZpoints_edgecrosses(const float (*a)[3], const float (*b)[3], const float nb[3], int counta,
                            int countb) {
    if (a == nullptr || b == nullptr || nb == nullptr || counta < 1 || countb < 1) return false;
    const float k = dot3(nb, b[0]);
    std::vector<float> t(counta);
    bool all_front = true, all_behind = true;
    for (int i = 0; i < counta; i++) {
        t[i] = dot3(nb, a[i]) - k;
        if (t[i] < 0.0f) all_front = false;
        if (t[i] >= 0.0f) all_behind = false;
    }
    if (all_front || all_behind) return false;
    for (int i = 0; i < counta; i++) {
        const int j = i + 1 < counta ? i + 1 : 0;
        if (_ZIZpoint_coincide(a[i], a[j])) continue;
        if ((t[i] > 0.0f && t[j] > 0.0f) || (t[i] < 0.0f && t[j] < 0.0f)) continue;
        if (std::fabs(t[i] - t[j]) < ZIZ_TOLERANCE) continue;
        const float f = t[i] / (t[i] - t[j]);
        float x[3];
        for (int c = 0; c < 3; c++)
            x[c] = a[i][c] + (a[j][c] - a[i][c]) * f;
        if (point_inside(x, b, nb, countb)) return true;
    }
    return false;
}

bool _ZIZpoly_polyintersect(ZIZpoly* a, ZIZpoly* b) {
    if (a == nullptr || b == nullptr || a == b) return false;
    WorldPoly own_a;
    const WorldPoly* wa = &own_a;
    if (prepared.poly == a)
        wa = &prepared.data;
    else
        world_form(a, &own_a);
    WorldPoly wb;
    world_form(b, &wb);
    float d[3];
    sub3(wa->centroid, wb.centroid, d);
    const float reach = wa->radius + wb.radius;
    if (dot3(d, d) > reach * reach) return false;
    if (wa->points.empty() || wb.points.empty()) return false;
    const auto* pa = reinterpret_cast<const float(*)[3]>(wa->points.data());
    const auto* pb = reinterpret_cast<const float(*)[3]>(wb.points.data());
    const int na = static_cast<int>(wa->points.size()), nb = static_cast<int>(wb.points.size());
    return _ZIZpoints_edgecrosses(pa, pb, wb.normal, na, nb) ||
           _ZIZpoints_edgecrosses(pb, pa, wa->normal, nb, na);
}

bool ZIZpoly_intersectpoly(ZIZpoly* a, ZIZpoly* b) {
    _ZIZpolygeom_reset();
    return _ZIZpoly_polyintersect(a, b);
}

ZIZlistnode* _ZIZpoly_intersect(ZIZpoly* poly, ZIZobject* object, s16 n) {
    _ZIZpolygeom_reset();
    if (poly == nullptr || n < 1) return nullptr;
    ZIZpoly* candidates = nullptr;
    if (object != nullptr) {
        candidates = object->polys;
    } else {
        ZIZuniverse* universe = _ZIZuniverse_get();
        if (universe == nullptr) return nullptr;
        candidates = universe->staticpolys;
    }
    world_form(poly, &prepared.data);
    prepared.poly = poly;
    if (object != nullptr) {
        float centre[3], d[3];
        object_centre(object, centre);
        sub3(prepared.data.centroid, centre, d);
        const float reach = object->radius + prepared.data.radius;
        if (dot3(d, d) > reach * reach) {
            _ZIZpolygeom_reset();
            return nullptr;
        }
    }
    ZIZlistnode* found = nullptr;
    int count = 0;
    for (ZIZpoly* candidate = candidates; candidate != nullptr && count < n;
         candidate = candidate->next) {
        if (!_ZIZpoly_polyintersect(poly, candidate)) continue;
        found = _ZIZlist_newnode(found, candidate);
        count++;
    }
    _ZIZpolygeom_reset();
    return found;
}

ZIZlistnode* ZIZpoly_intersectpolys(ZIZpoly* poly, ZIZobject* object, s16 n) {
    if (n < 1 || poly == nullptr || object == nullptr || object_gone(object)) return nullptr;
    if ((poly->flags & ZIZ_POLY_INOBJECT) && poly->owner == object) return nullptr;
    return _ZIZpoly_intersect(poly, object, n);
}

bool ZIZpoly_intersectobject(ZIZpoly* poly, ZIZobject* object) {
    ZIZlistnode* found = ZIZpoly_intersectpolys(poly, object, 1);
    _ZIZlist_free(found);
    return found != nullptr;
}

ZIZlistnode* ZIZpoly_intersectstaticpolys(ZIZpoly* poly, s16 n) {
    if (n < 1 || poly == nullptr || !(poly->flags & ZIZ_POLY_INOBJECT)) return nullptr;
    return _ZIZpoly_intersect(poly, nullptr, n);
}

bool ZIZpoly_intersectstatic(ZIZpoly* poly) {
    ZIZlistnode* found = ZIZpoly_intersectstaticpolys(poly, 1);
    _ZIZlist_free(found);
    return found != nullptr;
}

void _ZIZpolygeom_reset() {
    prepared.poly = nullptr;
    prepared.data.points.clear();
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

static const float* vpos(const ZIZlistnode* node) {
    return static_cast<const ZIZvertex*>(node->data)->position;
}

static std::vector<ZIZlistnode*> ring_nodes(const ZIZpoly* poly) {
    std::vector<ZIZlistnode*> nodes;
    for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        nodes.push_back(node);
    return nodes;
}

/* Chains the nodes in the given order as the polygon's ring. */
static void relink(ZIZpoly* poly, const std::vector<ZIZlistnode*>& nodes) {
    for (size_t i = 0; i < nodes.size(); i++)
        nodes[i]->next = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
    poly->ring = nodes.empty() ? nullptr : nodes[0];
}

/* Removes entry index of a resolved texture's u and v arrays, which run in
 * ring order, so that the remaining entries stay with their corners. */
static void drop_uv(ZIZpoly* poly, int index) {
    ZIZpolytex* texture = poly->texture;
    if (texture == nullptr || !texture->resolved || texture->u == nullptr || texture->v == nullptr)
        return;
    if (index < 0 || index >= texture->count) return;
    const size_t tail = static_cast<size_t>(texture->count - index - 1) * sizeof(float);
    std::memmove(texture->u + index, texture->u + index + 1, tail);
    std::memmove(texture->v + index, texture->v + index + 1, tail);
    texture->count--;
}

/* The polygon's points, centroid and normal in the world (see the file
 * comment). */
static void world_form(const ZIZpoly* poly, WorldPoly* out) {
    out->points.clear();
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const float* p = vpos(node);
        out->points.push_back({p[0], p[1], p[2]});
    }
    std::memcpy(out->centroid, poly->centroid, sizeof out->centroid);
    std::memcpy(out->normal, poly->normal, sizeof out->normal);
    out->radius = poly->radius;
    const ZIZobject* owner = (poly->flags & ZIZ_POLY_INOBJECT) ? poly->owner : nullptr;
    float base[3], origin[3], rotation[4];
    if (owner == nullptr || !_ZIZpoly_ownerframe(owner, base, origin, rotation)) return;
    auto carry = [&](float p[3]) {
        float d[3];
        sub3(p, origin, d);
        ZIZquat_rotatevector(d, rotation, p);
        for (int i = 0; i < 3; i++)
            p[i] += base[i];
    };
    for (Point& p : out->points)
        carry(p.data());
    carry(out->centroid);
    ZIZquat_rotatevector(out->normal, rotation, out->normal);
}

static bool object_gone(const ZIZobject* object) {
    return (object->flags & (ZIZ_OBJ_DELETED | ZIZ_OBJ_REMOVEDONE)) != 0;
}

static void object_centre(const ZIZobject* object, float out[3]) {
    const float* c = object->handleset ? object->handleorigin : object->pose.position;
    std::memcpy(out, c, 3 * sizeof(float));
}
