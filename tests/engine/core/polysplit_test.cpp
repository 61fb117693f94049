// The concave split and the polygon tidying of objects: on a table of
// outlines the pieces are convex, cover the outline's area and face its way;
// the L and the U come out as exactly these pieces; the diagonal test on
// chosen diagonals; textures shared out by corner; pieces kept apart while
// the owner keeps its polygons whole; the fallback's spike removal and its
// cut of a crossed outline.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/polysplit.h"
#include "core/vertex.h"
#include "render/renderapi.h"
#include "ziz.h"

namespace {

constexpr float kPi = 3.14159265358979f;

typedef std::array<float, 3> Pt;
typedef std::vector<Pt> Ring;

std::string Str(const Pt& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g,%g,%g)", p[0], p[1], p[2]);
    return text;
}

std::string Str(const Ring& ring) {
    std::string out;
    for (const Pt& p : ring)
        out += Str(p);
    return out;
}

Ring Flat(const std::vector<std::array<float, 2>>& xy) {
    Ring ring;
    for (const auto& p : xy)
        ring.push_back({p[0], p[1], 0.0f});
    return ring;
}

Ring Points(const ZIZpoly* poly) {
    Ring ring;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const float* p = static_cast<const ZIZvertex*>(node->data)->position;
        ring.push_back({p[0], p[1], p[2]});
    }
    return ring;
}

std::vector<ZIZpoly*> List(ZIZpoly* first) {
    std::vector<ZIZpoly*> out;
    for (ZIZpoly* poly = first; poly != nullptr; poly = poly->next)
        out.push_back(poly);
    return out;
}

int CountVertices(const ZIZvertex* first) {
    int n = 0;
    for (; first != nullptr; first = first->next)
        n++;
    return n;
}

// Twice the ring's area vector: the sum of p_i x p_i+1.
Pt AreaVector(const Ring& ring) {
    Pt sum{0, 0, 0};
    for (size_t i = 0; i < ring.size(); i++) {
        const Pt& a = ring[i];
        const Pt& b = ring[(i + 1) % ring.size()];
        sum[0] += a[1] * b[2] - a[2] * b[1];
        sum[1] += a[2] * b[0] - a[0] * b[2];
        sum[2] += a[0] * b[1] - a[1] * b[0];
    }
    return sum;
}

