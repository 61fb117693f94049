/* app/ui/kelfuncs.cpp: the tool-window descriptors, their control tables and
 * the refresh of open tool windows. */
#include "ui/kelfuncs.h"

#include "documents/project.h"
#include "mesh/meshprogress.h"
#include "mesh/uv.h"
#include "model/view.h"
#include "model/workspace.h"
#include "ui/kelgeom.h"
#include "ui/kelhier.h"
#include "ui/kellight.h"
#include "ui/kelmain.h"
#include "ui/kelmerge.h"
#include "ui/kelpath.h"
#include "ui/kelpoly.h"
#include "ui/objmanwin.h"
#include "ui/tools.h"
#include "ui/kelcolour.h"
#include "ui/kelrename.h"
#include "ui/kelrender.h"
#include "ui/kelscale.h"
#include "ui/kelsensor.h"
#include "ui/kelview.h"
#include "ui/kelvrml.h"
#include "ui/vrml.h"
#include "ui/kelwtex.h"
#include "ui/kelxlate.h"

#include "xvt/xvt.h"

#include <algorithm>
#include <cstring>
#include <vector>

/* The registry of descriptors and the changed flag: one main window and one
 * set of tool windows per process. tool_windows_init fills the registry;
 * every descriptor tool_window_new makes is kept in `made` until
 * tool_windows_free releases it with what it owns. Only those are freed:
 * other records of kind Graphics_Window share the kind, not the layout. */
static struct {
    tool_window* windows[TW_COUNT]; /* by tw_id; null until made */
    u8 changed;                     /* every open tool window refreshes once */
    std::vector<tool_window*> made; /* every live descriptor, oldest first */
    main_state* main;               /* the main window's state, which owns its texts */
} R;

tool_window* tool_window_get(tw_id id) {
    return id >= 0 && id < TW_COUNT ? R.windows[id] : nullptr;
}

xvt_win tool_window_open_window(tw_id id) {
    tool_window* tw = tool_window_get(id);
    return tw != nullptr && tw->open ? tw->window : nullptr;
}

xvt_win tool_window_ctl(tw_id id, long cid) {
    xvt_win w = tool_window_open_window(id);
    return w != nullptr ? xvt_win_get_ctl(w, cid) : nullptr;
}

void tool_window_set(tw_id id, tool_window* tw) {
    if (id >= 0 && id < TW_COUNT) R.windows[id] = tw;
}

u8 tool_windows_changed() { return R.changed; }
void tool_windows_set_changed(u8 changed) { R.changed = changed; }

void tool_window_update_none() {}


/* Private states, each allocated zeroed and filled with its first values. */
template <typename T>
static T* state_new(int line) {
    T* s = (T*)wzmalloc(sizeof(T), "kelmora", line);
    if (s != nullptr) std::memset(s, 0, sizeof(T));
    return s;
}

struct view_state {
    float v[4];
};
struct texture_map_state {
    u8 b[3];
    s32 i;
};

/* One row of the registry: the descriptor's id, its name, its window
 * definition, its update and the controls its window's code makes beyond
 * the definition. */
struct tool_window_row {
    tw_id id;
    const char* name;
    s32 resource_id;
    void (*update)();
    int extra_count;
    const s32* extra_ids;
};

static const s32 SCALE_EXTRA[] = {23, 24};
static const s32 VIEW_EXTRA[] = {23, 24, 25, 26, 27, 28, 29, 30};
static const s32 SENSOR_EXTRA[] = {18, 17, 10, 9};
static const s32 ABOUT_EXTRA[] = {5};

/* Every descriptor, in the order they are made (the entity list keeps that
 * order, which the refresh walks newest first). */
