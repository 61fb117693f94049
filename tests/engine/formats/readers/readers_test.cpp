// The model readers on their own: each parses a file into the neutral mesh
// record and nothing else. This program links the readers and the core and
// no renderer, no window and no object builder's caller above the core: a
// reader that reached for the renderer or the adopt step would fail the
// link. The record's contents are checked as plain data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/bnffread.h"
#include "formats/dxfread.h"
#include "formats/meshrecord.h"
#include "formats/nffread.h"
#include "../../report_capture.h"

namespace {

using Parser = bool (*)(std::FILE*, const char*, float, _ZIZmeshrecord*);

// Parses bytes with a reader; what it said is kept in *said.
bool parse(Parser parser, const std::string& bytes, _ZIZmeshrecord* rec, std::string* said = nullptr,
           float scale = 1.0f) {
    // fmemopen wants a buffer it may write to and reads from it in place, so the bytes are copied
    // into a local that outlives the stream.
    std::string copy = bytes;
    // fmemopen may refuse a length of zero, so an empty text is read from /dev/null, which gives
    // end of file on the first read.
    std::FILE* f = copy.empty() ? std::fopen("/dev/null", "rb") : fmemopen(copy.data(), copy.size(), "rb");
    // Both captures start before the parser runs. What it wrote to standard output is handed to
    // the caller, while standard error is fetched only to be thrown away.
    report_capture_stdout();
    report_capture_stderr();
    bool ok = parser(f, "test", scale, rec);
    std::string out = report_captured_stdout();
    (void)report_captured_stderr();
    std::fclose(f);
    if (said) *said = out;
    return ok;
}

// The corner numbers of polygon p as a string "a b c".
std::string refs(const _ZIZmeshrecord& rec, std::size_t p) {
    // poly.first is a place in rec.refs, while the numbers found there count from the first corner
    // of the polygon's own block. For the second object of kTwoObjects the result is "2 1 0",
    // though its corners are 4 to 6 in the whole record.
    std::string out;
    const _ZIZmeshpoly& poly = rec.polys[p];
    for (u32 i = 0; i < poly.count; i++)
        out += (i ? " " : "") + std::to_string(rec.refs[poly.first + i]);
    return out;
}

// Every table of the record agrees with its blocks: corners and polygons
// in runs one after another, every corner number inside its block, every
// texture and portal entry there.
void expect_consistent(const _ZIZmeshrecord& rec) {
    const std::size_t corners = rec.cornerflags.size();
    // Each corner has three coordinates, so positions must match exactly. Normals and colours may
    // stop early, since a corner without one needs no entry; they must not run past the last
    // corner.
    EXPECT_EQ(rec.positions.size(), corners * 3);
    EXPECT_LE(rec.normals.size(), corners * 3);
    EXPECT_LE(rec.colours.size(), corners * 3);
    for (std::size_t c = 0; c < corners; c++) {
        // As the normal and colour tables may be short, a corner's flag is what promises an entry.
        // Corner 2 with a normal needs at least 2 * 3 + 3 = 9 floats in the table.
        if (rec.cornerflags[c] & ZIZ_MESHC_NORMAL) {
            EXPECT_LE(c * 3 + 3, rec.normals.size());
        }
        if (rec.cornerflags[c] & ZIZ_MESHC_COLOUR) {
            EXPECT_LE(c * 3 + 3, rec.colours.size());
        }
    }
    // Running sums of the counts seen so far. A block that starts anywhere but at the sum leaves a
    // gap or overlaps the block before it.
    u32 corner = 0, poly = 0;
    for (const _ZIZmeshblock& b : rec.blocks) {
        EXPECT_EQ(b.firstcorner, corner);
        EXPECT_EQ(b.firstpoly, poly);
        corner += b.cornercount;
        poly += b.polycount;
        for (u32 p = b.firstpoly; p < b.firstpoly + b.polycount; p++) {
            const _ZIZmeshpoly& mp = rec.polys[p];
            // This one is an ASSERT because the next loop indexes rec.refs with these numbers. It
            // returns from this helper alone, so the calling test goes on after the failure.
            ASSERT_LE(mp.first + mp.count, rec.refs.size());
            // The bound is the block's own corner count and not the record's, because corner
            // numbers are relative to the block.
            for (u32 i = 0; i < mp.count; i++) EXPECT_LT(rec.refs[mp.first + i], b.cornercount);
            // Pairs run beside refs, two floats for each reference and not for each corner, so
            // polygons that share a corner each have their own copy. A polygon with first 3 and
            // count 3 needs (3 + 3) * 2 = 12 floats.
            if (mp.flags & ZIZ_MESHP_UV) {
                EXPECT_LE((mp.first + mp.count) * 2, rec.uvs.size());
            }
            // The sizes are cast to signed because -1 stands for no texture or no portal. Compared
            // with an unsigned size, -1 would turn into a huge number and fail the check.
            EXPECT_LT(mp.texture, (s32)rec.textures.size());
            EXPECT_LT(mp.portal, (s32)rec.portals.size());
        }
    }
    // With the starts checked above, equal totals prove that no corner or polygon lies outside the
    // blocks.
    EXPECT_EQ(corner, corners);
    EXPECT_EQ(poly, rec.polys.size());
}

// ---- NFF text ---------------------------------------------------------------

const char kTwoObjects[] = "nff\n"
                           "version 2.1\n"
                           "viewpos 1 2 3\n"
                           "distinct\n"
                           "box shading=on\n"
                           "4\n"
                           "0 0 0 uv 0 0 rgb 0x00ff00\n"
                           "1 0 0 uv 1 0 N\n"
                           "1 1 0 uv 1 1 norm 0 0 2\n"
                           "0 1 0\n"
                           "2\n"
                           "3 0 1 2 0xff0000 both id=7 _S_wall.tga rot 0.5 -next.nff\n"
                           "4 0 1 2 3 0x00ff00 _t_floor.tga scale 2\n"
                           "tri\n"
                           "3\n"
                           "0 0 5\n"
                           "1 0 5\n"
                           "0 1 5\n"
                           "1\n"
                           "3 2 1 0 0x123\n";

// Reads kTwoObjects at scale 2 and follows each option of the text to its place in the record. The
// scale differs from 1 so that scaled and unscaled values can be told apart.
TEST(NffReader, FillsBlocksCornersPolygonsTexturesAndPortals) {
    _ZIZmeshrecord rec;
    std::string said;
    ASSERT_TRUE(parse(_ZIZnffread_parse, kTwoObjects, &rec, &said, 2.0f)) << said;
    expect_consistent(rec);
    EXPECT_EQ(rec.distinct, 1);
    // The view position is kept as written: its z stays 3 although the scale is 2.
    EXPECT_EQ(rec.viewposition[2], 3.0f);
    ASSERT_EQ(rec.blocks.size(), 2u);
    EXPECT_EQ(rec.blocks[0].name, "box");
    EXPECT_EQ(rec.blocks[0].shading, 1);
    EXPECT_EQ(rec.blocks[1].name, "tri");
    // The object line of "tri" has no shading option, and -1 keeps that apart from a setting that
    // was given, such as the 1 of "box".
    EXPECT_EQ(rec.blocks[1].shading, -1);
    EXPECT_EQ(rec.blocks[0].cornercount, 4u);
    EXPECT_EQ(rec.blocks[1].cornercount, 3u);
    // Positions are scaled; the second block's corners follow the first's.
    EXPECT_EQ(rec.positions[3 * 2 + 1], 2.0f);
    // The four corners of "box" come first, so index 4 is the first corner of "tri". Its z of 5 is
    // doubled to 10.
    EXPECT_EQ(rec.positions[3 * 4 + 2], 10.0f);
    // Corner colour, smooth flag and normal.
    EXPECT_TRUE(rec.cornerflags[0] & ZIZ_MESHC_COLOUR);
    // Index 1 is the green byte of corner 0, whose colour was written as 0x00ff00.
    EXPECT_EQ(rec.colours[1], 0xff);
    EXPECT_TRUE(rec.cornerflags[1] & ZIZ_MESHC_SMOOTH);
    EXPECT_TRUE(rec.cornerflags[2] & ZIZ_MESHC_NORMAL);
    // The normal "0 0 2" is neither brought to length 1 nor multiplied by the scale, so its z is
    // still 2.
    EXPECT_EQ(rec.normals[2 * 3 + 2], 2.0f);
    // The last corner is given as bare coordinates, so nothing of its neighbours' normal or colour
    // may show in its flags.
    EXPECT_FALSE(rec.cornerflags[3] & (ZIZ_MESHC_NORMAL | ZIZ_MESHC_COLOUR));
    // Polygons: corner runs, colours, options.
    ASSERT_EQ(rec.polys.size(), 3u);
    EXPECT_EQ(refs(rec, 0), "0 1 2");
    // Polygon 2 belongs to "tri" and keeps the numbers and the order of the text, not shifted by
    // the four corners of "box".
    EXPECT_EQ(refs(rec, 2), "2 1 0");
    const _ZIZmeshpoly& first = rec.polys[0];
    EXPECT_EQ(first.red, 0xff);
    EXPECT_EQ(first.id, 7);
    EXPECT_TRUE(first.flags & ZIZ_MESHP_TWOSIDED);
    // The index is asserted before it is used, since -1 cast to std::size_t would read far outside
    // the table.
    ASSERT_GE(first.portal, 0);
    // The option in the text is "-next.nff"; the leading dash marks a portal and is not part of
    // the stored name.
    EXPECT_EQ(rec.portals[(std::size_t)first.portal], "next.nff");
    ASSERT_GE(first.texture, 0);
    const _ZIZmeshtexture& wall = rec.textures[(std::size_t)first.texture];
    // The mark before the name is cut off and becomes flags: "_S_wall.tga" gives "wall.tga" with
    // shaded set and transparent clear.
    EXPECT_EQ(wall.image, "wall.tga");
    EXPECT_TRUE(wall.shaded);
    EXPECT_FALSE(wall.transparent);
    EXPECT_FLOAT_EQ(wall.rotation, 0.5f);
    // Every corner has a pair: the polygon carries them, in corner order.
    ASSERT_TRUE(first.flags & ZIZ_MESHP_UV);
    EXPECT_EQ(rec.uvs[(first.first + 2) * 2], 1.0f);
    EXPECT_EQ(rec.uvs[(first.first + 2) * 2 + 1], 1.0f);
    // One corner without a pair: the projection and its adjustments.
    const _ZIZmeshpoly& second = rec.polys[1];
    // This polygon also uses corner 3, the one without a pair. A single missing pair is enough to
    // take the UV flag from the whole polygon.
    EXPECT_FALSE(second.flags & ZIZ_MESHP_UV);
    const _ZIZmeshtexture& floor = rec.textures[(std::size_t)second.texture];
    EXPECT_EQ(floor.image, "floor.tga");
    EXPECT_TRUE(floor.transparent);
    EXPECT_FLOAT_EQ(floor.scale, 2.0f);
    // The last polygon names no texture and no portal, so both indices hold -1 and not the entry
    // of an earlier polygon.
    EXPECT_EQ(rec.polys[2].texture, -1);
    EXPECT_EQ(rec.polys[2].portal, -1);
    // A colour of three digits has each digit doubled: 0x123 becomes 0x11, 0x22 and 0x33, and blue
    // is the last.
    EXPECT_EQ(rec.polys[2].blue, 0x33);
}

// A failing object leaves nothing of itself: the record holds the objects
// before it, and its tables end where they ended.
TEST(NffReader, AFailingObjectLeavesOnlyTheObjectsBeforeIt) {
    // The good object carries a texture and a portal, so every table compared below has an entry
    // before the bad object starts.
    const std::string good = "a\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 2 0xfff _S_w.tga -p\n";
    const std::string tri = "3\n0 0 0\n1 0 0\n0 1 0\n";
    // Each second object fails at a different stage. Corner 9 is outside its three corners, and
    // "red" is no colour but comes after a whole polygon with its own texture and portal, which
    // must be taken back too. The third promises four corners and gives two, so the next object's
    // name is read as a coordinate. The value 1e39 is above the largest float, about 3.4e38.
    struct Case {
        std::string second;
        const char* report;
    } cases[] = {
        {"b\n" + tri + "1\n3 0 1 9 0xfff _S_x.tga\n", "Vertex index out of range."},
        {"b\n" + tri + "2\n3 0 1 2 0xfff _S_x.tga -q\n3 0 1 2 red\n", "Polygon color invalid."},
        {"b\n4\n0 0 0\n1 0 0\n", "Vertex coordinate"},
        {"b\n" + tri + "1\n3 0 1 2 0xfff _T_w.tga scale 1e39\n", "Texture scale invalid."},
        {"b size=1\n" + tri + "1\n3 0 1 2 0xfff\n", "Object assignment unknown."},
        {"b\n2000000000\n0 0 0\n", "more than the file holds"},
    };
    for (const Case& c : cases) {
        _ZIZmeshrecord rec;
        std::string said;
        // The good object stands on both sides of the bad one. The read returns true because the
        // first was read, and the later count of one block shows that the failure ended the read
        // before the last.
        EXPECT_TRUE(parse(_ZIZnffread_parse, "nff\n" + good + c.second + good, &rec, &said)) << c.second;
        EXPECT_NE(said.find(c.report), std::string::npos) << c.second << "\nsaid:\n" << said;
        ASSERT_EQ(rec.blocks.size(), 1u) << c.second;
        // Three corners, one polygon and three references are exactly what the good object holds,
        // so a larger size means something of the failed object was left behind.
        EXPECT_EQ(rec.cornerflags.size(), 3u) << c.second;
        EXPECT_EQ(rec.polys.size(), 1u) << c.second;
        EXPECT_EQ(rec.refs.size(), 3u) << c.second;
        EXPECT_EQ(rec.textures.size(), 1u) << c.second;
        EXPECT_EQ(rec.portals.size(), 1u) << c.second;
        expect_consistent(rec);
    }
}

// An object whose every polygon is passed over stays as a block of none
// (the adopt step tells of it) and ends the read.
TEST(NffReader, AnObjectOfNoPolygonsEndsTheRead) {
    const std::string tri = "3\n0 0 0\n1 0 0\n0 1 0\n";
    _ZIZmeshrecord rec;
    std::string said;
    // Both polygon lines of "a" are passed over: one has two corners, the other begins with a
    // count of 300. The object "b" is sound, so its absence from the record shows that the read
    // stopped after "a".
    ASSERT_TRUE(parse(_ZIZnffread_parse, "nff\na\n" + tri + "2\n2 0 1 0xfff\n300 0\nb\n" + tri + "1\n3 0 1 2 0xfff\n",
                      &rec, &said));
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_EQ(rec.blocks[0].polycount, 0u);
    // Polygons passed over are counted in the block, which is how an empty block can still tell
    // that its text had two.
    EXPECT_EQ(rec.blocks[0].ignored, 2);
    EXPECT_NE(said.find("fewer than 3 vertices"), std::string::npos) << said;
}

// A run of polygons with the same texture holds one entry, not one each
// (a textured file of a million polygons would hold a million names).
TEST(NffReader, PolygonsInARunShareTheirTextureEntry) {
    std::string text = "nff\na\n3\n0 0 0\n1 0 0\n0 1 0\n5\n";
    // Five polygons with equal corners and colour differ only in their options. The second repeats
    // the first, "rot 1" changes the adjustment, and "_T_" changes the flags while the image name
    // stays the same.
    for (const char* options : {"_S_w.tga", "_S_w.tga", "_S_w.tga rot 1", "_T_w.tga", "_T_w.tga"})
        text += std::string("3 0 1 2 0xfff ") + options + "\n";
    _ZIZmeshrecord rec;
    ASSERT_TRUE(parse(_ZIZnffread_parse, text, &rec));
    ASSERT_EQ(rec.polys.size(), 5u);
    // An entry is shared only when name, flags and adjustments all agree with the polygon before:
    // the two plain ones share 0, the turned one gets 1 and the last two share 2.
    const s32 expected[] = {0, 0, 1, 2, 2};
    for (std::size_t p = 0; p < 5; p++) EXPECT_EQ(rec.polys[p].texture, expected[p]) << p;
    EXPECT_EQ(rec.textures.size(), 3u);
}

TEST(NffReader, FilesWithoutDataOrMagicReadNothing) {
    // The texts are no bytes at all, a comment alone, a wrong first word, and the right first word
    // followed by a viewpos of two numbers where three are due.
    for (const char* text : {"", "// nothing\n", "obj\n", "nff viewpos 1 2\n"}) {
        _ZIZmeshrecord rec;
        // Here the result is false, unlike a file that fails after a good object, which still
        // returns true.
        EXPECT_FALSE(parse(_ZIZnffread_parse, text, &rec)) << text;
        EXPECT_TRUE(rec.blocks.empty());
    }
}

// Every cut-off prefix of a good file parses without a fault into a
// consistent record of at most its objects.
TEST(NffReader, EveryPrefixGivesAConsistentRecord) {
    const std::string text = kTwoObjects;
    // The bound includes text.size(), so the last round reads the whole text, while n = 0 goes
    // through the /dev/null path of parse().
    for (std::size_t n = 0; n <= text.size(); n++) {
        _ZIZmeshrecord rec;
        (void)parse(_ZIZnffread_parse, text.substr(0, n), &rec);
        // The result of parse() is not checked, because a cut may leave no whole object or one or
        // two. What must hold at each length is the limit of two blocks and the agreement of the
        // tables.
        EXPECT_LE(rec.blocks.size(), 2u);
        expect_consistent(rec);
    }
}

// ---- Binary NFF -------------------------------------------------------------

std::string b8(int v) { return std::string(1, (char)v); }
// Low byte first, whatever the order of the machine: b16(0x1234) gives the bytes 34 12.
std::string b16(int v) { return b8(v & 0xff) + b8((v >> 8) & 0xff); }
// Two 16-bit halves, low half first, so b32(4) gives 04 00 00 00. Bits above the 32nd are masked
// away.
std::string b32(long v) { return b16((int)(v & 0xffff)) + b16((int)((v >> 16) & 0xffff)); }
// The bits are copied with memcpy and not converted, so a NaN reaches the file as it is. bf(1.0f)
// is 0x3f800000 and gives the bytes 00 00 80 3f.
std::string bf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return b32(u);
}
// One length byte and then the characters, with no NUL at the end: "sq" becomes 2, 's', 'q'. The
// reader's limit is not applied here, so a test can write a longer string.
std::string bstr(const std::string& s) { return b8((int)s.size()) + s; }

