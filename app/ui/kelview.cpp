/* app/ui/kelview.cpp: the Create Viewpoint and Modify View windows; see
 * kelview.h. */
#include "ui/kelview.h"

#include "ui/kelfuncs.h"
#include "model/workspace.h"
#include "model/select.h"
#include "ui/tools.h"
#include "model/view.h"

#include "xvt/xvt.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

/* ---- Create Viewpoint --------------------------------------------------- */

long create_view_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_CREATE_VIEW), win);
        view_create_dialog_init(win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_CREATE_VIEW), win, ev);
        break;
    case XVT_E_CONTROL:
        // After a success the field gets a fresh unused name, so the button can be pressed again
        // at once. After a failure the typed name stays, to be corrected.
        if (ev->v.ctl.id == CV_CREATE && view_create_dialog_create()) view_create_dialog_init(win);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void view_create_dialog_init(xvt_win win) {
    char name[ENTITY_NAME_MAX] = "viewpoint";
    // Changes the buffer in place if a viewpoint already has the default name.
    entity_name_make_unique(name, KIND_VPOINT);
    xvt_win field = xvt_win_get_ctl(win, CV_NAME);
    xvt_win_set_title(field, name);
    xvt_win_show(field, true);
}

bool view_create_dialog_create() {
    // The name is read from the open window's field, so without that window there is nothing to
    // create from.
    if (tool_window_get(TW_CREATE_VIEW) == nullptr || !tool_window_get(TW_CREATE_VIEW)->open) return false;
    char name[ENTITY_NAME_MAX + 1] = "";
    xvt_win_get_title(xvt_win_get_ctl(tool_window_get(TW_CREATE_VIEW)->window, CV_NAME), name, sizeof name);
    // The name follows the rules every entity name follows.
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("This name is invalid. Please try again");
        return false;
    }
    if (!entity_name_is_unique(name, KIND_VPOINT, nullptr)) {
        xvt_dlg_warning("This name already exists. Please try again");
        return false;
    }
    // The new viewpoint starts where the universe's current one stands: position, orientation and
    // direction are copied. View angle, aspect, parallax, convergence and clipping are not; they
    // stay as ZIZviewpoint_new leaves them.
    ZIZviewpoint* here = ZIZuniverse_getviewpoint();
    ZIZviewpoint* v = ZIZviewpoint_new();
    float p[3], q[4], d[3];
    ZIZviewpoint_getposition(here, p);
    ZIZviewpoint_getorientation(here, q);
    ZIZviewpoint_getdirection(here, d);
    ZIZviewpoint_setposition(v, p);
    ZIZviewpoint_setorientation(v, q);
    ZIZviewpoint_setdirection(v, d);
    entity_rec* e = view_new(v, view_icon_new(), name);
    if (e == nullptr) {
        // No entity was made to hold the viewpoint, so it is still this function's to delete.
        ZIZviewpoint_delete(v);
        return false;
    }
    entity_set_modified(e, 1, REFRESH_MAIN);
    tool_windows_set_changed(1);
    return true;
}

/* ---- Modify View -------------------------------------------------------- */

