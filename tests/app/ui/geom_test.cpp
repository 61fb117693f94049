// The Object Geometry operations over the selection (questions, the
// switches, rebuilds that keep everything the entity carries, decimation,
// reduction) and the Object Merge window.
#include "../apptest.h"

#include "mesh/meshprogress.h"
#include "model/axis.h"
#include "model/hierarchy.h"
#include "model/polygon.h"
#include "model/texture.h"
#include "model/uvmap.h"
#include "ui/frame.h"
#include "ui/help.h"
#include "ui/kelgeom.h"
#include "ui/kelmerge.h"

#include "xvt/xvtrec.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <cmath>

namespace {

/* The smallest box around an object's vertices in world co-ordinates. */
struct Box {
    // Both corners start inside out, so the first vertex replaces all six values. A node without
    // vertices leaves lo at 1e30 and hi at -1e30.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
};

// Folds every vertex position into the box one axis at a time. Only the extremes survive, so two
// objects with different triangulations of the same shape give equal boxes, which is what the
// rebuild tests rely on.
Box world_box(ZIZobject* node) {
    Box b;
    for (ZIZvertex* v = ZIZobject_getvertices(node); v != nullptr; v = ZIZvertex_next(v)) {
        float p[3];
        ZIZobject_getvertexposition(node, v, p);
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], p[k]);
            b.hi[k] = std::max(b.hi[k], p[k]);
        }
    }
    return b;
}

// Compares within 1e-3 because rebuilt vertices need not match bit for bit. EXPECT_ is used so
// that one run reports every axis that differs, and not only the first.
void expect_same_box(const Box& a, const Box& b) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a.lo[k], b.lo[k], 1e-3f) << "axis " << k;
        EXPECT_NEAR(a.hi[k], b.hi[k], 1e-3f) << "axis " << k;
    }
}

// Counts only the Continue, Skip or Cancel questions. The number prompt of GEOM_DECIMATE is
// recorded as XVT_RESP_PROMPT and does not count here.
int asks() { return (int)dialogs_of(XVT_RESP_ASK).size(); }

class Geometry : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        // Many tests build a selection of two or three entities with repeated selection_add calls,
        // so picking many is on for the whole fixture and goes back to 0 in TearDown.
        workspace_set_pick_many(1);
    }
    void TearDown() override {
        workspace_set_pick_many(0);
        // One Merge test puts record_pass_line in place of the usual progress callback. Restoring
        // it here also covers a test that ends early at an ASSERT_; otherwise later tests would
        // report their progress to the recorder.
        mesh_progress_set(progress_window);
        EnvironmentTest::TearDown();
    }
    /* An Object entity for a node already in the scene, placed at x. */
    static entity_rec* object(const char* name, ZIZobject* node, float x = 0) {
        // ASSERT_ macros only compile in functions that return void, so helpers that return an
        // entity check with EXPECT_.
        EXPECT_NE(node, nullptr);
        const float at[3] = {x, 0, -20};
        ZIZobject_setposition(node, at);
        object_entity* o = object_new(node, "", name, nullptr, 0, 0, 0);
        // Callers work with the common head. The Merge tests cast this pointer back to
        // object_entity* to reach docalc and fastmerge, which needs head to stay the first member.
        return o != nullptr ? &o->head : nullptr;
    }
    static entity_rec* cube(const char* name, float x = 0) {
        // A cube has 6 four-sided polygons. The counts in the tests follow from that: 12 after
        // GEOM_TRIMESH, 18 for three cubes merged.
        return object(name, ZIZobject_newblock(2, 2, 2, 0, 0), x);
    }
    static entity_rec* sphere(const char* name, float x = 0) {
        // Used where a cube has too few polygons to lose: the decimation test requires more than
        // 40 to start with.
        return object(name, ZIZobject_newsphere(1, 8, 12, 0, 1, 0), x);
    }
    static int polys(const entity_rec* e) { return (int)ZIZobject_numpolys(e->node); }
    /* Polygon k of an Object's node, in the engine's order. */
    static ZIZpoly* poly_at(const entity_rec* e, int k) {
        // Gives null when k is past the last polygon. For k = 2 the loop steps twice, with k seen
        // as 2 and then 1, and stops on the third polygon.
        ZIZpoly* p = ZIZobject_getpolys(e->node);
        while (p != nullptr && k-- > 0) p = ZIZpoly_next(p);
        return p;
    }
    // The inverse of poly_at, matching by pointer and not by shape. A polygon that belongs to
    // another node, such as the one a rebuild replaced, gives -1, so this shows whether a picked
    // polygon was bound to the new node.
    static int index_of(const entity_rec* e, const ZIZpoly* poly) {
        int k = 0;
        for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p), ++k)
            if (p == poly) return k;
        return -1;
    }
    /* A picked polygon of an Object, selected as picking selects it. */
    static entity_rec* pick(entity_rec* object, int k) {
        entity_rec* e = polygon_new(poly_at(object, k), object->node, object);
        EXPECT_NE(e, nullptr);
        selection_add(e);
        return e;
    }
    static int selected_polygons() { return selection_count(KIND_POLYGON); }
};

/* ---- Questions ------------------------------------------------------------ */

