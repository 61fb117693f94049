/* app/ui/tools.cpp: the tool-window protocol's helpers, value sliders, the
 * reader of typed numbers, the progress window, the confirmation dialog and
 * small window helpers. */
#include "ui/tools.h"

#include "model/workspace.h"
#include "ui/help.h"
#include "model/select.h"
#include "ui/kelconf.h"
#include "ui/kelperc.h"

#include "xvt/xvt.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

/* ---- Tool-window protocol ----------------------------------------------- */

/* The top-left corner that centres (vertically) a window of client size
 * w x h, f of the free width from the left. */
static void place_default(tool_window* tw, int w, int h, float f, xvt_rect* r) {
    // The screen rectangle starts out as zeros, and only its right and bottom are used below, so
    // the screen's origin is taken to be 0, 0.
    xvt_rect screen{0, 0, 0, 0};
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
    // Only the free width is shared out: on a screen 1280 wide, a window 400 wide with f 0.75 gets
    // left = 880 * 0.75 = 660.
    int left = (int)((float)(screen.right - w) * f);
    int top = (int)((float)(screen.bottom - h) * 0.5f);
    *r = {(s16)top, (s16)left, (s16)(top + h), (s16)(left + w)};
    // saved_pos holds the top first, then the left, the same order as the fields of an xvt_rect.
    tw->saved_pos[0] = (s16)top;
    tw->saved_pos[1] = (s16)left;
}

/* The screen corner of a window's client area, and the height of its title
 * bar; false when the window's rectangles cannot be had. */
static bool client_corner(xvt_win win, int* top, int* left, int* caption) {
    xvt_rect outer, client;
    if (!xvt_win_get_outer_rect(win, &outer) || !xvt_win_get_client_rect(win, &client))
        return false;
    // The side borders are taken to be equal and as thick as the bottom one. With an outer size of
    // 408 x 330 and a client size of 400 x 300, the border is 4, the caption 330 - 300 - 8 = 22,
    // and the client area starts 26 below the outer top.
    int border = (int)((float)((outer.right - outer.left) - (client.right - client.left)) * 0.5f);
    *caption = (outer.bottom - outer.top) - (client.bottom - client.top) - 2 * border;
    *top = outer.top + *caption + border;
    *left = outer.left + border;
    return true;
}

/* The step between cascaded windows where no title bar can be measured (a
 * display without a window manager draws none). */
static const int CASCADE_STEP = 24;

/* Moves r down and right by a title bar's height while another open tool
 * window's client area starts at its corner, so that a window opened where
 * another stands leaves that one's title bar in sight. It stops short of
 * leaving the screen. */
static void cascade(const tool_window* tw, xvt_win win, xvt_rect* r) {
    xvt_rect screen{0, 0, 0, 0};
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
    // A move can land r on a window this pass has already gone by, so passes repeat until one
    // moves nothing. The loop ends because each move adds at least 12 to both coordinates and the
    // screen test returns at the edge.
    for (bool moved = true; moved;) {
        moved = false;
        for (entity_rec* e = entity_get_next(nullptr, KIND_GRAPHICS_WINDOW); e != nullptr;
             e = entity_get_next(e, KIND_GRAPHICS_WINDOW)) {
            // The cast needs entity_rec to stand at the start of tool_window, and every entity of
            // this kind to be a tool_window.
            const tool_window* other = (const tool_window*)e;
            if (other == tw || !other->open || other->window == nullptr || other->window == win)
                continue;
            int top = 0, left = 0, caption = 0;
            if (!client_corner(other->window, &top, &left, &caption)) continue;
            // Only an exact match of both coordinates counts; windows that merely overlap are left
            // alone.
            if (top != r->top || left != r->left) continue;
            // A caption under 12 pixels is taken as no real title bar, and the fixed step of 24 is
            // used instead.
            int step = caption >= CASCADE_STEP / 2 ? caption : CASCADE_STEP;
            xvt_rect next = {(s16)(r->top + step), (s16)(r->left + step), (s16)(r->bottom + step),
                             (s16)(r->right + step)};
            // r keeps the last corner that fitted, even if another window stands there.
            if (next.bottom > screen.bottom || next.right > screen.right) return;
            *r = next;
            moved = true;
        }
    }
}

