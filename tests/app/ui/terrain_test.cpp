// The terrain windows: what they propose, the rules of their fields, the
// terrains they make, and the Targa image turned into a height file (its
// header checks, its sampling, the file's place and what happens when the
// conversion cannot go through).
#include "../apptest.h"
#include "../../save_targets.h"
#include "../../scratch_dir.h"

#include "ui/kelwdata.h"
#include "ui/kelwtga.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

/* ---- Tiny Targa images, made here ---------------------------------------- */

/* An uncompressed true-colour image of w x h pixels of depth bits, with
 * its bytes given pixel by pixel in file order; descriptor as given. */
std::string targa(int w, int h, int depth, const std::vector<std::vector<unsigned char>>& pixels,
                  int descriptor = -1) {
    // The 18 header bytes start at zero, which in a Targa file means no identification field, no
    // colour map and an origin of 0, 0. Only the bytes that matter here are filled in.
    std::string t(18, '\0');
    t[2] = 2;
    // Sizes are stored low byte first. A width of 256 becomes the bytes 0 and 1, so the high byte
    // matters for the large image of the scan test.
    t[12] = (char)(w & 255);
    t[13] = (char)(w >> 8);
    t[14] = (char)(h & 255);
    t[15] = (char)(h >> 8);
    t[16] = (char)depth;
    // The low four bits of the descriptor give the attribute bits of a pixel. Left at -1, the
    // descriptor becomes 8 for 32-bit pixels, whose fourth byte is alpha, and 0 for the other
    // depths. Tests that want a doubtful header pass their own.
    t[17] = (char)(descriptor >= 0 ? descriptor : depth == 32 ? 8 : 0);
    // The pixel list is not compared with w times h, so the caller must supply as many pixels as
    // the header promises.
    for (const auto& p : pixels) t.append(p.begin(), p.end());
    return t;
}

/* A 24-bit image whose pixel (x, y) in file order has the grey level
 * level(x, y) in each of its three bytes. */
std::string grey24(int w, int h, const std::function<int(int, int)>& level, int descriptor = 0) {
    std::vector<std::vector<unsigned char>> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The level is cut to its low eight bits, so a level function has to stay within 0 to
            // 255 to mean what it says.
            unsigned char v = (unsigned char)level(x, y);
            px.push_back({v, v, v});
        }
    return targa(w, h, 24, px, descriptor);
}

// Builds the expected text of a height file: each value is followed by two spaces, the last of a
// row included, and each row ends in a newline.
std::string rows_of(const std::vector<std::vector<const char*>>& rows) {
    std::string t;
    for (const auto& r : rows) {
        for (const char* v : r) t += std::string(v) + "  ";
        t += "\n";
    }
    return t;
}

/* ---- The windows -------------------------------------------------------- */

struct terrain_window {
    // What the shared tests need to drive one kind of window: a label for failure messages, the
    // descriptor id, the event handler, and the ids of the controls for the name, for Generate and
    // for the placing in view.
    const char* label;
    tw_id tw;
    xvt_handler eh;
    long name;
    long generate;
    long in_view;
};

// The tables below refer to these four by address and pick out special cases by comparing
// pointers, so they must stay single objects and not be copied into the rows.
const terrain_window FLAT = {"Flat", TW_TERRAIN_FLAT, terrain_flat_eh, TFLAT_NAME, TFLAT_GENERATE, TFLAT_IN_VIEW};
const terrain_window RAND = {"Rand", TW_TERRAIN_RAND, terrain_rand_eh, TRAND_NAME, TRAND_GENERATE, TRAND_IN_VIEW};
const terrain_window DATA = {"Data", TW_TERRAIN_DATA, terrain_data_eh, TDATA_NAME, TDATA_GENERATE, TDATA_IN_VIEW};
const terrain_window TARGA = {"Targa", TW_TERRAIN_TARGA, terrain_targa_eh, TTGA_NAME, TTGA_GENERATE, TTGA_IN_VIEW};

// Fixture with a universe, the tool windows and a project whose directories are a scratch
// directory. The user's cache is pointed there as well, so the height files that the tests make
// stay out of the real home.
class Terrains : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        start_universe_and_tool_windows();
        make(KIND_ENVIRONMENT, "environment");
        view_set_current(nullptr);
        // The changed flag starts at 0, so a test that finds it set knows that its own Generate
        // did it.
        tool_windows_set_changed(0);
        std::memset(&project_, 0, sizeof project_);
        str_copy(project_.directory, sizeof project_.directory, scratch_.path().c_str());
        str_copy(project_.image_dir, sizeof project_.image_dir, scratch_.path().c_str());
        // The workspace is handed the address of a fixture member, and later edits to project_ are
        // seen by the windows: the Data test changes the directory this way. TearDown must take
        // the pointer back before the member goes.
        workspace_set_project(&project_);
        // The height file goes to the user's cache: here, the test's own.
        for (const char* v : {"XDG_CACHE_HOME", "HOME"}) {
            const char* old = std::getenv(v);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // TearDown can unset it again. HOME is saved too because the cache directory test
            // changes it.
            saved_env_.push_back({v, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        }
        setenv("XDG_CACHE_HOME", scratch_.file("cache").c_str(), 1);
    }
    void TearDown() override {
        // A loop and not a single destroy, because several random windows can be open: when the
        // newest closes, the descriptor takes up the earlier one and still counts as open.
        for (tw_id id : {TW_TERRAIN_FLAT, TW_TERRAIN_RAND, TW_TERRAIN_DATA, TW_TERRAIN_TARGA})
            while (tool_window_get(id)->open) xvt_win_destroy(tool_window_get(id)->window);
        for (xvt_win w : extra_) xvt_win_destroy(w);
        pump();
        for (const auto& [name, value] : saved_env_)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        selection_clear();
        workspace_set_project(nullptr);
        ZIZuniverse_delete();
        AppTest::TearDown();
    }
    xvt_win open(const terrain_window& k) { return open_tool_window(k.tw, k.eh); }
    // Sends the press to the window that the descriptor holds, unless one is given. The test with
    // two random windows needs the argument, as the descriptor only knows the newest.
    static void click(const terrain_window& k, long id, xvt_win win = nullptr) {
        click_control(k.eh, win != nullptr ? win : tool_window_get(k.tw)->window, id);
    }
    static bool checked(xvt_win win, long id) { return xvt_ctl_is_checked(xvt_win_get_ctl(win, id)); }
    // The expected place is spelled out here and not asked of targa_height_file, so the tests
    // compare two independent answers.
    std::string height_file() const { return scratch_.file("cache") + "/kelmora/temp.dat"; }
    std::string image(const std::string& name, const std::string& bytes) const {
        return scratch_.write(name, bytes);
    }
    /* The image converted straight into a height file of the test's own;
     * its text, or "(stopped)" when the conversion stopped. */
    std::string converted(const std::string& bytes, int nx, int nz, int altitude) {
        // The output of an earlier call is removed first, so text read back can only come from
        // this conversion.
        std::string in = image("in.tga", bytes), out = scratch_.file("out.dat");
        fs::remove(out);
        if (!targa_to_heights(in.c_str(), nx, nz, altitude, out.c_str())) return "(stopped)";
        return read_all(out);
    }

    ScratchDir scratch_;
    project project_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
    std::vector<xvt_win> extra_;
};

