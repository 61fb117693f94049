// NFF text: the golden output of a small textured object with a portal, an
// identifier and a two-sided polygon, write-read round trips, the grammar's
// edge cases, hostile files (cut-off prefixes, counts the file cannot hold,
// indices outside the table) and the reports.
#include <cmath>
#include <cstring>
#include <string>

#include "formats/nff.h"
#include "model_fixture.h"
#include "../report_capture.h"

namespace {

// Feeds NFF text to the reader from memory and checks the objects, the writer's exact output and
// the messages. A case loads a string, inspects the returned list, often writes an object and
// reads it again, and ends by giving the list to drop(), since these objects are not in the scene.
// The load and save helpers both overwrite the shared text in `said`, so a message has to be
// checked before the next call. Universe options choose the colour depth and whether texture
// coordinates are used, and cases that need other values set them before loading.
const char kBox[] = "nff\n"
                    "version 2.1\n"
                    "viewpos 1 2 3\n"
                    "viewdir 0 0 2\n"
                    "box\n"
                    "4\n"
                    "0 0 0\n"
                    "1 0 0\n"
                    "1 1 0\n"
                    "0 1 0\n"
                    "2\n"
                    "4 0 1 2 3 0xff0000 both id=7 _S_wall.tga rot 0.5 -next.nff\n"
                    "3 0 2 3 0x00ff00 // a comment\n";

// What the writer makes of the text above: six decimals, six-digit colours, no comment, and an
// empty line in place of the view, because no view is passed. The order of the polygons and of the
// words after the colour is kept.
const char kBoxWritten[] = "nff\n"
                           "version 2.10\n"
                           "\n"
                           "box\n"
                           "4\n"
                           "0.000000 0.000000 0.000000\n"
                           "1.000000 0.000000 0.000000\n"
                           "1.000000 1.000000 0.000000\n"
                           "0.000000 1.000000 0.000000\n"
                           "2\n"
                           "4 0 1 2 3 0xff0000 both id=7 _S_wall.tga rot 0.500000 -next.nff\n"
                           "3 0 2 3 0x00ff00\n";

class Nff : public ModelTest {
  protected:
    // The fixture has to run first, because it makes the universe whose options are set here. A
    // case can still change them afterwards.
    void SetUp() override {
        ModelTest::SetUp();
        ZIZuniverse_setoption(6, 0); // 24-bit colours
        ZIZuniverse_setoption(5, 0); // no texture coordinates
    }
    // By default joins the objects that were read, unless the text says "distinct". The caller
    // owns the list and frees it with drop().
    ZIZlistnode* load(const std::string& text, u8 merge = 1, ZIZpose* view = nullptr, float scale = 1.0f) {
        return read(ZIZnff_readobjects, text, merge, view, scale);
    }
    // Gives the bytes written; the writer's own success value is lost unless result is passed.
    std::string save(ZIZobject* o, const ZIZpose* view = nullptr, u8* result = nullptr) {
        return write([&](std::FILE* f) { return ZIZnff_writeobject(f, o, view); }, result);
    }
};

TEST_F(Nff, GoldenOutputOfATexturedObjectWithPortalIdAndTwoSidedPolygon) {
    ZIZpose view;
    ZIZlistnode* list = load(kBox, 1, &view);
    ASSERT_NE(list, nullptr) << said;
    ASSERT_EQ(length(list), 1);
    auto* box = static_cast<ZIZobject*>(list->data);
    EXPECT_STREQ(ZIZobject_getname(box), "box");
    EXPECT_FLOAT_EQ(view.position[1], 2.0f);
    EXPECT_EQ(box->polycount, 2);
    EXPECT_EQ(save(box), kBoxWritten);
    // A second write gives the same bytes: the polygon order is restored.
    EXPECT_EQ(save(box), kBoxWritten);
    // With a view the header carries it, the direction as it looks.
    ZIZpose turned = {{1, 2, 3}, {0, 0, 0, 1}};
    // With a view, the empty line of the golden text is preceded by the two view lines instead of
    // standing straight after the version.
    const std::string head = "nff\nversion 2.10\nviewpos  1.000000 2.000000 3.000000\n"
                             "viewdir  0.000000 0.000000 1.000000\n";
    // The first 17 characters of the golden text are "nff" and the version line with their line
    // ends (4 + 13). Cutting them off leaves the empty line and the object, which must follow the
    // new header unchanged.
    EXPECT_EQ(save(box, &turned), head + std::string(kBoxWritten).substr(17));
    drop(list);
}

TEST_F(Nff, TwelveBitColoursWhenAsked) {
    ZIZuniverse_setoption(6, 1);
    ZIZlistnode* list = load(kBox);
    ASSERT_NE(list, nullptr);
    std::string out = save(static_cast<ZIZobject*>(list->data));
    // 0xff0000 shrinks to one digit per channel, 0xf00. The word after it is part of the search,
    // so a longer colour cannot match.
    EXPECT_NE(out.find("4 0 1 2 3 0xf00 both"), std::string::npos) << out;
    EXPECT_NE(out.find("3 0 2 3 0x0f0\n"), std::string::npos) << out;
    drop(list);
}

TEST_F(Nff, ReadingGivesColoursTexturesPortalsAndIdentifiers) {
    ZIZlistnode* list = load(kBox);
    ASSERT_NE(list, nullptr);
    auto* box = static_cast<ZIZobject*>(list->data);
    ZIZpoly* quad = box->polys->next; // the list holds them newest first
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->vertexcount, 4);
    EXPECT_EQ(quad->red, 255);
    EXPECT_EQ(quad->id, 7);
    EXPECT_TRUE(quad->flags & ZIZ_POLY_TWOSIDED);
    ASSERT_NE(quad->texture, nullptr);
    // In the texture prefixes used here _S_ sets shaded, _T_ sets transparent and _U_ sets both.
    EXPECT_TRUE(quad->texture->shaded);
    EXPECT_FALSE(quad->texture->transparent);
    EXPECT_FLOAT_EQ(quad->texture->rotation, 0.5f);
    ZIZportal* portal = _ZIZportal_find(quad);
    ASSERT_NE(portal, nullptr);
    EXPECT_STREQ(portal->name, "next.nff");
    ASSERT_NE(box->portals, nullptr);
    // Compares pointers: the portal found through its polygon and the one in the object's list
    // have to be the same record.
    EXPECT_EQ(box->portals->data, portal);
    ZIZpoly* tri = box->polys;
    EXPECT_EQ(tri->green, 255);
    EXPECT_EQ(tri->texture, nullptr);
    EXPECT_EQ(_ZIZportal_find(tri), nullptr);
    drop(list);
}

