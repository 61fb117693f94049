/* xvt/xvtcust.h: the custom-control kit: picture toggle buttons, toolbars
 * and status bars, each made from a property list of KEY=value lines.
 *
 * Provides:
 *   XVT_TOGGLE_UP, XVT_TOGGLE_DOWN, XVT_TOGGLE_DISABLED, XVT_STATBAR_TEXT_MAX
 *   xvt_cust_set_design_metrics
 *   xvt_cust_create, xvt_cust_process_event
 *   xvt_toggle_set_state, xvt_toggle_get_state, xvt_toggle_set_picture
 *   xvt_toolbar_set_state, xvt_toolbar_get_state, xvt_toolbar_set_picture,
 *   xvt_toolbar_set_tip
 *   xvt_statbar_set_text
 *   xvtcust_last_error, xvtcust_statbar_text, xvtcust_toolbar_button,
 *   xvtcust_show_toolbar, xvtcust_forget, xvtcust_reset        (internal)
 *
 * Meanings kept for the callers:
 * - A kit control is a control of its window like any other: it has its id
 *   (xvt_win_get_ctl finds it), can be moved, shown, hidden, enabled and
 *   destroyed with the window operations, and reports to the window's
 *   handler with control events: a toggle button's event carries its new
 *   state (ci.v.cust.state), a toolbar's the id of the button clicked and
 *   that button's new state (ci.v.cust.button, .state).
 * - A window whose handler hands every event to xvt_cust_process_event
 *   first keeps its AUTOSIZED status bars across its bottom and its
 *   AUTOSIZE toolbars across its width.
 * - Picture buttons have three states: up 0, down 2, disabled 4. A toggle
 *   button flips between up and down at each click; a push button (STATE=
 *   PUSH, and every PICBUTN of a toolbar) stays up. States and pictures set
 *   by the program send no event.
 *
 * THE PROPERTY LINES (their syntax: xvtprops.h). A key that is not listed
 * for the control, or a value of the wrong shape, refuses the control.
 *
 * Picture toggle button (XVT_W_TOGGLE):
 *   "#n"                  line 1: the picture (picture resource n, see
 *                         xvtpict.h); a missing picture leaves the face empty
 *   STATE=up|down|PUSH    toggles, starting up or down; or a push button
 *                         (any case; up when absent)
 *   SCALED                the picture fills the face, keeping its
 *                         proportions; without it the picture stands at its
 *                         own size in the middle and the button grows to
 *                         hold it, its top-left corner kept
 *   FILL_COLOR=colour     the face around the picture (LTGRAY)
 *   BACK_COLOR=colour     behind the picture (LTGRAY)
 *   DESC="text"           the tip shown while the pointer rests on it
 *   SIZE="AUTO"|"WxH"     AUTO, or the least width and height
 *   POS="AUTO"            the button stands at the rectangle given
 *   FONTFAMILY="name", FONTSIZE=n, DEBUG=TRUE|FALSE   accepted; no effect
 *                         (the button shows no text)
 *
 * Toolbar (XVT_W_TOOLBAR):
 *   line 1                the title (the toolbar's name; not shown)
 *   PICBUTN=id,n,"desc"   a push button with picture n and tip desc
 *   TOGLBUTN=id,n,"desc"  a toggle button, starting up
 *   SEPARATOR             a gap with a groove (the design metrics' gap)
 *   LEFT_START=n          pixels before the first button (0)
 *   LEFT_OFFSET=n         pixels between neighbouring buttons (0)
 *   TOP_OFFSET=n          pixels above and below the buttons (2)
 *   FILL_COLOR=colour     the bar and the button faces (LTGRAY)
 *   PLAIN=TRUE|FALSE      TRUE: flat buttons, bevelled only while down
 *   AUTOSIZE              as wide as its window
 *   HORIZONTAL=TRUE, VERTICAL=FALSE   only horizontal toolbars are made
 *   TASK_WIN=FALSE        it belongs to its own window (TRUE is refused)
 *   TEXT_COLOR=colour, DEBUG=TRUE|FALSE, comment lines   accepted; no effect
 *   Buttons are the design metrics' picture size plus a bevel of 3 on each
 *   side; ids are unique within the toolbar. On a top window or dialog the
 *   toolbar is a strip across the frame between the menu bar and the client
 *   area, and the frame grows by its height so that the client area keeps
 *   its size (also when the toolbar is hidden or shown again); only its
 *   height comes from the rectangle (at least the buttons' height), and a
 *   window has at most one such toolbar. On a panel it lies in the client
 *   area at its rectangle, as wide as its buttons need at least.
 *
 * Status bar (XVT_W_STATBAR):
 *   line 1                the title (not shown; may be empty)
 *   DEFAULT_TEXT="text"   shown while the program's text is empty ("")
 *   LEFT_OFFSET=n         pixels before the first field (4)
 *   FIELD_OFFSET=n        pixels between fields (8)
 *   FILL_COLOR=colour     the bar (LTGRAY); TEXT_COLOR=colour the text (BLACK)
 *   FONTSIZE=n            points (the application's size when absent)
 *   PLAIN=TRUE|FALSE      TRUE: fields without a sunken frame
 *   AUTOSIZED             across the bottom of its window at its own height,
 *                         raised above the other controls, when made and on
 *                         every size event given to xvt_cust_process_event
 *   TASK_WIN=FALSE        as for toolbars; DEBUG accepted, no effect
 *   The text is cut to XVT_STATBAR_TEXT_MAX characters; tabs divide it into
 *   fields, each as wide as its text, the last reaching the right end.
 *
 * Colours: BLACK WHITE RED GREEN BLUE CYAN MAGENTA YELLOW GRAY LTGRAY DKGRAY.
 */
