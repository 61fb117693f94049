// 3D fonts and text: which objects of a font file count as characters and
// the warnings about the others, the bounds and spacing, and text objects:
// their glyph count, places along x, skipped control characters, blanks and
// missing glyphs that take a place, and codes above 127.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "core/lists.h"
#include "core/text3d.h"
#include "modelpaths_fixture.h"
#include "path_fixture.h"
#include "ziz.h"

namespace {

// Fonts are built here from objects in memory, so most tests need no font file. Glyph hands its
// object to the caller, and Font passes its objects on to the font through the list.
class Text3dTest : public PathUniverseTest {
  protected:
    // A unit cube from (x0, 0, 0) to (x0 + 1, 1, 1), named, on no list.
    static ZIZobject* Glyph(const char* name, float x0 = 0.0f) {
        // The cube reaches 0.5 to each side of its centre: with x0 = 2 the centre is 2.5 and x
        // runs from 2 to 3.
        const float centre[3] = {x0 + 0.5f, 0.5f, 0.5f};
        ZIZobject* object = cube::Make(0.5f, centre);
        ZIZobject_setname(object, name);
        return object;
    }
    // A font of the named glyphs (each a unit cube at the origin); the
    // warnings written go to *out.
    static ZIZfont* Font(const std::vector<std::string>& names, std::string* out = nullptr) {
        ZIZlistnode* list = nullptr;
        // New nodes go in at the head, so walking the names backwards leaves the list in the order
        // given. The test for two objects with one code depends on that order.
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            list = _ZIZlist_newnode(list, Glyph(it->c_str()));
        // Capture starts after the glyphs are made, so the text holds only what _ZIZfont_make
        // writes.
        report_capture_stdout();
        ZIZfont* font = _ZIZfont_make("font.nff", list);
        std::string text = report_captured_stdout();
        if (out != nullptr) *out = text;
        return font;
    }
    // Smallest and largest stored vertex x of the object.
    static std::pair<float, float> XRange(ZIZobject* object) {
        // The limits start crossed, so the first vertex sets both. An object without vertices
        // would return them still crossed.
        float lo = 1e30f, hi = -1e30f;
        for (ZIZvertex* v = object->vertices; v; v = v->next) {
            lo = std::min(lo, v->position[0]);
            hi = std::max(hi, v->position[0]);
        }
        return {lo, hi};
    }
};

TEST_F(Text3dTest, CharacterObjectsAndTheWarningsAboutOthers) {
    struct Case {
        const char* id;
        std::vector<std::string> names;
        std::vector<int> codes; // codes the font has
        std::string warnings;   // after each "ZIZ Warning: "
    };
    // The code is the number right after "char", in the range 1 to 255, and letters behind the
    // digits are ignored: char65abc gives 65. The prefix is case-sensitive, so Char67 counts as a
    // non-character while char67 serves. A number too large for a code is refused and not wrapped
    // into range.
    const Case cases[] = {
        {"two characters and ground", {"char65", "char66", "ground"}, {65, 66},
         "Font file font.nff contains 1 non-character objects\n"},
        {"char0, char256, charX, char and a nameless-like name are not characters",
         {"char0", "char256", "charX", "char", "Char67", "char67"}, {67},
         "Font file font.nff contains 5 non-character objects\n"},
        {"digits then more characters", {"char65abc", "char200"}, {65, 200}, ""},
        {"a huge number", {"char99999999999999999999", "char48"}, {48},
         "Font file font.nff contains 1 non-character objects\n"},
        {"two objects for one code: the first is used",
         {"char65", "char65", "char66"}, {65, 66},
         "Font file font.nff contains more than one object for character 65\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        ZIZfont* font = Font(c.names, &out);
        ASSERT_NE(font, nullptr);
        std::vector<int> codes;
        // The counter is an int because a u8 would wrap from 255 to 0 and never reach 256.
        for (int code = 0; code < 256; code++)
            if (ZIZfont_haschar(font, (u8)code)) codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
        // A case without warnings expects no output whatsoever, not even the prefix.
        std::string expected = c.warnings.empty() ? "" : "ZIZ Warning: " + c.warnings;
        EXPECT_EQ(out, expected);
        if (c.names[0] == "char65" && c.names[1] == "char65") {
            // Font keeps the order of the names, so the head of the object list is the first
            // char65.
            EXPECT_EQ(font->chars[65], font->objects->data) << "the first object wins";
        }
        ZIZfont_delete(font);
    }
}

TEST_F(Text3dTest, AFontWithoutCharactersIsRefusedAndFreed) {
    std::string out;
    EXPECT_EQ(Font({"ground", "char0"}, &out), nullptr);
    // When no character is found this is the whole output: the count of non-character objects is
    // not reported as well.
    EXPECT_EQ(out, "ZIZ Warning: File font.nff doesn't contain any usable 3D letters\n");
    EXPECT_EQ(_ZIZuniverse_get()->fonts, nullptr);
}

TEST_F(Text3dTest, BoundsSpacingAndTheFontList) {
    ZIZlistnode* list = _ZIZlist_newnode(nullptr, Glyph("char65", 0));
    // The second cube stands at x 2 to 3 and the first at 0 to 1, so the bounds have to join both
    // glyphs and the gap between them.
    list = _ZIZlist_newnode(list, Glyph("char66", 2.0f));
    report_capture_stdout();
    ZIZfont* font = _ZIZfont_make("font.nff", list);
    report_captured_stdout();
    ASSERT_NE(font, nullptr);
    float bounds[6];
    ZIZfont_getbounds(font, bounds);
    // Three minima come first, then three maxima.
    EXPECT_EQ(std::vector<float>(bounds, bounds + 6), (std::vector<float>{0, 0, 0, 3, 1, 1}));
    EXPECT_FLOAT_EQ(font->width, 3.0f);
    // The default spacing is the width plus a tenth: 3 gives 3.3.
    EXPECT_FLOAT_EQ(ZIZfont_getspacing(font), 3.3f);
    EXPECT_EQ(_ZIZuniverse_get()->fonts, font);
    EXPECT_EQ(ZIZfont_getspacing(nullptr), 0.0f);
    EXPECT_EQ(ZIZfont_haschar(nullptr, 65), 0);
    // Fonts left on the list are deleted with the universe (tear-down).
}

TEST_F(Text3dTest, TextPlacesGlyphsSideBySide) {
    struct Case {
        const char* id;
        std::string text;
        int glyphs;      // copies merged: 6 polygons each
        float lo, hi;    // x range of the text's geometry
    };
    // Spacing 2: place p starts at x = 2p; glyphs are unit cubes.
    const Case cases[] = {
        {"A B", "A B", 2, 0, 5},
        {"control characters take no place", "A\x01\x1f" "B", 2, 0, 3},
        {"a missing glyph takes a place", "AzB", 2, 0, 5},
        {"a single glyph", "  B", 1, 4, 5},
        {"a code above 127 finds its glyph", "A\xc8", 2, 0, 3},
    };
    ZIZfont* font = Font({"char65", "char66", "char200"});
    // Replaces the default, which for glyphs one unit wide would be 1.1, so that the places fall
    // on whole numbers.
    ZIZfont_setspacing(font, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* text = ZIZtext_new(font, c.text.c_str());
        ASSERT_NE(text, nullptr);
        // Blanks and missing glyphs move the place on but add no polygons, so only real glyphs
        // count, at six faces each.
        EXPECT_EQ(ZIZobject_numpolys(text), 6 * c.glyphs);
        auto [lo, hi] = XRange(text);
        EXPECT_FLOAT_EQ(lo, c.lo);
        EXPECT_FLOAT_EQ(hi, c.hi);
        EXPECT_STREQ(ZIZobject_getname(text), "text");
        EXPECT_EQ(ZIZobject_isinuniverse(text), 1);
        float p[3];
        ZIZobject_getposition(text, p);
        // The position is the middle of the x range: "A B" spans 0 to 5 and sits at 2.5.
        EXPECT_FLOAT_EQ(p[0], (c.lo + c.hi) / 2) << "the frame is fitted to the glyphs";
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(text->geometrypose.position[k], text->pose.position[k]);
        // Every polygon's plane constant follows its moved centroid.
        for (ZIZpoly* poly = text->polys; poly; poly = poly->next)
            EXPECT_FLOAT_EQ(poly->plane, poly->normal[0] * poly->centroid[0] +
                                             poly->normal[1] * poly->centroid[1] +
                                             poly->normal[2] * poly->centroid[2]);
        ZIZobject_delete(text);
    }
    EXPECT_EQ(ZIZtext_new(font, "  \x01\t "), nullptr) << "blanks and controls only";
    EXPECT_EQ(ZIZtext_new(font, ""), nullptr);
    EXPECT_EQ(ZIZtext_new(font, nullptr), nullptr);
    EXPECT_EQ(ZIZtext_new(nullptr, "A"), nullptr);
    // Texts are merged from copies, so making and deleting them leaves the font's own glyphs in
    // place.
    EXPECT_EQ(ZIZfont_haschar(font, 65), 1) << "the templates stay";
    ZIZfont_delete(font);
}

TEST_F(Text3dTest, LoadsAFontFileAlongTheModelPath) {
    ModelDir models;
    models.Put("font.nff", ModelDir::Nff(ModelDir::Triangle("char65") + ModelDir::Triangle("char66", 2) +
                                          ModelDir::Triangle("ground")));
    report_capture_stdout();
    // The name is given without its extension, and the warning repeats it as given: "font", not
    // "font.nff".
    ZIZfont* font = ZIZfont_load("font");
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Font file font contains 1 non-character objects\n");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ZIZfont_haschar(font, 'A'), 1);
    EXPECT_EQ(ZIZfont_haschar(font, 'B'), 1);
    EXPECT_EQ(ZIZfont_haschar(font, 'C'), 0);
    EXPECT_FLOAT_EQ(font->width, 3.0f);
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr) << "templates stay out of the scene";
    EXPECT_EQ(_ZIZuniverse_get()->objects, nullptr) << "and off the object list";
    ZIZobject* text = ZIZtext_new(font, "AB");
    ASSERT_NE(text, nullptr);
    // Each glyph is a single triangle, so two letters make two polygons.
    EXPECT_EQ(ZIZobject_numpolys(text), 2);
    EXPECT_EQ(ZIZuniverse_getobjects(), text);
    ZIZfont_delete(font);
    EXPECT_EQ(_ZIZuniverse_get()->fonts, nullptr);
}

TEST_F(Text3dTest, FontFilesThatCannotServeAreRefused) {
    ModelDir models;
    models.Put("empty.nff", "nff\n");
    models.Put("nochars.nff", ModelDir::Nff(ModelDir::Triangle("ground")));
    struct Case {
        const char* file;
        // Other warnings may come before it, so only the end of the output is compared.
        const char* last; // the last warning written
    };
    // A file with no objects and a file whose objects are not characters end in different
    // messages; the second says "any usable".
    const Case cases[] = {
        {"missing", "ZIZ Warning: Couldn't find 3D font file missing\n"},
        {"empty", "ZIZ Warning: File empty doesn't contain usable 3D letters\n"},
        {"nochars", "ZIZ Warning: File nochars doesn't contain any usable 3D letters\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        report_capture_stdout();
        EXPECT_EQ(ZIZfont_load(c.file), nullptr);
        std::string out = report_captured_stdout();
        const std::string last = c.last;
        // Keeps the subtraction below from wrapping under zero when the output is shorter than the
        // expected text.
        ASSERT_GE(out.size(), last.size()) << out;
        EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
        EXPECT_EQ(_ZIZuniverse_get()->fonts, nullptr);
    }
}

TEST_F(Text3dTest, TranslateIgnoresMovesBelowTheTolerance) {
    ZIZobject* object = Glyph("x");
    // As a vector this move is about 0.0042 long, more than the 0.004 that does take effect below.
    // The tolerance therefore applies to each axis by itself and not to the length.
    const float small[3] = {0.003f, -0.003f, 0};
    _ZIZobject_translatevertices(object, small);
    EXPECT_EQ(XRange(object), (std::pair<float, float>{0, 1}));
    const float big[3] = {0, 0, -0.004f};
    _ZIZobject_translatevertices(object, big);
    EXPECT_FLOAT_EQ(object->polys->centroid[2], 0.5f - 0.004f);
    // The reference centroid has to move along with the centroid, or the two would disagree after
    // a translation.
    EXPECT_FLOAT_EQ(object->polys->refcentroid[2], object->polys->centroid[2]);
    // The glyph is on no list, so it is freed directly and not through ZIZobject_delete.
    _ZIZobject_free(object);
}

} // namespace
