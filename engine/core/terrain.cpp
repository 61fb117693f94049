/* core/terrain.cpp: terrain objects and terrain grids.
 *
 * Terrain objects are built directly, not through the object builder: the
 * grid fixes every polygon's plane, centroid and radius, so nothing needs
 * tidying. Vertex (i, j) stands at (x0 + i dx, height(i, j), z0 + j dz);
 * vertices are made in row order (i fastest) and each is pushed at the front
 * of the object's vertex list, so the list runs from (nx, nz) back to (0, 0).
 * A flat terrain has one chequered quadrilateral per cell, the others two
 * triangles (i, j)-(i+1, j)-(i+1, j+1) and (i+1, j+1)-(i, j+1)-(i, j). With
 * positive cell sizes all of them face -y, which is up in this engine.
 *
 * Terrain grids index an object's polygons (or the universe's static
 * polygons) by cell. A cell holds one polygon, or two split by a diagonal,
 * the first on the -z side of it. The grid wraps, so a terrain tile repeats
 * without end.
 *
 * Random heights come from the engine's own generator, which every run
 * starts from the same seed: the same call gives the same terrain.
 */
#include "core/terrain.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "win32/system.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/vertex.h"

/* Start values of running minima and maxima. */
#define TERRAIN_HUGE 1e38f

/* Centroid offsets of the two triangles of a cell, in cells: the first lies
 * toward (i+1, j), the second toward (i, j+1). */
#define TERRAIN_TWO_THIRDS 0.6667f
#define TERRAIN_ONE_THIRD 0.3333f

/* Why this state is global: a terrain's vertex table exists only while that
 * terrain is made, and ZIZterrain_build reads it; one thread makes one
 * terrain at a time. Invariant: table is non-null only inside a maker, and
 * then holds (nx+1)(nz+1) vertices in row order. */
static struct {
    ZIZvertex** table; /* vertices of the terrain being made, index (nx+1) j + i */
} terrain = {nullptr};

static ZIZobject* make_terrain(const float* heights, s16 nx, s16 nz, float x0, float z0, float dx,
                               float dz, s16 colour1, s16 colour2, bool flat, u8 twosided,
                               u8 normals);
static bool counts_ok(s16 nx, s16 nz, bool triangles);
static void build_flat(ZIZobject* object, s16 nx, s16 nz, s16 colour, s16 colour2, u8 twosided);
static void build_triangles(ZIZobject* object, s16 nx, s16 nz, s16 colour, u8 twosided, u8 normals);
static ZIZpoly* new_polygon(ZIZobject* object, ZIZvertex* const* corners, int count,
                            const u8 rgb[3], u16 flags);
static void rgb_from12(s16 rgb12, u8 out[3]);
static void normalise(float v[3]);
static void cross(const float a[3], const float b[3], float out[3]);
static void sub(const float a[3], const float b[3], float out[3]);
static bool grid_build(ZIZterraingrid* grid, ZIZpoly* polys);
static bool grid_place(ZIZterraingrid* grid, ZIZpoly* poly);
static void grid_freecells(ZIZterraingrid* grid);
static bool read_heights(const char* path, s16 nx, s16 nz, std::vector<float>& heights);

/* ======================================================================== */
/* Terrain makers                                                           */
/* ======================================================================== */

ZIZobject* ZIZterrain_newflat(float height, s16 nx, s16 nz, float x0, float z0, float dx, float dz,
                              s16 colour1, s16 colour2, u8 twosided) {
    if (!counts_ok(nx, nz, false)) return nullptr;
    const std::size_t count = static_cast<std::size_t>(nx + 1) * static_cast<std::size_t>(nz + 1);
    const std::vector<float> heights(count, height);
    return make_terrain(heights.data(), nx, nz, x0, z0, dx, dz, colour1, colour2, true, twosided,
                        0);
}

