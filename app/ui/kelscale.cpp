/* app/ui/kelscale.cpp: the Scale Tool window; see kelscale.h.
 *
 * The window keeps no state of its own: the range lives in its field, the
 * factors in the sliders and, once applied, in the entities. An entity's
 * kept factors are only ever the ones really applied to it, so taking it
 * back by them never changes a size that did not change.
 */
#include "ui/kelscale.h"

#include "model/icon.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"
#include "xvt/xvtcust.h" // the range buttons are picture buttons of the kit

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

/* The largest factor handed to a scale slot in one call, either way. The
 * engine refuses a stretch with any factor below ZIZ_TOLERANCE (0.004);
 * a smaller factor goes over in pieces of at most this much, which keeps
 * every piece well clear of that bound. */
const float SCALE_PIECE = 100.0f;

const long BARS[3] = {SCALE_BAR_X, SCALE_BAR_Y, SCALE_BAR_Z};
const long FACTORS[3] = {SCALE_FACTOR_X, SCALE_FACTOR_Y, SCALE_FACTOR_Z};
const long SIZES[3] = {SCALE_SIZE_X, SCALE_SIZE_Y, SCALE_SIZE_Z};
const char* const SIZE_LABELS[3] = {"X", "Y", "Z"};

xvt_win window() { return tool_window_open_window(TW_SCALE); }

xvt_win ctl(long id) { return tool_window_ctl(TW_SCALE, id); }

void text_show(long id, const char* fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    xvt_win_set_title(ctl(id), text);
}

/* The typed range, when it is a number of at least 1 (below 1 the top of a
 * slider would shrink and 0 would divide by zero); false otherwise. */
bool range_typed(float* out) {
    float r = 0.0f;
    if (!edit_field_number(ctl(SCALE_RANGE), &r) || r < 1.0f) return false;
    *out = r;
    return true;
}

/* The typed range; false, with the refusal on the range field, when it is
 * not one. */
bool range_or_refuse(float* out) {
    if (range_typed(out)) return true;
    edit_field_refuse(ctl(SCALE_RANGE), "Range", EDIT_RANGE_FROM, 1.0, FLT_MAX);
    return false;
}

/* The slider's value (0 at the bottom, 100 at the top); the middle for a
 * bar with no slider. */
float slider_value(long bar_id) {
    value_slider* s = slider_of(ctl(bar_id));
    return s != nullptr ? s->value : (float)SCALE_MIDDLE;
}

void slider_put(long bar_id, s32 position) {
    xvt_win bar = ctl(bar_id);
    slider_set_pos(bar, position);
    slider_move(position, false, bar, false);
}

void sliders_to_middle() {
    for (int i = 0; i < 3; ++i) {
        slider_put(BARS[i], SCALE_MIDDLE);
        xvt_win_set_title(ctl(FACTORS[i]), "1.0");
    }
}

/* Hands factors to e's scale slot, in pieces where a factor lies beyond
 * SCALE_PIECE either way. False, with nothing handed, when e has no slot or
 * a factor is not a positive finite number (a stretch by it would flip or
 * collapse the entity, or fill it with infinities). */
bool hand_over(entity_rec* e, const float f[3]) {
    if (e->ops->op_scale == nullptr) return false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(f[i]) || f[i] <= 0.0f) return false;
    float left[3] = {f[0], f[1], f[2]};
    // Each pass divides what is left by its piece: a factor within the
    // bounds leaves exactly 1, a larger one a hundredth of itself, so the
    // loop ends after a few passes for any float.
    bool more = true;
    while (more) {
        float piece[3];
        more = false;
        for (int i = 0; i < 3; ++i) {
            piece[i] = std::fmin(std::fmax(left[i], 1.0f / SCALE_PIECE), SCALE_PIECE);
            left[i] /= piece[i];
            if (left[i] != 1.0f) more = true;
        }
        e->ops->op_scale(e, piece);
    }
    return true;
}

