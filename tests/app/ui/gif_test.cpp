/* The GIF reader: files made by the small writer of gifenc.h, and, where
 * netpbm is installed, files of its encoder and its decoder's reading of
 * ours. */
#include "ui/gif.h"

#include "../apptest.h"
#include "../../scratch_dir.h"
#include "gifenc.h"

#include "xvt/xvt.h"

#include <cstdlib>
#include <random>
#include <sys/wait.h>

namespace {

const char kEof[] = "Premature End Of File reading GIF image\n";
const char kRange[] = "Error - GIF Image Map Colour out of range\n";

class GifTest : public RegistryTest {
  protected:
    void TearDown() override {
        xvtimage_reset();
        RegistryTest::TearDown();
    }
    std::string put(const std::string& bytes, const char* name = "t.gif") {
        return dir_.write(name, bytes);
    }
    /* The image's pixels, row by row from the top. */
    static std::vector<unsigned> pixels(xvt_image im) {
        int w = 0, h = 0;
        xvt_image_get_dimensions(im, &w, &h);
        std::vector<unsigned> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(xvt_image_get_pixel(im, x, y));
        return out;
    }
    static std::vector<unsigned> colours(const std::vector<int>& indices) {
        std::vector<unsigned> out;
        for (int i : indices) out.push_back(gif_table_colour(i));
        return out;
    }
    ScratchDir dir_;
};

/* Indices 0..n-1 over and over, a row of width at a time. */
std::vector<int> ramp(int count, int n) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(i % n);
    return v;
}

std::vector<int> noise(int count, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back((int)(rng() % (unsigned)n));
    return v;
}

TEST_F(GifTest, ColourTableSizesGiveTheirColours) {
    // Screen flags bits 0..2 give 2 << bits entries; the data uses each.
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE("table bits " + std::to_string(bits));
        const int entries = 2 << (bits - 1);
        const std::vector<int> idx = ramp(16 * 17, entries);
        gif_lzw_options o;
        o.code_size = bits < 2 ? 2 : bits;
        xvt_image im = gif_read(put(gif_file(16, 17, bits, idx, o)).c_str());
        ASSERT_NE(im, nullptr);
        int w = 0, h = 0;
        xvt_image_get_dimensions(im, &w, &h);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 17);
        EXPECT_EQ(pixels(im), colours(idx));
        EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
    }
}

TEST_F(GifTest, FilesThatAreNotReadGiveNoImage) {
    const std::string good = gif_file(4, 4, 2, ramp(16, 4), {2});
    std::string no_table = gif_header(4, 4, 0x07) + gif_descriptor(4, 4, 0) + '\x02' +
                           gif_blocks(gif_lzw(ramp(16, 4), {2})) + ';';
    std::string bad_digit = good;
    bad_digit[3] = 'x';
    std::string bad_letter = good;
    bad_letter[5] = '~';
    struct Case {
        const char* id;
        std::string bytes;
        const char* warning; // with the path for %s
    } cases[] = {
        {"no global table", no_table, "Invalid GIF file format: %s\n"},
        {"signature digit", bad_digit, "Invalid GIF file format: %s\n"},
        {"signature letter", bad_letter, "Invalid GIF file format: %s\n"},
        {"short header", good.substr(0, 12), "Invalid GIF file format: %s\n"},
        {"empty", "", "Invalid GIF file format: %s\n"},
        {"table cut", good.substr(0, 15), kEof},
        {"trailer first", gif_header(4, 4, 0x81) + gif_table(4) + ';', nullptr},
        {"unknown block", gif_header(4, 4, 0x81) + gif_table(4) + '\x99', nullptr},
        {"too wide", gif_header(4, 4, 0x81) + gif_table(4) + gif_descriptor(GIF_LINE_MAX + 1, 1, 0) +
                         '\x02' + gif_blocks(gif_lzw(ramp(GIF_LINE_MAX + 1, 4), {2})) + ';',
         "Unsupported GIF image size 4097 x 1 in %s\n"},
        {"no rows", gif_header(4, 4, 0x81) + gif_table(4) + gif_descriptor(4, 0, 0) + '\x02' +
                        gif_blocks(gif_lzw({}, {2})) + ';',
         "Unsupported GIF image size 4 x 0 in %s\n"},
        {"too many pixels", gif_header(4, 4, 0x81) + gif_table(4) + gif_descriptor(4096, 4097, 0),
         "Unsupported GIF image size 4096 x 4097 in %s\n"},
        // 4096 x 4096 pixels cannot come out of a few bytes of data: no
        // image is made for them.
        {"size beyond the data", gif_header(4, 4, 0x81) + gif_table(4) + gif_descriptor(4096, 4096, 0) +
                                     '\x02' + gif_blocks(gif_lzw(ramp(16, 4), {2})) + ';',
         kEof},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_responder_clear();
        const std::string path = put(c.bytes);
        EXPECT_EQ(gif_read(path.c_str()), nullptr);
        std::vector<std::string> expected;
        if (c.warning != nullptr) {
            char text[512];
            std::snprintf(text, sizeof text, c.warning, path.c_str());
            expected.push_back(text);
        }
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), expected);
        EXPECT_EQ(xvtimage_count(), 0);
    }
    xvt_responder_clear();
    EXPECT_EQ(gif_read(dir_.file("missing.gif").c_str()), nullptr);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              std::vector<std::string>{"Cannot open GIF file " + dir_.file("missing.gif") + "\n"});
}