// An object record of a unit square's corners (the first with a normal
// and a pair, the others with pairs as asked) and polygons given whole.
std::string square(const std::string& name, bool alluv, const std::string& polys, int npolys) {
    // The byte 3 opens an object record; the name and a 32-bit corner count follow.
    std::string out = b8(3) + bstr(name) + b32(4);
    const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        // Bit 1 announces a normal, bit 2 a pair and bit 4 a colour. Corner 0 gets 1 + 2 = 3,
        // corner 1 gets 2 + 4 = 6, corner 2 gets 2, and corner 3 gets 2 with alluv and 0 without.
        int flags = (i == 0 ? 1 : 0) | (alluv || i < 3 ? 2 : 0) | (i == 1 ? 4 : 0);
        out += bf(p[i][0]) + bf(p[i][1]) + bf(0) + b8(flags);
        // The optional parts follow the flags in this order: normal, pair, colour. A part written
        // without its bit would shift the bytes after it.
        if (flags & 1) out += bf(0) + bf(0) + bf(1);
        if (flags & 2) out += bf(p[i][0]) + bf(p[i][1]);
        if (flags & 4) out += b8(9) + b8(8) + b8(7);
    }
    // The count is passed apart from the polygon bytes, so a test can claim more polygons than it
    // writes.
    return out + b32(npolys) + polys;
}
// Builds one polygon: a count byte, the corners as 16-bit numbers, the colour bytes 1, 2, 3, then
// the options. The closing 0 ends the option list, so callers leave it out.
std::string polygon(std::initializer_list<int> corners, const std::string& options) {
    std::string out = b8((int)corners.size());
    for (int c : corners) out += b16(c);
    return out + b8(1) + b8(2) + b8(3) + options + b8(0);
}

