/* app/model/axis.h: Axis entities: the gizmo with which the designer moves
 * an Object's pivot and turns its local axes without moving its geometry.
 *
 * Showing an axis puts a copy of the axis icon at the Object's pivot,
 * turned like the Object and attached below it, so it follows the Object;
 * it can then be selected, moved and turned like any moveable entity. When
 * it is hidden, or leaves the selection, its position becomes the Object's
 * pivot and its orientation the Object's local axes.
 *
 * The record is the plain entity head: node = the gizmo, owner = the
 * Object it belongs to (null only while it is being deleted). The Object's
 * own owner field points back at its Axis; an Object has at most one. An
 * axis is never copied, cut, pasted, textured, saved or exported.
 */
#ifndef APP_AXIS_H
#define APP_AXIS_H

#include "model/entity.h"

/* Show the axes of the selected Objects that have none, or hide (and
 * apply) the axes of those that have one. */
void axes_show();
void axes_hide();
/* Shows (show true) or hides (false) the axes of every selected Object. */
void axis_show_selected(bool show);
/* The Axis entity of object for gizmo, named "axis_" and the Object's
 * name, cut to 38 characters. */
void axis_new(entity_rec* object, ZIZobject* gizmo);
/* Gives the Object the gizmo's position as pivot and its orientation as
 * local axes; the geometry stays where it is. */
void axis_apply_to_object(entity_rec* axis);
/* The delete slot: off the selection (which applies a selected axis),
 * the gizmo deleted, both ends unlinked, the record freed. */
void axis_del(entity_rec* axis);
/* Unlinks the record from the entity list and frees it. */
void axis_free(entity_rec* axis);
/* The object-manager slot: the row goes below its Object's row; nothing
 * while the Object has none. */
void axis_objman_add(void* parent_rows, entity_rec* axis);
/* Takes an Object's gizmo off its node and puts it back, around scaling
 * and rebuilding, so those act on the Object alone. */
void axis_detach_from_object(entity_rec* object);
void axis_attach_to_object(entity_rec* object);
/* Deletes every Axis entity. */
void axis_delete_all();

#endif
