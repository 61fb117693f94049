/* render/overlay.h: the 2D overlay pass of a 3D window.
 *
 * After the scene of a window (or of each eye) is drawn, the window's 2D
 * callback may draw flat graphics over it in a space where the viewport
 * runs from (0, 0) at its lower-left to (1, 1) at its upper-right corner.
 * The public drawing operations (ziz/render.h) act only on the window whose
 * overlay pass is running; the text operations are in render/font.h.
 */
#ifndef RENDER_OVERLAY_H
#define RENDER_OVERLAY_H

#include "ziz/render.h"
#include "ziz/window.h"

/* The overlay pass of one window and eye, with the viewport already set:
 * the pre-draw callback, then (when there is a 2D callback) the overlay
 * space with lighting, depth test and face culling off around the
 * callback. Null: nothing. */
void _ZIZwindow_draw2d(ZIZwindow* window, int eye);

/* The window whose overlay pass runs; null outside every pass. */
ZIZwindow* _ZIZoverlay_current();

/* Forgets the current overlay window. For tests. */
void _ZIZoverlay_reset();

#endif
