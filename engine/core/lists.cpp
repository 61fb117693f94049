/* core/lists.cpp: making, joining, copying and freeing engine list nodes.
 *
 * The engine's lists are short (children of one object, corners of one
 * polygon, objects of one file) and mostly built by pushing at the head, so
 * the node is a bare {data, next} pair and every operation is a plain walk.
 * No module state.
 */
#include "core/lists.h"

#include "core/pool.h"
#include "ziz/services.h"

ZIZlistnode* _ZIZlist_newnode(ZIZlistnode* list, void* data) {
    ZIZlistnode* node = static_cast<ZIZlistnode*>(_ZIZpool_alloc(sizeof(ZIZlistnode)));
    node->data = data;
    node->next = list;
    return node;
}

ZIZlistnode* _ZIZlist_append(ZIZlistnode* a, ZIZlistnode* b) {
    if (!a) return b;
    ZIZlistnode* last = a;
    while (last->next)
        last = last->next;
    last->next = b;
    return a;
}

void _ZIZlist_free(ZIZlistnode* list) {
    while (list) {
        /* Take the next node before this one is gone. */
        ZIZlistnode* next = list->next;
        ZIZfree(list);
        list = next;
    }
}

ZIZlistnode* _ZIZlist_copy(const ZIZlistnode* list) {
    ZIZlistnode* copy = nullptr;
    for (; list; list = list->next)
        copy = _ZIZlist_newnode(copy, list->data);
    return copy;
}
