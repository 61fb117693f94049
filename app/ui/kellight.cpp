/* app/ui/kellight.cpp: the Light and Light - Change windows; see kellight.h.
 *
 * Every bar runs from its largest value at the top (position 0) to 0 at the
 * bottom, so a bar's position is its maximum minus the value it shows. */
#include "ui/kellight.h"

#include "model/light.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cfloat>
#include <cstdio>

namespace {

/* Degrees to the engine's radians and back, with the turn the engine uses. */
constexpr float FULL_TURN = 6.2831855f;

/* The bar's movement for one scroll-bar action: a line is one step, a page
 * four, and the thumb says where it is. */
struct bar_move {
    // For a relative move this counts value steps, positive upward, since the top of a bar is its
    // largest value. For a thumb action it is the raw position from the top, so callers subtract
    // it from the bar's maximum.
    s32 amount;
    bool relative;
};

// False for any other action, with *out left unset, so callers test the result before they read
// the move.
bool bar_move_of(const xvt_ctl_info& ci, bar_move* out) {
    switch (ci.v.sbar.what) {
    case XVT_SC_LINE_UP: *out = {1, true}; return true;
    case XVT_SC_LINE_DOWN: *out = {-1, true}; return true;
    case XVT_SC_PAGE_UP: *out = {4, true}; return true;
    case XVT_SC_PAGE_DOWN: *out = {-4, true}; return true;
    case XVT_SC_THUMB:
    case XVT_SC_THUMB_TRACK: *out = {(s32)ci.v.sbar.pos, false}; return true;
    default: return false;
    }
}

s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

/* ---- Window 118 --------------------------------------------------------- */

tool_window* create_tw() {
    return tool_window_get(TW_CREATE_LIGHT);
}

xvt_win create_ctl(long id) { return tool_window_ctl(TW_CREATE_LIGHT, id); }

// The state of window 118 is one s32, the intensity in percent. The result can be null, so callers
// test it before use.
s32* create_intensity() {
    return create_tw() != nullptr ? (s32*)create_tw()->state : nullptr;
}

// The name is built in place from "light" on every call, so the buffer must have room for
// ENTITY_NAME_MAX characters, whatever entity_name_make_unique makes of it.
void propose_name(xvt_win win) {
    char name[ENTITY_NAME_MAX] = "light";
    entity_name_make_unique(name, KIND_LIGHT);
    xvt_win_set_title(xvt_win_get_ctl(win, LIGHT_NAME), name);
}

/* ---- Window 156 --------------------------------------------------------- */

tool_window* set_tw() {
    return tool_window_get(TW_LIGHT_SET);
}

xvt_win set_ctl(long id) { return tool_window_ctl(TW_LIGHT_SET, id); }

light_set_state* set_state() {
    return set_tw() != nullptr ? (light_set_state*)set_tw()->state : nullptr;
}

/* One bar of window 156: its field, its maximum and its slot in the state. */
struct set_bar {
    // The slot indexes light_set_state::v. The enum ids of bars and fields differ, so each row
    // pairs the bar with the field that echoes it.
    long bar, edit;
    s32 maximum;
    int slot;
};
// light_change_dialog_update picks the rows by index (0 intensity, 1 exponent, 2 angle), so their
// order matters as well as their slots.
const set_bar SET_BARS[3] = {
    {LSET_INTENSITY_BAR, LSET_INTENSITY, 100, 0},
    {LSET_EXPONENT_BAR, LSET_EXPONENT, 128, 1},
    {LSET_ANGLE_BAR, LSET_ANGLE, 90, 2},
};

// Null for an id that is not a bar; light_set_eh uses this to tell bar actions from the Set
// button.
const set_bar* set_bar_of(long bar) {
    for (const set_bar& b : SET_BARS)
        if (b.bar == bar) return &b;
    return nullptr;
}

// The format must take exactly one double; callers' floats are widened on the way in.
void show(long id, const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    xvt_win_set_title(set_ctl(id), text);
}

/* A bar and its state at a value; shown is the field's text, or null to
 * leave the field alone. */
void bar_show(const set_bar& b, s32 value) {
    light_set_state* s = set_state();
    // The limit applies to the bar and its slot, not to the field. A light with exponent 200 shows
    // 200.000 in the field while the bar stands at 128, position 0. An exponent of 30 gives
    // position 128 - 30 = 98.
    value = clamp(value, 0, b.maximum);
    if (s != nullptr) s->v[b.slot] = value;
    xvt_sbar_set_pos(set_ctl(b.bar), XVT_SBAR_CONTROL, b.maximum - value);
}

/* A value as the whole steps its bar counts, cut toward zero; the small
 * allowance keeps 0.29 at 29 percent although 0.29 x 100 is a hair below. */
s32 bar_steps(float v, float per_unit) {
    // Degrees need the allowance too: 45 can come back from radians as 44.99999 and must still
    // count as 45 steps.
    return (s32)(v * per_unit + 1e-3f);
}

// The walk continues from e after f has run, so f must leave e in the selection. Marking the
// entity modified here spares the callers from doing it for each setter.
template <class F> void each_selected_light(F f) {
    for (entity_rec* e = selection_get_next(nullptr, KIND_LIGHT); e != nullptr;
         e = selection_get_next(e, KIND_LIGHT)) {
        f(light_of(e));
        entity_set_modified(e, 1, REFRESH_MAIN);
    }
}

/* The intensity given to every selected Light, and as ambient intensity to
 * a selected Environment. */
void intensity_apply(float v) {
    each_selected_light([&](ZIZlight* l) { ZIZlight_setintensity(l, v); });
    // The ambient setter takes no object, so one call is enough and the modified mark is given a
    // null entity. Lights and the Environment can both be selected, in which case both receive v.
    if (selection_get_next(nullptr, KIND_ENVIRONMENT) != nullptr) {
        ZIZlight_setambient(v);
        entity_set_modified(nullptr, 1, REFRESH_MAIN);
    }
}

/* The number of a field of window 156, within lo..hi (above lo when open);
 * false, with the refusal shown on the field and the window showing the
 * selection again, for anything else. */
bool set_field(long id, const char* label, float lo, float hi, bool open_low, float* out) {
    float v = 0.0f;
    // A field that holds no number is refused before v is compared. With open_low the lower limit
    // itself is refused: 0 fails for atten0 but passes for atten1, which has a closed limit.
    if (!edit_field_number(set_ctl(id), &v) || v < lo || (open_low && v <= lo) || v > hi) {
        edit_field_refuse(set_ctl(id), label, open_low ? EDIT_RANGE_ABOVE : EDIT_RANGE_FROM, lo, hi);
        // This rewrites all the fields from the selection, so what was typed but not yet applied
        // is replaced. *out is written on success only.
        light_change_dialog_update();
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

/* ---- Window 118 --------------------------------------------------------- */

long create_light_eh(xvt_win win, xvt_event* ev) {
    tool_window* tw = create_tw();
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        light_dialog_init(win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL: {
        const long id = ev->v.ctl.id;
        bar_move m;
        if (id == LIGHT_INTENSITY_BAR && bar_move_of(ev->v.ctl.ci, &m)) {
            // The thumb's position is turned into a percentage here: position 30 means 100 - 30 =
            // 70 percent. Line and page moves go through unchanged, as steps from the current
            // value.
            light_dialog_intensity_step(m.relative ? m.amount : 100 - m.amount, m.relative);
        } else if (id == LIGHT_GENERATE) {
            light_dialog_generate();
            // Generating can use up the proposed name, so a fresh one is offered, provided the
            // record still refers to this window and it is open.
            if (tw != nullptr && tw->open && tw->window == win) propose_name(win);
        } else if (id >= LIGHT_BTN_DIRECTED && id <= LIGHT_BTN_SPOT) {
            // The three button ids must stay consecutive: this range test, the radio group and the
            // type worked out in light_dialog_generate all depend on it.
            check_radio_in_group(win, id, LIGHT_BTN_DIRECTED, LIGHT_BTN_SPOT);
        }
        break;
    }
    default:
        break;
    }
    if (ev->type != XVT_E_DESTROY) xvt_tx_process_event(win, ev);
    return 0;
}

// Name, state, bar and field are set together so that they agree from the start. The range is set
// before the position, which is counted within it.
void light_dialog_init(xvt_win win) {
    propose_name(win);
    xvt_win bar = xvt_win_get_ctl(win, LIGHT_INTENSITY_BAR);
    xvt_sbar_set_range(bar, XVT_SBAR_CONTROL, 0, 100);
    if (create_intensity() != nullptr) *create_intensity() = 50;
    // Position and percentage coincide only because 50 is the middle. A default of 70 would need
    // position 100 - 70 = 30 here, and "0.7000" in the field.
    xvt_sbar_set_pos(bar, XVT_SBAR_CONTROL, 50);
    xvt_win_set_title(xvt_win_get_ctl(win, LIGHT_INTENSITY), "0.5000");
    xvt_win_enable(xvt_win_get_ctl(win, LIGHT_BTN_POINT), true);
    xvt_win_enable(xvt_win_get_ctl(win, LIGHT_BTN_SPOT), true);
}

void light_dialog_intensity_step(s32 amount, bool relative) {
    s32* state = create_intensity();
    if (state == nullptr) return;
    s32 v = clamp(relative ? *state + amount : amount, 0, 100);
    // The bar is placed before 0 is raised to 1, so it rests at the very bottom, position 100,
    // while the state holds 1 and the field reads 0.010000. One line up from there gives 2
    // percent, position 98.
    xvt_sbar_set_pos(create_ctl(LIGHT_INTENSITY_BAR), XVT_SBAR_CONTROL, 100 - v);
    // A light of intensity 0 is one the engine refuses: the bottom of the
    // bar is the dimmest light there is.
    if (v == 0) v = 1;
    *state = v;
    char text[32];
    std::snprintf(text, sizeof text, "%f", (double)v / 100.0);
    xvt_win_set_title(create_ctl(LIGHT_INTENSITY), text);
}

void light_dialog_generate() {
    tool_window* tw = create_tw();
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    // The field may hold more than a name can: the name rule refuses it.
    char name[129] = "";
    xvt_win_get_title(create_ctl(LIGHT_NAME), name, sizeof name);
    // Both name checks come before anything is created, so a refusal leaves the scene as it was.
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("This name is invalid. Please try again");
        return;
    }
    if (!entity_name_is_unique(name, MASK_NAMED, nullptr)) {
        xvt_dlg_warning("This name already exists. Please try again");
        return;
    }
    const s32* state = create_intensity();
    // Percent to the engine's scale: 75 becomes 0.75. Without a state the dialog's starting value
    // of 50 is used.
    const float intensity = (float)(state != nullptr ? *state : 50) / 100.0f;
    s32 type = LIGHT_DIRECTED;
    // The type is the button's distance from the first one, so the button order must match the
    // LIGHT_ type values: LIGHT_BTN_POINT, id 10, gives 10 - 9 = 1. With no button checked the
    // light is directed.
    for (long id = LIGHT_BTN_DIRECTED; id <= LIGHT_BTN_SPOT; ++id)
        if (xvt_ctl_is_checked(create_ctl(id))) type = (s32)(id - LIGHT_BTN_DIRECTED);
    app_message("type = %d\n", (int)type);
    // A null result ends the command before the other windows are told of a change.
    if (light_generate(name, type, intensity, ZIZuniverse_getviewpoint()) == nullptr) return;
    tool_windows_set_changed(1);
    ZIZuniverse_go1();
}

/* ---- Window 156 --------------------------------------------------------- */

long light_set_eh(xvt_win win, xvt_event* ev) {
    tool_window* tw = set_tw();
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        // The ranges must be in place before the refresh below, which positions the bars within
        // them.
        for (const set_bar& b : SET_BARS)
            xvt_sbar_set_range(xvt_win_get_ctl(win, b.bar), XVT_SBAR_CONTROL, 0, b.maximum);
        light_change_dialog_refresh();
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL: {
        const long id = ev->v.ctl.id;
        const set_bar* b = set_bar_of(id);
        bar_move m;
        if (b != nullptr && bar_move_of(ev->v.ctl.ci, &m))
            light_change_dialog_slider(b->edit, b->bar, b->maximum, m.amount, m.relative);
        else if (id == LSET_SET)
            light_change_dialog_set();
        break;
    }
    default:
        break;
    }
    if (ev->type != XVT_E_DESTROY) xvt_tx_process_event(win, ev);
    return 0;
}

void light_change_dialog_refresh() {
    light_change_dialog_update();
}

void light_change_dialog_update() {
    tool_window* tw = set_tw();
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    // The first match stands for the whole selection in the read-out, though changes go to every
    // selected light.
    entity_rec* target = selection_get_next(nullptr, KIND_LIGHT | KIND_ENVIRONMENT);
    dialog_enable_controls(target != nullptr, tw);
    // With a target but no light, the target is the Environment, which has an ambient intensity
    // and no exponent, angle or attenuation of its own; those fields then show their defaults.
    ZIZlight* light = light_of(target);

    if (target == nullptr) {
        xvt_win_set_title(set_ctl(LSET_INTENSITY), "0.5");
        bar_show(SET_BARS[0], 50);
    } else {
        const float v = light != nullptr ? ZIZlight_getintensity(light) : ZIZlight_getambient();
        show(LSET_INTENSITY, "%.3f", v);
        bar_show(SET_BARS[0], bar_steps(v, 100.0f));
    }

    // -1 marks "no exponent", both for the missing light here and when the getter returns it;
    // either way field and bar fall back to 0. The angle below works the same way, with 45 as its
    // default.
    const float exponent = light != nullptr ? ZIZlight_getexponent(light) : -1.0f;
    if (exponent == -1.0f) {
        xvt_win_set_title(set_ctl(LSET_EXPONENT), "0.0");
        bar_show(SET_BARS[1], 0);
    } else {
        show(LSET_EXPONENT, "%.3f", exponent);
        bar_show(SET_BARS[1], bar_steps(exponent, 1.0f));
    }

    const float angle = light != nullptr ? ZIZlight_getangle(light) : -1.0f;
    if (angle == -1.0f) {
        xvt_win_set_title(set_ctl(LSET_ANGLE), "45.0");
        bar_show(SET_BARS[2], 45);
    } else {
        // A quarter turn of 1.5707964 radians gives 0.25 x 360 = 90 degrees, the top of the bar.
        const float degrees = angle / FULL_TURN * 360.0f;
        show(LSET_ANGLE, "%.3f", degrees);
        bar_show(SET_BARS[2], bar_steps(degrees, 1.0f));
    }

    if (target == nullptr) {
        xvt_win_set_title(set_ctl(LSET_ATTEN0), "1.0");
        xvt_win_set_title(set_ctl(LSET_ATTEN1), "0.0");
        xvt_win_set_title(set_ctl(LSET_ATTEN2), "0.0");
    } else {
        float c = 1.0f, l = 0.0f, q = 0.0f;
        if (light != nullptr) ZIZlight_getattenuation(light, &c, &l, &q);
        show(LSET_ATTEN0, "%.3f", c);
        show(LSET_ATTEN1, "%.3f", l);
        show(LSET_ATTEN2, "%.3f", q);
    }
    dialog_title_update(tw);
}

void light_change_dialog_slider(long edit_id, long bar_id, s32 maximum, s32 amount, bool relative) {
    light_set_state* s = set_state();
    const set_bar* b = set_bar_of(bar_id);
    if (s == nullptr || b == nullptr) return;
    // Thumb position 28 on the exponent bar gives 128 - 28 = 100. A page up from 126 would give
    // 130 and is held at 128.
    const s32 value = clamp(relative ? s->v[b->slot] + amount : maximum - amount, 0, maximum);
    bar_show(*b, value);
    char text[64];
    switch (bar_id) {
    case LSET_INTENSITY_BAR: {
        // Intensity 0 is no light the engine keeps: the bottom is the dimmest.
        float v = (float)value / (float)maximum;
        // Only the value given to the selection and shown in the field is raised; the bar's slot
        // stays at 0, so the next line up leads to 1 percent.
        if (value == 0) v = 0.01f;
        std::snprintf(text, sizeof text, "%f", (double)v);
        intensity_apply(v);
        break;
    }
    case LSET_EXPONENT_BAR:
        std::snprintf(text, sizeof text, "%f", (double)value);
        each_selected_light([&](ZIZlight* l) { ZIZlight_setexponent(l, (float)value); });
        break;
    // This is the angle bar: set_bar_of has already turned away ids that are not bars.
    default:
        std::snprintf(text, sizeof text, "%f", (double)value);
        each_selected_light(
            [&](ZIZlight* l) { ZIZlight_setangle(l, (float)value / 360.0f * FULL_TURN); });
        break;
    }
    xvt_win_set_title(set_ctl(edit_id), text);
    ZIZuniverse_go1();
}

void light_change_dialog_set() {
    if (set_ctl(LSET_SET) == nullptr) return;
    float v = 0.0f;
    // Fields are checked and applied in turn, so when a later one is refused, the values before it
    // have already reached the selection.
    if (!set_field(LSET_INTENSITY, "Intensity", 0.0f, 1.0f, false, &v)) return;
    intensity_apply(v);
    if (!set_field(LSET_EXPONENT, "Exponent", 0.0f, 128.0f, false, &v)) return;
    each_selected_light([&](ZIZlight* l) { ZIZlight_setexponent(l, v); });
    if (!set_field(LSET_ANGLE, "Angle", 0.0f, 90.0f, false, &v)) return;
    each_selected_light([&](ZIZlight* l) { ZIZlight_setangle(l, v / 360.0f * FULL_TURN); });
    float a[3];
    // The three attenuations are checked before any is applied, since one setter takes them all.
    // The chain stops at the first refusal, so one message appears. FLT_MAX leaves no practical
    // upper limit but still refuses infinity.
    if (!set_field(LSET_ATTEN0, "atten0", 0.0f, FLT_MAX, true, &a[0]) ||
        !set_field(LSET_ATTEN1, "atten1", 0.0f, FLT_MAX, false, &a[1]) ||
        !set_field(LSET_ATTEN2, "atten2", 0.0f, FLT_MAX, false, &a[2]))
        return;
    each_selected_light([&](ZIZlight* l) { ZIZlight_setattenuation(l, a[0], a[1], a[2]); });
    // Reading back from the lights brings the bars into line with the typed values and shows what
    // the engine actually holds.
    light_change_dialog_update();
    ZIZuniverse_go1();
}
