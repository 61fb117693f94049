/* xvt/xvtimage.h: images in memory: made, read from BMP files, read and
 * written pixel by pixel, drawn into windows (xvt_draw_image, xvtdraw.h).
 *
 * Provides:
 *   XVT_IMAGE_CL8, XVT_IMAGE_RGB    image formats
 *   xvt_image_create, xvt_image_destroy
 *   xvt_image_get_dimensions, xvt_image_get_format
 *   xvt_image_get_pixel, xvt_image_set_pixel, xvt_image_set_row,
 *   xvt_image_get_scanline
 *   xvt_image_read_bmp, xvt_image_read_bmp_stream   from a path or an open stream
 *   xvtimage_qimage, xvtimage_last_error, xvtimage_count,
 *   xvtimage_reset                                          (internal)
 *
 * Meanings kept for the callers: images of this layer are true colour
 * (format XVT_IMAGE_RGB); pixels are 0xRRGGBB colours, x to the right and y
 * down from the top-left pixel (0, 0). A scan line holds 4 bytes a pixel:
 * blue, green, red, then an unused byte. Handles are never reused: a
 * destroyed image makes every call fail (null, false, 0, XVT_IMAGE_NONE).
 */
#ifndef XVT_XVTIMAGE_H
#define XVT_XVTIMAGE_H

#include "xvt/xvttypes.h"

#include <cstdio>

/* Image formats. */
enum {
    XVT_IMAGE_NONE = 0, /* answered for a bad handle */
    XVT_IMAGE_CL8 = 1,  /* colour table of up to 256 entries; this layer makes none */
    XVT_IMAGE_RGB = 2,  /* true colour, no colour table */
};

/* Widest and highest image; rectangles of the layer are 16-bit. */
#define XVT_IMAGE_SIDE_MAX 32767
/* Most pixels of one image (64 MiB of pixels). */
#define XVT_IMAGE_PIXELS_MAX (4096 * 4096)

/* Makes an image of width x height pixels, all black. Null for a format
 * other than XVT_IMAGE_RGB, a side below 1 or above XVT_IMAGE_SIDE_MAX,
 * more than XVT_IMAGE_PIXELS_MAX pixels, or when memory runs out. Freed with
 * xvt_image_destroy. */
xvt_image xvt_image_create(int format, int width, int height);

/* Frees an image; null and stale handles are accepted. */
void xvt_image_destroy(xvt_image image);

/* The width and height in pixels (either pointer may be null); false for a
 * bad handle. */
bool xvt_image_get_dimensions(xvt_image image, int* width, int* height);

/* The format, XVT_IMAGE_NONE for a bad handle. */
int xvt_image_get_format(xvt_image image);

/* The colour of pixel (x, y); 0 for a bad handle or a pixel outside. */
xvt_color xvt_image_get_pixel(xvt_image image, int x, int y);

/* Sets pixel (x, y) to color; false for a bad handle or a pixel outside. */
bool xvt_image_set_pixel(xvt_image image, int x, int y, xvt_color color);

/* Sets the first count pixels of row y to colours[0 .. count - 1], as
 * xvt_image_set_pixel would one by one (the decoders fill a row at a time);
 * false, changing nothing, for a bad handle or row, a count below 0 or
 * above the width, or null colours with a count above 0. */
bool xvt_image_set_row(xvt_image image, int y, const xvt_color* colours, int count);

/* Row y of the image, width * 4 bytes (blue, green, red, unused for each
 * pixel), valid until the image is changed or destroyed; null for a bad
 * handle or row. */
const unsigned char* xvt_image_get_scanline(xvt_image image, int y);

/* Reads a BMP file into a new image (see xvtbmp.h for the files read).
 * Null, reporting nothing, when the file cannot be opened or is refused;
 * xvtimage_last_error tells why. */
xvt_image xvt_image_read_bmp(const char* path);

/* The same for a file the caller opened for reading in binary mode: reads
 * from the stream's position to its end and leaves the stream open (the
 * caller closes it). Null for a null stream, as above. */
xvt_image xvt_image_read_bmp_stream(std::FILE* stream);

/* ---- internal to platform/xvt ---- */

class QImage;

/* The pixels of an image, or null for a bad handle. */
const QImage* xvtimage_qimage(xvt_image image);

/* Why the last xvt_image_read_bmp failed, "" after a success. */
const char* xvtimage_last_error();

/* Number of live images (tests). */
int xvtimage_count();

/* Frees every image (tests). */
void xvtimage_reset();

#endif
