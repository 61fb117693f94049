/* core/terrain.h: the engine-internal side of terrains and terrain grids (the
 * public ZIZterrain_new... makers and ZIZterraingrid_ operations are in
 * ziz/object.h).
 *
 * A terrain is an object made from a regular grid of heights over the x-z
 * plane: vertex (i, j), i = 0..nx, j = 0..nz, stands at (x0 + i dx, height,
 * z0 + j dz). With positive cell sizes every terrain polygon faces -y, which
 * is up in this engine.
 *
 * A terrain grid indexes an object's polygons (or the universe's static
 * polygons) by cell, at most two per cell split by a diagonal, so that the
 * ground under a point is found without searching. The grid wraps around:
 * a point one full extent away finds the same ground.
 */
#ifndef CORE_TERRAIN_H
#define CORE_TERRAIN_H

#include "ziz/records.h"

/* Makes the polygons of a terrain object from the vertex table of the
 * terrain being made (row order, index (nx+1) j + i), then keeps the
 * reference vertices, sets the geometry and noted poses, adds the object to
 * the scene and names it "terrain". flat: one quadrilateral per cell,
 * chequered in the two 12-bit colours (the second where i + j is even);
 * otherwise two triangles per cell in colour1, with averaged vertex normals
 * when normals is set. The word has no effect. Nothing while no terrain is
 * being made or for a null object. */
void ZIZterrain_build(ZIZobject* object, s16 nx, s16 nz, s16 colour1, s16 colour2, u8 flat,
                      u8 twosided, u32 unused, u8 normals);

/* Reads (nx+1)(nz+1) heights, row by row, from a terminated text of numbers
 * separated by white space into heights (room for that many). False when
 * the text ends early or holds something that is no finite number ("nan",
 * "inf" and overflowing values included); heights are then partly written.
 * False for null or negative counts. */
bool _ZIZterrain_parseheights(const char* text, s16 nx, s16 nz, float* heights);

/* Sets the object's box corners, position and pivot (the centre of the two
 * corners), identity orientation, half extents and radius from the minimum
 * and maximum corners. Nothing for a null argument. */
void _ZIZterrain_setbounds(ZIZobject* object, const float minimum[3], const float maximum[3]);

/* Detaches the grid from its owner (or from the universe) and frees its
 * cells, not the record. Null is ignored. */
void _ZIZterraingrid_free(ZIZterraingrid* grid);

/* A new grid over the object's polygons, bounds from its vertices; attached
 * to nothing. Null (with the build's warnings) when the polygons do not make
 * a grid, and for null. */
[[nodiscard]] ZIZterraingrid* _ZIZterraingrid_fromobject(ZIZobject* object);

/* A new grid over the universe's static polygons, bounds from the static
 * scenery boxes that have an object; attached to nothing. Null without a
 * universe or static polygons, or when they do not make a grid. */
[[nodiscard]] ZIZterraingrid* _ZIZterraingrid_fromuniverse();

/* Per-axis minimum and maximum of the polygon's vertices (from +1e38 and
 * -1e38). Nothing for null. */
void _ZIZpoly_bounds(const ZIZpoly* poly, float minimum[3], float maximum[3]);

/* Per-axis minimum and maximum of the object's vertex positions (from +1e38
 * and -1e38). Nothing for null. */
void _ZIZobject_vertexbounds(const ZIZobject* object, float minimum[3], float maximum[3]);

/* Per-axis minimum of the lower corners and maximum of the upper corners of
 * the universe's static scenery boxes that have an object (from +1e38 and
 * -1e38). Without a universe the outputs stay at those start values. */
void _ZIZuniverse_bounds(float minimum[3], float maximum[3]);

/* Drops the point onto the ground: its y becomes the height of the grid's
 * surface under it (x and z unchanged), in the owner's geometry pose. normal
 * (may be null) receives the surface's unit normal there, distance (may be
 * null) the distance from the point to the nearest edge or diagonal of its
 * cell. Returns true; false, with the point unchanged, for a null grid or
 * point, a cell without polygons, or a vertical polygon (no single height). */
bool _ZIZterraingrid_intersect(const ZIZterraingrid* grid, float point[3], float normal[3],
                               float* distance);

/* Forgets a terrain being made (its vertex table is freed). For tests. */
void _ZIZterrain_reset();

#endif
