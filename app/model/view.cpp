/* app/model/view.cpp: Vpoint entities; see view.h. */
#include "model/view.h"

#include "model/icon.h"
#include "model/object.h"
#include "model/objman.h"
#include "model/select.h"
#include "model/window.h"

#include "xvt/xvt.h"

#include <cmath>
#include <vector>

/* The viewpoint module's state: one universe, one current viewpoint. Cleared
 * by the scene reset (view_delete_all) and the tool windows' start-up. */
static struct {
    entity_rec* current; /* the current Vpoint entity, or null */
    u8 deleting_all;     /* view_delete_all is running: the last viewpoint may go */
    u8 jump;             /* Options > Viewpoint Jump: a selected viewpoint is jumped to */
} V;

entity_rec* view_current() { return V.current; }
void view_set_current(entity_rec* e) { V.current = e; }
void view_set_jump(u8 on) { V.jump = on; }

ZIZviewpoint* view_viewpoint(const entity_rec* e) {
    return e != nullptr && e->kind == KIND_VPOINT ? ((const viewpoint_entity*)e)->viewpoint
                                                  : nullptr;
}

/* The operations of viewpoints: their icon stands for them. */
static const entity_ops VIEW_OPS = {
    .op_delete = view_del,
    .op_set_colour = view_set_colour,
    .op_translate = view_translate,
    .op_rotate = view_rotate,
    .op_set_orientation = view_set_orientation,
    .op_scale = entity_scale,
    .op_save = entity_save_with_project,
    .op_objman_add = view_objman_add,
    .op_get_colour = entity_get_colour,
    .op_write_vrml = entity_write_vrml,
};

/* ---- Creation ----------------------------------------------------------- */

entity_rec* view_new(ZIZviewpoint* viewpoint, ZIZobject* icon, const char* name) {
    if (viewpoint == nullptr) {
        app_error_pair("view", __LINE__, "viewpoint has not been entered into the linked list\n");
        return nullptr;
    }
    entity_rec* e = entity_alloc(sizeof(viewpoint_entity), KIND_VPOINT, name, "view", __LINE__);
    if (e == nullptr) return nullptr;
    e->node = icon;
    e->ops = &VIEW_OPS;
    ZIZobject_getposition(icon, e->history_pos[0]);
    ZIZobject_getorientation(icon, e->history_quat[0]);
    ((viewpoint_entity*)e)->viewpoint = viewpoint;
    e->engine = viewpoint;
    entity_set_modified(e, 1, REFRESH_MAIN | REFRESH_ROW);
    return e;
}

void view_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->kind != KIND_VPOINT) return;
    if (objman_add_under(objman_environment(), e) == nullptr) return;
    objman_each_dependant(e, KIND_WINDOW_ZIZ, objman_run_slot);
}

ZIZobject* view_icon_new() {
    ZIZobject* icon = ZIZobject_copy(icon_object(ICON_VIEW));
    if (icon == nullptr) {
        app_error_pair("view", __LINE__, "unable to create viewpoint icon\n");
        return nullptr;
    }
    ZIZobject_add(icon);
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    float p[3], q[4];
    ZIZviewpoint_getposition(vp, p);
    ZIZviewpoint_getorientation(vp, q);
    ZIZobject_setposition(icon, p);
    ZIZobject_setorientation(icon, q);
    return icon;
}

void view_icon_sync(entity_rec* e) {
    ZIZviewpoint* vp = view_viewpoint(e);
    if (vp == nullptr || e->node == nullptr) return;
    float p[3], q[4];
    ZIZviewpoint_getposition(vp, p);
    ZIZviewpoint_getorientation(vp, q);
    ZIZobject_setorientation(e->node, q);
    ZIZobject_setposition(e->node, p);
}

/* ---- Slots -------------------------------------------------------------- */

void view_set_colour(entity_rec* e, int red, int green, int blue) {
    entity_set_colour(e, red, green, blue);
    entity_set_modified(e, 1, REFRESH_MAIN);
}

// The icon leads and the viewpoint takes the icon's pose. A viewpoint whose
// icon could not be made is moved directly, so it never jumps to the origin.

void view_translate(entity_rec* e, const float v[3], int frame) {
    ZIZviewpoint* vp = view_viewpoint(e);
    if (vp == nullptr) return;
    if (e->node == nullptr) {
        ZIZviewpoint_translate(vp, v, (s16)frame);
        return;
    }
    ZIZobject_translate(e->node, v, (s16)frame);
    float p[3];
    ZIZobject_getposition(e->node, p);
    ZIZviewpoint_setposition(vp, p);
}

void view_rotate(entity_rec* e, int axis, float radians, int frame) {
    ZIZviewpoint* vp = view_viewpoint(e);
    if (vp == nullptr) return;
    if (e->node == nullptr) {
        ZIZviewpoint_rotate(vp, (s16)axis, radians, (s16)frame);
        return;
    }
    ZIZobject_rotate(e->node, (s16)axis, radians, (s16)frame);
    float q[4];
    ZIZobject_getorientation(e->node, q);
    ZIZviewpoint_setorientation(vp, q);
}

