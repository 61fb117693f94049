// The transform tools on Texture and Uvmap entities: through their slots
// the Translate, Orientation and Scale windows shift, turn and scale the
// image on every polygon of the Object (which itself stays), and move or
// turn a uv map's gizmo, projecting again.
#include "../brickimages.h"
#include "../apptest.h"

#include "mesh/uv.h"
#include "model/texture.h"
#include "model/uvmap.h"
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
    ZIZobject* g = ZIZobject_copy(icon_object(ICON_UV_PLANE));
    ZIZobject_add(g);
    ZIZobject_attach(object->node, g);
    entity_rec* u = uvmap_new(object, g, UVMAP_PLANE, "box1_uvmapp1");
    const float size[3] = {4, 4, 1};
    entity_set_extents(u, size);
    uvmap_set_texture(u, texture);
    uvmap_project(u);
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
