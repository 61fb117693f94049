/* core/builder.cpp: the object builder, through which polygonal objects come
 * into being.
 *
 * A caller opens a build (ZIZobject_begin), adds vertices that the builder
 * numbers in order (ZIZobject_addvertex), adds polygons whose corners are
 * given by those numbers (ZIZpoly_begin, ZIZpoly_addvertex, ZIZpoly_close)
 * and closes the build (ZIZobject_close). Closing runs the finishing routine
 * (_ZIZobject_finish), which model readers that keep their own vertex lists
 * also call directly: unused vertices go, the frame and box are fitted,
 * polygons are tidied and cut into convex pieces, smooth vertices get their
 * averaged normals, and an unnamed object is called "untitled".
 *
 * This module also makes the wire box that shows another object's extents.
 *
 * State: one build at a time in the whole engine (see core/builder.h for the
 * two states). Every way out of a build - the close of the built object,
 * freeing the built object - goes back to idle, so no failure can leave the
 * build open and silently refuse every later primitive and model load.
 */
#include "core/builder.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/pool.h"
#include "core/renderer.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "ziz/object.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/vertex.h"

/* Squared length below which a summed smooth normal has no direction. */
#define BUILDER_MIN_NORMAL2 1e-06f

/* Narrowest strip of a bounding box: thinner strips vanish on screen. */
#define BOX_MIN_WIDTH 0.02f

/* Each strip of a bounding box is shortened at both ends by its width times
 * this (1 / (2 sqrt 2)), so that the strips meeting at a corner do not
 * overlap. */
#define BOX_END_SHORTENING 0.35355338f

/* The box object is drawn slightly larger than the object it frames, so its
 * strips are not hidden inside the object's faces. */
#define BOX_SCALE 1.01f

/* Why this state is global: one build is open at a time in the whole engine,
 * and the reader tail serves the one model reader running. Everything runs on
 * the one thread. _ZIZbuilder_reset puts it back for tests.
 * Invariants: table is non-null exactly while building is non-null; count
 * is at most capacity; table[i] is the i-th vertex of building's list. */
static struct {
    ZIZobject* building;     /* the object being built; null while idle */
    ZIZvertex** table;       /* vertex table, capacity entries; null while idle */
    s32 count;               /* entries used in the table */
    s32 capacity;            /* entries allocated; ZIZ_BUILDER_CAPACITY while idle */
    ZIZvertex* tail;         /* last vertex appended by ZIZobject_addvertex */
    ZIZobject* readerobject; /* object whose vertex list readertail ends */
    ZIZvertex* readertail;   /* last vertex appended by _ZIZobject_appendvertex */
} builder = {nullptr, nullptr, 0, ZIZ_BUILDER_CAPACITY, nullptr, nullptr, nullptr};

static void end_build();
static void remove_unused_vertices(ZIZobject* object);
static void smooth_normals(ZIZobject* object);
static float length3(const float v[3]);
static void scale_to(float v[3], float length);
static void add_strip(ZIZobject* box, const float a[3], const float b[3], const float d1in[3],
                      const float d2in[3], float width);

/* ======================================================================== */
/* Opening and closing a build                                              */
/* ======================================================================== */

ZIZobject* ZIZobject_begin(void) {
    if (builder.table != nullptr) {
        ZIZreport_warning("Can't begin a new object until the last is closed.\n");
        return nullptr;
    }
    builder.table = static_cast<ZIZvertex**>(
        _ZIZmem_alloc(static_cast<std::size_t>(builder.capacity) * sizeof(ZIZvertex*)));
    builder.count = 0;
    builder.tail = nullptr;
    builder.building = _ZIZobject_alloc();
    return builder.building;
}

