/* ziz/vertex.h: vertices.
 *
 * Positions and normals are stored in the owner's geometry frame. The
 * getters answer in the current world frame of the engine's current object
 * (the owner of the polygon last given to ZIZpoly_getvertex), whatever object
 * the vertex belongs to; with no current object they answer stored values.
 */
#ifndef ZIZ_VERTEX_H
#define ZIZ_VERTEX_H

#include "ziz/records.h"
#include "ziz/types.h"

/* A new vertex at the position, in no object; clears the current object. */
[[nodiscard]] ZIZvertex* ZIZvertex_new(const float position[3]);
/* Stores the normal as given (not normalised); a zero vector is refused
 * (false, nothing stored). False for null. */
bool ZIZvertex_setnormal(ZIZvertex* vertex, const float normal[3]);
/* true and out = the vertex's own normal (world rule above); false and
 * 0,0,0 without one or for null. */
bool ZIZvertex_getnormal(ZIZvertex* vertex, float out[3]);
/* Frees the vertex and its normal; unlinks nothing. False for null. */
bool ZIZvertex_delete(ZIZvertex* vertex);
/* out = the position (world rule above); nothing written for null. out must
 * not be null. */
void ZIZvertex_getposition(ZIZvertex* vertex, float out[3]);
/* The next vertex of its list; null for null. */
ZIZvertex* ZIZvertex_next(ZIZvertex* vertex);

#endif
