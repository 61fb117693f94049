/* app/ui/kelvrml.cpp: the Export Project command and dialog, and the VRML
 * anchor window; see kelvrml.h. */
#include "ui/kelvrml.h"

#include "model/entity.h"
#include "model/object.h"
#include "model/select.h"
#include "model/utils.h"
#include "model/workspace.h"
#include "ui/help.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"
#include "ui/vrml.h"

#include "xvt/xvt.h"

#include <cstring>
#include <string>

namespace {

// Exports the project as a VRML file and edits the URL anchor of an Object. project_export sets
// the texture format to inline, opens the dialog if a texture exists, asks for a target file and
// hands its path to the writer; export_project_eh changes that format only on OK. The dialog's
// choice sits in file-level variables, so XVT_E_CREATE has to reset it. The anchor functions keep
// no state: each looks up the open window and the first selected Object afresh.
enum {
    EP_OK = 1,
    EP_INLINE = 2,
    EP_RGB = 5,
    EP_GIF = 6,
    EP_TGA = 7,
    EP_JPEG = 8,
};
enum { VA_ANCHOR = 2, VA_OK = 3 };

/* The dialog's own choice, copied to the export by OK. */
int dialog_choice = VRML_TEX_INLINE;
// Kept apart from dialog_choice so that unticking Inline restores the last radio: pick GIF, tick
// Inline, untick it, and the choice is VRML_TEX_GIF again.
long dialog_radio = EP_RGB;

int code_of(long radio) {
    switch (radio) {
    case EP_RGB: return VRML_TEX_RGB;
    case EP_GIF: return VRML_TEX_GIF;
    case EP_TGA: return VRML_TEX_TGA;
    case EP_JPEG: return VRML_TEX_JPEG;
    default: return VRML_TEX_INLINE;
    }
}

// Checks one radio of the four and remembers it. dialog_choice is not touched here, so the caller
// sets it as well.
void radios_select(xvt_win win, long id) {
    const xvt_win group[4] = {xvt_win_get_ctl(win, EP_RGB), xvt_win_get_ctl(win, EP_GIF),
                              xvt_win_get_ctl(win, EP_TGA), xvt_win_get_ctl(win, EP_JPEG)};
    xvt_ctl_check_radio_button(xvt_win_get_ctl(win, id), group, 4);
    dialog_radio = id;
}

void radios_enable(xvt_win win, bool on) {
    for (long id : {EP_RGB, EP_GIF, EP_TGA, EP_JPEG}) xvt_win_enable(xvt_win_get_ctl(win, id), on);
}

// Stops at the first Texture entity; a null list counts as holding none.
bool texture_exists() {
    list* l = entity_list_get();
    if (l == nullptr) return false;
    for (list_node* n = l->first; n != nullptr; n = n->next)
        if (((entity_rec*)n->data)->kind == KIND_TEXTURE) return true;
    return false;
}

xvt_win anchor_window() {
    tool_window* tw = tool_window_get(TW_VRML);
    return tw != nullptr && tw->open ? tw->window : nullptr;
}

object_entity* first_selected_object() {
    return (object_entity*)selection_get_next(nullptr, KIND_OBJECT);
}

}  // namespace