ZIZobject* ZIZterrain_newrandom(float base, float amplitude, s16 n, s16 nx, s16 nz, float x0,
                                float z0, float dx, float dz, s16 colour, u8 twosided, u8 normals,
                                u8 unused) {
    (void)unused;
    if (!counts_ok(nx, nz, true)) return nullptr;
    // Heights are steps of the range; a range of no steps has no heights
    // (and would divide by zero).
    if (n < 1) {
        ZIZreport_warning("Terrain random range %d is below 1.\n", static_cast<int>(n));
        return nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(nx + 1) * static_cast<std::size_t>(nz + 1);
    std::vector<float> heights(count);
    for (float& h : heights) {
        const int r = ZIZrandom(n);
        h = base + amplitude * static_cast<float>(2 * r - n) / static_cast<float>(n);
    }
    return make_terrain(heights.data(), nx, nz, x0, z0, dx, dz, colour, colour, false, twosided,
                        normals);
}

ZIZobject* ZIZterrain_newarray(const float* heights, s16 nx, s16 nz, float x0, float z0, float dx,
                               float dz, s16 colour, u8 twosided, u8 normals, u32 unused) {
    (void)unused;
    if (heights == nullptr || !counts_ok(nx, nz, true)) return nullptr;
    return make_terrain(heights, nx, nz, x0, z0, dx, dz, colour, colour, false, twosided, normals);
}

ZIZobject* ZIZterrain_newfile(const char* path, s16 nx, s16 nz, float x0, float z0, float dx,
                              float dz, s16 colour, u8 twosided, u8 normals, u32 unused) {
    (void)unused;
    if (path == nullptr || !counts_ok(nx, nz, true)) return nullptr;
    std::vector<float> heights;
    if (!read_heights(path, nx, nz, heights)) return nullptr;
    return make_terrain(heights.data(), nx, nz, x0, z0, dx, dz, colour, colour, false, twosided,
                        normals);
}

/* Bytes a finished terrain holds at least per cell: a quadrilateral with its
 * corner references and a vertex (flat), or two triangles (the others). */
#define TERRAIN_CELL_BYTES_FLAT 200u
#define TERRAIN_CELL_BYTES_TRIANGLES 400u

/* Grid counts below 1 make no terrain (and no cells to index). A grid whose
 * records could not fit in the memory the machine has available is refused
 * before anything is made: the counts go up to 32767 by 32767, over a
 * billion cells, and building that would run the machine out of memory and
 * the program would be killed with the designer's unsaved work. */
static bool counts_ok(s16 nx, s16 nz, bool triangles) {
    if (nx < 1 || nz < 1) {
        ZIZreport_warning("Terrain of %d by %d cells refused: at least 1 by 1 needed.\n",
                          static_cast<int>(nx), static_cast<int>(nz));
        return false;
    }
    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof memory;
    if (!GlobalMemoryStatusEx(&memory)) return true;
    const std::uint64_t cells = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(nz);
    const std::uint64_t needed =
        cells * (triangles ? TERRAIN_CELL_BYTES_TRIANGLES : TERRAIN_CELL_BYTES_FLAT);
    if (needed <= memory.ullAvailPhys) return true;
    ZIZreport_warning("Terrain of %d by %d cells refused: it needs about %llu MB and %llu MB are "
                      "available.\n",
                      static_cast<int>(nx), static_cast<int>(nz),
                      static_cast<unsigned long long>(needed >> 20),
                      static_cast<unsigned long long>(memory.ullAvailPhys >> 20));
    return false;
}

/* Reads (nx+1)(nz+1) numbers row by row. False without a message when the
 * file does not open or is no regular file; false with the short-data
 * warning when it ends early or holds something that is no finite number.
 * The file's size is checked first, so a short file never makes the reader
 * hold more than the file could describe, and no more than that size is
 * read. */
static bool read_heights(const char* path, s16 nx, s16 nz, std::vector<float>& heights) {
    std::FILE* f = w32_fopen_regular(path, "r");
    if (f == nullptr) return false;
    const std::size_t count = static_cast<std::size_t>(nx + 1) * static_cast<std::size_t>(nz + 1);
    // Every number takes at least one character and a separator.
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && static_cast<std::uint64_t>(st.st_size) + 1 >= 2 * count;
    std::vector<char> text;
    if (ok) {
        text.resize(static_cast<std::size_t>(st.st_size) + 1);
        const std::size_t got = std::fread(text.data(), 1, text.size() - 1, f);
        text[got] = '\0';
        heights.resize(count);
        ok = _ZIZterrain_parseheights(text.data(), nx, nz, heights.data());
    }
    std::fclose(f);
    if (!ok) {
        ZIZreport_warning("Terrain file '%s' has insufficient data", path);
        heights.clear();
    }
    return ok;
}

bool _ZIZterrain_parseheights(const char* text, s16 nx, s16 nz, float* heights) {
    if (text == nullptr || heights == nullptr || nx < 0 || nz < 0) return false;
    const char* p = text;
    const std::size_t count = static_cast<std::size_t>(nx + 1) * static_cast<std::size_t>(nz + 1);
    for (std::size_t k = 0; k < count; k++) {
        char* end = nullptr;
        const float value = std::strtof(p, &end);
        // "nan" and "inf" read as numbers, but no ground stands there: the
        // bounds, normals and grid built from them would all be lost.
        if (end == p || !std::isfinite(value)) return false;
        heights[k] = value;
        p = end;
    }
    return true;
}

/* Makes the vertices, fits the bounds, builds the polygons; the vertex
 * table lives only for this call. */
static ZIZobject* make_terrain(const float* heights, s16 nx, s16 nz, float x0, float z0, float dx,
                               float dz, s16 colour1, s16 colour2, bool flat, u8 twosided,
                               u8 normals) {
    const std::size_t count = static_cast<std::size_t>(nx + 1) * static_cast<std::size_t>(nz + 1);
    ZIZobject* object = _ZIZobject_alloc();
    terrain.table = static_cast<ZIZvertex**>(_ZIZmem_alloc(count * sizeof(ZIZvertex*)));
    float low = TERRAIN_HUGE, high = -TERRAIN_HUGE;
    std::size_t k = 0;
    for (int j = 0; j <= nz; j++) {
        for (int i = 0; i <= nx; i++, k++) {
            const float at[3] = {x0 + static_cast<float>(i) * dx, heights[k],
                                 z0 + static_cast<float>(j) * dz};
            ZIZvertex* v = ZIZvertex_new(at);
            v->next = object->vertices;
            object->vertices = v;
            terrain.table[k] = v;
            if (at[1] < low) low = at[1];
            if (at[1] > high) high = at[1];
        }
    }
    if (flat) low = high = heights[0];
    const float minimum[3] = {x0, low, z0};
    const float maximum[3] = {x0 + static_cast<float>(nx) * dx, high,
                              z0 + static_cast<float>(nz) * dz};
    _ZIZterrain_setbounds(object, minimum, maximum);
    ZIZterrain_build(object, nx, nz, colour1, colour2, flat ? 1 : 0, twosided, 0,
                     flat ? 0 : normals);
    ZIZfree(terrain.table);
    terrain.table = nullptr;
    return object;
}

void _ZIZterrain_reset() {
    ZIZfree(terrain.table);
    terrain.table = nullptr;
}

void _ZIZterrain_setbounds(ZIZobject* object, const float minimum[3], const float maximum[3]) {
    if (object == nullptr || minimum == nullptr || maximum == nullptr) return;
    for (int k = 0; k < 8; k++) {
        object->corners[k][0] = (k & 4) ? maximum[0] : minimum[0];
        object->corners[k][1] = (k & 2) ? maximum[1] : minimum[1];
        object->corners[k][2] = (k & 1) ? maximum[2] : minimum[2];
    }
    float r2 = 0.0f;
    for (int a = 0; a < 3; a++) {
        const float centre = (minimum[a] + maximum[a]) / 2.0f;
        object->pose.position[a] = centre;
        object->pivot[a] = centre;
        object->halfextents[a] = (maximum[a] - minimum[a]) / 2.0f;
        r2 += object->halfextents[a] * object->halfextents[a];
    }
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(object->pose.orientation, identity, sizeof identity);
    object->radius = std::sqrt(r2);
}

/* ======================================================================== */
/* Terrain polygons                                                         */
/* ======================================================================== */

void ZIZterrain_build(ZIZobject* object, s16 nx, s16 nz, s16 colour1, s16 colour2, u8 flat,
                      u8 twosided, u32 unused, u8 normals) {
    (void)unused;
    if (object == nullptr || terrain.table == nullptr || nx < 1 || nz < 1) return;
    if (flat)
        build_flat(object, nx, nz, colour1, colour2, twosided);
    else
        build_triangles(object, nx, nz, colour1, twosided, normals);

    object->refverts = _ZIZvertex_copylist(object->vertices);
    object->geometrypose = object->pose;
    object->notedpose = object->pose;
    ZIZobject_add(object);
    ZIZobject_setname(object, "terrain");
}

/* One quadrilateral per cell, the second colour where i + j is even. */
static void build_flat(ZIZobject* object, s16 nx, s16 nz, s16 colour1, s16 colour2, u8 twosided) {
    ZIZvertex** t = terrain.table;
    const int row = nx + 1;
    const float x0 = t[0]->position[0], z0 = t[0]->position[2];
    const float height = t[0]->position[1];
    const float dx = t[1]->position[0] - x0;
    const float dz = t[row]->position[2] - z0;
    const float radius = 0.5f * std::sqrt(dx * dx + dz * dz);
    u8 rgb1[3], rgb2[3];
    rgb_from12(colour1, rgb1);
    rgb_from12(colour2, rgb2);
    const u16 flags = ZIZ_POLY_ENGINEMADE | ZIZ_POLY_CONVEX | (twosided ? ZIZ_POLY_TWOSIDED : 0);

    for (int j = 0; j < nz; j++) {
        for (int i = 0; i < nx; i++) {
            const int k = row * j + i;
            ZIZvertex* const corners[4] = {t[k], t[k + 1], t[k + row + 1], t[k + row]};
            ZIZpoly* poly = new_polygon(object, corners, 4, (i + j) % 2 == 0 ? rgb2 : rgb1, flags);
            poly->normal[0] = 0.0f;
            poly->normal[1] = -1.0f;
            poly->normal[2] = 0.0f;
            poly->centroid[0] = x0 + (static_cast<float>(i) + 0.5f) * dx;
            poly->centroid[1] = height;
            poly->centroid[2] = z0 + (static_cast<float>(j) + 0.5f) * dz;
            poly->plane = -height;
            poly->radius = radius;
            std::memcpy(poly->refnormal, poly->normal, sizeof poly->refnormal);
            std::memcpy(poly->refcentroid, poly->centroid, sizeof poly->refcentroid);
        }
    }
    object->polycount = static_cast<s32>(nx) * nz;
}

/* Plane values of a terrain triangle through three corners; the centroid's x
 * and z are given (the cell's thirds), its y is the corners' mean. */
static void triangle_plane(ZIZpoly* poly, ZIZvertex* const c[3], float cx, float cz, float dx,
                           float dz) {
    float e1[3], e2[3];
    sub(c[1]->position, c[0]->position, e1);
    sub(c[2]->position, c[1]->position, e2);
    cross(e1, e2, poly->normal);
    normalise(poly->normal);
    float low = c[0]->position[1], high = low;
    for (int k = 1; k < 3; k++) {
        low = std::fmin(low, c[k]->position[1]);
        high = std::fmax(high, c[k]->position[1]);
    }
    poly->centroid[0] = cx;
    poly->centroid[1] = (c[0]->position[1] + c[1]->position[1] + c[2]->position[1]) / 3.0f;
    poly->centroid[2] = cz;
    poly->radius = 0.5f * std::sqrt((high - low) * (high - low) + dx * dx + dz * dz);
    poly->plane = poly->normal[0] * cx + poly->normal[1] * poly->centroid[1] + poly->normal[2] * cz;
    std::memcpy(poly->refnormal, poly->normal, sizeof poly->refnormal);
    std::memcpy(poly->refcentroid, poly->centroid, sizeof poly->refcentroid);
}

/* Two triangles per cell; with normals, every vertex gets the normalised
 * sum of the unit normals of the triangles around it (unweighted). */
static void build_triangles(ZIZobject* object, s16 nx, s16 nz, s16 colour, u8 twosided,
                            u8 normals) {
    ZIZvertex** t = terrain.table;
    const int row = nx + 1;
    const float x0 = t[0]->position[0], z0 = t[0]->position[2];
    const float dx = t[1]->position[0] - x0;
    const float dz = t[row]->position[2] - z0;
    u8 rgb[3];
    rgb_from12(colour, rgb);
    const u16 flags = ZIZ_POLY_ENGINEMADE | (twosided ? ZIZ_POLY_TWOSIDED : 0);
    // Sums of the normals around each vertex, in table order.
    std::vector<float> sums(normals ? 3 * static_cast<std::size_t>(row) * (nz + 1) : 0, 0.0f);

    for (int j = 0; j < nz; j++) {
        for (int i = 0; i < nx; i++) {
            const int k = row * j + i;
            const int K = k, L = k + 1, M = k + row, N = k + row + 1;
            ZIZvertex* const first[3] = {t[K], t[L], t[N]};
            ZIZvertex* const second[3] = {t[N], t[M], t[K]};
            ZIZpoly* a = new_polygon(object, first, 3, rgb, flags);
            triangle_plane(a, first, x0 + (i + TERRAIN_TWO_THIRDS) * dx,
                           z0 + (j + TERRAIN_ONE_THIRD) * dz, dx, dz);
            ZIZpoly* b = new_polygon(object, second, 3, rgb, flags);
            triangle_plane(b, second, x0 + (i + TERRAIN_ONE_THIRD) * dx,
                           z0 + (j + TERRAIN_TWO_THIRDS) * dz, dx, dz);
            if (!normals) continue;
            a->vertexdata |= ZIZ_PVD_NORMALS;
            b->vertexdata |= ZIZ_PVD_NORMALS;
            for (int c = 0; c < 3; c++) {
                for (int v : {K, L, N})
                    sums[3 * static_cast<std::size_t>(v) + c] += a->normal[c];
                for (int v : {N, M, K})
                    sums[3 * static_cast<std::size_t>(v) + c] += b->normal[c];
            }
        }
    }
    object->polycount = 2 * static_cast<s32>(nx) * nz;
    if (!normals) return;
    const std::size_t count = static_cast<std::size_t>(row) * (nz + 1);
    for (std::size_t v = 0; v < count; v++) {
        float* n = &sums[3 * v];
        normalise(n);
        (void)ZIZvertex_setnormal(t[v], n);
    }
}

/* A polygon of the object through the corners in order, pushed at the front
 * of its polygon list; the plane values are the caller's to set. */
static ZIZpoly* new_polygon(ZIZobject* object, ZIZvertex* const* corners, int count,
                            const u8 rgb[3], u16 flags) {
    ZIZpoly* poly = _ZIZpoly_alloc(object);
    for (int k = count - 1; k >= 0; k--)
        poly->ring = _ZIZlist_newnode(poly->ring, corners[k]);
    poly->vertexcount = static_cast<s16>(count);
    poly->red = rgb[0];
    poly->green = rgb[1];
    poly->blue = rgb[2];
    poly->flags |= flags;
    poly->next = object->polys;
    object->polys = poly;
    return poly;
}

/* ======================================================================== */
/* Terrain grids                                                            */
/* ======================================================================== */

ZIZterraingrid* ZIZterraingrid_new(ZIZobject* object) {
    if (object != nullptr) {
        if (object->terrain != nullptr) return nullptr;
        ZIZterraingrid* grid = _ZIZterraingrid_fromobject(object);
        if (grid == nullptr) return nullptr;
        grid->owner = object;
        object->terrain = grid;
        return grid;
    }
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->terrain != nullptr) return nullptr;
    ZIZterraingrid* grid = _ZIZterraingrid_fromuniverse();
    if (grid == nullptr) return nullptr;
    grid->owner = nullptr;
    universe->terrain = grid;
    return grid;
}

