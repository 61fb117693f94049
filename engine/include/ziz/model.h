/* ziz/model.h: loading and saving model and universe files.
 *
 * Files are found along a search path (ZIZMODELS for models: directories
 * separated by ';'), their type told by their first bytes. Byte results are
 * 1 for success and 0 for failure. A view record receives the view a file
 * stores (identity pose when it stores none).
 */
#ifndef ZIZ_MODEL_H
#define ZIZ_MODEL_H

#include <cstdio>

#include "ziz/records.h"
#include "ziz/types.h"

/* File-type and save-format codes. */
#define ZIZ_FILE_NONE 0      /* the file could not be opened */
#define ZIZ_FILE_DXF 1
#define ZIZ_FILE_NFF 2       /* NFF text */
#define ZIZ_FILE_OBJ 4       /* Wavefront OBJ: anything not recognised otherwise */
#define ZIZ_FILE_3DG1 5
#define ZIZ_FILE_OLDBIN1 6   /* old binary format, refused */
#define ZIZ_FILE_OLDBIN2 7   /* old binary format, refused */
#define ZIZ_FILE_UNKNOWN 8   /* no reader */
#define ZIZ_FILE_3DS 9
#define ZIZ_FILE_BNFF 11     /* binary NFF */
#define ZIZ_FILE_SLP 12

/* The file-type code from the file's first eight bytes; 0 when it cannot be
 * opened. */
s16 ZIZfile_type(const char* path);
/* The name as given when it opens, else the first directory of the list in
 * the environment variable that holds it; null when none. The result lives
 * in one engine buffer that the next search overwrites. */
const char* ZIZpath_find(const char* name, const char* envvar);
/* ZIZpath_find along ZIZMODELS, trying the name with ".nff" when it has no
 * extension; null when not found. */
const char* ZIZmodel_find(const char* name);

/* Where the last model, object-group or universe load failed in the user's
 * files: the name of the file (the model or a file it names) and the line
 * of the first error a text reader reported, or null when no reader named
 * a line. For the message that tells a user what to mend. */
const char* ZIZmodel_errorplace(s32* line);
/* Why the last model load failed: at the place ZIZmodel_errorplace names,
 * the text the reader gave with that error ("Number of vertices
 * invalid.\n", "Vertex index out of range.\n"); with no place, the first
 * warning the load wrote ("File x. 'y' is not the magic string ...").
 * Null when there is neither. Lives until the next load. */
const char* ZIZmodel_errorreason();

/* Loads a model file (with the wait cursor) into one object, scaled, already
 * in the scene; null when not found or not readable or for a scale below
 * 0.004 (with a warning). The reserved byte has no effect. */
[[nodiscard]] ZIZobject* ZIZobject_new(const char* file, ZIZpose* view, float scale, u8 principal, u8 reserved);
/* The same load without the wait cursor. */
[[nodiscard]] ZIZobject* ZIZobject_loadfile(const char* file, ZIZpose* view, float scale, u8 principal,
                                            u8 reserved);
/* Completes a loaded object (portals created since the mark are its own);
 * the reserved byte has no effect. */
void ZIZobject_afterload(ZIZobject* object, u8 reserved, ZIZportal* mark);
/* Writes the object, its present transform baked in, in format 1 DXF,
 * 2 NFF text or 11 binary NFF; view may be null. 0 for other formats,
 * deleted objects or write failures. */
[[nodiscard]] u8 ZIZobject_save(ZIZobject* object, const char* file, const ZIZpose* view, s16 format);
/* Loads every object of a model file into a new list of nodes {object,
 * next}, null on failure; the caller frees the nodes. */
[[nodiscard]] ZIZlistnode* ZIZobject_newmulti(const char* file, float scale, u8 principal, u8 reserved);
/* The same load without the wait cursor. */
[[nodiscard]] ZIZlistnode* ZIZobject_loadmulti(const char* file, float scale, u8 principal, u8 reserved);
/* Writes the objects of a list into one file in a format code. */
[[nodiscard]] u8 ZIZobject_savemulti(ZIZlistnode* objects, const char* file, s16 format);

/* Loads a universe file (with the wait cursor) in place of the scene. The
 * file is read into new records first: a file that is not found, of a type
 * without a reader, or that its reader rejects leaves the scene as it was
 * (0). On success the old scene is cleared, the file becomes the static
 * scenery, the universe is named after it and its enter hooks run. */
[[nodiscard]] u8 ZIZuniverse_load(const char* file, ZIZpose* view, float scale);
/* The same load without the cursor. */
[[nodiscard]] u8 ZIZuniverse_loadfile(const char* file, ZIZpose* view, float scale);
/* 1 when the file is found along ZIZMODELS and is of a type that a
 * universe load reads: the check made before a portal gives up the scene. */
[[nodiscard]] u8 ZIZuniverse_canload(const char* file);
/* Reads an open model stream of a type into the universe's static scene. */
[[nodiscard]] u8 ZIZuniverse_readmodel(s16 type, std::FILE* stream, const char* file, ZIZpose* view, float scale);
/* Reads an open one-object stream of a type into the static scene. */
[[nodiscard]] u8 ZIZuniverse_readobjfile(s16 type, std::FILE* stream, const char* file, float scale);
/* Makes the object's polygons static scenery. */
void ZIZuniverse_adoptpolys(ZIZobject* object);
/* Writes the static scene in a format code. */
[[nodiscard]] u8 ZIZuniverse_save(const char* file, s16 format);

/* ---- NFF text (formats/nff.cpp) ---------------------------------------- */

/* Reads every object of an open NFF text stream into a list of finished
 * objects (nodes {object, next}, in file order), not yet in the scene; the
 * view record receives the file's view (identity when it has none). With
 * the merge flag and no "distinct" word the objects come back merged into
 * one. Null (with a warning) when nothing could be read. */
[[nodiscard]] ZIZlistnode* ZIZnff_readobjects(std::FILE* stream, const char* file, ZIZpose* view, float scale,
                                              u8 merge, u8 principal, u8 reserved);
/* Writes the header ("nff", version 2.10, the view when given) and the
 * object. 0 for null arguments or a failed write. */
[[nodiscard]] u8 ZIZnff_writeobject(std::FILE* stream, ZIZobject* object, const ZIZpose* view);
/* Writes the header and every object of the list in list order. */
[[nodiscard]] u8 ZIZnff_writeobjects(std::FILE* stream, ZIZlistnode* objects);
/* Writes the universe's static scenery with the current view; 0 when there
 * is none or a write fails. */
[[nodiscard]] u8 ZIZnff_writeuniverse(std::FILE* stream);

/* ---- Binary NFF (formats/bnff.cpp) -------------------------------------- */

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