/* Every vertex height of an object, as its polygons name them. */
std::set<float> heights_of(ZIZobject* o) {
    // A set keeps each distinct height once, so a flat terrain gives a single value. Tests compare
    // the floats exactly, which suits heights such as 3, 4.0 or 7 that a float holds without
    // rounding.
    std::set<float> ys;
    for (ZIZpoly* p = ZIZobject_getpolys(o); p != nullptr; p = ZIZpoly_next(p))
        for (s16 k = 0; k < ZIZpoly_numvertices(p); ++k) {
            float v[3];
            ZIZvertex_getposition(ZIZpoly_getvertex(p, k), v);
            ys.insert(v[1]);
        }
    return ys;
}

// Each row sends its menu command, then compares title, proposed name, field texts and check marks
// with the row. The light named trand1 makes the random window propose trand2, while the other
// three kinds start at 1.
TEST_F(Terrains, EachWindowOpensFromItsMenuItemWithItsProposalAndDefaults) {
    struct Case {
        const terrain_window* k;
        long menu;
        const char* title;
        const char* name;
        std::vector<std::pair<long, const char*>> fields;
        std::vector<std::pair<long, bool>> checks;
    };
    make(KIND_LIGHT, "trand1");  // names are unique across the named kinds
    for (const Case& c : std::vector<Case>{
             {&FLAT, M_TERRAIN_FLAT, "Terrain - Flat", "terrflat1",
              {{8, "0.0"}, {9, "1.0"}, {10, "1.0"}, {11, "4"}, {12, "4"}},
              {{13, true}, {15, true}}},
             {&RAND, M_TERRAIN_RAND, "Terrain - Rand", "trand2",
              {{4, "0.0"}, {7, "0.5"}, {8, "255"}, {13, "10.0"}, {14, "10.0"}, {15, "10"}, {16, "10"}},
              {{17, true}, {18, true}, {19, false}, {20, true}}},
             {&DATA, M_TERRAIN_DATA, "Terrain - Data", "data1",
              {{4, "No Name"}, {8, "10.0"}, {9, "10.0"}, {14, "50"}, {15, "50"}},
              {{16, true}, {17, true}, {18, false}, {19, true}}},
             {&TARGA, M_TERRAIN_TARGA, "Terrain - Targa", "targa1",
              {{4, "test.tga"}, {10, "10.0"}, {11, "10.0"}, {12, "10.0"}, {19, "50"}, {20, "50"}},
              {{15, true}, {16, true}, {17, false}, {18, true}}},
         }) {
        SCOPED_TRACE(c.title);
        xvt_event ev{};
        ev.type = XVT_E_COMMAND;
        ev.v.cmd.tag = c.menu;
        do_menu_command(nullptr, &ev);
        pump();
        xvt_win w = tool_window_get(c.k->tw)->window;
        ASSERT_NE(w, nullptr);
        char title[64] = "";
        xvt_win_get_title(w, title, sizeof title);
        EXPECT_STREQ(title, c.title);
        EXPECT_EQ(text_of(w, c.k->name), c.name);
        for (const auto& [id, text] : c.fields) EXPECT_EQ(text_of(w, id), text) << id;
        for (const auto& [id, on] : c.checks) EXPECT_EQ(checked(w, id), on) << id;
        // The menu item again: a further random window; the others come up.
        do_menu_command(nullptr, &ev);
        pump();
        xvt_win again = tool_window_get(c.k->tw)->window;
        if (c.k == &RAND) {
            EXPECT_NE(again, w);
            extra_.push_back(w);
        } else {
            EXPECT_EQ(again, w);
        }
    }
    EXPECT_EQ(xvt_responder_record_count(), 0);
}

TEST_F(Terrains, FlatWithDefaultsIsAFourByFourChequerOfUnitCellsAtHeightZero) {
    xvt_win w = open(FLAT);
    click(FLAT, FLAT.in_view);  // left where the engine builds it
    click(FLAT, FLAT.generate);
    entity_rec* e = entity_find_by_name("terrflat1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(ZIZobject_getname(e->node), "terrflat1");
    // A flat terrain has one polygon per cell, 4 x 4 = 16, where the random and height-file
    // terrains have two per cell.
    EXPECT_EQ(ZIZobject_numpolys(e->node), 16);
    float ext[3];
    ZIZobject_getextents(e->node, ext);
    EXPECT_NEAR(ext[0], 4.0f, 1e-4f);
    EXPECT_NEAR(ext[1], 0.0f, 1e-4f);
    EXPECT_NEAR(ext[2], 4.0f, 1e-4f);
    EXPECT_EQ(heights_of(e->node), (std::set<float>{0.0f}));
    int red = 0, blue = 0;
    for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p)) {
        EXPECT_TRUE(ZIZpoly_getbothsides(p));
        u8 r, g, b;
        ZIZpoly_getrgb(p, &r, &g, &b);
        // Each comparison adds 1 or 0. The colours are tested with margins, since the exact
        // components are not the point: half of the 16 cells must be clearly red and half clearly
        // blue.
        red += r > 200 && g < 50 && b < 50;
        blue += b > 200 && r < 50 && g < 50;
    }
    EXPECT_EQ(red, 8);
    EXPECT_EQ(blue, 8);
    EXPECT_TRUE(e->modified);
    EXPECT_STREQ(e->file_name, "");
    EXPECT_TRUE(tool_windows_changed());
    // The window opened with terrflat1, but the proposals made after a Generate use the shorter
    // stem tflat.
    EXPECT_EQ(text_of(w, TFLAT_NAME), "tflat1");
    // The next proposal skips a name another entity holds.
    make(KIND_LIGHT, "tflat2");
    click(FLAT, FLAT.generate);
    EXPECT_NE(entity_find_by_name("tflat1", KIND_OBJECT), nullptr);
    EXPECT_EQ(text_of(w, TFLAT_NAME), "tflat3");
    EXPECT_EQ(xvt_responder_record_count(), 0);
}

