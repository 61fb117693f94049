/* app/model/icon.cpp: icon models and safe object scaling. */
#include "model/icon.h"

#include "model/object.h"

#include "model/workspace.h"
#include "model/select.h"

#include "xvt/xvt.h"

#include <cmath>
#include <cstring>

/* Icons are 0.02 of the world's radius; the world counts as at least 3.0. */
static const float ICON_FRACTION = 0.02f;
static const float MIN_WORLD_RADIUS = 3.0f;
// Used by icon_rescale when its computed scale comes out as zero, which object_scale_safe would
// refuse.
static const float FALLBACK_SCALE = 10.0f;
/* The smallest radius an object may be scaled to. */
static const float MIN_RADIUS = 0.04f;

/* The icon templates: one universe, one set; icons_load fills them. */
static icon_row icon_table[ICON_COUNT];

// With every row null again, the next icons_load fills the whole table even without reload, and
// icons_free has no dangling pointers to delete.
void icons_forget() {
    for (icon_row& r : icon_table) r.object = nullptr;
}

static u8 icons_visible = 1;

// A row outside 0..11 is ignored. The row starts without a template, so the next icons_load builds
// it.
void icon_table_set(int row, const char* model_file, u8 out_of_scene, float scale) {
    if (row < 0 || row >= ICON_COUNT) return;
    icon_row& r = icon_table[row];
    r.object = nullptr;
    str_copy(r.model_file, sizeof r.model_file, model_file);
    r.out_of_scene = out_of_scene;
    r.scale = scale;
}

// Null stands both for a bad row and for a template not loaded. The template stays the table's:
// callers copy it, as light_icon_copy does, and must not delete it.
ZIZobject* icon_object(int row) {
    return row >= 0 && row < ICON_COUNT ? icon_table[row].object : nullptr;
}

// Without reload only the rows still null are built, so a row that failed earlier is tried again;
// a failure leaves its row null and the others go on.
void icons_load(bool reload) {
    ZIZobject* dummy = ZIZterrain_newflat(0.0f, 1, 1, 0.0f, 0.0f, 4.0f, 4.0f, 0xFFF, 0xFFF, 1);
    if (dummy == nullptr)
        app_warning_pair("icon", __LINE__, "failed to generate dummy icon object\n");
    for (int i = 0; i < ICON_COUNT; ++i) {
        icon_row& r = icon_table[i];
        if (r.object != nullptr && !reload) continue;
        ZIZobject* obj = nullptr;
        if (r.model_file[0] == '\0') {
            obj = ZIZobject_copy(dummy);
            if (obj != nullptr) {
                ZIZobject_add(obj);
                object_scale_safe(obj, r.scale);
            }
        } else {
            char path[PROJECT_PATH_MAX];
            if (workspace_project() == nullptr || !str_join(path, sizeof path, workspace_project()->icons_dir, "/", r.model_file)) {
                xvt_dlg_warning("failed to load icon object '%s'\n", r.model_file);
            } else {
                obj = object_load_scaled(path, r.scale, 0, 0);
                if (obj == nullptr) xvt_dlg_warning("failed to load icon object '%s'\n", path);
            }
        }
        if (obj != nullptr) {
            if (r.out_of_scene) ZIZobject_remove(obj);
            else ZIZobject_setvisible(obj, 0);
        }
        r.object = obj;
    }
    ZIZobject_delete(dummy);
    ZIZuniverse_ready();
}

void icons_free() {
    for (icon_row& r : icon_table) {
        ZIZobject_delete(r.object);
        r.object = nullptr;
    }
}

// Sizes an icon to 0.02 of the world's radius, times factor. In a world of radius 50 an icon of
// radius 2 gives 0.02 / (2 / 50) = 0.5, hence a radius of 1. The result is the scale now applied:
// keep it and pass it as previous next time.
float icon_rescale(ZIZobject* icon, float previous, float factor) {
    if (previous == 0.0f) previous = 1.0f;
    // Undoes the last scale first, so that the radius read below is the icon's unscaled one and
    // repeated calls do not compound.
    object_scale_safe(icon, 1.0f / previous);
    float world = ZIZuniverse_getradius();
    if (world < MIN_WORLD_RADIUS) world = MIN_WORLD_RADIUS;
    float r = ZIZobject_getradius(icon);
    if (r == 0.0f) r = 1.0f;
    float s = ICON_FRACTION / (r / world);
    if (s == 0.0f) s = FALLBACK_SCALE;
    object_scale_safe(icon, s * factor);
    return s * factor;
}

