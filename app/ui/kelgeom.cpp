/* app/ui/kelgeom.cpp: the Object Geometry window and its operations on the
 * selected Objects and picked polygons.
 *
 * An operation that changes geometry never edits an engine object in place:
 * the object is taken apart into mesh records, the records are edited, a
 * new engine object is built from them and put in place of the old one
 * under the same entity, which keeps its name, pivot, links, axis,
 * selection, paths, textures and uv maps. Each Object is asked about first
 * (Continue, Skip, Cancel); picked polygons whose Object is not itself
 * selected are asked about once per Object and rebuilt with it.
 */
#include "ui/kelgeom.h"

#include "mesh/decimate.h"
#include "mesh/meshprogress.h"
#include "mesh/optimise.h"
#include "mesh/replace.h"
#include "mesh/zizext.h"
#include "model/axis.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/kelmerge.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#define MODULE "object"

enum {
    GEOM_MERGE = 1,
    GEOM_PIVOT_SHOW = 13,
    GEOM_PIVOT_HIDE = 14,
};

/* The operations in the order the rest of the program numbers them: the
 * name the questions show and the button that starts each. */
static const struct {
    const char* name;
    long button;
} GEOM_OPS[GEOM_OP_COUNT] = {
    {"TRIMESH", 4},
    {"OPTIMISE", 5},
    {"REDUCE LEVEL OF DETAIL", 2},
    {"MAKE FLAT SHADED", 12},
    {"MAKE SINGLE SIDED", 6},
    {"MAKE  GOURAUD SHADED", 11},
    {"TOGGLE SHADING", 10},
    {"TOGGLE VISIBILITY", 9},
    {"MAKE DOUBLE SIDED", 7},
    {"TURN INSIDE OUT", 3},
    {"ADD/REMOVE FROM SIMULATION", 8},
    {"DECIMATE", 15},
};

static bool op_rebuilds(int op) {
    switch (op) {
    case GEOM_TRIMESH:
    case GEOM_OPTIMISE:
    case GEOM_FLAT:
    case GEOM_SINGLE:
    case GEOM_GOURAUD:
    case GEOM_DOUBLE:
    case GEOM_INSIDE_OUT:
    case GEOM_DECIMATE:
        return true;
    default:
        return false;
    }
}

static bool op_on_polygons(int op) {
    switch (op) {
    case GEOM_TRIMESH:
    case GEOM_FLAT:
    case GEOM_SINGLE:
    case GEOM_GOURAUD:
    case GEOM_DOUBLE:
    case GEOM_INSIDE_OUT:
        return true;
    default:
        return false;
    }
}

long geom_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_GEOM), win);
        geom_dialog_update();
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_GEOM), win, ev);
        break;
    case XVT_E_CONTROL: {
        const long id = ev->v.ctl.id;
        if (id == GEOM_MERGE) {
            tool_window_open(tool_window_get(TW_MERGE), merge_eh);
        } else if (id == GEOM_PIVOT_SHOW) {
            axes_show();
        } else if (id == GEOM_PIVOT_HIDE) {
            axes_hide();
        } else {
            for (int op = 0; op < GEOM_OP_COUNT; ++op)
                if (GEOM_OPS[op].button == id) object_geometry_op(op);
        }
        break;
    }
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void geom_dialog_update() {
    tool_window* tw = tool_window_get(TW_GEOM);
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    int count = 0;
    for (entity_rec* e = selection_get_next(nullptr, KIND_OBJECT | KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_OBJECT | KIND_POLYGON))
        ++count;
    dialog_title_update(tw);
    dialog_enable_controls(count >= 1, tw);
}

const char* geom_op_name(int op) { return op >= 0 && op < GEOM_OP_COUNT ? GEOM_OPS[op].name : ""; }

int geom_decimate_most(int polys) {
    return polys > GEOM_DECIMATE_FLOOR ? polys - GEOM_DECIMATE_FLOOR : 0;
}

