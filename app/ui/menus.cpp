/* app/ui/menus.cpp: the menu commands; see menus.h.
 *
 * Every item of menu bar 1000 has its handler in the table below except the
 * four the bar shows greyed (New resource > Sensor, Attributes > Vertex,
 * Attributes > Environment, Help > On selected), which have no command: an
 * id the table does not list does nothing.
 */
#include "ui/menus.h"
#include "ui/quit.h"
#include "ui/edit.h"

#include "model/entity.h"
#include "ui/kelfuncs.h"
#include "model/view.h"
#include "model/workspace.h"
#include "ui/help.h"
#include "model/enviro.h"
#include "ui/maker.h"
#include "model/object.h"
#include "documents/project.h"
#include "documents/project_kept.h"
#include "model/select.h"
#include "ui/tools.h"
#include "ui/kelabout.h"
#include "ui/kelcolour.h"
#include "ui/kelgeom.h"
#include "ui/kelhier.h"
#include "ui/kellight.h"
#include "ui/kelmain.h"
#include "ui/kelpath.h"
#include "ui/kelpoly.h"
#include "model/path.h"
#include "ui/kelrename.h"
#include "ui/kelrender.h"
#include "ui/kelscale.h"
#include "ui/kelsensor.h"
#include "ui/kelview.h"
#include "ui/kelvrml.h"
#include "ui/kelwdata.h"
#include "ui/kelwin.h"
#include "ui/kelwtex.h"
#include "ui/kelwtga.h"
#include "ui/kelxlate.h"

#include "xvt/xvt.h"

namespace {

// The descriptor's state pointer is cast without a check of its type, so whatever is stored as the
// state of TW_MAIN must be a main_state. The answer is null when there is no descriptor or it
// holds no state; each option handler below tests for that and then does nothing.
main_state* state() {
    return tool_window_get(TW_MAIN) != nullptr ? (main_state*)tool_window_get(TW_MAIN)->state : nullptr;
}

/* Flips a switch of the main window's state and sets its check mark. */
u8 flip(xvt_win win, u8* flag, long id) {
    *flag = *flag ? 0 : 1;
    // The mark is set from the value just stored, so flag and mark agree after each call: a flag
    // of 0 becomes 1 and is ticked, any other value becomes 0 and is unticked.
    xvt_menu_set_item_checked(win, id, *flag != 0);
    return *flag;
}

// Finds the control by its id each time instead of keeping a handle. Without a main window, or
// when the window has no such control, the call does nothing, so callers need no test of their
// own.
void show_main_control(long id, bool show) {
    if (tool_window_get(TW_MAIN) == nullptr || tool_window_get(TW_MAIN)->window == nullptr) return;
    xvt_win c = xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, id);
    if (c != nullptr) xvt_win_show(c, show);
}

/* ---- One handler per menu item ------------------------------------------ */

void file_new(xvt_win) {
    // Unsaved work is asked about first, as on quit.
    if (!quit_unsaved_work_resolved()) return;
    // The selection goes first because its entries point at entities; cleared after the universe,
    // it would for a while hold targets that are no longer in the scene.
    selection_clear();
    universe_clear();
    environment_init();
    // What the last open could not make belongs to that project.
    kept_forget_all();
    tool_windows_set_changed(1);
    // This only raises a flag in the descriptor; nothing is drawn during the command itself.
    if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
}

void file_open(xvt_win) {
    // Opening replaces the scene: unsaved work is asked about first, as New does.
    if (quit_unsaved_work_resolved()) project_open();
}

// Save and Save As share one function, for resources here and for projects below: 1 is passed for
// Save and 0 for Save As, and the argument is all that tells the two commands apart.
void file_save_resource(xvt_win) {
    resource_save(1);
}

void file_save_resource_as(xvt_win) {
    resource_save(0);
}

void file_save(xvt_win) {
    project_save(1);
}

void file_save_as(xvt_win) {
    project_save(0);
}

// The program is quit only after quit_can_close has agreed; a refusal leaves everything running.
void file_exit(xvt_win) {
    if (quit_can_close()) quit_program();
}

void open_object(xvt_win) {
    object_open_file();
}

// The pattern for most commands below: the TW_ id picks the window's descriptor, and the event
// handler passed with it must be the one written for that window. The pairing is made by hand
// here, so a new window needs both halves to match.
void new_box(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_BOX), create_box_eh);
}

void new_cone(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_CONE), create_cone_eh);
}

void new_cylinder(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_CYLINDER), create_cylinder_eh);
}

void new_hemisphere(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_HEMISPHERE), create_hemisphere_eh);
}

void new_sphere(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_SPHERE), create_sphere_eh);
}

