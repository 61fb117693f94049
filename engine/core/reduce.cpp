/* core/reduce.cpp: level-of-detail reduction.
 *
 * ZIZobject_reduce makes a simplified copy of an object for viewing from a
 * given distance: vertices that would fall within about one pixel of each
 * other through the current viewpoint are drawn together into clusters and
 * moved to the cluster's centroid, coincident vertices are merged, polygons
 * that collapse are dropped, polygons no longer planar are cut into
 * triangles and polygons that duplicate others are removed. The object
 * itself is not changed; the copy is on the universe's object list but out
 * of the scene until ZIZobject_add.
 *
 * Cost: clustering compares every pair of remaining clusters on every merge
 * (quadratic per merge); pruning lone vertices first and stopping a search
 * at a pair closer than a fifth of a pixel keep it down. Duplicates are
 * found by sorting the polygons by plane constant so that only neighbours
 * are compared. The sort's comparator treats constants less than 1 apart as
 * equal, which is no strict weak order, so the engine's own sort (which
 * stays inside the array for any comparator) does it.
 */
#include "core/reduce.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/polysplit.h"
#include "core/renderer.h"
#include "core/sort.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "core/viewstate.h"
#include "ziz/object.h"
#include "ziz/vecmath.h"
#include "ziz/vertex.h"

/* A search for the closest pair of clusters stops at a pair closer than
 * this fraction of a pixel: nothing closer could change what is seen. */
#define REDUCE_EARLY_STOP 0.2f

/* Why this state is global: the merged vertices leave the vertex list in
 * _ZIZreduce_mergevertices but are still named by polygon rings until
 * _ZIZreduce_rebuild redirects the rings and frees them; their next fields
 * point at their replacements, so they cannot be chained. One thread runs
 * one reduction at a time. _ZIZreduce_reset frees what is left. */
static struct {
    std::vector<ZIZvertex*>* merged; /* vertices taken out by the last merge; null when none */
} reduce = {nullptr};

/* A cluster of vertices being drawn together. */
struct Cluster {
    float position[3];    /* centroid of the members */
    ZIZlistnode* members; /* the member vertices (nodes {vertex, next}) */
    ZIZlistnode* last;    /* last node of members, for appending */
    s32 count;            /* number of members */
};
static_assert(std::is_trivial_v<Cluster>);

static bool coincide(const float a[3], const float b[3]);
static void drop_repeats(ZIZpoly* poly);
static void fan(ZIZpoly* poly, std::vector<ZIZpoly*>& fans);
static bool covered(const ZIZpoly* smaller, const ZIZpoly* larger);
static s32 ring_length(const ZIZpoly* poly);

/* ======================================================================== */
/* The reduction                                                            */
/* ======================================================================== */

ZIZobject* ZIZobject_reduce(ZIZobject* object, float distance, u8 principal) {
    if (object == nullptr || (object->flags & ZIZ_OBJ_DELETED) || !(distance >= ZIZ_TOLERANCE))
        return nullptr;
    const ZIZuniverse* universe = _ZIZuniverse_get();
    ZIZviewpoint* viewpoint = universe != nullptr ? universe->viewpoint : nullptr;
    if (viewpoint == nullptr || viewpoint->viewtan == 0.0f) return nullptr;
    // Without an open display there is no pixel to measure by.
    if (viewpoint->hscale == 0.0f && _ZIZview_state()->halfwidth == 0.0f) return nullptr;

    ZIZobject* copy = ZIZobject_copyrecord(object, object->keepconvex, 1);
    // The turns below work on world coordinates about the copy's pivot;
    // stored vertices of an object moved since its geometry was last set
    // are not world coordinates, so the copy would otherwise end up where
    // the object stood at its geometry pose.
    _ZIZobject_bake(copy);
    copy->geometrypose = copy->pose;
    const float* q = object->pose.orientation;

    // Work in the object's own axes: turn the geometry back by the
    // orientation about the copy's pivot, and forward again afterwards.
    ZIZpose back = {{0.0f, 0.0f, 0.0f}, {-q[0], -q[1], -q[2], q[3]}};
    float c[3];
    std::memcpy(c, copy->pivot, sizeof c);
    _ZIZobject_transformgeometry(copy, &back, c, 1);

    _ZIZreduce_cluster(copy, distance);
    _ZIZreduce_mergevertices(copy);
    _ZIZreduce_rebuild(copy);

    ZIZpose forth = {{0.0f, 0.0f, 0.0f}, {q[0], q[1], q[2], q[3]}};
    std::memcpy(c, copy->pivot, sizeof c);
    _ZIZobject_transformgeometry(copy, &forth, c, 1);

    for (ZIZpoly* poly = copy->polys; poly != nullptr; poly = poly->next)
        (void)_ZIZpoly_computeplane(poly);
    for (ZIZvertex *v = copy->refverts, *next; v != nullptr; v = next) {
        next = v->next;
        (void)ZIZvertex_delete(v);
    }
    copy->refverts = nullptr;
    _ZIZobject_fitbounds(copy, principal);
    _ZIZobject_tidypolys(copy);
    copy->refverts = _ZIZvertex_copylist(copy->vertices);
    copy->geometrypose = copy->pose;
    copy->notedpose = copy->pose;
    return copy;
}