void dialog_place(tool_window* tw, xvt_win win) {
    // Without a tool_window nothing happens at all: the window is neither moved nor shown.
    if (tw == nullptr) return;
    tw->window = win;
    tw->open = 1;
    tw->redraw = 1;
    float f = tw == tool_window_get(TW_MAIN) ? 0.75f : 0.5f;
    xvt_rect client{0, 0, 0, 0};
    xvt_win_get_client_rect(win, &client);
    int w = client.right - client.left, h = client.bottom - client.top;
    xvt_rect r;
    // Both coordinates below 1 stand for "no position saved yet". A window saved at top 0, left 50
    // still counts as saved.
    if (tw->saved_pos[0] < 1 && tw->saved_pos[1] < 1) {
        place_default(tw, w, h, f, &r);
    } else {
        // Only the corner is remembered; the size is always the window's present client size.
        r = {tw->saved_pos[0], tw->saved_pos[1], (s16)(tw->saved_pos[0] + h),
             (s16)(tw->saved_pos[1] + w)};
        xvt_rect screen{0, 0, 0, 0};
        xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
        // A saved corner from which the window would no longer fit wholly on the screen, for
        // instance after a change to a smaller display, is dropped for the default one.
        if (r.right > screen.right || r.bottom > screen.bottom || r.left < screen.left ||
            r.top < screen.top)
            place_default(tw, w, h, f, &r);
    }
    cascade(tw, win, &r);
    // Stored again because cascade may have moved r away from both the saved and the default
    // corner.
    tw->saved_pos[0] = r.top;
    tw->saved_pos[1] = r.left;
    // The move comes before the show, so that the window first appears in its final place.
    xvt_win_move(win, &r);
    xvt_win_show(win, true);
}

// Does the bookkeeping of dialog_place for a window that is positioned and shown elsewhere:
// saved_pos is neither read nor changed.
void dialog_mark_open(tool_window* tw, xvt_win win) {
    if (tw == nullptr) return;
    tw->window = win;
    tw->open = 1;
    tw->redraw = 1;
}

/* Stores the top-left corner of the window's client area. */
static void store_position(tool_window* tw) {
    int top = 0, left = 0, caption = 0;
    // When the window cannot be measured, the position saved earlier stays.
    if (!client_corner(tw->window, &top, &left, &caption)) return;
    tw->saved_pos[0] = (s16)top;
    tw->saved_pos[1] = (s16)left;
}

void dialog_save_position(tool_window* tw) {
    if (tw == nullptr) return;
    // The position has to be read before the handle is cleared below, since store_position
    // measures tw->window.
    if (tw->open) store_position(tw);
    tw->window = nullptr;
    tw->open = 0;
}

void dialog_common_event(tool_window* tw, xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_DESTROY:
        // The record is released here rather than in the close case, so that a window destroyed by
        // some other route also has its position saved and its handle cleared.
        help_assoc_forget(win);
        dialog_save_position(tw);
        break;
    case XVT_E_UPDATE:
        xvt_draw_clear(win, xvt_draw_get_back_color(win));
        break;
    case XVT_E_CLOSE:
        xvt_win_destroy(win);
        break;
    case XVT_E_CHAR:
        dialog_key_navigate(ev->v.chr.ch, tw);
        break;
    default:
        break;
    }
}

// Unlike dialog_save_position, this leaves the windows marked open and their handles in place, so
// it can run while they stay in use.
void dialogs_save_positions() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_GRAPHICS_WINDOW); e != nullptr;
         e = entity_get_next(e, KIND_GRAPHICS_WINDOW)) {
        tool_window* tw = (tool_window*)e;
        if (tw->open) store_position(tw);
    }
}

