/* app/kelfuncs.cpp: the tool-window descriptors, their control tables and
 * the refresh of open tool windows. */
#include "kelfuncs.h"

#include "kelmora.h"
#include "ui/kelmain.h"
#include "tools.h"
#include "ui/kelrename.h"
#include "ui/kelsensor.h"
#include "ui/kelview.h"

#include "xvt/xvt.h"

#include <cstring>

// Builds one descriptor for the main window and one for each tool window, and drives their
// refresh. tool_windows_init makes them through tool_window_new, which puts each on the entity
// list and has control_table_build turn its window resource into rows ending at id -1. It then
// hangs private states on the descriptors that need one, so the descriptors must come first. The
// entity list has to exist before this start-up. Afterwards tool_windows_refresh finds the
// descriptors by walking that list and calls update on open ones whose redraw flag, or the shared
// changed flag, is set.
tool_window* tw_main;
tool_window* tw_scale;
tool_window* tw_translate;
tool_window* tw_orientate;
tool_window* tw_colour;
tool_window* tw_create_box;
tool_window* tw_create_cone;
tool_window* tw_create_cylinder;
tool_window* tw_create_hemisphere;
tool_window* tw_create_sphere;
tool_window* tw_terrain_flat;
tool_window* tw_terrain_rand;
tool_window* tw_terrain_data;
tool_window* tw_terrain_targa;
tool_window* tw_winziz;
tool_window* tw_create_view;
tool_window* tw_create_light;
tool_window* tw_path;
tool_window* tw_geom;
tool_window* tw_merge;
tool_window* tw_render;
tool_window* tw_hierarchy;
tool_window* tw_texture;
tool_window* tw_light_set;
tool_window* tw_modify_view;
tool_window* tw_rename;
tool_window* tw_sensor_scale;
tool_window* tw_about;
tool_window* tw_texture_map;
tool_window* tw_texture_apply;
tool_window* tw_polygon;
tool_window* tw_vrml;

entity_rec* current_view;
int objman_drop_row = -1;

// Stands in for a missing update, so tool_windows_refresh can call the pointer without a null
// test.
void tool_window_update_none() {}


/* Private states, each allocated zeroed and filled with its first values. */
template <typename T>
static T* state_new(int line) {
    // No constructor runs and the bytes are simply zeroed, so T must be plain data for which all
    // zeros is a valid start. On a failed allocation the result is null, and callers test it
    // before writing first values.
    T* s = (T*)wzmalloc(sizeof(T), "kelmora", line);
    if (s != nullptr) std::memset(s, 0, sizeof(T));
    return s;
}

// Used by both the translate and the orientate window, each with its own zeroed copy.
struct int6_state {
    s32 v[6];
};
struct colour_state {
    void* chart;
    u8 held;
};
// Starts zeroed, so text is an empty string; tool_windows_init then sets v[1] to 1.
struct path_state {
    s32 v[4];
    u8 b;
    char text[200];
};
struct texture_state {
    void* image;
};
// Starts as 50, 0, 90: tool_windows_init writes the first and last, and the zeroing leaves the
// middle.
struct light_set_state {
    s32 v[3];
};
struct view_state {
    float v[4];
};
struct texture_map_state {
    u8 b[3];
    s32 i;
};

