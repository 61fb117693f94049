// DXF entity building: each builder on a small fixture (polygon counts,
// corners, welding, sides, colours), the entity axes, blocks and inserts,
// and the inputs that end a read with a warning instead of the program.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dxf_fixture.h"
#include "formats/dxfbuild.h"

namespace {

class DxfBuildTest : public DxfTest {};

std::string Pair(int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
}
std::string Pair(int code, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return Pair(code, std::string(text));
}
std::string Face(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float z3 = 0) {
    return "  0\n3DFACE\n  8\nCOLOR\n 62\n1\n" + Pair(10, x0) + Pair(20, y0) + Pair(30, 0.0) + Pair(11, x1) +
           Pair(21, y1) + Pair(31, 0.0) + Pair(12, x2) + Pair(22, y2) + Pair(32, 0.0) + Pair(13, x3) +
           Pair(23, y3) + Pair(33, z3);
}
std::string Vertex(double x, double y, double bulge = 0, int flags = -1) {
    std::string v = "  0\nVERTEX\n" + Pair(10, x) + Pair(20, y) + Pair(30, 0.0);
    if (bulge != 0) v += Pair(42, bulge);
    if (flags >= 0) v += Pair(70, flags);
    return v;
}
std::string Polyline(int flags, const std::string& vertices, const std::string& extra = "") {
    return "  0\nPOLYLINE\n  8\nCOLOR\n 62\n3\n 66\n1\n" + Pair(70, flags) + extra + vertices + "  0\nSEQEND\n";
}
const std::string SQUARE = Vertex(0, 0) + Vertex(1, 0) + Vertex(1, 1) + Vertex(0, 1);

TEST_F(DxfBuildTest, EntitiesMakeTheirPolygons) {
    const struct {
        const char* id;
        std::string body;
        int polys;
        int vertices;
        int twosided;   // polygons with the two-sided flag
    } cases[] = {
        {"3DFACE quadrilateral", Face(0, 0, 1, 0, 1, 1, 0, 1), 1, 4, 1},
        {"3DFACE repeating its third corner", Face(0, 0, 1, 0, 1, 1, 1, 1), 1, 3, 1},
        {"twisted 3DFACE", Face(0, 0, 1, 0, 1, 1, 0, 1, 1), 2, 4, 2},
        {"two faces sharing an edge", Face(0, 0, 1, 0, 1, 1, 1, 1) + Face(0, 0, 1, 1, 0, 1, 0, 1), 2, 4, 2},
        {"faces a bit apart do not weld", Face(0, 0, 1, 0, 1, 1, 1, 1) + Face(0, 0, 1.001f, 1, 0, 1, 0, 1), 2, 5, 2},
        {"LINE without thickness", "  0\nLINE\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n" + Face(0, 0, 1, 0, 1, 1, 1, 1),
         1, 3, 1},
        {"LINE with thickness", "  0\nLINE\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 39\n2\n", 1, 4, 1},
        {"flat CIRCLE", "  0\nCIRCLE\n 62\n1\n 10\n0\n 20\n0\n 40\n1\n", 1, 12, 1},
        {"thick CIRCLE", "  0\nCIRCLE\n 62\n1\n 10\n0\n 20\n0\n 40\n1\n 39\n1\n", 14, 24, 0},
        {"ARC of 90 degrees", "  0\nARC\n 62\n1\n 10\n0\n 20\n0\n 40\n1\n 50\n0\n 51\n90\n 39\n1\n", 11, 24, 11},
        {"ARC across 0 degrees", "  0\nARC\n 62\n1\n 10\n0\n 20\n0\n 40\n1\n 50\n350\n 51\n10\n 39\n1\n", 11, 24, 11},
        {"ARC without thickness", "  0\nARC\n 62\n1\n 40\n1\n 51\n90\n" + Face(0, 0, 1, 0, 1, 1, 1, 1), 1, 3, 1},
        {"flat SOLID", "  0\nSOLID\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 12\n0\n 22\n1\n 13\n1\n 23\n1\n", 1, 4, 1},
        {"SOLID triangle", "  0\nSOLID\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 12\n0\n 22\n1\n 13\n0\n 23\n1\n", 1, 3, 1},
        {"thick SOLID", "  0\nSOLID\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 12\n0\n 22\n1\n 13\n1\n 23\n1\n 39\n1\n",
         6, 8, 0},
        {"TRACE", "  0\nTRACE\n 62\n1\n 10\n0\n 20\n0\n 11\n2\n 21\n0\n 12\n0\n 22\n1\n 13\n2\n 23\n1\n", 1, 4, 1},
        {"closed square POLYLINE", Polyline(1, SQUARE), 1, 4, 1},
        {"thick open POLYLINE", Polyline(0, SQUARE, Pair(39, 2.0)), 6, 8, 0},
        {"half-circle bulge", Polyline(1, Vertex(0, 0, 1) + Vertex(2, 0)), 1, 13, 1},
        {"wide open POLYLINE", Polyline(0, Vertex(0, 0) + Vertex(4, 0), Pair(40, 1.0)), 1, 4, 1},
        {"planar 3D POLYLINE", Polyline(9, SQUARE), 1, 4, 1},
        {"polygon mesh 2 x 3", Polyline(16, Vertex(0, 0) + Vertex(1, 0) + Vertex(2, 0) + Vertex(0, 1) + Vertex(1, 1) +
                                                Vertex(2, 1),
                                        Pair(71, 2) + Pair(72, 3)),
         2, 6, 2},
        {"polyface mesh", Polyline(64, Vertex(0, 0, 0, 192) + Vertex(1, 0, 0, 192) + Vertex(1, 1, 0, 192) +
                                          Vertex(0, 1, 0, 192) +
                                          "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n 73\n-3\n" +
                                          "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n3\n 73\n4\n"),
         2, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        ZIZobject* o = ReadOne(Entities(c.body), &out);
        ASSERT_NE(o, nullptr) << out;
        EXPECT_EQ(o->polycount, c.polys);
        EXPECT_EQ(CountVertices(o), c.vertices);
        int twosided = 0;
        for (ZIZpoly* p : Polys(o)) twosided += (p->flags & ZIZ_POLY_TWOSIDED) ? 1 : 0;
        EXPECT_EQ(twosided, c.twosided);
    }
}

// A bulge expanded near the end of the vertex buffer: the arc's points
// fill it almost to its room, and the expansion must write only within it.
// A block whose weld table is sized beforehand (the world block of a file
// whose length is known) welds exactly as one whose table grows as its
// corners come: the same corners in the same order, the same references,
// -0 and 0 one corner. Sizing after the first corner changes nothing.
TEST_F(DxfBuildTest, ABlockSizedBeforehandWeldsAsAGrowingOne) {
    _ZIZdxfread read;
    _ZIZdxf_read_begin(&read);
    _ZIZdxfblock* grown = _ZIZdxf_block_new();
    _ZIZdxfblock* sized = _ZIZdxf_block_new();
    _ZIZdxf_block_expect(sized, 5000);
    EXPECT_GE(sized->weld.size(), 10002u);
    // A grid of quads sharing their corners, written twice (the second
    // time with -0 for 0), with a few far corners between.
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < 60; i++)
            for (int j = 0; j < 60; j++) {
                const float zero = pass ? -0.0f : 0.0f;
                const float x = i == 0 ? zero : (float)i, y = j == 0 ? zero : (float)j;
                for (_ZIZdxfblock* b : {grown, sized}) {
                    float quad[4][3] = {{x, y, zero}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
                    _ZIZdxf_add_polygon(&read, b, 4, quad, 1, 0);
                    float far[3][3] = {{1e6f + (float)i, (float)j, 0}, {1e6f, 1, 2}, {1e6f, 2, 1}};
                    _ZIZdxf_add_polygon(&read, b, 3, far, 2, 0);
                }
            }
    EXPECT_EQ(grown->positions, sized->positions);
    EXPECT_EQ(grown->refs, sized->refs);
    EXPECT_EQ(grown->cornercount(), 61u * 61u + 60u * 60u + 2u);
    const std::size_t slots = grown->weld.size();
    _ZIZdxf_block_expect(grown, 1u << 22);
    EXPECT_EQ(grown->weld.size(), slots);
    EXPECT_EQ(grown->weldused, grown->cornercount());
    _ZIZdxf_block_free(grown);
    _ZIZdxf_block_free(sized);
    _ZIZdxf_read_end(&read);
}

TEST_F(DxfBuildTest, BulgeNearTheBufferEndStaysWithinIt) {
    const int n = 499;
    std::string ring;
    for (int i = 0; i < n; i++) {
        const double a = 2.0 * M_PI * i / n;
        ring += Vertex(10 * std::cos(a), 10 * std::sin(a), i == 0 ? 0.5 : 0);
    }
    std::string out;
    ZIZobject* o = ReadOne(Entities(Polyline(1, ring)), &out);
    ASSERT_NE(o, nullptr) << out;
    EXPECT_EQ(o->polycount, 1);
    EXPECT_EQ(CountVertices(o), n + 11);
}

TEST_F(DxfBuildTest, NothingBuiltGivesNoObject) {
    const struct {
        const char* id;
        std::string body;
        const char* warning;
    } cases[] = {
        {"open thin POLYLINE", Polyline(0, SQUARE), "1 open POLYLINE entities ignored"},
        {"non-planar 3D POLYLINE", Polyline(8, Vertex(0, 0) + Vertex(1, 0) + Vertex(1, 1) +
                                                   "  0\nVERTEX\n 10\n0\n 20\n1\n 30\n1\n"),
         "1 POLYLINE3D entities ignored"},
        {"POINT and TEXT", "  0\nPOINT\n 10\n1\n  0\nTEXT\n  1\nhello\n", "No comprehensible geometry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        EXPECT_EQ(Read(Entities(c.body), 1, &out), nullptr);
        EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    }
}

TEST_F(DxfBuildTest, CornersTurnToEngineAxes) {
    ZIZobject* o = ReadOne(Entities("  0\n3DFACE\n 62\n1\n 10\n1\n 20\n2\n 30\n3\n 11\n4\n 21\n2\n 31\n3\n"
                                    " 12\n4\n 22\n5\n 32\n3\n 13\n4\n 23\n5\n 33\n3\n"));
    ASSERT_NE(o, nullptr);
    const auto ring = Ring(o->polys);
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_FLOAT_EQ(ring[0]->position[0], 1.0f);
    EXPECT_FLOAT_EQ(ring[0]->position[1], -3.0f);
    EXPECT_FLOAT_EQ(ring[0]->position[2], 2.0f);
    EXPECT_EQ(o->polys->red, 255);
}

TEST_F(DxfBuildTest, EntityAxesFollowTheArbitraryAxisRule) {
    const struct {
        float n[3];
        float ax[3], ay[3];
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1e-8f, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        float n[3] = {c.n[0], c.n[1], c.n[2]}, m[16];
        _ZIZdxf_ocs_axes(n, m);
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(m[a], c.ax[a], 1e-6f);
            EXPECT_NEAR(m[4 + a], c.ay[a], 1e-6f);
        }
        EXPECT_FLOAT_EQ(m[15], 1.0f);
    }
}

TEST_F(DxfBuildTest, SolidModellerMarkMakesOneSided) {
    ZIZobject* o = ReadOne(Entities(Face(0, 0, 1, 0, 1, 1, 1, 1) + "1001\nAME_SOL\n"));
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->polys->flags & ZIZ_POLY_TWOSIDED);
}

// Portals made by this process, counted on the universe's list.
int CountPortals(ZIZpoly* only = nullptr) {
    int n = 0;
    for (ZIZportal* p = _ZIZuniverse_get()->portals; p != nullptr; p = p->next)
        n += (only == nullptr || p->polygon == only) ? 1 : 0;
    return n;
}

TEST_F(DxfBuildTest, TextureAndPortalFromLayer) {
    const std::string face = "  0\n3DFACE\n  8\n_T_BRICK.TGA-Hall\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
                             " 12\n1\n 22\n1\n 13\n1\n 23\n1\n";
    ZIZobject* o = ReadOne(Entities(face));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->polys->texture, nullptr);
    EXPECT_STREQ(o->polys->texture->name, "T_brick.tga");
    ASSERT_EQ(CountPortals(), 1);
    EXPECT_EQ(CountPortals(o->polys), 1);
    EXPECT_STREQ(_ZIZuniverse_get()->portals->name, "hall");
}

