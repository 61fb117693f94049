/* app/seam_objects.h
 * SEAM: stand-in for object entities, object hierarchy and axis entities.
 * One behaviour: no object has hierarchy links or an axis that the
 * application knows of, so each operation does nothing. The object,
 * hierarchy and axis modules replace it whole.
 */
#ifndef APP_SEAM_OBJECTS_H
#define APP_SEAM_OBJECTS_H

#include "entity.h"

void object_unlink_hierarchy(entity_rec* e);
void object_relink_hierarchy(entity_rec* e);
void axis_detach_from_object(entity_rec* e);
void axis_attach_to_object(entity_rec* e);
/* Deletes an Axis entity (its own delete operation). */
void axis_del(entity_rec* axis);
/* An Axis hands its pose to its object's pivot and axes. */
void axis_apply_to_object(entity_rec* axis);

#endif
