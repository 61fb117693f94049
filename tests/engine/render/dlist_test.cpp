// Tests of the emission of an object's polygons: render classes, grouping
// by colour, back faces rejected on the host (and two-sided ones turned),
// the tables' life through the change hook, runs longer than ZIZMAXPRIM,
// display lists, and textured classes. What is emitted is read with
// OpenGL's feedback mode (one record per triangle, in order, with its lit
// colour and window position); what is drawn, from the back buffer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/viewpoint.h"
#include "draw_fixture.h"
#include "render/dlist.h"
#include "render/gllight.h"

namespace {

using drawfix::RGB;

// One emitted triangle: its first vertex's lit colour (0..255) and the
// window x of its centre.
struct Emitted {
    RGB colour;
    float x;
};

class DlistTest : public drawfix::RenderTest {
  protected:
    void TearDown() override {
        _ZIZuniverse_get()->lightson = nullptr;
        for (ZIZlight* l : lights)
            ZIZfree(l);
        lights.clear();
        drawfix::RenderTest::TearDown();
    }

    // The base window's projection for the current viewpoint, as a frame's
    // drawing sets it, with the modelview identity.
    void look() {
        ASSERT_TRUE(ZIZgl_makecurrent(base));
        ZIZgl_viewport(0, 0, base->width, base->height);
        ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
        _ZIZframeview* view = _ZIZview_state();
        _ZIZview_setmatrix(vp, vp->direction);
        view->htan = base->viewtan;
        view->hither = 1.0f;
        view->yon = 1000.0f;
        view->projection = 1;
        view->convergence = 0;
        ZIZgl_setprojection(base, 0);
    }

    // The triangles the drawing sends, in order.
    std::vector<Emitted> emitted(const std::function<void()>& draw) {
        std::vector<GLfloat> buffer(1 << 22);
        glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        std::vector<Emitted> out;
        for (GLint i = 0; i < n;) {
            const GLint token = (GLint)buffer[(size_t)i++];
            if (token == GL_POLYGON_TOKEN) {
                const int count = (int)buffer[(size_t)i++];
                float x = 0.0f;
                for (int k = 0; k < count; k++)
                    x += buffer[(size_t)i + (size_t)k * 7];
                out.push_back({{(int)std::lround(buffer[(size_t)i + 3] * 255),
                                (int)std::lround(buffer[(size_t)i + 4] * 255),
                                (int)std::lround(buffer[(size_t)i + 5] * 255)},
                               x / (float)count});
                i += count * 7;
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                i += 1;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                i += 14;
            } else {
                i += 7; // points, bitmaps and pixel rectangles: one vertex
            }
        }
        return out;
    }

    // A directed light of intensity 1 shining along +z (from the eye into
    // the scene) in slot 1.
    void front_light() {
        auto* l = (ZIZlight*)ZIZmalloc(sizeof(ZIZlight));
        std::memset(l, 0, sizeof *l);
        l->type = ZIZ_LIGHT_DIRECTED;
        l->slot = 1;
        l->intensity = 1.0f;
        l->colour[0] = l->colour[1] = l->colour[2] = 1.0f;
        l->direction[2] = 1.0f;
        l->attenuation[0] = 1.0f;
        _ZIZuniverse_get()->lightson = l;
        lights.push_back(l);
        ZIZgl_lighton(l);
    }

