/* app/ui/objmanwin.cpp: the object manager's panel; see objmanwin.h. */
#include "ui/objmanwin.h"

#include "ui/kelfuncs.h"
#include "ui/kelmain.h"
#include "model/objman.h"
#include "model/object.h"
#include "model/hierarchy.h"
#include "model/select.h"
#include "model/view.h"
#include "model/workspace.h"

#include "xvt/xvt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

/* The panel's definition. */
static const long OBJMAN_RES_ID = 167;
/* Pixels each depth of the tree indents a row by. */
static const int INDENT = 12;
/* A kind bitmap's box: larger files are drawn scaled into it, so a row
 * never grows past its height. */
static const int BITMAP_SIDE = 16;

/* What the last mouse event of the panel was. */
enum { MOUSE_NONE, MOUSE_DOWN, MOUSE_MOVE, MOUSE_UP };

/* The kinds' bitmaps, in the order they are read. */
static const struct {
    u32 kind;
    const char* file;
} BITMAPS[12] = {
    {KIND_OBJECT, "iobject.bmp"},  {KIND_LIGHT, "ilight.bmp"},      {KIND_SENSOR, "isensor.bmp"},
    {KIND_VPOINT, "iview.bmp"},    {KIND_PATH, "ipath.bmp"},        {KIND_PATH_NODE, "ipathnod.bmp"},
    {KIND_POLYGON, "ipoly.bmp"},   {KIND_AXIS, "iaxis.bmp"},        {KIND_ENVIRONMENT, "ienviro.bmp"},
    {KIND_WINDOW_ZIZ, "iwindow.bmp"}, {KIND_TEXTURE, "itexture.bmp"}, {KIND_UVMAP, "iuv.bmp"},
};

/* The panel's own state: one panel per program, living with the main
 * window. */
static struct {
    xvt_win main;            /* the main window, whose controls 8 to 10 it uses */
    xvt_win panel;           /* null until made and after its end */
    int width;               /* w: the client width */
    int height;              /* the client height */
    int offset;              /* O: 0 or negative */
    int mark_row;            /* the row the drag mark is drawn on, -1 none */
    int source_row;          /* the dragged row */
    bool dragging;
    int last_event;          /* MOUSE_... */
    bool right_press;        /* a right press came since the drag began */
    xvt_image bitmaps[12];   /* null for a bitmap that could not be read */
    std::vector<bool> last;  /* per depth: the row drawn there was its list's last */
} P = {nullptr, nullptr, 0, 0, 0, -1, -1, false, MOUSE_NONE, false, {}, {}};

xvt_win objman_panel() { return P.panel; }
int objman_offset() { return P.offset; }
int objman_panel_width() { return P.width; }
void objman_drop_reset() { P.mark_row = -1; }

/* ---- Making the panel ---------------------------------------------------- */

static void redraw() {
    if (P.panel != nullptr) xvt_win_invalidate_rect(P.panel, nullptr);
}

/* The bitmaps are read from the directory the program started in, which
 * is the current one while the main window is made. */
static void bitmaps_load() {
    xvt_dir cur;
    char dir[XVT_PATH_MAX] = "";
    if (xvt_dir_get_default(&cur)) xvt_dir_to_str(&cur, dir, sizeof dir);
    for (int i = 0; i < 12; ++i) {
        char path[XVT_PATH_MAX + 32];
        std::snprintf(path, sizeof path, "%s/bitmaps/%s", dir, BITMAPS[i].file);
        P.bitmaps[i] = xvt_image_read_bmp(path);
        if (P.bitmaps[i] == nullptr) app_info("Unable to load bitmap %s \n", path);
    }
}

static void bitmaps_free() {
    for (xvt_image& b : P.bitmaps) {
        xvt_image_destroy(b);
        b = nullptr;
    }
}

static xvt_image bitmap_of(u32 kind) {
    for (int i = 0; i < 12; ++i)
        if (BITMAPS[i].kind == kind) return P.bitmaps[i];
    return nullptr;
}

static void client_size() {
    xvt_rect r{0, 0, 0, 0};
    xvt_win_get_client_rect(P.panel, &r);
    P.width = r.right - r.left;
    P.height = r.bottom - r.top;
}

void objman_create(xvt_win main_window) {
    P.main = main_window;
    objman_reset();
    P.panel = xvt_win_create_res(OBJMAN_RES_ID, main_window, object_manager_eh, nullptr);
    if (P.panel == nullptr) {
        app_info("Cannot create object manager\n");
        return;
    }
    bitmaps_load();
    xvt_rect r;
    if (xvt_win_get_outer_rect(xvt_win_get_ctl(main_window, MAIN_OBJMAN), &r)) xvt_win_move(P.panel, &r);
    xvt_win_show(P.panel, true);
    client_size();
    objman_install(redraw);
}

