// Axis entities: showing and hiding axes on the selected Objects, moving and
// turning an axis to move an Object's pivot and turn its local axes while
// its geometry stays, the axis's name, scaling, and the deletions.
#include "apptest.h"

#include "model/axis.h"
#include "model/object.h"

#include <array>
#include <cmath>

namespace {

// The tolerance is an absolute 1e-3 for each component. The name and the index go into the message
// because one call checks three numbers.
void expect_near3(const float a[3], const float b[3], const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-3f) << what << " [" << i << "]";
}

/* Every vertex of a node in world co-ordinates. */
std::vector<std::array<float, 3>> world_vertices(ZIZobject* node) {
    // The points come out in the order of the node's own vertex list, so two snapshots of one node
    // can be compared index by index.
    std::vector<std::array<float, 3>> out;
    for (ZIZvertex* v = ZIZobject_getvertices(node); v != nullptr; v = ZIZvertex_next(v)) {
        std::array<float, 3> p{};
        ZIZobject_getvertexposition(node, v, p.data());
        out.push_back(p);
    }
    return out;
}

void expect_same_vertices(const std::vector<std::array<float, 3>>& a,
                          const std::vector<std::array<float, 3>>& b) {
    // A fatal check here returns from this helper and not from the calling test. It has to come
    // before the loop, which indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) expect_near3(a[i].data(), b[i].data(), "vertex");
}

class Axes : public UniverseTest {
  protected:
    void SetUp() override {
        UniverseTest::SetUp();
        make(KIND_ENVIRONMENT, "environment");
        app_set_verbose(0);
        // The program's icon rows; the axis gizmo is a copy of row 6.
        const char* files[ICON_COUNT] = {"",         "light.nff", "p_light.nff",  "light.nff",
                                         "pathicon.nff", "nodeicon.nff", "axis.nff", "polycg.nff",
                                         "view.nff", "plane.nff", "sphtool1.nff", "halfcyl.nff"};
        for (int i = 0; i < ICON_COUNT; ++i) icon_table_set(i, files[i], i == 0 ? 0 : 1, 1.0f);
        {
            // The capture lives in its own block so that standard output is given back before the
            // check below.
            StdoutCapture quiet;
            icons_load(true);
        }
        // Every test in this fixture needs the gizmo. A fatal failure in SetUp makes the test
        // framework skip the test body, so no test goes on to use a missing axis.
        ASSERT_NE(icon_object(ICON_AXIS), nullptr) << "the axis icon is loaded";
    }
    void TearDown() override {
        // Two of the tests switch picking many on. It is put back here so that a later test starts
        // with single picking, which some of them rely on.
        workspace_set_pick_many(0);
        UniverseTest::TearDown();
    }
    /* A 2 x 4 x 6 block Object centred on at. */
    entity_rec* block(const char* name, float x = 0) {
        ZIZobject* node = ZIZobject_newblock(2, 4, 6, 0, 0);
        const float at[3] = {x, 0, 0};
        ZIZobject_setposition(node, at);
        object_entity* o = object_new(node, "", name, nullptr, 0, 0, 0);
        // The caller gets the general record inside the object entity, or null when object_new
        // gives none.
        return o != nullptr ? &o->head : nullptr;
    }
    /* One Object with its axis shown, the Object selected. */
    entity_rec* block_with_axis(const char* name) {
        entity_rec* e = block(name);
        // axes_show works on the selection, so the Object must be selected first. Afterwards the
        // new axis is reached through the Object's owner field.
        selection_add(e);
        axes_show();
        return e;
    }
};

