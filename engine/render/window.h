/* render/window.h: the engine-internal side of the 3D windows (the public
 * ZIZwindow_ operations are in ziz/window.h): membership and lookup helpers
 * shared with the window procedure, and the universe the window modules
 * work in.
 */
#ifndef RENDER_WINDOW_H
#define RENDER_WINDOW_H

#include "ziz/window.h"

/* The universe whose window list the window modules walk; null when there
 * is none.
 * SEAM: the universe module cannot make a universe yet while its display
 * opening is a seam of its own; until the base window opens through it,
 * tests hand a universe record to _ZIZwindow_setseamuniverse. The real
 * universe always wins when it exists. */
ZIZuniverse* _ZIZwindow_universe();

/* SEAM: installs (or, with null, removes) the stand-in universe described
 * above. For tests only. */
void _ZIZwindow_setseamuniverse(ZIZuniverse* universe);

/* Stops the frame loop of the universe above (ZIZuniverse_stop). */
void _ZIZwindow_stopuniverse();

/* Number of windows on the universe's list (0 without a universe); never
 * more than ZIZ_MAX_WINDOWS. */
int _ZIZwindow_count();

/* The window whose system window is hwnd; null when none (or null). */
ZIZwindow* _ZIZwindow_fromhandle(HWND hwnd);

/* Ignores its first three arguments and sets both words of the pair to 0. */
void _ZIZpair_zero(int a, int b, int c, s32 pair[2]);

#endif