int geom_decimate_count(const char* answer) {
    if (answer == nullptr) return 0;
    errno = 0;
    char* end = nullptr;
    long k = std::strtol(answer, &end, 10);
    if (end == answer) return 0;
    // A count beyond what an object can hold asks for everything that may
    // go; a negative one for nothing.
    if (errno == ERANGE || k > INT_MAX) return k < 0 ? 0 : INT_MAX;
    return k < 0 ? 0 : (int)k;
}

/* ---- The record edits ----------------------------------------------------- */

/* Smooth shading: every corner of the marked polygons takes the normal
 * summed from its polygons. A vertex made flat before has no normal left,
 * so it gets one again; a vertex whose sum cancels keeps what it had. */
static void gouraud_apply(polylist* pl) {
    normals_compute(pl);
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) {
        auto* g = (poly_geom*)n->data;
        if (!g->marked) continue;
        for (s32 k = 0; k < g->count; ++k) {
            vertex_geom* r = g->vertices[k];
            if (r->summed[0] == 0.0f && r->summed[1] == 0.0f && r->summed[2] == 0.0f) continue;
            for (int a = 0; a < 3; ++a) r->normal[a] = r->summed[a];
            r->has_normal = 1;
        }
    }
}

/* The edit of op on the marked records; false when it broke them. */
static bool records_edit(int op, polylist* pl, int count) {
    switch (op) {
    case GEOM_TRIMESH: polys_triangulate(pl); return true;
    case GEOM_OPTIMISE: zizext_optimise(pl); return true;
    case GEOM_FLAT: polys_clear_normals(pl); return true;
    case GEOM_SINGLE: polys_set_bothsides(pl, 0); return true;
    case GEOM_GOURAUD: gouraud_apply(pl); return true;
    case GEOM_DOUBLE: polys_set_bothsides(pl, 1); return true;
    case GEOM_INSIDE_OUT: polys_flip(pl, true); return true;
    case GEOM_DECIMATE: return tolvan6_decimate(pl, count);
    default: return true;
    }
}

static const float IDENTITY[4] = {0, 0, 0, 1};

/* An object taken out of the simulation stays out when it is rebuilt: the
 * new object leaves the scene as the switch takes it out, its children,
 * axis and marker staying where they are. */
static void keep_out_of_scene(entity_rec* e, bool was_in_scene) {
    if (was_in_scene || !ZIZobject_isinuniverse(e->node)) return;
    entity_detach_children(e);
    ZIZobject_remove(e->node);
    entity_reattach_children(e);
}

/* Rebuilds the Object e's engine object with op. With polygons null every
 * polygon is edited; otherwise only those taken from the engine polygons
 * of the given Polygon entities. When no object comes of it the entity
 * keeps its old one, as it was, and the user is told. */
static bool object_rebuild(int op, entity_rec* e, int count, const std::vector<entity_rec*>* polygons) {
    ZIZobject* node = e->node;
    float p[3], q[4];
    ZIZobject_getposition(node, p);
    ZIZobject_getorientation(node, q);
    ZIZobject_setorientation(node, IDENTITY);
    polylist* pl = zizext_deconstruct(node);
    ZIZobject* fresh = nullptr;
    if (pl != nullptr) {
        for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) {
            auto* g = (poly_geom*)n->data;
            g->marked = 1;
            if (polygons != nullptr) {
                g->marked = 0;
                for (entity_rec* poly : *polygons)
                    if ((ZIZpoly*)poly->engine == g->source) g->marked = 1;
            }
        }
        if (records_edit(op, pl, count)) fresh = zizext_build(pl);
    }
    if (fresh == nullptr) {
        // The build closes the progress window itself; an edit or a
        // deconstruction that failed before it leaves the window open.
        mesh_progress(0, 1, "", 100, 0, 0, 100, 0);
        polylist_free(pl);
        ZIZobject_setorientation(node, q);
        app_warning_pair(MODULE, __LINE__, "unable to rebuild object '%s', it is left as it was\n", e->name);
        return false;
    }
    const bool in_scene = ZIZobject_isinuniverse(node) != 0;
    ZIZobject_add(fresh);
    ZIZobject_setposition(fresh, p);
    ZIZobject_setorientation(fresh, q);
    ZIZobject_setorientation(node, q);
    object_replace_geometry(fresh, e, pl);
    polylist_free(pl);
    ZIZobject_delete(node);
    keep_out_of_scene(e, in_scene);
    return true;
}

