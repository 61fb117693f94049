/* app/documents/project_view.cpp: the viewpoint and 3D-window statements of the
 * project file; see project_view.h. */
#include "documents/project_view.h"

#include "model/icon.h"
#include "model/workspace.h"
#include "documents/project.h"
#include "model/view.h"
#include "model/window.h"

#include "xvt/xvt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

int component(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

/* The word a "new" statement carries after its names when it makes the
 * start-up viewpoint or window under another name than the reset gives. */
const char* const STARTUP_WORD = "startup";

/* Whether this read has given the start-up viewpoint and window the names
 * the file has for them: a later statement of their reset names is then
 * about another entity of that name. */
struct {
    bool view_claimed;
    bool window_claimed;
} R;

/* The start-up entity of kind: the oldest, made by the scene reset before
 * anything else, and written first. */
entity_rec* startup_of(u32 kind) {
    entity_rec* oldest = nullptr;
    for (entity_rec* e = entity_get_next(nullptr, kind); e != nullptr; e = entity_get_next(e, kind))
        oldest = e;
    return oldest;
}

/* A "new" statement of the start-up entity of kind: reset_name as the file
 * was read, or any name with the start-up word. The entity the reset made
 * takes the statement's name (a renamed one stays the start-up entity)
 * and nothing new is made; true when the statement was that. */
bool startup_new(u32 kind, const char* reset_name, bool marked, const char* name, bool* claimed) {
    entity_rec* e = startup_of(kind);
    if (e == nullptr || std::strcmp(e->name, reset_name) != 0) return false;
    if (!marked || std::strcmp(name, reset_name) == 0) {
        if (std::strcmp(name, reset_name) != 0) return false;
        *claimed = true;
        return true;
    }
    if (*claimed) return false;
    *claimed = true;
    if (!entity_name_is_unique(name, kind, e)) {
        app_message("start-up name '%s' already taken, kept as '%s'\n", name, reset_name);
        return true;
    }
    entity_set_name(e, name);
    return true;
}

}  // namespace

/* ---- Colours ------------------------------------------------------------ */

s16 colour12_from_rgb(int red, int green, int blue) {
    // Components outside 0..255 are clamped first, so that one of them can
    // never spill into its neighbour's nibble.
    return (s16)(((component(red) / 16) << 8) + ((component(green) / 16) << 4) +
                 (component(blue) / 16));
}

void colour12_to_rgb(s16 rgb12, int* red, int* green, int* blue) {
    *red = ((rgb12 >> 8) & 0xf) * 16;
    *green = ((rgb12 >> 4) & 0xf) * 16;
    *blue = (rgb12 & 0xf) * 16;
}

/* ---- Viewpoints --------------------------------------------------------- */

void view_load_begin() {
    R.view_claimed = false;
    R.window_claimed = false;
}

void view_save_env(std::FILE* f) {
    std::fputs("// VIEWPOINTS;\n", f);
    const std::vector<entity_rec*> views = entities_oldest_first(KIND_VPOINT);
    for (entity_rec* e : views) {
        ZIZviewpoint* vp = view_viewpoint(e);
        const char* n = e->name;
        float v[4];
        // The start-up viewpoint renamed says so, or the reader would make
        // it a second time beside the one every reset makes.
        if (e == views.front() && std::strcmp(n, "view_startup") != 0)
            std::fprintf(f, "viewpoint new %s %s;\n", n, STARTUP_WORD);
        else
            std::fprintf(f, "viewpoint new %s;\n", n);
        std::fprintf(f, "viewpoint window %s %s; \n", n,
                     vp != nullptr && vp == ZIZuniverse_getviewpoint() ? "on" : "off");
        ZIZobject_getextents(e->node, v);
        std::fprintf(f, "viewpoint extents %s %f %f %f;\n", n, (double)v[0], (double)v[1],
                     (double)v[2]);
        int r = 0, g = 0, b = 0;
        if (e->ops->op_get_colour != nullptr) e->ops->op_get_colour(e, &r, &g, &b);
        // Written as the 12-bit colour the reader makes of it (each nibble
        // widened as the engine widens it), so that a project saved, opened
        // and saved again writes the same colour, not the first mean.
        const s16 c12 = colour12_from_rgb(r, g, b);
        r = ((c12 >> 8) & 0xf) * 17;
        g = ((c12 >> 4) & 0xf) * 17;
        b = (c12 & 0xf) * 17;
        std::fprintf(f, "viewpoint colour %s %d %d %d;\n", n, r, g, b);
        ZIZviewpoint_getposition(vp, v);
        std::fprintf(f, "viewpoint position %s %f %f %f;\n", n, (double)v[0], (double)v[1],
                     (double)v[2]);
        ZIZviewpoint_getorientation(vp, v);
        std::fprintf(f, "viewpoint orientation %s %f %f %f %f;\n", n, (double)v[0], (double)v[1],
                     (double)v[2], (double)v[3]);
        ZIZviewpoint_getdirection(vp, v);
        std::fprintf(f, "viewpoint direction %s %f %f %f;\n", n, (double)v[0], (double)v[1],
                     (double)v[2]);
        std::fprintf(f, "viewpoint angle %s %f;\n", n, (double)ZIZviewpoint_getviewangle(vp));
        std::fprintf(f, "viewpoint aspect %s %f;\n", n, (double)ZIZviewpoint_getaspect(vp));
        std::fprintf(f, "viewpoint hither %s %f;\n", n, (double)ZIZviewpoint_gethither(vp));
        std::fprintf(f, "viewpoint parallax %s %f;\n", n, (double)ZIZviewpoint_getparallax(vp));
        std::fprintf(f, "viewpoint convergence %s %d;\n", n,
                     (int)ZIZviewpoint_getconvergence(vp));
        std::fputs("\n", f);
    }
}

