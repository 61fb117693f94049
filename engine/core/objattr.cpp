/* core/objattr.cpp: the small operations that read and set an object's
 * attributes: user data, name, visibility, shading, render style, polygon
 * access, whole-object colouring and texturing, the distinct colours of its
 * polygons, its size, its membership in the scene and in a sequence, and
 * copies of its child and parent lists.
 *
 * Rules every operation here keeps:
 * - A null object gives the neutral result (0, null, nothing written).
 * - Most operations treat an object with the deleted bit like null; those
 *   the application uses on any handle it holds (render style, name,
 *   polygon access, texturing) handle it normally.
 * - Object-wide edits refuse an object that has a draw function (its
 *   display lists hold the old values), call its change hook once before
 *   changing anything and clear the universe's view-unchanged flag after.
 * This module keeps no state.
 */
#include "core/objattr.h"

#include <cstring>
#include <vector>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/renderer.h"
#include "core/universe.h"
#include "ziz/object.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/vertex.h"

static bool live(const ZIZobject* object);
static bool begin_edit(ZIZobject* object);
static void call_hook(ZIZobject* object);
static int distinct_colours(ZIZobject* object, u32* out);
static u8 map_polygons(ZIZobject* object, const char* name, ZIZtexmapfn ufn, ZIZtexmapfn vfn,
                       s16 frame, u8 shaded, u8 transparent, bool only_textured);

/* Polygon textures belong to the renderer: these reach them through its
 * table. See the bottom of the file. */
static bool poly_settexture(ZIZpoly* poly, const char* name, u8 shaded, u8 transparent);
static bool polytex_apply(ZIZpoly* poly, const char* name, const float* u, const float* v,
                          u8 shaded, u8 transparent);
static bool poly_setuv(ZIZpoly* poly, const float* u, const float* v);
static void poly_removetexture(ZIZpoly* poly);

/* ======================================================================== */
/* Attributes                                                               */
/* ======================================================================== */

void ZIZobject_setdata(ZIZobject* object, uintptr_t data) {
    if (live(object)) object->userdata = data;
}

uintptr_t ZIZobject_getdata(ZIZobject* object) {
    return live(object) ? object->userdata : 0;
}

void ZIZobject_setshading(ZIZobject* object, u8 shading) {
    if (live(object)) object->shading = shading;
}

u8 ZIZobject_getshading(ZIZobject* object) {
    return live(object) ? object->shading : 0;
}

void ZIZobject_setvisible(ZIZobject* object, u8 visible) {
    if (live(object)) object->visible = visible;
}

u8 ZIZobject_getvisible(ZIZobject* object) {
    return live(object) ? object->visible : 0;
}

void ZIZobject_setrenderstyle(ZIZobject* object, u8 style) {
    if (object != nullptr) object->renderstyle = style;
}

u8 ZIZobject_getrenderstyle(ZIZobject* object) {
    return object != nullptr ? object->renderstyle : 0;
}

void ZIZobject_setname(ZIZobject* object, const char* name) {
    if (object == nullptr || name == nullptr) return;
    // Only a base name that is a valid name replaces the old one.
    char* base = ZIZname_fromfile(name);
    if (base == nullptr) return;
    ZIZfree(object->name);
    object->name = base;
}

const char* ZIZobject_getname(ZIZobject* object) {
    if (object == nullptr) return nullptr;
    return object->name != nullptr ? object->name : ZIZ_OBJECT_UNTITLED;
}

float ZIZobject_getradius(ZIZobject* object) {
    return live(object) ? object->radius : 0.0f;
}

void ZIZobject_getextents(ZIZobject* object, float out[3]) {
    if (!live(object) || out == nullptr) return;
    for (int a = 0; a < 3; a++)
        out[a] = 2.0f * object->halfextents[a];
}

ZIZsequence* ZIZobject_getsequence(ZIZobject* object) {
    return live(object) ? object->sequence : nullptr;
}

u8 ZIZobject_getcullresult(ZIZobject* object) {
    return live(object) ? object->cullresult : 0;
}

u8 ZIZobject_isinuniverse(ZIZobject* object) {
    if (object == nullptr || (object->flags & (ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED))) return 0;
    return _ZIZobject_islisted(object);
}

/* ======================================================================== */
/* Polygons                                                                 */
/* ======================================================================== */

s32 ZIZobject_numpolys(ZIZobject* object) {
    return live(object) ? object->polycount : 0;
}

ZIZpoly* ZIZobject_getpolys(ZIZobject* object) {
    return object != nullptr ? object->polys : nullptr;
}

ZIZpoly* ZIZobject_findpoly(ZIZobject* object, s16 id) {
    if (object == nullptr) return nullptr;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        if (poly->id == id) return poly;
    return nullptr;
}

void ZIZobject_setpolyflag(ZIZobject* object, u8 flag) {
    if (!begin_edit(object)) return;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        poly->flagbyte = flag;
    _ZIZuniverse_touch();
}

/* ======================================================================== */
/* Colours                                                                  */
/* ======================================================================== */

