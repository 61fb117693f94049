/* app/documents/project_light.h: the LIGHTS section of the project file and
 * the reader of its "light" statements.
 *
 * From version 2.9 on each light type has its creating statement ("light
 * directed", "light point", "light spot") carrying its intensity, its spot
 * settings and the extents of its icon; attenuation, position, direction
 * and colour follow in statements of their own, which name the light.
 * Older files know directed lights only ("light new") and carry the ambient
 * intensity as "light ambient". A light is made at the origin shining along
 * +z and then moved and turned by its later statements.
 */
#ifndef APP_PROJECT_LIGHT_H
#define APP_PROJECT_LIGHT_H

#include <cstdio>

void light_save_env(std::FILE* f);
void light_load_env(float version, const char* text);

#endif
