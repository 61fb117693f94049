/* core/merge.h: merging several loaded objects into one, used when a model
 * file's objects are loaded as a single object and by 3D text, which merges
 * the copies of its characters.
 */
#ifndef CORE_MERGE_H
#define CORE_MERGE_H

#include "ziz/records.h"

/* The object of the list's first node absorbs every later object: their
 * vertices, reference vertices, polygons and portals move to the front of
 * its lists of the same kind, and the emptied objects are freed (an object
 * without polygons is freed without contributing). Afterwards the list holds
 * only its first node (the caller still frees that one); every polygon
 * names the first object as owner, its polygon count is recounted, and its
 * box and frame are refitted (_ZIZobject_fitbounds with the principal-axes
 * flag). Returns 1; 0 when the list or its first object is null. */
u8 _ZIZobject_mergelist(ZIZlistnode* list, u8 principal);

#endif
