/* core/vertex.h: the engine-internal side of vertices (the public ZIZvertex_
 * operations are in ziz/vertex.h): the bare record allocation, the in-place
 * reversal of a polygon's ring of vertex references, and the copy of a
 * vertex list for a copied object.
 */
#ifndef CORE_VERTEX_H
#define CORE_VERTEX_H

#include "ziz/records.h"

/* A new vertex: no normal, colour 0, 0, 0, flags clear, position (0, 0, 0),
 * next null; the caller sets position and next. Never null (allocation
 * failure is fatal). */
ZIZvertex* _ZIZvertex_alloc();

/* Reverses the ring whose first node *head designates, in place, and stores
 * the new first node in *head. Polygon closing needs it because references
 * are added at the front while a polygon is built. A null head pointer, or
 * an empty ring, is ignored. */
void _ZIZvertexref_reverse(ZIZlistnode** head);

/* A copy of the list starting at first, in the same order: positions, normals
 * (each copy owns its own) and colour bytes; every flag of the copies is
 * clear, has-colour included. Returns the copy's first vertex; null for an
 * empty list. Each copy is made by ZIZvertex_new, so copying a non-empty
 * list clears the engine's current object. */
ZIZvertex* _ZIZvertex_copylist(const ZIZvertex* first);

#endif
