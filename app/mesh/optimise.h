/* app/mesh/optimise.h: coplanar polygon merging: neighbouring polygons of a
 * deconstructed object that lie in one plane, look alike and together form
 * a convex polygon are joined into one, pass after pass, until a pass joins
 * nothing. Only polygon records change; the vertex records stay.
 */
#ifndef APP_MESH_OPTIMISE_H
#define APP_MESH_OPTIMISE_H

#include "mesh/zizext.h"

/* A corner of the newcomer found at the position of a corner of the kept
 * polygon. */
struct shared_vertex {
    vertex_geom* vertex; /* the newcomer's corner record */
    int newcomer_index;  /* its place in the newcomer */
    int kept_index;      /* the matching corner's place in the kept polygon */
};

/* Merges until a pass merges nothing; the pair's polygon list is replaced
 * by the last pass's list and the absorbed records are freed. */
void zizext_optimise(polylist* pl);

/* Same normal (within the tolerance), same colour, and both untextured or
 * both with the same image name. */
bool polys_mergeable(const poly_geom* newcomer, const poly_geom* kept);
/* Fills shared with one shared_vertex record per newcomer corner that lies
 * on a kept corner; the count, or 0 when the pair may not be merged (too
 * many corners together, or one lies wholly on the other). */
int poly_shared_vertices(const poly_geom* newcomer, const poly_geom* kept, list* shared);
/* The outline of the two polygons as one, straight corners removed; a new
 * array (wzmalloc) and its length in *length, or null when the two do not
 * make one simple outline. */
vertex_geom** poly_merge_ring(const poly_geom* kept, const poly_geom* newcomer, int shared, int* length,
                              list* shared_list);
bool poly_ring_is_convex(vertex_geom* const* ring, int n);

#endif