long export_project_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        radios_select(win, EP_RGB);
        radios_enable(win, false);
        xvt_ctl_set_checked(xvt_win_get_ctl(win, EP_INLINE), true);
        dialog_choice = VRML_TEX_INLINE;
        break;
    case XVT_E_CONTROL:
        switch (ev->v.ctl.id) {
        case EP_INLINE: {
            xvt_win box = xvt_win_get_ctl(win, EP_INLINE);
            // The handler flips the box itself: the new state is the opposite of what the box
            // shows now. Ticked means inline and greys the radios; unticked falls back on the
            // remembered radio.
            const bool ticked = !xvt_ctl_is_checked(box);
            xvt_ctl_set_checked(box, ticked);
            dialog_choice = ticked ? VRML_TEX_INLINE : code_of(dialog_radio);
            radios_enable(win, !ticked);
            break;
        }
        case EP_RGB:
        case EP_GIF:
        case EP_TGA:
        case EP_JPEG:
            radios_select(win, ev->v.ctl.id);
            dialog_choice = code_of(ev->v.ctl.id);
            break;
        case EP_OK:
            vrml_texture_format_set(dialog_choice);
            xvt_win_destroy(win);
            // Returns before the common call at the end, because win has just been destroyed.
            return 0;
        default:
            break;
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

void project_export() {
    // Set before the dialog opens, so a project without textures, or a dialog closed without OK,
    // is exported inline and does not inherit the format of an earlier export.
    vrml_texture_format_set(VRML_TEX_INLINE);
    if (texture_exists() && !xvt_dlg_create_res(175, export_project_eh, nullptr))
        xvt_dlg_error("Can't open dialog");
    project* p = workspace_project();
    if (p == nullptr) return;
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (!xvt_dir_from_str(p->directory, &spec.dir)) {
        xvt_dlg_warning("Failed to find directory '%s'\n", p->directory);
        return;
    }
    str_copy(spec.type, sizeof spec.type, "wrl");
    std::string proposed = p->file_name;
    // The name is cut at its first dot, not its last: "house.v2.dat" is proposed as "house.wrl".
    const std::size_t dot = proposed.find('.');
    if (dot != std::string::npos) proposed.erase(dot);
    proposed += ".wrl";
    str_copy(spec.name, sizeof spec.name, proposed.c_str());
    if (xvt_dlg_file_save(&spec, "Export file...") != XVT_FILE_OK) return;
    char dir[129];
    // The directory is converted back from spec because the designer may have chosen another one
    // in the file dialog.
    if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir)) {
        xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
        return;
    }
    const std::string path = std::string(dir) + "/" + spec.name;
    app_info("Exporting the project as '%s'\n", path.c_str());
    // A failure was reported by the writer, which left any earlier file.
    if (vrml_file_write(path.c_str()) && tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
}

/* ---- The anchor window --------------------------------------------------- */

long vrml_anchor_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        // Comes first because url_anchor_dialog_show takes no window: it finds it through the tool
        // window record, which must be open by then.
        dialog_place(tool_window_get(TW_VRML), win);
        url_anchor_dialog_show();
        xvt_win_set_focus(xvt_win_get_ctl(win, VA_ANCHOR));
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_VRML), win, ev);
        break;
    case XVT_E_CONTROL:
        // A refused anchor keeps the window open with the typed text, so it can be corrected.
        if (ev->v.ctl.id == VA_OK && url_anchor_dialog_store()) {
            xvt_win_destroy(win);
            return 0;
        }
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void url_anchor_dialog_show() {
    xvt_win win = anchor_window();
    object_entity* o = first_selected_object();
    if (win == nullptr || o == nullptr) return;
    xvt_win_set_title(xvt_win_get_ctl(win, VA_ANCHOR), o->vrml_anchor);
}

bool url_anchor_dialog_store() {
    xvt_win win = anchor_window();
    object_entity* o = first_selected_object();
    // With nothing to store into, the answer is still true, so OK closes the window.
    if (win == nullptr || o == nullptr) return true;
    char text[OBJECT_ANCHOR_MAX] = "";
    xvt_win_get_title(xvt_win_get_ctl(win, VA_ANCHOR), text, sizeof text);
    // The anchor is written between double quotes: a quote or a backslash
    // would end or bend the field in the exported file.
    if (!vrml_anchor_valid(text)) {
        xvt_dlg_warning("The URL anchor may not hold '\"', '\\' or control characters");
        return false;
    }
    str_copy(o->vrml_anchor, sizeof o->vrml_anchor, text);
    return true;
}

// Enables the controls only while an Object is selected. The text in the field is left as it is;
// url_anchor_dialog_show fills it.
void url_anchor_dialog_update() {
    tool_window* tw = tool_window_get(TW_VRML);
    xvt_win win = anchor_window();
    if (win == nullptr) return;
    const bool any = first_selected_object() != nullptr;
    dialog_enable_controls(any, tw);
    if (any) xvt_win_set_focus(xvt_win_get_ctl(win, VA_ANCHOR));
}