float Dot(const Pt& a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The smallest turn of the ring along n (negative at a reflex corner).
float MinTurn(const Ring& ring, const float n[3]) {
    float least = 1e30f;
    const size_t count = ring.size();
    for (size_t i = 0; i < count; i++) {
        const Pt& u = ring[i];
        const Pt& v = ring[(i + 1) % count];
        const Pt& w = ring[(i + 2) % count];
        const float e1[3] = {v[0] - u[0], v[1] - u[1], v[2] - u[2]};
        const float e2[3] = {w[0] - v[0], w[1] - v[1], w[2] - v[2]};
        float c[3];
        ZIZvector_cross(e1, e2, c);
        least = std::min(least, c[0] * n[0] + c[1] * n[1] + c[2] * n[2]);
    }
    return least;
}

class SplitTest : public ::testing::Test {
  protected:
    // Pieces of a textured polygon keep the renderer's texture records: the
    // renderer's table stands installed as the layer above the core puts it.
    void SetUp() override { _ZIZrenderer_install(_ZIZrender_getapi()); }
    void TearDown() override {
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        _ZIZpoly_reset();
    }

    // An object (in no list) holding one polygon over its own vertices, in
    // the given ring order, with its plane computed.
    ZIZobject* Object(const Ring& ring) {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        std::vector<ZIZvertex*> v;
        for (const Pt& p : ring)
            v.push_back(ZIZvertex_new(p.data()));
        for (int i = static_cast<int>(v.size()) - 1; i >= 0; i--) {
            v[i]->next = object->vertices;
            object->vertices = v[i];
        }
        ZIZpoly* poly = _ZIZpoly_alloc(object);
        for (int i = static_cast<int>(v.size()) - 1; i >= 0; i--)
            poly->ring = _ZIZlist_newnode(poly->ring, v[i]);
        poly->vertexcount = static_cast<s16>(v.size());
        (void)_ZIZpoly_computeplane(poly);
        object->polys = poly;
        object->polycount = 1;
        return object;
    }

    std::vector<ZIZobject*> objects_;
    // Outlives the objects, whose textures refer to it. Not in the image
    // cache: the test holds a reference of its own, so the polygons'
    // releases never bring it to 0 (the cache deletes only images it holds).
    ZIZbitmap image_ = held_image();
    static ZIZbitmap held_image() {
        ZIZbitmap image{};
        image.refcount = 1;
        return image;
    }
};

// The L-shaped hexagon and the U shape in z = 0, and the pieces they give.
const Ring kL = Flat({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
const Ring kU = Flat({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
const std::vector<Ring> kLPieces = {Flat({{0, 0}, {1, 1}, {1, 2}, {0, 2}}),
                                    Flat({{0, 0}, {2, 0}, {2, 1}, {1, 1}})};
const std::vector<Ring> kUPieces = {Flat({{3, 0}, {3, 2}, {2, 2}, {2, 1}}),
                                    Flat({{0, 0}, {3, 0}, {2, 1}, {1, 1}}),
                                    Flat({{0, 0}, {1, 1}, {1, 2}, {0, 2}})};

// A comb of `teeth` teeth standing on a bar, counter-clockwise from above.
Ring Comb(int teeth) {
    std::vector<std::array<float, 2>> xy = {{0, 0}, {2.0f * teeth, 0}};
    for (int t = teeth - 1; t >= 0; t--) {
        xy.push_back({2.0f * t + 2.0f, 3.0f});
        xy.push_back({2.0f * t + 1.0f, 3.0f});
        xy.push_back({2.0f * t + 1.0f, 1.0f});
        if (t > 0) xy.push_back({2.0f * t, 1.0f});
    }
    xy.push_back({0, 3});
    return Flat(xy);
}

// A star of `points` points, counter-clockwise from above.
Ring Star(int points, float outer, float inner) {
    std::vector<std::array<float, 2>> xy;
    for (int i = 0; i < 2 * points; i++) {
        const float a = kPi * i / points;
        const float r = (i % 2 == 0) ? outer : inner;
        xy.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return Flat(xy);
}

// The ring turned by a quarter turn about x and a third about z, then moved:
// the same outline on a tilted plane.
Ring Tilted(const Ring& ring) {
    float qx[4], qz[4], q[4];
    ZIZeuler_toquat(kPi / 2.0f, 0.0f, 0.0f, qx);
    ZIZeuler_toquat(0.0f, 0.0f, kPi / 3.0f, qz);
    ZIZquat_mult(qx, qz, q);
    Ring out;
    for (const Pt& p : ring) {
        Pt r;
        ZIZquat_rotatevector(p.data(), q, r.data());
        out.push_back({r[0] + 5.0f, r[1] - 2.0f, r[2] + 1.0f});
    }
    return out;
}

Ring Reversed(Ring ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

struct TidyCase {
    const char* id;
    Ring ring;
    int pieces;  // expected number of polygons left; -1: any number of at least 1
    int corners; // expected corners of a single piece; 0: not checked
};

// Tidying on a table of outlines: every piece left is convex, faces the way
// the outline faced, and the pieces cover the outline's area.
TEST_F(SplitTest, TidyLeavesConvexPiecesOfTheSameAreaAndFacing) {
    const TidyCase cases[] = {
        {"square", Flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1, 4},
        // The near repeat makes a reflex corner: the cut leaves a sliver
        // that the coincident test then drops, and the square remains.
        {"square with a repeated corner", Flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.001f, 0.002f}}),
         1, 4},
        {"square with an exact repeat", Flat({{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}}), 1, 4},
        {"collinear corner", Flat({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}), 1, 4},
        // A run loses every other corner in one pass: the walk goes on after
        // the corner it just kept, and (2,0) ends up kept.
        {"collinear run", Flat({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}), 1, 5},
        {"L", kL, 2, 4},
        {"U", kU, 3, 4},
        {"L facing down", Reversed(kL), 2, 4},
        {"U on a tilted plane", Tilted(kU), 3, 4},
        {"comb of 5 teeth", Comb(5), -1, 0},
        {"star of 7 points", Star(7, 3.0f, 1.0f), -1, 0},
        {"star of 64 points", Star(64, 10.0f, 9.0f), -1, 0},
    };
    for (const TidyCase& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object(c.ring);
        float n0[3];
        std::memcpy(n0, object->polys->normal, sizeof n0);
        const float area0 = Dot(AreaVector(c.ring), n0);
        ASSERT_GT(area0, 0.0f) << "the outline's normal must follow its ring";

        _ZIZobject_tidypolys(object);

        const std::vector<ZIZpoly*> pieces = List(object->polys);
        EXPECT_EQ(object->polycount, static_cast<s32>(pieces.size()));
        if (c.pieces >= 0)
            EXPECT_EQ(static_cast<int>(pieces.size()), c.pieces);
        else
            EXPECT_GE(pieces.size(), 1u);
        float area = 0.0f;
        for (ZIZpoly* piece : pieces) {
            const Ring ring = Points(piece);
            SCOPED_TRACE(Str(ring));
            EXPECT_EQ(piece->vertexcount, static_cast<s16>(ring.size()));
            EXPECT_EQ(piece->owner, object);
            EXPECT_TRUE(piece->flags & ZIZ_POLY_CONVEX);
            EXPECT_GE(MinTurn(ring, n0), -1e-4f) << "a piece is concave";
            EXPECT_GT(Dot(AreaVector(ring), n0), 0.0f) << "a piece faces the other way";
            EXPECT_GT(piece->normal[0] * n0[0] + piece->normal[1] * n0[1] +
                          piece->normal[2] * n0[2],
                      0.99f);
            area += Dot(AreaVector(ring), n0);
            if (c.corners > 0) {
                EXPECT_EQ(static_cast<int>(ring.size()), c.corners);
            }
        }
        EXPECT_NEAR(area, area0, 0.01f * area0 + 0.01f);
    }
}

// Outlines with fewer than 3 distinct corners are dropped and uncounted.
TEST_F(SplitTest, TidyDropsDegeneratePolygons) {
    const struct {
        const char* id;
        Ring ring;
    } cases[] = {
        {"sliver with two coincident corners", Flat({{0, 0}, {1, 0}, {0.002f, 0.001f}})},
        {"three points on a line", Flat({{0, 0}, {1, 0}, {2, 0}})},
        {"all corners in one spot", Flat({{1, 1}, {1.001f, 1}, {1, 1.002f}, {1.001f, 1.001f}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object(c.ring);
        _ZIZobject_tidypolys(object);
        EXPECT_EQ(object->polys, nullptr);
        EXPECT_EQ(object->polycount, 0);
    }
}

// The two worked outlines give exactly these pieces (each ring as stored,
// from its first reference), all with 4 vertices and the convex bit.
TEST_F(SplitTest, LAndUGiveTheirPieces) {
    const struct {
        const char* id;
        const Ring& ring;
        const std::vector<Ring>& pieces;
    } cases[] = {{"L", kL, kLPieces}, {"U", kU, kUPieces}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object(c.ring);
        _ZIZpoly_makeconvex(object->polys);
        std::vector<std::string> got, want;
        for (ZIZpoly* piece : List(object->polys)) {
            got.push_back(Str(Points(piece)));
            EXPECT_EQ(piece->vertexcount, 4);
            EXPECT_TRUE(piece->flags & ZIZ_POLY_CONVEX);
        }
        for (const Ring& ring : c.pieces)
            want.push_back(Str(ring));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(object->polycount, static_cast<s32>(c.pieces.size()));
        // The vertices are shared, never copied or moved.
        EXPECT_EQ(CountVertices(object->vertices), static_cast<int>(c.ring.size()));
    }
}

// A convex polygon is not cut.
TEST_F(SplitTest, ConvexPolygonIsLeftAlone) {
    ZIZobject* object = Object(Flat({{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}}));
    ZIZpoly* poly = object->polys;
    const Ring before = Points(poly);
    _ZIZpoly_makeconvex(poly);
    EXPECT_EQ(object->polys, poly);
    EXPECT_EQ(poly->next, nullptr);
    EXPECT_EQ(Str(Points(poly)), Str(before));
}

// The diagonal test on chosen diagonals: from the reflex corner (index a)
// to the corner at index b.
TEST_F(SplitTest, DiagonalTest) {
    const Ring notch = Flat(
        {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 2}, {4, 10}, {3, 10}, {2, 5}, {1, 10}, {0, 10}});
    const struct {
        const char* id;
        const Ring& ring;
        int a, b;
        bool ok, preferred;
    } cases[] = {
        {"L to the far corner: acceptable", kL, 3, 5, true, false},
        {"L to the origin: preferred", kL, 3, 0, true, true},
        {"L to (2,0): acceptable", kL, 3, 1, true, false},
        {"U to the top of the other arm: leaves the outline", kU, 4, 6, false, false},
        {"U to (0,2): leaves the outline", kU, 4, 7, false, false},
        {"U to the origin: acceptable", kU, 4, 0, true, false},
        {"U to (3,0): preferred", kU, 4, 1, true, true},
        {"through a second notch: crosses its edges", notch, 4, 9, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object(c.ring);
        ZIZpoly* poly = object->polys;
        const ZIZlistnode* a = poly->ring;
        for (int i = 0; i < c.a; i++)
            a = a->next;
        const ZIZlistnode* b = poly->ring;
        for (int i = 0; i < c.b; i++)
            b = b->next;
        bool preferred = !c.preferred;
        EXPECT_EQ(_ZIZpoly_diagonal_ok(poly, a, b, &preferred), c.ok);
        if (c.ok) {
            EXPECT_EQ(preferred, c.preferred);
        }
    }
}

TEST_F(SplitTest, DiagonalTestRefusesReferencesOffTheRing) {
    ZIZobject* object = Object(kL);
    ZIZobject* other = Object(kL);
    bool preferred = true;
    EXPECT_FALSE(_ZIZpoly_diagonal_ok(object->polys, object->polys->ring,
                                      other->polys->ring->next->next, &preferred));
    EXPECT_FALSE(preferred);
    EXPECT_FALSE(_ZIZpoly_diagonal_ok(nullptr, nullptr, nullptr, nullptr));
}

// A resolved texture on the polygon whose coordinates follow the corners'
// places: u = x / 4, v = y / 4 + 0.125.
void Texture(ZIZpoly* poly, ZIZbitmap* image) {
    const Ring ring = Points(poly);
    ZIZpolytex* texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    texture->name = static_cast<char*>(_ZIZmem_calloc(1, 1));
    texture->image = image;
    image->refcount++;
    texture->count = static_cast<s16>(ring.size());
    texture->u = static_cast<float*>(_ZIZmem_alloc(ring.size() * sizeof(float)));
    texture->v = static_cast<float*>(_ZIZmem_alloc(ring.size() * sizeof(float)));
    for (size_t i = 0; i < ring.size(); i++) {
        texture->u[i] = ring[i][0] / 4.0f;
        texture->v[i] = ring[i][1] / 4.0f + 0.125f;
    }
    texture->shaded = 1;
    texture->resolved = 1;
    poly->texture = texture;
}

// The polygon's texture is on the image and has one entry per corner, each
// the one its corner's place gives.
void ExpectCornerCoordinates(const ZIZpoly* poly, const ZIZbitmap* image) {
    const Ring ring = Points(poly);
    SCOPED_TRACE(Str(ring));
    ASSERT_NE(poly->texture, nullptr);
    EXPECT_EQ(poly->texture->image, image);
    EXPECT_EQ(poly->texture->shaded, 1);
    EXPECT_EQ(poly->texture->transparent, 0);
    ASSERT_EQ(poly->texture->count, static_cast<s16>(ring.size()));
    for (size_t i = 0; i < ring.size(); i++) {
        EXPECT_NEAR(poly->texture->u[i], ring[i][0] / 4.0f, 1e-5f);
        EXPECT_NEAR(poly->texture->v[i], ring[i][1] / 4.0f + 0.125f, 1e-5f);
    }
}

// Every piece of a textured polygon shows the same image, and each corner
// keeps the coordinates it had before the cut.
TEST_F(SplitTest, TexturedPiecesKeepTheirCornersCoordinates) {
    ZIZobject* object = Object(kU);
    Texture(object->polys, &image_);
    _ZIZpoly_makeconvex(object->polys);
    const std::vector<ZIZpoly*> pieces = List(object->polys);
    ASSERT_EQ(pieces.size(), 3u);
    for (ZIZpoly* piece : pieces)
        ExpectCornerCoordinates(piece, &image_);
    EXPECT_EQ(image_.refcount, 1 + 3) << "the test's own and one per piece";
}

// The fallback's changes to a textured polygon keep its coordinates with
// their corners: the spike's entries go with it, and the crossing point of a
// crossed outline takes the value part way along its edge.
TEST_F(SplitTest, FallbackKeepsTextureCoordinatesWithTheirCorners) {
    const struct {
        const char* id;
        Ring ring;
    } cases[] = {
        {"spike", Flat({{0, 0}, {2, 0}, {2, 2}, {3, 3}, {2.001f, 2.001f}, {0, 2}})},
        {"figure eight", Flat({{0, 0}, {2, 0}, {0, 2}, {2, 2}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZbitmap image = held_image();
        ZIZobject* object = Object(c.ring);
        ZIZpoly* poly = object->polys;
        Texture(poly, &image);
        _ZIZpoly_split_fallback(poly);
        ExpectCornerCoordinates(poly, &image);
        _ZIZobject_free(object);
        objects_.pop_back();
    }
}

// With keep-convex-pieces set the owner's polygon stays whole and the
// pieces appear in the convex-piece record.
TEST_F(SplitTest, KeptPolygonStaysWholeAndPiecesGoToTheRecord) {
    ZIZobject* object = Object(kU);
    object->keepconvex = 1;
    ZIZpoly* poly = object->polys;
    _ZIZpoly_makeconvex(poly);
    EXPECT_EQ(object->polys, poly);
    EXPECT_EQ(poly->next, nullptr);
    EXPECT_EQ(object->polycount, 1);
    EXPECT_EQ(Str(Points(poly)), Str(kU));
    ASSERT_NE(object->convex, nullptr);
    std::vector<std::string> got, want;
    for (ZIZpoly* piece : List(object->convex->polys)) {
        got.push_back(Str(Points(piece)));
        EXPECT_FALSE(piece->flags & ZIZ_POLY_ENGINEMADE);
        EXPECT_EQ(piece->owner, object);
    }
    for (const Ring& ring : kUPieces)
        want.push_back(Str(ring));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

// An outline that runs out to a point and straight back loses the spike and
// is then made convex.
TEST_F(SplitTest, FallbackRemovesASpike) {
    // A square with a spike from (2,2) out to (3,3) and back.
    ZIZobject* object = Object(Flat({{0, 0}, {2, 0}, {2, 2}, {3, 3}, {2.001f, 2.001f}, {0, 2}}));
    ZIZpoly* poly = object->polys;
    _ZIZpoly_split_fallback(poly);
    EXPECT_EQ(Str(Points(poly)), Str(Flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}})));
    EXPECT_EQ(poly->vertexcount, 4);
    EXPECT_TRUE(poly->flags & ZIZ_POLY_CONVEX);
}

// A figure eight is cut at its crossing point into two two-sided polygons
// that share a new vertex there.
TEST_F(SplitTest, FigureEightIsCutAtItsCrossing) {
    const Ring eight = Flat({{0, 0}, {2, 0}, {0, 2}, {2, 2}});
    for (u8 keep : {0, 1}) {
        SCOPED_TRACE(keep ? "pieces kept apart" : "pieces in the object");
        ZIZobject* object = Object(eight);
        object->keepconvex = keep;
        ZIZpoly* poly = object->polys;
        _ZIZpoly_makeconvex(poly);

        // The pieces are in the list being split into, and the new vertex
        // lives with them: the object's own lists are untouched while it
        // keeps its polygons whole.
        ZIZpoly* pieces = keep ? object->convex->polys : object->polys;
        ZIZvertex* made = keep ? object->convex->vertices : object->vertices;
        EXPECT_EQ(CountVertices(object->vertices), keep ? 4 : 5);
        EXPECT_EQ(object->polycount, keep ? 1 : 2);
        if (keep) {
            EXPECT_EQ(Str(Points(poly)), Str(eight));
            EXPECT_EQ(CountVertices(object->convex->vertices), 1);
            EXPECT_EQ(CountVertices(object->convex->refverts), 1);
        }
        const std::vector<ZIZpoly*> list = List(pieces);
        ASSERT_EQ(list.size(), 2u);
        ASSERT_NE(made, nullptr);
        EXPECT_NEAR(made->position[0], 1.0f, 1e-5f);
        EXPECT_NEAR(made->position[1], 1.0f, 1e-5f);
        for (ZIZpoly* piece : list) {
            const Ring ring = Points(piece);
            SCOPED_TRACE(Str(ring));
            EXPECT_EQ(ring.size(), 3u);
            EXPECT_TRUE(piece->flags & ZIZ_POLY_TWOSIDED);
            bool uses_crossing = false;
            for (const ZIZlistnode* node = piece->ring; node != nullptr; node = node->next)
                uses_crossing = uses_crossing || node->data == made;
            EXPECT_TRUE(uses_crossing);
        }
    }
}

// A cut that makes a vertex keeps the object's reference vertices parallel
// to its vertices.
TEST_F(SplitTest, CrossingCutKeepsReferenceVerticesParallel) {
    ZIZobject* object = Object(Flat({{0, 0}, {2, 0}, {0, 2}, {2, 2}}));
    object->refverts = _ZIZvertex_copylist(object->vertices);
    _ZIZpoly_makeconvex(object->polys);
    ASSERT_EQ(CountVertices(object->vertices), 5);
    ASSERT_EQ(CountVertices(object->refverts), 5);
    for (ZIZvertex *v = object->vertices, *r = object->refverts; v != nullptr;
         v = v->next, r = r->next)
        EXPECT_EQ(Str({v->position[0], v->position[1], v->position[2]}),
                  Str({r->position[0], r->position[1], r->position[2]}));
}

// An outline of a thousand corners, whose cuts go as deep as its teeth, is
// cut into convex pieces.
TEST_F(SplitTest, LongCombIsCut) {
    ZIZobject* object = Object(Comb(250));
    _ZIZpoly_makeconvex(object->polys);
    int pieces = 0;
    for (ZIZpoly* piece : List(object->polys)) {
        EXPECT_TRUE(piece->flags & ZIZ_POLY_CONVEX);
        pieces++;
    }
    EXPECT_GE(pieces, 251);
}

// Outlines of many corners: simple ones of every sort (sharp teeth,
// horizontal and collinear runs, random radii, a spiral, on a tilted plane
// and facing down) and a crossed one. Every piece is convex and faces the
// way the outline faced, the pieces cover the outline's area without
// overlapping (their areas add up to it), and every corner of the outline
// is a corner of some piece.
TEST_F(SplitTest, LongOutlinesAreCutIntoConvexPiecesThatTileThem) {
    std::mt19937 rng(5u);
    std::uniform_real_distribution<float> radius(2.0f, 10.0f);
    auto random_star = [&](int corners) {
        std::vector<std::array<float, 2>> xy;
        for (int i = 0; i < corners; i++) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(corners);
            const float r = radius(rng);
            xy.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return Flat(xy);
    };
    // An L whose every side is cut into steps of one: long collinear runs.
    auto fine_l = [](int k) {
        std::vector<std::array<float, 2>> xy;
        const float f = static_cast<float>(k);
        const std::array<float, 2> corner[6] = {{0, 0}, {2 * f, 0}, {2 * f, f},
                                                {f, f}, {f, 2 * f}, {0, 2 * f}};
        for (int c = 0; c < 6; c++) {
            const auto& a = corner[c];
            const auto& b = corner[(c + 1) % 6];
            const int steps = static_cast<int>(std::fabs(b[0] - a[0]) + std::fabs(b[1] - a[1]));
            for (int s = 0; s < steps; s++)
                xy.push_back({a[0] + (b[0] - a[0]) * s / steps, a[1] + (b[1] - a[1]) * s / steps});
        }
        return Flat(xy);
    };
    // A band winding out along a spiral: its inner edge back in reverse.
    auto spiral = [](int turns, int per_turn) {
        std::vector<std::array<float, 2>> outer, inner;
        for (int i = 0; i <= turns * per_turn; i++) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(per_turn);
            const float r = 1.0f + a;
            outer.push_back({(r + 0.5f) * std::cos(a), (r + 0.5f) * std::sin(a)});
            inner.push_back({r * std::cos(a), r * std::sin(a)});
        }
        outer.insert(outer.end(), inner.rbegin(), inner.rend());
        return Flat(outer);
    };
    // A figure eight of many corners: two loops crossing at the origin.
    auto eight = [](int corners) {
        std::vector<std::array<float, 2>> xy;
        for (int i = 0; i < corners; i++) {
            const float t =
                2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(corners);
            xy.push_back({4.0f * std::sin(t), 2.0f * std::sin(t) * std::cos(t)});
        }
        return Flat(xy);
    };
    const TidyCase cases[] = {
        {"comb of 40 teeth", Comb(40), -1, 0},
        {"comb of 40 teeth facing down", Reversed(Comb(40)), -1, 0},
        {"star of 200 points, tilted", Tilted(Star(200, 10.0f, 3.0f)), -1, 0},
        {"random star of 300 corners", random_star(300), -1, 0},
        {"L with collinear runs", fine_l(30), -1, 0},
        {"spiral of three turns", spiral(3, 40), -1, 0},
    };
    for (const TidyCase& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* object = Object(c.ring);
        float n0[3];
        std::memcpy(n0, object->polys->normal, sizeof n0);
        const float area0 = Dot(AreaVector(c.ring), n0);
        ASSERT_GT(area0, 0.0f);
        std::set<const void*> corners;
        for (ZIZlistnode* node = object->polys->ring; node != nullptr; node = node->next)
            corners.insert(node->data);

        _ZIZpoly_makeconvex(object->polys);

        const std::vector<ZIZpoly*> pieces = List(object->polys);
        EXPECT_EQ(object->polycount, static_cast<s32>(pieces.size()));
        EXPECT_LE(pieces.size(), c.ring.size() - 2);
        float area = 0.0f;
        std::set<const void*> used;
        for (ZIZpoly* piece : pieces) {
            const Ring ring = Points(piece);
            SCOPED_TRACE(Str(ring));
            EXPECT_EQ(piece->vertexcount, static_cast<s16>(ring.size()));
            EXPECT_TRUE(piece->flags & ZIZ_POLY_CONVEX);
            EXPECT_GE(MinTurn(ring, n0), -1e-3f) << "a piece is concave";
            const float a = Dot(AreaVector(ring), n0);
            EXPECT_GE(a, 0.0f) << "a piece faces the other way";
            area += a;
            for (ZIZlistnode* node = piece->ring; node != nullptr; node = node->next) {
                EXPECT_TRUE(corners.count(node->data)) << "a corner that the outline lacks";
                used.insert(node->data);
            }
        }
        EXPECT_NEAR(area, area0, 1e-4f * area0);
        EXPECT_EQ(used.size(), corners.size()) << "a corner of the outline is in no piece";
    }

    // The crossed outline is left to the cut and its fallback: every piece
    // comes out convex.
    ZIZobject* object = Object(eight(160));
    _ZIZpoly_makeconvex(object->polys);
    for (ZIZpoly* piece : List(object->polys))
        EXPECT_TRUE(piece->flags & ZIZ_POLY_CONVEX) << Str(Points(piece));
}

} // namespace
