// Icon models: loading at start-up, sizing to the world, safe uniform
// scaling, loading at a scale and stretching to extents.
#include "apptest.h"

#include <cmath>
#include <limits>

namespace {

using Icons = UniverseTest;

// Fills the whole icon table, pairing files[i] with scales[i] by index, so a change to one list
// needs the same place changed in the other; row 4, for example, is pathicon.nff at 0.05. It must
// run before icons_load, which reads the rows.
void set_rows() {
    const char* files[ICON_COUNT] = {"",          "light.nff", "p_light.nff", "light.nff",
                                     "pathicon.nff", "nodeicon.nff", "axis.nff", "polycg.nff",
                                     "view.nff",  "plane.nff", "sphtool1.nff", "halfcyl.nff"};
    const float scales[ICON_COUNT] = {1.0f, 0.1f, 0.1f, 0.1f, 0.05f, 0.05f,
                                      1.0f, 0.5f, 1.0f, 1.0f, 1.0f,  1.0f};
    for (int i = 0; i < ICON_COUNT; ++i) icon_table_set(i, files[i], i == 0 ? 0 : 1, scales[i]);
}

TEST_F(Icons, EveryIconLoadsOutOfTheSceneAndTheManipulatorStaysInvisible) {
    set_rows();
    icons_load(true);
    EXPECT_EQ(xvt_responder_record_count(), 0) << (xvt_responder_record_count() > 0
                                                       ? xvt_responder_record(0)->text
                                                       : "");
    for (int i = 0; i < ICON_COUNT; ++i) {
        ASSERT_NE(icon_object(i), nullptr) << i;
        EXPECT_GT(ZIZobject_getradius(icon_object(i)), 0.0f) << i;
    }
    EXPECT_TRUE(ZIZobject_isinuniverse(icon_object(0)));
    EXPECT_FALSE(ZIZobject_getvisible(icon_object(0)));
    for (int i = 1; i < ICON_COUNT; ++i) EXPECT_FALSE(ZIZobject_isinuniverse(icon_object(i))) << i;
}

TEST_F(Icons, MissingModelWarnsAndLeavesItsRowEmpty) {
    set_rows();
    // Overrides row 4 after set_rows has filled it; in the other order set_rows would put
    // pathicon.nff back.
    icon_table_set(4, "nosuch.nff", 1, 0.05f);
    StdoutCapture quiet;
    icons_load(true);
    EXPECT_EQ(icon_object(4), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             std::string("failed to load icon object '") + workspace_project()->icons_dir +
                                 "/nosuch.nff'\n"));
}

/* An object of the given radius: a flat square from the engine. */
ZIZobject* square(float half) {
    // One cell reaching half to each side of the centre, so the radius is the half diagonal, half
    // times the square root of 2: callers pass 0.5 / sqrt(2) to get a radius of 0.5.
    return ZIZterrain_newflat(0.0f, 1, 1, -half, -half, 2 * half, 2 * half, 0xFFF, 0xFFF, 1);
}

TEST_F(Icons, IconSizingTable) {
    struct Case {
        float world_half; // 0: an empty world
        float factor;
        float radius;     // wanted icon radius
    };
    for (const Case& c : std::vector<Case>{{0.0f, 1.0f, 0.06f}, {0.0f, 0.5f, 0.03f}}) {
        ZIZobject* icon = square(0.5f / std::sqrt(2.0f));
        ZIZobject_remove(icon);
        float s = icon_rescale(icon, 1.0f, c.factor);
        EXPECT_NEAR(ZIZobject_getradius(icon), c.radius, 1e-3);
        EXPECT_GT(s, 0.0f);
        ZIZobject_delete(icon);
    }
    // In a world of radius 100, an icon of radius 0.5 grows to 2.0.
    ZIZobject* world = square(100.0f / std::sqrt(2.0f));
    ZIZuniverse_ready();
    float R = ZIZuniverse_getradius();
    // 0.02 * 3 is 0.06, the radius given in an empty world; with R above 3 the checks below can
    // tell the two rules apart.
    ASSERT_GT(R, 3.0f);
    ZIZobject* icon = square(0.5f / std::sqrt(2.0f));
    ZIZobject_remove(icon);
    icon_rescale(icon, 1.0f, 1.0f);
    EXPECT_NEAR(ZIZobject_getradius(icon), 0.02f * R, 0.02f * R * 1e-3);
    // Sizing again first undoes the previous size.
    float again = icon_rescale(icon, 0.02f * R / 0.5f, 1.0f);
    // The second call was told the icon stood at 0.02 * R / 0.5, about 4 for a world of radius
    // 100: undoing it brings 2.0 back to 0.5, and sizing then gives 2.0 again instead of 8.0.
    EXPECT_NEAR(ZIZobject_getradius(icon), 0.02f * R, 0.02f * R * 1e-3);
    EXPECT_GT(again, 0.0f);
    ZIZobject_delete(icon);
    ZIZobject_delete(world);
}