/* Whether f is finite and scaling e's node by it leaves its extents
 * finite numbers. A factor beyond that (a huge range overflows the
 * slider's factor itself) would fill the entity with infinities: it is
 * turned away with a warning. */
bool within_reach(entity_rec* e, const float f[3]) {
    float extents[3] = {1.0f, 1.0f, 1.0f};
    if (e->node != nullptr) ZIZobject_getextents(e->node, extents);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(f[i]) || !std::isfinite(extents[i] * f[i])) {
            xvt_dlg_warning("'%s' cannot be scaled that far\n", e->name);
            return false;
        }
    return true;
}

/* Takes e back by its kept factors and applies f, which it then keeps.
 * Nothing changes when either step cannot be handed over. */
bool rescale(entity_rec* e, const float f[3]) {
    const float back[3] = {1.0f / e->scale[0], 1.0f / e->scale[1], 1.0f / e->scale[2]};
    float whole[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(back[i]) || back[i] <= 0.0f || !(f[i] > 0.0f)) return false;
        whole[i] = back[i] * f[i];
    }
    if (!within_reach(e, whole) || !hand_over(e, back) || !hand_over(e, f)) return false;
    for (int i = 0; i < 3; ++i) e->scale[i] = f[i];
    return true;
}

/* The texture scale of a polygon; 0 when it has no texture. */
float texture_scale(ZIZpoly* p) {
    ZIZtextureinfo info{};
    return p != nullptr && ZIZpoly_gettextureinfo(p, &info) ? info.scale : 0.0f;
}

/* The sizes the window shows for e. */
void sizes_of(entity_rec* e, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (e->kind == KIND_TEXTURE) {
        ZIZobject* owner = e->owner != nullptr ? e->owner->node : nullptr;
        out[0] = texture_scale(owner != nullptr ? ZIZobject_getpolys(owner) : nullptr);
    } else if (e->kind == KIND_POLYGON) {
        out[0] = texture_scale((ZIZpoly*)e->engine);
    } else if (e->node != nullptr) {
        ZIZobject_getextents(e->node, out);
    }
}

/* The typed sizes; false, with the refusal on the first field that does
 * not hold a positive number, when one does not. */
bool sizes_typed(float out[3]) {
    for (int i = 0; i < 3; ++i)
        if (!edit_field_number(ctl(SIZES[i]), &out[i]) || out[i] <= 0.0f) {
            edit_field_refuse(ctl(SIZES[i]), SIZE_LABELS[i], EDIT_RANGE_ABOVE, 0.0, FLT_MAX);
            return false;
        }
    return true;
}

/* The factors that take e's node to sizes; an axis along which the node
 * has no extent keeps factor 1, with a warning, since no factor gives it
 * a size. */
void factors_to(entity_rec* e, const float sizes[3], float out[3]) {
    float extents[3];
    ZIZobject_getextents(e->node, extents);
    for (int i = 0; i < 3; ++i) {
        out[i] = 1.0f;
        if (extents[i] >= ZIZ_TOLERANCE) out[i] = sizes[i] / extents[i];
        else
            xvt_dlg_warning("'%s' has no size along %c: that size stays as it is\n", e->name,
                            (char)('x' + i));
    }
}

void range_buttons_make(xvt_win win) {
    struct button {
        long id;
        const char* picture;
        xvt_rect r; /* top, left, bottom, right */
    };
    const button buttons[2] = {{SCALE_WIDEN, "#13", {24, 376, 36, 388}},
                               {SCALE_NARROW, "#14", {36, 376, 48, 388}}};
    for (const button& b : buttons) {
        const char* lines[] = {b.picture,          "BACK_COLOR=WHITE",    "DEBUG=FALSE",
                               "DESC=\"Toggle Button\"", "FILL_COLOR=LTGRAY", "FONTFAMILY=\"System\"",
                               "FONTSIZE=12",      "POS=\"AUTO\"",        "SIZE=\"AUTO\"",
                               "STATE=PUSH",       "SCALED"};
        xvt_rect r = b.r;
        xvt_cust_create(win, XVT_W_TOGGLE, b.id, &r, lines, 11);
    }
}