// False means there was no open window to bring forward, and nothing was done.
bool dialog_restore(tool_window* tw) {
    if (tw == nullptr || !tw->open) return false;
    xvt_win_restore(tw->window);
    xvt_win_set_focus(tw->window);
    xvt_win_raise(tw->window);
    return true;
}

void dialog_enable_controls(bool enable, tool_window* tw) {
    if (tw == nullptr || tw->controls == nullptr || !tw->open) return;
    // The control table ends with an entry whose id is -1; without it this loop and those of
    // dialog_focus_next would run past the end.
    for (control_entry* c = tw->controls; c->id != -1; ++c) {
        if (!c->follows_selection) continue;
        xvt_win ctl = xvt_win_get_ctl(tw->window, c->id);
        xvt_win_enable(ctl, enable);
        // Enabling puts a custom control in the up state, whatever state it had before it was
        // disabled.
        if (c->custom) xvt_toggle_set_state(ctl, enable ? XVT_TOGGLE_UP : XVT_TOGGLE_DISABLED);
    }
}

void dialog_key_navigate(int key, tool_window* tw) {
    // 9 is Tab and 13 is Enter; both move the focus forward, and there is no way back.
    if (key == 9 || key == 13) dialog_focus_next(tw);
}

void dialog_focus_next(tool_window* tw) {
    if (tw == nullptr || tw->controls == nullptr || !tw->open) return;
    // Tab and Enter arrive at this window, so its own focus child is where
    // they were typed, whichever window the display holds active now.
    xvt_win focus = xvt_win_get_focus_in(tw->window);
    // The loop serves two ends: at becomes the index of the control with the focus, and count the
    // length of the table, which the searches below need.
    int count = 0, at = -1;
    for (control_entry* c = tw->controls; c->id != -1; ++c, ++count)
        if (focus != nullptr && xvt_win_get_ctl(tw->window, c->id) == focus) at = count;
    // When the focus is on something outside the table, the key is ignored without an error.
    if (at < 0) return;
    // Tells whether the focus may stop at entry i: not at one marked tab_over, nor at static text,
    // a group box or an icon, which take no typing.
    auto stops = [&](int i) {
        const control_entry& c = tw->controls[i];
        if (c.tab_over) return false;
        xvt_win ctl = xvt_win_get_ctl(tw->window, c.id);
        int type = xvt_win_get_type(ctl);
        return ctl != nullptr && type != XVT_W_TEXT && type != XVT_W_GROUP && type != XVT_W_ICON;
    };
    for (int i = at + 1; i < count; ++i)
        if (stops(i)) {
            xvt_win_set_focus(xvt_win_get_ctl(tw->window, tw->controls[i].id));
            return;
        }
    // Wraps round to the start of the table. The range includes the starting control, so in a
    // window with a single stop the focus is simply set there again.
    for (int i = 0; i < count; ++i)
        if (stops(i)) {
            xvt_win_set_focus(xvt_win_get_ctl(tw->window, tw->controls[i].id));
            return;
        }
    app_error_pair("tools", __LINE__, "unable to find next window to tab to\n");
}

void dialog_title_text(const tool_window* tw, char* buf, int size) {
    std::string t = tw->name;
    int n = selection_count(MASK_ALL);
    if (n == 0) {
        t += " - Nothing Selected";
    } else if (n >= 2) {
        t += " - Many Selected";
    } else {
        // Exactly one entity is selected here, so the first one found is the one to name. A
        // modified entity gets a star after the bracket.
        entity_rec* e = selection_get_next(nullptr, MASK_ALL);
        t += std::string(" - ") + e->name + " (" + entity_kind_name((s32)e->kind) + ")";
        if (e->modified) t += "*";
    }
    str_copy(buf, (std::size_t)size, t.c_str());
}

void dialog_title_update(tool_window* tw) {
    if (tw == nullptr || !tw->open) return;
    char title[160];
    dialog_title_text(tw, title, sizeof title);
    xvt_win_set_title(tw->window, title);
}

/* ---- Value sliders ------------------------------------------------------ */

value_slider* slider_of(xvt_win bar) {
    // The slider's record hangs on the bar as its window data, so a bar used with these functions
    // must not carry other data. The callers take null as "no slider here".
    return (value_slider*)xvt_win_get_data(bar);
}

