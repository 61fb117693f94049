// The Light and Light - Change windows: what they propose and show, the
// intensity bar, the type buttons, the name rules, the Environment's ambient
// intensity, and Set stopping at the first field it refuses.
#include "../apptest.h"

#include "model/light.h"
#include "ui/kellight.h"
#include "ui/kelxlate.h"
#include "ui/menus.h"
#include "xvt/xvtrec.h"

#include <QWidget>

#include <cmath>

namespace {

bool enabled(xvt_win w) {
    return xvtrec_widget(w)->isEnabled();
}

class LightWindows : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        app_set_verbose(0);
    }
    void TearDown() override {
        for (tw_id id : {TW_CREATE_LIGHT, TW_LIGHT_SET})
            if (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        pump();
        EnvironmentTest::TearDown();
    }
    xvt_win open(tw_id id, xvt_handler eh) { return open_tool_window(id, eh); }
    static int bar_pos(xvt_win win, long id) {
        return xvt_sbar_get_pos(xvt_win_get_ctl(win, id), XVT_SBAR_CONTROL);
    }
    /* A scroll-bar action on a window's bar, as the toolkit reports it. */
    static void scroll(xvt_handler eh, xvt_win win, long id, int what, int pos = 0) {
        scroll_control(eh, win, id, what, pos);
    }
    entity_rec* environment() { return entity_get_next(nullptr, KIND_ENVIRONMENT); }
};

// Light opens with the next free name, half intensity, Directed marked; the
// bar's bottom shows and makes 0.01; each type button gives its type and
// the name field moves on to the next free name after each Generate.
TEST_F(LightWindows, LightWindowMakesEachTypeAtTheViewpoint) {
    xvt_win win = open(TW_CREATE_LIGHT, create_light_eh);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(text_of(win, LIGHT_NAME), "light1");
    EXPECT_EQ(text_of(win, LIGHT_INTENSITY), "0.5000");
    EXPECT_EQ(bar_pos(win, LIGHT_INTENSITY_BAR), 50);

    struct Step {
        int what, pos;
        const char* shown;
        int bar;
    };
    for (const Step& s : {Step{XVT_SC_LINE_UP, 0, "0.510000", 49},
                          Step{XVT_SC_PAGE_DOWN, 0, "0.470000", 53},
                          Step{XVT_SC_THUMB, 10, "0.900000", 10},
                          Step{XVT_SC_PAGE_UP, 0, "0.940000", 6},
                          Step{XVT_SC_THUMB_TRACK, 100, "0.010000", 100},
                          Step{XVT_SC_LINE_DOWN, 0, "0.010000", 100}}) {
        scroll(create_light_eh, win, LIGHT_INTENSITY_BAR, s.what, s.pos);
        EXPECT_EQ(text_of(win, LIGHT_INTENSITY), s.shown);
        EXPECT_EQ(bar_pos(win, LIGHT_INTENSITY_BAR), s.bar) << s.shown;
    }

    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    float at[3], look[3];
    ZIZviewpoint_getposition(vp, at);
    ZIZviewpoint_getdirection(vp, look);
    struct Case {
        long button;
        s32 type;
        const char* name;
    };
    for (const Case& c : {Case{LIGHT_BTN_POINT, LIGHT_POINT, "light1"},
                          Case{LIGHT_BTN_SPOT, LIGHT_SPOT, "light2"},
                          Case{LIGHT_BTN_DIRECTED, LIGHT_DIRECTED, "light3"}}) {
        SCOPED_TRACE(c.name);
        click_control(create_light_eh, win, c.button);
        for (long b = LIGHT_BTN_DIRECTED; b <= LIGHT_BTN_SPOT; ++b)
            EXPECT_EQ(xvt_ctl_is_checked(xvt_win_get_ctl(win, b)), b == c.button);
        EXPECT_EQ(text_of(win, LIGHT_NAME), c.name);
        click_control(create_light_eh, win, LIGHT_GENERATE);
        ZIZlight* l = light_find_by_name(c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(ZIZlight_gettype(l), c.type);
        EXPECT_FLOAT_EQ(ZIZlight_getintensity(l), 0.01f);
        float p[3], icon_p[3];
        ZIZlight_getposition(l, p);
        ZIZobject_getposition(entity_find_by_name(c.name, KIND_LIGHT)->node, icon_p);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i], at[i], 1e-4);
            EXPECT_NEAR(icon_p[i], at[i], 1e-4);
        }
    }
    EXPECT_EQ(text_of(win, LIGHT_NAME), "light4");
    EXPECT_TRUE(tool_windows_changed());
}