const std::string kMagic = std::string("bnff") + b8(0x10);

TEST(BnffReader, FillsTheRecordAsTheTextReaderDoes) {
    // Each option is a code byte followed by its value: 1 has no value and makes the polygon
    // two-sided, 2 names a texture, 3 a portal, and 5 is the texture's scale.
    const std::string options = b8(1) + b8(2) + bstr("U_w.tga") + b8(3) + bstr("far.nff") + b8(5) + bf(3.0f);
    const std::string file = kMagic + b8(1) + bf(4) + bf(5) + bf(6) + square("sq", false,
                             polygon({0, 1, 2}, options) + polygon({0, 1, 2, 3}, b8(2) + bstr("S_x.tga")), 2) +
                             square("all", true, polygon({3, 2, 1, 0}, b8(2) + bstr("V_a.tga")), 1);
    _ZIZmeshrecord rec;
    std::string said;
    ASSERT_TRUE(parse(_ZIZbnffread_parse, file, &rec, &said)) << said;
    expect_consistent(rec);
    EXPECT_EQ(rec.viewposition[0], 4.0f);
    ASSERT_EQ(rec.blocks.size(), 2u);
    EXPECT_EQ(rec.blocks[1].name, "all");
    EXPECT_TRUE(rec.cornerflags[0] & ZIZ_MESHC_NORMAL);
    EXPECT_TRUE(rec.cornerflags[1] & ZIZ_MESHC_COLOUR);
    // Colours hold three bytes for each corner, so index 3 is the red of corner 1, the one corner
    // that square() gives a colour of 9, 8, 7.
    EXPECT_EQ(rec.colours[3], 9);
    ASSERT_EQ(rec.polys.size(), 3u);
    const _ZIZmeshpoly& first = rec.polys[0];
    EXPECT_EQ(first.red, 1);
    EXPECT_TRUE(first.flags & ZIZ_MESHP_TWOSIDED);
    EXPECT_TRUE(first.flags & ZIZ_MESHP_UV) << "its three corners all have pairs";
    const _ZIZmeshtexture& w = rec.textures[(std::size_t)first.texture];
    EXPECT_EQ(w.image, "w.tga");
    // The letter before the name sets both flags at once: 'U' means shaded and transparent, and
    // "U_" is cut from the image name.
    EXPECT_TRUE(w.shaded && w.transparent);
    EXPECT_FLOAT_EQ(w.scale, 3.0f);
    EXPECT_EQ(rec.portals[(std::size_t)first.portal], "far.nff");
    EXPECT_FALSE(rec.polys[1].flags & ZIZ_MESHP_UV) << "corner 3 has no pair";
    ASSERT_TRUE(rec.polys[2].flags & ZIZ_MESHP_UV);
    EXPECT_EQ(refs(rec, 2), "3 2 1 0");
    EXPECT_EQ(rec.uvs[(rec.polys[2].first + 1) * 2], 1.0f); // corner 2 is (1, 1)
}

