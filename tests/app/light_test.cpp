// Light entities: making a light at the viewpoint for each type, the engine's
// refusals, the icon that carries the light, the clipboard, deletion.
#include "apptest.h"
#include "ui/edit.h"

#include "model/light.h"

#include "core/universe.h"

#include <cmath>

namespace {

int lights_on() {
    int n = 0;
    for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l)) ++n;
    return n;
}

int lights_off() {
    int n = 0;
    for (ZIZlight* l = _ZIZuniverse_get()->lightsoff; l != nullptr; l = ZIZlight_next(l)) ++n;
    return n;
}

bool in_removed_list(ZIZobject* node) {
    for (ZIZobject* o = ZIZuniverse_getremovedobjects(); o != nullptr; o = ZIZobject_nextremoved(o))
        if (o == node) return true;
    return false;
}

void expect_near3(const float* a, const float* b, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-3f) << what << " [" << i << "]";
}

class Lights : public UniverseTest {
  protected:
    void SetUp() override {
        UniverseTest::SetUp();
        env = make(KIND_ENVIRONMENT, "environment");
        app_set_verbose(0);
        const char* files[ICON_COUNT] = {"",         "light.nff", "p_light.nff",  "light.nff",
                                         "pathicon.nff", "nodeicon.nff", "axis.nff", "polycg.nff",
                                         "view.nff", "plane.nff", "sphtool1.nff", "halfcyl.nff"};
        for (int i = 0; i < ICON_COUNT; ++i) icon_table_set(i, files[i], i == 0 ? 0 : 1, 0.1f);
        {
            StdoutCapture quiet;
            icons_load(true);
        }
        ASSERT_NE(icon_object(ICON_LIGHT_POINT), nullptr);
        // A viewpoint standing off the origin, looking down and to the side.
        vp = ZIZuniverse_getviewpoint();
        ZIZviewpoint_setposition(vp, at);
        float d[3] = {0.6f, 0.0f, 0.8f};
        ZIZviewpoint_setdirection(vp, d);
        ZIZviewpoint_getdirection(vp, look);
    }
    light_entity* generate(const char* name, s32 type, float intensity = 0.5f) {
        return light_generate(name, type, intensity, vp);
    }
    /* Seven point lights the Light entities know nothing of. */
    void fill_slots() {
        const float p[3] = {0, 0, 0};
        while (lights_on() < 7) ASSERT_NE(ZIZlight_newpoint(p, 0.5f), nullptr);
    }
    entity_rec* env = nullptr;
    ZIZviewpoint* vp = nullptr;
    const float at[3] = {5.0f, -3.0f, -20.0f};
    float look[3] = {0, 0, 1};
};

// Each type: the light and its icon stand at the viewpoint, the light shines
// and the icon's y axis points the way the viewpoint looks; the icon is the
// model of its type and the light is new work.
TEST_F(Lights, GenerateForEachTypeAtTheViewpoint) {
    struct Case {
        s32 type;
        const char* name;
        int icon_row;
    };
    for (const Case& c : {Case{LIGHT_DIRECTED, "sun1", ICON_LIGHT_DIRECTED},
                          Case{LIGHT_POINT, "lamp1", ICON_LIGHT_POINT},
                          Case{LIGHT_SPOT, "spot1", ICON_LIGHT_SPOT}}) {
        SCOPED_TRACE(c.name);
        light_entity* l = generate(c.name, c.type, 0.75f);
        ASSERT_NE(l, nullptr);
        entity_rec* e = &l->head;
        EXPECT_EQ(e->kind, (u32)KIND_LIGHT);
        EXPECT_EQ(entity_find_by_name(c.name, KIND_LIGHT), e);
        EXPECT_EQ(ZIZlight_gettype(l->light), c.type);
        EXPECT_EQ(l->type, c.type);
        EXPECT_FLOAT_EQ(ZIZlight_getintensity(l->light), 0.75f);
        EXPECT_TRUE(e->modified);
        float p[3], d[3], icon_p[3], icon_y[3];
        ZIZlight_getposition(l->light, p);
        ZIZlight_getdirection(l->light, d);
        ZIZobject_getposition(e->node, icon_p);
        ZIZobject_getaxis(e->node, 1, icon_y);
        expect_near3(icon_p, at, "icon position");
        expect_near3(p, at, "light position");
        expect_near3(d, look, "light direction");
        expect_near3(icon_y, look, "icon y axis");
        EXPECT_TRUE(ZIZobject_isinuniverse(e->node));
        EXPECT_EQ(ZIZobject_numpolys(e->node), ZIZobject_numpolys(icon_object(c.icon_row)));
        if (c.type == LIGHT_SPOT) {
            EXPECT_FLOAT_EQ(ZIZlight_getangle(l->light), LIGHT_SPOT_ANGLE);
            EXPECT_FLOAT_EQ(ZIZlight_getexponent(l->light), 0.0f);
        }
    }
    EXPECT_EQ(lights_on(), 3);
    EXPECT_NE(ZIZobject_numpolys(icon_object(ICON_LIGHT_POINT)),
              ZIZobject_numpolys(icon_object(ICON_LIGHT_DIRECTED)))
        << "the two icon models can be told apart";
}