// A name is taken only when the name rules allow it; a refused name makes
// nothing and the field proposes the next free name.
TEST_F(LightWindows, GenerateKeepsToTheNameRules) {
    xvt_win win = open(TW_CREATE_LIGHT, create_light_eh);
    struct Case {
        std::string name;
        const char* warning;
    };
    for (const Case& c : {Case{"my lamp", "This name is invalid. Please try again"},
                          Case{"", "This name is invalid. Please try again"},
                          Case{std::string(40, 'l'), "This name is invalid. Please try again"},
                          Case{"view_startup", "This name already exists. Please try again"}}) {
        xvt_responder_clear();
        type(win, LIGHT_NAME, c.name);
        click_control(create_light_eh, win, LIGHT_GENERATE);
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{c.warning}) << c.name;
        EXPECT_EQ(count_of(KIND_LIGHT), 0);
        EXPECT_EQ(text_of(win, LIGHT_NAME), "light1");
    }
    type(win, LIGHT_NAME, std::string(39, 'l'));
    click_control(create_light_eh, win, LIGHT_GENERATE);
    EXPECT_NE(light_find_by_name(std::string(39, 'l').c_str()), nullptr);
}

// With the Environment selected, Light - Change shows and sets the ambient
// intensity; exponent and angle show the values of a light that is no spot
// and their bars reach no light.
TEST_F(LightWindows, ChangeWindowWithTheEnvironmentSelected) {
    light_entity* lamp = light_generate("lamp1", LIGHT_SPOT, 0.5f, ZIZuniverse_getviewpoint());
    ASSERT_NE(lamp, nullptr);
    ZIZlight_setambient(0.3f);
    selection_add(environment());
    environment()->modified = 0;
    xvt_win win = open(TW_LIGHT_SET, light_set_eh);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(text_of(win, LSET_INTENSITY), "0.300");
    EXPECT_EQ(bar_pos(win, LSET_INTENSITY_BAR), 70);
    EXPECT_EQ(text_of(win, LSET_EXPONENT), "0.0");
    EXPECT_EQ(bar_pos(win, LSET_EXPONENT_BAR), 128);
    EXPECT_EQ(text_of(win, LSET_ANGLE), "45.0");
    EXPECT_EQ(bar_pos(win, LSET_ANGLE_BAR), 45);
    EXPECT_EQ(text_of(win, LSET_ATTEN0), "1.000");
    EXPECT_EQ(text_of(win, LSET_ATTEN1), "0.000");
    EXPECT_EQ(text_of(win, LSET_ATTEN2), "0.000");
    EXPECT_TRUE(enabled(xvt_win_get_ctl(win, LSET_SET)));

    scroll(light_set_eh, win, LSET_INTENSITY_BAR, XVT_SC_THUMB, 40);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.6f);
    EXPECT_EQ(text_of(win, LSET_INTENSITY), "0.600000");
    EXPECT_TRUE(environment()->modified);
    scroll(light_set_eh, win, LSET_INTENSITY_BAR, XVT_SC_THUMB, 100);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.01f) << "the bottom of the bar is 0.01";
    scroll(light_set_eh, win, LSET_EXPONENT_BAR, XVT_SC_THUMB, 0);
    scroll(light_set_eh, win, LSET_ANGLE_BAR, XVT_SC_THUMB, 80);
    EXPECT_FLOAT_EQ(ZIZlight_getexponent(lamp->light), 0.0f) << "the light is not selected";
    EXPECT_FLOAT_EQ(ZIZlight_getangle(lamp->light), LIGHT_SPOT_ANGLE);

    type(win, LSET_INTENSITY, "0.25");
    click_control(light_set_eh, win, LSET_SET);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.25f);
    EXPECT_FLOAT_EQ(ZIZlight_getintensity(lamp->light), 0.5f);
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());

    // Nothing selected: the window shows its starting values, disabled.
    selection_clear();
    light_change_dialog_update();
    EXPECT_EQ(text_of(win, LSET_INTENSITY), "0.5");
    EXPECT_EQ(text_of(win, LSET_ATTEN0), "1.0");
    EXPECT_FALSE(enabled(xvt_win_get_ctl(win, LSET_SET)));
    EXPECT_FALSE(enabled(xvt_win_get_ctl(win, LSET_INTENSITY_BAR)));
}

