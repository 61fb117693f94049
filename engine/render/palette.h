/* render/palette.h: the palette of a pixel format that needs one: each
 * entry's colour from its index bits, and the 3-3-2 format's system colours.
 *
 * The window layer offers true-colour formats only, so no palette is ever
 * loaded into a device context; the arithmetic is kept, and tested, as pure
 * functions for a format that would need it.
 */
#ifndef RENDER_PALETTE_H
#define RENDER_PALETTE_H

#include "win32/wingdi.h"
#include "ziz/types.h"

/* Most palette entries: an 8-bit format. */
#define ZIZ_PALETTE_MAX 256

/* One component byte of palette entry `index`: the `bits` bits at `shift`
 * taken through the ramp of that bit count (1 bit: 0, 255; 2 bits: 0, 0x55,
 * 0xaa, 0xff; 3 bits: 0, 0x24, 0x49, 0x6d, 0x92, 0xb6, 0xdb, 0xff); 0 for
 * any other bit count. */
u8 _ZIZpalette_component(int index, int bits, int shift);

/* Fills entries[i] = {red, green, blue} for every index of the format's
 * palette (2 to the power of its colour bits) from its component bits and
 * shifts; for the 8-bit 3-3-2 format (red 3 bits at 0, green 3 at 3, blue 2
 * at 6) the twelve system colours replace the computed entries. Returns the
 * number of entries; 0 when the format needs no palette (PFD_NEED_PALETTE
 * clear) or has more than 8 colour bits. entries must hold ZIZ_PALETTE_MAX. */
int _ZIZpalette_build(const PIXELFORMATDESCRIPTOR* format, u8 entries[][3]);

/* Describes the device context's pixel format and, when it needs a palette,
 * would build and realize one. With the layer's true-colour formats it does
 * nothing. */
void _ZIZpalette_create(HDC hdc);

#endif
