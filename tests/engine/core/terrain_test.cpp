// Terrains and terrain grids: size, heights and facing of the flat, random,
// array and file terrains, the same random terrain on every run, refused
// counts and short height files; grids over quadrilateral and triangle
// terrains, the ground under a point (with wrap-around), polygon lists that
// make no grid, and cells where no single height exists.
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../../scratch_dir.h"
#include "builder_fixture.h"

#include "core/builder.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/services.h"
#include "core/terrain.h"
#include "core/universe.h"
#include "win32/system.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

class TerrainTest : public BuilderUniverseTest {
  protected:
    void SetUp() override {
        _ZIZterrain_reset();
        BuilderUniverseTest::SetUp();
    }
    void TearDown() override {
        BuilderUniverseTest::TearDown();
        for (const std::string& f : files_)
            std::remove(f.c_str());
    }

    // A height file in the temporary directory, removed after the test.
    std::string File(const std::string& text) {
        char name[] = "/tmp/kel_terrain_XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        FILE* f = fdopen(fd, "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        files_.push_back(name);
        return name;
    }

    static int CountVertices(const ZIZobject* o) {
        int n = 0;
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            n++;
        return n;
    }
    // Heights of the vertices in row order (the list runs backwards).
    static std::vector<float> Heights(const ZIZobject* o) {
        std::vector<float> h;
        for (const ZIZvertex* v = o->vertices; v; v = v->next)
            h.insert(h.begin(), v->position[1]);
        return h;
    }
    // A polygon of the object through the positions, planes computed, at
    // the front of its list.
    static ZIZpoly* Poly(ZIZobject* o, const std::vector<std::array<float, 3>>& corners) {
        ZIZpoly* p = _ZIZpoly_alloc(o);
        for (auto it = corners.rbegin(); it != corners.rend(); ++it) {
            ZIZvertex* v = ZIZvertex_new(it->data());
            v->next = o->vertices;
            o->vertices = v;
            p->ring = _ZIZlist_newnode(p->ring, v);
        }
        p->vertexcount = static_cast<s16>(corners.size());
        (void)_ZIZpoly_computeplane(p);
        p->next = o->polys;
        o->polys = p;
        o->polycount++;
        return p;
    }

    std::vector<std::string> files_;
};

TEST_F(TerrainTest, FlatSquareOfOneCell) {
    ZIZobject* o = ZIZterrain_newflat(0, 1, 1, 0, 0, 4, 4, 0xFFF, 0xFFF, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CountVertices(o), 4);
    EXPECT_EQ(o->polycount, 1);
    ZIZpoly* p = o->polys;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->vertexcount, 4);
    EXPECT_EQ(ZIZpoly_getcolor(p), 0xFFFFFFu);
    EXPECT_TRUE(ZIZpoly_getbothsides(p));
    EXPECT_EQ(p->flags & (ZIZ_POLY_ENGINEMADE | ZIZ_POLY_CONVEX),
              ZIZ_POLY_ENGINEMADE | ZIZ_POLY_CONVEX);
    EXPECT_EQ(p->normal[0], 0.0f);
    EXPECT_EQ(p->normal[1], -1.0f);
    EXPECT_EQ(p->normal[2], 0.0f);
    EXPECT_FLOAT_EQ(p->centroid[0], 2.0f);
    EXPECT_FLOAT_EQ(p->centroid[2], 2.0f);
    EXPECT_FLOAT_EQ(p->radius, 0.5f * std::sqrt(32.0f));
    const float pos[3] = {2, 0, 2}, half[3] = {2, 0, 2};
    for (int a = 0; a < 3; a++) {
        EXPECT_FLOAT_EQ(o->pose.position[a], pos[a]);
        EXPECT_FLOAT_EQ(o->pivot[a], pos[a]);
        EXPECT_FLOAT_EQ(o->halfextents[a], half[a]);
        EXPECT_FLOAT_EQ(o->geometrypose.position[a], pos[a]);
    }
    EXPECT_FLOAT_EQ(o->radius, std::sqrt(8.0f));
    EXPECT_STREQ(ZIZobject_getname(o), "terrain");
    EXPECT_EQ(ZIZobject_isinuniverse(o), 1);
    // Its ring runs counter-clockwise seen from -y, the side it faces.
    float n[3];
    const float* a = static_cast<ZIZvertex*>(p->ring->data)->position;
    const float* b = static_cast<ZIZvertex*>(p->ring->next->data)->position;
    const float* c = static_cast<ZIZvertex*>(p->ring->next->next->data)->position;
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    ZIZvector_cross(e1, e2, n);
    EXPECT_LT(n[1], 0.0f);
}

