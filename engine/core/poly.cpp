/* core/poly.cpp: polygons, the engine's unit of geometry.
 *
 * A polygon is a flat face whose corners are references (a ring of list
 * nodes {vertex, next}) to vertices of its owner object. It caches its plane
 * (unit normal and constant), centroid, bounding radius and convexity so
 * that drawing, picking, culling and the model writers never recompute
 * them. The ring order fixes the facing: the vertices run counter-clockwise
 * seen from the side the unit normal points to (right-hand rule).
 *
 * This module owns the ZIZpoly record (its making, freeing and copying),
 * plane and extent computation with the planarity and convexity tests, the
 * world-frame getters, vertex access, colours, the two-sided switch,
 * deletion and fan triangulation, and the engine's "current object".
 *
 * Invariants kept by every operation here: a polygon lies in exactly one
 * list (its owner's polygon list, counted by the owner, or the owner's
 * convex-piece record); its vertex count equals its number of ring nodes;
 * it owns its ring nodes and texture record, never the vertices.
 */
#include "core/poly.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/lists.h"
#include "core/pool.h"
#include "core/portal.h"
#include "core/renderer.h"
#include "core/object.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "ziz/object.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"

/* Colour bytes and flag byte of a new polygon: opaque white. */
#define POLY_WHITE 0xFF

/* Corners of a ring that the plane code gathers on the stack; longer rings
 * gather on the heap. */
#define POLY_LOCAL_CORNERS 32

/* Raw plane normal used when a ring has no area at all (every corner
 * collinear or coincident): any unit vector will do, and this is the one
 * every stored model relies on. */
static const float POLY_FALLBACK_NORMAL[3] = {1.0f, 0.0f, 0.0f};

/* Why this state is global: there is one universe, one engine and one
 * thread, and the current object is by definition engine-wide (vertex
 * queries answer in the frame of the object whose polygon was last walked).
 * _ZIZpoly_reset clears it for tests. */
static struct {
    /* The object whose world frame vertex queries answer in; null when
     * none. A plain reference, cleared by _ZIZpoly_forgetobject before its
     * object is freed. */
    ZIZobject* current;
} poly_state = {nullptr};

static ZIZuniverse* universe();
static void view_changed();
static bool begin_edit(ZIZpoly* poly);
static void corner_vector(const float r[3], const float s[3], const float t[3], float out[3]);
static ZIZlistnode* ring_of(ZIZvertex* const* vertices, int count);
static void forget_portals(ZIZpoly* poly);
static bool unlink_from_owner(ZIZpoly* poly, bool* refused);
static void triangle_texture(ZIZpoly* source, ZIZpoly* triangle, int i);

/* ======================================================================== */
/* The current object                                                       */
/* ======================================================================== */

void _ZIZpoly_forgetobject(const ZIZobject* object) {
    if (object != nullptr && poly_state.current == object) poly_state.current = nullptr;
}

ZIZobject* _ZIZpoly_currentobject() {
    return poly_state.current;
}

void _ZIZpoly_setcurrentobject(ZIZobject* object) {
    poly_state.current = object;
}

void _ZIZpoly_reset() {
    poly_state.current = nullptr;
}

/* ======================================================================== */
/* Records                                                                  */
/* ======================================================================== */

ZIZpoly* _ZIZpoly_alloc(ZIZobject* owner) {
    ZIZpoly* poly = static_cast<ZIZpoly*>(_ZIZpool_alloc(sizeof(ZIZpoly)));
    std::memset(poly, 0, sizeof *poly);
    poly->owner = owner;
    poly->flags = ZIZ_POLY_INOBJECT;
    poly->flagbyte = POLY_WHITE;
    poly->red = POLY_WHITE;
    poly->green = POLY_WHITE;
    poly->blue = POLY_WHITE;
    return poly;
}

