/* render/texseam.h: the two texture-image services that drawing needs before
 * the texture image cache exists. Display lists, the overlay and background
 * pictures all reach images through these, so the cache replaces them in one
 * place.
 *
 * SEAM: textures. Until the cache is built, no image is ever found by name.
 */
#ifndef RENDER_TEXSEAM_H
#define RENDER_TEXSEAM_H

#include "ziz.h"

/* The cached image of that file name (no reference taken), or null when it
 * cannot be had. Always null until the cache exists. */
const ZIZbitmap* _ZIZtexseam_get(const char* file);

/* Makes the image the current texture: its texture object, or without
 * texture objects the display list that specifies it. image must not be
 * null. */
void _ZIZtexseam_bind(const ZIZbitmap* image);

#endif