void view_set_orientation(entity_rec* e, const float q[4]) {
    ZIZviewpoint* vp = view_viewpoint(e);
    if (vp == nullptr) return;
    ZIZobject_setorientation(e->node, q);
    ZIZviewpoint_setorientation(vp, q);
}

/* ---- Deletion ----------------------------------------------------------- */

/* Whether some Window_Ziz entity shows a viewpoint other than e. */
static bool other_viewpoint_shown(const entity_rec* e) {
    for (entity_rec* w = entity_get_next(nullptr, KIND_WINDOW_ZIZ); w != nullptr;
         w = entity_get_next(w, KIND_WINDOW_ZIZ))
        if (((window_entity*)w)->viewpoint != e) return true;
    return false;
}

static window_entity* window_showing(const entity_rec* e) {
    for (entity_rec* w = entity_get_next(nullptr, KIND_WINDOW_ZIZ); w != nullptr;
         w = entity_get_next(w, KIND_WINDOW_ZIZ))
        if (((window_entity*)w)->viewpoint == e) return (window_entity*)w;
    return nullptr;
}

void view_del(entity_rec* e) {
    if (e == nullptr) {
        app_error_pair("view", __LINE__, "No wzviewpoint in the delete function");
        return;
    }
    bool last = entity_count(KIND_VPOINT) < 2;
    if (last && !V.deleting_all) {
        xvt_dlg_warning("Last viewpoint cannot be deleted\n\n");
        return;
    }
    if (!other_viewpoint_shown(e) && !V.deleting_all) {
        xvt_dlg_warning("This would delete all windows");
        return;
    }
    entity_delete_dependants(e);

    for (window_entity* w = window_showing(e); w != nullptr; w = window_showing(e)) {
        ZIZwindow* only = ZIZuniverse_getwindows();
        // A window entity leaving the list leaves the selection first, so no
        // mark points at a freed record.
        entity_delete_dependants(&w->head);
        if (only != nullptr && ZIZwindow_next(only) == nullptr) {
            if (window_of(&w->head) != only)
                app_error_pair("view", __LINE__, "Window ptrs do not match \n\n");
        } else {
            ZIZwindow_delete(window_of(&w->head));
        }
        entity_unlink_free(&w->head);
    }

    ZIZviewpoint* vp = view_viewpoint(e);
    ZIZobject_delete(e->node);
    e->node = nullptr;
    if (last) {
        app_info("deleteing WZviewpoint %s\n\n", e->name);
    } else {
        app_info("deleteing ZIZviewpoint %s\n\n", e->name);
        ZIZviewpoint_delete(vp);
    }
    view_free(e);
    view_set_current(entity_get_next(nullptr, KIND_VPOINT));
}

void view_delete_all() {
    V.deleting_all = 1;
    for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
         e = entity_get_next(nullptr, KIND_VPOINT)) {
        if (e->ops->op_delete != nullptr) e->ops->op_delete(e);
        // A record its slot did not take off the list would stop the loop.
        if (list_find(entity_list_get(), e) != nullptr) view_free(e);
    }
    V.deleting_all = 0;
    view_set_current(nullptr);
}

void view_free(entity_rec* e) {
    if (e == nullptr) return;
    if (view_current() == e) view_set_current(nullptr);
    entity_free(e);
}

/* ---- Jump, Find and Fetch ----------------------------------------------- */

static bool viewpoint_jump_on() {
    return V.jump != 0;
}

void view_jump(entity_rec* w, entity_rec* v, bool direct) {
    if (v == nullptr || v->kind != KIND_VPOINT) return;
    if (direct) {
        if (w != nullptr && w->kind == KIND_WINDOW_ZIZ) {
            window_entity* we = (window_entity*)w;
            we->viewpoint = v;
            ZIZwindow_setviewpoint(window_of(w), view_viewpoint(v));
        }
    } else if (viewpoint_jump_on()) {
        ZIZwindow* f = ZIZuniverse_getfocuswindow();
        if (f == nullptr) {
            app_message("It is not possible to execute a viewpoint jump from object manager\n\n");
            return;
        }
        window_entity* we = window_entity_of(f);
        if (we != nullptr) {
            app_message("View selected via a window %s\n\n", we->head.name);
            we->viewpoint = v;
        }
        ZIZwindow_setviewpoint(f, view_viewpoint(v));
    }
    view_set_current(v);
    objman_rebuild();
}

