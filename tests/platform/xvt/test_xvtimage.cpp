/* Images: pixel access, scan lines, and the BMP reader on every layout it
 * reads, on broken and cut-off files, and on the program's own bitmaps. */
#include "xvt/xvtbmp.h"
#include "xvt/xvtimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian, low byte first, and anything above 16 bits is dropped: 0x7C00 is stored as 00 7C.
// The vector must already reach at + 1, because operator[] does not grow it.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

// The low half goes first, so 0x7FFFFFF0 is stored as F0 FF FF 7F. The four bytes from at must
// already exist.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

/* What a test BMP holds: rows in stored order, unpadded. */
struct Bmp {
    // Besides being written into the file, the size picks the layout in build(): 12 gives 16-bit
    // dimensions and three-byte palette entries, 40 puts the masks behind the header, 52 or more
    // puts them inside it.
    std::uint32_t header = 40; /* information header size */
    // A negative height marks rows stored from the top down; a positive one means the bottom row
    // comes first.
    std::int32_t width = 1, height = 1;
    int bpp = 24;
    std::uint32_t compression = 0;
    // Zero stands for the full table of the depth, 256 entries at 8 bits. The 12-byte header has
    // no such field, so build() leaves the value out there.
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> palette; /* 0xRRGGBB */
    std::vector<std::uint32_t> masks;   /* bit fields: in the header, or after a 40-byte one */
    // Nothing compares the rows with width and height, so a case can claim a size that its data
    // does not have.
    std::vector<Bytes> rows;
    std::uint16_t planes = 1;
};

// Lays the file out front to back: 14-byte file header, information header, masks, palette, padded
// rows. It checks nothing, because the tests of broken files need it to write contradictory
// headers as they are given.
Bytes build(const Bmp& s) {
    Bytes b(14 + s.header, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 14, s.header);
    if (s.header == 12) {
        put16(b, 18, static_cast<std::uint32_t>(s.width));
        put16(b, 20, static_cast<std::uint32_t>(s.height));
        put16(b, 22, s.planes);
        put16(b, 24, static_cast<std::uint32_t>(s.bpp));
    } else {
        put32(b, 18, static_cast<std::uint32_t>(s.width));
        // The cast keeps the two's complement bits, so a height of -2 is stored as 0xFFFFFFFE and
        // reads back as -2 when taken as signed.
        put32(b, 22, static_cast<std::uint32_t>(s.height));
        put16(b, 26, s.planes);
        put16(b, 28, static_cast<std::uint32_t>(s.bpp));
        put32(b, 30, s.compression);
        put32(b, 46, s.colours_used);
        // The masks start at 54, which is 14 + 40, and three of them take 12 bytes. A header of at
        // least 52 bytes therefore has room for them, and the limit of three keeps the writes
        // inside it.
        if (s.header >= 52)
            for (std::size_t i = 0; i < s.masks.size() && i < 3; ++i)
                put32(b, 54 + 4 * i, s.masks[i]);
    }
    // With a 40-byte header the masks are extra data between header and palette, so they have to
    // be appended before the palette loop runs.
    if (s.header == 40)
        for (std::uint32_t m : s.masks) {
            // The vector grows first, since put32 only writes to bytes that are already there.
            b.resize(b.size() + 4);
            put32(b, b.size() - 4, m);
        }
    // A palette entry is stored blue, green, red, so 0x102030 becomes 30 20 10. A fourth, zero
    // byte follows except under the 12-byte header, whose entries are three bytes long.
    for (std::uint32_t c : s.palette) {
        b.push_back(c & 0xFF);
        b.push_back((c >> 8) & 0xFF);
        b.push_back((c >> 16) & 0xFF);
        if (s.header != 12) b.push_back(0);
    }
    // The pixel offset is only known once masks and palette are in place. Two colours behind a
    // 40-byte header give 14 + 40 + 8 = 62.
    put32(b, 10, static_cast<std::uint32_t>(b.size()));
    for (const Bytes& r : s.rows) {
        Bytes row = r;
        // Stored rows fill whole groups of four bytes: three bytes of pixels get one byte of
        // padding, six get two, and four get none.
        while (row.size() % 4 != 0)
            row.push_back(0);
        b.insert(b.end(), row.begin(), row.end());
    }
    // This has to come last, as the field holds the size of the whole file with its rows.
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

/* Decodes a copy of the first n bytes in an allocation of exactly n, so the
 * sanitizer sees any read past them. */
bool decode(const Bytes& b, std::size_t n, xvtbmp_image* out, const char** why) {
    // For n = 0 one byte is allocated, while the length handed to the reader stays 0.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n == 0 ? 1 : n]);
    // An empty vector may return a null data(), and memcpy must not be given a null pointer even
    // for zero bytes.
    if (n > 0) std::memcpy(copy.get(), b.data(), n);
    // The copy is freed on return, so the decoded picture has to own its pixels: callers read
    // out->px afterwards. Some callers pass a null why.
    return xvtbmp_decode(copy.get(), n, out, why);
}

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// that.
Bytes file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/* The 3 x 2 picture of fixtures/tiny24.bmp, top row first. */
const std::uint32_t TINY[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x123456}};