TEST_F(Nff, RoundTripKeepsCountsColoursUvAndNames) {
    // Turned on before loading, as coordinates would otherwise not be used. Each corner of the
    // textured polygon has a uv pair in the text.
    ZIZuniverse_setoption(5, 1);
    const char text[] = "nff\nversion 2.1\n"
                        "tile shading=off\n"
                        "5\n"
                        "0 0 0 uv 0 0 rgb 0x102030\n"
                        "2 0 0 uv 1 0 norm 0 0 1\n"
                        "2 2 0 uv 1 1\n"
                        "0 2 0 uv 0 1\n"
                        "1 3 0 uv 0.5 1.5 N\n"
                        "2\n"
                        "4 0 1 2 3 0x123456 _U_floor.tga\n"
                        "3 3 2 4 0xabc\n";
    ZIZlistnode* list = load(text);
    ASSERT_NE(list, nullptr) << said;
    auto* tile = static_cast<ZIZobject*>(list->data);
    EXPECT_EQ(ZIZobject_getshading(tile), 0);
    ASSERT_NE(tile->polys->next->texture, nullptr);
    ASSERT_NE(tile->polys->next->texture->u, nullptr) << "coordinates given with every corner are used";
    std::string out = save(tile);
    ZIZlistnode* again = load(out);
    ASSERT_NE(again, nullptr) << said << out;
    auto* copy = static_cast<ZIZobject*>(again->data);
    EXPECT_STREQ(ZIZobject_getname(copy), "tile");
    EXPECT_EQ(copy->polycount, tile->polycount);
    EXPECT_EQ(vertexcount(copy), vertexcount(tile));
    // The textured quad is again second in the list, so writing and reading have kept the polygon
    // order.
    ZIZpoly* quad = copy->polys->next;
    EXPECT_EQ(quad->red, 0x12);
    EXPECT_EQ(quad->green, 0x34);
    EXPECT_EQ(quad->blue, 0x56);
    // The three-digit colour 0xabc is widened by doubling its digits, so red a becomes 0xaa.
    EXPECT_EQ(copy->polys->red, 0xaa);
    ASSERT_NE(quad->texture, nullptr);
    EXPECT_TRUE(quad->texture->shaded && quad->texture->transparent);
    ASSERT_NE(quad->texture->u, nullptr);
    // The pairs of vertices 0 to 3 in the text, in the order the polygon names them.
    float want_u[4] = {0, 1, 1, 0}, want_v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(quad->texture->u[i], want_u[i]);
        EXPECT_FLOAT_EQ(quad->texture->v[i], want_v[i]);
    }
    // The vertex colour and normal survive.
    bool colour = false, normal = false;
    // Looks through all the vertices instead of picking one, so the check does not depend on their
    // order in the list.
    for (ZIZvertex* v = copy->vertices; v; v = v->next) {
        if ((v->flags & ZIZ_VTX_COLOUR) && v->red == 0x10 && v->blue == 0x30) colour = true;
        if (v->normal && v->normal[2] == 1.0f) normal = true;
    }
    EXPECT_TRUE(colour);
    EXPECT_TRUE(normal);
    drop(list);
    drop(again);
}

