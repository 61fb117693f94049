/* app/model/icon.h: the icon models, sizing icons to the world, safe uniform
 * scaling, stretching an entity to extents and
 * rebuilding a selection marker.
 *
 * Entities without geometry of their own (lights, viewpoints, paths, axes,
 * uv maps, markers, the invisible manipulator) are shown by copies of small
 * icon models, loaded once at universe creation from the icons directory and
 * kept out of the scene as templates.
 */
#ifndef APP_ICON_H
#define APP_ICON_H

#include "model/entity.h"

#define ICON_COUNT 12
/* Rows of the icon table. */
enum {
    ICON_MANIPULATOR = 0,
    ICON_LIGHT_DIRECTED = 1,
    ICON_LIGHT_POINT = 2,
    ICON_LIGHT_SPOT = 3,
    ICON_PATH = 4,
    ICON_PATH_NODE = 5,
    ICON_AXIS = 6,
    ICON_POLY_MARKER = 7,
    ICON_VIEW = 8,
    ICON_UV_PLANE = 9,
    ICON_UV_SPHERE = 10,
    ICON_UV_CYLINDER = 11,
};

struct icon_row {
    ZIZobject* object;      /* the loaded template, null until loaded */
    char model_file[128];   /* in the icons directory; empty for the dummy */
    u8 out_of_scene;        /* 1: taken out of the scene; 0: in it, invisible */
    float scale;            /* uniform scale when loaded */
};


void icon_table_set(int row, const char* model_file, u8 out_of_scene, float scale);
ZIZobject* icon_object(int row);
void icons_load(bool reload);
void icons_free();
float icon_rescale(ZIZobject* icon, float previous, float factor);
bool object_scale_safe(ZIZobject* object, float factor);
void entity_set_extents(entity_rec* e, const float wanted[3]);
void selection_marker_rebuild(entity_rec* e);
void icons_rescale_all();
void icons_toggle_visible();

/* Forgets every icon model without freeing it (the universe that held
 * them is gone). */
void icons_forget();

/* Gives e a flat stand-in node (one 4 x 4 cell, two-sided) for its delete
 * slot to delete, when the icon that is its node is about to be freed. */
void icon_give_substitute_node(entity_rec* e);

#endif
