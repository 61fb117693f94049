/* core/objmotion.h: the engine-internal side of object motion and hierarchy
 * (the public ZIZobject_ moves, place queries, handle, attach and detach and
 * the view test are in ziz/object.h).
 *
 * Notation used in the comments of this module, with O the orientation, P
 * the position (the handle point while a handle is set), H the handle
 * origin, Gp and Gq the geometry pose: a (x) b is ZIZquat_mult, q* the
 * conjugate, rot(v, q) ZIZquat_rotatevector. A stored vertex v stands in the
 * world at P + rot(v - Gp, Gq* (x) O) (with H for P and Gp less the stored
 * handle offset for Gp while a handle is set).
 */
#ifndef CORE_OBJMOTION_H
#define CORE_OBJMOTION_H

#include "ziz/records.h"

/* The moved-check of the end of the pass: when the position or the x, y, z
 * of the orientation differ from the noted pose (exactly), sets the moved
 * bit and copies the pose into the noted pose. The orientation's w is not
 * compared. object must not be null. */
void _ZIZobject_notemoved(ZIZobject* object);

/* The current viewpoint's orientation (frame 2 of the motion operations);
 * the identity without a universe or a current viewpoint. */
void _ZIZobject_viewquat(float q[4]);

/* Drops every link between the object and its parents, in both directions,
 * whatever their number and whatever their flags: afterwards no parent
 * lists the object and its parents list is empty. Deletion runs it on every
 * object it deletes, so a child with several parents is left on none of
 * their lists. Null is ignored. */
void _ZIZobject_unlinkparents(ZIZobject* object);

/* The same for parents and children: afterwards no object lists this one
 * and both its lists are empty. Object freeing runs it so that no list
 * keeps a freed object. Null is ignored. */
void _ZIZobject_unlinkall(ZIZobject* object);

#endif
