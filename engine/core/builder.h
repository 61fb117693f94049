/* core/builder.h: the engine-internal side of the object builder (the public
 * ZIZobject_begin, ZIZobject_addvertex, ZIZobject_close and the ZIZpoly_
 * building operations are in ziz/object.h and ziz/poly.h).
 *
 * One build is open at a time in the whole engine:
 *
 *   idle  --ZIZobject_begin-->  building  --ZIZobject_close(built object)--> idle
 *                                   |
 *                                   +--_ZIZobject_abortbuild(built object)--> idle
 *                                      (also run by _ZIZobject_free)
 *
 * While building, the vertex table numbers the vertices added by
 * ZIZobject_addvertex from 0, and every vertex in the table is also on the
 * built object's vertex list at the same position.
 */
#ifndef CORE_BUILDER_H
#define CORE_BUILDER_H

#include "ziz/records.h"

/* Entries of the vertex table at the start of every build. Only a starting
 * size: the table doubles whenever it fills. */
#define ZIZ_BUILDER_CAPACITY 1000

/* Largest ring a polygon may have. The renderer and the model writers keep
 * polygon corners in fixed tables of this size. */
#define ZIZ_POLY_MAXVERTICES 256

/* For readers that number their vertices themselves: appends the vertex at
 * the end of the object's vertex list (no build needed; the vertex table is
 * untouched). Returns 1; 0 for a null argument. */
u8 _ZIZobject_appendvertex(ZIZobject* object, ZIZvertex* vertex);

/* The finishing routine: drops unused vertices, fits frame and box (in the
 * principal axes of the vertices when principal is set), marks the object
 * complete, resolves its texture names, tidies its polygons (concave ones
 * split, degenerate ones freed), gives smooth vertices their averaged
 * normals, keeps the reference vertices, sets the geometry and noted poses
 * to the pose and names an unnamed object "untitled". Returns 1 when the
 * object was made; 0 after a warning, the object then being freed (its
 * handle must not be used again). 0 for null. Not added to the scene. */
[[nodiscard]] u8 _ZIZobject_finish(ZIZobject* object, u8 principal);

/* Ends the build when object is the object being built (table freed,
 * capacity back to ZIZ_BUILDER_CAPACITY); any other object, or null, leaves
 * the build as it is. Also makes the builder forget any vertex of the object
 * it still points at. Called when an object is freed, so freeing an object
 * under construction never leaves the one build open. */
void _ZIZobject_abortbuild(ZIZobject* object);

/* The wire box of 12 strips of width w centred on the origin for the half
 * extents, scaled by 1.01 and added to the scene; null when a build is open
 * or the close fails. */
[[nodiscard]] ZIZobject* _ZIZobject_newboxframe(const float half[3], float width);

/* The object being built, or null while no build is open. */
ZIZobject* _ZIZbuilder_current();

/* Number of vertices in the vertex table of the open build; 0 while idle. */
s32 _ZIZbuilder_vertexcount();

/* Entries allocated in the vertex table (ZIZ_BUILDER_CAPACITY while idle). */
s32 _ZIZbuilder_capacity();

/* Puts the builder back to idle without freeing the object being built (the
 * test that opened it owns it). For tests. */
void _ZIZbuilder_reset();

#endif
