/* app/seam_uvmap.cpp
 * SEAM: stand-in for uv maps; see seam_uvmap.h. */
#include "seam_uvmap.h"

void uvmap_remove(entity_rec*) {}
