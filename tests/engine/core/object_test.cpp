// Objects in the scene: adding with descendants, removing, deleting with
// descendants (freed at the end of the pass, skipped by every walker
// before), the walkers themselves, the change hook's calls, the task slot,
// the sequence-frame refusal, and the references that must not outlive a
// freed object (the current object, other parents, path nodes and paths).
// Also the viewpoint frame of the motion operations, which needs a
// universe with its viewpoint.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/object.h"
#include "core/objmotion.h"
#include "core/poly.h"
#include "core/universe.h"
#include "cube_fixture.h"
#include "win32/msgbox.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

// How often each object's change hook ran.
std::map<const ZIZobject*, int> g_hooks;
void CountHook(ZIZobject* object) {
    g_hooks[object]++;
}

int g_taskruns = 0;
void CountTask(ZIZobject* object) {
    (void)object;
    g_taskruns++;
}

class ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZuniverse_resetstate();
        w32_msgbox_respond(nullptr, 0);     // a failing display must not wait on a box
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "the object tests need a universe";
        // The renderer tells every object's hook once after a change of the
        // render flags, which it compares with the last pass it drew, maybe
        // of another universe: one empty pass first keeps the hook counts
        // of the tests to what the objects themselves cause.
        ZIZuniverse_go1();
        g_hooks.clear();
        g_taskruns = 0;
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        _ZIZpoly_reset();
        w32_msgbox_stop();
    }
    // A cube with the counting change hook, in no list yet (the universe
    // frees whatever is on its list when it is deleted).
    static ZIZobject* Cube(float x = 0) {
        const float centre[3] = {x, 0, 0};
        ZIZobject* o = cube::Make(1, centre);
        o->changehook = CountHook;
        return o;
    }
    static std::vector<ZIZobject*> Listed() {
        std::vector<ZIZobject*> out;
        for (ZIZobject* o = _ZIZuniverse_get()->objects; o; o = o->next)
            out.push_back(o);
        return out;
    }
    static std::vector<ZIZobject*> InScene() {
        std::vector<ZIZobject*> out;
        for (ZIZobject* o = ZIZuniverse_getobjects(); o; o = ZIZobject_next(o))
            out.push_back(o);
        return out;
    }
    static std::vector<ZIZobject*> Removed() {
        std::vector<ZIZobject*> out;
        for (ZIZobject* o = ZIZuniverse_getremovedobjects(); o; o = ZIZobject_nextremoved(o))
            out.push_back(o);
        return out;
    }
    static int Count(const ZIZlistnode* list, const void* data) {
        int n = 0;
        for (; list; list = list->next)
            n += list->data == data;
        return n;
    }
};

using Objects = std::vector<ZIZobject*>;