namespace {

/* The descriptor's private state: the limits the sliders keep. */
struct limits {
    // The limits belong to the window and not to a viewpoint. All four at 0 mean they are not set
    // yet; view_modify_dialog_update then fills them in. The convergence limits are whole numbers,
    // though held as floats.
    float convergence_max;
    float convergence_min;
    float parallax_max;
    float aspect_max;
};

// The viewpoint's view angle is in radians and the window shows degrees; this converts both ways.
const float TWO_PI = 6.2831855f;

limits* lim() {
    // Null when the tool window has no entry or its entry has no state, so callers test the result
    // before using a limit.
    return tool_window_get(TW_MODIFY_VIEW) != nullptr ? (limits*)tool_window_get(TW_MODIFY_VIEW)->state : nullptr;
}

xvt_win mv_win() { return tool_window_open_window(TW_MODIFY_VIEW); }

xvt_win ctl(long id) { return tool_window_ctl(TW_MODIFY_VIEW, id); }

/* The label a refusal gives a field of the window. */
const char* label_of(long id) {
    switch (id) {
    case MV_ANGLE: return "View Angle";
    case MV_ASPECT: return "Aspect Ratio";
    case MV_ASPECT_MAX: return "Aspect Ratio maximum";
    case MV_PARALLAX: return "Parallax";
    case MV_PARALLAX_MAX: return "Parallax maximum";
    case MV_CONVERGENCE: return "Convergence";
    case MV_CONVERGENCE_MAX: return "Convergence maximum";
    case MV_CONVERGENCE_MIN: return "Convergence minimum";
    case MV_HITHER: return "Hither Clip";
    case MV_YON: return "Yon Clip";
    default: return nullptr;
    }
}

/* The number typed in a field; false, with the refusal shown on that
 * field and the window showing the viewpoint again, when the text is not
 * one. */
bool field_number(long id, float* out) {
    if (edit_field_number(ctl(id), out)) return true;
    edit_field_refuse(ctl(id), label_of(id), EDIT_RANGE_FROM, -FLT_MAX, FLT_MAX);
    // The refresh rewrites the fields from the selected viewpoint, which also discards numbers
    // typed elsewhere in the window and not yet set.
    view_modify_dialog_update();
    return false;
}

/* The convergence fields hold whole numbers a viewpoint's convergence can
 * be. */
bool field_convergence(long id, float* out) {
    long v = 0;
    // The bounds are those of a 16-bit signed number, which is why
    // view_modify_dialog_set_convergence can cast the result to s16 without overflow.
    if (!edit_field_integer(ctl(id), -32768, 32767, &v)) {
        edit_field_refuse(ctl(id), label_of(id), EDIT_RANGE_WHOLE, -32768, 32767);
        view_modify_dialog_update();
        return false;
    }
    *out = (float)v;
    return true;
}

// fmt must hold exactly one conversion, for a double. 64 bytes are enough for any finite float
// under "%f".
void field_set(long id, const char* fmt, double value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    xvt_win_set_title(ctl(id), text);
}

void field_set_int(long id, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    xvt_win_set_title(ctl(id), text);
}

/* Puts a slider on value and echoes its value into its field. */
void slider_show(long bar, float value) {
    xvt_win b = ctl(bar);
    // The slider echoes the value of the position it reached, which can differ from the value
    // asked for. A caller that wants the exact number in the field writes it after this call.
    slider_move(slider_value_to_pos(b, value), false, b, true);
}

void convergence_steps() {
    value_slider* s = slider_of(ctl(MV_BAR_CONVERGENCE));
    if (s == nullptr) return;
    // For a minimum of 0 or below this gives one step per whole number: limits of -2 and 2 make 2
    // + 2 = 4 steps. It has to be redone whenever either limit changes, and before a position is
    // computed.
    slider_set_steps(ctl(MV_BAR_CONVERGENCE), (s32)(std::trunc(std::fabs(s->min)) + s->max));
}

/* Whether value lies within the bar's range; otherwise the refusal, the
 * focus on the field and a refresh. */
bool in_range(long bar, long field, float value) {
    value_slider* s = slider_of(ctl(bar));
    if (s == nullptr) return false;
    // Sorted first, so the test and the refusal also hold for a slider whose minimum is above its
    // maximum.
    float lo = std::fmin(s->min, s->max), hi = std::fmax(s->min, s->max);
    // "nan" or "inf" typed into a field passes no range.
    if (!std::isfinite(value) || value < lo || value > hi) {
        edit_field_refuse(ctl(field), label_of(field), EDIT_RANGE_FROM, lo, hi);
        view_modify_dialog_update();
        return false;
    }
    return true;
}

// Runs f on the viewpoint of each selected entity and then marks that entity as modified, even if
// f set the value it already had. The entity is where the search continues from, so f must not
// delete it.
template <typename F>
void each_selected_view(F f) {
    for (entity_rec* e = selection_get_next(nullptr, KIND_VPOINT); e != nullptr;
         e = selection_get_next(e, KIND_VPOINT)) {
        f(view_viewpoint(e));
        entity_set_modified(e, 1, REFRESH_MAIN);
    }
}

/* A typed limit, offered to the slider when its field loses the focus. */
void limit_typed(long field) {
    limits* l = lim();
    if (l == nullptr) return;
    // Only the two convergence limits have to be whole numbers; the aspect and parallax limits may
    // be any number the field can read.
    const bool convergence = field == MV_CONVERGENCE_MAX || field == MV_CONVERGENCE_MIN;
    float v = 0.0f;
    // The reading functions have already shown the refusal and refreshed the window.
    if (!(convergence ? field_convergence(field, &v) : field_number(field, &v))) return;
    long bar = field == MV_ASPECT_MAX     ? MV_BAR_ASPECT
               : field == MV_PARALLAX_MAX ? MV_BAR_PARALLAX
                                          : MV_BAR_CONVERGENCE;
    bool is_max = field != MV_CONVERGENCE_MIN;
    // slider_check_limit answers true when it refused the number.
    if (!slider_check_limit(ctl(bar), ctl(field), label_of(field), is_max, v)) {
        if (field == MV_ASPECT_MAX) l->aspect_max = v;
        else if (field == MV_PARALLAX_MAX) l->parallax_max = v;
        else if (field == MV_CONVERGENCE_MAX) l->convergence_max = v;
        else l->convergence_min = v;
    }
    // Runs whether or not the number was taken. It hands the stored limits to the sliders and
    // rewrites the fields, so a refused entry gives way to the limit in force; an accepted one
    // must therefore be stored before this.
    view_modify_dialog_update();
}

/* A limit button: the new limit stored, given to the slider and written
 * back, and the slider put on the value of its value field. */
void limit_apply(long bar, long field, long value_field, bool is_max, float v, float* store) {
    float value = 0.0f;
    // The value field is read before the limit is stored, so an unreadable value leaves the old
    // limit in force.
    if (!std::isfinite(v) || !field_number(value_field, &value)) return;
    *store = v;
    xvt_win b = ctl(bar);
    if (is_max) slider_set_max(b, v);
    else slider_set_min(b, v);
    // The new range needs a new number of steps, and slider_value_to_pos below depends on both.
    if (bar == MV_BAR_CONVERGENCE) convergence_steps();
    value_slider* s = slider_of(b);
    if (s != nullptr) {
        // The convergence limits are whole numbers, shown as such.
        if (bar == MV_BAR_CONVERGENCE) field_set_int(field, (int)(is_max ? s->max : s->min));
        else field_set(field, "%f", is_max ? s->max : s->min);
    }
    // Puts the same value at its place in the new range. The last argument false keeps the slider
    // from writing over the value field.
    slider_move(slider_value_to_pos(b, value), false, b, false);
}

// Entry i goes with CUSTOM_RECTS[i], so the two tables must be kept in the same order.
const long CUSTOM_IDS[8] = {MV_ASPECT_MAX_UP,        MV_ASPECT_MAX_DOWN,      MV_PARALLAX_MAX_DOWN,
                            MV_PARALLAX_MAX_UP,      MV_CONVERGENCE_MAX_UP,   MV_CONVERGENCE_MAX_DOWN,
                            MV_CONVERGENCE_MIN_UP,   MV_CONVERGENCE_MIN_DOWN};
// Each is top, left, bottom, right, 12 by 12. In a pair the raising button lies directly above the
// lowering one: 52 to 64, then 64 to 76.
const xvt_rect CUSTOM_RECTS[8] = {{52, 192, 64, 204},  {64, 192, 76, 204},  {64, 288, 76, 300},
                                  {52, 288, 64, 300},  {52, 384, 64, 396},  {64, 384, 76, 396},
                                  {184, 384, 196, 396}, {196, 384, 208, 396}};

void make_limit_buttons(xvt_win win) {
    for (int i = 0; i < 8; ++i) {
        // Even-numbered buttons raise a limit, odd ones lower it, but for
        // the parallax pair, whose down button comes first.
        bool up = CUSTOM_IDS[i] == MV_ASPECT_MAX_UP || CUSTOM_IDS[i] == MV_PARALLAX_MAX_UP ||
                  CUSTOM_IDS[i] == MV_CONVERGENCE_MAX_UP || CUSTOM_IDS[i] == MV_CONVERGENCE_MIN_UP;
        const char* lines[] = {up ? "#13" : "#14", "STATE=push", "SCALED", "DESC=\"Limit\""};
        xvt_cust_create(win, XVT_W_TOGGLE, CUSTOM_IDS[i], &CUSTOM_RECTS[i], lines, 4);
    }
}

void scroll(long bar, const xvt_ctl_info& ci) {
    // A false answer means there is nothing to apply. Otherwise the setters below read the value
    // field that goes with the slider, so the scroll has to be handled first.
    if (!slider_scroll(ctl(bar), ci)) return;
    if (bar == MV_BAR_ANGLE) view_modify_dialog_set_angle();
    else if (bar == MV_BAR_ASPECT) view_modify_dialog_set_aspect();
    else if (bar == MV_BAR_PARALLAX) view_modify_dialog_set_parallax();
    else view_modify_dialog_set_convergence();
}

}  // namespace

