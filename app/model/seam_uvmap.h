/* app/model/seam_uvmap.h
 * SEAM: stand-in for texture and uv-map entities. One behaviour: no object
 * has uv maps or a Texture entity made for it, so removing the uv maps and
 * making an object's Texture entity do nothing, and a uv map is never made
 * (a project's uv-map statements make none). The texture module replaces
 * it whole.
 */
#ifndef APP_SEAM_UVMAP_H
#define APP_SEAM_UVMAP_H

#include "model/entity.h"

void uvmap_remove(entity_rec* object);
/* Makes the object's Texture entity when one of its polygons is textured. */
void texture_entity_sync(entity_rec* object);
/* Makes the Uvmap entity of object with its gizmo, mapping 0 plane,
 * 1 cylinder, 2 sphere; null when none is made. */
entity_rec* uvmap_new(entity_rec* object, ZIZobject* gizmo, int mapping, const char* name);
/* The mapping of a Uvmap entity, -1 when unknown. */
int uvmap_mapping(const entity_rec* uvmap);

#endif