// A selected spot light: the window shows its values, angles in degrees,
// and each bar sets its value on every selected light.
TEST_F(LightWindows, ChangeWindowShowsAndSetsASpotLight) {
    light_entity* a = light_generate("spot1", LIGHT_SPOT, 0.8f, ZIZuniverse_getviewpoint());
    light_entity* b = light_generate("spot2", LIGHT_SPOT, 0.8f, ZIZuniverse_getviewpoint());
    ASSERT_TRUE(a && b);
    ZIZlight_setexponent(a->light, 10.0f);
    ZIZlight_setattenuation(a->light, 2.0f, 0.5f, 0.25f);
    workspace_set_pick_many(1);
    selection_add(&b->head);
    selection_add(&a->head);
    workspace_set_pick_many(0);
    xvt_win win = open(TW_LIGHT_SET, light_set_eh);
    EXPECT_EQ(text_of(win, LSET_INTENSITY), "0.800");
    EXPECT_EQ(bar_pos(win, LSET_INTENSITY_BAR), 20);
    EXPECT_EQ(text_of(win, LSET_EXPONENT), "10.000");
    EXPECT_EQ(bar_pos(win, LSET_EXPONENT_BAR), 118);
    EXPECT_EQ(text_of(win, LSET_ANGLE), "45.000");
    EXPECT_EQ(text_of(win, LSET_ATTEN0), "2.000");
    EXPECT_EQ(text_of(win, LSET_ATTEN2), "0.250");

    a->head.modified = b->head.modified = 0;
    scroll(light_set_eh, win, LSET_ANGLE_BAR, XVT_SC_THUMB, 60);  // 30 degrees
    scroll(light_set_eh, win, LSET_EXPONENT_BAR, XVT_SC_LINE_UP);
    EXPECT_EQ(text_of(win, LSET_ANGLE), "30.000000");
    EXPECT_EQ(text_of(win, LSET_EXPONENT), "11.000000");
    for (light_entity* l : {a, b}) {
        EXPECT_NEAR(ZIZlight_getangle(l->light), 0.5235988f, 1e-6);
        EXPECT_FLOAT_EQ(ZIZlight_getexponent(l->light), 11.0f);
        EXPECT_TRUE(l->head.modified);
    }
    scroll(light_set_eh, win, LSET_INTENSITY_BAR, XVT_SC_PAGE_DOWN);
    EXPECT_FLOAT_EQ(ZIZlight_getintensity(b->light), 0.76f);
}