long modify_view_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        make_limit_buttons(win);
        dialog_place(tool_window_get(TW_MODIFY_VIEW), win);
        // Init finds its controls through win and not through ctl(), as the detaching on destroy
        // does, so neither depends on the tool window's entry.
        view_modify_dialog_init(win);
        break;
    case XVT_E_DESTROY:
        dialog_common_event(tool_window_get(TW_MODIFY_VIEW), win, ev);
        // The sliders are made anew at the next opening.
        for (long bar = MV_BAR_ANGLE; bar <= MV_BAR_CONVERGENCE; ++bar)
            slider_detach(xvt_win_get_ctl(win, bar));
        break;
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_MODIFY_VIEW), win, ev);
        break;
    case XVT_E_CONTROL: {
        long id = ev->v.ctl.id;
        const xvt_ctl_info& ci = ev->v.ctl.ci;
        // This test, like the loops over the sliders on destroy and in view_modify_dialog_init,
        // needs the four slider ids to be consecutive, from MV_BAR_ANGLE to MV_BAR_CONVERGENCE.
        if (id >= MV_BAR_ANGLE && id <= MV_BAR_CONVERGENCE) {
            scroll(id, ci);
        } else if (id == MV_ASPECT_MAX || id == MV_PARALLAX_MAX || id == MV_CONVERGENCE_MAX ||
                   id == MV_CONVERGENCE_MIN) {
            // Gaining the focus is ignored; a typed limit is judged only when the user leaves its
            // field.
            if (ci.v.edit.focus_change && !ci.v.edit.active) limit_typed(id);
        } else if (id == MV_SET) {
            // Numbers typed into the value and clipping fields wait for this button, as those
            // fields have no case of their own.
            view_modify_dialog_set();
        } else {
            switch (id) {
            case MV_ASPECT_MAX_UP: view_modify_dialog_aspect_max_up(); break;
            case MV_ASPECT_MAX_DOWN: view_modify_dialog_aspect_max_down(); break;
            case MV_PARALLAX_MAX_UP: view_modify_dialog_parallax_max_up(); break;
            case MV_PARALLAX_MAX_DOWN: view_modify_dialog_parallax_max_down(); break;
            case MV_CONVERGENCE_MAX_UP: view_modify_dialog_convergence_max_up(); break;
            case MV_CONVERGENCE_MAX_DOWN: view_modify_dialog_convergence_max_down(); break;
            case MV_CONVERGENCE_MIN_UP: view_modify_dialog_convergence_min_up(); break;
            case MV_CONVERGENCE_MIN_DOWN: view_modify_dialog_convergence_min_down(); break;
            default: break;
            }
        }
        break;
    }
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void view_modify_dialog_init(xvt_win win) {
    slider_attach(xvt_win_get_ctl(win, MV_BAR_ANGLE), MV_ANGLE, 90, 90, 0, 45, XVT_SBAR_CONTROL, 1);
    slider_attach(xvt_win_get_ctl(win, MV_BAR_ASPECT), MV_ASPECT, 100, 100, 0, 50, XVT_SBAR_CONTROL, 1);
    slider_attach(xvt_win_get_ctl(win, MV_BAR_PARALLAX), MV_PARALLAX, 100, 100, 0, 50,
                  XVT_SBAR_CONTROL, 1);
    slider_attach(xvt_win_get_ctl(win, MV_BAR_CONVERGENCE), MV_CONVERGENCE, 100, 100, 0, 50,
                  XVT_SBAR_CONTROL, 1);
    // Gives each scroll bar the steps and the position its slider record holds, so both start out
    // alike. A slider that could not be attached is passed over.
    for (long bar = MV_BAR_ANGLE; bar <= MV_BAR_CONVERGENCE; ++bar) {
        xvt_win b = xvt_win_get_ctl(win, bar);
        value_slider* s = slider_of(b);
        if (s == nullptr) continue;
        xvt_sbar_set_range(b, s->bar_type, 0, s->steps);
        xvt_sbar_set_pos(b, s->bar_type, s->position);
    }
    for (long id : {MV_ANGLE, MV_ASPECT, MV_PARALLAX, MV_CONVERGENCE, MV_CONVERGENCE_MAX,
                    MV_ASPECT_MAX, MV_CONVERGENCE_MIN, MV_PARALLAX_MAX, MV_YON, MV_HITHER})
        xvt_win_set_title(xvt_win_get_ctl(win, id), "0.0");
}

