/* app/seam_uvmap.h
 * SEAM: stand-in for texture and uv-map entities. One behaviour: no object
 * has uv maps or a Texture entity made for it, so removing the uv maps and
 * making an object's Texture entity do nothing. The texture module replaces
 * it whole.
 */
#ifndef APP_SEAM_UVMAP_H
#define APP_SEAM_UVMAP_H

#include "entity.h"

void uvmap_remove(entity_rec* object);
/* Makes the object's Texture entity when one of its polygons is textured. */
void texture_entity_sync(entity_rec* object);

#endif