/* The range texts for range r. */
void range_show(float r) {
    text_show(SCALE_RANGE, "%2.3f", r);
    text_show(SCALE_TOP, "%2.3f", r);
    text_show(SCALE_BOTTOM_A, "%2.3f", 1.0f / r);
    text_show(SCALE_BOTTOM_B, "%2.3f", 1.0f / r);
}

/* The sliders' factors under range r. */
void factors_now(float r, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = scale_factor_of_value(slider_value(BARS[i]), r);
}

}  // namespace

long scale_eh(xvt_win win, xvt_event* ev) {
    xvt_cust_process_event(win, ev);
    switch (ev->type) {
    case XVT_E_CREATE:
        range_buttons_make(win);
        dialog_place(tool_window_get(TW_SCALE), win);
        scale_dialog_init(win);
        break;
    case XVT_E_DESTROY:
        dialog_common_event(tool_window_get(TW_SCALE), win, ev);
        // The sliders are made anew at the next opening.
        for (long bar_id : BARS) slider_detach(xvt_win_get_ctl(win, bar_id));
        break;
    case XVT_E_CLOSE:
    case XVT_E_UPDATE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_SCALE), win, ev);
        break;
    case XVT_E_CONTROL: {
        const long id = ev->v.ctl.id;
        const xvt_ctl_info& ci = ev->v.ctl.ci;
        float r = 0.0f;
        switch (id) {
        case SCALE_BAR_X:
        case SCALE_BAR_Y:
        case SCALE_BAR_Z:
            // A refused range leaves the slider where it stood, so the
            // sliders keep showing the factors the entities have.
            if (window() == win && range_or_refuse(&r) && slider_scroll(ci.win, ci))
                scale_dialog_apply_slider(id);
            break;
        case SCALE_SET: scale_dialog_apply_size(); break;
        case SCALE_ALL: xvt_ctl_set_checked(ci.win, !xvt_ctl_is_checked(ci.win)); break;
        case SCALE_WIDEN: scale_range_increase(); break;
        case SCALE_NARROW: scale_range_decrease(); break;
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

void scale_dialog_init(xvt_win win) {
    for (long bar_id : BARS) {
        xvt_win bar = xvt_win_get_ctl(win, bar_id);
        slider_attach(bar, -1, SCALE_STEPS, SCALE_STEPS, 0, SCALE_MIDDLE, XVT_SBAR_CONTROL, 1);
        slider_move(SCALE_MIDDLE, false, bar, false);
    }
    xvt_win_set_title(xvt_win_get_ctl(win, SCALE_RANGE), "2.0");
    for (int i = 0; i < 3; ++i) {
        xvt_win_set_title(xvt_win_get_ctl(win, SIZES[i]), "0.0");
        xvt_win_set_title(xvt_win_get_ctl(win, FACTORS[i]), "1.0");
    }
}

void scale_dialog_update() {
    if (window() == nullptr) return;
    tool_window* tw = tool_window_get(TW_SCALE);
    entity_rec* e = selection_get_primary(SCALE_MASK_SLIDERS);
    if (e == nullptr) {
        dialog_enable_controls(false, tw);
        return;
    }
    dialog_enable_controls(true, tw);
    float sizes[3];
    sizes_of(e, sizes);
    for (int i = 0; i < 3; ++i) text_show(SIZES[i], "%2.3f", sizes[i]);
    sliders_to_middle();
}

void scale_dialog_apply_slider(long slider_id) {
    if (window() == nullptr) return;
    float r = 0.0f;
    if (!range_or_refuse(&r)) return;
    value_slider* moved = slider_of(ctl(slider_id));
    if (moved != nullptr && xvt_ctl_is_checked(ctl(SCALE_ALL)))
        for (long bar_id : BARS)
            if (bar_id != slider_id) slider_put(bar_id, moved->position);
    float f[3];
    factors_now(r, f);
    for (entity_rec* e = selection_get_next(nullptr, SCALE_MASK_SLIDERS); e != nullptr;
         e = selection_get_next(e, SCALE_MASK_SLIDERS)) {
        if (e->ops->op_scale != nullptr && rescale(e, f) &&
            (e->kind & (KIND_POLYGON | KIND_TEXTURE)) == 0)
            selection_marker_rebuild(e);
        entity_set_modified(e, 1, REFRESH_MAIN | REFRESH_ROW);
    }
    for (int i = 0; i < 3; ++i) text_show(FACTORS[i], "%2.3f", f[i]);
    ZIZuniverse_go1();
}

void scale_dialog_apply_size() {
    if (window() == nullptr) return;
    float sizes[3];
    if (!sizes_typed(sizes)) return;
    for (entity_rec* e = selection_get_next(nullptr, SCALE_MASK_ABSOLUTE); e != nullptr;
         e = selection_get_next(e, SCALE_MASK_ABSOLUTE)) {
        if (e->node == nullptr) continue;
        float f[3];
        factors_to(e, sizes, f);
        if (within_reach(e, f) && hand_over(e, f)) {
            // The size reached is the new start of the sliders' factors.
            e->scale[0] = e->scale[1] = e->scale[2] = 1.0f;
            selection_marker_rebuild(e);
        }
        entity_set_modified(e, 1, REFRESH_MAIN | REFRESH_ROW);
    }
    sliders_to_middle();
}

float scale_factor_of_value(float v, float range) {
    if (v > (float)SCALE_MIDDLE)
        return 1.0f + (range - 1.0f) * (v - (float)SCALE_MIDDLE) / (float)SCALE_MIDDLE;
    return 1.0f / range + (1.0f - 1.0f / range) * v / (float)SCALE_MIDDLE;
}

s32 scale_position_of_factor(float factor, float range) {
    const float middle = (float)SCALE_MIDDLE;
    // A range of 1 gives every position factor 1: only the middle has it.
    if (factor == 1.0f || range <= 1.0f) return SCALE_MIDDLE;
    float p = factor > 1.0f ? middle - (factor - 1.0f) / ((range - 1.0f) / middle)
                            : 2.0f * middle - (factor - 1.0f / range) / ((1.0f - 1.0f / range) / middle);
    // Beyond the ends (a factor outside the range) the slider stops there.
    p = std::fmin(std::fmax(p, 0.0f), (float)SCALE_STEPS);
    return (s32)p;
}

float scale_slider_to_factor(long slider_id) {
    float r = 0.0f;
    if (!range_typed(&r) || slider_of(ctl(slider_id)) == nullptr) return 1.0f;
    return scale_factor_of_value(slider_value(slider_id), r);
}

s32 scale_factor_to_slider(float factor) {
    float r = 0.0f;
    return range_typed(&r) ? scale_position_of_factor(factor, r) : SCALE_MIDDLE;
}

void scale_range_increase() {
    if (window() == nullptr) return;
    float r = 0.0f;
    if (!range_or_refuse(&r)) return;
    float f[3];
    factors_now(r, f);
    const float wider = r + 2.0f;
    range_show(wider);
    for (int i = 0; i < 3; ++i) slider_put(BARS[i], scale_position_of_factor(f[i], wider));
}

void scale_range_decrease() {
    if (window() == nullptr) return;
    float r = 0.0f;
    if (!range_or_refuse(&r)) return;
    const float narrower = r - 2.0f;
    if (narrower < 1.0f) return;
    float f[3];
    factors_now(r, f);
    bool limited = false;
    for (int i = 0; i < 3; ++i) {
        float kept = std::fmin(std::fmax(f[i], 1.0f / narrower), narrower);
        if (kept != f[i]) limited = true;
        f[i] = kept;
    }
    range_show(narrower);
    for (int i = 0; i < 3; ++i) slider_put(BARS[i], scale_position_of_factor(f[i], narrower));
    if (limited) scale_dialog_apply_slider(SCALE_BAR_X);
}