TEST_F(TerrainTest, FlatTerrainIsChequered) {
    ZIZobject* o = ZIZterrain_newflat(3, 2, 2, -1, -1, 1, 1, 0xF00, 0x00F, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CountVertices(o), 9);
    // Cell of each polygon from its centroid: second colour where i + j is
    // even.
    int seen = 0;
    for (ZIZpoly* p = o->polys; p; p = p->next, seen++) {
        const int i = static_cast<int>(std::floor(p->centroid[0] + 1));
        const int j = static_cast<int>(std::floor(p->centroid[2] + 1));
        SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
        EXPECT_EQ(ZIZpoly_getcolor(p), (i + j) % 2 == 0 ? 0x0000FFu : 0xFF0000u);
        EXPECT_FLOAT_EQ(p->plane, -3.0f);
        EXPECT_FALSE(ZIZpoly_getbothsides(p));
    }
    EXPECT_EQ(seen, 4);
    EXPECT_FLOAT_EQ(o->pose.position[1], 3.0f);
}

TEST_F(TerrainTest, TrianglesFacePositiveCellsDownward) {
    const float h[9] = {0, 1, 2, 0.5f, 3, -1, 2, 2, 0};
    ZIZobject* o = ZIZterrain_newarray(h, 2, 2, 10, 20, 1.5f, 0.5f, 0x0F0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CountVertices(o), 9);
    EXPECT_EQ(o->polycount, 8);
    EXPECT_EQ(Heights(o), std::vector<float>(h, h + 9));
    // The list runs from vertex (nx, nz) back to (0, 0).
    EXPECT_FLOAT_EQ(o->vertices->position[0], 13.0f);
    EXPECT_FLOAT_EQ(o->vertices->position[2], 21.0f);
    int polys = 0;
    for (ZIZpoly* p = o->polys; p; p = p->next, polys++) {
        EXPECT_EQ(p->vertexcount, 3);
        EXPECT_LT(p->normal[1], 0.0f);
        EXPECT_EQ(ZIZpoly_getcolor(p), 0x00FF00u);
        // The stored plane passes through every corner.
        for (const ZIZlistnode* n = p->ring; n; n = n->next) {
            const float* v = static_cast<const ZIZvertex*>(n->data)->position;
            EXPECT_NEAR(p->normal[0] * v[0] + p->normal[1] * v[1] + p->normal[2] * v[2], p->plane,
                        1e-3f);
        }
    }
    EXPECT_EQ(polys, 8);
    // Bounds from the lowest and highest heights.
    EXPECT_FLOAT_EQ(o->pose.position[1], 1.0f);
    EXPECT_FLOAT_EQ(o->halfextents[1], 2.0f);
    EXPECT_EQ(ZIZterrain_newarray(nullptr, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0), nullptr);
}

TEST_F(TerrainTest, RandomHeightsAreStepsOfTheRangeAndRepeatEveryRun) {
    _ZIZservices_reset();
    ZIZobject* first = ZIZterrain_newrandom(10, 4, 4, 6, 5, 0, 0, 1, 1, 0xFFF, 0, 0, 0);
    ASSERT_NE(first, nullptr);
    const std::vector<float> a = Heights(first);
    const std::set<float> allowed = {6, 8, 10, 12};
    std::set<float> seen(a.begin(), a.end());
    for (float h : a)
        EXPECT_TRUE(allowed.count(h)) << h;
    EXPECT_GT(seen.size(), 1u);

    // The generator starts from the same seed on every run: drawn again
    // from the start, the terrain is the same.
    _ZIZservices_reset();
    ZIZobject* second = ZIZterrain_newrandom(10, 4, 4, 6, 5, 0, 0, 1, 1, 0xFFF, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Heights(second), a);
    // Without the restart the next terrain draws on.
    ZIZobject* third = ZIZterrain_newrandom(10, 4, 4, 6, 5, 0, 0, 1, 1, 0xFFF, 0, 0, 0);
    EXPECT_NE(Heights(third), a);
}

