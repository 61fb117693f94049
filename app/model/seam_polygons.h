/* app/model/seam_polygons.h
 * SEAM: stand-in for Polygon entities and their markers. One behaviour:
 * there are no Polygon entities yet, so a picked polygon makes none (the
 * right click finds the polygon and selects nothing), and a polygon has no
 * marker. The polygon module replaces it whole.
 */
#ifndef APP_SEAM_POLYGONS_H
#define APP_SEAM_POLYGONS_H

#include "model/entity.h"

/* The Polygon entity holding polygon, or null. */
entity_rec* polygon_find(ZIZpoly* polygon);
/* A new Polygon entity for polygon of object; null: none made. */
entity_rec* polygon_new(ZIZpoly* polygon, ZIZobject* object, entity_rec* owner);
void polygon_free(entity_rec* e);
ZIZobject* polygon_marker_new(entity_rec* e);

#endif