TEST_F(Geometry, EachObjectIsAskedAboutSkipPassesAndCancelStopsTheRest) {
    entity_rec* a = cube("a", -4);
    entity_rec* b = cube("b", 0);
    entity_rec* c = cube("c", 4);
    for (entity_rec* e : {a, b, c}) selection_add(e);  // walked c, b, a
    // A skipped object must keep its very node. The polygon count alone would not show a rebuild
    // that happened to give 6 polygons again.
    ZIZobject* b_node = b->node;
    xvt_responder_push_button(1);  // Continue with c
    xvt_responder_push_button(2);  // Skip b
    xvt_responder_push_button(3);  // Cancel at a
    object_geometry_op(GEOM_TRIMESH);

    const std::vector<std::string> q = dialogs_of(XVT_RESP_ASK);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0], "TRIMESH\n\nObject : 'c'\n\n The object has 6 polygons.\n");
    EXPECT_EQ(q[1], "TRIMESH\n\nObject : 'b'\n\n The object has 6 polygons.\n");
    // Each of the 6 quads becomes two triangles. Only c, answered with Continue, changes; b was
    // skipped and a was never reached because Cancel ended the walk.
    EXPECT_EQ(polys(c), 12);
    EXPECT_EQ(b->node, b_node);
    EXPECT_EQ(polys(b), 6);
    EXPECT_EQ(polys(a), 6);
    EXPECT_TRUE(c->modified);
    EXPECT_FALSE(b->modified);
    // c was rebuilt before the Cancel: the world refreshes for it.
    EXPECT_EQ(tool_windows_changed(), 1);
}

TEST_F(Geometry, EachButtonAsksAboutItsOperationAndMergeOpensItsWindow) {
    // Pairs each control id with the title its question must carry. The two spaces in the Gouraud
    // title are part of the text compared. Ids 1 and 15 are checked after the loop because they do
    // not ask this question.
    const std::vector<std::pair<long, const char*>> buttons = {
        {4, "TRIMESH"},
        {5, "OPTIMISE"},
        {2, "REDUCE LEVEL OF DETAIL"},
        {12, "MAKE FLAT SHADED"},
        {6, "MAKE SINGLE SIDED"},
        {11, "MAKE  GOURAUD SHADED"},
        {10, "TOGGLE SHADING"},
        {9, "TOGGLE VISIBILITY"},
        {7, "MAKE DOUBLE SIDED"},
        {3, "TURN INSIDE OUT"},
        {8, "ADD/REMOVE FROM SIMULATION"},
    };
    selection_add(cube("a"));
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_GEOM), geom_eh));
    pump();
    xvt_win win = tool_window_get(TW_GEOM)->window;
    for (const auto& [id, name] : buttons) {
        // Clears the record of earlier dialogs as well as unused answers, so the comparison below
        // sees just the question of this click. Since every question is cancelled, the cube still
        // has 6 polygons each time.
        xvt_responder_clear();
        xvt_responder_push_button(3);  // Cancel: only the question is wanted
        click_control(geom_eh, win, id);
        EXPECT_EQ(dialogs_of(XVT_RESP_ASK),
                  std::vector<std::string>{std::string(name) + "\n\nObject : 'a'\n\n The object has 6 polygons.\n"});
    }
    xvt_responder_clear();
    click_control(geom_eh, win, 15);  // no answer: the prompt is cancelled
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 1u);
    EXPECT_EQ(dialogs_of(XVT_RESP_ASK).size(), 0u);

    click_control(geom_eh, win, 1);
    pump();
    tool_window* merge = tool_window_get(TW_MERGE);
    ASSERT_TRUE(merge->open);
    EXPECT_EQ(text_of(merge->window, 2), "merge1");
}

/* ---- The three switches --------------------------------------------------- */

