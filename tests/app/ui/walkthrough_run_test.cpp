// The main road through the program in one run, on a copy of the bundled
// sample world: open it, make a cone, colour it and move it, add a light and
// a path with nodes, put a picture on an object, decimate another, save the
// project under a new name, open it again and find everything there, and
// export it. Every step goes through the menu and the windows' controls;
// the model is only read, to check each step.
#include "../runapp.h"

#include "model/light.h"
#include "model/path.h"
#include "model/select.h"
#include "ui/kelcolour.h"
#include "ui/kelgeom.h"
#include "ui/kellight.h"
#include "ui/kelpath.h"
#include "ui/kelwtex.h"
#include "ui/kelxlate.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include <array>
#include <set>

namespace {

using Vec = std::array<float, 3>;

entity_rec* object(const char* name) {
    return entity_find_by_name(name, KIND_OBJECT);
}

Vec position_of(const char* name) {
    Vec p{};
    if (entity_rec* e = object(name)) ZIZobject_getposition(e->node, p.data());
    return p;
}

/* The colours of an Object's polygons, each named once. */
std::set<std::array<int, 3>> colours_of(const char* name) {
    std::set<std::array<int, 3>> out;
    entity_rec* e = object(name);
    if (e == nullptr) return out;
    for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p)) {
        u8 r = 0, g = 0, b = 0;
        ZIZpoly_getrgb(p, &r, &g, &b);
        out.insert({r, g, b});
    }
    return out;
}

/* The image files on an Object's polygons, by last component; "" stands
 * for a polygon without one. */
std::set<std::string> pictures_on(const char* name) {
    std::set<std::string> out;
    entity_rec* e = object(name);
    if (e == nullptr) return out;
    for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p)) {
        ZIZtextureinfo info;
        out.insert(ZIZpoly_gettextureinfo(p, &info) && info.image != nullptr
                       ? fs::path(info.image).filename().string()
                       : "");
    }
    return out;
}

int polygons_of(const char* name) {
    entity_rec* e = object(name);
    return e != nullptr ? (int)ZIZobject_numpolys(e->node) : -1;
}

std::vector<Vec> nodes_of(const char* path) {
    std::vector<Vec> out;
    auto* p = (path_entity*)entity_find_by_name(path, KIND_PATH);
    if (p == nullptr) return out;
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n)) {
        Vec v{};
        ZIZpathnode_getposition(n, v.data());
        out.push_back(v);
    }
    return out;
}

/* Stands for a pick in the 3D window or the object manager: the one
 * selected entity, and the tool windows told. */
void pick(const char* name, u32 kind) {
    selection_clear();
    entity_rec* e = entity_find_by_name(name, kind);
    ASSERT_NE(e, nullptr) << name;
    selection_add(e);
    tool_windows_set_changed(1);
}

xvt_win open_window(tw_id tw) {
    return tool_window_open_window(tw);
}

void type(xvt_win win, long id, const char* text) {
    xvt_win_set_title(xvt_win_get_ctl(win, id), text);
}

/* One step of the road, one a pass: it runs at the first pass after the
 * step before at which `ready` holds (a window it works in is open). */
struct Step {
    const char* what;
    std::function<bool()> ready;
    std::function<void()> act;
};

std::function<bool()> window_open(tw_id tw) {
    return [tw] { return open_window(tw) != nullptr; };
}

