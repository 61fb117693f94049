/* app/ui/kelrename.cpp: the Rename window renames the primary selected
 * entity of the named kinds. */
#include "ui/kelrename.h"

#include "model/entity.h"
#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "model/select.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstring>

// Gives the primary selected entity a new name. The handler passes OK to the apply step, which
// reads the field, checks the text and writes it to the entity; the refresh goes the other way,
// from entity to field. Neither remembers an entity: both look up the primary selection anew, so
// OK renames whatever is primary at that moment, and both do nothing unless the window is marked
// open.
enum { RENAME_LABEL = 1, RENAME_FIELD = 2, RENAME_OK = 3, RENAME_CANCEL = 4 };

void dialog_clear_name_field(xvt_win win) {
    xvt_win_set_title(xvt_win_get_ctl(win, RENAME_FIELD), " ");
}

long rename_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_RENAME), win);
        dialog_clear_name_field(win);
        xvt_win_set_focus(xvt_win_get_ctl(win, RENAME_FIELD));
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_RENAME), win, ev);
        break;
    case XVT_E_CONTROL:
        if (ev->v.ctl.id == RENAME_OK) {
            if (rename_dialog_apply()) {
                // Returns at once, since win is destroyed here and must not reach the event call
                // at the end. A refused name skips this, so the window stays open for another try.
                xvt_win_destroy(win);
                return 0;
            }
        } else if (ev->v.ctl.id == RENAME_CANCEL) {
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

void rename_dialog_update() {
    if (tool_window_get(TW_RENAME) == nullptr || !tool_window_get(TW_RENAME)->open) return;
    entity_rec* e = selection_get_primary(MASK_NAMED);
    if (e == nullptr) {
        dialog_enable_controls(false, tool_window_get(TW_RENAME));
    } else {
        dialog_enable_controls(true, tool_window_get(TW_RENAME));
        xvt_win_set_title(xvt_win_get_ctl(tool_window_get(TW_RENAME)->window, RENAME_FIELD), e->name);
        // A kind outside these four gives null, and the label then keeps the text it had.
        const char* label = e->kind == KIND_OBJECT   ? "Object Name"
                            : e->kind == KIND_LIGHT  ? "Light Name"
                            : e->kind == KIND_PATH   ? "Path Name"
                            : e->kind == KIND_SENSOR ? "Sensor Name"
                                                     : nullptr;
        if (label != nullptr) xvt_win_set_title(xvt_win_get_ctl(tool_window_get(TW_RENAME)->window, RENAME_LABEL), label);
    }
    dialog_title_update(tool_window_get(TW_RENAME));
}

bool rename_dialog_apply() {
    if (tool_window_get(TW_RENAME) == nullptr || !tool_window_get(TW_RENAME)->open) return false;
    // Room for more than a name holds: a longer one is refused, not cut.
    char name[129] = "";
    xvt_win_get_title(xvt_win_get_ctl(tool_window_get(TW_RENAME)->window, RENAME_FIELD), name, sizeof name);
    entity_rec* e = selection_get_primary(MASK_NAMED);
    // With nothing to rename, OK fails without a warning and the window stays.
    if (e == nullptr) return false;
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("The name '%s', is invalid. Please try again", name);
        return false;
    }
    if (!entity_name_is_unique(name, e->kind, e)) {
        xvt_dlg_warning("The name '%s', already exists. Please try again", name);
        return false;
    }
    // Reached only after both checks passed, so a refused name leaves the entity untouched.
    entity_set_name(e, name);
    entity_set_modified(e, 1, REFRESH_MAIN);
    return true;
}
