/* core/objgeom.h: the engine-internal side of the object geometry operations
 * (the public ZIZobject_ stretch, scale, copy, edit bracket, recentre and
 * vertex access are in ziz/object.h): rewriting the stored geometry by a
 * motion, fitting the box and frame to the vertices (optionally along their
 * principal axes), and tidying the polygons of a freshly built or loaded
 * object.
 *
 * Notation of this module's comments: P, O the pose; Gp, Gq the geometry
 * pose; rot(v, q) ZIZquat_rotatevector; a (x) b ZIZquat_mult; q* the
 * conjugate. A stored vertex v stands in the world at P + rot(v - Gp, Gq* (x)
 * O) (see core/objmotion.h for the handle). "Baking" carries that
 * displacement into the stored vertices so that they become the world
 * coordinates of the current pose.
 */
#ifndef CORE_OBJGEOM_H
#define CORE_OBJGEOM_H

#include "ziz/records.h"

/* Applies the motion record (t, q) to the stored geometry about the point c:
 * every vertex (and convex-piece vertex while keep-convex-pieces is set)
 * turns by q (normalised) about c, then moves by t; polygon centroids and
 * normals follow and plane constants are recomputed. Reference vertices are
 * not changed. A turn whose x, y and z are all below 0.004 and a
 * translation below 0.004 on every axis are not applied; either applied
 * sets the moved bit. The noted pose becomes the pose first.
 * With moveobject set the object itself is first moved by (t, q) in world
 * axes (ZIZobject_move) and c is overwritten with its pivot (the caller's
 * point changes). object, motion and c must not be null. */
void _ZIZobject_transformgeometry(ZIZobject* object, const ZIZpose* motion, float c[3],
                                  u8 moveobject);

/* Carries the displacement from the geometry pose to the current pose into
 * the stored geometry (about the geometry position less any stored handle
 * offset), without moving the object as drawn. The geometry pose itself is
 * left for the caller to set. object must not be null. */
void _ZIZobject_bake(ZIZobject* object);

/* Fits the box corners, half extents, radius, position and pivot (both the
 * box's centre) and the orientation to the vertices: the identity, or with
 * principal set the orientation of the vertices' principal axes, the box
 * then fitted in those axes. The vertices and the geometry pose are not
 * changed: callers that finish an object set the geometry and noted poses
 * to the pose afterwards. Nothing happens for an object without vertices.
 * WARNING: with principal set and coordinates (or an inertia tensor) that
 * are not finite numbers the refit is refused with a warning and nothing
 * changes. object must not be null. */
void _ZIZobject_fitbounds(ZIZobject* object, u8 principal);

/* out = the orientation of the principal axes of the vertices about the
 * position P: own x along the direction of least moment (the longest
 * extent), y along the middle one, z completing a right-handed frame.
 * Returns false, with out the identity and a warning, when a coordinate or
 * the inertia tensor is not a finite number (the eigen-solver cannot
 * converge on such input). object must not be null. */
[[nodiscard]] bool _ZIZobject_principalaxes(ZIZobject* object, float out[4]);

/* The polygon pass after building or loading, over the polygons in list
 * order: collinear corners removed, concave polygons cut into convex
 * pieces, and polygons left with fewer than 3 distinct vertices unlinked,
 * freed and uncounted; the others get the object as owner. object must not
 * be null. */
void _ZIZobject_tidypolys(ZIZobject* object);

#endif
