/* formats/fmtseam.h: the texture and portal services that the model-file
 * readers and writers need before polygon textures and portals exist. The
 * readers reach textures and portals only through these, so each area
 * replaces them in one place.
 *
 * SEAM: textures. Until the texture cache is built no image is ever had: a
 * texture given by a model file is kept as an unresolved record by its
 * name ("S_file.tga" form), the coordinates it came with kept beside it, and
 * each adjustment (mirror, rotation, scale, shift) is accumulated in the
 * record the way the texture operations record it.
 * SEAM: portals. Until portals are built a portal is the bare record pushed
 * on the universe's portal list, active, with its own copy of the name.
 */
#ifndef FORMATS_FMTSEAM_H
#define FORMATS_FMTSEAM_H

#include "ziz.h"

/* Gives the polygon a texture by projection (stands in for
 * ZIZpoly_settexture); false for a null polygon or name. */
bool _ZIZfmtseam_settexture(ZIZpoly* poly, const char* image, u8 shaded, u8 transparent);
/* Gives the polygon a texture with one (u, v) per corner (stands in for
 * ZIZpolytex_apply). */
bool _ZIZfmtseam_applytexture(ZIZpoly* poly, const char* image, const float* u, const float* v, u8 shaded,
                              u8 transparent);
/* Stand in for ZIZpoly_mirrortexture, ZIZpoly_rotatetexture,
 * ZIZpoly_scaletexture and ZIZpoly_shifttexture: the record's mirror flag
 * toggles, rotation and shift add up, scale multiplies. */
void _ZIZfmtseam_mirror(ZIZpoly* poly);
void _ZIZfmtseam_rotate(ZIZpoly* poly, float angle);
void _ZIZfmtseam_scale(ZIZpoly* poly, float factor);
void _ZIZfmtseam_shift(ZIZpoly* poly, const float d[2]);
/* The image file name of a texture record: the image's name once resolved,
 * else the unresolved name after its letter and '_'. Never null. */
const char* _ZIZfmtseam_imagename(const ZIZpolytex* texture);
/* Resolves the texture records of one object / of every static-scenery
 * object (stand in for ZIZpolytex_loadobject and ZIZpolytex_loadall):
 * nothing can be resolved yet. */
void _ZIZfmtseam_loadtextures(ZIZobject* object);
void _ZIZfmtseam_loadalltextures();

/* A new active portal on the polygon leading to the universe file, at the
 * head of the universe's portal list (stands in for ZIZportal_new); null
 * without a universe or for null arguments. */
ZIZportal* _ZIZfmtseam_newportal(ZIZpoly* poly, const char* file);

#endif