void _ZIZpoly_free(ZIZpoly* poly) {
    if (poly == nullptr) return;
    _ZIZrenderer_get()->deletetexture(poly->texture);
    _ZIZvertexref_freelist(poly->ring);
    ZIZfree(poly);
}

void _ZIZvertexref_freelist(ZIZlistnode* ring) {
    while (ring != nullptr) {
        ZIZlistnode* next = ring->next;
        ZIZfree(ring);
        ring = next;
    }
}

/* ======================================================================== */
/* Plane, extent and convexity                                              */
/* ======================================================================== */

s16 _ZIZpoly_computeextent(ZIZpoly* poly, float size[3]) {
    if (poly == nullptr || poly->ring == nullptr) return 0;
    float lo[3] = {1e38f, 1e38f, 1e38f};
    float hi[3] = {-1e38f, -1e38f, -1e38f};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
    for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const float* p = static_cast<const ZIZvertex*>(node->data)->position;
        for (int a = 0; a < 3; a++) {
            if (p[a] > hi[a]) hi[a] = p[a];
            if (p[a] < lo[a]) lo[a] = p[a];
            sum[a] += p[a];
        }
        count++;
    }
    const float inverse = 1.0f / static_cast<float>(count);
    float half[3];
    for (int a = 0; a < 3; a++) {
        poly->centroid[a] = sum[a] * inverse;
        const float above = hi[a] - poly->centroid[a];
        const float below = poly->centroid[a] - lo[a];
        half[a] = above > below ? above : below;
        if (size != nullptr) size[a] = hi[a] - lo[a];
    }
    poly->radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    return static_cast<s16>(count);
}

s16 ZIZpoly_computeextent(ZIZpoly* poly) {
    return _ZIZpoly_computeextent(poly, nullptr);
}

/* a x b, computed here rather than through ZIZvector_cross so that the
 * plane code, which runs for every polygon of every object made, keeps it
 * inline; the same products in the same order give the same floats. */
static inline void cross3(const float a[3], const float b[3], float out[3]) {
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

/* The corner vector at s of the corner r -> s -> t: (t - s) x (r - s). It
 * points to the side from which r, s, t run counter-clockwise. */
static void corner_vector(const float r[3], const float s[3], const float t[3], float out[3]) {
    const float ts[3] = {t[0] - s[0], t[1] - s[1], t[2] - s[2]};
    const float rs[3] = {r[0] - s[0], r[1] - s[1], r[2] - s[2]};
    cross3(ts, rs, out);
}

static bool is_zero(const float v[3]) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

static float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/* Normal and convex bit from the ring's corners (the fixed-normal bit is
 * clear). A convex outline sums its corner vectors; any other uses the fan
 * sum, twice the area vector, which stays right for concave outlines where
 * reflex corners point the other way. */
static void compute_normal(ZIZpoly* poly, const float* const* p, size_t n) {
    float reference[3] = {0.0f, 0.0f, 0.0f};
    bool have_reference = false;
    bool convex = true;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    // The next two corners wrap round by a compare, not a division: this
    // runs for every corner of every polygon made.
    for (size_t i = 0, j = n > 1 ? 1 : 0, k = n > 2 ? 2 : 0; i < n; i++) {
        float c[3];
        corner_vector(p[i], p[j], p[k], c);
        j = j + 1 == n ? 0 : j + 1;
        k = k + 1 == n ? 0 : k + 1;
        if (!have_reference && !is_zero(c)) {
            std::memcpy(reference, c, sizeof reference);
            have_reference = true;
        }
        if (have_reference && dot3(c, reference) < 0.0f) convex = false;
        for (int a = 0; a < 3; a++)
            sum[a] += c[a];
    }
    if (convex)
        poly->flags |= ZIZ_POLY_CONVEX;
    else
        poly->flags &= ~ZIZ_POLY_CONVEX;

    float raw[3];
    if (convex) {
        std::memcpy(raw, sum, sizeof raw);
    } else {
        raw[0] = raw[1] = raw[2] = 0.0f;
        for (size_t i = 1; i + 1 < n; i++) {
            float c[3];
            corner_vector(p[0], p[i], p[i + 1], c);
            for (int a = 0; a < 3; a++)
                raw[a] += c[a];
        }
    }
    if (is_zero(raw))
        std::memcpy(raw, have_reference ? reference : POLY_FALLBACK_NORMAL, sizeof raw);
    const float scale = 1.0f / std::sqrt(dot3(raw, raw));
    for (int a = 0; a < 3; a++)
        poly->normal[a] = raw[a] * scale;
}

bool _ZIZpoly_computeplane(ZIZpoly* poly) {
    if (poly == nullptr || poly->ring == nullptr) return false;
    _ZIZpoly_computeextent(poly, nullptr);
    // Every object made runs this for each polygon: the corners of a usual
    // polygon are gathered on the stack, only long rings take the heap.
    const float* local[POLY_LOCAL_CORNERS];
    std::vector<const float*> heap;
    const float** points = local;
    size_t n = 0;
    for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const float* p = static_cast<const ZIZvertex*>(node->data)->position;
        if (n < POLY_LOCAL_CORNERS) {
            local[n++] = p;
            continue;
        }
        if (heap.empty()) heap.assign(local, local + POLY_LOCAL_CORNERS);
        heap.push_back(p);
        n++;
        points = heap.data();
    }

    const bool fixed = (poly->flags & ZIZ_POLY_FIXEDNORMAL) != 0;
    if (!fixed) compute_normal(poly, points, n);
    std::memcpy(poly->refnormal, poly->normal, sizeof poly->refnormal);
    std::memcpy(poly->refcentroid, poly->centroid, sizeof poly->refcentroid);
    poly->plane = dot3(poly->normal, poly->centroid);

    if (fixed || n <= 3) return true;
    for (size_t k = 0; k < n; k++)
        if (std::fabs(poly->plane - dot3(poly->normal, points[k])) > ZIZ_TOLERANCE) return false;
    return true;
}