TEST_F(DxfBuildTest, PortalsNeverOutliveTheirPolygons) {
    const std::string face = "  0\n3DFACE\n  8\nX-hall\n 62\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
                             " 12\n1\n 22\n1\n 13\n1\n 23\n1\n";
    // The current layer outlives its entity: the plain face names its own.
    const std::string plain = "  0\n3DFACE\n  8\nCOLOR\n 62\n2\n 10\n5\n 20\n0\n 11\n6\n 21\n0\n 12\n6\n 22\n1\n 13\n6\n 23\n1\n";
    auto blocks = [](const std::string& b, const std::string& e) {
        return "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n 30\n0\n" + b +
               "  0\nENDBLK\n  0\nENDSEC\n" + Entities(e);
    };
    // A block that is never inserted: its polygon goes, and its portal too.
    ASSERT_NE(ReadOne(blocks(face, plain)), nullptr);
    EXPECT_EQ(CountPortals(), 0);
    // A failed read keeps none: one stopped by an entity of a later
    // version, and one whose inserts fail after a copy took the portal.
    EXPECT_EQ(Read(Entities(face + "  0\nLWPOLYLINE\n")), nullptr);
    EXPECT_EQ(CountPortals(), 0);
    const std::string selfinsert = "  0\nBLOCK\n  2\nC\n 10\n0\n 20\n0\n 30\n0\n  0\nINSERT\n  2\nC\n"
                                   " 10\n0\n 20\n0\n  0\nENDBLK\n";
    const std::string both = "  0\nINSERT\n  2\nB\n 10\n0\n 20\n0\n  0\nINSERT\n  2\nC\n 10\n0\n 20\n0\n";
    EXPECT_EQ(Read("  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n 30\n0\n" + face +
                   "  0\nENDBLK\n" + selfinsert + "  0\nENDSEC\n" + Entities(both + plain)),
              nullptr);
    EXPECT_EQ(CountPortals(), 0);
    // An inserted block: the portal follows the first copy.
    ZIZobject* o = ReadOne(blocks(face, "  0\nINSERT\n  2\nB\n 10\n0\n 20\n0\n 70\n2\n 44\n3\n" + plain));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(CountPortals(), 1);
    bool held = false;
    for (ZIZpoly* p : Polys(o)) held = held || CountPortals(p) == 1;
    EXPECT_TRUE(held);
}

