/* app/model/select.h: the selection: Selection entities with their markers, the
 * primary mark, the walks over the selection, the markers switch.
 *
 * The selection lives on the entity list itself: every selected entity has
 * one Selection entity pointing at it, holding the marker that shows it in
 * the 3D views (red for the primary, white for the others). Walks go from
 * the newest mark to the oldest.
 */
#ifndef APP_SELECT_H
#define APP_SELECT_H

#include "model/entity.h"

struct selection_entity {
    entity_rec head;     /* node = the marker, or null */
    void* handle;        /* engine thing the mark is bound to; null while set aside */
    ZIZpoly* polygon;    /* picked polygon of a Polygon or Vertex target */
    entity_rec* target;  /* the selected entity */
    u8 primary;
    u8 visited;
};

/* Marker colours (12-bit). */
enum { MARKER_PRIMARY = 0xF00, MARKER_SECONDARY = 0xFFF };

/* ---- Records ------------------------------------------------------------ */

selection_entity* selection_new(void* handle, ZIZpoly* polygon, entity_rec* target,
                                const char* name, ZIZobject* marker, u8 primary);
void selection_free(selection_entity* s);
selection_entity* selection_find_by_entity(const entity_rec* e);
selection_entity* selection_primary();
selection_entity* selection_first();
bool entity_is_selected(const entity_rec* e);
/* Number of selected entities whose kind is in mask. */
int selection_count(u32 mask);

/* ---- Adding and removing ------------------------------------------------ */

void selection_add(entity_rec* e);
void selection_remove(entity_rec* e);
void selection_toggle(entity_rec* e);
void selection_clear();

/* ---- Walks -------------------------------------------------------------- */

entity_rec* selection_get_primary(u32 mask);
entity_rec* selection_get_next(entity_rec* prev, u32 mask);
entity_rec* selection_next_unvisited(void* ignored, u32 mask);
void selection_reset_visited();
void selection_set_colour(int red, int green, int blue);
void* selection_first_target();
void* selection_secondary(void* handle);

/* ---- Markers ------------------------------------------------------------ */

/* The marker box of a moveable entity: its node's bounding box, turned
 * with the node, not yet attached; null when e has no node. */
ZIZobject* selection_marker_new(entity_rec* e);
void markers_show(bool show);
/* Whether new markers go into the scene (the Markers option). */
/* Markers are shown (Options > Markers); on at start-up. */
bool markers_shown();
/* Takes e's marker off e's node around a transform, and puts it back. */
void selection_marker_detach(entity_rec* e);
void selection_marker_reattach(entity_rec* e);

#endif
