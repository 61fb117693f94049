// A hand-built cube for the object tests: eight shared vertices, six square
// faces whose rings run counter-clockwise seen from outside, planes
// computed, the box fitted by hand. Built without the object builder so the
// tests of objects stand on the record, polygon and vertex code alone.
#ifndef TESTS_ENGINE_CORE_CUBE_FIXTURE_H
#define TESTS_ENGINE_CORE_CUBE_FIXTURE_H

#include <array>
#include <cmath>
#include <vector>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "ziz.h"

namespace cube {

// Corner i stands at (+-h, +-h, +-h) about the centre: +h on x when i has
// bit 4, on y with bit 2, on z with bit 1 (the numbering of an object's box
// corners).
struct Face {
    const char* id;
    int corners[4];   // counter-clockwise seen from outside
    float outward[3]; // the face's outward unit normal
};
inline const Face kFaces[6] = {
    {"+x", {4, 6, 7, 5}, {1, 0, 0}}, {"-x", {0, 1, 3, 2}, {-1, 0, 0}},
    {"+y", {2, 3, 7, 6}, {0, 1, 0}}, {"-y", {0, 4, 5, 1}, {0, -1, 0}},
    {"+z", {1, 5, 7, 3}, {0, 0, 1}}, {"-z", {0, 2, 6, 4}, {0, 0, -1}},
};

inline std::array<float, 3> Corner(int i, float half, const float centre[3]) {
    return {centre[0] + ((i & 4) ? half : -half), centre[1] + ((i & 2) ? half : -half),
            centre[2] + ((i & 1) ? half : -half)};
}

// A cube of half size `half` about `centre`, standing as built: its pose,
// geometry pose and pivot at the centre with the identity orientation (so
// its stored vertices are its world coordinates), its box fitted. In no
// list; the caller adds it to the scene or frees it with _ZIZobject_free.
inline ZIZobject* Make(float half = 1.0f, const float centre[3] = nullptr) {
    static const float origin[3] = {0, 0, 0};
    if (!centre) centre = origin;
    ZIZobject* object = _ZIZobject_alloc();
    ZIZvertex* v[8];
    for (int i = 7; i >= 0; i--) {
        std::array<float, 3> at = Corner(i, half, centre);
        v[i] = ZIZvertex_new(at.data());
        v[i]->next = object->vertices;
        object->vertices = v[i];
    }
    for (int f = 5; f >= 0; f--) {
        ZIZpoly* poly = _ZIZpoly_alloc(object);
        for (int k = 3; k >= 0; k--)
            poly->ring = _ZIZlist_newnode(poly->ring, v[kFaces[f].corners[k]]);
        poly->vertexcount = 4;
        (void)_ZIZpoly_computeplane(poly);
        poly->next = object->polys;
        object->polys = poly;
        object->polycount++;
    }
    for (int i = 0; i < 3; i++) {
        object->pose.position[i] = centre[i];
        object->geometrypose.position[i] = centre[i];
        object->notedpose.position[i] = centre[i];
        object->pivot[i] = centre[i];
        object->halfextents[i] = half;
    }
    for (int i = 0; i < 8; i++) {
        std::array<float, 3> at = Corner(i, half, centre);
        for (int k = 0; k < 3; k++)
            object->corners[i][k] = at[k];
    }
    object->radius = std::sqrt(3.0f) * half;
    return object;
}

// The world positions of the object's vertices, read the way the
// application reads them: through a polygon of the object (which makes it
// the engine's current object) and the vertex getter. Indexed by corner.
inline std::vector<std::array<float, 3>> WorldCorners(ZIZobject* object) {
    std::vector<std::array<float, 3>> out;
    ZIZpoly* any = ZIZobject_getpolys(object);
    for (ZIZvertex* v = object->vertices; v; v = v->next) {
        (void)ZIZpoly_getvertex(any, 0);
        std::array<float, 3> p{};
        ZIZvertex_getposition(v, p.data());
        out.push_back(p);
    }
    return out;
}

} // namespace cube

#endif