/* The panel's end: the tree goes with it. */
static void panel_gone() {
    if (P.dragging) xvt_win_release_pointer();
    objman_install(nullptr);
    objman_tree_free();
    bitmaps_free();
    P.panel = nullptr;
    P.dragging = false;
    P.mark_row = -1;
}

/* ---- Geometry and scrolling ---------------------------------------------- */

void objman_resize(xvt_win main_window) {
    if (P.panel == nullptr) return;
    xvt_win place = xvt_win_get_ctl(main_window, MAIN_OBJMAN);
    xvt_rect r8, client, bar;
    if (!xvt_win_get_outer_rect(place, &r8) || !xvt_win_get_client_rect(main_window, &client)) return;
    xvt_rect r{r8.top, r8.left, (s16)(client.bottom - 50), (s16)(client.right - 20)};
    if (r.bottom - r.top < 60) r.bottom = (s16)(r.top + 60);
    if (r.right - r.left < 60) r.right = (s16)(r.left + 60);
    xvt_win vbar = xvt_win_get_ctl(main_window, MAIN_VSCROLL);
    if (xvt_win_get_outer_rect(vbar, &bar)) {
        xvt_rect v{r.top, r.right, r.bottom, (s16)(r.right + (bar.right - bar.left))};
        xvt_win_move(vbar, &v);
    }
    xvt_win hbar = xvt_win_get_ctl(main_window, MAIN_HSCROLL);
    if (xvt_win_get_outer_rect(hbar, &bar)) {
        xvt_rect h{r.bottom, r.left, (s16)(r.bottom + (bar.bottom - bar.top)), r.right};
        xvt_win_move(hbar, &h);
    }
    xvt_win_move(place, &r);
    xvt_win_move(P.panel, &r);
    client_size();
    objman_set_visible(P.height / OBJMAN_ROW_HEIGHT);
    if (objman_rows() < objman_first() + objman_visible())
        objman_set_first(std::max(objman_rows() - objman_visible(), 0));
    redraw();
}

static xvt_win bar(long id) {
    return P.main != nullptr ? xvt_win_get_ctl(P.main, id) : nullptr;
}

void objman_scroll_init() {
    if (P.panel != nullptr) client_size();
    objman_set_visible(P.height / OBJMAN_ROW_HEIGHT);
    P.offset = 0;
    objman_set_first(0);
    xvt_sbar_set_range(bar(MAIN_VSCROLL), XVT_SBAR_CONTROL, 0, 10000);
    xvt_sbar_set_pos(bar(MAIN_VSCROLL), XVT_SBAR_CONTROL, 0);
    xvt_sbar_set_proportion(bar(MAIN_VSCROLL), XVT_SBAR_CONTROL, 1);
    objman_scroll_update();
    xvt_sbar_set_range(bar(MAIN_HSCROLL), XVT_SBAR_CONTROL, 0, 5);
    xvt_sbar_set_pos(bar(MAIN_HSCROLL), XVT_SBAR_CONTROL, 0);
    xvt_sbar_set_proportion(bar(MAIN_HSCROLL), XVT_SBAR_CONTROL, 5);
}

void objman_scroll_update() {
    const int n = objman_rows();
    if (P.panel == nullptr || n == 0) return;
    const int v = std::min(objman_visible(), n);
    xvt_sbar_set_proportion(bar(MAIN_VSCROLL), XVT_SBAR_CONTROL, (int)((double)v / n * 10000.0));
    xvt_sbar_set_range(bar(MAIN_HSCROLL), XVT_SBAR_CONTROL, 0, objman_widest());
    xvt_sbar_set_proportion(bar(MAIN_HSCROLL), XVT_SBAR_CONTROL, std::min(P.width, objman_widest()));
}

void objman_scroll_vert(int first, int pos) {
    if (P.panel != nullptr) {
        xvt_rect r{0, 0, (s16)P.height, (s16)P.width};
        xvt_win_scroll_rect(P.panel, &r, 0, (objman_first() - first) * OBJMAN_ROW_HEIGHT);
    }
    objman_set_first(first);
    xvt_sbar_set_pos(bar(MAIN_VSCROLL), XVT_SBAR_CONTROL, pos);
}

void objman_scroll_horz(int offset, int pos) {
    if (P.panel != nullptr) {
        xvt_rect r{0, 0, (s16)P.height, (s16)P.width};
        xvt_win_scroll_rect(P.panel, &r, offset - P.offset, 0);
    }
    P.offset = std::min(offset, 0);
    xvt_sbar_set_pos(bar(MAIN_HSCROLL), XVT_SBAR_CONTROL, pos);
}

