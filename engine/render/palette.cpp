/* render/palette.cpp: palette arithmetic for pixel formats that need a
 * palette. See palette.h: on this platform every format is true colour, so
 * only the pure functions do any work.
 */
#include "render/palette.h"

#include <cstring>

/* Component ramps by bit count: evenly spread from 0 to 255. */
static const u8 s_ramp1[2] = {0, 255};
static const u8 s_ramp2[4] = {0, 0x55, 0xaa, 0xff};
static const u8 s_ramp3[8] = {0, 0x24, 0x49, 0x6d, 0x92, 0xb6, 0xdb, 0xff};

/* The system colours that keep their places in the 3-3-2 palette, so the
 * desktop's own colours survive while the palette is realized. */
static const struct {
    int index;
    u8 rgb[3];
} s_system[] = {
    {3, {0x80, 0, 0}},         {24, {0, 0x80, 0}},        {27, {0x80, 0x80, 0}},
    {64, {0, 0, 0x80}},        {67, {0x80, 0, 0x80}},     {88, {0, 0x80, 0x80}},
    {173, {0xc0, 0xc0, 0xc0}}, {181, {0xc0, 0xdc, 0xc0}}, {236, {0xa6, 0xca, 0xf0}},
    {247, {0xff, 0xfb, 0xf0}}, {164, {0xa0, 0xa0, 0xa4}}, {91, {0x80, 0x80, 0x80}},
};

u8 _ZIZpalette_component(int index, int bits, int shift) {
    if (shift < 0 || shift > 30) return 0;
    const unsigned value = ((unsigned)index >> shift);
    switch (bits) {
    case 1:
        return s_ramp1[value & 0x1];
    case 2:
        return s_ramp2[value & 0x3];
    case 3:
        return s_ramp3[value & 0x7];
    default:
        return 0;
    }
}

int _ZIZpalette_build(const PIXELFORMATDESCRIPTOR* format, u8 entries[][3]) {
    if (format == nullptr || entries == nullptr || !(format->dwFlags & PFD_NEED_PALETTE) ||
        format->cColorBits > 8)
        return 0;
    const int count = 1 << format->cColorBits;
    for (int i = 0; i < count; i++) {
        entries[i][0] = _ZIZpalette_component(i, format->cRedBits, format->cRedShift);
        entries[i][1] = _ZIZpalette_component(i, format->cGreenBits, format->cGreenShift);
        entries[i][2] = _ZIZpalette_component(i, format->cBlueBits, format->cBlueShift);
    }
    const bool is332 = format->cColorBits == 8 && format->cRedBits == 3 && format->cRedShift == 0 &&
                       format->cGreenBits == 3 && format->cGreenShift == 3 &&
                       format->cBlueBits == 2 && format->cBlueShift == 6;
    if (is332)
        for (const auto& s : s_system)
            std::memcpy(entries[s.index], s.rgb, 3);
    return count;
}

void _ZIZpalette_create(HDC hdc) {
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    if (DescribePixelFormat(hdc, GetPixelFormat(hdc), sizeof format, &format) == 0) return;
    // NOTE: the window layer's formats are true colour, so PFD_NEED_PALETTE
    // is never set and nothing is to be loaded into the device context. A
    // format that needed a palette would take its entries from
    // _ZIZpalette_build; the layer has no palette calls to load them with.
}
