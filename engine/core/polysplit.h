/* core/polysplit.h: cutting a concave polygon of an object into convex
 * pieces. The renderer and picking work on convex polygons only, while model
 * files and the builder deliver any simple outline.
 *
 * Where the pieces go: while the owner's keep-convex-pieces byte is set, the
 * polygon in the owner's list stays whole and a copy of it is cut, every
 * piece (and every vertex a cut makes) going into the owner's convex-piece
 * record; otherwise the polygon itself is cut and the new pieces go to the
 * front of the owner's polygon list, whose count follows. Vertices are
 * shared between pieces and never moved. A polygon without an owner is left
 * alone.
 */
#ifndef CORE_POLYSPLIT_H
#define CORE_POLYSPLIT_H

#include "ziz/records.h"

/* The entry point: cuts the polygon (or, with keep-convex-pieces set, a copy
 * of it in the convex-piece record, made on first use) into convex pieces.
 * Callers call it for polygons whose convex bit is clear. Null and
 * ownerless polygons are ignored. */
void _ZIZpoly_makeconvex(ZIZpoly* poly);

/* Cuts the polygon itself (wherever it lies) at its first reflex corner and
 * goes on cutting both halves until every piece is convex; nothing when it
 * has no reflex corner. An outline of more than 64 corners is cut by a
 * plane sweep instead (n log n in its corners; other pieces, as valid),
 * unless the sweep finds it not simple. A resolved texture is shared out so that each corner
 * keeps its coordinates. Null and ownerless polygons are ignored. */
void _ZIZpoly_splitconcave(ZIZpoly* poly);

/* True when the diagonal between the ring references a (a reflex corner) and
 * b may be cut: it leaves both ends inside the polygon's angle there and
 * crosses no edge. *preferred (may be null) tells whether it also leaves
 * both new angles at a below 180 degrees. False when either reference is
 * not on the polygon's ring or an argument is null. */
bool _ZIZpoly_diagonal_ok(ZIZpoly* poly, const ZIZlistnode* a, const ZIZlistnode* b,
                          bool* preferred);

/* For outlines with no acceptable diagonal (folded or self-crossing): removes
 * a spike (a corner whose second neighbour coincides with it) or cuts the
 * outline where two of its edges cross, then makes the results convex. The
 * crossing cut makes a new vertex and a two-sided piece without texture.
 * When neither applies the polygon stays as it is. */
void _ZIZpoly_split_fallback(ZIZpoly* poly);

#endif
