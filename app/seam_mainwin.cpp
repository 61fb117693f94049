/* app/seam_mainwin.cpp
 * SEAM: stand-in for the main window and menu commands; see seam_mainwin.h. */
#include "seam_mainwin.h"

#include "kelfuncs.h"
#include "kelmora.h"
#include "tools.h"
#include "ui/kelabout.h"
#include "ui/kelrename.h"

#include "xvt/xvt.h"

// Routes the main window's events and the menu picks that arrive among them. main_win_eh switches
// on the event type, hands commands to do_menu_command, and after the switch passes the event on
// to xvt_tx_process_event, whichever case ran. Closing the window and choosing Exit follow one
// rule: app_quit is called once app_can_close has agreed, and a refusal leaves the program
// running.
long main_win_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw_main, win);
        break;
    case XVT_E_DESTROY:
        help_assoc_forget(win);
        dialog_save_position(tw_main);
        break;
    case XVT_E_UPDATE:
        xvt_draw_clear(win, xvt_draw_get_back_color(win));
        break;
    case XVT_E_CLOSE:
        if (app_can_close()) app_quit();
        break;
    case XVT_E_CHAR:
        dialog_key_navigate(ev->v.chr.ch, tw_main);
        break;
    case XVT_E_COMMAND:
        do_menu_command(win, ev);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void main_window_update() {}

// The window argument is unused; the command's tag alone picks the action, and a tag without a
// case falls through quietly.
void do_menu_command(xvt_win, xvt_event* ev) {
    switch (ev->v.cmd.tag) {
    case M_FILE_EXIT:
        if (app_can_close()) app_quit();
        break;
    case M_TOOLS_RENAME:
        tool_window_open(tw_rename, rename_eh);
        break;
    case M_HELP_HELP:
        xvt_help_display_topic(help_file_get(), 32006);
        break;
    case M_HELP_MEMORY:
        app_message("Memory info\n\n");
        memory_info_report();
        break;
    case M_HELP_ABOUT:
        tool_window_open(tw_about, about_kelmora_eh);
        break;
    default:
        break;
    }
}