bool _ZIZpoly_testconvex(ZIZpoly* poly) {
    if (poly == nullptr) return false;
    std::vector<const float*> p;
    for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        p.push_back(static_cast<const ZIZvertex*>(node->data)->position);
    const size_t n = p.size();
    if (n != 3) {
        for (size_t i = 0; i < n; i++) {
            const float* u = p[i];
            const float* v = p[(i + 1) % n];
            const float* w = p[(i + 2) % n];
            const float vu[3] = {v[0] - u[0], v[1] - u[1], v[2] - u[2]};
            const float wv[3] = {w[0] - v[0], w[1] - v[1], w[2] - v[2]};
            float c[3];
            ZIZvector_cross(vu, wv, c);
            if (dot3(c, poly->normal) < 0.0f) {
                poly->flags &= ~ZIZ_POLY_CONVEX;
                return false;
            }
        }
    }
    poly->flags |= ZIZ_POLY_CONVEX;
    return true;
}

/* ======================================================================== */
/* Copies and sorting                                                       */
/* ======================================================================== */

/* Copies one polygon's values and ring (see _ZIZpoly_copylist). */
static ZIZpoly* copy_one(const ZIZpoly* source, ZIZobject* newowner, bool copytextures,
                         const std::unordered_map<const ZIZvertex*, ZIZvertex*>* map) {
    ZIZpoly* copy = _ZIZpoly_alloc(newowner);
    copy->flagbyte = source->flagbyte;
    copy->red = source->red;
    copy->green = source->green;
    copy->blue = source->blue;
    std::memcpy(copy->normal, source->normal, sizeof copy->normal);
    std::memcpy(copy->refnormal, source->refnormal, sizeof copy->refnormal);
    std::memcpy(copy->centroid, source->centroid, sizeof copy->centroid);
    std::memcpy(copy->refcentroid, source->refcentroid, sizeof copy->refcentroid);
    copy->radius = source->radius;
    copy->plane = source->plane;
    copy->flags = source->flags;
    copy->vertexdata = source->vertexdata;
    copy->id = source->id;
    if (source->texture != nullptr && copytextures)
        copy->texture = _ZIZrenderer_get()->copytexture(source->texture);

    ZIZlistnode** tail = &copy->ring;
    s16 count = 0;
    for (const ZIZlistnode* node = source->ring; node != nullptr; node = node->next) {
        ZIZvertex* vertex = static_cast<ZIZvertex*>(node->data);
        if (map != nullptr) {
            auto found = map->find(vertex);
            // A reference outside the old list would tie the copy to a vertex
            // that the source object frees; such a corner is left out.
            if (found == map->end()) continue;
            vertex = found->second;
        }
        ZIZlistnode* ref = _ZIZlist_newnode(nullptr, vertex);
        *tail = ref;
        tail = &ref->next;
        count++;
    }
    copy->vertexcount = count;
    return copy;
}