static const tool_window_row TOOL_WINDOWS[] = {
    {TW_MAIN, "main", 101, main_window_update, 0, nullptr},
    {TW_SCALE, "scale", 103, scale_dialog_update, 2, SCALE_EXTRA},
    {TW_TRANSLATE, "translate", 127, translate_dialog_update, 0, nullptr},
    {TW_ORIENTATE, "orientate", 146, orientate_dialog_update, 0, nullptr},
    {TW_COLOUR, "colour", 115, colour_dialog_update, 0, nullptr},
    {TW_CREATE_BOX, "create_box", 108, tool_window_update_none, 0, nullptr},
    {TW_CREATE_CONE, "create_cone", 107, tool_window_update_none, 0, nullptr},
    {TW_CREATE_CYLINDER, "create_cylinder", 110, tool_window_update_none, 0, nullptr},
    {TW_CREATE_HEMISPHERE, "create_hemisphere", 111, tool_window_update_none, 0, nullptr},
    {TW_CREATE_SPHERE, "create_sphere", 112, tool_window_update_none, 0, nullptr},
    {TW_TERRAIN_FLAT, "terrain_flat", 113, tool_window_update_none, 0, nullptr},
    {TW_TERRAIN_RAND, "terrain_rand", 114, tool_window_update_none, 0, nullptr},
    {TW_TERRAIN_DATA, "terrain_data", 153, tool_window_update_none, 0, nullptr},
    {TW_TERRAIN_TARGA, "terrain_targa", 152, tool_window_update_none, 0, nullptr},
    {TW_WINZIZ, "winziz", 168, tool_window_update_none, 0, nullptr},
    {TW_CREATE_VIEW, "create_view", 173, tool_window_update_none, 0, nullptr},
    {TW_CREATE_LIGHT, "create_light", 118, tool_window_update_none, 0, nullptr},
    {TW_PATH, "path", 154, path_dialog_update, 0, nullptr},
    {TW_GEOM, "geom", 148, geom_dialog_update, 0, nullptr},
    {TW_MERGE, "merge", 149, merge_dialog_update, 0, nullptr},
    {TW_RENDER, "render", 147, render_dialog_update, 0, nullptr},
    {TW_HIERARCHY, "hierarchy", 120, hierarchy_dialog_update, 0, nullptr},
    {TW_TEXTURE, "texture", 155, texture_dialog_update, 0, nullptr},
    {TW_LIGHT_SET, "light_set", 156, light_change_dialog_update, 0, nullptr},
    {TW_MODIFY_VIEW, "modify_view", 162, view_modify_dialog_update, 8, VIEW_EXTRA},
    {TW_RENAME, "rename", 157, rename_dialog_update, 0, nullptr},
    {TW_SENSOR_SCALE, "sensor_scale", 158, sensor_scale_dialog_update, 4, SENSOR_EXTRA},
    {TW_ABOUT, "about_kelmora", 102, tool_window_update_none, 1, ABOUT_EXTRA},
    {TW_TEXTURE_MAP, "texture_sub", 169, texture_map_dialog_update, 0, nullptr},
    {TW_TEXTURE_APPLY, "texture_sub", 172, texture_apply_dialog_update, 0, nullptr},
    {TW_POLYGON, "polygon", 170, tool_window_update_none, 0, nullptr},
    {TW_VRML, "vrml", 174, url_anchor_dialog_update, 0, nullptr},
};
static_assert(sizeof TOOL_WINDOWS / sizeof TOOL_WINDOWS[0] == TW_COUNT,
              "one registry row per descriptor id");

/* The model's "something changed" notification: the world changed, so every
 * open tool window refreshes; or only the main window's summary did. */
static void model_changed(u32 what) {
    if ((what & ENTITY_CHANGED_WORLD) != 0) R.changed = 1;
    if ((what & ENTITY_CHANGED_MAIN) != 0 && R.windows[TW_MAIN] != nullptr)
        R.windows[TW_MAIN]->redraw = 1;
}

/* The window-position statements of the project file read and set the
 * descriptors' kept places. */
static void place_get(entity_rec* e, int* x, int* y) {
    const tool_window* tw = (const tool_window*)e;
    *x = tw->saved_pos[1];
    *y = tw->saved_pos[0];
}

static void place_set(entity_rec* e, s16 x, s16 y) {
    tool_window* tw = (tool_window*)e;
    tw->saved_pos[1] = x;
    tw->saved_pos[0] = y;
}

void tool_windows_install() {
    entity_notify_install(model_changed);
    // The long mesh loops below the interface report through this window.
    mesh_progress_set(progress_window);
    // The export slots of viewpoints, lights and Objects reach the writers.
    vrml_install();
    path_window_install();
    polygon_window_install();
    project_places_install({dialogs_save_positions, place_get, place_set});
    // The uv maps' projections rebuild meshes, which the model cannot reach.
    uv_install();
}