// Base 5, magnitude 2 and 4 steps give heights 1 apart. The highest step is k = 3, which is 6, so
// base plus magnitude, here 7, does not occur.
TEST_F(Terrains, RandomHeightsAreStepsAboutTheBase) {
    xvt_win w = open(RAND);
    click(RAND, RAND.in_view);
    type(w, TRAND_ALTITUDE, "5");
    type(w, TRAND_MAG, "2");
    type(w, TRAND_NSTEPS, "4");
    type(w, TRAND_CELLS_X, "6");
    type(w, TRAND_CELLS_Z, "5");
    click(RAND, RAND.generate);
    entity_rec* e = entity_find_by_name("trand1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    // Each of the 6 x 5 cells is split into two polygons, which makes 60.
    EXPECT_EQ(ZIZobject_numpolys(e->node), 6 * 5 * 2);
    // base + m (2k - n) / n for k in 0..n-1: 3, 4, 5 and 6, and no other.
    std::set<float> ys = heights_of(e->node);
    for (float y : ys) EXPECT_TRUE(y == 3.0f || y == 4.0f || y == 5.0f || y == 6.0f) << y;
    // The 7 x 6 vertices are drawn at random, so the exact set cannot be fixed. Two different
    // heights are enough to rule out a terrain that came out level.
    EXPECT_GE(ys.size(), 2u);
    float ext[3];
    ZIZobject_getextents(e->node, ext);
    // The cell lengths keep their default of 10, so 6 cells measure 60 and 5 cells measure 50.
    EXPECT_NEAR(ext[0], 60.0f, 1e-3f);
    EXPECT_NEAR(ext[2], 50.0f, 1e-3f);
    EXPECT_EQ(text_of(w, TRAND_NAME), "trand2");
}

/* The control focused after Generate when a field is refused, 0 when none
 * was. */
long refused_field(xvt_win win, const std::function<void()>& generate) {
    // Earlier dialogs are dropped first, so a warning found below belongs to this press of
    // Generate.
    xvt_responder_clear();
    generate();
    // The focus is read only after several rounds of event handling, so that a focus change still
    // waiting in the queue has taken effect.
    for (int j = 0; j < 5; ++j) xvt_app_process_pending_events();
    if (!dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value")) return 0;
    return xvt_ctl_get_id(xvt_win_get_focus_in(win));
}

// Several bad values are typed at once and only the first in the order of checking may be
// reported. In the second Flat row both 11 and 9 are bad, and 11 is refused because the cell
// counts are checked before the cell lengths. A refused value of 0 marks a row in which all fields
// pass.
TEST_F(Terrains, FieldRulesInTheirCheckOrder) {
    struct Case {
        const terrain_window* k;
        std::vector<std::pair<long, const char*>> typed;
        long refused;
    };
    const std::vector<Case> cases = {
        // Flat: 8, 11, 12, 9, 10.
        {&FLAT, {{8, "x"}, {11, "x"}, {9, "x"}}, 8},
        {&FLAT, {{8, "-3.5"}, {11, "0"}, {9, "x"}}, 11},
        {&FLAT, {{11, "32768"}}, 11},  // more cells than the engine counts
        {&FLAT, {{11, "2.5"}}, 11},
        {&FLAT, {{12, "-1"}, {9, "0"}}, 12},
        {&FLAT, {{9, "0"}, {10, "0"}}, 9},
        {&FLAT, {{10, "-2"}}, 10},
        {&FLAT, {{8, "-3.5"}, {11, "2"}, {12, "3"}, {9, "0.5"}, {10, "2"}}, 0},
        // Random: 4, 7, 8, 15, 16, 13, 14.
        {&RAND, {{4, "up"}, {7, "0"}}, 4},
        {&RAND, {{7, "0"}, {8, "1"}}, 7},
        {&RAND, {{8, "1"}, {15, "0"}}, 8},  // one step has no heights to choose
        {&RAND, {{8, "40000"}}, 8},
        {&RAND, {{15, "0"}, {16, "0"}}, 15},
        {&RAND, {{16, "99999"}, {13, "0"}}, 16},
        {&RAND, {{13, "0"}, {14, "0"}}, 13},
        {&RAND, {{14, "-1"}}, 14},
        {&RAND, {{4, "-1"}, {8, "2"}, {15, "1"}, {16, "1"}}, 0},
        // Data: 8, 9, 14, 15 (the path is not checked).
        {&DATA, {{8, "0"}, {14, "0"}}, 8},
        {&DATA, {{9, "x"}}, 9},
        {&DATA, {{14, "0"}, {15, "0"}}, 14},
        {&DATA, {{15, "40000"}}, 15},
        // Targa: 10, 11, 12, 19, 20.
        {&TARGA, {{10, "0"}, {11, "0"}}, 10},
        {&TARGA, {{11, "-10"}, {12, "0"}}, 11},
        {&TARGA, {{12, "0"}, {19, "0"}}, 12},
        {&TARGA, {{19, "-4"}}, 19},
        {&TARGA, {{20, "seven"}}, 20},
    };
    for (const Case& c : cases) {
        std::string label = c.k->label;
        for (const auto& [id, text] : c.typed) label += " " + std::to_string(id) + "=" + text;
        SCOPED_TRACE(label);
        xvt_win w = open(*c.k);
        // Control 4 holds the path in both windows. It is pointed at a file that does not exist,
        // so the outcome does not depend on what a default path happens to name.
        if (c.k == &DATA || c.k == &TARGA) type(w, 4, scratch_.file("none"));
        for (const auto& [id, text] : c.typed) type(w, id, text);
        // Counted for each row, because the rows that pass leave their terrain behind for the rows
        // after them.
        int before = count_of(KIND_OBJECT);
        long got = refused_field(w, [&] { click(*c.k, c.k->generate); });
        EXPECT_EQ(got, c.refused);
        if (c.refused != 0) {
            EXPECT_EQ(count_of(KIND_OBJECT), before);
        }
        // The fields keep what was typed.
        for (const auto& [id, text] : c.typed) EXPECT_EQ(text_of(w, id), text);
        // The window is closed after each row so that the next one opens with default fields. A
        // row types only the values it is about and relies on the rest being valid.
        xvt_win_destroy(w);
        pump();
    }
}

// Each window is given a name with a space and then one that a light already holds. Both must end
// in one warning, no object, and the next free proposal in the name field.
TEST_F(Terrains, NamesAreCheckedBeforeTheFieldsAndReplacedByTheNextProposal) {
    make(KIND_LIGHT, "lamp");
    for (const auto& [k, next] : std::vector<std::pair<const terrain_window*, const char*>>{
             {&FLAT, "tflat1"}, {&RAND, "trand1"}, {&DATA, "data1"}, {&TARGA, "targa1"}}) {
        SCOPED_TRACE(k->label);
        xvt_win w = open(*k);
        for (const auto& [name, warning] : std::vector<std::pair<std::string, std::string>>{
                 {"two words", "This name is invalid. Please try again"},
                 {"lamp", "This name already exists. Please try again"}}) {
            xvt_responder_clear();
            type(w, k->name, name);
            click(*k, k->generate);
            // The whole list of warnings is compared. The Data and Targa windows still hold their
            // default paths here, so a second warning about a file would show that work went on
            // after the name was refused.
            EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), (std::vector<std::string>{warning}));
            EXPECT_EQ(text_of(w, k->name), next);
        }
        EXPECT_EQ(count_of(KIND_OBJECT), 0);
    }
}

