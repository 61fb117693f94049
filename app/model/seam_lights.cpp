/* app/model/seam_lights.cpp
 * SEAM: stand-in for Light entities; see seam_lights.h. */
#include "model/seam_lights.h"

#include "model/utils.h"

// Answers the light calls with fixed results: saving writes a single comment statement, and
// loading reports the statement, cut to 60 characters, without parsing it.
void light_delete_all() {}

void light_save_env(std::FILE* f) {
    std::fputs("// LIGHTS;\n", f);
}

void light_load_env(float, const char* text) {
    app_message("light statements are not read in this version '%.60s'\n", text);
}

ZIZlight* light_find_by_name(const char*) {
    return nullptr;
}

bool light_delete_by_name(const char*) {
    return false;
}