// Extreme factors are applied in steps of 100 about the object's own position, the remainder last:
// 25000 becomes 100, 100 and 2.5, and 0.005 becomes 0.01 and 0.5.
bool object_scale_safe(ZIZobject* object, float factor) {
    // A factor that is not a positive number would flip or collapse the
    // object, and the stepping below would never end for an infinite one.
    if (object == nullptr || !std::isfinite(factor) || factor <= 0.0f) return false;
    float p[3];
    ZIZobject_getposition(object, p);
    if (factor <= 1.0f) {
        while (factor <= 0.01f) {
            if (ZIZobject_getradius(object) < MIN_RADIUS) {
                xvt_dlg_warning("object scaled too small\n");
                return false;
            }
            factor *= 100.0f;
            ZIZobject_scale(object, 0.01f, p);
            app_info("scaling down\n");
        }
    } else {
        while (factor >= 100.0f) {
            factor /= 100.0f;
            ZIZobject_scale(object, 100.0f, p);
            app_info("scaling up\n");
        }
    }
    if (ZIZobject_getradius(object) >= MIN_RADIUS) {
        ZIZobject_scale(object, factor, p);
        return true;
    }
    xvt_dlg_warning("object scaled too small\n");
    return false;
}

void entity_set_extents(entity_rec* e, const float wanted[3]) {
    if (e == nullptr || e->node == nullptr) return;
    float current[3], factors[3];
    ZIZobject_getextents(e->node, current);
    for (int i = 0; i < 3; ++i) {
        // A flat axis has no extent to divide by; counting it as 1 makes its factor the wanted
        // extent itself. Current 2, 4, 0 and wanted 4, 4, 1 give factors 2, 1, 1.
        if (current[i] < ZIZ_TOLERANCE) current[i] = 1.0f;
        factors[i] = wanted[i] / current[i];
    }
    if (e->ops->op_scale != nullptr) e->ops->op_scale(e, factors);
    selection_marker_rebuild(e);
}

// The new marker is made before the old one is touched, so a failure leaves the selection with the
// marker it had. An unselected entity is left alone.
void selection_marker_rebuild(entity_rec* e) {
    selection_entity* s = selection_find_by_entity(e);
    if (s == nullptr) return;
    ZIZobject* marker = selection_marker_new(e);
    if (marker == nullptr) return;
    ZIZobject_setcolor12(marker, s->primary ? MARKER_PRIMARY : MARKER_SECONDARY);
    ZIZobject* old = s->head.node;
    if (old != nullptr) {
        // A set handle means the old marker hangs on an entity's node; that link goes before the
        // marker is deleted.
        if (s->handle != nullptr) ZIZobject_detach(e->node, old);
        ZIZobject_delete(old);
    }
    s->head.node = marker;
    ZIZobject_attach(e->node, marker);
    s->handle = e->node;
    if (!markers_shown()) ZIZobject_remove(marker);
}

/* The icon scales kept by Light and Path entities live in their tails, which
 * their own modules define; without those kinds there is nothing to size. */
void icons_rescale_all() {
    if (entity_get_next(nullptr, KIND_LIGHT) != nullptr) app_info("\nrescalling light icon\n");
    if (entity_get_next(nullptr, KIND_PATH) != nullptr)
        app_info("\nrescalling path icons and path node icons\n");
}

// Flips one flag for the whole process and applies it to the Lights and Paths that exist now.
void icons_toggle_visible() {
    icons_visible = icons_visible ? 0 : 1;
    app_info(icons_visible ? "setting icons visible\n" : "setting icons invisible\n");
    for (entity_rec* e = entity_get_next(nullptr, KIND_LIGHT | KIND_PATH); e != nullptr;
         e = entity_get_next(e, KIND_LIGHT | KIND_PATH))
        ZIZobject_setvisible(e->node, icons_visible);
}

// The former node is only replaced, not deleted, so whoever frees it must hold its own pointer.
void icon_give_substitute_node(entity_rec* e) {
    if (e != nullptr) e->node = ZIZterrain_newflat(0.0f, 1, 1, 0.0f, 0.0f, 4.0f, 4.0f, 0xFFF, 0xFFF, 1);
}