void view_modify_dialog_update() {
    if (mv_win() == nullptr) return;
    // The window shows the first selected viewpoint, though the setters change all the selected
    // ones.
    entity_rec* e = selection_get_next(nullptr, KIND_VPOINT);
    if (e == nullptr) {
        dialog_enable_controls(false, tool_window_get(TW_MODIFY_VIEW));
        return;
    }
    dialog_enable_controls(true, tool_window_get(TW_MODIFY_VIEW));
    ZIZviewpoint* v = view_viewpoint(e);
    limits* l = lim();
    if (l == nullptr) return;
    // Only with all four at 0 are limits chosen, around the first viewpoint's values: a
    // convergence of 3 gives 1 and 5, a parallax of 1.5 gives a maximum of 6.5. They are not
    // fitted again when another viewpoint is selected.
    if (l->aspect_max == 0 && l->parallax_max == 0 && l->convergence_max == 0 &&
        l->convergence_min == 0) {
        float c = (float)ZIZviewpoint_getconvergence(v);
        l->aspect_max = 2.0f;
        l->parallax_max = ZIZviewpoint_getparallax(v) + 5.0f;
        l->convergence_max = c + 2;
        l->convergence_min = c - 2;
    }
    // All the limits go in before any slider is moved, since each position is computed within its
    // slider's range.
    slider_set_max(ctl(MV_BAR_ASPECT), l->aspect_max);
    slider_set_max(ctl(MV_BAR_PARALLAX), l->parallax_max);
    slider_set_max(ctl(MV_BAR_CONVERGENCE), l->convergence_max);
    slider_set_min(ctl(MV_BAR_CONVERGENCE), l->convergence_min);

    // From radians to degrees: 1.5708 / 6.2832 * 360 gives 90.
    float angle = ZIZviewpoint_getviewangle(v) / TWO_PI * 360.0f;
    slider_show(MV_BAR_ANGLE, angle);
    // Comes after slider_show on purpose: the exact angle replaces the slider's echo. Aspect,
    // parallax and convergence follow the same order.
    field_set(MV_ANGLE, "%f", angle);

    float aspect = ZIZviewpoint_getaspect(v);
    slider_show(MV_BAR_ASPECT, aspect);
    field_set(MV_ASPECT, "%f", aspect);
    if (value_slider* s = slider_of(ctl(MV_BAR_ASPECT))) field_set(MV_ASPECT_MAX, "%f", s->max);

    float parallax = ZIZviewpoint_getparallax(v);
    slider_show(MV_BAR_PARALLAX, parallax);
    field_set(MV_PARALLAX, "%f", parallax);
    if (value_slider* s = slider_of(ctl(MV_BAR_PARALLAX))) field_set(MV_PARALLAX_MAX, "%f", s->max);

    // Has to stand between the new convergence limits and the slider's move, as it derives the
    // steps from the first and the second relies on them.
    convergence_steps();
    s16 convergence = ZIZviewpoint_getconvergence(v);
    slider_show(MV_BAR_CONVERGENCE, convergence);
    field_set_int(MV_CONVERGENCE, convergence);
    if (value_slider* s = slider_of(ctl(MV_BAR_CONVERGENCE))) {
        field_set_int(MV_CONVERGENCE_MAX, (int)s->max);
        field_set_int(MV_CONVERGENCE_MIN, (int)s->min);
    }

    field_set(MV_HITHER, "%f", ZIZviewpoint_gethither(v));
    float yon = ZIZviewpoint_getyon(v);
    // Large distances are shortened to fit the field: 2500000 is shown as 2.500e+06, while 1000000
    // is still written out in full.
    field_set(MV_YON, yon <= 1.0e6f ? "%f" : "%.3e", yon);
}

