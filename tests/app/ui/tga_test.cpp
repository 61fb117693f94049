/* The application's Targa reader and writer. */
#include "ui/tga.h"

#include "model/utils.h"

#include "../apptest.h"
#include "../../save_targets.h"
#include "../../scratch_dir.h"

#include "xvt/xvt.h"

#include <sys/stat.h>

namespace {

/* A Targa file: the header's fields, then the raw bytes that follow it. */
struct Tga {
    // The defaults describe an uncompressed true-colour image of 2 x 2 pixels at 24 bits, so rest
    // has to hold 2 * 2 * 3 = 12 bytes. A test copies a valid file and changes just the fields it
    // is about.
    int type = 2;
    int id_length = 0;
    int map_length = 0;
    int map_bits = 0;
    int width = 2, height = 2;
    int bits = 24;
    int descriptor = 0;
    // Nothing compares these bytes with the header, which is what lets a test build a file that
    // promises more than it holds.
    std::string rest;

    // The header is 18 bytes, and its two-byte fields go low byte first: a width of 4097 (0x1001)
    // becomes 01 10. Bytes not set here, such as the image origin, stay zero.
    std::string bytes() const {
        std::string h(18, '\0');
        h[0] = (char)id_length;
        // The flag for a colour map follows map_length, so a test that gives a map a length need
        // not set the flag as well.
        h[1] = map_length != 0 ? 1 : 0;
        h[2] = (char)type;
        h[5] = (char)(map_length & 0xFF);
        h[6] = (char)(map_length >> 8);
        h[7] = (char)map_bits;
        h[12] = (char)(width & 0xFF);
        h[13] = (char)(width >> 8);
        h[14] = (char)(height & 0xFF);
        h[15] = (char)(height >> 8);
        h[16] = (char)bits;
        h[17] = (char)descriptor;
        return h + rest;
    }
};

/* Bytes as written, zeros included. */
std::string raw(std::initializer_list<int> bytes) {
    // Built byte by byte because a string made from a plain literal ends at its first zero, and
    // these lists hold zeros as indices, packet heads and halves of 16-bit words.
    std::string s;
    for (int b : bytes) s.push_back((char)b);
    return s;
}

// Targa stores blue first: 0x102030 becomes the bytes 30 20 10. The braces make a string of
// exactly three characters, so a zero channel such as those in bgr(1) is kept.
std::string bgr(unsigned rgb) {
    return {(char)(rgb & 0xFF), (char)((rgb >> 8) & 0xFF), (char)((rgb >> 16) & 0xFF)};
}

// Each test gets its own scratch directory and runs with verbose on, so the expected output, or
// its absence, is that of the verbose mode.
class TgaTest : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        app_set_verbose(1);
    }
    void TearDown() override {
        app_set_verbose(0);
        // Several tests leave their images undestroyed, while two compare xvtimage_count with a
        // fixed number. The images must therefore be cleared between tests.
        xvtimage_reset();
        RegistryTest::TearDown();
    }
    /* Reads bytes written as name; the standard output of the read in *out. */
    xvt_image read(const std::string& bytes, std::string* out = nullptr, const char* name = "t.tga") {
        // Calls that keep the default name overwrite the same file, so the path in the reader's
        // messages stays the same through a test's loop.
        const std::string path = dir_.write(name, bytes);
        // The capture begins after the file is written, so it holds what tga_read prints and
        // nothing from the set-up.
        StdoutCapture cap;
        xvt_image im = tga_read(path.c_str());
        if (out != nullptr) *out = cap.take();
        return im;
    }
    // Flattens the image row by row from y = 0, so pixel (x, y) stands at index y * w + x. The
    // size itself is not part of the result: a 2 x 3 and a 3 x 2 image can give the same list.
    static std::vector<unsigned> pixels(xvt_image im) {
        int w = 0, h = 0;
        xvt_image_get_dimensions(im, &w, &h);
        std::vector<unsigned> v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) v.push_back(xvt_image_get_pixel(im, x, y));
        return v;
    }
    ScratchDir dir_;
};

