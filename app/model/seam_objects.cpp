/* app/model/seam_objects.cpp
 * SEAM: stand-in for the hierarchy and axes; see seam_objects.h. */
#include "model/seam_objects.h"

// Leaves every hierarchy and axis link request without effect, except that deleting an axis clears
// the link back to it and frees its record.
void object_unlink_hierarchy(entity_rec*) {}
void object_relink_hierarchy(entity_rec*) {}
void object_detach_parents(entity_rec*) {}
void object_detach_children(entity_rec*) {}
void axis_detach_from_object(entity_rec*) {}
void axis_attach_to_object(entity_rec*) {}
void axis_del(entity_rec* axis) {
    if (axis == nullptr) return;
    // Cleared before the free, or the owner would keep a dangling pointer.
    if (axis->owner != nullptr && axis->owner->owner == axis) axis->owner->owner = nullptr;
    entity_free(axis);
}
void axis_apply_to_object(entity_rec*) {}
void object_attach(ZIZobject*, ZIZobject*) {}