TEST_F(TerrainTest, RefusedCounts) {
    const float h[4] = {0, 0, 0, 0};
    struct Case {
        const char* id;
        ZIZobject* (*make)(const float* h);
    };
    const Case cases[] = {
        {"flat without cells",
         [](const float*) { return ZIZterrain_newflat(0, 0, 3, 0, 0, 1, 1, 0, 0, 0); }},
        {"random negative cells",
         [](const float*) { return ZIZterrain_newrandom(0, 1, 4, 3, -2, 0, 0, 1, 1, 0, 0, 0, 0); }},
        {"random range 0",
         [](const float*) { return ZIZterrain_newrandom(0, 1, 0, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0); }},
        {"random range -5",
         [](const float*) { return ZIZterrain_newrandom(0, 1, -5, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0); }},
        {"array without cells",
         [](const float* h) { return ZIZterrain_newarray(h, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0); }},
        {"file without cells",
         [](const float*) {
             return ZIZterrain_newfile("/dev/null", 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        EXPECT_EQ(c.make(h), nullptr);
        EXPECT_NE(report_captured_stdout().find("ZIZ Warning: "), std::string::npos);
    }
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr) << "nothing is left behind";
}

// 4000 x 4000 cells take gigabytes: with 1 GB available every maker turns
// them away before allocating anything (a file is not even opened), and a
// small terrain is still made.
TEST_F(TerrainTest, GridsLargerThanTheAvailableMemoryAreRefused) {
    w32_set_available_memory(std::uint64_t{1} << 30);
    const float h[4] = {0, 0, 0, 0};
    struct Case {
        const char* id;
        ZIZobject* (*make)(const float* h);
    };
    const Case cases[] = {
        {"flat", [](const float*) { return ZIZterrain_newflat(0, 4000, 4000, 0, 0, 1, 1, 0, 0, 0); }},
        {"random",
         [](const float*) {
             return ZIZterrain_newrandom(0, 1, 4, 4000, 4000, 0, 0, 1, 1, 0, 0, 0, 0);
         }},
        {"array", // h holds 4 heights: a maker that read them would fault
         [](const float* h) { return ZIZterrain_newarray(h, 4000, 4000, 0, 0, 1, 1, 0, 0, 0, 0); }},
        {"file",
         [](const float*) {
             return ZIZterrain_newfile("/nonexistent/heights", 32767, 32767, 0, 0, 1, 1, 0, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        EXPECT_EQ(c.make(h), nullptr);
        EXPECT_NE(report_captured_stdout().find("refused: it needs about"), std::string::npos);
    }
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr) << "nothing is left behind";
    ZIZobject* small = ZIZterrain_newflat(0, 100, 100, 0, 0, 1, 1, 0, 0, 0);
    EXPECT_NE(small, nullptr);
    w32_set_available_memory(0);
    ZIZobject_delete(small);
}

TEST(MemoryStatus, ReportsTheMachinesMemory) {
    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_GT(memory.ullTotalPhys, 0u);
    EXPECT_GT(memory.ullAvailPhys, 0u);
    EXPECT_LE(memory.ullAvailPhys, memory.ullTotalPhys);
    memory.dwLength = 0;
    EXPECT_FALSE(GlobalMemoryStatusEx(&memory)) << "a record of unknown size is not filled";
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
}

TEST_F(TerrainTest, HeightFiles) {
    struct Case {
        const char* id;
        std::string text;
        bool made;
    };
    const Case cases[] = {
        {"exact", "1 2 3\n4 5 6\n", true},
        {"free form", "1\n2\t3 4\n\n 5 6", true},
        {"extra numbers", "1 2 3\n4 5 6\n7 8 9\n", true},
        {"one short", "1 2 3\n4 5\n", false},
        {"not a number", "1 2 3\n4 x 6\n", false},
        {"empty", "", false},
        // Read as numbers, but no ground stands there.
        {"nan", "1 2 3\n4 nan 6\n", false},
        {"inf", "1 2 3\n4 5 inf\n", false},
        {"minus infinity", "-INFINITY 2 3\n4 5 6\n", false},
        {"past the float range", "1 2 3\n4 5 1e39\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string path = File(c.text);
        report_capture_stdout();
        ZIZobject* o = ZIZterrain_newfile(path.c_str(), 2, 1, 0, 0, 1, 1, 0xFFF, 0, 1, 0);
        const std::string out = report_captured_stdout();
        if (c.made) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(out, "");
            EXPECT_EQ(Heights(o), (std::vector<float>{1, 2, 3, 4, 5, 6}));
            ZIZobject_delete(o);
        } else {
            EXPECT_EQ(o, nullptr);
            EXPECT_EQ(out, "ZIZ Warning: Terrain file '" + path + "' has insufficient data");
        }
    }
    report_capture_stdout();
    EXPECT_EQ(ZIZterrain_newfile("/nonexistent/heights.txt", 2, 1, 0, 0, 1, 1, 0, 0, 0, 0),
              nullptr);
    EXPECT_EQ(report_captured_stdout(), "")
        << "a file that does not open is refused silently";
    EXPECT_EQ(ZIZterrain_newfile(nullptr, 2, 1, 0, 0, 1, 1, 0, 0, 0, 0), nullptr);
    // Only a regular file is read: a FIFO would hold the open until a
    // writer came, a directory reads as nothing.
    const ScratchDir dir;
    const std::string fifo = dir.file("heights.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ZIZterrain_newfile(fifo.c_str(), 2, 1, 0, 0, 1, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(ZIZterrain_newfile(dir.path().c_str(), 2, 1, 0, 0, 1, 1, 0, 0, 0, 0), nullptr);
}

TEST_F(TerrainTest, VertexNormalsOfATiltedPlaneAreThePlanesNormal) {
    // y = 0.5 x - 0.25 z over 4 x 3 cells.
    std::vector<float> h;
    for (int j = 0; j <= 3; j++)
        for (int i = 0; i <= 4; i++)
            h.push_back(0.5f * i - 0.25f * j);
    ZIZobject* o = ZIZterrain_newarray(h.data(), 4, 3, 0, 0, 1, 1, 0xFFF, 0, 1, 0);
    ASSERT_NE(o, nullptr);
    // The plane's unit normal facing -y: (0.5, -1, -0.25) normalised.
    const float len = std::sqrt(0.25f + 1.0f + 0.0625f);
    const float want[3] = {0.5f / len, -1.0f / len, -0.25f / len};
    int with = 0;
    for (const ZIZvertex* v = o->vertices; v; v = v->next) {
        ASSERT_NE(v->normal, nullptr);
        with++;
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(v->normal[a], want[a], 1e-5f);
    }
    EXPECT_EQ(with, 20);
    for (const ZIZpoly* p = o->polys; p; p = p->next) {
        EXPECT_EQ(p->vertexdata & ZIZ_PVD_NORMALS, ZIZ_PVD_NORMALS);
        for (int a = 0; a < 3; a++)
            EXPECT_NEAR(p->normal[a], want[a], 1e-5f);
    }

    // A ridge: the inner vertex sums six unit normals, a corner one.
    const float ridge[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    ZIZobject* r = ZIZterrain_newarray(ridge, 2, 2, 0, 0, 1, 1, 0xFFF, 0, 1, 0);
    ASSERT_NE(r, nullptr);
    std::vector<const ZIZvertex*> table(9);
    int k = 8;
    for (const ZIZvertex* v = r->vertices; v; v = v->next)
        table[k--] = v;
    const ZIZvertex* centre = table[4];
    EXPECT_NEAR(centre->normal[0], 0.0f, 1e-5f);
    EXPECT_NEAR(centre->normal[2], 0.0f, 1e-5f);
    EXPECT_NEAR(centre->normal[1], -1.0f, 1e-5f);
    // Corner (nx, 0) lies in the first triangle of cell (1, 0) only.
    const ZIZvertex* corner = table[2];
    float n[3];
    const float* K = table[1]->position;
    const float* L = table[2]->position;
    const float* N = table[5]->position;
    const float e1[3] = {L[0] - K[0], L[1] - K[1], L[2] - K[2]};
    const float e2[3] = {N[0] - L[0], N[1] - L[1], N[2] - L[2]};
    ZIZvector_cross(e1, e2, n);
    const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int a = 0; a < 3; a++)
        EXPECT_NEAR(corner->normal[a], n[a] / nl, 1e-5f);
}

TEST_F(TerrainTest, GridOverAFlatTerrainHasOneQuadPerCell) {
    ZIZobject* o = ZIZterrain_newflat(-2, 4, 4, 0, 0, 1, 1, 0xFFF, 0x888, 0);
    ASSERT_NE(o, nullptr);
    ZIZterraingrid* grid = ZIZterraingrid_new(o);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(o->terrain, grid);
    EXPECT_EQ(grid->owner, o);
    EXPECT_EQ(grid->nx, 4);
    EXPECT_EQ(grid->nz, 4);
    EXPECT_FLOAT_EQ(grid->dx, 1.0f);
    for (int x = 0; x < 4; x++)
        for (int z = 0; z < 4; z++) {
            const ZIZterraincell& cell = grid->cells[x][z];
            EXPECT_EQ(cell.count, 1);
            ASSERT_NE(cell.first, nullptr);
            EXPECT_EQ(static_cast<int>(cell.first->centroid[0]), x);
            EXPECT_EQ(static_cast<int>(cell.first->centroid[2]), z);
        }
    EXPECT_EQ(ZIZterraingrid_new(o), nullptr) << "one grid per owner";
    float points[6] = {0.5f, 100, 0.5f, 3.9f, -7, 2.2f};
    float n[3];
    EXPECT_TRUE(ZIZterraingrid_query(grid, points, 2, n));
    EXPECT_FLOAT_EQ(points[1], -2.0f);
    EXPECT_FLOAT_EQ(points[4], -2.0f);
    EXPECT_FLOAT_EQ(points[0], 0.5f) << "x and z stay";
    EXPECT_NEAR(n[1], -1.0f, 1e-6f);

    ZIZterraingrid_delete(grid);
    EXPECT_EQ(o->terrain, nullptr);
    EXPECT_NE(ZIZterraingrid_new(o), nullptr) << "a new grid once the old one is gone";
}

TEST_F(TerrainTest, GridOverTrianglesSplitsCellsByTheDiagonal) {
    // Heights of a tilted plane y = x + 2 z, so every triangle tells the
    // height exactly.
    std::vector<float> h;
    for (int j = 0; j <= 3; j++)
        for (int i = 0; i <= 3; i++)
            h.push_back(1.0f * i + 2.0f * j);
    ZIZobject* o = ZIZterrain_newarray(h.data(), 3, 3, 0, 0, 1, 1, 0xFFF, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    ZIZterraingrid* grid = ZIZterraingrid_new(o);
    ASSERT_NE(grid, nullptr);
    for (int x = 0; x < 3; x++)
        for (int z = 0; z < 3; z++) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(z));
            const ZIZterraincell& cell = grid->cells[x][z];
            EXPECT_EQ(cell.count, 2);
            EXPECT_EQ(cell.diagonal, 0) << "the diagonal runs from low x, z to high x, z";
            // The first lies on the -z side of the diagonal.
            EXPECT_LT(cell.first->centroid[2] - z, cell.first->centroid[0] - x);
            EXPECT_GT(cell.second->centroid[2] - z, cell.second->centroid[0] - x);
        }

    struct Case {
        const char* id;
        float x, z;
    };
    const Case cases[] = {
        {"inside a first triangle", 1.7f, 0.2f},
        {"inside a second triangle", 0.3f, 2.6f},
        {"on a diagonal", 2.5f, 2.5f},
        {"one extent beyond", 1.7f + 3.0f, 0.2f},
        {"one extent before", 1.7f, 0.2f - 3.0f},
        {"far away", 0.3f + 30.0f, 2.6f - 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Wrapped into the tile, the height is that of the plane there.
        const float wx = std::fmod(std::fmod(c.x, 3.0f) + 3.0f, 3.0f);
        const float wz = std::fmod(std::fmod(c.z, 3.0f) + 3.0f, 3.0f);
        float p[3] = {c.x, 55, c.z}, n[3];
        float d = -1;
        ASSERT_TRUE(_ZIZterraingrid_intersect(grid, p, n, &d));
        EXPECT_NEAR(p[1], wx + 2 * wz, 1e-4f);
        EXPECT_FLOAT_EQ(p[0], c.x);
        EXPECT_GE(d, 0.0f);
        EXPECT_LE(d, 0.5f);
        const float len = std::sqrt(1.0f + 4.0f + 1.0f);
        EXPECT_NEAR(n[0], 1.0f / len, 1e-5f);
        EXPECT_NEAR(n[1], -1.0f / len, 1e-5f);
        EXPECT_NEAR(n[2], 2.0f / len, 1e-5f);
    }
    float bad[3] = {0, 0, 0};
    EXPECT_FALSE(_ZIZterraingrid_intersect(nullptr, bad, nullptr, nullptr));
    EXPECT_FALSE(_ZIZterraingrid_intersect(grid, nullptr, nullptr, nullptr));
    float n[3];
    EXPECT_FALSE(ZIZterraingrid_query(grid, bad, 0, n));
    EXPECT_FALSE(ZIZterraingrid_query(grid, nullptr, 1, n));
    EXPECT_FALSE(ZIZterraingrid_query(nullptr, bad, 1, n));
}

// One cell cut by either diagonal into two triangles of different slopes,
// given in either order: the first of the cell is always the one on the -z
// side, and a point takes its height from the triangle it lies in.
TEST_F(TerrainTest, EitherDiagonalInEitherOrder) {
    using Tri = std::vector<std::array<float, 3>>;
    // Rising diagonal (0,0)-(1,1): the -z triangle has y = x - z, the other
    // is level. Falling diagonal (0,1)-(1,0): the -z triangle is level, the
    // other has y = x + z - 1.
    const Tri risinglow = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    const Tri risinghigh = {{0, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const Tri fallinglow = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const Tri fallinghigh = {{1, 0, 0}, {1, 1, 1}, {0, 0, 1}};
    struct Point {
        float x, z, y;  // where, and the height there
        float distance; // to the nearest cell edge or the diagonal
    };
    struct Case {
        const char* id;
        Tri low, high;
        bool lowfirst; // the -z triangle heads the polygon list
        int kind;
        std::vector<Point> points;
    };
    const float r2 = std::sqrt(2.0f);
    const std::vector<Point> rising = {
        {0.7f, 0.2f, 0.5f, 0.2f}, {0.2f, 0.7f, 0.0f, 0.2f}, {0.5f, 0.45f, 0.05f, 0.05f / r2}};
    const std::vector<Point> falling = {
        {0.2f, 0.3f, 0.0f, 0.2f}, {0.8f, 0.7f, 0.5f, 0.2f}, {0.45f, 0.5f, 0.0f, 0.05f / r2}};
    const Case cases[] = {
        {"rising, -z triangle first", risinglow, risinghigh, true, 0, rising},
        {"rising, -z triangle second", risinglow, risinghigh, false, 0, rising},
        {"falling, -z triangle first", fallinglow, fallinghigh, true, 1, falling},
        {"falling, -z triangle second", fallinglow, fallinghigh, false, 1, falling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = _ZIZobject_alloc();
        // Poly puts each polygon at the front of the list.
        ZIZpoly* low = nullptr;
        if (c.lowfirst) {
            (void)Poly(o, c.high);
            low = Poly(o, c.low);
        } else {
            low = Poly(o, c.low);
            (void)Poly(o, c.high);
        }
        ZIZterraingrid* grid = ZIZterraingrid_new(o);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->nx, 1);
        ASSERT_EQ(grid->nz, 1);
        const ZIZterraincell& cell = grid->cells[0][0];
        EXPECT_EQ(cell.count, 2);
        EXPECT_EQ(cell.diagonal, c.kind);
        EXPECT_EQ(cell.first, low);
        for (const Point& p : c.points) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.z));
            float at[3] = {p.x, 9, p.z}, d = -1;
            ASSERT_TRUE(_ZIZterraingrid_intersect(grid, at, nullptr, &d));
            EXPECT_NEAR(at[1], p.y, 1e-5f);
            EXPECT_NEAR(d, p.distance, 1e-5f);
        }
        _ZIZobject_free(o);
    }
}

TEST_F(TerrainTest, GridHeightIsInTheOwnersGeometryPose) {
    const float h[4] = {1, 1, 1, 1};
    ZIZobject* o = ZIZterrain_newarray(h, 1, 1, 0, 0, 2, 2, 0xFFF, 0, 0, 0);
    ZIZterraingrid* grid = ZIZterraingrid_new(o);
    ASSERT_NE(grid, nullptr);
    // Moved by +10 in x: the ground that was at x = 1 now lies at x = 11.
    const float t[3] = {10, 5, 0};
    ZIZobject_translate(o, t, ZIZ_FRAME_WORLD);
    float p[3] = {11, 0, 1};
    ASSERT_TRUE(_ZIZterraingrid_intersect(grid, p, nullptr, nullptr));
    EXPECT_FLOAT_EQ(p[1], 1.0f);
}

TEST_F(TerrainTest, PolygonListsThatMakeNoGrid) {
    // Over bounds of 2 by 2 cells of size 1: a triangle terrain has 8
    // polygons; lists of 4 to 8 of them make a grid, 3 and 9 do not.
    struct Case {
        int keep;
        const char* warning;
    };
    const Case cases[] = {
        {3, "ZIZ Warning: Can't interpret model as terrain:\nZIZ Warning: Too few polygons for a 2 "
            "by 2 grid\n"},
        {4, nullptr},
        {6, nullptr},
        {8, nullptr},
        {9, "ZIZ Warning: Can't interpret model as terrain:\nZIZ Warning: Too many polygons for a "
            "2 by 2 grid\n"},
    };
    const float h[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        ZIZobject* o = ZIZterrain_newarray(h, 2, 2, 0, 0, 1, 1, 0xFFF, 0, 0, 0);
        ASSERT_NE(o, nullptr);
        // Keep the first `keep` polygons; a ninth is a copy of the first
        // triangle's corners.
        if (c.keep > 8) {
            std::vector<std::array<float, 3>> corners;
            for (const ZIZlistnode* n = o->polys->ring; n; n = n->next) {
                const float* v = static_cast<const ZIZvertex*>(n->data)->position;
                corners.push_back({v[0], v[1], v[2]});
            }
            (void)Poly(o, corners);
        } else {
            ZIZpoly* last = o->polys;
            for (int k = 1; k < c.keep; k++)
                last = last->next;
            for (ZIZpoly *p = last->next, *next; p; p = next) {
                next = p->next;
                _ZIZpoly_free(p);
                o->polycount--;
            }
            last->next = nullptr;
        }
        report_capture_stdout();
        ZIZterraingrid* grid = ZIZterraingrid_new(o);
        const std::string out = report_captured_stdout();
        if (c.warning != nullptr) {
            EXPECT_EQ(grid, nullptr);
            EXPECT_EQ(out, c.warning);
            EXPECT_EQ(o->terrain, nullptr);
        } else {
            EXPECT_NE(grid, nullptr);
            EXPECT_EQ(out, "");
        }
        ZIZobject_delete(o);
    }
}

TEST_F(TerrainTest, OtherGridRefusals) {
    struct Case {
        const char* id;
        std::vector<std::vector<std::array<float, 3>>> polys; // first polygon last
        const char* warning;
    };
    const Case cases[] = {
        {"first polygon has no z extent",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
         "ZIZ Warning: First polygon is degenerate.\n"},
        // Over two cells: the first polygon (last given) and two more fall
        // into cell 0 before the one of cell 1.
        {"three polygons in one cell",
         {{{1, 0, 1}, {2, 0, 1}, {2, 0, 0}},
          {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}},
          {{0.1f, 0, 0.1f}, {0.1f, 0, 0.9f}, {0.9f, 0, 0.9f}},
          {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
         "ZIZ Warning: More than 2 polygons in cell 0x0\n"},
        // An upright polygon shares cell 0: its first three corners have no
        // edge across both x and z.
        {"no diagonal in a shared cell",
         {{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}},
          {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
          {{1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}},
         "ZIZ Warning: Polygons are not interpretable as a terrain.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = _ZIZobject_alloc();
        for (const auto& p : c.polys)
            (void)Poly(o, p);
        report_capture_stdout();
        EXPECT_EQ(ZIZterraingrid_new(o), nullptr);
        EXPECT_EQ(report_captured_stdout(), c.warning);
        EXPECT_EQ(o->terrain, nullptr);
        _ZIZobject_free(o);
    }
    EXPECT_EQ(ZIZterraingrid_new(nullptr), nullptr) << "no static polygons";
}

// Cells where the ground has no single height: no polygon covers the cell,
// or the polygon there stands upright. The query refuses the point instead
// of reading nothing or dividing by zero.
TEST_F(TerrainTest, NoHeightWithoutGround) {
    // Two cells along x; both triangles lie in the first one.
    ZIZobject* o = _ZIZobject_alloc();
    (void)Poly(o, {{0, 1, 0}, {1, 1, 1}, {1, 1, 0}});
    (void)Poly(o, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}});
    const float far[3] = {2, 1, 1};
    ZIZvertex* extra = ZIZvertex_new(far);
    extra->next = o->vertices;
    o->vertices = extra;
    ZIZterraingrid* grid = ZIZterraingrid_new(o);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->nx, 2);
    EXPECT_EQ(grid->cells[1][0].count, 0);
    float covered[3] = {0.5f, 9, 0.25f};
    EXPECT_TRUE(_ZIZterraingrid_intersect(grid, covered, nullptr, nullptr));
    EXPECT_FLOAT_EQ(covered[1], 1.0f);
    float bare[3] = {1.5f, 9, 0.5f}, n[3];
    EXPECT_FALSE(_ZIZterraingrid_intersect(grid, bare, nullptr, nullptr));
    EXPECT_EQ(bare[1], 9.0f);
    EXPECT_FALSE(ZIZterraingrid_query(grid, bare, 1, n));
    _ZIZobject_free(o);

    // One upright polygon across its only cell.
    ZIZobject* wall = _ZIZobject_alloc();
    (void)Poly(wall, {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}});
    ZIZterraingrid* g = ZIZterraingrid_new(wall);
    ASSERT_NE(g, nullptr);
    float p[3] = {0.7f, 3, 0.3f};
    EXPECT_FALSE(_ZIZterraingrid_intersect(g, p, n, nullptr));
    EXPECT_EQ(p[1], 3.0f);
    EXPECT_TRUE(std::isfinite(p[1]));
    _ZIZobject_free(wall);
}

TEST_F(TerrainTest, QueryOnCellEdgesStillGivesTheGround) {
    // Points on cell corners weigh nothing; the ground's normal is still
    // given.
    ZIZobject* o = ZIZterrain_newflat(0, 2, 2, 0, 0, 1, 1, 0xFFF, 0xFFF, 0);
    ZIZterraingrid* grid = ZIZterraingrid_new(o);
    ASSERT_NE(grid, nullptr);
    float points[6] = {1, 5, 1, 0, 5, 0};
    float n[3] = {9, 9, 9};
    ASSERT_TRUE(ZIZterraingrid_query(grid, points, 2, n));
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], -1.0f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);
}

TEST_F(TerrainTest, BoundsHelpers) {
    ZIZobject* o = _ZIZobject_alloc();
    ZIZpoly* p = Poly(o, {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}});
    float lo[3], hi[3];
    _ZIZpoly_bounds(p, lo, hi);
    EXPECT_EQ(lo[0], -4.0f);
    EXPECT_EQ(lo[1], -2.0f);
    EXPECT_EQ(lo[2], 0.0f);
    EXPECT_EQ(hi[0], 2.0f);
    EXPECT_EQ(hi[1], 5.0f);
    EXPECT_EQ(hi[2], 3.0f);
    float olo[3], ohi[3];
    _ZIZobject_vertexbounds(o, olo, ohi);
    for (int a = 0; a < 3; a++) {
        EXPECT_EQ(olo[a], lo[a]);
        EXPECT_EQ(ohi[a], hi[a]);
    }
    const float mn[3] = {-1, -2, -3}, mx[3] = {3, 2, 1};
    _ZIZterrain_setbounds(o, mn, mx);
    EXPECT_EQ(o->corners[0][0], -1.0f);
    EXPECT_EQ(o->corners[4][0], 3.0f);
    EXPECT_EQ(o->corners[2][1], 2.0f);
    EXPECT_EQ(o->corners[1][2], 1.0f);
    EXPECT_EQ(o->pose.position[0], 1.0f);
    EXPECT_EQ(o->halfextents[2], 2.0f);
    EXPECT_FLOAT_EQ(o->radius, std::sqrt(12.0f));
    _ZIZobject_free(o);
}

} // namespace
