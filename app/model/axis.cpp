/* app/model/axis.cpp: Axis entities; see axis.h. */
#include "model/axis.h"

#include "model/icon.h"
#include "model/objman.h"
#include "model/object.h"
#include "model/select.h"

#include "xvt/xvt.h"

#include <string>
#include <vector>

/* The longest axis name, terminating zero included: one short of what a
 * name may hold. */
static const int AXIS_NAME_SIZE = ENTITY_NAME_MAX - 1;

/* What an axis offers: moving, turning, colouring and scaling its gizmo,
 * and its own deletion, and its row in the object manager. */
static const entity_ops AXIS_OPS = {
    .op_delete = axis_del,
    .op_set_colour = entity_set_colour,
    .op_translate = entity_translate,
    .op_rotate = entity_rotate,
    .op_set_orientation = entity_set_orientation,
    .op_scale = entity_scale,
    .op_objman_add = axis_objman_add,
};

// The first argument is unused because the row's place comes from the owner link. A null record or
// one of another kind is ignored.
void axis_objman_add(void*, entity_rec* axis) {
    if (axis == nullptr || axis->kind != KIND_AXIS) return;
    objman_add_under(axis->owner, axis);
}

/* The Axis entity of an Object, or null. */
static entity_rec* axis_of(entity_rec* object) {
    // The owner field means different things by kind: on an Object it is its Axis, on an Axis it
    // is the Object. Without the kind test, passing an Axis would return its Object as if it were
    // an axis.
    if (object == nullptr || object->kind != KIND_OBJECT) return nullptr;
    return object->owner;
}

/* Shows an axis on one Object; false when the icon could not be copied,
 * which stops the command. */
static bool axis_show_on(entity_rec* object) {
    ZIZobject* gizmo = ZIZobject_copy(icon_object(ICON_AXIS));
    if (gizmo == nullptr) {
        app_error_pair("axis", __LINE__, "unable to copy axis icon\n");
        return false;
    }
    ZIZobject_add(gizmo);
    // The gizmo grows with the Object: a radius of 2 asks for a size of 3.
    object_scale_safe(gizmo, 1.5f * ZIZobject_getradius(object->node));
    axis_new(object, gizmo);
    // axis_new returns nothing, so success shows only in the Object's owner link.
    if (axis_of(object) == nullptr) {
        // No record took the gizmo: nothing would ever delete it.
        ZIZobject_delete(gizmo);
        // Answering true lets the walk in axis_show_selected go on to the next Object.
        return true;
    }
    float p[3];
    ZIZobject_getpivot(object->node, p, 1);
    ZIZobject_setposition(gizmo, p);
    float q[4];
    ZIZobject_getorientation(object->node, q);
    ZIZobject_setorientation(gizmo, q);
    ZIZobject_attach(object->node, gizmo);
    return true;
}

void axis_show_selected(bool show) {
    for (entity_rec* o = selection_get_next(nullptr, KIND_OBJECT); o != nullptr;
         o = selection_get_next(o, KIND_OBJECT)) {
        entity_rec* axis = axis_of(o);
        if (!show) {
            if (axis != nullptr) {
                // The pose must be taken over first, since axis_del deletes the gizmo it is read
                // from.
                axis_apply_to_object(axis);
                axis_del(axis);
            }
        } else if (axis == nullptr) {
            // Objects handled before the failure keep their new axes.
            if (!axis_show_on(o)) return;
        }
    }
}

// One call serves the whole selection: with A showing an axis and B and C not, the call made at B
// also covers C, which the walk then passes over.
void axes_show() {
    for (entity_rec* o = selection_get_next(nullptr, KIND_OBJECT); o != nullptr;
         o = selection_get_next(o, KIND_OBJECT))
        if (axis_of(o) == nullptr) axis_show_selected(true);
}

void axes_hide() {
    for (entity_rec* o = selection_get_next(nullptr, KIND_OBJECT); o != nullptr;
         o = selection_get_next(o, KIND_OBJECT))
        if (axis_of(o) != nullptr) axis_show_selected(false);
}