/* A coarser copy for the distance from the current viewpoint; an object
 * too close to the viewer gives none and stays as it was. */
static bool object_reduce(entity_rec* e) {
    ZIZobject* node = e->node;
    float p[3], q[4], eye[3] = {0, 0, 0};
    ZIZobject_getposition(node, p);
    ZIZobject_getorientation(node, q);
    ZIZobject_setorientation(node, IDENTITY);
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    if (vp != nullptr) ZIZviewpoint_getposition(vp, eye);
    ZIZobject* fresh = ZIZobject_reduce(node, ZIZvector_distance(p, eye), 0);
    ZIZobject_setorientation(node, q);
    if (fresh == nullptr) {
        app_warning_pair(MODULE, __LINE__, "unable to reduce object '%s', it is left as it was\n", e->name);
        return false;
    }
    const bool in_scene = ZIZobject_isinuniverse(node) != 0;
    ZIZobject_add(fresh);
    ZIZobject_setposition(fresh, p);
    ZIZobject_setorientation(fresh, q);
    object_replace_geometry(fresh, e, nullptr);
    ZIZobject_delete(node);
    keep_out_of_scene(e, in_scene);
    return true;
}

/* The three switches act on the engine object itself. */
static void object_toggle(int op, entity_rec* e) {
    ZIZobject* node = e->node;
    if (op == GEOM_SHADING) {
        if (ZIZobject_getshading(node) == 0) {
            ZIZobject_setshading(node, 1);
            app_message("setting object to shading ON\n");
        } else {
            ZIZobject_setshading(node, 0);
            app_message("setting object to shading OFF\n");
        }
    } else if (op == GEOM_VISIBILITY) {
        if (ZIZobject_getvisible(node) == 0) {
            ZIZobject_setvisible(node, 1);
            app_message("setting object to visible\n");
        } else {
            ZIZobject_setvisible(node, 0);
            app_message("setting object to invisible\n");
        }
    } else if (op == GEOM_SIMULATION) {
        // Its children, axis and marker stay in the scene: only the object
        // itself comes and goes.
        entity_detach_children(e);
        if (!ZIZobject_isinuniverse(node)) {
            ZIZobject_add(node);
            app_message("setting object to added\n");
        } else {
            ZIZobject_remove(node);
            app_message("setting object to removed\n");
        }
        entity_reattach_children(e);
    }
}

/* ---- The operation over the selection ------------------------------------- */

enum { ANSWER_CONTINUE = 1, ANSWER_SKIP = 2, ANSWER_CANCEL = 3 };

/* The selected Polygon entities whose polygon belongs to node. */
static std::vector<entity_rec*> picked_polygons_of(ZIZobject* node) {
    std::vector<entity_rec*> out;
    for (entity_rec* poly = selection_get_next(nullptr, KIND_POLYGON); poly != nullptr;
         poly = selection_get_next(poly, KIND_POLYGON))
        if (poly->node == node) out.push_back(poly);
    return out;
}

static void geom_cursor(long cursor) {
    xvt_win w = tool_window_open_window(TW_GEOM);
    if (w != nullptr) xvt_win_set_cursor(w, cursor);
}

