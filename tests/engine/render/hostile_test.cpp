// Hostile input for the renderer's readers: cut-off and padded Targa
// background pictures of every encoding, and cut-off or garbled font lists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../scratch_dir.h"
#include "render/background.h"
#include "render/font.h"
#include "ziz/services.h"
#include "../report_capture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A Targa file: the 18-byte header, an image ID, a colour map and the data.
Bytes tga(int type, int width, int height, int depth, int descriptor, const Bytes& data,
          const Bytes& map = {}, int mapsize = 0, const std::string& ident = "") {
    // Counts map entries, not bytes: the entry size in bits is rounded up to whole bytes, so a
    // 12-byte map of 24-bit entries gives 12 / 3 = 4. With mapsize 0 the division is never
    // reached.
    const int maplength = mapsize > 0 ? (int)map.size() / ((mapsize + 7) / 8) : 0;
    // Two-byte header fields go in low byte first. The ident length has a single byte, so an ident
    // must stay within 255 characters.
    Bytes b = {(unsigned char)ident.size(),
               (unsigned char)(map.empty() ? 0 : 1),
               (unsigned char)type,
               0,
               0,
               (unsigned char)(maplength & 0xff),
               (unsigned char)(maplength >> 8),
               (unsigned char)mapsize,
               0,
               0,
               0,
               0,
               (unsigned char)(width & 0xff),
               (unsigned char)(width >> 8),
               (unsigned char)(height & 0xff),
               (unsigned char)(height >> 8),
               (unsigned char)depth,
               (unsigned char)descriptor};
    // The format fixes this order: a reader finds the map by skipping the ident length, and the
    // pixels by skipping the map.
    for (const Bytes& part : {Bytes(ident.begin(), ident.end()), map, data})
        for (unsigned char byte : part)
            b.push_back(byte);
    return b;
}

// The scratch picture of this test program.
const std::string& picture_path() {
    static const std::string path = ScratchDir::shared().file("hostile.tga");
    return path;
}

// Writes bytes to the scratch picture and returns its path.
std::string write_file(const Bytes& bytes) {
    const std::string& path = picture_path();
    // Mode "wb" empties the file first, so a short prefix never keeps the tail of a longer picture
    // written before it.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return path;
    // An empty vector may have a null data pointer, so the zero-byte prefix is made by opening and
    // closing alone.
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    return path;
}

// Copies the pixels out at four bytes each, whatever depth the file had, so that two pictures can
// be compared as vectors.
Bytes texels_of(const _ZIZpicture& p) {
    return Bytes(p.texels, p.texels + (std::size_t)p.width * (std::size_t)p.height * 4);
}

