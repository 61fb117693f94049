/* render/background.h: pictures drawn over whole 3D windows: a Targa image
 * read at its own size and drawn as pixels into every window, and a cached
 * texture image drawn as a textured quadrilateral into one window
 * (ZIZbitmap_drawbackground, ziz/render.h).
 *
 * Bad input: an image whose header cannot be read, whose type or pixel
 * sizes are refused, or whose pixels could not all be in the file (the
 * width and height are held against the bytes the file really has before
 * anything is allocated) is refused with one message on standard error,
 * like every complaint of the Targa reading; nothing is drawn.
 */
#ifndef RENDER_BACKGROUND_H
#define RENDER_BACKGROUND_H

#include "ziz/records.h"

/* Reads the Targa image (".tga" appended to a name without a '.') and
 * draws it over every window, stretched to the window, then shows it.
 * Returns 0 on success, 1 when the file is missing, unreadable or refused.
 * Without a universe the image is read and nothing is drawn. */
int _ZIZtga_draw_background(const char* file);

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
