/* core/portal.cpp: portals, polygons that lead to another universe file.
 *
 * A portal is made by a model reader for a polygon that names a universe
 * file; the frame tests every active portal once per pass and loads the file
 * of the first one the viewpoint crossed. The crossing test compares the
 * viewpoint's side of the polygon's plane now with its side at the previous
 * test, so a portal needs two tests before it can cross.
 *
 * Invariants: a portal is at most once on the universe's list and at most
 * once on its object's list; ZIZportal_delete takes it off both before the
 * record goes, so neither list ever holds a freed portal. A copied object's
 * portals lead through the copy's own polygons, never through polygons of
 * the original or through polygons on no list.
 *
 * The module keeps no state: the lists live in the universe and the objects.
 */
#include "core/portal.h"

#include <cmath>
#include <cstring>

#include "core/lists.h"
#include "core/universe.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/universe.h"
#include "ziz/vecmath.h"
#include "ziz/viewpoint.h"

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool on_universe_list(const ZIZportal* portal);
static void drop_from_object(ZIZobject* object, const ZIZportal* portal);
static void world_plane(const ZIZpoly* poly, float c[3], float n[3], float* d);
static ZIZpoly* poly_at(ZIZpoly* first, s32 index);
static s32 poly_index(const ZIZpoly* first, const ZIZpoly* poly);
static ZIZportal* portal_make(ZIZpoly* polygon, const char* file);
static float dot(const float a[3], const float b[3]);

/* ---- Records ------------------------------------------------------------ */

ZIZportal* ZIZportal_new(ZIZpoly* polygon, const char* file) {
    if (polygon == nullptr || file == nullptr || _ZIZuniverse_get() == nullptr) return nullptr;
    ZIZportal* portal = portal_make(polygon, file);
    // A portal just made is on no list: it goes to the front without the
    // walk that _ZIZportal_link makes for a portal handed in, which would
    // make a file of many portals cost the square of their number.
    ZIZuniverse* universe = _ZIZuniverse_get();
    portal->next = universe->portals;
    universe->portals = portal;
    return portal;
}

u8 _ZIZobject_addportal(ZIZobject* object, ZIZportal* portal) {
    if (object == nullptr || portal == nullptr) return 0;
    object->portals = _ZIZlist_newnode(object->portals, portal);
    return 1;
}

void _ZIZportal_link(ZIZportal* portal) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (portal == nullptr || universe == nullptr || on_universe_list(portal)) return;
    portal->next = universe->portals;
    universe->portals = portal;
}

/* A portal not on the universe's list is not ours to free (it was freed
 * already, or never linked): it is left alone. */
void ZIZportal_delete(ZIZportal* portal) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (portal == nullptr || universe == nullptr) return;
    ZIZportal** link = &universe->portals;
    while (*link != nullptr && *link != portal)
        link = &(*link)->next;
    if (*link == nullptr) return;
    *link = portal->next;
    if (portal->polygon != nullptr) drop_from_object(portal->polygon->owner, portal);
    ZIZfree(portal->name);
    ZIZfree(portal);
}

const char* ZIZportal_getname(ZIZportal* portal) {
    return portal != nullptr ? portal->name : nullptr;
}

void ZIZportal_enable(ZIZportal* portal) {
    if (portal != nullptr) portal->active = 1;
}

void ZIZportal_disable(ZIZportal* portal) {
    if (portal != nullptr) portal->active = 0;
}

void ZIZportal_setdata(ZIZportal* portal, uintptr_t data) {
    if (portal != nullptr) portal->userdata = data;
}

uintptr_t ZIZportal_getdata(ZIZportal* portal) {
    return portal != nullptr ? portal->userdata : 0;
}

/* ---- Crossing ----------------------------------------------------------- */

/* The sign of (s - d)(previous - d) tells the sides: negative only when the
 * viewpoint was strictly on one side and is now strictly on the other. A
 * jump through the plane far from the doorway (beyond the polygon's radius
 * from its centre at the time of the test) does not cross. */
u8 _ZIZportal_crossed(ZIZportal* portal) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    if (portal == nullptr || portal->polygon == nullptr || vp == nullptr) return 0;
    const bool first = portal->lastside == 0.0f;
    float c[3], n[3], d, v[3];
    world_plane(portal->polygon, c, n, &d);
    ZIZviewpoint_getposition(vp, v);
    const float s = dot(n, v);
    const float previous = portal->lastside;
    portal->lastside = s;
    if (first) return 0;
    if ((s - d) * (previous - d) >= 0.0f) return 0;
    float to[3];
    for (int k = 0; k < 3; k++)
        to[k] = c[k] - v[k];
    return ZIZvector_approxlength(to) < portal->polygon->radius ? 1 : 0;
}

