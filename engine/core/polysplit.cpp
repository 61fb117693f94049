/* core/polysplit.cpp: the concave split.
 *
 * A cut finds the first reflex corner R of the ring (a corner whose turn,
 * along the stored normal, goes clockwise), chooses a diagonal from R to a
 * later corner, and moves the references between the two ends into a new
 * polygon; both halves keep the ring's direction, so both face the way the
 * polygon faced. Halves that are still concave are cut again. When no
 * diagonal from R is acceptable the fallback removes a spike or cuts where
 * two edges cross.
 *
 * Pieces still to be cut wait on an explicit work stack rather than in
 * nested calls, so an outline of thousands of corners cannot exhaust the
 * call stack; the stack is worked in the order nested calls would take
 * (a polygon's own half first, then the new piece), so the pieces come out
 * in the same order.
 *
 * An outline of more than 64 corners is cut by a plane sweep instead (see
 * "Long outlines" below), which costs n log n in its corners where the cut
 * costs n squared or more; its pieces are as valid but not the same.
 *
 * Every cut and every spike removal shortens the rings it touches, so the
 * work ends. This module keeps no state between calls.
 */
#include "core/polysplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/lists.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/renderer.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/vertex.h"

/* Shorter vectors than this count as having no direction in the diagonal
 * test's angle comparison. */
#define POLYSPLIT_TINY 1e-8f

/* Outlines of more corners than this are cut by the sweep (see below). */
#define POLYSPLIT_SWEEP 64

typedef std::vector<ZIZlistnode*> Nodes;
typedef std::vector<ZIZpoly*> Work;

static void run(ZIZpoly* poly);
static void cut_once(ZIZpoly* poly, Work* work);
static size_t first_reflex(const ZIZpoly* poly, const Nodes& nodes);
static size_t choose_diagonal(const ZIZpoly* poly, const Nodes& nodes, size_t r);
static void cut(ZIZpoly* poly, const Nodes& nodes, size_t ia, size_t ib, Work* work);
static void fallback(ZIZpoly* poly, Work* work);
static bool sweep_cut(ZIZpoly* poly, Work* work);
static bool spike(ZIZpoly* poly, Nodes& nodes, Work* work);
static bool crossing_cut(ZIZpoly* poly, const Nodes& nodes, Work* work);
static void cross_split(ZIZpoly* poly, const Nodes& nodes, size_t p, size_t s, const float x[3],
                        float f, Work* work);
static bool diagonal(const ZIZpoly* poly, const Nodes& nodes, size_t ia, size_t ib,
                     bool* preferred);
static bool end_ok(const float n[3], const float* prev, const float* e, const float* next,
                   const float* other, bool is_a, bool* preferred);
static ZIZpoly* new_piece(ZIZpoly* poly);
static void push_piece(ZIZpoly* piece);
static void push_vertex(ZIZobject* owner, ZIZvertex* vertex);
static bool resolved(const ZIZpoly* poly);
static float at_or_zero(const float* a, size_t i, s16 count);
static void share_texture(ZIZpoly* poly, ZIZpoly* p2, const std::vector<float>& u,
                          const std::vector<float>& v, size_t ia, size_t ib, size_t n);
static Nodes ring_nodes(const ZIZpoly* poly);
static void relink(ZIZpoly* poly, const Nodes& nodes);
static const float* vpos(const ZIZlistnode* node);
static float dot3(const float a[3], const float b[3]);
static void sub3(const float a[3], const float b[3], float out[3]);
static float turn(const float n[3], const float* u, const float* v, const float* w);

/* ======================================================================== */
/* Entry points                                                             */
/* ======================================================================== */

void _ZIZpoly_makeconvex(ZIZpoly* poly) {
    if (poly == nullptr || poly->owner == nullptr) return;
    ZIZobject* owner = poly->owner;
    if (!owner->keepconvex) {
        run(poly);
        return;
    }
    // The owner keeps its polygon whole; the copy that is cut shares its
    // vertices but not its texture.
    ZIZpoly* copy = _ZIZpoly_copylist(poly, nullptr, nullptr, owner, true, false);
    if (owner->convex == nullptr) owner->convex = ZIZlist_new3();
    copy->flags &= ~ZIZ_POLY_ENGINEMADE;
    copy->next = owner->convex->polys;
    owner->convex->polys = copy;
    run(copy);
}

void _ZIZpoly_splitconcave(ZIZpoly* poly) {
    if (poly == nullptr || poly->owner == nullptr) return;
    run(poly);
}

bool _ZIZpoly_diagonal_ok(ZIZpoly* poly, const ZIZlistnode* a, const ZIZlistnode* b,
                          bool* preferred) {
    bool pref = false;
    if (preferred != nullptr) *preferred = false;
    if (poly == nullptr || a == nullptr || b == nullptr) return false;
    const Nodes nodes = ring_nodes(poly);
    size_t ia = nodes.size(), ib = nodes.size();
    for (size_t i = 0; i < nodes.size(); i++) {
        if (nodes[i] == a) ia = i;
        if (nodes[i] == b) ib = i;
    }
    if (ia == nodes.size() || ib == nodes.size()) return false;
    const bool ok = diagonal(poly, nodes, ia, ib, &pref);
    if (preferred != nullptr) *preferred = pref;
    return ok;
}

