/* app/ui/kelmain.cpp: the main window; see kelmain.h. */
#include "ui/kelmain.h"
#include "ui/quit.h"
#include "ui/edit.h"

#include "model/follow.h"

#include "ui/frame.h"
#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "ui/menus.h"
#include "documents/project.h"
#include "model/objman.h"
#include "ui/objmanwin.h"
#include "model/sensor.h"
#include "model/select.h"
#include "ui/tools.h"
#include "model/view.h"

#include "xvt/xvt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// make_toggle puts the picture before these lines and the state after them. Its array has room for
// ten entries, which these eight fill exactly, so a line added here needs a larger array there.
const char* const toggle_common[] = {
    "BACK_COLOR=WHITE", "DEBUG=FALSE",      "DESC=\"Toggle Button\"", "FILL_COLOR=LTGRAY",
    "FONTFAMILY=\"System\"", "FONTSIZE=8", "POS=\"AUTO\"",           "SIZE=\"10x10\"",
};

const char* const statusbar_lines[] = {
    "",           "DEBUG=FALSE",   "DEFAULT_TEXT=\"None\"", "FIELD_OFFSET=16",
    "FILL_COLOR=LTGRAY", "FONTSIZE=12", "LEFT_OFFSET=8",    "PLAIN=FALSE",
    "TASK_WIN=FALSE", "TEXT_COLOR=BLACK", "AUTOSIZED",
};

// A button line gives its id, its picture number and its tip. The ids must equal the TB_ values,
// because toolbar_command switches on them: PICBUTN=30 is TB_CUT. Picture 27 of the pick-many
// toggle is also the one toolbar_command restores when the button comes up.
const char* const toolbar_lines[] = {
    "Main Task Toolbar",
    "DEBUG=FALSE",
    "FILL_COLOR=LTGRAY",
    "HORIZONTAL=TRUE",
    "LEFT_OFFSET=0",
    "LEFT_START=6",
    "PLAIN=FALSE",
    "TASK_WIN=FALSE",
    "TEXT_COLOR=BLACK",
    "TOP_OFFSET=3",
    "VERTICAL=FALSE",
    "/* pharse comment */",
    "AUTOSIZE",
    "PICBUTN=10,1,\"Open project\"",
    "PICBUTN=20,2,\"Save project\"",
    "SEPARATOR",
    "PICBUTN=30,3,\"Cut entity\"",
    "PICBUTN=40,4,\"Copy entity\"",
    "PICBUTN=50,5,\"Paste entity\"",
    "PICBUTN=60,6,\"Delete entity\"",
    "SEPARATOR",
    "PICBUTN=170,24,\"Undo to resources last position\"",
    "PICBUTN=180,25,\"Redo to resources next position\"",
    "SEPARATOR",
    "PICBUTN=100,26,\"Deselect all\"",
    "TOGLBUTN=150,27,\"Toggle pick many - pick single mode\"",
    "SEPARATOR",
    "PICBUTN=90,18,\" Find selected\"",
    "PICBUTN=140,17,\"Fetch selected\"",
    "PICBUTN=70,7,\"View all\"",
    "SEPARATOR",
    "TOGLBUTN=110,15,\"Toggle follow on - follow off mode\"",
    "SEPARATOR",
    "PICBUTN=120,19,\"Sensor scale\"",
    "SEPARATOR",
};

/* The toolbar buttons that stand for a menu item: their tip is that item's
 * title, as the menu shows it, so a button says what it does in the words
 * the menu uses. The others keep the description of the template. */
struct button_item {
    long button;
    long item;
};
const button_item TOOLBAR_ITEMS[] = {
    {TB_OPEN, M_FILE_OPEN}, {TB_SAVE, M_FILE_SAVE},   {TB_CUT, M_EDIT_CUT},
    {TB_COPY, M_EDIT_COPY}, {TB_PASTE, M_EDIT_PASTE}, {TB_DELETE, M_EDIT_DELETE},
};

// The toolbar must exist before this runs, or nothing is set. An item whose title cannot be read
// keeps the tip from the template.
void toolbar_tips_set(xvt_win win) {
    xvt_win bar = xvt_win_get_ctl(win, MAIN_TOOLBAR);
    if (bar == nullptr) return;
    for (const button_item& b : TOOLBAR_ITEMS) {
        char title[64];
        if (xvt_menu_get_item_title(win, b.item, title, sizeof title))
            xvt_toolbar_set_tip(bar, b.button, title);
    }
}

