// Tests of the 2D overlay and the bitmap fonts: the overlay space, the
// drawing operations acting only in their own window's pass, the circle's
// points, line styles reset after the pass, text that changes pixels
// inside its extent and none outside, the byte 255 in a text, and the font
// list file.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../scratch_dir.h"
#include "draw_fixture.h"
#include "render/font.h"
#include "render/overlay.h"

namespace {

using drawfix::RGB;

// The test's 2D callback: whatever the current test asks for.
std::function<void(ZIZwindow*, int)>& on_draw2d() {
    static std::function<void(ZIZwindow*, int)> f;
    return f;
}

void draw2d(ZIZwindow* window, int eye) {
    if (on_draw2d()) on_draw2d()(window, eye);
}

class OverlayTest : public drawfix::RenderTest {
  protected:
    void SetUp() override {
        drawfix::RenderTest::SetUp();
        ZIZwindow_setbg(base, 0x000000);
        ZIZwindow_setdraw2d(base, draw2d);
    }
    void TearDown() override {
        on_draw2d() = nullptr;
        drawfix::RenderTest::TearDown();
    }

    // Pixels of the base window that are not black, inside and outside a
    // rectangle given in overlay units (y up).
    struct Count {
        int inside, outside;
    };
    Count lit(float x1, float y1, float x2, float y2) {
        const drawfix::Frame& f = drawfix::frame_of(base);
        Count c{0, 0};
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++) {
                if (f.at(x, y) == RGB{0, 0, 0}) continue;
                const float u = ((float)x + 0.5f) / (float)f.width,
                            v = ((float)y + 0.5f) / (float)f.height;
                if (u >= x1 && u <= x2 && v >= y1 && v <= y2)
                    c.inside++;
                else
                    c.outside++;
            }
        return c;
    }
};

