/* app/model/seam_uvmap.cpp
 * SEAM: stand-in for uv maps and Texture entities; see seam_uvmap.h. */
#include "model/seam_uvmap.h"

void uvmap_remove(entity_rec*) {}
void texture_entity_sync(entity_rec*) {}
entity_rec* uvmap_new(entity_rec*, ZIZobject*, int, const char*) {
    return nullptr;
}
int uvmap_mapping(const entity_rec*) {
    return -1;
}