// The rate that fills the gauge completely. It outlives single calls, so the scale does not jump
// between timer events; frame_gauge_reset brings it back to 60.
float gauge_peak = 60.0f;

main_state* state() {
    return tool_window_get(TW_MAIN) != nullptr ? (main_state*)tool_window_get(TW_MAIN)->state : nullptr;
}

// Null until the main window is recorded, and callers test for that.
xvt_win ctl(long id) {
    return tool_window_get(TW_MAIN) != nullptr && tool_window_get(TW_MAIN)->window != nullptr ? xvt_win_get_ctl(tool_window_get(TW_MAIN)->window, id)
                                                            : nullptr;
}

void make_toggle(xvt_win win, long id, const xvt_rect& r, const char* picture, bool down) {
    const char* lines[10];
    int n = 0;
    lines[n++] = picture;
    for (const char* l : toggle_common) lines[n++] = l;
    lines[n++] = down ? "STATE=down" : "STATE=up";
    xvt_cust_create(win, XVT_W_TOGGLE, id, &r, lines, n);
}

// This raises a flag in the window's record and draws nothing itself.
void main_redraw() {
    if (tool_window_get(TW_MAIN) != nullptr) tool_window_get(TW_MAIN)->redraw = 1;
}

// The label follows the sensor's mode instead of being flipped here, so it stays right when the
// mode is changed elsewhere and main_window_update runs.
void pickfly_text() {
    xvt_win b = ctl(MAIN_PICKFLY);
    if (b != nullptr) xvt_win_set_title(b, sensor_fly_mode() ? " Fly Resource" : " Pick Resource");
}

/* Edit-mode buttons 1..4 choose texture, object, polygon and vertex. */
void edit_mode_button(xvt_win win, long id, int state) {
    static const char* const names[4] = {"Texture Edit \n\n", "Object Edit \n\n",
                                         "Poly Edit \n\n", "Vertex Edit \n\n"};
    // Both tables are indexed by id - 1. The modes run opposite to the ids: Texture, id 1, is mode
    // 3 and Vertex, id 4, is mode 0.
    static const int modes[4] = {3, 2, 1, 0};
    app_message("%s", names[id - 1]);
    // A button coming up changes no mode, so the last mode chosen stays in force.
    if (state != XVT_TOGGLE_DOWN) return;
    // The toggles are separate controls, so the rule that one excludes the others is kept by hand.
    // The loop relies on their ids being 1 to 4.
    for (long k = 1; k <= 4; ++k)
        if (k != id) xvt_toggle_set_state(xvt_win_get_ctl(win, k), XVT_TOGGLE_UP);
    workspace_set_edit_mode(modes[id - 1]);
}

// Commands on the project or the view raise the main window's redraw flag. Those that alter the
// selection or step through the history mark the tool windows as changed as well or instead.
void toolbar_command(xvt_win bar, long button, int state) {
    switch (button) {
    case TB_OPEN:
        // A project is opened only once unsaved work has been dealt with; the redraw is asked for
        // either way.
        if (quit_unsaved_work_resolved()) project_open();
        main_redraw();
        break;
    case TB_SAVE:
        project_save(1);
        main_redraw();
        break;
    case TB_CUT:
        edit_cut_confirm();
        main_redraw();
        break;
    case TB_COPY:
        edit_copy_confirm();
        main_redraw();
        break;
    case TB_PASTE:
        edit_paste_confirm();
        main_redraw();
        break;
    case TB_DELETE:
        edit_delete_confirm();
        main_redraw();
        break;
    case TB_UNDO:
        history_undo();
        tool_windows_set_changed(1);
        break;
    case TB_REDO:
        history_redo();
        tool_windows_set_changed(1);
        break;
    case TB_DESELECT:
        selection_clear();
        tool_windows_set_changed(1);
        break;
    case TB_PICK_MANY:
        // The button's new state decides the mode, and its picture is swapped to match. Going back
        // to single drops the whole selection, because several objects may have been picked.
        if (state == XVT_TOGGLE_DOWN) {
            xvt_toolbar_set_picture(bar, TB_PICK_MANY, "#20");
            workspace_set_pick_many(1);
        } else {
            xvt_toolbar_set_picture(bar, TB_PICK_MANY, "#27");
            workspace_set_pick_many(0);
            selection_clear();
        }
        main_redraw();
        tool_windows_set_changed(1);
        break;
    case TB_VIEW_ALL:
        view_show_all(ZIZuniverse_getviewpoint());
        manipulator_to_selection();
        main_redraw();
        break;
    case TB_FOLLOW:
        // The new mode is the opposite of the current one; the toggle's own state is not
        // consulted.
        follow_set_mode(follow_mode_on() ? 0 : 1);
        main_redraw();
        // The mode is read again after the change, so the reset happens on switching on, and only
        // with something selected to follow.
        if (follow_mode_on() && selection_get_primary(MASK_SAVEABLE) != nullptr) follow_reset();
        break;
    case TB_SENSOR_SCALE:
        sensors_set_angularrate();
        sensors_set_sensitivity();
        main_redraw();
        break;
    case TB_FIND:
        view_find_selected();
        break;
    case TB_FETCH:
        view_fetch_selected();
        break;
    default:
        break;
    }
}

