/* app/mesh/uv.h: texture co-ordinates projected through a uv map's gizmo.
 *
 * Planar: each vertex is carried along the projection plane's normal onto
 * the plane of the gizmo's polygon with id 1, and its place there, counted
 * from the gizmo's corner over its extents, is u and v; the engine polygons
 * get them directly and the mesh stays as it is.
 *
 * Cylindrical and spherical: the angle about the gizmo's y axis (from its
 * -x direction, through +z) gives u, the height (cylinder) or the polar
 * angle (sphere) gives v. These give each polygon corner its own
 * co-ordinates, so the Object is taken apart into mesh records, every
 * corner whose co-ordinates differ from its shared vertex gets a vertex of
 * its own, and the Object is rebuilt. A polygon that straddles the seam
 * (the -x direction, where u runs from 1 back to 0) continues past 1 on its
 * +z side; a corner on the axis or at a pole, where the angle means
 * nothing, takes the mean u of the polygon's other corners.
 *
 * As everywhere, v counts from the image's other edge: v = 1 - the
 * fraction along the gizmo's y.
 */
#ifndef APP_MESH_UV_H
#define APP_MESH_UV_H

#include "model/entity.h"

/* The point where the line {origin, direction} meets the plane n . x + d
 * = 0, and its parameter t (point = origin + t direction). False, with the
 * point the origin and t 0, when the line runs along the plane. */
bool ray_plane_intersect(const float n[3], float d, const float origin[3], const float direction[3],
                         float point[3], float* t);

/* The projections of a Uvmap entity onto its Object. The planar one
 * refuses, with a warning, a gizmo that has no polygon with id 1. */
void uv_planar(entity_rec* uvmap);
void uv_cylindrical(entity_rec* uvmap);
void uv_spherical(entity_rec* uvmap);
/* The projection of the uv map's mapping. */
void uv_project(entity_rec* uvmap);
/* Installs uv_project as the uv maps' projection. */
void uv_install();

#endif
