/* core/pathfile.h: the engine-internal side of path files (ZIZpath_save and
 * ZIZpath_load are in ziz/path.h): the reader of an open stream and one node's two
 * lines, written and read.
 */
#ifndef CORE_PATHFILE_H
#define CORE_PATHFILE_H

#include <cstdio>

#include "ziz/records.h"

/* Writes the node's two lines of a path file ("Posi  x y z" and
 * "Orie  x y z w", "%f" numbers, each line ending with a line feed) to an
 * open stream; 1, or 0 when the stream reports a write error. */
u8 _ZIZpathnode_write(ZIZpathnode* node, std::FILE* stream);

/* Results of _ZIZpathnode_read; success is the first. */
enum _ZIZpathread {
    ZIZ_PATHREAD_OK,        /* both lines read into the node */
    ZIZ_PATHREAD_BADLINE,   /* a keyword, a number or a line end is missing */
    ZIZ_PATHREAD_NONFINITE, /* a number is infinite or not a number */
    ZIZ_PATHREAD_BADQUAT,   /* all four quaternion components below 0.004 */
};

/* Reads the node's two lines of a path file from an open stream into the
 * node. The lines must be whole: every number present and finite, each line
 * ended by a line feed (or carriage return and line feed), so that a file cut
 * short anywhere is told from a whole one. On any result but OK the node's
 * pose is unchanged. Reports nothing: the caller knows the file's name. */
_ZIZpathread _ZIZpathnode_read(ZIZpathnode* node, std::FILE* stream);

/* Reads a path file from an open stream: the header line, the node count and
 * that many nodes, appended to the path. 1 when all of it is whole; 0 with
 * one warning naming the file otherwise, the nodes read so far left on the
 * path for the caller to delete. Bytes after the last node are not read. */
u8 _ZIZpathfile_read(std::FILE* stream, const char* file, ZIZpath* path);

#endif