void _ZIZpoly_split_fallback(ZIZpoly* poly) {
    if (poly == nullptr || poly->owner == nullptr) return;
    Work work;
    fallback(poly, &work);
    while (!work.empty()) {
        ZIZpoly* next = work.back();
        work.pop_back();
        cut_once(next, &work);
    }
}

/* ======================================================================== */
/* The cut                                                                  */
/* ======================================================================== */

/* Cuts the polygon, and every piece that comes out concave, until the work
 * stack is empty. */
static void run(ZIZpoly* poly) {
    Work work{poly};
    while (!work.empty()) {
        ZIZpoly* next = work.back();
        work.pop_back();
        cut_once(next, &work);
    }
}

/* One cut at the first reflex corner; halves still concave go on the work
 * stack. */
static void cut_once(ZIZpoly* poly, Work* work) {
    const Nodes nodes = ring_nodes(poly);
    const size_t n = nodes.size();
    const size_t r = first_reflex(poly, nodes);
    if (r == n) return;
    if (n > POLYSPLIT_SWEEP && sweep_cut(poly, work)) return;
    const size_t chosen = choose_diagonal(poly, nodes, r);
    if (chosen == n) {
        fallback(poly, work);
        return;
    }
    cut(poly, nodes, r < chosen ? r : chosen, r < chosen ? chosen : r, work);
}

/* The place of the first reflex corner, corners being examined in the order
 * second, third, ..., last, first; the ring's length when there is none. */
static size_t first_reflex(const ZIZpoly* poly, const Nodes& nodes) {
    const size_t n = nodes.size();
    if (n < 3) return n;
    for (size_t i = 0; i < n; i++)
        if (turn(poly->normal, vpos(nodes[i]), vpos(nodes[(i + 1) % n]), vpos(nodes[(i + 2) % n])) <
            0.0f)
            return (i + 1) % n;
    return n;
}

/* The other end of the diagonal from the reflex corner r: candidates run
 * from two places after r to two places before it, so neither r nor its
 * neighbours is ever one. The first preferred one wins; failing that, the
 * last acceptable one; the ring's length when none is acceptable. */
static size_t choose_diagonal(const ZIZpoly* poly, const Nodes& nodes, size_t r) {
    const size_t n = nodes.size();
    size_t chosen = n;
    for (size_t k = 2; k + 1 < n; k++) {
        const size_t q = (r + k) % n;
        bool preferred = false;
        if (!diagonal(poly, nodes, r, q, &preferred)) continue;
        chosen = q;
        if (preferred) break;
    }
    return chosen;
}

/* Cuts along the diagonal between the places ia < ib: a new piece takes a
 * new reference to A, the references strictly between A and B (moved out of
 * the polygon) and a new reference to B; the polygon goes on from A
 * straight to B. */
static void cut(ZIZpoly* poly, const Nodes& nodes, size_t ia, size_t ib, Work* work) {
    const size_t n = nodes.size();
    // The texture's coordinates are taken aside by ring place before the
    // ring changes.
    const bool textured = resolved(poly);
    std::vector<float> u, v;
    if (textured) {
        u.assign(poly->texture->u, poly->texture->u + poly->texture->count);
        v.assign(poly->texture->v, poly->texture->v + poly->texture->count);
    }

    ZIZpoly* p2 = new_piece(poly);
    nodes[ib - 1]->next = _ZIZlist_newnode(nullptr, nodes[ib]->data);
    p2->ring = _ZIZlist_newnode(nodes[ia + 1], nodes[ia]->data);
    nodes[ia]->next = nodes[ib];
    p2->vertexcount = static_cast<s16>(ib - ia + 1);
    poly->vertexcount = static_cast<s16>(n - (ib - ia - 1));
    if (textured) share_texture(poly, p2, u, v, ia, ib, n);

    // The polygon's own half is handled first, as nested cuts would.
    const bool poly_convex = _ZIZpoly_testconvex(poly);
    const bool p2_convex = _ZIZpoly_testconvex(p2);
    if (poly_convex) (void)_ZIZpoly_computeplane(poly);
    if (p2_convex) (void)_ZIZpoly_computeplane(p2);
    if (!p2_convex) work->push_back(p2);
    if (!poly_convex) work->push_back(poly);
}

/* Gives both halves new coordinate arrays: each reference keeps the entry
 * its vertex had at its place in the ring before the cut (P2's first and
 * last references stand for A and B). */
static void share_texture(ZIZpoly* poly, ZIZpoly* p2, const std::vector<float>& u,
                          const std::vector<float>& v, size_t ia, size_t ib, size_t n) {
    auto at = [](const std::vector<float>& a, size_t i) { return i < a.size() ? a[i] : 0.0f; };
    std::vector<float> pu, pv, qu, qv;
    for (size_t i = 0; i < n; i++) {
        if (i <= ia || i >= ib) {
            pu.push_back(at(u, i));
            pv.push_back(at(v, i));
        }
        if (i >= ia && i <= ib) {
            qu.push_back(at(u, i));
            qv.push_back(at(v, i));
        }
    }
    ZIZpolytex* texture = poly->texture;
    ZIZbitmap* image = texture->image;
    const u8 shaded = texture->shaded, transparent = texture->transparent;
    // The new record on poly takes its reference before the old one goes,
    // so the image outlives the swap.
    (void)_ZIZrenderer_get()->applyimage(poly, image, pu.data(), pv.data(), shaded, transparent);
    (void)_ZIZrenderer_get()->applyimage(p2, image, qu.data(), qv.data(), shaded, transparent);
}

