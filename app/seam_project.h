/* app/seam_project.h
 * SEAM: stand-in for the project file. One behaviour: project files can be
 * neither written nor read yet, so a save or a read is refused with a
 * warning and every modified flag stays set. The project-file module
 * replaces it whole.
 */
#ifndef APP_SEAM_PROJECT_H
#define APP_SEAM_PROJECT_H

#include "entity.h"

void project_file_save(entity_rec* e, u8 plain_save);
/* Reads a project file into the scene; false: not read. */
bool project_file_read(const char* file);

#endif
