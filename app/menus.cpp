/* app/menus.cpp: the menu commands; see menus.h.
 *
 * Only the commands whose windows and operations exist are dispatched; the
 * menu bar shows every other item greyed, and an id without a command does
 * nothing.
 */
#include "menus.h"

#include "entity.h"
#include "kelfuncs.h"
#include "kelmora.h"
#include "enviro.h"
#include "maker.h"
#include "object.h"
#include "project.h"
#include "select.h"
#include "tools.h"
#include "ui/kelabout.h"
#include "ui/kelmain.h"
#include "ui/kelrename.h"
#include "ui/kelsensor.h"
#include "ui/kelview.h"
#include "ui/kelwin.h"

#include "xvt/xvt.h"

namespace {

// The cast relies on the main window's state being a main_state. Null means there is no main
// window, and the commands that flip a switch test for that before they touch the state.
main_state* state() {
    return tw_main != nullptr ? (main_state*)tw_main->state : nullptr;
}

/* Flips a switch of the main window's state and sets its check mark. */
u8 flip(xvt_win win, u8* flag, long id) {
    *flag = *flag ? 0 : 1;
    // The check mark is set from the stored switch, not from the menu's own mark, so the two agree
    // after each flip.
    xvt_menu_set_item_checked(win, id, *flag != 0);
    return *flag;
}

// A missing window or control is passed over, so a command may store its switch even when there is
// nothing to show or hide.
void show_main_control(long id, bool show) {
    if (tw_main == nullptr || tw_main->window == nullptr) return;
    xvt_win c = xvt_win_get_ctl(tw_main->window, id);
    if (c != nullptr) xvt_win_show(c, show);
}

}  // namespace

// The state is fetched once for the whole command and may be null. Commands that open a window
// pass its descriptor and its handler as a pair, which must belong together.
void do_menu_command(xvt_win win, xvt_event* ev) {
    main_state* s = state();
    switch (ev->v.cmd.tag) {
    // When the question about unsaved work is not resolved, the command ends before anything has
    // been cleared.
    case M_FILE_NEW:
        // Unsaved work is asked about first, as on quit.
        if (!unsaved_work_resolved()) break;
        // The selection is emptied before the universe it was made in.
        selection_clear();
        universe_clear();
        environment_init();
        changed = 1;
        if (tw_main != nullptr) tw_main->redraw = 1;
        break;
    case M_FILE_OPEN:
        project_open();
        break;
    case M_FILE_SAVE:
        // Save passes 1 and Save As passes 0; both go through the same routine.
        project_save(1);
        break;
    case M_FILE_SAVE_AS:
        project_save(0);
        break;
    case M_FILE_EXIT:
        if (app_can_close()) app_quit();
        break;
    case M_OPEN_OBJECT:
        object_open_file();
        break;
    case M_NEW_BOX:
        tool_window_open(tw_create_box, create_box_eh);
        break;
    case M_NEW_CONE:
        tool_window_open(tw_create_cone, create_cone_eh);
        break;
    case M_NEW_CYLINDER:
        tool_window_open(tw_create_cylinder, create_cylinder_eh);
        break;
    case M_NEW_HEMISPHERE:
        tool_window_open(tw_create_hemisphere, create_hemisphere_eh);
        break;
    case M_NEW_SPHERE:
        tool_window_open(tw_create_sphere, create_sphere_eh);
        break;
    case M_EDIT_CUT:
        entity_cut_confirm();
        break;
    case M_EDIT_COPY:
        entity_copy_confirm();
        break;
    case M_EDIT_PASTE:
        entity_paste_confirm();
        break;
    case M_EDIT_DELETE:
        entity_delete_confirm();
        break;
    case M_OPT_STATUSBAR:
        // The flip happens while the arguments are evaluated, so the switch and its check mark
        // change even if the control is not found.
        if (s != nullptr) show_main_control(MAIN_STATUSBAR, flip(win, &s->statusbar_shown, M_OPT_STATUSBAR));
        break;
    case M_OPT_TOOLBAR:
        if (s != nullptr) show_main_control(MAIN_TOOLBAR, flip(win, &s->toolbar_shown, M_OPT_TOOLBAR));
        break;
    case M_OPT_MARKERS:
        if (s != nullptr) markers_show(flip(win, &s->markers_shown, M_OPT_MARKERS) != 0);
        break;
    case M_OPT_VERBOSE:
        if (s != nullptr) {
            flip(win, &s->verbose_checked, M_OPT_VERBOSE);
            // The global is toggled by its own value and not copied from the switch, so it matches
            // the check mark as long as both start out equal.
            verbose = verbose ? 0 : 1;
            if (tw_main != nullptr) tw_main->redraw = 1;
        }
        break;
    case M_OPT_VIEW_JUMP:
        if (s != nullptr) {
            // The new value is just stored here, and the redraw flag is raised so that the main
            // window is drawn again.
            flip(win, &s->viewpoint_jump, M_OPT_VIEW_JUMP);
            if (tw_main != nullptr) tw_main->redraw = 1;
        }
        break;
    case M_ATTR_VIEWPOINT:
        tool_window_open(tw_modify_view, modify_view_eh);
        break;
    case M_NEW_VIEWPOINT:
        tool_window_open(tw_create_view, create_view_eh);
        break;
    case M_NEW_WINDOW:
        tool_window_open(tw_winziz, create_window_eh);
        break;
    case M_TOOLS_RENAME:
        tool_window_open(tw_rename, rename_eh);
        break;
    case M_ATTR_SENSOR:
        tool_window_open(tw_sensor_scale, sensor_scale_eh);
        break;
    case M_HELP_HELP:
        xvt_help_display_topic(help_file_get(), 32006);
        break;
    case M_HELP_MEMORY:
        // The heading goes out first so that the report's lines follow it.
        app_message("Memory info\n\n");
        memory_info_report();
        break;
    case M_HELP_ABOUT:
        tool_window_open(tw_about, about_kelmora_eh);
        break;
    default:
        break;
    }
}
