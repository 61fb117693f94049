// Object groups: membership with its two refusals and their warnings, the
// walk over members, removal, deletion of the group, and the rule that no
// group keeps an object that was deleted or freed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/group.h"
#include "core/object.h"
#include "core/poly.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

// Checks group membership from both ends: the walk from the group over its members, and the group
// field in the object. The fixture keeps the groups and objects it hands out and releases them
// after the test, so a test that ends one's life itself has to make it without the fixture.
// Members turns the walk into a vector, which lets a test compare contents and order in one step.
// Refusals are judged by the return value, the printed warning and the unchanged membership
// together.
class GroupTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Groups go first because deleting a group clears the group field of its members, so those
        // objects must still exist at that point.
        for (ZIZgroup* g : groups_)
            ZIZgroup_delete(g);
        for (ZIZobject* o : objects_)
            _ZIZobject_free(o);
        _ZIZpoly_reset();
    }
    ZIZobject* Object() {
        objects_.push_back(_ZIZobject_alloc());
        return objects_.back();
    }
    ZIZgroup* Group() {
        groups_.push_back(ZIZgroup_new());
        return groups_.back();
    }
    static std::vector<ZIZobject*> Members(ZIZgroup* g) {
        std::vector<ZIZobject*> out;
        // The walk ends when getnext returns null, which it does after the last member and also
        // for an object that is not in the group.
        for (ZIZobject* o = ZIZgroup_getfirst(g); o; o = ZIZgroup_getnext(g, o))
            out.push_back(o);
        return out;
    }
    std::vector<ZIZobject*> objects_;
    std::vector<ZIZgroup*> groups_;
};

TEST_F(GroupTest, AddobjectRefusesNullAndSecondMemberships) {
    ZIZgroup* g = Group();
    ZIZgroup* other = Group();
    ZIZobject* a = Object();
    ZIZobject* b = Object();
    ASSERT_EQ(ZIZgroup_addobject(g, a), 1);
    ASSERT_EQ(ZIZgroup_addobject(other, b), 1);

    struct Case {
        const char* id;
        ZIZgroup* group;
        ZIZobject* object;
        const char* warning;
    };
    // Null arguments are refused silently, while the two membership refusals differ in their
    // warning depending on whether the object sits in this group or in another.
    const Case cases[] = {
        {"null group", nullptr, a, ""},
        {"null object", g, nullptr, ""},
        {"already in this group", g, a, "ZIZ Warning: Object is already in this group.\n"},
        {"in another group", g, b, "ZIZ Warning: Object is already in another group.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        EXPECT_EQ(ZIZgroup_addobject(c.group, c.object), 0);
        EXPECT_EQ(report_captured_stdout(), c.warning);
        // A refused call must leave both sides alone: a stays the sole member of g and b of other,
        // in the walks as well as in the objects' own fields.
        EXPECT_EQ(Members(g), std::vector<ZIZobject*>{a});
        EXPECT_EQ(Members(other), std::vector<ZIZobject*>{b});
        EXPECT_EQ(a->group, g);
        EXPECT_EQ(b->group, other);
    }
}

TEST_F(GroupTest, MembersWalkNewestFirst) {
    ZIZgroup* g = Group();
    EXPECT_EQ(ZIZgroup_getfirst(g), nullptr);
    ZIZobject* a = Object();
    ZIZobject* b = Object();
    ZIZobject* c = Object();
    ZIZobject* stranger = Object();
    for (ZIZobject* o : {a, b, c})
        ASSERT_EQ(ZIZgroup_addobject(g, o), 1);
    // Added as a, b, c and walked as c, b, a, so a new member goes to the head.
    EXPECT_EQ(Members(g), (std::vector<ZIZobject*>{c, b, a}));
    EXPECT_EQ(ZIZgroup_getnext(g, a), nullptr) << "the last member";
    EXPECT_EQ(ZIZgroup_getnext(g, stranger), nullptr) << "not a member";
    EXPECT_EQ(ZIZgroup_getnext(g, nullptr), nullptr);
    EXPECT_EQ(ZIZgroup_getfirst(nullptr), nullptr);

    EXPECT_EQ(ZIZgroup_removeobject(g, b), 1);
    EXPECT_EQ(b->group, nullptr);
    // Taking b out of the middle must join c to a; a second removal then returns 0 because b is no
    // longer a member.
    EXPECT_EQ(Members(g), (std::vector<ZIZobject*>{c, a}));
    EXPECT_EQ(ZIZgroup_removeobject(g, b), 0);
    EXPECT_EQ(ZIZgroup_removeobject(nullptr, a), 0);
    EXPECT_EQ(ZIZgroup_removeobject(g, nullptr), 0);
}

TEST_F(GroupTest, DeletedGroupLetsItsObjectsJoinAnother) {
    // Made directly rather than through Group(), since the test deletes it and TearDown would
    // otherwise delete it again.
    ZIZgroup* g = ZIZgroup_new();
    ZIZobject* a = Object();
    ASSERT_EQ(ZIZgroup_addobject(g, a), 1);
    ZIZgroup_delete(g);
    EXPECT_EQ(a->group, nullptr);
    ZIZgroup* h = Group();
    report_capture_stdout();
    EXPECT_EQ(ZIZgroup_addobject(h, a), 1);
    // Silence shows that no stale membership is left to trigger the warning about another group.
    EXPECT_EQ(report_captured_stdout(), "");
    ZIZgroup_delete(nullptr);
}

TEST_F(GroupTest, NoGroupKeepsADeletedOrFreedObject) {
    ZIZgroup* g = Group();
    ZIZobject* deleted = Object();
    // Allocated outside Object() because the test frees it below; TearDown would free a listed
    // object a second time.
    ZIZobject* freed = _ZIZobject_alloc();
    ZIZobject* kept = Object();
    for (ZIZobject* o : {deleted, freed, kept})
        ASSERT_EQ(ZIZgroup_addobject(g, o), 1);

    ZIZobject_delete(deleted);
    // The record can still be read here: ZIZobject_delete takes the object out of its group, and
    // the memory is released in TearDown.
    EXPECT_EQ(deleted->group, nullptr);
    _ZIZobject_free(freed);
    EXPECT_EQ(Members(g), std::vector<ZIZobject*>{kept});
}

TEST_F(GroupTest, DeletingAParentTakesItsDescendantsOutOfTheirGroups) {
    ZIZgroup* g = Group();
    ZIZobject* parent = Object();
    ZIZobject* child = Object();
    ZIZobject* grandchild = Object();
    ZIZobject_attach(parent, child);
    ZIZobject_attach(child, grandchild);
    // The parent joins no group, so deleting it has to reach two levels down to empty this one.
    for (ZIZobject* o : {child, grandchild})
        ASSERT_EQ(ZIZgroup_addobject(g, o), 1);
    ZIZobject_delete(parent);
    EXPECT_EQ(Members(g), std::vector<ZIZobject*>{});
    EXPECT_EQ(child->group, nullptr);
    EXPECT_EQ(grandchild->group, nullptr);
}

TEST_F(GroupTest, LoadAndSaveRefuseMissingArguments) {
    EXPECT_EQ(ZIZgroup_save(nullptr, "x.nff", 2), 0);
    EXPECT_EQ(ZIZgroup_save(Group(), nullptr, 2), 0);
    EXPECT_EQ(ZIZgroup_load(nullptr, 1.0f, 0, 0), nullptr);
}

} // namespace
