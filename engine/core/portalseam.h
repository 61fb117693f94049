/* core/portalseam.h: the portal services the engine needs before portals are
 * built. Polygon deletion, object copies and deletion and universe clearing
 * reach portals only through these, so the portals area replaces this one
 * module whole.
 *
 * SEAM: portals. A portal is a plain record on the universe's portal list
 * (ZIZuniverse::portals), owning its name; nothing else is kept.
 */
#ifndef CORE_PORTALSEAM_H
#define CORE_PORTALSEAM_H

#include "ziz/records.h"

/* Unlinks the portal from the current universe's portal list and frees it
 * with its name. A portal not on the list (or null, or no universe) is left
 * alone. The doorway polygon belongs to its object and is not freed. */
void _ZIZportalseam_delete(ZIZportal* portal);

/* Copies every portal of the list (nodes whose data is a ZIZportal) for a
 * copied object: the doorway polygon copied from oldverts to newverts for
 * owner without texture, last side 0, the name copied, user data 0, active;
 * each copy linked into the universe's portal list. Returns the new list
 * (in reverse order); null without a universe (nothing would own them). */
ZIZlistnode* _ZIZportalseam_copylist(ZIZlistnode* portals, ZIZvertex* oldverts,
                                     ZIZvertex* newverts, ZIZobject* owner);

/* A new active portal on the polygon leading to the universe file (stands
 * in for ZIZportal_new): its own copy of the name, at the head of the
 * universe's portal list. Null without a universe or for null arguments. */
ZIZportal* _ZIZportalseam_new(ZIZpoly* polygon, const char* file);

#endif
