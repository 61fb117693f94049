/* formats/slp.h: SLP files, text solids of facets with per-vertex normals,
 * read into one object per solid through the object builder.
 */
#ifndef FORMATS_SLP_H
#define FORMATS_SLP_H

#include <cstdio>

#include "ziz.h"

struct _ZIZtoken_reader;

/* Reads every solid of the open stream (left open): a list of finished
 * objects (nodes {object, next}) in file order, not in the scene; null
 * when none was read. Each solid becomes an object of its own whatever the
 * merge flag; the reserved byte has no effect. */
[[nodiscard]] ZIZlistnode* _ZIZslp_read_objects(std::FILE* stream, const char* file, float scale, u8 merge,
                                                u8 principal, u8 reserved);

/* One solid, its "solid" keyword already read: the finished object, or
 * null (after a warning) when it fails or no name follows. */
[[nodiscard]] ZIZobject* slp_scan_object(_ZIZtoken_reader* reader, float scale, u8 principal, u8 reserved);

/* One facet of the object being built, its keyword already read: 1 when
 * read, 0 for a bad facet (more than 10 vertices or normals). */
u8 _ZIZslp_scanfacet(_ZIZtoken_reader* reader, ZIZobject* object, float scale, const u8 rgb[3]);

#endif