// With seven lights on the engine refuses an eighth: the error names the
// type asked for and nothing is left behind.
TEST_F(Lights, EighthLightIsRefusedWithTheErrorOfItsType) {
    fill_slots();
    const int objects = count_of(MASK_ALL);
    struct Case {
        s32 type;
        const char* error;
    };
    for (const Case& c : {Case{LIGHT_DIRECTED, "unable to create directional light\n"},
                          Case{LIGHT_POINT, "unable to create point light\n"},
                          Case{LIGHT_SPOT, "unable to create spot light\n"}}) {
        xvt_responder_clear();
        EXPECT_EQ(generate("extra", c.type), nullptr);
        EXPECT_EQ(dialogs_of(XVT_RESP_ERROR).size(), 2u);
        EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, c.error)) << c.error;
    }
    EXPECT_EQ(count_of(MASK_ALL), objects);
    EXPECT_EQ(lights_on(), 7);
}

// An icon that cannot be made leaves no light shining that no entity holds.
TEST_F(Lights, LightWithoutIconIsTakenBackFromTheEngine) {
    icons_free();
    EXPECT_EQ(generate("lost", LIGHT_POINT), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to create icon\n"));
    EXPECT_EQ(lights_on(), 0);
    EXPECT_EQ(lights_off(), 0);
    EXPECT_EQ(count_of(KIND_LIGHT), 0);
}

// The icon carries the light: moving and turning it, by step or by
// orientation, moves and turns the light; the colour reaches the light and
// the icon.
TEST_F(Lights, IconCarriesTheLightAndTheColour) {
    light_entity* l = generate("spot1", LIGHT_SPOT);
    ASSERT_NE(l, nullptr);
    entity_rec* e = &l->head;
    const float step[3] = {1.0f, 2.0f, -4.0f};
    e->ops->op_translate(e, step, 1);
    float p[3], icon_p[3];
    ZIZlight_getposition(l->light, p);
    ZIZobject_getposition(e->node, icon_p);
    const float moved[3] = {at[0] + 1, at[1] + 2, at[2] - 4};
    expect_near3(p, moved, "light after translate");
    expect_near3(icon_p, moved, "icon after translate");

    e->ops->op_rotate(e, 0, 0.7f, 1);
    float d[3], y[3];
    ZIZlight_getdirection(l->light, d);
    ZIZobject_getaxis(e->node, 1, y);
    expect_near3(d, y, "direction after rotate");
    EXPECT_GT(std::fabs(d[0] - look[0]) + std::fabs(d[1] - look[1]) + std::fabs(d[2] - look[2]), 0.1f);

    const float quarter[4] = {0.0f, 0.0f, 0.7071068f, 0.7071068f};  // y turned onto -x
    e->ops->op_set_orientation(e, quarter);
    ZIZlight_getdirection(l->light, d);
    ZIZobject_getaxis(e->node, 1, y);
    expect_near3(d, y, "direction after set orientation");

    e->modified = 0;
    e->ops->op_set_colour(e, 200, 100, 50);
    int r = 0, g = 0, b = 0;
    e->ops->op_get_colour(e, &r, &g, &b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 50);
    entity_get_colour(e, &r, &g, &b);
    EXPECT_EQ(r, 200) << "the icon shows the light's colour";
    EXPECT_TRUE(e->modified);
}

// A spot light copied keeps its type and every value; on the clipboard it
// neither shines nor holds a slot; pasting makes it a spot light again.
TEST_F(Lights, CopyAndPasteOfASpotLight) {
    light_entity* l = generate("spot1", LIGHT_SPOT, 0.6f);
    ASSERT_NE(l, nullptr);
    ZIZlight_setexponent(l->light, 12.0f);
    ZIZlight_setangle(l->light, 0.5f);
    ZIZlight_setattenuation(l->light, 2.0f, 0.25f, 0.125f);
    l->head.ops->op_set_colour(&l->head, 255, 128, 0);
    l->head.ops->op_copy(&l->head);
    EXPECT_EQ(lights_on(), 1);
    EXPECT_EQ(lights_off(), 0) << "the copy holds no engine light";
    entity_rec* copy = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->base_kind, (u32)KIND_LIGHT);
    EXPECT_EQ(((light_entity*)copy)->type, LIGHT_SPOT);
    EXPECT_EQ(copy->ops->op_set_colour, nullptr);
    EXPECT_EQ(copy->ops->op_scale, nullptr);
    EXPECT_EQ(copy->ops->op_save, nullptr);
    EXPECT_FALSE(ZIZobject_isinuniverse(copy->node));

    // The original moves on; the paste stands where it was copied.
    const float away[3] = {0, 50, 0};
    l->head.ops->op_translate(&l->head, away, 1);
    xvt_responder_push_text("spot2");
    edit_paste_confirm();
    entity_rec* pasted = entity_find_by_name("spot2", KIND_LIGHT);
    ASSERT_NE(pasted, nullptr);
    ZIZlight* s = light_of(pasted);
    EXPECT_EQ(lights_on(), 2);
    EXPECT_EQ(ZIZlight_gettype(s), LIGHT_SPOT);
    float p[3], d[3], ld[3];
    ZIZlight_getposition(s, p);
    ZIZlight_getdirection(s, d);
    ZIZlight_getdirection(l->light, ld);
    expect_near3(p, at, "pasted position");
    expect_near3(d, ld, "pasted direction");
    EXPECT_FLOAT_EQ(ZIZlight_getintensity(s), 0.6f);
    EXPECT_FLOAT_EQ(ZIZlight_getexponent(s), 12.0f);
    EXPECT_FLOAT_EQ(ZIZlight_getangle(s), 0.5f);
    float c, li, q;
    ZIZlight_getattenuation(s, &c, &li, &q);
    EXPECT_FLOAT_EQ(c, 2.0f);
    EXPECT_FLOAT_EQ(li, 0.25f);
    EXPECT_FLOAT_EQ(q, 0.125f);
    u8 r, g, b;
    ZIZlight_getrgb(s, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 128, 0}));
    EXPECT_TRUE(ZIZobject_isinuniverse(pasted->node));
    EXPECT_TRUE(pasted->modified);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1) << "a fresh copy stays for the next paste";
    EXPECT_TRUE(dialog_shown(XVT_RESP_PROMPT, "Please enter a unique name for light\n\n"));
}