/* ======================================================================== */
/* The diagonal test                                                        */
/* ======================================================================== */

/* One end E of the diagonal, with its ring neighbours and the other end O:
 * the diagonal must leave E inside the polygon's angle at E. A is always
 * taken as reflex; B counts as convex when its own turn is counter-clockwise
 * (a x b against the normal). */
static bool end_ok(const float n[3], const float* prev, const float* e, const float* next,
                   const float* other, bool is_a, bool* preferred) {
    float a[3], b[3], d[3], c[3];
    sub3(prev, e, a);
    sub3(next, e, b);
    sub3(other, e, d);
    ZIZvector_cross(a, b, c);
    const bool convex = !is_a && dot3(n, c) < 0.0f;
    ZIZvector_cross(a, d, c);
    const bool clockwise = dot3(n, c) < 0.0f;
    if (convex && !clockwise) return false;
    if (!convex && clockwise) {
        if (is_a) {
            ZIZvector_cross(d, b, c);
            *preferred = dot3(n, c) < 0.0f;
        }
        return true;
    }
    const float la = std::sqrt(dot3(a, a)), lb = std::sqrt(dot3(b, b)), ld = std::sqrt(dot3(d, d));
    if (la < POLYSPLIT_TINY || lb < POLYSPLIT_TINY || ld < POLYSPLIT_TINY) return true;
    const float cab = dot3(a, b) / (la * lb);
    const float cad = dot3(a, d) / (la * ld);
    return convex ? !(cad < cab) : !(cad > cab);
}

static bool diagonal(const ZIZpoly* poly, const Nodes& nodes, size_t ia, size_t ib,
                     bool* preferred) {
    const size_t n = nodes.size();
    const float* nrm = poly->normal;
    const float* pa = vpos(nodes[ia]);
    const float* pb = vpos(nodes[ib]);
    *preferred = false;
    if (!end_ok(nrm, vpos(nodes[(ia + n - 1) % n]), pa, vpos(nodes[(ia + 1) % n]), pb, true,
                preferred))
        return false;
    bool unused = false;
    if (!end_ok(nrm, vpos(nodes[(ib + n - 1) % n]), pb, vpos(nodes[(ib + 1) % n]), pa, false,
                &unused))
        return false;

    // No edge of the ring may cross or touch the diagonal; edges that meet
    // an end of it (by reference or by vertex) are skipped.
    float ab[3], m[3];
    sub3(pa, pb, ab);
    ZIZvector_cross(ab, nrm, m);
    const float h = dot3(m, pa);
    const void* va = nodes[ia]->data;
    const void* vb = nodes[ib]->data;
    for (size_t i = 0; i < n; i++) {
        const size_t j = (i + 1) % n;
        if (i == ia || i == ib || j == ia || j == ib) continue;
        const void* vx = nodes[i]->data;
        const void* vy = nodes[j]->data;
        if (vx == va || vx == vb || vy == va || vy == vb) continue;
        const float* x = vpos(nodes[i]);
        const float* y = vpos(nodes[j]);
        const float sx = dot3(m, x) - h, sy = dot3(m, y) - h;
        if ((sx > 0.0f && sy > 0.0f) || (sx < 0.0f && sy < 0.0f)) continue;
        float xy[3], m2[3];
        sub3(y, x, xy);
        ZIZvector_cross(xy, nrm, m2);
        const float h2 = dot3(m2, y);
        const float ta = dot3(m2, pa) - h2, tb = dot3(m2, pb) - h2;
        if ((ta > 0.0f && tb > 0.0f) || (ta < 0.0f && tb < 0.0f)) continue;
        return false;
    }
    return true;
}

/* ======================================================================== */
/* The fallback                                                             */
/* ======================================================================== */

static void fallback(ZIZpoly* poly, Work* work) {
    Nodes nodes = ring_nodes(poly);
    if (spike(poly, nodes, work)) return;
    (void)crossing_cut(poly, nodes, work);
}

/* Removes the first spike U -> V -> W whose W coincides with U (the outline
 * runs out to V and straight back): V and W go, U stays. */
static bool spike(ZIZpoly* poly, Nodes& nodes, Work* work) {
    const size_t n = nodes.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; i++) {
        const size_t j = (i + 1) % n, k = (i + 2) % n;
        if (!_ZIZpoint_coincide(vpos(nodes[i]), vpos(nodes[k]))) continue;
        // A resolved texture loses the two entries as well, the later
        // place first so that the earlier one keeps its index.
        ZIZpolytex* texture = poly->texture;
        const size_t hi = j > k ? j : k, lo = j > k ? k : j;
        if (resolved(poly) && static_cast<s16>(hi) < texture->count) {
            for (size_t at : {hi, lo}) {
                const size_t tail = static_cast<size_t>(texture->count) - at - 1;
                std::memmove(texture->u + at, texture->u + at + 1, tail * sizeof(float));
                std::memmove(texture->v + at, texture->v + at + 1, tail * sizeof(float));
                texture->count--;
            }
        }
        ZIZfree(nodes[hi]);
        ZIZfree(nodes[lo]);
        nodes.erase(nodes.begin() + hi);
        nodes.erase(nodes.begin() + lo);
        relink(poly, nodes);
        poly->vertexcount = static_cast<s16>(nodes.size());
        (void)_ZIZpoly_computeplane(poly);
        if (!(poly->flags & ZIZ_POLY_CONVEX)) work->push_back(poly);
        return true;
    }
    return false;
}

