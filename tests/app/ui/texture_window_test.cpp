// The Texture window: opening with its panels and the two modes, the
// enabling by the first selected kind, loading by the file's extension,
// Browse, Faceted and Draped Apply with their Texture entities, converting
// BMP and GIF images to Targa files, and Generate's gizmos.
#include "../apptest.h"
#include "../../scratch_dir.h"

#include "model/polygon.h"
#include "model/texture.h"
#include "model/uvmap.h"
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

/* The image file a polygon's texture was made from, "" without one. */
std::string texture_of(ZIZpoly* p) {
    ZIZtextureinfo info;
    return ZIZpoly_gettextureinfo(p, &info) && info.image != nullptr ? info.image : "";
}

/* The files on every polygon of an object, one entry per polygon. */
std::vector<std::string> textures_of(entity_rec* object) {
    std::vector<std::string> out;
    for (ZIZpoly* p = ZIZobject_getpolys(object->node); p != nullptr; p = ZIZpoly_next(p))
        out.push_back(texture_of(p));
    return out;
}

/* The Texture entities of the registry: (owner's name, own name, file). */
std::vector<std::array<std::string, 3>> texture_entities() {
    std::vector<std::array<std::string, 3>> out;
    for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
         t = entity_get_next(t, KIND_TEXTURE))
        out.push_back({t->owner != nullptr ? t->owner->name : "", t->name, texture_file(t)});
    return out;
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
    /* A Polygon entity for the first polygon of an Object. */
    static entity_rec* first_polygon(entity_rec* object) {
        ZIZpoly* p = ZIZobject_getpolys(object->node);
        polygon_new(p, object->node, object);
        return entity_find_by_handle(p, KIND_POLYGON);
    }
    /* Generate in the map panel with the map type given by its radio. */
    void generate(long radio) {
        click(TW_TEXTURE_MAP, texture_map_eh, radio);
        click(TW_TEXTURE_MAP, texture_map_eh, TMAP_GENERATE);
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
    // Tab passes over the picture area from Browse to the mode button, and
    // from there round to the file field.
    for (long next : {TEX_MODE, TEX_FILE}) {
        xvt_event key{};
        key.type = XVT_E_CHAR;
        key.v.chr.ch = 9;
        texture_eh(win, &key);
        pump();
        EXPECT_EQ(xvt_win_get_focus_in(win), control(TW_TEXTURE, next)) << next;
    }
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
    load("brick.tga");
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
    EXPECT_EQ(field(TEX_FILE), dir_.file("brick.tga"));
    EXPECT_EQ(field(TEX_SIZE), "16 x 16 Pixels");
    EXPECT_FALSE(shown(control(TW_TEXTURE, TEX_PICTURE)));
}