// With seven lights on a paste is refused with the error of the copy's type
// and the clipboard holds what it held.
TEST_F(Lights, PasteWhileSevenShineIsRefused) {
    light_entity* l = generate("spot1", LIGHT_SPOT);
    ASSERT_NE(l, nullptr);
    light_copy(&l->head);
    fill_slots();
    xvt_responder_clear();
    xvt_responder_push_text("spot2");
    edit_paste_confirm();
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to create spot light\n"));
    EXPECT_EQ(count_of(KIND_LIGHT), 1);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
    EXPECT_EQ(lights_on(), 7);
}

// A cancelled paste pastes nothing and leaves one copy on the clipboard, so
// the next Paste makes one light.
TEST_F(Lights, CancelledPasteLeavesTheClipboardAsItWas) {
    light_entity* l = generate("spot1", LIGHT_SPOT);
    ASSERT_NE(l, nullptr);
    light_copy(&l->head);
    xvt_responder_push_cancel();
    edit_paste_confirm();
    EXPECT_EQ(count_of(KIND_LIGHT), 1);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
    EXPECT_EQ(lights_on(), 1);
    xvt_responder_push_text("spot2");
    edit_paste_confirm();
    EXPECT_EQ(count_of(KIND_LIGHT), 2);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
}

// Cut leaves only the clipboard copy: the light and its icon are deleted,
// not switched off and set aside.
TEST_F(Lights, CutDeletesTheLightAndItsIcon) {
    light_entity* l = generate("lamp1", LIGHT_POINT);
    ASSERT_NE(l, nullptr);
    ZIZobject* icon = l->head.node;
    selection_add(&l->head);
    env->modified = 0;
    l->head.ops->op_cut(&l->head);
    ZIZuniverse_ready();
    EXPECT_EQ(count_of(KIND_LIGHT), 0);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
    EXPECT_EQ(lights_on(), 0);
    EXPECT_EQ(lights_off(), 0);
    EXPECT_FALSE(in_removed_list(icon)) << "the cut icon was left out of the scene";
    EXPECT_TRUE(env->modified) << "the project lost a light";
    EXPECT_EQ(selection_count(MASK_ALL), 0);

    // The pasted copy is a point light again.
    xvt_responder_push_text("lamp2");
    edit_paste_confirm();
    EXPECT_EQ(ZIZlight_gettype(light_find_by_name("lamp2")), LIGHT_POINT);
}

// Deleting takes the light and its icon; deleting them all takes every
// light and leaves the clipboard alone.
TEST_F(Lights, DeleteTakesLightAndIcon) {
    light_entity* a = generate("a1", LIGHT_DIRECTED);
    generate("b1", LIGHT_SPOT);
    ASSERT_NE(a, nullptr);
    light_copy(&a->head);
    ZIZobject* icon = a->head.node;
    EXPECT_TRUE(light_delete_by_name("a1"));
    EXPECT_FALSE(ZIZobject_isinuniverse(icon));
    ZIZuniverse_ready();
    EXPECT_EQ(lights_on(), 1);
    EXPECT_EQ(light_find_by_name("a1"), nullptr);
    light_delete_all();
    EXPECT_EQ(lights_on(), 0);
    EXPECT_EQ(count_of(KIND_LIGHT), 0);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
}

}  // namespace