TEST_F(Nff, WritingUvSplitsAVertexGivenTwoPairs) {
    ZIZuniverse_setoption(5, 1);
    // Vertices 1 and 2 are shared by two textured polygons with different
    // coordinates there.
    const char text[] = "nff\nversion 2.1\nstrip\n4\n"
                        "0 0 0 uv 0 0\n1 0 0 uv 1 0\n1 1 0 uv 1 1\n0 1 0 uv 0 1\n2\n"
                        "3 0 1 2 0xfff _V_a.tga\n3 0 2 3 0xfff _V_a.tga\n";
    ZIZlistnode* list = load(text);
    ASSERT_NE(list, nullptr) << said;
    auto* strip = static_cast<ZIZobject*>(list->data);
    // Give the second triangle other coordinates at the shared corner.
    ZIZpoly* second = strip->polys;
    ASSERT_NE(second->texture, nullptr);
    ASSERT_NE(second->texture->u, nullptr);
    // Corner 1 of the second triangle is vertex 2 of the table, given as uv 1 1. Its u becomes
    // 0.25 here while the first triangle still has 1, so one vertex would need two pairs. Vertex 0
    // is shared as well, but with equal pairs, and needs no split.
    second->texture->u[1] = 0.25f;
    int before = vertexcount(strip);
    std::string out = save(strip);
    // Writing is not read-only: the object goes from 4 vertices to 5 and stays so, and the 5 is
    // also the count in the text.
    EXPECT_EQ(vertexcount(strip), before + 1) << "the object keeps the extra vertex";
    EXPECT_NE(out.find("\n5\n"), std::string::npos) << out;
    drop(list);
}

TEST_F(Nff, OldFilesReadBareNormalsNewOnesPassThemOver) {
    // Three extra numbers follow each position with no "norm" before them. Their meaning depends
    // on the version line: without one they are a normal, with version 2.1 they are ignored.
    const char* body = "o\n3\n1 2 3 0 0 1\n0 0 0 0 0 1\n0 1 0 0 0 1\n1\n3 0 1 2 0xfff\n";
    ZIZlistnode* old = load(std::string("nff\n") + body);
    ASSERT_NE(old, nullptr) << said;
    ZIZvertex* v = static_cast<ZIZobject*>(old->data)->vertices;
    ASSERT_NE(v->normal, nullptr);
    EXPECT_FLOAT_EQ(v->normal[2], 1.0f);
    ZIZlistnode* fresh = load(std::string("nff\nversion 2.1\n") + body);
    ASSERT_NE(fresh, nullptr) << said;
    EXPECT_EQ(static_cast<ZIZobject*>(fresh->data)->vertices->normal, nullptr);
    drop(old);
    drop(fresh);
}

