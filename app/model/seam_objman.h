/* app/model/seam_objman.h
 * SEAM: stand-in for the object manager window. One behaviour: there is no
 * object manager, so requests to refresh a row, rebuild the tree or add an
 * entity's rows are dropped. The object manager module replaces it whole.
 */
#ifndef APP_SEAM_OBJMAN_H
#define APP_SEAM_OBJMAN_H

#include "model/entity.h"

void objman_row_refresh(entity_rec* e);
void objman_rebuild();
/* Forgets the drop row of a drag in progress (there is none). */
void objman_drop_reset();
/* The object-manager slot of Object entities. */
void object_objman_add(void* parent_rows, entity_rec* e);

#endif
