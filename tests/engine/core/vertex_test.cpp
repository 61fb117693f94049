// Vertices: normals, deletion, the world-frame getters answered for the
// engine's current object, ring reversal and list copies.
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/vertex.h"
#include "ziz.h"

namespace {

// The tolerance is absolute, so a value such as 1e-30 passes as equal to zero in ExpectVec. Tests
// that need to tell the two apart check a return value instead.
constexpr float kEps = 1e-5f;

// A quarter turn about z by the engine's sign rule: +90 degrees takes the
// x axis onto y.
constexpr float kQuarterZ[4] = {0.0f, 0.0f, -0.7071068f, 0.7071068f};

void ExpectVec(const float* got, float x, float y, float z) {
    EXPECT_NEAR(got[0], x, kEps);
    EXPECT_NEAR(got[1], y, kEps);
    EXPECT_NEAR(got[2], z, kEps);
}

// The current object is state shared by the whole process, so it is reset both before and after
// each test. The fixture keeps two separate lists for cleanup: objects, whose triangle corners are
// not listed anywhere else, and vertices that belong to no object.
class VertexTest : public ::testing::Test {
  protected:
    void SetUp() override { _ZIZpoly_reset(); }
    void TearDown() override {
        for (ZIZobject* object : objects_)
            _ZIZobject_free(object);
        for (ZIZvertex* vertex : loose_)
            ZIZvertex_delete(vertex);
        _ZIZpoly_reset();
    }

    // Making a vertex also clears the current object, so a test that calls this must walk a
    // polygon again before it relies on one being current.
    ZIZvertex* Loose(float x, float y, float z) {
        const float p[3] = {x, y, z};
        ZIZvertex* vertex = ZIZvertex_new(p);
        loose_.push_back(vertex);
        return vertex;
    }

    // An object, outside the scene, with one triangle whose first corner is
    // at p0; the triangle's other corners are arbitrary.
    ZIZobject* ObjectWithTriangle(const float p0[3], ZIZvertex** first) {
        ZIZobject* object = _ZIZobject_alloc();
        objects_.push_back(object);
        const float others[2][3] = {{0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 2.0f}};
        // These corners are not put in loose_. They hang on the object's vertex list, and TearDown
        // would otherwise delete them a second time.
        ZIZvertex* v[3] = {ZIZvertex_new(p0), ZIZvertex_new(others[0]), ZIZvertex_new(others[1])};
        v[0]->next = v[1];
        v[1]->next = v[2];
        object->vertices = v[0];
        ZIZpoly* poly = _ZIZpoly_alloc(object);
        // Nodes are added at the head, so the corners go in from last to first. The ring then
        // reads v[0], v[1], v[2], and index 0 of the polygon is the vertex handed back in first.
        for (int i = 2; i >= 0; i--)
            poly->ring = _ZIZlist_newnode(poly->ring, v[i]);
        poly->vertexcount = 3;
        object->polys = poly;
        object->polycount = 1;
        *first = v[0];
        return object;
    }

