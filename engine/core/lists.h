/* core/lists.h: operations on engine lists (ZIZlistnode chains, see
 * ziz/lists.h). A list is a pointer to its first node, null when empty; the
 * operations make and free nodes only, never the data.
 */
#ifndef CORE_LISTS_H
#define CORE_LISTS_H

#include "ziz/lists.h"

/* A new node {data, next = list}: the new head of the list, which the caller
 * stores in place of the old head. Never null (the engine allocator ends the
 * program when memory runs out). */
ZIZlistnode* _ZIZlist_newnode(ZIZlistnode* list, void* data);

/* Joins b behind a and returns the joined list: b when a is null, else a
 * with b hung behind its last node. WARNING: a and b must not share nodes,
 * or the result loops. */
ZIZlistnode* _ZIZlist_append(ZIZlistnode* a, ZIZlistnode* b);

/* Frees every node of the list (not the data); null is ignored. */
void _ZIZlist_free(ZIZlistnode* list);

/* A new list of new nodes holding the same data in reverse order: a copy of
 * (a, b, c) is (c, b, a). Null for an empty list. */
ZIZlistnode* _ZIZlist_copy(const ZIZlistnode* list);

#endif
