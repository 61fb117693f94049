/* run/frame.h: the engine-internal side of the simulation frame (the public
 * operations ZIZuniverse_go, ZIZuniverse_go1, the stage order and the frame
 * rate are in ziz/universe.h): the pass state and the reset used by tests.
 * The scene walk the renderer runs for every window and eye is in
 * render/scene.h.
 */
#ifndef RUN_FRAME_H
#define RUN_FRAME_H

#include "ziz/records.h"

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