TEST_F(Geometry, TheSwitchesTurnEachObjectsOwnStateOver) {
    // Lets one loop drive three unrelated engine switches: get reads the state, set_off brings the
    // second cube to the off state, and the messages are what the operation prints for each
    // direction.
    struct Case {
        int op;
        u8 (*get)(ZIZobject*);
        void (*set_off)(ZIZobject*);
        const char* on_message;
        const char* off_message;
    };
    const Case cases[] = {
        {GEOM_SHADING, ZIZobject_getshading, [](ZIZobject* o) { ZIZobject_setshading(o, 0); },
         "setting object to shading ON\n", "setting object to shading OFF\n"},
        {GEOM_VISIBILITY, ZIZobject_getvisible, [](ZIZobject* o) { ZIZobject_setvisible(o, 0); },
         "setting object to visible\n", "setting object to invisible\n"},
        {GEOM_SIMULATION, ZIZobject_isinuniverse, ZIZobject_remove, "setting object to added\n",
         "setting object to removed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(geom_op_name(c.op));
        selection_clear();
        entity_rec* on = cube("on", -3);
        entity_rec* off = cube("off", 3);
        // Shading is switched on by hand, so that the test does not depend on what a new block
        // starts with. The assertions below confirm both starting states before the operation
        // runs.
        ZIZobject_setshading(on->node, 1);
        c.set_off(off->node);
        ASSERT_NE(c.get(on->node), 0);
        ASSERT_EQ(c.get(off->node), 0);
        selection_add(on);
        selection_add(off);
        xvt_responder_push_button(1);
        xvt_responder_push_button(1);
        StdoutCapture out;
        // One run must turn the two cubes in opposite directions, each from its own state. Code
        // that read the first object's state and gave it to all would fail one of the two checks
        // that follow.
        object_geometry_op(c.op);
        const std::string said = out.take();
        EXPECT_EQ(c.get(on->node), 0);
        EXPECT_NE(c.get(off->node), 0);
        EXPECT_NE(said.find(c.on_message), std::string::npos) << said;
        EXPECT_NE(said.find(c.off_message), std::string::npos) << said;
        EXPECT_TRUE(on->modified && off->modified);
        selection_clear();
        // The next round makes cubes with the same names, so these two are deleted, after leaving
        // the selection.
        on->ops->op_delete(on);
        off->ops->op_delete(off);
    }
}

/* ---- Rebuilding ----------------------------------------------------------- */

TEST_F(Geometry, AnObjectOutOfTheSimulationStaysOutWhenRebuilt) {
    for (int op : {GEOM_TRIMESH, GEOM_REDUCE}) {
        SCOPED_TRACE(geom_op_name(op));
        selection_clear();
        entity_rec* a = sphere("a");
        // The reduction gives no object when the sphere is at the viewer's eye, so it is put far
        // off. GEOM_TRIMESH does not need the distance but runs from the same setup.
        const float far[3] = {0, 0, -400};
        ZIZobject_setposition(a->node, far);
        selection_add(a);
        xvt_responder_push_button(1);
        object_geometry_op(GEOM_SIMULATION);
        ASSERT_FALSE(ZIZobject_isinuniverse(a->node));
        ZIZobject* old = a->node;
        xvt_responder_push_button(1);
        object_geometry_op(op);
        EXPECT_NE(a->node, old);
        // The rebuilt node is a new engine object, so being out of the universe has to be carried
        // over from the old one. The entity itself stays in the selection all the same.
        EXPECT_FALSE(ZIZobject_isinuniverse(a->node));
        EXPECT_TRUE(entity_is_selected(a));
        // And the switch brings the rebuilt object back.
        xvt_responder_push_button(1);
        object_geometry_op(GEOM_SIMULATION);
        EXPECT_TRUE(ZIZobject_isinuniverse(a->node));
        selection_clear();
        a->ops->op_delete(a);
    }
}

TEST_F(Geometry, ARebuiltObjectKeepsItsNamePlacePivotLinksAxisAndSelection) {
    entity_rec* a = cube("a", 2);
    entity_rec* child = cube("child", 8);
    // A quaternion with the scalar last: half angles of 0.4 make a turn of 0.8 radians about y. A
    // turned object shows up a rebuild that loses the orientation or applies it twice.
    const float turn[4] = {0, std::sin(0.4f), 0, std::cos(0.4f)};
    ZIZobject_setorientation(a->node, turn);
    // One unit off the cube's position (2, 0, -20) on every axis, so a rebuild that puts the pivot
    // back at the object's own position is noticed on each of them.
    const float pivot[3] = {3, 1, -19};
    ZIZobject_setpivot(a->node, pivot, 1);
    ASSERT_TRUE(object_attach_checked(a, child));
    selection_add(a);
    // Showing the axes gives the selected object an axis entity as its owner, so a has to be
    // selected first. That owner must be the same entity after the rebuild.
    axes_show();
    entity_rec* axis = a->owner;
    ASSERT_NE(axis, nullptr);

    ZIZobject* old_node = a->node;
    const Box before = world_box(a->node);
    float p0[3], q0[4];
    ZIZobject_getposition(a->node, p0);
    ZIZobject_getorientation(a->node, q0);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_TRIMESH);

    ASSERT_NE(a->node, old_node);
    // The entity record stays at the same address and only its node is replaced. Pointers to the
    // record held elsewhere therefore survive a rebuild, while saved node pointers do not.
    EXPECT_EQ(entity_find_by_name("a", KIND_OBJECT), a);
    EXPECT_EQ(polys(a), 12);
    expect_same_box(world_box(a->node), before);
    float p1[3], q1[4], pv[3];
    ZIZobject_getposition(a->node, p1);
    ZIZobject_getorientation(a->node, q1);
    ZIZobject_getpivot(a->node, pv, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p1[k], p0[k], 1e-4f);
        EXPECT_NEAR(pv[k], pivot[k], 1e-3f);
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q1[k], q0[k], 1e-4f);
    EXPECT_TRUE(entity_is_selected(a));
    EXPECT_EQ(a->owner, axis);
    EXPECT_TRUE(ZIZobject_isinuniverse(a->node));
    // The child still hangs on the new object: it follows its moves.
    float c0[3], c1[3];
    ZIZobject_getposition(child->node, c0);
    const float step[3] = {5, 0, 0};
    // Moving only the parent and seeing the child move by the same 5 units proves the engine link
    // itself, which comparing entity fields would not.
    ZIZobject_translate(a->node, step, 1);
    ZIZobject_getposition(child->node, c1);
    EXPECT_NEAR(c1[0] - c0[0], 5.0f, 1e-3f);
}