// (0, 0) is the lower-left corner of the viewport and (1, 1) the upper
// right; each shape lands where the overlay space puts it.
TEST_F(OverlayTest, ShapesLandWhereTheOverlaySpacePutsThem) {
    const struct {
        const char* id;
        std::function<void(ZIZwindow*)> draw;
        float x1, y1, x2, y2; // the region the shape must stay in
        int least;            // pixels it must light at least
    } cases[] = {
        {"filled rectangle",
         [](ZIZwindow* w) { ZIZdraw2d_rectangle(w, 0.25f, 0.5f, 0.5f, 0.75f, 1); }, 0.25f, 0.5f,
         0.5f, 0.75f, 150 * 110},
        {"outline", [](ZIZwindow* w) { ZIZdraw2d_rectangle(w, 0.25f, 0.5f, 0.5f, 0.75f, 0); },
         0.24f, 0.49f, 0.51f, 0.76f, 400},
        {"line", [](ZIZwindow* w) { ZIZdraw2d_line(w, 0.1f, 0.1f, 0.9f, 0.1f); }, 0.09f, 0.09f,
         0.91f, 0.11f, 500},
        {"point", [](ZIZwindow* w) { ZIZdraw2d_point(w, 0.5f, 0.5f); }, 0.49f, 0.49f, 0.51f, 0.51f,
         1},
        {"filled circle", [](ZIZwindow* w) { ZIZdraw2d_circle(w, 0.5f, 0.5f, 0.25f, 1); },
         0.5f - 0.25f * 0.75f - 0.01f, 0.24f, 0.5f + 0.25f * 0.75f + 0.01f, 0.76f, 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        on_draw2d() = [&c](ZIZwindow* w, int) {
            ZIZdraw2d_color(w, 255, 255, 0);
            c.draw(w);
        };
        pass();
        const Count n = lit(c.x1, c.y1, c.x2, c.y2);
        EXPECT_GE(n.inside, c.least);
        EXPECT_EQ(n.outside, 0);
        EXPECT_EQ(pixel(2, 2), (RGB{0, 0, 0}));
    }
}

// A 2D callback that draws into another window draws nothing there, and
// nothing draws outside a pass.
TEST_F(OverlayTest, DrawingActsOnlyInTheWindowWhosePassRuns) {
    ZIZwindow* other = ZIZwindow_new(660, 0, 160, 120, ZIZ_WINDOW_POPUP);
    ASSERT_NE(other, nullptr);
    ZIZwindow_setbg(other, 0x000000);
    on_draw2d() = [other](ZIZwindow* w, int) {
        if (w != ZIZuniverse_getwindows()) return;
        ZIZdraw2d_color(other, 255, 0, 0);
        ZIZdraw2d_rectangle(other, 0, 0, 1, 1, 1);
        ZIZdraw2d_line(other, 0, 0, 1, 1);
        ZIZdraw2d_circle(other, 0.5f, 0.5f, 0.4f, 1);
        ZIZdraw2d_point(other, 0.5f, 0.5f);
    };
    pass();
    EXPECT_EQ(lit(0, 0, 0, 0).outside, 0) << "the base window got another window's drawing";
    EXPECT_EQ(centre(other), (RGB{0, 0, 0}));
    EXPECT_EQ(_ZIZoverlay_current(), nullptr) << "a pass without a 2D callback still ends";
    ZIZdraw2d_rectangle(base, 0, 0, 1, 1, 1); // outside its pass: nothing
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// No window stays the overlay window once its pass is over, however the
// pass ended: without a 2D callback, with one, or with a pre-draw callback
// that deletes its own window. Drawing into the window between passes then
// changes nothing in the next picture (a deleted window's address, reused
// by a later window, would otherwise take drawing outside any pass).
TEST_F(OverlayTest, NoWindowStaysTheOverlayWindowAfterItsPass) {
    static ZIZwindow* doomed;
    const struct {
        const char* id;
        bool draw2d;
        bool deletes;
    } cases[] = {{"no 2D callback", false, false},
                 {"2D callback", true, false},
                 {"deleted by its pre-draw", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZwindow* other = ZIZwindow_new(660, 0, 160, 120, ZIZ_WINDOW_POPUP);
        ASSERT_NE(other, nullptr);
        ZIZwindow_setbg(other, 0x000000);
        if (c.draw2d) ZIZwindow_setdraw2d(other, [](ZIZwindow*, int) {});
        doomed = c.deletes ? other : nullptr;
        if (c.deletes)
            other->predraw = [](ZIZwindow* w, int) {
                if (w == doomed) ZIZwindow_delete(w);
            };
        pass();
        EXPECT_EQ(_ZIZoverlay_current(), nullptr);
        if (c.deletes) {
            EXPECT_FALSE(ZIZwindow_exists(other));
            continue;
        }
        // Between passes: red over the whole window, which the next clear
        // would hide anyway; so draw, then look at the buffer directly.
        ASSERT_TRUE(ZIZgl_makecurrent(other));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        ZIZdraw2d_color(other, 255, 0, 0);
        ZIZdraw2d_rectangle(other, -1, -1, 2, 2, 1);
        glFinish();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        unsigned char px[3] = {9, 9, 9};
        glReadBuffer(GL_BACK);
        glReadPixels(80, 60, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], 0) << "2D drawing reached a window outside its pass";
        ZIZwindow_delete(other);
    }
}

// The circle has 4n points, n = trunc(height x r x ay / 4) per quarter and
// at least 10: a small circle still has 40; a line loop of p points is p
// lines.
TEST_F(OverlayTest, ACircleHasFourTimesItsQuarterPoints) {
    const struct {
        const char* id;
        float radius;
        int points;
    } cases[] = {
        {"tiny", 0.01f, 40}, {"small", 0.05f, 40}, {"larger", 0.25f, 4 * 30}, {"zero", 0.0f, 0}};
    ASSERT_EQ(base->height, 480);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        int lines = -1;
        on_draw2d() = [&](ZIZwindow* w, int) {
            std::vector<GLfloat> buffer(1 << 16);
            glFeedbackBuffer((GLsizei)buffer.size(), GL_2D, buffer.data());
            glRenderMode(GL_FEEDBACK);
            ZIZdraw2d_circle(w, 0.5f, 0.5f, c.radius, 0);
            const GLint n = glRenderMode(GL_RENDER);
            lines = 0;
            for (GLint i = 0; i < n; i += 5)
                lines +=
                    buffer[(size_t)i] == GL_LINE_TOKEN || buffer[(size_t)i] == GL_LINE_RESET_TOKEN;
        };
        pass();
        EXPECT_EQ(lines, c.points);
    }
}

// Stippling is on for any pattern but the solid one, and the end of the
// pass turns it off and puts the line width back.
TEST_F(OverlayTest, LineStylesLastOnlyForThePass) {
    std::vector<std::pair<bool, GLint>> seen;
    on_draw2d() = [&seen](ZIZwindow* w, int) {
        ZIZdraw2d_linestyle(w, 0x0f0f);
        GLint pattern = 0;
        glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
        seen.push_back({glIsEnabled(GL_LINE_STIPPLE) != 0, pattern});
        ZIZdraw2d_linestyle(w, 0xffff);
        seen.push_back({glIsEnabled(GL_LINE_STIPPLE) != 0, 0});
        ZIZdraw2d_linestyle(w, 0x00ff);
        ZIZdraw2d_linewidth(w, 3.0f);
    };
    pass();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].first);
    EXPECT_EQ(seen[0].second, 0x0f0f);
    EXPECT_FALSE(seen[1].first);
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// The pre-draw callback runs first in every pass, with or without a 2D
// callback; the stereo window gets one pass per eye.
TEST_F(OverlayTest, ThePreDrawCallbackRunsBeforeEachPass) {
    static std::vector<std::string> calls;
    calls.clear();
    base->predraw = [](ZIZwindow*, int eye) { calls.push_back("pre " + std::to_string(eye)); };
    on_draw2d() = [](ZIZwindow*, int eye) { calls.push_back("2d " + std::to_string(eye)); };
    pass();
    EXPECT_EQ(calls, (std::vector<std::string>{"pre 0", "2d 0"}));
    calls.clear();
    ZIZwindow_setdraw2d(base, nullptr);
    pass();
    EXPECT_EQ(calls, (std::vector<std::string>{"pre 0"}));
    EXPECT_EQ(_ZIZoverlay_current(), nullptr) << "a pass without a 2D callback still ends";
    base->predraw = nullptr;
}

