/* app/seam_project.cpp
 * SEAM: stand-in for the project file; see seam_project.h. */
#include "seam_project.h"

#include "xvt/xvt.h"

void project_file_save(entity_rec*, u8) {
    xvt_dlg_warning("Project files cannot be saved in this version; nothing was saved.");
}

bool project_file_read(const char* file) {
    xvt_dlg_warning("Project files cannot be read in this version: '%s'", file);
    return false;
}