TEST_F(Geometry, ARebuiltObjectKeepsItsTextureAndUvMap) {
    entity_rec* a = cube("a");
    entity_rec* texture = texture_new(a, "a_texture", "brick.tga");
    ASSERT_NE(texture, nullptr);
    // Gives the texture the node of its object, so that the check after the rebuild can tell
    // whether it was switched to the new one.
    texture->node = a->node;
    // The icon is shared by the program, so the gizmo is a copy. It is attached to the cube's node
    // before the rebuild, because that link is what must be carried to the new node.
    ZIZobject* gizmo = ZIZobject_copy(icon_object(ICON_UV_PLANE));
    ASSERT_NE(gizmo, nullptr);
    ZIZobject_add(gizmo);
    ZIZobject_attach(a->node, gizmo);
    entity_rec* uv = uvmap_new(a, gizmo, 0, "a_uvmap");
    ASSERT_NE(uv, nullptr);
    selection_add(a);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_TRIMESH);

    ASSERT_EQ(polys(a), 12);
    EXPECT_EQ(texture->owner, a);
    EXPECT_EQ(texture->node, a->node);
    EXPECT_EQ(uvmap_object(uv), a);
    // The gizmo hangs on the new object: it follows its moves.
    float g0[3], g1[3];
    ZIZobject_getposition(gizmo, g0);
    const float step[3] = {0, 3, 0};
    ZIZobject_translate(a->node, step, 1);
    ZIZobject_getposition(gizmo, g1);
    EXPECT_NEAR(g1[1] - g0[1], 3.0f, 1e-3f);
}

TEST_F(Geometry, UndoOfThePoseHistoryMovesTheRebuiltObject) {
    entity_rec* a = cube("a", 0);
    selection_add(a);
    pose_history_update();
    pose_history_update();  // the first pose, held
    const float step[3] = {4, 0, 0};
    a->ops->op_translate(a, step, 1);
    pose_history_update();
    pose_history_update();  // the second
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_TRIMESH);
    // The poses were recorded while the entity had its old node. Undo must find the new one
    // through the entity and take it from x = 4 back to 0. The count of 12 afterwards shows that
    // undo goes back over the pose and not over the rebuild.
    history_undo();
    float p[3];
    ZIZobject_getposition(a->node, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-3f);
    EXPECT_EQ(polys(a), 12);
}

TEST_F(Geometry, TheRecordEditsReachTheRebuiltPolygons) {
    entity_rec* a = cube("a");
    selection_add(a);
    // Fetched anew at every use, since each operation replaces the node and with it all its
    // polygons. A polygon pointer kept across an operation would belong to the old object.
    auto first_poly = [&] { return ZIZobject_getpolys(a->node); };
    auto corner_has_normal = [&] {
        float n[3];
        return ZIZvertex_getnormal(ZIZpoly_getvertex(first_poly(), 0), n);
    };
    auto normal_of = [&](float out[3]) { ZIZpoly_getnormal(first_poly(), out); };

    xvt_responder_push_button(1);
    object_geometry_op(GEOM_DOUBLE);
    EXPECT_TRUE(ZIZpoly_getbothsides(first_poly()));
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_SINGLE);
    EXPECT_FALSE(ZIZpoly_getbothsides(first_poly()));

    float n0[3], n1[3];
    normal_of(n0);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_INSIDE_OUT);
    normal_of(n1);
    // Turning inside out reverses the order of the corners, so the normal of the first polygon
    // keeps its line and changes sign on every axis.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(n1[k], -n0[k], 1e-4f);

    // Flat takes the corners' normals away; Gouraud gives them back.
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_FLAT);
    EXPECT_FALSE(corner_has_normal());
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_GOURAUD);
    EXPECT_TRUE(corner_has_normal());
}

TEST_F(Geometry, OptimiseJoinsCoplanarNeighbours) {
    // Two quads side by side in one plane, one colour: one polygon after.
    ZIZobject* o = coloured_object({{255, 255, 255}});
    entity_rec* a = object("a", o);
    selection_add(a);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_TRIMESH);
    // Checked first because a final count of 1 proves a join only if there were two polygons
    // before it.
    ASSERT_EQ(polys(a), 2);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_OPTIMISE);
    EXPECT_EQ(polys(a), 1);
}

/* Another build held open in the engine: every rebuild is refused while it
 * lasts. */
struct HeldBuild {
    // The build is opened when the struct is declared and ends with its scope, so the tests wrap
    // it in an inner block. The engine must be free again before the test goes on to a rebuild
    // that should succeed.
    ZIZobject* held = ZIZobject_begin();
    ~HeldBuild() {
        if (held != nullptr) (void)ZIZobject_close(held, 0, 0);  // empty: refused and freed
    }
};

TEST_F(Geometry, ARebuildThatGivesNoObjectLeavesTheOldOneInPlace) {
    entity_rec* a = cube("a");
    const float turn[4] = {std::sin(0.3f), 0, 0, std::cos(0.3f)};
    ZIZobject_setorientation(a->node, turn);
    selection_add(a);
    ZIZobject* node = a->node;
    const Box before = world_box(node);
    {
        HeldBuild held;
        ASSERT_NE(held.held, nullptr);
        xvt_responder_push_button(1);
        StdoutCapture quiet;
        object_geometry_op(GEOM_TRIMESH);
    }
    EXPECT_EQ(a->node, node);
    EXPECT_TRUE(ZIZobject_isinuniverse(node));
    EXPECT_EQ(polys(a), 6);
    expect_same_box(world_box(node), before);
    // A refused rebuild has to leave nothing half done: same node, still in the universe, same
    // shape, one warning, and the progress window closed on this path too.
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to rebuild object 'a', it is left as it was\n"));
    EXPECT_EQ(progress_window_get(), nullptr);
    // The entity still works: the next rebuild goes through.
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_TRIMESH);
    EXPECT_EQ(polys(a), 12);
}

