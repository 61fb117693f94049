// Numbers typed into the windows: every window that reads one takes a
// finite decimal number (a whole one where the field asks for it) and
// refuses anything else with the one warning, the focus back on the field
// and nothing stored.
#include "../apptest.h"

#include "model/sensor.h"
#include "model/view.h"
#include "model/icon.h"
#include "ui/kelscale.h"
#include "ui/kelsensor.h"
#include "ui/kelview.h"
#include "ui/kelxlate.h"
#include "ui/maker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

/* The universe, the start-up environment, a Sensor selected for the
 * Sensor Scale window and the current viewpoint selected for Modify View. */
class TypedNumbers : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        ZIZsensor* s = ZIZsensor_new(nullptr, nullptr, nullptr, nullptr, 1, ZIZ_SENSOR_NODEVICE);
        sensor_new(s, "mouse9", SENSOR_MOUSE, 0, 1, 6, 0);
        sensor = (sensor_entity*)entity_find_by_name("mouse9", KIND_SENSOR);
        // Known starting values that differ from the good texts typed later. The rate of 0.4 is
        // also what the row for the angular rate maximum expects to find unchanged after Set.
        ZIZsensor_setsensitivity(s, 2.0f);
        ZIZsensor_setangularrate(s, 0.4f);
    }
    void TearDown() override {
        // The test closes each window itself, but an assertion that fails midway leaves one open.
        // The list has to name each window used in the table of kinds, and the windows go before
        // the base class takes the environment down.
        for (tw_id id : {TW_SENSOR_SCALE, TW_MODIFY_VIEW, TW_CREATE_BOX, TW_CREATE_CONE,
                         TW_CREATE_SPHERE, TW_TRANSLATE, TW_ORIENTATE, TW_SCALE})
            if (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        EnvironmentTest::TearDown();
    }
    sensor_entity* sensor = nullptr;
};

/* A focus-leaving event on a field, as the toolkit reports it. */
void leave_field(xvt_handler eh, xvt_win win, long id) {
    // Calls the handler directly instead of moving the focus, so the field is read at once.
    // focus_change with active false means that the field is losing the focus.
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = id;
    ev.v.ctl.ci.win = xvt_win_get_ctl(win, id);
    ev.v.ctl.ci.v.edit.focus_change = true;
    ev.v.ctl.ci.v.edit.active = false;
    eh(win, &ev);
}

/* One kind of field in one window: how its window opens, which field is
 * typed into, what reads it (a button or the focus leaving), what it
 * stores, and a good text with what that stores. */
struct field_kind {
    const char* what;
    tw_id tw;
    xvt_handler eh;
    long field;
    // Takes the window as an argument because each kind opens a new one, after this table has been
    // built.
    std::function<void(xvt_win)> act;
    // Every stored value is read as a double, so whole numbers, floats and the mere existence of
    // an object can share one comparison.
    std::function<double()> stored;
    const char* good;
    // Not always the number typed: an arrow reads the field and then steps it, so "30" is stored
    // as 30.5.
    double good_stored;
};

/* A component of the manipulator's pose: position 0..2, quaternion 3..6. */
double manipulator(int i) {
    float p[3], q[4];
    ZIZobject_getposition(icon_object(ICON_MANIPULATOR), p);
    ZIZobject_getorientation(icon_object(ICON_MANIPULATOR), q);
    // Index 6 is q[3], the component that the ORIENT_W field sets.
    return i < 3 ? p[i] : q[i - 3];
}

float viewpoint_limit(int i) {
    // Reads the window's state as a plain array of floats, so it depends on these four limits
    // standing first and in this order.
    return ((float*)tool_window_get(TW_MODIFY_VIEW)->state)[i];  // convergence max, min, parallax, aspect
}

