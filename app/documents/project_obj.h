/* app/documents/project_obj.h: the OBJECTS and HIERARCHYS sections of the project
 * file and the reader of its "object" statements.
 *
 * An object is stored as the name of its model file plus its pose, pivot,
 * flags, render style, uv maps and VRML anchor; its geometry stays in the
 * model file, which a project save requires to be saved first. Hierarchy
 * links follow all objects, so both ends exist when a link is read.
 */
#ifndef APP_PROJECT_OBJ_H
#define APP_PROJECT_OBJ_H

#include "model/entity.h"

#include <cstdio>

void object_save_env(std::FILE* f);
void object_load_env(float version, const char* text);
/* Ends what a renaming load statement left: the next statements name the
 * objects as they are called. Every load and every file read begins so. */
void object_load_renames_forget();

/* The rendering words of an object's render style, as written. */
void object_rendering_words(u8 style, char* out, int size);
/* The render style the words of text ask for. */
u8 object_rendering_style(const char* text);

#endif
