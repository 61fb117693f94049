/* app/ui/kelabout.cpp: the About window and the windows no command opens. */
#include "ui/kelabout.h"

#include "ui/kelfuncs.h"
#include "documents/project.h"
#include "model/workspace.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstdio>

/* Ids of the About window's controls. */
enum { ABOUT_VERSION = 2, ABOUT_PICTURE = 5, ABOUT_OK = 9 };

// The count passed with these attribute strings is worked out from the array's size, so a line can
// be added or dropped here alone.
static const char* const ABOUT_PICTURE_LINES[] = {
    "#22",         "BACK_COLOR=WHITE",   "DEBUG=FALSE", "DESC=\"Toggle Button\"",
    "FILL_COLOR=LTGRAY", "FONTFAMILY=\"System\"", "FONTSIZE=12", "POS=\"AUTO\"",
    "SIZE=\"AUTO\"", "STATE=up",         "SCALED",
};

// Custom controls see each event before the switch does; afterwards the event goes on to
// xvt_tx_process_event, except when OK has destroyed the window.
long about_kelmora_eh(xvt_win win, xvt_event* ev) {
    xvt_cust_process_event(win, ev);
    switch (ev->type) {
    case XVT_E_CREATE: {
        dialog_place(tool_window_get(TW_ABOUT), win);
        // Top, left, bottom, right: the toggle is 140 high and 324 wide. It is made here in code,
        // so the registry lists its id 5 among the About window's extra controls.
        xvt_rect r{64, 16, 204, 340};
        xvt_cust_create(win, XVT_W_TOGGLE, ABOUT_PICTURE, &r, ABOUT_PICTURE_LINES,
                        (int)(sizeof ABOUT_PICTURE_LINES / sizeof *ABOUT_PICTURE_LINES));
        char text[64];
        // One decimal is kept, so a value of 3 reads "Version 3.0".
        std::snprintf(text, sizeof text, "Version %.1f", (double)PROJECT_VERSION);
        xvt_win_set_title(xvt_win_get_ctl(win, ABOUT_VERSION), text);
        break;
    }
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_ABOUT), win, ev);
        break;
    case XVT_E_CONTROL:
        if (ev->v.ctl.id == ABOUT_OK) {
            // Return at once, since win must not be passed on after its destruction.
            xvt_win_destroy(win);
            return 0;
        }
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

// This window has no descriptor in the registry, hence the null given to dialog_common_event.
long video_mode_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
        dialog_common_event(nullptr, win, ev);
        break;
    case XVT_E_CONTROL:
        // Ids 1 to 10 form one radio group; a control with id 11 would change nothing here.
        if (ev->v.ctl.id >= 1 && ev->v.ctl.id <= 10) check_radio_in_group(win, ev->v.ctl.id, 1, 10);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

long entity_name_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
        dialog_common_event(nullptr, win, ev);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

long debug_event_hook(xvt_win win, xvt_event* ev) {
    if (ev->type == XVT_E_MOUSE_MOVE)
        std::printf("where = %d,%d\n", ev->v.mouse.where.v, ev->v.mouse.where.h);
    // The window's data must be a handler or null, because it is called without any check of its
    // kind.
    xvt_handler next = (xvt_handler)xvt_win_get_data(win);
    return next != nullptr ? next(win, ev) : 0;
}