// The window works with a selected Object, Polygon or uv map; the apply
// panel with an Object or Polygon; the map panel by the first of them in
// selection order (the latest selected comes first): Generate and the map
// types for an Object, Apply for a uv map, neither for a Polygon.
TEST_F(TextureWindow, EnablingFollowsTheFirstSelectedKind) {
    entity_rec* a = cube("a", 0.0f);
    entity_rec* b = cube("b", 5.0f);
    ASSERT_NE(open(), nullptr);
    click_control(texture_eh, tool_window_open_window(TW_TEXTURE), TEX_MODE);
    selection_add(b);
    generate(TMAP_PLANE);
    selection_clear();
    entity_rec* map = entity_find_by_name("b_uvmapp1", KIND_UVMAP);
    ASSERT_NE(map, nullptr);
    // A Polygon entity lives while it is selected: each case picks a fresh
    // one of a's first polygon where the table says POLY.
    entity_rec* const POLY = nullptr;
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
        {"a polygon", {POLY}, true, true, false, false, nullptr},
        {"a uv map", {map}, true, false, true, false, "texture - b_uvmapp1 (Uvmap)"},
        {"a polygon after an object", {b, POLY}, true, true, false, false, "texture - Many Selected"},
        {"a uv map after an object", {a, map}, true, true, true, false, nullptr},
        {"an object after a uv map", {map, a}, true, true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selection_clear();
        for (entity_rec* e : c.selected) {
            if (e == POLY) e = first_polygon(a);
            ASSERT_NE(e, nullptr);
            selection_add(e);
        }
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
        load("brick.tga");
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

// A Targa file the reader refuses shows no image, and the designer reads
// the reader's reason in a dialog even with Verbose off (it once went only
// to the console, and only in verbose mode). A run-length file of 4 MB
// claiming 16384 x 16384 pixels is refused at its header.
TEST_F(TextureWindow, ARefusedTargaShowsTheReadersReason) {
    ASSERT_NE(open(), nullptr);
    auto header = [](int type, int w, int h, int depth) {
        std::string t(18, '\0');
        t[2] = (char)type;
        t[12] = (char)(w & 255);
        t[13] = (char)(w >> 8);
        t[14] = (char)(h & 255);
        t[15] = (char)(h >> 8);
        t[16] = (char)depth;
        return t;
    };
    std::string runs;
    for (int i = 0; i < 16384 * 16384 / 128; ++i) runs += std::string("\xff\x00", 2);
    dir_.write("huge.tga", header(11, 16384, 16384, 8) + runs);
    dir_.write("short.tga", header(2, 4, 4, 24) + std::string(10, '\x40'));
    dir_.write("type5.tga", header(5, 4, 4, 24) + std::string(48, '\x40'));
    const struct {
        const char* name;
        std::string reason; /* @ stands for the path */
    } cases[] = {
        {"huge.tga", "Image file @ is an unsupported Targa type: 11\n"},
        {"short.tga", "Premature EOF in image file: @\n"},
        {"type5.tga", "Image file @ is an unsupported Targa type: 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string want = c.reason;
        want.replace(want.find('@'), 1, dir_.file(c.name));
        xvt_responder_clear();
        load(c.name);
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{want});
        EXPECT_EQ(texture_dialog_image(), nullptr);
        EXPECT_EQ(field(TEX_SIZE), "X x Y Pixels");
    }
    // A size past the toolkit's largest image, in a type the reader takes.
    dir_.write("wide.tga", header(10, 16384, 16384, 8) + runs);
    xvt_responder_clear();
    load("wide.tga");
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              std::vector<std::string>{"Image file " + dir_.file("wide.tga") +
                                       " has an unsupported size: 16384 x 16384\n"});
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
    dir_.write("more/sky.tga", targa(32, 16, stripes(BLUE, CREAM)));
    xvt_responder_push_file(dir_.file("more").c_str(), "sky.tga");
    click_control(texture_eh, win, TEX_BROWSE);
    ASSERT_EQ(dialogs_of(XVT_RESP_FILE_OPEN), std::vector<std::string>{"Select Texture file..."});
    EXPECT_EQ(std::string(xvt_responder_record(0)->detail).rfind(dir_.path() + "\n\n", 0), 0u)
        << xvt_responder_record(0)->detail;
    EXPECT_EQ(field(TEX_FILE), dir_.file("more/sky.tga"));
    EXPECT_EQ(field(TEX_SIZE), "32 x 16 Pixels");
    EXPECT_EQ(std::string(workspace_project()->image_dir), dir_.file("more"));

    xvt_responder_push_cancel();
    click_control(texture_eh, win, TEX_BROWSE);
    EXPECT_EQ(field(TEX_FILE), dir_.file("more/sky.tga"));
    EXPECT_NE(texture_dialog_image(), nullptr);
}

// A FIFO chosen in the file dialog is never opened for reading: it holds
// no image, the window says so, and nothing waits for a writer (one waits
// with a good bitmap, so a reader that opened it would show that picture).
TEST_F(TextureWindow, BrowsingToAFifoLoadsNothing) {
    xvt_win win = open();
    ASSERT_NE(win, nullptr);
    FifoWithWriter fifo(dir_.file("pipe.bmp"), bitmap(16, 16, stripes(GREEN, CREAM)));
    ASSERT_TRUE(fifo.ready());
    xvt_responder_clear();
    xvt_responder_push_file(dir_.path().c_str(), "pipe.bmp");
    click_control(texture_eh, win, TEX_BROWSE);
    EXPECT_EQ(texture_dialog_image(), nullptr);
    EXPECT_EQ(field(TEX_SIZE), "X x Y Pixels");
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{" This is not a valid BMP image \n"});
}