void view_find_selected() {
    entity_rec* target = selection_get_primary(MASK_MOVEABLE);
    if (target == nullptr) {
        app_warning_pair("view", __LINE__, "Couldn't get a viewpoint\n");
        return;
    }
    entity_rec* v = view_current();
    if (v == nullptr) return;
    float p[3];
    ZIZobject_getposition(target->node, p);
    ZIZviewpoint_setposition(view_viewpoint(v), p);
    view_icon_sync(v);
    // The icon now has the viewpoint's orientation, so its own axes are the
    // viewpoint's even when another viewpoint is the universe's current one.
    float back[3] = {0.0f, 0.0f, -3.0f * ZIZobject_getradius(target->node)};
    if (v->ops->op_translate != nullptr) v->ops->op_translate(v, back, ZIZ_FRAME_OWN);
    entity_set_modified(v, 1, REFRESH_MAIN);
}

void view_fetch_selected() {
    entity_rec* target = selection_get_primary(MASK_MOVEABLE);
    if (target == nullptr) return;
    if (view_current() == nullptr) {
        app_warning_pair("view", __LINE__, "Couldn't get a viewpoint\n\n");
        return;
    }
    if (target == view_current()) {
        xvt_dlg_warning("You can't fetch a viewpoint only another resource\n");
        return;
    }
    object_place_in_view(target);
    entity_notify(ENTITY_CHANGED_MAIN);
}

namespace {

/* The sphere bounding the vertices of every visible Object in the scene:
 * the centre of their box and the farthest vertex from it. False when
 * there is none. */
bool visible_sphere(float centre[3], float* radius) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    auto each_vertex = [](auto f) {
        for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
             e = entity_get_next(e, KIND_OBJECT)) {
            ZIZobject* o = e->node;
            if (o == nullptr || !ZIZobject_getvisible(o) || !ZIZobject_isinuniverse(o)) continue;
            for (ZIZvertex* v = ZIZobject_getvertices(o); v != nullptr; v = ZIZvertex_next(v)) {
                float p[3];
                ZIZobject_getvertexposition(o, v, p);
                f(p);
            }
        }
    };
    each_vertex([&](const float p[3]) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = any ? std::fmin(lo[i], p[i]) : p[i];
            hi[i] = any ? std::fmax(hi[i], p[i]) : p[i];
        }
        any = true;
    });
    if (!any) return false;
    for (int i = 0; i < 3; ++i) centre[i] = 0.5f * (lo[i] + hi[i]);
    float r2 = 0.0f;
    each_vertex([&](const float p[3]) {
        float d2 = 0.0f;
        for (int i = 0; i < 3; ++i) d2 += (p[i] - centre[i]) * (p[i] - centre[i]);
        r2 = std::fmax(r2, d2);
    });
    *radius = std::sqrt(r2);
    return true;
}

/* The first 3D window showing the viewpoint, else the first one. */
ZIZwindow* window_showing(ZIZviewpoint* viewpoint) {
    for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w))
        if (ZIZwindow_getviewpoint(w) == viewpoint) return w;
    return ZIZuniverse_getwindows();
}

}  // namespace

bool view_show_all(ZIZviewpoint* viewpoint) {
    float centre[3], radius = 0.0f;
    if (viewpoint == nullptr || !visible_sphere(centre, &radius)) return false;
    // The renderer takes the view angle and near distance from the window
    // unless the viewpoint sets its own; the narrower angle and the farther
    // near distance of the two frame the sphere either way.
    float half = ZIZviewpoint_getviewangle(viewpoint);
    float hither = ZIZviewpoint_gethither(viewpoint);
    ZIZwindow* w = window_showing(viewpoint);
    if (w != nullptr) {
        float own = ZIZwindow_getviewangle(w);
        if (own > 0.0f && (half <= 0.0f || own < half)) half = own;
        hither = std::fmax(hither, ZIZwindow_gethither(w));
        int x = 0, y = 0, width = 0, height = 0;
        ZIZwindow_getposition(w, &x, &y, &width, &height);
        float aspect = ZIZviewpoint_getaspect(viewpoint);
        if (width > 0 && height > 0 && aspect > 0.0f) {
            // The vertical half angle, as the projection derives it.
            float vertical =
                std::atan(std::tan(half) * (float)height / ((float)width * aspect));
            half = std::fmin(half, vertical);
        }
    }
    if (!(half > 0.0f)) return false;
    // At this distance the sphere touches the narrower pair of sides of the
    // view; its nearest point stays beyond the near plane.
    float distance = std::fmax(radius / std::sin(half), radius + hither);
    float d[3], position[3];
    ZIZviewpoint_getdirection(viewpoint, d);
    for (int i = 0; i < 3; ++i) position[i] = centre[i] - distance * d[i];
    ZIZviewpoint_setposition(viewpoint, position);
    return true;
}

ZIZviewpoint* view_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_VPOINT);
    return e != nullptr ? (ZIZviewpoint*)e->engine : nullptr;
}

bool view_delete_by_name(const char* name) {
    return entity_delete_by_name(name, KIND_VPOINT);
}
