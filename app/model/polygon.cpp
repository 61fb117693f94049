/* app/model/polygon.cpp: Polygon entities; see polygon.h. */
#include "model/polygon.h"

#include "model/icon.h"
#include "model/object.h"
#include "model/objman.h"
#include "model/select.h"

#include "xvt/xvt.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

/* Names made from a polygon's handle are cut at this length, inside the
 * name limit; "poly_0x" and a 64-bit handle take 23 characters, so no
 * digit is ever lost. */
static const std::size_t POLYGON_NAME_CUT = 31;

static polygon_entity* as_polygon(entity_rec* e) {
    return (polygon_entity*)e;
}

static ZIZpoly* poly_of(const entity_rec* e) {
    return (ZIZpoly*)e->engine;
}

static const entity_ops POLYGON_OPS = {
    .op_delete = polygon_del,
    .op_copy = polygon_copy,
    .op_set_colour = polygon_set_colour,
    .op_translate = polygon_texture_translate,
    .op_rotate = polygon_texture_rotate,
    .op_scale = polygon_texture_scale,
    .op_apply_texture = polygon_apply_texture,
    .op_objman_add = polygon_objman_add,
};

static void no_after_delete() {}
static void (*after_delete)() = no_after_delete;

void polygon_after_delete_set(void (*fn)()) {
    after_delete = fn != nullptr ? fn : no_after_delete;
}

/* ---- Records ------------------------------------------------------------ */

void polygon_name_make(char* name, std::size_t size, const ZIZpoly* polygon) {
    if (name == nullptr || size == 0) return;
    // The whole pointer: a 64-bit handle printed through an int conversion
    // would lose its upper half, and two polygons could share a name.
    char full[64];
    std::snprintf(full, sizeof full, "poly_0x%" PRIxPTR, (std::uintptr_t)polygon);
    std::size_t cut = size - 1 < POLYGON_NAME_CUT ? size - 1 : POLYGON_NAME_CUT;
    const std::size_t length = std::strlen(full);
    if (length < cut) cut = length;
    std::memcpy(name, full, cut);
    name[cut] = '\0';
}

entity_rec* polygon_new(ZIZpoly* polygon, ZIZobject* owner_node, entity_rec* owner) {
    if (polygon == nullptr) {
        app_warning_pair("polygon", __LINE__, "unable to complete polygon selection\n");
        return nullptr;
    }
    char name[ENTITY_NAME_MAX];
    polygon_name_make(name, sizeof name, polygon);
    entity_rec* e = entity_alloc(sizeof(polygon_entity), KIND_POLYGON, name, "polygon", __LINE__);
    if (e == nullptr) {
        app_warning_pair("polygon", __LINE__, "unable to complete polygon selection\n");
        return nullptr;
    }
    e->engine = polygon;
    e->node = owner_node;
    e->owner = owner;
    e->modified = 0;
    e->ops = &POLYGON_OPS;
    // A new entity counts as visited: a propagation that makes it grows the
    // selection by one ring of neighbours per press, not to the whole
    // connected surface at once.
    as_polygon(e)->visited = 1;
    return e;
}

void polygon_free(entity_rec* e) {
    if (e == nullptr) {
        app_warning_pair("polygon", __LINE__, "unable to complete polygon remove list\n");
        return;
    }
    entity_free(e);
}

entity_rec* polygon_find(ZIZpoly* polygon) {
    if (polygon == nullptr) return nullptr;
    for (entity_rec* e = entity_get_next(nullptr, KIND_POLYGON); e != nullptr;
         e = entity_get_next(e, KIND_POLYGON))
        if (e->engine == polygon) return e;
    return nullptr;
}

/* ---- The marker --------------------------------------------------------- */

/* Puts the marker at the polygon's centre with its z axis along the normal. */
static void marker_place(ZIZobject* marker, ZIZpoly* polygon) {
    float centre[3], normal[3];
    ZIZpoly_getcenter(polygon, centre);
    ZIZpoly_getnormal(polygon, normal);
    ZIZobject_setposition(marker, centre);
    ZIZobject_alignaxis(marker, 2, normal);
}

ZIZobject* polygon_marker_new(entity_rec* e) {
    if (e == nullptr || poly_of(e) == nullptr) return nullptr;
    ZIZpoly* polygon = poly_of(e);
    float centre[3], p[3];
    ZIZpoly_getcenter(polygon, centre);
    const int n = ZIZpoly_numvertices(polygon);
    float sum = 1.0f;
    for (int i = 0; i < n; ++i) {
        ZIZvertex_getposition(ZIZpoly_getvertex(polygon, (s16)i), p);
        sum += ZIZvector_distance(centre, p);
    }
    const float size = n > 0 ? sum / (float)n * 0.08f : 0.08f;
    ZIZobject* marker = ZIZobject_copy(icon_object(ICON_POLY_MARKER));
    if (marker == nullptr) {
        app_error_pair("polygon", __LINE__, "unable to copy poly marker icon\n");
        return nullptr;
    }
    ZIZobject_add(marker);
    if (!object_scale_safe(marker, size)) {
        xvt_dlg_warning("polygon to small to show selection marker\n");
        // The refused copy is deleted rather than only taken out of the
        // scene, where nothing would ever free it.
        ZIZobject_remove(marker);
        ZIZobject_delete(marker);
        return nullptr;
    }
    marker_place(marker, polygon);
    return marker;
}

