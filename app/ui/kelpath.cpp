/* app/ui/kelpath.cpp: the Path tool window; see kelpath.h. */
#include "ui/kelpath.h"

#include "documents/project_kept.h"
#include "model/icon.h"
#include "model/object.h"
#include "model/select.h"
#include "model/sensor.h"
#include "ui/frame.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The largest rate the field takes: speeds, sample rates and interpolated
 * nodes per segment alike. */
const long RATE_MAX = 10000;

// These settings are handed as they stand to xvt_cust_create when the window is created. Their
// number is taken from the size of the array there, so a line can be added or removed without
// touching a count.
const char* const statusbar_lines[] = {
    "Path Statbar", "DEBUG=FALSE",   "DEFAULT_TEXT=\"Status Bar\"", "FIELD_OFFSET=16",
    "FILL_COLOR=LTGRAY", "FONTSIZE=12", "LEFT_OFFSET=8", "PLAIN=FALSE",
    "TASK_WIN=FALSE", "TEXT_COLOR=BLACK",
};

tool_window* descriptor() { return tool_window_get(TW_PATH); }

// This may be null, and target_moved and path_changed test it before they rewrite what the window
// shows.
xvt_win win_of() { return tool_window_open_window(TW_PATH); }

xvt_win ctl(long id) { return tool_window_ctl(TW_PATH, id); }

void show(long id, bool on) { xvt_win_show(ctl(id), on); }
void enable(long id, bool on) { xvt_win_enable(ctl(id), on); }
void title(long id, const char* text) { xvt_win_set_title(ctl(id), text); }

// 24 bytes hold the longest 64-bit value, 20 characters with its sign, and the terminator.
void title_int(long id, long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld", v);
    title(id, buf);
}

// A control that cannot be found counts as unticked, so callers get a plain answer and need no
// test of their own.
bool ticked(long id) { return ctl(id) != nullptr && xvt_ctl_is_checked(ctl(id)); }

// The cast relies on the entity_rec called head lying at the start of path_entity. The file also
// goes the other way with &p->head.
path_entity* primary() { return (path_entity*)selection_get_primary(KIND_PATH); }

/* The primary Path, or the warning that there is none. */
path_entity* primary_or_warn() {
    path_entity* p = primary();
    if (p == nullptr) xvt_dlg_warning("There is no path selected\n\n");
    return p;
}

// This only stores the text, and the status bar keeps its old words until path_panel_redraw joins
// the three lines. The line must be 0, 1 or 2, and text longer than a row of the panel is cut by
// str_copy.
void set_line(int line, const std::string& text) {
    path_window_state* st = path_window();
    if (st == nullptr) return;
    str_copy(st->panel[line], sizeof st->panel[line], text.c_str());
}

void set_nodes_line(path_entity* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\tNodes: %d", (int)ZIZpath_numnodes(p->path));
    set_line(1, buf);
    path_panel_redraw();
}

/* The text of an edit field, whole up to size - 1 characters. */
void field_text(long id, char* out, int size) {
    // The buffer is ended before the control is looked up, so a missing control leaves an empty
    // string and not stray bytes.
    out[0] = '\0';
    if (ctl(id) != nullptr) xvt_win_get_title(ctl(id), out, size);
}

/* The rate field as a whole number in lo..hi; false, with the refusal every
 * tool window gives a number it does not take, otherwise. */
bool rate_read(long lo, long hi, long* out) {
    // The number in out may be used only after a true return. A false return has already told the
    // user, so callers just leave.
    xvt_win edit = ctl(PATH_RATE);
    if (edit_field_integer(edit, lo, hi, out)) return true;
    edit_field_refuse(edit, "Rate", EDIT_RANGE_WHOLE, (double)lo, (double)hi);
    return false;
}

/* The name of New and Interpolate: valid and unique, or a warning. */
bool name_acceptable(char* name, int size) {
    // On success the caller's buffer holds the very name that was checked, and the caller creates
    // the path with it without reading the field again. Each refusal shows its own warning, so
    // callers return silently.
    field_text(PATH_NAME, name, size);
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("This name is invalid. Please try again");
        return false;
    }
    if (!entity_name_is_unique(name, KIND_PATH, nullptr)) {
        xvt_dlg_warning("This name already exists. Please try again");
        return false;
    }
    return true;
}