// Works on the resource definitions alone, so it needs neither the fixture nor an open window.
// Entry 0 describes the window, the controls follow, and an entry of type XVT_W_NONE ends the
// list.
TEST(TerrainLayout, EveryControlIsInsideItsWindowAndNoneOverlap) {
    for (long id : {113L, 114L, 152L, 153L}) {
        SCOPED_TRACE(id);
        xvt_res_entry* def = xvt_res_get_win_def(id);
        ASSERT_NE(def, nullptr);
        const int width = def[0].rect.right, height = def[0].rect.bottom;
        std::vector<xvt_rect> rects;
        for (int i = 1; def[i].type != XVT_W_NONE; ++i) {
            const xvt_rect& r = def[i].rect;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height) << def[i].id;
            // Each control is compared with those before it, which covers every pair once.
            // Touching edges are allowed: a right edge equal to the neighbour's left edge does not
            // count as an overlap.
            for (const xvt_rect& o : rects)
                EXPECT_TRUE(r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top)
                    << "control " << def[i].id << " overlaps another";
            rects.push_back(r);
        }
        // The definition belongs to the caller and has to be freed. The checks inside the loop are
        // EXPECTs, which do not leave the function, so this line is still reached when one fails.
        xvt_res_free_win_def(def);
    }
}

/* ---- Targa conversion --------------------------------------------------- */

TEST_F(Terrains, TargaPixelsBecomeHeightsRowByRowInFileOrder) {
    // A height is the altitude times the sum of the three colour components over the largest
    // possible sum. For 24 and 32 bits that sum is 3 x 255 = 765, for 16 bits 3 x 31 = 93. With
    // the altitude set to the same number the height equals the sum: 10, 20, 30 gives 60.
    struct Case {
        const char* label;
        std::string image;
        int altitude;
        std::string want;
    };
    // Two by two pixels; altitudes that make the sums come out whole.
    const auto px24 = [](unsigned char a, unsigned char b, unsigned char c) {
        return std::vector<unsigned char>{a, b, c};
    };
    const auto px16 = [](unsigned r, unsigned g, unsigned b) {
        // Five bits for each component, red highest, stored low byte first. The components 31, 0,
        // 29 with the top bit set make 0xFC1D, written as the bytes 1D and FC, and their sum of 60
        // is the height expected.
        unsigned w = b | g << 5 | r << 10 | 0x8000;  // the top bit counts for nothing
        return std::vector<unsigned char>{(unsigned char)(w & 255), (unsigned char)(w >> 8)};
    };
    // The pixels are given different alpha values, so alpha mixed into the sum, or a pixel taken
    // as three bytes long, would change the heights.
    const auto px32 = [](unsigned char a, unsigned char b, unsigned char c, unsigned char alpha) {
        return std::vector<unsigned char>{a, b, c, alpha};
    };
    // The first pixels of the file form the first row of heights. The top-down image below expects
    // this same text, which shows that the rows are not turned round.
    const std::string bottom_up = rows_of({{"3.000000", "765.000000"}, {"0.000000", "60.000000"}});
    for (const Case& c : std::vector<Case>{
             {"24 bits", targa(2, 2, 24, {px24(1, 1, 1), px24(255, 255, 255), px24(0, 0, 0), px24(10, 20, 30)}),
              765, bottom_up},
             // The origin bit (top-down) is not consulted: rows as they lie.
             {"24 bits top-down",
              targa(2, 2, 24, {px24(1, 1, 1), px24(255, 255, 255), px24(0, 0, 0), px24(10, 20, 30)}, 0x20),
              765, bottom_up},
             {"16 bits", targa(2, 2, 16, {px16(1, 1, 1), px16(31, 31, 31), px16(0, 0, 0), px16(31, 0, 29)}, 1),
              93, rows_of({{"3.000000", "93.000000"}, {"0.000000", "60.000000"}})},
             {"32 bits, alpha read and passed over",
              targa(2, 2, 32, {px32(1, 1, 1, 9), px32(255, 255, 255, 0), px32(0, 0, 0, 255), px32(10, 20, 30, 7)}),
              765, bottom_up},
             {"white is the altitude", targa(2, 1, 24, {px24(255, 255, 255), px24(0, 0, 0)}), 10,
              rows_of({{"10.000000", "0.000000"}})},
         }) {
        SCOPED_TRACE(c.label);
        // Byte 14 is the low half of the image height, which is enough for images of one or two
        // rows. Taking it from the header keeps one sample per pixel in each case.
        int rows = (unsigned char)c.image[14];
        EXPECT_EQ(converted(c.image, 2, rows, c.altitude), c.want);
    }
}