// Each kind of field gets every refused text and then one good text in the same window. A refusal
// must show one warning, bring the focus back and store nothing; the good text shows that the
// field was really being read, without which the refusals would prove little.
TEST_F(TypedNumbers, EveryWindowRefusesWhatIsNotAFiniteNumberItsFieldCanHold) {
    // The viewpoint is fetched once and captured by reference, so the current view must stay the
    // same through the whole table.
    ZIZviewpoint* vp = view_viewpoint(view_current());
    auto click = [](xvt_handler eh, long id) {
        // The inner lambda copies the handler and the id, since it is called long after click has
        // returned.
        return [eh, id](xvt_win w) { click_control(eh, w, id); };
    };
    auto leave = [](xvt_handler eh, long id) { return [eh, id](xvt_win w) { leave_field(eh, w, id); }; };
    // A primitive window stores an Object under the name it proposed.
    auto made = [](const char* name) {
        // Turns "the object exists" into 1 or 0. A refused text must leave it at 0, and the good
        // text makes the object and so takes it to 1.
        return [name] { return entity_find_by_name(name, KIND_OBJECT) != nullptr ? 1.0 : 0.0; };
    };
    // Degrees per radian, about 57.2958: the viewpoint gives its angle in radians while the field
    // is typed in degrees.
    const double deg = 360.0 / 6.2831855;
    // Some rows show more than the number going through. A fraction is accepted for the box's
    // whole units ("10.7"), and the whole-number maximum steps by 1 (5 to 6) where the parallax
    // maximum steps by 0.5 (7 to 7.5). The quaternion is compared without its sign, because q and
    // -q are the same rotation.
    const std::vector<field_kind> kinds = {
        {"Sensor Scale: sensitivity, Set", TW_SENSOR_SCALE, sensor_scale_eh, SSCALE_SENS,
         click(sensor_scale_eh, SSCALE_SET),
         [&] { return (double)ZIZsensor_getsensitivity(sensor->sensor); }, "5", 5.0},
        {"Sensor Scale: angular rate maximum, Set", TW_SENSOR_SCALE, sensor_scale_eh,
         SSCALE_RATE_MAX, click(sensor_scale_eh, SSCALE_SET),
         [&] { return (double)ZIZsensor_getangularrate(sensor->sensor); }, "3", 0.4},
        {"Sensor Scale: sensitivity maximum, typed", TW_SENSOR_SCALE, sensor_scale_eh,
         SSCALE_SENS_MAX, leave(sensor_scale_eh, SSCALE_SENS_MAX),
         [&] { return (double)sensor->sensitivity_max; }, "30", 30.0},
        {"Sensor Scale: sensitivity maximum, arrow", TW_SENSOR_SCALE, sensor_scale_eh,
         SSCALE_SENS_MAX, click(sensor_scale_eh, SSCALE_SENS_UP),
         [&] { return (double)sensor->sensitivity_max; }, "30", 30.5},
        {"Modify View: angle, Set", TW_MODIFY_VIEW, modify_view_eh, MV_ANGLE,
         click(modify_view_eh, MV_SET), [&] { return ZIZviewpoint_getviewangle(vp) * deg; }, "30",
         30.0},
        {"Modify View: convergence (whole), Set", TW_MODIFY_VIEW, modify_view_eh, MV_CONVERGENCE,
         click(modify_view_eh, MV_SET), [&] { return (double)ZIZviewpoint_getconvergence(vp); },
         "1", 1.0},
        {"Modify View: hither, Set", TW_MODIFY_VIEW, modify_view_eh, MV_HITHER,
         click(modify_view_eh, MV_SET), [&] { return (double)ZIZviewpoint_gethither(vp); }, "2.5",
         2.5},
        {"Modify View: yon, Set", TW_MODIFY_VIEW, modify_view_eh, MV_YON,
         click(modify_view_eh, MV_SET), [&] { return (double)ZIZviewpoint_getyon(vp); }, "500",
         500.0},
        {"Modify View: aspect maximum, typed", TW_MODIFY_VIEW, modify_view_eh, MV_ASPECT_MAX,
         leave(modify_view_eh, MV_ASPECT_MAX), [] { return (double)viewpoint_limit(3); }, "3", 3.0},
        {"Modify View: convergence minimum (whole), typed", TW_MODIFY_VIEW, modify_view_eh,
         MV_CONVERGENCE_MIN, leave(modify_view_eh, MV_CONVERGENCE_MIN),
         [] { return (double)viewpoint_limit(1); }, "-5", -5.0},
        {"Modify View: parallax maximum, arrow", TW_MODIFY_VIEW, modify_view_eh, MV_PARALLAX_MAX,
         click(modify_view_eh, MV_PARALLAX_MAX_UP), [] { return (double)viewpoint_limit(2); },
         "7", 7.5},
        {"Modify View: convergence maximum (whole), arrow", TW_MODIFY_VIEW, modify_view_eh,
         MV_CONVERGENCE_MAX, click(modify_view_eh, MV_CONVERGENCE_MAX_UP),
         [] { return (double)viewpoint_limit(0); }, "5", 6.0},
        {"Box: size (whole units)", TW_CREATE_BOX, create_box_eh, 7, click(create_box_eh, 12),
         made("block1"), "10.7", 1.0},
        {"Cone: radius (decimal)", TW_CREATE_CONE, create_cone_eh, 8, click(create_cone_eh, 12),
         made("cone1"), "7.5", 1.0},
        {"Sphere: latitude bands (whole)", TW_CREATE_SPHERE, create_sphere_eh, 8,
         click(create_sphere_eh, 13), made("sphere1"), "12", 1.0},
        {"Translate: position, Set Absolute", TW_TRANSLATE, translate_eh, XLATE_X,
         click(translate_eh, XLATE_SET), [] { return manipulator(0); }, "7", 7.0},
        {"Orientation: quaternion, Set Absolute", TW_ORIENTATE, orientate_eh, ORIENT_W,
         click(orientate_eh, ORIENT_SET), [] { return std::fabs(manipulator(6)); }, "1", 1.0},
        {"Orientation: step, a bar", TW_ORIENTATE, orientate_eh, ORIENT_STEP,
         [](xvt_win w) {
             // A scroll bar event made by hand: one line up on the Z bar. The bar reads the step
             // field before it turns, so a bad step has to leave current[2] where it was.
             xvt_event ev{};
             ev.type = XVT_E_CONTROL;
             ev.v.ctl.id = ORIENT_BAR_Z;
             ev.v.ctl.ci.win = xvt_win_get_ctl(w, ORIENT_BAR_Z);
             ev.v.ctl.ci.v.sbar.what = XVT_SC_LINE_UP;
             orientate_eh(w, &ev);
         },
         [] { return (double)((rate_bars*)tool_window_get(TW_ORIENTATE)->state)->current[2]; },
         "2", 1.0},
        {"Scale Tool: range, widen", TW_SCALE, scale_eh, SCALE_RANGE, click(scale_eh, SCALE_WIDEN),
         [] { return std::strtod(text_of(tool_window_get(TW_SCALE)->window, SCALE_TOP).c_str(), nullptr); },
         "3", 5.0},
        {"Scale Tool: size, Set Absolute", TW_SCALE, scale_eh, SCALE_SIZE_X,
         click(scale_eh, SCALE_SET),
         [] {
             // The call fills all three extents, and the row compares the one along x, which
             // SCALE_SIZE_X sets.
             float x[3];
             ZIZobject_getextents(view_current()->node, x);
             return (double)x[0];
         },
         "3", 3.0},
    };
    // The refusal names the field by its label, before what it takes.
    const std::map<std::string, std::string> labels = {
        {"Sensor Scale: sensitivity, Set", "Linear Sensitivity"},
        {"Sensor Scale: angular rate maximum, Set", "Rotational Sensitivity maximum"},
        {"Sensor Scale: sensitivity maximum, typed", "Linear Sensitivity maximum"},
        {"Sensor Scale: sensitivity maximum, arrow", "Linear Sensitivity maximum"},
        {"Modify View: angle, Set", "View Angle"},
        {"Modify View: convergence (whole), Set", "Convergence"},
        {"Modify View: hither, Set", "Hither Clip"},
        {"Modify View: yon, Set", "Yon Clip"},
        {"Modify View: aspect maximum, typed", "Aspect Ratio maximum"},
        {"Modify View: convergence minimum (whole), typed", "Convergence minimum"},
        {"Modify View: parallax maximum, arrow", "Parallax maximum"},
        {"Modify View: convergence maximum (whole), arrow", "Convergence maximum"},
        {"Box: size (whole units)", "Lx"},
        {"Cone: radius (decimal)", "Radius"},
        {"Sphere: latitude bands (whole)", "Nlat"},
        {"Translate: position, Set Absolute", "X"},
        {"Orientation: quaternion, Set Absolute", "W"},
        {"Orientation: step, a bar", "Rotate by"},
        {"Scale Tool: range, widen", "Range"},
        {"Scale Tool: size, Set Absolute", "X"},
    };
    // Many of these pass a careless strtod: it accepts nan, inf and the hexadecimal 0x1p1, and
    // reads a leading number from "1,5", "12abc" and "1e". 1e39 is a finite double but more than a
    // float can hold, about 3.4e38. The empty text, the blank and the lone point contain no digits
    // at all.
    const char* const refused[] = {"nan", "inf", "-inf", "1e39", "0x1p1", "1,5", "", "abc",
                                   "12abc", " ", "1e", "."};
    for (const field_kind& k : kinds) {
        SCOPED_TRACE(k.what);
        selection_clear();
        // The sensor is added first and the view second with pick-many on, so both are selected at
        // once and the sensor and view windows each find their entity.
        selection_add(&sensor->head);
        workspace_set_pick_many(1);
        selection_add(view_current());
        workspace_set_pick_many(0);
        tool_window* tw = tool_window_get(k.tw);
        ASSERT_TRUE(tool_window_open(tw, k.eh));
        pump();
        xvt_win win = tw->window;
        // All three updates run for every kind, whichever window is open, to fill the fields from
        // the selection before one of them is overwritten.
        sensor_scale_dialog_update();
        view_modify_dialog_update();
        scale_dialog_update();
        xvt_win field = xvt_win_get_ctl(win, k.field);
        // A control away from the field, which holds the focus while the
        // field is read: only a refusal brings it back.
        long away = k.tw == TW_SENSOR_SCALE ? (long)SSCALE_RATE
                    : k.tw == TW_MODIFY_VIEW ? (long)(k.field == MV_ANGLE ? MV_ASPECT : MV_ANGLE)
                    : k.tw == TW_TRANSLATE   ? (long)XLATE_STEP
                    : k.tw == TW_ORIENTATE   ? (long)(k.field == ORIENT_STEP ? ORIENT_X : ORIENT_STEP)
                    : k.tw == TW_SCALE       ? (long)SCALE_FACTOR_X
                                             : (long)MAKER_NAME;
        for (const char* text : refused) {
            SCOPED_TRACE(std::string("typed '") + text + "'");
            // The focus has to start elsewhere, or finding it on the field afterwards would prove
            // nothing. For this reason the angle and step fields have a different control to start
            // from than their neighbours in the same window.
            xvt_win_set_focus(xvt_win_get_ctl(win, away));
            pump();
            // Cleared after the focus has moved and the events are handled, since leaving a field
            // can itself cause a read and a warning from the previous text.
            xvt_responder_clear();
            // Taken anew for each text, so a value wrongly stored by one text is reported once and
            // not again for those after it.
            double before = k.stored();
            xvt_win_set_title(field, text);
            k.act(win);
            pump();
            // The whole list is compared, so a second warning for the same text fails as well as a
            // missing one.
            EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING),
                      std::vector<std::string>{"Edit field contains invalid value"});
            const std::vector<std::string> shown = dialogs_of(XVT_RESP_WARNING);
            // The checks above do not stop the test, so the count is tested again before shown[0]
            // is used.
            if (shown.size() == 1) {
                // Takes what follows the first line break. Without a break, find gives npos, and
                // npos + 1 wraps to 0, so the whole text is kept and the prefix check decides.
                const std::string second = shown[0].substr(std::min(shown[0].size(), shown[0].find('\n') + 1));
                // The match ends at ": a", before the kind of number is named, so decimal and
                // whole fields share it. at throws for an unknown key, so a new kind needs an
                // entry in labels too.
                EXPECT_EQ(second.rfind(labels.at(k.what) + ": a", 0), 0u) << shown[0];
            }
            EXPECT_EQ(xvt_win_get_focus_in(win), field) << "the focus is back on the field";
            // Compared exactly, because a value that was not written reads back the same.
            EXPECT_EQ(k.stored(), before) << "nothing stored";
        }
        xvt_responder_clear();
        xvt_win_set_title(field, k.good);
        k.act(win);
        pump();
        // No record of any kind: a good text is taken without a dialog.
        EXPECT_EQ(xvt_responder_record_count(), 0);
        // A tolerance is needed here, as the values pass through float and the view angle is also
        // turned into radians and back.
        EXPECT_NEAR(k.stored(), k.good_stored, 1e-4) << k.good;
        // Closed so that the next kind, often in the same window, opens it afresh and is not
        // simply handed the raised one.
        xvt_win_destroy(win);
        pump();
    }
}

}  // namespace