TEST_F(ObjectTest, AddBringsInTheObjectAndItsDescendantsOnce) {
    ZIZobject* parent = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject* grandchild = Cube(6);
    ZIZobject_attach(parent, child);
    ZIZobject_attach(child, grandchild);
    _ZIZuniverse_get()->viewunchanged = 1;

    ZIZobject_add(parent);
    EXPECT_EQ(Listed(), (Objects{grandchild, child, parent}))
        << "each put at the front, depth first";
    EXPECT_EQ(InScene(), (Objects{grandchild, child, parent}));
    for (ZIZobject* o : {parent, child, grandchild}) {
        EXPECT_EQ(g_hooks[o], 1);
        EXPECT_EQ(o->flags, 0);
    }
    EXPECT_EQ(_ZIZuniverse_get()->viewunchanged, 0);

    // Already in the scene: nothing, not even the hook; flags are kept.
    parent->flags = ZIZ_OBJ_MOVED;
    ZIZobject_add(parent);
    EXPECT_EQ(g_hooks[parent], 1);
    EXPECT_EQ(parent->flags, ZIZ_OBJ_MOVED);
    EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(ObjectTest, RemovedObjectsStayListedAndComeBackWithAdd) {
    ZIZobject* a = Cube();
    ZIZobject* b = Cube(3);
    ZIZobject* c = Cube(6);
    ZIZobject_attach(b, c);
    for (ZIZobject* o : {a, b})
        ZIZobject_add(o);
    EXPECT_EQ(InScene(), (Objects{c, b, a}));

    ZIZobject_remove(b);
    EXPECT_EQ(Listed(), (Objects{c, b, a}));
    EXPECT_EQ(InScene(), (Objects{a}));
    EXPECT_EQ(Removed(), (Objects{c, b}));
    EXPECT_EQ(ZIZobject_isinuniverse(b), 0);

    // The end of the pass finishes the removal and keeps the objects.
    int hooks = g_hooks[b];
    ZIZuniverse_go1();
    EXPECT_EQ(b->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE);
    EXPECT_EQ(c->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE);
    EXPECT_EQ(g_hooks[b], hooks + 1);
    EXPECT_EQ(Listed(), (Objects{c, b, a}));

    // Moving it out of the scene marks nothing; adding brings both back.
    const float t[3] = {1, 0, 0};
    ZIZobject_translate(b, t, ZIZ_FRAME_WORLD);
    ZIZobject_add(b);
    EXPECT_EQ(InScene(), (Objects{c, b, a}));
    EXPECT_EQ(b->flags, ZIZ_OBJ_MOVED) << "its pose differs from the noted one";
    EXPECT_EQ(c->flags, ZIZ_OBJ_MOVED) << "carried along";
    EXPECT_EQ(g_hooks[b], hooks + 2);
    EXPECT_EQ(ZIZobject_isinuniverse(b), 1);
}

TEST_F(ObjectTest, RemoveAndAddInOnePassLeavesTheObjectInTheScene) {
    ZIZobject* a = Cube();
    ZIZobject_add(a);
    ZIZobject_remove(a);
    ZIZobject_add(a);
    int hooks = g_hooks[a];
    ZIZuniverse_go1();
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(g_hooks[a], hooks) << "no removal to finish";
    EXPECT_EQ(InScene(), (Objects{a}));
}

TEST_F(ObjectTest, DeleteTakesDescendantsAndFreesThemAtTheEndOfThePass) {
    ZIZobject* parent = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject* grandchild = Cube(6);
    ZIZobject* other = Cube(9);
    ZIZobject* removed = Cube(12);
    ZIZobject_attach(parent, child);
    ZIZobject_attach(child, grandchild);
    for (ZIZobject* o : {other, removed, parent})
        ZIZobject_add(o);
    ZIZobject_remove(removed);

    ZIZobject_delete(parent);
    for (ZIZobject* o : {parent, child, grandchild}) {
        EXPECT_EQ(o->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED);
        EXPECT_EQ(o->parents, nullptr);
        EXPECT_EQ(o->children, nullptr);
    }
    // Still listed, but no walker returns them.
    EXPECT_EQ(Listed().size(), 5u);
    EXPECT_EQ(InScene(), (Objects{other}));
    EXPECT_EQ(Removed(), (Objects{removed}));
    EXPECT_EQ(ZIZobject_next(parent), nullptr);
    EXPECT_EQ(ZIZobject_nextremoved(parent), nullptr);
    EXPECT_EQ(ZIZobject_nextfrom(parent), nullptr);
    EXPECT_EQ(ZIZuniverse_numpolys(), 6);

    ZIZuniverse_go1();
    EXPECT_EQ(Listed(), (Objects{removed, other}));
    // Each deleted object heard of its removal and of its freeing.
    for (ZIZobject* o : {parent, child, grandchild})
        EXPECT_EQ(g_hooks[o], 1 + 2);
}

// The end of the pass frees what the universe lists: a deleted object that
// was never added (and its descendants never added) joins the list, so it
// is freed like any other instead of never.
TEST_F(ObjectTest, DeletingAnObjectNeverAddedFreesItAtTheEndOfThePass) {
    ZIZobject* parent = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject* listed = Cube(6);
    ZIZobject_attach(parent, child);
    ZIZobject_attach(parent, listed);
    ZIZobject_add(listed);
    ASSERT_EQ(Listed(), (Objects{listed}));

    ZIZobject_delete(parent);
    Objects now = Listed();
    std::sort(now.begin(), now.end());
    Objects all = {parent, child, listed};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(now, all);
    for (ZIZobject* o : {parent, child, listed})
        EXPECT_EQ(o->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED);
    g_hooks.clear();
    ZIZuniverse_go1();
    EXPECT_TRUE(Listed().empty());
    for (ZIZobject* o : {parent, child})
        EXPECT_GE(g_hooks[o], 1) << "heard of its freeing";
}

TEST_F(ObjectTest, DeletingAChildLeavesItsParent) {
    ZIZobject* parent = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject_attach(parent, child);
    ZIZobject_add(parent);
    ZIZobject_delete(child);
    EXPECT_EQ(parent->children, nullptr);
    EXPECT_EQ(parent->flags & ZIZ_OBJ_DELETED, 0);
    ZIZuniverse_go1();
    EXPECT_EQ(Listed(), (Objects{parent}));
    const float t[3] = {1, 0, 0};
    ZIZobject_translate(parent, t, ZIZ_FRAME_WORLD); // must not reach the freed child
    EXPECT_EQ(parent->pose.position[0], 1.0f);
}

// A child reached through one parent is detached from all of them: no
// parent that stays may keep a freed object on its children list.
TEST_F(ObjectTest, ChildWithSeveralParentsIsLeftOnNoParentsList) {
    struct Case {
        const char* id;
        bool delete_other_parent; // else the child itself is deleted
    };
    for (const Case& c : {Case{"a parent is deleted", true}, Case{"the child is deleted", false}}) {
        SCOPED_TRACE(c.id);
        ZIZobject* first = Cube();
        ZIZobject* second = Cube(3);
        ZIZobject* child = Cube(6);
        ZIZobject_attach(first, child);
        ZIZobject_attach(second, child);
        ZIZobject_attach(second, child); // twice through the same parent
        for (ZIZobject* o : {first, second})
            ZIZobject_add(o);

        ZIZobject_delete(c.delete_other_parent ? first : child);
        EXPECT_EQ(Count(second->children, child), 0);
        EXPECT_EQ(Count(first->children, child), 0);
        EXPECT_EQ(child->flags & ZIZ_OBJ_DELETED, ZIZ_OBJ_DELETED);
        ZIZuniverse_go1();
        EXPECT_EQ(Listed(), c.delete_other_parent ? Objects{second} : (Objects{second, first}));
        // Moving and re-adding the surviving parent walk its children list,
        // which must hold nothing freed.
        const float t[3] = {0, 1, 0};
        ZIZobject_translate(second, t, ZIZ_FRAME_WORLD);
        ZIZobject_remove(second);
        ZIZobject_add(second);
        EXPECT_EQ(second->children, nullptr);
        EXPECT_EQ(InScene().front(), second);
        ZIZuniverse_clear();
        EXPECT_TRUE(Listed().empty());
    }
}

TEST_F(ObjectTest, FreeingForgetsTheCurrentObject) {
    ZIZobject* o = Cube();
    ZIZobject_add(o);
    ZIZvertex* corner = ZIZpoly_getvertex(ZIZobject_getpolys(o), 0);
    ASSERT_EQ(_ZIZpoly_currentobject(), o);
    ZIZobject_delete(o);
    EXPECT_EQ(_ZIZpoly_currentobject(), o) << "still allocated until the end of the pass";
    ZIZuniverse_go1();
    EXPECT_EQ(_ZIZpoly_currentobject(), nullptr);

    // A vertex query afterwards answers in the stored frame.
    const float at[3] = {1, 2, 3};
    ZIZvertex* loose = ZIZvertex_new(at);
    _ZIZpoly_setcurrentobject(nullptr);
    float got[3];
    ZIZvertex_getposition(loose, got);
    EXPECT_EQ(got[2], 3.0f);
    ZIZvertex_delete(loose);
    (void)corner;
}

TEST_F(ObjectTest, FreeingTheObjectBeingBuiltEndsTheBuild) {
    ZIZobject* building = ZIZobject_begin();
    ASSERT_NE(building, nullptr);
    _ZIZobject_free(building);
    report_capture_stdout();
    ZIZobject* next = ZIZobject_begin();
    EXPECT_EQ(report_captured_stdout(), "") << "no build is left open";
    ASSERT_NE(next, nullptr);
    _ZIZobject_free(next);
}

TEST_F(ObjectTest, FreeingClearsPathNodeMarkersAndPathTargets) {
    ZIZobject* marker = Cube();
    ZIZobject* target = Cube(3);
    ZIZobject_add(marker);
    ZIZobject_add(target);
    ZIZpathnode node;
    std::memset(&node, 0, sizeof node);
    node.marker = marker;
    marker->pathnode = &node;
    ZIZpath driving, other;
    std::memset(&driving, 0, sizeof driving);
    std::memset(&other, 0, sizeof other);
    driving.target = target;
    other.target = marker;
    driving.next = &other;
    _ZIZuniverse_get()->paths = &driving;

    // A marker follows its object's moves.
    const float t[3] = {0, 0, 2};
    ZIZobject_translate(marker, t, ZIZ_FRAME_WORLD);
    EXPECT_EQ(node.position[2], 2.0f);
    EXPECT_EQ(node.orientation[3], 1.0f);

    ZIZobject_delete(marker);
    ZIZobject_delete(target);
    ZIZuniverse_go1();
    EXPECT_EQ(node.marker, nullptr);
    EXPECT_EQ(driving.target, nullptr);
    EXPECT_EQ(other.target, nullptr);
    _ZIZuniverse_get()->paths = nullptr;
}

TEST_F(ObjectTest, SequenceFrameOnlyLeavesItsGroupWhenDeleted) {
    ZIZobject* frame = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject_attach(frame, child);
    ZIZobject_add(frame);
    ZIZgroup* group = ZIZgroup_new();
    ASSERT_EQ(ZIZgroup_addobject(group, frame), 1);
    ZIZsequence sequence;
    std::memset(&sequence, 0, sizeof sequence);
    frame->sequence = &sequence;

    ZIZobject_delete(frame);
    EXPECT_EQ(frame->group, nullptr);
    EXPECT_EQ(ZIZgroup_getfirst(group), nullptr);
    EXPECT_EQ(frame->flags, 0);
    EXPECT_EQ(Count(frame->children, child), 1);
    ZIZuniverse_go1();
    EXPECT_EQ(InScene(), (Objects{child, frame}));
    frame->sequence = nullptr;
    ZIZgroup_delete(group);
}

TEST_F(ObjectTest, WalkersSkipByFlags) {
    struct Entry {
        u8 flags;
        bool in_scene;
        bool removed;
    };
    const Entry entries[] = {
        {0, true, false},
        {ZIZ_OBJ_MOVED, true, false},
        {ZIZ_OBJ_REMOVED, false, true},
        {ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE, false, true},
        {ZIZ_OBJ_REMOVEDONE, false, false},
        {ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED, false, false},
    };
    Objects scene, removed;
    ZIZobject* head = Cube();
    ZIZobject_add(head);
    std::vector<ZIZobject*> made;
    for (size_t k = 0; k < std::size(entries); k++) {
        ZIZobject* o = Cube();
        ZIZobject_add(o);
        made.push_back(o);
    }
    // The list runs newest first: walk the entries in reverse.
    for (size_t i = made.size(); i-- > 0;) {
        made[i]->flags = entries[i].flags;
        if (entries[i].in_scene) scene.push_back(made[i]);
        if (entries[i].removed) removed.push_back(made[i]);
    }
    scene.push_back(head);
    EXPECT_EQ(InScene(), scene);
    EXPECT_EQ(Removed(), removed);

    // What follows made[i] on the list: made[i-1] .. made[0], then head.
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(i);
        ZIZobject* next_in_scene = head;
        ZIZobject* next_removed = nullptr;
        for (size_t j = i; j-- > 0;) {
            if (entries[j].in_scene && next_in_scene == head) next_in_scene = made[j];
            if (entries[j].removed && !next_removed) next_removed = made[j];
        }
        bool out =
            (entries[i].flags & (ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED)) != 0;
        bool deleted = (entries[i].flags & ZIZ_OBJ_DELETED) != 0;
        EXPECT_EQ(ZIZobject_next(made[i]), deleted ? nullptr : next_in_scene);
        EXPECT_EQ(ZIZobject_nextfrom(made[i]), out ? nullptr : next_in_scene);
        EXPECT_EQ(ZIZobject_nextremoved(made[i]), deleted ? nullptr : next_removed);
    }
    EXPECT_EQ(ZIZobject_next(nullptr), nullptr);
    for (ZIZobject* o : made)
        o->flags = 0;
}