TEST_F(Terrains, TargaSamplesAreTakenAtEvenStepsAcrossTheImage) {
    // 8 x 4 pixels, grey level 10 x + y; 5 x 3 samples step 1.6 and 1.33:
    // columns 0, 1, 3, 4, 6 and rows 0, 1, 2. Altitude 765 reads back 3 x
    // the level.
    std::string img = grey24(8, 4, [](int x, int y) { return 10 * x + y; });
    std::string want;
    for (int row : {0, 1, 2}) {
        for (int col : {0, 1, 3, 4, 6}) {
            char v[32];
            // The level is in all three bytes, so the sum is three times the level: column 6, row
            // 2 has level 62 and height 186. The width of 5 adds no padding, since six decimals
            // already make at least eight characters.
            std::snprintf(v, sizeof v, "%5f  ", 3.0 * (10 * col + row));
            want += v;
        }
        want += "\n";
    }
    EXPECT_EQ(converted(img, 5, 3, 765), want);
    // More samples than pixels repeat pixels; an altitude truncated to 0
    // flattens everything.
    EXPECT_EQ(converted(grey24(2, 1, [](int x, int) { return 200 * x + 50; }), 4, 2, 765),
              rows_of({{"150.000000", "150.000000", "750.000000", "750.000000"},
                       {"150.000000", "150.000000", "750.000000", "750.000000"}}));
    // With altitude 0 each height is 0 whatever the pixel, and the conversion still succeeds and
    // writes its row.
    EXPECT_EQ(converted(img, 2, 1, 0), rows_of({{"0.000000", "0.000000"}}));
    EXPECT_EQ(xvt_responder_record_count(), 0);
}

// Each row damages a copy of one good image and names the warnings expected. Hard errors stop at
// once without a question. Doubtful headers warn, then ask, and on Continue must give the same
// heights as the good image.
TEST_F(Terrains, TargaHeaderChecks) {
    struct Case {
        const char* label;
        std::function<void(std::string&)> change;
        std::vector<std::string> warnings;
        bool asked;        // the question about a doubtful file
        bool continue_on;  // the answer, when asked
        bool converted;
    };
    const std::string good = grey24(2, 2, [](int x, int y) { return 100 * x + y; });
    // The reference text comes from the same converter. The check after it makes sure that the
    // rows are not compared with a conversion that stopped.
    const std::string good_text = converted(good, 2, 2, 765);
    ASSERT_NE(good_text, "(stopped)");
    const std::vector<Case> cases = {
        {"run-length", [](std::string& t) { t[2] = 10; }, {"Targa image type: 10\n"}, false, false, false},
        {"run-length colour-mapped", [](std::string& t) { t[2] = 9; }, {"Targa image type: 9\n"}, false, false, false},
        {"no image data", [](std::string& t) { t[2] = 0; }, {"Targa image type: 0\n"}, false, false, false},
        {"8 bits", [](std::string& t) { t[16] = 8; }, {"Unknown Targa format (8)\n"}, false, false, false},
        {"2-way interleaving", [](std::string& t) { t[17] = 0x40; },
         {"2-way interleaving format found. (Currently unsupported)\n"}, false, false, false},
        {"4-way interleaving", [](std::string& t) { t[17] = (char)0x80; },
         {"4-way interleaving format found. (Currently unsupported)\n"}, false, false, false},
        {"unknown interleaving", [](std::string& t) { t[17] = (char)0xC0; },
         {"Unknown interleaving format found.\n"}, false, false, false},
        {"short header", [](std::string& t) { t.resize(17); },
         {"EOF reached/read-error while reading targa header file\n"}, false, false, false},
        {"pixels cut short", [](std::string& t) { t.resize(t.size() - 1); },
         {"unexpected EOF found...(1,1)\n"}, false, false, false},
        {"no width", [](std::string& t) { t[12] = 0; }, {"Targa image IMG holds no pixels\n"}, false, false, false},
        // Doubtful, but plain pixels: asked, and read on "Continue".
        {"attribute bits, 24", [](std::string& t) { t[17] = 8; },
         {"Incorrect number of attribute bits (8) for Targa24 format.\n"}, true, true, true},
        {"reserved bit", [](std::string& t) { t[17] = 0x10; },
         {"Reserved bit 4 in descriptor byte has been set\n"}, true, true, true},
        {"grey image type, cancelled", [](std::string& t) { t[2] = 3; }, {"Targa image type: 3\n"}, true, false, false},
        {"colour map skipped",
         [](std::string& t) {
             // Byte 1 announces a colour map, byte 5 counts its entries and byte 7 gives the bits
             // of each. 15 bits take two bytes, so two entries make the four bytes inserted after
             // the header. If they were not skipped, the pixels would be read four bytes early and
             // the heights would differ.
             t[1] = 1;
             t[5] = 2;   // two entries
             t[7] = 15;  // of two bytes each
             t.insert(18, "\x11\x22\x33\x44");
         },
         {"Colour map included... skipping approprite number of bytes.\n"}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = good;
        c.change(bytes);
        xvt_responder_clear();
        // The answer is queued before the conversion starts, because the question comes up in the
        // middle of it. Button 1 is Continue and button 2 is Cancel.
        if (c.asked) xvt_responder_push_button(c.continue_on ? 1 : 2);
        std::string got = converted(bytes, 2, 2, 765);
        std::vector<std::string> want = c.warnings;
        // The rows write IMG where the message has the image's path, since that path lies in the
        // scratch directory and is filled in here.
        for (std::string& w : want)
            if (w.find("IMG") != std::string::npos) w.replace(w.find("IMG"), 3, scratch_.file("in.tga"));
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), want);
        std::vector<std::string> asked = dialogs_of(XVT_RESP_ASK);
        if (c.asked) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], "File " + scratch_.file("in.tga") + " is of unknown format");
            // The question is expected as the last dialog recorded, so the user has seen the
            // warning before being asked. The detail lists the buttons in the order that the
            // queued numbers refer to.
            EXPECT_EQ(std::string(xvt_responder_record(xvt_responder_record_count() - 1)->detail),
                      "Continue\nCancel");
        } else {
            EXPECT_TRUE(asked.empty());
        }
        EXPECT_EQ(got, c.converted ? good_text : "(stopped)");
    }
    // The attribute rules of the other depths.
    for (const auto& [depth, descriptor, message] : std::vector<std::tuple<int, int, std::string>>{
             {16, 2, "Incorrect number of attribute bits (2) for Targa16 format\n"},
             {32, 0, "Incorrect number of attribute bits (0) for Targa32 format.\n"}}) {
        SCOPED_TRACE(depth);
        xvt_responder_clear();
        xvt_responder_push_button(2);
        // Four zero pixels of two or four bytes each, so the image is complete for its depth and
        // only the descriptor is doubtful.
        std::vector<std::vector<unsigned char>> px(4, std::vector<unsigned char>(depth / 8, 0));
        EXPECT_EQ(converted(targa(2, 2, depth, px, descriptor), 2, 2, 765), "(stopped)");
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), (std::vector<std::string>{message}));
        EXPECT_EQ(dialogs_of(XVT_RESP_ASK).size(), 1u);
    }
}