/* ---- Picked polygons ------------------------------------------------------ */

TEST_F(Geometry, AnObjectWithOneOfItsPolygonsPickedIsAskedAboutOnceAndThePolygonFollows) {
    entity_rec* a = cube("a");
    entity_rec* poly = pick(a, 2);
    selection_add(a);
    ZIZobject* old = a->node;
    xvt_responder_push_button(1);
    xvt_responder_push_button(1);  // a second question would take this
    object_geometry_op(GEOM_DOUBLE);

    EXPECT_EQ(asks(), 1);
    EXPECT_NE(a->node, old);
    ASSERT_TRUE(entity_is_selected(poly));
    EXPECT_EQ(poly->node, a->node);
    EXPECT_EQ(index_of(a, (ZIZpoly*)poly->engine), 2) << "re-bound to its rebuilt twin";
    // The whole object is selected as well as polygon 2, so the operation covers all six faces and
    // not just the picked one.
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(ZIZpoly_getbothsides(poly_at(a, k))) << k;
}

TEST_F(Geometry, TwoPickedPolygonsOfOneObjectAreAskedAboutOnceAndRebuiltTogether) {
    entity_rec* a = cube("a");
    entity_rec* p1 = pick(a, 1);
    entity_rec* p4 = pick(a, 4);
    // Copied before the operation because the name in the entity changes when it is bound to the
    // new polygon, while the question shows the name from before.
    const std::string newest = p4->name;  // a re-bound polygon is named anew
    ZIZobject* old = a->node;
    xvt_responder_push_button(1);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_DOUBLE);

    const std::vector<std::string> q = dialogs_of(XVT_RESP_ASK);
    ASSERT_EQ(q.size(), 1u);
    // Two picked polygons of one object make one question, and it names only the newest. One
    // Continue covers both, so the second scripted answer stays unused.
    EXPECT_EQ(q[0], "MAKE DOUBLE SIDED\n\nPoly(s) : '" + newest + "'\n");
    EXPECT_NE(a->node, old);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(ZIZpoly_getbothsides(poly_at(a, k)), k == 1 || k == 4) << k;
    ASSERT_TRUE(entity_is_selected(p1) && entity_is_selected(p4));
    EXPECT_EQ(index_of(a, (ZIZpoly*)p1->engine), 1);
    EXPECT_EQ(index_of(a, (ZIZpoly*)p4->engine), 4);
    EXPECT_TRUE(a->modified);
}

// GEOM_DOUBLE keeps picked polygons and binds them to their twins at the same index. These two
// operations change the set of polygons, so the picks are dropped while the object stays selected.
TEST_F(Geometry, TrimeshAndReduceTakeTheObjectsPickedPolygonsOffTheSelection) {
    for (int op : {GEOM_TRIMESH, GEOM_REDUCE}) {
        SCOPED_TRACE(geom_op_name(op));
        selection_clear();
        entity_rec* a = sphere("a");
        pick(a, 0);
        pick(a, 3);
        selection_add(a);
        ASSERT_EQ(selected_polygons(), 2);
        // Far from the eye, so that the reduction gives an object.
        const float far[3] = {0, 0, -400};
        ZIZobject_setposition(a->node, far);
        ZIZobject* old = a->node;
        xvt_responder_push_button(1);
        object_geometry_op(op);
        EXPECT_NE(a->node, old);
        EXPECT_EQ(selected_polygons(), 0);
        EXPECT_EQ(count_of(KIND_POLYGON), 0) << "a polygon that leaves the selection goes";
        EXPECT_TRUE(entity_is_selected(a));
        selection_clear();
        a->ops->op_delete(a);
    }
}

TEST_F(Geometry, ObjectOnlyOperationsLeavePickedPolygonsAloneButMarkTheirObject) {
    entity_rec* a = cube("a");
    entity_rec* poly = pick(a, 0);
    ZIZobject* old = a->node;
    ZIZpoly* engine_poly = (ZIZpoly*)poly->engine;
    // No answer is scripted because no question may appear. The polygon keeps its engine pointer,
    // which shows that the node was not rebuilt, yet the owning object is still marked modified.
    object_geometry_op(GEOM_OPTIMISE);
    EXPECT_EQ(asks(), 0);
    EXPECT_EQ(a->node, old);
    EXPECT_EQ(poly->engine, engine_poly);
    EXPECT_TRUE(entity_is_selected(poly));
    EXPECT_TRUE(a->modified);
}

TEST_F(Geometry, SkipAtAPolygonsQuestionLeavesItsObjectAlone) {
    entity_rec* a = cube("a", -3);
    entity_rec* b = cube("b", 3);
    pick(a, 0);
    pick(b, 0);
    ZIZobject* a_node = a->node;
    ZIZobject* b_node = b->node;
    xvt_responder_push_button(2);  // Skip the first (b's, the newest)
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_INSIDE_OUT);
    EXPECT_EQ(asks(), 2);
    EXPECT_EQ(b->node, b_node);
    EXPECT_NE(a->node, a_node);
}