bool slider_attach(xvt_win bar, s32 edit_id, s32 steps, s32 max, s32 min, s32 position,
                   s32 bar_type, u8 inverted) {
    // Without a step the mapping would divide by zero.
    if (steps < 1 || bar == nullptr) return false;
    value_slider* s = (value_slider*)wzmalloc(sizeof(value_slider), "tools", __LINE__);
    if (s == nullptr) return false;
    s->edit_id = edit_id;
    s->steps = steps;
    s->max = (float)max;
    s->min = (float)min;
    s->position = position;
    s->bar_type = bar_type;
    // The value stays 0 until slider_move works it out from the position. Attaching neither checks
    // the position against steps nor moves the thumb, so a slider_move should follow.
    s->value = 0.0f;
    s->inverted = inverted;
    // An earlier record is freed only now that the new one exists; if the allocation fails, the
    // bar keeps the slider it had.
    slider_detach(bar);
    xvt_win_set_data(bar, s);
    xvt_sbar_set_range(bar, bar_type, 0, steps);
    return true;
}

void slider_detach(xvt_win bar) {
    value_slider* s = slider_of(bar);
    if (s == nullptr) return;
    // Cleared before the record is freed, so that slider_of cannot hand out a dangling pointer.
    xvt_win_set_data(bar, nullptr);
    wzfree(s);
}

void slider_move(s32 amount, bool relative, xvt_win bar, bool show) {
    value_slider* s = slider_of(bar);
    if (s == nullptr) return;
    // The position counts steps down from max: 0 is max, steps is min. An absolute amount is a
    // thumb position, which a plain slider counts from min. With steps 100 and a range of 0 to 10,
    // thumb 30 gives position 70 and value 3 on a plain slider, position 30 and value 7 on an
    // inverted one. A positive relative amount moves the thumb towards 0 on both kinds.
    if (!s->inverted) s->position = relative ? s->position + amount : s->steps - amount;
    else s->position = relative ? s->position - amount : amount;
    // Clamping here lets callers pass any amount, such as a page step near the end of the range.
    if (s->position > s->steps) s->position = s->steps;
    if (s->position < 0) s->position = 0;
    float step = (s->max - s->min) / (float)s->steps;
    s->value = s->max - (float)s->position * step;
    // The number field must be a child of the same window as the bar; an edit_id of -1 means there
    // is none. With show false only the text is left alone, while the value and the thumb still
    // change.
    if (s->edit_id != -1 && show) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", (double)s->value);
        xvt_win_set_title(xvt_win_get_ctl(xvt_win_get_parent(bar), s->edit_id), text);
    }
    xvt_sbar_set_pos(bar, s->bar_type, s->inverted ? s->position : s->steps - s->position);
}

// True when the event was a scroll action it handled. The line and page actions move relative to
// the present position, the thumb actions give an absolute one.
bool slider_scroll(xvt_win bar, const xvt_ctl_info& ci) {
    switch (ci.v.sbar.what) {
    case XVT_SC_LINE_UP: slider_move(1, true, bar, true); return true;
    case XVT_SC_LINE_DOWN: slider_move(-1, true, bar, true); return true;
    case XVT_SC_PAGE_UP: slider_move(4, true, bar, true); return true;
    case XVT_SC_PAGE_DOWN: slider_move(-4, true, bar, true); return true;
    case XVT_SC_THUMB:
    case XVT_SC_THUMB_TRACK: slider_move(ci.v.sbar.pos, false, bar, true); return true;
    default: return false;
    }
}

// Changes the range only: the value, the text and the thumb keep their old state until the next
// slider_move. The same holds for slider_set_min.
void slider_set_max(xvt_win bar, float max) {
    if (value_slider* s = slider_of(bar)) s->max = max;
}

void slider_set_min(xvt_win bar, float min) {
    if (value_slider* s = slider_of(bar)) s->min = min;
}

