/* app/seam_mainwin.h
 * SEAM: stand-in for the main window and the menu commands. One behaviour:
 * the main window follows the tool-window protocol and shows nothing of its
 * own; the menu dispatcher runs Exit and opens the windows built so far
 * (About, Rename), shows help and the memory note, and ignores every
 * other id. The main-window and
 * menu-command modules replace it whole.
 */
#ifndef APP_SEAM_MAINWIN_H
#define APP_SEAM_MAINWIN_H

#include "xvt/xvttypes.h"

/* Menu item ids the stand-in knows. */
enum {
    M_FILE_EXIT = 1017,
    M_TOOLS_RENAME = 1048,
    M_HELP_HELP = 1026,
    M_HELP_MEMORY = 1036,
    M_HELP_ABOUT = 1043,
};

long main_win_eh(xvt_win win, xvt_event* ev);
void main_window_update();
void do_menu_command(xvt_win win, xvt_event* ev);

#endif
