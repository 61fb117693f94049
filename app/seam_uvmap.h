/* app/seam_uvmap.h
 * SEAM: stand-in for texture and uv-map entities. One behaviour: no object
 * has uv maps, so removing them does nothing. The texture module replaces it
 * whole.
 */
#ifndef APP_SEAM_UVMAP_H
#define APP_SEAM_UVMAP_H

#include "entity.h"

void uvmap_remove(entity_rec* object);

#endif
