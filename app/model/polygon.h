/* app/model/polygon.h: Polygon entities: one polygon of an Object that the
 * designer picked in polygon edit mode, its selection marker, its re-binding
 * when the Object is rebuilt, and its row in the object manager.
 *
 * A Polygon entity lives only while its polygon is selected: picking makes
 * it, deselecting or deleting the polygon frees it. Its head holds the
 * engine polygon in `engine`, the engine object that holds the polygon in
 * `node` and the Object entity in `owner`; the engine polygon belongs to the
 * object, never to the entity. Through its slots the editing commands
 * colour and texture the polygon, scale its texture, copy its whole Object
 * and delete the polygon.
 */
#ifndef APP_POLYGON_H
#define APP_POLYGON_H

#include "model/entity.h"

/* The record: the head and the scratch mark of "Propagate selection". */
struct polygon_entity {
    entity_rec head; /* engine = the ZIZpoly, node = owner node, owner = Object */
    u8 visited;
};

/* A new Polygon entity for the polygon of owner_node (owner: its Object
 * entity), appended to the entity list; null (with an internal warning) for
 * a null polygon or when allocation fails. */
entity_rec* polygon_new(ZIZpoly* polygon, ZIZobject* owner_node, entity_rec* owner);
/* Unlinks and frees the record; the engine polygon stays. */
void polygon_free(entity_rec* e);
/* The Polygon entity that holds polygon, or null; says nothing when there
 * is none (picking asks before it makes one). */
entity_rec* polygon_find(ZIZpoly* polygon);
/* The selection marker of e's polygon: a copy of the polygon-marker icon in
 * the scene, sized to the polygon, at its centre with its z axis along the
 * normal, not attached to anything. Null when the icon cannot be copied or
 * the polygon is too small for a marker (warned). */
ZIZobject* polygon_marker_new(entity_rec* e);
/* Moves e onto new_polygon of the rebuilt new_node: a selected entity's
 * marker follows to the new polygon; the name is made anew from it. */
void polygon_rebind(ZIZobject* new_node, ZIZpoly* new_polygon, entity_rec* e);
/* "poly_0x..." for polygon: its handle as unsigned lower-case hexadecimal,
 * the whole pointer, cut to fit the name limit. */
void polygon_name_make(char* name, std::size_t size, const ZIZpoly* polygon);

/* The slots, reached through the kind's table. */
void polygon_del(entity_rec* e);
void polygon_copy(entity_rec* e);
void polygon_set_colour(entity_rec* e, int red, int green, int blue);
void polygon_texture_translate(entity_rec* e, const float v[3], int frame);
void polygon_texture_rotate(entity_rec* e, int axis, float angle, int frame);
void polygon_texture_scale(entity_rec* e, const float factors[3]);
void polygon_apply_texture(entity_rec* e, char* file, u8 shaded, u8 transparent);
void polygon_objman_add(void* rows, entity_rec* e);

/* What runs once after a polygon was deleted: the interface installs its
 * manipulator step (the model cannot call it); null installs the default,
 * which does nothing. */
void polygon_after_delete_set(void (*fn)());

/* Whether a Polygon entity's normal stands more than (above) or less than
 * (!above) threshold degrees from another unit normal. Equal does not
 * count either way. */
bool polygon_normal_qualifies(const float a[3], const float b[3], float threshold, bool above);

#endif