void propose_name(const char* stem) {
    char name[ENTITY_NAME_MAX];
    str_copy(name, sizeof name, stem);
    entity_name_make_unique(name, KIND_PATH);
    title(PATH_NAME, name);
}

/* The target of the path moved: the manipulator follows the selection and
 * the frame display follows the current node. */
void target_moved(path_entity* p) {
    // The path is applied before the manipulator is placed, so that the manipulator goes to where
    // the target stands now. The frame display is rewritten only in mode 1, the one layout that
    // shows the slider and its fields.
    ZIZpath_apply(p->path);
    manipulator_to_selection();
    path_window_state* st = path_window();
    if (st != nullptr && st->mode == 1 && win_of() != nullptr) path_dialog_frame(p);
}

// Both callers have just disabled the controls, so what New needs is enabled again here. With
// keep_mode_buttons, used when no path is selected, the mode buttons stay disabled. Without it the
// New button is disabled as the current mode, and ids 3 to 7, the other modes and the visibility
// button, are enabled.
void layout_new(bool keep_mode_buttons) {
    path_dialog_show();
    path_dialog_enable(false, false);
    title(PATH_LOWER_GROUP, "New Path");
    title(PATH_UPPER_GROUP, "Path name");
    enable(PATH_LOWER_GROUP, true);
    enable(PATH_UPPER_GROUP, true);
    propose_name("path");
    show(PATH_NAME, true);
    enable(PATH_NAME, true);
    title(PATH_GENERATE, "Generate");
    show(PATH_GENERATE, true);
    enable(PATH_GENERATE, true);
    if (!keep_mode_buttons) {
        enable(PATH_MODE_NEW, false);
        for (long id = PATH_MODE_PLAY; id <= PATH_VISIBILITY; ++id) enable(id, true);
    }
}

// Each mode starts from the same state: path_dialog_show hides the controls that belong to single
// modes, all controls are enabled, and the case then shows its own. A control added to one mode
// must also be hidden by path_dialog_show, or it stays on screen when the mode changes.
void layout_mode(path_window_state* st, path_entity* p) {
    path_dialog_show();
    tool_window* tw = descriptor();
    dialog_enable_controls(true, tw);
    // Mode n has the button with id PATH_MODE_NEW + n, and the button of the current mode is the
    // disabled one. In mode 3 that is id 5, PATH_MODE_INTERPOLATE.
    for (long id = PATH_MODE_NEW; id <= PATH_MODE_ASSOCIATE; ++id) enable(id, id != PATH_MODE_NEW + st->mode);
    enable(PATH_CONSTRAIN, false);
    switch (st->mode) {
    case 1:
        path_dialog_enable(true, true);
        title(PATH_LOWER_GROUP, "Play Path");
        title(PATH_UPPER_GROUP, "Play");
        for (long id : {PATH_FRAME_SLIDER, PATH_FRAME_LABEL, PATH_FRAME_FIELD, PATH_FRAME_HIGH,
                        PATH_FRAME_LOW, PATH_RATE_UP, PATH_RATE_DOWN, PATH_RATE, PATH_RATE_LABEL,
                        PATH_TO_END, PATH_CONTINUOUS, PATH_OSCILLATE})
            show(id, true);
        title_int(PATH_RATE, p != nullptr ? p->speed : 0);
        title(PATH_RATE_LABEL, "Speed");
        // The bits are those path_play_mode makes: 1 for continuous and 2 for oscillate, so a
        // stored mode of 3 ticks both boxes.
        if (p != nullptr && (p->mode & 0x1) != 0) xvt_ctl_set_checked(ctl(PATH_CONTINUOUS), true);
        if (p != nullptr && (p->mode & 0x2) != 0) xvt_ctl_set_checked(ctl(PATH_OSCILLATE), true);
        path_dialog_frame(p);
        break;
    case 2:
        path_dialog_enable(true, false);
        title(PATH_LOWER_GROUP, "Record");
        title(PATH_UPPER_GROUP, "Play");
        title(PATH_START, "Start");
        title(PATH_END, "Stop");
        for (long id : {PATH_START, PATH_END, PATH_ADD_NODE, PATH_RATE_UP, PATH_RATE_DOWN, PATH_RATE,
                        PATH_RATE_LABEL})
            show(id, true);
        title(PATH_RATE, "1");
        title(PATH_RATE_LABEL, "Sample rate");
        break;
    case 3:
        path_dialog_enable(false, false);
        title(PATH_LOWER_GROUP, "Interpolate");
        title(PATH_UPPER_GROUP, "Path name");
        propose_name("pathi");
        for (long id : {PATH_NAME, PATH_BEZIER, PATH_BSPLINE, PATH_LINEAR, PATH_RATE_UP, PATH_RATE_DOWN,
                        PATH_GENERATE, PATH_RATE, PATH_RATE_LABEL})
            show(id, true);
        title(PATH_GENERATE, "Generate");
        title(PATH_RATE, "5");
        title(PATH_RATE_LABEL, "Nodes");
        break;
    case 4:
        path_dialog_enable(true, false);
        title(PATH_LOWER_GROUP, "Associate");
        title(PATH_UPPER_GROUP, "Play");
        // Record and Associate share these two buttons under different titles. path_eh looks at
        // the mode to tell Start from Add and Stop from Reset.
        title(PATH_START, "Add");
        title(PATH_END, "Reset");
        show(PATH_START, true);
        show(PATH_END, true);
        break;
    default:
        break;
    }
}

