/* app/ui/kelsensor.cpp: the Sensor Scale window; see kelsensor.h.
 *
 * Two value sliders, one for the sensitivity and one for the angular rate,
 * each with its value field and its maximum field. The maxima belong to
 * the Sensor: the window shows the stored ones each time it refreshes. */
#include "ui/kelsensor.h"

#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "model/select.h"
#include "model/sensor.h"
#include "ui/tools.h"

#include "xvt/xvt.h"
#include "xvt/xvtcust.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

/* Pictures of the four arrow buttons. */
const char* const PICTURE_UP = "#29";
const char* const PICTURE_DOWN = "#30";

// Null while the window is not open; sensor_scale_dialog_update and sensor_scale_dialog_set test
// this first, so both can be called at any time.
xvt_win window() { return tool_window_open_window(TW_SENSOR_SCALE); }

xvt_win ctl(long id) { return tool_window_ctl(TW_SENSOR_SCALE, id); }

/* The label a refusal gives a field of the window. */
const char* label_of(long id) {
    switch (id) {
    case SSCALE_SENS: return "Linear Sensitivity";
    case SSCALE_SENS_MAX: return "Linear Sensitivity maximum";
    case SSCALE_RATE: return "Rotational Sensitivity";
    case SSCALE_RATE_MAX: return "Rotational Sensitivity maximum";
    default: return nullptr;
    }
}

/* The number typed in a field; false when the text is not one. */
bool field_number(long id, float* out) {
    // Reads without a message. The slider handlers use this form, so a drag never brings up a
    // refusal; the arrow buttons go through field_number_or_refuse instead.
    return edit_field_number(ctl(id), out);
}

/* The number in a field; false, with the refusal shown on that field and
 * the window showing the Sensor again, when the text is not one. */
bool field_number_or_refuse(long id, float* out) {
    if (field_number(id, out)) return true;
    edit_field_refuse(ctl(id), label_of(id), EDIT_RANGE_FROM, -FLT_MAX, FLT_MAX);
    // The refresh comes after the refusal and, with a Sensor selected, rewrites the value and
    // maximum fields, so the text that was not a number is replaced by the Sensor's own figure.
    sensor_scale_dialog_update();
    return false;
}

void field_show(long id, float v) {
    // Even FLT_MAX fits: with "%f" it takes 39 digits, a point and 6 decimals, 48 bytes with a
    // sign and the closing zero. The six decimals matter because max_step and Set read this text
    // back: 0.1234567 is shown, and later read, as 0.123457.
    char text[64];
    std::snprintf(text, sizeof text, "%f", (double)v);
    xvt_win_set_title(ctl(id), text);
}

sensor_entity* first_selected() {
    // The cast relies on the KIND_SENSOR filter. The window shows the values of this one Sensor,
    // while changes go to every selected one through each_selected.
    return (sensor_entity*)selection_get_next(nullptr, KIND_SENSOR);
}

template <class F> void each_selected(F f) {
    // The entity just handled is also the place from which the search goes on, so f must not
    // delete it or take it out of the selection.
    for (entity_rec* e = selection_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = selection_get_next(e, KIND_SENSOR))
        f((sensor_entity*)e);
}

void mark(sensor_entity* s) {
    entity_set_modified(&s->head, 1, REFRESH_MAIN);
}

/* A slider maximum kept in every selected Sensor. */
void store_max(bool sensitivity, float m) {
    // The maxima are fields of the entity, whereas the sensitivity and the rate themselves live in
    // the engine's sensor (e->sensor). They only shape the slider, so no entity is marked as
    // modified here.
    each_selected([&](sensor_entity* e) {
        if (sensitivity) e->sensitivity_max = m;
        else e->angularrate_max = m;
    });
}

/* A value given to every selected Sensor, which becomes modified. */
void apply_sensitivity(float v) {
    each_selected([&](sensor_entity* e) {
        ZIZsensor_setsensitivity(e->sensor, v);
        mark(e);
    });
}

void apply_angularrate(float v) {
    each_selected([&](sensor_entity* e) {
        ZIZsensor_setangularrate(e->sensor, v);
        mark(e);
    });
}

void arrow_make(xvt_win win, long id, const char* picture, s16 left, s16 top) {
    const char* lines[] = {picture, "STATE=PUSH"};
    // The order is top, left, bottom, right: 11 high and 18 wide. For left 320 and top 84 this
    // gives {84, 320, 95, 338}, which leaves the partner button at top 96 just clear of it.
    xvt_rect r = {top, left, (s16)(top + 11), (s16)(left + 18)};
    xvt_cust_create(win, XVT_W_TOGGLE, id, &r, lines, 2);
}