void polygon_rebind(ZIZobject* new_node, ZIZpoly* new_polygon, entity_rec* e) {
    if (e == nullptr) return;
    selection_entity* s = selection_find_by_entity(e);
    if (s != nullptr) {
        ZIZobject* marker = s->head.node;
        // The marker hangs on the old node until now; it must be off it
        // before the caller deletes that node.
        if (marker != nullptr && s->handle != nullptr)
            ZIZobject_detach((ZIZobject*)s->handle, marker);
        s->handle = nullptr;
        if (marker != nullptr && new_polygon != nullptr) marker_place(marker, new_polygon);
        s->polygon = new_polygon;
        e->node = new_node;
        if (marker != nullptr && new_node != nullptr) ZIZobject_attach(new_node, marker);
        s->handle = new_node;
    }
    char name[ENTITY_NAME_MAX];
    polygon_name_make(name, sizeof name, new_polygon);
    entity_set_name(e, name);
    e->engine = new_polygon;
    e->node = new_node;
}

/* ---- Slots -------------------------------------------------------------- */

void polygon_del(entity_rec* e) {
    if (e == nullptr) {
        xvt_dlg_warning("invalid poly passed to delete poly \n");
        return;
    }
    ZIZpoly* polygon = poly_of(e);
    ZIZobject* node = e->node;
    ZIZobject_beginedit(node);
    const bool deleted = ZIZpoly_delete(polygon);
    if (!deleted) {
        // The engine refused (an object's last polygon) and has said why:
        // the polygon is still there, so its entity and its selection stay.
        ZIZobject_endedit(node, 1, 1, 0);
        return;
    }
    // The polygon is gone: its mark leaves the selection, which frees a
    // selected entity; one that was not selected is freed here.
    const bool selected = entity_is_selected(e);
    entity_delete_dependants(e);
    if (!selected) polygon_free(e);
    ZIZobject_endedit(node, 1, 1, 0);
    ZIZobject_recenter(node, 1, 0, 0);
    after_delete();
}

void polygon_copy(entity_rec* e) {
    if (e == nullptr || e->owner == nullptr || e->owner->kind != KIND_OBJECT) {
        xvt_dlg_warning("Unable to copy\n");
        return;
    }
    // The clipboard gets the whole Object; the copy is the newest
    // Clipboard_copy entity.
    object_copy(e->owner);
    entity_rec* c = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
    if (c != nullptr && c->base_kind == KIND_OBJECT)
        ((object_entity*)c)->vrml_anchor[0] = '\0';
}

void polygon_set_colour(entity_rec* e, int red, int green, int blue) {
    if (e == nullptr) return;
    ZIZpoly_setrgb(poly_of(e), (u8)red, (u8)green, (u8)blue);
}

void polygon_texture_translate(entity_rec* e, const float v[3], int) {
    if (e == nullptr || v == nullptr) return;
    const float d[2] = {v[0], v[1]};
    ZIZpoly_shifttexture(poly_of(e), d);
}

void polygon_texture_rotate(entity_rec* e, int axis, float angle, int) {
    if (e == nullptr) return;
    ZIZpoly_rotatetexture(poly_of(e), axis == 0 ? angle : 0.0f);
}

void polygon_texture_scale(entity_rec* e, const float factors[3]) {
    if (e == nullptr || factors == nullptr) return;
    // Enlarging the polygon enlarges its pattern: the texture's own scale
    // counts repeats, so it goes the other way. A factor that is not a
    // positive number would leave no texture to see.
    if (!std::isfinite(factors[0]) || factors[0] <= 0.0f) return;
    ZIZpoly_scaletexture(poly_of(e), 1.0f / factors[0]);
}

void polygon_apply_texture(entity_rec* e, char* file, u8 shaded, u8 transparent) {
    if (e == nullptr || file == nullptr) return;
    if (!ZIZpoly_settexture(poly_of(e), file, shaded, transparent))
        xvt_dlg_warning("unable to apply texture '%s' to polygon\n", file);
}

void polygon_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->owner == nullptr) return;
    objman_item* owner_row = (objman_item*)e->owner->objman_row;
    const bool made = owner_row != nullptr && owner_row->children == nullptr;
    objman_item* row = objman_add_under(e->owner, e);
    // A row list made for a polygon is named after the Object it lists
    // under, not after the polygon that happened to come first.
    if (made && row != nullptr && row->holder != nullptr) {
        const std::string name = std::string("object list ") + e->owner->name;
        str_copy(row->holder->name, sizeof row->holder->name, name.c_str());
    }
}

/* ---- Propagation's angle test ------------------------------------------- */

bool polygon_normal_qualifies(const float a[3], const float b[3], float threshold, bool above) {
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Unit normals can give a product a hair outside [-1, 1]; acos of that
    // is not a number, and no comparison with it would hold.
    if (dot > 1.0f) dot = 1.0f;
    if (dot < -1.0f) dot = -1.0f;
    const double angle = std::acos((double)dot) / (2.0 * M_PI) * 360.0;
    return above ? angle > threshold : angle < threshold;
}
