/* app/ui/kelxlate.cpp: the Translate and Orientation windows; see kelxlate.h.
 *
 * The two windows are twins: the same bars, step field, read-outs, frame
 * buttons and Set Absolute, differing in what a bar change does to an
 * entity, how the step moves and what the read-outs show. Each twin is one
 * constant row of control ids; the behaviour is written once over it.
 *
 * A bar's thumb stands at minus its value, so that the top of the bar is
 * +100. The record's previous values are always those the bars showed after
 * the last event, so a change is counted once and a bar dragged back to
 * where it started moves the selection back to where it started.
 */
#include "ui/kelxlate.h"

#include "model/icon.h"
#include "model/select.h"
#include "ui/frame.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

/* A full turn in single precision: the rotate slot takes radians. */
const float TWO_PI = 6.2831855f;

/* What tells the twins apart. */
struct twin {
    tw_id id;
    long bars[3];             /* x, y, z rate bars */
    long step;                /* the step field */
    long readouts[4];         /* position x, y, z, or quaternion x, y, z, w */
    int readout_count;        /* 3 or 4 */
    long update_box;          /* "Update " */
    long frames[3];           /* World, Local, Viewpoint */
    long angles[3];           /* the angle read-outs; -1 for none */
    const char* refresh_step; /* the step's text after every refresh */
    bool turns;               /* the bars turn (rotate slot) rather than move */
    const char* step_label;   /* the step field's label in a refusal */
    float step_max;           /* a typed step lies within -step_max..step_max */
    const char* const* readout_labels; /* the read-outs' labels in a refusal */
    float readout_max;        /* a typed read-out lies within -readout_max..readout_max */
};

const char* const POSITION_LABELS[] = {"X", "Y", "Z"};
const char* const QUATERNION_LABELS[] = {"X", "Y", "Z", "W"};

const twin TRANSLATE = {TW_TRANSLATE,
                        {XLATE_BAR_X, XLATE_BAR_Y, XLATE_BAR_Z},
                        XLATE_STEP,
                        {XLATE_X, XLATE_Y, XLATE_Z, -1},
                        3,
                        XLATE_UPDATE,
                        {XLATE_WORLD, XLATE_LOCAL, XLATE_VIEW},
                        {-1, -1, -1},
                        "1.0000",
                        false,
                        "Translate by",
                        XLATE_STEP_MAX,
                        POSITION_LABELS,
                        (float)EDIT_WORLD_LIMIT};

const twin ORIENTATE = {TW_ORIENTATE,
                        {ORIENT_BAR_X, ORIENT_BAR_Y, ORIENT_BAR_Z},
                        ORIENT_STEP,
                        {ORIENT_X, ORIENT_Y, ORIENT_Z, ORIENT_W},
                        4,
                        ORIENT_UPDATE,
                        {ORIENT_WORLD, ORIENT_LOCAL, ORIENT_VIEW},
                        {ORIENT_ANGLE_X, ORIENT_ANGLE_Y, ORIENT_ANGLE_Z},
                        "5.000",
                        true,
                        "Rotate by",
                        ORIENT_STEP_MAX,
                        QUATERNION_LABELS,
                        FLT_MAX};

/* The twin's window while it is open, else null. */
xvt_win window_of(const twin& t) {
    tool_window* tw = tool_window_get(t.id);
    return tw != nullptr && tw->open ? tw->window : nullptr;
}

xvt_win ctl(const twin& t, long id) {
    xvt_win w = window_of(t);
    return w != nullptr ? xvt_win_get_ctl(w, id) : nullptr;
}

rate_bars* bars_of(const twin& t) {
    tool_window* tw = tool_window_get(t.id);
    return tw != nullptr ? (rate_bars*)tw->state : nullptr;
}

/* Whether e offers what the twin's bars do. */
bool has_slot(const twin& t, const entity_rec* e) {
    return t.turns ? e->ops->op_rotate != nullptr : e->ops->op_translate != nullptr;
}

/* The first selected entity of the Saveable kinds that has the twin's
 * slot, or null. */
entity_rec* first_acting(const twin& t) {
    for (entity_rec* e = selection_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_SAVEABLE))
        if (has_slot(t, e)) return e;
    return nullptr;
}