// Text lights pixels inside the rectangle its extent gives, and none
// outside, in every stock font.
TEST_F(OverlayTest, TextChangesPixelsInsideItsExtentAndNoneOutside) {
    ASSERT_EQ(_ZIZfonts_count(), 6) << "no font list here: the six stock fonts";
    for (int font = 0; font < _ZIZfonts_count(); font++) {
        SCOPED_TRACE(font);
        float w = 0, h = 0;
        on_draw2d() = [&](ZIZwindow* win, int) {
            ZIZdraw2d_setfont(win, font);
            ZIZdraw2d_textextent(win, "Kelmora Hg", &w, &h);
            ZIZdraw2d_color(win, 255, 255, 255);
            ZIZdraw2d_text(win, 0.2f, 0.5f, "Kelmora Hg");
        };
        pass();
        ASSERT_GT(w, 0.0f);
        ASSERT_GT(h, 0.0f);
        // The glyphs stand on the baseline at y = 0.5, descenders below it:
        // the line's height either way is the bound.
        const Count n = lit(0.2f, 0.5f - h, 0.2f + w + 3.0f / base->width, 0.5f + h);
        EXPECT_GT(n.inside, 20);
        EXPECT_EQ(n.outside, 0);
    }
}

TEST_F(OverlayTest, TextExtentIsInWindowUnitsAndGrowsWithTheText) {
    ZIZdraw2d_setfont(base, 1);
    float wide = 0, narrow = 0, h = 0, empty = -1;
    ZIZdraw2d_textextent(base, "WWWWWW", &wide, &h);
    ZIZdraw2d_textextent(base, "W", &narrow, nullptr);
    ZIZdraw2d_textextent(base, "", &empty, nullptr);
    EXPECT_GT(wide, narrow);
    EXPECT_LT(wide, 1.0f);
    EXPECT_GT(h, 0.0f);
    EXPECT_LT(h, 0.5f);
    EXPECT_FLOAT_EQ(empty, 0.0f);
    ZIZdraw2d_textextent(nullptr, "W", &narrow, &h);
    ZIZdraw2d_setfont(base, 99); // out of range: the font stays
    float again = 0;
    ZIZdraw2d_textextent(base, "W", &again, nullptr);
    EXPECT_FLOAT_EQ(again, narrow);
}

// The byte 255 has no glyph list of its own: the list after the font's 255
// glyphs (here made to fill the whole window) must never run from a text.
TEST_F(OverlayTest, TheByte255InATextRunsNoOtherDisplayList) {
    const u32 next = _ZIZfonts_currentbase() + ZIZ_FONT_GLYPHS;
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    ASSERT_FALSE(glIsList(next)) << "the last font's lists are the last ones made";
    glNewList(next, GL_COMPILE);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glEndList();
    float w = 0, h = 0;
    on_draw2d() = [&](ZIZwindow* win, int) {
        ZIZdraw2d_textextent(win,
                             "A\xff"
                             "B\xff",
                             &w, &h);
        ZIZdraw2d_color(win, 255, 255, 255);
        ZIZdraw2d_text(win, 0.2f, 0.5f,
                       "A\xff"
                       "B\xff");
    };
    pass();
    const Count n = lit(0.2f, 0.5f - h, 0.2f + w + 3.0f / base->width, 0.5f + h);
    EXPECT_GT(n.inside, 5) << "the other characters are drawn";
    EXPECT_EQ(n.outside, 0) << "the list after the glyphs ran";
    glDeleteLists(next, 1);
}

