/* core/pick.h: the engine-internal side of picking (ZIZwindow_pickpoly and
 * ZIZwindow_getray are in ziz/object.h). The helpers share one pick state:
 * the ray (world, or an object's geometry frame while that object is
 * tested), a saved world ray, the nearest hit distance, the near-plane
 * distance and the best polygon so far.
 */
#ifndef CORE_PICK_H
#define CORE_PICK_H

#include "ziz/records.h"
#include "ziz/windowrec.h"

/* The nearest polygon under a window point (pixels from the window's
 * top-left corner): the static scenery, then every visible object in the
 * scene. Null without a viewpoint, when no ray can be made, or when nothing
 * is hit. */
ZIZpoly* _ZIZpick_polygon(ZIZwindow* window, const float point[2]);

/* Makes the pick state's ray (and saved world ray) through the window
 * point and sets the near distance; false, with the state unchanged, for a
 * point in an above/below stereo window's gap, a window of no size or no
 * viewpoint. */
bool _ZIZpick_makeray(ZIZwindow* window, const float point[2]);

/* Tests the ray against the polygon: the polygon itself when it is hit at
 * or nearer than the best so far (and beyond the near distance), else the
 * best so far. The caller stores the result as the best polygon. */
ZIZpoly* _ZIZpick_testpoly(ZIZpoly* poly);

/* Ray := the saved world ray. */
void _ZIZpick_resetray();

/* Ray origin -= (x, y, z). */
void _ZIZpick_translateray(float x, float y, float z);

/* Ray origin and direction := m times each (m a row-major 3x3 matrix). */
void _ZIZpick_rotateray(const float m[9]);

#endif