TEST_F(ObjectTest, TasksRunForObjectsInTheScene) {
    ZIZobject* a = Cube();
    ZIZobject_add(a);
    ZIZobject_settask(a, nullptr);
    EXPECT_EQ(ZIZobject_gettask(a), nullptr);
    ZIZobject_settask(a, CountTask);
    EXPECT_EQ(ZIZobject_gettask(a), &CountTask);
    ZIZuniverse_go1();
    EXPECT_EQ(g_taskruns, 1);
    ZIZobject_remove(a);
    ZIZobject_runtask(a);
    ZIZuniverse_go1();
    EXPECT_EQ(g_taskruns, 1);
    ZIZobject_add(a);
    ZIZobject_removetask(a);
    ZIZuniverse_go1();
    EXPECT_EQ(g_taskruns, 1);
}

TEST_F(ObjectTest, DeletedObjectLosingItsLastSensorIsStillFreed) {
    ZIZobject* a = Cube();
    ZIZobject_add(a);
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    ZIZobject_addsensor(a, &sensor, 1);
    ZIZobject_delete(a);
    ZIZobject_removesensor(a, &sensor);
    EXPECT_EQ(a->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED);
    ZIZuniverse_go1();
    EXPECT_TRUE(Listed().empty());
}

TEST_F(ObjectTest, MovedObjectsClearTheViewFlagAtTheEndOfThePass) {
    ZIZobject* a = Cube();
    ZIZobject_add(a);
    ZIZuniverse_go1();
    EXPECT_EQ(a->movedlast, 0);
    const float t[3] = {1, 0, 0};
    ZIZobject_translate(a, t, ZIZ_FRAME_WORLD);
    EXPECT_EQ(a->flags, 0);
    ZIZuniverse_go1();
    EXPECT_EQ(a->movedlast, ZIZ_OBJ_MOVED);
    EXPECT_EQ(a->flags, 0);
    ZIZuniverse_go1();
    EXPECT_EQ(a->movedlast, 0);
}