void scroll_event(long id, const xvt_ctl_info& ci) {
    if (id == MAIN_VSCROLL) {
        const int n = objman_rows();
        int row = objman_vscroll_row(ci.v.sbar.what, ci.v.sbar.pos, n, objman_first(), objman_visible());
        // A thumb action keeps the position the user gave. With 30 rows, position 3400 leads to
        // row 10, whose computed position is 3333; using that would pull the thumb from under the
        // mouse. Other actions have no position of their own, so it is worked out from the row.
        int pos = (ci.v.sbar.what == XVT_SC_THUMB || ci.v.sbar.what == XVT_SC_THUMB_TRACK)
                      ? ci.v.sbar.pos
                      : objman_vscroll_pos(row, n);
        objman_scroll_vert(row, pos);
    } else {
        int o = objman_hscroll_offset(ci.v.sbar.what, ci.v.sbar.pos, objman_offset(), objman_widest(),
                                      objman_panel_width());
        // The offset is zero or negative because the contents move left, while the bar counts
        // upward: offset -48 goes with position 48.
        objman_scroll_horz(o, -o);
    }
}

}  // namespace

long main_win_eh(xvt_win win, xvt_event* ev) {
    // The toggles, toolbar and status bar are custom controls, so their handler sees every event
    // before the window acts on it.
    xvt_cust_process_event(win, ev);
    switch (ev->type) {
    case XVT_E_CREATE: {
        // Rectangles are given as top, left, bottom, right, so this toggle is 10 by 10 and the
        // next starts 24 further right. Object alone starts down, in keeping with the one-button
        // rule of edit_mode_button.
        make_toggle(win, MAIN_TOGGLE_TEXTURE, {12, 20, 22, 30}, "#104", false);
        make_toggle(win, MAIN_TOGGLE_VERTEX, {12, 44, 22, 54}, "#101", false);
        make_toggle(win, MAIN_TOGGLE_POLY, {12, 68, 22, 78}, "#102", false);
        make_toggle(win, MAIN_TOGGLE_OBJECT, {12, 92, 22, 102}, "#103", true);
        xvt_rect sr{262, -3, 290, 409};
        xvt_cust_create(win, XVT_W_STATBAR, MAIN_STATUSBAR, &sr, statusbar_lines,
                        (int)(sizeof statusbar_lines / sizeof *statusbar_lines));
        xvt_rect tr{0, -19, 28, 409};
        xvt_cust_create(win, XVT_W_TOOLBAR, MAIN_TOOLBAR, &tr, toolbar_lines,
                        (int)(sizeof toolbar_lines / sizeof *toolbar_lines));
        // This has to follow the toolbar's creation, since it finds the bar by its id.
        toolbar_tips_set(win);
        dialog_place(tool_window_get(TW_MAIN), win);
        objman_create(win);
        objman_scroll_init();
        // The window had its size before it was created here, so no size
        // event follows: fit the panel to the window now.
        objman_resize(win);
        break;
    }
    case XVT_E_SIZE:
        objman_resize(win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
        dialog_common_event(tool_window_get(TW_MAIN), win, ev);
        break;
    case XVT_E_CLOSE:
        // Closing the main window asks to quit the program.
        if (quit_can_close()) quit_program();
        break;
    case XVT_E_COMMAND:
        do_menu_command(win, ev);
        break;
    // The frame-rate read-out and its gauge are driven by the window's timer.
    case XVT_E_TIMER:
        frame_rate_display();
        break;
    case XVT_E_CONTROL: {
        long id = ev->v.ctl.id;
        if (id == MAIN_PICKFLY) {
            fly_pick_toggle();
            pickfly_text();
            main_redraw();
        } else if (id == MAIN_VSCROLL || id == MAIN_HSCROLL) {
            scroll_event(id, ev->v.ctl.ci);
        } else if (id >= MAIN_TOGGLE_TEXTURE && id <= MAIN_TOGGLE_VERTEX) {
            edit_mode_button(win, id, ev->v.ctl.ci.v.cust.state);
        } else if (id == MAIN_TOOLBAR) {
            // The toolbar's own window is passed along because the pick-many command changes a
            // picture on it.
            toolbar_command(ev->v.ctl.ci.win, ev->v.ctl.ci.v.cust.button,
                            ev->v.ctl.ci.v.cust.state);
        }
        break;
    }
    default:
        // Text processing gets just the event types that have no case above.
        xvt_tx_process_event(win, ev);
        break;
    }
    return 0;
}

// The star appears as soon as one saveable entity has unsaved changes. Without a project the name
// is Untitled.kel, and a title too long for buf is cut to size.
void main_title_text(char* buf, int size) {
    bool modified = !all_saved(MASK_SAVEABLE);
    std::snprintf(buf, (std::size_t)size, "Vantor Interface - %s - %s%s", "Win",
                  workspace_project() != nullptr ? workspace_project()->file_name : "Untitled.kel", modified ? "*" : "");
}

void main_window_update() {
    if (tool_window_get(TW_MAIN) == nullptr || tool_window_get(TW_MAIN)->window == nullptr) return;
    char title[200];
    main_title_text(title, sizeof title);
    xvt_win_set_title(tool_window_get(TW_MAIN)->window, title);
    pickfly_text();
    objman_refresh();
    // The texts must be composed before status_bar_set_text, which joins whatever the buffer
    // holds.
    status_bar_update();
    status_bar_set_text();
}

// One buffer holds three texts, at offsets 0, 40 and 80, with room for 40, 40 and 120 characters,
// so it must be at least 200 long. Each snprintf stays within its part and ends it with a null,
// which status_bar_set_text relies on to read them separately.
void status_bar_update() {
    main_state* s = state();
    if (s == nullptr || s->status_texts == nullptr) return;
    char* t = s->status_texts;
    std::snprintf(t, 40, "Poly Count: %d", (int)ZIZuniverse_numpolys() - 2);
    xvt_win bar = ctl(MAIN_TOOLBAR);
    // The toolbar button, when there is one, decides what is shown; the workspace's flag stands in
    // for it otherwise.
    bool many = bar != nullptr ? xvt_toolbar_get_state(bar, TB_PICK_MANY) != XVT_TOGGLE_UP
                               : workspace_pick_many() != 0;
    std::snprintf(t + 40, 40, "\tPick%s", many ? " many" : " single");
    entity_rec* e = selection_get_primary(MASK_SAVEABLE);
    if (e != nullptr)
        std::snprintf(t + 80, 120, "\t%s - %s ", entity_kind_name((s32)e->kind), e->name);
    else
        std::snprintf(t + 80, 120, "\tNone");
}

void status_bar_set_text() {
    main_state* s = state();
    if (s == nullptr || s->status_texts == nullptr) return;
    std::string text = std::string(s->status_texts) + (s->status_texts + 40) + (s->status_texts + 80);
    xvt_win bar = ctl(MAIN_STATUSBAR);
    if (bar != nullptr) xvt_statbar_set_text(bar, text.c_str());
}

// A rate of 90 raises the peak to 90 and fills the gauge; 45 afterwards fills half. A rate of 200
// also fills it, but serves as the scale for that one drawing, so the peak stays at 90 and a
// single extreme reading does not shrink later ones.
float frame_gauge_fraction(float r) {
    float drawn_peak = gauge_peak;
    if (r > gauge_peak) {
        if (r < 140.0f)
            gauge_peak = drawn_peak = r;
        else
            drawn_peak = r;
    }
    return drawn_peak > 0.0f ? r / drawn_peak : 0.0f;
}

void frame_gauge_reset() {
    gauge_peak = 60.0f;
}

void frame_rate_display() {
    if (tool_window_get(TW_MAIN) == nullptr || tool_window_get(TW_MAIN)->window == nullptr) return;
    xvt_win win = tool_window_get(TW_MAIN)->window;
    float r = ZIZuniverse_getframerate();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", r);
    if (xvt_win lbl = ctl(MAIN_FRAMERATE)) xvt_win_set_title(lbl, text);
    // The fraction is taken before the gauge is looked up, so the peak is kept even when there is
    // no gauge to draw.
    float f = frame_gauge_fraction(r);
    xvt_win g = ctl(MAIN_GAUGE);
    if (g == nullptr) return;
    xvt_rect rc;
    // The gauge is painted on the main window itself, so its rectangle is needed in that window's
    // coordinates.
    control_rect_in_window(win, g, &rc);
    int width = rc.right - rc.left;
    // The split divides the filled part from the rest: a gauge from 100 to 200 at fraction 0.5
    // splits at 150. The clamp keeps both rectangles inside the gauge.
    int split = rc.left + (int)(f * (float)width);
    split = std::clamp(split, (int)rc.left, (int)rc.right);
    xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_BLUE};
    xvt_draw_set_pen(win, &pen);
    xvt_brush white{XVT_PAT_SOLID, XVT_COLOR_WHITE}, blue{XVT_PAT_SOLID, XVT_COLOR_BLUE};
    xvt_rect right{rc.top, (s16)split, rc.bottom, rc.right};
    xvt_draw_set_brush(win, &white);
    xvt_draw_rect(win, &right);
    xvt_rect left{rc.top, rc.left, rc.bottom, (s16)split};
    xvt_draw_set_brush(win, &blue);
    xvt_draw_rect(win, &left);
}

