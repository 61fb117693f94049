/* app/ui/gif.h: the application's GIF reader: the first image of a GIF87a
 * or GIF89a file with a global colour table, LZW-decoded into a toolkit
 * image.
 *
 * What the reader promises for a bad file: no crash, no read past the
 * file's bytes, no image made before its size is checked (at most 4096
 * pixels wide and 4096 x 4096 pixels in all) against the toolkit and
 * against what the remaining bytes could hold; each problem is one modal
 * warning. Rows decoded before a problem stay in the image.
 */
#ifndef APP_UI_GIF_H
#define APP_UI_GIF_H

#include "xvt/xvttypes.h"

/* Widest image row the reader decodes, in pixels. */
#define GIF_LINE_MAX 4096

/* Reads the first image of the GIF file at path into a new true-colour
 * image (freed with xvt_image_destroy): rows are in display order (an
 * interlaced image is put in order), colours from the global colour table
 * (a local table is passed over). Null, after a warning, when no image was
 * made: the file does not open, is not a GIF file, has no global colour
 * table, ends before an image, or announces an image of a size not read.
 * An image whose data is cut off or corrupt is answered with the rows
 * decoded so far, after a warning. */
xvt_image gif_read(const char* path);

#endif