void view_modify_dialog_set_angle() {
    float value = 0.0f;
    if (!field_number(MV_ANGLE, &value) || !in_range(MV_BAR_ANGLE, MV_ANGLE, value)) return;
    // The slider reaches down to 0, but a view with no opening angle shows nothing, so 0 becomes a
    // hundredth of a degree.
    if (value == 0.0f) value = 0.01f;
    // Back from degrees to radians, the reverse of view_modify_dialog_update: 90 / 360 * 6.2832
    // gives 1.5708.
    each_selected_view([&](ZIZviewpoint* v) { ZIZviewpoint_setviewangle(v, value / 360.0f * TWO_PI); });
}

void view_modify_dialog_set_aspect() {
    float value = 0.0f;
    if (!field_number(MV_ASPECT, &value) || !in_range(MV_BAR_ASPECT, MV_ASPECT, value)) return;
    // An aspect ratio of 0 would flatten the picture to nothing, so the smallest one set from here
    // is 0.01 when the field says 0.
    if (value == 0.0f) value = 0.01f;
    each_selected_view([&](ZIZviewpoint* v) {
        ZIZviewpoint_setaspect(v, value);
        ZIZuniverse_redraw();
    });
}

void view_modify_dialog_set_parallax() {
    float value = 0.0f;
    if (!field_number(MV_PARALLAX, &value) || !in_range(MV_BAR_PARALLAX, MV_PARALLAX, value)) return;
    // Unlike angle and aspect, a parallax of 0 is passed on unchanged.
    each_selected_view([&](ZIZviewpoint* v) { ZIZviewpoint_setparallax(v, value); });
}

