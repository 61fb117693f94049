// The object manager's tree: the order of rows within a list, the tree the
// kinds' slots build from the world, the refresh that follows the world
// without a rebuild, expanding an Object, selecting by row, and rows that
// never outlive their entities.
#include "objmantest.h"
#include "apptest.h"

#include "model/axis.h"
#include "model/hierarchy.h"
#include "model/light.h"
#include "model/objman.h"

#include <array>

namespace {

int redraws = 0;
void count_redraw() { ++redraws; }

/* Whether any row of the tree names e. */
bool tree_names(const entity_rec* e) {
    for (int i = 0;; ++i) {
        int counter = -1;
        entity_rec* at = nullptr;
        if (objman_item_at_row(objman_root(), &counter, i, &at) == nullptr) return false;
        if (at == e) return true;
    }
}

/* A quad per polygon in a row, one object in the scene. */
ZIZobject* quads(int n) { return coloured_object(std::vector<std::array<u8, 3>>((std::size_t)n, {200, 200, 200})); }

/* The order rules alone, on bare records in one list. */
class RowOrder : public RegistryTest {
  protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // A refresh with nothing listed leaves a tree whose rows are known.
        objman_reset();
        objman_install(count_redraw);
        objman_refresh();
    }
    void TearDown() override {
        objman_install(nullptr);
        objman_reset();
        RegistryTest::TearDown();
    }
};

TEST_F(RowOrder, KindThenNameWhateverTheCreationOrder) {
    struct Made {
        u32 kind;  // 0: a label row
        const char* name;
    };
    struct Case {
        const char* id;
        std::vector<Made> made;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"light, object, viewpoint", {{KIND_VPOINT, "cam"}, {KIND_OBJECT, "box"}, {KIND_LIGHT, "lamp"}},
         {"lamp", "box", "cam"}},
        {"the same made otherwise", {{KIND_LIGHT, "lamp"}, {KIND_VPOINT, "cam"}, {KIND_OBJECT, "box"}},
         {"lamp", "box", "cam"}},
        {"names within a kind", {{KIND_OBJECT, "b"}, {KIND_OBJECT, "c"}, {KIND_OBJECT, "a"}}, {"a", "b", "c"}},
        {"names compare as bytes", {{KIND_OBJECT, "b"}, {KIND_OBJECT, "B"}, {KIND_OBJECT, "a1"}},
         {"B", "a1", "b"}},
        {"sensor and viewpoint", {{KIND_SENSOR, "mouse1"}, {KIND_VPOINT, "view_startup"}},
         {"mouse1", "view_startup"}},
        {"label first, textures, then attached kinds",
         {{KIND_UVMAP, "uv"}, {KIND_POLYGON, "p1"}, {KIND_TEXTURE, "tz"}, {KIND_AXIS, "ax"},
          {0, "Number of polys : 12 "}, {KIND_TEXTURE, "ta"}},
         {"Number of polys : 12 ", "ta", "tz", "ax", "p1", "uv"}},
        {"a label made last still leads", {{KIND_OBJECT, "a"}, {0, "label"}}, {"label", "a"}},
        {"windows under a viewpoint", {{KIND_WINDOW_ZIZ, "w2"}, {KIND_WINDOW_ZIZ, "w1"}}, {"w1", "w2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        list* rows = list_create("rows");
        std::vector<entity_rec*> made;
        for (const Made& m : c.made) {
            if (m.kind == 0) {
                ASSERT_NE(objman_group_create(rows, m.name), nullptr);
                continue;
            }
            made.push_back(make(m.kind, m.name));
            ASSERT_NE(objman_item_create(rows, made.back()), nullptr);
        }
        std::vector<std::string> got;
        for (list_node* n = rows->first; n != nullptr; n = n->next) {
            objman_item* r = (objman_item*)n->data;
            got.push_back(r->entity != nullptr ? r->entity->name : r->label->text);
        }
        EXPECT_EQ(got, c.order);
        EXPECT_EQ(objman_rows(), (int)c.made.size());
        // The list is the test's own: its rows are dropped by hand.
        for (list_node* n = rows->first; n != nullptr; n = n->next) {
            objman_item* r = (objman_item*)n->data;
            if (r->entity != nullptr) r->entity->objman_row = nullptr;
            wzfree(r);
        }
        list_destroy(rows, false);
        objman_reset();
        objman_refresh();
    }
}

TEST_F(RowOrder, AnEntityGetsOneRowAndTheWidestRowWidensW) {
    list* rows = list_create("rows");
    entity_rec* e = make(KIND_OBJECT, "a_rather_long_object_name");
    objman_item* row = objman_item_create(rows, e);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(e->objman_row, row);
    EXPECT_EQ(objman_item_create(rows, e), row) << "a second row would outlive the entity";
    EXPECT_EQ(list_count(rows), 1);
    EXPECT_EQ(objman_widest(), 12 * (int)(std::strlen(e->name) + 1));
    const std::string long_text(60, 'x');
    objman_item* label = objman_group_create(rows, long_text.c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::strlen(label->label->text), (std::size_t)OBJMAN_LABEL_MAX - 1) << "cut to fit";
    EXPECT_EQ(objman_widest(), 12 * OBJMAN_LABEL_MAX);
    objman_row_remove(label);
    objman_row_remove(row);
    EXPECT_EQ(e->objman_row, nullptr);
    EXPECT_EQ(objman_rows(), 0);
}

/* The tree of a world with the start-up environment, as the program has it
 * once the panel is there. */
class Tree : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        app_set_verbose(0);
        objman_reset();
        objman_install(count_redraw);
        redraws = 0;
        objman_refresh();
    }
    void TearDown() override {
        objman_install(nullptr);
        objman_reset();
        EnvironmentTest::TearDown();
    }
    entity_rec* block(const char* name) {
        ZIZobject* node = ZIZobject_newblock(2, 2, 2, 0, 0);
        ZIZobject_add(node);
        return &object_new(node, "", name, nullptr, 0, 0, 1)->head;
    }
};

