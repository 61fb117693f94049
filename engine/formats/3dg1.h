/* formats/3dg1.h: "3DG1" polygon files, parsed into a mesh record that
 * the adopt step makes one object of.
 */
#ifndef FORMATS_3DG1_H
#define FORMATS_3DG1_H

#include <cstdio>

#include "ziz.h"

struct _ZIZmeshrecord;

/* Reads the open stream (at the start of the file, left open) into a new
 * object, in no list and not in the scene, its frame and box fitted but
 * not finished; null when no face could be used. */
[[nodiscard]] ZIZobject* ZIZ3dg1_readobjects(std::FILE* stream, float scale, u8 principal);

/* Parses the open stream (at the start of the file) into one block of the
 * record: its vertices, and a polygon for each face that can be used. A
 * null stream gives an empty block. */
void _ZIZ3dg1_parse(std::FILE* stream, float scale, _ZIZmeshrecord* rec);

#endif