TEST(BnffReader, HostileRecordsEndTheReadAndLeaveTheObjectsBefore) {
    const std::string good = square("ok", true, polygon({0, 1, 2}, ""), 1);
    // The bad records name corner 7 of four, claim counts the remaining bytes could not hold, give
    // string lengths of 81 and 90, or put a NaN in an option. The counts and lengths are lies or
    // excesses that must be refused before they size a table or a buffer.
    struct Case {
        std::string second;
        const char* report;
    } cases[] = {
        {square("b", true, polygon({0, 1, 7}, ""), 1), "Vertex index 7 out of range."},
        {b8(3) + bstr("b") + b32(2000000000), "Vertex count 2000000000 is more than the file holds."},
        {b8(3) + b8(81) + std::string(81, 'n'), "String of 81 bytes is longer than 80."},
        {square("b", true, polygon({0, 1, 2}, b8(2) + b8(90) + std::string(90, 't')), 1), "longer than 80"},
        {square("b", true, "", 100000), "Polygon count 100000 is more than the file holds."},
        {square("b", true, polygon({0, 1, 2}, b8(4) + bf(NAN)), 1), "holds a number that is not finite"},
    };
    for (const Case& c : cases) {
        _ZIZmeshrecord rec;
        std::string said;
        // As in the text reader's test, the good object also follows the bad one, so one block at
        // the end shows that nothing after the failure was read.
        EXPECT_TRUE(parse(_ZIZbnffread_parse, kMagic + good + c.second + good, &rec, &said));
        EXPECT_NE(said.find(c.report), std::string::npos) << c.report << "\nsaid:\n" << said;
        ASSERT_EQ(rec.blocks.size(), 1u) << c.report;
        // The square has four corners though its triangle uses three; a corner no polygon names
        // stays in the record.
        EXPECT_EQ(rec.cornerflags.size(), 4u);
        EXPECT_EQ(rec.polys.size(), 1u);
        EXPECT_EQ(rec.refs.size(), 3u);
        expect_consistent(rec);
    }
}

