/* render/polytex.h: polygon textures: the texture record a polygon owns,
 * the texture names model files carry (a letter, an underscore, a Targa
 * file name: V plain, S shaded, T transparent, U shaded and transparent),
 * the plane projection that gives a polygon its coordinates, and the edits
 * of those coordinates. The public operations are declared in
 * ziz/texture.h; these are the helpers shared inside the engine.
 *
 * Invariants: a resolved record holds exactly one reference to its image
 * and count u and v entries, one per ring vertex; an unresolved record has
 * a name, no image and no coordinates.
 */
#ifndef RENDER_POLYTEX_H
#define RENDER_POLYTEX_H

#include "ziz/records.h"
#include "ziz/texture.h"

/* How many of the most recent load failures are remembered, so that each
 * missing image is reported once while it stays among them. */
#define ZIZ_POLYTEX_REPORTED 7

/* An unresolved record of that texture name (copied, lower-cased from the
 * third character on; null is taken as ""): no image, rotation 0, scale
 * 1.0, shifts 0, no coordinates, every flag 0. Freed by ZIZpolytex_delete. */
[[nodiscard]] ZIZpolytex* _ZIZpolytex_new(const char* name);

/* Gives the polygon a new resolved record on that image (one reference
 * taken), with the polygon's vertex count of u and v entries (all 0 when
 * u or v is null) and the two flags; the old record goes after the new one
 * holds its reference. The pieces of a split polygon keep the very image
 * of the polygon this way. False for a null polygon or image, or an owner
 * with a draw function; the change hook is told first. */
bool _ZIZpolytex_applyimage(ZIZpoly* polygon, ZIZbitmap* image, const float* u, const float* v,
                            u8 shaded, u8 transparent);

/* The rotation that carries the polygon's plane (its normal first turned by
 * q, the turn from the owner's geometry orientation to its present one)
 * into the u-v plane: rows c = n x e, e, n of a matrix made a quaternion
 * and conjugated, e the ring edge that climbs most in y (for a polygon
 * facing straight up or down, its first edge). The identity for a null
 * polygon or one without a usable edge. */
void _ZIZpoly_textureframe(const ZIZpoly* polygon, const float q[4], float out[4]);

/* The image file name of a record: its image's name once resolved, else
 * its unresolved name after the letter and '_'. "" for null; never null. */
const char* _ZIZpolytex_imagename(const ZIZpolytex* texture);

/* Forgets the reported texture names. For tests. */
void _ZIZpolytex_reset();

#endif
