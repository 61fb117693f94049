/* formats/slp.h: SLP files, text solids of facets with per-vertex normals,
 * parsed into a mesh record that the adopt step builds one object per
 * solid from.
 */
#ifndef FORMATS_SLP_H
#define FORMATS_SLP_H

#include <cstdio>

#include "ziz.h"

/* Reads every solid of the open stream (left open): a list of finished
 * objects (nodes {object, next}) in file order, not in the scene; null
 * when none was read. Each solid becomes an object of its own whatever the
 * merge flag; the reserved byte has no effect. */
[[nodiscard]] ZIZlistnode* _ZIZslp_read_objects(std::FILE* stream, const char* file, float scale, u8 merge,
                                                u8 principal, u8 reserved);

#endif
