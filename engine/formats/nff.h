/* formats/nff.h: NFF text, the engine's own model format (read and written),
 * and the writer helpers that binary NFF shares with it: the texture letter,
 * the polygon-list reversal, the vertex numbering with the gathering of
 * texture coordinates, and the check of a count against the bytes a file
 * has left.
 */
#ifndef FORMATS_NFF_H
#define FORMATS_NFF_H

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "formats/nffread.h" // _ZIZfile_remaining
#include "ziz.h"

/* The NFF text reader and writers are public: ziz/model.h. */

/* ---- Shared with binary NFF ------------------------------------------------ */

/* 'V' neither, 'S' shaded, 'T' transparent, 'U' both. */
char _ZIZtex_letter(u8 shaded, u8 transparent);
/* Reverses a polygon list in place through the next links. */
void _ZIZpolylist_reverse(ZIZpoly** head);

/* The vertices one write numbers: the list written, each vertex's position
 * in it, and the (u, v) each received from the textures when coordinates
 * are written. Made and dropped by each write. */
struct _ZIZwritetable {
    std::vector<ZIZvertex*> vertices;
    std::unordered_map<const ZIZvertex*, s32> index;
    std::vector<float> u, v;
    std::vector<u8> hasuv;
};
/* Numbers the object's vertex list in list order. */
void _ZIZwrite_numbervertices(_ZIZwritetable* table, ZIZvertex* first);
/* Numbers the vertices the polygons use, each once, in the reverse order
 * of their first use along the list. */
void _ZIZwrite_numberused(_ZIZwritetable* table, ZIZpoly* polys);
/* Gives each vertex the (u, v) of the textured polygons that use it; a
 * vertex asked for two different pairs is split: a copy (position, normal,
 * colour) takes the new pair, replaces it in that polygon's ring and is
 * appended to the table and to owner's vertex list (when owner is given). */
void _ZIZwrite_indexvertices(_ZIZwritetable* table, ZIZobject* owner, ZIZpoly* polys);
/* After coordinates were written: the object's reference vertices are made
 * again from its vertex list and its geometry and noted poses set to its
 * pose, since the gathering may have added vertices. */
void _ZIZwrite_refresh(ZIZobject* object);

#endif