// Faceted Apply puts the image on every polygon of a selected Object and on
// a selected Polygon, with the panel's flags, and each object the image
// reached has exactly one Texture entity, named after it, which a second
// Apply replaces.
TEST_F(TextureWindow, FacetedApplyKeepsOneTextureEntityPerObject) {
    entity_rec* a = cube("a", 0.0f);
    entity_rec* b = cube("b", 5.0f);
    entity_rec* face = first_polygon(b);
    ASSERT_NE(face, nullptr);
    selection_add(a);
    selection_add(face);
    ASSERT_NE(open(), nullptr);
    load("brick.tga");
    a->modified = b->modified = 0;
    tool_windows_set_changed(0);
    click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_SHADED);
    click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_APPLY);

    const std::string brick = dir_.file("brick.tga");
    EXPECT_EQ(textures_of(a), std::vector<std::string>(6, brick));
    std::vector<std::string> b_faces(6, "");
    b_faces[0] = brick;
    EXPECT_EQ(textures_of(b), b_faces);
    u8 shaded = 9, transparent = 9;
    ASSERT_TRUE(ZIZpoly_gettextureflags(ZIZobject_getpolys(a->node), &shaded, &transparent));
    EXPECT_EQ(shaded, 0);
    EXPECT_EQ(transparent, 1);
    using row = std::array<std::string, 3>;
    EXPECT_EQ(texture_entities(), (std::vector<row>{{"a", "a_texture", brick}, {"b", "b_texture", brick}}));
    EXPECT_EQ(a->modified, 1);
    EXPECT_EQ(b->modified, 1);
    EXPECT_TRUE(tool_windows_changed());

    // A selected Texture entity that is replaced leaves the selection first.
    selection_add(entity_find_by_name("a_texture", KIND_TEXTURE));
    ASSERT_EQ(selection_count(KIND_TEXTURE), 1);
    load("sky.tga");
    click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_APPLY);
    EXPECT_EQ(selection_count(KIND_TEXTURE), 0);
    EXPECT_EQ(selection_count(KIND_OBJECT | KIND_POLYGON), 2);
    const std::string sky = dir_.file("sky.tga");
    EXPECT_EQ(textures_of(a), std::vector<std::string>(6, sky));
    EXPECT_EQ(texture_entities(), (std::vector<row>{{"a", "a_texture", sky}, {"b", "b_texture", sky}}));
}

// A Texture entity records an image that is on the object: when the slot
// could not apply it (a picture the renderer refuses), no entity is made and
// the one from an earlier Apply stays with its file.
TEST_F(TextureWindow, ApplyThatReachesNothingMakesNoTextureEntity) {
    entity_rec* a = cube("a", 0.0f);
    entity_rec* b = cube("b", 5.0f);
    dir_.write("tiny.tga", targa(4, 4, stripes(RED, CREAM)));
    selection_add(a);
    ASSERT_NE(open(), nullptr);
    load("brick.tga");
    click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_APPLY);
    selection_add(b);
    load("tiny.tga");
    ASSERT_NE(texture_dialog_image(), nullptr);
    a->modified = b->modified = 0;
    xvt_responder_clear();
    click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_APPLY);

    const std::string tiny = dir_.file("tiny.tga");
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              (std::vector<std::string>{"unable to apply texture '" + tiny + "' to object\n",
                                        "unable to apply texture '" + tiny + "' to object\n"}));
    using row = std::array<std::string, 3>;
    EXPECT_EQ(texture_entities(), (std::vector<row>{{"a", "a_texture", dir_.file("brick.tga")}}));
    EXPECT_EQ(a->modified, 0);
    EXPECT_EQ(b->modified, 0);
}

// Apply puts on the world the file the shown image came from: a file typed
// into the field afterwards is for the next load, not for Apply.
TEST_F(TextureWindow, ApplyUsesTheLoadedFileNotAnEditedField) {
    entity_rec* a = cube("a", 0.0f);
    selection_add(a);
    ASSERT_NE(open(), nullptr);
    load("brick.tga");
    type(dir_.file("sky.tga"));
    click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_APPLY);
    EXPECT_EQ(textures_of(a), std::vector<std::string>(6, dir_.file("brick.tga")));
    EXPECT_EQ(std::string(texture_file(entity_get_next(nullptr, KIND_TEXTURE))), dir_.file("brick.tga"));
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