void field_show(const twin& t, long id, const char* fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    xvt_win_set_title(ctl(t, id), text);
}

/* The number in a field, within -most..most; false, with the refusal shown
 * on that field under label, when the text is not one or lies beyond. */
bool field_number(const twin& t, long id, const char* label, float most, float* out) {
    if (edit_field_number(ctl(t, id), out) && std::fabs(*out) <= most) return true;
    edit_field_refuse(ctl(t, id), label, EDIT_RANGE_FROM, -most, most);
    return false;
}

/* The step, which a bar's change multiplies. */
bool step_number(const twin& t, float* out) {
    return field_number(t, t.step, t.step_label, t.step_max, out);
}

/* The frame code the radio buttons choose: own axes 0, world 1, the
 * current viewpoint's axes 2. */
int chosen_frame(const twin& t) {
    if (xvt_ctl_is_checked(ctl(t, t.frames[1]))) return ZIZ_FRAME_OWN;
    if (xvt_ctl_is_checked(ctl(t, t.frames[2]))) return ZIZ_FRAME_VIEW;
    return ZIZ_FRAME_WORLD;
}

/* The angle a bar has turned through, as its read-out shows it: whole
 * degrees, wrapped into -359..359 with the sign of the turn. Computed in
 * double so that no step makes the whole number overflow. */
void angle_show(const twin& t, int axis, s32 value, float step) {
    if (t.angles[axis] < 0) return;
    double degrees = std::fmod(std::trunc((double)value * (double)step), 360.0);
    char text[16];
    std::snprintf(text, sizeof text, "%d", (int)degrees);
    xvt_win_set_title(ctl(t, t.angles[axis]), text);
}

void reset_bars(const twin& t) {
    rate_bars* r = bars_of(t);
    if (r != nullptr)
        for (int i = 0; i < 3; ++i) r->current[i] = r->previous[i] = 0;
    if (window_of(t) == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        xvt_win bar = ctl(t, t.bars[i]);
        xvt_sbar_set_range(bar, XVT_SBAR_CONTROL, -XLATE_BAR_LIMIT, XLATE_BAR_LIMIT);
        xvt_sbar_set_pos(bar, XVT_SBAR_CONTROL, 0);
        if (t.angles[i] >= 0) xvt_win_set_title(ctl(t, t.angles[i]), "0");
    }
}

/* The manipulator's pose in the read-outs, once it stands on the first
 * selected movable entity again: a bar moves the entities, not the
 * manipulator, and the frame puts it back only after the event. */
void show_manipulator(const twin& t) {
    manipulator_to_selection();
    ZIZobject* m = icon_object(ICON_MANIPULATOR);
    if (t.turns) orientate_dialog_show_quaternion(m);
    else translate_dialog_show_position(m);
}

void dialog_update(const twin& t) {
    tool_window* tw = tool_window_get(t.id);
    if (window_of(t) == nullptr) return;
    entity_rec* e = first_acting(t);
    if (e != nullptr) {
        dialog_enable_controls(true, tw);
        xvt_win_set_title(ctl(t, t.step), t.refresh_step);
        if (t.turns) orientate_dialog_show_quaternion(e->node);
        else translate_dialog_show_position(e->node);
        reset_bars(t);
    } else {
        dialog_enable_controls(false, tw);
    }
    dialog_title_update(tw);
}

/* Moves or turns one entity by a bar change d on axis, through its slot. */
void act_on(const twin& t, entity_rec* e, int axis, s32 d, float step, int frame) {
    if (!has_slot(t, e)) return;
    if (t.turns) {
        e->ops->op_rotate(e, axis, (float)d * step / 360.0f * TWO_PI, frame);
    } else {
        float v[3] = {0.0f, 0.0f, 0.0f};
        v[axis] = (float)d * step;
        e->ops->op_translate(e, v, frame);
    }
}

/* An entity a bar moved, with where it stood before. */
struct moved_entity {
    entity_rec* e;
    float before[3];
};