TEST_F(Tree, TheWorldIsListedUnderTheEnvironment) {
    block("box2");
    block("box1");
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " box1", " box2", " view_startup",
                                                     "  window_startup"}));
    EXPECT_EQ(objman_rows(), 5);
    EXPECT_GT(redraws, 0) << "the panel is asked to redraw";
}

// Lights hang under the Environment beside the other principal kinds; a
// cut light's row goes with it and its paste gets one.
TEST_F(Tree, LightsAreListedUnderTheEnvironment) {
    block("box1");
    ASSERT_NE(light_generate("sun1", LIGHT_DIRECTED, 0.5f, ZIZuniverse_getviewpoint()), nullptr);
    light_entity* lamp = light_generate("lamp1", LIGHT_POINT, 0.5f, ZIZuniverse_getviewpoint());
    ASSERT_NE(lamp, nullptr);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " lamp1", " sun1", " box1",
                                                     " view_startup", "  window_startup"}));
    lamp->head.ops->op_cut(&lamp->head);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " sun1", " box1",
                                                     " view_startup", "  window_startup"}));
    xvt_responder_push_text("lamp2");
    entity_rec* copy = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
    ASSERT_NE(copy, nullptr);
    copy->ops->op_paste(copy);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " lamp2", " sun1", " box1",
                                                     " view_startup", "  window_startup"}));
}

TEST_F(Tree, RefreshAddsAndSweepsRowsWithoutARebuild) {
    entity_rec* a = block("a");
    entity_rec* b = block("b");
    objman_refresh();
    void* a_row = a->objman_row;
    ASSERT_NE(a_row, nullptr);

    // A new entity gets its row; the others keep theirs.
    entity_rec* c = block("c");
    objman_refresh();
    EXPECT_EQ(a->objman_row, a_row) << "no rebuild for a new entity";
    EXPECT_TRUE(tree_names(c));

    // Deleting frees the entity: its row leaves at once, before any refresh.
    b->ops->op_delete(b);
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " a", " c", " view_startup",
                                                     "  window_startup"}));
    EXPECT_EQ(objman_rows(), 5);

    // An entity that left the list some other way is swept at the refresh.
    list_remove(entity_list_get(), c->own_node, false);
    c->own_node = nullptr;
    objman_refresh();
    EXPECT_FALSE(tree_names(c));
    EXPECT_EQ(objman_rows(), 4);
    EXPECT_EQ(a->objman_row, a_row);
    wzfree(c);

    // A rebuild asked for starts from the root again.
    objman_rebuild();
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " a", " view_startup",
                                                     "  window_startup"}));
}

// A refresh after a frame in which nothing changed does no walk; every kind
// of change made after such a frame must still show at the next refresh.
TEST_F(Tree, EachChangeAfterAQuietFrameShowsAtTheNextRefresh) {
    entity_rec* a = block("a");
    entity_rec* b = block("b");
    objman_refresh();
    objman_refresh();  // quiet
    auto selected = [](const entity_rec* e) {
        return e->objman_row != nullptr && ((objman_item*)e->objman_row)->selected == 1;
    };
    const int before = redraws;
    objman_refresh();
    EXPECT_EQ(redraws, before + 1) << "a quiet refresh still asks the panel to redraw";

    selection_add(a);
    objman_refresh();
    EXPECT_TRUE(selected(a));
    objman_refresh();  // quiet again

    // Expanding makes the row anew: it is still shown selected.
    int counter = -1;
    ASSERT_TRUE(objman_toggle_row(objman_root(), &counter, row_of(a)));
    objman_refresh();
    EXPECT_TRUE(selected(a));
    objman_refresh();

    selection_remove(a);
    objman_refresh();
    EXPECT_FALSE(selected(a));
    objman_refresh();

    entity_rec* c = block("c");
    objman_refresh();
    EXPECT_TRUE(tree_names(c));
    objman_refresh();

    b->ops->op_delete(b);
    objman_refresh();
    EXPECT_FALSE(tree_names(b));
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " a", "  Number of polys : 6 ",
                                                     " c", " view_startup", "  window_startup"}));
}

