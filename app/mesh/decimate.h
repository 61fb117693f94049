/* app/mesh/decimate.h: mesh decimation: removes a requested number of
 * polygons from a deconstructed object while keeping its shape as far as it
 * can. Each step takes the face of least cost and merges it with a
 * neighbour across its cheapest edge, bending both onto a common plane when
 * they are not coplanar; a face whose every edge is sharp is collapsed onto
 * its longest edge instead. The changed neighbourhood is then repaired and
 * re-costed.
 */
#ifndef APP_MESH_DECIMATE_H
#define APP_MESH_DECIMATE_H

#include "mesh/decimesh.h"

/* A plane n . p = d. */
struct mesh_plane {
    float normal[3];
    double d;
};

/* Removes up to count faces (never below 4); the records change in place.
 * False when the topology turned out broken: the records are then void (no
 * polygon has corners) and the caller keeps its object as it was. */
bool tolvan6_decimate(polylist* pl, int count);

/* ---- The parts of a step (for tests) -------------------------------------- */

/* One step on the face of least cost; false when no face can be taken. */
bool face_least_cost(decimation_context* c);
/* The face the whole-list walk would take: the first strictly cheapest below
 * COST_NONE (the least-cost heap must agree with it). */
mesh_face* face_least_cost_scan(const decimation_context* c);
void face_cost(decimation_context* c, mesh_face* face);
bool edge_is_sharp(const face_edge* entry, const mesh_face* face);
float face_height_over_edge(const mesh_edge* edge, const mesh_face* face);
float edge_fold_cost(const mesh_edge* edge, const mesh_face* face);
float edge_merge_cost(const mesh_edge* edge, const mesh_face* face);
mesh_edge* face_cheapest_edge(const mesh_face* face);
mesh_edge* face_cheapest_edge_except(const mesh_face* face, const mesh_edge* skip);
mesh_edge* face_longest_edge(const mesh_face* face);
bool face_fix(decimation_context* c, mesh_face* face);

/* Runs a decimation's set-up on the records (points, edges, faces, costs)
 * and hands the context to the caller; null when the set-up refuses. */
decimation_context* decimation_begin(polylist* pl);
/* Ends it: writes back (or, after a broken topology, discards) and frees the
 * context; the answer of tolvan6_decimate. */
bool decimation_end(decimation_context* c);

#endif
