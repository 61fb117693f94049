/* The decimation and the coplanar merging as they stood before their inner
 * loops were made lean, kept for the randomised comparison with today's. */
#ifndef TESTS_APP_MESH_DECIMATE_REFERENCE_H
#define TESTS_APP_MESH_DECIMATE_REFERENCE_H

#include "mesh/zizext.h"

namespace decimate_reference {
bool tolvan6_decimate(polylist* pl, int count);
}

namespace optimise_reference {
void zizext_optimise(polylist* pl);
}

#endif
