// The Sensor Scale window: its refresh from the selected Sensor, the
// constraint boxes, the arrow buttons, the maximum fields and Set.
#include "../apptest.h"

#include "model/sensor.h"
#include "ui/kelsensor.h"

#include <cmath>

namespace {

// Opens the window on two Sensors, of which only a gets settings of its own; b keeps what it was
// created with. Nothing is selected at the start, so the window shows its defaults until a test
// selects a Sensor and calls sensor_scale_dialog_update.
class SensorScale : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        start_universe_and_tool_windows();
        a = ZIZsensor_new(nullptr, nullptr, nullptr, nullptr, 1, ZIZ_SENSOR_NODEVICE);
        b = ZIZsensor_new(nullptr, nullptr, nullptr, nullptr, 1, ZIZ_SENSOR_NODEVICE);
        // This registers each Sensor as an entity under its name, which the lookups by name below
        // depend on.
        sensor_new(a, "mouse1", SENSOR_MOUSE, 0, 1, 6, 0);
        sensor_new(b, "spaceball1", SENSOR_SPACEBALL, 0, 1, 4, 0);
        ZIZsensor_setsensitivity(a, 2.0f);
        ZIZsensor_setangularrate(a, 0.4f);
        // The bits follow the order of the six boxes: 0x01 is x translation and 0x10 is y
        // rotation.
        ZIZsensor_setconstraints(a, 0x01 | 0x10);
        ea = (sensor_entity*)entity_find_by_name("mouse1", KIND_SENSOR);
        eb = (sensor_entity*)entity_find_by_name("spaceball1", KIND_SENSOR);
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_SENSOR_SCALE), sensor_scale_eh));
        pump();
        win = tool_window_get(TW_SENSOR_SCALE)->window;
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override {
        // The window is taken from the tool window record, not from win, since a test may have
        // closed it and opened another. It goes before the universe, and the selection is cleared
        // while the Sensors still exist.
        if (tool_window_get(TW_SENSOR_SCALE)->open) xvt_win_destroy(tool_window_get(TW_SENSOR_SCALE)->window);
        selection_clear();
        ZIZuniverse_delete();
        AppTest::TearDown();
    }
    std::string text(long id) { return text_of(win, id); }
    // Text that is not a number reads as 0, so a field with wrong content fails the comparison
    // instead of stopping the test.
    float number(long id) { return std::strtof(text(id).c_str(), nullptr); }
    // Only changes the text of the field. The Sensor is not touched until a control is used.
    void type(long id, const char* t) { xvt_win_set_title(xvt_win_get_ctl(win, id), t); }
    bool checked(long id) { return xvt_ctl_is_checked(xvt_win_get_ctl(win, id)); }
    void control(long id) { click_control(sensor_scale_eh, win, id); }
    ZIZsensor *a = nullptr, *b = nullptr;
    sensor_entity *ea = nullptr, *eb = nullptr;
    xvt_win win = nullptr;
};

TEST_F(SensorScale, OpensWithDefaultsAndFollowsTheSelection) {
    EXPECT_EQ(text(SSCALE_SENS), "50");
    EXPECT_EQ(text(SSCALE_SENS_MAX), "100");
    EXPECT_EQ(text(SSCALE_RATE_MAX), "100");
    for (long id : {SSCALE_SENS_UP, SSCALE_SENS_DOWN, SSCALE_RATE_UP, SSCALE_RATE_DOWN})
        EXPECT_NE(xvt_win_get_ctl(win, id), nullptr) << id;
    sensor_scale_dialog_update();
    EXPECT_EQ(text(SSCALE_SENS), "50") << "no Sensor selected: nothing shown";

    // First shown: the maxima become ten times the Sensor's values.
    selection_add(&ea->head);
    sensor_scale_dialog_update();
    // 2.0 times ten is 20, and 0.4 times ten is 4.
    EXPECT_FLOAT_EQ(ea->sensitivity_max, 20.0f);
    EXPECT_FLOAT_EQ(ea->angularrate_max, 4.0f);
    EXPECT_FLOAT_EQ(number(SSCALE_SENS), 2.0f);
    EXPECT_FLOAT_EQ(number(SSCALE_SENS_MAX), 20.0f);
    EXPECT_FLOAT_EQ(number(SSCALE_RATE), 0.4f);
    EXPECT_FLOAT_EQ(number(SSCALE_RATE_MAX), 4.0f);
    // The slider runs from 0 to 100 over the range up to the maximum: 2 of 20 is place 10.
    EXPECT_EQ(xvt_sbar_get_pos(xvt_win_get_ctl(win, SSCALE_SENS_BAR), XVT_SBAR_CONTROL), 10);
    const bool boxes[6] = {checked(SSCALE_TX), checked(SSCALE_TY), checked(SSCALE_TZ),
                           checked(SSCALE_RX), checked(SSCALE_RY), checked(SSCALE_RZ)};
    // Checks the clear boxes as well as the two set ones, so a constraint shown on the wrong axis
    // fails too.
    EXPECT_TRUE(boxes[0] && !boxes[1] && !boxes[2] && !boxes[3] && boxes[4] && !boxes[5]);
}

