/* app/model/seam_polygons.cpp
 * SEAM: stand-in for Polygon entities; see seam_polygons.h. */
#include "model/seam_polygons.h"

entity_rec* polygon_find(ZIZpoly*) {
    return nullptr;
}
entity_rec* polygon_new(ZIZpoly*, ZIZobject*, entity_rec*) {
    return nullptr;
}
void polygon_free(entity_rec* e) {
    entity_free(e);
}
ZIZobject* polygon_marker_new(entity_rec*) {
    return nullptr;
}