/* ---- Decimation ----------------------------------------------------------- */

TEST_F(Geometry, DecimateProposesATenthAndRemovesWhatIsAsked) {
    entity_rec* s = sphere("s");
    selection_add(s);
    const int n = polys(s);
    // With more than 40 polygons the proposed tenth is at least 4, and removing 10 stays well
    // inside what the sphere can lose.
    ASSERT_GT(n, 40);
    xvt_responder_push_text("10");
    object_geometry_op(GEOM_DECIMATE);
    const std::vector<std::string> prompts = dialogs_of(XVT_RESP_PROMPT);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Current number of polys: - " + std::to_string(n) +
                              "\n\nEnter number of polys to remove: ");
    // The prompt's detail holds the proposed answer, a tenth by integer division: 47 polygons
    // would propose 4.
    EXPECT_EQ(std::string(xvt_responder_record(0)->detail), std::to_string(n / 10));
    EXPECT_LT(polys(s), n);
    // The answer is an upper limit. The decimation must remove something but never more than the
    // 10 asked for, so the result lies from n - 10 to n - 1.
    EXPECT_GE(polys(s), n - 10);
    EXPECT_TRUE(ZIZobject_isinuniverse(s->node));
    EXPECT_EQ(asks(), 0) << "DECIMATE asks with its prompt only";
}

TEST_F(Geometry, ADecimateAnswerWithoutLeadingDigitsRemovesNothing) {
    entity_rec* s = sphere("s");
    selection_add(s);
    const int n = polys(s);
    // Text without leading digits counts as 0, which is a valid number to remove, so the polygon
    // count must come out the same.
    xvt_responder_push_text("many");
    object_geometry_op(GEOM_DECIMATE);
    EXPECT_EQ(polys(s), n);
}

// A count past what an object can lose (all but 4 faces) is refused with
// the range it may take, and the object is left as it was: 99 999 999 999
// once cut a sphere to its floor of four faces without a word. The other
// selected objects are still asked about.
TEST_F(Geometry, ADecimateCountPastWhatTheObjectHoldsIsRefusedWithItsRange) {
    entity_rec* s = sphere("s", -3);
    selection_add(s);
    const int n = polys(s);
    // The limit is n - 4: with 100 polygons, 97 is refused and 96 accepted. The accepted case must
    // stay last, since it shrinks the sphere and the refused ones compare against the starting
    // count n.
    const struct {
        std::string answer;
        bool refused;
    } cases[] = {
        {"99999999999", true},
        {std::to_string(n - 3), true},
        {std::to_string(n), true},
        {std::to_string(n - 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ZIZobject* node = s->node;
        xvt_responder_clear();
        xvt_responder_push_text(c.answer.c_str());
        object_geometry_op(GEOM_DECIMATE);
        if (!c.refused) {
            EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{});
            EXPECT_LT(polys(s), n);
            continue;
        }
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
                  std::vector<std::string>{"Edit field contains invalid value\nNumber of polys to "
                                           "remove: a whole number from 0 to " +
                                           std::to_string(n - 4)});
        EXPECT_EQ(s->node, node) << "the object is left alone";
        EXPECT_EQ(polys(s), n);
    }
}

TEST_F(Geometry, CancelAtTheDecimatePromptStopsEveryObject) {
    entity_rec* s = sphere("s", -3);
    entity_rec* t = sphere("t", 3);
    selection_add(s);
    selection_add(t);
    ZIZobject* s_node = s->node;
    ZIZobject* t_node = t->node;
    xvt_responder_push_cancel();
    xvt_responder_push_text("5");  // never used
    object_geometry_op(GEOM_DECIMATE);
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 1u);
    EXPECT_EQ(s->node, s_node);
    EXPECT_EQ(t->node, t_node);
    // The "5" still waiting in the script proves that the second sphere was never prompted, which
    // unchanged nodes alone would not show.
    EXPECT_EQ(xvt_responder_script_left(), 1);
}

TEST(GeomDecimateCount, TheLeadingDecimalIntegerOfTheAnswer) {
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // "0x10" gives 0 and "3.9" gives 3. A negative number gives 0, and one too large for an int is
    // held at INT_MAX instead of wrapping.
    const std::vector<std::pair<const char*, int>> cases = {
        {"12", 12},   {"7 polys", 7}, {" 3", 3},      {"many", 0},       {"", 0},
        {"-5", 0},    {"0x10", 0},    {"99999999999999999999", INT_MAX}, {"3.9", 3},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(geom_decimate_count(text), count) << text;
}

/* ---- Reduction ------------------------------------------------------------ */

TEST_F(Geometry, ReduceMakesACoarserObjectAndKeepsTheOldOneWhenItGivesNone) {
    entity_rec* s = sphere("s", 0);
    selection_add(s);
    // At the viewer's eye the engine gives no reduced copy: the entity
    // keeps its object and the user is told.
    float eye[3];
    ZIZviewpoint_getposition(ZIZuniverse_getviewpoint(), eye);
    ZIZobject_setposition(s->node, eye);
    ZIZobject* node = s->node;
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_REDUCE);
    EXPECT_EQ(s->node, node);
    EXPECT_TRUE(ZIZobject_isinuniverse(s->node));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to reduce object 's', it is left as it was\n"));

    // Far away it is rebuilt coarser under the same entity.
    const float far[3] = {eye[0], eye[1], eye[2] - 400};
    ZIZobject_setposition(s->node, far);
    const int n = polys(s);
    xvt_responder_push_button(1);
    object_geometry_op(GEOM_REDUCE);
    EXPECT_NE(s->node, node);
    // Equal counts are allowed because the engine chooses how far to reduce. The changed node
    // above is what proves that a rebuild took place.
    EXPECT_LE(polys(s), n);
    EXPECT_TRUE(entity_is_selected(s));
    float p[3];
    ZIZobject_getposition(s->node, p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], far[k], 1e-3f);
}