u8 ZIZobject_addvertex(ZIZobject* object, ZIZvertex* vertex) {
    if (object == nullptr || vertex == nullptr) return 0;
    if (builder.table == nullptr) {
        ZIZreport_warning("Must call ZIZobject_begin before calling ZIZobject_addvertex\n");
        return 0;
    }
    // The table numbers the vertices of the built object's list; a vertex
    // appended to any other object would get a number that names nothing.
    if (object != builder.building) {
        ZIZreport_warning("ZIZobject_addvertex called on non-open object.\n");
        return 0;
    }
    if (builder.count == builder.capacity) {
        if (builder.capacity > INT32_MAX / 2) {
            ZIZreport_warning("Too many vertices in one object.\n");
            return 0;
        }
        builder.capacity *= 2;
        builder.table = static_cast<ZIZvertex**>(_ZIZmem_realloc(
            builder.table, static_cast<std::size_t>(builder.capacity) * sizeof(ZIZvertex*)));
    }
    vertex->next = nullptr;
    if (builder.count == 0 || builder.tail == nullptr)
        object->vertices = vertex;
    else
        builder.tail->next = vertex;
    builder.tail = vertex;
    builder.table[builder.count++] = vertex;
    return 1;
}

u8 _ZIZobject_appendvertex(ZIZobject* object, ZIZvertex* vertex) {
    if (object == nullptr || vertex == nullptr) return 0;
    vertex->next = nullptr;
    if (object->vertices == nullptr) {
        object->vertices = vertex;
    } else if (object == builder.readerobject && builder.readertail != nullptr) {
        builder.readertail->next = vertex;
    } else {
        // The tail belongs to another object (or none): find this list's end.
        ZIZvertex* last = object->vertices;
        while (last->next != nullptr)
            last = last->next;
        last->next = vertex;
    }
    builder.readerobject = object;
    builder.readertail = vertex;
    return 1;
}

u8 ZIZobject_close(ZIZobject* object, u8 principal, u32 unused) {
    (void)unused;
    if (object == nullptr) return 0;
    if (builder.table == nullptr || object != builder.building) {
        ZIZreport_warning("ZIZobject_close called on non-open object.\n");
        return 0;
    }
    // The build ends whatever the finish gives: a refused object is freed by
    // the finish, and the next build must be able to begin.
    end_build();
    return _ZIZobject_finish(object, principal);
}

void _ZIZobject_abortbuild(ZIZobject* object) {
    if (object == nullptr) return;
    if (object == builder.readerobject) {
        builder.readerobject = nullptr;
        builder.readertail = nullptr;
    }
    if (builder.table != nullptr && object == builder.building) end_build();
}

ZIZobject* _ZIZbuilder_current() {
    return builder.building;
}

s32 _ZIZbuilder_vertexcount() {
    return builder.table != nullptr ? builder.count : 0;
}

s32 _ZIZbuilder_capacity() {
    return builder.capacity;
}

void _ZIZbuilder_reset() {
    end_build();
    builder.readerobject = nullptr;
    builder.readertail = nullptr;
}

/* Back to idle: the table goes, the next build starts at the first size. */
static void end_build() {
    ZIZfree(builder.table);
    builder.table = nullptr;
    builder.count = 0;
    builder.capacity = ZIZ_BUILDER_CAPACITY;
    builder.tail = nullptr;
    builder.building = nullptr;
}

/* ======================================================================== */
/* Polygons                                                                 */
/* ======================================================================== */

ZIZpoly* ZIZpoly_begin(ZIZobject* owner) {
    if (owner == nullptr) return nullptr;
    ZIZpoly* poly = _ZIZpoly_alloc(owner);
    poly->flags |= ZIZ_POLY_ENGINEMADE;
    return poly;
}

u8 ZIZpoly_addvertex(ZIZpoly* polygon, s32 number) {
    if (polygon == nullptr || builder.table == nullptr) return 0;
    if (number < 0 || number >= builder.count) return 0;
    ZIZvertex* vertex = builder.table[number];
    // Newest first while the polygon is open; the close puts the ring into
    // the order of addition.
    polygon->ring = _ZIZlist_newnode(polygon->ring, vertex);
    vertex->flags |= ZIZ_VTX_USED;
    return 1;
}

