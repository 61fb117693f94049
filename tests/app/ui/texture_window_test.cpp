// The Texture window: opening with its panels and the two modes, the
// enabling by the first selected kind, loading by the file's extension,
// Browse, Faceted and Draped Apply with their Texture entities, converting
// BMP and GIF images to Targa files, and Generate's gizmos.
#include "../apptest.h"
#include "../../scratch_dir.h"

#include "ui/kelwtex.h"
#include "ui/menus.h"
#include "xvt/xvtrec.h"

#include <QWidget>

#include <array>
#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace {

using rgb = std::array<u8, 3>;
using pixel_fn = std::function<rgb(int x, int y)>;

void put16(std::string& s, int v) {
    s += (char)(v & 0xff);
    s += (char)((v >> 8) & 0xff);
}
void put32(std::string& s, int v) {
    put16(s, v & 0xffff);
    put16(s, (v >> 16) & 0xffff);
}

/* An uncompressed 24-bit Targa file, top row first. */
std::string targa(int w, int h, const pixel_fn& at) {
    std::string s = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(s, w);
    put16(s, h);
    s += (char)24;
    s += (char)0x20;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb c = at(x, y);
            s += {(char)c[2], (char)c[1], (char)c[0]};
        }
    return s;
}

/* A 24-bit BMP file, bottom row first, rows padded to whole words. */
std::string bitmap(int w, int h, const pixel_fn& at) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    put32(s, 54 + row * h);
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, 24);
    for (int v : {0, row * h, 2835, 2835, 0, 0}) put32(s, v);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            rgb c = at(x, y);
            s += {(char)c[2], (char)c[1], (char)c[0]};
        }
        s += std::string((std::size_t)(row - w * 3), '\0');
    }
    return s;
}

/* A GIF file of four colours whose codes never outgrow 3 bits: a clear
 * code before every second index keeps the table from filling up. */
std::string gif(int w, int h, const std::array<rgb, 4>& table, const std::function<int(int, int)>& index) {
    std::string s = "GIF87a";
    put16(s, w);
    put16(s, h);
    s += {(char)0x81, 0, 0};
    for (const rgb& c : table) s += {(char)c[0], (char)c[1], (char)c[2]};
    s += ',';
    for (int v : {0, 0, w, h}) put16(s, v);
    s += '\0';
    std::string data;
    unsigned acc = 0;
    int bits = 0;
    auto code = [&](unsigned c) {
        acc |= c << bits;
        bits += 3;
        while (bits >= 8) {
            data += (char)(acc & 0xff);
            acc >>= 8;
            bits -= 8;
        }
    };
    int k = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++k) {
            if (k % 2 == 0) code(4);
            code((unsigned)index(x, y));
        }
    code(5);
    if (bits > 0) data += (char)(acc & 0xff);
    s += (char)2;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::string chunk = data.substr(i, 255);
        s += (char)chunk.size();
        s += chunk;
    }
    s += '\0';
    s += ';';
    return s;
}

const rgb RED{200, 40, 30}, CREAM{230, 220, 200}, BLUE{20, 40, 200}, GREEN{30, 160, 40};

/* Two colours in stripes four pixels high, so a picture's top differs from
 * its bottom half by half. */
pixel_fn stripes(rgb a, rgb b) {
    return [a, b](int, int y) { return (y / 4) % 2 == 0 ? a : b; };
}

bool enabled(xvt_win w) {
    return w != nullptr && xvtrec_widget(w)->isEnabled();
}
bool shown(xvt_win w) {
    return w != nullptr && xvtrec_widget(w)->isVisible();
}

/* The program as it runs: descriptors, a universe drawn in its window, the
 * icons; the image directory is a scratch directory of the case's own with
 * a few pictures; several entities may be selected at once. */