/* ---- Drawing ------------------------------------------------------------- */

/* A vertical line of the tree's connectors. */
static void line(int x, int y0, int y1) {
    xvt_draw_move_to(P.panel, xvt_point{(s16)y0, (s16)x});
    xvt_draw_line_to(P.panel, xvt_point{(s16)y1, (s16)x});
}

/* The connectors in front of a row at depth d with baseline b; the x where
 * the row's own drawing starts. */
static int draw_connectors(int d, int b, int x) {
    xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_GRAY};
    xvt_draw_set_pen(P.panel, &pen);
    const int bottom = b + 3;
    for (int k = 1; k < d; ++k) {
        if (!P.last[(std::size_t)k]) line(x + 4, bottom, bottom - OBJMAN_ROW_HEIGHT - 1);
        x += INDENT;
    }
    if (d >= 1) {
        const int mid = (int)((double)bottom - 8.5);
        if (!P.last[(std::size_t)d]) line(x + 4, bottom, bottom - OBJMAN_ROW_HEIGHT - 1);
        else line(x + 4, mid, bottom - OBJMAN_ROW_HEIGHT - 1);
        xvt_draw_move_to(P.panel, xvt_point{(s16)mid, (s16)(x + 4)});
        xvt_draw_line_to(P.panel, xvt_point{(s16)mid, (s16)(x + 10)});
        x += INDENT;
    }
    return x;
}

void objman_row_text(const objman_item* row, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = '\0';
    if (row == nullptr) return;
    if (row->entity == nullptr) {
        std::snprintf(out, size, "%s", row->label->text);
        return;
    }
    const entity_rec* e = row->entity;
    std::snprintf(out, size, "%s%s%s", e->name, e->modified != 0 ? "*" : "",
                  e == view_current() ? " <-" : "");
}

static void draw_row(const objman_item* row, int d, int b, const entity_rec* primary) {
    int x = draw_connectors(d, b, P.offset + INDENT);
    char text[OBJMAN_TEXT_MAX];
    objman_row_text(row, text, sizeof text);
    xvt_color colour = XVT_COLOR_GRAY;
    if (row->entity != nullptr) {
        if (xvt_image image = bitmap_of(row->entity->kind)) {
            xvt_rect dest{(s16)(b - BITMAP_SIDE), (s16)x, (s16)b, (s16)(x + BITMAP_SIDE)};
            xvt_draw_image(P.panel, image, &dest, nullptr);
        }
        x += OBJMAN_ROW_HEIGHT;
        if (row->selected != 0) colour = row->entity == primary ? XVT_COLOR_RED : XVT_COLOR_BLACK;
    } else {
        x += 5;
    }
    xvt_draw_set_fore_color(P.panel, colour);
    xvt_draw_text(P.panel, x, b, text, -1);
    objman_widen(INDENT * d + INDENT * (int)std::strlen(text));
}

struct draw_pass {
    int counter;
    int y;
    const entity_rec* primary;
};

static bool draw_visit(objman_item* row, int depth, bool last, void* data) {
    draw_pass* p = (draw_pass*)data;
    ++p->counter;
    if ((std::size_t)depth >= P.last.size()) P.last.resize((std::size_t)depth + 1);
    P.last[(std::size_t)depth] = last;
    const int f = objman_first();
    if (p->counter > f + objman_visible()) return false;  // nothing below shows
    if (p->counter >= f) {
        draw_row(row, depth, p->y - 3, p->primary);
        p->y += OBJMAN_ROW_HEIGHT;
    }
    return true;
}

static void draw_panel() {
    xvt_draw_set_mode(P.panel, XVT_M_COPY);
    xvt_draw_clear(P.panel, XVT_COLOR_WHITE);
    objman_scroll_update();
    if (objman_root() == nullptr) return;
    selection_entity* s = selection_primary();
    draw_pass pass{-1, OBJMAN_ROW_HEIGHT, s != nullptr ? s->target : nullptr};
    objman_walk(draw_visit, &pass);
    // The redraw cleared any drag mark: it is drawn again where it stood.
    if (P.mark_row >= 0) {
        const int mark = P.mark_row;
        objman_draw_drag_mark(mark);
    }
}

/* ---- Mouse --------------------------------------------------------------- */

int objman_row_at(int, int y) {
    return objman_first() + y / OBJMAN_ROW_HEIGHT;
}