/* The model's word that a path changed: a node went, a path was opened. */
void path_changed(path_entity* p) {
    // The window is marked for redraw whichever path changed, but the node line is rewritten at
    // once only for the primary path, since that is the one the panel describes.
    tool_window* tw = descriptor();
    if (tw != nullptr) tw->redraw = 1;
    if (p != nullptr && p == primary() && win_of() != nullptr) set_nodes_line(p);
}

}  // namespace

path_window_state* path_window() {
    tool_window* tw = descriptor();
    return tw != nullptr ? (path_window_state*)tw->state : nullptr;
}

void path_window_install() {
    path_changed_install(path_changed);
}

// The custom controls see each event first, then this window's own cases, and xvt_tx_process_event
// last. Cases must therefore leave the switch with break, because an early return would keep the
// event from the text fields. A control event that arrives before the state exists is passed on
// without being acted upon.
long path_eh(xvt_win win, xvt_event* ev) {
    xvt_cust_process_event(win, ev);
    path_window_state* st = path_window();
    switch (ev->type) {
    case XVT_E_CREATE: {
        xvt_rect r{256, 0, 280, 356};  // along the window's bottom edge
        // The bar is created before path_dialog_update runs, because that call ends by writing the
        // panel, and path_panel_redraw does nothing while there is no bar.
        xvt_cust_create(win, XVT_W_STATBAR, PATH_STATUSBAR, &r, statusbar_lines,
                        (int)(sizeof statusbar_lines / sizeof *statusbar_lines));
        dialog_place(descriptor(), win);
        path_dialog_update();
        break;
    }
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(descriptor(), win, ev);
        break;
    case XVT_E_CONTROL: {
        const long id = ev->v.ctl.id;
        if (st == nullptr) break;
        switch (id) {
        case PATH_MODE_NEW:
        case PATH_MODE_PLAY:
        case PATH_MODE_RECORD:
        case PATH_MODE_INTERPOLATE:
        case PATH_MODE_ASSOCIATE:
            // The mode is the button's distance from PATH_MODE_NEW, so these ids must stay
            // consecutive and in mode order. PATH_MODE_RECORD, for example, gives 4 - 2 = 2. Only
            // the redraw mark is set here; the controls are laid out by path_dialog_update.
            st->mode = (s32)(id - PATH_MODE_NEW);
            if (descriptor() != nullptr) descriptor()->redraw = 1;
            break;
        case PATH_VISIBILITY: path_dialog_visibility(); break;
        case PATH_PLAY_FORWARD: path_dialog_play(1); break;
        case PATH_PLAY_BACK: path_dialog_play(2); break;
        case PATH_STEP_FORWARD: path_dialog_step(1); break;
        case PATH_STEP_BACK: path_dialog_step(2); break;
        case PATH_TO_LAST: path_dialog_goto_end(1); break;
        case PATH_TO_FIRST: path_dialog_goto_end(2); break;
        case PATH_STOP: path_dialog_stop(); break;
        case PATH_FRAME_SLIDER:
            switch (ev->v.ctl.ci.v.sbar.what) {
            // Arrows move one frame and pages move four, both relative to the current frame. A
            // dragged thumb reports a position, so it is passed as absolute.
            case XVT_SC_LINE_UP: path_dialog_frame_slider(-1, true); break;
            case XVT_SC_LINE_DOWN: path_dialog_frame_slider(1, true); break;
            case XVT_SC_PAGE_UP: path_dialog_frame_slider(-4, true); break;
            case XVT_SC_PAGE_DOWN: path_dialog_frame_slider(4, true); break;
            case XVT_SC_THUMB:
            case XVT_SC_THUMB_TRACK: path_dialog_frame_slider(ev->v.ctl.ci.v.sbar.pos, false); break;
            default: break;
            }
            break;
        case PATH_GENERATE:
            if (st->mode == 0) path_dialog_new();
            if (st->mode == 3) path_dialog_interpolate();
            break;
        case PATH_LINEAR:
        case PATH_BSPLINE:
        case PATH_BEZIER: check_radio_in_group(win, id, PATH_LINEAR, PATH_BEZIER); break;
        case PATH_RATE_UP:
        case PATH_RATE_DOWN:
            // 0 steps up and any other value steps down. In Play the new number goes straight to
            // the selected paths, while in the other modes it stays in the field until a command
            // reads it.
            path_dialog_rate_step(id == PATH_RATE_UP ? 0 : 2);
            if (st->mode == 1) path_dialog_rate_edit();
            break;
        case PATH_START:
            if (st->mode == 2) path_dialog_record(1);
            if (st->mode == 4) path_dialog_associate(1);
            break;
        case PATH_ADD_NODE: path_dialog_add_node(); break;
        case PATH_END:
            if (st->mode == 2) path_dialog_record(0);
            if (st->mode == 4) path_dialog_associate(0);
            break;
        case PATH_TO_END:
        case PATH_OSCILLATE:
        case PATH_CONTINUOUS:
            // The click does not change the mark by itself, so it is flipped here. The boxes reach
            // a path only when path_dialog_play reads them.
            xvt_ctl_set_checked(ctl(id), !ticked(id));
            break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

// Despite its name this hides controls: those a single mode uses, with the loop covering ids 15 to
// 23, from the frame display to the interpolation methods. Group boxes, mode buttons and playback
// buttons are left alone.
void path_dialog_show() {
    for (long id : {PATH_NAME, PATH_RATE, PATH_RATE_UP, PATH_RATE_DOWN, PATH_START, PATH_ADD_NODE, PATH_END,
                    PATH_RATE_LABEL, PATH_TO_END, PATH_OSCILLATE, PATH_CONTINUOUS})
        show(id, false);
    for (long id = PATH_FRAME_LABEL; id <= PATH_BEZIER; ++id) show(id, false);
}

// The loop covers ids 8 to 14, the playback buttons from Play forward to Stop, so these must stay
// consecutive.
void path_dialog_enable(bool visible, bool enabled) {
    for (long id = PATH_PLAY_FORWARD; id <= PATH_STOP; ++id) {
        show(id, visible);
        enable(id, enabled);
    }
}

// The layout follows from the primary path and the mode. Without a path, mode 0 still offers New,
// and any other mode leaves just the New button enabled as the way on. With a path, mode 0 gets
// the New layout and the others go to layout_mode. Without a path shown_path keeps its old value,
// which is why path_dialog_frame_slider checks it before use.
void path_dialog_update() {
    tool_window* tw = descriptor();
    path_window_state* st = path_window();
    if (tw == nullptr || st == nullptr || !tw->open || tw->window == nullptr) return;
    dialog_title_update(tw);
    path_entity* p = primary();
    if (p != nullptr) st->shown_path = p->path;
    if (p == nullptr) {
        dialog_enable_controls(false, tw);
        if (st->mode != 0)
            enable(PATH_MODE_NEW, true);
        else
            layout_new(true);
    } else if (st->mode == 0) {
        dialog_enable_controls(false, tw);
        layout_new(false);
    } else {
        layout_mode(st, p);
    }
    path_panel_update();
}

// All three lines are written afresh, and the state line is emptied, so a word such as Playing
// lasts only until the next full update. The first line reads like "path1(no object)" for a path
// without an associated object.
void path_panel_update() {
    path_entity* p = primary();
    if (p == nullptr) {
        set_line(0, "No primary selected path");
        set_line(1, "");
    } else {
        set_line(0, std::string(p->head.name) + "(" +
                        (p->associated != nullptr ? p->associated->name : "no object") + ")");
        char buf[32];
        std::snprintf(buf, sizeof buf, "\tNodes: %d", (int)ZIZpath_numnodes(p->path));
        set_line(1, buf);
    }
    set_line(2, "");
    path_panel_redraw();
}

void path_panel_redraw() {
    path_window_state* st = path_window();
    xvt_win bar = ctl(PATH_STATUSBAR);
    if (st == nullptr || bar == nullptr) return;
    // The lines are simply run together, and the tabs that begin the second and third keep them
    // apart, as in a name, "\tNodes: 5" and "\tPlaying".
    std::string text = std::string(st->panel[0]) + st->panel[1] + st->panel[2];
    // The status bar shows at most 100 characters.
    if (text.size() > 100) text.resize(100);
    xvt_statbar_set_text(bar, text.c_str());
}

/* The Path entity of a path the window made, or null when it cannot be
 * made: the path, its icon and its marker template then go too. */
static path_entity* path_entity_made(const char* name, ZIZpath* path, ZIZobject* icon, ZIZobject* copy,
                                     const path_settings& s) {
    // Once path_new succeeds the caller must not free the three engine items. After a failure they
    // have been deleted here, so the caller may only return. The marker template goes last because
    // the path was given it.
    path_entity* p = path_new(name, "", PATH_NODE_ICON_FILE, path, icon, copy, s);
    if (p == nullptr) {
        ZIZobject_delete(icon);
        ZIZpath_delete(path);
        ZIZobject_delete(copy);
    }
    return p;
}

// The name is checked before anything is created, so a refused name leaves nothing to undo. After
// that the marker template, path, icon and entity are made in turn, each needing the one before.
void path_dialog_new() {
    std::printf("gui path new \n\n");
    char name[129];
    if (!name_acceptable(name, sizeof name)) return;
    ZIZobject* copy = path_marker_source_new();
    if (copy == nullptr) return;
    // The returned factor sizes the path's icon and is also kept in its settings, so the two
    // agree.
    const float scale = icon_rescale(copy, 1.0f, 0.5f);
    ZIZpath* path = ZIZpath_new(copy);
    if (path == nullptr) {
        app_error_pair("path", __LINE__, "unable to create a new path\n");
        ZIZobject_delete(copy);
        return;
    }
    std::printf("Creating path %s \n\n", name);
    ZIZobject* icon = path_icon_create(path, scale, true);
    path_settings s;
    s.icon_scale = scale;
    s.modified = 1;
    path_entity* p = path_entity_made(name, path, icon, copy, s);
    if (p == nullptr) return;
    path_set_colour(&p->head, 255, 255, 255);
    entity_set_modified(&p->head, 1, REFRESH_MAIN | REFRESH_ROW);
    entity_notify(ENTITY_CHANGED_WORLD);
    // A redraw in New mode runs layout_new again, which proposes another free name in place of the
    // one just used.
    if (descriptor() != nullptr) descriptor()->redraw = 1;
}

void path_dialog_interpolate() {
    path_entity* from = primary();
    if (from == nullptr) return;
    // An interpolated path is named by the same rules as a new one: a name
    // the field holds is not cut to fit the name, nor doubled.
    char name[129];
    if (!name_acceptable(name, sizeof name)) return;
    long steps = 0;
    if (!rate_read(1, RATE_MAX, &steps)) return;
    ZIZobject* copy = path_marker_source_new();
    if (copy == nullptr) return;
    const float scale = icon_rescale(copy, 1.0f, 0.5f);
    // The engine's method numbers are 1 for Bezier, 2 for B-spline and 3 for linear. Linear is
    // also the result when no box is ticked.
    const s32 method = ticked(PATH_BEZIER) ? 1 : ticked(PATH_BSPLINE) ? 2 : 3;
    ZIZpath* path = ZIZpath_interpolate(from->path, (s32)steps, method);
    if (path == nullptr) {
        app_error_pair("path", __LINE__, "failed to interpolate path\n");
        ZIZobject_delete(copy);
        return;
    }
    path_icons_to_nodes(path);
    // path_dialog_new gives the template to ZIZpath_new, but an interpolated path comes back
    // already made, so it gets its template here, before the icon is created and the path shown.
    ZIZpath_setmarker(path, copy);
    ZIZobject* icon = path_icon_create(path, scale, false);
    path_settings s;
    s.red = 255;
    s.green = 50;
    s.blue = 50;
    s.icon_scale = scale;
    s.modified = 1;
    path_entity* p = path_entity_made(name, path, icon, copy, s);
    if (p == nullptr) return;
    path_set_colour(&p->head, 255, 50, 50);
    path_show(p);
    app_info("path '%s' created\n", name);
    entity_set_modified(&p->head, 1, REFRESH_MAIN);
    entity_notify(ENTITY_CHANGED_WORLD);
}

// Each selected path is switched by its own state, so a mixed selection swaps and does not become
// uniform. The panel has one state line, which ends up telling about the last path walked.
void path_dialog_visibility() {
    for (entity_rec* e = selection_get_next(nullptr, KIND_PATH); e != nullptr; e = selection_get_next(e, KIND_PATH)) {
        path_entity* p = (path_entity*)e;
        if (ZIZpath_getvisible(p->path)) {
            ZIZpath_setvisible(p->path, 0);
            app_message("path '%s' is invisible\n", e->name);
            p->visible = 0;
            set_line(2, "\tInvisible");
        } else {
            app_message("path '%s' is visible\n", e->name);
            // Markers are hung and coloured before path_show, so the path comes back with its own
            // colour.
            path_markers_hang(p);
            path_set_colour(e, p->red, p->green, p->blue);
            p->visible = 1;
            path_show(p);
            set_line(2, "\tVisible");
        }
        path_panel_redraw();
    }
}

// Bit 1 means continuous and bit 2 oscillate. Oscillate alone gives 2, both give 3, and to_end
// overrides the other two with 0.
s32 path_play_mode(bool to_end, bool oscillate, bool continuous) {
    s32 mode = 0;
    if (oscillate) mode = 2;
    if (continuous) mode = oscillate ? 3 : 1;
    if (to_end) mode = 0;
    return mode;
}

void path_dialog_play(int direction) {
    path_entity* p = primary_or_warn();
    if (p == nullptr) return;
    const s32 mode = path_play_mode(ticked(PATH_TO_END), ticked(PATH_OSCILLATE), ticked(PATH_CONTINUOUS));
    // Mode and direction are set before playing starts, 1 being forward and 2 back. The mode is
    // also kept in the entity, from which layout_mode ticks the boxes again, and the playing flag
    // tells path_dialog_step that it must stop the path first.
    ZIZpath_setmode(p->path, mode);
    ZIZpath_setdirection(p->path, (s16)direction);
    ZIZpath_play(p->path);
    p->playing = 1;
    p->mode = mode;
    if (path_window() != nullptr) path_window()->playing = 1;
    set_line(2, "\tPlaying");
    path_panel_redraw();
    app_message("path %s is now playing\n", p->head.name);
}

void path_dialog_stop() {
    path_entity* p = primary_or_warn();
    if (p == nullptr) return;
    ZIZpath_stop(p->path);
    p->playing = 0;
    if (path_window() != nullptr) path_window()->playing = 0;
    set_line(2, "\tStopped");
    path_panel_redraw();
    app_message("path %s has stopped playing\n", p->head.name);
}

void path_dialog_step(int direction) {
    path_entity* p = primary_or_warn();
    if (p == nullptr || ZIZpath_numnodes(p->path) <= 0) return;
    // A playing path is stopped first, or the engine would go on moving the current node after the
    // step.
    if (p->playing) {
        ZIZpath_stop(p->path);
        p->playing = 0;
    }
    // At either end the walk fails and the current node stays.
    (void)ZIZpath_seek(p->path, direction == 1 ? 1 : -1, 2);
    target_moved(p);
}

void path_dialog_goto_end(int which) {
    path_entity* p = primary_or_warn();
    if (p == nullptr || ZIZpath_numnodes(p->path) <= 0) return;
    // The last argument of ZIZpath_seek says where the offset counts from: 1 is the first node, 2
    // the current one and 3 the last. An offset of 0 thus lands on the end itself.
    if (which == 2) {
        (void)ZIZpath_seek(p->path, 0, 1);
        app_message("current node is at the start of path %s\n", p->head.name);
    } else {
        (void)ZIZpath_seek(p->path, 0, 3);
        app_message("current node is at the end of path %s\n", p->head.name);
    }
    target_moved(p);
}

/* The place of the current node counted from 0, or 0 without one. */
static int current_index(ZIZpath* path) {
    int i = 0;
    ZIZpathnode* current = ZIZpath_getcurrent(path);
    for (ZIZpathnode* n = ZIZpath_getfirst(path); n != nullptr; n = ZIZpathnode_next(n), ++i)
        if (n == current) return i;
    return 0;
}

// A null path and a path without nodes are treated alike: the display is disabled and stands at
// frame 1. Past that early return p cannot be null, because a node count above 0 came from it.
void path_dialog_frame(path_entity* p) {
    path_window_state* st = path_window();
    if (st == nullptr) return;
    st->shown_path = p != nullptr ? p->path : nullptr;
    const s32 n = p != nullptr ? ZIZpath_numnodes(p->path) : 0;
    st->node_count = n > 0 ? n : 0;
    xvt_win bar = ctl(PATH_FRAME_SLIDER);
    if (st->node_count == 0) {
        enable(PATH_FRAME_SLIDER, false);
        enable(PATH_FRAME_LABEL, false);
        title(PATH_FRAME_FIELD, "1");
        enable(PATH_FRAME_FIELD, false);
        show(PATH_FRAME_LOW, false);
        show(PATH_FRAME_HIGH, false);
        xvt_sbar_set_range(bar, XVT_SBAR_CONTROL, 0, 1);
        xvt_sbar_set_pos(bar, XVT_SBAR_CONTROL, 0);
        st->frame = 1;
        return;
    }
    xvt_sbar_set_range(bar, XVT_SBAR_CONTROL, 0, st->node_count - 1);
    title(PATH_FRAME_LOW, "1");
    title_int(PATH_FRAME_HIGH, st->node_count);
    // With five nodes and the third one current, the slider runs from 0 to 4 and stands at 2,
    // while the field shows 3 and the high label 5.
    const int at = current_index(p->path);
    st->frame = at + 1;
    xvt_sbar_set_pos(bar, XVT_SBAR_CONTROL, at);
    title_int(PATH_FRAME_FIELD, st->frame);
}

void path_dialog_frame_slider(int amount, bool relative) {
    path_window_state* st = path_window();
    // The shown path may have been deleted since the window last looked:
    // only a path some Path entity still holds is touched.
    if (st == nullptr || st->node_count == 0 || path_of(st->shown_path) == nullptr ||
        ZIZpath_getcurrent(st->shown_path) == nullptr)
        return;
    // Slider position k stands for node k + 1, which the field shows.
    long frame = relative ? (long)st->frame + amount : (long)amount + 1;
    // The count is read from the engine again, since nodes may have come or gone since node_count
    // was stored. With five nodes, a page down from frame 3 asks for 7 and is held at 5, which
    // puts the slider at 4 and seeks node 4 counted from the first.
    const long count = ZIZpath_numnodes(st->shown_path);
    if (frame < 1) frame = 1;
    if (frame > count) frame = count;
    st->frame = (s32)frame;
    xvt_sbar_set_pos(ctl(PATH_FRAME_SLIDER), XVT_SBAR_CONTROL, (int)frame - 1);
    title_int(PATH_FRAME_FIELD, frame);
    (void)ZIZpath_seek(st->shown_path, (s32)frame - 1, 1);
    ZIZpath_apply(st->shown_path);
}

void path_dialog_rate_step(int which) {
    path_window_state* st = path_window();
    if (st == nullptr) return;
    long v = 0;
    if (!rate_read(-RATE_MAX, RATE_MAX, &v)) return;
    if (which == 0) {
        // In Play the upward limit is the shown path's node count, elsewhere RATE_MAX. With 20
        // nodes, a step up from 20 stays at 20 and one from 50 drops to 20. Stepping down stops at
        // 1.
        const long cap = st->mode == 1 ? st->node_count : RATE_MAX;
        v = v + 1 > cap ? cap : v + 1;
    } else {
        v = v - 1 < 1 ? 1 : v - 1;
    }
    title_int(PATH_RATE, v);
}

void path_dialog_rate_edit() {
    long v = 0;
    if (!rate_read(-RATE_MAX, RATE_MAX, &v)) return;
    for (entity_rec* e = selection_get_next(nullptr, KIND_PATH); e != nullptr; e = selection_get_next(e, KIND_PATH)) {
        path_entity* p = (path_entity*)e;
        ZIZpath_setspeed(p->path, (s32)v);
        // The speed is read back, so the entity keeps what the engine took and not what was typed.
        p->speed = ZIZpath_getspeed(p->path);
    }
}

void path_dialog_record(int start) {
    path_entity* p = primary();
    if (p == nullptr) return;
    if (start) {
        // A refused recording leaves the path's colour, its modified mark and the panel as they
        // were.
        if (!ZIZpath_record(p->path)) {
            xvt_dlg_warning("unable to record the path\n");
            return;
        }
        ZIZobject_setcolor12(p->head.node, 0xFFF);
        p->head.modified = 1;
        app_message("recording nodes to the active path\n");
    } else {
        sensor_noop_scan();
        ZIZpath_stop(p->path);
    }
    // Nothing polls the engine during recording, so the count is written when recording starts and
    // again when it stops, which then includes the recorded nodes.
    set_nodes_line(p);
}

void path_dialog_add_node() {
    path_entity* p = primary();
    if (p == nullptr) return;
    ZIZviewpoint* v = object_view_viewpoint();
    // The first three floats are the position and the last four the orientation, which is why the
    // orientation is read and set at pose + 3.
    float pose[7];
    ZIZviewpoint_getposition(v, pose);
    ZIZviewpoint_getorientation(v, pose + 3);
    ZIZpathnode* node = ZIZpathnode_new(pose);
    if (node == nullptr) return;
    ZIZpath_appendnode(p->path, node);
    // The marker is asked for only after the node has joined the path. It is placed and attached
    // only while the path is visible; for a hidden path, path_dialog_visibility hangs the markers
    // when it is shown again.
    if (ZIZpath_getvisible(p->path) && ZIZpathnode_getmarker(node) != nullptr) {
        ZIZobject* m = ZIZpathnode_getmarker(node);
        ZIZobject_setposition(m, pose);
        ZIZobject_setorientation(m, pose + 3);
        ZIZobject_attach(p->head.node, m);
    }
    p->head.modified = 1;
    std::printf("a node has been added to path \n");
    // The whole path is coloured again so that the new node's marker matches the others.
    path_set_colour(&p->head, p->red, p->green, p->blue);
    set_nodes_line(p);
}

void path_dialog_associate(int add) {
    path_entity* p = primary();
    if (p == nullptr) return;
    // The designer's association replaces one kept from the open.
    kept_association_drop(p->head.name);
    if (add) {
        // Only the first Object of the selection walk is taken, as a path has a single associated
        // object.
        entity_rec* o = selection_get_next(nullptr, KIND_OBJECT);
        if (o == nullptr) return;
        // The engine's object and the entity's associated pointer are changed together, here and
        // in the reset below. The engine uses the first, and the panel takes the object's name
        // from the second.
        ZIZpath_setobject(p->path, o->node);
        p->associated = o;
        set_line(2, std::string("\tAdding ") + o->name);
    } else {
        ZIZpath_setobject(p->path, nullptr);
        p->associated = nullptr;
        set_line(2, "\tReseting");
        std::printf("Clearing the path\n");
    }
    path_panel_redraw();
}
