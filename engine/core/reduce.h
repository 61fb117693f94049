/* core/reduce.h: the engine-internal steps of level-of-detail reduction (the
 * public ZIZobject_reduce is in ziz/object.h). They run on the reduced copy,
 * in this order, in the object's own axes.
 */
#ifndef CORE_REDUCE_H
#define CORE_REDUCE_H

#include "ziz/records.h"

/* Draws together vertices that would fall within about one pixel of each
 * other seen from the distance through the current viewpoint: each cluster
 * of them moves to its centroid. Fills in the viewpoint's horizontal scale
 * when it is still 0. Nothing for a null object, without a current viewpoint
 * or while no scale can be had (no display, view-angle tangent 0). */
void _ZIZreduce_cluster(ZIZobject* object, float distance);

/* Takes every vertex that coincides (within 0.004 on each axis) with an
 * earlier one out of the vertex list; it is marked merged and its next field
 * names the vertex that replaces it, until _ZIZreduce_rebuild frees it.
 * Nothing for null. */
void _ZIZreduce_mergevertices(ZIZobject* object);

/* Repairs the polygons after the two steps above: references to merged
 * vertices follow their replacements (the merged vertices are then freed),
 * repeated corners go, collapsed polygons are freed, polygons no longer
 * planar become fans of two-sided triangles, concave ones are cut into
 * convex pieces, and polygons that duplicate others are removed. The
 * polygon count follows. Nothing for null. */
void _ZIZreduce_rebuild(ZIZobject* object);

/* Frees merged vertices still waiting for a rebuild. For tests. */
void _ZIZreduce_reset();

#endif