u8 ZIZpoly_addvertexptr(ZIZpoly* polygon, ZIZvertex* vertex) {
    if (polygon == nullptr || vertex == nullptr) return 0;
    polygon->ring = _ZIZlist_newnode(polygon->ring, vertex);
    vertex->flags |= ZIZ_VTX_USED;
    return 1;
}

void ZIZpoly_discard(ZIZpoly* polygon) {
    if (polygon == nullptr) return;
    _ZIZpoly_free(polygon);
}

u8 ZIZpoly_close(ZIZpoly* polygon) {
    if (polygon == nullptr) return 0;
    ZIZobject* owner = polygon->owner;
    if (owner == nullptr) return 0; // nowhere to link it

    int count = 0;
    bool normals = true;
    bool colours = true;
    for (ZIZlistnode* node = polygon->ring; node != nullptr; node = node->next) {
        const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
        count++;
        if (v->normal == nullptr && !(v->flags & ZIZ_VTX_SMOOTH)) normals = false;
        if (!(v->flags & ZIZ_VTX_COLOUR)) colours = false;
    }
    polygon->vertexcount = static_cast<s16>(count > INT16_MAX ? INT16_MAX : count);
    if (normals) polygon->vertexdata |= ZIZ_PVD_NORMALS;
    if (colours) polygon->vertexdata |= ZIZ_PVD_COLOURS;
    if (count < 3 || count > ZIZ_POLY_MAXVERTICES) {
        ZIZreport_warning("Polygon %p has %d vertices -- outside [%d,%d]\n",
                          static_cast<void*>(polygon), count, 3, ZIZ_POLY_MAXVERTICES);
        return 0;
    }

    _ZIZvertexref_reverse(&polygon->ring);
    const bool planar = _ZIZpoly_computeplane(polygon);
    const ZIZuniverse* universe = _ZIZuniverse_get();
    if (!planar && universe != nullptr && universe->coplanar) {
        ZIZreport_warning("Polygon %p has vertices that are not coplanar.\n",
                          static_cast<void*>(polygon));
        return 0;
    }

    polygon->next = owner->polys;
    owner->polys = polygon;
    owner->polycount++;
    if (_ZIZpoly_removecoincident(polygon)) polygon->flags |= ZIZ_POLY_DEGENERATE;
    return 1;
}

/* ======================================================================== */
/* Finishing                                                                */
/* ======================================================================== */

u8 _ZIZobject_finish(ZIZobject* object, u8 principal) {
    if (object == nullptr) return 0;
    // A finished object takes no more appended vertices, and its list may
    // change from now on: the reader tail must not outlive the reading.
    if (object == builder.readerobject) {
        builder.readerobject = nullptr;
        builder.readertail = nullptr;
    }

    remove_unused_vertices(object);
    int kept = 0;
    for (const ZIZvertex* v = object->vertices; v != nullptr && kept < 3; v = v->next)
        kept++;
    if (kept < 3) {
        ZIZreport_warning("Can't make object - too few vertices\n");
        _ZIZobject_free(object);
        return 0;
    }

    // A portal's doorway may be a polygon of this object, whose plane is
    // only now final.
    const ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr)
        for (ZIZportal* portal = universe->portals; portal != nullptr; portal = portal->next)
            (void)_ZIZpoly_computeplane(portal->polygon);

    _ZIZobject_fitbounds(object, principal);
    object->complete = 1;
    _ZIZrenderer_get()->loadtextures(object);
    _ZIZobject_tidypolys(object);
    if (object->polys == nullptr) {
        ZIZreport_warning("Can't make object - no valid polygons.\n");
        _ZIZobject_free(object);
        return 0;
    }

    smooth_normals(object);

    // A reader may have kept reference vertices of its own; the finished
    // object's are a fresh copy of what is left.
    for (ZIZvertex *v = object->refverts, *next; v != nullptr; v = next) {
        next = v->next;
        (void)ZIZvertex_delete(v);
    }
    object->refverts = _ZIZvertex_copylist(object->vertices);
    object->geometrypose = object->pose;
    object->notedpose = object->pose;
    if (object->name == nullptr) ZIZobject_setname(object, "untitled");
    return 1;
}

