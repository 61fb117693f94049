// Polygon entities: their names, markers, slots, rebinding after a rebuild,
// their object-manager rows, and the Polygon window's "Propagate selection".
#include "../brickimages.h"
#include "../apptest.h"
#include "../objmantest.h"

#include "mesh/zizext.h"
#include "model/objman.h"
#include "model/polygon.h"
#include "ui/kelpoly.h"
#include "ui/kelscale.h"
#include "ui/menus.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

/* Which side of its object a polygon faces: "+x", "-z", ... from its centre
 * relative to the object's position; "?" when it is on no side. */
std::string side_of(ZIZpoly* p) {
    float c[3], at[3];
    ZIZpoly_getcenter(p, c);
    ZIZobject_getposition(ZIZpoly_getobject(p), at);
    for (int a = 0; a < 3; ++a) {
        const float d = c[a] - at[a];
        if (std::fabs(std::fabs(d) - 1.0f) < 1e-3f) return std::string(d > 0 ? "+" : "-") + "xyz"[a];
    }
    return "?";
}

/* Every object in the scene or out of it. */
int objects_in_universe() {
    int n = 0;
    for (ZIZobject* o = ZIZuniverse_getobjects(); o != nullptr; o = ZIZobject_next(o)) ++n;
    for (ZIZobject* o = ZIZuniverse_getremovedobjects(); o != nullptr; o = ZIZobject_nextremoved(o)) ++n;
    return n;
}

/* The sides of every selected polygon. */
std::set<std::string> selected_sides() {
    std::set<std::string> out;
    for (entity_rec* e = selection_get_next(nullptr, KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_POLYGON))
        out.insert(side_of((ZIZpoly*)e->engine));
    return out;
}

/* The world with its tool windows, a scratch directory holding the cube
 * model and a Targa image, and cubes loaded from it as Objects. */
class PolygonWorld : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        dir_ = images_.make("kel_poly_");
        write_all(dir_ / "cube.nff", CUBE_NFF);
        workspace_set_pick_many(1);
    }
    void TearDown() override {
        workspace_set_pick_many(0);
        polygon_after_delete_set(nullptr);
        EnvironmentTest::TearDown();
        images_.restore();
    }
    entity_rec* cube(const char* name, float x = 0.0f) {
        ZIZobject* node = object_load_scaled((dir_ / "cube.nff").c_str(), 1.0f, 0, 0);
        EXPECT_NE(node, nullptr);
        const float at[3] = {x, 0, 0};
        ZIZobject_setposition(node, at);
        object_entity* o = object_new(node, "cube.nff", name, nullptr, 0, 0, 0);
        return o != nullptr ? &o->head : nullptr;
    }
    /* An Object of one square. */
    entity_rec* square(const char* name) {
        ZIZobject* node = coloured_object({{255, 255, 255}});
        object_entity* o = object_new(node, "", name, nullptr, 0, 0, 0);
        return o != nullptr ? &o->head : nullptr;
    }
    static ZIZpoly* face(entity_rec* object, const std::string& side) {
        for (ZIZpoly* p = ZIZobject_getpolys(object->node); p != nullptr; p = ZIZpoly_next(p))
            if (side_of(p) == side) return p;
        ADD_FAILURE() << "no face " << side;
        return nullptr;
    }
    /* Picks a polygon as a right click does: its entity made and selected. */
    static entity_rec* pick(entity_rec* object, ZIZpoly* p) {
        entity_rec* e = polygon_find(p);
        if (e == nullptr) e = polygon_new(p, object->node, object);
        selection_toggle(e);
        return e;
    }
    static entity_rec* pick(entity_rec* object, const std::string& side) {
        return pick(object, face(object, side));
    }
    BrickImages images_;
    fs::path dir_;
};

/* ---- Records ------------------------------------------------------------ */