TEST(BnffReader, EveryPrefixGivesAConsistentRecord) {
    // The two objects differ so that the cuts fall in many kinds of field: a texture name, a
    // portal name, corners with and without a pair, normals, colours and counts.
    const std::string file = kMagic + square("a", true, polygon({0, 1, 2, 3}, b8(2) + bstr("S_w.tga")), 1) +
                             square("b", false, polygon({0, 1, 2}, b8(3) + bstr("p")), 1);
    // A binary file has no line ends to resume at, so a cut in the middle of a float or a count
    // must be noticed by the reader itself.
    for (std::size_t n = 0; n <= file.size(); n++) {
        _ZIZmeshrecord rec;
        (void)parse(_ZIZbnffread_parse, file.substr(0, n), &rec);
        EXPECT_LE(rec.blocks.size(), 2u);
        expect_consistent(rec);
    }
}

} // namespace

// ---- DXF --------------------------------------------------------------------

namespace {

// DXF text is pairs of lines, a group code and then its value: 8 is the layer and 62 the colour
// number.
std::string dxf_face(const char* layer, int colour, const float c[4][2]) {
    std::string out = std::string("  0\n3DFACE\n  8\n") + layer + "\n 62\n" + std::to_string(colour) + "\n";
    // The x, y and z of corner k have the codes 10 + k, 20 + k and 30 + k, so corner 2 is written
    // with 12, 22 and 32. z is 0 throughout.
    for (int k = 0; k < 4; k++) {
        char text[96];
        std::snprintf(text, sizeof text, "%d\n%g\n%d\n%g\n%d\n0\n", 10 + k, c[k][0], 20 + k, c[k][1], 30 + k);
        out += text;
    }
    return out;
}

// Wraps the body in a whole ENTITIES section with its end marks, so an empty body gives a
// well-formed file that has no geometry.
std::string dxf_entities(const std::string& body) {
    return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

// Two squares side by side sharing an edge: red on one layer, blue on
// another.
std::string two_squares() {
    // The edge from (1, 0) to (1, 1) occurs in both squares, so two of the eight corners written
    // are repeats.
    const float left[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float right[4][2] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    return dxf_entities(dxf_face("A", 1, left) + dxf_face("B", 5, right));
}

bool read_dxf(const std::string& bytes, _ZIZmeshrecord* rec, float scale = 1.0f, u8 merge = 1,
              std::string* said = nullptr) {
    // The DXF reader takes a pose and a merge switch where the others take a file name, so it does
    // not fit the Parser type and has its own copy of the steps in parse().
    std::string copy = bytes;
    std::FILE* f = copy.empty() ? std::fopen("/dev/null", "rb") : fmemopen(copy.data(), copy.size(), "rb");
    report_capture_stdout();
    report_capture_stderr();
    // The reader wants a place for the view; these tests look only at the record, so it is
    // dropped.
    ZIZpose view;
    bool ok = _ZIZdxf_readrecord(f, scale, &view, merge, rec);
    std::string out = report_captured_stdout();
    (void)report_captured_stderr();
    std::fclose(f);
    if (said) *said = out;
    return ok;
}

}  // namespace

TEST(DxfReader, FillsCornersPolygonsAndPaletteColours) {
    _ZIZmeshrecord rec;
    ASSERT_TRUE(read_dxf(two_squares(), &rec, 2.0f));
    expect_consistent(rec);
    // The faces lie on layers A and B and still end up in one block, so layers do not divide the
    // record.
    ASSERT_EQ(rec.blocks.size(), 1u);
    ASSERT_EQ(rec.polys.size(), 2u);
    EXPECT_EQ(rec.cornerflags.size(), 6u) << "the shared edge's corners are welded";
    // Palette 1 is red, 5 blue.
    EXPECT_EQ(rec.polys[0].red, 255);
    EXPECT_EQ(rec.polys[0].blue, 0);
    EXPECT_EQ(rec.polys[1].red, 0);
    EXPECT_EQ(rec.polys[1].blue, 255);
    // Positions scaled by 2: the far corner lies at x 4.
    float widest = 0;
    // Welding may settle the order of the corners, so the test looks for the largest x and not for
    // a certain index. The far edge at x 2 comes out at 4.
    for (std::size_t c = 0; c < rec.cornerflags.size(); c++) widest = std::fmax(widest, rec.positions[c * 3]);
    EXPECT_FLOAT_EQ(widest, 4.0f);
}

TEST(DxfReader, FilesWithoutGeometryReadNothing) {
    const struct {
        const char* id;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no entities", dxf_entities("")},
        {"not a DXF file", "hello\nworld\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        _ZIZmeshrecord rec;
        EXPECT_FALSE(read_dxf(c.bytes, &rec));
        // A false result must also leave no polygons in the record, whichever way the file falls
        // short.
        EXPECT_TRUE(rec.polys.empty());
    }
}

TEST(DxfReader, EveryPrefixGivesAConsistentRecord) {
    const std::string text = two_squares();
    // A cut can leave a code without its value or a face with fewer than four corners. Whether
    // such a face is kept is left open; the tables must agree in either case.
    for (std::size_t n = 0; n <= text.size(); n++) {
        _ZIZmeshrecord rec;
        (void)read_dxf(text.substr(0, n), &rec);
        expect_consistent(rec);
    }
}