// Set reads the fields in order and stops at the first it refuses, with the
// program's refusal; what came before it stays applied, and the window shows
// the light again.
TEST_F(LightWindows, SetStopsAtTheFirstBadField) {
    light_entity* l = light_generate("spot1", LIGHT_SPOT, 0.5f, ZIZuniverse_getviewpoint());
    ASSERT_NE(l, nullptr);
    selection_add(&l->head);
    xvt_win win = open(TW_LIGHT_SET, light_set_eh);
    struct Case {
        const char* fields[6];  // intensity, exponent, angle, attenuation x3
        int bad;                // index of the refused field, -1 none
        float intensity, exponent, angle_degrees;
        float attenuation[3];
    };
    const Case cases[] = {
        {{"0.7", "20", "30", "2", "0.5", "0.25"}, -1, 0.7f, 20.0f, 30.0f, {2, 0.5f, 0.25f}},
        {{"1.5", "30", "40", "3", "0", "0"}, 0, 0.7f, 20.0f, 30.0f, {2, 0.5f, 0.25f}},
        {{"0.6", "abc", "40", "3", "0", "0"}, 1, 0.6f, 20.0f, 30.0f, {2, 0.5f, 0.25f}},
        {{"0.6", "129", "40", "3", "0", "0"}, 1, 0.6f, 20.0f, 30.0f, {2, 0.5f, 0.25f}},
        {{"0.5", "40", "91", "3", "0", "0"}, 2, 0.5f, 40.0f, 30.0f, {2, 0.5f, 0.25f}},
        {{"0.5", "40", "60", "0", "0", "0"}, 3, 0.5f, 40.0f, 60.0f, {2, 0.5f, 0.25f}},
        {{"0.5", "40", "60", "3", "-1", "0"}, 4, 0.5f, 40.0f, 60.0f, {2, 0.5f, 0.25f}},
        {{"0.5", "40", "60", "3", "1", "nan"}, 5, 0.5f, 40.0f, 60.0f, {2, 0.5f, 0.25f}},
        {{" 0.4 ", "1e1", "45", "1", "0.1", "2x"}, 5, 0.4f, 10.0f, 45.0f, {2, 0.5f, 0.25f}},
    };
    const long ids[6] = {LSET_INTENSITY, LSET_EXPONENT, LSET_ANGLE,
                         LSET_ATTEN0,    LSET_ATTEN1,   LSET_ATTEN2};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields[0]) + " " + c.fields[1] + " " + c.fields[2] + " " +
                     c.fields[3] + " " + c.fields[4] + " " + c.fields[5]);
        xvt_responder_clear();
        for (int i = 0; i < 6; ++i) type(win, ids[i], c.fields[i]);
        click_control(light_set_eh, win, LSET_SET);
        EXPECT_EQ(dialog_heads_of(XVT_RESP_WARNING),
                  c.bad < 0 ? std::vector<std::string>{}
                            : std::vector<std::string>{"Edit field contains invalid value"});
        EXPECT_FLOAT_EQ(ZIZlight_getintensity(l->light), c.intensity);
        EXPECT_FLOAT_EQ(ZIZlight_getexponent(l->light), c.exponent);
        EXPECT_NEAR(ZIZlight_getangle(l->light), c.angle_degrees / 360.0f * 6.2831855f, 1e-6);
        float a[3];
        ZIZlight_getattenuation(l->light, &a[0], &a[1], &a[2]);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a[i], c.attenuation[i]);
        // The window shows the light again, whatever was typed.
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.3f", (double)c.intensity);
        EXPECT_EQ(text_of(win, LSET_INTENSITY), shown);
        pump();
        if (c.bad >= 0) {
            EXPECT_EQ(xvt_win_get_focus_in(xvt_win_get_ctl(win, ids[c.bad])),
                      xvt_win_get_ctl(win, ids[c.bad]));
        }
    }
}