// The name shows the polygon's whole handle, however wide a pointer is: two
// polygons whose handles differ only above 32 bits get different names.
TEST(PolygonName, ShowsTheWholeHandleInHexadecimal) {
    struct Case {
        std::uintptr_t handle;
        std::size_t size;
        const char* name;
    };
    std::vector<Case> cases = {
        {0x1234, ENTITY_NAME_MAX, "poly_0x1234"},
        {0xabcdef, ENTITY_NAME_MAX, "poly_0xabcdef"},
        {0, ENTITY_NAME_MAX, "poly_0x0"},
        {0x1234, 8, "poly_0x"},  // cut to the buffer
    };
    if (sizeof(std::uintptr_t) == 8) {
        cases.push_back({(std::uintptr_t)0x7f3a00001234ull, ENTITY_NAME_MAX, "poly_0x7f3a00001234"});
        cases.push_back({(std::uintptr_t)0xfedcba9876543210ull, ENTITY_NAME_MAX,
                         "poly_0xfedcba9876543210"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[ENTITY_NAME_MAX];
        std::memset(name, 'x', sizeof name);
        polygon_name_make(name, c.size, (const ZIZpoly*)c.handle);
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(PolygonWorld, ANewEntityHoldsThePolygonItsObjectAndItsOwner) {
    entity_rec* box = cube("box");
    ZIZpoly* p = face(box, "+z");
    entity_rec* e = polygon_new(p, box->node, box);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, KIND_POLYGON);
    EXPECT_EQ(e->engine, (void*)p);
    EXPECT_EQ(e->node, box->node);
    EXPECT_EQ(e->owner, box);
    EXPECT_EQ(e->modified, 0);
    char name[ENTITY_NAME_MAX];
    polygon_name_make(name, sizeof name, p);
    EXPECT_STREQ(e->name, name);
    EXPECT_EQ(polygon_find(p), e);
    EXPECT_EQ(entity_find_by_handle(p, KIND_POLYGON), e);
    // No cut, paste, orientation, save or colour query: those slots stay empty.
    EXPECT_EQ(e->ops->op_cut, nullptr);
    EXPECT_EQ(e->ops->op_paste, nullptr);
    EXPECT_EQ(e->ops->op_set_orientation, nullptr);
    EXPECT_EQ(e->ops->op_save, nullptr);
    EXPECT_EQ(e->ops->op_get_colour, nullptr);

    polygon_free(e);
    EXPECT_EQ(polygon_find(p), nullptr);
    EXPECT_EQ(ZIZobject_numpolys(box->node), 6) << "the engine polygon stays";
}

TEST_F(PolygonWorld, NullArgumentsGiveTheirWarnings) {
    EXPECT_EQ(polygon_new(nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to complete polygon selection\n"));
    polygon_free(nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to complete polygon remove list\n"));
    polygon_del(nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "invalid poly passed to delete poly \n"));
    polygon_copy(nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Unable to copy\n"));
    EXPECT_EQ(count_of(KIND_POLYGON | KIND_CLIPBOARD_COPY), 0);
}

/* ---- Marker ------------------------------------------------------------- */

// The marker sits at the polygon's centre with its z axis along the normal,
// sized by the mean distance to the corners (the sum starting at 1).
TEST_F(PolygonWorld, TheMarkerStandsOnThePolygonSizedToIt) {
    entity_rec* box = cube("box", 3.0f);
    entity_rec* e = pick(box, "+x");
    selection_entity* s = selection_find_by_entity(e);
    ASSERT_NE(s, nullptr);
    ZIZobject* marker = s->head.node;
    ASSERT_NE(marker, nullptr);

    float at[3], q[4], z[3], normal[3], centre[3];
    ZIZobject_getposition(marker, at);
    ZIZpoly_getcenter((ZIZpoly*)e->engine, centre);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(at[a], centre[a], 1e-4f);
    ZIZobject_getorientation(marker, q);
    const float up[3] = {0, 0, 1};
    ZIZquat_rotatevector(up, q, z);
    ZIZpoly_getnormal((ZIZpoly*)e->engine, normal);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(z[a], normal[a], 1e-4f);

    // A face of side 2: four corners at sqrt(2) from the centre.
    const float expected = (1.0f + 4.0f * std::sqrt(2.0f)) / 4.0f * 0.08f;
    EXPECT_NEAR(ZIZobject_getradius(marker) / ZIZobject_getradius(icon_object(ICON_POLY_MARKER)),
                expected, 1e-3f);
    EXPECT_EQ(s->handle, box->node) << "the marker hangs on the polygon's object";
}

TEST_F(PolygonWorld, APolygonTooSmallForItsMarkerStaysSelectedWithoutOne) {
    entity_rec* box = cube("box");
    // A marker template so small that no copy of it can be shown.
    float p[3];
    ZIZobject_getposition(icon_object(ICON_POLY_MARKER), p);
    ZIZobject_scale(icon_object(ICON_POLY_MARKER), 0.005f, p);
    ZIZobject_scale(icon_object(ICON_POLY_MARKER), 0.005f, p);
    const int objects_before = objects_in_universe();

    entity_rec* e = pick(box, "+z");
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "polygon to small to show selection marker\n"));
    ASSERT_TRUE(entity_is_selected(e));
    EXPECT_EQ(selection_find_by_entity(e)->head.node, nullptr);
    EXPECT_EQ(objects_in_universe(), objects_before) << "the refused copy is not left behind";

    selection_toggle(e);  // deselecting a mark without a marker
    EXPECT_EQ(count_of(KIND_POLYGON | KIND_SELECTION), 0);
}

/* ---- Picking again, deleting -------------------------------------------- */

TEST_F(PolygonWorld, PickingAgainReleasesThePolygon) {
    entity_rec* box = cube("box");
    ZIZpoly* p = face(box, "+y");
    pick(box, p);
    ASSERT_NE(polygon_find(p), nullptr);
    pick(box, p);
    EXPECT_EQ(polygon_find(p), nullptr) << "deselecting frees the entity";
    EXPECT_EQ(selection_count(MASK_ALL), 0);
    EXPECT_EQ(ZIZobject_numpolys(box->node), 6);
}

int after_delete_runs = 0;
void count_after_delete() {
    ++after_delete_runs;
}

TEST_F(PolygonWorld, DeletingAPolygonTakesItOutOfItsObject) {
    entity_rec* box = cube("box");
    ZIZpoly* top = face(box, "+z");
    entity_rec* e = pick(box, top);
    entity_rec* other = pick(box, "-z");
    after_delete_runs = 0;
    polygon_after_delete_set(count_after_delete);

    e->ops->op_delete(e);
    EXPECT_EQ(ZIZobject_numpolys(box->node), 5);
    EXPECT_EQ(polygon_find(top), nullptr);
    EXPECT_EQ(count_of(KIND_POLYGON), 1);
    EXPECT_TRUE(entity_is_selected(other)) << "the other polygon stays selected";
    EXPECT_EQ(after_delete_runs, 1) << "the manipulator step runs once";
    for (ZIZpoly* p = ZIZobject_getpolys(box->node); p != nullptr; p = ZIZpoly_next(p))
        EXPECT_NE(side_of(p), "+z");

    // Deleting a polygon that is not selected frees its entity too.
    ZIZpoly* side = face(box, "+x");
    entity_rec* loose = polygon_new(side, box->node, box);
    loose->ops->op_delete(loose);
    EXPECT_EQ(ZIZobject_numpolys(box->node), 4);
    EXPECT_EQ(polygon_find(side), nullptr);
}

// The engine refuses to delete an object's last polygon: the polygon is
// still there, so its entity and its mark stay too.
TEST_F(PolygonWorld, ARefusedDeleteKeepsTheEntityAndItsSelection) {
    entity_rec* tile = square("tile");
    ZIZpoly* only = ZIZobject_getpolys(tile->node);
    entity_rec* e = pick(tile, only);
    ZIZobject* marker = selection_find_by_entity(e)->head.node;
    after_delete_runs = 0;
    polygon_after_delete_set(count_after_delete);

    StdoutCapture out;  // the engine's own warning
    e->ops->op_delete(e);
    out.take();
    EXPECT_EQ(ZIZobject_numpolys(tile->node), 1);
    EXPECT_EQ(ZIZobject_getpolys(tile->node), only);
    EXPECT_EQ(polygon_find(only), e);
    ASSERT_TRUE(entity_is_selected(e));
    EXPECT_EQ(selection_find_by_entity(e)->head.node, marker);
    EXPECT_EQ(after_delete_runs, 0) << "nothing changed, nothing to put back";

    selection_toggle(e);
    EXPECT_EQ(count_of(KIND_POLYGON | KIND_SELECTION), 0);
}

// The whole chain: the edit menu's delete over the selected polygon.
TEST_F(PolygonWorld, EditDeleteRemovesTheSelectedPolygons) {
    entity_rec* box = cube("box");
    pick(box, "+z");
    pick(box, "-x");
    xvt_responder_push_control(2);  // "Delete All"
    edit_delete_confirm();
    EXPECT_EQ(ZIZobject_numpolys(box->node), 4);
    EXPECT_EQ(count_of(KIND_POLYGON | KIND_SELECTION), 0);
}

/* ---- Slots -------------------------------------------------------------- */

TEST_F(PolygonWorld, TheColourToolColoursOnlyTheSelectedPolygon) {
    entity_rec* box = cube("box");
    ZIZpoly* top = face(box, "+z");
    entity_rec* e = pick(box, top);
    selection_set_colour(255, 0, 0);
    EXPECT_EQ(ZIZpoly_getcolor12(top), 0xF00);
    for (ZIZpoly* p = ZIZobject_getpolys(box->node); p != nullptr; p = ZIZpoly_next(p)) {
        if (p == top) continue;
        EXPECT_EQ(ZIZpoly_getcolor12(p), 0xFFF);
    }
    EXPECT_EQ(e->modified, 1);
}

TEST_F(PolygonWorld, TexturesAreAppliedAndScaledOnThePolygon) {
    entity_rec* box = cube("box");
    ZIZpoly* top = face(box, "+z");
    entity_rec* e = pick(box, top);
    char file[] = "brick.tga";
    e->ops->op_apply_texture(e, file, 0, 0);
    ZIZtextureinfo info{};
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    const float start = info.scale;
    EXPECT_FALSE(ZIZpoly_gettextureinfo(face(box, "-z"), &info)) << "only the polygon is textured";

    // The Scale window first undoes the factors it gave before, then gives
    // the new ones: enlarging by 2, then by 3, leaves a pattern 3 times as
    // large, so the texture's own scale (repeats) goes by 1/3.
    const float two[3] = {2, 2, 2}, half[3] = {0.5f, 0.5f, 0.5f}, three[3] = {3, 3, 3};
    e->ops->op_scale(e, two);
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    EXPECT_NEAR(info.scale, start / 2.0f, 1e-5f);
    e->ops->op_scale(e, half);
    e->ops->op_scale(e, three);
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    EXPECT_NEAR(info.scale, start / 3.0f, 1e-5f);

    // A factor that is no positive number leaves the texture alone.
    const float zero[3] = {0, 1, 1}, nan[3] = {NAN, 1, 1};
    e->ops->op_scale(e, zero);
    e->ops->op_scale(e, nan);
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    EXPECT_NEAR(info.scale, start / 3.0f, 1e-5f);

    char missing[] = "no_such_texture.tga";
    StdoutCapture out;  // the engine reports the missing image
    e->ops->op_apply_texture(e, missing, 0, 0);
    out.take();
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "unable to apply texture 'no_such_texture.tga' to polygon\n"));
}

// In the Scale window a Polygon shows its texture's scale, and the sliders
// enlarge its pattern; its Object keeps its size, and Set Absolute passes
// the Polygon over.
TEST_F(PolygonWorld, TheScaleWindowScalesThePolygonsTexture) {
    entity_rec* box = cube("box");
    ZIZpoly* top = face(box, "+z");
    char file[] = "brick.tga";
    ASSERT_TRUE(ZIZpoly_settexture(top, file, 0, 0));
    ZIZtextureinfo info{};
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    const float start = info.scale;
    pick(box, top);
    ASSERT_TRUE(tool_window_open(tool_window_get(TW_SCALE), scale_eh));
    pump();
    xvt_win win = tool_window_get(TW_SCALE)->window;
    ASSERT_NE(win, nullptr);
    scale_dialog_update();
    char shown[32];
    std::snprintf(shown, sizeof shown, "%2.3f", (double)start);
    EXPECT_EQ(text_of(win, SCALE_SIZE_X), shown);
    EXPECT_EQ(text_of(win, SCALE_SIZE_Y), "0.000");

    scroll_control(scale_eh, win, SCALE_BAR_X, XVT_SC_THUMB, 0);  // the top: twice as large
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    EXPECT_NEAR(info.scale, start / 2.0f, 1e-5f);
    scroll_control(scale_eh, win, SCALE_BAR_X, XVT_SC_THUMB, 50);  // the middle: as it was
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    EXPECT_NEAR(info.scale, start, 1e-5f);

    xvt_win_set_title(xvt_win_get_ctl(win, SCALE_SIZE_X), "5");
    xvt_win_set_title(xvt_win_get_ctl(win, SCALE_SIZE_Y), "5");
    xvt_win_set_title(xvt_win_get_ctl(win, SCALE_SIZE_Z), "5");
    click_control(scale_eh, win, SCALE_SET);
    ASSERT_TRUE(ZIZpoly_gettextureinfo(top, &info));
    EXPECT_NEAR(info.scale, start, 1e-5f);
    float extents[3];
    ZIZobject_getextents(box->node, extents);
    for (float x : extents) EXPECT_NEAR(x, 2.0f, 1e-4f);
    xvt_win_destroy(win);
}

// Deleting an Object deselects, and so frees, its Polygon entities.
TEST_F(PolygonWorld, DeletingTheObjectFreesItsPolygons) {
    entity_rec* box = cube("box");
    entity_rec* keep = cube("keep", 10.0f);
    pick(box, "+z");
    pick(box, "-x");
    entity_rec* kept = pick(keep, "+z");
    box->ops->op_delete(box);
    EXPECT_EQ(count_of(KIND_POLYGON), 1);
    EXPECT_EQ(selection_count(MASK_ALL), 1);
    EXPECT_TRUE(entity_is_selected(kept));
}

// Copy holds the polygon's whole Object; paste makes a new Object of it.
TEST_F(PolygonWorld, CopyThenPasteGivesTheWholeObject) {
    entity_rec* box = cube("box");
    ((object_entity*)box)->docalc = 1;
    std::snprintf(((object_entity*)box)->vrml_anchor, OBJECT_ANCHOR_MAX, "http://example.org/");
    pick(box, "+z");
    xvt_responder_push_control(1);  // "Copy"
    edit_copy_confirm();
    entity_rec* copy = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->base_kind, KIND_OBJECT);
    EXPECT_STREQ(copy->name, "box");
    EXPECT_STREQ(copy->file_name, "");
    EXPECT_STREQ(((object_entity*)copy)->vrml_anchor, "");
    EXPECT_EQ(((object_entity*)copy)->docalc, 1);
    EXPECT_EQ(copy->modified, 1);
    ASSERT_NE(copy->node, nullptr);
    EXPECT_NE(copy->node, box->node);
    EXPECT_EQ(ZIZobject_numpolys(copy->node), 6);

    xvt_responder_push_text("box2");
    edit_paste_confirm();
    entity_rec* pasted = entity_find_by_name("box2", KIND_OBJECT);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(ZIZobject_numpolys(pasted->node), 6);
    EXPECT_EQ(ZIZobject_numpolys(box->node), 6) << "the original is untouched";
}

/* ---- Rebinding ---------------------------------------------------------- */

// After a rebuild the entity follows its polygon into the new object: the
// marker moves to the new polygon, hangs on the new object, and the name is
// made from the new polygon.
TEST_F(PolygonWorld, RebindFollowsThePolygonIntoTheRebuiltObject) {
    entity_rec* box = cube("box");
    ZIZpoly* top = face(box, "+z");
    entity_rec* e = pick(box, top);
    entity_rec* loose = polygon_new(face(box, "-z"), box->node, box);  // not selected
    ZIZobject* marker = selection_find_by_entity(e)->head.node;
    ASSERT_NE(marker, nullptr);

    polylist* pl = zizext_deconstruct(box->node);
    ASSERT_NE(pl, nullptr);
    for (list_node* n = list_first(pl->vertices); n != nullptr; n = list_next(pl->vertices, n))
        ((vertex_geom*)n->data)->position[0] += 10.0f;
    ZIZobject* rebuilt = zizext_build(pl);
    ASSERT_NE(rebuilt, nullptr);
    ZIZobject_add(rebuilt);
    ZIZpoly* new_top = nullptr;
    ZIZpoly* new_bottom = nullptr;
    for (list_node* n = list_first(pl->polygons); n != nullptr; n = list_next(pl->polygons, n)) {
        poly_geom* g = (poly_geom*)n->data;
        if (g->source == top) new_top = g->rebuilt;
        if (g->source == (ZIZpoly*)loose->engine) new_bottom = g->rebuilt;
    }
    polylist_free(pl);
    ASSERT_NE(new_top, nullptr);
    ASSERT_NE(new_bottom, nullptr);

    polygon_rebind(rebuilt, new_top, e);
    polygon_rebind(rebuilt, new_bottom, loose);
    char name[ENTITY_NAME_MAX];
    polygon_name_make(name, sizeof name, new_top);
    EXPECT_STREQ(e->name, name);
    EXPECT_EQ(e->engine, (void*)new_top);
    EXPECT_EQ(e->node, rebuilt);
    selection_entity* s = selection_find_by_entity(e);
    EXPECT_EQ(s->polygon, new_top);
    EXPECT_EQ(s->handle, rebuilt);
    EXPECT_EQ(s->head.node, marker) << "the same marker follows";
    polygon_name_make(name, sizeof name, new_bottom);
    EXPECT_STREQ(loose->name, name);
    EXPECT_EQ(loose->node, rebuilt);
    EXPECT_EQ(polygon_find(new_bottom), loose);

    float at[3], centre[3];
    ZIZobject_getposition(marker, at);
    ZIZpoly_getcenter(new_top, centre);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(at[a], centre[a], 1e-4f);

    // The old object goes as a replacement would take it: the marker, off
    // it already, survives and moves with the new object.
    ZIZobject* old = box->node;
    box->node = rebuilt;
    ZIZobject_delete(old);
    const float step[3] = {0, 5, 0};
    ZIZobject_translate(rebuilt, step, 1);
    ZIZobject_getposition(marker, at);
    EXPECT_NEAR(at[1], centre[1] + 5.0f, 1e-4f);

    selection_toggle(e);  // the marker comes off the new object and goes
    EXPECT_EQ(polygon_find(new_top), nullptr);
    polygon_free(loose);
}

/* ---- Object manager ----------------------------------------------------- */

class PolygonRows : public PolygonWorld {
  protected:
    void SetUp() override {
        PolygonWorld::SetUp();
        objman_reset();
        objman_install(no_redraw);
        objman_refresh();
    }
    void TearDown() override {
        objman_install(nullptr);
        objman_reset();
        PolygonWorld::TearDown();
    }
    static void no_redraw() {}
};

TEST_F(PolygonRows, APickedPolygonIsListedUnderItsObject) {
    entity_rec* box = cube("box");
    entity_rec* e = pick(box, "+z");
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " box", std::string("  ") + e->name,
                                                     " view_startup", "  window_startup"}));
    objman_item* row = (objman_item*)e->objman_row;
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->holder->name, "object list box") << "named after the Object";
    entity_rec* second = pick(box, "-z");
    objman_refresh();
    ASSERT_NE(second->objman_row, nullptr);
    EXPECT_EQ(((objman_item*)second->objman_row)->holder, row->holder) << "one list per Object";
    selection_toggle(second);

    // Deselecting frees the entity, and its row goes with it.
    selection_toggle(e);
    objman_refresh();
    EXPECT_EQ(tree_rows(), (std::vector<std::string>{"environment", " box", " view_startup",
                                                     "  window_startup"}));

    // A long Object name is cut to fit the list's name.
    entity_rec* longer = cube("a_rather_long_object_name_of_39_chars__");
    entity_rec* far = pick(longer, "+x");
    objman_refresh();
    ASSERT_NE(far->objman_row, nullptr);
    EXPECT_STREQ(((objman_item*)far->objman_row)->holder->name,
                 "object list a_rather_long_object_name_o");
    selection_toggle(far);

    // An Object without a row lists none of its polygons.
    entity_rec* orphan = polygon_new(face(box, "-z"), box->node, box);
    void* kept = box->objman_row;
    box->objman_row = nullptr;
    polygon_objman_add(nullptr, orphan);
    EXPECT_EQ(orphan->objman_row, nullptr);
    box->objman_row = kept;
    polygon_free(orphan);
}