class TextureWindow : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        ASSERT_FALSE(dir_.path().empty());
        str_copy(workspace_project()->image_dir, sizeof workspace_project()->image_dir,
                 dir_.path().c_str());
        dir_.write("brick.tga", targa(16, 16, stripes(RED, CREAM)));
        dir_.write("sky.tga", targa(16, 16, stripes(BLUE, CREAM)));
        dir_.write("wood.bmp", bitmap(16, 16, stripes(GREEN, CREAM)));
        dir_.write("leaves.gif",
                   gif(16, 16, {GREEN, BLUE, RED, CREAM}, [](int x, int y) { return (x / 4 + y / 8) % 4; }));
        dir_.write("cube.nff", CUBE_NFF);
        workspace_set_pick_many(1);
        app_set_verbose(0);
    }
    void TearDown() override {
        if (tool_window_get(TW_TEXTURE)->open) xvt_win_destroy(tool_window_get(TW_TEXTURE)->window);
        pump();
        workspace_set_pick_many(0);
        EnvironmentTest::TearDown();
    }
    /* Tools > Texture, as the menu gives it. */
    xvt_win open() {
        xvt_event ev{};
        ev.type = XVT_E_COMMAND;
        ev.v.cmd.tag = M_TOOLS_TEXTURE;
        do_menu_command(nullptr, &ev);
        pump();
        return tool_window_open_window(TW_TEXTURE);
    }
    static xvt_win panel(tw_id id) { return tool_window_open_window(id); }
    static xvt_win control(tw_id id, long cid) { return tool_window_ctl(id, cid); }
    static std::string field(long cid) {
        char buf[256] = "";
        xvt_win_get_title(control(TW_TEXTURE, cid), buf, sizeof buf);
        return buf;
    }
    static void type(const std::string& text) {
        xvt_win_set_title(control(TW_TEXTURE, TEX_FILE), text.c_str());
    }
    static void click(tw_id id, xvt_handler eh, long cid) { click_control(eh, panel(id), cid); }
    /* Types a file of the scratch directory into the field and loads it. */
    void load(const std::string& name) {
        type(dir_.file(name));
        texture_dialog_load();
    }
    static void refresh() {
        tool_windows_set_changed(1);
        tool_windows_refresh();
    }
    /* A cube of side 2 at x, as an Object. */
    entity_rec* cube(const char* name, float x) {
        ZIZobject* node = object_load_scaled(dir_.file("cube.nff").c_str(), 1.0f, 0, 0);
        EXPECT_NE(node, nullptr);
        const float at[3] = {x, 0, 0};
        ZIZobject_setposition(node, at);
        object_entity* o = object_new(node, dir_.file("cube.nff").c_str(), name, nullptr, 0, 0, 0);
        return o != nullptr ? &o->head : nullptr;
    }
    ScratchDir dir_;
};

// Tools > Texture opens the window in Faceted mode with no image, the focus
// on Browse and the apply panel in the free area at the bottom; the mode
// button swaps the panels, choosing the menu again raises the same window,
// and an opening after a close is Faceted again with the image still held.
TEST_F(TextureWindow, OpensFacetedAndTheModeButtonSwapsThePanels) {
    xvt_win win = open();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(field(TEX_FILE), "No Texture");
    EXPECT_EQ(field(TEX_SIZE), "X x Y Pixels");
    EXPECT_EQ(field(TEX_MODE), "Faceted");
    EXPECT_TRUE(shown(control(TW_TEXTURE, TEX_PICTURE)));
    EXPECT_EQ(xvt_win_get_focus_in(win), control(TW_TEXTURE, TEX_BROWSE));
    ASSERT_NE(panel(TW_TEXTURE_MAP), nullptr);
    ASSERT_NE(panel(TW_TEXTURE_APPLY), nullptr);
    xvt_rect client{0, 0, 0, 0};
    xvt_win_get_client_rect(win, &client);
    for (tw_id id : {TW_TEXTURE_MAP, TW_TEXTURE_APPLY}) {
        xvt_rect r{0, 0, 0, 0};
        xvt_win_get_outer_rect(panel(id), &r);
        EXPECT_EQ(r.right, client.right - 10);
        EXPECT_EQ(r.bottom, client.bottom - 10);
    }

    struct Step {
        const char* caption;
        bool map_shown;
        int faceted;
    };
    EXPECT_TRUE(shown(panel(TW_TEXTURE_APPLY)));
    EXPECT_FALSE(shown(panel(TW_TEXTURE_MAP)));
    for (const Step& s : {Step{"Draped", true, 0}, Step{"Faceted", false, 1}, Step{"Draped", true, 0}}) {
        click_control(texture_eh, win, TEX_MODE);
        EXPECT_EQ(field(TEX_MODE), s.caption);
        EXPECT_EQ(shown(panel(TW_TEXTURE_MAP)), s.map_shown) << s.caption;
        EXPECT_EQ(shown(panel(TW_TEXTURE_APPLY)), !s.map_shown) << s.caption;
        EXPECT_EQ(texture_dialog_faceted(), s.faceted);
    }

    EXPECT_EQ(open(), win) << "the open window is raised, not made again";
    load("wood.bmp");
    xvt_win_destroy(win);
    pump();
    EXPECT_EQ(panel(TW_TEXTURE_MAP), nullptr) << "the panels go with the window";
    EXPECT_EQ(panel(TW_TEXTURE_APPLY), nullptr);
    ASSERT_NE(texture_dialog_image(), nullptr) << "the image outlives the window";

    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(field(TEX_MODE), "Faceted");
    EXPECT_EQ(texture_dialog_faceted(), 1);
    EXPECT_TRUE(shown(panel(TW_TEXTURE_APPLY)));
    EXPECT_FALSE(shown(panel(TW_TEXTURE_MAP)));
    // What Apply would put on the world is what the window shows.
    EXPECT_EQ(field(TEX_FILE), dir_.file("wood.bmp"));
    EXPECT_EQ(field(TEX_SIZE), "16 x 16 Pixels");
    EXPECT_FALSE(shown(control(TW_TEXTURE, TEX_PICTURE)));
}