// A BMP or GIF image is converted before Apply: the notice proposes the
// Targa file beside it, OK writes it there, the field shows it and the
// objects get it. Closing the notice without a choice writes nothing and
// changes nothing.
TEST_F(TextureWindow, ApplyConvertsOtherImagesToTarga) {
    entity_rec* a = cube("a", 0.0f);
    selection_add(a);
    ASSERT_NE(open(), nullptr);
    for (const char* name : {"wood.bmp", "leaves.gif"}) {
        SCOPED_TRACE(name);
        std::string targa_path = dir_.file(name);
        targa_path.replace(targa_path.size() - 3, 3, "tga");

        load(name);
        xvt_responder_clear();
        xvt_responder_push_control(2);  // OK
        click(TW_TEXTURE_APPLY, texture_sub_eh, TSUB_APPLY);
        std::vector<std::string> notices = dialogs_of(XVT_RESP_DIALOG);
        ASSERT_EQ(notices.size(), 1u);
        bool path_shown = false;
        for (int i = 0; i < xvt_responder_record_count(); ++i)
            if (xvt_responder_record(i)->kind == XVT_RESP_DIALOG)
                path_shown = std::string(xvt_responder_record(i)->detail).find(targa_path) != std::string::npos;
        EXPECT_TRUE(path_shown);
        ASSERT_TRUE(fs::exists(targa_path));
        EXPECT_EQ(field(TEX_FILE), targa_path);
        EXPECT_EQ(textures_of(a), std::vector<std::string>(6, targa_path));
        using row = std::array<std::string, 3>;
        EXPECT_EQ(texture_entities(), (std::vector<row>{{"a", "a_texture", targa_path}}));
        fs::remove(targa_path);
    }
}

// Generate hangs a wireframe gizmo of the chosen kind under every selected
// Object, at its place, larger than it, named after it with the next free
// counter; the uv map records the object and the mapping.
TEST_F(TextureWindow, GenerateNamesTheGizmosAfterTheirObjects) {
    entity_rec* cone = cube("cone1", 0.0f);
    entity_rec* box = cube("box", 10.0f);
    selection_add(cone);
    selection_add(box);
    ASSERT_NE(open(), nullptr);
    click_control(texture_eh, tool_window_open_window(TW_TEXTURE), TEX_MODE);
    struct Case {
        long radio;
        int mapping;
        const char* cone_map;
        const char* box_map;
    };
    for (const Case& c : {Case{TMAP_PLANE, 0, "cone1_uvmapp1", "box_uvmapp1"},
                          Case{TMAP_PLANE, 0, "cone1_uvmapp2", "box_uvmapp2"},
                          Case{TMAP_CYLINDER, 1, "cone1_uvmapc1", "box_uvmapc1"},
                          Case{TMAP_SPHERE, 2, "cone1_uvmaps1", "box_uvmaps1"}}) {
        SCOPED_TRACE(c.cone_map);
        cone->modified = 0;
        tool_windows_set_changed(0);
        generate(c.radio);
        EXPECT_TRUE(tool_windows_changed());
        EXPECT_EQ(cone->modified, 1);
        for (auto [object, name] : {std::pair{cone, c.cone_map}, std::pair{box, c.box_map}}) {
            entity_rec* map = entity_find_by_name(name, KIND_UVMAP);
            ASSERT_NE(map, nullptr) << name;
            EXPECT_EQ(uvmap_object(map), object);
            EXPECT_EQ(uvmap_mapping(map), c.mapping);
            EXPECT_EQ(uvmap_texture(map), nullptr);
            EXPECT_EQ(ZIZobject_getrenderstyle(map->node), 0x80);
            float at[3], gizmo_at[3];
            ZIZobject_getposition(object->node, at);
            ZIZobject_getposition(map->node, gizmo_at);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(gizmo_at[i], at[i], 1e-4);
            EXPECT_NEAR(ZIZobject_getradius(map->node), ZIZobject_getradius(object->node) + 4.0f, 1e-3);
        }
    }
    // The gizmos hang under their object: they go where it goes.
    entity_rec* map = entity_find_by_name("box_uvmapp1", KIND_UVMAP);
    const float step[3] = {0, 3, 0};
    ZIZobject_translate(box->node, step, 1);
    float at[3];
    ZIZobject_getposition(map->node, at);
    EXPECT_NEAR(at[0], 10.0f, 1e-4);
    EXPECT_NEAR(at[1], 3.0f, 1e-4);
}