// The viewpoint's axes of frame 2.
TEST_F(ObjectTest, ViewFrameMovesAlongTheCurrentViewpointsAxes) {
    ZIZviewpoint* view = ZIZuniverse_getviewpoint();
    ASSERT_NE(view, nullptr);
    // The viewpoint turned +90 degrees about world y: its z axis is world +x.
    const float s = std::sqrt(0.5f);
    const float turned[4] = {0, -s, 0, s};
    ZIZviewpoint_setorientation(view, turned);

    ZIZobject* a = Cube();
    const float forward[3] = {0, 0, 1};
    ZIZobject_translate(a, forward, ZIZ_FRAME_VIEW);
    EXPECT_NEAR(a->pose.position[0], 1, 1e-6);
    EXPECT_NEAR(a->pose.position[2], 0, 1e-6);

    // A turn about the viewpoint's z axis is a turn about world x.
    ZIZobject_rotate(a, 2, 3.14159265f / 2, ZIZ_FRAME_VIEW);
    float y[3];
    ZIZobject_getaxis(a, 1, y);
    EXPECT_NEAR(y[0], 0, 1e-6);
    EXPECT_NEAR(y[1], 0, 1e-6);
    EXPECT_NEAR(y[2], 1, 1e-6) << "own y turned onto +z";

    // The vertices as the application reads them: moved one along world x,
    // then turned +90 degrees about world x through the moved pivot, so a
    // stored corner (x, y, z) stands at (x + 1, -z, y).
    const float origin[3] = {0, 0, 0};
    std::vector<std::array<float, 3>> world = cube::WorldCorners(a);
    ASSERT_EQ(world.size(), 8u);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE("corner " + std::to_string(i));
        std::array<float, 3> c = cube::Corner(i, 1, origin);
        EXPECT_NEAR(world[i][0], c[0] + 1, 1e-5);
        EXPECT_NEAR(world[i][1], -c[2], 1e-5);
        EXPECT_NEAR(world[i][2], c[1], 1e-5);
    }
    _ZIZobject_free(a);
}