void view_modify_dialog_set_convergence() {
    float value = 0.0f;
    // The whole-number test comes first and the slider's range second; either failing has shown
    // its own refusal, and no viewpoint is changed.
    if (!field_convergence(MV_CONVERGENCE, &value) ||
        !in_range(MV_BAR_CONVERGENCE, MV_CONVERGENCE, value))
        return;
    each_selected_view([&](ZIZviewpoint* v) { ZIZviewpoint_setconvergence(v, (s16)value); });
}

void view_modify_dialog_set() {
    // Each of the four reads, checks and applies its own field, and a refusal in one does not stop
    // the next. A refusal refreshes the window, though, so the calls after it read the fields as
    // rewritten from the first selected viewpoint.
    view_modify_dialog_set_angle();
    view_modify_dialog_set_aspect();
    view_modify_dialog_set_parallax();
    view_modify_dialog_set_convergence();
    // The clipping distances have no slider to bound them: any number is
    // offered to the viewpoints, which keep their own rules.
    float hither = 0.0f, yon = 0.0f;
    // Both distances are read before either is set, so one unreadable field leaves both clipping
    // planes as they were.
    if (!field_number(MV_HITHER, &hither) || !field_number(MV_YON, &yon)) return;
    each_selected_view([&](ZIZviewpoint* v) {
        // Yon goes in ahead of hither, so the new hither meets the new yon and not the old one.
        ZIZviewpoint_setyon(v, yon);
        ZIZviewpoint_sethither(v, hither);
    });
}