/* ---- The angle test ----------------------------------------------------- */

TEST(PolygonAngle, ComparesTheAngleBetweenNormalsStrictly) {
    struct Case {
        float a[3], b[3];
        float threshold;
        bool above, qualifies;
    };
    const float over = 1.0000001f;  // a product a hair above 1
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, 90, false, false},  // exactly 90: not below
        {{0, 0, 1}, {1, 0, 0}, 90, true, false},   // nor above
        {{0, 0, 1}, {1, 0, 0}, 91, false, true},
        {{0, 0, 1}, {1, 0, 0}, 0, true, true},
        {{0, 0, 1}, {0, 0, -1}, 180, false, false},
        {{0, 0, 1}, {0, 0, -1}, 179, true, true},
        // Rounding may leave the product just outside [-1, 1]: the angle is
        // 0 or 180, never "not a number", which no comparison would pass.
        {{0, 0, over}, {0, 0, over}, 1, false, true},
        {{0, 0, over}, {0, 0, -over}, 179, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << (c.above ? " above" : " below"));
        EXPECT_EQ(polygon_normal_qualifies(c.a, c.b, c.threshold, c.above), c.qualifies);
    }
}

/* ---- The Polygon window ------------------------------------------------- */

class PolygonWindow : public PolygonWorld {
  protected:
    void SetUp() override {
        PolygonWorld::SetUp();
        xvt_event ev{};
        ev.type = XVT_E_COMMAND;
        ev.v.cmd.tag = M_ATTR_POLYGON;
        do_menu_command(xvt_app_get_task_win(), &ev);
        pump();
        win = tool_window_get(TW_POLYGON)->window;
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override {
        if (tool_window_get(TW_POLYGON)->open) xvt_win_destroy(tool_window_get(TW_POLYGON)->window);
        pump();
        PolygonWorld::TearDown();
    }
    void set(long id, const char* text) { xvt_win_set_title(xvt_win_get_ctl(win, id), text); }
    void propagate(const char* shared, const char* threshold, bool above) {
        set(7, shared);
        set(3, threshold);
        click_control(polygon_eh, win, above ? 5 : 6);
        click_control(polygon_eh, win, 1);
    }
    xvt_win win = nullptr;
};

TEST_F(PolygonWindow, OpensWithItsDefaults) {
    EXPECT_EQ(text_of(win, 7), "2");
    EXPECT_EQ(text_of(win, 3), "90.0");
    EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 5)));
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 6)));
    EXPECT_EQ(text_of(win, 1), "Propagate selection");
    click_control(polygon_eh, win, 5);
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 5)));
    EXPECT_FALSE(xvt_ctl_is_checked(xvt_win_get_ctl(win, 6)));

    // The menu command again brings the open window back rather than a second one.
    xvt_event ev{};
    ev.type = XVT_E_COMMAND;
    ev.v.cmd.tag = M_ATTR_POLYGON;
    do_menu_command(xvt_app_get_task_win(), &ev);
    pump();
    EXPECT_EQ(tool_window_get(TW_POLYGON)->window, win);
}