int objman_vscroll_row(int what, int pos, int n, int first, int visible) {
    // An empty panel has no rows to scroll to: every action stays on row 0.
    if (n <= 0) return 0;
    // The highest first row that still fills the panel: 30 rows with 10 visible give 20, and 0
    // when all the rows fit.
    int last = std::max(n - visible, 0);
    int row = first;
    switch (what) {
    case XVT_SC_LINE_UP: row = std::max(first - 1, 0); break;
    case XVT_SC_LINE_DOWN: row = first < last ? first + 1 : last; break;
    case XVT_SC_PAGE_UP: row = std::max(first - visible, 0); break;
    case XVT_SC_PAGE_DOWN: row = std::min(first + visible, last); break;
    case XVT_SC_THUMB:
    // Thumb positions run from 0 to 10000 over all the rows: position 5000 of 30 rows is row 15.
    case XVT_SC_THUMB_TRACK: return (int)((double)pos / 10000.0 * n);
    default: break;
    }
    // first can lie beyond last when rows have gone since the previous scroll: with first 25 and
    // last 20, a line up gives 24, which is brought back to 20.
    return std::min(row, last);
}

// The reverse of the thumb's mapping, cut to a whole number, so a round trip may lose a row: row
// 10 of 30 gives 3333, which maps back to row 9. Keep the row itself rather than recovering it
// from the position.
int objman_vscroll_pos(int row, int n) {
    if (n <= 0) return 0;
    return (int)((double)row / n * 10000.0);
}

int objman_hscroll_offset(int what, int pos, int offset, int widest, int width) {
    // The furthest left the contents may go: a widest row of 300 in a panel of 200 gives -100, and
    // 0 when everything fits. It is never positive, as the clamp at the end requires.
    int lowest = -std::max(widest - width, 0);
    int o = offset;
    switch (what) {
    case XVT_SC_LINE_UP: o += 12; break;
    case XVT_SC_LINE_DOWN: o -= 12; break;
    case XVT_SC_PAGE_UP: o += 48; break;
    case XVT_SC_PAGE_DOWN: o -= 48; break;
    case XVT_SC_THUMB:
    // Thumb positions snap to steps of 12, the size of a line move: position 50 gives 4 x 12,
    // offset -48.
    case XVT_SC_THUMB_TRACK: o = -(pos / 12) * 12; break;
    default: break;
    }
    return std::clamp(o, lowest, 0);
}