namespace {

/* A limit button: the limit field's number moved by step, kept from
 * passing the value field's number (a maximum going down, a minimum going
 * up), then applied. Either field not holding a number is refused. */
void limit_step(long bar, long field, long value_field, bool is_max, float step, float* store) {
    const bool convergence = bar == MV_BAR_CONVERGENCE;
    // Picks the reader that suits the slider: whole 16-bit numbers for convergence, any number
    // otherwise. Both show their own refusal, so a failed read simply ends the step.
    auto read = [&](long id, float* v) {
        return convergence ? field_convergence(id, v) : field_number(id, v);
    };
    float limit = 0.0f;
    // The step starts from the text in the limit field, not from *store.
    if (!read(field, &limit)) return;
    float v = limit + step;
    // A maximum going down stops at the value: 2.0 less 0.5 is 1.5, but with an aspect of 1.7 in
    // the value field it becomes 1.7. A maximum going up moves away from the value and needs no
    // such test.
    if (is_max && step < 0.0f) {
        float value = 0.0f;
        if (!read(value_field, &value)) return;
        v = std::fmax(v, value);
    } else if (!is_max && step > 0.0f) {
        float value = 0.0f;
        if (!read(value_field, &value)) return;
        // The mirror case: with a minimum and a value both at 1, a step up gives 2 and is brought
        // back to 1.
        v = std::fmin(v, value);
    }
    // Keeps the limit within what field_convergence accepts; from 32767 a step up stays at 32767,
    // and the field can still be read at the next press.
    if (convergence) v = std::fmin(std::fmax(v, -32768.0f), 32767.0f);
    limit_apply(bar, field, value_field, is_max, v, store);
}

}  // namespace

void view_modify_dialog_aspect_max_up() {
    // Without the window's state there is nowhere to keep the limit, and the button does nothing;
    // this holds for all eight. Aspect and parallax limits move by 0.5.
    if (limits* l = lim()) limit_step(MV_BAR_ASPECT, MV_ASPECT_MAX, MV_ASPECT, true, 0.5f, &l->aspect_max);
}

void view_modify_dialog_aspect_max_down() {
    if (limits* l = lim()) limit_step(MV_BAR_ASPECT, MV_ASPECT_MAX, MV_ASPECT, true, -0.5f, &l->aspect_max);
}

void view_modify_dialog_parallax_max_up() {
    if (limits* l = lim())
        limit_step(MV_BAR_PARALLAX, MV_PARALLAX_MAX, MV_PARALLAX, true, 0.5f, &l->parallax_max);
}

void view_modify_dialog_parallax_max_down() {
    if (limits* l = lim())
        limit_step(MV_BAR_PARALLAX, MV_PARALLAX_MAX, MV_PARALLAX, true, -0.5f, &l->parallax_max);
}

void view_modify_dialog_convergence_max_up() {
    // Convergence limits move by a whole 1, since their fields refuse fractions.
    if (limits* l = lim())
        limit_step(MV_BAR_CONVERGENCE, MV_CONVERGENCE_MAX, MV_CONVERGENCE, true, 1.0f,
                   &l->convergence_max);
}

void view_modify_dialog_convergence_max_down() {
    if (limits* l = lim())
        limit_step(MV_BAR_CONVERGENCE, MV_CONVERGENCE_MAX, MV_CONVERGENCE, true, -1.0f,
                   &l->convergence_max);
}

void view_modify_dialog_convergence_min_up() {
    // With is_max false the limit goes to the slider's minimum, and raising it is the direction
    // that the value field bounds.
    if (limits* l = lim())
        limit_step(MV_BAR_CONVERGENCE, MV_CONVERGENCE_MIN, MV_CONVERGENCE, false, 1.0f,
                   &l->convergence_min);
}

void view_modify_dialog_convergence_min_down() {
    // Lowering the minimum moves away from the value, so only the 16-bit bound in limit_step holds
    // it back.
    if (limits* l = lim())
        limit_step(MV_BAR_CONVERGENCE, MV_CONVERGENCE_MIN, MV_CONVERGENCE, false, -1.0f,
                   &l->convergence_min);
}
