/* render/window.h: the engine-internal side of the 3D windows (the public
 * ZIZwindow_ operations are in ziz/window.h): membership and lookup helpers
 * shared with the window procedure.
 */
#ifndef RENDER_WINDOW_H
#define RENDER_WINDOW_H

#include "ziz/window.h"

/* Number of windows on the universe's list (0 without a universe); never
 * more than ZIZ_MAX_WINDOWS. */
int _ZIZwindow_count();

/* The window whose system window is hwnd; null when none (or null). */
ZIZwindow* _ZIZwindow_fromhandle(HWND hwnd);

/* Ignores its first three arguments and sets both words of the pair to 0. */
void _ZIZpair_zero(int a, int b, int c, s32 pair[2]);

#endif
