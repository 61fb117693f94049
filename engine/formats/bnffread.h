/* formats/bnffread.h: the binary NFF reader: a stream parsed into a mesh
 * record (formats/meshrecord.h), with no engine object made.
 */
#ifndef FORMATS_BNFFREAD_H
#define FORMATS_BNFFREAD_H

#include <cstdio>

#include "formats/meshrecord.h"

/* The file's layout, which the writer writes and the reader reads. */
/* Header and record tags. */
static constexpr int BNFF_TAG_VIEWPOS = 0x01;
static constexpr int BNFF_TAG_VIEWDIR = 0x02;
static constexpr int BNFF_TAG_OBJECT = 0x03;
/* Polygon option codes. */
enum {
    BNFF_OPT_END = 0,
    BNFF_OPT_TWOSIDED = 1,
    BNFF_OPT_TEXTURE = 2,
    BNFF_OPT_PORTAL = 3,
    BNFF_OPT_ROTATE = 4,
    BNFF_OPT_SCALE = 5,
    BNFF_OPT_SHIFT = 6,
    BNFF_OPT_MIRROR = 7,
};
/* Vertex flag bits. */
static constexpr u8 BNFF_VTX_NORMAL = 0x1;
static constexpr u8 BNFF_VTX_UV = 0x2;
static constexpr u8 BNFF_VTX_COLOUR = 0x4;

/* Longest string the reader accepts (names, texture and portal names). */
#define ZIZ_BNFF_MAXSTRING 80
/* Most corners the one-byte polygon count holds. */
#define ZIZ_BNFF_MAXCORNERS 255

/* Parses a binary NFF stream into rec: the view entries, then one block
 * per object record read whole (positions times scale). A record cut
 * short, or holding a number that is not finite, or an index outside its
 * vertex table, ends the read with a report; the blocks before it stay.
 * False (after a report) when the file has no data or no magic. An object
 * whose every polygon was passed over is kept as a block and ends the
 * read (the adopt step refuses it). */
bool _ZIZbnffread_parse(std::FILE* stream, const char* file, float scale, _ZIZmeshrecord* rec);

#endif