#ifndef XVT_XVTCUST_H
#define XVT_XVTCUST_H

#include "xvt/xvttypes.h"

#include <string>

/* Picture button states. */
enum { XVT_TOGGLE_UP = 0, XVT_TOGGLE_DOWN = 2, XVT_TOGGLE_DISABLED = 4 };

/* Most characters a status bar shows. */
#define XVT_STATBAR_TEXT_MAX 100

/* Sets the design metrics of toolbars made afterwards: the size of their
 * pictures (16 to start with) and the width of a separator (8). Values
 * below 1 or above 64 are ignored. */
void xvt_cust_set_design_metrics(int picture, int separator);

/* Makes kit control type (XVT_W_TOGGLE, XVT_W_TOOLBAR or XVT_W_STATBAR)
 * with id inside window parent at r (client co-ordinates), configured by
 * count property lines, and shows it. Null, with the reason in
 * xvtcust_last_error, for a parent that is not a window, panel or dialog,
 * an id outside 0..32767 or already used by a control of parent, a null or
 * inverted rectangle, or lines the control refuses. */
xvt_win xvt_cust_create(xvt_win parent, int type, long id, const xvt_rect* r,
                        const char* const* lines, int count);

/* The kit's part of every event of window win (see above). Answers whether
 * the kit used the event up: always false, so the handler goes on. */
bool xvt_cust_process_event(xvt_win win, xvt_event* ev);

/* Sets a toggle button's state; false for another control or state (2 only
 * for buttons that toggle). */
bool xvt_toggle_set_state(xvt_win ctl, int state);

/* A toggle button's state; -1 for anything else. */
int xvt_toggle_get_state(xvt_win ctl);

/* Shows picture "#n" on a toggle button; false for another control or a
 * text of another shape. */
bool xvt_toggle_set_picture(xvt_win ctl, const char* picture);

/* The same for button id of a toolbar. */
bool xvt_toolbar_set_state(xvt_win ctl, long button, int state);
int xvt_toolbar_get_state(xvt_win ctl, long button);
bool xvt_toolbar_set_picture(xvt_win ctl, long button, const char* picture);
/* Makes tip the text shown while the pointer rests on button id of a
 * toolbar (in place of the description it was made with); false for
 * another control, an unknown button or a null tip. */
bool xvt_toolbar_set_tip(xvt_win ctl, long button, const char* tip);

/* Sets a status bar's text (null counts as ""); false for another control. */
bool xvt_statbar_set_text(xvt_win ctl, const char* text);

/* ---- internal to platform/xvt ---- */

class QWidget;

/* Why the last xvt_cust_create failed ("" after a success). */
const char* xvtcust_last_error();

/* The text a status bar shows now (its fields joined by tabs); "" for
 * another control. */
std::string xvtcust_statbar_text(xvt_win ctl);

/* The widget of button id of a toolbar, or null (tests). */
QWidget* xvtcust_toolbar_button(xvt_win ctl, long button);

/* Shows or hides a toolbar, keeping its window's client area (xvt_win_show
 * of a toolbar comes here). */
bool xvtcust_show_toolbar(xvt_win ctl, bool show);

/* A kit control is being destroyed: its window stops counting on it. */
void xvtcust_forget(xvt_win ctl);

/* Back to the first design metrics; forgets the last error (tests). */
void xvtcust_reset();

#endif