TEST_F(SensorScale, BoxesSlidersAndArrowsActOnEverySelectedSensor) {
    // Both alike, so whichever the window shows the expectations hold.
    ZIZsensor_setsensitivity(b, 2.0f);
    ZIZsensor_setangularrate(b, 0.4f);
    ZIZsensor_setconstraints(b, 0x01 | 0x10);
    // Pick-many has to be on while the second Sensor is added, or it would replace the first. The
    // mode can go off again afterwards, as that leaves the marks in place.
    workspace_set_pick_many(1);
    selection_add(&ea->head);
    selection_add(&eb->head);
    workspace_set_pick_many(0);
    ASSERT_EQ(selection_count(KIND_SENSOR), 2);
    sensor_scale_dialog_update();

    control(SSCALE_TZ);  // z translation off as well
    EXPECT_TRUE(checked(SSCALE_TZ));
    // The click adds 0x04 and must keep the two bits that were already set, on both Sensors.
    EXPECT_EQ(ZIZsensor_getconstraints(a), 0x01 | 0x04 | 0x10);
    EXPECT_EQ(ZIZsensor_getconstraints(b), 0x01 | 0x04 | 0x10);
    EXPECT_TRUE(ea->head.modified && eb->head.modified);

    // The thumb at 50 of 100 over 0..20.
    xvt_event ev{};
    // The event is filled in by hand as the slider would send it; the braces above zero the
    // remaining fields. Place 50 of 100 over a maximum of 20 gives a sensitivity of 10.
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = SSCALE_SENS_BAR;
    ev.v.ctl.ci.win = xvt_win_get_ctl(win, SSCALE_SENS_BAR);
    ev.v.ctl.ci.v.sbar.what = XVT_SC_THUMB;
    ev.v.ctl.ci.v.sbar.pos = 50;
    sensor_scale_eh(win, &ev);
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(a), 10.0f);
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(b), 10.0f);

    control(SSCALE_SENS_UP);
    // One click takes the maximum from 20 to 20.5. The field and both entities have to agree,
    // because the entities carry the maximum while the window is refreshed.
    EXPECT_FLOAT_EQ(number(SSCALE_SENS_MAX), 20.5f);
    EXPECT_FLOAT_EQ(ea->sensitivity_max, 20.5f);
    EXPECT_FLOAT_EQ(eb->sensitivity_max, 20.5f) << "every selected Sensor stores it";
    // Down never goes below the value field.
    type(SSCALE_RATE, "3.8");
    // The maximum stands at 4, and the step down is cut short at the 3.8 typed in the value field,
    // which has not been set on any Sensor.
    control(SSCALE_RATE_DOWN);
    EXPECT_FLOAT_EQ(number(SSCALE_RATE_MAX), 3.8f);
    EXPECT_EQ(text(SSCALE_RATE), "3.8") << "the value field is not rewritten";
}

TEST_F(SensorScale, SetChecksEachFieldInTurn) {
    selection_add(&ea->head);
    sensor_scale_dialog_update();
    struct Case {
        const char *sens, *sens_max, *rate, *rate_max;
        bool refused;
        float sensitivity, rate_after;
    };
    // The rows run on one Sensor, so each starts from what the row before left: the rate of 1 in
    // the refused rows comes from the first. Fields are taken in order, and a good one is set
    // before the next is checked. In the fifth row 6 passes against the earlier maximum of 20,
    // then 3 is refused as a maximum below it. In the last row both 7 and 2 are set before the
    // rate maximum of 1 is refused.
    for (const Case& c : std::vector<Case>{
             {"5", "20", "1", "4", false, 5.0f, 1.0f},
             {"25", "20", "1", "4", true, 5.0f, 1.0f},    // above the slider's maximum
             {"-1", "20", "1", "4", true, 5.0f, 1.0f},    // below its minimum
             {"abc", "20", "1", "4", true, 5.0f, 1.0f},   // not a number
             {"6", "3", "1", "4", true, 6.0f, 1.0f},      // maximum below the value: set stays
             {"7", "20", "9", "4", true, 7.0f, 1.0f},     // rate above its maximum
             {"7", "20", "2", "1", true, 7.0f, 2.0f},     // rate maximum below the rate
         }) {
        // Warnings are cleared for each row, so that one found below was raised by this row and
        // not by an earlier one.
        xvt_responder_clear();
        // All four fields are typed again every time, since Set ends by showing the Sensor's own
        // values in place of the typed ones.
        type(SSCALE_SENS, c.sens);
        type(SSCALE_SENS_MAX, c.sens_max);
        type(SSCALE_RATE, c.rate);
        type(SSCALE_RATE_MAX, c.rate_max);
        control(SSCALE_SET);
        EXPECT_EQ(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"), c.refused)
            << c.sens << " " << c.sens_max << " " << c.rate << " " << c.rate_max;
        EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(a), c.sensitivity) << c.sens;
        EXPECT_FLOAT_EQ(ZIZsensor_getangularrate(a), c.rate_after) << c.rate;
        // The window shows the Sensor again afterwards.
        EXPECT_FLOAT_EQ(number(SSCALE_SENS), c.sensitivity);
    }
}

TEST_F(SensorScale, MenuCommandOpensOneWindow) {
    xvt_win first = tool_window_get(TW_SENSOR_SCALE)->window;
    // Opening a tool window that is already open succeeds but keeps the existing window.
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_SENSOR_SCALE), sensor_scale_eh));
    EXPECT_EQ(tool_window_get(TW_SENSOR_SCALE)->window, first);
    // From here until win is assigned again, the helpers that read win must not be used, because
    // it still refers to the destroyed window.
    xvt_win_destroy(first);
    pump();
    EXPECT_FALSE(tool_window_get(TW_SENSOR_SCALE)->open);
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_SENSOR_SCALE), sensor_scale_eh));
    pump();
    win = tool_window_get(TW_SENSOR_SCALE)->window;
    // No Sensor is selected, so nothing has replaced the default maximum.
    EXPECT_EQ(text(SSCALE_SENS_MAX), "100") << "a new window starts from its defaults";
}

}  // namespace