// Takes the position as the record keeps it, counted from max, and does not clamp it; slider_move
// does that later.
void slider_set_pos(xvt_win bar, s32 position) {
    if (value_slider* s = slider_of(bar)) s->position = position;
}

bool slider_set_steps(xvt_win bar, s32 steps) {
    value_slider* s = slider_of(bar);
    // Zero or negative steps are refused because steps is a divisor in slider_move and
    // slider_value_to_pos. The position is not rescaled to the new count.
    if (s == nullptr || steps < 1) return false;
    s->steps = steps;
    xvt_sbar_set_range(bar, s->bar_type, 0, steps);
    return true;
}

// Gives the thumb position that slider_move takes as an absolute amount, not the one
// slider_set_pos stores, which differs on a plain slider. Fractions are cut off, and a value
// outside the range gives a position outside 0..steps.
s32 slider_value_to_pos(xvt_win bar, float value) {
    value_slider* s = slider_of(bar);
    if (s == nullptr) return 0;
    float step = (s->max - s->min) / (float)s->steps;
    // With max equal to min there is no step to divide by.
    if (step == 0.0f) return 0;
    return (s32)(s->inverted ? (s->max - value) / step : (value - s->min) / step);
}

// True means the limit was not taken, either because it was refused with a warning or because the
// bar has no slider; false means it was stored. With a value of 5, a new maximum of 4 is refused
// and one of 5 is accepted.
bool slider_check_limit(xvt_win bar, xvt_win edit, const char* label, bool is_max, float limit) {
    value_slider* s = slider_of(bar);
    if (s == nullptr) return true;
    bool rejected = is_max ? limit < s->value : limit > s->value;
    if (rejected) {
        // A maximum may not go below the slider's value, a minimum above it.
        edit_field_refuse(edit, label, EDIT_RANGE_FROM, is_max ? s->value : -FLT_MAX,
                          is_max ? FLT_MAX : s->value);
        return true;
    }
    if (is_max) slider_set_max(bar, limit);
    else slider_set_min(bar, limit);
    return false;
}

void edit_field_invalid(xvt_win edit, const char* label, const char* range) {
    if (label != nullptr && range != nullptr)
        xvt_dlg_warning("Edit field contains invalid value\n%s: %s", label, range);
    else
        xvt_dlg_warning("Edit field contains invalid value");
    // The focus goes back to the field after the warning, so that the user can correct the entry
    // at once.
    xvt_win_set_focus(edit);
}

void edit_range_text(char* out, std::size_t size, edit_range_form form, double lo, double hi) {
    if (out == nullptr || size == 0) return;
    // A bound at or beyond FLT_MAX in either direction means an open end. So slider_check_limit,
    // refusing a maximum below a value of 5, yields "a number of at least 5".
    const bool has_lo = lo > -(double)FLT_MAX, has_hi = hi < (double)FLT_MAX;
    if (form == EDIT_RANGE_WHOLE)
        std::snprintf(out, size, "a whole number from %.0f to %.0f", lo, hi);
    else if (form == EDIT_RANGE_ABOVE && has_hi)
        std::snprintf(out, size, "a number above %g, at most %g", lo, hi);
    else if (form == EDIT_RANGE_ABOVE)
        std::snprintf(out, size, "a number above %g", lo);
    else if (has_lo && has_hi)
        std::snprintf(out, size, "a number from %g to %g", lo, hi);
    else if (has_lo)
        std::snprintf(out, size, "a number of at least %g", lo);
    else if (has_hi)
        std::snprintf(out, size, "a number of at most %g", hi);
    else
        std::snprintf(out, size, "any number");
}

void edit_field_refuse(xvt_win edit, const char* label, edit_range_form form, double lo, double hi) {
    char range[96];
    edit_range_text(range, sizeof range, form, lo, hi);
    edit_field_invalid(edit, label, range);
}

/* ---- Typed numbers ------------------------------------------------------ */

