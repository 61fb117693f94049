/* app/model/seam_paths.cpp
 * SEAM: stand-in for paths; see seam_paths.h. */
#include "model/seam_paths.h"

#include "model/utils.h"

// Answers path calls with fixed empty results and writes a bare section comment on saving; a
// loaded statement is only reported, cut to 60 characters.
void paths_unlink_object(entity_rec*) {}
bool path_save_file(entity_rec*, const char*) {
    return false;
}
bool node_is_pathnode_marker(ZIZobject*) {
    return false;
}
void pathnode_free(entity_rec* node) {
    // Releases the record, so the caller must drop its pointer.
    entity_free(node);
}

void paths_delete_all() {}

void path_save_env(std::FILE* f) {
    std::fputs("// PATHS;\n", f);
}

void path_load_env(float, const char* text) {
    app_message("path statements are not read in this version '%.60s'\n", text);
}

ZIZpath* path_find_by_name(const char*) {
    return nullptr;
}

bool path_delete_by_name(const char*) {
    return false;
}
