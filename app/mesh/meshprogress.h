/* app/mesh/meshprogress.h: how the mesh tools report their progress.
 *
 * Deconstruction, decimation and rebuilding are long loops over every vertex
 * and polygon; they report through one hook with the arguments of the
 * program's progress window (open, close, message, max, min, value,
 * percent_hi, percent_lo). The mesh tools sit below the user interface, so
 * the interface installs its progress window here; until it does (and in
 * tests and benchmarks) the reports go nowhere.
 */
#ifndef APP_MESH_MESHPROGRESS_H
#define APP_MESH_MESHPROGRESS_H

#include "ziz.h"

typedef void (*mesh_progress_fn)(u8 open, u8 close, const char* message, float max, float min,
                                 float value, s32 percent_hi, s32 percent_lo);

/* Installs the hook; null installs the one that does nothing. */
void mesh_progress_set(mesh_progress_fn fn);
/* The installed hook (never null). */
mesh_progress_fn mesh_progress_get();
/* One report through the installed hook. */
void mesh_progress(u8 open, u8 close, const char* message, float max, float min, float value,
                   s32 percent_hi, s32 percent_lo);

#endif