/* Looks for the first pair of edges p -> q and s -> t (s after q, never
 * wrapping) that cross, and cuts there. */
static bool crossing_cut(ZIZpoly* poly, const Nodes& nodes, Work* work) {
    const size_t n = nodes.size();
    const float* nrm = poly->normal;
    for (size_t p = 0; p < n; p++) {
        const size_t q = (p + 1) % n;
        const float* pp = vpos(nodes[p]);
        const float* pq = vpos(nodes[q]);
        float e1[3];
        sub3(pq, pp, e1);
        for (size_t s = q + 1; s < n; s++) {
            const size_t t = (s + 1) % n;
            const float* ps = vpos(nodes[s]);
            const float* pt = vpos(nodes[t]);
            float e2[3];
            sub3(pt, ps, e2);
            if (std::sqrt(dot3(e2, e2)) < ZIZ_TOLERANCE || std::sqrt(dot3(e1, e1)) < ZIZ_TOLERANCE)
                continue;
            if (_ZIZpoint_coincide(pp, ps) || _ZIZpoint_coincide(pp, pt) ||
                _ZIZpoint_coincide(pq, ps) || _ZIZpoint_coincide(pq, pt))
                continue;
            float m2[3], m1[3], qs[3], ptd[3];
            ZIZvector_cross(e2, nrm, m2);
            sub3(pq, ps, qs);
            sub3(pp, pt, ptd);
            const float a1 = dot3(m2, qs), a2 = dot3(m2, ptd);
            if ((a1 > 0.0f && a2 > 0.0f) || (a1 < 0.0f && a2 < 0.0f)) continue;
            ZIZvector_cross(e1, nrm, m1);
            const float ds = dot3(m1, qs), dt = dot3(m1, ptd);
            if ((ds > 0.0f && dt > 0.0f) || (ds < 0.0f && dt < 0.0f)) continue;
            if (std::fabs(ds) < ZIZ_TOLERANCE) continue;
            const float f = 1.0f / (1.0f + std::fabs(dt / ds));
            float x[3];
            for (int c = 0; c < 3; c++)
                x[c] = ps[c] + f * e2[c];
            cross_split(poly, nodes, p, s, x, f, work);
            return true;
        }
    }
    return false;
}

/* The cut at the crossing point X of edges p -> q and s -> t: a new piece X,
 * q, ..., s, and the polygon ..., p, X, t, ... Both become two-sided, since
 * one of the two loops of a crossed outline runs the other way round. */
static void cross_split(ZIZpoly* poly, const Nodes& nodes, size_t p, size_t s, const float x[3],
                        float f, Work* work) {
    const size_t n = nodes.size();
    const size_t q = (p + 1) % n, t = (s + 1) % n;
    ZIZobject* owner = poly->owner;
    ZIZvertex* vx = ZIZvertex_new(x);
    push_vertex(owner, vx);

    // Ring places (indices before the cut) of both results; n stands for X.
    // When q is the first reference (p the last), the polygon starts at t.
    std::vector<size_t> keep, moved;
    for (size_t i = q; i <= s; i++)
        moved.push_back(i);
    if (q != 0) {
        for (size_t i = 0; i <= p; i++)
            keep.push_back(i);
        keep.push_back(n);
        for (size_t i = s + 1; i < n; i++)
            keep.push_back(i);
    } else {
        for (size_t i = s + 1; i < n; i++)
            keep.push_back(i);
        keep.push_back(n);
    }

    // The polygon keeps its texture: its coordinates stay with the corners
    // it keeps, and X takes the value part way along s -> t.
    if (resolved(poly)) {
        ZIZpolytex* texture = poly->texture;
        auto at = [&](const float* a, size_t i) {
            if (i == n) {
                const float as = at_or_zero(a, s, texture->count),
                            at_ = at_or_zero(a, t, texture->count);
                return as + f * (at_ - as);
            }
            return at_or_zero(a, i, texture->count);
        };
        std::vector<float> nu, nv;
        for (size_t i : keep) {
            nu.push_back(at(texture->u, i));
            nv.push_back(at(texture->v, i));
        }
        std::memcpy(texture->u, nu.data(), nu.size() * sizeof(float));
        std::memcpy(texture->v, nv.data(), nv.size() * sizeof(float));
        texture->count = static_cast<s16>(nu.size());
    }

    ZIZpoly* p2 = _ZIZpoly_alloc(owner);
    p2->flags |= ZIZ_POLY_ENGINEMADE | ZIZ_POLY_TWOSIDED;
    p2->flagbyte = poly->flagbyte;
    p2->red = poly->red;
    p2->green = poly->green;
    p2->blue = poly->blue;
    std::memcpy(p2->normal, poly->normal, sizeof p2->normal);
    push_piece(p2);
    poly->flags |= ZIZ_POLY_TWOSIDED;

    Nodes p2nodes{_ZIZlist_newnode(nullptr, vx)};
    for (size_t i : moved)
        p2nodes.push_back(nodes[i]);
    Nodes polynodes;
    for (size_t i : keep)
        polynodes.push_back(i == n ? _ZIZlist_newnode(nullptr, vx) : nodes[i]);
    relink(p2, p2nodes);
    relink(poly, polynodes);
    p2->vertexcount = static_cast<s16>(p2nodes.size());
    poly->vertexcount = static_cast<s16>(polynodes.size());

    (void)_ZIZpoly_computeplane(poly);
    (void)_ZIZpoly_computeplane(p2);
    if (!(p2->flags & ZIZ_POLY_CONVEX)) work->push_back(p2);
    if (!(poly->flags & ZIZ_POLY_CONVEX)) work->push_back(poly);
}