    std::vector<ZIZlight*> lights;
};

// A triangle of the object at (x, y, z), facing the eye or away from it.
ZIZpoly* triangle(ZIZobject* object, float x, float y, float z, RGB colour, bool facing = true) {
    ZIZvertex* a = drawfix::add_vertex(object, x - 0.4f, y - 0.4f, z);
    ZIZvertex* b = drawfix::add_vertex(object, x - 0.4f, y + 0.4f, z);
    ZIZvertex* c = drawfix::add_vertex(object, x + 0.4f, y, z);
    return facing ? drawfix::add_poly(object, {a, b, c}, colour)
                  : drawfix::add_poly(object, {a, c, b}, colour);
}

TEST_F(DlistTest, ThePolygonsRenderClass) {
    ZIZobject* object = _ZIZobject_alloc();
    ZIZpoly* tri = triangle(object, 0, 0, 10, {1, 2, 3});
    ZIZbitmap image;
    std::memset(&image, 0, sizeof image);
    ZIZpolytex texture;
    std::memset(&texture, 0, sizeof texture);
    const struct {
        const char* id;
        u8 vertexdata;
        u16 flags;
        int corners; // 3, 4 or 5 (fan)
        bool textured, shaded, transparent;
        u8 renderflags;
        int cls;
    } cases[] = {
        {"flat triangle", 0, 0, 3, false, false, false, 0x0F, 0x04},
        {"flat quad", 0, 0, 4, false, false, false, 0x0F, 0x08},
        {"pentagon", 0, 0, 5, false, false, false, 0x0F, 0x00},
        {"smooth two-sided triangle", ZIZ_PVD_NORMALS, ZIZ_POLY_TWOSIDED, 3, false, false, false,
         0x0F, 0x07},
        {"vertex colours", ZIZ_PVD_COLOURS, 0, 4, false, false, false, 0x0F, 0x18},
        {"textured", 0, 0, 3, true, false, false, 0x0F, 0x44},
        {"textured shaded transparent", 0, 0, 4, true, true, true, 0x01, 0x78},
        {"texture while not texturing", ZIZ_PVD_COLOURS, 0, 3, true, true, true, 0x08, 0x14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tri->vertexdata = c.vertexdata;
        tri->flags = (u16)(ZIZ_POLY_INOBJECT | c.flags);
        tri->vertexcount = (s16)c.corners;
        texture.image = &image;
        texture.shaded = c.shaded;
        texture.transparent = c.transparent;
        tri->texture = c.textured ? &texture : nullptr;
        EXPECT_EQ(_ZIZdlist_class(tri, c.renderflags), c.cls);
    }
    tri->texture = nullptr;
    tri->vertexcount = 3;
    _ZIZobject_free(object);
}

// Within a class each polygon is followed by the later ones alike to it
// (colour and tag), in list order; classes of vertex colours are left in
// list order.
TEST_F(DlistTest, PolygonsOfAClassAreGroupedByColourInTheOrderFound) {
    const RGB R = {255, 0, 0}, G = {0, 255, 0}, B = {0, 0, 255};
    const struct {
        const char* id;
        std::vector<RGB> colours;
        std::vector<u8> tags;
        u8 vertexdata;
        std::vector<int> order;
    } cases[] = {
        {"red blue red", {R, B, R}, {}, 0, {0, 2, 1}},
        // The swap that moves the last red up sends the first green to the
        // end, so blue's group comes before green's; each group keeps list
        // order.
        {"five", {R, G, B, G, R}, {}, 0, {0, 4, 2, 1, 3}},
        {"tags tell alike colours apart", {R, R, R}, {1, 2, 1}, 0, {0, 2, 1}},
        {"vertex colours keep list order", {R, B, R}, {}, ZIZ_PVD_COLOURS, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = _ZIZobject_alloc();
        for (size_t i = 0; i < c.colours.size(); i++) {
            ZIZpoly* p = triangle(object, -4.0f + 2.0f * (float)i, 0, 10, c.colours[i]);
            p->vertexdata = c.vertexdata;
            if (!c.tags.empty()) p->flagbyte = c.tags[i];
        }
        drawfix::finish(object);
        look();
        const std::vector<Emitted> first = emitted([object] { _ZIZdlist_draw(object); });
        const std::vector<Emitted> again = emitted([object] { _ZIZdlist_draw(object); });
        ASSERT_EQ(first.size(), c.order.size());
        ASSERT_EQ(again.size(), c.order.size());
        for (size_t k = 0; k < c.order.size(); k++) {
            // Triangles stand left to right in list order.
            int index = 0;
            for (size_t j = 0; j < first.size(); j++)
                index += first[j].x < first[k].x;
            EXPECT_EQ(index, c.order[k]) << "position " << k;
            EXPECT_FLOAT_EQ(again[k].x, first[k].x) << "the tables keep the order";
        }
        _ZIZobject_free(object);
    }
}

// The grouping of a class against the plain scan it stands for: at each
// entry, every later entry of its colour is swapped up behind it, in the
// order found. Larger tables of typical colour orders must give exactly the
// scan's groups in the scan's order (the swaps also move the entries not
// yet grouped, so the order of the later groups is the scan's own, not that
// of first sight), each group in list order.
std::vector<int> scanned(const std::vector<int>& keys) {
    std::vector<int> table(keys.size());
    for (size_t i = 0; i < table.size(); i++)
        table[i] = (int)i;
    for (size_t i = 0; i < table.size();) {
        size_t k = i + 1;
        for (size_t j = i + 1; j < table.size(); j++)
            if (keys[(size_t)table[j]] == keys[(size_t)table[i]]) std::swap(table[j], table[k++]);
        std::sort(table.begin() + (std::ptrdiff_t)i, table.begin() + (std::ptrdiff_t)k);
        i = k;
    }
    return table;
}

TEST_F(DlistTest, GroupingGivesTheScansGroupsInTheScansOrder) {
    constexpr int kCount = 600;
    unsigned seed = 7u;
    auto draw = [&seed](int n) { return (int)((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    std::vector<int> few, some, many, pairs(kCount);
    for (int t = 0; t < kCount; t++)
        few.push_back(draw(5));
    for (int t = 0; t < kCount; t++)
        some.push_back(draw(18));
    for (int t = 0; t < kCount; t++)
        many.push_back(draw(60));
    // Mostly colours of their own, a few repeated far apart.
    for (int t = 0; t < kCount; t++)
        pairs[(size_t)t] = t % 50 == 7 ? kCount - t : t;
    // Two hundred keys spread over the three colour bytes and the tag, each
    // repeated about three times.
    std::vector<int> pool, wide;
    for (int i = 0; i < 200; i++)
        pool.push_back((int)(((unsigned)draw(1 << 15) << 17 | (unsigned)draw(1 << 15) << 2) & 0x7fffffff));
    for (int t = 0; t < kCount; t++)
        wide.push_back(pool[(size_t)draw(200)]);
    const struct {
        const char* id;
        std::function<int(int)> key;
    } cases[] = {
        {"sorted", [](int t) { return t / 40; }},
        {"interleaved", [](int t) { return t % 8; }},
        {"all distinct", [](int t) { return t; }},
        {"all equal", [](int) { return 3; }},
        {"five colours at random", [&few](int t) { return few[(size_t)t]; }},
        // Nearly as many as the few the scan is run for, each grouped in a
        // pass of its own over what is left.
        {"eighteen colours at random", [&some](int t) { return some[(size_t)t]; }},
        // More colours than the few the scan is run for as it stands, each
        // repeated about ten times.
        {"sixty colours at random", [&many](int t) { return many[(size_t)t]; }},
        {"far-apart repeats", [&pairs](int t) { return pairs[(size_t)t]; }},
        {"keys in every byte", [&wide](int t) { return wide[(size_t)t]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = _ZIZobject_alloc();
        std::vector<int> keys;
        std::vector<ZIZpoly*> polys;
        for (int t = 0; t < kCount; t++) {
            const int k = c.key(t);
            keys.push_back(k);
            polys.push_back(triangle(object, 0.01f * (float)(t % 100), 0, 10,
                                     {k & 0xff, (k >> 8) & 0xff, (k >> 16) & 0xff}));
            polys.back()->flagbyte = (u8)(0xff ^ (k >> 24));
        }
        drawfix::finish(object);
        look();
        _ZIZdlist_draw(object);
        ASSERT_EQ(object->classcounts[ZIZ_CLASS_TRIANGLE], kCount);
        const std::vector<int> expected = scanned(keys);
        const s32* table = object->classtables[ZIZ_CLASS_TRIANGLE];
        int mismatches = 0;
        for (int p = 0; p < kCount; p++)
            mismatches += object->polyorder[table[p]] != polys[(size_t)expected[(size_t)p]];
        EXPECT_EQ(mismatches, 0);
        _ZIZobject_free(object);
    }
}

// The same against the scan on larger tables where most colours are a
// polygon's own and the rest repeat in groups of every size, near and far
// apart: the walk goes only from one place holding a repeated colour to the
// next, and every swap must move what the scan's swaps move (an entry of a
// later group displaced by a swap, a group member already behind the walk,
// a member right behind the group's first). Each case is drawn twice, the
// second time after its tables were dropped, and must group alike.
TEST_F(DlistTest, GroupingOfMostlyOwnColoursGivesTheScansGroups) {
    constexpr int kCount = 5000;
    unsigned seed = 11u;
    auto draw = [&seed](int n) { return (int)((seed = seed * 1103515245u + 12345u) >> 8) % n; };
    const struct {
        const char* id;
        int repeated;  // per thousand polygons, the share given a repeated colour
        int colours;   // how many repeated colours they share
    } cases[] = {
        {"a few pairs", 10, 25},
        {"one in ten, small groups", 100, 150},
        {"one in three, groups of ten", 330, 165},
        {"half, a handful of large groups", 500, 6},
        {"most, many groups", 900, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = _ZIZobject_alloc();
        std::vector<int> keys;
        std::vector<ZIZpoly*> polys;
        for (int t = 0; t < kCount; t++) {
            // Own colours count up from one end of the key range, repeated
            // ones from the other, so that the two never meet.
            const int k = draw(1000) < c.repeated ? 0xffffff - draw(c.colours) : t;
            keys.push_back(k);
            polys.push_back(triangle(object, 0.001f * (float)(t % 1000), 0, 10,
                                     {k & 0xff, (k >> 8) & 0xff, (k >> 16) & 0xff}));
        }
        drawfix::finish(object);
        look();
        const std::vector<int> expected = scanned(keys);
        for (int round = 0; round < 2; round++) {
            if (round == 1) _ZIZdlist_freetables(object);
            _ZIZdlist_draw(object);
            ASSERT_EQ(object->classcounts[ZIZ_CLASS_TRIANGLE], kCount);
            const s32* table = object->classtables[ZIZ_CLASS_TRIANGLE];
            int mismatches = 0;
            for (int p = 0; p < kCount; p++)
                mismatches += object->polyorder[table[p]] != polys[(size_t)expected[(size_t)p]];
            EXPECT_EQ(mismatches, 0) << "round " << round;
        }
        _ZIZobject_free(object);
    }
}

// Polygons alike only in their colour bytes (their tags differ) are not
// alike: where most colours are a polygon's own, those sharing colour
// bytes under several tags group by the whole key, as the scan groups
// them, among own colours that share nothing.
TEST_F(DlistTest, ColoursSharedUnderDifferentTagsGroupByTheWholeKey) {
    constexpr int kCount = 3000;
    const struct {
        const char* id;
        std::function<int(int)> key;
    } cases[] = {
        {"one colour under three tags", [](int t) {
             return t % 7 == 3 ? 0x00a0b0c0 | ((t / 7) % 3) << 24 : 0x10000 + t;
         }},
        {"colours each under one tag or another, far apart", [](int t) {
             return t % 11 == 5 ? ((t / 11) % 40 + 0x200) | ((t / 440) % 2) << 25 : 0x30000 + t;
         }},
        {"one tagged polygon beside its colour's untagged one", [](int t) {
             return t == 100 ? 0x01000000 | 0x77 : t == kCount - 1 ? 0x77 : 0x40000 + t;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = _ZIZobject_alloc();
        std::vector<int> keys;
        std::vector<ZIZpoly*> polys;
        for (int t = 0; t < kCount; t++) {
            const int k = c.key(t);
            keys.push_back(k);
            polys.push_back(triangle(object, 0.001f * (float)(t % 1000), 0, 10,
                                     {k & 0xff, (k >> 8) & 0xff, (k >> 16) & 0xff}));
            polys.back()->flagbyte = (u8)(0xff ^ (k >> 24));
        }
        drawfix::finish(object);
        look();
        _ZIZdlist_draw(object);
        ASSERT_EQ(object->classcounts[ZIZ_CLASS_TRIANGLE], kCount);
        const std::vector<int> expected = scanned(keys);
        const s32* table = object->classtables[ZIZ_CLASS_TRIANGLE];
        int mismatches = 0;
        for (int p = 0; p < kCount; p++)
            mismatches += object->polyorder[table[p]] != polys[(size_t)expected[(size_t)p]];
        EXPECT_EQ(mismatches, 0);
        _ZIZobject_free(object);
    }
}

// Seen from behind, a one-sided polygon sends nothing; a two-sided one is
// drawn with its normal turned to the eye, so a light from the eye's side
// lights it as it lights a polygon facing the eye.
TEST_F(DlistTest, BackFacesAreRejectedAndTwoSidedOnesTurnedToTheEye) {
    front_light();
    const RGB grey = {200, 200, 200};
    ZIZobject* reference = _ZIZobject_alloc();
    triangle(reference, 0, 0, 10, grey, true);
    drawfix::finish(reference);
    look();
    const std::vector<Emitted> lit = emitted([reference] { _ZIZdlist_draw(reference); });
    ASSERT_EQ(lit.size(), 1u);
    const struct {
        const char* id;
        bool facing, twosided;
        size_t count;
    } cases[] = {{"one-sided, facing", true, false, 1},
                 {"one-sided, from behind", false, false, 0},
                 {"two-sided, from behind", false, true, 1},
                 {"two-sided, facing", true, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = _ZIZobject_alloc();
        ZIZpoly* p = triangle(object, 0, 0, 10, grey, c.facing);
        if (c.twosided) p->flags |= ZIZ_POLY_TWOSIDED;
        drawfix::finish(object);
        look();
        const std::vector<Emitted> out = emitted([object] { _ZIZdlist_draw(object); });
        ASSERT_EQ(out.size(), c.count);
        if (c.count == 1) {
            EXPECT_EQ(out[0].colour, lit[0].colour);
        }
        _ZIZobject_free(object);
    }
    _ZIZobject_free(reference);
}

// The tables are built by the first drawing, dropped by the change hook
// (which an edit of the object calls) and rebuilt by the next drawing.
TEST_F(DlistTest, TheTablesLiveUntilTheChangeHookDropsThem) {
    ZIZobject* object = _ZIZobject_alloc();
    ZIZpoly* first = triangle(object, -2, 0, 10, {255, 0, 0});
    triangle(object, 2, 0, 10, {255, 0, 0});
    ZIZvertex* v[4];
    for (int i = 0; i < 4; i++)
        v[i] = drawfix::add_vertex(object, (float)(i & 1), (float)(i >> 1), 12.0f);
    drawfix::add_poly(object, {v[0], v[2], v[3], v[1]}, {0, 0, 255});
    drawfix::finish(object);
    ZIZobject_add(object);
    look();
    _ZIZdlist_draw(object);
    ASSERT_NE(object->polyorder, nullptr);
    EXPECT_EQ(object->changehook, &_ZIZdlist_freetables);
    EXPECT_EQ(object->classcounts[ZIZ_CLASS_TRIANGLE], 2);
    EXPECT_EQ(object->classcounts[ZIZ_CLASS_QUAD], 1);
    EXPECT_EQ(object->polyorder[0], first);

    ZIZpoly_setrgb(first, 0, 255, 0);
    EXPECT_EQ(object->polyorder, nullptr) << "the colour edit dropped the tables";
    EXPECT_EQ(object->changehook, nullptr);
    EXPECT_EQ(object->classcounts[ZIZ_CLASS_TRIANGLE], 0);
    look();
    const std::vector<Emitted> out = emitted([object] { _ZIZdlist_draw(object); });
    ASSERT_GE(out.size(), 2u);
    EXPECT_GT(out[0].colour[1], out[0].colour[0]) << "the new colour is drawn";
    EXPECT_NE(object->polyorder, nullptr);
}

// A class large enough to be drawn from the kept arrays, kept in a buffer
// object or in memory: each edit between frames, through the engine's
// operations, shows at the next frame, and so does a change of the render
// flags that moves the polygons between classes.
TEST_F(DlistTest, AnObjectEditedBetweenFramesDrawsItsNewColoursAndPositions) {
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    GLuint green = 0;
    glGenTextures(1, &green);
    glBindTexture(GL_TEXTURE_2D, green);
    const unsigned char texel[4] = {0, 255, 0, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_2D, 0);
    ZIZbitmap image;
    std::memset(&image, 0, sizeof image);
    image.glid = green;
    float u[3] = {0, 0, 1}, v[3] = {0, 1, 1};
    std::vector<ZIZpolytex> textures;

    constexpr int kBackground = -1;
    const struct {
        const char* id;
        std::function<void(ZIZobject*)> edit;
        int dominant; // the channel that shows at the centre, or kBackground
    } edits[] = {
        {"object colour", [](ZIZobject* g) { ZIZobject_setrgb(g, 0, 255, 0); }, 1},
        {"each polygon's colour",
         [](ZIZobject* g) {
             for (ZIZpoly* p = g->polys; p != nullptr; p = p->next)
                 ZIZpoly_setrgb(p, 0, 0, 255);
         },
         2},
        // The class changes with the polygons' vertex data; the vertex
        // colours set afterwards are drawn.
        {"vertex colours",
         [](ZIZobject* g) {
             for (ZIZpoly* p = g->polys; p != nullptr; p = p->next)
                 p->vertexdata |= ZIZ_PVD_COLOURS;
             for (ZIZvertex* vx = g->vertices; vx != nullptr; vx = vx->next)
                 ZIZobject_setvertexrgb(g, vx, 0, 0, 255);
         },
         2},
        {"vertices moved away",
         [](ZIZobject* g) {
             for (ZIZvertex* vx = g->vertices; vx != nullptr; vx = vx->next) {
                 const float p[3] = {vx->position[0] + 20.0f, vx->position[1], vx->position[2]};
                 ASSERT_EQ(ZIZobject_setvertexposition(g, vx, p), 1);
             }
             g->boxstale = 1;
         },
         kBackground},
        // The polygons about the centre go; enough stay for the class to be
        // drawn from arrays made again.
        {"polygons deleted",
         [](ZIZobject* g) {
             for (ZIZpoly* p = g->polys; p != nullptr;) {
                 ZIZpoly* next = p->next;
                 if (std::fabs(p->centroid[0]) < 0.9f && std::fabs(p->centroid[1]) < 0.9f) {
                     ASSERT_TRUE(ZIZpoly_delete(p));
                 }
                 p = next;
             }
             ASSERT_GE(ZIZobject_numpolys(g), 32);
         },
         kBackground},
        // Every polygon carries a green image: with texturing on they leave
        // the untextured class for the textured one.
        {"render flags",
         [&](ZIZobject* g) {
             textures.assign((size_t)g->polycount, ZIZpolytex{});
             size_t i = 0;
             for (ZIZpoly* p = g->polys; p != nullptr; p = p->next, i++) {
                 ZIZpolytex& t = textures[i];
                 t.image = &image;
                 t.u = u;
                 t.v = v;
                 t.count = 3;
                 t.resolved = 1;
                 p->texture = &t;
             }
             ZIZuniverse_setrendering(ZIZ_RENDER_TEXTURING);
         },
         1},
    };
    auto dominant = [this] {
        const RGB c = centre();
        if (c == background()) return kBackground;
        return c[0] > c[1] + 20 && c[0] > c[2] + 20   ? 0
               : c[1] > c[0] + 20 && c[1] > c[2] + 20 ? 1
               : c[2] > c[0] + 20 && c[2] > c[1] + 20 ? 2
                                                       : -2;
    };
    for (const bool buffers : {true, false}) {
        _ZIZdlist_usebuffers(buffers);
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(e.id) + (buffers ? ", buffer object" : ", memory"));
            ZIZuniverse_setrendering(0);
            ZIZobject* grid = drawfix::make_grid(6, 2.0f, 10.0f, {255, 0, 0});
            ZIZobject_add(grid);
            pass();
            ASSERT_NE(grid->drawarrays, nullptr) << "the class is drawn from kept arrays";
            EXPECT_EQ(dominant(), 0);
            pass();
            EXPECT_EQ(dominant(), 0) << "a later frame from the same arrays";
            e.edit(grid);
            pass();
            EXPECT_EQ(dominant(), e.dominant) << "the edit shows";
            pass();
            EXPECT_EQ(dominant(), e.dominant) << "and stays";
            if (!textures.empty()) {
                ZIZuniverse_setrendering(0);
                pass();
                EXPECT_EQ(dominant(), 0) << "the polygon colour again without texturing";
                for (ZIZpoly* p = grid->polys; p != nullptr; p = p->next)
                    p->texture = nullptr;
                textures.clear();
            }
            ZIZobject_delete(grid);
        }
    }
    _ZIZdlist_usebuffers(true);
    ZIZuniverse_setrendering(0);
    glDeleteTextures(1, &green);
}

// Drawing after every change of the render flags sorts afresh into new
// tables; the old ones are freed first (the sanitizer build sees a table
// that is not), and the counts always add up to the polygons.
TEST_F(DlistTest, RenderFlagChangesReplaceTheTablesWithoutLeavingThemBehind) {
    ZIZobject* object = _ZIZobject_alloc();
    triangle(object, -2, 0, 10, {255, 0, 0});
    triangle(object, 2, 0, 10, {0, 255, 0});
    drawfix::finish(object);
    ZIZobject_add(object);
    look();
    const u8 flags[] = {0, ZIZ_RENDER_SMOOTH, ZIZ_RENDER_TEXTURING, 0};
    for (int round = 0; round < 3; round++) {
        for (const u8 f : flags) {
            ZIZuniverse_setrendering(f);
            _ZIZdlist_emit_polys(object, 0);
            _ZIZdlist_emit_polys(object, 0);
            ASSERT_NE(object->polyorder, nullptr);
            int total = 0;
            for (int cls = 0; cls < ZIZ_RENDER_CLASSES; cls++)
                total += object->classcounts[cls];
            EXPECT_EQ(total, 2);
        }
    }
}

TEST(DlistMaxprim, TheMaximumComesFromTheEnvironmentOnce) {
    const char* saved = std::getenv("ZIZMAXPRIM");
    const std::string keep = saved != nullptr ? saved : "";
    const struct {
        const char* id;
        const char* value; // null: unset
        int expect;
    } cases[] = {{"unset", nullptr, 5000},      {"zero", "0", 5000},  {"negative", "-3", 5000},
                 {"not a number", "abc", 5000}, {"twelve", "12", 12}, {"digits first", "7x", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.value != nullptr)
            setenv("ZIZMAXPRIM", c.value, 1);
        else
            unsetenv("ZIZMAXPRIM");
        _ZIZdlist_reset();
        EXPECT_EQ(_ZIZdlist_maxprim(), c.expect);
        setenv("ZIZMAXPRIM", "99", 1);
        EXPECT_EQ(_ZIZdlist_maxprim(), c.expect) << "read once";
    }
    if (saved != nullptr)
        setenv("ZIZMAXPRIM", keep.c_str(), 1);
    else
        unsetenv("ZIZMAXPRIM");
    _ZIZdlist_reset();
}

// More triangles (and quads) than the maximum per run are all drawn, with
// a small maximum and with the default one (12,000 triangles).
TEST_F(DlistTest, ClassesLongerThanTheMaximumDrawCompletely) {
    const char* saved = std::getenv("ZIZMAXPRIM");
    const std::string keep = saved != nullptr ? saved : "";
    const struct {
        const char* id;
        const char* maxprim;
        int cells;
    } cases[] = {{"maximum 10", "10", 12},
                 {"maximum 1", "1", 5},
                 {"default, 12,168 triangles", nullptr, 78}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.maxprim != nullptr)
            setenv("ZIZMAXPRIM", c.maxprim, 1);
        else
            unsetenv("ZIZMAXPRIM");
        _ZIZdlist_reset();
        ZIZobject* grid = drawfix::make_grid(c.cells, 5.0f, 10.0f, {255, 255, 0});
        look();
        const std::vector<Emitted> out = emitted([grid] { _ZIZdlist_draw(grid); });
        EXPECT_EQ(out.size(), (size_t)(2 * c.cells * c.cells));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        ZIZobject_add(grid);
        pass();
        // The grid covers the middle of the view: no pixel there is left
        // at the background.
        int gaps = 0;
        for (int y = base->height / 2 - 100; y < base->height / 2 + 100; y += 3)
            for (int x = base->width / 2 - 150; x < base->width / 2 + 150; x += 3)
                gaps += pixel(x, y) == background();
        EXPECT_EQ(gaps, 0);
        ZIZobject_delete(grid);
        pass();
    }
    // Quads in runs of a small maximum.
    setenv("ZIZMAXPRIM", "3", 1);
    _ZIZdlist_reset();
    ZIZobject* quads = _ZIZobject_alloc();
    for (int j = 0; j < 10; j++)
        for (int i = 0; i < 10; i++) {
            const float x = -5.0f + (float)i, y = -5.0f + (float)j;
            ZIZvertex* a = drawfix::add_vertex(quads, x, y, 10);
            ZIZvertex* b = drawfix::add_vertex(quads, x, y + 1, 10);
            ZIZvertex* d = drawfix::add_vertex(quads, x + 1, y + 1, 10);
            ZIZvertex* e = drawfix::add_vertex(quads, x + 1, y, 10);
            drawfix::add_poly(quads, {a, b, d, e}, {0, 255, 255});
        }
    drawfix::finish(quads);
    ZIZobject_add(quads);
    pass();
    int gaps = 0;
    for (int y = base->height / 2 - 100; y < base->height / 2 + 100; y += 3)
        for (int x = base->width / 2 - 150; x < base->width / 2 + 150; x += 3)
            gaps += pixel(x, y) == background();
    EXPECT_EQ(gaps, 0);
    if (saved != nullptr)
        setenv("ZIZMAXPRIM", keep.c_str(), 1);
    else
        unsetenv("ZIZMAXPRIM");
    _ZIZdlist_reset();
}

// A compiled object draws the same picture through its display list; its
// change hook deletes the list; compiling again replaces the list.
TEST_F(DlistTest, ACompiledObjectDrawsThroughItsDisplayList) {
    const float at[3] = {0, 0, 10};
    ZIZobject* object = drawfix::make_box(3, at, {0, 128, 255});
    ZIZobject_add(object);
    pass();
    const std::vector<unsigned char> immediate = drawfix::frame_of(base).rgb;
    ASSERT_TRUE(_ZIZdlist_compile(object));
    const GLuint list = object->displaylist;
    EXPECT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(object->draw, &_ZIZgl_calllist);
    EXPECT_EQ(object->changehook, &_ZIZdlist_delete);
    EXPECT_EQ(object->polyorder, nullptr) << "the tables are freed";
    pass();
    EXPECT_TRUE(drawfix::frame_of(base).rgb == immediate) << "the list draws the same picture";

    ASSERT_TRUE(_ZIZdlist_compile(object));
    EXPECT_FALSE(glIsList(list)) << "the former list is deleted";
    const GLuint second = object->displaylist;
    object->changehook(object);
    EXPECT_FALSE(glIsList(second));
    EXPECT_EQ(object->displaylist, 0u);
    EXPECT_EQ(object->changehook, nullptr);
    // Without its list the object is drawn the normal way again; a draw
    // function left calling list 0 would hide it for good.
    EXPECT_EQ(object->draw, nullptr);
    pass();
    EXPECT_TRUE(drawfix::frame_of(base).rgb == immediate) << "drawn again after the list went";
    EXPECT_FALSE(_ZIZdlist_compile(nullptr));
}

// Compile-and-execute draws while compiling and leaves no draw function;
// the next drawing goes back to the tables and the list is not kept.
TEST_F(DlistTest, CompileAndExecuteDrawsOnceAndLeavesNoDrawFunction) {
    ZIZobject* object = drawfix::make_square(2, 10, {255, 0, 255});
    look();
    std::vector<Emitted> out;
    out = emitted([&] { ASSERT_TRUE(_ZIZdlist_compileexecute(object)); });
    EXPECT_EQ(out.size(), 2u) << "the quad, drawn as it was compiled";
    const GLuint list = object->displaylist;
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(object->draw, nullptr);
    EXPECT_EQ(object->changehook, &_ZIZdlist_delete);
    _ZIZdlist_draw(object);
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(object->changehook, &_ZIZdlist_freetables);
    _ZIZobject_free(object);
}

// A textured class shows its image (white modulated), lit or not as the
// texture is shaded or not; the alpha test of a transparent one drops
// black texels.
TEST_F(DlistTest, TexturedPolygonsShowTheirImage) {
    ASSERT_TRUE(_ZIZgl_ensurecurrent());
    ASSERT_TRUE(_ZIZgl_hastextureobjects());
    auto make_texture = [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        const unsigned char texel[4] = {r, g, b, a};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    };
    const GLuint green = make_texture(0, 255, 0, 255), black = make_texture(0, 0, 0, 0);
    const struct {
        const char* id;
        GLuint texture;
        u8 shaded, transparent;
        RGB expect; // {-1, ..}: the background
    } cases[] = {{"plain", green, 0, 0, {0, 255, 0}},
                 {"shaded", green, 1, 0, {0, 153, 0}},
                 {"black, opaque", black, 0, 0, {0, 0, 0}},
                 {"black, transparent", black, 0, 1, {-1, 0, 0}}};
    ZIZobject* object = drawfix::make_square(3, 10, {255, 0, 0});
    ZIZobject_add(object);
    ZIZpoly* poly = object->polys;
    ZIZbitmap image;
    std::memset(&image, 0, sizeof image);
    ZIZpolytex texture;
    std::memset(&texture, 0, sizeof texture);
    float u[4] = {0, 0, 1, 1}, v[4] = {0, 1, 1, 0};
    texture.image = &image;
    texture.u = u;
    texture.v = v;
    texture.count = 4;
    texture.resolved = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        image.glid = c.texture;
        texture.shaded = c.shaded;
        texture.transparent = c.transparent;
        poly->texture = &texture;
        if (object->changehook != nullptr) object->changehook(object);
        pass();
        const RGB expect = c.expect[0] < 0 ? background() : c.expect;
        const RGB got = centre();
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(got[k], expect[k], 2);
    }
    poly->texture = nullptr;
    glDeleteTextures(1, &green);
    glDeleteTextures(1, &black);
}

// The raw feedback of a drawing: every value OpenGL reports, in order.
std::vector<GLfloat> feedback(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    buffer.resize(n > 0 ? (size_t)n : 0);
    return buffer;
}

// A class of many polygons is sent in one go; what OpenGL receives must be
// what the same polygons send one object at a time: the same primitives in
// the same order, with the same lit colours (so the same normals, turned
// for two-sided polygons seen from behind) and positions, back faces left
// out, whether the class's corners are kept in a buffer object or in
// memory. Half the polygons face away; every one has its own colour.
TEST_F(DlistTest, ALargeClassSendsWhatItsPolygonsSendOneByOne) {
    front_light();
    const struct {
        const char* id;
        int corners;
        bool twosided, smooth, vertexcolours;
    } cases[] = {
        {"flat triangles", 3, false, false, false},
        {"two-sided triangles", 3, true, false, false},
        {"smooth triangles", 3, false, true, false},
        {"two-sided smooth triangles", 3, true, true, false},
        {"triangles with vertex colours", 3, false, false, true},
        {"flat quads", 4, false, false, false},
        {"two-sided quads", 4, true, false, false},
    };
    constexpr int kPolys = 48;
    for (const bool buffers : {true, false})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (buffers ? ", kept in a buffer object" : ", kept in memory"));
        _ZIZdlist_usebuffers(buffers);
        ZIZobject* whole = _ZIZobject_alloc();
        std::vector<ZIZobject*> singles;
        for (int i = 0; i < kPolys; i++) {
            const float x = -6.0f + 0.25f * (float)i, y = (i % 3) - 1.0f;
            const bool facing = (i % 2 == 0) != (i % 5 == 0);
            const RGB colour = {40 + 4 * i, 250 - 3 * i, (i * 37) % 256};
            for (ZIZobject* object : {whole, (ZIZobject*)nullptr}) {
                if (object == nullptr) {
                    object = _ZIZobject_alloc();
                    singles.push_back(object);
                }
                std::vector<ZIZvertex*> ring;
                const float corner[4][2] = {
                    {-0.4f, -0.4f}, {-0.4f, 0.4f}, {0.4f, 0.4f}, {0.4f, -0.4f}};
                for (int k = 0; k < c.corners; k++) {
                    const int j = facing ? k : c.corners - 1 - k;
                    ZIZvertex* v = drawfix::add_vertex(object, x + corner[j][0], y + corner[j][1],
                                                       10.0f + 0.1f * (float)k);
                    if (c.smooth) {
                        const float n[3] = {0.3f * (float)(k - 1), 0.2f * (float)(i % 4) - 0.3f,
                                            -1.0f};
                        ZIZvertex_setnormal(v, n);
                    }
                    if (c.vertexcolours) {
                        v->red = (u8)(colour[0] + 10 * k);
                        v->green = (u8)(colour[1] - 20 * k);
                        v->blue = (u8)(colour[2] / 2 + 30 * k);
                    }
                    ring.push_back(v);
                }
                ZIZpoly* p = drawfix::add_poly(object, ring, colour);
                if (c.twosided) p->flags |= ZIZ_POLY_TWOSIDED;
                if (c.smooth) p->vertexdata |= ZIZ_PVD_NORMALS;
                if (c.vertexcolours) p->vertexdata |= ZIZ_PVD_COLOURS;
                if (object != whole) drawfix::finish(object);
            }
        }
        drawfix::finish(whole);
        look();
        std::vector<GLfloat> one_by_one;
        for (ZIZobject* single : singles) {
            const std::vector<GLfloat> part = feedback([single] { _ZIZdlist_draw(single); });
            one_by_one.insert(one_by_one.end(), part.begin(), part.end());
        }
        const std::vector<GLfloat> first = feedback([whole] { _ZIZdlist_draw(whole); });
        const std::vector<GLfloat> again = feedback([whole] { _ZIZdlist_draw(whole); });
        EXPECT_FALSE(one_by_one.empty());
        EXPECT_TRUE(first == one_by_one) << first.size() << " values against " << one_by_one.size();
        EXPECT_TRUE(again == one_by_one) << "drawn from the tables";
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        _ZIZobject_free(whole);
        for (ZIZobject* single : singles)
            _ZIZobject_free(single);
    }
    _ZIZdlist_usebuffers(true);
}

// A class that is the whole object in list order keeps the same corners as
// the same polygons kept among another class's: drawn alone, the class
// sends exactly what it sends after the other class's polygon, whether
// its corners are kept in a buffer object or in memory.
TEST_F(DlistTest, AClassOfTheWholeObjectKeepsWhatItKeepsAmongOtherClasses) {
    front_light();
    const struct {
        const char* id;
        int corners;
        bool twosided, smooth;
    } cases[] = {
        {"flat triangles", 3, false, false},
        {"two-sided triangles", 3, true, false},
        {"smooth triangles", 3, false, true},
        {"flat quads", 4, false, false},
        {"two-sided quads", 4, true, false},
    };
    // Not a multiple of the blocks a straight fill writes, so one is short.
    constexpr int kPolys = 77;
    for (const bool buffers : {true, false})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (buffers ? ", kept in a buffer object" : ", kept in memory"));
        _ZIZdlist_usebuffers(buffers);
        ZIZobject* alone = _ZIZobject_alloc();
        ZIZobject* among = _ZIZobject_alloc();
        // A pentagon facing the eye, a class of its own drawn before the
        // others, heads the second object's list.
        {
            std::vector<ZIZvertex*> ring;
            for (int k = 0; k < 5; k++) {
                const float a = 6.2831853f * (float)k / 5.0f;
                ring.push_back(drawfix::add_vertex(among, 4.0f + std::sin(a), 3.0f + std::cos(a), 12.0f));
            }
            drawfix::add_poly(among, ring, {90, 90, 90});
        }
        for (int i = 0; i < kPolys; i++) {
            const float x = -6.0f + 0.15f * (float)i, y = (i % 3) - 1.0f;
            const bool facing = (i % 2 == 0) != (i % 5 == 0);
            const RGB colour = {10 + 3 * i, 250 - 3 * i, (i * 37) % 256};
            for (ZIZobject* object : {alone, among}) {
                std::vector<ZIZvertex*> ring;
                const float corner[4][2] = {
                    {-0.4f, -0.4f}, {-0.4f, 0.4f}, {0.4f, 0.4f}, {0.4f, -0.4f}};
                for (int k = 0; k < c.corners; k++) {
                    const int j = facing ? k : c.corners - 1 - k;
                    ZIZvertex* v = drawfix::add_vertex(object, x + corner[j][0], y + corner[j][1],
                                                       10.0f + 0.1f * (float)k);
                    if (c.smooth) {
                        const float n[3] = {0.3f * (float)(k - 1), 0.2f * (float)(i % 4) - 0.3f,
                                            -1.0f};
                        ZIZvertex_setnormal(v, n);
                    }
                    ring.push_back(v);
                }
                ZIZpoly* p = drawfix::add_poly(object, ring, colour);
                if (c.twosided) p->flags |= ZIZ_POLY_TWOSIDED;
                if (c.smooth) p->vertexdata |= ZIZ_PVD_NORMALS;
            }
        }
        drawfix::finish(alone);
        drawfix::finish(among);
        look();
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round == 0 ? "first frame" : "from the kept arrays");
            const std::vector<GLfloat> a = feedback([alone] { _ZIZdlist_draw(alone); });
            const std::vector<GLfloat> b = feedback([among] { _ZIZdlist_draw(among); });
            ASSERT_FALSE(a.empty());
            ASSERT_GT(b.size(), a.size());
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.end() - (std::ptrdiff_t)a.size()));
        }
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        _ZIZobject_free(alone);
        _ZIZobject_free(among);
    }
    _ZIZdlist_usebuffers(true);
}