void ZIZterraingrid_delete(ZIZterraingrid* grid) {
    if (grid == nullptr) return;
    _ZIZterraingrid_free(grid);
    ZIZfree(grid);
}

void _ZIZterraingrid_free(ZIZterraingrid* grid) {
    if (grid == nullptr) return;
    if (grid->owner != nullptr) {
        if (grid->owner->terrain == grid) grid->owner->terrain = nullptr;
    } else {
        ZIZuniverse* universe = _ZIZuniverse_get();
        if (universe != nullptr && universe->terrain == grid) universe->terrain = nullptr;
    }
    grid_freecells(grid);
}

/* A new grid record with the given bounds, built over the polygon list;
 * freed (null returned) when the build refuses. */
static ZIZterraingrid* grid_over(const float minimum[3], const float maximum[3], ZIZpoly* polys) {
    ZIZterraingrid* grid = static_cast<ZIZterraingrid*>(_ZIZmem_calloc(1, sizeof(ZIZterraingrid)));
    for (int a = 0; a < 3; a++) {
        grid->min[a] = minimum[a];
        grid->max[a] = maximum[a];
        grid->extent[a] = maximum[a] - minimum[a];
    }
    if (!grid_build(grid, polys)) {
        ZIZfree(grid);
        return nullptr;
    }
    return grid;
}