namespace {

// Compared by hand so that the locale plays no part and a negative char does no harm.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* Past the digits at p. */
const char* skip_digits(const char* p) {
    while (is_digit(*p)) ++p;
    return p;
}

/* The text between the spaces around it: [*first, *last); false when the
 * text is null. */
bool trimmed(const char* text, const char** first, const char** last) {
    // Only spaces are trimmed, not tabs. Text made up of spaces gives an empty range, which
    // read_decimal then refuses for want of digits.
    if (text == nullptr) return false;
    while (*text == ' ') ++text;
    const char* end = text + std::strlen(text);
    while (end > text && end[-1] == ' ') --end;
    *first = text;
    *last = end;
    return true;
}

}  // namespace

/* A decimal number as the windows take it, in double precision; false for
 * any other text or a number a double cannot hold. */
static bool read_decimal(const char* text, double* out) {
    const char *p, *end;
    if (!trimmed(text, &p, &end)) return false;
    // The form is checked by hand: the library readers also take "nan",
    // "inf", hexadecimal and, through the locale, a decimal comma.
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* whole = p;
    p = skip_digits(p);
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
    bool digits = p > whole;
    if (*p == '.') {
        const char* fraction = ++p;
        p = skip_digits(p);
        digits = digits || p > fraction;
    }
    if (!digits) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        const char* exponent = p;
        p = skip_digits(p);
        // An exponent sign or letter with no digits after it, as in "1e" or "1e+", is refused.
        if (p == exponent) return false;
    }
    // Whatever is left before the trailing spaces spoils the number: "12mm", "3 4" and "1,5" all
    // end here.
    if (p != end) return false;
    if (*start == '+') ++start;  // from_chars takes no plus sign
    double v = 0.0;
    std::from_chars_result r = std::from_chars(start, end, v);
    // Out of a double's range, either way, is refused.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool edit_text_number(const char* text, float* out) {
    // *out is written only on success, so a caller's old value survives bad text. A number too
    // small for a float is not refused but becomes 0.
    double v = 0.0;
    // Beyond a float's range the stored value would become infinite.
    if (!read_decimal(text, &v) || std::fabs(v) > (double)FLT_MAX) return false;
    *out = (float)v;
    return true;
}

bool edit_text_integer(const char* text, long lo, long hi, long* out) {
    // Read as a double first, so "1e3" gives 1000, while "2.5" fails the whole-number test. The
    // limits are inclusive and are checked before the conversion to long.
    double v = 0.0;
    // "3.0" is a whole number too: the sliders echo their values with a
    // fraction of zeros.
    if (!read_decimal(text, &v) || v != std::trunc(v) || v < (double)lo || v > (double)hi)
        return false;
    *out = (long)v;
    return true;
}

namespace {

/* The field's text; false when there is no field or the text does not fit
 * the buffer (no number is that long). */
bool field_text(xvt_win edit, char* buf, std::size_t size) {
    if (edit == nullptr) return false;
    buf[0] = '\0';
    xvt_win_get_title(edit, buf, (int)size);
    // A text that fills the buffer may have been cut short, and a cut number could pass for a
    // valid one, so 255 characters in a buffer of 256 are already refused.
    return std::strlen(buf) < size - 1;
}

}  // namespace

bool edit_field_number(xvt_win edit, float* out) {
    char text[256];
    return field_text(edit, text, sizeof text) && edit_text_number(text, out);
}

bool edit_field_integer(xvt_win edit, long lo, long hi, long* out) {
    char text[256];
    return field_text(edit, text, sizeof text) && edit_text_integer(text, lo, hi, out);
}

/* ---- Progress window ---------------------------------------------------- */

static struct {
    xvt_win win;     /* the open progress window, null when none */
    xvt_win percent; /* text 1 */
    xvt_win message; /* text 2 */
    // Compared with the new percentage so that repeated calls redraw only when the whole number
    // changes.
    int last;        /* the last percentage shown; -1 forgotten */
    u8 suppressed;   /* nothing is shown */
} PROGRESS = {nullptr, nullptr, nullptr, -1, 0};

u8 progress_is_suppressed() { return PROGRESS.suppressed; }
void progress_set_suppressed(u8 suppressed) { PROGRESS.suppressed = suppressed; }