/* ---- No command in the middle of an edit ---------------------------------- */

TEST_F(Geometry, UserCommandsWaitWhileAnEditShowsItsProgress) {
    help_hook_install();  // the application's event hook, as the program has it
    entity_rec* s = sphere("s");
    selection_add(s);
    tool_window_open(tool_window_get(TW_GEOM), geom_eh);
    pump();
    xvt_win win = tool_window_get(TW_GEOM)->window;
    ASSERT_NE(win, nullptr);
    // The real Qt button is needed here: its click travels through Qt's event handling, which is
    // where the command has to be held back. click_control is given the handler directly.
    auto* decimate = qobject_cast<QAbstractButton*>(xvtrec_widget(xvt_win_get_ctl(win, 15)));
    ASSERT_NE(decimate, nullptr);
    ASSERT_TRUE(decimate->isEnabled());
    // A click waiting in the queue when the edit starts reaches the
    // program while the progress window lets events run.
    QTimer::singleShot(0, decimate, [decimate] { decimate->click(); });
    // Two answers are scripted. The first serves the operation below; the second would feed a
    // nested decimation if the queued click got through, and otherwise serves the click at the
    // end.
    xvt_responder_push_text("4");
    xvt_responder_push_text("4");
    object_geometry_op(GEOM_DECIMATE);
    pump();
    // Counted after a further pump, so the click that came during the edit was dropped and not
    // merely put off.
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 1u) << "a second decimation ran inside the first";
    EXPECT_EQ(progress_window_get(), nullptr);

    // Once the edit is over the button works again.
    decimate->click();
    pump();
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 2u);
    EXPECT_FALSE(busy_active());
}

/* ---- Merge ------------------------------------------------------------------ */

class Merge : public Geometry {
  protected:
    // ASSERT_ returns from the function it stands in, so this helper is void and hands its result
    // over in win_. Call it before listed() or merge_enabled(), which read that window.
    void open_window() {
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_MERGE), merge_eh));
        pump();
        win_ = tool_window_get(TW_MERGE)->window;
        ASSERT_NE(win_, nullptr);
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        xvt_win l = xvt_win_get_ctl(win_, 8);
        for (int i = 0; i < xvt_list_count(l); ++i) {
            char buf[64] = "";
            // The buffer is local to each turn of the loop; push_back makes a std::string of the
            // row before it goes.
            out.push_back(xvt_list_get_elt(l, i, buf, sizeof buf));
        }
        return out;
    }
    bool merge_enabled() const { return xvtrec_widget(xvt_win_get_ctl(win_, 5))->isEnabled(); }
    xvt_win win_ = nullptr;
};

TEST_F(Merge, TheWindowShowsThePrimaryAndTheOthers) {
    struct Case {
        int selected;
        const char* primary_line;
        std::vector<std::string> list;
        bool enabled;
    };
    // The newest selected object is the primary and the others are listed newest first. With a, b
    // and c selected in that order, c is the primary and the list reads b, a. Merging needs at
    // least two objects, so one alone leaves the button disabled.
    const Case cases[] = {
        {0, "No Primary Object", {}, false},
        {1, " a ", {"None Selected"}, false},
        {3, " c ", {" b ", " a "}, true},
    };
    entity_rec* parts[] = {cube("a", -4), cube("b", 0), cube("c", 4)};
    open_window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        selection_clear();
        for (int i = 0; i < c.selected; ++i) selection_add(parts[i]);
        merge_dialog_update();
        EXPECT_EQ(text_of(win_, 2), "merge1");
        EXPECT_EQ(text_of(win_, 7), c.primary_line);
        EXPECT_EQ(listed(), c.list);
        EXPECT_EQ(merge_enabled(), c.enabled);
    }
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win_, 3)));
}

/* The progress lines of the merge, read at each progress report. */
std::vector<std::string>& pass_lines() {
    // The progress callback is a plain function that can carry no state of its own, so its lines
    // are kept here. They outlive a test and must be cleared before each recording.
    static std::vector<std::string> lines;
    return lines;
}

void record_pass_line(u8, u8, const char*, float, float, float, s32, s32) {
    // Control 7 shows the primary's name before a merge, the pass during it and the outcome after
    // it. Reports come many times in one pass, so a line is stored only when it differs from the
    // last one stored.
    const std::string line = text_of(tool_window_get(TW_MERGE)->window, 7);
    if (pass_lines().empty() || pass_lines().back() != line) pass_lines().push_back(line);
}