std::string Blocks(const std::string& blocks, const std::string& entities) {
    return "  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n" + Entities(entities);
}
std::string Block(const char* name, const std::string& body) {
    return std::string("  0\nBLOCK\n  2\n") + name + "\n 10\n0\n 20\n0\n 30\n0\n" + body + "  0\nENDBLK\n";
}
// One triangle of colour 0 (by block).
const std::string TRIANGLE = "  0\n3DFACE\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 12\n1\n 22\n1\n 13\n1\n 23\n1\n";

TEST_F(DxfBuildTest, InsertArraysCopiesOfTheBlock) {
    const std::string insert = "  0\nINSERT\n  2\nTRI\n 62\n5\n 10\n10\n 20\n0\n 30\n0\n 70\n3\n 71\n2\n 44\n5\n 45\n7\n";
    ZIZobject* o = ReadOne(Blocks(Block("TRI", TRIANGLE), insert));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->polycount, 6);
    // Six copies moved by column 0, 5, 10 along x and row 0, 7 along the
    // block's y (engine z, not height), then by the insertion point.
    std::vector<std::pair<float, float>> corners;
    for (ZIZpoly* p : Polys(o)) {
        EXPECT_EQ(p->blue, 255) << "colour of the INSERT";
        float minx = 1e9f, minz = 1e9f;
        for (ZIZvertex* v : Ring(p)) {
            minx = std::fmin(minx, v->position[0]);
            minz = std::fmin(minz, v->position[2]);
        }
        corners.push_back({minx, minz});
    }
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<float, float>> expected = {{10, 0}, {10, 7}, {15, 0}, {15, 7}, {20, 0}, {20, 7}};
    EXPECT_EQ(corners, expected);
}

