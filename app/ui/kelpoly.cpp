/* app/ui/kelpoly.cpp: the Polygon window and "Propagate selection"; see
 * kelpoly.h.
 *
 * Propagation takes each visited Object apart into mesh records, because
 * the records tell which polygons share a welded vertex; the engine object
 * itself is not changed.
 */
#include "ui/kelpoly.h"

#include "mesh/zizext.h"
#include "model/polygon.h"
#include "model/select.h"
#include "model/workspace.h"
#include "ui/frame.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cfloat>
#include <cstdio>

enum {
    POLY_PROPAGATE = 1,
    POLY_THRESHOLD_LABEL = 2,
    POLY_THRESHOLD = 3,
    POLY_ONLY_GROUP = 4,
    POLY_ABOVE = 5,
    POLY_BELOW = 6,
    POLY_SHARED = 7,
    POLY_SHARED_LABEL = 8,
};

/* Vertex counts of the engine are 16-bit: asking for more shared vertices
 * than that selects nothing, as the largest count does. */
static const float SHARED_MAX = 32767.0f;

void polygon_window_install() {
    polygon_after_delete_set(manipulator_drive_selection);
}

long polygon_eh(xvt_win win, xvt_event* ev) {
    tool_window* tw = tool_window_get(TW_POLYGON);
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL:
        switch (ev->v.ctl.id) {
        case POLY_PROPAGATE: polygon_propagate(); break;
        case POLY_ABOVE:
        case POLY_BELOW: check_radio_in_group(win, ev->v.ctl.id, POLY_ABOVE, POLY_BELOW); break;
        default: break;
        }
        break;
    default:
        break;
    }
    if (ev->type != XVT_E_DESTROY) xvt_tx_process_event(win, ev);
    return 0;
}

/* ---- Propagate selection ------------------------------------------------ */

namespace {

struct propagate_params {
    int shared;      /* vertices a polygon must share with the selected ones */
    float threshold; /* degrees */
    bool above;      /* propagate above the angle, else below it */
};

/* Reads the fields and writes back what is used; false when the threshold
 * is not a number (refused as every tool window refuses one). */
bool read_params(xvt_win win, propagate_params* out) {
    char text[32];
    float shared = 0.0f;
    if (!edit_field_number(xvt_win_get_ctl(win, POLY_SHARED), &shared)) shared = 0.0f;
    if (shared < 1.0f) shared = 1.0f;
    if (shared > SHARED_MAX) shared = SHARED_MAX;
    out->shared = (int)shared;
    std::snprintf(text, sizeof text, "%d", out->shared);
    xvt_win_set_title(xvt_win_get_ctl(win, POLY_SHARED), text);

    out->above = xvt_ctl_is_checked(xvt_win_get_ctl(win, POLY_ABOVE));

    xvt_win threshold_field = xvt_win_get_ctl(win, POLY_THRESHOLD);
    float threshold = 0.0f;
    if (!edit_field_number(threshold_field, &threshold)) {
        edit_field_refuse(threshold_field, "Threshold angle", EDIT_RANGE_FROM, -FLT_MAX, FLT_MAX);
        return false;
    }
    if (threshold < 0.0f) threshold = 0.0f;
    if (threshold > 180.0f) threshold = 180.0f;
    out->threshold = threshold;
    std::snprintf(text, sizeof text, "%f", (double)threshold);
    xvt_win_set_title(threshold_field, text);
    return true;
}

/* Whether the record's normal stands right against the normal of at least
 * one selected polygon, the selection as it is now. */
bool qualifies(const poly_geom* g, const propagate_params& p) {
    for (entity_rec* s = selection_get_next(nullptr, KIND_POLYGON); s != nullptr;
         s = selection_get_next(s, KIND_POLYGON)) {
        float normal[3];
        ZIZpoly_getnormal((ZIZpoly*)s->engine, normal);
        if (polygon_normal_qualifies(g->normal, normal, p.threshold, p.above)) return true;
    }
    return false;
}

/* One visit of the Object of e: the polygons that share enough vertices
 * with the polygons selected before the visit, and whose normals qualify,
 * are selected. */
void visit(entity_rec* e, const propagate_params& p) {
    ((polygon_entity*)e)->visited = 1;
    ZIZobject* node = e->node;
    entity_rec* owner = e->owner;
    const u8 was_suppressed = progress_is_suppressed();
    progress_set_suppressed(1);
    polylist* pl = zizext_deconstruct(node);
    progress_set_suppressed(was_suppressed);
    if (pl == nullptr) return;

    for (list_node* n = list_first(pl->vertices); n != nullptr; n = list_next(pl->vertices, n))
        ((vertex_geom*)n->data)->mark = 0;
    for (list_node* n = list_first(pl->polygons); n != nullptr; n = list_next(pl->polygons, n)) {
        poly_geom* g = (poly_geom*)n->data;
        g->marked = 0;
        for (entity_rec* s = selection_get_next(nullptr, KIND_POLYGON); s != nullptr;
             s = selection_get_next(s, KIND_POLYGON)) {
            if (g->source == nullptr || s->engine != g->source) continue;
            g->marked = 1;
            ((polygon_entity*)s)->visited = 1;
            for (s32 k = 0; k < g->count; ++k) g->vertices[k]->mark = 1;
        }
    }

    for (list_node* n = list_first(pl->polygons); n != nullptr; n = list_next(pl->polygons, n)) {
        poly_geom* g = (poly_geom*)n->data;
        if (g->marked || g->source == nullptr) continue;
        int shared = 0;
        for (s32 k = 0; k < g->count; ++k)
            if (g->vertices[k]->mark != 0) ++shared;
        if (shared < p.shared || !qualifies(g, p)) continue;
        entity_rec* added = polygon_new(g->source, node, owner);
        if (added == nullptr) continue;
        selection_toggle(added);
        tool_windows_set_changed(1);
    }
    polylist_free(pl);
}

}  // namespace

void polygon_propagate() {
    tool_window* tw = tool_window_get(TW_POLYGON);
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;

    for (entity_rec* e = selection_get_next(nullptr, KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_POLYGON))
        ((polygon_entity*)e)->visited = 0;

    propagate_params p{};
    if (!read_params(tw->window, &p)) return;

    // Growing the selection must keep what it grows from: with pick-many
    // off each new polygon would replace, and free, the ones before it.
    const u8 many = workspace_pick_many();
    workspace_set_pick_many(1);
    // Selection records in the order they were made; the walk reaches the
    // records it appends, which count as visited from the start.
    list* entities = entity_list_get();
    for (list_node* n = list_first(entities); n != nullptr; n = list_next(entities, n)) {
        entity_rec* m = (entity_rec*)n->data;
        if (m->kind != KIND_SELECTION) continue;
        entity_rec* target = ((selection_entity*)m)->target;
        if (target == nullptr || target->kind != KIND_POLYGON) continue;
        if (((polygon_entity*)target)->visited) continue;
        visit(target, p);
    }
    workspace_set_pick_many(many);
    entity_notify(ENTITY_CHANGED_MAIN);
}
