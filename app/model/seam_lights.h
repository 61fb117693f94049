/* app/model/seam_lights.h
 * SEAM: stand-in for Light entities and their project statements. One
 * behaviour: nothing makes Light entities yet, so deleting them all has
 * nothing to do, the LIGHTS section of a project holds only its comment
 * statement and every light statement is skipped with a "Message: " line.
 * The light module replaces it whole.
 */
#ifndef APP_SEAM_LIGHTS_H
#define APP_SEAM_LIGHTS_H

#include "ziz.h"

#include <cstdio>

void light_delete_all();
void light_save_env(std::FILE* f);
void light_load_env(float version, const char* text);

/* Lookup and deletion by name: there is no light to find or delete. */
ZIZlight* light_find_by_name(const char* name);
bool light_delete_by_name(const char* name);

#endif
