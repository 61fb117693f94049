/* app/ui/kelrender.cpp: the Render window; see kelrender.h. The window
 * keeps nothing of its own: its texts are read back from the world at each
 * refresh. */
#include "ui/kelrender.h"

#include "model/entity.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

namespace {

const u32 RENDER_MASK = KIND_OBJECT | KIND_ENVIRONMENT;

tool_window* descriptor() {
    return tool_window_get(TW_RENDER);
}

xvt_win ctl(long id) { return tool_window_ctl(TW_RENDER, id); }

/* The primary selection when it is an Object, else null. */
entity_rec* primary_object() {
    entity_rec* e = selection_get_primary(RENDER_MASK);
    return e != nullptr && e->kind == KIND_OBJECT ? e : nullptr;
}

/* An object's style, with "as the universe" read as the universe's mode. */
u8 effective_style(entity_rec* object, u8 universe) {
    const u8 style = ZIZobject_getrenderstyle(object->node);
    return (style & RENDER_AS_UNIVERSE) != 0 ? universe : style;
}

/* What a button makes of the value it acts on. */
u8 pressed(long id, u8 m) {
    switch (id) {
    case RENDER_GOURAUD: return (u8)(m ^ RENDER_SMOOTH_BIT);
    case RENDER_TEXTURES: return (u8)(m ^ RENDER_TEXTURE_BITS);
    // Leaving wireframe gives plain flat shading: the whole value goes.
    case RENDER_WIREFRAME: return (m & RENDER_WIREFRAME_BIT) != 0 ? 0 : RENDER_WIREFRAME_BIT;
    case RENDER_BEST: return RENDER_BEST_BITS;
    default: return m;
    }
}

}  // namespace

u8 render_shown_mode() {
    const u8 universe = ZIZuniverse_getrendering();
    entity_rec* object = primary_object();
    return object != nullptr ? effective_style(object, universe) : universe;
}

void render_dialog_update() {
    tool_window* tw = descriptor();
    if (tw == nullptr || !tw->open) return;
    const u8 mode = render_shown_mode();
    const bool wire = (mode & RENDER_WIREFRAME_BIT) != 0;
    xvt_win_enable(ctl(RENDER_DEFAULT), primary_object() != nullptr);
    xvt_win_set_title(ctl(RENDER_WIREFRAME), wire ? "Wireframe" : "Shaded");
    xvt_win_enable(ctl(RENDER_GOURAUD), !wire);
    xvt_win_enable(ctl(RENDER_TEXTURES), !wire);
    xvt_win_set_title(ctl(RENDER_GOURAUD), (mode & RENDER_SMOOTH_BIT) != 0 ? "Gouraud On" : "Gouraud Off");
    xvt_win_set_title(ctl(RENDER_TEXTURES),
                      (mode & RENDER_TEXTURE_BITS) != 0 ? "Textures On" : "Textures Off");
    xvt_win_enable(ctl(RENDER_ANTIALIAS), false);
    xvt_win_enable(ctl(RENDER_CORRECTION), false);
}

void render_dialog_press(long id) {
    if (id != RENDER_GOURAUD && id != RENDER_TEXTURES && id != RENDER_WIREFRAME && id != RENDER_BEST &&
        id != RENDER_DEFAULT)
        return;
    // The universe's mode as the press found it: every object "as the
    // universe" starts from it, whether the Environment's change comes
    // before or after it in the walk.
    const u8 universe = ZIZuniverse_getrendering();
    bool any = false;
    for (entity_rec* e = selection_get_next(nullptr, RENDER_MASK); e != nullptr;
         e = selection_get_next(e, RENDER_MASK)) {
        any = true;
        if (e->kind == KIND_OBJECT) {
            if (id == RENDER_DEFAULT) ZIZobject_setrenderstyle(e->node, RENDER_AS_UNIVERSE);
            else ZIZobject_setrenderstyle(e->node, pressed(id, effective_style(e, universe)));
        } else if (id != RENDER_DEFAULT) {
            ZIZuniverse_setrendering(pressed(id, universe));
        }
    }
    if (!any && id != RENDER_DEFAULT) ZIZuniverse_setrendering(pressed(id, universe));
    // An object's style alone does not tell the views to draw again.
    ZIZuniverse_redraw();
    if (descriptor() != nullptr) descriptor()->redraw = 1;
}

long render_eh(xvt_win win, xvt_event* ev) {
    tool_window* tw = descriptor();
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        render_dialog_update();
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL:
        render_dialog_press(ev->v.ctl.id);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}
