/* formats/obj.h: Wavefront OBJ files with their material (MTL) and map
 * libraries, parsed into a mesh record that the adopt step makes one
 * object of.
 */
#ifndef FORMATS_OBJ_H
#define FORMATS_OBJ_H

#include <cstdio>

#include "ziz.h"

struct _ZIZtoken_reader;

/* Reads the open stream (left open) into one finished object, not in the
 * scene; null when the file has no "v" line or cannot be parsed (no object
 * is then made). */
[[nodiscard]] ZIZobject* ZIZobj_readobjects(std::FILE* stream, const char* file, float scale, u8 principal,
                                            u8 reserved);

/* A face corner "v", "v/t", "v/t/n" or "v//n": 1 with the indices written
 * (0 for an absent one), 0 when the token is no reference. */
u8 _ZIZobj_parsevertexref(const char* token, int* v, int* t, int* n);

/* Takes the rest of the logical line. */
void _ZIZobj_skipline(_ZIZtoken_reader* reader);

/* Reads a material or map library into the reader's lists; a missing file
 * is reported and reading goes on without it. */
void _ZIZobj_readmtlfile(const char* file);
void _ZIZobj_readmapfile(const char* file);

/* The material (its name lower-cased) or map of exactly that name from the
 * libraries read by the last OBJ read: 1 with its texture name (empty for
 * none) and colour (-1 when the material has no "Kd") written, else 0. */
u8 _ZIZobj_findmaterial(const char* name, s32* colour, const char** texture);
u8 _ZIZobj_findmap(const char* name, const char** texture);

/* Reads a "Kd" value: 1 when three numbers were read; "spectral", "xyz" or
 * nothing give (0, 0, 0) and 0. */
u8 _ZIZobj_readspectral(_ZIZtoken_reader* reader, float rgb[3]);

#endif