/* The slider's maximum from a maximum field, changed by step and kept from
 * going below the value field; stored in every selected Sensor. */
void max_step(long value_id, long max_id, long bar_id, float step, bool sensitivity) {
    xvt_win bar = ctl(bar_id);
    value_slider* s = slider_of(bar);
    if (s == nullptr) return;
    float value = 0.0f, m = 0.0f;
    // Both fields are read before anything changes, so one unreadable field leaves the slider and
    // the stored maxima as they were.
    if (!field_number_or_refuse(value_id, &value) || !field_number_or_refuse(max_id, &m)) return;
    m += step;
    // Going down, the maximum stops at the value: with 5.0 in the maximum field and 4.8 in the
    // value field, a step of -0.5 gives 4.5, which becomes 4.8.
    if (step < 0.0f && m < value) m = value;
    store_max(sensitivity, m);
    slider_set_max(bar, m);
    // Shows the limit the slider holds after the call, not m itself, so field and slider agree.
    field_show(max_id, s->max);
    // The range has changed, so the same value belongs at another position; this must follow
    // slider_set_max. The last argument false leaves the text of the value field alone.
    slider_move(slider_value_to_pos(bar, value), false, bar, false);
}

/* A maximum field that lost the focus. */
void max_field_left(long max_id, long bar_id, bool sensitivity) {
    xvt_win bar = ctl(bar_id);
    float m = 0.0f;
    if (bar == nullptr) return;
    // Three outcomes: text that is no number is refused here; a number slider_check_limit refuses
    // (it answers true then) is not stored; any other becomes the maximum of every selected
    // Sensor.
    if (!field_number(max_id, &m)) {
        edit_field_refuse(ctl(max_id), label_of(max_id), EDIT_RANGE_FROM, -FLT_MAX, FLT_MAX);
    } else if (!slider_check_limit(bar, ctl(max_id), label_of(max_id), true, m)) {
        store_max(sensitivity, m);
    }
    // Needed in all three cases: it gives the slider the stored maximum and rewrites the field, so
    // a refused entry goes back to the last good one.
    sensor_scale_dialog_update();
}

/* One Set step: a value field tested against its slider's limits. */
bool set_value_ok(long value_id, long bar_id, float* v) {
    // The limits are those the slider holds at this moment. set_max_ok runs after this, so a
    // maximum it brings in does not yet count here.
    value_slider* s = slider_of(ctl(bar_id));
    if (s == nullptr) return false;
    if (!field_number(value_id, v) || *v < s->min || *v > s->max) {
        edit_field_refuse(ctl(value_id), label_of(value_id), EDIT_RANGE_FROM, s->min, s->max);
        sensor_scale_dialog_update();
        return false;
    }
    return true;
}

/* One Set step: a maximum field tested against the minimum and the value. */
bool set_max_ok(long max_id, long bar_id, float value) {
    xvt_win bar = ctl(bar_id);
    value_slider* s = slider_of(bar);
    float m = 0.0f;
    if (s == nullptr) return false;
    // The maximum may not fall below the value just accepted, and the refusal names the larger of
    // the two lower bounds: with a minimum of 0 and a value of 12, a typed 10 is refused with 12
    // as the lowest number.
    if (!field_number(max_id, &m) || m < s->min || m < value) {
        edit_field_refuse(ctl(max_id), label_of(max_id), EDIT_RANGE_FROM, std::fmax(s->min, value),
                          FLT_MAX);
        sensor_scale_dialog_update();
        return false;
    }
    slider_set_max(bar, m);
    return true;
}

}  // namespace