// The window works with a selected Object, Polygon or uv map; the apply
// panel with an Object or Polygon; the map panel by the first of them in
// selection order: Generate and the map types for an Object, Apply for a uv
// map, neither for a Polygon.
TEST_F(TextureWindow, EnablingFollowsTheFirstSelectedKind) {
    entity_rec* a = cube("a", 0.0f);
    ASSERT_NE(open(), nullptr);
    entity_rec* light = &light_generate("lamp", LIGHT_POINT, 0.5f, ZIZuniverse_getviewpoint())->head;

    struct Case {
        const char* what;
        std::vector<entity_rec*> selected;
        bool window, apply_panel, map_apply, generate_and_types;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, false, false, false, false, "texture - Nothing Selected"},
        {"a light", {light}, false, false, false, false, "texture - lamp (Light)*"},
        {"an object", {a}, true, true, false, true, "texture - a (Object)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selection_clear();
        for (entity_rec* e : c.selected) selection_add(e);
        refresh();
        for (long id : {TEX_FILE, TEX_BROWSE, TEX_MODE})
            EXPECT_EQ(enabled(control(TW_TEXTURE, id)), c.window) << id;
        for (long id : {TSUB_SHADED, TSUB_APPLY})
            EXPECT_EQ(enabled(control(TW_TEXTURE_APPLY, id)), c.apply_panel) << id;
        EXPECT_EQ(enabled(control(TW_TEXTURE_MAP, TMAP_APPLY)), c.map_apply);
        for (long id : {TMAP_GENERATE, TMAP_PLANE, TMAP_SPHERE, TMAP_CYLINDER})
            EXPECT_EQ(enabled(control(TW_TEXTURE_MAP, id)), c.generate_and_types) << id;
        EXPECT_EQ(enabled(control(TW_TEXTURE_MAP, TMAP_SHADED)), c.window);
        if (c.title != nullptr) {
            char title[128] = "";
            xvt_win_get_title(tool_window_open_window(TW_TEXTURE), title, sizeof title);
            EXPECT_STREQ(title, c.title);
        }
    }
}

// The extension after the last '.' of the file name chooses the reader, in
// one case throughout; anything else holds no image, and Apply then says
// so. A failed load lets go of the image loaded before it.
TEST_F(TextureWindow, LoadingChoosesTheReaderByTheExtension) {
    ASSERT_NE(open(), nullptr);
    dir_.write("BRICK.TGA", targa(16, 8, stripes(RED, CREAM)));
    dir_.write("wood.Bmp", bitmap(16, 16, stripes(GREEN, CREAM)));
    dir_.write("notes.txt", "not a picture");
    dir_.write("fake.bmp", "BM but nothing more");
    fs::create_directories(dir_.file("old.tga"));
    dir_.write("old.tga/brick", targa(16, 16, stripes(RED, CREAM)));
    struct Case {
        const char* name;
        const char* size;
        unsigned top_left;  // 0: no image
    };
    const unsigned red = 200u << 16 | 40u << 8 | 30u, green = 30u << 16 | 160u << 8 | 40u;
    for (const Case& c : {Case{"brick.tga", "16 x 16 Pixels", red}, Case{"BRICK.TGA", "16 x 8 Pixels", red},
                          Case{"wood.bmp", "16 x 16 Pixels", green},
                          Case{"leaves.gif", "16 x 16 Pixels", 30u << 16 | 160u << 8 | 40u},
                          Case{"notes.txt", "X x Y Pixels", 0}, Case{"wood.Bmp", "X x Y Pixels", 0},
                          Case{"old.tga/brick", "X x Y Pixels", 0}}) {
        SCOPED_TRACE(c.name);
        load("wood.bmp");
        ASSERT_NE(texture_dialog_image(), nullptr);
        xvt_responder_clear();
        load(c.name);
        EXPECT_EQ(field(TEX_SIZE), c.size);
        if (c.top_left == 0) {
            EXPECT_EQ(texture_dialog_image(), nullptr);
            EXPECT_EQ(field(TEX_FILE), "No Texture");
            EXPECT_TRUE(shown(control(TW_TEXTURE, TEX_PICTURE)));
            texture_dialog_apply();
            EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{"No image has been loaded \n"});
        } else {
            ASSERT_NE(texture_dialog_image(), nullptr);
            EXPECT_EQ(xvt_image_get_pixel(texture_dialog_image(), 0, 0), c.top_left);
            EXPECT_EQ(field(TEX_FILE), dir_.file(c.name));
            EXPECT_FALSE(shown(control(TW_TEXTURE, TEX_PICTURE)));
            EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
        }
    }
    xvt_responder_clear();
    load("fake.bmp");
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{" This is not a valid BMP image \n"});
    EXPECT_EQ(texture_dialog_image(), nullptr);
}