void tool_windows_init() {
    for (const tool_window_row& r : TOOL_WINDOWS)
        R.windows[r.id] = tool_window_new(r.name, r.resource_id, r.update, r.extra_count, r.extra_ids);
    tool_windows_install();

    main_state* ms = state_new<main_state>(__LINE__);
    if (ms != nullptr) {
        ms->statusbar_shown = 1;
        ms->toolbar_shown = 1;
        ms->markers_shown = 1;
        ms->status_texts = (char*)wzmalloc(200, "kelmora", __LINE__);
        if (ms->status_texts != nullptr) std::memset(ms->status_texts, 0, 200);
    }
    if (tool_window_get(TW_MAIN) != nullptr) {
        tool_window_get(TW_MAIN)->state = ms;
        R.main = ms;
    } else if (ms != nullptr) {
        wzfree(ms->status_texts);
        wzfree(ms);
    }
    if (tool_window_get(TW_TRANSLATE) != nullptr) tool_window_get(TW_TRANSLATE)->state = state_new<rate_bars>(__LINE__);
    if (tool_window_get(TW_ORIENTATE) != nullptr) tool_window_get(TW_ORIENTATE)->state = state_new<rate_bars>(__LINE__);
    if (tool_window_get(TW_COLOUR) != nullptr) tool_window_get(TW_COLOUR)->state = state_new<colour_picker>(__LINE__);
    if (tool_window_get(TW_CREATE_LIGHT) != nullptr) {
        s32* intensity = state_new<s32>(__LINE__);
        if (intensity != nullptr) *intensity = 50;
        tool_window_get(TW_CREATE_LIGHT)->state = intensity;
    }
    if (tool_window_get(TW_PATH) != nullptr) {
        path_window_state* ps = state_new<path_window_state>(__LINE__);
        if (ps != nullptr) ps->frame = 1;
        tool_window_get(TW_PATH)->state = ps;
    }
    if (tool_window_get(TW_TEXTURE) != nullptr) {
        texture_state* ts = state_new<texture_state>(__LINE__);
        if (ts != nullptr) ts->faceted = 1;
        tool_window_get(TW_TEXTURE)->state = ts;
    }
    if (tool_window_get(TW_LIGHT_SET) != nullptr) {
        light_set_state* ls = state_new<light_set_state>(__LINE__);
        if (ls != nullptr) {
            ls->v[0] = 50;
            ls->v[2] = 90;
        }
        tool_window_get(TW_LIGHT_SET)->state = ls;
    }
    if (tool_window_get(TW_MODIFY_VIEW) != nullptr) tool_window_get(TW_MODIFY_VIEW)->state = state_new<view_state>(__LINE__);
    if (tool_window_get(TW_TEXTURE_MAP) != nullptr) tool_window_get(TW_TEXTURE_MAP)->state = state_new<texture_map_state>(__LINE__);

    workspace_set_run_state(4);
    view_set_current(nullptr);
    objman_drop_reset();
}

tool_window* tool_window_new(const char* name, s32 resource_id, void (*update)(), int extra_count,
                             const s32* extra_ids) {
    tool_window* tw = (tool_window*)wzmalloc(sizeof(tool_window), "kelfuncs", __LINE__);
    if (tw == nullptr) return nullptr;
    std::memset(tw, 0, sizeof *tw);
    tw->own_node = list_append(entity_list_get(), tw);
    tw->kind = KIND_GRAPHICS_WINDOW;
    str_copy(tw->name, sizeof tw->name, name);
    tw->open = 0;
    tw->window = nullptr;
    tw->redraw = 0;
    tw->saved_pos[0] = tw->saved_pos[1] = 0;
    tw->update = update != nullptr ? update : tool_window_update_none;
    tw->resource_id = resource_id;
    tw->controls = control_table_build(resource_id, extra_count, extra_ids);
    R.made.push_back(tw);
    return tw;
}

void tool_window_free(tool_window* tw) {
    auto at = std::find(R.made.begin(), R.made.end(), tw);
    if (tw == nullptr || at == R.made.end()) return;
    R.made.erase(at);
    const bool colour = R.windows[TW_COLOUR] == tw;
    const bool texture = R.windows[TW_TEXTURE] == tw;
    for (tool_window*& slot : R.windows)
        if (slot == tw) slot = nullptr;
    // The entity list may have been replaced since the descriptor joined it;
    // its node is taken off only the list it is on.
    list* entities = entity_list_get();
    if (entities != nullptr)
        for (list_node* n = entities->first; n != nullptr; n = n->next)
            if (n == tw->own_node) {
                list_remove(entities, n, false);
                break;
            }
    // The main window's state holds its status texts, the colour picker's
    // its chart picture and the Texture window's its image; every other
    // state is one flat record.
    if (tw->state != nullptr && tw->state == R.main) {
        wzfree(R.main->status_texts);
        R.main = nullptr;
    }
    if (colour) colour_state_release((colour_picker*)tw->state);
    if (texture) texture_state_release((texture_state*)tw->state);
    wzfree(tw->state);
    wzfree(tw->controls);
    wzfree(tw);
}