TEST_F(Axes, PivotPlusOnTwoObjectsShowsOneAxisEachAndAgainAddsNone) {
    workspace_set_pick_many(1);
    entity_rec* a = block("crate", 0);
    entity_rec* b = block("barrel", 20);
    // A quaternion in x, y, z, w order holds the half angle, so 0.25 here is a turn of 0.5 radians
    // about y. With one Object turned and one not, the orientation check below covers more than
    // the identity.
    const float q[4] = {0, std::sin(0.25f), 0, std::cos(0.25f)};
    ZIZobject_setorientation(b->node, q);
    selection_add(a);
    selection_add(b);
    axes_show();
    EXPECT_EQ(count_of(KIND_AXIS), 2);
    axes_show();
    EXPECT_EQ(count_of(KIND_AXIS), 2) << "again adds none";

    for (entity_rec* o : {a, b}) {
        SCOPED_TRACE(o->name);
        entity_rec* axis = entity_find_by_name((std::string("axis_") + o->name).c_str(), KIND_AXIS);
        ASSERT_NE(axis, nullptr);
        // The link runs both ways: the axis is owned by its Object, and the Object's owner field
        // points back at the axis while it is shown.
        EXPECT_EQ(axis->owner, o);
        EXPECT_EQ(o->owner, axis);
        EXPECT_EQ(axis->modified, 0);
        ASSERT_NE(axis->node, nullptr);
        EXPECT_TRUE(ZIZobject_isinuniverse(axis->node));
        // At the pivot, turned like the Object, and carried by it.
        float pivot[3], at[3], qo[4], qa[4];
        ZIZobject_getpivot(o->node, pivot, 1);
        ZIZobject_getposition(axis->node, at);
        expect_near3(at, pivot, "axis at the pivot");
        ZIZobject_getorientation(o->node, qo);
        ZIZobject_getorientation(axis->node, qa);
        // A quaternion and its negative describe the same turn, so the components are compared by
        // size without their signs.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::fabs(qa[i]), std::fabs(qo[i]), 1e-3f);
        const float step[3] = {0, 5, 0};
        o->ops->op_translate(o, step, 1);
        float moved[3];
        // The axis itself was not moved. The position read before the Object's step is the
        // baseline, and a difference of 5 along y shows that the Object carried its axis.
        ZIZobject_getposition(axis->node, moved);
        EXPECT_NEAR(moved[1] - at[1], 5.0f, 1e-3f);
        // What an axis offers: moving, turning, colouring, scaling, deleting.
        EXPECT_NE(axis->ops->op_delete, nullptr);
        EXPECT_NE(axis->ops->op_translate, nullptr);
        EXPECT_NE(axis->ops->op_rotate, nullptr);
        EXPECT_NE(axis->ops->op_scale, nullptr);
        // An empty slot in the table means the axis does not offer that operation, so code that
        // goes through these slots must test them before calling.
        EXPECT_EQ(axis->ops->op_copy, nullptr);
        EXPECT_EQ(axis->ops->op_cut, nullptr);
        EXPECT_EQ(axis->ops->op_save, nullptr);
        EXPECT_EQ(axis->ops->op_apply_texture, nullptr);
        EXPECT_EQ(axis->ops->op_write_vrml, nullptr);
    }
}

TEST_F(Axes, TheNameIsAxisAndTheObjectsNameCutTo38) {
    struct Case {
        std::string object;
        std::string axis;
    };
    // The prefix axis_ takes 5 characters, which leaves 33 for the Object's name. A name of 33
    // fits whole, giving 38, and a name of 39 loses its last 6.
    const std::string longest(39, 'n');
    const Case cases[] = {
        {"box", "axis_box"},
        {std::string(33, 'm'), "axis_" + std::string(33, 'm')},
        {longest, "axis_" + longest.substr(0, 33)},
    };
    for (const Case& c : cases) {
        entity_rec* o = block(c.object.c_str());
        ASSERT_NE(o, nullptr);
        // The axis is made directly on a plain block here, so neither the selection nor the icon
        // copy plays a part in the name.
        axis_new(o, ZIZobject_newblock(1, 1, 1, 0, 0));
        ASSERT_NE(o->owner, nullptr);
        EXPECT_EQ(std::string(o->owner->name), c.axis);
        EXPECT_LE(std::strlen(o->owner->name), 38u);
        // Deleting through the axis's own slot must also clear the Object's owner field, while the
        // Object itself stays registered for the rest of the test.
        o->owner->ops->op_delete(o->owner);
        EXPECT_EQ(o->owner, nullptr);
    }
}

