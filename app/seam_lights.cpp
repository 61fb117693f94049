/* app/seam_lights.cpp
 * SEAM: stand-in for Light entities; see seam_lights.h. */
#include "seam_lights.h"

void light_delete_all() {}
