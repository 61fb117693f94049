/* app/seam_models.h
 * SEAM: stand-in for the engine's model-file loading and saving, until the
 * engine offers them. One behaviour: a model is read from a file in a small
 * subset of NFF text (the "nff" magic, an optional version, then objects of
 * plain vertex lines and polygon lines with a colour and "both"), built
 * through the engine's object builder and added to the scene; saving is
 * refused. The engine's ZIZobject_new and ZIZobject_save replace it whole.
 */
#ifndef APP_SEAM_MODELS_H
#define APP_SEAM_MODELS_H

#include "ziz.h"

/* Loads the first object of a model file at a scale, in the scene; null
 * when the file is missing or not read. A name without '/' is looked for in
 * the first directory of ZIZMODELS too. */
ZIZobject* model_load(const char* file, float scale, u8 docalc, u8 fastmerge);
/* Writes an object; false: not written. */
bool model_save(ZIZobject* object, const char* file, const ZIZpose* view, s16 format);

#endif