// The Translate, Orientation and Colour tools reach a selected light through
// its slots: the light follows its icon and takes the colour.
TEST_F(LightWindows, ToolsMoveTurnAndColourASelectedLight) {
    light_entity* l = light_generate("spot1", LIGHT_SPOT, 0.5f, ZIZuniverse_getviewpoint());
    ASSERT_NE(l, nullptr);
    selection_add(&l->head);
    float p0[3], d0[3];
    ZIZlight_getposition(l->light, p0);
    ZIZlight_getdirection(l->light, d0);

    xvt_win win = open(TW_TRANSLATE, translate_eh);
    scroll(translate_eh, win, XLATE_BAR_X, XVT_SC_THUMB, -5);  // five steps along world x
    float p[3], icon_p[3];
    ZIZlight_getposition(l->light, p);
    ZIZobject_getposition(l->head.node, icon_p);
    EXPECT_NEAR(p[0], p0[0] + 5.0f, 1e-3);
    EXPECT_NEAR(p[1], p0[1], 1e-3);
    EXPECT_NEAR(p[2], p0[2], 1e-3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(icon_p[i], p[i], 1e-4);

    win = open(TW_ORIENTATE, orientate_eh);
    scroll(orientate_eh, win, ORIENT_BAR_X, XVT_SC_THUMB, -9);  // 45 degrees about x
    float d[3], y[3];
    ZIZlight_getdirection(l->light, d);
    ZIZobject_getaxis(l->head.node, 1, y);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], y[i], 1e-3);
    EXPECT_NEAR(d[0] * d0[0] + d[1] * d0[1] + d[2] * d0[2], std::cos(0.7853982f), 1e-3)
        << "turned by 45 degrees";

    selection_set_colour(10, 200, 30);
    u8 r = 0, g = 0, b = 0;
    ZIZlight_getrgb(l->light, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 200, 30}));
    for (tw_id id : {TW_TRANSLATE, TW_ORIENTATE}) xvt_win_destroy(tool_window_get(id)->window);
}

// Edit > Copy, Paste, Delete and Cut (and their toolbar buttons) act on a
// selected light through its slots; emptying the clipboard at the next Copy
// changes no project.
TEST_F(LightWindows, EditCommandsActOnASelectedLight) {
    auto shining = [] {
        int n = 0;
        for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l)) ++n;
        return n;
    };
    light_entity* l = light_generate("lamp1", LIGHT_POINT, 0.5f, ZIZuniverse_getviewpoint());
    ASSERT_NE(l, nullptr);
    selection_add(&l->head);
    environment()->modified = 0;
    for (int i = 0; i < 2; ++i) {
        xvt_responder_push_control(1);
        edit_copy_confirm();
    }
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
    EXPECT_FALSE(environment()->modified) << "copying changes no project";
    EXPECT_EQ(shining(), 1);

    xvt_responder_push_text("lamp2");
    edit_paste_confirm();
    entity_rec* pasted = entity_find_by_name("lamp2", KIND_LIGHT);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(shining(), 2);

    selection_add(pasted);
    xvt_responder_push_control(1);
    edit_delete_confirm();
    EXPECT_EQ(entity_find_by_name("lamp2", KIND_LIGHT), nullptr);
    EXPECT_EQ(shining(), 1);
    EXPECT_TRUE(environment()->modified);

    selection_add(&l->head);
    xvt_responder_push_control(1);
    edit_cut_confirm();
    EXPECT_EQ(count_of(KIND_LIGHT), 0);
    EXPECT_EQ(shining(), 0);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
}

// The menu items open the two windows.
TEST_F(LightWindows, MenuItemsOpenTheWindows) {
    xvt_event ev{};
    ev.type = XVT_E_COMMAND;
    for (long tag : {(long)M_NEW_LIGHT, (long)M_ATTR_LIGHT}) {
        ev.v.cmd.tag = tag;
        do_menu_command(nullptr, &ev);
    }
    pump();
    EXPECT_TRUE(tool_window_get(TW_CREATE_LIGHT)->open);
    EXPECT_TRUE(tool_window_get(TW_LIGHT_SET)->open);
    char title[64] = "";
    xvt_win_get_title(tool_window_get(TW_CREATE_LIGHT)->window, title, sizeof title);
    EXPECT_STREQ(title, "Light");
}

}  // namespace