// The encodings the plain 24-bit sweep elsewhere does not reach: every
// cut-off prefix is refused with nothing kept, the whole file reads, and
// bytes after the pixels (such as a file footer) change nothing.
TEST(HostileBackground, EveryCutOffPictureOfEachEncodingIsRefused) {
    const Bytes footer = {0,   0,   0,   0,   0,   0,   0,   0,   'T', 'R', 'U', 'E', 'V',
                          'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
    // Each file ends exactly at its last pixel, so every shorter prefix lacks something needed. In
    // a run-length packet the low seven bits plus one give the pixel count and the high bit marks
    // a run: 0x81 repeats one colour twice and 0x01 is followed by two raw pixels, which fills the
    // 2 x 2 picture.
    const struct {
        const char* id;
        Bytes file;
    } cases[] = {
        {"run-length, a run and a raw packet",
         tga(10, 2, 2, 24, 0, {0x81, 0, 0, 255, 0x01, 0, 255, 0, 255, 0, 0})},
        {"run-length, top row first", tga(10, 3, 1, 24, 0x20, {0x82, 9, 8, 7})},
        {"colour-mapped with an image ID",
         tga(1, 2, 2, 8, 0, {0, 1, 2, 3}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}, 24,
             "pic")},
        {"run-length colour-mapped", tga(9, 2, 1, 8, 0, {0x81, 1}, {1, 2, 3, 4, 5, 6}, 24)},
        {"16 bits", tga(2, 2, 1, 16, 0, {0x1F, 0x7C, 0xE0, 0x03})},
        {"grey, run-length", tga(11, 4, 1, 8, 0, {0x83, 0x40})},
        {"32 bits", tga(2, 1, 2, 32, 8, {1, 2, 3, 4, 5, 6, 7, 8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts at the empty file and stops one byte short of the whole, which is read separately
        // below.
        for (std::size_t n = 0; n < c.file.size(); ++n) {
            SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
            _ZIZpicture p;
            // Capture has to begin before the read, since the refusal must also leave a message on
            // stderr.
            report_capture_stderr();
            EXPECT_EQ(_ZIZtga_read_picture(
                          write_file(Bytes(c.file.begin(), c.file.begin() + (long)n)).c_str(), &p),
                      1);
            EXPECT_FALSE(report_captured_stderr().empty()) << "refused silently";
            EXPECT_EQ(p.texels, nullptr);
            EXPECT_EQ(p.width, 0);
        }
        _ZIZpicture whole;
        ASSERT_EQ(_ZIZtga_read_picture(write_file(c.file).c_str(), &whole), 0);
        Bytes padded = c.file;
        padded.insert(padded.end(), footer.begin(), footer.end());
        _ZIZpicture longer;
        ASSERT_EQ(_ZIZtga_read_picture(write_file(padded).c_str(), &longer), 0);
        // Sizes are compared as well as texels because a 4 x 1 and a 2 x 2 picture have equally
        // long pixel data.
        EXPECT_EQ(longer.width, whole.width);
        EXPECT_EQ(longer.height, whole.height);
        EXPECT_EQ(texels_of(longer), texels_of(whole));
        // The texels of a successful read belong to the caller; a refused read leaves a null
        // pointer, so the loop above frees nothing.
        ZIZfree(whole.texels);
        ZIZfree(longer.texels);
    }
    std::remove(picture_path().c_str());
}

// ---- Font lists -----------------------------------------------------------

struct Font {
    std::string face;
    int size;
};

std::vector<Font> parse(const std::string& text, int max = 16) {
    // One entry more than the parser is told about serves as a guard. The 0x7f fill shows a write
    // into it, and being non-zero also shows a face that was left without its terminator.
    std::vector<_ZIZfontentry> out((std::size_t)max + 1);
    std::memset(out.data(), 0x7f, out.size() * sizeof out[0]);
    const int n = _ZIZfonts_parse(text.c_str(), out.data(), max);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, max);
    // The entry past the room given is never touched.
    EXPECT_EQ((unsigned char)out[(std::size_t)max].face[0], 0x7f);
    std::vector<Font> fonts;
    // A failed EXPECT does not stop the function, so the loop is bounded by max as well as by the
    // returned count.
    for (int i = 0; i < n && i < max; ++i) {
        const _ZIZfontentry& e = out[(std::size_t)i];
        // The terminator is looked for within the array before a string is built from the face,
        // which would otherwise read on past it.
        const void* end = std::memchr(e.face, '\0', sizeof e.face);
        EXPECT_NE(end, nullptr) << "face " << i << " not terminated";
        if (end == nullptr) break;
        fonts.push_back({e.face, e.size});
    }
    return fonts;
}

// A cut-off font list gives the whole list's entries, the one at the cut
// perhaps with a shorter face or size, or a cut word that begins with a
// digit taken as a face of its own with the size before it.
TEST(HostileFontList, EveryPrefixAgreesWithTheWholeList) {
    // Mixes line ends and blanks as separators. The 12 follows a complete entry, so it is no
    // second size for Arial but a face of its own that takes over the size 9.
    const std::string whole = "Times New Roman 24\r\nCourier 10\nArial 9 12 Arial Black 16\n";
    const std::vector<Font> full = parse(whole);
    ASSERT_EQ(full.size(), 5u);
    EXPECT_EQ(full[3].face, "12");
    EXPECT_EQ(full[3].size, 9);
    auto starts = [](const std::string& a, const std::string& b) {
        return a.compare(0, b.size(), b) == 0;
    };
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        const std::vector<Font> got = parse(whole.substr(0, n));
        ASSERT_LE(got.size(), full.size());
        // Entries before the last one lie wholly ahead of the cut and must match exactly. Writing
        // i + 1 keeps the unsigned bound from wrapping when nothing was parsed.
        for (std::size_t i = 0; i + 1 < got.size(); ++i) {
            EXPECT_EQ(got[i].face, full[i].face);
            EXPECT_EQ(got[i].size, full[i].size);
        }
        if (got.empty()) continue;
        const std::size_t i = got.size() - 1;
        EXPECT_TRUE(starts(full[i].face, got[i].face)) << got[i].face;
        // Sizes are compared as text because a cut drops trailing digits: "Courier 1" gives size
        // 1, a prefix of "10".
        const bool size_cut = starts(std::to_string(full[i].size), std::to_string(got[i].size));
        const bool size_before = i > 0 && got[i].size == full[i - 1].size;
        EXPECT_TRUE(size_cut || size_before) << got[i].size;
        // Shorter prefixes may give fewer entries, but the full text must give them all.
        if (n == whole.size()) {
            EXPECT_EQ(got.size(), full.size());
        }
    }
}

// Feeds the parser malformed lists and checks the exact entries that come back; the guard entry in
// parse() catches a write past the room given.
TEST(HostileFontList, GarbageNeverOverrunsTheEntries) {
    const std::string long_word(5000, 'W');
    const struct {
        const char* id;
        std::string text;
        int max;
        std::vector<Font> want;
    } cases[] = {
        {"only blanks", " \t\r\n\v\f ", 16, {}},
        {"binary bytes around an entry",
         "\x01\xff\xfe Arial\x80 12 \x7f",
         16,
         {{"\x01\xff\xfe Arial\x80", 12}}},
        {"a size beyond every int", "Arial 99999999999999999999999", 16, {{"Arial", INT_MAX}}},
        {"one word far too long", long_word + " 8", 16, {{long_word.substr(0, 31), 8}}},
        {"many words without a size", std::string(2000, 'a') + std::string(4000, ' '), 16, {}},
        {"no room at all", "Arial 12", 0, {}},
        {"more entries than room", "A 1 B 2 C 3 D 4", 2, {{"A", 1}, {"B", 2}}},
        {"digit words only", "12 14 16", 16, {{"12", 14}, {"16", 14}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<Font> got = parse(c.text, c.max);
        // Stops here on a wrong count, since the loop indexes both lists by the length of one.
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].face, c.want[i].face);
            EXPECT_EQ(got[i].size, c.want[i].size);
        }
    }
}

} // namespace
