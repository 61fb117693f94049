/* app/seam_select.h
 * SEAM: stand-in for the selection (selection marks, the primary selection,
 * markers). One behaviour: a plain list of selected entities, newest first
 * being the primary, each with the marker its caller hands over; nothing is
 * drawn and nothing asks. The selection module replaces it whole.
 */
#ifndef APP_SEAM_SELECT_H
#define APP_SEAM_SELECT_H

#include "entity.h"

/* Adds e with its marker (may be null) as the new primary selection. */
void selection_add(entity_rec* e, ZIZobject* marker);
/* Takes e out of the selection; its marker is forgotten, not deleted. */
void selection_remove(entity_rec* e);
/* Empties the selection. */
void selection_clear();
bool selection_contains(const entity_rec* e);
/* Selected entities whose kind is in mask. */
int selection_count(u32 mask);
/* The primary (most recently selected) entity of mask, or null. */
entity_rec* selection_primary(u32 mask);
/* e's marker, or null. */
ZIZobject* selection_marker_get(const entity_rec* e);
void selection_marker_set(entity_rec* e, ZIZobject* marker);
/* Detaches e's marker from e's node and gives it back (null: none). */
ZIZobject* selection_marker_detach(entity_rec* e);
/* Attaches marker to e's node again. */
void selection_marker_reattach(entity_rec* e, ZIZobject* marker);

#endif
