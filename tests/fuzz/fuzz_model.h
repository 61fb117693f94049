/* tests/fuzz/fuzz_model.h: what every model reader's target checks of the
 * objects a read returns: each is there and its stored polygon count equals
 * its polygon list; then they are freed, list and all. */
#ifndef FUZZ_FUZZ_MODEL_H
#define FUZZ_FUZZ_MODEL_H

#include <cstdlib>

#include "core/lists.h"
#include "core/object.h"

/* Aborts on a missing object or a polygon count that is not its list's;
 * frees the object. */
inline void fuzz_check_object(ZIZobject* o) {
    if (!o) std::abort();
    int count = 0;
    for (ZIZpoly* p = o->polys; p; p = p->next)
        count++;
    if (count != o->polycount) std::abort();
    _ZIZobject_free(o);
}

/* fuzz_check_object on every object of the list, then frees the list. */
inline void fuzz_check_list(ZIZlistnode* list) {
    for (ZIZlistnode* n = list; n; n = n->next)
        fuzz_check_object((ZIZobject*)n->data);
    _ZIZlist_free(list);
}

#endif
