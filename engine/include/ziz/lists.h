/* ziz/lists.h: the engine's list node.
 *
 * One singly linked node type links every engine collection that is not a
 * chain of its own records: the children and parents of objects, the sensors
 * attached to viewpoints, objects and lights, the portals of objects, the
 * vertex rings of polygons and the object lists that the model readers hand
 * back. A list is a pointer to its first node, null when empty. Nodes are
 * made with the engine allocator; freeing a list frees its nodes, never the
 * data they point at.
 */
#ifndef ZIZ_LISTS_H
#define ZIZ_LISTS_H

#include <type_traits>

struct ZIZlistnode {
    void* data;        /* the element; owned by whoever made it, never by the list */
    ZIZlistnode* next; /* next node, or null at the end */
};
static_assert(std::is_trivial_v<ZIZlistnode>);

#endif
