// 3DG1: colours from the 16-entry table, the reversed ring, detail blocks,
// non-planar faces cut into two-sided triangles, skipped faces, and hostile
// files (numbers that cannot be read, vertex counts the file cannot hold).
#include <string>
#include <vector>

#include "formats/3dg1.h"
#include "model_fixture.h"

namespace {

// Feeds 3DG1 text from memory to the reader and checks the polygons that come back: their number,
// colour, flags, corner order and positions. A test joins a vertex table, often kSquare, with face
// lines, loads the text, walks the result through polys and frees it with _ZIZobject_free. The
// last test also cuts a valid file at each shorter length and then loads the full text by path
// through ZIZobject_new.
class G3d : public ModelTest {
  protected:
    // fmemopen takes a writable buffer, hence the copy, which has to outlive the stream. An empty
    // text opens /dev/null instead, because fmemopen may refuse a size of zero. The result can be
    // null and is the caller's to free.
    ZIZobject* load(const std::string& text, float scale = 1.0f) {
        std::string copy = text;
        std::FILE* f = copy.empty() ? std::fopen("/dev/null", "rb") : fmemopen(copy.data(), copy.size(), "rb");
        ZIZobject* o = ZIZ3dg1_readobjects(f, scale, 0);
        std::fclose(f);
        return o;
    }
    static std::vector<ZIZpoly*> polys(const ZIZobject* o) {
        std::vector<ZIZpoly*> out;
        for (ZIZpoly* p = o->polys; p; p = p->next)
            out.push_back(p);
        return out;
    }
};

// Header, vertex count and the corners of a unit square at z = 0, with no faces. Tests append
// those as corner count, vertex indices, colour.
const char* kSquare = "3DG1\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

TEST_F(G3d, APlanarQuadIsOneRedPolygonInReverseOrder) {
    ZIZobject* o = load(std::string(kSquare) + "4 0 1 2 3 12\n");
    ASSERT_NE(o, nullptr);
    auto ps = polys(o);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(o->polycount, 1);
    EXPECT_EQ(ps[0]->red, 255);
    EXPECT_EQ(ps[0]->green, 0);
    std::vector<float> xs, ys;
    for (ZIZlistnode* n = ps[0]->ring; n; n = n->next) {
        xs.push_back(((ZIZvertex*)n->data)->position[0]);
        ys.push_back(((ZIZvertex*)n->data)->position[1]);
    }
    // The face lists 0 1 2 3 and the ring runs 3 2 1 0. Vertex 3 is (0, 1) in the file and arrives
    // as (0, -1), because y is negated.
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(ys, (std::vector<float>{-1, -1, 0, 0}));
    _ZIZobject_free(o);
}

TEST_F(G3d, ColoursDetailBlocksAndScale) {
    // The colour -4 means colour 4 followed by a detail block, here of one face, which is read
    // past and adds no polygon. Colour 27 matches 11 because the table has 16 entries and 27 - 16
    // = 11.
    struct Case {
        const char* faces;
        int polys;
        u8 red, green, blue;
    } cases[] = {
        {"4 0 1 2 3 -4\n1\n3 0 1 2 5\n", 1, 0x88, 0, 0},
        {"3 0 1 2 11\n", 1, 0, 0x88, 0x88},
        {"3 0 1 2 27\n", 1, 0, 0x88, 0x88},
        {"2 0 1 5\n3 0 1 2 15\n", 1, 255, 255, 255},   // 2 corners: skipped
        {"3 0 1 9 15\n3 0 -1 2 1\n", 1, 0, 0, 0x88},   // 9 is no vertex; -1 is vertex 0
    };
    for (const Case& c : cases) {
        ZIZobject* o = load(std::string(kSquare) + c.faces);
        ASSERT_NE(o, nullptr) << c.faces;
        auto ps = polys(o);
        ASSERT_EQ((int)ps.size(), c.polys) << c.faces;
        EXPECT_EQ(ps[0]->red, c.red) << c.faces;
        EXPECT_EQ(ps[0]->green, c.green) << c.faces;
        EXPECT_EQ(ps[0]->blue, c.blue) << c.faces;
        _ZIZobject_free(o);
    }
    // Line breaks carry no meaning, so the whole file fits on one line. At scale 2 the first
    // vertex (1, 2, 3) becomes (2, -4, 6).
    ZIZobject* o = load("3DG1 3 1 2 3 4 2 3 1 5 3 3 0 1 2 7", 2.0f);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->vertices->position[0], 2.0f);
    EXPECT_EQ(o->vertices->position[1], -4.0f);
    EXPECT_EQ(o->vertices->position[2], 6.0f);
    _ZIZobject_free(o);
}