/* Unlinks and frees every vertex that no polygon uses; reports how many went
 * while the universe's verbose option is set. */
static void remove_unused_vertices(ZIZobject* object) {
    int removed = 0;
    ZIZvertex** link = &object->vertices;
    while (*link != nullptr) {
        ZIZvertex* v = *link;
        if (v->flags & ZIZ_VTX_USED) {
            link = &v->next;
            continue;
        }
        *link = v->next;
        (void)ZIZvertex_delete(v);
        removed++;
    }
    const ZIZuniverse* universe = _ZIZuniverse_get();
    if (removed > 0 && universe != nullptr && universe->verbose)
        ZIZreport_warning("%d unused vertices were removed\n", removed);
}

/* Every polygon adds its unit normal once to each of its smooth vertices
 * (no area or angle weighting), then the sums are normalised and the smooth
 * flags cleared. A sum without direction (opposite faces) becomes (1, 0, 0). */
static void smooth_normals(ZIZobject* object) {
    for (const ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
            ZIZvertex* v = static_cast<ZIZvertex*>(node->data);
            if (!(v->flags & ZIZ_VTX_SMOOTH)) continue;
            if (v->normal == nullptr) {
                v->normal = static_cast<float*>(_ZIZpool_alloc(3 * sizeof(float)));
                v->normal[0] = v->normal[1] = v->normal[2] = 0.0f;
            }
            for (int a = 0; a < 3; a++)
                v->normal[a] += poly->normal[a];
        }
    }
    for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        if (!(v->flags & ZIZ_VTX_SMOOTH)) continue;
        if (v->normal != nullptr) {
            float* n = v->normal;
            const float l2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
            if (l2 < BUILDER_MIN_NORMAL2) {
                n[0] = 1.0f;
                n[1] = n[2] = 0.0f;
            } else {
                const float l = std::sqrt(l2);
                for (int a = 0; a < 3; a++)
                    n[a] /= l;
            }
        }
        v->flags &= static_cast<u8>(~ZIZ_VTX_SMOOTH);
    }
}

/* ======================================================================== */
/* Bounding box                                                             */
/* ======================================================================== */

ZIZobject* ZIZobject_newboundingbox(ZIZobject* object, float width) {
    if (object == nullptr || (object->flags & ZIZ_OBJ_DELETED)) return nullptr;
    if (!(width >= BOX_MIN_WIDTH)) width = BOX_MIN_WIDTH;
    float half[3];
    ZIZobject_getextents(object, half);
    for (float& h : half) {
        h *= 0.5f;
        if (h < width) h = width;
    }
    ZIZobject* box = _ZIZobject_newboxframe(half, width);
    if (box == nullptr) return nullptr;

    float p[3], q[4], pivot[3];
    ZIZobject_getposition(object, p);
    ZIZobject_getorientation(object, q);
    ZIZobject_getpivot(object, pivot, ZIZ_FRAME_WORLD);
    ZIZobject_setposition(box, p);
    ZIZobject_setorientation(box, q);
    ZIZobject_setpivot(box, pivot, ZIZ_FRAME_WORLD);
    if (object->handleset) {
        box->handleset = object->handleset;
        std::memcpy(box->handleorigin, object->handleorigin, sizeof box->handleorigin);
        std::memcpy(box->handleoffset, object->handleoffset, sizeof box->handleoffset);
    }
    return box;
}

/* The box's 12 edges as pairs of corners; corner i lies at +x with bit 4, +y
 * with bit 2 and +z with bit 1 of i. */
static const int BOX_EDGES[12][2] = {{0, 1}, {1, 5}, {5, 4}, {4, 0}, {2, 3}, {3, 7},
                                     {7, 6}, {6, 2}, {1, 3}, {0, 2}, {5, 7}, {4, 6}};

