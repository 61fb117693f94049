/* app/model/seam_paths.h
 * SEAM: stand-in for path entities and path nodes, and for the engine's
 * paths. One behaviour: there are no paths, so nothing plays along an
 * object, no object marks a path node, a path file cannot be written, the
 * PATHS section of a project holds only its comment statement and every
 * path statement is skipped with a "Message: " line.
 * The path module replaces it whole.
 */
#ifndef APP_SEAM_PATHS_H
#define APP_SEAM_PATHS_H

#include "model/entity.h"

#include "ziz.h"

#include <cstdio>

void paths_unlink_object(entity_rec* object);
/* Writes a Path entity's path file; false: not written. */
bool path_save_file(entity_rec* path, const char* file);
/* Whether node is the marker of an engine path node. */
bool node_is_pathnode_marker(ZIZobject* node);
/* Frees a Path_node entity (none exist without paths). */
void pathnode_free(entity_rec* node);
/* Deletes every Path entity (none exist without paths). */
void paths_delete_all();

/* The PATHS section of a project file and its statement reader. */
void path_save_env(std::FILE* f);
void path_load_env(float version, const char* text);

/* Lookup and deletion by name: there is no path to find or delete. */
ZIZpath* path_find_by_name(const char* name);
bool path_delete_by_name(const char* name);

#endif
