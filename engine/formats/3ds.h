/* formats/3ds.h: 3D Studio files (chunk ids 0x4D4D or 0x3D3D at the top),
 * read whole into a data record and then converted mesh by mesh into
 * finished objects.
 */
#ifndef FORMATS_3DS_H
#define FORMATS_3DS_H

#include <cstdio>

#include "ziz.h"

/* Reads the open stream (left open): a list of finished objects (nodes
 * {object, next}), one per mesh in the reverse of the file order, or one
 * merged object when merge is set; null after a warning when the file
 * cannot be parsed or no mesh could be converted. The reserved byte has no
 * effect. */
[[nodiscard]] ZIZlistnode* ZIZ3ds_readobjects(std::FILE* stream, const char* file, float scale, u8 merge,
                                              u8 principal, u8 reserved);

#endif
