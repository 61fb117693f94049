/* formats/bnff.h: binary NFF, the compact form of NFF text: magic "bnff", a
 * version byte, tagged view entries, then object records of vertices and
 * polygons (little-endian numbers, IEEE single floats, strings of at most
 * 80 bytes behind a length byte).
 */
#ifndef FORMATS_BNFF_H
#define FORMATS_BNFF_H

#include <cstdio>

#include "ziz.h"

/* Longest string the reader accepts (names, texture and portal names). */
#define ZIZ_BNFF_MAXSTRING 80
/* Most corners the one-byte polygon count holds. */
#define ZIZ_BNFF_MAXCORNERS 255

/* Reads every object of an open binary NFF stream into a list of finished
 * objects, newest first (the reverse of the file's order), not yet in the
 * scene; with the merge flag several objects come back merged into one. The
 * view record receives the file's view. Null (with a warning) when nothing
 * could be read. */
[[nodiscard]] ZIZlistnode* ZIZbnff_readobjects(std::FILE* stream, const char* file, ZIZpose* view, float scale,
                                               u8 merge, u8 principal, u8 reserved);
/* Writes the magic, version byte 0x10, the view when given, and the
 * object. 0 for null arguments, a failed write, or an object that the
 * format cannot hold (a polygon of more than 255 corners, a texture or
 * portal name of more than 80 bytes), with a warning. Names of more than
 * 80 bytes are cut, with a warning. */
[[nodiscard]] u8 ZIZbnff_writeobject(std::FILE* stream, ZIZobject* object, const ZIZpose* view);
/* Writes the magic, version byte and every object of the list. */
[[nodiscard]] u8 ZIZbnff_writeobjects(std::FILE* stream, ZIZlistnode* objects);
/* Writes the universe's static scenery with the current view. */
[[nodiscard]] u8 ZIZbnff_writeuniverse(std::FILE* stream);

#endif
