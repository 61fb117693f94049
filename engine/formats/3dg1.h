/* formats/3dg1.h: "3DG1" polygon files, read into one object whose vertex
 * and polygon lists the reader builds itself.
 */
#ifndef FORMATS_3DG1_H
#define FORMATS_3DG1_H

#include <cstdio>

#include "ziz.h"

/* Reads the open stream (at the start of the file, left open) into a new
 * object, in no list and not in the scene, its frame and box fitted but
 * not finished; null when no face could be used. */
[[nodiscard]] ZIZobject* ZIZ3dg1_readobjects(std::FILE* stream, float scale, u8 principal);

#endif