TEST_F(GifTest, EveryCutInsideTheDataKeepsTheRowsBeforeIt) {
    const int w = 8, h = 8;
    const std::vector<int> idx = noise(w * h, 16, 7);
    const std::string whole = gif_file(w, h, 4, idx, {4});
    const std::size_t data_start = 13 + 48 + 10 + 1;
    for (std::size_t cut = 0; cut < whole.size() - 2; ++cut) { // the last two: terminator, trailer
        SCOPED_TRACE("cut at " + std::to_string(cut));
        xvt_responder_clear();
        xvt_image im = gif_read(put(whole.substr(0, cut)).c_str());
        if (cut < data_start) {
            EXPECT_EQ(im, nullptr);
        } else {
            ASSERT_NE(im, nullptr);
            EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{kEof});
            // Rows are whole or black: a decoded row is the file's row.
            const std::vector<unsigned> got = pixels(im), want = colours(idx);
            for (int y = 0; y < h; ++y) {
                const std::vector<unsigned> row(got.begin() + y * w, got.begin() + (y + 1) * w);
                if (row != std::vector<unsigned>(w, 0u)) {
                    EXPECT_TRUE(std::equal(row.begin(), row.end(), want.begin() + y * w)) << "row " << y;
                }
            }
        }
        xvt_image_destroy(im);
    }
    // A late cut keeps all but the last rows.
    xvt_image im = gif_read(put(whole.substr(0, whole.size() - 4)).c_str());
    ASSERT_NE(im, nullptr);
    const std::vector<unsigned> got = pixels(im), want = colours(idx);
    EXPECT_EQ(std::vector<unsigned>(got.begin(), got.begin() + 4 * w),
              std::vector<unsigned>(want.begin(), want.begin() + 4 * w));
}

TEST_F(GifTest, CodeSizesOutOfRangeDecodeNothing) {
    for (int size : {0, 1, 10, 12, 255}) {
        SCOPED_TRACE("code size " + std::to_string(size));
        xvt_responder_clear();
        std::string file = gif_file(4, 2, 2, ramp(8, 4), {2});
        file[13 + 12 + 10] = (char)size;
        const std::string path = put(file);
        xvt_image im = gif_read(path.c_str());
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(pixels(im), std::vector<unsigned>(8, 0u));
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
                  std::vector<std::string>{"Invalid GIF image data in " + path + "\n"});
        xvt_image_destroy(im);
    }
}

