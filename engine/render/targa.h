/* render/targa.h: the Targa image reader: texture patterns resized to
 * square powers of two for the image cache, and whole pictures at their own
 * size for window backgrounds, with the image search path both share.
 *
 * Types 1, 2, 3 (colour-mapped, true colour, grey) and 9, 10, 11 (the same
 * run-length encoded); pixels of 8, 15, 16, 24 or 32 bits; colour-mapped
 * pixels are 8- or 16-bit indices into the file's own colour map, whose
 * entries are 8, 15, 16, 24 or 32 bits. Texels are 4 bytes, red, green,
 * blue, alpha, rows from the bottom of the picture up; pure black is the
 * transparent colour (alpha 0), every other texel is opaque.
 *
 * What is promised for bad files: a header that cannot be read is a
 * failure; the width and height are held against the bytes the file really
 * has (at least one pixel's bytes per pixel, or one packet header and one
 * pixel per 128 pixels when run-length encoded) and against the size limit
 * before anything is allocated; a file that ends early is a failure; a
 * run-length packet never writes past the image. Each failure writes one
 * complaint on standard error, as every Targa complaint does (a texture too
 * large is an engine warning), and returns nothing.
 */
#ifndef RENDER_TARGA_H
#define RENDER_TARGA_H

#include <cstddef>
#include <cstdio>

#include "ziz/records.h"

/* Largest side of a texture pattern as the file gives it. */
#define ZIZ_TGA_TEXTURE_MAX 512

/* Largest side of a background picture when no renderer is there to ask:
 * the largest texture side every current OpenGL driver offers. */
#define ZIZ_TGA_PICTURE_MAX 16384

/* Most pixels a background picture may have, whatever its sides: 4096 x
 * 4096, 64 MB of texels, the largest image the application's own windows
 * take. A picture is stretched over the window, so more shows nothing more
 * on any screen. */
#define ZIZ_TGA_PICTURE_PIXELS (4096u * 4096u)

/* A decoded picture: width x height texels of 4 bytes (red, green, blue,
 * alpha), the bottom row first. Made by the picture readers, freed with
 * ZIZfree. */
struct _ZIZpicture {
    s32 width;
    s32 height;
    u8* texels;
};
static_assert(std::is_trivial_v<_ZIZpicture>);

/* Finds an image file: ".tga" is appended to a name without a '.', the
 * name is looked for as it stands, then in each ';'-separated directory of
 * ZIZIMAGES; failing that, the name as given (no extension appended) in
 * each directory of VIM; failing that, in the directory of the model file
 * being loaded (_ZIZtga_setmodeldir). A name not found as written is also
 * looked up case-blind in its directory. Returns the file opened for binary
 * reading ("rb"), to be closed by the caller, or null. */
std::FILE* _ZIZtga_find_file(const char* file);

/* While a model file is loaded, the directory it lies in (null: none), where
 * _ZIZtga_find_file looks last for a name the search did not find. */
void _ZIZtga_setmodeldir(const char* dir);

/* Reads a texture pattern: the image found by _ZIZtga_find_file, at most
 * 512 texels a side, resized up to the smallest powers of two not below its
 * sides. Returns a heap buffer (ZIZfree) of width x height texels and
 * writes the resized sizes, or null; width and height are written once the
 * header has been checked, even when the load then fails. Images whose
 * larger side rounds to less than 16 fail without a message. */
[[nodiscard]] u8* _ZIZtga_load_texture(const char* file, int* width, int* height);

/* Reads a whole picture at its own size, found as textures are, refused
 * when a side passes the renderer's largest texture (ZIZ_TGA_PICTURE_MAX
 * without a renderer) or it has more than ZIZ_TGA_PICTURE_PIXELS pixels,
 * before anything is allocated. 0 on success with the texels owned by the caller;
 * 1 on failure, with one complaint on standard error and picture zeroed. */
int _ZIZtga_read_picture(const char* file, _ZIZpicture* picture);

/* Decodes a Targa image held in memory at its own size, sides at most
 * maxside. name is used only in complaints. Same results as
 * _ZIZtga_read_picture. */
int _ZIZtga_decode_picture(const u8* data, std::size_t size, const char* name, s32 maxside,
                           _ZIZpicture* picture);

/* The number of halvings that bring n to 1, plus 1 when 2 to that power is
 * still below n: the exponent of the smallest power of two not below n.
 * 0 for 0, 1 and negative n. */
int _ZIZlog2_ceil(short n);

/* Stretches one row of count source texels (4 bytes each) by the step
 * f = count / target count (0 < f <= 1) into target, which must hold
 * targetcount texels; texels the float steps would place past it are
 * dropped. A texel that falls between two source texels blends them by its
 * position; its alpha is 0xFF only when both were opaque. */
void _ZIZtga_stretch_row(int count, const u8* source, u8* target, int targetcount, float f);

/* Blends two rows of count texels: each colour channel
 * trunc(current x wcurrent + previous x wprevious), alpha 0xFF only when
 * both texels are opaque. */
void _ZIZtga_blend_rows(int count, const u8* previous, const u8* current, u8* target,
                        float wprevious, float wcurrent);

#endif