ZIZobject* _ZIZobject_newboxframe(const float half[3], float width) {
    float corner[8][3];
    for (int i = 0; i < 8; i++) {
        corner[i][0] = (i & 4) ? half[0] : -half[0];
        corner[i][1] = (i & 2) ? half[1] : -half[1];
        corner[i][2] = (i & 1) ? half[2] : -half[2];
    }
    ZIZobject* box = ZIZobject_begin();
    if (box == nullptr) return nullptr;

    for (int e = 0; e < 12; e++) {
        const int ia = BOX_EDGES[e][0];
        const float* a = corner[ia];
        const float* b = corner[BOX_EDGES[e][1]];
        if (_ZIZpoint_coincide(a, b)) continue;
        // The two other edges at a, in table order, give the directions in
        // which the strip's width is laid.
        const float* far[2];
        int found = 0;
        for (int f = 0; f < 12 && found < 2; f++) {
            if (f == e) continue;
            if (BOX_EDGES[f][0] == ia)
                far[found++] = corner[BOX_EDGES[f][1]];
            else if (BOX_EDGES[f][1] == ia)
                far[found++] = corner[BOX_EDGES[f][0]];
        }
        float d1[3], d2[3];
        for (int k = 0; k < 3; k++) {
            d1[k] = far[0][k] - a[k];
            d2[k] = far[1][k] - a[k];
        }
        add_strip(box, a, b, d1, d2, width);
    }

    if (!ZIZobject_close(box, 0, 0)) return nullptr;
    float centre[3];
    std::memcpy(centre, box->pose.position, sizeof centre);
    ZIZobject_scale(box, BOX_SCALE, centre);
    ZIZobject_add(box);
    return box;
}

/* One strip of width w along the edge a-b, laid in the plane that bisects
 * the directions d1 and d2 of the two other edges at a, shortened at both
 * ends; a white two-sided quadrilateral. No strip when d1 and d2 both have
 * no length. */
static void add_strip(ZIZobject* box, const float a[3], const float b[3], const float d1in[3],
                      const float d2in[3], float width) {
    float d1[3], d2[3];
    std::memcpy(d1, d1in, sizeof d1);
    std::memcpy(d2, d2in, sizeof d2);
    const float l1 = length3(d1);
    const float l2 = length3(d2);
    if (l1 < ZIZ_TOLERANCE && l2 < ZIZ_TOLERANCE) return;
    if (l1 >= ZIZ_TOLERANCE) scale_to(d1, l2);

    float h[3], e[3], m[3], s[3];
    for (int k = 0; k < 3; k++) {
        h[k] = (d1[k] + d2[k]) / 2.0f;
        e[k] = b[k] - a[k];
    }
    ZIZvector_cross(h, e, m);
    if (length3(m) >= ZIZ_TOLERANCE) scale_to(m, width / 2.0f);
    std::memcpy(s, e, sizeof s);
    scale_to(s, width * BOX_END_SHORTENING);

    float p[4][3];
    for (int k = 0; k < 3; k++) {
        const float a2 = a[k] + s[k];
        const float b2 = b[k] - s[k];
        p[0][k] = a2 + m[k];
        p[1][k] = b2 + m[k];
        p[2][k] = b2 - m[k];
        p[3][k] = a2 - m[k];
    }
    ZIZpoly* poly = ZIZpoly_begin(box);
    for (const float* point : p) {
        ZIZvertex* v = ZIZvertex_new(point);
        (void)ZIZobject_addvertex(box, v);
        (void)ZIZpoly_addvertexptr(poly, v);
    }
    if (!ZIZpoly_close(poly)) {
        ZIZpoly_discard(poly);
        return;
    }
    ZIZpoly_setcolor12(poly, 0xFFF);
    ZIZpoly_setbothsides(poly, true);
}

static float length3(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/* Rescales v to the given length; a vector without length stays as it is. */
static void scale_to(float v[3], float length) {
    const float l = length3(v);
    if (l == 0.0f) return;
    for (int k = 0; k < 3; k++)
        v[k] *= length / l;
}

