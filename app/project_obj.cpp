/* app/project_obj.cpp: the object statements of the project file; see
 * project_obj.h. (interim: no object entities yet) */
#include "project_obj.h"

#include "project.h"

void object_rendering_words(u8, char* out, int) { out[0] = '\0'; }
u8 object_rendering_style(const char*) { return 0; }
void object_save_env(std::FILE* f) {
    std::fputs("// OBJECTS;\n", f);
    std::fputs("\n", f);
    std::fputs("// HIERARCHYS;\n", f);
    std::fputs("\n", f);
}
void object_load_env(float, const char*) {}