void view_load_env(float, const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    const char* name = stmt_word(&w, 2);
    if (!stmt_name_ok(name)) return;
    if (std::strcmp(key, "new") == 0) {
        const bool marked = std::strcmp(stmt_word(&w, 3), STARTUP_WORD) == 0;
        if (startup_new(KIND_VPOINT, "view_startup", marked, name, &R.view_claimed)) return;
        if (!entity_name_is_unique(name, KIND_VPOINT, nullptr)) {
            app_error_pair("view", __LINE__,
                           "The name of the viewpoint is not unique !\n Viewpoint will not be "
                           "created\n\n");
            return;
        }
        ZIZobject* icon = view_icon_new();
        ZIZviewpoint* vp = ZIZviewpoint_new();
        entity_rec* made = view_new(vp, icon, name);
        if (made == nullptr) {
            ZIZobject_delete(icon);
            ZIZviewpoint_delete(vp);
            return;
        }
        // What a project reads is saved as it stands: a viewpoint read
        // from it is no unsaved change.
        made->modified = 0;
        return;
    }
    static const char* const KEYS[] = {"window", "extents",  "colour", "position",
                                       "orientation", "direction", "angle", "aspect",
                                       "hither", "parallax", "convergence"};
    bool known = false;
    for (const char* k : KEYS)
        if (std::strcmp(key, k) == 0) known = true;
    if (!known) {
        xvt_dlg_warning("skipping unrecognised key word '%s'\n", key);
        return;
    }
    entity_rec* e = entity_find_by_name(name, KIND_VPOINT);
    if (e == nullptr) {
        app_message("uninitalised viewpoint '%s' referenced in enviroment file for %s\n", name, key);
        return;
    }
    ZIZviewpoint* vp = view_viewpoint(e);
    float v[4];
    if (std::strcmp(key, "window") == 0) {
        if (std::strcmp(stmt_word(&w, 3), "on") == 0) ZIZuniverse_setviewpoint(vp);
    } else if (std::strcmp(key, "extents") == 0) {
        if (stmt_floats(&w, 3, 3, v, text)) entity_set_extents(e, v);
    } else if (std::strcmp(key, "colour") == 0) {
        int c[3];
        if (stmt_ints(&w, 3, 3, c, text)) ZIZobject_setcolor12(e->node, colour12_from_rgb(c[0], c[1], c[2]));
    } else if (std::strcmp(key, "position") == 0) {
        if (!stmt_floats(&w, 3, 3, v, text)) return;
        ZIZviewpoint_setposition(vp, v);
        ZIZobject_setposition(e->node, v);
    } else if (std::strcmp(key, "orientation") == 0) {
        if (!stmt_floats(&w, 3, 4, v, text)) return;
        ZIZviewpoint_setorientation(vp, v);
        ZIZobject_setorientation(e->node, v);
    } else if (std::strcmp(key, "direction") == 0) {
        if (stmt_floats(&w, 3, 3, v, text)) ZIZviewpoint_setdirection(vp, v);
    } else if (std::strcmp(key, "convergence") == 0) {
        int c;
        if (stmt_ints(&w, 3, 1, &c, text))
            ZIZviewpoint_setconvergence(vp, (s16)(c < -32768 ? -32768 : c > 32767 ? 32767 : c));
    } else {
        if (!stmt_floats(&w, 3, 1, v, text)) return;
        if (key[1] == 'n') ZIZviewpoint_setviewangle(vp, v[0]);
        else if (key[1] == 's') ZIZviewpoint_setaspect(vp, v[0]);
        else if (key[0] == 'h') ZIZviewpoint_sethither(vp, v[0]);
        else ZIZviewpoint_setparallax(vp, v[0]);
    }
}