TEST_F(Axes, MovingTheAxisAndDeselectingItMovesThePivotNotTheGeometry) {
    entity_rec* o = block_with_axis("crate");
    entity_rec* axis = o->owner;
    ASSERT_NE(axis, nullptr);
    // The vertices are taken before the axis moves, as this is the geometry that must come through
    // the change of pivot untouched.
    const auto before = world_vertices(o->node);
    float pivot[3];
    ZIZobject_getpivot(o->node, pivot, 1);

    selection_add(axis);  // picking one: the Object leaves the selection
    const float step[3] = {1, 0, 0};
    axis->ops->op_translate(axis, step, 1);
    // Deselecting is the step that hands the axis's pose to the Object. Moving the axis does not
    // do it: the deletion test below moves an unselected axis and finds the pivot unchanged.
    selection_remove(axis);

    float now[3];
    ZIZobject_getpivot(o->node, now, 1);
    // If the pivot was at x = 0, it must now be at x = 1, with y and z as they were.
    const float expected[3] = {pivot[0] + 1, pivot[1], pivot[2]};
    expect_near3(now, expected, "pivot moved by 1 along x");
    expect_same_vertices(world_vertices(o->node), before);
    EXPECT_EQ(o->owner, axis) << "deselecting keeps the axis";

    // Later turns go about the new pivot: it stays where it is.
    o->ops->op_rotate(o, 1, 3.14159265f, 1);
    ZIZobject_getpivot(o->node, now, 1);
    expect_near3(now, expected, "the pivot is the centre of the turn");
    float v0[3];
    ZIZobject_getvertexposition(o->node, ZIZobject_getvertices(o->node), v0);
    // Half a turn about y through the pivot mirrors x and z about it.
    const float mirrored[3] = {2 * expected[0] - before[0][0], before[0][1], 2 * expected[2] - before[0][2]};
    // Half a turn about y takes x to 2c - x, where c is the pivot's x, and z likewise. With c = 1,
    // a vertex at x = -1 lands at 3; about the old pivot at 0 it would land at 1.
    expect_near3(v0, mirrored, "first vertex turned about the new pivot");
}

TEST_F(Axes, TurningTheAxisAndPivotMinusTurnsTheLocalAxesOnly) {
    entity_rec* o = block_with_axis("crate");
    entity_rec* axis = o->owner;
    ASSERT_NE(axis, nullptr);
    const auto before = world_vertices(o->node);
    float x_axis[3];
    // The local x axis is pinned to world x first, so that the direction found after hiding can be
    // put down to the turn of the axis.
    ZIZobject_getaxis(o->node, 0, x_axis);
    const float x_world[3] = {1, 0, 0};
    expect_near3(x_axis, x_world, "local x before");

    axis->ops->op_rotate(axis, 1, 3.14159265f / 2, 1);  // 90 degrees about y
    // The axis is not selected here, so the hand-over comes from axes_hide itself. The bare delete
    // slot behaves differently and drops the pose of an unselected axis.
    axes_hide();

    EXPECT_EQ(count_of(KIND_AXIS), 0);
    EXPECT_EQ(o->owner, nullptr);
    ZIZobject_getaxis(o->node, 0, x_axis);
    // The sign is ignored, since whether x swings to plus or minus z depends on the sense of a
    // positive turn.
    EXPECT_NEAR(std::fabs(x_axis[2]), 1.0f, 1e-3f) << "local x now lies along world z";
    EXPECT_NEAR(x_axis[0], 0.0f, 1e-3f);
    expect_same_vertices(world_vertices(o->node), before);
}

TEST_F(Axes, ScalingTheObjectLeavesTheGizmoAlone) {
    entity_rec* o = block_with_axis("crate");
    ASSERT_NE(o->owner, nullptr);
    // The gizmo's node is noted before the scaling, so its radius can be compared with that of the
    // very same node afterwards.
    ZIZobject* gizmo = o->owner->node;
    const float gizmo_radius = ZIZobject_getradius(gizmo);
    const float radius = ZIZobject_getradius(o->node);
    const float twice[3] = {2, 2, 2};
    o->ops->op_scale(o, twice);
    // Equal factors of 2 on the three axes double the radius whatever the shape of the block.
    EXPECT_NEAR(ZIZobject_getradius(o->node), 2 * radius, 1e-2f);
    EXPECT_NEAR(ZIZobject_getradius(gizmo), gizmo_radius, 1e-3f);
    // Still attached: it goes with the Object.
    float at[3], moved[3];
    // The baseline is read after the scaling, so the difference below measures the translation
    // alone.
    ZIZobject_getposition(gizmo, at);
    const float step[3] = {0, 0, 3};
    o->ops->op_translate(o, step, 1);
    ZIZobject_getposition(gizmo, moved);
    EXPECT_NEAR(moved[2] - at[2], 3.0f, 1e-3f);
}

