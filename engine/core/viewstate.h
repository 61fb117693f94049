/* core/viewstate.h: the frame view state, the one process-wide record of the
 * view of the window and eye being drawn (record layout in ziz/records.h,
 * _ZIZframeview).
 *
 * Who writes what:
 *   - the display opening stores the display size and its halves
 *     (_ZIZview_setdisplay);
 *   - the current viewpoint loads the eye position and the view rotation
 *     (_ZIZview_setmatrix in core/viewpoint.h);
 *   - the end of every frame pass copies the current viewpoint's two view
 *     tangents (htan, vtan);
 *   - the renderer's projection step rewrites the tangents, near and far,
 *     projection type, scales, convergence, side planes and eyes for every
 *     window and eye;
 *   - the scene walk copies the viewpoint's projection scales.
 * Readers: the scene walk, the object view test, picking, display lists and
 * the cull boxes. Everything runs on the one thread, so no locking.
 */
#ifndef CORE_VIEWSTATE_H
#define CORE_VIEWSTATE_H

#include "ziz/records.h"

/* The one frame view state. Never null; valid for the whole process. The
 * record starts zeroed, with the view rotation the identity matrix and the
 * projection type 1. Callers read and write its fields directly. */
_ZIZframeview* _ZIZview_state();

/* Stores the display size (pixels) and its halves as floats. Called when the
 * display opens; the viewpoints compute their projection scales from the
 * halves (a half width of 0 means "no display yet"). */
void _ZIZview_setdisplay(int width, int height);

/* The universe's convergence-culling switch as the cull boxes read it: a
 * 16-bit copy of the universe's byte, kept here so the visibility test
 * needs no universe. */
s16 _ZIZview_convergencecull();
void _ZIZview_setconvergencecull(s16 on);

/* Puts the frame view state back to its start values (zeroed, identity view
 * rotation, projection 1, no display). For tests. */
void _ZIZview_reset();

#endif