void new_terrain_flat(xvt_win) {
    tool_window_open(tool_window_get(TW_TERRAIN_FLAT), terrain_flat_eh);
}

/* Each choice opens one more random terrain window, so that several sets of
 * numbers can stand side by side. */
void new_terrain_rand(xvt_win) {
    // All these windows share one descriptor and one handler. The descriptor holds one window at a
    // time, and maker_form_eh still serves the others without touching it.
    tool_window_open_another(tool_window_get(TW_TERRAIN_RAND), terrain_rand_eh);
}

void new_terrain_data(xvt_win) {
    tool_window_open(tool_window_get(TW_TERRAIN_DATA), terrain_data_eh);
}

void new_terrain_targa(xvt_win) {
    tool_window_open(tool_window_get(TW_TERRAIN_TARGA), terrain_targa_eh);
}

void edit_cut(xvt_win) {
    edit_cut_confirm();
}

void edit_copy(xvt_win) {
    edit_copy_confirm();
}

void edit_paste(xvt_win) {
    edit_paste_confirm();
}

void edit_delete(xvt_win) {
    edit_delete_confirm();
}

// The flip is an argument of the outer call, so it runs first and its new value decides the
// showing: 1 becomes 0, the item loses its tick and the bar is hidden. The flag and tick change
// even when the control is not found.
void opt_statusbar(xvt_win win) {
    main_state* s = state();
    if (s != nullptr) show_main_control(MAIN_STATUSBAR, flip(win, &s->statusbar_shown, M_OPT_STATUSBAR));
}

void opt_toolbar(xvt_win win) {
    main_state* s = state();
    if (s != nullptr) show_main_control(MAIN_TOOLBAR, flip(win, &s->toolbar_shown, M_OPT_TOOLBAR));
}

// The markers are not a control of the main window, so the new value goes to markers_show instead
// of show_main_control.
void opt_markers(xvt_win win) {
    main_state* s = state();
    if (s != nullptr) markers_show(flip(win, &s->markers_shown, M_OPT_MARKERS) != 0);
}

// Two values change here: the checked flag in the window's state, and the verbose setting, which
// is inverted from its own current value and not taken from flip. The tick tells the truth only as
// long as both start out equal.
void opt_verbose(xvt_win win) {
    main_state* s = state();
    if (s != nullptr) {
        flip(win, &s->verbose_checked, M_OPT_VERBOSE);
        app_set_verbose(app_verbose() ? 0 : 1);
        if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
    }
}

// Unlike the verbose setting, the jump setting is handed the value flip returns, so it follows the
// tick whatever it was before.
void opt_view_jump(xvt_win win) {
    main_state* s = state();
    if (s != nullptr) {
        view_set_jump(flip(win, &s->viewpoint_jump, M_OPT_VIEW_JUMP));
        if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
    }
}

void attr_viewpoint(xvt_win) {
    tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh);
}

void new_viewpoint(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_VIEW), create_view_eh);
}

void new_light(xvt_win) {
    tool_window_open(tool_window_get(TW_CREATE_LIGHT), create_light_eh);
}

void attr_light(xvt_win) {
    tool_window_open(tool_window_get(TW_LIGHT_SET), light_set_eh);
}

void new_window(xvt_win) {
    tool_window_open(tool_window_get(TW_WINZIZ), create_window_eh);
}

/* Attributes > Path and File > New resource > Path open the Path window. */
void attr_path(xvt_win) {
    tool_window_open(tool_window_get(TW_PATH), path_eh);
}

// Goes straight to path_open and does not open the Path window itself, unlike the two items served
// by attr_path.
void open_path(xvt_win) {
    path_open();
}

void attr_hierarchy(xvt_win) {
    tool_window_open(tool_window_get(TW_HIERARCHY), hierarchy_eh);
}

void attr_polygon(xvt_win) {
    tool_window_open(tool_window_get(TW_POLYGON), polygon_eh);
}

void attr_geometry(xvt_win) {
    tool_window_open(tool_window_get(TW_GEOM), geom_eh);
}

void tools_rename(xvt_win) {
    tool_window_open(tool_window_get(TW_RENAME), rename_eh);
}

void tools_translate(xvt_win) {
    tool_window_open(tool_window_get(TW_TRANSLATE), translate_eh);
}

void tools_orientate(xvt_win) {
    tool_window_open(tool_window_get(TW_ORIENTATE), orientate_eh);
}

void tools_scale(xvt_win) {
    tool_window_open(tool_window_get(TW_SCALE), scale_eh);
}

void tools_colour(xvt_win) {
    tool_window_open(tool_window_get(TW_COLOUR), colour_eh);
}

void tools_texture(xvt_win) {
    tool_window_open(tool_window_get(TW_TEXTURE), texture_eh);
}

