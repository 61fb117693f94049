/* xvt/xvtcursor.h: the pointer: the cursor shown over windows, and trapping
 * the pointer to one window.
 *
 * Provides:
 *   XVT_CURSOR_ARROW, XVT_CURSOR_WAIT
 *   xvt_win_set_cursor
 *   xvt_win_trap_pointer, xvt_win_release_pointer
 *   xvtcursor_trapped, xvtcursor_reset          (internal)
 *
 * Meanings kept for the callers:
 * - A cursor is XVT_CURSOR_ARROW, XVT_CURSOR_WAIT (busy) or the id of one of
 *   the program's cursor resources (1000 and above; where they are kept is
 *   told in xvtpict.h).
 * - Set on a window, the cursor shows over its client area (its controls
 *   keep their own); set on a control, over the control. Set on the task
 *   window or the screen, it shows over every window of the application
 *   until the arrow is set there again: that is the busy cursor of long
 *   operations.
 * - While the pointer is trapped to a window, every pointer event goes to
 *   that window's handler, wherever the pointer is, with co-ordinates in
 *   its client area (which may lie outside it, negative included). One
 *   window at a time; releasing ends it, and so does the window's end.
 */
#ifndef XVT_XVTCURSOR_H
#define XVT_XVTCURSOR_H

#include "xvt/xvttypes.h"

/* Standard cursors; cursor resources have ids from 1000. */
enum { XVT_CURSOR_ARROW = 0, XVT_CURSOR_WAIT = 1 };

/* Sets the cursor of win (see above). False, changing nothing, for a bad
 * handle or a cursor that is neither standard nor a cursor resource. */
bool xvt_win_set_cursor(xvt_win win, long cursor);

/* Traps the pointer to window win (a window, panel or dialog that is
 * shown), releasing any earlier trap. False for anything else. */
bool xvt_win_trap_pointer(xvt_win win);

/* Releases the trapped pointer; nothing when none is trapped. */
void xvt_win_release_pointer();

/* ---- internal to platform/xvt ---- */

/* The window the pointer is trapped to, or null. */
xvt_win xvtcursor_trapped();

/* Releases the trap and the application-wide cursor (tests, the
 * application's end). */
void xvtcursor_reset();

#endif