TEST_F(Nff, DistinctKeepsObjectsApartMergeJoinsThem) {
    std::string objects;
    for (const char* name : {"a", "b", "c"})
        objects += std::string(name) + "\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 2 0xfff\n";
    // The helper asks for joining here too, so the result shows that "distinct" in the file
    // overrules the caller. The list follows the order of the file, beginning with "a".
    ZIZlistnode* kept = load("nff distinct\n" + objects);
    EXPECT_EQ(length(kept), 3);
    EXPECT_STREQ(ZIZobject_getname(static_cast<ZIZobject*>(kept->data)), "a");
    ZIZlistnode* merged = load("nff\n" + objects);
    ASSERT_EQ(length(merged), 1);
    EXPECT_EQ(static_cast<ZIZobject*>(merged->data)->polycount, 3);
    // The same text as for the joined load; just the merge argument differs, which is enough to
    // keep the three apart.
    ZIZlistnode* apart = load("nff\n" + objects, 0);
    EXPECT_EQ(length(apart), 3);
    drop(kept);
    drop(merged);
    drop(apart);
}

// Files that fail, or read in part, with what they report.
TEST_F(Nff, GrammarErrorsAndTheirReports) {
    const std::string tri = "3\n0 0 0\n1 0 0\n0 1 0\n";
    // A bad polygon costs the object only when no good one is left: two corners beside a valid
    // triangle still give one object, alone they give none. In the same way object x is kept when
    // y after it fails. The huge count and the negative one are refused against the size of the
    // file.
    struct Case {
        std::string text;
        int objects;         // objects read
        const char* report;  // part of what is said
    } cases[] = {
        {"", 0, "ZIZ Warning: File test has no data\n"},
        {"// nothing\n\n", 0, "File test has no data"},
        {"obj\n", 0, "File test. 'obj' is not the magic string ('nff')\n"},
        {"nff version 2.1 viewpos 1 2\n", 0, "Vertex coordinate missing."},
        {"nff version 2.1\n", 0, ""},
        {"nff\nx shading = off\n" + tri + "1\n3 0 1 2 0xfff\n", 0, "Object attribute unknown.\n"},
        {"nff\nx color=red\n" + tri + "1\n3 0 1 2 0xfff\n", 0, "Object assignment unknown.\n"},
        {"nff\nx shading=oX\n" + tri + "1\n3 0 1 2 0xfff\n", 0, "Object shading type unknown.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 2 0xfff id = 7\n", 0, "Polygon attribute unknown.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 2 0xfff size=7\n", 0, "Polygon assignment unknown.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 2 0xfff id=7a\n", 0, "ID number invalid.\n"},
        {"nff\nx\n" + tri + "1\n0 0xfff\n", 0, "This polygon does not have any vertices.\n"},
        {"nff\nx\n" + tri + "2\n2 0 1 0xfff\n3 0 1 2 0xfff\n", 1, "A polygon cannot have fewer than 3 vertices.\n"},
        {"nff\nx\n" + tri + "1\n2 0 1 0xfff\n", 0, "No valid polygons in object.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 5 0xfff\n", 0, "Vertex index out of range.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 2\n", 0, "Polygon color missing.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 2 red\n", 0, "Polygon color invalid.\n"},
        {"nff\nx\n3\n0 0 0\n1,0 0 0\n0 1 0\n1\n3 0 1 2 0xfff\n", 0, "Remember not to use punctuation."},
        {"nff\nx\n" + tri + "1\n3 0 1 2 0xfff\ny\n" + tri + "1\n2 0 1 0xfff\n", 1, "No valid polygons"},
        {"nff\nx\n2000000000\n0 0 0\n", 0, "Number of vertices is more than the file holds.\n"},
        // The polygon count is held against the file as the vertex count
        // is, at its line (once: "has no readable objects" and nothing more).
        {"nff\nx\n" + tri + "2000000000\n3 0 1 2 0xfff\n", 0,
         "Number of polygons is more than the file holds.\n"},
        {"nff\nx\n-3\n1\n3 0 1 2 0xfff\n", 0, "more than the file holds"},
        {"nff\nx\n" + tri + "1\n300 0 1 2\n", 0, "No valid polygons"},
        {"nff\nx\n3\n0 0 0 rgb zz\n1 0 0\n0 1 0\n1\n3 0 1 2 0xfff\n", 0, "Vertex color invalid.\n"},
    };
    for (const Case& c : cases) {
        ZIZlistnode* list = load(c.text);
        EXPECT_EQ(length(list), c.objects) << c.text << said;
        // An empty report is found in any text, so the row that has one checks the object count
        // alone.
        EXPECT_NE(said.find(c.report), std::string::npos) << c.text << "\nsaid:\n" << said;
        drop(list);
    }
}