TEST_F(DxfBuildTest, InsertBeforeItsBlockAndMerging) {
    // The INSERT of TRI comes before TRI is defined (in the block OUTER);
    // the placeholder it made is filled later. With merge everything is one
    // object; without, one object per block instance.
    const std::string blocks =
        Block("OUTER", "  0\nINSERT\n  2\nTRI\n 10\n0\n 20\n0\n 30\n5\n") + Block("TRI", TRIANGLE);
    const std::string entities = "  0\nINSERT\n  2\nOUTER\n 10\n0\n 20\n0\n 30\n0\n" + TRIANGLE;
    ZIZobject* o = ReadOne(Blocks(blocks, entities));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->polycount, 2);
    ZIZlistnode* list = Read(Blocks(blocks, entities), 0);
    int objects = 0;
    for (ZIZlistnode* n = list; n != nullptr; n = n->next) objects++;
    EXPECT_EQ(objects, 2);
}

// Without merging, each block instance is an object of its own whose
// polygons reference only that object's vertices, at the place the insert
// moved them to.
TEST_F(DxfBuildTest, UnmergedObjectsHoldTheirOwnCorners) {
    const std::string entities = "  0\nINSERT\n  2\nTRI\n 10\n10\n 20\n0\n 30\n0\n" +
                                 Face(0, 0, 2, 0, 2, 2, 2, 2) + "  0\nINSERT\n  2\nTRI\n 10\n0\n 20\n20\n 30\n0\n";
    ZIZlistnode* list = Read(Blocks(Block("TRI", TRIANGLE), entities), 0);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<float, float>> corners; // (x, z) of each object's first polygon's corners
    int objects = 0;
    for (ZIZlistnode* n = list; n != nullptr; n = n->next, objects++) {
        const ZIZobject* o = static_cast<const ZIZobject*>(n->data);
        ASSERT_EQ(o->polycount, 1);
        EXPECT_EQ(CountVertices(o), 3);
        for (ZIZvertex* v : Ring(o->polys)) {
            bool own = false;
            for (const ZIZvertex* w = o->vertices; w != nullptr; w = w->next) own = own || w == v;
            EXPECT_TRUE(own);
            corners.push_back({v->position[0], v->position[2]});
        }
    }
    EXPECT_EQ(objects, 3);
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<float, float>> expected = {{0, 20}, {1, 20}, {1, 21}, {2, 0}, {2, 2}, {0, 0},
                                                           {10, 0}, {11, 0}, {11, 1}};
    std::vector<std::pair<float, float>> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(corners, sorted);
}

