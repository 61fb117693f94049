/* app/seam_objent.h
 * SEAM: stand-in for the Object entity operations that other kinds borrow:
 * colouring a node, its mean colour, placing an entity in view, and
 * deleting every Object at a scene reset. One behaviour: each acts on the
 * entity's engine node alone, the way the object module does, with no
 * Object entity of its own. The object module replaces it whole.
 */
#ifndef APP_SEAM_OBJENT_H
#define APP_SEAM_OBJENT_H

#include "entity.h"

/* Colours the node and marks the entity modified (main-window redraw). */
void entity_set_colour(entity_rec* e, int red, int green, int blue);
/* The node's mean polygon colour; black for a node without polygons. */
void entity_get_colour(entity_rec* e, int* red, int* green, int* blue);
/* Moves the entity three of its radii in front of the current viewpoint
 * entity's viewpoint, on its line of sight. */
void object_place_in_view(entity_rec* e);
/* Runs the delete slot of every Object entity (freeing those without). */
void objects_delete_all();

#endif
