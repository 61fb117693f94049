/* Palette arithmetic and the key-code table of the window procedure: pure
 * functions, no display needed. */
#include <gtest/gtest.h>

#include <set>

#include "render/palette.h"
#include "render/winproc.h"

namespace {

// Checks palette building from the bottom up, then the key lookup on its own. A single colour
// component is tested first, then whole palettes built from pixel format descriptors that
// palette_format fills in, so an entry that fails while the components pass points at the building
// step. Expected values are written out as literals rather than computed with the code under test.
// The tests share no state and can run in any order.
TEST(Palette, ComponentTakesItsBitsThroughTheRamp) {
    struct Case {
        int index, bits, shift;
        int expected;
    } cases[] = {
        {0, 1, 0, 0},       {1, 1, 0, 255},     {2, 1, 1, 255},     {2, 1, 0, 0},
        {0, 2, 0, 0},       {1, 2, 0, 0x55},    {2, 2, 0, 0xaa},    {3, 2, 0, 0xff},
        {0xc0, 2, 6, 0xff}, {0x80, 2, 6, 0xaa}, {7, 3, 0, 0xff},    {5, 3, 0, 0xb6},
        {0x38, 3, 3, 0xff}, {0x18, 3, 3, 0x6d}, {0xff, 3, 3, 0xff}, {0x09, 3, 0, 0x24},
        {0xff, 0, 0, 0},    {0xff, 4, 0, 0},    {0xff, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "index " << c.index << " bits " << c.bits << " shift " << c.shift);
        // The field is cut out of the index and spread over 0 to 255: 0x18 with 3 bits at shift 3
        // gives 3, and 3 * 255 / 7 is 109, or 0x6d. Widths of 0, 4 and 8 bits are expected to give
        // 0 whatever the index.
        EXPECT_EQ(_ZIZpalette_component(c.index, c.bits, c.shift), c.expected);
    }
}

// Describes a format by the width and position of each colour field. PFD_NEED_PALETTE is set here,
// so a test for a format without a palette has to clear it.
PIXELFORMATDESCRIPTOR palette_format(int rbits, int rshift, int gbits, int gshift, int bbits,
                                     int bshift) {
    PIXELFORMATDESCRIPTOR f{};
    f.nSize = sizeof f;
    f.nVersion = 1;
    f.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_NEED_PALETTE;
    f.cColorBits = (BYTE)(rbits + gbits + bbits);
    f.cRedBits = (BYTE)rbits;
    f.cRedShift = (BYTE)rshift;
    f.cGreenBits = (BYTE)gbits;
    f.cGreenShift = (BYTE)gshift;
    f.cBlueBits = (BYTE)bbits;
    f.cBlueShift = (BYTE)bshift;
    return f;
}

TEST(Palette, ThreeThreeTwoKeepsTheTwelveSystemColours) {
    const PIXELFORMATDESCRIPTOR f = palette_format(3, 0, 3, 3, 2, 6);
    u8 entries[ZIZ_PALETTE_MAX][3];
    // An assertion that ends the test, because entries is uninitialised until the build has filled
    // all 256 rows.
    ASSERT_EQ(_ZIZpalette_build(&f, entries), 256);
    struct System {
        int index;
        int r, g, b;
    } system[] = {
        {3, 0x80, 0, 0},         {24, 0, 0x80, 0},        {27, 0x80, 0x80, 0},
        {64, 0, 0, 0x80},        {67, 0x80, 0, 0x80},     {88, 0, 0x80, 0x80},
        {173, 0xc0, 0xc0, 0xc0}, {181, 0xc0, 0xdc, 0xc0}, {236, 0xa6, 0xca, 0xf0},
        {247, 0xff, 0xfb, 0xf0}, {164, 0xa0, 0xa0, 0xa4}, {91, 0x80, 0x80, 0x80},
    };
    // Remembers which entries were checked against system colours, so that the ramp loop below can
    // skip them. Entry 173, for example, has fields 5, 5 and 2, which the ramp would make (0xb6,
    // 0xb6, 0xaa) instead of (0xc0, 0xc0, 0xc0).
    std::set<int> replaced;
    for (const System& s : system) {
        SCOPED_TRACE(::testing::Message() << "entry " << s.index);
        EXPECT_EQ(entries[s.index][0], s.r);
        EXPECT_EQ(entries[s.index][1], s.g);
        EXPECT_EQ(entries[s.index][2], s.b);
        replaced.insert(s.index);
    }
    // Every other entry is the ramp value of its bits.
    static const int ramp3[8] = {0, 0x24, 0x49, 0x6d, 0x92, 0xb6, 0xdb, 0xff};
    static const int ramp2[4] = {0, 0x55, 0xaa, 0xff};
    for (int i = 0; i < 256; i++) {
        if (replaced.count(i)) continue;
        SCOPED_TRACE(::testing::Message() << "entry " << i);
        EXPECT_EQ(entries[i][0], ramp3[i & 7]);
        EXPECT_EQ(entries[i][1], ramp3[(i >> 3) & 7]);
        EXPECT_EQ(entries[i][2], ramp2[(i >> 6) & 3]);
    }
}

TEST(Palette, OtherFormatsKeepTheirComputedEntries) {
    u8 entries[ZIZ_PALETTE_MAX][3];
    // Blue in the low bits: an 8-bit palette, but not the 3-3-2 layout.
    const PIXELFORMATDESCRIPTOR f = palette_format(3, 5, 3, 2, 2, 0);
    ASSERT_EQ(_ZIZpalette_build(&f, entries), 256);
    // Index 3 sets just the blue field here. In the 3-3-2 layout the same entry is the system
    // colour (0x80, 0, 0), so this shows that no replacement took place.
    EXPECT_EQ(entries[3][0], 0);
    EXPECT_EQ(entries[3][1], 0);
    EXPECT_EQ(entries[3][2], 0xff);
    // A 4-bit format has 16 entries.
    const PIXELFORMATDESCRIPTOR small = palette_format(1, 0, 2, 1, 1, 3);
    ASSERT_EQ(_ZIZpalette_build(&small, entries), 16);
    // The previous build left (0, 0x6d, 0xff) in this entry, so full red and green can only come
    // from the 16-entry build.
    EXPECT_EQ(entries[15][0], 255);
    EXPECT_EQ(entries[15][1], 0xff);
    EXPECT_EQ(entries[15][2], 255);
    // True colour needs no palette at all.
    PIXELFORMATDESCRIPTOR truecolour = palette_format(8, 16, 8, 8, 8, 0);
    truecolour.dwFlags &= ~(DWORD)PFD_NEED_PALETTE;
    EXPECT_EQ(_ZIZpalette_build(&truecolour, entries), 0);
    EXPECT_EQ(_ZIZpalette_build(nullptr, entries), 0);
}

// A result of 0 means that the key has no engine code. The cases without one include the direct
// neighbours of the mapped ranges, 0x20, 0x29, 0x6f and 0x7c, to catch a range check that is off
// by one.
TEST(KeyCodes, OnlyTheTwentyFunctionAndNavigationKeysHaveEngineCodes) {
    struct Case {
        WPARAM vk;
        unsigned short code;
    } cases[] = {
        {0x70, 0x423},
        {0x71, 0x424},
        {0x72, 0x425},
        {0x73, 0x426},
        {0x74, 0x427},
        {0x75, 0x428},
        {0x76, 0x429},
        {0x77, 0x42a},
        {0x78, 0x42b},
        {0x79, 0x42c},
        {0x7a, 0x42d},
        {0x7b, 0x42e},
        {0x21, 0x431},
        {0x22, 0x439},
        {0x23, 0x437},
        {0x24, 0x42f},
        {0x25, 0x3eb},
        {0x26, 0x3e8},
        {0x27, 0x3ea},
        {0x28, 0x3e9},
        // Keys without an engine code.
        {'A', 0},
        {'0', 0},
        {0x0D, 0},
        {0x1B, 0},
        {0x2D, 0},
        {0x2E, 0},
        {0x20, 0},
        {0x7c, 0},
        {0x6f, 0},
        {0x29, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "virtual key " << c.vk);
        EXPECT_EQ(_ZIZwindow_keycode(c.vk), c.code);
    }
}

} // namespace
