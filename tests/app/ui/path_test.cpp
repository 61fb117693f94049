// Path and Path_node entities: loading path files with the ".pth" retry,
// Open Path and its cancelled prompt, moving and scaling a path with and
// without markers, picked nodes, deletion and the associated Object.
#include "pathtest.h"

#include "model/object.h"
#include "model/objman.h"

namespace {

using Paths = PathFixture;

// A name without an extension gets a second try with ".pth" added; a name that has one is tried
// only as it stands. The node counts tell which file was read.
TEST_F(Paths, LoadRetriesOnlyABareNameWithThePathExtension) {
    write_path("walk.pth", {{0, 0, 0}, {1, 0, 0}});
    // This file exists so that the "walk.x" case means something: a wrong retry would find it and
    // return a path of one node instead of null.
    write_path("walk.x.pth", {{0, 0, 0}});
    StdoutCapture quiet;
    ZIZobject* templ = icon_object(ICON_PATH_NODE);
    struct Case {
        std::string name;
        int nodes;  // -1: no path
    } cases[] = {
        {dir.file("walk"), 2},       // bare: retried as walk.pth
        {dir.file("walk.pth"), 2},   // as named
        {dir.file("walk.x"), -1},    // has an extension: not retried
        {dir.file("absent"), -1},    // neither exists
        {dir.path() + "/" + std::string(130, 'w'), -1},  // longer than a file name may be
    };
    for (const Case& c : cases) {
        ZIZpath* p = path_load_file(c.name.c_str(), templ);
        if (c.nodes < 0) {
            EXPECT_EQ(p, nullptr) << c.name;
        } else {
            ASSERT_NE(p, nullptr) << c.name;
            EXPECT_EQ(ZIZpath_numnodes(p), c.nodes) << c.name;
            // The path was loaded without an entity to own it, so the test deletes it before the
            // next case.
            ZIZpath_delete(p);
        }
    }
}

TEST_F(Paths, OpenPathLeavesAnUnmodifiedHiddenPathWithItsIconBehindTheFirstNode) {
    write_path("walk.pth", {{4, 1, 2}, {6, 1, 2}, {6, 1, 5}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_FILE_OPEN, "Select path file..."));
    EXPECT_EQ(p->head.modified, 0);
    EXPECT_EQ(p->visible, 0);
    EXPECT_EQ(ZIZpath_getvisible(p->path), 0);
    EXPECT_EQ(std::string(p->head.file_name), dir.file("walk.pth"));
    EXPECT_EQ(std::string(p->icon_file), "nodeicon.nff");
    EXPECT_EQ(ZIZpath_numnodes(p->path), 3);
    EXPECT_EQ((std::array<int, 3>{p->red, p->green, p->blue}), (std::array<int, 3>{255, 255, 255}));
    float ext[3];
    ZIZobject_getextents(p->head.node, ext);
    ASSERT_GT(ext[2], 0.0f);
    // The first node looks along z: half the icon's depth back is -z.
    expect_near3(object_position(p->head.node), {4, 1, 2 - 0.5f * ext[2]}, "icon");
    // Every node got its marker, hung on the icon and kept out of the scene.
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n))
        EXPECT_NE(ZIZpathnode_getmarker(n), nullptr);
}

TEST_F(Paths, CancellingTheNamePromptLeavesNoPath) {
    write_path("walk.pth", {{0, 0, 0}, {1, 0, 0}});
    // Answers are queued in the order the prompts come: the file first, then the name. The cancel
    // therefore arrives when a file has already been chosen.
    xvt_responder_push_file(dir.path().c_str(), "walk.pth");
    xvt_responder_push_cancel();
    {
        StdoutCapture quiet;
        path_open();
    }
    EXPECT_EQ(count_of(KIND_PATH), 0);
    // The engine's own list is checked besides the entities, as an engine path left behind would
    // not show in the entity count.
    EXPECT_EQ(ZIZuniverse_getpaths(), nullptr);
}

