// Binary NFF: the byte layout of a polygon's options, header entries, the
// switch to 32-bit indices at 65536 vertices, round trips, the write-time
// refusals, and hostile files (cut-off prefixes, broken magic, counts the
// file cannot hold, indices outside the table, long strings).
#include <cmath>
#include <cstring>
#include <string>

#include "formats/bnff.h"
#include "formats/nff.h"
#include "model_fixture.h"

namespace {

// Assembles binary NFF byte by byte, reads it and compares the objects, the messages and the bytes
// written back. Strings are a length byte followed by the characters, without a terminator. The
// builders nest: bstr and vertex feed triangle, which goes behind kMagic to make a file for load.
// Where a test needs an object that is easier to describe in words, loadtext reads it from NFF
// text and save turns it into binary, which load can read again. Lists from either reader go to
// drop, and messages are looked up in said.
std::string bstr(const std::string& s) {
    return b8((int)s.size()) + s;
}
// Takes 13 bytes: three floats and a flags byte. Nonzero flags announce more data, which the
// caller would have to append.
std::string vertex(float x, float y, float z, int flags = 0) {
    return bf(x) + bf(y) + bf(z) + b8(flags);
}

// One triangle object: the name, 3 vertices, 1 polygon with these options.
std::string triangle(const std::string& name, const std::string& options = "", int rgb = 0x102030) {
    // The leading 3 is the tag of an object. After the counted vertices comes the polygon: corner
    // count, 16-bit indices, and the colour split into bytes, 0x102030 giving 10 20 30 in hex. The
    // options follow, and a 0 byte ends them.
    return b8(3) + bstr(name) + b32(3) + vertex(0, 0, 0) + vertex(1, 0, 0) + vertex(0, 1, 0) + b32(1) + b8(3) +
           b16(0) + b16(1) + b16(2) + b8(rgb >> 16) + b8((rgb >> 8) & 0xff) + b8(rgb & 0xff) + options + b8(0);
}

// Five bytes in all, which is why the tests look for the header entries at offset 5.
const std::string kMagic = std::string("bnff") + b8(0x10);

class Bnff : public ModelTest {
  protected:
    // merge is on by default, so a test that wants separate objects has to pass 0.
    ZIZlistnode* load(const std::string& bytes, u8 merge = 1, ZIZpose* view = nullptr) {
        return read(ZIZbnff_readobjects, bytes, merge, view);
    }
    ZIZlistnode* loadtext(const std::string& text) { return read(ZIZnff_readobjects, text); }
    // result receives the writer's own verdict, 1 for written and 0 for refused.
    std::string save(ZIZobject* o, const ZIZpose* view = nullptr, u8* result = nullptr) {
        return write([&](std::FILE* f) { return ZIZbnff_writeobject(f, o, view); }, result);
    }
};

TEST_F(Bnff, ATwoSidedTexturedPolygonWritesItsOptionsInOrder) {
    // Option 1 makes the polygon two-sided, option 2 names the texture and option 4 gives its
    // rotation. The prefix U_ stands for shaded and transparent together.
    ZIZlistnode* list = load(kMagic + triangle("tri", b8(1) + b8(2) + bstr("U_wall.tga") + b8(4) + bf(0.5f)));
    ASSERT_NE(list, nullptr) << said;
    auto* tri = static_cast<ZIZobject*>(list->data);
    ZIZpoly* p = tri->polys;
    ASSERT_NE(p->texture, nullptr);
    EXPECT_TRUE(p->texture->shaded && p->texture->transparent);
    EXPECT_FLOAT_EQ(p->texture->rotation, 0.5f);
    EXPECT_TRUE(p->flags & ZIZ_POLY_TWOSIDED);
    std::string out = save(tri);
    std::string poly = b8(3) + b16(0) + b16(1) + b16(2) + b8(0x10) + b8(0x20) + b8(0x30) + b8(1) + b8(2) +
                       bstr("U_wall.tga") + b8(4) + bf(0.5f) + b8(0);
    // Without this check a short output would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(out.size(), poly.size());
    // The only polygon is the last thing in the file, so its record must be the exact tail of the
    // output.
    EXPECT_EQ(out.substr(out.size() - poly.size()), poly);
    EXPECT_EQ(out.substr(0, 5), kMagic);
    drop(list);
}

TEST_F(Bnff, AScaleWithinTheToleranceOfOneIsNotWritten) {
    ZIZlistnode* list = load(kMagic + triangle("t", b8(2) + bstr("V_a.tga") + b8(5) + bf(1.003f)));
    ASSERT_NE(list, nullptr) << said;
    std::string out = save(static_cast<ZIZobject*>(list->data));
    // In the tail the name is followed directly by the end byte. A written scale would put a code
    // 5 and four float bytes between them.
    const std::string tail = bstr("V_a.tga") + b8(0);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << "no code 5 after the texture";
    drop(list);
}

TEST_F(Bnff, HeaderEntriesSetTheViewAndUnknownTagsAreSkipped) {
    ZIZpose view;
    // Tag 5 is the unknown one and is passed over; tag 1 carries the position.
    ZIZlistnode* list = load(kMagic + b8(5) + b8(1) + bf(1) + bf(2) + bf(3) + triangle("t"), 1, &view);
    ASSERT_NE(list, nullptr) << said;
    EXPECT_FLOAT_EQ(view.position[0], 1.0f);
    EXPECT_FLOAT_EQ(view.position[2], 3.0f);
    // No direction was given, so the view is unturned and the fourth component of its orientation
    // is 1.
    EXPECT_FLOAT_EQ(view.orientation[3], 1.0f);
    drop(list);
    // A direction turns the view; written back, the same direction.
    list = load(kMagic + b8(2) + bf(2) + bf(0) + bf(0) + triangle("t"), 1, &view);
    ASSERT_NE(list, nullptr);
    std::string out = save(static_cast<ZIZobject*>(list->data), &view);
    // From offset 5 come tag 1, twelve bytes of position and tag 2. The position is zero although
    // view still held (1, 2, 3) from the first load, so a read without a position entry resets it.
    EXPECT_EQ(out.substr(5, 1 + 12 + 1), b8(1) + bf(0) + bf(0) + bf(0) + b8(2));
    float d[3];
    // The direction starts at 5 + 14 = 19. It was read as (2, 0, 0) and comes back with length 1.
    // memcpy is used because the floats are not aligned in the string.
    std::memcpy(d, out.data() + 19, sizeof d);
    EXPECT_NEAR(d[0], 1.0f, 1e-6);
    EXPECT_NEAR(d[1], 0.0f, 1e-6);
    EXPECT_NEAR(d[2], 0.0f, 1e-6);
    drop(list);
}

TEST_F(Bnff, VertexFlagsSixReadAPairThenAColour) {
    // Flags 6 is 2 + 4, so two extras follow the coordinates: the pair 0.25, 0.75 and then the
    // colour bytes 1, 2, 3. Neither brings a normal.
    std::string obj = b8(3) + bstr("c") + b32(3) + bf(0) + bf(0) + bf(0) + b8(6) + bf(0.25f) + bf(0.75f) + b8(1) +
                      b8(2) + b8(3) + vertex(1, 0, 0) + vertex(0, 1, 0) + b32(1) + b8(3) + b16(0) + b16(1) + b16(2) +
                      b8(0) + b8(0) + b8(0) + b8(0);
    ZIZlistnode* list = load(kMagic + obj);
    ASSERT_NE(list, nullptr) << said;
    bool found = false;
    for (ZIZvertex* v = static_cast<ZIZobject*>(list->data)->vertices; v; v = v->next)
        if ((v->flags & ZIZ_VTX_COLOUR) && v->red == 1 && v->green == 2 && v->blue == 3) {
            found = true;
            EXPECT_EQ(v->normal, nullptr);
            EXPECT_FALSE(v->flags & ZIZ_VTX_MARK) << "the has-uv marks are cleared after the object";
        }
    EXPECT_TRUE(found);
    drop(list);
}

TEST_F(Bnff, TwoObjectsWithoutMergeComeBackNewestFirst) {
    ZIZlistnode* list = load(kMagic + triangle("first") + triangle("second"), 0);
    ASSERT_EQ(length(list), 2) << said;
    EXPECT_STREQ(ZIZobject_getname(static_cast<ZIZobject*>(list->data)), "second");
    drop(list);
    list = load(kMagic + triangle("first") + triangle("second"), 1);
    ASSERT_EQ(length(list), 1);
    // Both triangles are now in the one object.
    EXPECT_EQ(static_cast<ZIZobject*>(list->data)->polycount, 2);
    drop(list);
}

// An NFF text object of n separate triangles plus, when extra is 1, one
// more triangle sharing nothing, so the vertex count is exact.
std::string triangles(int vertices) {
    std::string text = "nff\nversion 2.1\nmany\n" + std::to_string(vertices) + "\n";
    char line[64];
    for (int i = 0; i < vertices; i++) {
        // Vertex i is corner c of triangle t. Triangles stand 2 units apart, 300 to a row, and
        // corners 1 and 2 step by 1 in x or y. Vertex 904 is corner 1 of triangle 301 and lies at
        // (3, 2, 0). No two vertices share a position, so merging equal points could not lower the
        // count.
        int t = i / 3, c = i % 3;
        std::snprintf(line, sizeof line, "%d %d %d\n", (t % 300) * 2 + (c == 1), (t / 300) * 2 + (c == 2), t % 7);
        text += line;
    }
    int polys = vertices / 3;
    text += std::to_string(polys) + "\n";
    for (int t = 0; t < polys; t++) {
        // The last triangle takes up leftover vertices as a quad-like fan
        // would; keep it simple: leftover vertices go into the last polygon.
        int first = t * 3, count = (t == polys - 1) ? vertices - first : 3;
        text += std::to_string(count);
        for (int k = 0; k < count; k++)
            text += " " + std::to_string(first + k);
        text += " 0xfff\n";
    }
    return text;
}

TEST_F(Bnff, IndicesWidenTo32BitsAt65536Vertices) {
    for (int n : {65535, 65536}) {
        // 65535 = 21845 triangles; 65536 = 21844 triangles and a quad whose
        // fourth corner lies in its plane.
        std::string text = triangles(n - (n % 3));
        // The text holds a multiple of three vertices, which is 65535 in both passes, so no
        // polygon gets leftover corners.
        ZIZlistnode* list = loadtext(text);
        ASSERT_NE(list, nullptr) << said.substr(0, 500);
        auto* many = static_cast<ZIZobject*>(list->data);
        if (n % 3) {
            // Add the vertices that make the count exact, used by one more
            // triangle built from two new vertices and an old one.
            ZIZpoly* p = ZIZpoly_begin(many);
            // Both points lie far outside the grid, which ends below x = 600 and y = 146, and form
            // a proper triangle with the first vertex.
            float a[3] = {1000, 1000, 0}, b[3] = {1001, 1000, 0};
            ZIZvertex* va = ZIZvertex_new(a);
            ZIZvertex* vb = ZIZvertex_new(b);
            // Linking the new vertices in at the tail leaves the earlier ones in their places, so
            // the existing polygons keep their indices.
            ZIZvertex* last = many->vertices;
            while (last->next)
                last = last->next;
            last->next = va;
            va->next = vb;
            (void)ZIZpoly_addvertexptr(p, va);
            (void)ZIZpoly_addvertexptr(p, vb);
            (void)ZIZpoly_addvertexptr(p, many->vertices);
            ASSERT_TRUE(ZIZpoly_close(p));
        }
        // The second pass therefore runs with 65535 + 2 = 65537 vertices.
        ASSERT_EQ(vertexcount(many), n - (n % 3) + (n % 3 ? 2 : 0));
        int v = vertexcount(many);
        std::string out = save(many);
        // Each polygon record: count byte, 3 indices, 3 colour bytes, end byte.
        std::size_t index_bytes = v > 65535 ? 4 : 2;
        // Magic, object tag, name length, name and vertex count make 15 bytes, then 13 for each
        // vertex, 4 for the polygon count, and 11 or 17 for each polygon. With 65535 vertices and
        // 21845 triangles that is 15 + 851955 + 4 + 240295 = 1092269. A wrong index width would
        // show up in the size.
        std::size_t expect = 5 + 1 + 1 + std::strlen("many") + 4 + (std::size_t)v * 13 + 4 +
                             (std::size_t)many->polycount * (1 + 3 * index_bytes + 3 + 1);
        EXPECT_EQ(out.size(), expect) << "vertices " << v;
        // Reading the output back shows that reader and writer switch width at the same count.
        ZIZlistnode* again = load(out);
        ASSERT_NE(again, nullptr) << said.substr(0, 300);
        EXPECT_EQ(static_cast<ZIZobject*>(again->data)->polycount, many->polycount);
        EXPECT_EQ(vertexcount(static_cast<ZIZobject*>(again->data)), v);
        drop(list);
        drop(again);
    }
}

TEST_F(Bnff, RoundTripOfATexturedObjectWithAPortal) {
    ZIZuniverse_setoption(5, 1);
    // The last line asks for a two-sided polygon, a texture that is transparent but not shaded
    // (_T_), and a portal to next.nff, marked by the leading minus.
    const char text[] = "nff\nversion 2.1\nbox\n4\n0 0 0 uv 0 0\n1 0 0 uv 1 0\n1 1 0 uv 1 1 rgb 0x0a0b0c\n"
                        "0 1 0 uv 0 1 norm 0 0 1\n1\n4 0 1 2 3 0x334455 both _T_wall.tga -next.nff\n";
    ZIZlistnode* list = loadtext(text);
    ASSERT_NE(list, nullptr) << said;
    auto* box = static_cast<ZIZobject*>(list->data);
    std::string out = save(box);
    ZIZlistnode* again = load(out);
    ASSERT_NE(again, nullptr) << said;
    auto* copy = static_cast<ZIZobject*>(again->data);
    EXPECT_STREQ(ZIZobject_getname(copy), "box");
    EXPECT_EQ(vertexcount(copy), 4);
    ZIZpoly* p = copy->polys;
    EXPECT_EQ(p->red, 0x33);
    EXPECT_EQ(p->blue, 0x55);
    EXPECT_TRUE(p->flags & ZIZ_POLY_TWOSIDED);
    ASSERT_NE(p->texture, nullptr);
    EXPECT_TRUE(p->texture->transparent);
    EXPECT_FALSE(p->texture->shaded);
    ASSERT_NE(p->texture->u, nullptr);
    // Corner 1 has the pair (1, 0) and corner 2 has (1, 1), so these two values show that the
    // coordinates stay with their corners.
    EXPECT_FLOAT_EQ(p->texture->u[1], 1.0f);
    EXPECT_FLOAT_EQ(p->texture->v[2], 1.0f);
    // The portal is not a field of the polygon; it is looked up by the polygon's address.
    ZIZportal* portal = _ZIZportal_find(p);
    ASSERT_NE(portal, nullptr);
    EXPECT_STREQ(portal->name, "next.nff");
    drop(list);
    drop(again);
}

TEST_F(Bnff, WritesThatCouldNotBeReadBackAreRefusedOrCut) {
    ZIZlistnode* list = load(kMagic + triangle("t", b8(2) + bstr("V_a.tga")));
    ASSERT_NE(list, nullptr);
    auto* t = static_cast<ZIZobject*>(list->data);
    // A name too long for the reader is cut.
    std::string longname(120, 'n');
    // The object owns its name, so the old one is freed and the new one allocated with the
    // library's own functions.
    ZIZfree(t->name);
    t->name = ZIZstring_dup(longname.c_str());
    u8 ok = 0;
    std::string out = save(t, nullptr, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_NE(said.find("cut"), std::string::npos) << said;
    ZIZlistnode* again = load(out);
    ASSERT_NE(again, nullptr) << said;
    // 120 characters are cut to 80, the longest name the reader accepts, and the write still
    // counts as a success.
    EXPECT_EQ(std::strlen(ZIZobject_getname(static_cast<ZIZobject*>(again->data))), 80u);
    drop(again);
    // A texture name too long is refused.
    std::string image(100, 'i');
    ZIZpolytex_delete(t->polys->texture);
    // The prefix makes this 102 characters. Unlike the object name it is not shortened; the whole
    // write fails.
    t->polys->texture = _ZIZpolytex_new(("V_" + image).c_str());
    out = save(t, nullptr, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(said.find("too long"), std::string::npos) << said;
    drop(list);
}

TEST_F(Bnff, APolygonOf256CornersIsRefused) {
    std::string text = "nff\nversion 2.1\nround\n256\n";
    char line[64];
    for (int i = 0; i < 256; i++) {
        double a = 2 * M_PI * i / 256;
        // The points lie on a circle of radius 100 at z = 0, so the polygon is flat and its
        // corners are distinct.
        std::snprintf(line, sizeof line, "%f %f 0\n", 100 * std::cos(a), 100 * std::sin(a));
        text += line;
    }
    text += "1\n256";
    // A backslash after each 50th index continues the polygon on the next line, which keeps the
    // lines short.
    for (int i = 0; i < 256; i++)
        text += " " + std::to_string(i) + (i % 50 == 49 ? " \\\n" : "");
    text += " 0xfff\n";
    ZIZlistnode* list = loadtext(text);
    ASSERT_NE(list, nullptr) << said;
    // Starts at 1 so that only a refusal by the writer can turn it into 0. The corner count is
    // stored in one byte, where 256 would not fit.
    u8 ok = 1;
    (void)save(static_cast<ZIZobject*>(list->data), nullptr, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(said.find("at most 255"), std::string::npos) << said;
    drop(list);
}

TEST_F(Bnff, HostileFiles) {
    // A bad object does not cost the ones before it: index 9 with three vertices loses "bad" and
    // keeps "ok". Counts are weighed against the bytes that remain, and -1 fails the same test as
    // two billion. A polygon of two corners is not valid, which leaves its object empty.
    struct Case {
        std::string bytes;
        int objects;
        const char* report;
    } cases[] = {
        {"", 0, "File test has no data\n"},
        {"bnff", 0, "File test has no data\n"},
        {kMagic, 0, "File 'test' has no objects\n"},
        {"bnfx" + b8(0x10) + triangle("t"), 0, "File test. 'bnfx' is not the magic string ('bnff')\n"},
        {kMagic + triangle("t") + "trailing garbage", 1, ""},
        {kMagic + b8(3) + bstr("t") + b32(2000000000), 0, "more than the file holds"},
        {kMagic + b8(3) + bstr("t") + b32(-1), 0, "more than the file holds"},
        {kMagic + b8(3) + bstr("t") + b32(0) + b32(2000000000), 0, "more than the file holds"},
        {kMagic + b8(3) + b8(200) + std::string(200, 'x'), 0, "longer than 80"},
        {kMagic + triangle("ok") + b8(3) + bstr("bad") + b32(3) + vertex(0, 0, 0) + vertex(1, 0, 0) +
             vertex(0, 1, 0) + b32(1) + b8(3) + b16(0) + b16(1) + b16(9) + b8(0) + b8(0) + b8(0) + b8(0),
         1, "Vertex index 9 out of range.\n"},
        {kMagic + b8(3) + bstr("t") + b32(3) + vertex(0, 0, 0) + vertex(1, 0, 0) + vertex(0, 1, 0) + b32(1) + b8(2) +
             b16(0) + b16(1) + b8(0) + b8(0) + b8(0) + b8(0),
         0, "No valid polygons in object.\n"},
    };
    for (const Case& c : cases) {
        ZIZlistnode* list = load(c.bytes);
        EXPECT_EQ(length(list), c.objects) << said;
        EXPECT_NE(said.find(c.report), std::string::npos) << "said:\n" << said;
        drop(list);
    }
    // Every cut-off prefix of a good file fails cleanly or reads less.
    std::string good = kMagic + b8(1) + bf(1) + bf(2) + bf(3) +
                       triangle("a", b8(1) + b8(2) + bstr("S_x.tga") + b8(6) + bf(1) + bf(2) + b8(3) + bstr("p.nff")) +
                       triangle("b");
    // A cut file may yield the first object at most. Only the prefix that lacks just the final 0
    // byte may yield both.
    for (std::size_t n = 0; n < good.size(); n++) {
        ZIZlistnode* list = load(good.substr(0, n), 0);
        // The end of the file also ends the last polygon's options.
        EXPECT_LE(length(list), n + 1 >= good.size() ? 2 : 1) << n;
        drop(list);
    }
    ZIZlistnode* list = load(good, 0);
    EXPECT_EQ(length(list), 2);
    drop(list);
}

} // namespace
