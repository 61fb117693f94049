/* core/merge.cpp: the merge of loaded objects into one.
 *
 * Lists move whole: each absorbed object's vertex, reference-vertex, polygon
 * and portal lists are hung in front of the first object's, so a merge costs
 * one walk per absorbed list (to find its last element) and one final walk
 * over the polygons. The order of the later objects' elements is kept
 * within each object; a later object's elements come before the earlier
 * ones. This module keeps no state.
 */
#include "core/merge.h"

#include "core/objgeom.h"
#include "core/object.h"
#include "ziz/lists.h"
#include "ziz/services.h"

/* Hangs the chain starting at `moved` in front of *head (chains linked
 * through a `next` field) and empties the source. */
template <typename T> static void move_in_front(T** head, T** moved) {
    if (*moved == nullptr) return;
    T* last = *moved;
    while (last->next != nullptr)
        last = last->next;
    last->next = *head;
    *head = *moved;
    *moved = nullptr;
}

u8 _ZIZobject_mergelist(ZIZlistnode* list, u8 principal) {
    if (list == nullptr || list->data == nullptr) return 0;
    ZIZobject* first = static_cast<ZIZobject*>(list->data);
    for (ZIZlistnode* node = list->next; node != nullptr;) {
        ZIZlistnode* next = node->next;
        ZIZobject* other = static_cast<ZIZobject*>(node->data);
        if (other != nullptr && other != first && other->polys != nullptr) {
            move_in_front(&first->vertices, &other->vertices);
            move_in_front(&first->refverts, &other->refverts);
            move_in_front(&first->polys, &other->polys);
            move_in_front(&first->portals, &other->portals);
            other->polycount = 0;
        }
        if (other != first) _ZIZobject_free(other);
        ZIZfree(node);
        node = next;
    }
    list->next = nullptr;

    s32 count = 0;
    for (ZIZpoly* poly = first->polys; poly != nullptr; poly = poly->next) {
        poly->owner = first;
        count++;
    }
    first->polycount = count;
    _ZIZobject_fitbounds(first, principal);
    return 1;
}
