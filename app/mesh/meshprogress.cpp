/* app/mesh/meshprogress.cpp: the progress hook of the mesh tools. */
#include "mesh/meshprogress.h"

// Sends each report through one shared function pointer that starts at this empty function and
// returns to it on null, so the call needs no test.
static void progress_none(u8, u8, const char*, float, float, float, s32, s32) {}

// Returns a reference so that mesh_progress_set can assign through it.
static mesh_progress_fn& progress_hook() {
    static mesh_progress_fn hook = progress_none;
    return hook;
}

void mesh_progress_set(mesh_progress_fn fn) {
    progress_hook() = fn != nullptr ? fn : progress_none;
}

mesh_progress_fn mesh_progress_get() {
    return progress_hook();
}

void mesh_progress(u8 open, u8 close, const char* message, float max, float min, float value,
                   s32 percent_hi, s32 percent_lo) {
    progress_hook()(open, close, message, max, min, value, percent_hi, percent_lo);
}