// A display list of long stretches of one colour (the colour then set
// between runs) sends what the same polygons' lists send one object at a
// time: the same triangles, lit colours and positions, back faces culled;
// afterwards the current colour is the last polygon's.
TEST_F(DlistTest, ACompiledListOfLongColourStretchesSendsWhatItsPolygonsSend) {
    front_light();
    // Stretch lengths around the point where the colour leaves the runs,
    // short ones between long ones, so a run is closed in its middle.
    const int stretches[] = {3, 63, 64, 1, 65, 200, 2, 130};
    const RGB colours[] = {{200, 30, 30}, {30, 200, 30},  {30, 30, 200},  {200, 200, 30},
                           {30, 200, 200}, {200, 30, 200}, {120, 120, 120}, {250, 140, 20}};
    ZIZobject* whole = _ZIZobject_alloc();
    std::vector<ZIZobject*> singles;
    int i = 0;
    for (size_t s = 0; s < std::size(stretches); s++)
        for (int k = 0; k < stretches[s]; k++, i++) {
            const float x = -6.0f + 0.02f * (float)(i % 600), y = 0.3f * (float)(i % 7) - 1.0f;
            const bool facing = i % 5 != 0;
            triangle(whole, x, y, 10.0f, colours[s], facing);
            ZIZobject* single = _ZIZobject_alloc();
            triangle(single, x, y, 10.0f, colours[s], facing);
            drawfix::finish(single);
            singles.push_back(single);
        }
    drawfix::finish(whole);
    look();
    std::vector<GLfloat> one_by_one;
    for (ZIZobject* single : singles) {
        ASSERT_TRUE(_ZIZdlist_compile(single));
        const std::vector<GLfloat> part = feedback([single] { glCallList(single->displaylist); });
        one_by_one.insert(one_by_one.end(), part.begin(), part.end());
    }
    ASSERT_TRUE(_ZIZdlist_compile(whole));
    glColor3ub(1, 2, 3);
    const std::vector<GLfloat> listed = feedback([whole] { glCallList(whole->displaylist); });
    EXPECT_FALSE(one_by_one.empty());
    EXPECT_TRUE(listed == one_by_one) << listed.size() << " values against " << one_by_one.size();
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    const RGB& last = colours[std::size(colours) - 1];
    for (int c = 0; c < 3; c++)
        EXPECT_EQ((int)std::lround(current[c] * 255.0f), last[(size_t)c]);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    _ZIZobject_free(whole);
    for (ZIZobject* single : singles)
        _ZIZobject_free(single);
}

} // namespace