ZIZterraingrid* _ZIZterraingrid_fromobject(ZIZobject* object) {
    if (object == nullptr) return nullptr;
    float minimum[3], maximum[3];
    _ZIZobject_vertexbounds(object, minimum, maximum);
    return grid_over(minimum, maximum, object->polys);
}

ZIZterraingrid* _ZIZterraingrid_fromuniverse() {
    const ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->staticpolys == nullptr) return nullptr;
    float minimum[3], maximum[3];
    _ZIZuniverse_bounds(minimum, maximum);
    return grid_over(minimum, maximum, universe->staticpolys);
}

void _ZIZpoly_bounds(const ZIZpoly* poly, float minimum[3], float maximum[3]) {
    if (poly == nullptr || minimum == nullptr || maximum == nullptr) return;
    for (int a = 0; a < 3; a++) {
        minimum[a] = TERRAIN_HUGE;
        maximum[a] = -TERRAIN_HUGE;
    }
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const float* p = static_cast<const ZIZvertex*>(node->data)->position;
        for (int a = 0; a < 3; a++) {
            minimum[a] = std::fmin(minimum[a], p[a]);
            maximum[a] = std::fmax(maximum[a], p[a]);
        }
    }
}

void _ZIZobject_vertexbounds(const ZIZobject* object, float minimum[3], float maximum[3]) {
    if (object == nullptr || minimum == nullptr || maximum == nullptr) return;
    for (int a = 0; a < 3; a++) {
        minimum[a] = TERRAIN_HUGE;
        maximum[a] = -TERRAIN_HUGE;
    }
    for (const ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        for (int a = 0; a < 3; a++) {
            minimum[a] = std::fmin(minimum[a], v->position[a]);
            maximum[a] = std::fmax(maximum[a], v->position[a]);
        }
}

void _ZIZuniverse_bounds(float minimum[3], float maximum[3]) {
    if (minimum == nullptr || maximum == nullptr) return;
    for (int a = 0; a < 3; a++) {
        minimum[a] = TERRAIN_HUGE;
        maximum[a] = -TERRAIN_HUGE;
    }
    const ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (const ZIZcullbox* box = universe->scenery; box != nullptr; box = box->next) {
        if (box->object == nullptr) continue;
        for (int a = 0; a < 3; a++) {
            minimum[a] = std::fmin(minimum[a], box->min[a]);
            maximum[a] = std::fmax(maximum[a], box->max[a]);
        }
    }
}

/* The two warnings that say why a polygon list makes no grid of nx by nz:
 * too many polygons for it, or too few. */
static void refuse_counts(bool toomany, double fnx, double fnz) {
    // Bounds far wider than the polygons give counts beyond any int.
    const int nx = fnx > INT32_MAX ? INT32_MAX : static_cast<int>(fnx);
    const int nz = fnz > INT32_MAX ? INT32_MAX : static_cast<int>(fnz);
    ZIZreport_warning("Can't interpret model as terrain:\n");
    if (toomany)
        ZIZreport_warning("Too many polygons for a %d by %d grid\n", nx, nz);
    else
        ZIZreport_warning("Too few polygons for a %d by %d grid\n", nx, nz);
}

/* Sizes the grid from its first polygon and places every polygon in its
 * cell. False, after the warning and with no cells left, when the polygons
 * do not make a grid. */
static bool grid_build(ZIZterraingrid* grid, ZIZpoly* polys) {
    if (polys == nullptr) return false;
    s32 count = 0;
    for (const ZIZpoly* p = polys; p != nullptr; p = p->next)
        count++;

    float lo[3], hi[3];
    _ZIZpoly_bounds(polys, lo, hi);
    grid->dx = hi[0] - lo[0];
    grid->dz = hi[2] - lo[2];
    if (grid->dx == 0.0f || grid->dz == 0.0f) {
        ZIZreport_warning("First polygon is degenerate.\n");
        return false;
    }
    const float rl = std::sqrt(grid->dx * grid->dx + grid->dz * grid->dz);
    grid->risingnormal[0] = -grid->dz / rl;
    grid->risingnormal[1] = grid->dx / rl;
    grid->fallingnormal[0] = grid->dz / rl;
    grid->fallingnormal[1] = grid->dx / rl;

    // Counts are worked out in double so that bounds no count could fill
    // (unset, inverted or not numbers) are refused instead of overflowing.
    const double nx = std::trunc(static_cast<double>(grid->extent[0]) / grid->dx + 0.5);
    const double nz = std::trunc(static_cast<double>(grid->extent[2]) / grid->dz + 0.5);
    if (!(nx >= 0.0) || !(nz >= 0.0)) {
        ZIZreport_warning("Polygons are not interpretable as a terrain.\n");
        return false;
    }
    if (2.0 * nx * nz < count) {
        refuse_counts(true, nx, nz);
        return false;
    }
    if (nx * nz > count) {
        refuse_counts(false, nx, nz);
        return false;
    }
    grid->nx = static_cast<s32>(nx);
    grid->nz = static_cast<s32>(nz);
    grid->cells = static_cast<ZIZterraincell**>(_ZIZmem_calloc(grid->nx, sizeof(ZIZterraincell*)));
    for (s32 x = 0; x < grid->nx; x++)
        grid->cells[x] =
            static_cast<ZIZterraincell*>(_ZIZmem_calloc(grid->nz, sizeof(ZIZterraincell)));

    for (ZIZpoly* poly = polys; poly != nullptr; poly = poly->next) {
        if (!grid_place(grid, poly)) {
            grid_freecells(grid);
            return false;
        }
    }
    return true;
}

/* The first three vertices of a ring; false when it has fewer. */
static bool first_three(const ZIZpoly* poly, const float* v[3]) {
    const ZIZlistnode* node = poly->ring;
    for (int k = 0; k < 3; k++, node = node->next) {
        if (node == nullptr) return false;
        v[k] = static_cast<const ZIZvertex*>(node->data)->position;
    }
    return true;
}

/* Puts the polygon into the cell under its centroid; a second polygon in a
 * cell decides the cell's diagonal. False after a warning when it fits no
 * cell. */
static bool grid_place(ZIZterraingrid* grid, ZIZpoly* poly) {
    const float* v[3];
    const float qx = (poly->centroid[0] - grid->min[0]) / grid->dx;
    const float qz = (poly->centroid[2] - grid->min[2]) / grid->dz;
    // Truncation toward zero, as the cells have always been found; the
    // range test comes first so no out-of-range value is converted.
    if (!first_three(poly, v) || !(qx > -1.0f && qx < static_cast<float>(grid->nx)) ||
        !(qz > -1.0f && qz < static_cast<float>(grid->nz))) {
        ZIZreport_warning("Polygons are not interpretable as a terrain.\n");
        return false;
    }
    const int ix = static_cast<int>(qx), iz = static_cast<int>(qz);
    ZIZterraincell* cell = &grid->cells[ix][iz];
    if (cell->count >= 2) {
        ZIZreport_warning("More than 2 polygons in cell %dx%d\n", ix, iz);
        return false;
    }
    cell->count++;
    if (cell->count == 1) {
        cell->first = poly;
        return true;
    }

    // The diagonal is the first edge that runs across both x and z.
    static const int EDGES[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    const float *a = nullptr, *b = nullptr, *c = nullptr;
    for (const auto& e : EDGES) {
        const float* p = v[e[0]];
        const float* q = v[e[1]];
        if (std::fabs(p[0] - q[0]) >= ZIZ_TOLERANCE && std::fabs(p[2] - q[2]) >= ZIZ_TOLERANCE) {
            a = p[0] < q[0] ? p : q;
            b = p[0] < q[0] ? q : p;
            c = v[e[2]];
            break;
        }
    }
    if (a == nullptr) {
        ZIZreport_warning("Polygons are not interpretable as a terrain.\n");
        return false;
    }
    cell->diagonal = b[2] < a[2] ? 1 : 0;
    // The first polygon is the one on the -z side of the diagonal: for a
    // rising diagonal the one whose third corner is off a's x, for a falling
    // one the one whose third corner shares it.
    const bool apart = std::fabs(c[0] - a[0]) >= ZIZ_TOLERANCE;
    const bool newfirst = cell->diagonal == 0 ? apart : !apart;
    if (newfirst) {
        cell->second = cell->first;
        cell->first = poly;
    } else {
        cell->second = poly;
    }
    const float* n = cell->diagonal == 0 ? grid->risingnormal : grid->fallingnormal;
    cell->split = n[0] * a[0] + n[1] * a[2];
    return true;
}

static void grid_freecells(ZIZterraingrid* grid) {
    if (grid->cells != nullptr)
        for (s32 x = 0; x < grid->nx; x++)
            ZIZfree(grid->cells[x]);
    ZIZfree(grid->cells);
    grid->cells = nullptr;
}

/* A cell index from a position within the grid, limited to 0..n-1 (a value
 * that is no number counts as 0). */
static int cell_index(float q, s32 n) {
    if (!(q >= 0.0f)) return 0;
    if (q >= static_cast<float>(n)) return n - 1;
    const int i = static_cast<int>(q);
    return i < n ? i : n - 1;
}

bool _ZIZterraingrid_intersect(const ZIZterraingrid* grid, float point[3], float normal[3],
                               float* distance) {
    if (grid == nullptr || point == nullptr || grid->cells == nullptr) return false;
    float p[3] = {point[0], point[1], point[2]};
    if (grid->owner != nullptr)
        for (int a = 0; a < 3; a++)
            p[a] += grid->owner->geometrypose.position[a] - grid->owner->pose.position[a];

    float fx = std::fmod(p[0] - grid->min[0], grid->extent[0]);
    float fz = std::fmod(p[2] - grid->min[2], grid->extent[2]);
    if (fx < 0.0f) fx += grid->extent[0];
    if (fz < 0.0f) fz += grid->extent[2];
    const float X = grid->min[0] + fx;
    const float Z = grid->min[2] + fz;
    const int ix = cell_index(fx / grid->dx, grid->nx);
    const int iz = cell_index(fz / grid->dz, grid->nz);
    const ZIZterraincell* cell = &grid->cells[ix][iz];

    float d = 0.0f;
    const float lx = fx - static_cast<float>(ix) * grid->dx;
    const float lz = fz - static_cast<float>(iz) * grid->dz;
    d = std::fmin(std::fmin(lx, grid->dx - lx), std::fmin(lz, grid->dz - lz));

    const ZIZpoly* poly = cell->first;
    if (cell->count >= 2 && cell->second != nullptr) {
        const float* n = cell->diagonal == 0 ? grid->risingnormal : grid->fallingnormal;
        const float s = n[0] * X + n[1] * Z - cell->split;
        poly = s >= 0.0f ? cell->second : cell->first;
        d = std::fmin(d, std::fabs(s));
    }
    // A cell that no polygon covers has no ground, and a vertical polygon
    // no single height.
    if (poly == nullptr || !(std::fabs(poly->normal[1]) >= ZIZ_TOLERANCE)) return false;

    const float* n = poly->normal;
    point[1] = (poly->plane - n[0] * X - n[2] * Z) / n[1];
    if (normal != nullptr) std::memcpy(normal, n, 3 * sizeof(float));
    if (distance != nullptr) *distance = d;
    return true;
}

bool ZIZterraingrid_query(ZIZterraingrid* grid, float* points, s32 count, float normal[3]) {
    if (grid == nullptr || points == nullptr || normal == nullptr || count < 1) return false;
    normal[0] = normal[1] = normal[2] = 0.0f;
    float weighted[3] = {0.0f, 0.0f, 0.0f};
    float plain[3] = {0.0f, 0.0f, 0.0f};
    for (s32 k = 0; k < count; k++) {
        float n[3], d;
        if (!_ZIZterraingrid_intersect(grid, &points[3 * k], n, &d)) return false;
        for (int a = 0; a < 3; a++) {
            weighted[a] += n[a] * d;
            plain[a] += n[a];
        }
    }
    // Points that all lie on cell edges weigh nothing; their plain mean
    // still tells which way the ground faces.
    const float* sum =
        (weighted[0] != 0.0f || weighted[1] != 0.0f || weighted[2] != 0.0f) ? weighted : plain;
    std::memcpy(normal, sum, 3 * sizeof(float));
    normalise(normal);
    return true;
}

/* ======================================================================== */
/* Small helpers                                                            */
/* ======================================================================== */

/* Each nibble of 0xRGB times 17 gives its byte. */
static void rgb_from12(s16 rgb12, u8 out[3]) {
    const unsigned c = static_cast<unsigned>(rgb12) & 0xFFFu;
    out[0] = static_cast<u8>(((c >> 8) & 0xF) * 17);
    out[1] = static_cast<u8>(((c >> 4) & 0xF) * 17);
    out[2] = static_cast<u8>((c & 0xF) * 17);
}

/* Scales v to unit length; a vector without length stays as it is. */
static void normalise(float v[3]) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l == 0.0f) return;
    for (int a = 0; a < 3; a++)
        v[a] /= l;
}

static void cross(const float a[3], const float b[3], float out[3]) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

static void sub(const float a[3], const float b[3], float out[3]) {
    for (int k = 0; k < 3; k++)
        out[k] = a[k] - b[k];
}
