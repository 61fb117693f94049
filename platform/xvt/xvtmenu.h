/* xvt/xvtmenu.h: menu bars from their definitions, their command events and
 * their check marks.
 *
 * Provides:
 *   xvt_menu_set_item_checked, xvt_menu_set_item_enabled   for the application
 *   xvt_menu_is_item_checked, xvt_menu_is_item_enabled, xvt_menu_get_item_title
 *   xvtmenu_build, xvtmenu_find_action                      (internal)
 *
 * Meanings kept for the callers: choosing an item sends the window a command
 * event with the item's id and changes nothing else; a check mark changes
 * only when the application sets it. Greyed items cannot be chosen. F1 over
 * a highlighted item sends the window a help event naming the item
 * (help.menu set, help.tag the item's id).
 */
#ifndef XVT_XVTMENU_H
#define XVT_XVTMENU_H

#include "xvt/xvttypes.h"

class QAction;
class QMenuBar;

/* Sets or clears the check mark of item item_id in win's menu bar. False
 * when win has no menu bar or no such item. */
bool xvt_menu_set_item_checked(xvt_win win, long item_id, bool checked);

/* Enables or greys item item_id of win's menu bar; false as above. */
bool xvt_menu_set_item_enabled(xvt_win win, long item_id, bool enabled);

/* Whether item item_id of win's menu bar carries its check mark, or can be
 * chosen; false when win has no menu bar or no such item. */
bool xvt_menu_is_item_checked(xvt_win win, long item_id);
bool xvt_menu_is_item_enabled(xvt_win win, long item_id);

/* The title of item item_id of win's menu bar as the menu shows it, the
 * access letter's "&" taken out, into buf of size bytes. False (buf left
 * as it was) when win has no menu bar or no such item, or the title does
 * not fit. */
bool xvt_menu_get_item_title(xvt_win win, long item_id, char* buf, int size);

/* ---- internal to platform/xvt ---- */

/* Builds menu bar definition menubar_id for window win: a menu bar without
 * a parent (the caller places it), whose items send their command events to
 * win. Null when the definition is missing or refused. */
QMenuBar* xvtmenu_build(xvt_win win, long menubar_id);

/* The action of item item_id in win's menu bar, or null (tests). */
QAction* xvtmenu_find_action(xvt_win win, long item_id);

#endif
