/* render/targa.h: the Targa picture reader.
 *
 * Bad input: an image whose header cannot be read, whose type or pixel
 * sizes are refused, or whose pixels could not all be in the file (the
 * width and height are held against the bytes the file really has before
 * anything is allocated) is refused with one message on standard error,
 * like every complaint of the Targa reading.
 */
#ifndef RENDER_TARGA_H
#define RENDER_TARGA_H

#include <type_traits>

#include "ziz/records.h"

/* A decoded background picture: width x height texels of 4 bytes (red,
 * green, blue, alpha), the bottom row first. Made by _ZIZtga_read_picture,
 * freed with ZIZfree. */
struct _ZIZpicture {
    s32 width;
    s32 height;
    u8* texels;
};
static_assert(std::is_trivial_v<_ZIZpicture>);

/* Reads a whole Targa image at its own size into picture (texels owned by
 * the caller afterwards). 0 on success; 1 on failure, with the complaint
 * on standard error and picture zeroed. */
int _ZIZtga_read_picture(const char* file, _ZIZpicture* picture);

#endif