TEST_F(Tree, DeletingAViewpointTakesItsWindowRowsAndNoRowNamesAFreedEntity) {
    entity_rec* v = view_new(ZIZviewpoint_new(), nullptr, "cam");
    objman_refresh();
    ASSERT_NE(v->objman_row, nullptr);
    window_entity* w = (window_entity*)entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
    ASSERT_NE(w, nullptr);
    // The window shows cam now; a rebuild lists it below cam.
    w->viewpoint = v;
    objman_rebuild();
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " cam", "  window_startup",
                                                     " view_startup"}));
    // Freed without its windows (the window is kept): the window's row goes
    // with the viewpoint's and is not drawn until its viewpoint has a row.
    entity_free(v);
    w->viewpoint = nullptr;
    EXPECT_EQ(w->head.objman_row, nullptr);
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " view_startup"}));
    EXPECT_EQ(objman_rows(), 2);
}

TEST_F(Tree, ExpandingAnObjectShowsItsPolygonCountFirst) {
    entity_rec* o = &object_new(quads(12), "", "quads", nullptr, 0, 0, 1)->head;
    objman_refresh();
    const int n = objman_rows();
    int row = row_of(o);
    ASSERT_GE(row, 0);
    int counter = -1;
    EXPECT_TRUE(objman_toggle_row(objman_root(), &counter, row));
    EXPECT_EQ(o->objman_expanded, 1);
    EXPECT_EQ(objman_rows(), n + 1);
    counter = -1;
    entity_rec* below = o;
    objman_item* label = objman_item_at_row(objman_root(), &counter, row_of(o) + 1, &below);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(below, nullptr) << "a label row";
    EXPECT_STREQ(label->label->text, "Number of polys : 12 ");
    EXPECT_EQ(label->parent, o->objman_row);

    // The flag survives a rebuild; toggling again collapses.
    objman_rebuild();
    objman_refresh();
    EXPECT_EQ(objman_rows(), n + 1);
    counter = -1;
    EXPECT_TRUE(objman_toggle_row(objman_root(), &counter, row_of(o)));
    EXPECT_EQ(objman_rows(), n);

    // Only Object rows expand.
    counter = -1;
    EXPECT_FALSE(objman_toggle_row(objman_root(), &counter, 0)) << "the Environment";
}

TEST_F(Tree, AnExpandedObjectWithTheLongestNameStillShowsItsRows) {
    const std::string name(39, 'n');
    entity_rec* o = &object_new(quads(3), "", name.c_str(), nullptr, 0, 0, 1)->head;
    o->objman_expanded = 1;
    objman_refresh();
    objman_item* row = (objman_item*)o->objman_row;
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->children, nullptr) << "its list name is cut to fit";
    EXPECT_LT(std::strlen(row->children->name), (std::size_t)LIST_NAME_MAX);
    EXPECT_STREQ(((objman_item*)row->children->first->data)->label->text, "Number of polys : 3 ");
}

TEST_F(Tree, ClickingARowTogglesItsSelection) {
    entity_rec* a = block("a");
    objman_refresh();
    struct Step {
        const char* id;
        int row;
        bool handled;
        bool a_selected;
    };
    const Step steps[] = {
        {"select a", row_of(a), true, true},
        {"deselect a", row_of(a), true, false},
        {"past the last row", 50, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        int counter = -1;
        EXPECT_EQ(objman_select_row(objman_root(), &counter, s.row), s.handled);
        EXPECT_EQ(entity_is_selected(a), s.a_selected);
        objman_refresh();
        EXPECT_EQ(((objman_item*)a->objman_row)->selected, s.a_selected ? 1 : 0);
    }
    // A label row selects nothing.
    a->objman_expanded = 1;
    objman_rebuild();
    objman_refresh();
    int counter = -1;
    EXPECT_FALSE(objman_select_row(objman_root(), &counter, row_of(a) + 1));
    EXPECT_EQ(selection_count(MASK_ALL), 0);
}

TEST_F(Tree, ChildObjectsAndAxesHangBelowTheirObject) {
    entity_rec* a = block("a");
    entity_rec* b = block("b");
    entity_rec* c = block("c");
    ASSERT_TRUE(object_attach_checked(a, b));
    ASSERT_TRUE(object_attach_checked(b, c));
    ZIZobject* gizmo = ZIZobject_newblock(1, 1, 1, 0, 0);
    ZIZobject_add(gizmo);
    axis_new(a, gizmo);
    objman_refresh();  // the link asked for a rebuild
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " a", "  axis_a", "  b", "   c",
                                                     " view_startup", "  window_startup"}));
    // Unlinked from both sides, the middle Object and its former child are
    // listed at the top after the rebuild the unlinking asks for.
    hierarchy_remove_links(b);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " a", "  axis_a", " b", " c",
                                                     " view_startup", "  window_startup"}));
}

TEST_F(Tree, WithoutAPanelRefreshesDoNothing) {
    objman_install(nullptr);
    objman_reset();
    block("a");
    objman_refresh();
    EXPECT_EQ(objman_root(), nullptr);
    EXPECT_EQ(objman_rows(), 0);
}

}  // namespace