/* ======================================================================== */
/* Clustering                                                               */
/* ======================================================================== */

void _ZIZreduce_cluster(ZIZobject* object, float distance) {
    const ZIZuniverse* universe = _ZIZuniverse_get();
    ZIZviewpoint* viewpoint = universe != nullptr ? universe->viewpoint : nullptr;
    if (object == nullptr || viewpoint == nullptr) return;
    if (viewpoint->hscale == 0.0f && viewpoint->viewtan != 0.0f)
        viewpoint->hscale = _ZIZview_state()->halfwidth / viewpoint->viewtan;
    if (viewpoint->hscale == 0.0f) return;
    const float d = distance / viewpoint->hscale; // one pixel at that distance

    // One cluster per vertex, the list running from the last vertex to the
    // first.
    std::vector<Cluster> all;
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        Cluster cl;
        std::memcpy(cl.position, v->position, sizeof cl.position);
        cl.members = _ZIZlist_newnode(nullptr, v);
        cl.last = cl.members;
        cl.count = 1;
        all.push_back(cl);
    }
    const std::size_t n = all.size();
    std::vector<Cluster*> list; // the cluster list, in order
    list.reserve(n);
    for (std::size_t k = n; k-- > 0;)
        list.push_back(&all[k]);

    // Prune: a cluster stays only when a later one lies apart from it but
    // within a pixel; the others' vertices keep their positions.
    std::vector<Cluster*> kept;
    for (std::size_t i = 0; i < list.size(); i++) {
        bool near = false;
        for (std::size_t j = i + 1; j < list.size() && !near; j++) {
            const float* a = list[i]->position;
            const float* b = list[j]->position;
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            const float diff[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            near = ZIZvector_approxlength(diff) < d;
        }
        if (near)
            kept.push_back(list[i]);
        else
            _ZIZlist_free(list[i]->members);
    }

    // Merge the closest pair (or one closer than the early stop) until no
    // two clusters lie within a pixel.
    for (;;) {
        float m = d;
        std::size_t ci = 0, ei = 0;
        bool found = false;
        for (std::size_t i = 0; i < kept.size(); i++) {
            for (std::size_t j = i + 1; j < kept.size(); j++) {
                const float* a = kept[i]->position;
                const float* b = kept[j]->position;
                const float diff[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                if (std::fabs(diff[0]) > m || std::fabs(diff[1]) > m || std::fabs(diff[2]) > m)
                    continue;
                const float l = ZIZvector_approxlength(diff);
                if (!(l < m)) continue;
                ci = i, ei = j, m = l, found = true;
                if (m < REDUCE_EARLY_STOP * d) break;
            }
            if (found && m < REDUCE_EARLY_STOP * d) break;
        }
        if (!found) break;
        Cluster* c = kept[ci];
        Cluster* e = kept[ei];
        const float total = static_cast<float>(c->count + e->count);
        for (int a = 0; a < 3; a++)
            c->position[a] = (c->position[a] * c->count + e->position[a] * e->count) / total;
        c->count += e->count;
        c->last->next = e->members;
        c->last = e->last;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(ei));
    }

    for (Cluster* cl : kept) {
        for (ZIZlistnode* node = cl->members; node != nullptr; node = node->next)
            std::memcpy(static_cast<ZIZvertex*>(node->data)->position, cl->position,
                        sizeof cl->position);
        _ZIZlist_free(cl->members);
    }
}