// Goes through the public calls from path to pixels, then through paths that must give a null
// image. The fixture holds the colours of TINY.
TEST(XvtImage, ASmallBmpFileIsReadBackPixelByPixel) {
    xvt_image img = xvt_image_read_bmp(KEL_FIXTURES "/tiny24.bmp");
    ASSERT_NE(img, nullptr) << xvtimage_last_error();
    int w = 0, h = 0;
    ASSERT_TRUE(xvt_image_get_dimensions(img, &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(xvt_image_get_format(img), XVT_IMAGE_RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(xvt_image_get_pixel(img, x, y), TINY[y][x]) << x << "," << y;
    // A scan line: blue, green, red, unused for each pixel.
    const unsigned char* row = xvt_image_get_scanline(img, 1);
    ASSERT_NE(row, nullptr);
    // Pixel 2 starts at byte 2 * 4 = 8, and its colour 0x123456 lies there as 56 34 12.
    EXPECT_EQ(row[8], 0x56);
    EXPECT_EQ(row[9], 0x34);
    EXPECT_EQ(row[10], 0x12);
    xvt_image_destroy(img);

    EXPECT_EQ(xvt_image_read_bmp(KEL_FIXTURES "/no-such.bmp"), nullptr);
    EXPECT_EQ(xvt_image_read_bmp(KEL_FIXTURES), nullptr) << "a directory";
    EXPECT_EQ(xvt_image_read_bmp(KEL_FIXTURES "/win900.kui"), nullptr) << "not a BMP";
    // The message belongs to the latest failed read, here the .kui file, so no other read may come
    // between the two lines.
    EXPECT_STREQ(xvtimage_last_error(), "not a BMP file");
    EXPECT_EQ(xvt_image_read_bmp(nullptr), nullptr);
}

// Reading starts at the stream's current position and leaves it open, so one FILE can be used for
// several attempts in a row.
TEST(XvtImage, ABmpFileTheCallerOpenedReadsTheSame) {
    std::FILE* f = std::fopen(KEL_FIXTURES "/tiny24.bmp", "rb");
    ASSERT_NE(f, nullptr);
    xvt_image img = xvt_image_read_bmp_stream(f);
    ASSERT_NE(img, nullptr) << xvtimage_last_error();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(xvt_image_get_pixel(img, x, y), TINY[y][x]) << x << "," << y;
    xvt_image_destroy(img);
    // The stream is left open, at its end: a second read finds no file.
    EXPECT_EQ(xvt_image_read_bmp_stream(f), nullptr);
    // Only the presence of some message is checked here, not its wording.
    EXPECT_STRNE(xvtimage_last_error(), "");
    // Read from where the stream stands: past the magic, it is no BMP.
    ASSERT_EQ(std::fseek(f, 2, SEEK_SET), 0);
    // The two bytes skipped are the letters BM, so the reader meets the file size field where it
    // expects them.
    EXPECT_EQ(xvt_image_read_bmp_stream(f), nullptr);
    // Closing stays the caller's job, even after reads that failed.
    std::fclose(f);
    EXPECT_EQ(xvt_image_read_bmp_stream(nullptr), nullptr);
}

// Each block describes one layout together with the pixels it must give. The loop at the end
// builds the file, decodes it and compares, so a new layout needs only another block.
TEST(XvtImage, EveryLayoutTheReaderTakesDecodesToTheSamePixels) {
    struct Case {
        const char* id;
        Bmp bmp;
        std::vector<std::vector<std::uint32_t>> want; /* top row first */
    };
    const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0, W = 0xFFFFFF;
    std::vector<Case> cases;
    {
        Bmp b;
        // The highest bit is the leftmost pixel. Ten pixels need two bytes: 10110000 01 gives W K
        // W W K K K K K W, and the last six bits of the second byte are unused.
        b.bpp = 1, b.width = 10, b.height = -2; // top row first
        b.palette = {K, W};
        b.rows = {{0b10110000, 0b01000000}, {0xFF, 0xC0}};
        cases.push_back({"1 bit, top row first",
                         b,
                         {{W, K, W, W, K, K, K, K, K, W}, {W, W, W, W, W, W, W, W, W, W}}});
    }
    {
        Bmp b;
        b.bpp = 4, b.width = 3, b.height = 1;
        // Only three of the sixteen possible colours are stored. The high half of each byte comes
        // first, so 0x12 0x50 gives indices 1, 2 and 5, and index 5 has no entry and reads as
        // black.
        b.colours_used = 3;
        b.palette = {R, G, B};
        b.rows = {{0x12, 0x50}}; // indices 1, 2, 5 (beyond the table)
        cases.push_back({"4 bits, short table", b, {{G, B, K}}});
    }
    {
        Bmp b;
        b.header = 12, b.bpp = 8, b.width = 2, b.height = 2;
        // This header cannot state a colour count, so the file has to carry all 256 entries.
        b.palette.assign(256, 0);
        b.palette[7] = 0x102030, b.palette[200] = 0xABCDEF;
        b.rows = {{7, 200}, {200, 7}}; // bottom row first
        cases.push_back({"8 bits, OS/2 header", b, {{0xABCDEF, 0x102030}, {0x102030, 0xABCDEF}}});
    }
    {
        Bmp b;
        b.bpp = 16, b.width = 4, b.height = 1;
        // The pixels are the little-endian words 0x7C00, 0x03E0, 0x001F and 0x4210. The last has
        // 16 of 31 in each channel, which widens to 0x84 (132) and not to 0x80, so full strength
        // can reach 0xFF.
        b.rows = {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42}};
        cases.push_back({"16 bits 5-5-5", b, {{R, G, B, 0x848484}}});
    }
    {
        Bmp b;
        b.bpp = 16, b.width = 3, b.height = 1, b.compression = 3;
        // Green has six bits here and red and blue five, yet the full value of each must still
        // widen to 0xFF.
        b.masks = {0xF800, 0x07E0, 0x001F};
        b.rows = {{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}};
        cases.push_back({"16 bits 5-6-5 fields after the header", b, {{R, G, B}}});
    }
    {
        Bmp b;
        b.bpp = 32, b.width = 2, b.height = 1;
        // The fourth byte of a pixel is no part of its colour: the 0x99 must not show up in the
        // result.
        b.rows = {{0x56, 0x34, 0x12, 0x99, 0xFF, 0xFF, 0xFF, 0x00}};
        cases.push_back({"32 bits plain", b, {{0x123456, W}}});
    }
    {
        Bmp b;
        b.header = 124, b.bpp = 32, b.width = 1, b.height = 1, b.compression = 3;
        // The stored bytes 11 22 33 00 form the word 0x00332211. With red in the low byte that is
        // red 0x11, green 0x22, blue 0x33, the reverse of the plain 32-bit order.
        b.masks = {0x000000FF, 0x0000FF00, 0x00FF0000}; // red in the low byte
        b.rows = {{0x11, 0x22, 0x33, 0x00}};
        cases.push_back({"32 bits, fields in a V5 header", b, {{0x112233}}});
    }
    {
        Bmp b;
        b.header = 108, b.bpp = 24, b.width = 1, b.height = 2;
        // Each row of three bytes is padded to four, so a reader that skipped no padding would
        // take the second row from the wrong place.
        b.rows = {{0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}}; // bottom red, top blue
        cases.push_back({"24 bits, V4 header", b, {{B}, {R}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Bytes bytes = build(c.bmp);
        xvtbmp_image out{};
        const char* why = "";
        ASSERT_TRUE(decode(bytes, bytes.size(), &out, &why)) << why;
        // The size is asserted before the pixel loop, because a wrong width or height would index
        // past the rows of want.
        ASSERT_EQ(out.height, static_cast<int>(c.want.size()));
        ASSERT_EQ(out.width, static_cast<int>(c.want[0].size()));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                EXPECT_EQ(out.px[static_cast<std::size_t>(y * out.width + x)], c.want[y][x])
                    << x << "," << y;
    }
}

// Each case spoils a file that is known to decode and names the exact message. Where a file has
// more than one fault, the expected message also fixes which check comes first.
TEST(XvtImage, BrokenBmpFilesAreRefusedWithAReason) {
    // Returns a fresh picture each time, so a change made for one case cannot leak into the next.
    auto base = [] {
        Bmp b;
        b.bpp = 8, b.width = 2, b.height = 2;
        b.colours_used = 2;
        b.palette = {0x000000, 0xFFFFFF};
        b.rows = {{0, 1}, {1, 0}};
        return b;
    };
    struct Case {
        const char* id;
        Bytes bytes;
        const char* why;
    };
    std::vector<Case> cases;
    Bytes good = build(base());
    xvtbmp_image ok{};
    // If this file did not decode, a refusal below would prove nothing about the change made in
    // its case.
    ASSERT_TRUE(decode(good, good.size(), &ok, nullptr)) << "the file every case breaks";
    {
        Bytes b = good;
        b[0] = 'X';
        cases.push_back({"magic", b, "not a BMP file"});
    }
    {
        Bytes b = good;
        // Offset 14 holds the size of the information header, and 20 is none of the sizes the
        // reader takes.
        put32(b, 14, 20);
        cases.push_back({"header size", b, "unknown information header"});
    }
    Bmp b = base();
    b.planes = 2;
    cases.push_back({"two planes", build(b), "more than one plane"});
    b = base(), b.bpp = 2;
    cases.push_back({"2 bits", build(b), "unsupported bits a pixel"});
    b = base(), b.compression = 1;
    cases.push_back({"run-length", build(b), "compressed BMP files are not read"});
    b = base(), b.width = 0;
    cases.push_back({"no width", build(b), "empty picture"});
    b = base(), b.height = 0;
    cases.push_back({"no height", build(b), "empty picture"});
    // The rows still hold two pixels each, so the data is short as well; the size has to be
    // refused before the data is measured.
    b = base(), b.width = 40000;
    cases.push_back({"too wide", build(b), "picture too large"});
    // Here the number of pixels counts, 25,000,000, with each side well below the 40000 of the
    // case before.
    b = base(), b.width = 5000, b.height = 5000;
    cases.push_back({"too many pixels", build(b), "picture too large"});
    // The product is 2 to the power 60, whose low 32 bits are all zero, so a product cut to 32
    // bits would look like an empty picture. The negative height must count by its magnitude.
    b = base(), b.width = 1 << 30, b.height = -(1 << 30);
    cases.push_back({"huge, top row first", build(b), "picture too large"});
    b = base(), b.colours_used = 0; // the whole table of 256 is then expected
    // A table of 256 entries takes 1024 bytes from offset 54, while the whole file has 54 + 8 + 8
    // = 70.
    cases.push_back({"colour table past the end", build(b), "colour table cut short"});
    {
        Bytes x = good;
        put32(x, 10, 0x7FFFFFF0);
        cases.push_back({"pixel offset past the end", x, "pixel data cut short"});
    }
    // Only the green mask is zero. A channel without bits has no largest value to scale from.
    b = base(), b.bpp = 16, b.compression = 3, b.palette = {}, b.masks = {0xF800, 0, 0x1F};
    b.rows = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    cases.push_back({"empty bit field", build(b), "empty bit field"});
    b = base(), b.compression = 3, b.masks = {1, 2, 4};
    cases.push_back({"bit fields on 8 bits", build(b), "bit fields need 16 or 32 bits a pixel"});
    cases.push_back({"empty file", Bytes(), "file too short"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvtbmp_image out{};
        // A value left over from earlier use: a failed decode has to clear the picture, not just
        // leave it alone.
        out.width = 99;
        const char* why = "";
        EXPECT_FALSE(decode(c.bytes, c.bytes.size(), &out, &why));
        EXPECT_STREQ(why, c.why);
        EXPECT_EQ(out.width, 0);
        EXPECT_TRUE(out.px.empty());
    }
}

// The reader may not return a partly filled picture, so it must fail for each length from 0 to one
// byte short of the file.
TEST(XvtImage, EveryCutOffBmpFailsAndOnlyTheWholeFileReads) {
    Bmp pal;
    pal.bpp = 8, pal.width = 3, pal.height = 2;
    pal.colours_used = 3;
    pal.palette = {0x111111, 0x222222, 0x333333};
    // A row of three bytes carries one byte of padding, so the longest prefix lacks nothing but
    // padding and must still be refused.
    pal.rows = {{0, 1, 2}, {2, 1, 0}};
    Bmp fields;
    fields.bpp = 16, fields.width = 2, fields.height = 1, fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.rows = {{1, 2, 3, 4}};
    struct Case {
        const char* id;
        Bytes bytes;
    } const cases[] = {
        {"fixture tiny24.bmp", file(KEL_FIXTURES "/tiny24.bmp")},
        {"8 bits with a table", build(pal)},
        {"16 bits with fields", build(fields)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A fixture that could not be read would come back empty, and the prefix loop would then
        // pass without testing anything.
        ASSERT_FALSE(c.bytes.empty());
        xvtbmp_image out{};
        for (std::size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_FALSE(decode(c.bytes, n, &out, nullptr)) << "prefix of " << n << " bytes";
        EXPECT_TRUE(decode(c.bytes, c.bytes.size(), &out, nullptr));
        Bytes longer = c.bytes;
        // The size field in the header now names four bytes fewer than are there, which must not
        // matter.
        longer.insert(longer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
        EXPECT_TRUE(decode(longer, longer.size(), &out, nullptr)) << "trailing bytes are ignored";
    }
}

// One 5 x 3 image is carried through the whole test, so later checks depend on pixels written
// earlier.
TEST(XvtImage, PixelsAndScanLinesOfAnImage) {
    // The refused sizes cover zero, a negative side, a side of 32768, and 8192 x 8192, which is
    // 67,108,864 pixels. Formats other than RGB are refused too.
    struct Create {
        int format, w, h;
        bool ok;
    } const creates[] = {
        {XVT_IMAGE_RGB, 5, 3, true},      {XVT_IMAGE_RGB, 1, 1, true},
        {XVT_IMAGE_CL8, 5, 3, false},     {0, 5, 3, false},
        {XVT_IMAGE_RGB, 0, 3, false},     {XVT_IMAGE_RGB, 5, -1, false},
        {XVT_IMAGE_RGB, 32768, 1, false}, {XVT_IMAGE_RGB, 8192, 8192, false},
    };
    for (const Create& c : creates) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        xvt_image img = xvt_image_create(c.format, c.w, c.h);
        EXPECT_EQ(img != nullptr, c.ok);
        // Refused cases pass null here, so destroying null has to be harmless.
        xvt_image_destroy(img);
    }

    // Compared with the count after destruction, so images held elsewhere do not disturb the
    // check.
    int before = xvtimage_count();
    xvt_image img = xvt_image_create(XVT_IMAGE_RGB, 5, 3);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(xvt_image_get_pixel(img, 4, 2), 0u) << "a new image is black";
    // Valid positions run from (0, 0) to (4, 2). The points outside lie one step beyond the right,
    // bottom and left edges.
    struct Px {
        int x, y;
        bool inside;
    } const pixels[] = {{0, 0, true}, {4, 2, true}, {5, 0, false}, {0, 3, false}, {-1, 1, false}};
    for (const Px& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(xvt_image_set_pixel(img, p.x, p.y, 0xC0FFEE), p.inside);
        // Reading outside the image gives 0, the same value as a black pixel, so only the result
        // of set_pixel tells the two apart.
        EXPECT_EQ(xvt_image_get_pixel(img, p.x, p.y), p.inside ? 0xC0FFEEu : 0u);
    }
    EXPECT_TRUE(xvt_image_set_pixel(img, 2, 1, 0xFF123456)) << "the top byte is ignored";
    EXPECT_EQ(xvt_image_get_pixel(img, 2, 1), 0x123456u);
    const unsigned char* line = xvt_image_get_scanline(img, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[2 * 4 + 0], 0x56);
    EXPECT_EQ(line[2 * 4 + 1], 0x34);
    EXPECT_EQ(line[2 * 4 + 2], 0x12);
    EXPECT_EQ(xvt_image_get_scanline(img, 3), nullptr);
    EXPECT_EQ(xvt_image_get_scanline(img, -1), nullptr);

    // A row at a time: the first count pixels, nothing beyond them.
    const xvt_color row[6] = {0x010203, 0xFF040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    ASSERT_TRUE(xvt_image_set_row(img, 2, row, 4));
    // Pixel 4 still holds the 0xC0FFEE set in the loop above, which shows that a count of 4 stops
    // there.
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(xvt_image_get_pixel(img, x, 2), x < 4 ? row[x] & 0xFFFFFFu : (x == 4 ? 0xC0FFEEu : 0u)) << x;
    // A null array is fine when the count is 0 and refused when a pixel is wanted. A count above
    // the width is refused as a whole, not cut to fit.
    struct Row {
        int y, count;
        const xvt_color* colours;
        bool ok;
    } const rows[] = {{0, 5, row, true}, {0, 0, nullptr, true}, {0, 6, row, false}, {0, -1, row, false},
                      {3, 1, row, false}, {-1, 1, row, false}, {1, 1, nullptr, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.y) + " " + std::to_string(r.count));
        EXPECT_EQ(xvt_image_set_row(img, r.y, r.colours, r.count), r.ok);
    }
    EXPECT_EQ(xvt_image_get_pixel(img, 0, 1), 0u) << "a refused row changes nothing";

    xvt_image_destroy(img);
    EXPECT_EQ(xvtimage_count(), before);
    // A destroyed image answers nothing.
    int w = -1;
    // The handle is used after its destruction on purpose: each call has to notice that and report
    // failure. The output variable must keep its -1, and the height pointer may be null.
    EXPECT_FALSE(xvt_image_get_dimensions(img, &w, nullptr));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(xvt_image_get_format(img), XVT_IMAGE_NONE);
    EXPECT_FALSE(xvt_image_set_pixel(img, 0, 0, 1));
    EXPECT_FALSE(xvt_image_set_row(img, 0, row, 1));
    EXPECT_EQ(xvt_image_get_scanline(img, 0), nullptr);
    // Destroying the same handle a second time must do nothing.
    xvt_image_destroy(img);
}

// Reads the bitmaps from the source tree, not from the fixtures, so replacing one with a file the
// reader does not take fails here.
TEST(XvtImage, TheProgramsBitmapsAndColourChartRead) {
    // File names without their extension. Each picture must be 16 x 16, so one of another size
    // does not belong in this list.
    const char* const kinds[] = {"iobject", "ilight", "isensor", "iview",   "ipath",    "ipathnod",
                                 "ipoly",   "iaxis",  "ienviro", "iwindow", "itexture", "iuv"};
    for (const char* k : kinds) {
        SCOPED_TRACE(k);
        std::string path = std::string(KEL_SOURCE_DIR) + "/resources/bitmaps/" + k + ".bmp";
        xvt_image img = xvt_image_read_bmp(path.c_str());
        ASSERT_NE(img, nullptr) << xvtimage_last_error();
        int w = 0, h = 0;
        xvt_image_get_dimensions(img, &w, &h);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
        xvt_image_destroy(img);
    }
    // The chart: hue 255 at the left and 0 at the right are both red at full
    // saturation (the top); no saturation (the bottom) is grey.
    std::string chart = std::string(KEL_SOURCE_DIR) + "/resources/bitmaps/pal256.bmp";
    xvt_image img = xvt_image_read_bmp(chart.c_str());
    ASSERT_NE(img, nullptr) << xvtimage_last_error();
    int w = 0, h = 0;
    xvt_image_get_dimensions(img, &w, &h);
    EXPECT_EQ(xvt_image_get_pixel(img, 0, 0), 0xFF0000u);
    EXPECT_EQ(xvt_image_get_pixel(img, w - 1, 0), 0xFF0000u);
    EXPECT_EQ(xvt_image_get_pixel(img, 0, h - 1), 0x808080u);
    // The middle of the bottom row has a different hue from the left corner but the same grey, so
    // hue has no effect without saturation.
    EXPECT_EQ(xvt_image_get_pixel(img, w / 2, h - 1), 0x808080u);
    xvt_image_destroy(img);
}

} // namespace
