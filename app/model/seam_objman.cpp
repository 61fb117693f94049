/* app/model/seam_objman.cpp
 * SEAM: stand-in for the object manager; see seam_objman.h. */
#include "model/seam_objman.h"

void objman_row_refresh(entity_rec*) {}
void objman_rebuild() {}
void object_objman_add(void*, entity_rec*) {}
void objman_drop_reset() {}