ZIZpoly* _ZIZpoly_copylist(ZIZpoly* first, ZIZvertex* oldverts, ZIZvertex* newverts,
                           ZIZobject* newowner, bool single, bool copytextures) {
    if (first == nullptr) return nullptr;
    // Vertices are matched by their place in the two lists; one map built up
    // front keeps a large copy linear instead of a walk per reference.
    std::unordered_map<const ZIZvertex*, ZIZvertex*> map;
    if (oldverts != nullptr) {
        ZIZvertex* to = newverts;
        for (const ZIZvertex* from = oldverts; from != nullptr && to != nullptr;
             from = from->next, to = to->next)
            map.emplace(from, to);
    }
    ZIZpoly* head = nullptr;
    ZIZpoly** tail = &head;
    for (const ZIZpoly* source = first; source != nullptr; source = source->next) {
        ZIZpoly* copy =
            copy_one(source, newowner, copytextures, oldverts != nullptr ? &map : nullptr);
        *tail = copy;
        tail = &copy->next;
        if (single) break;
    }
    return head;
}

int _ZIZpoly_cmpplane(const void* a, const void* b) {
    const float difference =
        static_cast<const _ZIZpolyplane*>(b)->plane - static_cast<const _ZIZpolyplane*>(a)->plane;
    // Truncation toward zero is the rule; the clamp only keeps a far-off
    // constant from overflowing the conversion.
    if (difference >= 2147483520.0f) return 2147483520;
    if (difference <= -2147483520.0f) return -2147483520;
    return static_cast<int>(difference);
}

/* ======================================================================== */
/* World frame, access                                                      */
/* ======================================================================== */

bool _ZIZpoly_ownerframe(const ZIZobject* object, float base[3], float origin[3],
                         float rotation[4]) {
    const ZIZpose& k = object->pose;
    const ZIZpose& g = object->geometrypose;
    // With a handle the stored points are taken from the geometry position
    // less the stored handle offset to the handle origin, which is no
    // displacement only by coincidence: equal poses say nothing then.
    bool equal = !object->handleset;
    for (int i = 0; i < 3; i++)
        equal = equal && k.position[i] == g.position[i];
    for (int i = 0; i < 4; i++)
        equal = equal && k.orientation[i] == g.orientation[i];
    if (equal) return false;

    ZIZquat_invmult(g.orientation, k.orientation, rotation);
    for (int a = 0; a < 3; a++) {
        if (object->handleset) {
            base[a] = object->handleorigin[a];
            origin[a] = g.position[a] - object->storedhandleoffset[a];
        } else {
            base[a] = k.position[a];
            origin[a] = g.position[a];
        }
    }
    return true;
}

/* The owner whose pose displaces the polygon, or null for a static polygon
 * (or one without an owner), which answers its stored values. */
static const ZIZobject* moving_owner(const ZIZpoly* poly) {
    return (poly->flags & ZIZ_POLY_INOBJECT) ? poly->owner : nullptr;
}

