// The sample world's pictures on its objects: kelgui started on the sample
// world, the Texture window opened from the menu, a bundled picture chosen
// with Browse and applied to a selected object; the 3D window then shows the
// picture's colours where it showed the object's own.
#include "../framegrab.h"
#include "../runapp.h"

#include "model/texture.h"
#include "model/uvmap.h"
#include "ui/kelwtex.h"
#include "ui/menus.h"

#include "win32/wingdi.h"

#include <array>
#include <cstdlib>
#include <map>
#include <set>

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

/* Selects tower1 (besides what is selected), opens the Texture window from
 * the menu and picks the brick picture of world_dir with Browse; the
 * window, or nullptr when it did not open. */
xvt_win texture_tower_with_brick(const std::string& world_dir) {
    selection_add(entity_find_by_name("tower1", KIND_OBJECT));
    menu_command(M_TOOLS_TEXTURE);
    xvt_win win = tool_window_open_window(TW_TEXTURE);
    if (win == nullptr) return nullptr;
    xvt_responder_push_file(world_dir.c_str(), "brick.tga");
    click_control(texture_eh, win, TEX_BROWSE);
    return win;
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
            xvt_win win = texture_tower_with_brick(world);
            if (win == nullptr) return quit_set_requested(1);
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

/* The image files on an Object's polygons, each named once, by its last
 * path component. */
std::set<std::string> pictures_on(const char* name) {
    std::set<std::string> out;
    entity_rec* o = entity_find_by_name(name, KIND_OBJECT);
    if (o == nullptr) return out;
    for (ZIZpoly* p = ZIZobject_getpolys(o->node); p != nullptr; p = ZIZpoly_next(p)) {
        ZIZtextureinfo info;
        if (ZIZpoly_gettextureinfo(p, &info) && info.image != nullptr)
            out.insert(fs::path(info.image).filename().string());
    }
    return out;
}

/* Texture entities by name: the file each records, by its last component. */
std::map<std::string, std::string> texture_entities() {
    std::map<std::string, std::string> out;
    for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
         t = entity_get_next(t, KIND_TEXTURE))
        out[t->name] = fs::path(texture_file(t)).filename().string();
    return out;
}

// A copy of the sample world: a Targa picture applied Faceted to one object,
// a BMP picture converted and applied Draped through a plane uv map made
// for another; Save As, then Open: the pictures, the Texture entities and
// the uv map are there again.
TEST_F(Run, TexturesAndUvMapsSurviveSaveAndOpen) {
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    const std::string world = (dir_ / "world").string();
    std::set<std::string> tower_saved, house_saved, tower_opened, house_opened;
    std::map<std::string, std::string> entities_saved, entities_opened;
    std::string map_object;
    int map_mapping = -1;
    on_loop = [&](int pass) {
        if (pass == 2) {
            workspace_set_pick_many(1);
            xvt_win win = texture_tower_with_brick(world);
            if (win == nullptr) return quit_set_requested(1);
            click_control(texture_sub_eh, tool_window_open_window(TW_TEXTURE_APPLY), TSUB_APPLY);

            selection_clear();
            selection_add(entity_find_by_name("house1", KIND_OBJECT));
            click_control(texture_eh, win, TEX_MODE);
            xvt_win map = tool_window_open_window(TW_TEXTURE_MAP);
            click_control(texture_map_eh, map, TMAP_GENERATE);
            selection_clear();
            selection_add(entity_find_by_name("house1_uvmapp1", KIND_UVMAP));
            xvt_responder_push_file(world.c_str(), "wood.bmp");
            click_control(texture_eh, win, TEX_BROWSE);
            xvt_responder_push_control(2);  // the notice's OK
            click_control(texture_map_eh, map, TMAP_APPLY);
            selection_clear();
            tower_saved = pictures_on("tower1");
            house_saved = pictures_on("house1");
            entities_saved = texture_entities();
            // Save As writes the two changed objects' models, then the project.
            xvt_responder_push_file(world.c_str(), "textured_a.nff");
            xvt_responder_push_file(world.c_str(), "textured_b.nff");
            xvt_responder_push_file(dir_.c_str(), "textured.kel");
            menu_command(M_FILE_SAVE_AS);
        } else if (pass == 4) {
            xvt_responder_push_file(dir_.c_str(), "textured.kel");
            menu_command(M_FILE_OPEN);
        } else if (pass == 6) {
            tower_opened = pictures_on("tower1");
            house_opened = pictures_on("house1");
            entities_opened = texture_entities();
            entity_rec* u = entity_find_by_name("house1_uvmapp1", KIND_UVMAP);
            if (u != nullptr && uvmap_object(u) != nullptr) {
                map_object = uvmap_object(u)->name;
                map_mapping = uvmap_mapping(u);
            }
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui", "sample.kel"});
    workspace_set_pick_many(0);
    const std::set<std::string> brick{"brick.tga"}, wood{"wood.tga"};
    EXPECT_EQ(tower_saved, brick);
    EXPECT_EQ(house_saved, wood);
    EXPECT_TRUE(fs::exists(dir_ / "world" / "wood.tga")) << "the converted picture";
    const std::map<std::string, std::string> entities{{"house1_texture", "wood.tga"},
                                                      {"tower1_texture", "brick.tga"}};
    EXPECT_EQ(entities_saved, entities);
    ASSERT_TRUE(fs::exists(dir_ / "textured.kel"));
    EXPECT_EQ(tower_opened, brick);
    EXPECT_EQ(house_opened, wood);
    EXPECT_EQ(entities_opened, entities);
    EXPECT_EQ(map_object, "house1");
    EXPECT_EQ(map_mapping, 0);
    for (const std::string& w : dialogs_of(XVT_RESP_WARNING)) ADD_FAILURE() << "warning: " << w;
    for (const std::string& w : dialogs_of(XVT_RESP_ERROR)) ADD_FAILURE() << "error: " << w;
}

}  // namespace