TEST_F(Icons, SafeScalingSteps) {
    app_set_verbose(1);
    ZIZobject* o = square(1.0f);
    float r0 = ZIZobject_getradius(o);
    {
        StdoutCapture out;
        EXPECT_TRUE(object_scale_safe(o, 2.5e4f));
        // Two lines stand for two steps; the radius check below holds their combined factor to
        // 25000, within 0.1 percent.
        EXPECT_EQ(out.take(), "info: scaling up\ninfo: scaling up\n");
    }
    EXPECT_NEAR(ZIZobject_getradius(o) / r0, 2.5e4f, 2.5e4f * 1e-3);
    ZIZobject_delete(o);

    ZIZobject* big = square(100.0f / std::sqrt(2.0f));
    {
        StdoutCapture out;
        // False here does not mean untouched: the object has gone from 100 to 100 * 0.0001 = 0.01,
        // and the call reports that this is too small.
        EXPECT_FALSE(object_scale_safe(big, 0.0001f));
        EXPECT_EQ(out.take(), "info: scaling down\ninfo: scaling down\n");
    }
    EXPECT_NEAR(ZIZobject_getradius(big), 0.01f, 1e-4);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "object scaled too small\n"));
    // Too small already: even enlarging is refused.
    xvt_responder_clear();
    EXPECT_FALSE(object_scale_safe(big, 50.0f));
    EXPECT_NEAR(ZIZobject_getradius(big), 0.01f, 1e-4);
    ZIZobject_delete(big);
    app_set_verbose(0);
}

TEST_F(Icons, SafeScalingRefusesFactorsThatAreNotPositiveNumbers) {
    ZIZobject* o = square(1.0f);
    float r0 = ZIZobject_getradius(o);
    // NaN needs its own case, since every ordered comparison with it is false and a plain test for
    // f <= 0 lets it through.
    for (float f : {0.0f, -2.0f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(object_scale_safe(o, f)) << f;
    EXPECT_FLOAT_EQ(ZIZobject_getradius(o), r0);
    ZIZobject_delete(o);
}

TEST_F(Icons, LoadingAtAScale) {
    std::string base = std::string(KEL_SOURCE_DIR) + "/resources/icons/nodeicon";
    {
        StdoutCapture quiet;
        ZIZobject* o = object_load_scaled(base.c_str(), 2.0f, 0, 0);  // ".nff" tried second
        ASSERT_NE(o, nullptr);
        // The half diagonal of such a cube is sqrt(3), about 1.732, so a scale of 2 gives about
        // 3.464.
        EXPECT_NEAR(ZIZobject_getradius(o), 2.0f * std::sqrt(3.0f), 1e-3);  // a cube two units across
    }
    StdoutCapture out;
    EXPECT_EQ(object_load_scaled((base + ".dxf").c_str(), 1.0f, 0, 0), nullptr);
    EXPECT_EQ(out.take(), "Message: unable to load object " + base + ".dxf \n");
    EXPECT_EQ(object_load_scaled(base.c_str(), 0.0f, 0, 0), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "you can't have a scale of 0.0\n"));
}

TEST_F(Icons, StretchingToExtentsCountsAZeroExtentAsOne) {
    entity_rec* e = make(KIND_OBJECT, "flat");
    e->node = ZIZterrain_newflat(0.0f, 1, 1, -1.0f, -2.0f, 2.0f, 4.0f, 0xFFF, 0xFFF, 1);
    // Static, so the table still exists while e points at it after the body returns; members left
    // out of the initialiser are null.
    static const entity_ops SCALED = {.op_scale = entity_scale};
    e->ops = &SCALED;
    float ext[3];
    ZIZobject_getextents(e->node, ext);
    ASSERT_NEAR(ext[1], 0.0f, 1e-5);
    const float wanted[3] = {4.0f, 3.0f, 8.0f};
    // Each axis is scaled by wanted over present extent. For y that would be 3 / 0; counting the 0
    // as 1 makes the factor 3 / 1 = 3.
    entity_set_extents(e, wanted);
    ZIZobject_getextents(e->node, ext);
    EXPECT_NEAR(ext[0], 4.0f, 1e-4);
    EXPECT_NEAR(ext[2], 8.0f, 1e-4);
    EXPECT_NEAR(ext[1], 0.0f, 1e-4);  // nothing to stretch: factor 3 of nothing
}

TEST_F(Icons, MarkerRebuildReplacesTheSelectedEntitysMarker) {
    // Null stands both for an entity that is not selected and for a selected one without a marker.
    auto selection_marker_get = [](entity_rec* x) -> ZIZobject* {
        selection_entity* s = selection_find_by_entity(x);
        return s != nullptr ? s->head.node : nullptr;
    };
    entity_rec* e = make(KIND_OBJECT, "o");
    e->node = square(1.0f);
    selection_marker_rebuild(e);  // not selected: nothing
    EXPECT_EQ(selection_marker_get(e), nullptr);
    selection_add(e);
    selection_marker_rebuild(e);
    ZIZobject* first = selection_marker_get(e);
    ASSERT_NE(first, nullptr);
    selection_marker_rebuild(e);
    ZIZobject* second = selection_marker_get(e);
    EXPECT_NE(second, first);
    // A successful detach shows that the new marker was attached to the entity's own node.
    EXPECT_TRUE(ZIZobject_detach(e->node, second));
}

}  // namespace