TEST_F(TgaTest, UnpacksColoursOfOneToFourBytes) {
    // The wanted colour is listed red, green, blue, alpha, while the bytes come blue first. In the
    // two-byte cases the low byte leads: 0x1F, 0x80 is the word 0x801F, whose top bit gives alpha
    // 255 and whose low five bits give blue 31 * 8 = 248.
    struct Case {
        int size;
        std::vector<unsigned char> bytes;
        tga_colour want;
    } cases[] = {
        {1, {0x7F}, {0x7F, 0x7F, 0x7F, 0}},
        // 0 11111 00001 10000: red 31, green 1, blue 16; no alpha bit.
        {2, {0x30, 0x7C}, {248, 8, 128, 0}},
        {2, {0x1F, 0x80}, {0, 0, 248, 255}},
        {3, {1, 2, 3}, {3, 2, 1, 0}},
        {4, {1, 2, 3, 4}, {3, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // No wanted colour contains a 9, so a channel the function forgets to set shows up as a
        // mismatch.
        tga_colour got{9, 9, 9, 9};
        tga_unpack_colour(&got, c.size, c.bytes.data());
        EXPECT_EQ(got.red, c.want.red);
        EXPECT_EQ(got.green, c.want.green);
        EXPECT_EQ(got.blue, c.want.blue);
        EXPECT_EQ(got.alpha, c.want.alpha);
    }
    // The sizes just outside the accepted range of 1 to 4. The array below has eight bytes, so
    // even a read of five would stay inside it.
    for (int size : {0, 5}) {
        xvt_responder_clear();
        const unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        tga_colour got{9, 9, 9, 9};
        tga_unpack_colour(&got, size, b);
        // Four untouched nines add up to 36.
        EXPECT_EQ(got.red + got.green + got.blue + got.alpha, 36) << "left unset";
        const std::vector<std::string> errors = dialogs_of(XVT_RESP_ERROR);
        ASSERT_EQ(errors.size(), 2u);
        // rfind with position 0 tests for a prefix. The source line number that follows it is left
        // out of the comparison, so edits to the reader do not upset the test.
        EXPECT_EQ(errors[0].rfind("Error: in File 'tga' at Line ", 0), 0u);
        EXPECT_EQ(errors[1], "Bad pixelsize in Targa color\n");
    }
}

TEST_F(TgaTest, ReadsEachLayout) {
    // All twelve channel bytes differ, so swapped channels, pixels or rows each give a different
    // result.
    const unsigned A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0;
    // Each file holds A B in its first stored row and C D in its second.
    Tga bottom_up;
    bottom_up.rest = bgr(A) + bgr(B) + bgr(C) + bgr(D);
    Tga top_down = bottom_up;
    // Bit 5 of the descriptor says that the first stored row is the top one. With it clear, as in
    // bottom_up, the first stored row is the bottom one and A B ends up below C D.
    top_down.descriptor = 0x20;
    Tga rgba = bottom_up;
    rgba.bits = 32;
    // The four alpha bytes differ from each other, yet the wanted pixels are the same as for 24
    // bits: alpha does not reach the pixel value.
    rgba.rest = bgr(A) + "\x01" + bgr(B) + "\x02" + bgr(C) + "\x03" + bgr(D) + "\x04";
    Tga grey;
    grey.type = 3;
    grey.bits = 8;
    grey.rest = "\x10\x20\x30\x40";
    Tga words; // 5-5-5 words
    words.bits = 16;
    // Low byte first, the words are 0x0443, 0x7C00, 0x03E0 and 0x001F: a mixed colour, then pure
    // red, green and blue. The last two form the top row of the result.
    words.rest = raw({0x43, 0x04, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00});
    Tga mapped; // 8-bit indices into a map of 24-bit entries
    mapped.type = 1;
    mapped.bits = 8;
    mapped.map_length = 3;
    mapped.map_bits = 24;
    // The map comes before the indices. Indices 2 0 are the bottom row, C A, and 1 2 the top row,
    // B C, which gives B C C A from the top.
    mapped.rest = bgr(A) + bgr(B) + bgr(C) + raw({2, 0, 1, 2});
    Tga mapped16 = mapped; // 16-bit map entries
    mapped16.map_bits = 16;
    mapped16.rest = raw({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 1, 2, 0});
    Tga id_field = bottom_up;
    id_field.id_length = 5;
    // The five bytes of the identification field stand between header and pixels; a reader that
    // did not skip them would take "hello" for colours.
    id_field.rest = "hello" + bottom_up.rest;
    // 3 x 2, run-length: a run of A over the first row's end into the
    // second row, then B raw, then a run of C.
    Tga runs;
    runs.type = 10;
    runs.width = 3;
    runs.descriptor = 0x20;
    // A packet head with its high bit set is a run, otherwise raw pixels follow; the low seven
    // bits plus one are the count. So 0x83 is a run of 4, 0x00 one raw pixel and 0x80 a run of 1,
    // together the 6 pixels of 3 x 2.
    runs.rest = raw({0x83}) + bgr(A) + raw({0x00}) + bgr(B) + raw({0x80}) + bgr(C);
    // A run longer than the pixels left: the rest is dropped.
    Tga overlong = runs;
    // 0xFF is a run of 128 where just one pixel is left, so 127 of them have to be dropped and not
    // written past the image.
    overlong.rest = raw({0x83}) + bgr(A) + raw({0x00}) + bgr(B) + raw({0xFF}) + bgr(C);
    Tga mapped_runs = mapped; // type 9: run-length indices
    mapped_runs.type = 9;
    // 0x81, 1 repeats index 1 twice, giving B B for the bottom row; the raw packet 1, 0, 2 gives A
    // C for the top row.
    mapped_runs.rest = bgr(A) + bgr(B) + bgr(C) + raw({0x81, 1, 1, 0, 2});

    struct Case {
        const char* id;
        Tga file;
        std::vector<unsigned> want; // top row first
    } cases[] = {
        {"bottom row first", bottom_up, {C, D, A, B}},
        {"top row first", top_down, {A, B, C, D}},
        {"32 bits", rgba, {C, D, A, B}},
        {"grey", grey, {0x303030, 0x404040, 0x101010, 0x202020}},
        // 0x0443 is red 1, green 2, blue 3, each scaled by 8.
        {"16 bits", words, {0x00F800, 0x0000F8, 0x081018, 0xF80000}},
        {"8-bit index", mapped, {B, C, C, A}},
        {"16-bit map entries", mapped16, {0x0000F8, 0xF80000, 0xF80000, 0x00F800}},
        {"identification field", id_field, {C, D, A, B}},
        {"run across a row end", runs, {A, A, A, A, B, C}},
        {"run past the last row", overlong, {A, A, A, A, B, C}},
        {"run-length indices", mapped_runs, {A, C, B, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        xvt_image im = read(c.file.bytes(), &out);
        // Stops the test here, since pixels needs an image to read.
        ASSERT_NE(im, nullptr) << out;
        EXPECT_EQ(pixels(im), c.want);
        EXPECT_EQ(out, "");
    }
}

TEST_F(TgaTest, RefusesFilesItCannotRead) {
    Tga good;
    // Twelve bytes fill the default 2 x 2 image, so good can be read, and each file below is
    // refused for what was changed in it.
    good.rest = std::string(12, '\x11');
    Tga type11 = good;
    type11.type = 11;
    Tga mapped16 = good; // 16-bit pixels with a map
    mapped16.type = 1;
    mapped16.bits = 16;
    mapped16.map_length = 2;
    mapped16.map_bits = 24;
    Tga map_entry40 = mapped16;
    // Goes back to 8-bit indices, because mapped16 is refused for its 16-bit indices and the map
    // entry size would not be what the message names.
    map_entry40.bits = 8;
    map_entry40.map_bits = 40;
    Tga pixel40 = good;
    pixel40.bits = 40;
    Tga pixel4bits = good;
    pixel4bits.bits = 4;
    Tga index_past_map = good;
    index_past_map.type = 1;
    index_past_map.bits = 8;
    index_past_map.map_length = 2;
    index_past_map.map_bits = 24;
    // The map has entries 0 and 1, so the third index, 2, is the first one outside it and the one
    // the message reports.
    index_past_map.rest = bgr(1) + bgr(2) + raw({0, 1, 2, 0});
    Tga huge = good;
    // One column more than 4096 x 4096, a size that passes the size check: the liar below has it
    // and is refused for its missing bytes instead.
    huge.width = 4097;
    huge.height = 4096;
    Tga empty_side = good;
    empty_side.width = 0;
    // 4096 x 4096 pixels said by 30 bytes: refused before the image is made.
    Tga liar = good;
    // These sides promise 4096 * 4096 * 3 = 50331648 bytes of pixels against the 12 that follow
    // the header.
    liar.width = liar.height = 4096;
    Tga rle_liar = liar;
    rle_liar.type = 10;
    Tga short_map = index_past_map;
    // Three bytes of a map that needs 2 * 3 = 6, so the file ends before the first index.
    short_map.rest = bgr(1);
    struct Case {
        const char* id;
        std::string bytes;
        const char* line; // %s is the path
    } cases[] = {
        {"short header", good.bytes().substr(0, 17), "info: Error reading header of Targa image: %s\n"},
        {"type 11", type11.bytes(), "info: Image file %s is an unsupported Targa type: 11\n"},
        {"16-bit index", mapped16.bytes(), "info: Can't support 16 bits in a color map index\n"},
        {"40-bit map entries", map_entry40.bytes(),
         "info: Image file %s has an unsupported color map entry size: 40 bits\n"},
        {"40-bit pixels", pixel40.bytes(), "info: Image file %s has an unsupported pixel size: 40 bits\n"},
        {"4-bit pixels", pixel4bits.bytes(), "info: Image file %s has an unsupported pixel size: 4 bits\n"},
        {"index past the map", index_past_map.bytes(),
         "info: Image file %s has a color map index out of range: 2\n"},
        {"too large", huge.bytes(), "info: Image file %s has an unsupported size: 4097 x 4096\n"},
        {"no columns", empty_side.bytes(), "info: Image file %s has an unsupported size: 0 x 2\n"},
        {"more pixels than bytes", liar.bytes(), "info: Premature EOF in image file: %s\n"},
        {"more runs than bytes", rle_liar.bytes(), "info: Premature EOF in image file: %s\n"},
        {"map cut", short_map.bytes(), "info: Premature EOF in image file: %s\n"},
        {"identification cut", good.bytes().substr(0, 18).replace(0, 1, 1, '\x09'),
         "info: Image file %s has an unsupported identification field\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        EXPECT_EQ(read(c.bytes, &out), nullptr);
        char want[512];
        // The wanted line serves as the format. The line about 16-bit indices has no %s, and
        // snprintf ignores the spare argument.
        std::snprintf(want, sizeof want, c.line, dir_.file("t.tga").c_str());
        EXPECT_EQ(out, want);
        // An image made before the fault was found must have been destroyed again, as with the
        // index past the map, which shows only among the pixels.
        EXPECT_EQ(xvtimage_count(), 0);
        EXPECT_TRUE(dialogs_of(XVT_RESP_ERROR).empty());
    }
}

TEST_F(TgaTest, EveryCutOfAFileFails) {
    Tga plain;
    plain.width = 3;
    plain.rest = std::string(18, '\x42');
    Tga runs;
    runs.type = 10;
    runs.width = 3;
    // A run of 4 and a raw packet of 2 fill the 6 pixels in 1 + 3 + 1 + 6 = 11 bytes, so cuts fall
    // inside a colour as well as between packets.
    runs.rest = "\x83" + bgr(1) + "\x01" + bgr(2) + bgr(3);
    for (const Tga& t : {plain, runs}) {
        const std::string whole = t.bytes();
        // Starts with the empty file and stops one byte short of the whole, passing through the 18
        // header bytes on the way.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE("type " + std::to_string(t.type) + " cut at " + std::to_string(cut));
            std::string out;
            EXPECT_EQ(read(whole.substr(0, cut), &out), nullptr);
            EXPECT_NE(out, "");
        }
        std::string out;
        EXPECT_NE(read(whole, &out), nullptr) << out;
        // Bytes after the last pixel are ignored, so a file with something appended still reads.
        EXPECT_NE(read(whole + "trailing bytes", &out), nullptr) << out;
    }
    // Two files, each read twice in full, make 4 images; any more would have been left behind by a
    // failed cut.
    EXPECT_EQ(xvtimage_count(), 4);
}

TEST_F(TgaTest, OpensTheUpperCaseNameWhenThePathDoesNotOpen) {
    Tga t;
    t.rest = std::string(12, '\x20');
    // Only the upper-case name exists. The case for "wall.tga" therefore needs a file system that
    // tells upper from lower case.
    dir_.write("wall.TGA", t.bytes());
    struct Case {
        const char* id;
        std::string path;
        bool reads;
        std::string line;
    } cases[] = {
        {"wall opens wall.TGA", dir_.file("wall"), true, ""},
        {"wall.tga does not open", dir_.file("wall.tga"), false, ""},
        {"stone opens nothing", dir_.file("stone"), false, "Message: Cannot open Targa file " + dir_.file("stone") + "\n"},
        {"a directory", dir_.path() + "/", false, "Message: Cannot open Targa file " + dir_.path() + "/\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        StdoutCapture cap;
        xvt_image im = tga_read(c.path.c_str());
        // Image and message are checked apart, because a path can fail without a line, as
        // "wall.tga" does, while "stone" is named in one.
        EXPECT_EQ(im != nullptr, c.reads);
        EXPECT_EQ(cap.take(), c.line);
    }
}

TEST_F(TgaTest, WritesThreeByTwoAndReadsItBack) {
    xvt_image im = xvt_image_create(XVT_IMAGE_RGB, 3, 2);
    const unsigned px[6] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    // i % 3 is the column and i / 3 the row, so px[4] goes to column 1 of row 1.
    for (int i = 0; i < 6; ++i) xvt_image_set_pixel(im, i % 3, i / 3, px[i]);
    const std::string path = dir_.file("out.tga");
    ASSERT_TRUE(tga_save(im, path.c_str()));
    const std::string bytes = read_all(path);
    // 18 header bytes and 2 rows of 9. A row of 9 bytes is not a multiple of four, so padded rows
    // would make the file longer.
    ASSERT_EQ(bytes.size(), 36u);
    // The length is given because the literal is full of zeros. Width 3 and height 2 stand low
    // byte first, and 0x18 is 24 bits.
    const std::string header("\0\0\2\0\0\0\0\0\0\0\0\0\3\0\2\0\x18\0", 18);
    EXPECT_EQ(bytes.substr(0, 18), header);
    // The bottom row first, blue, green, red.
    EXPECT_EQ(bytes.substr(18), bgr(px[3]) + bgr(px[4]) + bgr(px[5]) + bgr(px[0]) + bgr(px[1]) + bgr(px[2]));
    xvt_image back = tga_read(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixels(back), pixels(im));
}

TEST_F(TgaTest, WritingFailsWithoutLeavingAFile) {
    xvt_image im = xvt_image_create(XVT_IMAGE_RGB, 64, 64);
    xvt_image gone = xvt_image_create(XVT_IMAGE_RGB, 2, 2);
    // The handle is kept after its image is destroyed; its path below could be written, so that
    // case has to fail on the image alone.
    xvt_image_destroy(gone);
    struct Case {
        const char* id;
        xvt_image image;
        std::string path;
    } cases[] = {
        {"no directory", im, dir_.file("none/out.tga")},
        {"a directory", im, dir_.path()},
        {"empty path", im, ""},
        {"destroyed image", gone, dir_.file("gone.tga")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FALSE(tga_save(c.image, c.path.c_str()));
    }
    // The bad image must be noticed before the file is created, or an empty out file would stay
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir_.file("gone.tga")));
    // A device that takes no byte: refused, the device stays.
    struct stat st;
    // Writes to /dev/full fail for lack of space. Where the system has no such device this part is
    // passed over.
    if (stat("/dev/full", &st) == 0) {
        EXPECT_FALSE(tga_save(im, "/dev/full"));
        EXPECT_EQ(stat("/dev/full", &st), 0);
        // Still a character device, so the save neither removed it nor put a regular file in its
        // place.
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// Targa files keep the rules of the engine's one save routine over every
// kind of target (a link stays a link, a FIFO or a device is refused, named
// and never written, a full disk keeps the old file and says so).
TEST_F(TgaTest, SavesGoThroughTheOneSaveRoutine) {
    xvt_image im = xvt_image_create(XVT_IMAGE_RGB, 8, 8);
    xvt_responder_clear();
    // The shared checks get a directory of their own, the extension, a way to save and a way to
    // take the dialogs shown. The image is held by the lambda's reference and must outlive the
    // call.
    expect_saves_through_the_one_routine(
        dir_.file("targets"), ".tga", [&](const std::string& file) { return tga_save(im, file.c_str()); },
        [] { return dialogs_taken(); });
    xvt_image_destroy(im);
}

} // namespace
