/* core/objhit.h: the engine-internal side of the object intersection tests
 * (ZIZobject_intersect is in ziz/object.h): a polygon against an object's
 * bounding box, which the universe's collision query runs over the static
 * polygons and the polygons of nearby objects, and the table of box edges.
 *
 * Both tests work on the object's oriented bounding box: its eight world
 * corners, its half extents along its own axes, its radius and its centre
 * (the handle origin while a handle is set, else the position).
 */
#ifndef CORE_OBJHIT_H
#define CORE_OBJHIT_H

#include "ziz/records.h"

/* The 12 edges of a box as pairs of corner numbers (corner i takes the
 * maximum on x with bit 4, on y with bit 2, on z with bit 1). The order is
 * shared with the bounding-box object, which draws one bar per edge. */
extern const s16 ZIZ_BOX_EDGES[12][2];

/* 1 when polygon p (static, or of an object in its current world place)
 * reaches into object a's bounding box: a vertex inside the box, an edge of
 * p through a face of the box, or an edge of the box through p. 0 when p is
 * out of reach or separated by a face of the box. Neither argument may be
 * null. */
u8 _ZIZobject_polyintersect(ZIZobject* a, ZIZpoly* p);

#endif
