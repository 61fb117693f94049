/* app/ui/tga.h: the application's own Targa files: a reader that turns
 * image types 1, 2, 3, 9 and 10 into a toolkit image, and a writer that
 * stores a toolkit image as an uncompressed 24-bit Targa file (the form the
 * renderer takes its textures in). The engine reads textures with its own
 * code; nothing here is shared with it.
 *
 * What the reader promises for a bad file: no crash, no read past the
 * file's bytes, no image larger than the toolkit's largest (4096 x 4096
 * pixels), nothing allocated before the header and the file's length agree;
 * a refused file gives null and one line saying why (an "info: " line,
 * shown in verbose mode, or the "Message: " line of a file that does not
 * open).
 */
#ifndef APP_UI_TGA_H
#define APP_UI_TGA_H

#include "ziz.h"

#include "xvt/xvttypes.h"

#include <cstddef>

/* One colour as the file stores it, widened: each component 0..255. */
struct tga_colour {
    u16 red, green, blue, alpha;
};

/* Unpacks a stored colour of size bytes (1 grey; 2 a little-endian 5-5-5
 * word whose bit 15 is alpha; 3 blue, green, red; 4 blue, green, red,
 * alpha) into *out. Another size is an error of ours (the reader refuses
 * such files first): the error pair "Bad pixelsize in Targa color\n", *out
 * left as it was. bytes must hold size bytes. */
void tga_unpack_colour(tga_colour* out, int size, const unsigned char* bytes);

/* Reads the Targa file at path into a new true-colour image (freed with
 * xvt_image_destroy); null when the file cannot be read. A path that does
 * not open and does not end in "tga" or "TGA" is tried again with ".TGA"
 * appended. */
xvt_image tga_read(const char* path);
/* Why the last tga_read answered null, as its info line says it ("Premature
 * EOF in image file: %s\n", "Image file %s has an unsupported size: ...",
 * "Cannot open Targa file %s\n"), written even when verbose mode is off;
 * "" after a read that succeeded. Valid until the next tga_read. */
const char* tga_read_reason();

/* Writes image to path as an uncompressed 24-bit Targa file, bottom row
 * first, through the engine's save routine (ZIZsave_open). False for a bad
 * handle or an image format it cannot write (neither colour-table nor true
 * colour), unreported; false with a warning naming the file and saying why
 * for a name that cannot be saved to (no regular file, no directory) or a
 * failed write. A failure never leaves a new file and keeps an old one
 * byte for byte. */
[[nodiscard]] bool tga_save(xvt_image image, const char* path);

/* Shows the conversion notice with path (which the designer may change
 * there; path holds path_size bytes and holds the final path afterwards),
 * then writes the image there with tga_save. */
[[nodiscard]] bool tga_write(xvt_image image, char* path, std::size_t path_size);

#endif
