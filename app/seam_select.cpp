/* app/seam_select.cpp
 * SEAM: stand-in for the selection; see seam_select.h. */
#include "seam_select.h"

#include <vector>

namespace {
// Both pointers are borrowed: dropping a pick frees neither the entity nor its marker.
struct pick {
    entity_rec* e;
    ZIZobject* marker;
};
std::vector<pick> picks; /* oldest first; the last is the primary */
}  // namespace

void selection_add(entity_rec* e, ZIZobject* marker) {
    if (e == nullptr) return;
    // Removing first keeps one entry per entity and makes a repeated add a promotion: with A, B
    // selected, adding A again gives B, A, with A's new marker.
    selection_remove(e);
    picks.push_back({e, marker});
}

void selection_remove(entity_rec* e) {
    for (auto it = picks.begin(); it != picks.end(); ++it)
        if (it->e == e) {
            picks.erase(it);
            // Returning at once matters, as erase has made the iterator invalid.
            return;
        }
}

void selection_clear() {
    picks.clear();
}

bool selection_contains(const entity_rec* e) {
    for (const pick& p : picks)
        if (p.e == e) return true;
    return false;
}

// Kinds are tested as bits, so one mask can cover several kinds.
int selection_count(u32 mask) {
    int n = 0;
    for (const pick& p : picks)
        if ((p.e->kind & mask) != 0) ++n;
    return n;
}

entity_rec* selection_primary(u32 mask) {
    for (auto it = picks.rbegin(); it != picks.rend(); ++it)
        if ((it->e->kind & mask) != 0) return it->e;
    return nullptr;
}

ZIZobject* selection_marker_get(const entity_rec* e) {
    for (const pick& p : picks)
        if (p.e == e) return p.marker;
    return nullptr;
}

// An entity that is not selected is left without a marker.
void selection_marker_set(entity_rec* e, ZIZobject* marker) {
    for (pick& p : picks)
        if (p.e == e) p.marker = marker;
}

ZIZobject* selection_marker_detach(entity_rec* e) {
    ZIZobject* m = selection_marker_get(e);
    if (m != nullptr) ZIZobject_detach(e->node, m);
    // The pick still remembers the marker after detaching, so selection_marker_get goes on
    // returning it.
    return m;
}

void selection_marker_reattach(entity_rec* e, ZIZobject* marker) {
    if (marker != nullptr) ZIZobject_attach(e->node, marker);
}
