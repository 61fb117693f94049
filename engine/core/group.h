/* core/group.h: the engine-internal side of object groups (the public
 * ZIZgroup_ operations are in ziz/object.h).
 *
 * A group is a set of objects handled together (loaded and saved as one
 * file). Each object belongs to at most one group and points back at it
 * through ZIZobject::group; the group's member nodes are newest first.
 */
#ifndef CORE_GROUP_H
#define CORE_GROUP_H

#include "ziz/records.h"

/* Takes the object out of whatever group holds it (through its back
 * pointer), quietly; nothing for null or an object in no group. Object
 * freeing runs it so that no group keeps a freed object. */
void _ZIZgroup_leave(ZIZobject* object);

#endif