/* The entity of row number row, null for a label row or past the end. */
static entity_rec* entity_at_row(int row) {
    int counter = -1;
    entity_rec* e = nullptr;
    objman_item_at_row(objman_root(), &counter, row, &e);
    return e;
}

int objman_drop_mode(u32 source_kind, u32 target_kind) {
    if (source_kind == KIND_WINDOW_ZIZ && target_kind == KIND_VPOINT) return OBJMAN_DROP_VIEW;
    if (source_kind == KIND_OBJECT && target_kind == KIND_OBJECT) return OBJMAN_DROP_PARENT;
    if (source_kind == KIND_OBJECT && target_kind == KIND_ENVIRONMENT) return OBJMAN_DROP_TOP;
    return OBJMAN_DROP_NONE;
}

long objman_mode_cursor(int mode) {
    switch (mode) {
    case OBJMAN_DROP_VIEW: return 1030;
    case OBJMAN_DROP_PARENT: return 1050;
    case OBJMAN_DROP_TOP: return 1110;
    default: return XVT_CURSOR_ARROW;
    }
}

long objman_kind_cursor(u32 kind) {
    switch (kind) {
    case KIND_AXIS: return 1120;
    case KIND_VPOINT: return 1090;
    case KIND_LIGHT: return 1080;
    case KIND_OBJECT: return 1040;
    case KIND_SENSOR: return 1100;
    case KIND_PATH: return 1150;
    case KIND_PATH_NODE: return 1140;
    case KIND_POLYGON: return 1130;
    case KIND_ENVIRONMENT: return 1070;
    case KIND_WINDOW_ZIZ: return 1020;
    default: return 0;
    }
}

void objman_draw_drag_mark(int row) {
    if (P.panel == nullptr) return;
    const int top = (row - objman_first()) * OBJMAN_ROW_HEIGHT;
    xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_BLACK};
    xvt_brush hollow{XVT_PAT_HOLLOW, XVT_COLOR_WHITE};
    xvt_draw_set_mode(P.panel, XVT_M_XOR);
    xvt_draw_set_pen(P.panel, &pen);
    xvt_draw_set_brush(P.panel, &hollow);
    xvt_rect r{(s16)top, 0, (s16)(top + OBJMAN_ROW_HEIGHT), (s16)P.width};
    xvt_draw_rect(P.panel, &r);
    xvt_draw_set_mode(P.panel, XVT_M_COPY);
}

/* Moves the drag mark to row t (none when t is the source). */
static void mark_follow(int t, int source) {
    if (t == source) {
        if (P.mark_row >= 0) objman_draw_drag_mark(P.mark_row);
        P.mark_row = -1;
    } else if (t != P.mark_row) {
        if (P.mark_row >= 0) objman_draw_drag_mark(P.mark_row);
        objman_draw_drag_mark(t);
        P.mark_row = t;
    }
}

int objman_drag(int x, int y, int mode, int source) {
    if (P.panel == nullptr) {
        app_message("Can't get a valid window pointer for drag and drop\n\n");
        return mode;
    }
    const int t = objman_row_at(x, y);
    entity_rec* target = x < 1 || y < 1 || x > P.width - 1 || y > P.height - 1 ? nullptr
                                                                             : entity_at_row(t);
    if (target == nullptr) {
        xvt_win_set_cursor(P.panel, OBJMAN_CURSOR_NOWHERE);
        return mode;
    }
    mark_follow(t, source);
    entity_rec* from = entity_at_row(source);
    if (from == nullptr) return mode;
    if (mode == OBJMAN_DROP_SOURCE) {
        xvt_win_set_cursor(P.panel, XVT_CURSOR_ARROW);
        return OBJMAN_DROP_SOURCE;
    }
    const int m = objman_drop_mode(from->kind, target->kind);
    const long cursor = m != OBJMAN_DROP_NONE ? objman_mode_cursor(m) : objman_kind_cursor(from->kind);
    if (cursor != 0) xvt_win_set_cursor(P.panel, cursor);
    return m;
}

/* An Object dropped on an Object: it becomes the child of that one alone.
 * The cycle test runs before any link is touched, so a refused drop leaves
 * the source where it was. True when the links changed. */
static bool drop_reparent(entity_rec* child, entity_rec* parent) {
    if (child == parent || object_is_descendant(child, parent)) {
        // The attach refuses the cycle with its own warning and touches no
        // link; the source keeps its parents.
        object_attach_checked(parent, child);
        return false;
    }
    hierarchy_detach_parents(child);
    return object_attach_checked(parent, child);
}

/* An Object dropped on the Environment: it becomes a top-level Object. */
static bool drop_free(entity_rec* child) {
    const bool linked = ((object_entity*)child)->parents != nullptr;
    hierarchy_detach_parents(child);
    return linked;
}