// The height file keeps the rules of the engine's one save routine over
// every kind of target (a link stays a link, a FIFO or a device is refused
// and never written, a full disk keeps the old file).
TEST_F(Terrains, HeightFilesGoThroughTheOneSaveRoutine) {
    const std::string in = image("in.tga", grey24(2, 2, [](int x, int y) { return 100 * x + y; }));
    xvt_responder_clear();
    // The image and the sample counts stay the same throughout, and only the target file varies.
    // One callback saves to the file it is given, the other hands over the dialogs raised since it
    // was last asked.
    expect_saves_through_the_one_routine(
        scratch_.file("targets"), ".dat",
        [&](const std::string& file) { return targa_to_heights(in.c_str(), 2, 2, 765, file.c_str()); },
        [] { return dialogs_taken(); });
}

// First a good image is built into a terrain, and the height file is kept as the reference. Then a
// series of failures follows in the same window, and none may add an object or alter that file.
TEST_F(Terrains, TargaTerrainIsBuiltFromItsOwnHeightsOrNotAtAll) {
    xvt_win w = open(TARGA);
    click(TARGA, TARGA.in_view);
    type(w, TTGA_SAMPLES_X, "3");
    type(w, TTGA_SAMPLES_Z, "2");
    // The altitude is cut to a whole number, so white pixels come out at 7 and not at 7.9.
    type(w, TTGA_ALTITUDE, "7.9");
    std::string white = image("white.tga", grey24(3, 2, [](int, int) { return 255; }));
    type(w, TTGA_FILE, white);
    {
        app_set_verbose(1);
        StdoutCapture out;
        click(TARGA, TARGA.generate);
        // Verbose output is switched on only around the press, so later messages stay quiet.
        app_set_verbose(0);
        const std::string said = out.take();
        const std::string want = "info: reading file...\ninfo: terrain data stored at: " + height_file() + "\n";
        // Only the start of the output is compared, which leaves room for further messages while
        // the terrain is built.
        EXPECT_EQ(said.substr(0, want.size()), want);
    }
    entity_rec* e = entity_find_by_name("targa1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    // 3 x 2 samples are the corners of 2 x 1 cells, and each cell makes two polygons. The default
    // cell length of 10 then gives the extents 20 and 10 below.
    EXPECT_EQ(ZIZobject_numpolys(e->node), 2 * 1 * 2);
    EXPECT_EQ(heights_of(e->node), (std::set<float>{7.0f}));
    float ext[3];
    ZIZobject_getextents(e->node, ext);
    EXPECT_NEAR(ext[0], 20.0f, 1e-3f);
    EXPECT_NEAR(ext[2], 10.0f, 1e-3f);
    const std::string heights = read_all(height_file());
    EXPECT_EQ(heights, rows_of({{"7.000000", "7.000000", "7.000000"}, {"7.000000", "7.000000", "7.000000"}}));
    // The name field moves on to targa2, as the terrain just made now holds targa1.
    EXPECT_EQ(text_of(w, TTGA_NAME), "targa2");
    // The height file is the user's alone.
    struct stat st;
    ASSERT_EQ(stat((scratch_.file("cache") + "/kelmora").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Whatever stops the next conversion, nothing is built from the
    // heights of the last one, and they stay as they were.
    struct Stop {
        const char* label;
        std::function<void()> arrange;
        std::vector<std::string> warnings;
    };
    const std::string missing = scratch_.file("missing.tga");
    // The order of the rows matters: each one changes only what it needs in the shared window and
    // on disk, and relies on what the rows before it left there.
    for (const Stop& s : std::vector<Stop>{
             {"one sample a row",
              [&] { type(w, TTGA_SAMPLES_X, "1.5"); },
              {"unable to create data terrain\n"}},
             {"missing image",
              [&] {
                  // Puts the sample count back to 3 first, so that the missing file is the one
                  // thing left to stop the conversion.
                  type(w, TTGA_SAMPLES_X, "3");
                  type(w, TTGA_FILE, missing);
              },
              {"File " + missing + " cannot be opened \n"}},
             {"image ends in its last row",
              [&] {
                  std::string t = grey24(3, 2, [](int, int) { return 0; });
                  // The six pixels take 18 bytes. With two gone the last pixel has only one of its
                  // three, and the warning names it by column and row, counted from 0: (2,1).
                  t.resize(t.size() - 2);
                  type(w, TTGA_FILE, image("short.tga", t));
              },
              {"unexpected EOF found...(2,1)\n"}},
             {"run-length image",
              [&] {
                  std::string t = grey24(3, 2, [](int, int) { return 0; });
                  t[2] = 10;
                  type(w, TTGA_FILE, image("rle.tga", t));
              },
              {"Targa image type: 10\n"}},
             {"height file cannot be replaced",
              [&] {
                  // The image itself is good, so only the saving can fail. It is black, so its
                  // heights would be 0 and could not be mistaken for the earlier 7s if they were
                  // written after all.
                  type(w, TTGA_FILE, image("black.tga", grey24(3, 2, [](int, int) { return 0; })));
                  fs::rename(height_file(), height_file() + ".kept");
                  // A directory under the height file's name cannot be replaced by a file. The
                  // real one waits beside it as .kept until the next row puts it back.
                  fs::create_directory(height_file());
              },
              {"unable to write terrain data to " + height_file() + "\n",
               "Can't save to '" + height_file() + "': it is not a regular file\n"}},
             {"no cache directory",
              [&] {
                  // Undoes the row before: the directory is removed and the kept height file
                  // returns to its name, so the comparison at the end still looks at the first
                  // conversion's file.
                  fs::remove(height_file());
                  fs::rename(height_file() + ".kept", height_file());
                  setenv("XDG_CACHE_HOME", scratch_.file("plain").c_str(), 1);
                  // The cache path now names a plain file, and no directory can be made below it.
                  write_all(scratch_.file("plain"), "a file, not a directory");
              },
              {"unable to make the directory " + scratch_.file("plain") + "/kelmora for terrain data\n"}},
         }) {
        SCOPED_TRACE(s.label);
        s.arrange();
        xvt_responder_clear();
        const int before = count_of(KIND_OBJECT);
        click(TARGA, TARGA.generate);
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), s.warnings);
        EXPECT_EQ(count_of(KIND_OBJECT), before);
    }
    setenv("XDG_CACHE_HOME", scratch_.file("cache").c_str(), 1);
    EXPECT_EQ(read_all(height_file()), heights);
    // No half-written file is left beside it.
    int files = 0;
    for (const auto& f : fs::directory_iterator(scratch_.file("cache") + "/kelmora")) {
        (void)f;
        ++files;
    }
    // temp.dat alone may be left in the directory, so a temporary file from one of the stopped
    // saves would show up in the count.
    EXPECT_EQ(files, 1);
}

// The path follows XDG_CACHE_HOME if it is absolute, else .cache under HOME. With neither set
// there is no place for the file: the call returns false and raises one warning.
TEST_F(Terrains, HeightFileLivesInTheUsersCacheDirectory) {
    char path[1024];
    ASSERT_TRUE(targa_height_file(path, sizeof path));
    EXPECT_EQ(std::string(path), height_file());
    // Without XDG_CACHE_HOME (or with a relative one, which does not
    // count), the cache under HOME.
    for (const char* xdg : {(const char*)nullptr, "relative/cache"}) {
        if (xdg != nullptr) setenv("XDG_CACHE_HOME", xdg, 1);
        else unsetenv("XDG_CACHE_HOME");
        setenv("HOME", scratch_.file("home").c_str(), 1);
        ASSERT_TRUE(targa_height_file(path, sizeof path));
        EXPECT_EQ(std::string(path), scratch_.file("home") + "/.cache/kelmora/temp.dat");
        // The call also makes the directory, since nothing in the test creates it. In the second
        // round of the loop it is already there, which must not count as a failure.
        EXPECT_TRUE(fs::is_directory(scratch_.file("home") + "/.cache/kelmora"));
    }
    unsetenv("HOME");
    unsetenv("XDG_CACHE_HOME");
    xvt_responder_clear();
    EXPECT_FALSE(targa_height_file(path, sizeof path));
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING).size(), 1u);
}