xvt_win progress_window_get() {
    return PROGRESS.win;
}

void progress_window(u8 open, u8 close, const char* message, float max, float min, float value,
                     s32 percent_hi, s32 percent_lo) {
    // Tested before anything else, so a call to close does nothing either while suppressed.
    if (progress_is_suppressed()) return;
    if (open) {
        // A second call to open leaves the window as it is, without showing the new value.
        if (PROGRESS.win != nullptr) return;
        xvt_win w = xvt_win_create_res(166, xvt_app_get_task_win(), percent_done_eh, nullptr);
        if (w == nullptr) {
            xvt_dlg_error("Can't open dialog");
            return;
        }
        PROGRESS.win = w;
        PROGRESS.percent = xvt_win_get_ctl(w, 1);
        PROGRESS.message = xvt_win_get_ctl(w, 2);
        window_centre(w);
        xvt_pen pen{1, XVT_PAT_SOLID, XVT_COLOR_BLUE};
        xvt_brush brush{XVT_PAT_SOLID, XVT_COLOR_BLUE};
        xvt_draw_set_pen(w, &pen);
        xvt_draw_set_brush(w, &brush);
        // Forgotten so that the first percentage is drawn even if it equals the last one of an
        // earlier window. An opening call then runs on and shows its own value.
        PROGRESS.last = -1;
    }
    if (close) {
        xvt_win_destroy(PROGRESS.win);
        xvt_app_process_pending_events();
        PROGRESS.win = PROGRESS.percent = PROGRESS.message = nullptr;
        return;
    }
    if (PROGRESS.win == nullptr) {
        app_error_pair("tools", __LINE__, "failed to open progress window\n");
        return;
    }
    // The fraction of the way from min to max; a range of nothing is 0.
    float f = max == min ? 0.0f : (value - min) / (max - min);
    // Maps the fraction into the part of the bar given to this stage: with percent_lo 20,
    // percent_hi 60 and value 5 in 0..10, f is 0.5 and p is 40. A job of several stages can thus
    // share one bar.
    float p = (float)percent_lo + (float)(percent_hi - percent_lo) * f;
    int shown = (int)p;
    // A new message with an unchanged percentage is not shown either.
    if (shown == PROGRESS.last) return;
    char text[32];
    std::snprintf(text, sizeof text, "%2d%%", shown);
    xvt_win_set_title(PROGRESS.percent, text);
    xvt_win_set_title(PROGRESS.message, message != nullptr ? message : "");
    xvt_win_raise(PROGRESS.win);
    xvt_win_set_focus(PROGRESS.win);
    xvt_rect r;
    // Control 4 marks out the bar's area. The drawing goes to the parent window, so the rectangle
    // is needed in that window's coordinates.
    control_rect_in_window(PROGRESS.win, xvt_win_get_ctl(PROGRESS.win, 4), &r);
    xvt_brush hollow{XVT_PAT_HOLLOW, XVT_COLOR_BLUE};
    xvt_brush solid{XVT_PAT_SOLID, XVT_COLOR_BLUE};
    xvt_draw_set_brush(PROGRESS.win, &hollow);
    xvt_draw_rect(PROGRESS.win, &r);
    // At 40 percent of an area 200 wide, the filled part is 80 wide; a width of 0 draws nothing
    // beyond the outline.
    int width = (int)((float)shown / 100.0f * (float)(r.right - r.left));
    if (width > 0) {
        xvt_rect bar = {r.top, r.left, r.bottom, (s16)(r.left + width)};
        xvt_draw_set_brush(PROGRESS.win, &solid);
        xvt_draw_rect(PROGRESS.win, &bar);
    }
    PROGRESS.last = shown;
    // Lets the display catch up while the caller is still working. Event handlers may therefore
    // run in the middle of a job, which is what the busy count below guards against.
    xvt_app_process_pending_events();
}

/* ---- Busy edits ---------------------------------------------------------- */

static int busy_depth = 0;

