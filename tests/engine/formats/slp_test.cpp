// SLP: solids of facets with per-vertex normals, colours, scale, every
// solid of a file read whether its end is named or not, and the refusals
// (a first word other than "solid", unknown words, an 11-corner facet).
#include <string>

#include "formats/slp.h"
#include "model_fixture.h"

namespace {

// ModelTest supplies read(), length(), drop() and the captured text in said, so this class adds
// just the call for the SLP reader.
class Slp : public ModelTest {
  protected:
    ZIZlistnode* load(const std::string& text, float scale = 1.0f) {
        // The fixture's callback has a pose parameter that the SLP reader does not take. The
        // lambda drops it and passes the rest on in order; it captures nothing.
        return read([](std::FILE* f, const char* file, ZIZpose*, float s, u8 m, u8 p,
                       u8 r) { return _ZIZslp_read_objects(f, file, s, m, p, r); },
                    text, 1, nullptr, scale);
    }
};

// A right triangle with legs of 2 at height z, each corner with a normal of its own. z is text, so
// it goes into the file unchanged.
std::string facet(const std::string& z = "0") {
    return "facet normal 0 0 1 normal 0 0 1 normal 0 0 1\n outer loop\n  vertex 0 0 " + z + "\n  vertex 2 0 " + z +
           "\n  vertex 0 2 " + z + "\n endloop\nendfacet\n";
}

TEST_F(Slp, OneSolidOneFacetWithNormals) {
    ZIZlistnode* list = load("solid cube // a comment\n" + facet() + "endsolid\n", 2.0f);
    ASSERT_EQ(length(list), 1) << said;
    auto* o = (ZIZobject*)list->data;
    EXPECT_STREQ(ZIZobject_getname(o), "cube");
    ASSERT_NE(o->polys, nullptr);
    EXPECT_EQ(o->polys->vertexcount, 3);
    float xs[3];
    int i = 0;
    // The bound on i keeps a longer ring from writing past xs; the count of three was checked just
    // before.
    for (ZIZlistnode* n = o->polys->ring; n && i < 3; n = n->next) {
        auto* v = (ZIZvertex*)n->data;
        // Folds x and y into one number so that one comparison checks both: (4, 0) gives 4 and (0,
        // 4) gives 0 + 4 * 10 = 40.
        xs[i++] = v->position[0] + v->position[1] * 10;
        EXPECT_NE(v->normal, nullptr);
    }
    EXPECT_EQ(xs[0], 0.0f);
    EXPECT_EQ(xs[1], 4.0f);  // (4, 0): scaled by 2
    EXPECT_EQ(xs[2], 40.0f); // (0, 4)
    drop(list);
}

TEST_F(Slp, Colours) {
    // Colours are parts of one, held between 0 and 1 and cut down to a byte: 0.5 * 255 = 127.5
    // gives 127, 2 gives 255 and -1 gives 0.
    struct Case {
        const char* color;
        u8 r, g, b;
    } cases[] = {{"1 0 0", 255, 0, 0}, {"0.5 0.5 0.5", 127, 127, 127}, {"2 -1 0", 255, 0, 0}};
    for (const Case& c : cases) {
        ZIZlistnode* list = load(std::string("solid s\ncolor ") + c.color + "\n" + facet() + "endsolid s\n");
        ASSERT_EQ(length(list), 1) << said;
        ZIZpoly* p = ((ZIZobject*)list->data)->polys;
        EXPECT_EQ(p->red, c.r);
        EXPECT_EQ(p->green, c.g);
        EXPECT_EQ(p->blue, c.b);
        drop(list);
    }
}

TEST_F(Slp, EverySolidIsReadWhetherItsEndIsNamedOrNot) {
    // After a bare "endsolid" the next word in the file is the "solid" of the second object. It
    // must not be taken for the missing name, or the second solid would be lost.
    for (const char* end : {"endsolid\n", "endsolid first\n"}) {
        ZIZlistnode* list = load("solid first\n" + facet() + end + "solid second\n" + facet("1") + "endsolid second\n");
        ASSERT_EQ(length(list), 2) << end << said;
        EXPECT_STREQ(ZIZobject_getname((ZIZobject*)list->data), "first");
        EXPECT_STREQ(ZIZobject_getname((ZIZobject*)list->next->data), "second");
        drop(list);
    }
}

TEST_F(Slp, RefusalsAndHostileFiles) {
    // Ten corners would not show the refusal; the eleventh is the one too many.
    std::string eleven = "solid s\nfacet outer loop\n";
    for (int i = 0; i < 11; i++)
        eleven += "vertex " + std::to_string(i) + " 0 0\n";
    eleven += "endloop endfacet endsolid\n";
    // objects counts the solids finished before the fault: an unknown word in the second solid, or
    // after the last one, still leaves the first. In the third case the name is missing and the
    // word on the next line does not stand in for it.
    struct Case {
        std::string text;
        int objects;
        const char* report;
    } cases[] = {
        {"", 0, "File test has no data\n"},
        {facet(), 0, "Expected 'solid' at top of slp file.\n"},
        {"solid\n" + facet(), 0, "expected name of object\n"},
        {"solid a\n" + facet() + "endsolid\nsolid b\ncolour 1 0 0\n" + facet(), 1, "unknown 'colour'\n"},
        {eleven, 0, "bad face.\n"},
        {"solid a\ncolor 1 x 0\n" + facet(), 0, "Color"},
        {"solid a\n" + facet() + "endsolid a\ntrailing garbage", 1, "unknown 'trailing'"},
    };
    for (const Case& c : cases) {
        ZIZlistnode* list = load(c.text);
        EXPECT_EQ(length(list), c.objects) << c.text << said;
        EXPECT_NE(said.find(c.report), std::string::npos) << "said:\n" << said;
        // A refusal can come in the middle of a solid, so the test also checks that no object
        // builder is left open for the next load.
        EXPECT_EQ(_ZIZbuilder_current(), nullptr);
        drop(list);
    }
    std::string good = "solid a\ncolor 1 0 0\n" + facet() + "endsolid a\nsolid b\n" + facet() + "endsolid\n";
    // The loop stops short of the full length because the whole text is loaded by path below. Each
    // cut must also leave no builder open.
    for (std::size_t n = 0; n < good.size(); n++) {
        drop(load(good.substr(0, n)));
        EXPECT_EQ(_ZIZbuilder_current(), nullptr) << n;
    }
    std::string path = put("m.slp", good);
    // The same text goes through the general loader, which picks the reader for the file; the
    // object it returns carries the second solid's name.
    ZIZobject* o = ZIZobject_new(path.c_str(), nullptr, 1.0f, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(ZIZobject_getname(o), "b");
}

// A facet that is refused (two corners; a corner that is no number; two
// corners in one place, or all three on a line, which the polygons' tidy
// takes away) leaves nothing of itself in the object: only the good
// facet's three vertices, and the good facet's bounds.
TEST_F(Slp, ARefusedFacetLeavesNoVertices) {
    auto loop = [](const std::string& corners) { return "facet outer loop\n" + corners + "endloop\nendfacet\n"; };
    const std::string two = loop("vertex 5 5 5\nvertex 6 6 6\n");
    const std::string nan = loop("vertex 5 5 5\nvertex nan 6 6\nvertex 7 7 8\n");
    // The first two corners are 0.001 apart in z, near enough to count as one place, so two
    // distinct corners remain and no polygon.
    const std::string together = loop("vertex 5 5 5\nvertex 5 5 5.001\nvertex 6 6 6\n");
    const std::string line = loop("vertex 0 0 9\nvertex 1 0 9\nvertex 2 0 9\n");
    // The refused corners lie outside the good facet, which spans 2 by 2 by 0. A single vertex
    // left behind would raise the vertex count and widen the extents checked below.
    for (const std::string& refused : {two, nan, together, line}) {
        ZIZlistnode* list = load("solid s\n" + refused + facet() + "endsolid\n");
        ASSERT_EQ(length(list), 1) << said;
        auto* o = static_cast<ZIZobject*>(list->data);
        EXPECT_EQ(o->polycount, 1);
        EXPECT_EQ(vertexcount(o), 3) << refused;
        float extents[3];
        ZIZobject_getextents(o, extents);
        EXPECT_FLOAT_EQ(extents[0], 2.0f) << refused;
        EXPECT_FLOAT_EQ(extents[1], 2.0f) << refused;
        EXPECT_FLOAT_EQ(extents[2], 0.0f) << refused;
        drop(list);
    }
}

} // namespace