long sensor_scale_eh(xvt_win win, xvt_event* ev) {
    xvt_cust_process_event(win, ev);
    switch (ev->type) {
    case XVT_E_CREATE:
        arrow_make(win, SSCALE_SENS_UP, PICTURE_UP, 320, 84);
        arrow_make(win, SSCALE_SENS_DOWN, PICTURE_DOWN, 320, 96);
        arrow_make(win, SSCALE_RATE_UP, PICTURE_UP, 320, 146);
        arrow_make(win, SSCALE_RATE_DOWN, PICTURE_DOWN, 320, 158);
        dialog_place(tool_window_get(TW_SENSOR_SCALE), win);
        // Init gets win and looks its controls up there, so it does not depend on the tool
        // window's entry already naming this window.
        sensor_scale_dialog_init(win);
        break;
    case XVT_E_DESTROY:
        dialog_common_event(tool_window_get(TW_SENSOR_SCALE), win, ev);
        // The sliders are made anew at the next opening.
        for (long bar_id : {SSCALE_SENS_BAR, SSCALE_RATE_BAR})
            slider_detach(xvt_win_get_ctl(win, bar_id));
        break;
    case XVT_E_CLOSE:
    case XVT_E_UPDATE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_SENSOR_SCALE), win, ev);
        break;
    case XVT_E_CONTROL: {
        const xvt_ctl_info& ci = ev->v.ctl.ci;
        switch (ev->v.ctl.id) {
        case SSCALE_TX: case SSCALE_TY: case SSCALE_TZ:
        case SSCALE_RX: case SSCALE_RY: case SSCALE_RZ:
            // The click does not turn the box by itself; it is turned here, and before the call
            // below, which builds the constraint bits from the state of the boxes.
            xvt_ctl_set_checked(ci.win, !xvt_ctl_is_checked(ci.win));
            sensor_scale_dialog_constraints();
            break;
        case SSCALE_SENS_BAR:
            // The slider has to move first: sensor_scale_dialog_sensitivity takes its number from
            // the value field, not from the slider. The rate slider works the same way.
            slider_scroll(ci.win, ci);
            sensor_scale_dialog_sensitivity();
            break;
        case SSCALE_RATE_BAR:
            slider_scroll(ci.win, ci);
            sensor_scale_dialog_angularrate();
            break;
        case SSCALE_SENS_MAX:
            // Acts only when the field loses the focus, and only while win is the open window,
            // since max_field_left finds its controls through the tool window's entry and not
            // through win.
            if (ci.v.edit.focus_change && !ci.v.edit.active && window() == win)
                max_field_left(SSCALE_SENS_MAX, SSCALE_SENS_BAR, true);
            break;
        case SSCALE_RATE_MAX:
            if (ci.v.edit.focus_change && !ci.v.edit.active && window() == win)
                max_field_left(SSCALE_RATE_MAX, SSCALE_RATE_BAR, false);
            break;
        // A sensitivity or rate typed by hand takes effect here; events of those two fields
        // themselves fall to the default case.
        case SSCALE_SET: sensor_scale_dialog_set(); break;
        case SSCALE_SENS_UP: sensor_scale_dialog_sensitivity_max_up(); break;
        case SSCALE_SENS_DOWN: sensor_scale_dialog_sensitivity_max_down(); break;
        case SSCALE_RATE_UP: sensor_scale_dialog_angular_max_up(); break;
        case SSCALE_RATE_DOWN: sensor_scale_dialog_angular_max_down(); break;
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

void sensor_scale_dialog_init(xvt_win win) {
    for (long bar_id : {SSCALE_SENS_BAR, SSCALE_RATE_BAR}) {
        xvt_win bar = xvt_win_get_ctl(win, bar_id);
        // The positions and texts set here match each other (50 of 100) but belong to no Sensor;
        // they stand until sensor_scale_dialog_update finds a selected one.
        slider_attach(bar, bar_id == SSCALE_SENS_BAR ? SSCALE_SENS : SSCALE_RATE, 100, 100, 0, 50,
                      XVT_SBAR_CONTROL, 0);
        xvt_sbar_set_range(bar, XVT_SBAR_CONTROL, 0, 100);
        xvt_sbar_set_pos(bar, XVT_SBAR_CONTROL, 50);
    }
    xvt_win_set_title(xvt_win_get_ctl(win, SSCALE_SENS), "50");
    xvt_win_set_title(xvt_win_get_ctl(win, SSCALE_RATE), "50");
    xvt_win_set_title(xvt_win_get_ctl(win, SSCALE_SENS_MAX), "100");
    xvt_win_set_title(xvt_win_get_ctl(win, SSCALE_RATE_MAX), "100");
}

void sensor_scale_dialog_update() {
    if (window() == nullptr) return;
    sensor_entity* s = first_selected();
    // With no Sensor selected the controls are only disabled; the fields keep their last text.
    if (s == nullptr) {
        dialog_enable_controls(false, tool_window_get(TW_SENSOR_SCALE));
        return;
    }
    dialog_enable_controls(true, tool_window_get(TW_SENSOR_SCALE));
    const float rate = ZIZsensor_getangularrate(s->sensor);
    const float sens = ZIZsensor_getsensitivity(s->sensor);
    // Both maxima at 0 mean that none was set yet, and ten times the present value is taken: a
    // rate of 0.2 gives 2.0. A single 0 is left as it is. This must come before the table below,
    // which copies the maxima.
    if (s->sensitivity_max == 0.0f && s->angularrate_max == 0.0f) {
        s->angularrate_max = 10.0f * rate;
        s->sensitivity_max = 10.0f * sens;
    }
    const u16 bits = ZIZsensor_getconstraints(s->sensor);
    // One half of the window: its slider, value field and maximum field, what they show, and its
    // three axis boxes. Box i stands for the bit first_bit << i, so the rotation box SSCALE_RY is
    // 8 << 1 = 16.
    struct Side {
        long bar, value, max;
        float shown, stored_max;
        long boxes[3];
        u16 first_bit;
    };
    const Side sides[2] = {
        {SSCALE_RATE_BAR, SSCALE_RATE, SSCALE_RATE_MAX, rate, s->angularrate_max,
         {SSCALE_RX, SSCALE_RY, SSCALE_RZ}, 8},
        {SSCALE_SENS_BAR, SSCALE_SENS, SSCALE_SENS_MAX, sens, s->sensitivity_max,
         {SSCALE_TX, SSCALE_TY, SSCALE_TZ}, 1}};
    for (const Side& d : sides) {
        xvt_win bar = ctl(d.bar);
        // The maximum goes in before the move, as the position of a value depends on the range.
        slider_set_max(bar, d.stored_max);
        slider_move(slider_value_to_pos(bar, d.shown), false, bar, false);
        // Written from the Sensor's own value, so the field is not tied to the slider's steps.
        field_show(d.value, d.shown);
        value_slider* v = slider_of(bar);
        field_show(d.max, v != nullptr ? v->max : d.stored_max);
        for (int i = 0; i < 3; ++i)
            xvt_ctl_set_checked(ctl(d.boxes[i]), (bits & (d.first_bit << i)) != 0);
    }
}

void sensor_scale_dialog_sensitivity() {
    float v = 0.0f;
    if (field_number(SSCALE_SENS, &v)) apply_sensitivity(v);
}

void sensor_scale_dialog_angularrate() {
    float v = 0.0f;
    if (field_number(SSCALE_RATE, &v)) apply_angularrate(v);
}

void sensor_scale_dialog_constraints() {
    // The place in this table is the bit number, and must agree with first_bit (1 and 8) in
    // sensor_scale_dialog_update. With SSCALE_TY and SSCALE_RX checked, bits is 2 + 8 = 10.
    static const long boxes[6] = {SSCALE_TX, SSCALE_TY, SSCALE_TZ, SSCALE_RX, SSCALE_RY, SSCALE_RZ};
    u8 bits = 0;
    for (int i = 0; i < 6; ++i)
        if (xvt_ctl_is_checked(ctl(boxes[i]))) bits |= (u8)(1u << i);
    // Every selected Sensor gets the whole set of six, not just the box that was clicked, so
    // Sensors whose constraints differed are alike afterwards.
    each_selected([&](sensor_entity* s) {
        ZIZsensor_setconstraints(s->sensor, bits);
        mark(s);
    });
}

void sensor_scale_dialog_sensitivity_max_up() {
    max_step(SSCALE_SENS, SSCALE_SENS_MAX, SSCALE_SENS_BAR, 0.5f, true);
}
void sensor_scale_dialog_sensitivity_max_down() {
    max_step(SSCALE_SENS, SSCALE_SENS_MAX, SSCALE_SENS_BAR, -0.5f, true);
}
void sensor_scale_dialog_angular_max_up() {
    max_step(SSCALE_RATE, SSCALE_RATE_MAX, SSCALE_RATE_BAR, 0.5f, false);
}
void sensor_scale_dialog_angular_max_down() {
    max_step(SSCALE_RATE, SSCALE_RATE_MAX, SSCALE_RATE_BAR, -0.5f, false);
}

void sensor_scale_dialog_set() {
    if (window() == nullptr) return;
    float s = 0.0f, a = 0.0f;
    // The steps run in order and stop at the first refusal, while what was applied before it
    // stays: a refused rate leaves the new sensitivity in place. Each value precedes its maximum
    // because the maximum is tested against it. The refusals refresh the window themselves, hence
    // the plain returns.
    if (!set_value_ok(SSCALE_SENS, SSCALE_SENS_BAR, &s)) return;
    apply_sensitivity(s);
    if (!set_max_ok(SSCALE_SENS_MAX, SSCALE_SENS_BAR, s)) return;
    if (!set_value_ok(SSCALE_RATE, SSCALE_RATE_BAR, &a)) return;
    apply_angularrate(a);
    if (!set_max_ok(SSCALE_RATE_MAX, SSCALE_RATE_BAR, a)) return;
    sensor_scale_dialog_update();
}
