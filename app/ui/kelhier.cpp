/* app/ui/kelhier.cpp: the Hierarchy window shows the primary selected Object
 * and the other selected Objects, newest first, and links them. */
#include "ui/kelhier.h"

#include "model/hierarchy.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstdio>

// Turns button presses in the window into link changes on the selected Objects, and redraws the
// window from the current selection. The event handler passes attach and detach straight to the
// model, while the three buttons for the primary Object go through one helper that looks it up
// first. The refresh keeps no state of its own: it reads the selection afresh and rewrites the
// texts and the list each time.
enum {
    HIER_DETACH = 1,
    HIER_ATTACH = 2,
    HIER_PRIMARY_HEADING = 3,
    HIER_PRIMARY_NAME = 4,
    HIER_DETACH_PARENTS = 5,
    HIER_DETACH_CHILDREN = 6,
    HIER_SECONDARY_HEADING = 7,
    HIER_SECONDARIES = 8,
    HIER_REMOVE_LINKS = 9,
};

/* Runs one of the primary Object's buttons; nothing without one. */
static void on_primary(void (*op)(entity_rec*)) {
    // Looked up at the press, not taken from the name shown, so the button acts on the present
    // primary even if the window has not been refreshed since.
    entity_rec* primary = selection_get_primary(KIND_OBJECT);
    if (primary != nullptr) op(primary);
}

long hierarchy_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_HIERARCHY), win);
        // Follows dialog_place because the refresh returns at once unless the descriptor is open
        // and holds a window.
        hierarchy_dialog_update();
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_HIERARCHY), win, ev);
        break;
    case XVT_E_CONTROL:
        switch (ev->v.ctl.id) {
        case HIER_DETACH: hierarchy_detach_selected(); break;
        case HIER_ATTACH: hierarchy_attach_selected(); break;
        case HIER_DETACH_PARENTS: on_primary(hierarchy_detach_parents); break;
        case HIER_DETACH_CHILDREN: on_primary(hierarchy_detach_children); break;
        case HIER_REMOVE_LINKS: on_primary(hierarchy_remove_links); break;
        default: break;
        }
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void hierarchy_dialog_update() {
    tool_window* tw = tool_window_get(TW_HIERARCHY);
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    xvt_win win = tw->window;
    xvt_win list_box = xvt_win_get_ctl(win, HIER_SECONDARIES);
    // Emptied before the primary is checked, so no old rows remain when there is none and
    // refilling never doubles them.
    xvt_list_clear(list_box);
    entity_rec* primary = selection_get_primary(KIND_OBJECT);
    if (primary == nullptr) {
        xvt_win_set_title(xvt_win_get_ctl(win, HIER_PRIMARY_NAME), "No Primary Object");
        xvt_win_set_title(xvt_win_get_ctl(win, HIER_PRIMARY_HEADING), "");
        xvt_win_set_title(xvt_win_get_ctl(win, HIER_SECONDARY_HEADING), "");
        dialog_enable_controls(false, tw);
        return;
    }
    // The extra room takes the spaces around the name; snprintf cuts anything longer.
    char text[ENTITY_NAME_MAX + 4];
    std::snprintf(text, sizeof text, " %s ", primary->name);
    xvt_win_set_title(xvt_win_get_ctl(win, HIER_PRIMARY_NAME), text);
    xvt_win_set_title(xvt_win_get_ctl(win, HIER_PRIMARY_HEADING), "Primary");
    xvt_win_set_title(xvt_win_get_ctl(win, HIER_SECONDARY_HEADING), "Secondary ");
    // The selection walk starts at the primary; the rest are the secondaries.
    bool any = false;
    for (entity_rec* e = selection_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = selection_get_next(e, KIND_OBJECT)) {
        if (e == primary) continue;
        std::snprintf(text, sizeof text, " %s ", e->name);
        xvt_list_add(list_box, -1, text);
        any = true;
    }
    if (!any) xvt_list_add(list_box, -1, "None Selected");
    // Linking needs two Objects: with three selected the list has two rows and the controls are
    // on; with only the primary it reads "None Selected" and those marked follows_selection go
    // off.
    dialog_enable_controls(any, tw);
}
