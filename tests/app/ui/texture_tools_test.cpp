// The transform tools on Texture and Uvmap entities: through their slots
// the Translate, Orientation and Scale windows shift, turn and scale the
// image on every polygon of the Object (which itself stays), and move or
// turn a uv map's gizmo, projecting again.
#include "../brickimages.h"
#include "../apptest.h"

#include "mesh/uv.h"
#include "model/texture.h"
#include "model/uvmap.h"
#include "ui/frame.h"
#include "ui/kelscale.h"
#include "ui/kelxlate.h"

#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

class TextureTools : public EnvironmentTest {
  protected:
    void SetUp() override {
        dir_ = images_.make("kel_textools_");
        EnvironmentTest::SetUp();
        ZIZobject* node = ZIZobject_newblock(2, 2, 2, 0, 0);
        object = &object_new(node, "", "box1", nullptr, 0, 0, 0)->head;
        for (ZIZpoly* p = ZIZobject_getpolys(node); p != nullptr; p = ZIZpoly_next(p))
            ASSERT_TRUE(ZIZpoly_settexture(p, "brick.tga", 0, 0));
        texture = texture_new(object, "box1_texture", "brick.tga");
        xvt_responder_clear();
    }
    void TearDown() override {
        for (tw_id id : {TW_TRANSLATE, TW_ORIENTATE, TW_SCALE})
            if (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        EnvironmentTest::TearDown();
        images_.restore();
    }
    xvt_win open(tw_id id, xvt_handler eh) {
        handler = eh;
        win = open_tool_window(id, eh);
        return win;
    }
    /* The thumb of a bar put at pos, as the toolkit reports it. */
    void thumb(long bar, int pos) {
        scroll_control(handler, win, bar, XVT_SC_THUMB, pos);
    }
    /* The texture record of every polygon of the Object. */
    std::vector<ZIZtextureinfo> infos() {
        std::vector<ZIZtextureinfo> out;
        for (ZIZpoly* p = ZIZobject_getpolys(object->node); p != nullptr; p = ZIZpoly_next(p)) {
            ZIZtextureinfo info{};
            EXPECT_TRUE(ZIZpoly_gettextureinfo(p, &info));
            out.push_back(info);
        }
        return out;
    }
    std::array<float, 7> pose() {
        std::array<float, 7> out{};
        ZIZobject_getposition(object->node, out.data());
        ZIZobject_getorientation(object->node, out.data() + 3);
        return out;
    }
    /* A 4 x 4 planar uv map on the Object, its texture projected. */
    entity_rec* planar_uvmap() {
        ZIZobject* g = ZIZobject_copy(icon_object(ICON_UV_PLANE));
        ZIZobject_add(g);
        ZIZobject_attach(object->node, g);
        entity_rec* u = uvmap_new(object, g, UVMAP_PLANE, "box1_uvmapp1");
        const float size[3] = {4, 4, 1};
        entity_set_extents(u, size);
        uvmap_set_texture(u, texture);
        uvmap_project(u);
        return u;
    }
    BrickImages images_;
    fs::path dir_;
    entity_rec* object = nullptr;
    entity_rec* texture = nullptr;
    xvt_win win = nullptr;
    xvt_handler handler = nullptr;
};

} // namespace

TEST_F(TextureTools, TheToolsShiftTurnAndScaleTheImageAndLeaveTheObject) {
    selection_add(texture);
    const std::array<float, 7> at = pose();
    float extents[3];
    ZIZobject_getextents(object->node, extents);

    open(TW_TRANSLATE, translate_eh);
    thumb(XLATE_BAR_X, -5); // five steps of 1 from the middle
    for (const ZIZtextureinfo& i : infos())
        EXPECT_FLOAT_EQ(i.shift[0], 5.0f);

    open(TW_ORIENTATE, orientate_eh);
    thumb(ORIENT_BAR_Y, -5); // about y: not in the image's plane
    for (const ZIZtextureinfo& i : infos())
        EXPECT_FLOAT_EQ(i.rotation, 0.0f);
    thumb(ORIENT_BAR_X, -5);
    for (const ZIZtextureinfo& i : infos())
        EXPECT_NE(i.rotation, 0.0f);

    open(TW_SCALE, scale_eh);
    scale_dialog_update();
    thumb(SCALE_BAR_X, 0); // the top: twice as large
    for (const ZIZtextureinfo& i : infos())
        EXPECT_FLOAT_EQ(i.scale, 0.5f);

    EXPECT_EQ(pose(), at) << "the Object itself stays";
    float now[3];
    ZIZobject_getextents(object->node, now);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(now[i], extents[i]);
}

TEST_F(TextureTools, TranslatingAUvMapMovesItsGizmoAndProjectsAgain) {
    entity_rec* u = planar_uvmap();
    ZIZobject* g = u->node;
    std::vector<float> before(4), after(4), v(4);
    ZIZpoly_getuv(ZIZobject_getpolys(object->node), before.data(), v.data());
    float from[3], to[3];
    ZIZobject_getposition(g, from);
    const std::array<float, 7> at = pose();

    selection_add(u);
    open(TW_TRANSLATE, translate_eh);
    thumb(XLATE_BAR_X, -1);
    ZIZobject_getposition(g, to);
    EXPECT_NEAR(to[0] - from[0], 1.0f, 1e-4);
    ZIZpoly_getuv(ZIZobject_getpolys(object->node), after.data(), v.data());
    EXPECT_NE(after, before) << "projected again through the moved gizmo";
    EXPECT_EQ(pose(), at);
}

