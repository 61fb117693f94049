/* core/frame.h: the engine-internal side of the simulation frame (the public
 * operations ZIZuniverse_go, ZIZuniverse_go1, the stage order and the frame
 * rate are in ziz/universe.h): the scene walk the renderer runs for every
 * window and eye, and the reset used by tests.
 */
#ifndef CORE_FRAME_H
#define CORE_FRAME_H

#include "ziz/records.h"

/* Walks the scene for the window and eye being drawn, after the renderer has
 * set the projection: the current viewpoint's projection scales into the
 * frame view state, the static scenery, then every object that is in the
 * scene, visible and in view, each with its own object matrix. Nothing
 * without a universe or a current viewpoint. */
void _ZIZuniverse_drawscene();

/* 1 while a pass of ZIZuniverse_go1 is running (the one-pass guard). */
u8 _ZIZuniverse_inpass();

/* 1 while the renderer's static hook was last told that nothing changes;
 * 0 at start and after a pass that changed something. */
u8 _ZIZuniverse_staticstate();

/* Puts the frame's process-wide state back to its start values: one-pass
 * guard clear, first-run flag set, static state 0, the frame-rate ring all
 * zero with its index at 0. For tests. */
void _ZIZuniverse_resetframe();

#endif
