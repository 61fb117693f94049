/* formats/nffread.h: the NFF text reader: a stream parsed into a mesh
 * record (formats/meshrecord.h), with no engine object made, and the check
 * of a count against the bytes a file has left that the binary reader
 * shares.
 */
#ifndef FORMATS_NFFREAD_H
#define FORMATS_NFFREAD_H

#include <cstdio>

#include "formats/meshrecord.h"

/* Parses an NFF text stream into rec: the view and "distinct" of the
 * header, then one block per object read whole (positions times scale).
 * The first object that fails ends the read with its report; the blocks
 * before it stay. False (after a report) when the file has no data, no
 * magic word or a bad header: nothing is read then. An object whose every
 * polygon was passed over is kept as a block of no polygons and ends the
 * read (the adopt step refuses it). */
bool _ZIZnffread_parse(std::FILE* stream, const char* file, float scale, _ZIZmeshrecord* rec);

/* Bytes left in the stream from its position (a large value when that
 * cannot be told). */
long _ZIZfile_remaining(std::FILE* stream);

#endif
