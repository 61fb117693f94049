/* app/seam_objects.cpp
 * SEAM: stand-in for object entities, hierarchy and axes; see seam_objects.h. */
#include "seam_objects.h"

void object_unlink_hierarchy(entity_rec*) {}
void object_relink_hierarchy(entity_rec*) {}
void axis_detach_from_object(entity_rec*) {}
void axis_attach_to_object(entity_rec*) {}
void axis_del(entity_rec*) {}
void axis_apply_to_object(entity_rec*) {}
