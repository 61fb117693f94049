/* app/ui/kelwin.cpp: the Create Window window; see kelwin.h. */
#include "ui/kelwin.h"

#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "model/select.h"
#include "ui/tools.h"
#include "model/view.h"
#include "model/window.h"

#include "xvt/xvt.h"

// Runs the form that makes a 3D window on a viewpoint. Create leads to window_dialog_create, which
// checks the name, finds a viewpoint, builds the engine window and registers it under that name.
// After a success window_dialog_init proposes a fresh name for the next window; after a failure
// the typed name stays, to be corrected.
long create_window_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_WINZIZ), win);
        window_dialog_init(win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_WINZIZ), win, ev);
        break;
    case XVT_E_CONTROL:
        if (ev->v.ctl.id == CW_CREATE) {
            if (window_dialog_create()) window_dialog_init(win);
        } else if (ev->v.ctl.id == CW_LEFT_EYE || ev->v.ctl.id == CW_RIGHT_EYE) {
            check_radio_in_group(win, ev->v.ctl.id, CW_LEFT_EYE, CW_RIGHT_EYE);
        }
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

// Starts from "window" and lets entity_name_make_unique alter the buffer in place, so the proposal
// does not clash with an existing window.
void window_dialog_init(xvt_win win) {
    char name[ENTITY_NAME_MAX] = "window";
    entity_name_make_unique(name, KIND_WINDOW_ZIZ);
    xvt_win_set_title(xvt_win_get_ctl(win, CW_NAME), name);
}

bool window_dialog_create() {
    if (tool_window_get(TW_WINZIZ) == nullptr || !tool_window_get(TW_WINZIZ)->open) return false;
    xvt_win dlg = tool_window_get(TW_WINZIZ)->window;
    char name[129] = "";
    xvt_win_get_title(xvt_win_get_ctl(dlg, CW_NAME), name, sizeof name);
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("This name is invalid. Please try again");
        return false;
    }
    if (!entity_name_is_unique(name, KIND_WINDOW_ZIZ, nullptr)) {
        xvt_dlg_warning("This name already exists. Please try again");
        return false;
    }
    // The viewpoint is found before the window is made, so a window never
    // stands without an entity.
    entity_rec* v = selection_get_next(nullptr, KIND_VPOINT);
    // A selected viewpoint wins; without one, the first that entity_get_next returns is used.
    if (v == nullptr) v = entity_get_next(nullptr, KIND_VPOINT);
    if (v == nullptr) {
        app_error_pair("window", __LINE__, "NO viewpoint - lost the plot\n\n");
        return false;
    }
    ZIZwindow* w = ZIZwindow_new(200, 200, 300, 300, 0);
    if (w != nullptr) {
        window_place_default(w);
        // Only the right eye needs a call; otherwise the window keeps the eye mode it was made
        // with.
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, CW_RIGHT_EYE))) ZIZwindow_seteyemode(w, 1);
        ZIZwindow_setviewpoint(w, view_viewpoint(v));
    }
    // Also reached with a null w; a null result counts as failure, and the tool windows are not
    // marked changed.
    if (window_new(w, name, v) == nullptr) return false;
    tool_windows_set_changed(1);
    return true;
}