// Scan fills in one less than the image's width and height, so 256 x 200 gives 255 and 199. An
// image that cannot be read sets both counts back to the default of 50 and leaves one warning.
TEST_F(Terrains, ScanImageFillsTheSampleCounts) {
    xvt_win w = open(TARGA);
    click(TARGA, TARGA.in_view);
    std::string big = image("big.tga", grey24(256, 200, [](int x, int y) { return (x + y) & 255; }));
    // Ten bytes are fewer than the 18 of the header, so the read ends before the size is known in
    // full.
    std::string cut = image("cut.tga", std::string(10, '\0'));
    struct Case {
        std::string path;
        const char* x;
        const char* z;
        std::string warning;
    };
    for (const Case& c : std::vector<Case>{
             {big, "255", "199", ""},
             {scratch_.file("gone.tga"), "50", "50", "File " + scratch_.file("gone.tga") + " cannot be opened \n"},
             {cut, "50", "50", "EOF reached/read-error while reading targa header file\n"},
         }) {
        SCOPED_TRACE(c.path);
        xvt_responder_clear();
        // 7 is neither a scanned count nor the default, so a field that Scan left alone would be
        // noticed in each row.
        type(w, TTGA_SAMPLES_X, "7");
        type(w, TTGA_SAMPLES_Z, "7");
        type(w, TTGA_FILE, c.path);
        click(TARGA, TTGA_SCAN);
        EXPECT_EQ(text_of(w, TTGA_SAMPLES_X), c.x);
        EXPECT_EQ(text_of(w, TTGA_SAMPLES_Z), c.z);
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }
    // The scanned counts sample 255 x 199 pixels: 254 x 198 cells.
    type(w, TTGA_FILE, big);
    click(TARGA, TTGA_SCAN);
    click(TARGA, TARGA.generate);
    entity_rec* e = entity_find_by_name("targa1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    // 254 x 198 cells with two polygons each make 100584, more than a 16-bit count can hold.
    EXPECT_EQ(ZIZobject_numpolys(e->node), 254 * 198 * 2);
}

/* ---- Data window -------------------------------------------------------- */

TEST_F(Terrains, DataTerrainReadsItsHeightFile) {
    xvt_win w = open(DATA);
    click(DATA, DATA.in_view);
    // Its first path names no file.
    click(DATA, DATA.generate);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), (std::vector<std::string>{"unable to create data terrain\n"}));
    EXPECT_EQ(count_of(KIND_OBJECT), 0);
    // The failed attempt does not use up the name, and the next Generate still makes data1.
    EXPECT_EQ(text_of(w, TDATA_NAME), "data1");

    // Browse starts in the project directory and fills in the path.
    scratch_.write("hills.dat", "0 1 2\n3 4 5\n");
    xvt_responder_clear();
    xvt_responder_push_file(scratch_.path().c_str(), "hills.dat");
    click(DATA, TDATA_BROWSE);
    ASSERT_EQ(xvt_responder_record_count(), 1);
    EXPECT_EQ(xvt_responder_record(0)->kind, XVT_RESP_FILE_OPEN);
    EXPECT_STREQ(xvt_responder_record(0)->text, "Select Data file...");
    // rfind with position 0 tests whether the detail starts with the text, here the directory in
    // which the dialog opens.
    EXPECT_EQ(std::string(xvt_responder_record(0)->detail).rfind(scratch_.path() + "\n", 0), 0u);
    EXPECT_EQ(text_of(w, TDATA_FILE), scratch_.file("hills.dat"));
    type(w, TDATA_SAMPLES_X, "3.9");  // truncated: three samples a row
    type(w, TDATA_SAMPLES_Z, "2");
    type(w, TDATA_LENGTH_X, "2");
    click(DATA, DATA.generate);
    entity_rec* e = entity_find_by_name("data1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ZIZobject_numpolys(e->node), 2 * 1 * 2);
    // The file has two rows of three, and each of its six numbers must turn up as a vertex height.
    EXPECT_EQ(heights_of(e->node), (std::set<float>{0, 1, 2, 3, 4, 5}));
    float ext[3];
    ZIZobject_getextents(e->node, ext);
    // Across x there are two cells of the typed length 2, which makes 4. Across z there is one
    // cell of the default length 10.
    EXPECT_NEAR(ext[0], 4.0f, 1e-3f);
    EXPECT_NEAR(ext[2], 10.0f, 1e-3f);

    // A project directory the toolkit cannot take: no dialog opens.
    str_copy(project_.directory, sizeof project_.directory, scratch_.file("nowhere").c_str());
    xvt_responder_clear();
    click(DATA, TDATA_BROWSE);
    std::vector<std::string> errors = dialogs_of(XVT_RESP_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    // Only the start is compared, because the text goes on with a source line number that moves
    // when the code is edited.
    EXPECT_EQ(errors[0].rfind("Error: in File 'kelwdata' at Line ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "failed to convert image dir to xvt representation\n");
    EXPECT_TRUE(dialogs_of(XVT_RESP_FILE_OPEN).empty());
}

TEST_F(Terrains, TargaBrowseLooksForImagesInTheImageDirectory) {
    xvt_win w = open(TARGA);
    // The image is not created beforehand: Browse only copies the chosen path into the field, and
    // nothing is read until Scan or Generate.
    xvt_responder_push_file(scratch_.path().c_str(), "hill.tga");
    click(TARGA, TTGA_BROWSE);
    ASSERT_EQ(xvt_responder_record_count(), 1);
    EXPECT_STREQ(xvt_responder_record(0)->text, "Select Image file...");
    // The detail starts with the directory and then the file type, so the dialog was asked to list
    // tga files.
    EXPECT_EQ(std::string(xvt_responder_record(0)->detail).rfind(scratch_.path() + "\ntga\n", 0), 0u);
    EXPECT_EQ(text_of(w, TTGA_FILE), scratch_.file("hill.tga"));
}

/* ---- Several random windows --------------------------------------------- */

TEST_F(Terrains, EachRandomWindowGeneratesFromItsOwnFields) {
    // After each opening the descriptor holds the newest window, so each handle has to be read
    // before the next one opens. From here on the first window can be reached only through the
    // handle kept in first.
    ASSERT_TRUE(tool_window_open_another(tool_window_get(TW_TERRAIN_RAND), terrain_rand_eh));
    pump();
    xvt_win first = tool_window_get(TW_TERRAIN_RAND)->window;
    ASSERT_TRUE(tool_window_open_another(tool_window_get(TW_TERRAIN_RAND), terrain_rand_eh));
    pump();
    xvt_win second = tool_window_get(TW_TERRAIN_RAND)->window;
    ASSERT_NE(first, second);
    // The second opened clear of the first.
    xvt_point a{0, 0}, b{0, 0};
    // The corner 0, 0 of each window is turned into screen coordinates, as points taken within two
    // different windows cannot be compared directly.
    xvt_win_trans_points(first, xvt_app_get_screen_win(), &a, 1);
    xvt_win_trans_points(second, xvt_app_get_screen_win(), &b, 1);
    EXPECT_TRUE(b.v > a.v && b.h > a.h);

    for (xvt_win w : {first, second}) click(RAND, RAND.in_view, w);
    type(first, TRAND_CELLS_X, "2");
    type(first, TRAND_CELLS_Z, "3");
    type(first, TRAND_NAME, "older");
    // The press goes to the earlier window while the descriptor holds the later one. The 2 x 3
    // cells typed there must give 12 polygons, where the second window's default of 10 x 10 would
    // give 200.
    click(RAND, RAND.generate, first);
    entity_rec* e = entity_find_by_name("older", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ZIZobject_numpolys(e->node), 2 * 3 * 2);
    EXPECT_EQ(text_of(first, TRAND_NAME), "trand1");

    // Tab in the earlier window moves the focus on within that window.
    ASSERT_TRUE(focus_on(xvt_win_get_ctl(first, TRAND_ALTITUDE)));
    xvt_event tab{};
    tab.type = XVT_E_CHAR;
    tab.v.chr.ch = 9;
    // The event is handed straight to the handler with the earlier window, which therefore has to
    // work from the window it is given and not from the one in the descriptor.
    terrain_rand_eh(first, &tab);
    pump();
    EXPECT_EQ(xvt_win_get_focus_in(first), xvt_win_get_ctl(first, TRAND_MAG));

    // The newest closes: the descriptor holds the earlier one, which still
    // works and is still closed by its own close box.
    xvt_win_destroy(second);
    pump();
    EXPECT_TRUE(tool_window_get(TW_TERRAIN_RAND)->open);
    EXPECT_EQ(tool_window_get(TW_TERRAIN_RAND)->window, first);
    // The remaining window must still generate from its own fields, this time under trand1, the
    // name proposed after the first terrain.
    click(RAND, RAND.generate, first);
    EXPECT_NE(entity_find_by_name("trand1", KIND_OBJECT), nullptr);
    xvt_win_destroy(first);
    pump();
    EXPECT_FALSE(tool_window_get(TW_TERRAIN_RAND)->open);
}

}  // namespace
