// The merge of loaded objects into the first of a list: lists moved in
// front of the first object's, objects without polygons dropped, owners and
// count put right, the box refitted (in principal axes when asked), and the
// list left with its first node only.
#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/lists.h"
#include "core/merge.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/vertex.h"
#include "cube_fixture.h"
#include "ziz.h"

namespace {

int Count(const ZIZvertex* v) {
    int n = 0;
    for (; v != nullptr; v = v->next)
        n++;
    return n;
}

class MergeTest : public ::testing::Test {
  protected:
    void TearDown() override {
        _ZIZlist_free(list_);
        if (first_ != nullptr) _ZIZobject_free(first_);
        _ZIZpoly_reset();
    }

    // A list of the objects in the given order; the first is freed by the
    // fixture, the others belong to the merge.
    void MakeList(const std::vector<ZIZobject*>& objects) {
        for (int i = static_cast<int>(objects.size()) - 1; i >= 0; i--)
            list_ = _ZIZlist_newnode(list_, objects[i]);
        first_ = objects[0];
    }

    static ZIZobject* Cube(float x, bool refverts = true) {
        const float centre[3] = {x, 0, 0};
        ZIZobject* object = cube::Make(1.0f, centre);
        if (refverts) object->refverts = _ZIZvertex_copylist(object->vertices);
        return object;
    }

    ZIZlistnode* list_ = nullptr;
    ZIZobject* first_ = nullptr;
};

TEST_F(MergeTest, LaterObjectsJoinTheFirst) {
    ZIZobject* a = Cube(0);
    ZIZobject* b = Cube(4);
    ZIZobject* c = Cube(-3);
    ZIZportal doors[2] = {};
    b->portals = _ZIZlist_newnode(nullptr, &doors[0]);
    a->portals = _ZIZlist_newnode(nullptr, &doors[1]);
    ZIZvertex* bfirst = b->vertices;
    ZIZpoly* bpoly = b->polys;
    MakeList({a, b, c});

    EXPECT_EQ(_ZIZobject_mergelist(list_, 0), 1);

    EXPECT_EQ(list_->data, a);
    EXPECT_EQ(list_->next, nullptr);
    EXPECT_EQ(Count(a->vertices), 24);
    EXPECT_EQ(Count(a->refverts), 24);
    EXPECT_EQ(a->polycount, 18);
    int polys = 0;
    for (ZIZpoly* poly = a->polys; poly != nullptr; poly = poly->next, polys++)
        EXPECT_EQ(poly->owner, a);
    EXPECT_EQ(polys, 18);
    // c was absorbed last, so its elements lead, then b's, then a's own.
    EXPECT_FLOAT_EQ(a->vertices->position[0], -4.0f);
    int place = 0;
    for (ZIZvertex* v = a->vertices; v != bfirst; v = v->next)
        place++;
    EXPECT_EQ(place, 8);
    bool found = false;
    for (ZIZpoly* poly = a->polys; poly != nullptr; poly = poly->next)
        found = found || poly == bpoly;
    EXPECT_TRUE(found);
    int portals = 0;
    for (ZIZlistnode* node = a->portals; node != nullptr; node = node->next)
        portals++;
    EXPECT_EQ(portals, 2);
    EXPECT_EQ(a->portals->data, &doors[0]);
    // The box spans all three cubes.
    EXPECT_NEAR(a->pose.position[0], 0.5f, 1e-5f);
    EXPECT_NEAR(a->halfextents[0], 4.5f, 1e-5f);
    EXPECT_NEAR(a->halfextents[1], 1.0f, 1e-5f);
    EXPECT_NEAR(a->corners[0][0], -4.0f, 1e-5f);
    EXPECT_NEAR(a->corners[4][0], 5.0f, 1e-5f);
    _ZIZlist_free(a->portals);
    a->portals = nullptr;
}

// An object without polygons disappears without giving anything.
TEST_F(MergeTest, ObjectWithoutPolygonsIsDropped) {
    ZIZobject* a = Cube(0);
    ZIZobject* empty = _ZIZobject_alloc();
    const float far[3] = {100, 100, 100};
    empty->vertices = ZIZvertex_new(far);
    MakeList({a, empty});
    EXPECT_EQ(_ZIZobject_mergelist(list_, 0), 1);
    EXPECT_EQ(list_->next, nullptr);
    EXPECT_EQ(Count(a->vertices), 8);
    EXPECT_EQ(a->polycount, 6);
    EXPECT_NEAR(a->halfextents[0], 1.0f, 1e-5f);
}

// A single object is only refitted: its position goes to its box's centre.
TEST_F(MergeTest, SingleObjectIsRefitted) {
    ZIZobject* a = Cube(2);
    a->pose.position[0] = 0.0f;
    a->polycount = 99;
    MakeList({a});
    EXPECT_EQ(_ZIZobject_mergelist(list_, 0), 1);
    EXPECT_FLOAT_EQ(a->pose.position[0], 2.0f);
    EXPECT_FLOAT_EQ(a->pivot[0], 2.0f);
    EXPECT_EQ(a->polycount, 6);
}

// With principal axes asked for, the merged box is fitted along the merged
// vertices' longest extent.
TEST_F(MergeTest, PrincipalAxesOfTheMergedObject) {
    ZIZobject* a = Cube(0);
    ZIZobject* b = Cube(0);
    // Lift b straight above a: the pair is long along y.
    for (ZIZvertex* v = b->vertices; v != nullptr; v = v->next)
        v->position[1] += 4.0f;
    MakeList({a, b});
    EXPECT_EQ(_ZIZobject_mergelist(list_, 1), 1);
    const float x[3] = {1, 0, 0};
    float axis[3];
    ZIZquat_rotatevector(x, a->pose.orientation, axis);
    EXPECT_NEAR(std::fabs(axis[1]), 1.0f, 1e-4f);
    EXPECT_NEAR(a->halfextents[0], 3.0f, 1e-4f);
    EXPECT_NEAR(a->pose.position[1], 2.0f, 1e-4f);
}

TEST_F(MergeTest, NullListIsRefused) {
    EXPECT_EQ(_ZIZobject_mergelist(nullptr, 0), 0);
    ZIZlistnode empty = {nullptr, nullptr};
    EXPECT_EQ(_ZIZobject_mergelist(&empty, 0), 0);
}

} // namespace