void tool_windows_init() {
    // Ids of controls that the resource does not supply as rows. The count passed with each array
    // below must equal its length, here 2, 8, 4 and 1, because control_table_build reads exactly
    // that many.
    static const s32 scale_extra[] = {23, 24};
    static const s32 view_extra[] = {23, 24, 25, 26, 27, 28, 29, 30};
    static const s32 sensor_extra[] = {18, 17, 10, 9};
    static const s32 about_extra[] = {5};
    void (*none)() = tool_window_update_none;

    tw_main = tool_window_new("main", 101, main_window_update, 0, nullptr);
    tw_scale = tool_window_new("scale", 103, none, 2, scale_extra);
    tw_translate = tool_window_new("translate", 127, none, 0, nullptr);
    tw_orientate = tool_window_new("orientate", 146, none, 0, nullptr);
    tw_colour = tool_window_new("colour", 115, none, 0, nullptr);
    tw_create_box = tool_window_new("create_box", 108, none, 0, nullptr);
    tw_create_cone = tool_window_new("create_cone", 107, none, 0, nullptr);
    tw_create_cylinder = tool_window_new("create_cylinder", 110, none, 0, nullptr);
    tw_create_hemisphere = tool_window_new("create_hemisphere", 111, none, 0, nullptr);
    tw_create_sphere = tool_window_new("create_sphere", 112, none, 0, nullptr);
    tw_terrain_flat = tool_window_new("terrain_flat", 113, none, 0, nullptr);
    tw_terrain_rand = tool_window_new("terrain_rand", 114, none, 0, nullptr);
    tw_terrain_data = tool_window_new("terrain_data", 153, none, 0, nullptr);
    tw_terrain_targa = tool_window_new("terrain_targa", 152, none, 0, nullptr);
    tw_winziz = tool_window_new("winziz", 168, none, 0, nullptr);
    tw_create_view = tool_window_new("create_view", 173, none, 0, nullptr);
    tw_create_light = tool_window_new("create_light", 118, none, 0, nullptr);
    tw_path = tool_window_new("path", 154, none, 0, nullptr);
    tw_geom = tool_window_new("geom", 148, none, 0, nullptr);
    tw_merge = tool_window_new("merge", 149, none, 0, nullptr);
    tw_render = tool_window_new("render", 147, none, 0, nullptr);
    tw_hierarchy = tool_window_new("hierarchy", 120, none, 0, nullptr);
    tw_texture = tool_window_new("texture", 155, none, 0, nullptr);
    tw_light_set = tool_window_new("light_set", 156, none, 0, nullptr);
    tw_modify_view = tool_window_new("modify_view", 162, view_modify_dialog_update, 8, view_extra);
    tw_rename = tool_window_new("rename", 157, rename_dialog_update, 0, nullptr);
    tw_sensor_scale = tool_window_new("sensor_scale", 158, sensor_scale_dialog_update, 4, sensor_extra);
    tw_about = tool_window_new("about_kelmora", 102, none, 1, about_extra);
    tw_texture_map = tool_window_new("texture_sub", 169, none, 0, nullptr);
    tw_texture_apply = tool_window_new("texture_sub", 172, none, 0, nullptr);
    tw_polygon = tool_window_new("polygon", 170, none, 0, nullptr);
    tw_vrml = tool_window_new("vrml", 174, none, 0, nullptr);

    // From here on each state is tied to a descriptor made above. A descriptor may be null after a
    // failed allocation, hence the test before each assignment; a state that could not be
    // allocated stays null in its descriptor.
    main_state* ms = state_new<main_state>(__LINE__);
    if (ms != nullptr) {
        ms->statusbar_shown = 1;
        ms->toolbar_shown = 1;
        ms->markers_shown = 1;
        // Zeroing the 200 characters makes the fields at 0, 40 and 80 read as empty strings until
        // something is written there.
        ms->status_texts = (char*)wzmalloc(200, "kelmora", __LINE__);
        if (ms->status_texts != nullptr) std::memset(ms->status_texts, 0, 200);
    }
    if (tw_main != nullptr) tw_main->state = ms;
    if (tw_translate != nullptr) tw_translate->state = state_new<int6_state>(__LINE__);
    if (tw_orientate != nullptr) tw_orientate->state = state_new<int6_state>(__LINE__);
    if (tw_colour != nullptr) tw_colour->state = state_new<colour_state>(__LINE__);
    if (tw_create_light != nullptr) {
        s32* intensity = state_new<s32>(__LINE__);
        if (intensity != nullptr) *intensity = 50;
        tw_create_light->state = intensity;
    }
    if (tw_path != nullptr) {
        path_state* ps = state_new<path_state>(__LINE__);
        if (ps != nullptr) ps->v[1] = 1;
        tw_path->state = ps;
    }
    if (tw_texture != nullptr) tw_texture->state = state_new<texture_state>(__LINE__);
    if (tw_light_set != nullptr) {
        light_set_state* ls = state_new<light_set_state>(__LINE__);
        if (ls != nullptr) {
            ls->v[0] = 50;
            ls->v[2] = 90;
        }
        tw_light_set->state = ls;
    }
    if (tw_modify_view != nullptr) tw_modify_view->state = state_new<view_state>(__LINE__);
    if (tw_texture_map != nullptr) tw_texture_map->state = state_new<texture_map_state>(__LINE__);

    run_state = 4;
    current_view = nullptr;
    objman_drop_row = -1;
}