/* ======================================================================== */
/* Merging coincident vertices                                              */
/* ======================================================================== */

void _ZIZreduce_mergevertices(ZIZobject* object) {
    if (object == nullptr) return;
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        v->flags &= static_cast<u8>(~ZIZ_VTX_MERGED);
    if (reduce.merged == nullptr) reduce.merged = new std::vector<ZIZvertex*>();
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        ZIZvertex** link = &v->next;
        while (*link != nullptr) {
            ZIZvertex* w = *link;
            if (!coincide(v->position, w->position)) {
                link = &w->next;
                continue;
            }
            *link = w->next;
            w->flags |= ZIZ_VTX_MERGED;
            w->next = v;
            reduce.merged->push_back(w);
        }
    }
}

void _ZIZreduce_reset() {
    if (reduce.merged == nullptr) return;
    for (ZIZvertex* v : *reduce.merged)
        (void)ZIZvertex_delete(v);
    delete reduce.merged;
    reduce.merged = nullptr;
}

/* ======================================================================== */
/* Rebuilding the polygons                                                  */
/* ======================================================================== */

void _ZIZreduce_rebuild(ZIZobject* object) {
    if (object == nullptr) return;

    // Rings follow merged vertices to their replacements; then the merged
    // vertices can go.
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        for (ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
            ZIZvertex* v = static_cast<ZIZvertex*>(node->data);
            if (v->flags & ZIZ_VTX_MERGED) node->data = v->next;
        }
    _ZIZreduce_reset();

    // Repeated corners go; collapsed polygons are freed; those no longer
    // planar become fans of triangles, which go to the front of the list.
    std::vector<ZIZpoly*> survivors, fans;
    for (ZIZpoly *poly = object->polys, *next; poly != nullptr; poly = next) {
        next = poly->next;
        drop_repeats(poly);
        const s32 count = poly->vertexcount;
        if (count < 3) {
            _ZIZpoly_free(poly);
            continue;
        }
        if (count >= 4) {
            std::vector<float> points;
            points.reserve(3 * static_cast<std::size_t>(count));
            for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
                const float* p = static_cast<const ZIZvertex*>(node->data)->position;
                points.insert(points.end(), p, p + 3);
            }
            float normal[3];
            if (ZIZpoints_plane(reinterpret_cast<const float(*)[3]>(points.data()), count,
                                normal) == 0) {
                fan(poly, fans);
                _ZIZpoly_free(poly);
                continue;
            }
        }
        survivors.push_back(poly);
    }
    ZIZpoly* head = nullptr;
    for (std::size_t k = survivors.size(); k-- > 0;) {
        survivors[k]->next = head;
        head = survivors[k];
    }
    for (ZIZpoly* f : fans) {
        f->next = head;
        head = f;
    }
    object->polys = head;
    object->polycount = static_cast<s32>(survivors.size() + fans.size());

    // Planes anew; concave polygons are cut (the pieces go to the front of
    // the list and count themselves).
    for (ZIZpoly *poly = object->polys, *next; poly != nullptr; poly = next) {
        next = poly->next;
        (void)_ZIZpoly_computeplane(poly);
        if (!_ZIZpoly_testconvex(poly)) _ZIZpoly_makeconvex(poly);
    }

    // Duplicates: sorted by plane constant, each polygon is compared with
    // the following ones of (nearly) the same constant.
    std::vector<_ZIZpolyplane> sorted;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        sorted.push_back({poly, poly->plane});
    const std::size_t n = sorted.size();
    if (n > 1)
        _ZIZquicksort(sorted.data(), static_cast<unsigned>(n), sizeof(_ZIZpolyplane),
                      _ZIZpoly_cmpplane);
    std::vector<char> marked(n, 0);
    for (std::size_t i = 0; i + 1 < n; i++) {
        for (std::size_t j = i + 1; j < n; j++) {
            if (std::fabs(sorted[j].plane - sorted[i].plane) >= ZIZ_TOLERANCE) break;
            const ZIZpoly* a = sorted[i].poly;
            const ZIZpoly* b = sorted[j].poly;
            if (std::fabs(a->normal[0] - b->normal[0]) >= ZIZ_TOLERANCE ||
                std::fabs(a->normal[1] - b->normal[1]) >= ZIZ_TOLERANCE ||
                std::fabs(a->normal[2] - b->normal[2]) >= ZIZ_TOLERANCE)
                continue;
            const bool ismaller = ring_length(a) <= ring_length(b);
            if (!covered(ismaller ? a : b, ismaller ? b : a)) continue;
            marked[ismaller ? i : j] = 1;
            if (ismaller) break;
        }
    }

    head = nullptr;
    s32 kept = 0;
    for (std::size_t k = 0; k < n; k++) {
        if (marked[k]) {
            _ZIZpoly_free(sorted[k].poly);
            continue;
        }
        sorted[k].poly->next = head;
        head = sorted[k].poly;
        kept++;
    }
    object->polys = head;
    object->polycount = kept;
}

