/* xvt/xvtwin.h: windows and panels made from their definitions, and the
 * operations on windows and controls alike.
 *
 * Provides:
 *   xvt_win_create_res, xvt_win_destroy
 *   xvt_win_set_title, xvt_win_get_title
 *   xvt_win_enable, xvt_win_show, xvt_win_raise, xvt_win_restore
 *   xvt_win_get_focus, xvt_win_get_focus_in, xvt_win_set_focus
 *   xvt_win_move, xvt_win_get_client_rect, xvt_win_get_outer_rect,
 *   xvt_win_trans_points
 *   xvt_win_set_data, xvt_win_get_data, xvt_win_get_parent, xvt_win_get_type,
 *   xvt_win_get_ctl
 *   xvtwin_build, xvtwin_send_create      (internal) shared with modal dialogs
 *   xvtwin_centre_on_main                 (internal) where dialogs and help open
 *
 * Meanings kept for the callers:
 * - Top windows are made "as children of the task window" but stand on their
 *   own on the screen; panels (definitions of kind child) lie inside the
 *   client area of the window that makes them.
 * - A window gets its create event with all its controls made and before it
 *   is first shown; it is shown when the create event returns, unless its
 *   definition says invisible or the handler hid it.
 * - Co-ordinates: a window's client rectangle is in its own co-ordinates
 *   (top-left 0, 0); its outer rectangle, and the rectangle handed to
 *   xvt_win_move, are in its parent's: the screen for top windows, the
 *   window's client area for panels and controls. The outer rectangle of a
 *   top window includes its frame and menu bar; xvt_win_move places the
 *   client area.
 * - The screen window's client rectangle is the screen's usable area.
 * - Every operation accepts a null or stale handle and then does nothing and
 *   answers false, null, 0 or XVT_W_NONE.
 */
#ifndef XVT_XVTWIN_H
#define XVT_XVTWIN_H

#include "xvt/xvtres.h"
#include "xvt/xvttypes.h"

#include <vector>

/* Makes window or panel res_id under parent (the task window for a top
 * window; the owning window for a panel) with handler eh and application
 * data, sends it the create event and shows it. Null when the definition is
 * missing or refused, is a dialog (see xvt_dlg_create_res), names a menu bar
 * that cannot be read, when a panel's parent is not a window, when eh is
 * null, or when the handler destroyed the window during its create event. */
xvt_win xvt_win_create_res(long res_id, xvt_win parent, xvt_handler eh, void* app_data);

/* Destroys a window, panel, dialog or control: the windows made under it
 * first, then its own destroy event (during which it and its controls still
 * answer every call), then its timers and the window itself. Nothing for the
 * task and screen windows (see xvt_app_destroy) or for a window already
 * being destroyed. */
void xvt_win_destroy(xvt_win win);

/* Sets the title of a window or the text of a control (at most
 * XVT_TITLE_MAX - 1 bytes are kept for windows that show no title). An edit
 * field keeps at most its length limit. */
bool xvt_win_set_title(xvt_win win, const char* title);

/* Copies the title or text into buf of size bytes, cut at a character
 * boundary to fit, and returns buf; null for a bad handle, a null buf or a
 * size below 1. */
char* xvt_win_get_title(xvt_win win, char* buf, int size);

/* Enables or disables a window (all its controls with it) or a control. */
bool xvt_win_enable(xvt_win win, bool enable);

/* Shows or hides a window or control. */
bool xvt_win_show(xvt_win win, bool show);

/* Brings a top window to the front, or a panel or control above its
 * siblings. */
bool xvt_win_raise(xvt_win win);

/* Brings a top window back from an icon (minimised) to its former size. */
bool xvt_win_restore(xvt_win win);

/* The control or window (its client area) that has the keyboard focus; null
 * when the focus is in no window of this layer. */
xvt_win xvt_win_get_focus();

/* The control or client area that holds the keyboard focus inside the top
 * window of win: the one that has it while that window is active, or gets
 * it back when the window is activated again. Unlike xvt_win_get_focus it
 * does not depend on which window the display has activated, which another
 * program can change at any moment. Null when nothing in it was focused. */
xvt_win xvt_win_get_focus_in(xvt_win win);

/* Gives the keyboard focus to a control or a window; the top window it lies
 * in becomes the active window. */
bool xvt_win_set_focus(xvt_win win);

/* Places and sizes win so that its client area (a control: the control)
 * covers r, in the parent's co-ordinates. False for a rectangle with right
 * before left or bottom above top. */
bool xvt_win_move(xvt_win win, const xvt_rect* r);

/* The client rectangle in the window's own co-ordinates; for the screen and
 * task windows the screen's usable area in screen co-ordinates. */
bool xvt_win_get_client_rect(xvt_win win, xvt_rect* r);

/* The outer rectangle in the parent's co-ordinates (see above); for the
 * screen and task windows the whole screen. */
bool xvt_win_get_outer_rect(xvt_win win, xvt_rect* r);

/* Translates n points from from's client co-ordinates to to's (either may be
 * the screen window). */
bool xvt_win_trans_points(xvt_win from, xvt_win to, xvt_point* pts, int n);

/* The application's data of a window or control; null until set. */
bool xvt_win_set_data(xvt_win win, void* data);
void* xvt_win_get_data(xvt_win win);

/* The parent given at creation (the task window for top windows, the window
 * for panels and controls); null for the task and screen windows. */
xvt_win xvt_win_get_parent(xvt_win win);

/* The kind of window or control (xvt_win_type); XVT_W_NONE for a bad handle. */
int xvt_win_get_type(xvt_win win);

/* The control of win with the given id, or null. */
xvt_win xvt_win_get_ctl(xvt_win win, long id);

/* ---- internal to platform/xvt ---- */

/* Makes the window described by def (entry 0 and its controls) under parent
 * with eh and data, without sending the create event: state BUILDING,
 * hidden. Null when it cannot be made. */
xvt_win xvtwin_build(const std::vector<xvt_res_entry>& def, xvt_win parent, xvt_handler eh,
                     void* data);

/* Sends a built window its create event and makes it live. False when the
 * handler destroyed it meanwhile. */
bool xvtwin_send_create(xvt_win win);

/* Places a top-level widget that the application gives no position (a modal
 * dialog, the help window) over the centre of the application's main window:
 * the oldest shown window of the task window that carries a menu bar; over
 * the centre of the screen while there is none. It is kept on the screen's
 * usable area. Call it before the widget is first shown. */
class QWidget;
void xvtwin_centre_on_main(QWidget* top);

#endif
