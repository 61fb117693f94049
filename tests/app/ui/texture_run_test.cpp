// The sample world's pictures on its objects: kelgui started on the sample
// world, the Texture window opened from the menu, a bundled picture chosen
// with Browse and applied to a selected object; the 3D window then shows the
// picture's colours where it showed the object's own.
#include "../framegrab.h"
#include "../runapp.h"

#include "ui/kelwtex.h"
#include "ui/menus.h"

#include "win32/wingdi.h"

#include <array>
#include <cstdlib>

namespace {

/* The colours of the bundled brick picture (resources/gen/textures.py). */
const std::array<std::array<int, 3>, 3> BRICK_COLOURS = {{{0xa0, 0x30, 0x20}, {0x80, 0x24, 0x18}, {0xd8, 0xd0, 0xc0}}};

/* What the tower shows in the last frame: its pixels, and how many of them
 * are near each colour of the brick picture. */
struct TowerShot {
    int pixels = 0;
    std::array<int, 3> near{0, 0, 0};
};

TowerShot look_at(ZIZobject* tower) {
    TowerShot shot;
    const frame_pixels& f = last_frame();
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ZIZwindow_getposition(ZIZuniverse_getwindows(), &wx, &wy, &ww, &wh);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const float at[2] = {(float)(wx + x) + 0.5f, (float)(wy + y) + 0.5f};
            ZIZpoly* p = ZIZuniverse_pickpoly(at);
            if (p == nullptr || ZIZpoly_getobject(p) != tower) continue;
            ++shot.pixels;
            const unsigned char* c = &f.rgb[((std::size_t)(f.height - 1 - y) * f.width + x) * 3];
            for (std::size_t k = 0; k < BRICK_COLOURS.size(); ++k)
                if (std::abs(c[0] - BRICK_COLOURS[k][0]) <= 24 && std::abs(c[1] - BRICK_COLOURS[k][1]) <= 24 &&
                    std::abs(c[2] - BRICK_COLOURS[k][2]) <= 24)
                    ++shot.near[k];
        }
    return shot;
}

TEST_F(Run, BundledPictureShowsOnTheSampleWorld) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    TowerShot before, after;
    std::string field, texture_entity;
    on_loop = [&](int pass) {
        ZIZobject* tower = object_find_by_name("tower1");
        if (tower == nullptr) return quit_set_requested(1);
        if (pass == 3) {
            before = look_at(tower);
            selection_add(entity_find_by_name("tower1", KIND_OBJECT));
            menu_command(M_TOOLS_TEXTURE);
            xvt_win win = tool_window_open_window(TW_TEXTURE);
            if (win == nullptr) return quit_set_requested(1);
            xvt_responder_push_file(world.c_str(), "brick.tga");
            click_control(texture_eh, win, TEX_BROWSE);
            // Unlit, the picture shows in its own colours.
            xvt_win sub = tool_window_open_window(TW_TEXTURE_APPLY);
            click_control(texture_sub_eh, sub, TSUB_SHADED);
            click_control(texture_sub_eh, sub, TSUB_APPLY);
            field = text_of(win, TEX_FILE);
            entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE);
            texture_entity = t != nullptr ? t->name : "";
            selection_clear();  // no marker over the picture
        } else if (pass == 6) {
            after = look_at(tower);
            quit_set_requested(1);
        }
    };
    last_frame().rgb.clear();
    w32_preswap_hook = read_first_window;
    run({"kelgui", "sample.kel"});
    w32_preswap_hook = nullptr;

    EXPECT_EQ(field, world + "/brick.tga");
    EXPECT_EQ(texture_entity, "tower1_texture");
    ASSERT_GT(before.pixels, 100) << "the tower is in view";
    EXPECT_EQ(before.near[0] + before.near[1], 0) << "stone, not brick, before";
    ASSERT_GT(after.pixels, 100);
    // Most of the tower shows the picture's colours, both kinds of brick
    // among them, so it is the picture and not one colour of it.
    const int bricks = after.near[0] + after.near[1], mortar = after.near[2];
    EXPECT_GT(bricks + mortar, after.pixels * 2 / 3)
        << "bricks " << after.near[0] << " and " << after.near[1] << ", mortar " << mortar << " of "
        << after.pixels;
    EXPECT_GT(after.near[0], after.pixels / 10);
    EXPECT_GT(after.near[1], after.pixels / 10);
    for (int i = 0; i < xvt_responder_record_count(); ++i) {
        const xvt_resp_record* r = xvt_responder_record(i);
        if (r->kind == XVT_RESP_ERROR || r->kind == XVT_RESP_WARNING) ADD_FAILURE() << "unexpected: " << r->text;
    }
}

}  // namespace
