/* xvt/xvtctl.h: the controls of windows: push buttons, check boxes, radio
 * buttons, edit fields, static texts, group boxes, list boxes and scroll bars.
 *
 * Provides:
 *   xvt_ctl_get_id
 *   xvt_ctl_set_checked, xvt_ctl_is_checked, xvt_ctl_check_radio_button
 *   xvt_sbar_set_range, xvt_sbar_get_range, xvt_sbar_set_pos, xvt_sbar_get_pos,
 *   xvt_sbar_set_proportion, xvt_sbar_get_proportion
 *   xvt_list_add, xvt_list_clear, xvt_list_count, xvt_list_get_elt,
 *   xvt_list_get_sel_index
 *   xvtctl_create                                  (internal)
 *
 * Meanings kept for the callers: controls are passive. A click is reported
 * to the window's handler as a control event and changes nothing by itself:
 * a check box or radio button is checked, and a scroll bar moves, only when
 * the application sets it. Scroll-bar events report the action (line, page,
 * thumb dragged, thumb released) with a position and leave the bar where it
 * was. Edit fields report typing and focus changes; list boxes report the
 * row chosen. Texts and states set by the application send no event.
 * Scroll bars accept negative ranges; a new scroll bar has range 0..100,
 * position 0 and proportion 10.
 */
#ifndef XVT_XVTCTL_H
#define XVT_XVTCTL_H

#include "xvt/xvtres.h"
#include "xvt/xvttypes.h"

/* The control's id within its window, -1 when ctl is not a control. */
long xvt_ctl_get_id(xvt_win ctl);

/* Checks or unchecks a check box or radio button; false for other controls. */
bool xvt_ctl_set_checked(xvt_win ctl, bool checked);

/* Whether a check box or radio button is checked; false for anything else. */
bool xvt_ctl_is_checked(xvt_win ctl);

/* Checks radio button ctl and unchecks every other radio button of group
 * (count handles, which may include ctl; null entries are skipped). False
 * when ctl is not a radio button. */
bool xvt_ctl_check_radio_button(xvt_win ctl, const xvt_win* group, int count);

/* Which scroll bar an operation means: the only kind here is a scroll-bar
 * control (windows have no scroll bars of their own). */
enum xvt_sbar_kind { XVT_SBAR_CONTROL = 0 };

/* Range of a scroll bar (min <= max, negative values allowed); the position
 * is kept within it. False for min > max, other kinds or non-bars. */
bool xvt_sbar_set_range(xvt_win ctl, int kind, int min, int max);
bool xvt_sbar_get_range(xvt_win ctl, int kind, int* min, int* max);

/* Position of the thumb, kept within the range. */
bool xvt_sbar_set_pos(xvt_win ctl, int kind, int pos);
/* The position; 0 for a bad handle. */
int xvt_sbar_get_pos(xvt_win ctl, int kind);

/* Proportion: the part of the range the thumb stands for (>= 0), also the
 * amount of a page step. */
bool xvt_sbar_set_proportion(xvt_win ctl, int kind, int proportion);
/* The proportion; 0 for a bad handle. */
int xvt_sbar_get_proportion(xvt_win ctl, int kind);

/* Inserts a row before row index of a list box; -1 (or an index past the
 * end) appends. */
bool xvt_list_add(xvt_win ctl, int index, const char* text);

/* Removes every row. */
bool xvt_list_clear(xvt_win ctl);

/* Number of rows; -1 when ctl is not a list box. */
int xvt_list_count(xvt_win ctl);

/* Copies row index into buf of size bytes (cut at a character boundary) and
 * returns buf; null for a bad handle, row or buffer. */
char* xvt_list_get_elt(xvt_win ctl, int index, char* buf, int size);

/* The selected row, -1 for none or a bad handle. */
int xvt_list_get_sel_index(xvt_win ctl);

/* ---- internal to platform/xvt ---- */

/* Makes the control of entry e inside window win (a window being built or
 * live); null when e's kind is not a control. */
xvt_win xvtctl_create(xvt_win win, const xvt_res_entry* e);

#endif