// Between the delete and the end of the pass a deleted object is still on
// the universe's list: the motion and task stages must pass it by, also
// when an earlier task of the same stage deleted it.
ZIZobject* g_victim = nullptr;
void DeleteVictimTask(ZIZobject* object) {
    (void)object;
    g_taskruns++;
    ZIZobject_delete(g_victim);
}

TEST_F(ObjectTest, DeletedObjectsGetNoMotionOrTaskBeforeTheyAreFreed) {
    ZIZobject* parent = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject_attach(parent, child);
    ZIZobject_add(parent);
    ZIZobject_settask(child, CountTask);
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    sensor.translation[0] = 5;
    sensor.rotation[3] = 1;
    sensor.lastorientation[3] = 1;
    ZIZobject_addsensor(child, &sensor, ZIZ_FRAME_WORLD);

    ZIZobject_delete(parent);
    ASSERT_EQ(Listed().size(), 2u);
    _ZIZobject_motionstage();
    _ZIZobject_taskstage();
    EXPECT_EQ(child->pose.position[0], 3.0f) << "no sensor motion";
    EXPECT_EQ(g_taskruns, 0) << "no task";
    ZIZuniverse_go1();
    EXPECT_EQ(g_taskruns, 0);
    EXPECT_TRUE(Listed().empty()) << "both freed at the end of the pass";

    // The first task of the stage deletes an object later on the list
    // (the list runs newest first).
    ZIZobject* victim = Cube();
    ZIZobject* killer = Cube(3);
    ZIZobject_add(victim);
    ZIZobject_add(killer);
    g_victim = victim;
    ZIZobject_settask(killer, DeleteVictimTask);
    ZIZobject_settask(victim, CountTask);
    ZIZuniverse_go1();
    EXPECT_EQ(g_taskruns, 1) << "only the killer's task ran";
    EXPECT_EQ(Listed(), (Objects{killer}));
    g_victim = nullptr;
}