bool objman_drop(int x, int y, int mode, int source) {
    entity_rec* target = entity_at_row(objman_row_at(x, y));
    entity_rec* from = entity_at_row(source);
    const u32 tk = target != nullptr ? target->kind : 0, fk = from != nullptr ? from->kind : 0;
    bool handled = false, changed = false;
    switch (mode) {
    case OBJMAN_DROP_VIEW:
        if (tk == KIND_VPOINT && fk == KIND_WINDOW_ZIZ) {
            view_jump(from, target, true);
            changed = true;
        }
        std::fputs("p3\n", stdout);
        handled = true;
        break;
    case OBJMAN_DROP_PARENT:
        if (tk == KIND_OBJECT && fk == KIND_OBJECT) changed = drop_reparent(from, target);
        std::fputs("p4\n", stdout);
        handled = true;
        break;
    case OBJMAN_DROP_TOP:
        if (tk == KIND_ENVIRONMENT && fk == KIND_OBJECT) changed = drop_free(from);
        std::fputs("p5\n", stdout);
        handled = true;
        break;
    default:
        break;
    }
    if (changed) {
        // The project now differs from its file: the mark makes the title
        // show it and the quit question ask about it.
        entity_set_modified(nullptr, 1, REFRESH_MAIN | REFRESH_TREE);
        tool_windows_set_changed(1);
    }
    if (mode != OBJMAN_DROP_SOURCE && P.mark_row >= 0) {
        objman_draw_drag_mark(P.mark_row);
        P.mark_row = -1;
    }
    return handled;
}

static void mouse_down(const xvt_event* ev) {
    const int x = ev->v.mouse.where.h, y = ev->v.mouse.where.v;
    P.last_event = MOUSE_DOWN;
    const int row = objman_row_at(x, y);
    if (ev->v.mouse.button == XVT_BUTTON_LEFT) {
        if (!ev->v.mouse.shift) {
            int counter = -1;
            objman_select_row(objman_root(), &counter, row);
            tool_windows_set_changed(1);
        }
        xvt_win_set_cursor(P.panel, XVT_CURSOR_ARROW);
        workspace_set_run_state(OBJMAN_DROP_SOURCE);
        xvt_win_release_pointer();
        P.dragging = false;
        if (ev->v.mouse.shift) {
            P.source_row = row;
            xvt_win_trap_pointer(P.panel);
            P.right_press = false;
            workspace_set_run_state(OBJMAN_DROP_NONE);
            P.dragging = true;
        }
    } else if (ev->v.mouse.button == XVT_BUTTON_RIGHT) {
        int counter = -1;
        // The Object's rows are made again; a refresh marks them selected
        // as they were before the panel is drawn.
        if (objman_toggle_row(objman_root(), &counter, row)) objman_refresh();
        P.right_press = true;
    }
}

static void mouse_move(const xvt_event* ev) {
    if (!P.dragging || P.right_press ||
        (P.last_event != MOUSE_DOWN && P.last_event != MOUSE_MOVE))
        return;
    P.last_event = MOUSE_MOVE;
    xvt_win_trap_pointer(P.panel);
    const int x = ev->v.mouse.where.h, y = ev->v.mouse.where.v;
    int mode = objman_row_at(x, y) == P.source_row ? OBJMAN_DROP_SOURCE : OBJMAN_DROP_NONE;
    workspace_set_run_state(objman_drag(x, y, mode, P.source_row));
}

static void mouse_up(const xvt_event* ev) {
    P.last_event = MOUSE_UP;
    objman_drop(ev->v.mouse.where.h, ev->v.mouse.where.v, workspace_run_state(), P.source_row);
    xvt_win_set_cursor(P.panel, XVT_CURSOR_ARROW);
    workspace_set_run_state(OBJMAN_DROP_SOURCE);
    xvt_win_release_pointer();
    P.dragging = false;
}

long object_manager_eh(xvt_win win, xvt_event* ev) {
    if (win != P.panel && ev->type != XVT_E_CREATE) return 0;
    switch (ev->type) {
    case XVT_E_UPDATE:
        draw_panel();
        break;
    case XVT_E_SIZE:
        client_size();
        break;
    case XVT_E_MOUSE_DOWN:
        mouse_down(ev);
        break;
    case XVT_E_MOUSE_MOVE:
        mouse_move(ev);
        break;
    case XVT_E_MOUSE_UP:
        mouse_up(ev);
        break;
    case XVT_E_DESTROY:
        panel_gone();
        break;
    default:
        break;
    }
    return 0;
}
