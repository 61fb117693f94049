// Tests of the Targa reader: every type and depth decoded texel by texel,
// colour maps read from the file, textures resized to powers of two, the
// size rules, the search path, and the hostile sweep of the texture path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/targa.h"
#include "targa_fixture.h"
#include "../report_capture.h"
#include "ziz/services.h"
#include "ziz/texture.h"
#include "../report_capture.h"

namespace {

using tgafix::Bytes;
using tgafix::Tga;
using tgafix::Texel;

// ---- Pixel encodings --------------------------------------------------------

// Four colours each depth can hold exactly: two primaries, black (the
// transparent colour) and the brightest white of the depth.
const std::vector<Texel> kTrue = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}};
const std::vector<Texel> k16 = {{0xF8, 0, 0, 255}, {0, 0xF8, 0, 255}, {0, 0, 0, 0}, {0xF8, 0xF8, 0xF8, 255}};
const std::vector<Texel> kGrey = {{0x40, 0x40, 0x40, 255}, {0x80, 0x80, 0x80, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}};

// File bytes of the i-th colour of the depth's set.
Bytes encode(int depth, int i) {
    static const Bytes b24[] = {{0, 0, 255}, {0, 255, 0}, {0, 0, 0}, {255, 255, 255}};
    static const Bytes b16[] = {{0x00, 0x7C}, {0xE0, 0x03}, {0x00, 0x00}, {0xFF, 0x7F}};
    static const Bytes b8[] = {{0x40}, {0x80}, {0x00}, {0xFF}};
    if (depth == 24) return b24[i];
    if (depth == 32) {
        Bytes b = b24[i];
        b.push_back(0x11); // the fourth byte is skipped
        return b;
    }
    if (depth == 15 || depth == 16) return b16[i];
    return b8[i];
}

std::vector<Texel> texels(const unsigned char* t, int count) {
    std::vector<Texel> out;
    for (int i = 0; i < count; i++)
        out.push_back({t[4 * i], t[4 * i + 1], t[4 * i + 2], t[4 * i + 3]});
    return out;
}

// A 2 x 2 image of the four colours of a depth (file order 0, 1, 2, 3).
Tga plain(int type, int depth) {
    Tga t;
    t.type = type;
    t.width = t.height = 2;
    t.depth = depth;
    for (int i = 0; i < 4; i++) {
        const Bytes b = encode(depth, i);
        t.data.insert(t.data.end(), b.begin(), b.end());
    }
    return t;
}

// The same, colour-mapped: a map of the four colours stored in reverse
// (plus two unused entries before them when mapfirst says so), then the
// indices.
Tga mapped(int type, int indexbits, int mapsize, int mapfirst) {
    Tga t;
    t.type = type;
    t.width = t.height = 2;
    t.depth = indexbits;
    t.maptype = 1;
    t.mapsize = mapsize;
    t.mapfirst = mapfirst;
    for (int i = 3; i >= 0; i--) {
        const Bytes b = encode(mapsize, i);
        t.map.insert(t.map.end(), b.begin(), b.end());
    }
    for (int i = 0; i < 4; i++) {
        const int index = mapfirst + 3 - i;
        t.data.push_back((unsigned char)(index & 0xff));
        if (indexbits == 16) t.data.push_back((unsigned char)(index >> 8));
    }
    return t;
}

// Run-length form of the 2 x 2 image: a raw packet of one pixel, then a
// repeat packet that runs across the row end, then the last pixel raw; the
// third colour is used twice, so the expected texels change too.
Tga runlength(int type, int depth) {
    Tga t = plain(type, depth);
    t.data.clear();
    const Bytes p0 = encode(depth, 0), p2 = encode(depth, 2), p3 = encode(depth, 3);
    t.data.push_back(0x00);
    t.data.insert(t.data.end(), p0.begin(), p0.end());
    t.data.push_back(0x81);
    t.data.insert(t.data.end(), p2.begin(), p2.end());
    t.data.push_back(0x00);
    t.data.insert(t.data.end(), p3.begin(), p3.end());
    return t;
}