TEST_F(GifTest, NoiseGrowsCodesToTwelveBitsAcrossClearCodes) {
    // 256 colours of noise fill the table many times over.
    const int w = 96, h = 96;
    const std::vector<int> idx = noise(w * h, 256, 11);
    struct Case {
        const char* id;
        int deferred;
    } cases[] = {{"clear at 4095 entries", -1}, {"full table used before the clear", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        gif_lzw_options o;
        o.deferred_codes = c.deferred;
        int widest = 0;
        gif_lzw(idx, o, &widest);
        ASSERT_EQ(widest, 12);
        xvt_image im = gif_read(put(gif_file(w, h, 8, idx, o)).c_str());
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(pixels(im), colours(idx));
        EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
    }
}

TEST_F(GifTest, ImageDescriptorFlagsAndBlocks) {
    const int w = 5, h = 11;
    const std::vector<int> idx = noise(w * h, 8, 3);
    // Interlaced rows are stored in four passes: 0, 8; 4; 2, 6, 10; odd.
    std::vector<int> stored;
    for (int y : {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9})
        stored.insert(stored.end(), idx.begin() + y * w, idx.begin() + (y + 1) * w);
    const std::string head = gif_header(w, h, 0x82) + gif_table(8);
    const std::string data = '\x03' + gif_blocks(gif_lzw(idx, {3}));
    const std::string ext = std::string("\x21\xF9\x04\x01\x02\x03\x04") + '\0' + "\x21\xFE\x03" + "abc" + '\0';
    struct Case {
        const char* id;
        std::string bytes;
    } cases[] = {
        {"plain", head + gif_descriptor(w, h, 0) + data + ';'},
        {"extensions first", head + ext + gif_descriptor(w, h, 0) + data + ';'},
        // A local table of 4 entries, all 0xFF: its bytes are passed over
        // and the global table gives the colours.
        {"local table", head + gif_descriptor(w, h, 0x81) + std::string(12, '\xFF') + data + ';'},
        {"interlaced", head + gif_descriptor(w, h, 0x40) + '\x03' + gif_blocks(gif_lzw(stored, {3})) + ';'},
        // Data ended by its terminator without an end code.
        {"no end code", head + gif_descriptor(w, h, 0) + '\x03' +
                            gif_blocks(gif_lzw(idx, {3, -1, false})) + ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_responder_clear();
        xvt_image im = gif_read(put(c.bytes).c_str());
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(pixels(im), colours(idx));
        EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());
    }
}

TEST_F(GifTest, BadIndicesAndCodesStopCleanly) {
    // Colour 3 of a 2-entry table ends its row (once warned); the rows
    // after it still land in their places.
    std::vector<int> idx = ramp(4 * 3, 2);
    idx[5] = 3;
    xvt_image im = gif_read(put(gif_file(4, 3, 1, idx, {2})).c_str());
    ASSERT_NE(im, nullptr);
    std::vector<unsigned> want = colours(idx);
    want[5] = want[6] = want[7] = 0;
    EXPECT_EQ(pixels(im), want);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{kRange});

    // Code 10 arrives when the next free code is 9: corrupt. The first row
    // came before it.
    xvt_responder_clear();
    const std::vector<int> first_row = {1, 2, 3, 0};
    std::string bits;
    {
        unsigned long acc = 0;
        int n = 0;
        auto put_code = [&](int code, int width) {
            acc |= (unsigned long)code << n;
            n += width;
            while (n >= 8) {
                bits.push_back((char)(acc & 0xFF));
                acc >>= 8;
                n -= 8;
            }
        };
        // Clear, then 1, 2, 3 at 3 bits; entry 7 makes the codes 4 bits wide.
        for (int code : {4, 1, 2, 3}) put_code(code, 3);
        for (int code : {0, 10, 5}) put_code(code, 4);
        if (n > 0) bits.push_back((char)acc);
    }
    const std::string path =
        put(gif_header(4, 2, 0x81) + gif_table(4) + gif_descriptor(4, 2, 0) + '\x02' + gif_blocks(bits) + ';');
    im = gif_read(path.c_str());
    ASSERT_NE(im, nullptr);
    std::vector<unsigned> got = pixels(im);
    EXPECT_EQ(std::vector<unsigned>(got.begin(), got.begin() + 4), colours(first_row));
    EXPECT_EQ(std::vector<unsigned>(got.begin() + 4, got.end()), std::vector<unsigned>(4, 0u));
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{"Invalid GIF image data in " + path + "\n"});
}

/* netpbm, where installed, as an independent coder on the same pixels. */
bool have_netpbm() {
    return std::system("command -v ppmtogif >/dev/null 2>&1 && command -v giftopnm >/dev/null 2>&1") == 0;
}

/* A binary PPM of the indices' colours. */
std::string ppm_of(int w, int h, const std::vector<int>& idx) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i : idx) {
        const unsigned c = gif_table_colour(i);
        s.push_back((char)(c >> 16));
        s.push_back((char)(c >> 8));
        s.push_back((char)c);
    }
    return s;
}

TEST_F(GifTest, AgreesWithNetpbm) {
    if (!have_netpbm()) GTEST_SKIP() << "netpbm is not installed";
    const int w = 120, h = 70;
    // 200 colours, so netpbm's table and ours differ in order: the pixels
    // are compared, not the indices.
    const std::vector<int> idx = noise(w * h, 200, 5);
    const std::string ppm = dir_.write("in.ppm", ppm_of(w, h, idx));
    for (const char* flags : {"", "-interlace"}) {
        SCOPED_TRACE(flags);
        const std::string gif = dir_.file("netpbm.gif");
        const std::string cmd = std::string("ppmtogif ") + flags + " " + ppm + " > " + gif + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        xvt_image im = gif_read(gif.c_str());
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(pixels(im), colours(idx));
        xvt_image_destroy(im);
    }
    // netpbm reads ours (both table-full rules) as the same pixels.
    for (int deferred : {-1, 300}) {
        SCOPED_TRACE("deferred " + std::to_string(deferred));
        gif_lzw_options o;
        o.deferred_codes = deferred;
        const std::string ours = put(gif_file(w, h, 8, idx, o), "ours.gif");
        const std::string out = dir_.file("ours.ppm");
        ASSERT_EQ(std::system(("giftopnm " + ours + " > " + out + " 2>/dev/null").c_str()), 0);
        EXPECT_EQ(read_all(out), ppm_of(w, h, idx));
    }
}

/* Inputs that once crashed the fuzz target, each with what it caught. */
TEST_F(GifTest, FuzzFindings) {
    struct Case {
        const char* id;
        std::string bytes;
    } cases[] = {
        // 2026-12-17: an interlaced image whose data holds more rows than
        // its height read past the table of passes once all four were done.
        {"interlaced, rows past the last pass",
         gif_header(4, 3, 0x80) + gif_table(2) + gif_descriptor(4, 3, 0x40) + '\x02' +
             gif_blocks(gif_lzw(ramp(4 * 6, 2), {2})) + ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        xvt_image im = gif_read(put(c.bytes).c_str());
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(pixels(im), colours(ramp(4 * 3, 2)));
        xvt_image_destroy(im);
    }
}

} // namespace