TEST_F(Run, TheMainRoadFromSampleWorldToExport) {
    for (const auto& f : fs::directory_iterator(fs::path(KEL_SOURCE_DIR) / "resources/world"))
        fs::copy_file(f.path(), dir_ / "world" / f.path().filename());
    // The colour chart's picture, beside the program as it is installed.
    fs::create_directory_symlink(fs::path(KEL_SOURCE_DIR) / "resources/bitmaps", dir_ / "bitmaps");
    const std::string world = (dir_ / "world").string();

    // What each step leaves, checked again after the project is opened.
    std::set<std::array<int, 3>> cone_colours;
    Vec cone_at{};
    std::vector<Vec> trail;
    int ground_polygons = -1;

    const std::vector<Step> steps = {
        {"the sample world is open",
         {},
         [] {
             std::set<std::string> names;
             for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
                  e = entity_get_next(e, KIND_OBJECT))
                 names.insert(e->name);
             EXPECT_EQ(names, (std::set<std::string>{"ground1", "house1", "pyramid1", "tower1",
                                                     "tree1", "tree2", "tree3"}));
             EXPECT_EQ(main_title(), "Vantor Interface - Win - sample.kel");
             menu_command(M_NEW_CONE);
         }},
        {"a cone is made", window_open(TW_CREATE_CONE),
         [] {
             click_control(create_cone_eh, open_window(TW_CREATE_CONE), 12); // Generate
             ASSERT_NE(object("cone1"), nullptr);
             EXPECT_GT(polygons_of("cone1"), 4);
             EXPECT_NE(ZIZobject_isinuniverse(object("cone1")->node), 0);
             pick("cone1", KIND_OBJECT);
             menu_command(M_TOOLS_COLOUR);
         }},
        {"the cone is coloured", window_open(TW_COLOUR),
         [&cone_colours] {
             xvt_win win = open_window(TW_COLOUR);
             const std::array<std::pair<long, int>, 3> bars{
                 {{COLOUR_RED_BAR, 200}, {COLOUR_GREEN_BAR, 40}, {COLOUR_BLUE_BAR, 120}}};
             for (auto [bar, value] : bars)
                 scroll_control(colour_eh, win, bar, XVT_SC_THUMB, -value);
             click_control(colour_eh, win, COLOUR_SET);
             cone_colours = colours_of("cone1");
             ASSERT_EQ(cone_colours.size(), 1u) << "one colour on every polygon";
             const std::array<int, 3> c = *cone_colours.begin();
             EXPECT_NEAR(c[0], 200, 16);
             EXPECT_NEAR(c[1], 40, 16);
             EXPECT_NEAR(c[2], 120, 16);
             menu_command(M_TOOLS_TRANSLATE);
         }},
        {"the cone is moved", window_open(TW_TRANSLATE),
         [&cone_at] {
             xvt_win win = open_window(TW_TRANSLATE);
             const Vec from = position_of("cone1");
             click_control(translate_eh, win, XLATE_WORLD);
             // The x bar's thumb 8 down: 8 steps of 1 along the world's x.
             scroll_control(translate_eh, win, XLATE_BAR_X, XVT_SC_THUMB, -8);
             cone_at = position_of("cone1");
             EXPECT_NEAR(cone_at[0], from[0] + 8, 1e-3);
             EXPECT_NEAR(cone_at[1], from[1], 1e-3);
             EXPECT_NEAR(cone_at[2], from[2], 1e-3);
             menu_command(M_NEW_LIGHT);
         }},
        {"a light is added", window_open(TW_CREATE_LIGHT),
         [] {
             xvt_win win = open_window(TW_CREATE_LIGHT);
             int shining = 0;
             for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l))
                 ++shining;
             type(win, LIGHT_NAME, "torch");
             click_control(create_light_eh, win, LIGHT_BTN_POINT);
             click_control(create_light_eh, win, LIGHT_GENERATE);
             EXPECT_NE(entity_find_by_name("torch", KIND_LIGHT), nullptr);
             ZIZlight* torch = light_find_by_name("torch");
             ASSERT_NE(torch, nullptr);
             int now = 0;
             for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l))
                 ++now;
             EXPECT_EQ(now, shining + 1);
             menu_command(M_NEW_PATH);
         }},
        {"a path is made", window_open(TW_PATH),
         [] {
             xvt_win win = open_window(TW_PATH);
             type(win, PATH_NAME, "trail");
             click_control(path_eh, win, PATH_GENERATE);
             ASSERT_NE(entity_find_by_name("trail", KIND_PATH), nullptr);
             pick("trail", KIND_PATH);
             click_control(path_eh, win, PATH_MODE_RECORD);
         }},
        // Three nodes where the viewpoint stands, the viewpoint moved
        // between them with the Translate window.
        {"node 1", {}, [] { click_control(path_eh, open_window(TW_PATH), PATH_ADD_NODE); }},
        {"the viewpoint moves",
         {},
         [] {
             pick("view_startup", KIND_VPOINT);
             scroll_control(translate_eh, open_window(TW_TRANSLATE), XLATE_BAR_X, XVT_SC_THUMB, -5);
         }},
        {"node 2",
         {},
         [] {
             pick("trail", KIND_PATH);
             click_control(path_eh, open_window(TW_PATH), PATH_ADD_NODE);
         }},
        {"the viewpoint moves on",
         {},
         [] {
             pick("view_startup", KIND_VPOINT);
             scroll_control(translate_eh, open_window(TW_TRANSLATE), XLATE_BAR_Z, XVT_SC_THUMB, -5);
         }},
        {"node 3",
         {},
         [&trail] {
             pick("trail", KIND_PATH);
             click_control(path_eh, open_window(TW_PATH), PATH_ADD_NODE);
             trail = nodes_of("trail");
             ASSERT_EQ(trail.size(), 3u);
             EXPECT_NE(trail[0], trail[1]);
             EXPECT_NE(trail[1], trail[2]);
             EXPECT_NE(trail[0], trail[2]);
             pick("tower1", KIND_OBJECT);
             menu_command(M_TOOLS_TEXTURE);
         }},
        {"the tower is textured", window_open(TW_TEXTURE),
         [&world] {
             EXPECT_EQ(pictures_on("tower1"), std::set<std::string>{""});
             xvt_responder_push_file(world.c_str(), "brick.tga");
             click_control(texture_eh, open_window(TW_TEXTURE), TEX_BROWSE);
             xvt_win apply = open_window(TW_TEXTURE_APPLY);
             ASSERT_NE(apply, nullptr);
             click_control(texture_sub_eh, apply, TSUB_APPLY);
             EXPECT_EQ(pictures_on("tower1"), std::set<std::string>{"brick.tga"});
             EXPECT_NE(entity_find_by_name("tower1_texture", KIND_TEXTURE), nullptr);
             pick("ground1", KIND_OBJECT);
             menu_command(M_ATTR_GEOMETRY);
         }},
        {"the ground is decimated", window_open(TW_GEOM),
         [&ground_polygons] {
             const int before = polygons_of("ground1");
             xvt_responder_push_text("40");
             click_control(geom_eh, open_window(TW_GEOM), 15); // Decimate
             ground_polygons = polygons_of("ground1");
             EXPECT_GT(ground_polygons, 0);
             EXPECT_LT(ground_polygons, before);
             EXPECT_GE(ground_polygons, before - 40);
         }},
        {"saved as a new project",
         {},
         [this, &world] {
             selection_clear();
             // Save As asks for a file for every changed object and path,
             // in the order the program walks them, then for the project.
             for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT | KIND_PATH); e != nullptr;
                  e = entity_get_next(e, KIND_OBJECT | KIND_PATH))
                 if (e->modified)
                     xvt_responder_push_file(
                         world.c_str(),
                         (std::string(e->name) + (e->kind == KIND_PATH ? ".pth" : ".nff")).c_str());
             xvt_responder_push_file(dir_.c_str(), "walk.kel");
             menu_command(M_FILE_SAVE_AS);
             EXPECT_EQ(xvt_responder_script_left(), 0);
             const std::string text = read_all(dir_ / "walk.kel");
             EXPECT_EQ(text.rfind("Kelmora Version", 0), 0u);
             for (const char* name : {"cone1", "torch", "trail"})
                 EXPECT_NE(text.find(name), std::string::npos) << name;
             for (const char* file : {"cone1.nff", "trail.pth", "tower1.nff", "ground1.nff"})
                 EXPECT_TRUE(fs::exists(dir_ / "world" / file)) << file;
         }},
        {"opened again",
         {},
         [this] {
             // The title names the saved project, with nothing left to save.
             EXPECT_EQ(main_title(), "Vantor Interface - Win - walk.kel");
             // Everything is saved: no question comes before the file.
             const std::size_t asked = dialogs_of(XVT_RESP_ASK).size();
             xvt_responder_push_file(dir_.c_str(), "walk.kel");
             menu_command(M_FILE_OPEN);
             EXPECT_EQ(xvt_responder_script_left(), 0);
             EXPECT_EQ(dialogs_of(XVT_RESP_ASK).size(), asked);
         }},
        {"everything came back",
         {},
         [&] {
             EXPECT_EQ(main_title(), "Vantor Interface - Win - walk.kel");
             ASSERT_NE(object("cone1"), nullptr);
             EXPECT_EQ(colours_of("cone1"), cone_colours);
             const Vec at = position_of("cone1");
             for (int k = 0; k < 3; ++k)
                 EXPECT_NEAR(at[k], cone_at[k], 1e-3) << k;
             EXPECT_NE(entity_find_by_name("torch", KIND_LIGHT), nullptr);
             EXPECT_NE(light_find_by_name("torch"), nullptr);
             const std::vector<Vec> nodes = nodes_of("trail");
             ASSERT_EQ(nodes.size(), trail.size());
             for (std::size_t i = 0; i < nodes.size(); ++i)
                 for (int k = 0; k < 3; ++k)
                     EXPECT_NEAR(nodes[i][k], trail[i][k], 1e-3) << i << " " << k;
             EXPECT_EQ(pictures_on("tower1"), std::set<std::string>{"brick.tga"});
             EXPECT_NE(entity_find_by_name("tower1_texture", KIND_TEXTURE), nullptr);
             EXPECT_EQ(polygons_of("ground1"), ground_polygons);
             EXPECT_EQ(count_of(KIND_OBJECT), 8);
         }},
        {"exported",
         {},
         [this] {
             xvt_responder_push_control(1); // the texture formats: OK
             xvt_responder_push_file(dir_.c_str(), "walk.wrl");
             menu_command(M_FILE_EXPORT);
             EXPECT_EQ(xvt_responder_script_left(), 0);
             const std::string text = read_all(dir_ / "walk.wrl");
             EXPECT_EQ(text.rfind("#VRML V1.0 ascii\n", 0), 0u);
             // A shape for every object, the picture on the tower, and the
             // three lights: the sample world's two and the torch.
             for (const char* name :
                  {"ground1", "house1", "pyramid1", "tower1", "tree1", "tree2", "tree3", "cone1"})
                 EXPECT_NE(text.find("DEF " + std::string(name) + " Separator {"),
                           std::string::npos)
                     << name;
             EXPECT_NE(text.find("Texture2 {"), std::string::npos);
             int lights = 0;
             for (const char* kind : {"DirectionalLight {", "PointLight {", "SpotLight {"})
                 for (std::size_t at = text.find(kind); at != std::string::npos;
                      at = text.find(kind, at + 1))
                     ++lights;
             EXPECT_EQ(lights, 3);
             menu_command(M_FILE_EXIT);
         }},
    };

    std::size_t next = 0;
    on_loop = [&](int pass) {
        if (pass < 2 || next >= steps.size()) return;
        const Step& s = steps[next];
        if (s.ready && !s.ready()) return;
        SCOPED_TRACE(s.what);
        ++next;
        s.act();
        if (HasFatalFailure()) quit_set_requested(1); // the road is cut: end the run
    };
    run({"kelgui", "sample.kel"});
    EXPECT_EQ(next, steps.size()) << "stopped before: "
                                  << (next < steps.size() ? steps[next].what : "");
    for (const std::string& w : dialogs_of(XVT_RESP_ERROR))
        ADD_FAILURE() << "error: " << w;
    for (const std::string& w : dialogs_of(XVT_RESP_WARNING))
        ADD_FAILURE() << "warning: " << w;
}

} // namespace
