/* app/mesh/replace.h: putting a rebuilt engine object in place of an
 * Object entity's node.
 *
 * Geometry edits never change an engine object in place: the object is
 * taken apart, changed and rebuilt, and the new object takes the old one's
 * place under the same entity, which keeps its pivot, hierarchy links,
 * axis, selection marker, path bindings, uv-map gizmos and Texture entity,
 * and its selected polygons where the records tell which new polygon each
 * became. Picked vertices, which belong to the old object, are dropped.
 */
#ifndef APP_MESH_REPLACE_H
#define APP_MESH_REPLACE_H

#include "model/entity.h"
#include "mesh/zizext.h"

/* Puts fresh in place of object's node. p, the records fresh was built
 * from, may be null: then every selected polygon of the object leaves the
 * selection. The old node is left to the caller (it is neither removed nor
 * deleted). False, with nothing changed, for a null fresh or object. */
bool object_replace_geometry(ZIZobject* fresh, entity_rec* object, polylist* p);

#endif