/* Whether a moved entity now stands past the world's limit on an axis. */
bool beyond_world(const std::vector<moved_entity>& moved) {
    for (const moved_entity& m : moved) {
        float p[3];
        ZIZobject_getposition(m.e->node, p);
        for (float c : p)
            if (!(std::fabs(c) <= (float)EDIT_WORLD_LIMIT)) return true;
    }
    return false;
}

/* Puts every moved entity back where it stood. An entity moved with a
 * parent that was put back after it is off again, so the walk repeats
 * until every one stands in place (once more per level of hierarchy). */
void put_back(const std::vector<moved_entity>& moved) {
    for (std::size_t pass = 0; pass <= moved.size(); ++pass) {
        bool all_in_place = true;
        for (const moved_entity& m : moved) {
            float p[3];
            ZIZobject_getposition(m.e->node, p);
            if (p[0] == m.before[0] && p[1] == m.before[1] && p[2] == m.before[2]) continue;
            all_in_place = false;
            entity_translate_to(m.e, m.before);
        }
        if (all_in_place) return;
    }
}

/* Moves or turns the selection by a bar change d on axis. False, with
 * every entity put back and the warning shown, when a move would take one
 * past the world's limit. */
bool act_on_selection(const twin& t, int axis, s32 d, float step, int frame) {
    std::vector<moved_entity> moved;
    for (entity_rec* e = selection_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_SAVEABLE)) {
        if (!t.turns && has_slot(t, e) && e->node != nullptr) {
            moved.push_back({e, {0.0f, 0.0f, 0.0f}});
            ZIZobject_getposition(e->node, moved.back().before);
        }
        act_on(t, e, axis, d, step, frame);
    }
    if (beyond_world(moved)) {
        put_back(moved);
        xvt_dlg_warning("Move refused: positions stay within -%d and %d on each axis\n",
                        EDIT_WORLD_LIMIT, EDIT_WORLD_LIMIT);
        return false;
    }
    for (entity_rec* e = selection_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_SAVEABLE))
        entity_set_modified(e, 1, REFRESH_MAIN | REFRESH_ROW);
    return true;
}

void bar_event(const twin& t, s32 amount, bool relative, int axis) {
    rate_bars* r = bars_of(t);
    if (window_of(t) == nullptr || r == nullptr || axis < 0 || axis > 2) return;
    if (selection_get_next(nullptr, MASK_SELECTABLE) == nullptr) {
        app_error_pair("tools", __LINE__, "shouldn't be in here\n");
        return;
    }
    const int frame = chosen_frame(t);
    float step = 0.0f;
    if (!step_number(t, &step)) return;
    long long wanted = relative ? (long long)r->current[axis] + amount : (long long)amount;
    if (wanted > XLATE_BAR_LIMIT) wanted = XLATE_BAR_LIMIT;
    if (wanted < -XLATE_BAR_LIMIT) wanted = -XLATE_BAR_LIMIT;
    // A refused move leaves the bar where it stood, so that it still
    // counts the selection's moves since the last zeroing.
    const s32 value = act_on_selection(t, axis, (s32)wanted - r->previous[axis], step, frame)
                          ? (s32)wanted
                          : r->previous[axis];
    r->current[axis] = r->previous[axis] = value;
    angle_show(t, axis, value, step);
    xvt_sbar_set_pos(ctl(t, t.bars[axis]), XVT_SBAR_CONTROL, -value);
    if (xvt_ctl_is_checked(ctl(t, t.update_box))) show_manipulator(t);
    ZIZuniverse_go1();
}

/* A scroll-bar report as a bar event: a line is one step, a page four, and
 * the thumb's place (minus the value it shows) an absolute value. */
void bar_scrolled(const twin& t, int axis, const xvt_ctl_info& ci) {
    switch (ci.v.sbar.what) {
    case XVT_SC_LINE_UP: bar_event(t, 1, true, axis); break;
    case XVT_SC_LINE_DOWN: bar_event(t, -1, true, axis); break;
    case XVT_SC_PAGE_UP: bar_event(t, 4, true, axis); break;
    case XVT_SC_PAGE_DOWN: bar_event(t, -4, true, axis); break;
    case XVT_SC_THUMB:
    case XVT_SC_THUMB_TRACK: bar_event(t, -ci.v.sbar.pos, false, axis); break;
    default: break;
    }
}

