/* core/portal.h: the engine-internal side of portals (the public ZIZportal_
 * operations are in ziz/object.h): linking, the object's own portal list,
 * copying with an object, the crossing test the frame runs and the check of
 * the file name a portal leads to.
 *
 * Every portal is on the universe's portal list, newest first, from
 * ZIZportal_new until ZIZportal_delete. A portal whose polygon belongs to an
 * object is also on that object's portal list (nodes {portal, next}), so
 * copying and freeing the object find it; deleting the portal takes it off
 * both lists.
 */
#ifndef CORE_PORTAL_H
#define CORE_PORTAL_H

#include "ziz/records.h"

/* Puts a node holding the portal at the head of the object's portal list;
 * 1, or 0 when either is null. */
u8 _ZIZobject_addportal(ZIZobject* object, ZIZportal* portal);

/* Puts the portal at the head of the universe's portal list unless it is
 * already on it. Nothing for null or without a universe. */
void _ZIZportal_link(ZIZportal* portal);

/* 1 when the current viewpoint's position went through the portal's plane,
 * within the polygon's radius of its centre, between the previous test and
 * this one; the portal's last side is updated. A portal's first test (last
 * side 0.0) never crosses. A polygon of an object that has moved from its
 * geometry pose is tested where it stands now. 0 without a viewpoint or a
 * polygon. */
u8 _ZIZportal_crossed(ZIZportal* portal);

/* A new engine list holding, in reverse order, a copy of every portal of
 * the source object's portal list for copy, an object copied from source
 * polygon by polygon: each copy's doorway is the copy's own polygon at the
 * place the original's doorway has in the source's polygon list. Each copy
 * is active, has last side 0.0 and user data 0, names the same file and is
 * on the universe's portal list. A portal whose doorway is not in the
 * source's polygon list is not copied. Null when there is nothing to copy. */
ZIZlistnode* _ZIZportal_copylist(ZIZobject* source, ZIZobject* copy);

/* 1 when a file name taken from a model file may be opened as a portal's
 * target: not empty, not absolute (no leading '/' or '\', no drive letter)
 * and without a ".." component; 0 otherwise. */
u8 _ZIZportal_safename(const char* name);

#endif
