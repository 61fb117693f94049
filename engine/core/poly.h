/* core/poly.h: the engine-internal side of polygons (the public ZIZpoly_
 * operations are in ziz/poly.h): making and freeing polygon records, plane,
 * extent and convexity computation, copying a polygon list for a copied
 * object, the plane comparator for sorting, ring helpers, the portal lookup,
 * the raw 12-bit colour store, and the engine's "current object".
 *
 * The current object is one engine-wide reference to an object: set by
 * ZIZpoly_getvertex to the polygon's owner, cleared by ZIZvertex_new. While
 * it is set, the vertex getters answer in that object's current world frame.
 * It does not keep the object alive: whoever frees an object must call
 * _ZIZpoly_forgetobject first, so that the reference never dangles.
 */
#ifndef CORE_POLY_H
#define CORE_POLY_H

#include <type_traits>

#include "ziz/records.h"

/* ---- The current object ------------------------------------------------- */

/* Clears the current object when it is this object; any other object, or
 * null, leaves it as it is. Object freeing calls it before the record goes,
 * so a vertex query after the free answers in the stored frame instead of
 * reading freed memory. */
void _ZIZpoly_forgetobject(const ZIZobject* object);

/* The current object, or null. */
ZIZobject* _ZIZpoly_currentobject();

/* Makes object (null allowed) the current object. */
void _ZIZpoly_setcurrentobject(ZIZobject* object);

/* Puts the polygon module's state (the current object) back to its start
 * value. For tests. */
void _ZIZpoly_reset();

/* ---- Records ------------------------------------------------------------ */

/* A new polygon for owner (null allowed): flags ZIZ_POLY_INOBJECT, id 0,
 * flag byte and colour 0xFF, no texture, empty ring, vertex count 0, vertex
 * data 0, next null. Linked nowhere. Never null (allocation failure is
 * fatal). */
ZIZpoly* _ZIZpoly_alloc(ZIZobject* owner);

/* Deletes the texture record, frees the ring nodes and the record. Unlinks
 * nothing; the vertices stay. Null is ignored. */
void _ZIZpoly_free(ZIZpoly* poly);

/* Frees every node of a ring of vertex references (never the vertices).
 * Null is ignored. */
void _ZIZvertexref_freelist(ZIZlistnode* ring);

/* ---- Plane, extent and convexity ---------------------------------------- */

/* Recomputes centroid, radius, normal, the convex bit, the reference copies
 * and the plane constant. Returns true when the polygon is planar: every
 * vertex within 0.004 of the plane (only tested for more than 3 vertices and
 * without ZIZ_POLY_FIXEDNORMAL, which also keeps the stored normal and skips
 * the convexity test). The values stay stored either way. A null polygon or
 * an empty ring changes nothing and gives false. */
bool _ZIZpoly_computeplane(ZIZpoly* poly);

/* Stores the centroid (mean of the ring's positions) and the bounding radius
 * about it; size (3 floats, may be null) receives maximum minus minimum per
 * axis. Returns the number of ring nodes; 0 for a null polygon or an empty
 * ring, which change nothing. */
s16 _ZIZpoly_computeextent(ZIZpoly* poly, float size[3]);

/* Sets or clears the convex bit by testing every corner against the stored
 * normal (a triangle is always convex). Returns the result; false for null. */
bool _ZIZpoly_testconvex(ZIZpoly* poly);

/* ---- Copies and sorting ------------------------------------------------- */

/* Copies the polygon first (only it when single, else it and every polygon
 * after it through next) for newowner, chained in the same order; returns
 * the first copy (null for a null first). Each copy's ring references the
 * vertex standing at the same place in newverts as the source's vertex
 * stands in oldverts; with no oldverts the copy references the same
 * vertices. Textures are copied only when copytextures is set. */
ZIZpoly* _ZIZpoly_copylist(ZIZpoly* first, ZIZvertex* oldverts, ZIZvertex* newverts,
                           ZIZobject* newowner, bool single, bool copytextures);

/* Sort item of _ZIZpoly_cmpplane: a polygon and its plane constant. */
struct _ZIZpolyplane {
    ZIZpoly* poly;
    float plane;
};
static_assert(std::is_trivial_v<_ZIZpolyplane>);
static_assert(sizeof(_ZIZpolyplane) % 4 == 0 && sizeof(_ZIZpolyplane) <= 40,
              "the engine's quicksort swaps whole words of at most 40 bytes");

/* Comparator for _ZIZquicksort over _ZIZpolyplane items: (b's constant - a's
 * constant) truncated toward zero. So the order is descending by constant,
 * and constants less than 1 apart compare equal. */
int _ZIZpoly_cmpplane(const void* a, const void* b);

/* ---- Colours and portals ------------------------------------------------ */

/* Stores a 12-bit 0xRGB colour (each nibble times 17; bits above the low 12
 * ignored) and nothing else: no draw-function test, no change hook, no view
 * flag. For object-wide setters that do those once themselves. Null is
 * ignored. */
void _ZIZpoly_setcolor12_raw(ZIZpoly* poly, s16 rgb12);

/* The portal on the universe's portal list whose doorway is poly; null when
 * none, for a null polygon and when there is no universe. */
ZIZportal* _ZIZportal_find(const ZIZpoly* poly);

/* ---- World frame -------------------------------------------------------- */

/* The displacement that takes an object's stored (geometry-frame) points to
 * its current world place, exactly as the object is drawn: a stored point p
 * lands at base + rot(p - origin, rotation), a stored direction d at
 * rot(d, rotation), rotation being the turn from the geometry orientation to
 * the current one. Without a handle base is the position and origin the
 * geometry position; with a handle base is the handle origin and origin the
 * geometry position less the stored handle offset. Returns false, and
 * leaves the outputs alone, when the object has no handle and its current
 * pose equals its geometry pose in all seven values: the stored values are
 * then the answer. With a handle set the transform is always given, since
 * equal poses do not make it the identity then. object must not be null. */
bool _ZIZpoly_ownerframe(const ZIZobject* object, float base[3], float origin[3],
                         float rotation[4]);

#endif