void step_adjust(const twin& t, int mode) {
    if (window_of(t) == nullptr) return;
    float step = 0.0f;
    if (!step_number(t, &step)) return;
    if (t.turns) {
        step += mode == 0 ? 1.0f : -1.0f;
        step = std::fmin(std::fmax(step, ORIENT_STEP_MIN), ORIENT_STEP_MAX);
        field_show(t, t.step, "%.3f", step);
    } else {
        step = step_scale(step, mode, 10.0f);
        step = std::fmin(std::fmax(step, XLATE_STEP_MIN), XLATE_STEP_MAX);
        field_show(t, t.step, "%.5f", step);
    }
}

/* The typed read-outs; false, with the refusal on the first field that
 * holds no number, when one does not. */
bool typed_readouts(const twin& t, float out[4]) {
    for (int i = 0; i < t.readout_count; ++i)
        if (!field_number(t, t.readouts[i], t.readout_labels[i], t.readout_max, &out[i]))
            return false;
    return true;
}

/* Hands q to every selected entity of the Saveable kinds that can take an
 * orientation, marks each selected one modified, zeroes the bars and shows the
 * manipulator's quaternion. */
void orient_selection(const float q[4]) {
    for (entity_rec* e = selection_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_SAVEABLE)) {
        if (e->ops->op_set_orientation != nullptr) e->ops->op_set_orientation(e, q);
        entity_set_modified(e, 1, REFRESH_MAIN | REFRESH_ROW);
    }
    orientate_dialog_reset_sliders();
    show_manipulator(ORIENTATE);
}

/* The handler both twins share beyond their create event. */
void twin_event(const twin& t, xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(t.id), win);
        dialog_update(t);
        break;
    case XVT_E_DESTROY:
    case XVT_E_CLOSE:
    case XVT_E_UPDATE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(t.id), win, ev);
        break;
    default:
        break;
    }
}

/* A frame radio button or the "Update " box of either twin; false for
 * another control. */
bool twin_toggle(const twin& t, xvt_win win, long id, xvt_win control) {
    if (id == t.update_box) {
        xvt_ctl_set_checked(control, !xvt_ctl_is_checked(control));
        return true;
    }
    for (long f : t.frames)
        if (id == f) {
            check_radio_in_group(win, id, t.frames[0], t.frames[2]);
            return true;
        }
    return false;
}

/* The axis of a bar id, or -1. */
int bar_axis(const twin& t, long id) {
    for (int axis = 0; axis < 3; ++axis)
        if (id == t.bars[axis]) return axis;
    return -1;
}

}  // namespace

/* ---- Translate ---------------------------------------------------------- */