// Counts and indices of ten digits or more are read by the checked
// conversion: one that fits gives its value, one past 32 bits is refused.
TEST_F(Nff, IntegersOfTenDigitsOrMoreAreReadInRangeOrRefused) {
    const std::string tri = "3\n0 0 0\n1 0 0\n0 1 0\n";
    // 4294967298 is 2^32 + 2 and 4294967297 is 2^32 + 1. Cut to 32 bits they would become 2 and 1,
    // both good values here, and the files would load without a word. 2147483647 does fit, so it
    // is read and then fails as an index out of range. Ten digits with leading zeros are still
    // just 3, 1 and 2.
    struct Case {
        std::string text;
        int objects;         // objects read
        int polygons;        // polygons of the first object
        const char* report;  // part of what is said
    } cases[] = {
        {"nff\nx\n0000000003\n0 0 0\n1 0 0\n0 1 0\n0000000001\n3 0 1 0000000002 0xfff\n", 1, 1, ""},
        {"nff\nx\n" + tri + "1\n3 0 1 2147483647 0xfff\n", 0, 0, "Vertex index out of range.\n"},
        {"nff\nx\n" + tri + "1\n3 0 1 4294967298 0xfff\n", 0, 0, "Vertex index invalid.\n"},
        {"nff\nx\n" + tri + "4294967297\n3 0 1 2 0xfff\n", 0, 0, "Number of polygons invalid.\n"},
        // 2026-12-18, fuzz_nff: the fast path multiplied a tenth digit in
        // before it checked for the nine-digit form, a signed overflow
        // (halts the sanitizer build); it now stops at nine digits.
        {"s8\ntrs\n\\\n88888888888888888888\n", 0, 0, "Number of vertices invalid.\n"},
    };
    for (const Case& c : cases) {
        ZIZlistnode* list = load(c.text);
        EXPECT_EQ(length(list), c.objects) << c.text << said;
        // The refused rows give no list, so the polygon count is looked at only when there is an
        // object.
        if (list != nullptr) {
            EXPECT_EQ(static_cast<ZIZobject*>(list->data)->polycount, c.polygons) << c.text;
        }
        EXPECT_NE(said.find(c.report), std::string::npos) << c.text << "\nsaid:\n" << said;
        drop(list);
    }
}

TEST_F(Nff, OptionValuesAreTakenUnchecked) {
    const std::string tri = "nff\nx\n3\n0 0 0\n1 0 0\n0 1 0\n1\n";
    // An option takes the next word as its value whatever it is. Here "rot" uses up "both", which
    // then gives a rotation of 0 and no longer makes the polygon two-sided.
    ZIZlistnode* list = load(tri + "3 0 1 2 0xfff _T_w.tga rot both scale 2 trans 3 0 mirror\n");
    ASSERT_NE(list, nullptr) << said;
    ZIZpoly* p = static_cast<ZIZobject*>(list->data)->polys;
    EXPECT_FALSE(p->flags & ZIZ_POLY_TWOSIDED) << "both was the rotation's value";
    ASSERT_NE(p->texture, nullptr);
    EXPECT_TRUE(p->texture->transparent);
    EXPECT_EQ(p->texture->rotation, 0.0f);
    EXPECT_FLOAT_EQ(p->texture->scale, 2.0f);
    EXPECT_FLOAT_EQ(p->texture->shiftu, 3.0f);
    EXPECT_TRUE(p->texture->mirror);
    drop(list);
    // Words that are no decimal number give 0, never a NaN or an infinity;
    // a number past the float range refuses the polygon.
    list = load(tri + "3 0 1 2 0xfff _T_w.tga rot nan scale 2x trans inf 0x1p1\n");
    ASSERT_NE(list, nullptr) << said;
    p = static_cast<ZIZobject*>(list->data)->polys;
    ASSERT_NE(p->texture, nullptr);
    EXPECT_EQ(p->texture->rotation, 0.0f);
    // "2x" counts as 2: the number at the start is used and the rest of the word is dropped. The
    // hexadecimal 0x1p1 gives 0 and not 2.
    EXPECT_FLOAT_EQ(p->texture->scale, 2.0f);
    EXPECT_EQ(p->texture->shiftu, 0.0f);
    EXPECT_EQ(p->texture->shiftv, 0.0f);
    drop(list);
    // 1e39 is above the largest float, about 3.4e38. The refused polygon is the only one in the
    // object, so the whole load gives nothing.
    EXPECT_EQ(load(tri + "3 0 1 2 0xfff _T_w.tga scale 1e39\n"), nullptr);
    EXPECT_NE(said.find("Texture scale invalid."), std::string::npos) << said;
}