/* ======================================================================== */
/* Long outlines: the sweep                                                 */
/* ======================================================================== */

/* The cut above costs time quadratic in the corners of the outline (each
 * diagonal is checked against every edge). An outline of more corners than
 * POLYSPLIT_SWEEP is cut in n log n instead: flattened onto the plane of
 * its normal, split into monotone pieces by a plane sweep, each piece cut
 * into triangles, and the triangles joined again wherever the join stays
 * convex (every join removes a diagonal whose two ends stay convex, so
 * the pieces are at most four times as many as the fewest possible).
 * The pieces are the same kind of polygons as the cut's: the same
 * attributes, rings in the outline's direction, the corners' texture
 * coordinates. An outline that the sweep finds not simple (crossing or
 * touching itself, repeated corners, folds) is left to the cut and its
 * fallback, as is a piece that is not convex by the engine's own test. */
namespace {

struct P2 {
    double x, y;
};

double cross2(const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/* The sweep runs from top to bottom; of two corners at one height the one
 * further left comes first (a sweep line turned by an infinitely small
 * angle). */
struct Sweep {
    const std::vector<P2>* p;
    size_t n;
    double sy = 0.0, sx = 0.0; // the corner being handled

    bool above(size_t a, size_t b) const {
        const P2& pa = (*p)[a];
        const P2& pb = (*p)[b];
        return pa.y > pb.y || (pa.y == pb.y && pa.x < pb.x);
    }
    // Edge e runs from corner e to corner e + 1; where it meets the sweep
    // line.
    double x_at(size_t e) const {
        const P2& a = (*p)[e];
        const P2& b = (*p)[(e + 1) % n];
        if (a.y == b.y) return std::fmin(std::fmax(sx, std::fmin(a.x, b.x)), std::fmax(a.x, b.x));
        if (a.y == sy) return a.x;
        if (b.y == sy) return b.x;
        return a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y);
    }
    // The lower end of edge e.
    const P2& lower(size_t e) const { return above(e, (e + 1) % n) ? (*p)[(e + 1) % n] : (*p)[e]; }
};

/* Orders the edges that the sweep line crosses from left to right; the
 * probe (PROBE) stands for the corner being handled and sorts after every
 * edge through it. Edges through one point are told apart by where they
 * go below it. */
constexpr size_t PROBE = static_cast<size_t>(-1);

struct EdgeOrder {
    const Sweep* s;
    bool operator()(size_t e1, size_t e2) const {
        if (e1 == e2) return false;
        const double x1 = e1 == PROBE ? s->sx : s->x_at(e1);
        const double x2 = e2 == PROBE ? s->sx : s->x_at(e2);
        if (x1 != x2) return x1 < x2;
        if (e1 == PROBE) return false;
        if (e2 == PROBE) return true;
        const P2 at = {x1, s->sy};
        const double c = cross2(at, s->lower(e1), s->lower(e2));
        if (c != 0.0) return c > 0.0;
        return e1 < e2;
    }
};

enum CornerKind { START, END, SPLIT, MERGE, REGULAR };

/* Diagonals that cut the outline (corners 0..n-1, counter-clockwise) into
 * monotone pieces; false when the outline is found not simple. */
bool monotone_diagonals(const std::vector<P2>& p, std::vector<std::pair<size_t, size_t>>* out) {
    const size_t n = p.size();
    Sweep s{&p, n};
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; i++)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&s](size_t a, size_t b) { return s.above(a, b); });
    for (size_t k = 1; k < n; k++) {
        const P2& a = p[order[k - 1]];
        const P2& b = p[order[k]];
        if (a.x == b.x && a.y == b.y) return false; // a repeated corner
    }
    std::vector<CornerKind> kind(n);
    for (size_t i = 0; i < n; i++) {
        const size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        const double turn = cross2(p[prev], p[i], p[next]);
        const bool prev_below = s.above(i, prev), next_below = s.above(i, next);
        if (prev_below && next_below) {
            if (turn == 0.0) return false; // a fold
            kind[i] = turn > 0.0 ? START : SPLIT;
        } else if (!prev_below && !next_below) {
            if (turn == 0.0) return false;
            kind[i] = turn > 0.0 ? END : MERGE;
        } else {
            kind[i] = REGULAR;
        }
    }
    typedef std::set<size_t, EdgeOrder> Status;
    Status status(EdgeOrder{&s});
    std::vector<Status::iterator> where(n, status.end());
    std::vector<size_t> helper(n, n);
    auto insert = [&](size_t e, size_t h) {
        auto r = status.insert(e);
        if (!r.second) return false;
        where[e] = r.first;
        helper[e] = h;
        return true;
    };
    auto erase = [&](size_t e) {
        if (where[e] == status.end()) return false;
        status.erase(where[e]);
        where[e] = status.end();
        return true;
    };
    auto left_of = [&](size_t* e) {
        auto it = status.lower_bound(PROBE);
        if (it == status.begin()) return false;
        *e = *std::prev(it);
        return true;
    };
    auto diagonal = [&](size_t a, size_t b) { out->push_back({a, b}); };
    for (size_t i : order) {
        s.sx = p[i].x;
        s.sy = p[i].y;
        const size_t prev = (i + n - 1) % n;
        size_t e = n;
        switch (kind[i]) {
        case START:
            if (!insert(i, i)) return false;
            break;
        case END:
            if (where[prev] == status.end()) return false;
            if (kind[helper[prev]] == MERGE) diagonal(i, helper[prev]);
            erase(prev);
            break;
        case SPLIT:
            if (!left_of(&e)) return false;
            diagonal(i, helper[e]);
            helper[e] = i;
            if (!insert(i, i)) return false;
            break;
        case MERGE:
            if (where[prev] == status.end()) return false;
            if (kind[helper[prev]] == MERGE) diagonal(i, helper[prev]);
            erase(prev);
            if (!left_of(&e)) return false;
            if (kind[helper[e]] == MERGE) diagonal(i, helper[e]);
            helper[e] = i;
            break;
        case REGULAR:
            if (s.above(prev, i)) {
                // The outline runs down here: the inside is to the right.
                if (where[prev] == status.end()) return false;
                if (kind[helper[prev]] == MERGE) diagonal(i, helper[prev]);
                erase(prev);
                if (!insert(i, i)) return false;
            } else {
                if (!left_of(&e)) return false;
                if (kind[helper[e]] == MERGE) diagonal(i, helper[e]);
                helper[e] = i;
            }
            break;
        }
    }
    return status.empty();
}