long translate_eh(xvt_win win, xvt_event* ev) {
    twin_event(TRANSLATE, win, ev);
    if (ev->type == XVT_E_CONTROL) {
        const long id = ev->v.ctl.id;
        const xvt_ctl_info& ci = ev->v.ctl.ci;
        const int axis = bar_axis(TRANSLATE, id);
        if (axis >= 0) {
            bar_scrolled(TRANSLATE, axis, ci);
        } else if (!twin_toggle(TRANSLATE, win, id, ci.win)) {
            switch (id) {
            case XLATE_STEP_UP:
                translate_step_adjust(0);
                translate_dialog_reset_sliders();
                break;
            case XLATE_STEP_DOWN:
                translate_step_adjust(2);
                translate_dialog_reset_sliders();
                break;
            case XLATE_REREAD: translate_dialog_refresh(); break;
            case XLATE_SET: translate_dialog_apply_position(); break;
            default: break;
            }
        }
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void translate_dialog_update() { dialog_update(TRANSLATE); }

void translate_dialog_move(s32 amount, bool relative, int axis) {
    bar_event(TRANSLATE, amount, relative, axis);
}

void translate_dialog_reset_sliders() { reset_bars(TRANSLATE); }

void translate_step_adjust(int mode) { step_adjust(TRANSLATE, mode); }

void translate_dialog_show_position(ZIZobject* node) {
    if (node == nullptr || window_of(TRANSLATE) == nullptr) return;
    float p[3];
    ZIZobject_getposition(node, p);
    for (int i = 0; i < 3; ++i) field_show(TRANSLATE, TRANSLATE.readouts[i], "%.5f", p[i]);
}

void translate_dialog_refresh() {
    if (window_of(TRANSLATE) == nullptr) return;
    show_manipulator(TRANSLATE);
    translate_dialog_reset_sliders();
}

void translate_dialog_apply_position() {
    if (window_of(TRANSLATE) == nullptr) return;
    float p[4];
    if (!typed_readouts(TRANSLATE, p)) return;
    // The manipulator is put back on the selection first, so that the
    // entity still matches it and follows it at the next frame.
    manipulator_to_selection();
    ZIZobject_setposition(icon_object(ICON_MANIPULATOR), p);
    entity_rec* primary = selection_get_primary(MASK_SAVEABLE);
    if (primary != nullptr) entity_set_modified(primary, 1, REFRESH_MAIN | REFRESH_ROW);
    translate_dialog_reset_sliders();
}

/* ---- Orientation -------------------------------------------------------- */

long orientate_eh(xvt_win win, xvt_event* ev) {
    twin_event(ORIENTATE, win, ev);
    if (ev->type == XVT_E_CONTROL) {
        const long id = ev->v.ctl.id;
        const xvt_ctl_info& ci = ev->v.ctl.ci;
        const int axis = bar_axis(ORIENTATE, id);
        if (axis >= 0) {
            bar_scrolled(ORIENTATE, axis, ci);
        } else if (!twin_toggle(ORIENTATE, win, id, ci.win)) {
            switch (id) {
            case ORIENT_STEP_UP:
                orientate_step_adjust(0);
                orientate_dialog_reset_sliders();
                break;
            case ORIENT_STEP_DOWN:
                orientate_step_adjust(2);
                orientate_dialog_reset_sliders();
                break;
            case ORIENT_REREAD: orientate_dialog_refresh(); break;
            case ORIENT_SET: orientate_dialog_apply_quaternion(); break;
            case ORIENT_RESET: orientate_dialog_reset(); break;
            case ORIENT_PRIMARY_ALIGN: orientate_dialog_primary_align(); break;
            default: break;
            }
        }
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void orientate_dialog_update() { dialog_update(ORIENTATE); }

void orientate_dialog_rotate(s32 amount, bool relative, int axis) {
    bar_event(ORIENTATE, amount, relative, axis);
}

void orientate_dialog_reset_sliders() { reset_bars(ORIENTATE); }

void orientate_step_adjust(int mode) { step_adjust(ORIENTATE, mode); }

void orientate_dialog_show_quaternion(ZIZobject* node) {
    if (node == nullptr || window_of(ORIENTATE) == nullptr) return;
    float q[4];
    ZIZobject_getorientation(node, q);
    for (int i = 0; i < 4; ++i) field_show(ORIENTATE, ORIENTATE.readouts[i], "%.5f", q[i]);
}

void orientate_dialog_refresh() {
    if (window_of(ORIENTATE) == nullptr) return;
    show_manipulator(ORIENTATE);
    orientate_dialog_reset_sliders();
}

void orientate_dialog_apply_quaternion() {
    if (window_of(ORIENTATE) == nullptr) return;
    float q[4];
    if (!typed_readouts(ORIENTATE, q)) return;
    ZIZobject_setorientation(icon_object(ICON_MANIPULATOR), q);
    orient_selection(q);
}

void orientate_dialog_reset() {
    if (window_of(ORIENTATE) == nullptr) return;
    const float unturned[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    orient_selection(unturned);
}

void orientate_dialog_primary_align() {
    if (window_of(ORIENTATE) == nullptr) return;
    entity_rec* primary = selection_get_primary(MASK_SAVEABLE);
    if (primary == nullptr || primary->node == nullptr) return;
    float q[4];
    ZIZobject_getorientation(primary->node, q);
    orient_selection(q);
}

float step_scale(float value, int mode, float factor) {
    return mode == 0 ? value * factor : value / factor;
}