// A count rather than a flag, so that busy stretches may nest; only the last busy_end lifts the
// refusal.
void busy_begin() { ++busy_depth; }

void busy_end() {
    // A busy_end without a matching busy_begin is ignored, so the count never goes negative and
    // later pairs still work.
    if (busy_depth > 0) --busy_depth;
}

bool busy_active() { return busy_depth > 0; }

bool busy_refuses(xvt_win win, const xvt_event* ev) {
    if (busy_depth == 0 || ev == nullptr) return false;
    // The progress window's own events pass, even during a busy edit.
    if (win != nullptr && win == PROGRESS.win) return false;
    switch (ev->type) {
    // User input and requests to close or quit are refused. Everything else, such as updates and
    // destruction, goes through, so that windows still repaint and clean up.
    case XVT_E_CLOSE:
    case XVT_E_MOUSE_DOWN:
    case XVT_E_MOUSE_UP:
    case XVT_E_MOUSE_MOVE:
    case XVT_E_CHAR:
    case XVT_E_CONTROL:
    case XVT_E_COMMAND:
    case XVT_E_QUIT:
        return true;
    default:
        return false;
    }
}

/* ---- Confirmation and small helpers ------------------------------------- */

void confirm_dialog_open(const char* text1, const char* text2, const char* text3,
                         const char* text4, const char* message, s32* answer) {
    // The handler gets a pointer to this local record, so the dialog must be finished before this
    // function returns. If it cannot be opened, *answer is not written here; callers should set it
    // beforehand.
    confirm_rec rec{{text1, text2, text3, text4}, message, answer};
    if (!xvt_dlg_create_res(151, confirm_eh, &rec)) xvt_dlg_error("Can't open dialog");
}

void control_rect_in_window(xvt_win win, xvt_win ctl, xvt_rect* out) {
    xvt_rect r{0, 0, 0, 0};
    xvt_win_get_client_rect(ctl, &r);
    // An xvt_point holds the vertical coordinate first, hence top before left.
    xvt_point pts[2] = {{r.top, r.left}, {r.bottom, r.right}};
    xvt_win_trans_points(ctl, win, pts, 2);
    *out = {pts[0].v, pts[0].h, pts[1].v, pts[1].h};
}

void window_centre(xvt_win win) {
    xvt_rect screen{0, 0, 0, 0}, client{0, 0, 0, 0};
    xvt_win_get_client_rect(xvt_app_get_screen_win(), &screen);
    xvt_win_get_client_rect(win, &client);
    int w = client.right - client.left, h = client.bottom - client.top;
    // Half the free space goes on each side: a client 400 wide on a screen 1280 wide starts at
    // 440. No saved position is read or stored.
    int left = (int)((float)((screen.right - screen.left) - w) * 0.5f);
    int top = (int)((float)((screen.bottom - screen.top) - h) * 0.5f);
    xvt_rect r{(s16)top, (s16)left, (s16)(top + h), (s16)(left + w)};
    xvt_win_move(win, &r);
}

void delay_seconds(int n) {
    // A busy wait on the engine's clock in whole seconds, dispatching
    // nothing, as the start-up's pauses ask; tests replace the clock.
    double start = std::floor(ZIZtime_now());
    // Both sides are whole seconds, so the wait may fall short of n by up to a second: started at
    // 10.9 with n = 2, it ends at 12.0. An n of 0 or less returns at once.
    while (std::floor(ZIZtime_now()) < start + n) {
    }
}

void check_radio_in_group(xvt_win win, long id, long first, long last) {
    if (last < first) return;
    std::size_t n = (std::size_t)(last - first + 1);
    xvt_win* group = (xvt_win*)wzmalloc(n * sizeof(xvt_win), "kelmora", __LINE__);
    if (group == nullptr) return;
    // The group is every control id from first to last, so the radio buttons must be numbered
    // without gaps.
    for (long i = first; i <= last; ++i) group[i - first] = xvt_win_get_ctl(win, i);
    xvt_ctl_check_radio_button(xvt_win_get_ctl(win, id), group, (int)n);
    wzfree(group);
}