/* Removes every ring reference that names the same vertex as the one just
 * before it (the last is not compared with the first); a resolved texture
 * loses the matching coordinates. Stores the new count. */
static void drop_repeats(ZIZpoly* poly) {
    ZIZpolytex* tex = poly->texture;
    const bool uv = tex != nullptr && tex->resolved && tex->u != nullptr && tex->v != nullptr;
    s32 count = 0;
    int index = 0; // position in the original ring
    int out = 0;   // entries kept in the coordinate arrays
    ZIZlistnode* prev = nullptr;
    for (ZIZlistnode* node = poly->ring; node != nullptr; index++) {
        if (prev != nullptr && node->data == prev->data) {
            prev->next = node->next;
            node->next = nullptr;
            _ZIZlist_free(node);
            node = prev->next;
            continue;
        }
        if (uv && index < tex->count) {
            tex->u[out] = tex->u[index];
            tex->v[out] = tex->v[index];
            out++;
        }
        count++;
        prev = node;
        node = node->next;
    }
    if (uv) tex->count = static_cast<s16>(out);
    poly->vertexcount = static_cast<s16>(count);
}

/* Cuts the polygon into the fan (first vertex, k+1, k+2) of triangles of
 * the same object, each two-sided with the polygon's tag, colour, flags and
 * a copy of its texture. The triangles are appended to fans in the order
 * made. */
static void fan(ZIZpoly* poly, std::vector<ZIZpoly*>& fans) {
    std::vector<ZIZvertex*> v;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        v.push_back(static_cast<ZIZvertex*>(node->data));
    for (std::size_t k = 0; k + 2 < v.size(); k++) {
        ZIZpoly* t = _ZIZpoly_alloc(poly->owner);
        t->flags = poly->flags | ZIZ_POLY_ENGINEMADE | ZIZ_POLY_TWOSIDED;
        t->flagbyte = poly->flagbyte;
        t->red = poly->red;
        t->green = poly->green;
        t->blue = poly->blue;
        if (poly->texture != nullptr) t->texture = _ZIZrenderer_get()->copytexture(poly->texture);
        t->ring = _ZIZlist_newnode(nullptr, v[k + 2]);
        t->ring = _ZIZlist_newnode(t->ring, v[k + 1]);
        t->ring = _ZIZlist_newnode(t->ring, v[0]);
        t->vertexcount = 3;
        fans.push_back(t);
    }
}

/* Whether every vertex of smaller has a vertex of larger within 0.004 on
 * each axis. */
static bool covered(const ZIZpoly* smaller, const ZIZpoly* larger) {
    for (const ZIZlistnode* a = smaller->ring; a != nullptr; a = a->next) {
        const float* p = static_cast<const ZIZvertex*>(a->data)->position;
        bool found = false;
        for (const ZIZlistnode* b = larger->ring; b != nullptr && !found; b = b->next)
            found = coincide(p, static_cast<const ZIZvertex*>(b->data)->position);
        if (!found) return false;
    }
    return true;
}

static s32 ring_length(const ZIZpoly* poly) {
    s32 n = 0;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next)
        n++;
    return n;
}

static bool coincide(const float a[3], const float b[3]) {
    return std::fabs(a[0] - b[0]) < ZIZ_TOLERANCE && std::fabs(a[1] - b[1]) < ZIZ_TOLERANCE &&
           std::fabs(a[2] - b[2]) < ZIZ_TOLERANCE;
}