// The sample world's pictures load, each through its own reader, at the
// size and with the colours their script gives them.
TEST_F(TextureWindow, BundledPicturesLoad) {
    ASSERT_NE(open(), nullptr);
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world/";
    struct Case {
        const char* name;
        unsigned top_left, at_15_0;
    };
    for (const Case& c : {Case{"brick.tga", 0xa03020, 0xd8d0c0}, Case{"wood.bmp", 0xa2652d, 0x8a5525},
                          Case{"leaves.gif", 0x286e23, 0x1e501e}}) {
        SCOPED_TRACE(c.name);
        type(world + c.name);
        texture_dialog_load();
        ASSERT_NE(texture_dialog_image(), nullptr);
        EXPECT_EQ(field(TEX_SIZE), "64 x 64 Pixels");
        EXPECT_EQ(xvt_image_get_pixel(texture_dialog_image(), 0, 0), c.top_left);
        EXPECT_EQ(xvt_image_get_pixel(texture_dialog_image(), 15, 0), c.at_15_0);
    }
}

// Browse starts in the image directory with no file type; the chosen file
// is shown and loaded and its directory becomes the image directory.
// Cancelling changes nothing.
TEST_F(TextureWindow, BrowseLoadsTheChosenFile) {
    xvt_win win = open();
    ASSERT_NE(win, nullptr);
    fs::create_directories(dir_.file("more"));
    dir_.write("more/sky.bmp", bitmap(32, 16, stripes(BLUE, CREAM)));
    xvt_responder_push_file(dir_.file("more").c_str(), "sky.bmp");
    click_control(texture_eh, win, TEX_BROWSE);
    ASSERT_EQ(dialogs_of(XVT_RESP_FILE_OPEN), std::vector<std::string>{"Select Texture file..."});
    EXPECT_EQ(std::string(xvt_responder_record(0)->detail).rfind(dir_.path() + "\n\n", 0), 0u)
        << xvt_responder_record(0)->detail;
    EXPECT_EQ(field(TEX_FILE), dir_.file("more/sky.bmp"));
    EXPECT_EQ(field(TEX_SIZE), "32 x 16 Pixels");
    EXPECT_EQ(std::string(workspace_project()->image_dir), dir_.file("more"));

    xvt_responder_push_cancel();
    click_control(texture_eh, win, TEX_BROWSE);
    EXPECT_EQ(field(TEX_FILE), dir_.file("more/sky.bmp"));
    EXPECT_NE(texture_dialog_image(), nullptr);
}

// A converted image goes to the Targa file named by replacing the file
// name's extension, whatever its length; a name without one gets ".tga".
TEST_F(TextureWindow, TargaNameReplacesTheWholeExtension) {
    struct Case {
        const char* path;
        const char* targa;
    };
    for (const Case& c : {Case{"/w/wood.bmp", "/w/wood.tga"}, Case{"/w/leaves.GIF", "/w/leaves.tga"},
                          Case{"/w/photo.jpeg", "/w/photo.tga"}, Case{"/w/a.b.gif", "/w/a.b.tga"},
                          Case{"/w/v1.2/wood", "/w/v1.2/wood.tga"}, Case{"C:\\w.x\\wood.bmp", "C:\\w.x\\wood.tga"},
                          Case{"/w/wood.", "/w/wood.tga"}}) {
        char out[TEXTURE_PATH_MAX];
        ASSERT_TRUE(texture_targa_name(c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(out, c.targa);
    }
    char small[12];
    EXPECT_FALSE(texture_targa_name("/w/wood.bmp", small, 11));
    EXPECT_TRUE(texture_targa_name("/w/wood.bmp", small, 12));
}

}  // namespace