/* The faces of the outline cut by the diagonals, each counter-clockwise:
 * from every edge the walk turns to the first edge clockwise from the way
 * back. */
bool monotone_faces(const std::vector<P2>& p, const std::vector<std::pair<size_t, size_t>>& diags,
                    std::vector<std::vector<size_t>>* faces) {
    const size_t n = p.size();
    std::vector<std::vector<size_t>> out(n); // neighbours of each corner
    for (size_t i = 0; i < n; i++) {
        out[i].push_back((i + 1) % n);
        out[i].push_back((i + n - 1) % n);
    }
    for (const auto& d : diags) {
        if (d.first == d.second || d.second == (d.first + 1) % n || d.first == (d.second + 1) % n)
            return false;
        out[d.first].push_back(d.second);
        out[d.second].push_back(d.first);
    }
    // Each corner's neighbours by angle, counter-clockwise.
    for (size_t i = 0; i < n; i++) {
        std::vector<size_t>& nb = out[i];
        if (nb.size() <= 2) continue;
        std::sort(nb.begin(), nb.end(), [&](size_t a, size_t b) {
            return std::atan2(p[a].y - p[i].y, p[a].x - p[i].x) <
                   std::atan2(p[b].y - p[i].y, p[b].x - p[i].x);
        });
    }
    // The half-edge i -> out[i][k] is used once.
    std::vector<std::vector<char>> used(n);
    for (size_t i = 0; i < n; i++)
        used[i].assign(out[i].size(), 0);
    auto index_of = [&](size_t v, size_t w) {
        for (size_t k = 0; k < out[v].size(); k++)
            if (out[v][k] == w) return k;
        return out[v].size();
    };
    // The faces lie left of the outline's own edges i -> i + 1; walks start
    // on those and on the diagonals.
    for (size_t i = 0; i < n; i++) {
        for (size_t k = 0; k < out[i].size(); k++) {
            if (used[i][k] || out[i][k] == (i + n - 1) % n) continue;
            std::vector<size_t> face;
            size_t u = i, kk = k;
            while (!used[u][kk]) {
                used[u][kk] = 1;
                face.push_back(u);
                const size_t v = out[u][kk];
                if (face.size() > n) return false;
                if (out[v].size() == 2) {
                    // Only the outline's edges: go on to the next corner.
                    const size_t w = (v + 1) % n;
                    if (w == u) return false;
                    kk = index_of(v, w);
                } else {
                    // The first neighbour clockwise from the way back.
                    const size_t back = index_of(v, u);
                    if (back == out[v].size()) return false;
                    kk = (back + out[v].size() - 1) % out[v].size();
                }
                u = v;
                if (kk == out[u].size()) return false;
            }
            if (u != i || kk != k || face.size() < 3) return false;
            faces->push_back(face);
        }
    }
    return true;
}

/* Triangles of one monotone face (corners counter-clockwise), each
 * counter-clockwise. */
bool triangulate_monotone(const std::vector<P2>& p, const Sweep& s, const std::vector<size_t>& face,
                          std::vector<std::array<size_t, 3>>* tris) {
    const size_t m = face.size();
    if (m == 3) {
        tris->push_back({face[0], face[1], face[2]});
        return true;
    }
    size_t top = 0, bottom = 0;
    for (size_t k = 1; k < m; k++) {
        if (s.above(face[k], face[top])) top = k;
        if (s.above(face[bottom], face[k])) bottom = k;
    }
    // Going on from the top (counter-clockwise) runs down the left chain.
    std::vector<char> left(m, 0);
    for (size_t k = top; k != bottom; k = (k + 1) % m)
        left[k] = 1;
    std::vector<size_t> order(m);
    for (size_t k = 0; k < m; k++)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return s.above(face[a], face[b]); });
    auto emit = [&](size_t a, size_t b, size_t c) {
        const double area = cross2(p[face[a]], p[face[b]], p[face[c]]);
        if (area >= 0.0)
            tris->push_back({face[a], face[b], face[c]});
        else
            tris->push_back({face[a], face[c], face[b]});
    };
    std::vector<size_t> stack = {order[0], order[1]};
    for (size_t j = 2; j + 1 < m; j++) {
        const size_t u = order[j];
        if (left[u] != left[stack.back()]) {
            for (size_t k = 0; k + 1 < stack.size(); k++)
                emit(u, stack[k], stack[k + 1]);
            const size_t last = stack.back();
            stack.assign({last, u});
        } else {
            size_t last = stack.back();
            stack.pop_back();
            while (!stack.empty()) {
                const double c = cross2(p[face[u]], p[face[last]], p[face[stack.back()]]);
                if (!(left[u] ? c < 0.0 : c > 0.0)) break;
                emit(u, last, stack.back());
                last = stack.back();
                stack.pop_back();
            }
            stack.push_back(last);
            stack.push_back(u);
        }
    }
    const size_t u = order[m - 1];
    for (size_t k = 0; k + 1 < stack.size(); k++)
        emit(u, stack[k], stack[k + 1]);
    return true;
}