TEST_F(Merge, ThreeObjectsBecomeOneWithThePrimarysPivotAndOptions) {
    entity_rec* a = cube("a", -4);
    entity_rec* b = cube("b", 0);
    entity_rec* c = cube("c", 4);
    ((object_entity*)c)->docalc = 1;
    ((object_entity*)c)->fastmerge = 1;
    // Two units above c's position, so the merged object's pivot can only match if it was taken
    // from the primary.
    const float pivot[3] = {4, 2, -20};
    ZIZobject_setpivot(c->node, pivot, 1);
    // The expected box is the union of all three parts, taken before the merge because the parts
    // are deleted by it.
    Box together = world_box(a->node);
    for (entity_rec* e : {b, c}) {
        Box part = world_box(e->node);
        for (int k = 0; k < 3; ++k) {
            together.lo[k] = std::min(together.lo[k], part.lo[k]);
            together.hi[k] = std::max(together.hi[k], part.hi[k]);
        }
    }
    for (entity_rec* e : {a, b, c}) selection_add(e);
    open_window();
    pass_lines().clear();
    mesh_progress_set(record_pass_line);
    // Merging three objects takes two passes, one for each object added to the primary, and they
    // are numbered from 0. "Pass 2 of 2" must therefore never appear.
    click_control(merge_eh, win_, 5);

    EXPECT_NE(std::find(pass_lines().begin(), pass_lines().end(), "Pass 0 of 2"), pass_lines().end());
    EXPECT_NE(std::find(pass_lines().begin(), pass_lines().end(), "Pass 1 of 2"), pass_lines().end());
    EXPECT_EQ(std::find(pass_lines().begin(), pass_lines().end(), "Pass 2 of 2"), pass_lines().end());
    auto* merged = (object_entity*)entity_find_by_name("merge1", KIND_OBJECT);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(count_of(KIND_OBJECT), 1) << "the templates are deleted";
    EXPECT_EQ(ZIZobject_numpolys(merged->head.node), 18);
    expect_same_box(world_box(merged->head.node), together);
    float pv[3];
    ZIZobject_getpivot(merged->head.node, pv, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pv[k], pivot[k], 1e-3f);
    EXPECT_EQ(merged->docalc, 1);
    EXPECT_EQ(merged->fastmerge, 1);
    EXPECT_FALSE(entity_is_selected(&merged->head));
    EXPECT_TRUE(ZIZobject_isinuniverse(merged->head.node));
    EXPECT_EQ(text_of(win_, 7), "Build Complete");
    EXPECT_EQ(dialogs_of(XVT_RESP_BEEP).size(), 1u);
    EXPECT_EQ(tool_windows_changed(), 1);
}

TEST_F(Merge, ABuildThatFailsReportsAndLeavesThePartsAlone) {
    entity_rec* a = cube("a", -4);
    entity_rec* b = cube("b", 4);
    selection_add(a);
    selection_add(b);
    open_window();
    {
        // With the engine's build taken, the merge fails at copying. Deleting the templates is
        // still checked in the window, so this also shows that the parts are deleted only after a
        // build that worked.
        HeldBuild held;
        StdoutCapture quiet;
        click_control(merge_eh, win_, 5);
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "failed to copy object\n"));
    EXPECT_EQ(count_of(KIND_OBJECT), 2);
    EXPECT_TRUE(entity_is_selected(a) && entity_is_selected(b));
    EXPECT_EQ(progress_window_get(), nullptr);
    EXPECT_FALSE(busy_active());
}

TEST_F(Merge, WithoutDeleteTemplatesThePartsStay) {
    entity_rec* a = cube("a", -4);
    entity_rec* b = cube("b", 4);
    selection_add(a);
    selection_add(b);
    open_window();
    // The box starts checked, so one click turns it off. The two parts then stay beside the merged
    // object, which makes three.
    click_control(merge_eh, win_, 3);  // uncheck
    ASSERT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win_, 3)));
    click_control(merge_eh, win_, 5);
    EXPECT_EQ(count_of(KIND_OBJECT), 3);
    EXPECT_TRUE(entity_is_selected(a) && entity_is_selected(b));
    EXPECT_NE(entity_find_by_name("merge1", KIND_OBJECT), nullptr);
}

TEST_F(Merge, ANameTheRulesRefuseOrAnotherEntityHasMergesNothing) {
    // The first three names break the naming rules: a space, no characters, and 40 characters. The
    // last is well formed but belongs to one of the parts being merged, and it gets a different
    // warning.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"two words", "The name 'two words', is invalid. Please try again"},
        {"", "The name '', is invalid. Please try again"},
        {std::string(40, 'x'), "The name '" + std::string(40, 'x') + "', is invalid. Please try again"},
        {"a", "entitys name is not unique, Please try again\n"},
    };
    entity_rec* a = cube("a", -4);
    entity_rec* b = cube("b", 4);
    selection_add(a);
    selection_add(b);
    open_window();
    for (const auto& [name, warning] : cases) {
        SCOPED_TRACE(name);
        xvt_responder_clear();
        xvt_win_set_title(xvt_win_get_ctl(win_, 2), name.c_str());
        click_control(merge_eh, win_, 5);
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>{warning});
        EXPECT_EQ(count_of(KIND_OBJECT), 2);
    }
}

}  // namespace
