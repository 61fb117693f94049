// bench/sphere.h: the OBJ sphere the load benchmarks read: a cube of n x n
// cells a side, two triangles a cell, pushed out onto a sphere of radius
// 100 (12 n^2 triangles), so no two corners lie within the engine's 0.004
// tolerance and no face is dropped as degenerate.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The corner (i, j) of the n x n cells of cube side `side` (0..5): c on the
// cube of side 2; returns its length, by which it is pushed onto the
// sphere.
inline float cube_point(int side, int i, int j, int n, float c[3]) {
    static const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    c[axes[side][0]] = -1.0f + 2.0f * (float)i / (float)n;
    c[axes[side][1]] = -1.0f + 2.0f * (float)j / (float)n;
    c[axes[side][2]] = side % 2 ? -1.0f : 1.0f;
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Writes the sphere of n x n cells a cube side to path as an OBJ file.
void write_sphere_obj(const std::string& path, int n) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    std::fprintf(out, "# sphere of radius 100\ng sphere\n");
    long base = 1;
    for (int side = 0; side < 6; side++) {
        for (int j = 0; j <= n; j++)
            for (int i = 0; i <= n; i++) {
                float c[3];
                const float len = cube_point(side, i, j, n, c);
                std::fprintf(out, "v %.5f %.5f %.5f\n", 100.0 * c[0] / len, 100.0 * c[1] / len, 100.0 * c[2] / len);
            }
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++) {
                long a = base + j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                std::fprintf(out, "f %ld %ld %ld\nf %ld %ld %ld\n", a, b, d, a, d, c);
            }
        base += (long)(n + 1) * (n + 1);
    }
    std::fclose(out);
}

} // namespace