TEST(FontList, EntriesAreFaceNamesFollowedBySizes) {
    const struct {
        const char* id;
        const char* text;
        std::vector<std::pair<std::string, int>> entries;
    } cases[] = {
        {"one font", "Times New Roman 24", {{"Times New Roman", 24}}},
        {"two fonts over lines",
         "Arial 12\nCourier\tNew  10\r\n",
         {{"Arial", 12}, {"Courier New", 10}}},
        {"a digit word after an entry is a face of its own",
         "Arial 12 14 Mono 9",
         {{"Arial", 12}, {"14", 12}, {"Mono", 9}}},
        {"a name without a size is dropped", "Arial 12 Helvetica", {{"Arial", 12}}},
        {"a leading digit word starts a name", "8 Ball 16", {{"8 Ball", 16}}},
        {"digits then letters", "Fixed 13px", {{"Fixed", 13}}},
        {"long names are cut to 31",
         "A1234567890 B1234567890 C1234567890 D 20",
         {{"A1234567890 B1234567890 C123456", 20}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZfontentry out[8];
        const int n = _ZIZfonts_parse(c.text, out, 8);
        ASSERT_EQ(n, (int)c.entries.size());
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(std::string(out[i].face), c.entries[(size_t)i].first);
            EXPECT_EQ(out[i].size, c.entries[(size_t)i].second);
        }
    }
    _ZIZfontentry one[1];
    EXPECT_EQ(_ZIZfonts_parse("A 1 B 2 C 3", one, 1), 1) << "no more than the room given";
}

// With a font list in the current directory the fonts come from it, in
// its order, and the last one made is current.
TEST_F(OverlayTest, FontsComeFromTheFontListWhenThereIsOne) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    const ScratchDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::ofstream(ZIZ_FONT_FILE) << "Sans 12\nSerif 20\nMono 9 Leftover\n";
    _ZIZfonts_create(base);
    EXPECT_EQ(_ZIZfonts_count(), 3);
    const u32 last = _ZIZfonts_currentbase();
    ZIZdraw2d_setfont(base, 0);
    EXPECT_EQ(_ZIZfonts_currentbase(), last - 2 * ZIZ_FONT_GLYPHS);
    float small = 0, large = 0;
    ZIZdraw2d_textextent(base, "Mm", nullptr, &small);
    ZIZdraw2d_setfont(base, 1);
    ZIZdraw2d_textextent(base, "Mm", nullptr, &large);
    EXPECT_GT(large, small) << "sizes 12 and 20";
    std::remove(ZIZ_FONT_FILE);
    ASSERT_EQ(chdir(saved), 0);
    _ZIZfonts_create(base);
    EXPECT_EQ(_ZIZfonts_count(), 6);
}

// Hostile font lists: a size past the limit is refused (it took gigabytes
// and seconds), and a list that gives no font at all, or a font.ziz that is
// no regular file (a FIFO would stall the universe's creation), falls back
// to the six stock fonts.
TEST_F(OverlayTest, HostileFontListsFallBackToTheStockFonts) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    const ScratchDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
        int fonts;
    };
    const Case cases[] = {
        {"a size of 4000 among good entries", [] { std::ofstream(ZIZ_FONT_FILE) << "Big 4000\nSans 12\n"; }, 1},
        {"the largest size taken", [] { std::ofstream(ZIZ_FONT_FILE) << "Sans 128 Sans 129\n"; }, 1},
        {"only sizes past the limit", [] { std::ofstream(ZIZ_FONT_FILE) << "Big 4000 Huge 99999999999\n"; }, 6},
        {"an empty list", [] { std::ofstream(ZIZ_FONT_FILE) << ""; }, 6},
        {"words without a size", [] { std::ofstream(ZIZ_FONT_FILE) << "Sans Serif\n"; }, 6},
        {"a FIFO", [] { ASSERT_EQ(mkfifo(ZIZ_FONT_FILE, 0600), 0); }, 6},
        {"a directory", [] { ASSERT_EQ(mkdir(ZIZ_FONT_FILE, 0700), 0); }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        _ZIZfonts_create(base);
        EXPECT_EQ(_ZIZfonts_count(), c.fonts);
        EXPECT_NE(_ZIZfonts_currentbase(), 0u);
        std::remove(ZIZ_FONT_FILE); // file, FIFO or (empty) directory
    }
    ASSERT_EQ(chdir(saved), 0);
}

} // namespace