tool_window* tool_window_new(const char* name, s32 resource_id, void (*update)(), int extra_count,
                             const s32* extra_ids) {
    tool_window* tw = (tool_window*)wzmalloc(sizeof(tool_window), "kelfuncs", __LINE__);
    if (tw == nullptr) return nullptr;
    std::memset(tw, 0, sizeof *tw);
    // The descriptor goes on the list as if it were an entity, and tool_windows_refresh casts it
    // back. This works only while its leading fields match the entity head.
    tw->own_node = list_append(entity_list, tw);
    tw->kind = KIND_GRAPHICS_WINDOW;
    str_copy(tw->name, sizeof tw->name, name);
    tw->open = 0;
    tw->window = nullptr;
    tw->redraw = 0;
    tw->saved_pos[0] = tw->saved_pos[1] = 0;
    tw->update = update != nullptr ? update : tool_window_update_none;
    tw->resource_id = resource_id;
    // A null table does not fail the call: the descriptor is still returned, with controls null.
    tw->controls = control_table_build(resource_id, extra_count, extra_ids);
    return tw;
}

// Decides which control types get a row. Both passes of control_table_build ask it, so the number
// counted and the number filled agree.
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
    // Entry 0 of an XVT window definition is the window itself, so the controls start at 1 and run
    // to the XVT_W_NONE entry.
    for (int i = 1; def[i].type != XVT_W_NONE; ++i)
        if (control_type_is_listed(def[i].type)) ++rows;
    if (extra_count < 0) extra_count = 0;
    // One row more than the controls, for the end mark. With 6 listed controls and 2 extras n is
    // 9: controls in rows 0 to 5, extras in 6 and 7, the end in 8.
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
        // A control marked "enabled" in data[1], or defined as disabled, gets 0 and is left out of
        // the switching; any other gets 1.
        c.follows_selection =
            (std::strcmp(def[i].data[1], "enabled") == 0 || (def[i].flags & XVT_RES_DISABLED) != 0)
                ? 0
                : 1;
        c.custom = 0;
    }
    // Extras get all three flags set, so for the scale window id 23 becomes {23, 1, 1, 1}.
    for (int i = 0; i < extra_count; ++i) table[k++] = {extra_ids[i], 1, 1, 1};
    table[k] = {-1, 0, 0, 0};
    xvt_res_free_win_def(def);
    return table;
}

void tool_windows_refresh() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_GRAPHICS_WINDOW); e != nullptr;
         e = entity_get_next(e, KIND_GRAPHICS_WINDOW)) {
        tool_window* tw = (tool_window*)e;
        // A closed window keeps its redraw flag here, so the request is still pending when it
        // opens again.
        if (!tw->open || !(tw->redraw || changed)) continue;
        // Cleared before the dispatch and the update, so a request either of them makes survives
        // to the next refresh.
        tw->redraw = 0;
        // Any handler, a close included, may run during this dispatch.
        xvt_app_process_pending_events();
        if (tw->open) tw->update();
    }
    // Cleared only after the walk, so that one change reaches each open window and not just the
    // first.
    changed = 0;
}

bool tool_window_open(tool_window* tw, xvt_handler eh) {
    if (tw == nullptr) return false;
    // Tried first, so a window that can be brought back is not created a second time.
    if (dialog_restore(tw)) return true;
    // The window is not recorded in the descriptor here; this function sets neither window nor
    // open.
    if (xvt_win_create_res(tw->resource_id, xvt_app_get_task_win(), eh, nullptr) == nullptr) {
        xvt_dlg_error("Can't open window");
        return false;
    }
    return true;
}
