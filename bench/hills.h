/* bench/hills.h: the height-field object the mesh and export benchmarks
 * work on: a grid of cells over gentle hills, quadrilaterals or two
 * triangles a cell, with vertex normals from the slope, one colour. */
#pragma once

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "ziz.h"

namespace bench_hills {

inline float hills(float x, float z) {
    return 3.0f * std::sin(x * 0.37f) * std::cos(z * 0.23f);
}

// A grid of nx x nz cells over the hills, quadrilaterals or two triangles
// per cell, with vertex normals from the height field's slope.
inline ZIZobject* make_hills(int nx, int nz, bool triangles) {
    ZIZobject* object = ZIZobject_begin();
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
            const float p[3] = {(float)x, hills((float)x, (float)z), (float)z};
            const float dx = hills(x + 0.5f, (float)z) - hills(x - 0.5f, (float)z);
            const float dz = hills((float)x, z + 0.5f) - hills((float)x, z - 0.5f);
            const float len = std::sqrt(dx * dx + 1 + dz * dz);
            const float n[3] = {-dx / len, 1 / len, -dz / len};
            ZIZvertex* v = ZIZvertex_new(p);
            ZIZvertex_setnormal(v, n);
            ZIZobject_addvertex(object, v);
        }
    auto poly = [object](std::initializer_list<int> corners) {
        ZIZpoly* p = ZIZpoly_begin(object);
        for (int c : corners) ZIZpoly_addvertex(p, c);
        if (!ZIZpoly_close(p)) ZIZpoly_discard(p);
        else ZIZpoly_setcolor12(p, 0x8c4);
    };
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const int a = z * (nx + 1) + x, b = a + 1, c = a + nx + 1, d = c + 1;
            if (triangles) {
                poly({a, c, b});
                poly({b, c, d});
            } else {
                poly({a, c, d, b});
            }
        }
    if (!ZIZobject_close(object, 0, 0)) std::abort();
    return object;
}

} // namespace bench_hills