TEST_F(DxfBuildTest, ScaleWithinToleranceOfOneIsIgnored) {
    for (float scale : {1.002f, 2.0f}) {
        ZIZlistnode* list = Read(Entities(Face(0, 0, 1, 0, 1, 1, 1, 1)), 1, nullptr, nullptr, scale);
        ASSERT_NE(list, nullptr);
        float maxx = 0;
        for (ZIZvertex* v = static_cast<ZIZobject*>(list->data)->vertices; v; v = v->next)
            maxx = std::fmax(maxx, v->position[0]);
        EXPECT_FLOAT_EQ(maxx, scale == 2.0f ? 2.0f : 1.0f);
    }
}

// An entity's corners are compared in the drawing's own units while it is
// built, and the load's scale comes after, when the record is converted:
// at scale 2 a drawing keeps the polygons it keeps at scale 1. A face whose
// corners are 0.003 apart in the file is dropped at scale 2 too, though
// they would then lie 0.006 apart; one 0.006 apart is kept at both.
TEST_F(DxfBuildTest, CoincidentCornersAreFoundBeforeTheScale) {
    const std::string body = Face(0, 0, 0.003f, 0, 1, 1, 1, 1) + Face(5, 0, 5.006f, 0, 6, 1, 6, 1) +
                             Face(10, 0, 11, 0, 11, 1, 11, 1);
    // (x, z) of every vertex of the one merged object, sorted.
    auto corners = [&](float scale) {
        std::vector<std::pair<float, float>> out;
        ZIZlistnode* list = Read(Entities(body), 1, nullptr, nullptr, scale);
        EXPECT_NE(list, nullptr);
        if (list == nullptr) return out;
        const auto* o = static_cast<const ZIZobject*>(list->data);
        EXPECT_EQ(o->polycount, 2) << "scale " << scale;
        for (const ZIZvertex* v = o->vertices; v != nullptr; v = v->next)
            out.push_back({v->position[0], v->position[2]});
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::pair<float, float>> one = corners(1.0f);
    ASSERT_EQ(one.size(), 6u) << "the 0.003 face made nothing";
    for (float scale : {2.0f, 4.0f}) {
        const std::vector<std::pair<float, float>> got = corners(scale);
        ASSERT_EQ(got.size(), one.size()) << "scale " << scale;
        for (std::size_t i = 0; i < one.size(); i++) {
            EXPECT_FLOAT_EQ(got[i].first, one[i].first * scale);
            EXPECT_FLOAT_EQ(got[i].second, one[i].second * scale);
        }
    }
}

TEST_F(DxfBuildTest, FaultsFailTheReadAndTheProgramGoesOn) {
    std::string polyface_unflagged = Polyline(64, Vertex(0, 0, 0, 64) + Vertex(1, 0, 0, 192) + Vertex(1, 1, 0, 192));
    std::string polyface_index = Polyline(64, Vertex(0, 0, 0, 192) + Vertex(1, 0, 0, 192) + Vertex(1, 1, 0, 192) +
                                                  "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n 73\n9\n");
    std::string big_polyline;
    for (int i = 0; i < 600; i++) big_polyline += Vertex(std::cos(i * 0.01), std::sin(i * 0.01));
    const struct {
        const char* id;
        std::string text;
        const char* warning;
    } cases[] = {
        {"entity of a later version", Entities("  0\nLWPOLYLINE\n 90\n2\n"), "Scan.l - group code problem"},
        {"over-long line", Entities("  0\nTEXT\n  1\n" + std::string(700, 'a') + "\n"), "Input string too long, limit 500"},
        {"polyface vertex without its flag", Entities(polyface_unflagged), "Internal fault 5"},
        {"polyface index past the points", Entities(polyface_index), "Internal fault 11"},
        {"polyline past the corner buffer", Entities(Polyline(1, big_polyline)), "Polyline has more than 512 vertices"},
        {"mesh larger than its vertices", Entities(Polyline(16, SQUARE, Pair(71, 30) + Pair(72, 30))),
         "Polygon mesh of 30 x 30 points has only 4 vertices"},
        {"arc of too many points", Entities("  0\nARC\n 62\n1\n 40\n1\n 50\n0\n 51\n6000\n 39\n1\n"),
         "Make_arc - too many verts in arc"},
        {"block inserting itself",
         Blocks(Block("LOOP", TRIANGLE + "  0\nINSERT\n  2\nLOOP\n 10\n0\n 20\n0\n"), "  0\nINSERT\n  2\nLOOP\n 10\n0\n"),
         "inserts itself"},
        {"array beyond the file's means",
         Blocks(Block("TRI", TRIANGLE), "  0\nINSERT\n  2\nTRI\n 10\n0\n 70\n30000\n 71\n30000\n"),
         "more geometry than the file could describe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string out;
        EXPECT_EQ(Read(c.text, 1, &out), nullptr);
        EXPECT_NE(out.find("ZIZ Warning: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    }
    // The engine still reads the next file.
    EXPECT_NE(ReadOne(Entities(Face(0, 0, 1, 0, 1, 1, 1, 1))), nullptr);
}

} // namespace
