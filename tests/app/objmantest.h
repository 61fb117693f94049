// What the object manager's tests read of its tree: the rows in display
// order, and where an entity's row stands.
#ifndef TESTS_APP_OBJMANTEST_H
#define TESTS_APP_OBJMANTEST_H

#include <string>
#include <vector>

#include "model/objman.h"

/* Every row in display order as "<depth spaces><name or label>". */
inline std::vector<std::string> tree_rows() {
    std::vector<std::string> out;
    objman_walk(
        [](objman_item* row, int depth, bool, void* data) {
            auto* v = (std::vector<std::string>*)data;
            v->push_back(std::string((std::size_t)depth, ' ') +
                         (row->entity != nullptr ? row->entity->name : row->label->text));
            return true;
        },
        &out);
    return out;
}

/* The display number of e's row, -1 when it has none. */
inline int row_of(const entity_rec* e) {
    for (int i = 0; i < objman_rows(); ++i) {
        int counter = -1;
        entity_rec* at = nullptr;
        objman_item_at_row(objman_root(), &counter, i, &at);
        if (at == e) return i;
    }
    return -1;
}

#endif