void tools_render(xvt_win) {
    tool_window_open(tool_window_get(TW_RENDER), render_eh);
}

void attr_sensor(xvt_win) {
    tool_window_open(tool_window_get(TW_SENSOR_SCALE), sensor_scale_eh);
}

void help_help(xvt_win) {
    xvt_help_display_topic(help_file_get(), 32006);
}

// The heading is sent before the report so that it stands above it.
void help_memory(xvt_win) {
    app_message("Memory info\n\n");
    memory_info_report();
}

void file_export(xvt_win) {
    project_export();
}

void attr_url_anchor(xvt_win) {
    tool_window_open(tool_window_get(TW_VRML), vrml_anchor_eh);
}

void help_about(xvt_win) {
    tool_window_open(tool_window_get(TW_ABOUT), about_kelmora_eh);
}

/* One row per menu item: its id and its handler, which gets the window the
 * command came from. */
struct menu_row {
    long id;
    // Must not be null, as the dispatcher calls it untested. Only the option handlers use win, to
    // set the check mark in the menu of the window that sent the command.
    void (*handle)(xvt_win win);
};

// The order of the rows does not matter as long as each id appears once, since the search stops at
// the first match. Two ids may share a handler, as M_ATTR_PATH and M_NEW_PATH do. A new command
// needs an id in menus.h, a handler above and a row here.
const menu_row MENU_COMMANDS[] = {
    {M_FILE_NEW, file_new},
    {M_FILE_OPEN, file_open},
    {M_FILE_SAVE, file_save},
    {M_FILE_SAVE_AS, file_save_as},
    {M_FILE_SAVE_RESOURCE, file_save_resource},
    {M_FILE_SAVE_RESOURCE_AS, file_save_resource_as},
    {M_FILE_EXIT, file_exit},
    {M_FILE_EXPORT, file_export},
    {M_ATTR_URL_ANCHOR, attr_url_anchor},
    {M_OPEN_OBJECT, open_object},
    {M_NEW_BOX, new_box},
    {M_NEW_CONE, new_cone},
    {M_NEW_CYLINDER, new_cylinder},
    {M_NEW_HEMISPHERE, new_hemisphere},
    {M_NEW_SPHERE, new_sphere},
    {M_TERRAIN_FLAT, new_terrain_flat},
    {M_TERRAIN_RAND, new_terrain_rand},
    {M_TERRAIN_DATA, new_terrain_data},
    {M_TERRAIN_TARGA, new_terrain_targa},
    {M_EDIT_CUT, edit_cut},
    {M_EDIT_COPY, edit_copy},
    {M_EDIT_PASTE, edit_paste},
    {M_EDIT_DELETE, edit_delete},
    {M_OPT_STATUSBAR, opt_statusbar},
    {M_OPT_TOOLBAR, opt_toolbar},
    {M_OPT_MARKERS, opt_markers},
    {M_OPT_VERBOSE, opt_verbose},
    {M_OPT_VIEW_JUMP, opt_view_jump},
    {M_ATTR_VIEWPOINT, attr_viewpoint},
    {M_NEW_VIEWPOINT, new_viewpoint},
    {M_NEW_WINDOW, new_window},
    {M_NEW_LIGHT, new_light},
    {M_ATTR_LIGHT, attr_light},
    {M_ATTR_HIERARCHY, attr_hierarchy},
    {M_ATTR_POLYGON, attr_polygon},
    {M_ATTR_PATH, attr_path},
    {M_NEW_PATH, attr_path},
    {M_OPEN_PATH, open_path},
    {M_ATTR_GEOMETRY, attr_geometry},
    {M_TOOLS_RENAME, tools_rename},
    {M_TOOLS_TRANSLATE, tools_translate},
    {M_TOOLS_ORIENTATE, tools_orientate},
    {M_TOOLS_SCALE, tools_scale},
    {M_TOOLS_COLOUR, tools_colour},
    {M_TOOLS_TEXTURE, tools_texture},
    {M_TOOLS_RENDER, tools_render},
    {M_ATTR_SENSOR, attr_sensor},
    {M_HELP_HELP, help_help},
    {M_HELP_MEMORY, help_memory},
    {M_HELP_ABOUT, help_about},
};

}  // namespace

// Reads the command member of the event's union, so it may be called for command events only. A
// tag of 1065 runs attr_path, just as 1033 does; a tag of 1029 matches no row and the loop ends
// without effect.
void do_menu_command(xvt_win win, xvt_event* ev) {
    for (const menu_row& r : MENU_COMMANDS)
        if (r.id == ev->v.cmd.tag) {
            r.handle(win);
            return;
        }
}
