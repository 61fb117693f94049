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
 * Every cut and every spike removal shortens the rings it touches, so the
 * work ends. This module keeps no state between calls.
 */
#include "core/polysplit.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/lists.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/renderer.h"
#include "ziz.h"

/* Shorter vectors than this count as having no direction in the diagonal
 * test's angle comparison. */
#define POLYSPLIT_TINY 1e-8f

typedef std::vector<ZIZlistnode*> Nodes;
typedef std::vector<ZIZpoly*> Work;

static void run(ZIZpoly* poly);
static void cut_once(ZIZpoly* poly, Work* work);
static size_t first_reflex(const ZIZpoly* poly, const Nodes& nodes);
static size_t choose_diagonal(const ZIZpoly* poly, const Nodes& nodes, size_t r);
static void cut(ZIZpoly* poly, const Nodes& nodes, size_t ia, size_t ib, Work* work);
static void fallback(ZIZpoly* poly, Work* work);
static bool spike(ZIZpoly* poly, Nodes& nodes, Work* work);
static bool crossing_cut(ZIZpoly* poly, const Nodes& nodes, Work* work);
static void cross_split(ZIZpoly* poly, const Nodes& nodes, size_t p, size_t s, const float x[3],
                        float f, Work* work);
static bool diagonal(const ZIZpoly* poly, const Nodes& nodes, size_t ia, size_t ib,
                     bool* preferred);
static bool end_ok(const float n[3], const float* prev, const float* e, const float* next,
                   const float* other, bool is_a, bool* preferred);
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

    ZIZpoly* p2 = _ZIZpoly_alloc(poly->owner);
    push_piece(p2);
    nodes[ib - 1]->next = _ZIZlist_newnode(nullptr, nodes[ib]->data);
    p2->ring = _ZIZlist_newnode(nodes[ia + 1], nodes[ia]->data);
    nodes[ia]->next = nodes[ib];
    std::memcpy(p2->normal, poly->normal, sizeof p2->normal);
    p2->plane = poly->plane;
    p2->flagbyte = poly->flagbyte;
    p2->red = poly->red;
    p2->green = poly->green;
    p2->blue = poly->blue;
    p2->vertexdata = poly->vertexdata;
    p2->flags = poly->flags;
    p2->id = 0;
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
/* Where pieces and vertices go                                             */
/* ======================================================================== */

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