void tool_windows_free() {
    while (!R.made.empty()) tool_window_free(R.made.back());
}

bool control_type_is_listed(int type) {
    switch (type) {
    case XVT_W_BUTTON:
    case XVT_W_RADIO:
    case XVT_W_CHECK:
    case XVT_W_HSCROLL:
    case XVT_W_VSCROLL:
    case XVT_W_EDIT:
    case XVT_W_TEXT:
    case XVT_W_LIST:
    case XVT_W_GROUP:
        return true;
    default:
        return false;
    }
}

control_entry* control_table_build(s32 resource_id, int extra_count, const s32* extra_ids) {
    xvt_res_entry* def = xvt_res_get_win_def(resource_id);
    if (def == nullptr) {
        app_error_pair("kelfuncs", __LINE__, "Failed to create window from resource id %d\n",
                       resource_id);
        return nullptr;
    }
    int rows = 0;
    for (int i = 1; def[i].type != XVT_W_NONE; ++i)
        if (control_type_is_listed(def[i].type)) ++rows;
    if (extra_count < 0) extra_count = 0;
    std::size_t n = (std::size_t)(rows + extra_count + 1);
    control_entry* table = (control_entry*)wzmalloc(n * sizeof(control_entry), "kelfuncs", __LINE__);
    if (table == nullptr) {
        xvt_res_free_win_def(def);
        return nullptr;
    }
    int k = 0;
    for (int i = 1; def[i].type != XVT_W_NONE; ++i) {
        if (!control_type_is_listed(def[i].type)) continue;
        control_entry& c = table[k++];
        c.id = (s32)def[i].id;
        c.tab_over = std::strcmp(def[i].data[0], "tab_over") == 0 ? 1 : 0;
        c.follows_selection =
            (std::strcmp(def[i].data[1], "enabled") == 0 || (def[i].flags & XVT_RES_DISABLED) != 0)
                ? 0
                : 1;
        c.custom = 0;
    }
    for (int i = 0; i < extra_count; ++i) table[k++] = {extra_ids[i], 1, 1, 1};
    table[k] = {-1, 0, 0, 0};
    xvt_res_free_win_def(def);
    return table;
}

void tool_windows_refresh() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_GRAPHICS_WINDOW); e != nullptr;
         e = entity_get_next(e, KIND_GRAPHICS_WINDOW)) {
        tool_window* tw = (tool_window*)e;
        if (!tw->open || !(tw->redraw || tool_windows_changed())) continue;
        tw->redraw = 0;
        // Any handler, a close included, may run during this dispatch.
        xvt_app_process_pending_events();
        if (tw->open) tw->update();
    }
    tool_windows_set_changed(0);
}

bool tool_window_open(tool_window* tw, xvt_handler eh) {
    if (tw == nullptr) return false;
    if (dialog_restore(tw)) return true;
    if (xvt_win_create_res(tw->resource_id, xvt_app_get_task_win(), eh, nullptr) == nullptr) {
        xvt_dlg_error("Can't open window");
        return false;
    }
    return true;
}

/* The screen corner of a window's client area. */
static xvt_point client_corner_on_screen(xvt_win win) {
    xvt_point p{0, 0};
    xvt_win_trans_points(win, xvt_app_get_screen_win(), &p, 1);
    return p;
}

bool tool_window_open_another(tool_window* tw, xvt_handler eh) {
    if (tw == nullptr) return false;
    xvt_win earlier = tw->open ? tw->window : nullptr;
    xvt_win made = xvt_win_create_res(tw->resource_id, xvt_app_get_task_win(), eh, nullptr);
    if (made == nullptr) {
        xvt_dlg_error("Can't open window");
        return false;
    }
    if (earlier == nullptr || earlier == made) return true;
    // Both were placed at the descriptor's one place: the new one moves down
    // and right by a title bar, unless that would take it off the screen.
    const xvt_point at = client_corner_on_screen(made), before = client_corner_on_screen(earlier);
    if (at.v != before.v || at.h != before.h) return true;
    const int step = 24;
    xvt_rect client{0, 0, 0, 0}, screen{0, 0, 0, 0};
    xvt_win_get_client_rect(made, &client);
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
    const int w = client.right - client.left, h = client.bottom - client.top;
    xvt_rect r = {(s16)(at.v + step), (s16)(at.h + step), (s16)(at.v + step + h),
                  (s16)(at.h + step + w)};
    if (r.bottom > screen.bottom || r.right > screen.right) return true;
    xvt_win_move(made, &r);
    tw->saved_pos[0] = r.top;
    tw->saved_pos[1] = r.left;
    return true;
}