// One face of a cube selected: its four sides share two vertices each with
// it and stand at 90 degrees; the opposite face shares none.
TEST_F(PolygonWindow, PropagatesOverTheCube) {
    struct Case {
        const char* shared;
        const char* threshold;
        bool above;
        std::set<std::string> selected;
        const char* shared_shown;
        const char* threshold_shown;
    };
    const std::set<std::string> alone = {"-z"};
    const std::set<std::string> ring = {"-z", "+x", "-x", "+y", "-y"};
    const Case cases[] = {
        {"2", "90.0", false, alone, "2", "90.000000"},  // exactly 90 is not below
        {"2", "91", false, ring, "2", "91.000000"},
        {"2", "0", true, ring, "2", "0.000000"},  // 90 above 0; the far face shares nothing
        {"2", "89", true, ring, "2", "89.000000"},
        {"2", "90", true, alone, "2", "90.000000"},
        {"3", "91", false, alone, "3", "91.000000"},  // sides share only two
        {"0", "91", false, ring, "1", "91.000000"},
        {"text", "91", false, ring, "1", "91.000000"},
        {"-4", "91", false, ring, "1", "91.000000"},
        {"2", "200", false, ring, "2", "180.000000"},
        {"2", "-5", true, ring, "2", "0.000000"},  // below 0 becomes 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shared << " " << c.threshold << (c.above ? " above" : " below"));
        selection_clear();
        entity_rec* box = entity_find_by_name("box", KIND_OBJECT);
        if (box == nullptr) box = cube("box");
        pick(box, "-z");
        propagate(c.shared, c.threshold, c.above);
        EXPECT_EQ(selected_sides(), c.selected);
        EXPECT_EQ(text_of(win, 7), c.shared_shown);
        EXPECT_EQ(text_of(win, 3), c.threshold_shown);
        EXPECT_EQ(count_of(KIND_POLYGON), (int)c.selected.size()) << "one entity per selected polygon";
    }
}

