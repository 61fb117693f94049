/* formats/modelfile.h: the table through which the load and save dispatch
 * (ziz/model.h) reaches each model format's reader and writers.
 *
 * One row per file-type code. A format whose reader or writer is not built
 * has null slots there: loading such a file is refused as an unknown type,
 * saving in it gives 0. A new format fills its own row in modelfile.cpp and
 * nothing else of the dispatch changes.
 */
#ifndef FORMATS_MODELFILE_H
#define FORMATS_MODELFILE_H

#include <cstddef>
#include <cstdio>

#include "ziz.h"

/* A reader of several objects: a list of objects (nodes {object, next}),
 * null when nothing could be read. merge 1 asks for one object. */
typedef ZIZlistnode* (*_ZIZreadlistfn)(std::FILE* stream, const char* file, ZIZpose* view, float scale, u8 merge,
                                       u8 principal);
/* A reader of one object; null when nothing could be read. */
typedef ZIZobject* (*_ZIZreadonefn)(std::FILE* stream, const char* file, float scale, u8 principal);

struct _ZIZmodelformat {
    s16 type;                                        /* file-type code (ZIZ_FILE_*) */
    _ZIZreadlistfn readlist;                         /* several objects, or null */
    _ZIZreadonefn readone;                           /* one object, or null */
    u8 (*writeobject)(std::FILE*, ZIZobject*, const ZIZpose*); /* null: cannot be saved */
    u8 (*writeobjects)(std::FILE*, ZIZlistnode*);    /* null: no multi-object save */
    u8 (*writeuniverse)(std::FILE*);                 /* null: no universe save */
    u8 afterload;   /* 1: the reader leaves its objects unfinished (post-load set-up by the dispatch) */
    u8 filename;    /* 1: objects are named after the file by the dispatch */
    u8 multi;       /* 1: several objects can be loaded from one file */
    u8 scenerytex;  /* 1: a universe load loads the scenery's textures afterwards */
};

/* The row of a file-type code, or null for codes without one. */
const _ZIZmodelformat* _ZIZmodelformat_get(s16 type);

/* Opens a file named by a user or inside a model file: a '\' is taken as
 * '/', and a name not found as written is looked up ignoring case,
 * component by component. Directories do not open. Null when not found. */
std::FILE* _ZIZmodel_open(const char* name, const char* mode);

/* The end of a reader of several objects: with merge set and more than one
 * object, all are merged into the first; then every object is finished
 * (post-load set-up), and one the finish refuses, already freed, leaves the
 * list. The list that is left, null when none is. */
ZIZlistnode* _ZIZmodel_finishlist(ZIZlistnode* list, bool merge, u8 principal);

struct _ZIZmeshrecord;

/* The adopt step: makes the engine objects of a mesh record that a reader
 * filled (formats/meshrecord.h), one fresh object per block in block order,
 * neither finished nor in the scene. Each polygon is made and closed; one
 * the engine refuses is passed over (with the record's word on it); then
 * its portal and texture are given. The polygons passed over by the reader
 * and here are told in one count; a block left with no polygon is told of
 * and freed, and ends the adoption (the blocks after it are not made, as a
 * reader stops at such an object). newestfirst: the list is in reverse
 * block order. Null when no object was made. */
ZIZlistnode* _ZIZmodel_adopt(const _ZIZmeshrecord* rec, bool newestfirst);

/* The adopt step of a linked record (rec->linked, formats/meshrecord.h):
 * one finished object per block with polygons, in block order, outside the
 * scene, each framed (principal: along its principal axes); the portals go
 * on the universe's list and on their objects' lists. Null when no object
 * was made. */
ZIZlistnode* _ZIZmodel_adoptlinked(const _ZIZmeshrecord* rec, u8 principal);

/* Makes block index of the record an object through the object builder
 * and closes it (finished, not in the scene); null when there is no such
 * block, the builder is busy, or the close refuses the object. */
ZIZobject* _ZIZmodel_adoptbuilt(const _ZIZmeshrecord* rec, std::size_t index, u8 principal, u8 reserved);

/* Makes the object that ZIZuniverse_adoptpolys is adopting a new
 * static-scenery record: a fresh object takes over its vertices and
 * polygons, the record's bounds are computed and the polygons tidied; the
 * universe's static polygon list follows the tidied list. */
void _ZIZuniverse_addscenery(ZIZobject* object);

#endif
