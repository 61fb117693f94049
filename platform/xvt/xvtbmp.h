/* xvt/xvtbmp.h: decoding BMP files. Internal to platform/xvt: the image
 * module (xvtimage.h) reads BMP files through it; it needs no Qt.
 *
 * Provides:
 *   xvtbmp_image                    a decoded picture, rows top first
 *   xvtbmp_decode                   decodes the bytes of a whole file
 *
 * What is read: the file header "BM" with the offset of the pixel data; an
 * information header of 12 (OS/2), 40, 52, 56, 64, 108 or 124 bytes; one
 * plane; 1, 4 or 8 bits a pixel through a colour table, 16 bits (5-5-5), 24
 * or 32 bits, uncompressed, or 16 and 32 bits with bit-field masks; rows
 * stored bottom first (height > 0) or top first (height < 0), each padded to
 * a multiple of 4 bytes. The size field of the file header is not trusted
 * (writers often get it wrong); the pixel data must be present in full.
 *
 * What it promises for bad input: any file outside the above (run-length
 * compression included), any count or offset that points past the bytes
 * given, and any picture wider or higher than XVTBMP_SIDE_MAX or larger
 * than XVTBMP_PIXELS_MAX pixels is refused with a reason and nothing read
 * past the end; memory is only allocated for pixels the file holds. A
 * pixel whose colour index lies beyond the colour table is black.
 */
#ifndef XVT_XVTBMP_H
#define XVT_XVTBMP_H

#include <cstddef>
#include <cstdint>
#include <vector>

/* Widest and highest picture: rectangles of the layer are 16-bit. */
#define XVTBMP_SIDE_MAX 32767
/* Most pixels of one picture (64 MiB of pixels), far beyond any texture or
 * bitmap of the program. */
#define XVTBMP_PIXELS_MAX (4096 * 4096)

struct xvtbmp_image {
    int width;                     /* pixels, 1..XVTBMP_SIDE_MAX */
    int height;                    /* pixels, 1..XVTBMP_SIDE_MAX */
    std::vector<std::uint32_t> px; /* width * height colours 0xRRGGBB, top row first */
};

/* Decodes len bytes of a BMP file into out. False, with out emptied and a
 * reason in *why (a static text; why may be null), for anything the reader
 * refuses. */
[[nodiscard]] bool xvtbmp_decode(const unsigned char* data, std::size_t len, xvtbmp_image* out,
                                 const char** why);

#endif