// Draped Apply gives the image to the Object of each selected uv map with
// its own Texture entity, which the uv map records, and projects each
// object's co-ordinates through its own gizmo: two equal cubes at different
// places get equal co-ordinates.
TEST_F(TextureWindow, DrapedApplyProjectsThroughEachObjectsOwnMap) {
    entity_rec* a = cube("a", 0.0f);
    entity_rec* b = cube("b", 20.0f);
    selection_add(a);
    selection_add(b);
    ASSERT_NE(open(), nullptr);
    click_control(texture_eh, tool_window_open_window(TW_TEXTURE), TEX_MODE);
    generate(TMAP_PLANE);
    entity_rec* map_a = entity_find_by_name("a_uvmapp1", KIND_UVMAP);
    entity_rec* map_b = entity_find_by_name("b_uvmapp1", KIND_UVMAP);
    ASSERT_NE(map_a, nullptr);
    ASSERT_NE(map_b, nullptr);
    selection_clear();
    selection_add(map_a);
    selection_add(map_b);
    load("brick.tga");
    ZIZuniverse_setoption(5, 0);
    a->modified = b->modified = map_a->modified = 0;
    click(TW_TEXTURE_MAP, texture_map_eh, TMAP_APPLY);
    EXPECT_EQ(a->modified, 1) << "saved with the image on it";
    EXPECT_EQ(b->modified, 1);
    EXPECT_EQ(map_a->modified, 1);

    const std::string brick = dir_.file("brick.tga");
    EXPECT_EQ(textures_of(a), std::vector<std::string>(6, brick));
    EXPECT_EQ(textures_of(b), std::vector<std::string>(6, brick));
    using row = std::array<std::string, 3>;
    EXPECT_EQ(texture_entities(), (std::vector<row>{{"a", "a_texture", brick}, {"b", "b_texture", brick}}));
    ASSERT_NE(uvmap_texture(map_a), nullptr);
    EXPECT_EQ(uvmap_texture(map_a)->owner, a);
    ASSERT_NE(uvmap_texture(map_b), nullptr);
    EXPECT_EQ(uvmap_texture(map_b)->owner, b);
    EXPECT_EQ(ZIZuniverse_getoption(5), 1);

    auto uv_of = [](entity_rec* object) {
        std::vector<float> out;
        for (ZIZpoly* p = ZIZobject_getpolys(object->node); p != nullptr; p = ZIZpoly_next(p)) {
            float u[4] = {}, v[4] = {};
            EXPECT_TRUE(ZIZpoly_getuv(p, u, v));
            for (int i = 0; i < 4; ++i) {
                out.push_back(u[i]);
                out.push_back(v[i]);
            }
        }
        return out;
    };
    std::vector<float> uv_a = uv_of(a), uv_b = uv_of(b);
    ASSERT_EQ(uv_a.size(), uv_b.size());
    for (std::size_t i = 0; i < uv_a.size(); ++i) {
        EXPECT_NEAR(uv_a[i], uv_b[i], 1e-4) << i;
        EXPECT_GE(uv_a[i], -1e-4);
        EXPECT_LE(uv_a[i], 1.0f + 1e-4);
    }
}

// Two uv maps of one object applied at once: the object keeps one Texture
// entity, that of the map applied last; the other map lets go of the
// entity that was replaced instead of pointing at it.
TEST_F(TextureWindow, ReplacedTextureEntityLeavesNoUvMapPointingAtIt) {
    entity_rec* a = cube("a", 0.0f);
    selection_add(a);
    ASSERT_NE(open(), nullptr);
    click_control(texture_eh, tool_window_open_window(TW_TEXTURE), TEX_MODE);
    generate(TMAP_PLANE);
    generate(TMAP_PLANE);
    entity_rec* first = entity_find_by_name("a_uvmapp1", KIND_UVMAP);
    entity_rec* second = entity_find_by_name("a_uvmapp2", KIND_UVMAP);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    selection_clear();
    selection_add(first);
    selection_add(second);
    load("brick.tga");
    click(TW_TEXTURE_MAP, texture_map_eh, TMAP_APPLY);
    ASSERT_EQ(count_of(KIND_TEXTURE), 1);
    entity_rec* texture = entity_get_next(nullptr, KIND_TEXTURE);
    // The latest selected map comes first in selection order.
    EXPECT_EQ(uvmap_texture(first), texture);
    EXPECT_EQ(uvmap_texture(second), nullptr);
}

}  // namespace
