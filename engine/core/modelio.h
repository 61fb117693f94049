/* core/modelio.h: the model files as the simulation core sees them.
 *
 * Object groups, object sequences and 3D fonts load and save model files,
 * which the model-file layer above the core reads and writes. The core names
 * nothing of that layer: the layer above it (run/display.cpp) installs this
 * table of its entry points before the universe is made, and the core calls
 * only through it. Until then the core's own table stands in, which finds,
 * loads and saves nothing.
 */
#ifndef CORE_MODELIO_H
#define CORE_MODELIO_H

#include <cstdio>

#include "ziz/records.h"

struct _ZIZmodelio {
    /* The path of a model file along the model search path; null when not
     * found (ZIZmodel_find). */
    const char* (*find)(const char* name);
    /* Loads a model file into one object in the scene (ZIZobject_new). */
    ZIZobject* (*load)(const char* file, ZIZpose* view, float scale, u8 principal, u8 reserved);
    /* Loads every object of a model file into the scene (ZIZobject_newmulti). */
    ZIZlistnode* (*loadmulti)(const char* file, float scale, u8 principal, u8 reserved);
    /* Writes the objects of a list into one file (ZIZobject_savemulti). */
    u8 (*savemulti)(ZIZlistnode* objects, const char* file, s16 format);
    /* Reads the objects of an NFF text stream (ZIZnff_readobjects). */
    ZIZlistnode* (*readnff)(std::FILE* stream, const char* file, ZIZpose* view, float scale, u8 merge,
                            u8 principal, u8 reserved);
};

/* The table installed last, or the core's empty one. Never null. */
const _ZIZmodelio* _ZIZmodelio_get();

/* Installs the model-file layer's table (null: the empty one again). */
void _ZIZmodelio_install(const _ZIZmodelio* table);

#endif