// Freeing a parent at once (the universe's clear, an aborted build) must
// leave its children with no node naming it.
TEST_F(ObjectTest, FreeingAParentAtOnceLeavesNoLinkToIt) {
    ZIZobject* parent = Cube();
    ZIZobject* child = Cube(3);
    ZIZobject* grandchild = Cube(6);
    ZIZobject_attach(parent, child);
    ZIZobject_attach(child, grandchild);
    ZIZobject_add(parent);
    _ZIZobject_free(parent);
    EXPECT_EQ(child->parents, nullptr);
    EXPECT_EQ(Count(child->children, grandchild), 1) << "links below are kept";
    EXPECT_EQ(Listed(), (Objects{grandchild, child}));
    // Deleting the child now detaches it from its parents: none may be
    // the freed one.
    ZIZobject_delete(child);
    ZIZuniverse_go1();
    EXPECT_TRUE(Listed().empty());
}

// An object's portals go with it: none may be left on the universe's list
// naming a polygon that was freed with the object.
TEST_F(ObjectTest, FreeingAnObjectDeletesItsPortals) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    ZIZobject* doors = Cube();
    ZIZobject* other = Cube(3);
    ZIZobject_add(doors);
    ZIZobject_add(other);
    auto portal_on = [&](ZIZpoly* poly) {
        ZIZportal* portal = static_cast<ZIZportal*>(_ZIZmem_calloc(1, sizeof(ZIZportal)));
        portal->polygon = poly;
        portal->name = ZIZstring_dup("next.wld");
        portal->active = 1;
        portal->next = universe->portals;
        universe->portals = portal;
        poly->owner->portals = _ZIZlist_newnode(poly->owner->portals, portal);
        return portal;
    };
    portal_on(doors->polys);
    portal_on(doors->polys->next);
    ZIZportal* kept = portal_on(other->polys);

    ZIZobject_delete(doors);
    ZIZuniverse_go1();
    EXPECT_EQ(universe->portals, kept);
    EXPECT_EQ(kept->next, nullptr);
    for (ZIZportal* p = universe->portals; p; p = p->next)
        EXPECT_EQ(p->polygon->owner, other);
}

} // namespace

