/* app/model/select.cpp: the selection; see select.h. */
#include "model/select.h"

#include "model/follow.h"

#include "model/workspace.h"
#include "model/axis.h"
#include "model/path.h"
#include "model/polygon.h"
#include "model/view.h"

#include <cstdio>
#include <cstring>
#include <string>

/* Options > Markers, for the whole process. */
static u8 markers_on = 1;

bool markers_shown() { return markers_on != 0; }

// The cast relies on the entity head standing first in selection_entity. It checks no kind, and
// null passes through as null.
static selection_entity* as_sel(entity_rec* e) {
    return (selection_entity*)e;
}

/* ---- Records ------------------------------------------------------------ */

selection_entity* selection_new(void* handle, ZIZpoly* polygon, entity_rec* target,
                                const char* name, ZIZobject* marker, u8 primary) {
    entity_rec* e = entity_alloc(sizeof(selection_entity), KIND_SELECTION, name, "select",
                                 __LINE__);
    if (e == nullptr) return nullptr;
    // In a mark, the head's node is the marker itself, while handle is normally the engine object
    // the marker hangs on.
    e->node = marker;
    selection_entity* s = as_sel(e);
    s->handle = handle;
    s->polygon = polygon;
    s->target = target;
    s->primary = primary;
    s->visited = 0;
    // While markers are hidden, a new one leaves the scene at once; the mark keeps the pointer, so
    // markers_show can add it back later.
    if (!markers_on && marker != nullptr) ZIZobject_remove(marker);
    return s;
}

// Frees the record only. A marker has to be detached and deleted first, as selection_remove does,
// because the mark holds the pointer to it.
void selection_free(selection_entity* s) {
    entity_free(&s->head);
}

// Compares e by address and never reads through it, which lets selection_clear ask about a target
// that its removal has just freed.
selection_entity* selection_find_by_entity(const entity_rec* e) {
    if (e == nullptr) return nullptr;
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION))
        if (as_sel(m)->target == e) return as_sel(m);
    return nullptr;
}

selection_entity* selection_primary() {
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION))
        if (as_sel(m)->primary) return as_sel(m);
    return nullptr;
}

selection_entity* selection_first() {
    // With no marks left this is null, which ends the last loop of selection_clear.
    return as_sel(entity_get_next(nullptr, KIND_SELECTION));
}

bool entity_is_selected(const entity_rec* e) {
    return selection_find_by_entity(e) != nullptr;
}

int selection_count(u32 mask) {
    int n = 0;
    // Kinds are bits, so one mask can cover several: with two polygons and a sensor selected,
    // KIND_POLYGON gives 2 and KIND_POLYGON | KIND_SENSOR gives 3.
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION))
        if ((as_sel(m)->target->kind & mask) != 0) ++n;
    return n;
}

/* ---- Adding and removing ------------------------------------------------ */

static void marker_colour(selection_entity* s, s16 rgb) {
    if (s->head.node != nullptr) ZIZobject_setcolor12(s->head.node, rgb);
}

ZIZobject* selection_marker_new(entity_rec* e) {
    if (e == nullptr || e->node == nullptr) return nullptr;
    // The second argument grows with the node: a radius of 10 gives 0.5.
    ZIZobject* marker = ZIZobject_newboundingbox(e->node, 0.05f * ZIZobject_getradius(e->node));
    if (marker == nullptr) return nullptr;
    float q[4];
    ZIZobject_getorientation(e->node, q);
    // The box takes over the node's orientation, so that it turns with the node instead of keeping
    // axes of its own.
    ZIZobject_setaxes(marker, q);
    return marker;
}

static ZIZobject* moveable_marker(entity_rec* e) {
    ZIZobject* marker = selection_marker_new(e);
    // A marker that could not be made is passed on as null; the entity is then still selected,
    // only without a visible marker.
    if (marker != nullptr) ZIZobject_attach(e->node, marker);
    return marker;
}