// Every type and depth, and the colour maps: mapped images must not come
// out black, and a map in a true-colour file must not be read as pixels.
TEST(Targa, EveryTypeAndDepthDecodesTexelByTexel) {
    Tga withmap = plain(2, 24);
    withmap.maptype = 1;
    withmap.mapsize = 24;
    withmap.map = {9, 9, 9, 8, 8, 8, 7, 7, 7};
    Tga mappedrle = mapped(9, 8, 24, 0);
    mappedrle.data = {0x83, 3}; // one index repeated over all four pixels
    Tga withid = plain(3, 8);
    withid.ident = {'k', 'e', 'l'};
    const std::vector<Texel> rle24 = {kTrue[0], kTrue[2], kTrue[2], kTrue[3]};
    const std::vector<Texel> rle16 = {k16[0], k16[2], k16[2], k16[3]};
    const std::vector<Texel> rlegrey = {kGrey[0], kGrey[2], kGrey[2], kGrey[3]};
    const struct {
        const char* id;
        Tga file;
        std::vector<Texel> expect;
    } cases[] = {
        {"true colour 24", plain(2, 24), kTrue},
        {"true colour 32", plain(2, 32), kTrue},
        {"true colour 16", plain(2, 16), k16},
        {"true colour 15", plain(2, 15), k16},
        {"grey 8", plain(3, 8), kGrey},
        {"grey with an image ID", withid, kGrey},
        {"true colour with a colour map", withmap, kTrue},
        {"mapped, 8-bit index, 24-bit map", mapped(1, 8, 24, 0), kTrue},
        {"mapped, 32-bit map from entry 2", mapped(1, 8, 32, 2), kTrue},
        {"mapped, 16-bit index, 16-bit map", mapped(1, 16, 16, 300), k16},
        {"mapped, 15-bit map", mapped(1, 8, 15, 0), k16},
        {"mapped, grey map", mapped(1, 8, 8, 0), kGrey},
        {"run-length mapped", mappedrle, {kTrue[0], kTrue[0], kTrue[0], kTrue[0]}},
        {"run-length 24", runlength(10, 24), rle24},
        {"run-length 32", runlength(10, 32), rle24},
        {"run-length 16", runlength(10, 16), rle16},
        {"run-length grey", runlength(11, 8), rlegrey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Bytes bytes = c.file.bytes();
        _ZIZpicture p;
        ASSERT_EQ(_ZIZtga_decode_picture(bytes.data(), bytes.size(), c.id, 64, &p), 0);
        ASSERT_EQ(p.width, 2);
        ASSERT_EQ(p.height, 2);
        EXPECT_EQ(texels(p.texels, 4), c.expect);
        ZIZfree(p.texels);
    }
}

// An index the map does not hold is transparent black, never a read past
// the map.
TEST(Targa, AnIndexOutsideTheMapIsTransparentBlack) {
    Tga t = mapped(1, 8, 24, 10);
    t.data = {9, 10, 13, 14}; // below, first, last, past
    const Bytes bytes = t.bytes();
    _ZIZpicture p;
    ASSERT_EQ(_ZIZtga_decode_picture(bytes.data(), bytes.size(), "map", 64, &p), 0);
    const std::vector<Texel> expect = {{0, 0, 0, 0}, kTrue[3], kTrue[0], {0, 0, 0, 0}};
    EXPECT_EQ(texels(p.texels, 4), expect);
    ZIZfree(p.texels);
}

// netpbm's reader sees the same pictures, where it is installed.
TEST(Targa, PicturesMatchNetpbmWhereInstalled) {
    if (std::system("command -v tgatoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tgatoppm";
    Tga big = tgafix::quadrants(6);
    big.width = 6;
    Tga rle = runlength(10, 24);
    Tga top = plain(2, 24);
    top.descriptor = 0x20;
    const struct {
        const char* id;
        Tga file;
    } cases[] = {{"quadrants", big}, {"run-length", rle}, {"top to bottom", top},
                 {"mapped", mapped(1, 8, 24, 0)}, {"grey", plain(3, 8)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = tgafix::write("netpbm.tga", c.file.bytes());
        _ZIZpicture p;
        ASSERT_EQ(_ZIZtga_read_picture(path.c_str(), &p), 0);
        const std::string command = "tgatoppm '" + path + "' 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int w = 0, h = 0, maxval = 0;
        ASSERT_EQ(std::fscanf(pipe, "P6 %d %d %d", &w, &h, &maxval), 3);
        std::fgetc(pipe);
        std::vector<unsigned char> rgb((size_t)w * h * 3);
        const size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
        pclose(pipe);
        ASSERT_EQ(got, rgb.size());
        ASSERT_EQ(w, p.width);
        ASSERT_EQ(h, p.height);
        // netpbm writes the top row first; the texels start at the bottom.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(rgb[((size_t)(h - 1 - y) * w + x) * 3 + k],
                              p.texels[((size_t)y * w + x) * 4 + k])
                        << "texel " << x << ", " << y;
        ZIZfree(p.texels);
    }
}

// ---- Sizes ------------------------------------------------------------------

TEST(Targa, PowersOfTwoAndTheTextureSizeRule) {
    const struct {
        short n;
        int log;
    } logs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {100, 7}, {128, 7}, {129, 8}, {512, 9}};
    for (const auto& c : logs)
        EXPECT_EQ(_ZIZlog2_ceil(c.n), c.log) << c.n;
    const struct {
        s16 w, h;
        s16 ew, eh;
        s32 result;
    } sizes[] = {{16, 16, 4, 4, 1},   {100, 100, 7, 7, 1}, {8, 8, 3, 3, -1},
                 {8, 16, 3, 4, 1},    {512, 3, 9, 2, 1},   {513, 513, 10, 10, -1}};
    for (const auto& c : sizes) {
        s16 w = c.w, h = c.h;
        EXPECT_EQ(ZIZtexture_checksize(&w, &h), c.result) << c.w << " x " << c.h;
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

// Three texels stretched to four: P, 2/3 Q + 1/3 P, 1/3 R + 2/3 Q, R; a
// blended texel is opaque only when both of its sources are.
TEST(Targa, StretchingARowBlendsTheTexelsBetween) {
    const unsigned char row[] = {30, 60, 90, 255, 90, 120, 150, 255, 150, 180, 210, 0};
    unsigned char out[16] = {0};
    _ZIZtga_stretch_row(3, row, out, 4, 0.75f);
    const int expect[4][4] = {{30, 60, 90, 255}, {70, 100, 130, 255}, {110, 140, 170, 0}, {150, 180, 210, 0}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(out[4 * i + k], expect[i][k], 1) << "texel " << i << " channel " << k;
}

// Helper: reads a texture pattern, the resized sizes written.
struct Loaded {
    unsigned char* texels = nullptr;
    int width = -1, height = -1;
};
Loaded load(const std::string& name, const Bytes& bytes) {
    Loaded l;
    l.texels = _ZIZtga_load_texture(tgafix::write(name, bytes).c_str(), &l.width, &l.height);
    return l;
}

TEST(Targa, TexturesAreResizedUpToPowersOfTwo) {
    // 100 x 100 quadrants: 128 x 128, each quadrant's colour at its corner.
    Loaded l = load("q100.tga", tgafix::quadrants(100).bytes());
    ASSERT_NE(l.texels, nullptr);
    EXPECT_EQ(l.width, 128);
    EXPECT_EQ(l.height, 128);
    auto at = [&](int x, int y) {
        const unsigned char* t = l.texels + ((size_t)y * 128 + x) * 4;
        return Texel{t[0], t[1], t[2], t[3]};
    };
    EXPECT_EQ(at(0, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(at(127, 0), (Texel{0, 255, 0, 255}));
    EXPECT_EQ(at(0, 127), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(at(127, 127), (Texel{255, 255, 255, 255}));
    // Blending two equal texels keeps their colour (float error once made
    // such rows one step darker).
    for (int x = 0; x < 64; x++)
        for (int y = 64; y < 128; y++)
            ASSERT_EQ(at(x, y), (Texel{0, 0, 255, 255})) << x << ", " << y;
    ZIZfree(l.texels);

    // Not square: read, for the cache to refuse.
    Tga tall = tgafix::quadrants(64);
    tall.height = 128;
    tall.data.insert(tall.data.end(), tall.data.begin(), tall.data.end());
    l = load("tall.tga", tall.bytes());
    EXPECT_NE(l.texels, nullptr);
    EXPECT_EQ(l.width, 64);
    EXPECT_EQ(l.height, 128);
    ZIZfree(l.texels);
}

// A top-to-bottom file shows the same way up as a bottom-to-top one, with
// or without stretching across rows.
TEST(Targa, TopToBottomFilesShowTheSameWayUp) {
    for (int size : {16, 12}) {
        SCOPED_TRACE(size);
        const Tga up = tgafix::quadrants(size);
        Tga down = up;
        down.descriptor = 0x20;
        down.data.clear();
        const size_t row = (size_t)size * 3;
        for (int y = size - 1; y >= 0; y--)
            down.data.insert(down.data.end(), up.data.begin() + (long)(y * row),
                             up.data.begin() + (long)((y + 1) * row));
        Loaded a = load("up.tga", up.bytes());
        Loaded b = load("down.tga", down.bytes());
        ASSERT_NE(a.texels, nullptr);
        ASSERT_NE(b.texels, nullptr);
        EXPECT_EQ(a.width, 16);
        const std::vector<Texel> ta = texels(a.texels, 256), tb = texels(b.texels, 256);
        for (int i : {0, 15, 240, 255})
            EXPECT_EQ(ta[(size_t)i], tb[(size_t)i]) << "texel " << i;
        if (size == 16) {
            EXPECT_EQ(ta, tb);
        }
        ZIZfree(a.texels);
        ZIZfree(b.texels);
    }
}

TEST(Targa, BlackIsTheOnlyTransparentColour) {
    Tga t = tgafix::quadrants(16);
    t.data[0] = t.data[1] = t.data[2] = 0; // first texel black
    t.data[3] = 1;                         // second (0, 0, 1)
    t.data[4] = t.data[5] = 0;
    Loaded l = load("black.tga", t.bytes());
    ASSERT_NE(l.texels, nullptr);
    EXPECT_EQ(texels(l.texels, 2)[0], (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texels(l.texels, 2)[1], (Texel{0, 0, 1, 255}));
    ZIZfree(l.texels);
}

// Refused textures: too large (an engine warning), too small to be worth a
// texture (silent), interleaved (a complaint of its own).
TEST(Targa, TexturesOutsideTheSizeRulesAreRefused) {
    Tga huge = tgafix::quadrants(16);
    huge.width = huge.height = 600;
    report_capture_stdout();
    Loaded l = load("huge.tga", huge.bytes());
    const std::string out = report_captured_stdout();
    EXPECT_EQ(l.texels, nullptr);
    EXPECT_NE(out.find("ZIZ Warning: Texture pattern "), std::string::npos) << out;
    EXPECT_NE(out.find("huge.tga is too large"), std::string::npos) << out;

    l = load("small.tga", tgafix::quadrants(8).bytes());
    EXPECT_EQ(l.texels, nullptr);
    EXPECT_EQ(l.width, 8);

    Tga interleaved = tgafix::quadrants(16);
    interleaved.descriptor = 0x40;
    report_capture_stderr();
    l = load("interleaved.tga", interleaved.bytes());
    const std::string err = report_captured_stderr();
    EXPECT_EQ(l.texels, nullptr);
    EXPECT_EQ(err, "Do not support interleaved TARGA files.\n");
}

// A picture larger than the renderer can show is refused before anything
// is allocated for it, whatever data follows.
TEST(Targa, PicturesLargerThanTheRendererCanShowAreRefused) {
    Tga wide;
    wide.width = 5;
    wide.height = 1;
    for (int i = 0; i < 5; i++)
        tgafix::put24(wide.data, kTrue[0]);
    const Bytes bytes = wide.bytes();
    _ZIZpicture p;
    EXPECT_EQ(_ZIZtga_decode_picture(bytes.data(), bytes.size(), "wide", 5, &p), 0);
    ZIZfree(p.texels);
    report_capture_stderr();
    EXPECT_EQ(_ZIZtga_decode_picture(bytes.data(), bytes.size(), "wide", 4, &p), 1);
    EXPECT_NE(report_captured_stderr().find("too large"), std::string::npos);
    EXPECT_EQ(p.texels, nullptr);

    Tga endless;
    endless.width = ZIZ_TGA_PICTURE_MAX + 1;
    endless.data.assign((size_t)endless.width * 3, 0x40);
    report_capture_stderr();
    EXPECT_EQ(_ZIZtga_read_picture(tgafix::write("endless.tga", endless.bytes()).c_str(), &p), 1);
    EXPECT_NE(report_captured_stderr().find("too large"), std::string::npos);
}

// ---- Hostile input ----------------------------------------------------------

// A run-length 16 x 16 texture: two repeat packets that cover it all.
Bytes rle16x16() {
    Tga t;
    t.type = 10;
    t.width = t.height = 16;
    t.data = {0xFF, 0, 0, 255, 0xFF, 0, 255, 0};
    return t.bytes();
}

TEST(TargaHostile, EveryTruncatedPrefixFailsAndOnlyTheWholeFileReads) {
    for (const Bytes& whole : {rle16x16(), tgafix::quadrants(16).bytes()}) {
        for (size_t n = 0; n < whole.size(); n++) {
            SCOPED_TRACE(n);
            report_capture_stderr();
            Loaded l = load("prefix.tga", Bytes(whole.begin(), whole.begin() + (long)n));
            report_captured_stderr();
            EXPECT_EQ(l.texels, nullptr);
        }
        Loaded l = load("prefix.tga", whole);
        EXPECT_NE(l.texels, nullptr);
        ZIZfree(l.texels);
    }
}

TEST(TargaHostile, BrokenHeadersGarbageAndOverlongPacketsAreHandled) {
    const Bytes good = rle16x16();
    Bytes badtype = good;
    badtype[2] = 4;
    Bytes huge = good; // 512 x 512 claimed by a file of a few bytes
    huge[12] = 0;
    huge[13] = 2;
    huge[14] = 0;
    huge[15] = 2;
    Bytes garbage = good;
    garbage.insert(garbage.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Bytes overlong = good; // a third packet of 128 pixels past the image
    overlong.insert(overlong.end(), {0xFF, 9, 9, 9});
    const struct {
        const char* id;
        Bytes file;
        bool reads;
    } cases[] = {
        {"empty", {}, false},
        {"unknown type", badtype, false},
        {"size beyond the file", huge, false},
        {"trailing garbage", garbage, true},
        {"packet past the image", overlong, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stderr();
        Loaded l = load("hostile.tga", c.file);
        report_captured_stderr();
        EXPECT_EQ(l.texels != nullptr, c.reads);
        if (l.texels != nullptr) {
            const std::vector<Texel> t = texels(l.texels, 256);
            EXPECT_EQ(t[0], (Texel{255, 0, 0, 255}));
            EXPECT_EQ(t[255], (Texel{0, 255, 0, 255}));
        }
        ZIZfree(l.texels);
    }
}

// A packet header that promises more pixels than the image has left is cut
// at the image's end, in memory too.
TEST(TargaHostile, APacketNeverWritesPastTheImage) {
    Tga t;
    t.type = 10;
    t.width = t.height = 2;
    t.data = {0x02, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0xFF, 0, 255, 0};
    const Bytes bytes = t.bytes();
    _ZIZpicture p;
    ASSERT_EQ(_ZIZtga_decode_picture(bytes.data(), bytes.size(), "cut", 64, &p), 0);
    EXPECT_EQ(texels(p.texels, 4)[3], (Texel{0, 255, 0, 255}));
    ZIZfree(p.texels);
}

// ---- Finding files ----------------------------------------------------------

// Restores an environment variable when the test ends.
struct EnvGuard {
    std::string name;
    std::string saved;
    bool had;
    explicit EnvGuard(const char* n) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (had) saved = v;
    }
    ~EnvGuard() {
        if (had)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(Targa, ImagesAreFoundAlongZizimagesThenVim) {
    EnvGuard images("ZIZIMAGES"), vim("VIM");
    const std::string root = tgafix::scratch();
    const Bytes pic = tgafix::quadrants(16).bytes();
    tgafix::write("first/other.tga", pic);
    tgafix::write("second/brick.tga", pic);
    tgafix::write("second/Stone.TGA", pic);
    tgafix::write("vim/wall", pic);
    setenv("ZIZIMAGES", (root + "/nowhere;" + root + "/first;" + root + "/second").c_str(), 1);
    setenv("VIM", (root + "/vim").c_str(), 1);
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"brick", true},      // ".tga" appended, second directory
        {"other.tga", true},  // first directory
        {"stone.tga", true},  // found ignoring case
        {"wall", true},       // along VIM, as given
        {"missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* f = _ZIZtga_find_file(c.name);
        EXPECT_EQ(f != nullptr, c.found);
        if (f != nullptr) std::fclose(f);
    }
    EXPECT_EQ(_ZIZtga_find_file(nullptr), nullptr);
    EXPECT_EQ(_ZIZtga_find_file(""), nullptr);
    // A picture that is not found is said so, once.
    _ZIZpicture p;
    report_capture_stderr();
    EXPECT_EQ(_ZIZtga_read_picture("missing", &p), 1);
    EXPECT_EQ(report_captured_stderr(), "Picture missing not found\n");
}

} // namespace