void ZIZobject_setcolor12(ZIZobject* object, s16 rgb12) {
    if (!begin_edit(object)) return;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        _ZIZpoly_setcolor12_raw(poly, rgb12);
    if (object->convex != nullptr)
        for (ZIZpoly* poly = object->convex->polys; poly != nullptr; poly = poly->next)
            _ZIZpoly_setcolor12_raw(poly, rgb12);
    _ZIZuniverse_touch();
}

void ZIZobject_setrgb(ZIZobject* object, u8 red, u8 green, u8 blue) {
    if (!begin_edit(object)) return;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        ZIZpoly_setrgb(poly, red, green, blue);
    _ZIZuniverse_touch();
}

/* Number of polygons on a list. */
static size_t list_length(const ZIZpoly* poly) {
    size_t count = 0;
    for (; poly != nullptr; poly = poly->next)
        count++;
    return count;
}

/* The distinct 0xRRGGBB colours of the object's polygons in order of first
 * appearance, written to out (room for one word per polygon); returns how
 * many. The object is live, has no draw function and its hook has run. */
static int distinct_colours(ZIZobject* object, u32* out) {
    int count = 0;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        const u32 colour = ZIZpoly_getcolor(poly);
        bool seen = false;
        for (int i = 0; i < count && !seen; i++)
            seen = out[i] == colour;
        if (!seen) out[count++] = colour;
    }
    return count;
}

/* The guard of the colour queries, which call the change hook like the
 * edits do but refuse a display-listed object by answering 0. */
static bool begin_query(ZIZobject* object) {
    if (!live(object) || object->draw != nullptr) return false;
    call_hook(object);
    return true;
}

s16 ZIZobject_getcolors(ZIZobject* object, u32* colours) {
    if (!begin_query(object)) return 0;
    if (colours != nullptr) return static_cast<s16>(distinct_colours(object, colours));
    // Without an array the colours still need a place while they are
    // compared: one word per polygon.
    std::vector<u32> scratch(list_length(object->polys));
    return static_cast<s16>(distinct_colours(object, scratch.data()));
}

s16 ZIZobject_numcolors(ZIZobject* object) {
    return ZIZobject_getcolors(object, nullptr);
}

s16 ZIZobject_getrgbs(ZIZobject* object, u8* red, u8* green, u8* blue) {
    if (!begin_query(object)) return 0;
    std::vector<u32> colours(list_length(object->polys));
    const int count = distinct_colours(object, colours.data());
    for (int i = 0; i < count; i++) {
        if (red != nullptr) red[i] = static_cast<u8>(colours[i] >> 16);
        if (green != nullptr) green[i] = static_cast<u8>(colours[i] >> 8);
        if (blue != nullptr) blue[i] = static_cast<u8>(colours[i]);
    }
    return static_cast<s16>(count);
}

s16 ZIZobject_getcolors12(ZIZobject* object, s16* colours) {
    if (!live(object) || colours == nullptr) return 0;
    int count = 0;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        const s16 colour = ZIZpoly_getcolor12(poly);
        bool seen = false;
        for (int i = 0; i < count && !seen; i++)
            seen = colours[i] == colour;
        if (!seen) colours[count++] = colour;
    }
    return static_cast<s16>(count);
}

void ZIZobject_replacergb(ZIZobject* object, u8 red, u8 green, u8 blue, u8 red2, u8 green2,
                          u8 blue2) {
    if (!begin_edit(object)) return;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        if (poly->red == red && poly->green == green && poly->blue == blue)
            ZIZpoly_setrgb(poly, red2, green2, blue2);
}

void ZIZobject_replacecolor(ZIZobject* object, u32 from, u32 to) {
    if (!begin_edit(object)) return;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        if (ZIZpoly_getcolor(poly) == from) ZIZpoly_setcolor(poly, to);
}

/* Replaces the colour of every polygon of the list whose 12-bit colour is
 * from; returns whether any changed. */
static bool replace12(ZIZpoly* polys, s16 from, s16 to) {
    bool changed = false;
    for (ZIZpoly* poly = polys; poly != nullptr; poly = poly->next) {
        if (ZIZpoly_getcolor12(poly) != from) continue;
        _ZIZpoly_setcolor12_raw(poly, to);
        changed = true;
    }
    return changed;
}

void ZIZobject_replacecolor12(ZIZobject* object, s16 from, s16 to) {
    if (!begin_edit(object)) return;
    bool changed = replace12(object->polys, from, to);
    if (object->convex != nullptr) changed = replace12(object->convex->polys, from, to) || changed;
    if (changed) _ZIZuniverse_touch();
}

/* ======================================================================== */
/* Textures                                                                 */
/* ======================================================================== */

u8 ZIZobject_settexture(ZIZobject* object, const char* name, u8 shaded, u8 transparent) {
    if (object == nullptr || name == nullptr || object->draw != nullptr) return 0;
    call_hook(object);
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        if (!poly_settexture(poly, name, shaded, transparent)) return 0;
    return 1;
}

/* Texture coordinates from callbacks for each polygon (only the textured
 * ones when only_textured): every ring vertex's world position, in the
 * object's own axes for frame 0, gives u and v. Textured polygons get the
 * named texture with those coordinates, or (only_textured) just the new
 * coordinates. 0 at the first failure, else 1. */