void selection_add(entity_rec* e) {
    // Refusing an entity that is already selected keeps it to one mark, which matters because
    // selection_find_by_entity stops at the first match.
    if (e == nullptr || (e->kind & MASK_SELECTABLE) == 0 || entity_is_selected(e)) return;
    selection_entity* old = selection_primary();
    if (old != nullptr) {
        if (!workspace_pick_many()) {
            selection_remove(old->target);
        } else {
            // The old primary steps down before the new mark is made with primary set, so that
            // selection_primary finds the new one.
            old->primary = 0;
            marker_colour(old, MARKER_SECONDARY);
        }
    }
    if ((e->kind & (MASK_MOVEABLE | KIND_POLYGON)) != 0)
        e->scale[0] = e->scale[1] = e->scale[2] = 1.0f;

    selection_entity* s = nullptr;
    if ((e->kind & MASK_MOVEABLE) != 0) {
        s = selection_new(e->node, nullptr, e, "selection_moveable", moveable_marker(e), 1);
    } else if (e->kind == KIND_POLYGON) {
        ZIZobject* owner = e->owner != nullptr ? e->owner->node : nullptr;
        // A missing owner is only warned about: the mark is still made, with a null handle and its
        // marker attached to nothing. selection_remove then sees the null handle and skips the
        // detach.
        if (owner == nullptr)
            app_warning_pair("select", __LINE__, "failed to find the parent object for a polygon\n");
        ZIZobject* marker = polygon_marker_new(e);
        if (marker != nullptr && owner != nullptr) ZIZobject_attach(owner, marker);
        s = selection_new(owner, (ZIZpoly*)e->engine, e, "selection_polygon", marker, 1);
    } else if (e->kind == KIND_VERTEX) {
        vertex_entity* v = (vertex_entity*)e;
        // The vertex's own marker serves as both handle and marker; it is not attached here, so
        // removal deletes it without a detach.
        s = selection_new(v->marker, v->polygon, e, "selection_vertex", v->marker, 1);
    } else if (e->kind == KIND_SENSOR) {
        // The sensor's engine object becomes the handle, so selection_first_target can return it
        // although there is no marker.
        s = selection_new(e->engine, nullptr, e, "selection_sensor", nullptr, 1);
    } else if (e->kind == KIND_TEXTURE) {
        s = selection_new(nullptr, nullptr, e, "selection_texture", nullptr, 1);
    } else if (e->kind == KIND_ENVIRONMENT) {
        s = selection_new(nullptr, nullptr, e, "selection_environment", nullptr, 1);
    } else if (e->kind == KIND_WINDOW_ZIZ) {
        s = selection_new(nullptr, nullptr, e, "selection_zazaza", nullptr, 1);
    }
    // Null when the allocation failed or when no branch above handles this selectable kind.
    if (s == nullptr) return;
    marker_colour(s, MARKER_PRIMARY);
    if ((e->kind & MASK_MOVEABLE) != 0) {
        if (e->kind == KIND_VPOINT) {
            view_set_current(e);
            view_jump(nullptr, e, false);
        }
        follow_reset();
    }
}

/* Promotes the newest mark when marks remain and none is primary. */
static void promote_newest() {
    // Removing a secondary mark ends here, since the primary is still in place; only the loss of
    // the primary leads to a promotion.
    if (selection_primary() != nullptr) return;
    selection_entity* s = selection_first();
    if (s == nullptr) return;
    s->primary = 1;
    marker_colour(s, MARKER_PRIMARY);
    if ((s->target->kind & MASK_MOVEABLE) != 0) follow_reset();
}

// Undoes selection_add: the marker goes first, then the mark, then the entity itself if its kind
// lives only while selected. For polygons, vertices and path nodes, e is therefore invalid after
// the call, and callers must not touch it again.
void selection_remove(entity_rec* e) {
    if (e == nullptr || (e->kind & MASK_SELECTABLE) == 0) return;
    selection_entity* s = selection_find_by_entity(e);
    if (s == nullptr) return;
    ZIZobject* marker = s->head.node;
    if ((e->kind & MASK_MOVEABLE) != 0) {
        if (marker != nullptr) {
            // A null handle means that selection_marker_detach has already taken the marker off
            // the node, so it must not be detached a second time.
            if (s->handle != nullptr) ZIZobject_detach(e->node, marker);
            ZIZobject_delete(marker);
        }
        // The mark is freed before the entity, because its target field still points at e and a
        // walk over the marks reads through that field.
        selection_free(s);
        if (e->kind == KIND_AXIS) axis_apply_to_object(e);
        if (e->kind == KIND_PATH_NODE) pathnode_free(e);
    } else if (e->kind == KIND_POLYGON) {
        if (marker != nullptr) {
            // The handle is used rather than e->node because it records where the marker was
            // attached; polygon_rebind moves both to the new node.
            if (s->handle != nullptr) ZIZobject_detach((ZIZobject*)s->handle, marker);
            ZIZobject_delete(marker);
        }
        selection_free(s);
        polygon_free(e);
    } else if (e->kind == KIND_VERTEX) {
        ZIZobject_delete(marker);
        selection_free(s);
        vertex_free(e);
    } else {
        selection_free(s);
    }
    // Runs after the mark is freed, so that the removed mark can neither count as the primary nor
    // be promoted again.
    promote_newest();
}

void selection_toggle(entity_rec* e) {
    if (e == nullptr) return;
    if (entity_is_selected(e))
        selection_remove(e);
    else
        selection_add(e);
}

void selection_clear() {
    // Every mark goes, Vertex marks too: stopping at a promoted Vertex would
    // leave marks selected after "Deselect all".
    for (selection_entity* s = selection_primary(); s != nullptr; s = selection_primary()) {
        // The target is read before the removal frees the mark; afterwards
        // only pointer values are compared, never the freed records.
        entity_rec* target = s->target;
        // Each removal promotes another mark if any remain, which gives the loop its next primary
        // until the selection is empty.
        selection_remove(target);
        // A target outside MASK_SELECTABLE is refused by selection_remove and would come back as
        // primary forever. Leaving the loop hands such marks to the one below, which frees just
        // their records.
        if (selection_find_by_entity(target) == s) break; /* not removable */
    }
    while (selection_entity* s = selection_first()) selection_free(s);
}

