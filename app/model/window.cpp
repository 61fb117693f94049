/* app/model/window.cpp: Window_Ziz entities; see window.h. */
#include "model/window.h"

#include "model/objman.h"
#include "model/workspace.h"
#include "model/view.h"

#include "xvt/xvt.h"

/* The operations of 3D windows. */
static const entity_ops WINDOW_OPS = {
    .op_delete = window_del,
    .op_set_colour = window_set_bgcolour,
    .op_save = entity_save_with_project,
    .op_objman_add = window_objman_add,
    .op_get_colour = window_get_bgcolour,
};

// The link is made in both directions: the entity keeps the window, and the window's data points
// back to the entity. window_of needs both to agree, so an entity built without this function
// would resolve to no window.
entity_rec* window_new(ZIZwindow* window, const char* name, entity_rec* vpoint) {
    if (window == nullptr) {
        app_error_pair("window", __LINE__, "winziz has not been entered into the linked list\n");
        return nullptr;
    }
    entity_rec* e = entity_alloc(sizeof(window_entity), KIND_WINDOW_ZIZ, name, "window", __LINE__);
    if (e == nullptr) return nullptr;
    window_entity* w = (window_entity*)e;
    e->node = nullptr;
    w->window = window;
    e->engine = window;
    // The window carries its entity, so a window closed from its frame (and
    // freed by the engine) is never taken for a later one at its address.
    ZIZwindow_setdata(window, e);
    e->ops = &WINDOW_OPS;
    // A null viewpoint is accepted and only reported; window_objman_add then gives the window no
    // row.
    if (vpoint != nullptr) {
        w->viewpoint = vpoint;
    } else {
        app_message("Win %s viewpoint pointer is NULL\n\n", e->name);
        w->viewpoint = nullptr;
    }
    return e;
}

// Matches through window_of rather than the stored pointer, so an entity whose engine window has
// gone is passed over.
window_entity* window_entity_of(const ZIZwindow* window) {
    if (window == nullptr) return nullptr;
    for (entity_rec* e = entity_get_next(nullptr, KIND_WINDOW_ZIZ); e != nullptr;
         e = entity_get_next(e, KIND_WINDOW_ZIZ))
        if (window_of(e) == window) return (window_entity*)e;
    return nullptr;
}

ZIZwindow* window_of(const entity_rec* e) {
    if (e == nullptr || e->kind != KIND_WINDOW_ZIZ) return nullptr;
    ZIZwindow* w = ((const window_entity*)e)->window;
    // The order matters: the stored pointer may be stale, so its data is read only once the engine
    // confirms that the window exists.
    return ZIZwindow_exists(w) && ZIZwindow_getdata(w) == e ? w : nullptr;
}

void window_del(entity_rec* e) {
    if (e == nullptr) return;
    entity_delete_dependants(e);
    // The count still includes e, so a count of 1 means e is the last window.
    if (entity_count(KIND_WINDOW_ZIZ) < 2) {
        xvt_dlg_warning("Cannot delete the last window\n\n");
        return;
    }
    // window_of reads the record, so the engine window has to go before the record is freed.
    ZIZwindow_delete(window_of(e));
    entity_unlink_free(e);
}

void window_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->kind != KIND_WINDOW_ZIZ) return;
    // The window's viewpoint is looked up among the living ones: only a
    // listed viewpoint's row may be read.
    entity_rec* shown = ((window_entity*)e)->viewpoint;
    if (shown == nullptr || entity_list_get() == nullptr) return;
    // The pointer comparison comes before the read of kind, so a viewpoint record already freed is
    // never dereferenced.
    for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev)
        if (n->data == shown && shown->kind == KIND_VPOINT) {
            objman_add_under(shown, e);
            return;
        }
}

// The casts keep the low eight bits without clamping: 256 would become 0.
void window_set_bgcolour(entity_rec* e, int red, int green, int blue) {
    ZIZwindow_setbgrgb(window_of(e), (unsigned char)red, (unsigned char)green, (unsigned char)blue);
}

void window_get_bgcolour(entity_rec* e, int* red, int* green, int* blue) {
    unsigned char r = 0, g = 0, b = 0;
    ZIZwindow_getbgrgb(window_of(e), &r, &g, &b);
    *red = r;
    *green = g;
    *blue = b;
}

// Leaves dependants and the engine window alone; window_del and view_del deal with those before
// calling it.
void entity_unlink_free(entity_rec* e) {
    entity_free(e);
}

void window_place_default(ZIZwindow* window) {
    xvt_rect screen{0, 0, 0, 0};
    xvt_win_get_client_rect((xvt_win)xvt_app_get_attr(XVT_ATTR_SCREEN_WINDOW), &screen);
    // On a 1920 by 1080 screen this gives x = 192 and y = 270.
    int x = (int)((float)screen.right * 0.1f);
    int y = (int)((float)screen.bottom * 0.25f);
    ZIZwindow_setposition(window, x, y, 300, 300);
    ZIZwindow_seteyemode(window, 0);
    ZIZwindow_setbgcolor12(window, 0);
}