TEST_F(Axes, DeletingTheObjectOrTheAxis) {
    entity_rec* o = block_with_axis("crate");
    ASSERT_EQ(count_of(KIND_AXIS), 1);
    o->ops->op_delete(o);
    EXPECT_EQ(count_of(KIND_AXIS), 0) << "the Object took its axis along";
    // axis_del warns about an axis without an owner, so deleting the Object has to remove the axis
    // without running into that warning.
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty());

    // An axis that is not selected is deleted without handing its pose on.
    entity_rec* p = block_with_axis("barrel");
    entity_rec* axis = p->owner;
    float pivot[3];
    ZIZobject_getpivot(p->node, pivot, 1);
    const float step[3] = {4, 0, 0};
    axis->ops->op_translate(axis, step, 1);
    // The axis has moved 4 along x, but the selection holds the Object and not the axis, so the
    // move is dropped with it.
    axis->ops->op_delete(axis);
    EXPECT_EQ(p->owner, nullptr);
    float now[3];
    ZIZobject_getpivot(p->node, now, 1);
    expect_near3(now, pivot, "the pivot stays");

    // A selected one hands it over.
    selection_clear();
    selection_add(p);
    axes_show();
    // The earlier axis is gone, so the pointer has to be read again from the Object after
    // axes_show has made a new one.
    axis = p->owner;
    ASSERT_NE(axis, nullptr);
    // This is the one difference from the case above: the axis is selected when it is deleted, so
    // the same step of 4 reaches the pivot.
    selection_add(axis);
    axis->ops->op_translate(axis, step, 1);
    axis->ops->op_delete(axis);
    ZIZobject_getpivot(p->node, now, 1);
    EXPECT_NEAR(now[0], pivot[0] + 4, 1e-3f);

    // Every axis at once.
    workspace_set_pick_many(1);
    // With picking many on, adding the second Object keeps the first selected, so axes_show serves
    // both.
    entity_rec* q = block("keg", 30);
    selection_add(p);
    selection_add(q);
    axes_show();
    EXPECT_EQ(count_of(KIND_AXIS), 2);
    axis_delete_all();
    EXPECT_EQ(count_of(KIND_AXIS), 0);
    // The back links must be cleared for both Objects, or each would keep pointing at a deleted
    // axis.
    EXPECT_EQ(p->owner, nullptr);
    EXPECT_EQ(q->owner, nullptr);
}

TEST_F(Axes, InternalWarningsChangeNothing) {
    struct Case {
        const char* what;
        void (*run)(entity_rec* orphan);
        const char* message;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. The first ignores
    // its argument, as it tests creation.
    const Case cases[] = {
        {"new without an Object", [](entity_rec*) { axis_new(nullptr, nullptr); }, "invalid wzparent\n"},
        {"apply without an Object", [](entity_rec* a) { axis_apply_to_object(a); }, "axis seems to have no parent\n"},
        {"delete without an Object", [](entity_rec* a) { axis_del(a); }, "axis has no wzparent\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is emptied for each case so that the first warning looked at below belongs to
        // this case.
        xvt_responder_clear();
        entity_rec* orphan = make(KIND_AXIS, "axis_orphan");
        // The count is taken with the orphan already registered. The delete case must leave it
        // there too, because the loop frees the orphan itself afterwards.
        const int axes = count_of(KIND_AXIS);
        c.run(orphan);
        EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, c.message));
        // This is a test for the start of the text. The line number that follows the prefix
        // changes with the source, so it is left out.
        EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING)[0].rfind("Debug: in File 'axis' at Line ", 0) == 0);
        EXPECT_EQ(count_of(KIND_AXIS), axes);
        entity_free(orphan);
    }
}

}  // namespace
