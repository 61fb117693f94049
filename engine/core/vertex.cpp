/* core/vertex.cpp: vertices, the shared corners of an object's polygons.
 *
 * A vertex holds a position in its owner's geometry frame (the world
 * coordinates it had when the owner's geometry pose was last set), an
 * optional normal it owns, a colour and bookkeeping flags. It knows neither
 * its owner nor the polygons that reference it; the owner's vertex list
 * holds it and the owner frees it.
 *
 * The position and normal getters answer in the current world frame of the
 * engine's current object (kept by the polygon module: set by
 * ZIZpoly_getvertex, cleared by ZIZvertex_new), whatever object the vertex
 * really belongs to; with no current object they answer the stored values.
 * This module keeps no state of its own.
 */
#include "core/vertex.h"

#include <cstring>

#include "core/poly.h"
#include "core/pool.h"
#include "ziz/lists.h"
#include "ziz/poly.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/vertex.h"

ZIZvertex* _ZIZvertex_alloc() {
    ZIZvertex* vertex = static_cast<ZIZvertex*>(_ZIZpool_alloc(sizeof(ZIZvertex)));
    std::memset(vertex, 0, sizeof *vertex);
    return vertex;
}

ZIZvertex* ZIZvertex_new(const float position[3]) {
    ZIZvertex* vertex = _ZIZvertex_alloc();
    if (position != nullptr) std::memcpy(vertex->position, position, sizeof vertex->position);
    // A new vertex belongs to no object yet, so queries on it must not be
    // displaced by the pose of whichever polygon was walked last.
    _ZIZpoly_setcurrentobject(nullptr);
    return vertex;
}

bool ZIZvertex_setnormal(ZIZvertex* vertex, const float normal[3]) {
    if (vertex == nullptr || normal == nullptr) return false;
    if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f) return false;
    if (vertex->normal == nullptr)
        vertex->normal = static_cast<float*>(_ZIZpool_alloc(3 * sizeof(float)));
    std::memcpy(vertex->normal, normal, 3 * sizeof(float));
    return true;
}

bool ZIZvertex_getnormal(ZIZvertex* vertex, float out[3]) {
    if (out == nullptr) return vertex != nullptr && vertex->normal != nullptr;
    if (vertex == nullptr || vertex->normal == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return false;
    }
    std::memcpy(out, vertex->normal, 3 * sizeof(float));
    const ZIZobject* current = _ZIZpoly_currentobject();
    if (current == nullptr) return true;
    const float* g = current->geometrypose.orientation;
    const float* k = current->pose.orientation;
    // Positions do not matter for a direction: only a turn since the
    // geometry pose changes it.
    if (g[0] != k[0] || g[1] != k[1] || g[2] != k[2] || g[3] != k[3]) {
        float rotation[4];
        ZIZquat_invmult(g, k, rotation);
        ZIZquat_rotatevector(out, rotation, out);
    }
    return true;
}

bool ZIZvertex_delete(ZIZvertex* vertex) {
    if (vertex == nullptr) return false;
    ZIZfree(vertex->normal);
    ZIZfree(vertex);
    return true;
}

void ZIZvertex_getposition(ZIZvertex* vertex, float out[3]) {
    if (vertex == nullptr || out == nullptr) return;
    std::memcpy(out, vertex->position, 3 * sizeof(float));
    const ZIZobject* current = _ZIZpoly_currentobject();
    float base[3], origin[3], rotation[4];
    if (current == nullptr || !_ZIZpoly_ownerframe(current, base, origin, rotation)) return;
    const float d[3] = {out[0] - origin[0], out[1] - origin[1], out[2] - origin[2]};
    ZIZquat_rotatevector(d, rotation, out);
    for (int a = 0; a < 3; a++)
        out[a] += base[a];
}

ZIZvertex* ZIZvertex_next(ZIZvertex* vertex) {
    return vertex != nullptr ? vertex->next : nullptr;
}

void _ZIZvertexref_reverse(ZIZlistnode** head) {
    if (head == nullptr) return;
    ZIZlistnode* reversed = nullptr;
    ZIZlistnode* node = *head;
    while (node != nullptr) {
        ZIZlistnode* next = node->next;
        node->next = reversed;
        reversed = node;
        node = next;
    }
    *head = reversed;
}

ZIZvertex* _ZIZvertex_copylist(const ZIZvertex* first) {
    ZIZvertex* head = nullptr;
    ZIZvertex** tail = &head;
    for (const ZIZvertex* from = first; from != nullptr; from = from->next) {
        ZIZvertex* copy = ZIZvertex_new(from->position);
        if (from->normal != nullptr) (void)ZIZvertex_setnormal(copy, from->normal);
        copy->red = from->red;
        copy->green = from->green;
        copy->blue = from->blue;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}
