/* app/ui/kelconfp.cpp: the conversion notice (161) and its handler. The
 * notice's data lives on the stack of texture_convert_notice, which waits
 * inside the modal dialog, so it outlives every event the handler gets. */
#include "ui/kelconfp.h"

#include "model/utils.h"
#include "model/workspace.h"
#include "ui/help.h"
#include "ui/kelfuncs.h"

#include "xvt/xvt.h"

#include <cstring>

/* The Texture window's path field. */
#define CONFP_TEXTURE_PATH_FIELD 2

static void show_in_texture_window(const char* path) {
    xvt_win field = tool_window_ctl(TW_TEXTURE, CONFP_TEXTURE_PATH_FIELD);
    if (field != nullptr) xvt_win_set_title(field, path);
}

/* "Change": asks for the file to write, starting in the project's image
 * directory with the whole current path proposed. A confirmed choice
 * becomes the path; cancelling keeps it. */
static void change_path(confirm_path_rec* rec) {
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (workspace_project() == nullptr || !xvt_dir_from_str(workspace_project()->image_dir, &spec.dir)) {
        app_error_pair("kelconfp", __LINE__, "failed to convert image dir to xvt representation\n");
        return;
    }
    str_copy(spec.name, sizeof spec.name, rec->path);
    const int r = xvt_dlg_file_open(&spec, "Select Texture file...");
    if (r == XVT_FILE_CANCEL) return;
    char dir[XVT_PATH_MAX];
    if (r != XVT_FILE_OK || spec.name[0] == '\0') {
        // Nothing named: the writing then fails rather than go elsewhere.
        rec->path[0] = '\0';
    } else if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir) ||
               !str_join(rec->path, rec->size, dir, "/", spec.name)) {
        // str_join left the path empty: nothing is written where the
        // designer did not choose.
        rec->path[0] = '\0';
        xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
    }
    show_in_texture_window(rec->path);
}

long confirm_path_eh(xvt_win win, xvt_event* ev) {
    confirm_path_rec* rec = (confirm_path_rec*)xvt_win_get_data(win);
    switch (ev->type) {
    case XVT_E_CREATE:
        if (rec != nullptr) {
            xvt_win_set_title(xvt_win_get_ctl(win, 3), rec->message != nullptr ? rec->message : "");
            xvt_win_set_title(xvt_win_get_ctl(win, 4), rec->path != nullptr ? rec->path : "");
        }
        break;
    case XVT_E_CONTROL:
        if (ev->v.ctl.id == 1 || ev->v.ctl.id == 2) {
            const bool change = ev->v.ctl.id == 1;
            // The notice goes first, so the file dialog does not open over it.
            xvt_win_destroy(win);
            if (rec != nullptr && rec->path != nullptr) {
                if (change)
                    change_path(rec);
                else
                    show_in_texture_window(rec->path);
            }
            return 0;
        }
        break;
    case XVT_E_CLOSE:
        xvt_win_destroy(win);
        return 0;
    case XVT_E_DESTROY:
        help_assoc_forget(win);
        return 0;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void texture_convert_notice(const char* message, char* path, std::size_t path_size) {
    if (path == nullptr || path_size == 0) return;
    confirm_path_rec rec{message, path, path_size};
    if (!xvt_dlg_create_res(161, confirm_path_eh, &rec)) xvt_dlg_error("Can't open dialog");
}