TEST_F(Paths, AFileThatDoesNotLoadMakesNothing) {
    dir.write("bad.pth", "not a path\n");
    xvt_responder_push_file(dir.path().c_str(), "bad.pth");
    {
        StdoutCapture quiet;
        path_open();
    }
    EXPECT_EQ(count_of(KIND_PATH), 0);
    EXPECT_EQ(ZIZuniverse_getpaths(), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to load path\n"));
}

TEST_F(Paths, TranslatingMovesTheNodesThatHaveMarkersAndOtherwiseOnlyTheIcon) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    // Opened: every node has a marker hung on the icon.
    path_entity* hung = open_path("walk.pth", "hung");
    ASSERT_NE(hung, nullptr);
    // Made straight from the file: no marker yet.
    StdoutCapture quiet;
    // path_open is bypassed here because it hangs the markers. The parts are put together by hand:
    // marker source, engine path, icon, then the entity that joins them.
    ZIZobject* source = path_marker_source_new();
    ZIZpath* bare_path = path_load_file(dir.file("walk.pth").c_str(), source);
    ASSERT_NE(bare_path, nullptr);
    path_entity* bare = path_new("bare", "", "nodeicon.nff", bare_path,
                                 path_icon_create(bare_path, 1.0f, false), source, path_settings{});
    ASSERT_NE(bare, nullptr);

    const float v[3] = {1.0f, 2.0f, 3.0f};
    for (path_entity* p : {hung, bare}) {
        // The icon stands behind the first node and not on it, so the move is measured from where
        // the icon was.
        vec3 icon = object_position(p->head.node);
        p->head.ops->op_translate(&p->head, v, 1);
        expect_near3(object_position(p->head.node), {icon[0] + 1, icon[1] + 2, icon[2] + 3}, p->head.name);
    }
    // The hung path's nodes move by v, (0,0,0) to (1,2,3) and (2,0,0) to (3,2,3). The bare path
    // has no markers to carry its nodes along, so they stay where the file put them.
    expect_near3(node_position(nth_node(hung->path, 0)), {1, 2, 3}, "hung first");
    expect_near3(node_position(nth_node(hung->path, 1)), {3, 2, 3}, "hung second");
    expect_near3(node_position(nth_node(bare->path, 0)), {0, 0, 0}, "bare first");
    expect_near3(node_position(nth_node(bare->path, 1)), {2, 0, 0}, "bare second");
}

// Scaling is for the size of the icon and markers, not the route. With factor 2 the icon's extent
// doubles, while the second node stays at (2,0,0) instead of going to (4,0,0).
TEST_F(Paths, ScalingAHiddenPathShowsItsMarkersAndKeepsTheNodes) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    const float f[3] = {2.0f, 2.0f, 2.0f};
    float before[3], after[3];
    ZIZobject_getextents(p->head.node, before);
    p->head.ops->op_scale(&p->head, f);
    ZIZobject_getextents(p->head.node, after);
    EXPECT_EQ(p->visible, 1);
    EXPECT_EQ(ZIZpath_getvisible(p->path), 1);
    EXPECT_NEAR(after[0], 2 * before[0], 1e-3);
    expect_near3(node_position(nth_node(p->path, 1)), {2, 0, 0}, "second node");
    expect_near3(node_position(nth_node(p->path, 2)), {2, 0, 2}, "third node");
}

TEST_F(Paths, PickingANodeMarkerTwiceSelectsItThenFreesItsEntity) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    ZIZobject* marker = ZIZpathnode_getmarker(nth_node(p->path, 1));
    ASSERT_TRUE(node_is_pathnode_marker(marker));
    EXPECT_FALSE(node_is_pathnode_marker(p->head.node));
    EXPECT_EQ(pathnode_for_pick(p->head.node), nullptr);

    // The entity for a node is made when its marker is picked. Anything but a marker, such as the
    // icon just above, gives null.
    entity_rec* n = pathnode_for_pick(marker);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, (u32)KIND_PATH_NODE);
    EXPECT_STREQ(n->name, "path_node");
    EXPECT_EQ(entity_kind_of_node(marker), (u32)KIND_PATH_NODE);
    selection_toggle(n);
    EXPECT_TRUE(entity_is_selected(n));
    // A second pick finds the same entity and deselects it, which frees it.
    EXPECT_EQ(pathnode_for_pick(marker), n);
    // n is dangling after this call, so only the count is looked at.
    selection_toggle(n);
    EXPECT_EQ(count_of(KIND_PATH_NODE), 0);
}

TEST_F(Paths, APickedNodeMovesAndTurnsItsEngineNode) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    ZIZpathnode* node = nth_node(p->path, 1);
    entity_rec* n = pathnode_for_pick(ZIZpathnode_getmarker(node));
    ASSERT_NE(n, nullptr);
    const float v[3] = {0.0f, 1.0f, 0.0f};
    n->ops->op_translate(n, v, 1);
    expect_near3(node_position(node), {2, 1, 0}, "moved node");
    expect_near3(node_position(nth_node(p->path, 0)), {0, 0, 0}, "other node");
    // A quarter turn about y, as x, y, z, w: sin 45° and cos 45° are both 0.7071.
    const float q[4] = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    n->ops->op_set_orientation(n, q);
    float got[4];
    ZIZpathnode_getorientation(node, got);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], q[i], 1e-4);
    // The entity was never selected, so no deselection will free it; it is deleted by hand. That
    // also takes the node off the path.
    n->ops->op_delete(n);
    selection_clear();
}

TEST_F(Paths, DeletingAPathWithASelectedNodeFreesTheNodeEntityFirst) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    // Picking many is switched on so that the node and its path are selected together, and off
    // again before the delete.
    workspace_set_pick_many(1);
    entity_rec* n = pathnode_for_pick(ZIZpathnode_getmarker(nth_node(p->path, 1)));
    ASSERT_NE(n, nullptr);
    selection_add(n);
    selection_add(&p->head);
    workspace_set_pick_many(0);
    // Both n and p are gone after this. The node entity refers to a node of the path, so it has to
    // go before the path does.
    p->head.ops->op_delete(&p->head);
    EXPECT_EQ(count_of(KIND_PATH_NODE), 0);
    EXPECT_EQ(count_of(KIND_PATH), 0);
    EXPECT_EQ(selection_count(MASK_SELECTABLE), 0);
    EXPECT_EQ(ZIZuniverse_getpaths(), nullptr);
    ZIZuniverse_go1();  // the deleted objects are freed at the end of the frame
}