static u8 map_polygons(ZIZobject* object, const char* name, ZIZtexmapfn ufn, ZIZtexmapfn vfn,
                       s16 frame, u8 shaded, u8 transparent, bool only_textured) {
    if (frame != ZIZ_FRAME_OWN && frame != ZIZ_FRAME_WORLD) return 0;
    call_hook(object);
    // Sized per polygon: a ring longer than the builder's limit must not
    // run past a fixed array.
    std::vector<float> u, v;
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        if (only_textured && poly->texture == nullptr) continue;
        const s16 count = ZIZpoly_numvertices(poly);
        u.assign(count > 0 ? count : 0, 0.0f);
        v.assign(count > 0 ? count : 0, 0.0f);
        for (s16 i = 0; i < count; i++) {
            float point[3];
            ZIZvertex_getposition(ZIZpoly_getvertex(poly, i), point);
            if (frame == ZIZ_FRAME_OWN) ZIZobject_world2local(object, point, point);
            u[i] = ufn(point);
            v[i] = vfn(point);
        }
        const bool ok =
            only_textured ? poly_setuv(poly, u.data(), v.data())
                          : polytex_apply(poly, name, u.data(), v.data(), shaded, transparent);
        if (!ok) return 0;
    }
    return 1;
}

u8 ZIZobject_settexturemap(ZIZobject* object, const char* name, ZIZtexmapfn ufn, ZIZtexmapfn vfn,
                           s16 frame, u8 shaded, u8 transparent) {
    if (object == nullptr || name == nullptr || object->draw != nullptr) return 0;
    if (ufn == nullptr || vfn == nullptr) return 0;
    return map_polygons(object, name, ufn, vfn, frame, shaded, transparent, false);
}

u8 ZIZobject_setuvmap(ZIZobject* object, ZIZtexmapfn ufn, ZIZtexmapfn vfn, s16 frame) {
    if (object == nullptr || object->draw != nullptr) return 0;
    if (ufn == nullptr || vfn == nullptr) return 0;
    return map_polygons(object, nullptr, ufn, vfn, frame, 0, 0, true);
}

void ZIZobject_removetexture(ZIZobject* object) {
    if (object == nullptr || object->draw != nullptr) return;
    call_hook(object);
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        poly_removetexture(poly);
    if (object->keepconvex && object->convex != nullptr)
        for (ZIZpoly* poly = object->convex->polys; poly != nullptr; poly = poly->next)
            poly_removetexture(poly);
}

/* ======================================================================== */
/* Relations                                                                */
/* ======================================================================== */

ZIZlistnode* ZIZobject_parentlist(ZIZobject* object) {
    return live(object) ? _ZIZlist_copy(object->parents) : nullptr;
}

ZIZlistnode* ZIZobject_childlist(ZIZobject* object) {
    return live(object) ? _ZIZlist_copy(object->children) : nullptr;
}

ZIZgroup* ZIZobject_getchildren(ZIZobject* object) {
    if (!live(object) || object->children == nullptr) return nullptr;
    ZIZgroup* group = ZIZgroup_new();
    for (ZIZlistnode* node = object->children; node != nullptr; node = node->next)
        (void)ZIZgroup_addobject(group, static_cast<ZIZobject*>(node->data));
    return group;
}

/* ======================================================================== */
/* Helpers                                                                  */
/* ======================================================================== */

/* An object that the "deleted is like null" operations act on. */
static bool live(const ZIZobject* object) {
    return object != nullptr && !(object->flags & ZIZ_OBJ_DELETED);
}

static void call_hook(ZIZobject* object) {
    _ZIZobject_changing(object);
}

/* The guard of the object-wide edits: a live object without a draw
 * function, whose change hook has then been told. */
static bool begin_edit(ZIZobject* object) {
    if (!live(object) || object->draw != nullptr) return false;
    call_hook(object);
    return true;
}

/* ======================================================================== */
/* Texture helpers                                                          */
/* ======================================================================== */

/* Gives the polygon the named texture with the two flags, mapped in its own
 * plane. True for a null polygon, as there is nothing to refuse. */
static bool poly_settexture(ZIZpoly* poly, const char* name, u8 shaded, u8 transparent) {
    return _ZIZrenderer_get()->settexture(poly, name, shaded, transparent);
}

/* Gives the polygon the named texture with its own coordinates. */
static bool polytex_apply(ZIZpoly* poly, const char* name, const float* u, const float* v,
                          u8 shaded, u8 transparent) {
    return _ZIZrenderer_get()->applytexture(poly, name, u, v, shaded, transparent);
}

/* Overwrites the coordinates of a textured polygon; refused for a polygon
 * without texture or one whose owner is display-listed. */
static bool poly_setuv(ZIZpoly* poly, const float* u, const float* v) {
    return _ZIZrenderer_get()->setuv(poly, u, v);
}

/* Takes the polygon's texture away (its image reference dropped). */
static void poly_removetexture(ZIZpoly* poly) {
    _ZIZrenderer_get()->removetexture(poly);
}