namespace {

/* A device that pushes what it is given once, on the next pass, as a hand
 * on the mouse or a 3D device moves the manipulator. */
struct Push {
    float t[3];
    float q[4];
    bool pending;
};
Push g_push = {{0, 0, 0}, {0, 0, 0, 1}, false};

int push_open(ZIZsensor*) { return 1; }
void push_close(ZIZsensor*) {}

/* The projections made, through the installed hook. */
int g_projections = 0;
void counting_projector(entity_rec* uvmap) {
    ++g_projections;
    uv_project(uvmap);
}
void push_update(ZIZsensor* s) {
    static const float still_t[3] = {0, 0, 0}, still_q[4] = {0, 0, 0, 1};
    ZIZsensor_setrecord(s, g_push.pending ? g_push.t : still_t, g_push.pending ? g_push.q : still_q);
    g_push.pending = false;
}

/* Passes of the main loop: the engine's frame, in which the manipulator
 * carries the selection, then the application's per-frame work. */
void run_frames(int n) {
    for (int i = 0; i < n; ++i) {
        ZIZuniverse_go1();
        frame_update();
    }
}

} // namespace

// A uv map dragged with the mouse is moved through the same slots the
// Translate and Orientation windows use, and its texture is projected
// again to the same co-ordinates; frames in which the gizmo stays project
// nothing more.
TEST_F(TextureTools, DraggingAUvMapProjectsAsTheWindowsDo) {
    entity_rec* u = planar_uvmap();
    ZIZobject* g = u->node;
    auto uvs = [&] {
        std::vector<float> out;
        for (ZIZpoly* p = ZIZobject_getpolys(object->node); p != nullptr; p = ZIZpoly_next(p)) {
            std::vector<float> pu((std::size_t)ZIZpoly_numvertices(p)), pv(pu.size());
            ZIZpoly_getuv(p, pu.data(), pv.data());
            out.insert(out.end(), pu.begin(), pu.end());
            out.insert(out.end(), pv.begin(), pv.end());
        }
        return out;
    };
    auto gizmo_pose = [&] {
        std::array<float, 7> out{};
        ZIZobject_getposition(g, out.data());
        ZIZobject_getorientation(g, out.data() + 3);
        return out;
    };
    const std::vector<float> start = uvs();
    const std::array<float, 7> start_pose = gizmo_pose();

    // Through the windows: one step along x, a turn about z.
    selection_add(u);
    open(TW_TRANSLATE, translate_eh);
    thumb(XLATE_BAR_X, -1);
    open(TW_ORIENTATE, orientate_eh);
    thumb(ORIENT_BAR_Z, -10);
    const std::vector<float> by_window = uvs();
    const std::array<float, 7> window_pose = gizmo_pose();
    ASSERT_NE(by_window, start);

    // Back where it was, then the same move and turn by the manipulator.
    const float back_q[4] = {start_pose[3], start_pose[4], start_pose[5], start_pose[6]};
    uvmap_set_orientation(u, back_q);
    const float back[3] = {start_pose[0] - window_pose[0], start_pose[1] - window_pose[1],
                           start_pose[2] - window_pose[2]};
    uvmap_translate(u, back, 1);
    ASSERT_EQ(uvs(), start);

    ZIZsensor* hand = ZIZsensor_new(push_open, push_close, push_update, nullptr, 1, 0);
    ASSERT_NE(hand, nullptr);
    ZIZobject_addsensor(icon_object(ICON_MANIPULATOR), hand, 1);
    const s16 order[3] = {2, 3, 1};
    ASSERT_TRUE(ZIZuniverse_setorder(3, order));
    ZIZuniverse_setactions(manipulator_drive_selection);
    uvmap_projector_set(counting_projector);
    g_projections = 0;
    run_frames(3);
    EXPECT_EQ(uvs(), start) << "a manipulator that stays moves nothing";
    EXPECT_EQ(g_projections, 0) << "and projects nothing";

    // The turn the window made, relative to where the gizmo stood.
    float turn[4];
    ZIZquat_invmult(back_q, &window_pose[3], turn);
    for (int i = 0; i < 3; ++i) g_push.t[i] = window_pose[i] - start_pose[i];
    std::memcpy(g_push.q, turn, sizeof turn);
    g_push.pending = true;
    run_frames(2);
    EXPECT_GT(g_projections, 0);
    const std::array<float, 7> dragged = gizmo_pose();
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(dragged[i], window_pose[i], 1e-4) << i;
    const std::vector<float> by_hand = uvs();
    ASSERT_EQ(by_hand.size(), by_window.size());
    for (std::size_t i = 0; i < by_hand.size(); ++i) EXPECT_NEAR(by_hand[i], by_window[i], 1e-4) << i;

    uv_install();
    ZIZuniverse_setactions(nullptr);
    ZIZobject_removesensor(icon_object(ICON_MANIPULATOR), hand);
    ZIZsensor_delete(hand);
}