/* ---- Copying ------------------------------------------------------------ */

ZIZlistnode* _ZIZportal_copylist(ZIZobject* source, ZIZobject* copy) {
    if (source == nullptr || copy == nullptr || _ZIZuniverse_get() == nullptr) return nullptr;
    ZIZlistnode* copies = nullptr;
    for (ZIZlistnode* node = source->portals; node != nullptr; node = node->next) {
        const ZIZportal* from = static_cast<const ZIZportal*>(node->data);
        if (from == nullptr || from->name == nullptr) continue;
        ZIZpoly* doorway = poly_at(copy->polys, poly_index(source->polys, from->polygon));
        if (doorway == nullptr) continue;
        ZIZportal* portal = portal_make(doorway, from->name);
        _ZIZportal_link(portal);
        copies = _ZIZlist_newnode(copies, portal);
    }
    return copies;
}

/* ---- File names --------------------------------------------------------- */

u8 _ZIZportal_safename(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\') return 0;
    if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') return 0;
    for (const char* part = name; *part != '\0';) {
        const size_t length = std::strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.') return 0;
        part += length;
        if (*part != '\0') part++;
    }
    return 1;
}

/* ---- Helpers ------------------------------------------------------------ */

static bool on_universe_list(const ZIZportal* portal) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    for (const ZIZportal* p = universe != nullptr ? universe->portals : nullptr; p; p = p->next)
        if (p == portal) return true;
    return false;
}

/* Takes the portal's node off the object's portal list, when it is there. */
static void drop_from_object(ZIZobject* object, const ZIZportal* portal) {
    if (object == nullptr) return;
    for (ZIZlistnode** link = &object->portals; *link != nullptr; link = &(*link)->next) {
        if ((*link)->data != portal) continue;
        ZIZlistnode* node = *link;
        *link = node->next;
        ZIZfree(node);
        return;
    }
}

/* The polygon's centroid, unit normal and plane constant in the world: a
 * static polygon's as stored; an object's polygon's stored plane (in the
 * object's geometry frame) turned and moved by the
 * object's motion from its geometry pose to its present pose, unless the
 * object has not moved (within the tolerance). */
static void world_plane(const ZIZpoly* poly, float c[3], float n[3], float* d) {
    std::memcpy(c, poly->centroid, 3 * sizeof(float));
    std::memcpy(n, poly->normal, 3 * sizeof(float));
    *d = poly->plane;
    const ZIZobject* object = poly->owner;
    if (object == nullptr || !(poly->flags & ZIZ_POLY_INOBJECT)) return;
    const ZIZpose& p = object->pose;
    const ZIZpose& g = object->geometrypose;
    float r[4];
    ZIZquat_invmult(g.orientation, p.orientation, r);
    bool moved = std::fabs(r[3] - 1.0f) >= ZIZ_TOLERANCE;
    for (int k = 0; k < 3; k++)
        moved = moved || std::fabs(p.position[k] - g.position[k]) >= ZIZ_TOLERANCE;
    if (!moved) return;
    float local[3], turned[3];
    for (int k = 0; k < 3; k++)
        local[k] = c[k] - g.position[k];
    ZIZquat_rotatevector(local, r, turned);
    for (int k = 0; k < 3; k++)
        c[k] = p.position[k] + turned[k];
    ZIZquat_rotatevector(poly->normal, r, n);
    *d = dot(n, c);
    ZIZreport_debug("Poly in world frame: cg %f %f %f normal %f %f %f d %f\n", c[0], c[1], c[2],
                    n[0], n[1], n[2], *d);
}

static ZIZpoly* poly_at(ZIZpoly* first, s32 index) {
    if (index < 0) return nullptr;
    for (; first != nullptr && index > 0; index--)
        first = first->next;
    return first;
}

static s32 poly_index(const ZIZpoly* first, const ZIZpoly* poly) {
    s32 index = 0;
    for (; first != nullptr; first = first->next, index++)
        if (first == poly) return index;
    return -1;
}

/* A new active portal record, linked nowhere, with a copy of the name. */
static ZIZportal* portal_make(ZIZpoly* polygon, const char* file) {
    ZIZportal* portal = static_cast<ZIZportal*>(_ZIZmem_calloc(1, sizeof(ZIZportal)));
    portal->polygon = polygon;
    portal->name = ZIZstring_dup(file);
    portal->active = 1;
    return portal;
}

static float dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
