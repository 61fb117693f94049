/* app/model/seam_objects.h
 * SEAM: stand-in for the object hierarchy and axis entities.
 * One behaviour: no object has hierarchy links or an axis gizmo, so the
 * hierarchy operations do nothing (attaching a child included), and deleting an Axis entity only frees its
 * record (there is no gizmo to take away). The hierarchy and axis modules
 * replace it whole.
 */
#ifndef APP_SEAM_OBJECTS_H
#define APP_SEAM_OBJECTS_H

#include "model/entity.h"

void object_unlink_hierarchy(entity_rec* e);
void object_relink_hierarchy(entity_rec* e);
/* Detach an Object entity from all its parents, or from all its children. */
void object_detach_parents(entity_rec* e);
void object_detach_children(entity_rec* e);
/* Attaches child below parent (engine objects of Object entities). */
void object_attach(ZIZobject* parent, ZIZobject* child);
void axis_detach_from_object(entity_rec* e);
void axis_attach_to_object(entity_rec* e);
/* Deletes an Axis entity (its own delete operation). */
void axis_del(entity_rec* axis);
/* An Axis hands its pose to its object's pivot and axes. */
void axis_apply_to_object(entity_rec* axis);

#endif
