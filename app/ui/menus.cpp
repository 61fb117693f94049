/* app/ui/menus.cpp: the menu commands; see menus.h.
 *
 * Only the commands whose windows and operations exist are dispatched; the
 * menu bar shows every other item greyed, and an id without a command does
 * nothing.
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
#include "model/select.h"
#include "ui/tools.h"
#include "ui/kelabout.h"
#include "ui/kelmain.h"
#include "ui/kelrename.h"
#include "ui/kelsensor.h"
#include "ui/kelview.h"
#include "ui/kelwin.h"

#include "xvt/xvt.h"

namespace {

main_state* state() {
    return tool_window_get(TW_MAIN) != nullptr ? (main_state*)tool_window_get(TW_MAIN)->state : nullptr;
}

/* Flips a switch of the main window's state and sets its check mark. */
u8 flip(xvt_win win, u8* flag, long id) {
    *flag = *flag ? 0 : 1;
    xvt_menu_set_item_checked(win, id, *flag != 0);
    return *flag;
}

void show_main_control(long id, bool show) {
    if (tool_window_get(TW_MAIN) == nullptr || tool_window_get(TW_MAIN)->window == nullptr) return;
    xvt_win c = xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, id);
    if (c != nullptr) xvt_win_show(c, show);
}

}  // namespace

void do_menu_command(xvt_win win, xvt_event* ev) {
    main_state* s = state();
    switch (ev->v.cmd.tag) {
    case M_FILE_NEW:
        // Unsaved work is asked about first, as on quit.
        if (!quit_unsaved_work_resolved()) break;
        selection_clear();
        universe_clear();
        environment_init();
        tool_windows_set_changed(1);
        if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
        break;
    case M_FILE_OPEN:
        project_open();
        break;
    case M_FILE_SAVE:
        project_save(1);
        break;
    case M_FILE_SAVE_AS:
        project_save(0);
        break;
    case M_FILE_EXIT:
        if (quit_can_close()) quit_program();
        break;
    case M_OPEN_OBJECT:
        object_open_file();
        break;
    case M_NEW_BOX:
        tool_window_open(tool_window_get(TW_CREATE_BOX), create_box_eh);
        break;
    case M_NEW_CONE:
        tool_window_open(tool_window_get(TW_CREATE_CONE), create_cone_eh);
        break;
    case M_NEW_CYLINDER:
        tool_window_open(tool_window_get(TW_CREATE_CYLINDER), create_cylinder_eh);
        break;
    case M_NEW_HEMISPHERE:
        tool_window_open(tool_window_get(TW_CREATE_HEMISPHERE), create_hemisphere_eh);
        break;
    case M_NEW_SPHERE:
        tool_window_open(tool_window_get(TW_CREATE_SPHERE), create_sphere_eh);
        break;
    case M_EDIT_CUT:
        edit_cut_confirm();
        break;
    case M_EDIT_COPY:
        edit_copy_confirm();
        break;
    case M_EDIT_PASTE:
        edit_paste_confirm();
        break;
    case M_EDIT_DELETE:
        edit_delete_confirm();
        break;
    case M_OPT_STATUSBAR:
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
            app_set_verbose(app_verbose() ? 0 : 1);
            if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
        }
        break;
    case M_OPT_VIEW_JUMP:
        if (s != nullptr) {
            view_set_jump(flip(win, &s->viewpoint_jump, M_OPT_VIEW_JUMP));
            if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
        }
        break;
    case M_ATTR_VIEWPOINT:
        tool_window_open(tool_window_get(TW_MODIFY_VIEW), modify_view_eh);
        break;
    case M_NEW_VIEWPOINT:
        tool_window_open(tool_window_get(TW_CREATE_VIEW), create_view_eh);
        break;
    case M_NEW_WINDOW:
        tool_window_open(tool_window_get(TW_WINZIZ), create_window_eh);
        break;
    case M_TOOLS_RENAME:
        tool_window_open(tool_window_get(TW_RENAME), rename_eh);
        break;
    case M_ATTR_SENSOR:
        tool_window_open(tool_window_get(TW_SENSOR_SCALE), sensor_scale_eh);
        break;
    case M_HELP_HELP:
        xvt_help_display_topic(help_file_get(), 32006);
        break;
    case M_HELP_MEMORY:
        app_message("Memory info\n\n");
        memory_info_report();
        break;
    case M_HELP_ABOUT:
        tool_window_open(tool_window_get(TW_ABOUT), about_kelmora_eh);
        break;
    default:
        break;
    }
}
