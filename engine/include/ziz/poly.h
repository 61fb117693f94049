/* ziz/poly.h: polygons of objects and of the static scene.
 *
 * Every operation accepts a null polygon and then does nothing or returns the
 * neutral value in its comment. Stored normals and centroids are in the
 * owner's geometry frame; the getters below answer in the current world frame.
 * Colour setters and ZIZpoly_setbothsides do nothing while the owner has a
 * draw function; otherwise they call the owner's change hook first and clear
 * the view-unchanged flag. Texture operations are in ziz/texture.h.
 */
#ifndef ZIZ_POLY_H
#define ZIZ_POLY_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Queries and attributes.                                            */
/* ------------------------------------------------------------------ */

/* The polygon's id from its model file (0 by default); -1 for null. */
s16 ZIZpoly_getid(ZIZpoly* polygon);
/* Stores the id. */
void ZIZpoly_setid(ZIZpoly* polygon, s16 id);
/* out = unit normal in world orientation; 0,0,0 for null; nothing for a
 * null out. */
void ZIZpoly_getnormal(ZIZpoly* polygon, float out[3]);
/* out = centroid in world coordinates; 0,0,0 for null; nothing for a null
 * out. */
void ZIZpoly_getcenter(ZIZpoly* polygon, float out[3]);
/* The owner object; null for a static polygon and for null. */
ZIZobject* ZIZpoly_getobject(ZIZpoly* polygon);
/* The next polygon of its list; null at the end and for null. */
ZIZpoly* ZIZpoly_next(ZIZpoly* polygon);
/* The n-th vertex (from 0) in ring order, null out of range; makes the
 * owner the engine's current object so that ZIZvertex_getposition and
 * ZIZvertex_getnormal answer in world coordinates. */
ZIZvertex* ZIZpoly_getvertex(ZIZpoly* polygon, s16 n);
/* The number of vertices (ring nodes counted); -1 for null. */
s16 ZIZpoly_numvertices(ZIZpoly* polygon);
/* Recomputes centroid and radius; the vertex count. */
s16 ZIZpoly_computeextent(ZIZpoly* polygon);

/* Sets the colour from three bytes. */
void ZIZpoly_setrgb(ZIZpoly* polygon, u8 red, u8 green, u8 blue);
/* Sets the colour from 0xRRGGBB. */
void ZIZpoly_setcolor(ZIZpoly* polygon, u32 rgb);
/* Sets the colour from 12-bit 0xRGB (each nibble times 17). */
void ZIZpoly_setcolor12(ZIZpoly* polygon, s16 rgb12);
/* The colour as 12-bit 0xRGB (high nibble of each byte); -1 for null. */
s16 ZIZpoly_getcolor12(ZIZpoly* polygon);
/* The colour as 0xRRGGBB; 0 for null. */
u32 ZIZpoly_getcolor(ZIZpoly* polygon);
/* Copies the three colour bytes out; nothing written for null. */
void ZIZpoly_getrgb(ZIZpoly* polygon, u8* red, u8* green, u8* blue);
/* true makes the polygon two-sided; false makes it one-sided and drops a
 * fixed normal. */
void ZIZpoly_setbothsides(ZIZpoly* polygon, bool twosided);
/* Whether the polygon is two-sided; false for null. */
bool ZIZpoly_getbothsides(ZIZpoly* polygon);
/* Removes the polygon from its object and frees it; refuses the object's
 * last polygon with a warning. True when deleted. */
bool ZIZpoly_delete(ZIZpoly* polygon);
/* Replaces a polygon of an object by a fan of triangles. WARNING: the
 * polygon must not be null. */
void ZIZpoly_triangulate(ZIZpoly* polygon);

/* ------------------------------------------------------------------ */
/* Building polygons (with ZIZobject_begin .. ZIZobject_close).       */
/* ------------------------------------------------------------------ */

/* A new empty polygon for the owner, not yet linked; null for null. */
[[nodiscard]] ZIZpoly* ZIZpoly_begin(ZIZobject* owner);
/* Adds the vertex numbered by ZIZobject_addvertex as the next corner; 0 for
 * null, a bad number or no open build. */
u8 ZIZpoly_addvertex(ZIZpoly* polygon, s32 number);
/* Adds a vertex given directly as the next corner (no build needed); 0 for
 * null arguments. */
u8 ZIZpoly_addvertexptr(ZIZpoly* polygon, ZIZvertex* vertex);
/* Frees a polygon that was never accepted; its vertices stay. */
void ZIZpoly_discard(ZIZpoly* polygon);
/* Accepts 3 to 256 corners, computes the plane and links the polygon into
 * its owner; 0 when refused (the caller then discards it). */
[[nodiscard]] u8 ZIZpoly_close(ZIZpoly* polygon);

/* ------------------------------------------------------------------ */
/* Intersection in the world.                                         */
/* ------------------------------------------------------------------ */

/* True when the two polygons intersect. */
bool ZIZpoly_intersectpoly(ZIZpoly* a, ZIZpoly* b);
/* A new list of nodes {polygon, next} of at most n polygons of the object
 * that intersect the polygon, newest first; the caller frees the nodes. Null
 * for n below 1, null arguments, the polygon's own object, or a deleted or
 * removal-done object. */
[[nodiscard]] ZIZlistnode* ZIZpoly_intersectpolys(ZIZpoly* polygon, ZIZobject* object, s16 n);
/* True when some polygon of the object intersects the polygon. */
bool ZIZpoly_intersectobject(ZIZpoly* polygon, ZIZobject* object);
/* A new list of at most n static polygons that intersect the polygon; null
 * for n below 1 or a polygon not in an object. */
[[nodiscard]] ZIZlistnode* ZIZpoly_intersectstaticpolys(ZIZpoly* polygon, s16 n);
/* True when some static polygon intersects the polygon. */
bool ZIZpoly_intersectstatic(ZIZpoly* polygon);

#endif