// The universe's list and each object's answer to "am I listed?" agree
// through every change of the list: adding (with a child), copying, linking
// twice, unlinking, removing, deleting objects added or never added (freed
// at the end of the pass), clearing the scene and resetting the universe.
TEST_F(ObjectTest, ListedAgreesWithTheListThroughEveryChange) {
    std::vector<ZIZobject*> alive;
    auto agree = [&](const char* step) {
        const std::vector<ZIZobject*> listed = Listed();
        for (ZIZobject* o : listed)
            EXPECT_EQ(_ZIZobject_islisted(o), 1) << step;
        for (ZIZobject* o : alive) {
            const long times = std::count(listed.begin(), listed.end(), o);
            EXPECT_LE(times, 1) << step;
            EXPECT_EQ(_ZIZobject_islisted(o), times == 1 ? 1 : 0) << step;
        }
    };
    auto forget = [&](ZIZobject* o) { alive.erase(std::remove(alive.begin(), alive.end(), o), alive.end()); };
    ZIZobject* a = Cube(0);
    ZIZobject* child = Cube(1);
    ZIZobject* b = Cube(2);
    ZIZobject* c = Cube(3);
    ZIZobject_attach(a, child);
    alive = {a, child, b, c};
    agree("made");
    ZIZobject_add(a);
    agree("added with its child");
    ZIZobject* copy = ZIZobject_copy(a);
    ASSERT_NE(copy, nullptr);
    alive.push_back(copy);
    agree("copied");
    _ZIZobject_unlink(b);
    agree("never listed, unlinked");
    _ZIZobject_link(b);
    _ZIZobject_link(b);
    agree("linked twice");
    _ZIZobject_unlink(b);
    agree("unlinked");
    ZIZobject_add(b);
    ZIZobject_remove(a);
    ZIZuniverse_go1();
    agree("removed at the end of the pass");
    ZIZobject_add(a);
    agree("back in");
    ZIZobject_delete(c);
    agree("never added, deleted");
    ZIZobject_delete(a);
    agree("deleted with its child");
    ZIZuniverse_go1();
    forget(a);
    forget(child);
    forget(c);
    agree("freed at the end of the pass");
    _ZIZobject_unlink(copy);
    ZIZobject_add(copy);
    agree("unlinked and added again");
    ZIZuniverse_clear();
    alive.clear();
    agree("cleared");
    ZIZobject* d = Cube(4);
    alive = {d};
    agree("made after the clear");
    ZIZobject_add(d);
    agree("added after the clear");
    ZIZuniverse_reset();
    alive.clear();
    agree("reset");
    ZIZobject* e = Cube(5);
    alive = {e};
    ZIZobject_add(e);
    agree("added after the reset");
}