// When this returns early the Object's owner is untouched and the gizmo still belongs to the
// caller.
void axis_new(entity_rec* object, ZIZobject* gizmo) {
    if (object == nullptr || object->kind != KIND_OBJECT) {
        app_warning_pair("axis", __LINE__, "invalid wzparent\n");
        return;
    }
    char name[AXIS_NAME_SIZE];
    // With 38 characters in all, "axis_" leaves 33 for the Object's name. Longer names that agree
    // that far give equal axis names, which the name index allows.
    str_copy(name, sizeof name, (std::string("axis_") + object->name).c_str());
    entity_rec* a = entity_alloc(sizeof(entity_rec), KIND_AXIS, name, "axis", __LINE__);
    if (a == nullptr) return;
    a->node = gizmo;
    a->modified = 0;
    // entity_alloc installs the empty table, so until this line the axis has no delete slot.
    a->ops = &AXIS_OPS;
    a->history_index = 0;
    a->history_count = 0;
    a->redo_count = 0;
    ZIZobject_getposition(gizmo, a->history_pos[0]);
    ZIZobject_getorientation(gizmo, a->history_quat[0]);
    // Both directions are needed: axis_of follows the Object's link, while
    // entity_delete_dependants finds axes by theirs.
    a->owner = object;
    object->owner = a;
    entity_notify(ENTITY_CHANGED_WORLD);
    ZIZuniverse_ready();
}

void axis_apply_to_object(entity_rec* axis) {
    if (axis == nullptr) return;
    entity_rec* object = axis->owner;
    if (object == nullptr) {
        app_warning_pair("axis", __LINE__, "axis seems to have no parent\n");
        return;
    }
    float p[3];
    ZIZobject_getposition(axis->node, p);
    ZIZobject_setpivot(object->node, p, 1);
    float q[4];
    ZIZobject_getorientation(axis->node, q);
    ZIZobject_setaxes(object->node, q);
}

// An axis without an owner, or whose owner has no node, is reported and left as it is, with
// nothing freed.
void axis_del(entity_rec* axis) {
    if (axis == nullptr) return;
    entity_rec* object = axis->owner;
    if (object == nullptr) {
        app_warning_pair("axis", __LINE__, "axis has no wzparent\n");
        return;
    }
    if (object->node == nullptr) {
        app_warning_pair("axis", __LINE__, "axis wzparent has no object\n");
        return;
    }
    // Leaving the selection hands a selected axis's pose to its Object.
    entity_delete_dependants(axis);
    ZIZobject_detach(object->node, axis->node);
    ZIZobject_delete(axis->node);
    // The link is cleared only if it still names this axis. From then on axis_of finds none and a
    // new axis can be shown.
    if (object->owner == axis) object->owner = nullptr;
    axis->owner = nullptr;
    axis_free(axis);
    entity_notify(ENTITY_CHANGED_WORLD);
}

// The gizmo is not touched here, so it has to be deleted beforehand, as axis_del does.
void axis_free(entity_rec* axis) {
    entity_free(axis);
}

// Only the scene nodes part. The owner links stay, which is how axis_attach_to_object finds the
// same gizmo again.
void axis_detach_from_object(entity_rec* object) {
    entity_rec* axis = axis_of(object);
    if (axis != nullptr) ZIZobject_detach(object->node, axis->node);
}

void axis_attach_to_object(entity_rec* object) {
    entity_rec* axis = axis_of(object);
    if (axis != nullptr) ZIZobject_attach(object->node, axis->node);
}

void axis_delete_all() {
    // Gathered first: each deletion changes the list.
    std::vector<entity_rec*> axes;
    // entity_get_next steps on from the previous record's own node, so that record must still
    // exist at each step.
    for (entity_rec* a = entity_get_next(nullptr, KIND_AXIS); a != nullptr;
         a = entity_get_next(a, KIND_AXIS))
        axes.push_back(a);
    for (entity_rec* a : axes) axis_del(a);
}