    // A test that frees an object itself must take it out of this list first, or TearDown frees it
    // again.
    std::vector<ZIZobject*> objects_;
    std::vector<ZIZvertex*> loose_;
};

TEST_F(VertexTest, NewVertexStartsBare) {
    ZIZvertex* vertex = Loose(1.0f, 2.0f, 3.0f);
    ExpectVec(vertex->position, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(vertex->normal, nullptr);
    EXPECT_EQ(vertex->next, nullptr);
    EXPECT_EQ(vertex->flags, 0);
    // The OR of the three colours is zero only if each one is zero.
    EXPECT_EQ(vertex->red | vertex->green | vertex->blue, 0);
}

TEST_F(VertexTest, SetNormalRefusesOnlyTheExactZeroVector) {
    struct Case {
        const char* id;
        float normal[3];
        bool accepted;
    };
    // The square of 1e-30 underflows to zero in a float, so a test on squared length would refuse
    // the tiny vector; accepting it takes a comparison of the components. Negative zero compares
    // equal to zero and is therefore refused.
    const Case cases[] = {
        {"zero", {0.0f, 0.0f, 0.0f}, false},
        {"not normalised", {0.0f, 0.0f, 2.0f}, true},
        {"tiny but not zero", {0.0f, 1e-30f, 0.0f}, true},
        {"negative zero", {-0.0f, 0.0f, -0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZvertex* vertex = Loose(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(ZIZvertex_setnormal(vertex, c.normal), c.accepted);
        // The nines show that the getter writes zeros when there is no normal, rather than leaving
        // the output untouched.
        float out[3] = {9.0f, 9.0f, 9.0f};
        EXPECT_EQ(ZIZvertex_getnormal(vertex, out), c.accepted);
        if (c.accepted)
            ExpectVec(out, c.normal[0], c.normal[1], c.normal[2]);
        else
            ExpectVec(out, 0.0f, 0.0f, 0.0f);
    }
}

TEST_F(VertexTest, NullVertexGivesNeutralResults) {
    const float n[3] = {0.0f, 1.0f, 0.0f};
    float out[3] = {7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(ZIZvertex_setnormal(nullptr, n));
    EXPECT_FALSE(ZIZvertex_getnormal(nullptr, out));
    ExpectVec(out, 0.0f, 0.0f, 0.0f);
    // The normal getter has just zeroed the output, so it is marked again. Unlike that getter, the
    // position getter leaves the output alone for a null vertex.
    out[0] = 7.0f;
    ZIZvertex_getposition(nullptr, out);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_FALSE(ZIZvertex_delete(nullptr));
    EXPECT_EQ(ZIZvertex_next(nullptr), nullptr);
}

// The getters follow the object whose polygon was walked last, and answer
// stored values again once a new vertex is made.
TEST_F(VertexTest, GettersAnswerInTheCurrentObjectsWorldFrame) {
    struct Case {
        const char* id;
        float position[3];
        float orientation[4];
        float expect_position[3];
        float expect_normal[3];
    };
    // A position is turned and then moved, while a normal is only turned: with the move by (5, 0,
    // 0), the point (1, 0, 0) becomes (6, 0, 0) but the normal stays (1, 0, 0).
    const Case cases[] = {
        {"turned a quarter about z",
         {0, 0, 0},
         {0, 0, -0.7071068f, 0.7071068f},
         {0, 1, 0},
         {0, 1, 0}},
        {"moved by (5, 0, 0)", {5, 0, 0}, {0, 0, 0, 1}, {6, 0, 0}, {1, 0, 0}},
        {"not moved", {0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const float p0[3] = {1.0f, 0.0f, 0.0f};
        ZIZvertex* vertex = nullptr;
        ZIZobject* object = ObjectWithTriangle(p0, &vertex);
        const float normal[3] = {1.0f, 0.0f, 0.0f};
        ASSERT_TRUE(ZIZvertex_setnormal(vertex, normal));
        for (int a = 0; a < 3; a++)
            object->pose.position[a] = c.position[a];
        for (int a = 0; a < 4; a++)
            object->pose.orientation[a] = c.orientation[a];

        // This call is also what makes the object current; without it the getters below would
        // answer the stored values.
        ASSERT_EQ(ZIZpoly_getvertex(object->polys, 0), vertex);
        float out[3];
        ZIZvertex_getposition(vertex, out);
        ExpectVec(out, c.expect_position[0], c.expect_position[1], c.expect_position[2]);
        ASSERT_TRUE(ZIZvertex_getnormal(vertex, out));
        ExpectVec(out, c.expect_normal[0], c.expect_normal[1], c.expect_normal[2]);
        // The stored values never change.
        ExpectVec(vertex->position, 1.0f, 0.0f, 0.0f);
        ExpectVec(vertex->normal, 1.0f, 0.0f, 0.0f);

        (void)Loose(0.0f, 0.0f, 0.0f); // clears the current object
        ZIZvertex_getposition(vertex, out);
        ExpectVec(out, 1.0f, 0.0f, 0.0f);
    }
}

TEST_F(VertexTest, NoNormalStaysNoNormalUnderATurnedCurrentObject) {
    const float p0[3] = {1.0f, 0.0f, 0.0f};
    ZIZvertex* vertex = nullptr;
    ZIZobject* object = ObjectWithTriangle(p0, &vertex);
    for (int a = 0; a < 4; a++)
        object->pose.orientation[a] = kQuarterZ[a];
    ASSERT_NE(ZIZpoly_getvertex(object->polys, 0), nullptr);
    float out[3] = {5.0f, 5.0f, 5.0f};
    EXPECT_FALSE(ZIZvertex_getnormal(vertex, out));
    ExpectVec(out, 0.0f, 0.0f, 0.0f);
}

// Freeing the current object must not leave the getters reading it.
TEST_F(VertexTest, FreeingTheCurrentObjectForgetsIt) {
    const float p0[3] = {1.0f, 0.0f, 0.0f};
    ZIZvertex* vertex = nullptr;
    ZIZobject* object = ObjectWithTriangle(p0, &vertex);
    ASSERT_NE(ZIZpoly_getvertex(object->polys, 0), nullptr);
    ASSERT_EQ(_ZIZpoly_currentobject(), object);

    // Creating the survivor clears the current object, which is why the polygon is walked once
    // more before the object is freed.
    ZIZvertex* survivor = Loose(3.0f, 4.0f, 5.0f);
    ASSERT_NE(ZIZpoly_getvertex(object->polys, 0), nullptr); // current again
    objects_.clear();
    _ZIZobject_free(object);
    EXPECT_EQ(_ZIZpoly_currentobject(), nullptr);
    float out[3];
    // The survivor belongs to no object, so it can still be read here, and with no current object
    // its stored position comes back unchanged.
    ZIZvertex_getposition(survivor, out);
    ExpectVec(out, 3.0f, 4.0f, 5.0f);
}

TEST_F(VertexTest, ForgettingAnotherObjectKeepsTheCurrentOne) {
    const float p0[3] = {1.0f, 0.0f, 0.0f};
    ZIZvertex* vertex = nullptr;
    ZIZobject* object = ObjectWithTriangle(p0, &vertex);
    ZIZobject* other = ObjectWithTriangle(p0, &vertex);
    // Building either object clears the current one, so the walk has to come after both are made.
    ASSERT_NE(ZIZpoly_getvertex(object->polys, 0), nullptr);
    _ZIZpoly_forgetobject(other);
    _ZIZpoly_forgetobject(nullptr);
    EXPECT_EQ(_ZIZpoly_currentobject(), object);
}

TEST_F(VertexTest, ReverseTurnsTheRingAndMovesTheHead) {
    struct Case {
        const char* id;
        int count;
    };
    const Case cases[] = {{"empty", 0}, {"one", 1}, {"two", 2}, {"three", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<ZIZvertex*> v;
        ZIZlistnode* ring = nullptr;
        for (int i = 0; i < c.count; i++)
            v.push_back(Loose(static_cast<float>(i), 0.0f, 0.0f));
        for (int i = c.count - 1; i >= 0; i--)
            ring = _ZIZlist_newnode(ring, v[i]);
        _ZIZvertexref_reverse(&ring);
        // For three vertices the ring must read v[2], v[1], v[0], leaving i at -1. A ring that is
        // too long stops at the assertion before v is indexed below zero, and one that is too
        // short leaves i above -1. An empty ring starts at -1 and skips the loop.
        int i = c.count - 1;
        for (ZIZlistnode* node = ring; node != nullptr; node = node->next, i--) {
            ASSERT_GE(i, 0);
            EXPECT_EQ(node->data, v[i]);
        }
        EXPECT_EQ(i, -1);
        // The vertices are still in loose_ for TearDown to delete, so only the list nodes may go
        // here.
        _ZIZvertexref_freelist(ring);
    }
    _ZIZvertexref_reverse(nullptr);
}

TEST_F(VertexTest, CopyListCopiesPositionsNormalsAndColoursButNoFlags) {
    ZIZvertex* a = Loose(1.0f, 0.0f, 0.0f);
    ZIZvertex* b = Loose(0.0f, 1.0f, 0.0f);
    ZIZvertex* c = Loose(0.0f, 0.0f, 1.0f);
    a->next = b;
    b->next = c;
    const float normal[3] = {0.0f, 0.0f, 2.0f};
    ASSERT_TRUE(ZIZvertex_setnormal(b, normal));
    b->red = 10;
    b->green = 20;
    b->blue = 30;
    b->flags = ZIZ_VTX_COLOUR | ZIZ_VTX_USED | ZIZ_VTX_SMOOTH;
    a->flags = ZIZ_VTX_MARK;

    ZIZvertex* copy = _ZIZvertex_copylist(a);
    const ZIZvertex* sources[3] = {a, b, c};
    ZIZvertex* at = copy;
    for (const ZIZvertex* source : sources) {
        ASSERT_NE(at, nullptr);
        EXPECT_NE(at, source);
        ExpectVec(at->position, source->position[0], source->position[1], source->position[2]);
        EXPECT_EQ(at->flags, 0);
        EXPECT_EQ(at->red, source->red);
        EXPECT_EQ(at->green, source->green);
        EXPECT_EQ(at->blue, source->blue);
        if (source->normal == nullptr) {
            EXPECT_EQ(at->normal, nullptr);
        } else {
            ASSERT_NE(at->normal, nullptr);
            EXPECT_NE(at->normal, source->normal); // its own storage
            ExpectVec(at->normal, 0.0f, 0.0f, 2.0f);
        }
        at = at->next;
    }
    // Reaching null after three steps shows that the copy has no extra vertices.
    EXPECT_EQ(at, nullptr);
    EXPECT_EQ(_ZIZvertex_copylist(nullptr), nullptr);
    while (copy != nullptr) {
        // The link is read before the delete, since the vertex is gone afterwards. The copies are
        // not in loose_, so the test deletes them itself.
        ZIZvertex* next = copy->next;
        ZIZvertex_delete(copy);
        copy = next;
    }
}

} // namespace
