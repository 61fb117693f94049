// 3D Studio: files built byte by byte with the "MM" and "==" top chunks,
// several meshes, materials and smoothing groups, the axis conventions of
// option 2, and hostile files (chunk lengths below 6 or past the parent,
// sub-chunks overshooting, face indices beyond the vertices, cut-off
// prefixes, trailing garbage).
#include <cstring>
#include <string>

#include "formats/3ds.h"
#include "model_fixture.h"

namespace {

// Builds 3D Studio files as nested strings and checks the objects and messages that reading them
// produces. A chunk is a 16-bit id, a 32-bit length and the data; the length counts its own 6
// header bytes, so 10 bytes of data give 16. Because the helpers wrap finished strings from the
// inside out, the lengths of parents always fit their children, and the hostile cases write their
// headers by hand to break that. Tests load through the fixture, look for messages in said and
// hand the list to drop.
std::string chunk(int id, const std::string& data) {
    return b16(id) + b32((long)data.size() + 6) + data;
}
// Names end in a zero byte. It is added as a one-character string because appending the literal
// "\0" would add nothing.
std::string str(const std::string& s) {
    return s + std::string(1, '\0');
}

// The colour sits in a sub-chunk of three floats. Two-sidedness is told by the presence of chunk
// 0xA081, and a texture map holds a strength of 100 and the image's file name.
std::string material(const std::string& name, float r, float g, float b, bool twoside, const std::string& map = "") {
    std::string data = chunk(0xA000, str(name)) + chunk(0xA020, chunk(0x0010, bf(r) + bf(g) + bf(b)));
    if (twoside) data += chunk(0xA081, "");
    if (!map.empty()) data += chunk(0xA200, chunk(0x0030, b16(100)) + chunk(0xA300, str(map)));
    return chunk(0xAFFF, data);
}

// A mesh of four points (two triangles sharing the edge 0-2, folded so
// their normals differ), with face sub-chunks given.
std::string mesh(const std::string& name, const std::string& facesubs, const std::string& extra = "",
                 int badindex = -1) {
    // The points are (0,0,0), (10,0,0), (10,10,0) and (0,10,5); the height of the last one makes
    // the fold.
    std::string points = b16(4) + bf(0) + bf(0) + bf(0) + bf(10) + bf(0) + bf(0) + bf(10) + bf(10) + bf(0) + bf(0) +
                         bf(10) + bf(5);
    // A face is three indices and a flags word: 0 1 2 and 0 2 3. badindex replaces the final 3.
    // Material groups and smoothing go inside the face chunk after the records, while extra, such
    // as texture coordinates, goes beside it.
    std::string faces = b16(2) + b16(0) + b16(1) + b16(2) + b16(0) + b16(0) + b16(2) +
                        b16(badindex >= 0 ? badindex : 3) + b16(0) + facesubs;
    return chunk(0x4000, str(name) + chunk(0x4100, chunk(0x4110, points) + chunk(0x4120, faces) + extra));
}

class Tds : public ModelTest {
  protected:
    // The fixture's read passes a pose, for which the 3DS reader has no parameter; the lambda
    // drops it and reorders the rest.
    ZIZlistnode* load(const std::string& bytes, u8 merge = 0) {
        return read([](std::FILE* f, const char* file, ZIZpose*, float scale, u8 m, u8 p,
                       u8 r) { return ZIZ3ds_readobjects(f, file, scale, m, p, r); },
                    bytes, merge);
    }
    static std::string file(const std::string& body, int top = 0x4D4D) {
        return chunk(top, chunk(0x3D3D, body));
    }
};

TEST_F(Tds, SeveralMeshesWithMaterialsTopChunksMMAndEquals) {
    // The unknown ids 0x7777 and 0x9999 sit at two depths, between meshes and inside one. The
    // reader has to step over them by their length to find what follows.
    std::string body = material("red", 1.0f, 0.5f, 0.0f, true) +
                       mesh("box a", chunk(0x4130, str("red") + b16(2) + b16(0) + b16(1))) +
                       chunk(0x7777, "skipped") + mesh("second", "", chunk(0x9999, "x"));
    for (int top : {0x4D4D, 0x3D3D}) {
        // The same body is read once inside an "MM" chunk and once with "==" as the outermost
        // chunk.
        ZIZlistnode* list = load(top == 0x4D4D ? file(body) : chunk(0x3D3D, body));
        ASSERT_EQ(length(list), 2) << said;
        // Newest first: the file's second mesh leads.
        auto* second = (ZIZobject*)list->data;
        auto* first = (ZIZobject*)list->next->data;
        EXPECT_STREQ(ZIZobject_getname(second), "second");
        // The space in "box a" becomes an underscore.
        EXPECT_STREQ(ZIZobject_getname(first), "box_a");
        for (ZIZpoly* p = first->polys; p; p = p->next) {
            EXPECT_EQ(p->red, 255);
            // 0.5 * 255 = 127.5, cut down to 127 rather than rounded up.
            EXPECT_EQ(p->green, 127);
            EXPECT_EQ(p->blue, 0);
            EXPECT_TRUE(p->flags & ZIZ_POLY_TWOSIDED);
        }
        // No material group: neither colour nor texture from the file.
        for (ZIZpoly* p = second->polys; p; p = p->next) {
            EXPECT_EQ(p->red, 255);
            EXPECT_EQ(p->texture, nullptr);
        }
        drop(list);
    }
    // With merge set, both meshes end up in a single object.
    ZIZlistnode* merged = load(file(body), 1);
    EXPECT_EQ(length(merged), 1);
    drop(merged);
}

TEST_F(Tds, OptionTwoDecidesTheAxes) {
    // One triangle with the corners (1, 2, 3), (11, 2, 3) and (1, 12, 3).
    std::string body = chunk(0x4000, str("t") + chunk(0x4100, chunk(0x4110, b16(3) + bf(1) + bf(2) + bf(3) + bf(11) +
                                                                                 bf(2) + bf(3) + bf(1) + bf(12) + bf(3)) +
                                                                  chunk(0x4120, b16(1) + b16(0) + b16(1) + b16(2) + b16(0))));
    for (int old = 0; old < 2; old++) {
        ZIZuniverse_setoption(2, old);
        ZIZlistnode* list = load(file(body));
        ASSERT_EQ(length(list), 1) << said;
        bool found = false;
        // With option 2 off the point (1, 2, 3) arrives as (1, -3, 2); with it on the coordinates
        // stay as they are in the file. The search makes the test independent of the vertex order.
        for (ZIZvertex* v = ((ZIZobject*)list->data)->vertices; v; v = v->next)
            if (v->position[0] == 1.0f && v->position[1] == (old ? 2.0f : -3.0f) && v->position[2] == (old ? 3.0f : 2.0f))
                found = true;
        EXPECT_TRUE(found) << old;
        drop(list);
    }
}

TEST_F(Tds, SmoothingGroupsSplitSharedVertices) {
    // a and b are the group bit masks of the two faces. 1 and 2 share no bit, so both ends of the
    // common edge are doubled: 4 + 2 = 6 vertices. 1 and 3 share bit 0 and keep 4. A mask of 0
    // joins nothing, so 1 and 0 also split, but when both are 0 there is no smoothing and no
    // vertex gets a normal.
    struct Case {
        long a, b;
        int vertices;
        bool normals;
    } cases[] = {{1, 2, 6, true}, {1, 3, 4, true}, {1, 0, 6, true}, {0, 0, 4, false}};
    for (const Case& c : cases) {
        ZIZlistnode* list = load(file(mesh("s", chunk(0x4150, b32(c.a) + b32(c.b)))));
        ASSERT_EQ(length(list), 1) << said;
        auto* o = (ZIZobject*)list->data;
        EXPECT_EQ(vertexcount(o), c.vertices) << c.a << " " << c.b;
        bool some = false;
        for (ZIZvertex* v = o->vertices; v; v = v->next)
            some |= v->normal != nullptr;
        EXPECT_EQ(some, c.normals);
        drop(list);
    }
}

TEST_F(Tds, MaterialTextureFollowsTheTextureVertices) {
    // Four coordinate pairs, one for each point of the mesh and in the same order.
    std::string uv = chunk(0x4140, b16(4) + bf(0) + bf(0) + bf(1) + bf(0) + bf(1) + bf(1) + bf(0) + bf(1));
    std::string body = material("tex", 1, 1, 1, false, "sub\\WALL.GIF") +
                       mesh("t", chunk(0x4130, str("tex") + b16(2) + b16(0) + b16(1)), uv);
    // The material says sub\WALL.GIF and the image is stored as sub/wall.tga, so the lookup has to
    // cope with the backslash, the capitals and the other extension.
    put("images/sub/wall.tga", slurp(dir + "/images/wall.tga"));
    ZIZuniverse_setoption(8, 1); // .GIF missing: the Targa image of the same name
    ZIZlistnode* list = load(file(body));
    ASSERT_EQ(length(list), 1) << said;
    int textured = 0;
    for (ZIZpoly* p = ((ZIZobject*)list->data)->polys; p; p = p->next)
        textured += p->texture != nullptr;
    EXPECT_EQ(textured, 2);
    drop(list);
    // The image is still there; with option 8 off the other extension is no longer tried and the
    // polygons stay untextured.
    ZIZuniverse_setoption(8, 0);
    list = load(file(body));
    ASSERT_EQ(length(list), 1);
    for (ZIZpoly* p = ((ZIZobject*)list->data)->polys; p; p = p->next)
        EXPECT_EQ(p->texture, nullptr);
    drop(list);
}

TEST_F(Tds, HostileFiles) {
    // A bare mesh chunk without a top chunk, so that a case can put its own wrapper around it,
    // sound or broken.
    std::string good = mesh("m", chunk(0x4150, b32(1) + b32(1)));
    // Damage to the chunk structure loses the file, while a bad index costs only its entry. Index
    // 40 with four points drops the second face and leaves an object with the first. The
    // overshooting case claims one byte more than its parent holds, and the count of 60000 points
    // has no data behind it.
    struct Case {
        std::string bytes;
        int objects;
        const char* report;
    } cases[] = {
        {"", 0, "Unable to parse 3D Studio file 'test'\n"},
        {b16(0x4D4D) + b32(2), 0, "Unable to parse"},                      // length below 6
        {b16(0x4D4D) + b32(100) + good, 0, "Unable to parse"},             // past the file's end
        {chunk(0x4D4D, b16(0x3D3D) + b32(6 + good.size() + 1) + good), 0, "Unable to parse"}, // overshoots
        {chunk(0x1234, good), 0, "Unable to parse"},                       // no magic
        {file(good) + "trailing garbage", 1, ""},
        {file(mesh("m", "", "", 40)), 1, ""},                              // bad face index dropped
        {file(chunk(0x4000, str("n") + chunk(0x4100, chunk(0x4110, b16(60000))))), 0, "Unable to parse"},
        {file(chunk(0x4000, std::string(40, 'x') + str("") + chunk(0x4100, ""))), 0, "has no faces"},
        {file(mesh("m", chunk(0x4130, str("nomat") + b16(3) + b16(0) + b16(1) + b16(900)))), 1, ""},
        {file(mesh("m", chunk(0x4130, str("") + b16(0)))), 1, "box-assigned"},
    };
    for (const Case& c : cases) {
        ZIZlistnode* list = load(c.bytes);
        EXPECT_EQ(length(list), c.objects) << said;
        // The report has to occur somewhere in the output, so a case may give just part of a
        // message.
        EXPECT_NE(said.find(c.report), std::string::npos) << "said:\n" << said;
        drop(list);
    }
    // Deep nesting is refused, not followed down the stack.
    std::string deep = good;
    for (int i = 0; i < 5000; i++)
        deep = chunk(0x3D3D, deep);
    drop(load(deep));
    // A cut anywhere leaves the outermost length pointing past the end, so no object is expected
    // even where the first mesh is complete.
    std::string whole = file(material("red", 1, 0, 0, false) + good + mesh("two", ""));
    for (std::size_t n = 0; n < whole.size(); n++) {
        ZIZlistnode* list = load(whole.substr(0, n));
        EXPECT_EQ(length(list), 0) << n;
        drop(list);
    }
    // A good load after the failed ones.
    ZIZlistnode* list = load(whole);
    EXPECT_EQ(length(list), 2);
    drop(list);
}

TEST_F(Tds, LoadsThroughTheDispatch) {
    std::string path = put("m.3ds", chunk(0x4D4D, chunk(0x3D3D, mesh("a", "") + mesh("b", ""))));
    // Loads by path instead of calling the 3DS reader directly. ZIZobject_new returns one object
    // for the file, ZIZobject_newmulti a list with one entry for each mesh.
    ZIZobject* o = ZIZobject_new(path.c_str(), nullptr, 1.0f, 0, 0);
    ASSERT_NE(o, nullptr);
    ZIZlistnode* list = ZIZobject_newmulti(path.c_str(), 1.0f, 0, 0);
    EXPECT_EQ(length(list), 2);
    _ZIZlist_free(list);
}

} // namespace
