/* render/cull.h: bounding-box culling of the static scenery.
 *
 * Each piece of static scenery (an object that is not on the object list)
 * is wrapped in a cull box, an axis-aligned bounding box with its bounding
 * sphere, kept on the universe's scenery list. When the scene is drawn each
 * box is tested against the view of the current eye, graded by the size of
 * its object: a sphere test for every box, a corner test for objects of 20
 * polygons or more, and a projected outline test for objects of 40 or more.
 *
 * The test reads the frame view state: eye, view rotation, tangents,
 * projection scales, convergence and display size; the near distance is
 * the current viewpoint's hither. Eye coordinates look along +z with +y
 * down the screen.
 */
#ifndef RENDER_CULL_H
#define RENDER_CULL_H

#include "ziz/records.h"

/* Cull results written into the object (ZIZobject::cullresult). */
#define ZIZ_CULL_PASSED 0
#define ZIZ_CULL_INSIDE 1 /* wholly inside by the sphere test */
#define ZIZ_CULL_CULLED 2

/* Polygon counts from which the corner test and the outline test run. */
#define ZIZ_CULL_CORNER_POLYS 20
#define ZIZ_CULL_OUTLINE_POLYS 40

/* Outcodes of a screen point. */
#define ZIZ_OUT_LEFT 1   /* X < 0 */
#define ZIZ_OUT_BOTTOM 2 /* Y >= H */
#define ZIZ_OUT_RIGHT 4  /* X >= W */
#define ZIZ_OUT_TOP 8    /* Y < 0 */

/* A new box (object null, bounds zero, visible 0) at the head of the
 * universe's list, whose count grows by one. The creator sets the object
 * and then calls _ZIZcullbox_compute. Never null; without a universe the
 * box is linked nowhere. */
ZIZcullbox* _ZIZcullbox_new();

/* Puts the box at the head of the universe's cull-box list. */
void _ZIZcullbox_link(ZIZcullbox* box);

/* Bounds, centre and radius from the object's vertex positions; all zero
 * for a box without an object or an object without vertices. */
void _ZIZcullbox_compute(ZIZcullbox* box);

/* True when the object may be seen; sets the object's cull result (2
 * culled, 1 wholly inside by the sphere test, 0 otherwise). False for a
 * box without an object. The universe's always-visible box passes. */
bool _ZIZcullbox_visible(ZIZcullbox* box);

/* Tests the box (its visible byte takes the result) and draws its object
 * when it passes. Null: nothing. */
void _ZIZcullbox_draw(ZIZcullbox* box);

/* _ZIZcullbox_draw for the box and every box after it on its list. */
void _ZIZcullbox_drawall(ZIZcullbox* first);

/* Frees the box's object (its display-list tables or lists first, then its
 * polygons, vertices and record) and the box; the caller unlinks it. */
void _ZIZcullbox_delete(ZIZcullbox* box);

/* The point where the segment from a (in front of the near plane) to b
 * (behind it) crosses the near plane, projected to the screen (pixels,
 * convergence included) into out. */
void _ZIZclip_project_segment(const float a[3], const float b[3], float out[2]);

/* The outcode (ZIZ_OUT_*) of a screen point under the display size of the
 * frame view state. */
int _ZIZclip_outcode(const float point[2]);

#endif
