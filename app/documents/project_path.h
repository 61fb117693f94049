/* app/documents/project_path.h: the PATHS section of the project file and
 * the reader of its "path" statements.
 *
 * A path's nodes live in its own path file; the project names that file
 * and the node icon's model file, and records the colour, the icon's
 * extents and how the path is shown and played. Files of version 2.9 and
 * later and older files have their own readers.
 */
#ifndef APP_PROJECT_PATH_H
#define APP_PROJECT_PATH_H

#include <cstdio>

void path_save_env(std::FILE* f);
void path_load_env(float version, const char* text);
void path_load_env_v29(const char* text);
void path_load_env_pre29(const char* text);

#endif