TEST_F(Nff, ALongPolygonIsWrittenOverContinuedLinesAndReadsBack) {
    // A fan of 256 corners on a circle (convex, one polygon).
    std::string text = "nff\nversion 2.1\nround\n256\n";
    char line[64];
    // Points on a circle of radius 100 form a flat convex polygon, so the reader has no ground to
    // split or refuse it.
    for (int i = 0; i < 256; i++) {
        double a = 2 * M_PI * i / 256;
        std::snprintf(line, sizeof line, "%f %f 0\n", 100 * std::cos(a), 100 * std::sin(a));
        text += line;
    }
    text += "1\n256";
    for (int i = 0; i < 256; i++)
        text += " " + std::to_string(i) + (i % 50 == 49 ? " \\\n" : "");
    text += " 0xfff\n";
    ZIZlistnode* list = load(text);
    ASSERT_NE(list, nullptr) << said;
    auto* round = static_cast<ZIZobject*>(list->data);
    ASSERT_EQ(round->polycount, 1);
    ASSERT_EQ(round->polys->vertexcount, 256);
    std::string out = save(round);
    std::size_t longest = 0, start = 0;
    // Steps from one line end to the next; the distance between them is the length of a line, and
    // the largest one is kept.
    for (std::size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1)
        longest = std::max(longest, at - start);
    EXPECT_LT(longest, 1000u);
    ZIZlistnode* again = load(out);
    ASSERT_NE(again, nullptr) << said;
    // The full count has to come back, which shows that the reader joins continued lines into one
    // polygon again.
    EXPECT_EQ(static_cast<ZIZobject*>(again->data)->polys->vertexcount, 256);
    drop(list);
    drop(again);
}

TEST_F(Nff, EveryCutOffPrefixFailsCleanlyOrReadsLess) {
    // Runs from the empty text up to one character short of the whole; the - 1 leaves out the
    // terminating zero of the array.
    for (std::size_t n = 0; n < sizeof kBox - 1; n++) {
        ZIZlistnode* list = load(std::string(kBox, n));
        // Not an exact count, because it depends on where the cut falls: a cut inside the closing
        // comment loses nothing and still gives the box, an early one gives no object.
        EXPECT_LE(length(list), 1);
        drop(list);
    }
    // Trailing garbage is an object that fails; the one before it is kept.
    ZIZlistnode* list = load(std::string(kBox) + "\x01\x02garbage \xff\n12\n");
    EXPECT_EQ(length(list), 1) << said;
    drop(list);
}

TEST_F(Nff, WritersRefuseNullsAndReportFailedWrites) {
    // Null arguments have to be refused before anything is written, with the same 0 as a failed
    // write.
    EXPECT_EQ(ZIZnff_writeobject(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZIZnff_writeobjects(nullptr, nullptr), 0);
    ZIZlistnode* list = load(kBox);
    ASSERT_NE(list, nullptr);
    // On Linux, writes to this device fail as on a full disk. Where it cannot be opened, the check
    // is passed over.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full) {
        // Without buffering the error appears in the writer's own calls. Text this short could
        // otherwise wait in the buffer until the file is closed, after the writer has given its
        // result.
        std::setvbuf(full, nullptr, _IONBF, 0);
        report_capture_stdout();
        EXPECT_EQ(ZIZnff_writeobject(full, static_cast<ZIZobject*>(list->data), nullptr), 0);
        report_captured_stdout();
        std::fclose(full);
    }
    drop(list);
}

} // namespace
