/* core/portalseam.cpp: stand-ins for portals. See portalseam.h. */
#include "core/portalseam.h"

#include "core/lists.h"    // _ZIZlist_newnode
#include "core/poly.h"     // _ZIZpoly_copylist
#include "core/universe.h" // _ZIZuniverse_get
#include "ziz/services.h"  // _ZIZmem_calloc, ZIZfree
#include "ziz/settings.h"  // ZIZstring_dup

/* ---- Module functions --------------------------------------------------- */

void _ZIZportalseam_delete(ZIZportal* portal) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || portal == nullptr) return;
    // Holds the address of the pointer that leads to the current record, so removing the head or a
    // middle portal is the same single store.
    ZIZportal** link = &universe->portals;
    while (*link != nullptr && *link != portal)
        link = &(*link)->next;
    // The argument has only been compared by address so far; its fields are read only once it is
    // found on the list.
    if (*link == nullptr) return;
    *link = portal->next;
    ZIZfree(portal->name);
    ZIZfree(portal);
}

// Both lists grow at the head: sources A, B give B', A' in the returned list and B', A' ahead of
// the older portals in the universe's.
ZIZlistnode* _ZIZportalseam_copylist(ZIZlistnode* portals, ZIZvertex* oldverts,
                                     ZIZvertex* newverts, ZIZobject* owner) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return nullptr;
    ZIZlistnode* copies = nullptr;
    for (ZIZlistnode* node = portals; node != nullptr; node = node->next) {
        const ZIZportal* from = static_cast<const ZIZportal*>(node->data);
        if (from == nullptr) continue;
        ZIZportal* portal = static_cast<ZIZportal*>(_ZIZmem_calloc(1, sizeof(ZIZportal)));
        portal->polygon = _ZIZpoly_copylist(from->polygon, oldverts, newverts, owner, true, false);
        // Each record needs a name of its own, since deletion frees it with the portal; a shared
        // one would be freed twice.
        portal->name = from->name != nullptr ? ZIZstring_dup(from->name) : nullptr;
        portal->active = 1;
        portal->next = universe->portals;
        universe->portals = portal;
        // The node holds the same pointer as the universe's list, and _ZIZportalseam_delete does
        // not remove such nodes.
        copies = _ZIZlist_newnode(copies, portal);
    }
    return copies;
}

ZIZportal* _ZIZportalseam_new(ZIZpoly* polygon, const char* file) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || polygon == nullptr || file == nullptr) return nullptr;
    ZIZportal* portal = static_cast<ZIZportal*>(_ZIZmem_calloc(1, sizeof(ZIZportal)));
    // Kept by pointer, not copied, unlike the name.
    portal->polygon = polygon;
    portal->name = ZIZstring_dup(file);
    portal->active = 1;
    // Must precede the new head, or the older portals would be lost.
    portal->next = universe->portals;
    universe->portals = portal;
    return portal;
}