/* ---- Walks -------------------------------------------------------------- */

entity_rec* selection_get_primary(u32 mask) {
    selection_entity* s = selection_primary();
    // Looks at the primary alone: if its kind is not in the mask the answer is null, even when a
    // secondary mark would match.
    return s != nullptr && (s->target->kind & mask) != 0 ? s->target : nullptr;
}

entity_rec* selection_get_next(entity_rec* prev, u32 mask) {
    // Null starts the walk at the first match. Otherwise prev is searched for again on each call:
    // with A, B and C selected, A gives B and C gives null.
    bool found = prev == nullptr;
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION)) {
        entity_rec* t = as_sel(m)->target;
        // This test comes before the comparison with prev, so the same mask must be used
        // throughout a walk. A prev that was deselected meanwhile is not found either, and the
        // walk ends with null.
        if ((t->kind & mask) == 0) continue;
        if (found) return t;
        if (t == prev) found = true;
    }
    return nullptr;
}

entity_rec* selection_next_unvisited(void*, u32 mask) {
    // Each call starts again from the head of the list and relies on the visited flags, not on a
    // previous entity, so marks may come or go between calls.
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION)) {
        selection_entity* s = as_sel(m);
        if ((s->target->kind & mask) != 0 && !s->visited) {
            s->visited = 1;
            return s->target;
        }
    }
    // Nothing is left, so the flags of these kinds are cleared for the next walk: with A and B
    // selected, the calls give A, B, null and then A again.
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION))
        if ((as_sel(m)->target->kind & mask) != 0) as_sel(m)->visited = 0;
    return nullptr;
}

void selection_reset_visited() {
    // Clears the flags whatever the kind, for a walk of selection_next_unvisited that was left
    // before it returned null and would otherwise resume halfway.
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION))
        as_sel(m)->visited = 0;
}

void selection_set_colour(int red, int green, int blue) {
    for (entity_rec* e = selection_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
         e = selection_get_next(e, MASK_SAVEABLE))
        if (e->ops->op_set_colour != nullptr) {
            // The slot must leave e selected, because the next step of the loop looks for e among
            // the marks.
            e->ops->op_set_colour(e, red, green, blue);
            entity_set_modified(e, 1, REFRESH_MAIN);
        }
}

void* selection_first_target() {
    selection_entity* s = selection_primary();
    // Also null for a primary without a handle, such as a texture, or one whose marker is set
    // aside by selection_marker_detach.
    return s != nullptr ? s->handle : nullptr;
}

void* selection_secondary(void* handle) {
    selection_entity* p = selection_primary();
    if (p == nullptr) return nullptr;
    if (handle != nullptr && handle == p->handle) {
        app_warning_pair("select", __LINE__, "primary entity has been passed to find secondary\n");
        return nullptr;
    }
    // Null asks for the first secondary. With secondary handles X and Y, null gives X, X gives Y
    // and Y gives null; the primary is passed over.
    bool found = handle == nullptr;
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION)) {
        selection_entity* s = as_sel(m);
        if (s->primary) continue;
        if (found) return s->handle;
        if (s->handle == handle) found = true;
    }
    return nullptr;
}

/* ---- Markers ------------------------------------------------------------ */

void markers_show(bool show) {
    // Stored as well as applied, since selection_new reads it for marks made later.
    markers_on = show ? 1 : 0;
    for (entity_rec* m = entity_get_next(nullptr, KIND_SELECTION); m != nullptr;
         m = entity_get_next(m, KIND_SELECTION)) {
        if (m->node == nullptr) continue;
        if (show)
            ZIZobject_add(m->node);
        else
            ZIZobject_remove(m->node);
    }
}

// Each mark keeps its own set-aside state (handle cleared), rather than one
// slot for the whole program, so transforms of two entities in one step
// cannot lose a marker.
void selection_marker_detach(entity_rec* e) {
    // Acts only while the marker hangs on the entity's present node, so a second call in a row
    // changes nothing.
    selection_entity* s = selection_find_by_entity(e);
    if (s == nullptr || s->head.node == nullptr || e->node == nullptr || s->handle != e->node)
        return;
    ZIZobject_detach(e->node, s->head.node);
    // The null handle is the sign that the marker is set aside: reattaching requires it, and
    // selection_remove skips its own detach on it.
    s->handle = nullptr;
}

void selection_marker_reattach(entity_rec* e) {
    // A handle that is still set means the marker was never taken off, and attaching it again is
    // refused. Restoring the handle afterwards lets selection_remove detach the marker as usual.
    selection_entity* s = selection_find_by_entity(e);
    if (s == nullptr || s->head.node == nullptr || e->node == nullptr || s->handle != nullptr ||
        (e->kind & MASK_MOVEABLE) == 0)
        return;
    ZIZobject_attach(e->node, s->head.node);
    s->handle = e->node;
}
