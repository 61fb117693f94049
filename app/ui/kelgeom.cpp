/* app/ui/kelgeom.cpp: the Object Geometry window. Its buttons act on the
 * selected Objects and picked polygons; those whose operations the program
 * does not carry yet are defined disabled and stay so. */
#include "ui/kelgeom.h"

#include "model/axis.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

enum {
    GEOM_PIVOT_SHOW = 13,
    GEOM_PIVOT_HIDE = 14,
};

long geom_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_GEOM), win);
        geom_dialog_update();
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_GEOM), win, ev);
        break;
    case XVT_E_CONTROL:
        switch (ev->v.ctl.id) {
        case GEOM_PIVOT_SHOW: axes_show(); break;
        case GEOM_PIVOT_HIDE: axes_hide(); break;
        default: break;
        }
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void geom_dialog_update() {
    tool_window* tw = tool_window_get(TW_GEOM);
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    int count = 0;
    for (entity_rec* e = selection_get_next(nullptr, KIND_OBJECT | KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_OBJECT | KIND_POLYGON))
        ++count;
    dialog_title_update(tw);
    dialog_enable_controls(count >= 1, tw);
}