TEST_F(G3d, ANonPlanarQuadBecomesTwoTwoSidedTriangles) {
    // Vertex 2 is lifted to z = 1 while the other three stay at z = 0, so no plane holds all four
    // and the quad is cut into 4 - 2 = 2 triangles.
    ZIZobject* o = load("3DG1 4 0 0 0 1 0 0 1 1 1 0 1 0 4 0 1 2 3 9");
    ASSERT_NE(o, nullptr);
    auto ps = polys(o);
    ASSERT_EQ(ps.size(), 2u);
    for (ZIZpoly* p : ps) {
        EXPECT_EQ(p->vertexcount, 3);
        EXPECT_TRUE(p->flags & ZIZ_POLY_TWOSIDED);
        EXPECT_EQ(p->blue, 255);
    }
    _ZIZobject_free(o);
}

// A repeated corner: a flat face drops it (and is flagged when fewer than
// three corners are left); the triangles of a bent face keep theirs.
TEST_F(G3d, RepeatedCornersAreDroppedOnlyFromFlatFaces) {
    // On the flat square 0 1 1 2 keeps three corners. 0 0 1 keeps only two, and that polygon stays
    // in the list with the flag set.
    struct Case {
        const char* faces;
        std::vector<int> counts; // vertexcount of each polygon, newest first
        bool degenerate;
    } cases[] = {
        {"4 0 1 1 2 5\n", {3}, false},
        {"3 0 0 1 5\n", {2}, true},
    };
    for (const Case& c : cases) {
        ZIZobject* o = load(std::string(kSquare) + c.faces);
        ASSERT_NE(o, nullptr) << c.faces;
        std::vector<int> counts;
        for (ZIZpoly* p : polys(o)) {
            counts.push_back(p->vertexcount);
            EXPECT_EQ((p->flags & ZIZ_POLY_DEGENERATE) != 0, c.degenerate) << c.faces;
        }
        EXPECT_EQ(counts, c.counts) << c.faces;
        _ZIZobject_free(o);
    }
    // Five listed corners give 5 - 2 = 3 triangles, the repeated 1 included.
    ZIZobject* o = load("3DG1 4 0 0 0 1 0 0 1 1 1 0 1 0 5 0 1 1 2 3 9");
    ASSERT_NE(o, nullptr);
    auto ps = polys(o);
    ASSERT_EQ(ps.size(), 3u);
    for (ZIZpoly* p : ps) {
        int ring = 0;
        // Counting the nodes checks vertexcount against the real ring.
        for (ZIZlistnode* n = p->ring; n; n = n->next)
            ring++;
        EXPECT_EQ(ring, 3);
        EXPECT_EQ(p->vertexcount, 3);
        EXPECT_TRUE(p->flags & ZIZ_POLY_TWOSIDED);
        EXPECT_FALSE(p->flags & ZIZ_POLY_DEGENERATE);
    }
    EXPECT_EQ(o->polycount, 3);
    _ZIZobject_free(o);
}

TEST_F(G3d, HostileFiles) {
    // A damaged face ends the reading but keeps the faces before it; with none before it the
    // result is null, as for the face that claims 256 corners. In the last case the detail count
    // is absurd, yet the face that announced it survives.
    struct Case {
        std::string text;
        int polys; // -1: null
    } cases[] = {
        {"", -1},
        {"3DG1", -1},
        {std::string(kSquare), -1},                          // no faces
        {"3DG1 2000000000 0 0 0", -1},                       // more vertices than the file holds
        {"3DG1 -3 0 0 0", -1},
        {std::string(kSquare) + "3 0 1 2 4\n3 0 x 2 4\n3 0 1 2 4\n", 1}, // stops at the x
        {std::string(kSquare) + "3 0 1 2 4 trailing garbage", 1},
        {std::string(kSquare) + "256 0 1 2\n", -1},
        {std::string(kSquare) + "3 0 1 2 -1\n99999999\n", 1},
    };
    for (const Case& c : cases) {
        ZIZobject* o = load(c.text);
        EXPECT_EQ(o ? (int)polys(o).size() : -1, c.polys) << c.text;
        if (o) _ZIZobject_free(o);
    }
    // For a cut-off text either outcome is accepted, null or a partial object; the read only has
    // to return.
    std::string good = std::string(kSquare) + "4 0 1 2 3 12\n3 0 1 2 -4\n1\n3 0 1 2 5\n";
    for (std::size_t n = 0; n < good.size(); n++) {
        ZIZobject* o = load(good.substr(0, n));
        if (o) _ZIZobject_free(o);
    }
    std::string path = put("m.3dg", good);
    ZIZobject* o = ZIZobject_new(path.c_str(), nullptr, 1.0f, 0, 0);
    ASSERT_NE(o, nullptr);
    // The text holds no name, so this one comes from the file name without its extension.
    EXPECT_STREQ(ZIZobject_getname(o), "m");
}

} // namespace