TEST_F(Paths, DeletingANodeTakesItOffItsPath) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    entity_rec* n = pathnode_for_pick(ZIZpathnode_getmarker(nth_node(p->path, 1)));
    ASSERT_NE(n, nullptr);
    selection_add(n);
    n->ops->op_delete(n);
    EXPECT_EQ(count_of(KIND_PATH_NODE), 0);
    EXPECT_EQ(selection_count(MASK_SELECTABLE), 0);
    ASSERT_EQ(ZIZpath_numnodes(p->path), 2);
    // Index 1 now reaches what was the third node, so the middle one was removed and the rest
    // closed up.
    expect_near3(node_position(nth_node(p->path, 1)), {4, 0, 0}, "the node after it");
    EXPECT_EQ(p->head.modified, 1);
    ZIZuniverse_go1();
}

TEST_F(Paths, DeletingTheAssociatedObjectStopsThePathAndHandsItBackToTheViewpoint) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    ZIZobject* block = ZIZobject_newblock(1, 1, 1, 0, 0);
    entity_rec* cart = &object_new(block, "", "cart", nullptr, 0, 0, 0)->head;
    // The association is held twice, by the engine path and by the entity, and so is the playing
    // state below. The test sets both sides itself, and deleting the cart has to clear both.
    ZIZpath_setobject(p->path, block);
    p->associated = cart;
    ZIZpath_setmode(p->path, 1);
    ZIZpath_play(p->path);
    p->playing = 1;
    {
        StdoutCapture quiet;
        cart->ops->op_delete(cart);
    }
    EXPECT_EQ(p->associated, nullptr);
    EXPECT_EQ(p->playing, 0);
    EXPECT_EQ(ZIZpath_getobject(p->path), nullptr);
    // Only a stopped path starts recording.
    EXPECT_EQ(ZIZpath_record(p->path), 1);
    ZIZpath_stop(p->path);
}

TEST_F(Paths, ColourReachesTheIconAndEveryMarkerAndMarksThePath) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    p->head.ops->op_set_colour(&p->head, 255, 0, 0);
    EXPECT_EQ(p->head.modified, 1);
    EXPECT_EQ((std::array<int, 3>{p->red, p->green, p->blue}), (std::array<int, 3>{255, 0, 0}));
    int r, g, b;
    entity_get_colour(&p->head, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n)) {
        u8 mr = 0, mg = 0, mb = 0;
        // The marker's first polygon stands for the whole marker. The zeros set before the call
        // differ from the expected red, so a colour that was not read cannot pass.
        ZIZpoly_getrgb(ZIZobject_getpolys(ZIZpathnode_getmarker(n)), &mr, &mg, &mb);
        EXPECT_EQ((std::array<int, 3>{mr, mg, mb}), (std::array<int, 3>{255, 0, 0}));
    }
}

}  // namespace

namespace {

// Stands in for the redraw callback; the test calls objman_refresh itself where it needs the rows
// brought up to date.
void no_redraw() {}

/* Every row of the object manager in display order, indented by depth. */
std::vector<std::string> tree_rows() {
    std::vector<std::string> out;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the vector
    // travels through the data argument instead. A row without an entity is named by its label. A
    // node entity at depth 2 comes out as "  path_node".
    objman_walk(
        [](objman_item* row, int depth, bool, void* data) {
            ((std::vector<std::string>*)data)
                ->push_back(std::string((std::size_t)depth, ' ') +
                            (row->entity != nullptr ? row->entity->name : row->label->text));
            return true;
        },
        &out);
    return out;
}

TEST_F(Paths, APathIsListedUnderTheEnvironmentWithItsPickedNodeBeneathIt) {
    write_path("walk.pth", {{0, 0, 0}, {2, 0, 0}});
    path_entity* p = open_path("walk.pth", "walk");
    ASSERT_NE(p, nullptr);
    objman_reset();
    objman_install(no_redraw);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " walk", " view_startup", "  window_startup"}));
    entity_rec* n = pathnode_for_pick(ZIZpathnode_getmarker(nth_node(p->path, 1)));
    ASSERT_NE(n, nullptr);
    selection_add(n);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " walk", "  path_node", " view_startup", "  window_startup"}));
    // Rows built from scratch must come out in the same order as those added by refreshing.
    objman_rebuild();
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " walk", "  path_node", " view_startup", "  window_startup"}));
    // Deleting the path takes both rows: no row names a freed entity.
    p->head.ops->op_delete(&p->head);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " view_startup", "  window_startup"}));
    // The callback is taken out and the rows are cleared, so nothing of this test's tree carries
    // over. The frame run after that frees the deleted objects.
    objman_install(nullptr);
    objman_reset();
    ZIZuniverse_go1();
}

}  // namespace
