/* core/texseam.h: every texture service the engine needs before polygon
 * textures and the texture image cache are built. The polygon code, the
 * model-file builder and readers, the reducers and the renderer (display
 * lists, the overlay, background pictures) all reach textures through
 * these, so the textures area replaces this one module whole.
 *
 * SEAM: textures. Until the cache is built, no image is ever found by name:
 * a texture given by name stays unresolved, and only a record that already
 * holds an image (made by the caller's own reader) can be copied or applied.
 *
 * Ownership: a ZIZpolytex owns its name and its u/v arrays; a resolved
 * record holds one reference of its image (image->refcount). The image
 * itself belongs to the cache and is never freed here.
 */
#ifndef CORE_TEXSEAM_H
#define CORE_TEXSEAM_H

#include <cstdio>

#include "ziz/records.h"

/* The cached image of that file name (no reference taken), or null when it
 * cannot be had. Always null until the cache exists. */
ZIZbitmap* _ZIZtexseam_get(const char* file);

/* Opens an image file for binary reading along the image search path: until
 * the search exists, the name as given, with ".tga" appended when it holds
 * no '.'. Null when not found or the name is null. */
std::FILE* _ZIZtexseam_openfile(const char* file);

/* Drops one reference of an image the cache would own (deleted at 0 by the
 * cache). Until the cache exists it does nothing. Null: nothing. */
void _ZIZtexseam_release(ZIZbitmap* image);

/* A new unresolved record carrying only the name (copied; null counts as
 * empty): scale 1, nothing else. For readers that find texture names in a
 * model file. */
ZIZpolytex* _ZIZtexseam_new(const char* name);
/* Frees a polygon texture record: its image reference dropped (the image is
 * not freed), its name and coordinates freed. Null: nothing. */
void _ZIZtexseam_delete(ZIZpolytex* texture);

/* A full copy of a record: every field, the name (an empty name for a null
 * one) and the coordinate arrays copied (none, count 0, unless both arrays
 * are there), one more reference of the image when it holds one. Null
 * gives null. */
ZIZpolytex* _ZIZtexseam_copy(const ZIZpolytex* texture);

/* Gives the polygon a new resolved record on image (one more reference),
 * with one (u, v) pair per vertex reference of the polygon and the two
 * flags; the polygon's old record is deleted. u and v hold
 * poly->vertexcount entries, or are null for all zero. A null image (none could be had by name) or a
 * null polygon changes nothing and returns false. */
bool _ZIZtexseam_apply(ZIZpoly* poly, ZIZbitmap* image, const float* u, const float* v, u8 shaded,
                       u8 transparent);

/* Overwrites the coordinates of the polygon's record from u and v (the
 * smaller of the record's count and the polygon's vertex count); an array
 * the record lacks is left out. False without a record. */
bool _ZIZtexseam_setuv(ZIZpoly* poly, const float* u, const float* v);

/* Resolves the texture names a model file gave the object's polygons. Until
 * the cache exists they stay unresolved: nothing. */
void _ZIZtexseam_loadobject(ZIZobject* object);

/* The same for every static-scenery object (ZIZpolytex_loadall): nothing. */
void _ZIZtexseam_loadall();

/* ---- Textures by name, as the model files give them ----------------------- */

/* Gives the polygon a texture by projection from the image file (stands in
 * for ZIZpoly_settexture): an unresolved record named "S_file.tga" (the
 * letter of the two flags, '_', the file name), scale 1. False for a null
 * polygon or name. */
bool _ZIZtexseam_setbyname(ZIZpoly* poly, const char* file, u8 shaded, u8 transparent);

/* As _ZIZtexseam_setbyname, with one (u, v) per corner kept in the record
 * (stands in for ZIZpolytex_apply by name). False for null arguments. */
bool _ZIZtexseam_applybyname(ZIZpoly* poly, const char* file, const float* u, const float* v, u8 shaded,
                             u8 transparent);

/* Texture adjustments as the texture operations record them (stand in for
 * ZIZpoly_mirrortexture, _rotatetexture, _scaletexture, _shifttexture): the
 * mirror flag toggles, rotation and shift add up, scale multiplies. A
 * polygon without a record: nothing. */
void _ZIZtexseam_mirror(ZIZpoly* poly);
void _ZIZtexseam_rotate(ZIZpoly* poly, float angle);
void _ZIZtexseam_scale(ZIZpoly* poly, float factor);
void _ZIZtexseam_shift(ZIZpoly* poly, const float d[2]);

/* The image file name of a record: its image's name once resolved, else
 * its unresolved name after the letter and '_'. Never null. */
const char* _ZIZtexseam_imagename(const ZIZpolytex* texture);

#endif
