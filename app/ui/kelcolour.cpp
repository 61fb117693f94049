/* app/ui/kelcolour.cpp: the Colour window; see kelcolour.h.
 *
 * The record holds both forms of the colour: red, green and blue, which
 * the entities take, and hue, saturation and lightness, which place the
 * chart's cross-hair and the first three bars. A chart pick or an HSL bar
 * recomputes the RGB form; an RGB bar moves only its own channel and
 * leaves the HSL form where it stood.
 *
 * Each bar runs from -255 at the top to 0 at the bottom and shows the
 * negated number, so that 255 stands at the top. */
#include "ui/kelcolour.h"

#include "model/entity.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cmath>
#include <cstdio>

namespace {

const char* const CHART_DIR = "bitmaps";
const char* const CHART_FILE = "pal256.bmp";

tool_window* descriptor() {
    return tool_window_get(TW_COLOUR);
}

xvt_win window() { return tool_window_open_window(TW_COLOUR); }

xvt_win ctl(long id) { return tool_window_ctl(TW_COLOUR, id); }

/* The six bars, each with its value text and the number it shows. */
struct bar_row {
    long bar;
    long text;
    s32 colour_picker::*number;
};
const bar_row BARS[6] = {
    {COLOUR_HUE_BAR, COLOUR_HUE_TEXT, &colour_picker::hue},
    {COLOUR_SAT_BAR, COLOUR_SAT_TEXT, &colour_picker::saturation},
    {COLOUR_LIGHT_BAR, COLOUR_LIGHT_TEXT, &colour_picker::lightness},
    {COLOUR_RED_BAR, COLOUR_RED_TEXT, &colour_picker::red},
    {COLOUR_GREEN_BAR, COLOUR_GREEN_TEXT, &colour_picker::green},
    {COLOUR_BLUE_BAR, COLOUR_BLUE_TEXT, &colour_picker::blue},
};

const bar_row* bar_of(long id) {
    for (const bar_row& b : BARS)
        if (b.bar == id) return &b;
    return nullptr;
}

/* A bar's action applied to the number it stands for: a line is 1, a page
 * 16, and the thumb gives the negated position. */
void bar_scroll(colour_picker* cp, const bar_row& b, const xvt_ctl_info& ci) {
    s32& n = cp->*b.number;
    switch (ci.v.sbar.what) {
    case XVT_SC_LINE_UP: n += 1; break;
    case XVT_SC_LINE_DOWN: n -= 1; break;
    case XVT_SC_PAGE_UP: n += 16; break;
    case XVT_SC_PAGE_DOWN: n -= 16; break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMB_TRACK: n = -ci.v.sbar.pos; break;
    default: break;
    }
}

bool inside(const xvt_rect& r, xvt_point p) {
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

/* The bars and value texts from the record. */
void bars_show(const colour_picker* cp) {
    for (const bar_row& b : BARS) {
        xvt_sbar_set_pos(ctl(b.bar), XVT_SBAR_CONTROL, -(cp->*b.number));
        char text[16];
        std::snprintf(text, sizeof text, "%d", (int)(cp->*b.number));
        xvt_win_set_title(ctl(b.text), text);
    }
}

/* The record's colour given to the selection, and one engine frame so the
 * views show it. Inside a running frame the engine refuses the nested one
 * with its own warning, and the colour shows at the next frame. */
void apply_to_selection(const colour_picker* cp) {
    selection_set_colour(cp->red, cp->green, cp->blue);
    ZIZuniverse_go1();
}

/* Steps 1 to 4 of an apply: the numbers kept in range, the RGB form
 * recomputed when the HSL form moved, bars, texts and swatch shown. */
void show_change(colour_picker* cp, int source) {
    for (const bar_row& b : BARS) cp->*b.number = colour_clamp(cp->*b.number);
    if (source == COLOUR_FROM_CHART || source == COLOUR_FROM_HSL) colour_hsl_to_rgb();
    bars_show(cp);
    colour_swatch_draw();
}

}  // namespace

colour_picker* colour_state() {
    tool_window* tw = descriptor();
    return tw != nullptr ? (colour_picker*)tw->state : nullptr;
}

void colour_state_release(colour_picker* cp) {
    if (cp == nullptr) return;
    xvt_image_destroy(cp->chart);
    cp->chart = nullptr;
}

int colour_clamp(int n) {
    if (n > 255) return 255;
    if (n < 0) return 0;
    return n;
}

long colour_eh(xvt_win win, xvt_event* ev) {
    tool_window* tw = descriptor();
    colour_picker* cp = colour_state();
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        colour_dialog_init(win);
        break;
    case XVT_E_DESTROY:
        if (cp != nullptr && cp->held) {
            xvt_win_release_pointer();
            cp->held = 0;
        }
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_UPDATE:
        dialog_common_event(tw, win, ev);
        if (window() == win) colour_swatch_draw();
        break;
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_MOUSE_DOWN:
        if (cp != nullptr) {
            xvt_win_trap_pointer(win);
            cp->held = 1;
        }
        break;
    case XVT_E_MOUSE_UP:
        if (cp != nullptr) {
            xvt_win_release_pointer();
            cp->held = 0;
        }
        break;
    case XVT_E_MOUSE_MOVE:
        if (cp != nullptr && cp->held && inside(cp->chart_rect, ev->v.mouse.where)) {
            colour_chart_pick(ev->v.mouse.where.h, ev->v.mouse.where.v);
            colour_dialog_apply(COLOUR_FROM_CHART);
        }
        break;
    case XVT_E_CONTROL: {
        const long id = ev->v.ctl.id;
        const xvt_ctl_info& ci = ev->v.ctl.ci;
        if (const bar_row* b = bar_of(id)) {
            if (cp == nullptr) break;
            bar_scroll(cp, *b, ci);
            colour_dialog_apply(id <= COLOUR_LIGHT_BAR ? COLOUR_FROM_HSL : COLOUR_FROM_RGB);
            break;
        }
        switch (id) {
        case COLOUR_AUTO: xvt_ctl_set_checked(ci.win, !xvt_ctl_is_checked(ci.win)); break;
        case COLOUR_SET:
            if (cp != nullptr) selection_set_colour(cp->red, cp->green, cp->blue);
            break;
        case COLOUR_GRAB: colour_dialog_from_selection(); break;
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

void colour_dialog_update() {
    tool_window* tw = descriptor();
    if (window() == nullptr) return;
    dialog_enable_controls(selection_first() != nullptr, tw);
    dialog_title_update(tw);
}

void colour_dialog_init(xvt_win win) {
    colour_picker* cp = colour_state();
    colour_dialog_update();
    for (const bar_row& b : BARS) xvt_sbar_set_range(xvt_win_get_ctl(win, b.bar), XVT_SBAR_CONTROL, -255, 0);
    if (cp == nullptr) return;
    // The numbers start afresh at each opening; the value texts keep their
    // definition's text until the first change.
    cp->red = cp->green = cp->blue = 0;
    cp->hue = cp->saturation = 0;
    cp->lightness = 128;
    for (const bar_row& b : BARS)
        xvt_sbar_set_pos(xvt_win_get_ctl(win, b.bar), XVT_SBAR_CONTROL, -(cp->*b.number));
    colour_swatch_draw();
}

void colour_dialog_apply(int source) {
    colour_picker* cp = colour_state();
    if (cp == nullptr) return;
    show_change(cp, source);
    if (xvt_ctl_is_checked(ctl(COLOUR_AUTO))) apply_to_selection(cp);
}

void colour_hsl_to_rgb() {
    colour_picker* cp = colour_state();
    if (cp == nullptr) return;
    const float h = (float)cp->hue, s = (float)cp->saturation, l = (float)cp->lightness;
    const float f = (std::fmod(h, 42.5f) / 42.5f) * 255.0f;
    int sector = (int)(h / 42.5f);
    if (sector == 6) sector = 0;  // hue 255 closes the circle at red
    const float down = std::trunc(255.0f - f);
    float c[3] = {0.0f, 0.0f, 0.0f};
    switch (sector) {
    case 0: c[0] = 255.0f; c[1] = 0.0f; c[2] = f; break;
    case 1: c[0] = down; c[1] = 0.0f; c[2] = 255.0f; break;
    case 2: c[0] = 0.0f; c[1] = f; c[2] = 255.0f; break;
    case 3: c[0] = 0.0f; c[1] = 255.0f; c[2] = down; break;
    case 4: c[0] = f; c[1] = 255.0f; c[2] = 0.0f; break;
    default: c[0] = 255.0f; c[1] = down; c[2] = 0.0f; break;
    }
    if (l < 128.0f) {
        const float k = l / 128.0f;
        for (float& x : c) x = std::trunc(x * k);
    } else {
        const float k = (l - 128.0f) / 128.0f;
        for (float& x : c) x = x + (255.0f - x) * k;
    }
    // Saturation 0 gives the grey of the lightness, 255 leaves the hue.
    const float k = (s - 255.0f) / 255.0f;
    for (float& x : c) x = x + (x - l) * k;
    cp->red = (s32)std::trunc(c[0]);
    cp->green = (s32)std::trunc(c[1]);
    cp->blue = (s32)std::trunc(c[2]);
}

void colour_chart_pick(int h, int v) {
    colour_picker* cp = colour_state();
    if (cp == nullptr) return;
    const xvt_rect& r = cp->chart_rect;
    if (r.top == r.bottom || r.left == r.right) return;
    cp->saturation = std::abs((int)((float)(v - r.bottom) / (float)(r.top - r.bottom) * -255.0f));
    cp->hue = std::abs((int)((float)(h - r.right) / (float)(r.left - r.right) * -255.0f));
}

void colour_chart_load() {
    colour_picker* cp = colour_state();
    if (cp == nullptr || cp->chart != nullptr) return;
    // The start directory is the one the program runs in.
    xvt_dir dir;
    char start[XVT_PATH_MAX] = "";
    if (xvt_dir_get_default(&dir)) xvt_dir_to_str(&dir, start, sizeof start);
    char path[XVT_PATH_MAX + 32];
    std::snprintf(path, sizeof path, "%s/%s/%s", start, CHART_DIR, CHART_FILE);
    cp->chart = xvt_image_read_bmp(path);
    if (cp->chart != nullptr || cp->chart_failed) return;
    // Said once: the error dialogs would otherwise come back at every
    // repaint they cause themselves, and the window could never be used.
    cp->chart_failed = 1;
    app_error_pair("tools", __LINE__, "failed to find pal256.bmp while creating colour chart\n");
}

void colour_chart_draw() {
    colour_picker* cp = colour_state();
    xvt_win win = window();
    int width = 0, height = 0;
    if (cp == nullptr || win == nullptr || !xvt_image_get_dimensions(cp->chart, &width, &height))
        return;
    xvt_rect place{0, 0, 0, 0};
    control_rect_in_window(win, ctl(COLOUR_CHART), &place);
    cp->chart_rect = {place.top, place.left, (s16)(place.top + height), (s16)(place.left + width)};
    xvt_draw_image(win, cp->chart, &cp->chart_rect, nullptr);

    const xvt_rect& r = cp->chart_rect;
    const int v = r.top + (height - (int)((float)cp->saturation / 255.0f * (float)height));
    const int h = r.left + (width - (int)((float)cp->hue / 255.0f * (float)width));
    xvt_rect former{0, 0, 0, 0};
    const bool clipped = xvt_draw_get_clip(win, &former);
    xvt_draw_set_clip(win, &r);
    const xvt_pen black{1, XVT_PAT_SOLID, XVT_COLOR_BLACK};
    const xvt_brush white{XVT_PAT_SOLID, XVT_COLOR_WHITE};
    xvt_draw_set_pen(win, &black);
    xvt_draw_set_brush(win, &white);
    xvt_draw_set_mode(win, XVT_M_COPY);
    const xvt_rect cross = {(s16)(v - 2), (s16)(h - 2), (s16)(v + 2), (s16)(h + 2)};
    xvt_draw_rect(win, &cross);
    xvt_draw_set_clip(win, clipped ? &former : nullptr);
}

void colour_swatch_draw() {
    colour_picker* cp = colour_state();
    xvt_win win = window();
    if (cp == nullptr || win == nullptr) return;
    if (cp->chart == nullptr && !cp->chart_failed) colour_chart_load();
    colour_chart_draw();
    xvt_rect r{0, 0, 0, 0};
    control_rect_in_window(win, ctl(COLOUR_SWATCH), &r);
    const xvt_pen black{1, XVT_PAT_SOLID, XVT_COLOR_BLACK};
    const xvt_brush fill{XVT_PAT_SOLID, (xvt_color)((cp->red & 0xFF) << 16 | (cp->green & 0xFF) << 8 |
                                                    (cp->blue & 0xFF))};
    xvt_draw_set_pen(win, &black);
    xvt_draw_set_brush(win, &fill);
    xvt_draw_set_mode(win, XVT_M_COPY);
    xvt_draw_rect(win, &r);
}

void colour_dialog_from_selection() {
    colour_picker* cp = colour_state();
    if (cp == nullptr) return;
    entity_rec* e = selection_get_primary(MASK_SAVEABLE);
    if (e == nullptr || e->ops->op_get_colour == nullptr) return;
    int r = 0, g = 0, b = 0;
    e->ops->op_get_colour(e, &r, &g, &b);
    cp->red = r;
    cp->green = g;
    cp->blue = b;
    // Grab only reads: the colour is shown, not given back to the
    // selection, so an entity of many colours keeps them (its colour reads
    // as their mean) until a change or Set applies one.
    show_change(cp, COLOUR_FROM_RGB);
}