void ZIZpoly_getnormal(ZIZpoly* poly, float out[3]) {
    if (out == nullptr) return;
    if (poly == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    std::memcpy(out, poly->normal, 3 * sizeof(float));
    const ZIZobject* owner = moving_owner(poly);
    float base[3], origin[3], rotation[4];
    if (owner != nullptr && _ZIZpoly_ownerframe(owner, base, origin, rotation))
        ZIZquat_rotatevector(out, rotation, out);
}

void ZIZpoly_getcenter(ZIZpoly* poly, float out[3]) {
    if (out == nullptr) return;
    if (poly == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    std::memcpy(out, poly->centroid, 3 * sizeof(float));
    const ZIZobject* owner = moving_owner(poly);
    float base[3], origin[3], rotation[4];
    if (owner != nullptr && _ZIZpoly_ownerframe(owner, base, origin, rotation)) {
        const float d[3] = {out[0] - origin[0], out[1] - origin[1], out[2] - origin[2]};
        ZIZquat_rotatevector(d, rotation, out);
        for (int a = 0; a < 3; a++)
            out[a] += base[a];
    }
}

s16 ZIZpoly_getid(ZIZpoly* poly) {
    return poly != nullptr ? poly->id : -1;
}

void ZIZpoly_setid(ZIZpoly* poly, s16 id) {
    if (poly != nullptr) poly->id = id;
}

ZIZobject* ZIZpoly_getobject(ZIZpoly* poly) {
    if (poly == nullptr) return nullptr;
    return (poly->flags & ZIZ_POLY_INOBJECT) ? poly->owner : nullptr;
}

ZIZpoly* ZIZpoly_next(ZIZpoly* poly) {
    return poly != nullptr ? poly->next : nullptr;
}

ZIZvertex* ZIZpoly_getvertex(ZIZpoly* poly, s16 n) {
    if (poly == nullptr || n < 0) return nullptr;
    // Set before the walk, even when n runs past the end: the caller's
    // following vertex queries answer in this polygon's world frame.
    poly_state.current = (poly->flags & ZIZ_POLY_INOBJECT) ? poly->owner : nullptr;
    ZIZlistnode* node = poly->ring;
    for (int i = 0; i < n && node != nullptr; i++)
        node = node->next;
    return node != nullptr ? static_cast<ZIZvertex*>(node->data) : nullptr;
}

s16 ZIZpoly_numvertices(ZIZpoly* poly) {
    if (poly == nullptr) return -1;
    int count = 0;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        count++;
    return static_cast<s16>(count);
}

/* ======================================================================== */
/* Colours and sides                                                        */
/* ======================================================================== */

/* The guard of every single-polygon setter: refuses a polygon whose owner is
 * drawn by a draw function (its display lists hold the old values), else
 * lets the owner's change hook see the edit coming. */
static bool begin_edit(ZIZpoly* poly) {
    ZIZobject* owner = poly->owner;
    if (owner == nullptr) return true;
    if (owner->draw != nullptr) return false;
    _ZIZobject_changing(owner);
    return true;
}

void ZIZpoly_setrgb(ZIZpoly* poly, u8 red, u8 green, u8 blue) {
    if (poly == nullptr || !begin_edit(poly)) return;
    poly->red = red;
    poly->green = green;
    poly->blue = blue;
    view_changed();
}

void ZIZpoly_setcolor(ZIZpoly* poly, u32 rgb) {
    ZIZpoly_setrgb(poly, static_cast<u8>(rgb >> 16), static_cast<u8>(rgb >> 8),
                   static_cast<u8>(rgb));
}

void _ZIZpoly_setcolor12_raw(ZIZpoly* poly, s16 rgb12) {
    if (poly == nullptr) return;
    const unsigned c = static_cast<u16>(rgb12);
    poly->red = static_cast<u8>(((c >> 8) & 0xF) * 17);
    poly->green = static_cast<u8>(((c >> 4) & 0xF) * 17);
    poly->blue = static_cast<u8>((c & 0xF) * 17);
}

void ZIZpoly_setcolor12(ZIZpoly* poly, s16 rgb12) {
    if (poly == nullptr || !begin_edit(poly)) return;
    _ZIZpoly_setcolor12_raw(poly, rgb12);
    view_changed();
}

s16 ZIZpoly_getcolor12(ZIZpoly* poly) {
    if (poly == nullptr) return -1;
    return static_cast<s16>(((poly->red >> 4) << 8) | ((poly->green >> 4) << 4) |
                            (poly->blue >> 4));
}

u32 ZIZpoly_getcolor(ZIZpoly* poly) {
    if (poly == nullptr) return 0;
    return (static_cast<u32>(poly->red) << 16) | (static_cast<u32>(poly->green) << 8) | poly->blue;
}

void ZIZpoly_getrgb(ZIZpoly* poly, u8* red, u8* green, u8* blue) {
    if (poly == nullptr) return;
    if (red != nullptr) *red = poly->red;
    if (green != nullptr) *green = poly->green;
    if (blue != nullptr) *blue = poly->blue;
}

void ZIZpoly_setbothsides(ZIZpoly* poly, bool both) {
    if (poly == nullptr || !begin_edit(poly)) return;
    // A one-sided polygon must face by its ring again, so a fixed normal
    // (kept for two-sided faces) goes with the switch.
    if (both)
        poly->flags |= ZIZ_POLY_TWOSIDED;
    else
        poly->flags &= ~(ZIZ_POLY_TWOSIDED | ZIZ_POLY_FIXEDNORMAL);
    view_changed();
}

bool ZIZpoly_getbothsides(ZIZpoly* poly) {
    return poly != nullptr && (poly->flags & ZIZ_POLY_TWOSIDED) != 0;
}

/* ======================================================================== */
/* Deletion and triangulation                                               */
/* ======================================================================== */

/* Takes poly out of the list of its owner that holds it. Returns false, with
 * *refused set, when it is the last polygon of an object (which must keep
 * one). A polygon found in neither the polygon list nor the convex pieces
 * is linked nowhere, and is left as it is. */
static bool unlink_from_owner(ZIZpoly* poly, bool* refused) {
    *refused = false;
    ZIZobject* owner = poly->owner;
    ZIZpoly** link = &owner->polys;
    while (*link != nullptr && *link != poly)
        link = &(*link)->next;
    if (*link != nullptr) {
        if (owner->polys == poly && poly->next == nullptr && (poly->flags & ZIZ_POLY_INOBJECT)) {
            ZIZreport_warning("Can't delete the last polygon in an object.\n");
            *refused = true;
            return false;
        }
        *link = poly->next;
        owner->polycount--;
        if (!(poly->flags & ZIZ_POLY_INOBJECT)) {
            // A static polygon: the universe's static list is the static-
            // scenery object's list, so its head follows the object's.
            ZIZuniverse* u = universe();
            if (u != nullptr) {
                u->staticpolycount--;
                u->staticpolys = owner->polys;
            }
        }
        return true;
    }
    // A convex piece lives in the owner's convex-piece record, which frees
    // it with the object: it must leave that list too, or it is freed twice.
    if (owner->convex != nullptr) {
        link = &owner->convex->polys;
        while (*link != nullptr && *link != poly)
            link = &(*link)->next;
        if (*link != nullptr) *link = poly->next;
    }
    return true;
}

/* Deletes every portal whose doorway is poly (the portal leaves its object's
 * portal list too), so that no portal is left holding a freed polygon. */
static void forget_portals(ZIZpoly* poly) {
    ZIZportal* portal;
    while ((portal = _ZIZportal_find(poly)) != nullptr)
        ZIZportal_delete(portal);
}

bool ZIZpoly_delete(ZIZpoly* poly) {
    if (poly == nullptr) return false;
    ZIZobject* owner = poly->owner;
    if (owner != nullptr) {
        if (owner->draw != nullptr) return false;
        _ZIZobject_changing(owner);
        bool refused = false;
        unlink_from_owner(poly, &refused);
        if (refused) return false;
    }
    forget_portals(poly);
    _ZIZpoly_free(poly);
    return true;
}

/* A ring of references to count vertices in the given order. */
static ZIZlistnode* ring_of(ZIZvertex* const* vertices, int count) {
    ZIZlistnode* ring = nullptr;
    for (int i = count - 1; i >= 0; i--)
        ring = _ZIZlist_newnode(ring, vertices[i]);
    return ring;
}

/* Gives triangle i of source's fan (corners 0, i, i + 1) its share of
 * source's texture. */
static void triangle_texture(ZIZpoly* source, ZIZpoly* triangle, int i) {
    ZIZpolytex* texture = source->texture;
    if (!texture->resolved || texture->u == nullptr || texture->v == nullptr) {
        // An unresolved record has no coordinates to share out yet: each
        // triangle keeps the name, and is resolved with the rest of the
        // object later.
        triangle->texture = _ZIZrenderer_get()->copytexture(texture);
        return;
    }
    const int corners[3] = {0, i, i + 1};
    float u[3], v[3];
    for (int k = 0; k < 3; k++) {
        const bool present = corners[k] < texture->count;
        u[k] = present ? texture->u[corners[k]] : 0.0f;
        v[k] = present ? texture->v[corners[k]] : 0.0f;
    }
    (void)_ZIZrenderer_get()->applyimage(triangle, texture->image, u, v, texture->shaded,
                                         texture->transparent);
}

void ZIZpoly_triangulate(ZIZpoly* poly) {
    if (poly == nullptr || poly->owner == nullptr) return;
    ZIZobject* owner = poly->owner;
    // While the owner is display-listed its polygons cannot be deleted, so
    // adding the triangles would leave the polygon drawn twice.
    if (owner->draw != nullptr) return;

    std::vector<ZIZvertex*> v;
    for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        v.push_back(static_cast<ZIZvertex*>(node->data));
    const int n = static_cast<int>(v.size());
    for (int i = 1; i + 1 < n; i++) {
        ZIZpoly* triangle = _ZIZpoly_alloc(owner);
        triangle->flags |= ZIZ_POLY_ENGINEMADE;
        triangle->vertexdata = poly->vertexdata;
        triangle->flagbyte = poly->flagbyte;
        triangle->red = poly->red;
        triangle->green = poly->green;
        triangle->blue = poly->blue;
        // (V0, Vi, Vi+1) runs the same way round as the polygon, so every
        // triangle keeps its facing.
        ZIZvertex* const corners[3] = {v[0], v[i], v[i + 1]};
        triangle->ring = ring_of(corners, 3);
        triangle->vertexcount = 3;
        triangle->next = owner->polys;
        owner->polys = triangle;
        owner->polycount++;
        if (poly->texture != nullptr) triangle_texture(poly, triangle, i);
        (void)_ZIZpoly_computeplane(triangle);
    }
    (void)ZIZpoly_delete(poly);
}

/* ======================================================================== */
/* Portals                                                                  */
/* ======================================================================== */

ZIZportal* _ZIZportal_find(const ZIZpoly* poly) {
    ZIZuniverse* u = universe();
    if (poly == nullptr || u == nullptr) return nullptr;
    for (ZIZportal* portal = u->portals; portal != nullptr; portal = portal->next)
        if (portal->polygon == poly) return portal;
    return nullptr;
}

/* ======================================================================== */
/* Helpers                                                                  */
/* ======================================================================== */

static ZIZuniverse* universe() {
    return _ZIZuniverse_get();
}

/* Clears the universe's view-unchanged flag, when there is a universe. */
static void view_changed() {
    _ZIZuniverse_touch();
}