/* ---- 3D windows --------------------------------------------------------- */

void window_save_env(std::FILE* f) {
    std::fputs("// WINZIZS;\n", f);
    const std::vector<entity_rec*> windows = entities_oldest_first(KIND_WINDOW_ZIZ);
    for (entity_rec* e : windows) {
        app_message("Writing data for %s\n\n\n", e->name);
        app_message("window ptr is %p \n\n\n", (void*)window_of(e));
        const entity_rec* v = ((window_entity*)e)->viewpoint;
        const bool renamed_startup = e == windows.front() && std::strcmp(e->name, "window_startup") != 0;
        std::fprintf(f, "winziz new %s %s%s%s;\n", e->name, v != nullptr ? v->name : "",
                     renamed_startup ? " " : "", renamed_startup ? STARTUP_WORD : "");
        int x = 0, y = 0, wd = 0, ht = 0;
        ZIZwindow_getposition(window_of(e), &x, &y, &wd, &ht);
        std::fprintf(f, "winziz position %s %d %d %d %d;\n", e->name, x, y, wd, ht);
        std::fprintf(f, "winziz eye %s %s;\n", e->name,
                     ZIZwindow_geteyemode(window_of(e)) == 1 ? "right" : "left");
        int r, g, b;
        colour12_to_rgb((s16)ZIZwindow_getbgcolor12(window_of(e)), &r, &g, &b);
        std::fprintf(f, "winziz bgcolour %s %d %d %d;\n", e->name, r, g, b);
        std::fputs("\n", f);
    }
}

void window_load_env(float, const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    const char* name = stmt_word(&w, 2);
    if (!stmt_name_ok(name)) return;
    if (std::strcmp(key, "new") == 0) {
        const char* view_name = stmt_word(&w, 3);
        const bool marked = std::strcmp(stmt_word(&w, 4), STARTUP_WORD) == 0;
        if (startup_new(KIND_WINDOW_ZIZ, "window_startup", marked, name, &R.window_claimed)) return;
        if (!entity_name_is_unique(name, KIND_WINDOW_ZIZ, nullptr)) {
            app_error_pair("window", __LINE__, "Window %s name is not unique\nWindow not created\n\n",
                           name);
            return;
        }
        entity_rec* v = entity_find_by_name(view_name, KIND_VPOINT);
        if (v == nullptr) {
            app_error_pair("window", __LINE__,
                           "Unable to find windows viewpoint %s\nWindow not created\n\n", view_name);
            return;
        }
        ZIZwindow* win = ZIZwindow_new(200, 200, 300, 300, 0);
        if (win == nullptr) return;
        ZIZwindow_setviewpoint(win, view_viewpoint(v));
        if (window_new(win, name, v) == nullptr) ZIZwindow_delete(win);
        return;
    }
    const char* what = std::strcmp(key, "position") == 0  ? "position"
                       : std::strcmp(key, "eye") == 0     ? "eye"
                       : std::strcmp(key, "bgcolour") == 0 ? "colour"
                                                           : nullptr;
    if (what == nullptr) {
        xvt_dlg_warning("skipping unrecognised key word '%s'\n", key);
        return;
    }
    entity_rec* we = entity_find_by_name(name, KIND_WINDOW_ZIZ);
    if (we == nullptr) {
        app_message("uninitalised winziz '%s' referenced in enviroment file for %s\n", name, what);
        return;
    }
    if (what[0] == 'p') {
        int p[4];
        if (stmt_ints(&w, 3, 4, p, text)) ZIZwindow_setposition(window_of(we), p[0], p[1], p[2], p[3]);
    } else if (what[0] == 'e') {
        ZIZwindow_seteyemode(window_of(we), std::strcmp(stmt_word(&w, 3), "right") == 0 ? 1 : 0);
    } else {
        int c[3];
        if (stmt_ints(&w, 3, 3, c, text))
            ZIZwindow_setbgcolor12(window_of(we), colour12_from_rgb(c[0], c[1], c[2]));
    }
}