// Each press grows the selection by one ring of neighbours; polygons of
// other Objects are not reached, and with pick-many off the selection still
// grows.
TEST_F(PolygonWindow, EachPressGrowsOneRing) {
    workspace_set_pick_many(0);
    entity_rec* box = cube("box");
    entity_rec* other = cube("other", 10.0f);
    pick(box, "-z");
    propagate("2", "91", false);
    EXPECT_EQ(selected_sides(), (std::set<std::string>{"-z", "+x", "-x", "+y", "-y"}));
    EXPECT_EQ(selection_count(KIND_POLYGON), 5);
    EXPECT_EQ(workspace_pick_many(), 0) << "the mode is given back";

    propagate("2", "91", false);
    EXPECT_EQ(selection_count(KIND_POLYGON), 6) << "the far face joins at the second press";
    for (entity_rec* e = selection_get_next(nullptr, KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_POLYGON))
        EXPECT_EQ(e->owner, box);

    propagate("2", "91", false);
    EXPECT_EQ(selection_count(KIND_POLYGON), 6) << "nothing left to add";
    (void)other;
}

// The angle test reads the normals of every selected polygon, of any
// Object, as the selection stands at that moment: polygons selected earlier
// in the same press count for those tested after them.
TEST_F(PolygonWindow, NormalsOfEverySelectedPolygonCount) {
    entity_rec* box = cube("box");
    entity_rec* other = cube("other", 10.0f);
    pick(other, "+x");
    pick(box, "-z");
    // Above 135. Around other's +x, its +z stands 180 from box's -z; then
    // its -z stands 180 from that +z. Around box's -z, its -x stands 180
    // from other's +x; then its +x stands 180 from that -x.
    propagate("2", "135", true);
    std::map<std::string, std::set<std::string>> sides;
    for (entity_rec* e = selection_get_next(nullptr, KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_POLYGON))
        sides[e->owner->name].insert(side_of((ZIZpoly*)e->engine));
    EXPECT_EQ(sides["other"], (std::set<std::string>{"+x", "+z", "-z"}));
    EXPECT_EQ(sides["box"], (std::set<std::string>{"-z", "-x", "+x"}));
}

TEST_F(PolygonWindow, ARefusedThresholdPropagatesNothing) {
    entity_rec* box = cube("box");
    pick(box, "-z");
    propagate("2", "ninety", false);
    EXPECT_TRUE(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"));
    EXPECT_EQ(selected_sides(), (std::set<std::string>{"-z"}));
}

}  // namespace