void object_geometry_op(int op) {
    if (op < 0 || op >= GEOM_OP_COUNT) return;
    const char* name = GEOM_OPS[op].name;
    busy_begin();
    // Polygon entities whose object this operation has dealt with already;
    // they are compared, never read, since a rebuild may free them.
    std::unordered_set<const entity_rec*> handled;
    bool cancelled = false, changed = false;

    for (entity_rec* e = selection_get_next(nullptr, KIND_OBJECT); e != nullptr && !cancelled;
         e = selection_get_next(e, KIND_OBJECT)) {
        if (e->node == nullptr) continue;
        for (entity_rec* poly : picked_polygons_of(e->node)) handled.insert(poly);
        const s32 n = ZIZobject_numpolys(e->node);
        int count = 0;
        if (op == GEOM_DECIMATE) {
            char message[128], proposal[16], answer[33];
            std::snprintf(message, sizeof message,
                          "Current number of polys: - %d\n\nEnter number of polys to remove: ", (int)n);
            std::snprintf(proposal, sizeof proposal, "%d", (int)n / 10);
            if (xvt_dlg_string_prompt(message, proposal, answer, sizeof answer) == nullptr) {
                cancelled = true;
                break;
            }
            count = geom_decimate_count(answer);
            // The decimator keeps at least 4 faces: a count past what the
            // object can lose is refused with what it can, and the object
            // is left alone.
            const int most = geom_decimate_most((int)n);
            if (count > most) {
                char range[96];
                edit_range_text(range, sizeof range, EDIT_RANGE_WHOLE, 0, most);
                xvt_dlg_warning("Edit field contains invalid value\nNumber of polys to remove: %s",
                                range);
                continue;
            }
        } else {
            const int a = xvt_dlg_ask("Continue", "Skip", "Cancel",
                                      "%s\n\nObject : '%s'\n\n The object has %d polygons.\n", name,
                                      e->name, (int)n);
            if (a == ANSWER_CANCEL) {
                cancelled = true;
                break;
            }
            if (a == ANSWER_SKIP) continue;
        }
        geom_cursor(XVT_CURSOR_WAIT);
        if (op_rebuilds(op))
            object_rebuild(op, e, count, nullptr);
        else if (op == GEOM_REDUCE)
            object_reduce(e);
        else
            object_toggle(op, e);
        changed = true;
        entity_set_modified(e, 1, REFRESH_MAIN | REFRESH_ROW);
    }

    // Picked polygons of Objects not selected themselves: one question and
    // one rebuild serve all the picked polygons of one object. The walk
    // starts again after each, since a rebuild may take polygons off the
    // selection.
    while (!cancelled) {
        entity_rec* poly = nullptr;
        for (entity_rec* s = selection_get_next(nullptr, KIND_POLYGON); s != nullptr;
             s = selection_get_next(s, KIND_POLYGON))
            if (handled.count(s) == 0) {
                poly = s;
                break;
            }
        if (poly == nullptr) break;
        handled.insert(poly);
        entity_rec* owner = poly->owner;
        if (owner == nullptr || owner->kind != KIND_OBJECT || owner->node == nullptr ||
            owner->node != poly->node)
            continue;
        if (op_on_polygons(op)) {
            const int a = xvt_dlg_ask("Continue", "Skip", "Cancel", "%s\n\nPoly(s) : '%s'\n", name,
                                      poly->name);
            if (a == ANSWER_CANCEL) {
                cancelled = true;
                break;
            }
            if (a == ANSWER_SKIP) continue;
            const std::vector<entity_rec*> picked = picked_polygons_of(owner->node);
            for (entity_rec* s : picked) handled.insert(s);
            geom_cursor(XVT_CURSOR_WAIT);
            object_rebuild(op, owner, 0, &picked);
            changed = true;
        }
        entity_set_modified(owner, 1, REFRESH_MAIN | REFRESH_ROW);
    }

    // What was done before a Cancel stays done, so the scene is readied
    // for it all the same: the rebuilt objects are prepared and the old
    // ones freed.
    if (!cancelled || changed) {
        ZIZuniverse_ready();
        tool_windows_set_changed(1);
    }
    geom_cursor(XVT_CURSOR_ARROW);
    busy_end();
}
