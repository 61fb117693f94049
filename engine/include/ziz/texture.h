/* ziz/texture.h: polygon textures and the texture image cache.
 *
 * A texture name is a letter, an underscore and a Targa file name: V plain,
 * S shaded, T transparent, U shaded and transparent. Images are shared
 * between polygons through a reference count. The editing operations refuse
 * a polygon whose owner has a draw function and, except ZIZpoly_settexture,
 * a null or untextured polygon; they call the owner's change hook before
 * changing anything.
 */
#ifndef ZIZ_TEXTURE_H
#define ZIZ_TEXTURE_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Polygon textures.                                                  */
/* ------------------------------------------------------------------ */

/* Loads (or reuses) a Targa image and maps it onto the polygon in its own
 * plane; true for a null polygon (nothing done); false for a draw function
 * or an image that cannot be had (reported once). */
bool ZIZpoly_settexture(ZIZpoly* polygon, const char* file, u8 shaded, u8 transparent);
/* Removes the polygon's texture; nothing when it has none. */
void ZIZpoly_removetexture(ZIZpoly* polygon);
/* Rotates the coordinates by an angle (radians) about (0.5, 0.5). */
void ZIZpoly_rotatetexture(ZIZpoly* polygon, float angle);
/* Scales u and v about their mean. */
void ZIZpoly_scaletexture(ZIZpoly* polygon, float factor);
/* Scales u and v separately about their means; the recorded scale stays. */
void ZIZpoly_stretchtexture(ZIZpoly* polygon, float ufactor, float vfactor);
/* Shifts u and v by d pixels of the image (du, dv). */
void ZIZpoly_shifttexture(ZIZpoly* polygon, const float d[2]);
/* u becomes 1 - u; toggles the mirror flag. */
void ZIZpoly_mirrortexture(ZIZpoly* polygon);
/* Fills info from the polygon's texture; false when polygon, texture, image
 * or info is missing (info unchanged). */
bool ZIZpoly_gettextureinfo(ZIZpoly* polygon, ZIZtextureinfo* info);
/* Copies one u and one v per corner into the texture; false without one or
 * for a draw function. */
bool ZIZpoly_setuv(ZIZpoly* polygon, const float* u, const float* v);
/* Copies one u and one v per corner out (arrays of the vertex count); false
 * without a texture. */
bool ZIZpoly_getuv(ZIZpoly* polygon, float* u, float* v);
/* Changes the shaded and transparent flags (re-fetching the image); false
 * when unchanged or the image cannot be had. */
bool ZIZpoly_settextureflags(ZIZpoly* polygon, u8 shaded, u8 transparent);
/* Copies the two flags out; false without a texture or with a null pointer. */
bool ZIZpoly_gettextureflags(ZIZpoly* polygon, u8* shaded, u8* transparent);

/* ------------------------------------------------------------------ */
/* Texture records.                                                   */
/* ------------------------------------------------------------------ */

/* Releases the image, frees name, arrays and record; null ignored. */
void ZIZpolytex_delete(ZIZpolytex* texture);
/* A copy for a copied polygon: by name when unresolved, else sharing the
 * image with copied coordinates. */
[[nodiscard]] ZIZpolytex* ZIZpolytex_copy(ZIZpolytex* texture);
/* Gives the polygon a resolved texture of the image with the given u and v
 * (one per corner); false for null, a draw function or a missing image. */
bool ZIZpolytex_apply(ZIZpoly* polygon, const char* file, const float* u, const float* v, u8 shaded,
                      u8 transparent);
/* As ZIZpolytex_apply with the two flags in the other order. */
bool ZIZpolytex_applyrev(ZIZpoly* polygon, const char* file, const float* u, const float* v, u8 transparent,
                         u8 shaded);
/* Resolves the unresolved texture records of the object's polygons. */
void ZIZpolytex_loadobject(ZIZobject* object);
/* Resolves the texture records of every static-scenery object. */
void ZIZpolytex_loadall(void);
/* Reports an image that could not be loaded (each name once while it is
 * among the seven most recent failures). */
void ZIZpolytex_error(const char* file);
/* True: textured polygons follow geometry transforms. */
bool ZIZpolytex_supported(void);
/* Called after every change of a polygon's texture coordinates; does nothing. */
void ZIZpolytex_changed(ZIZpoly* polygon);

/* ------------------------------------------------------------------ */
/* The image cache.                                                   */
/* ------------------------------------------------------------------ */

/* The cached image of that name under the current filter mode, loading it
 * when absent; null when it cannot be loaded. Takes no reference: each
 * holder adds one to the reference count. */
ZIZbitmap* ZIZbitmap_get(const char* file);
/* Drops one reference; the image is deleted at 0. */
void ZIZbitmap_release(ZIZbitmap* image);
/* Deletes every cached image whatever its count. */
void ZIZbitmap_deleteall(void);
/* Replaces each size by the exponent of the smallest power of two not below
 * it; 1 when the larger exponent is 4..9 (16..512 texels), else -1. */
s32 ZIZtexture_checksize(s16* width, s16* height);

#endif