/* Joins triangles across their shared edges wherever both ends of the
 * edge stay convex; returns the convex pieces, counter-clockwise. */
std::vector<std::vector<size_t>> join_convex(const std::vector<P2>& p,
                                             const std::vector<std::array<size_t, 3>>& tris) {
    const size_t h = tris.size() * 3;
    std::vector<size_t> from(h), nxt(h), prv(h), twin(h, h);
    std::vector<char> dead(h, 0);
    std::unordered_map<std::uint64_t, size_t> edges;
    edges.reserve(h * 2);
    const std::uint64_t n = p.size();
    for (size_t t = 0; t < tris.size(); t++)
        for (size_t k = 0; k < 3; k++) {
            const size_t e = t * 3 + k;
            from[e] = tris[t][k];
            nxt[e] = t * 3 + (k + 1) % 3;
            prv[e] = t * 3 + (k + 2) % 3;
            edges[from[e] * n + tris[t][(k + 1) % 3]] = e;
        }
    for (size_t e = 0; e < h; e++) {
        auto it = edges.find(from[nxt[e]] * n + from[e]);
        if (it != edges.end()) twin[e] = it->second;
    }
    for (size_t e = 0; e < h; e++) {
        const size_t t = twin[e];
        if (t == h || dead[e] || t < e) continue;
        // Removing e (a -> b) and its twin t (b -> a).
        const size_t a = from[e], b = from[t];
        const bool convex_a = cross2(p[from[prv[e]]], p[a], p[from[nxt[nxt[t]]]]) >= 0.0;
        const bool convex_b = cross2(p[from[prv[t]]], p[b], p[from[nxt[nxt[e]]]]) >= 0.0;
        if (!convex_a || !convex_b) continue;
        nxt[prv[e]] = nxt[t];
        prv[nxt[t]] = prv[e];
        nxt[prv[t]] = nxt[e];
        prv[nxt[e]] = prv[t];
        dead[e] = dead[t] = 1;
    }
    std::vector<std::vector<size_t>> pieces;
    std::vector<char> seen(h, 0);
    for (size_t e = 0; e < h; e++) {
        if (dead[e] || seen[e]) continue;
        std::vector<size_t> piece;
        for (size_t f = e; !seen[f]; f = nxt[f]) {
            seen[f] = 1;
            piece.push_back(from[f]);
        }
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

/* The sweep's cut of a long outline into convex pieces (see above); false,
 * with nothing changed, when the outline is not simple. */
static bool sweep_cut(ZIZpoly* poly, Work* work) {
    const Nodes nodes = ring_nodes(poly);
    const size_t n = nodes.size();
    // Flattened onto the plane across the normal's largest axis, turned so
    // that the ring runs counter-clockwise.
    const float* nrm = poly->normal;
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (std::fabs(nrm[k]) > std::fabs(nrm[axis])) axis = k;
    const int ax = (axis + 1) % 3, ay = (axis + 2) % 3;
    const double flip = nrm[axis] < 0.0f ? -1.0 : 1.0;
    std::vector<P2> p(n);
    for (size_t i = 0; i < n; i++) {
        const float* v = vpos(nodes[i]);
        p[i] = {flip * v[ax], v[ay]};
    }
    double area = 0.0;
    for (size_t i = 0; i < n; i++)
        area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    if (!(area > 0.0)) return false;

    std::vector<std::pair<size_t, size_t>> diags;
    std::vector<std::vector<size_t>> faces;
    if (!monotone_diagonals(p, &diags) || !monotone_faces(p, diags, &faces)) return false;
    Sweep s{&p, n};
    std::vector<std::array<size_t, 3>> tris;
    for (const auto& face : faces)
        if (!triangulate_monotone(p, s, face, &tris)) return false;
    // The triangles must tile the outline: no more area than it has.
    double sum = 0.0;
    for (const auto& t : tris)
        sum += cross2(p[t[0]], p[t[1]], p[t[2]]);
    if (tris.size() != n - 2 || std::fabs(sum - area) > 1e-6 * area) return false;
    const std::vector<std::vector<size_t>> pieces = join_convex(p, tris);

    // Texture coordinates by ring place, taken before the rings change.
    const bool textured = resolved(poly);
    std::vector<float> u, v;
    if (textured) {
        u.assign(poly->texture->u, poly->texture->u + poly->texture->count);
        v.assign(poly->texture->v, poly->texture->v + poly->texture->count);
    }
    auto at = [](const std::vector<float>& a, size_t i) { return i < a.size() ? a[i] : 0.0f; };
    // Every reference of the ring is used by some piece: the first piece to
    // use it takes it, later ones get new references to its vertex.
    std::vector<char> taken(n, 0);
    std::vector<ZIZpoly*> made;
    for (size_t k = 0; k < pieces.size(); k++) {
        const std::vector<size_t>& piece = pieces[k];
        ZIZpoly* target = poly;
        if (k > 0) target = new_piece(poly);
        Nodes ring;
        for (size_t i : piece) {
            if (!taken[i]) {
                taken[i] = 1;
                ring.push_back(nodes[i]);
            } else {
                ring.push_back(_ZIZlist_newnode(nullptr, nodes[i]->data));
            }
        }
        relink(target, ring);
        target->vertexcount = static_cast<s16>(ring.size());
        made.push_back(target);
    }
    if (textured) {
        ZIZpolytex* texture = poly->texture;
        ZIZbitmap* image = texture->image;
        const u8 shaded = texture->shaded, transparent = texture->transparent;
        for (size_t k = 0; k < pieces.size(); k++) {
            std::vector<float> pu, pv;
            for (size_t i : pieces[k]) {
                pu.push_back(at(u, i));
                pv.push_back(at(v, i));
            }
            (void)_ZIZrenderer_get()->applyimage(made[k], image, pu.data(), pv.data(), shaded,
                                                 transparent);
        }
    }
    // Pieces go on the work stack in reverse, so the polygon's own comes
    // out first, as with the cut.
    for (size_t k = made.size(); k-- > 0;) {
        if (_ZIZpoly_testconvex(made[k]))
            (void)_ZIZpoly_computeplane(made[k]);
        else
            work->push_back(made[k]);
    }
    return true;
}

/* ======================================================================== */
/* Where pieces and vertices go                                             */
/* ======================================================================== */

/* A new piece of the polygon, pushed: no ring yet, the polygon's plane,
 * colours, vertex data and flags, and no id of its own. */
static ZIZpoly* new_piece(ZIZpoly* poly) {
    ZIZpoly* piece = _ZIZpoly_alloc(poly->owner);
    push_piece(piece);
    std::memcpy(piece->normal, poly->normal, sizeof piece->normal);
    piece->plane = poly->plane;
    piece->flagbyte = poly->flagbyte;
    piece->red = poly->red;
    piece->green = poly->green;
    piece->blue = poly->blue;
    piece->vertexdata = poly->vertexdata;
    piece->flags = poly->flags;
    piece->id = 0;
    return piece;
}

/* Puts a new piece at the front of the list being split into: the owner's
 * convex-piece record while it keeps its polygons whole, else the owner's
 * polygon list (counted). */
static void push_piece(ZIZpoly* piece) {
    ZIZobject* owner = piece->owner;
    if (owner->keepconvex) {
        if (owner->convex == nullptr) owner->convex = ZIZlist_new3();
        piece->next = owner->convex->polys;
        owner->convex->polys = piece;
        return;
    }
    piece->next = owner->polys;
    owner->polys = piece;
    owner->polycount++;
}

/* Puts a new vertex at the front of the vertex list that the pieces being
 * split into live with, and a copy at the front of its reference list when
 * that list is kept, so the two stay parallel. */
static void push_vertex(ZIZobject* owner, ZIZvertex* vertex) {
    ZIZvertex** vertices = &owner->vertices;
    ZIZvertex** refverts = &owner->refverts;
    bool keep_refs = owner->refverts != nullptr;
    if (owner->keepconvex) {
        if (owner->convex == nullptr) owner->convex = ZIZlist_new3();
        vertices = &owner->convex->vertices;
        refverts = &owner->convex->refverts;
        keep_refs = true;
    }
    vertex->next = *vertices;
    *vertices = vertex;
    if (!keep_refs) return;
    ZIZvertex* copy = ZIZvertex_new(vertex->position);
    copy->next = *refverts;
    *refverts = copy;
}

/* ======================================================================== */
/* Helpers                                                                  */
/* ======================================================================== */

/* A texture record that carries an image and coordinates. */
static bool resolved(const ZIZpoly* poly) {
    const ZIZpolytex* texture = poly->texture;
    return texture != nullptr && texture->resolved && texture->image != nullptr &&
           texture->u != nullptr && texture->v != nullptr;
}

/* Entry i of a coordinate array of count entries; 0 past its end. */
static float at_or_zero(const float* a, size_t i, s16 count) {
    return count > 0 && i < static_cast<size_t>(count) ? a[i] : 0.0f;
}

static Nodes ring_nodes(const ZIZpoly* poly) {
    Nodes nodes;
    for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        nodes.push_back(node);
    return nodes;
}

static void relink(ZIZpoly* poly, const Nodes& nodes) {
    for (size_t i = 0; i < nodes.size(); i++)
        nodes[i]->next = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
    poly->ring = nodes.empty() ? nullptr : nodes[0];
}

static const float* vpos(const ZIZlistnode* node) {
    return static_cast<const ZIZvertex*>(node->data)->position;
}

static float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void sub3(const float a[3], const float b[3], float out[3]) {
    for (int i = 0; i < 3; i++)
        out[i] = a[i] - b[i];
}

/* n . ((v - u) x (w - v)): negative at a reflex corner v. */
static float turn(const float n[3], const float* u, const float* v, const float* w) {
    float e1[3], e2[3], c[3];
    sub3(v, u, e1);
    sub3(w, v, e2);
    ZIZvector_cross(e1, e2, c);
    return dot3(n, c);
}
