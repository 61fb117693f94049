// The kind table, walks and lookups of the registry, the modified flag,
// deletion by kind and of dependants, detach and reattach, vertex entities
// and the shared scale slot.
#include "apptest.h"
#include "model/light.h"
#include "model/path.h"

#include <filesystem>

namespace {

// The table mixes single kinds, two masks that have names of their own, and values that match no
// row, such as 3, which has two bits set.
TEST(KindTable, NamesEveryKindAndNothingElse) {
    struct Case {
        s32 kind;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{2048, "Kelmora_cursor"},
                                           {0, "Unknown"},
                                           {3, "Unknown"},
                                           {-1, "Unknown"},
                                           {8, "Object"},
                                           {524288, "Window_Ziz"},
                                           {0xC377D, "Selectable"},
                                           {0x143D, "Moveable"}})
        EXPECT_STREQ(entity_kind_name(c.kind), c.name) << c.kind;
    // The row with kind -1 follows 22 others, at indexes 0 to 21. Adding a row ahead of it moves
    // it, and this index has to move too.
    EXPECT_EQ(kind_table[22].kind, -1);
}

TEST(KindTable, MasksHoldTheirKinds) {
    EXPECT_EQ(MASK_SELECTABLE, (u32)(KIND_VPOINT | KIND_AXIS | KIND_OBJECT | KIND_LIGHT | KIND_PATH |
                                     KIND_TEXTURE | KIND_SENSOR | KIND_POLYGON | KIND_PATH_NODE |
                                     KIND_UVMAP | KIND_VERTEX | KIND_ENVIRONMENT | KIND_WINDOW_ZIZ));
    // Vertices can be selected but not saved, and that is the one difference between the two
    // masks. The all_saved test below depends on it.
    EXPECT_EQ(MASK_SAVEABLE, MASK_SELECTABLE & ~(u32)KIND_VERTEX);
    EXPECT_EQ(MASK_MOVEABLE, (u32)(KIND_VPOINT | KIND_AXIS | KIND_OBJECT | KIND_LIGHT | KIND_PATH |
                                   KIND_PATH_NODE | KIND_UVMAP));
}

using Registry = RegistryTest;

TEST_F(Registry, NewRecordsStartClear) {
    entity_rec* e = make(KIND_OBJECT, "box1");
    ASSERT_NE(e, nullptr);
    // A new record is appended at the end of the list and keeps its own list node. Walks that go
    // newest first therefore start at the last node.
    EXPECT_EQ(e->own_node, entity_list_get()->last);
    EXPECT_EQ(e->base_kind, 0u);
    // The operations pointer is set even on a fresh record, with empty slots behind it, so a slot
    // can be tested without checking the pointer first.
    EXPECT_EQ(e->ops->op_delete, nullptr);
    EXPECT_EQ(e->ops->op_write_vrml, nullptr);
    EXPECT_EQ(e->history_count, 0);
    EXPECT_EQ(e->objman_row, nullptr);
    // The scale starts at 1, the factor that changes nothing, and not at 0 like the counters.
    EXPECT_EQ(e->scale[1], 1.0f);
}

TEST_F(Registry, WalksGoNewestFirstWithinTheMask) {
    entity_rec* a = make(KIND_OBJECT, "a");
    // The light stands between the two Objects so that the walk has to step over a record outside
    // its mask.
    entity_rec* l = make(KIND_LIGHT, "l");
    entity_rec* b = make(KIND_OBJECT, "b");
    std::vector<entity_rec*> seen;
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT))
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<entity_rec*>{b, a}));
    EXPECT_EQ(entity_get_next(nullptr, MASK_ALL), b);
    EXPECT_EQ(entity_get_next(l, KIND_OBJECT), nullptr);  // l is not in the mask
    // This record has the right kind but was never registered, so the walk has no place to go on
    // from and must end.
    entity_rec stray{};
    stray.kind = KIND_OBJECT;
    EXPECT_EQ(entity_get_next(&stray, KIND_OBJECT), nullptr);
}

TEST_F(Registry, FindByNameIsExactAndNewestFirst) {
    // Both records have the same name but different kinds. The wider mask gives the newer light,
    // and the Object mask reaches past it to the older record.
    entity_rec* old = make(KIND_OBJECT, "box");
    entity_rec* young = make(KIND_LIGHT, "box");
    EXPECT_EQ(entity_find_by_name("box", MASK_ALL), young);
    EXPECT_EQ(entity_find_by_name("box", KIND_OBJECT), old);
    EXPECT_EQ(entity_find_by_name("Box", MASK_ALL), nullptr);
}

// The lookups and deletions by name of each kind: the engine record of the
// newest entity of that kind only, and deletion through its delete slot.
TEST_F(Registry, KindLookupsAndDeletionsByNameStayWithinTheirKind) {
    // Static, because the delete slot is a plain function pointer: its lambda cannot capture, but
    // it can use a static variable.
    static int deleted;
    // The table is static because the records keep a pointer to it, and the Sensor's namesakes may
    // still be registered when the body ends.
    static const entity_ops COUNTING = [] {
        entity_ops ops;
        ops.op_delete = [](entity_rec* e) {
            ++deleted;
            // The slot has to free the record itself. The lookup after the deletion finds nothing
            // because of this call.
            entity_free(e);
        };
        return ops;
    }();
    // These integers are stand-alone addresses used as handles. The lookups hand the pointers back
    // and the test compares them.
    int node = 0, view = 0, sensor = 0;
    entity_rec* o = make(KIND_OBJECT, "same");
    // An Object is looked up by its node, while the view and the sensor give back their engine
    // pointer, so different fields are filled in.
    o->node = (ZIZobject*)&node;
    o->ops = &COUNTING;
    entity_rec* v = make(KIND_VPOINT, "same");
    v->engine = &view;
    v->ops = &COUNTING;
    make(KIND_SENSOR, "same")->engine = &sensor;
    EXPECT_EQ(object_find_by_name("same"), (ZIZobject*)&node);
    EXPECT_EQ(view_find_by_name("same"), (ZIZviewpoint*)&view);
    EXPECT_EQ(sensor_find_by_name("same"), (ZIZsensor*)&sensor);
    EXPECT_EQ(object_find_by_name("other"), nullptr);
    EXPECT_EQ(light_find_by_name("same"), nullptr);
    EXPECT_EQ(path_find_by_name("same"), nullptr);

    // A static counter keeps its value if the test is repeated in one process, so it is reset
    // before counting.
    deleted = 0;
    EXPECT_FALSE(object_delete_by_name("other"));
    EXPECT_TRUE(view_delete_by_name("same"));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(view_find_by_name("same"), nullptr);
    EXPECT_EQ(object_find_by_name("same"), (ZIZobject*)&node) << "the object of that name stays";
    EXPECT_TRUE(object_delete_by_name("same"));
    EXPECT_EQ(deleted, 2);
    // A sensor of this name is still registered, and the light deletion must not take it for a
    // match.
    EXPECT_FALSE(light_delete_by_name("same"));
}

TEST_F(Registry, FindByHandleComparesWhatTheKindOwns) {
    // The variables are left without values because their addresses alone serve as handles.
    int obj_node, light, poly, vert_marker, axis_node;
    entity_rec* o = make(KIND_OBJECT, "o");
    o->node = (ZIZobject*)&obj_node;
    entity_rec* l = make(KIND_LIGHT, "l");
    l->engine = &light;
    l->node = (ZIZobject*)&axis_node;  // a light's icon
    entity_rec* p = make(KIND_POLYGON, "p");
    p->engine = &poly;
    p->node = (ZIZobject*)&obj_node;   // a polygon shows through its owner's object
    entity_rec* v = make(KIND_VERTEX, "v");
    v->node = (ZIZobject*)&vert_marker;
    struct Case {
        void* handle;
        u32 kind;
        entity_rec* found;
    };
    // A light is matched by its engine record, so its icon node finds nothing under KIND_LIGHT.
    // KIND_ENTITY compares by what each kind owns: the shared node gives the Object and not the
    // newer polygon, yet the icon node does lead to the light.
    for (const Case& c : std::vector<Case>{{&obj_node, KIND_OBJECT, o},
                                           {&light, KIND_LIGHT, l},
                                           {&axis_node, KIND_LIGHT, nullptr},
                                           {&poly, KIND_POLYGON, p},
                                           {&poly, KIND_ENTITY, p},
                                           {&vert_marker, KIND_ENTITY, v},
                                           {&axis_node, KIND_ENTITY, l},
                                           {&obj_node, KIND_ENTITY, o},
                                           {&obj_node, KIND_TEXTURE, nullptr}}) {
        // A search without a match prints a message, and the table holds such cases on purpose.
        StdoutCapture quiet;
        EXPECT_EQ(entity_find_by_handle(c.handle, c.kind), c.found) << c.kind;
    }
    StdoutCapture out;
    // The handle belongs to a light, so asking for a sensor is a plain miss: null and a printed
    // message. The null handle below is reported by an error dialog instead.
    EXPECT_EQ(entity_find_by_handle(&light, KIND_SENSOR), nullptr);
    EXPECT_EQ(out.take(), "Message: No match found for type !!\n\n");
    EXPECT_EQ(entity_find_by_handle(nullptr, KIND_OBJECT), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "data ptr is invalid\n\n"));
}

TEST_F(Registry, KindOfNodeNamesKnownKindsOnly) {
    int node, env_node;
    entity_rec* o = make(KIND_OBJECT, "o");
    o->node = (ZIZobject*)&node;
    // The node does belong to a registered record, but its kind is not one this lookup answers
    // for. The result is 0, the same as for a null node, together with a warning.
    make(KIND_WINDOW_ZIZ, "w")->node = (ZIZobject*)&env_node;
    EXPECT_EQ(entity_kind_of_node(nullptr), 0u);
    EXPECT_EQ(entity_kind_of_node((ZIZobject*)&node), (u32)KIND_OBJECT);
    StdoutCapture quiet;
    EXPECT_EQ(entity_kind_of_node((ZIZobject*)&env_node), 0u);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "entity not a valid kelmora entity\n"));
}

TEST_F(Registry, ModifiedFlagPropagatesAndAsksForRefresh) {
    tool_window main{};
    // The window is a local variable, so it has to be unregistered at the end of the test before
    // its address goes stale.
    tool_window_set(TW_MAIN, &main);
    entity_rec* env = make(KIND_ENVIRONMENT, "environment");
    entity_rec* obj = make(KIND_OBJECT, "o");
    entity_rec* poly = make(KIND_POLYGON, "p");
    poly->owner = obj;
    entity_rec* axis = make(KIND_AXIS, "a");
    axis->owner = obj;

    // Without an entity, the change is charged to the environment, and the refresh flag marks the
    // main window for redrawing.
    entity_set_modified(nullptr, 1, REFRESH_MAIN);
    EXPECT_TRUE(env->modified);
    EXPECT_TRUE(main.redraw);
    EXPECT_FALSE(all_saved(MASK_SAVEABLE));
    // The flag is cleared between the steps so that each check sees the effect of one call.
    entity_set_modified(env, 0, 0);

    entity_set_modified(poly, 1, 0);
    // A polygon passes its change on to the Object that owns it, and the axis below does the same.
    EXPECT_TRUE(obj->modified);
    entity_set_modified(obj, 0, 0);
    entity_set_modified(axis, 1, 0);
    EXPECT_TRUE(obj->modified);
    entity_set_modified(obj, 0, 0);
    // Clearing the children comes last and must not mark their owner again, or the final check
    // would find the Object modified.
    entity_set_modified(axis, 0, 0);
    entity_set_modified(poly, 0, 0);
    EXPECT_TRUE(all_saved(MASK_ALL));
    tool_window_set(TW_MAIN, nullptr);
}

TEST_F(Registry, AllSavedLooksOnlyAtTheMask) {
    // A changed vertex lies outside the saveable mask, so it does not count as unsaved work there,
    // but the selectable mask does include it.
    make(KIND_VERTEX, "v")->modified = 1;
    EXPECT_TRUE(all_saved(MASK_SAVEABLE));
    EXPECT_FALSE(all_saved(MASK_SELECTABLE));
}

// The log is at namespace scope because a delete slot is a plain function without a place for
// extra data. The test empties it before use.
std::vector<std::string> deleted;
void record_delete(entity_rec* e) {
    deleted.push_back(std::string(e->name) + ":" + entity_kind_name((s32)e->kind));
    entity_free(e);
}

TEST_F(Registry, DeleteByKindDeletesEachCopyAsTheKindItHolds) {
    // The other slots keep their defaults. The table is static so that the records' pointers to it
    // stay valid.
    static const entity_ops RECORDED = {.op_delete = record_delete};
    deleted.clear();
    entity_rec* a = make(KIND_CLIPBOARD_COPY, "a");
    // A copy on the clipboard has its own kind and remembers in base_kind what it was copied from.
    a->base_kind = KIND_OBJECT;
    a->ops = &RECORDED;
    entity_rec* b = make(KIND_CLIPBOARD_COPY, "b");
    b->base_kind = KIND_LIGHT;
    b->ops = &RECORDED;
    make(KIND_OBJECT, "kept");
    entity_delete_by_kind(KIND_CLIPBOARD_COPY);
    // The kind recorded inside the slot is the original one, so the record must get its base kind
    // back before its slot is called. The order is newest first.
    EXPECT_EQ(deleted, (std::vector<std::string>{"b:Light", "a:Object"}));
    EXPECT_EQ(list_count(entity_list_get()), 1);
}

TEST_F(Registry, NameRuleTable) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The longest name accepted has 39 characters. Blanks, tabs and carriage returns are refused,
    // while dots and underscores pass.
    for (const Case& c : std::vector<Case>{{std::string(39, 'x'), true},
                                           {std::string(40, 'x'), false},
                                           {"", false},
                                           {"box 1", false},
                                           {"box\t1", false},
                                           {"box\r", false},
                                           {"box_1.nff", true}})
        EXPECT_EQ(entity_name_is_valid(c.name.c_str()), c.valid) << "'" << c.name << "'";
}

TEST_F(Registry, ResourceSaveWarnsAboutKindsItCannotSave) {
    entity_rec* l = make(KIND_LIGHT, "light1");
    // resource_save takes its entities from the selection, so the light has to be selected to
    // reach the warning.
    selection_add(l);
    resource_save(1);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Only Objects & paths can be saved using this facility"));
}

using Universe = UniverseTest;

/* A one-polygon object made through the builder, in the scene. */
ZIZobject* triangle_object(float size) {
    // The order matters to the builder: vertices go in first, the polygon then refers to them by
    // index 0 to 2, and polygon and object are closed before the object joins the scene.
    ZIZobject* o = ZIZobject_begin();
    float p[3][3] = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
    for (auto& v : p) ZIZobject_addvertex(o, ZIZvertex_new(v));
    ZIZpoly* poly = ZIZpoly_begin(o);
    for (int i = 0; i < 3; ++i) ZIZpoly_addvertex(poly, i);
    // The fatal form of the check cannot be used in a function that returns a value, so a failure
    // is noted and the building goes on.
    EXPECT_TRUE(ZIZpoly_close(poly));
    EXPECT_TRUE(ZIZobject_close(o, 0, 0));
    ZIZobject_add(o);
    return o;
}

TEST_F(Universe, NestedDetachKeepsTheSetAsideMarker) {
    entity_rec* e = make(KIND_LIGHT, "l1");
    e->node = triangle_object(1.0f);
    selection_add(e);
    selection_entity* s = selection_find_by_entity(e);
    ASSERT_NE(s, nullptr);
    // The selection record has a marker node of its own, and its handle names the node the marker
    // hangs on.
    ZIZobject* marker = s->head.node;
    ASSERT_NE(marker, nullptr);

    entity_detach_children(e);
    // detach_depth counts the nesting. It goes to 2 here, back to 1 at the first reattach and to 0
    // at the second, and the handle returns at 0.
    entity_detach_children(e);  // a second change inside the first
    EXPECT_EQ(s->handle, nullptr);
    entity_reattach_children(e);
    EXPECT_EQ(s->handle, nullptr) << "the inner reattach must not give it back early";
    entity_reattach_children(e);
    EXPECT_EQ(s->handle, e->node);
    EXPECT_EQ(e->detach_depth, 0);
    // Attached again: detaching it now succeeds exactly once.
    EXPECT_TRUE(ZIZobject_detach(e->node, marker));
    // The second detach must fail. Success would mean that the marker had been attached twice.
    EXPECT_FALSE(ZIZobject_detach(e->node, marker));
    // The marker is hung back so that the scene again agrees with the handle in the selection
    // record.
    ZIZobject_attach(e->node, marker);
}

TEST_F(Universe, DeletingAnObjectTakesItsPolygonsAndVerticesAlong) {
    icons_load(true);
    entity_rec* obj = make(KIND_OBJECT, "o1");
    obj->node = triangle_object(2.0f);
    ZIZpoly* poly = ZIZobject_getpolys(obj->node);
    entity_rec* p = make(KIND_POLYGON, "poly");
    // A polygon has no node of its own and uses its Object's. The engine field tells it apart.
    p->node = obj->node;
    p->engine = poly;
    p->owner = obj;
    selection_add(p);
    {
        StdoutCapture quiet;
        // The triangle has 3 corners, so two calls make 6 vertex entities.
        vertex_markers_make(poly, obj->node, obj);
        vertex_markers_make(poly, obj->node, obj);  // every call adds a full set
    }
    int vertices = 0;
    for (entity_rec* v = entity_get_next(nullptr, KIND_VERTEX); v != nullptr;
         v = entity_get_next(v, KIND_VERTEX)) {
        ++vertices;
        // The cast relies on the entity record being the first member of vertex_entity.
        EXPECT_EQ(((vertex_entity*)v)->object, obj);
        EXPECT_EQ(std::string(v->name).rfind("vertex_0x", 0), 0u);
        EXPECT_LE(std::strlen(v->name), 31u);
    }
    EXPECT_EQ(vertices, 6);
    // This removes what depends on the Object and leaves the Object, which is the single record
    // counted at the end. The polygon must leave the selection as well.
    entity_delete_dependants(obj);
    EXPECT_EQ(entity_get_next(nullptr, KIND_VERTEX | KIND_POLYGON), nullptr);
    EXPECT_FALSE(entity_is_selected(p));
    EXPECT_EQ(list_count(entity_list_get()), 1);
}

TEST_F(Universe, ScaleSlotStretchesAboutThePivot) {
    entity_rec* e = make(KIND_OBJECT, "o");
    e->node = triangle_object(1.0f);
    float before[3], after[3], p0[3], p1[3];
    ZIZobject_getextents(e->node, before);
    ZIZobject_getpivot(e->node, p0, 1);
    // Different factors for x and y show that each axis gets its own: an extent of 1 becomes 2
    // along x and 3 along y. The triangle is flat in z, so that factor stays 1.
    const float f[3] = {2.0f, 3.0f, 1.0f};
    entity_scale(e, f);
    ZIZobject_getextents(e->node, after);
    ZIZobject_getpivot(e->node, p1, 1);
    EXPECT_NEAR(after[0], before[0] * 2.0f, 1e-4);
    EXPECT_NEAR(after[1], before[1] * 3.0f, 1e-4);
    // Scaling about any other point would shift the pivot, so equal pivots before and after prove
    // the centre.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p0[i], p1[i], 1e-4);
}

TEST_F(Universe, SaveWithoutStoredNameAsksProposingTheEntityName) {
    static project p;
    // The project is static, so its address stays valid for the workspace after the test, and it
    // is cleared because a static keeps its contents between runs.
    std::memset(&p, 0, sizeof p);
    std::snprintf(p.directory, sizeof p.directory, "%s", "/tmp");
    std::snprintf(p.icons_dir, sizeof p.icons_dir, "%s/resources/icons", KEL_SOURCE_DIR);
    workspace_set_project(&p);
    entity_rec* e = make(KIND_OBJECT, "box1");
    e->node = triangle_object(1.0f);
    e->modified = 1;
    // The answer has to be queued before the call, since the save dialog takes it as soon as it is
    // asked.
    xvt_responder_push_cancel();
    // The second argument of 1 means saving under the stored name. There is none yet, so the
    // dialog is shown all the same.
    entity_save_file(e, 1);
    ASSERT_EQ(xvt_responder_record_count(), 1);
    const xvt_resp_record* r = xvt_responder_record(0);
    EXPECT_EQ(r->kind, XVT_RESP_FILE_SAVE);
    EXPECT_STREQ(r->text, "Save Object called 'box1' as....");
    EXPECT_NE(std::string(r->detail).find("box1.nff"), std::string::npos);
    EXPECT_TRUE(e->modified) << "nothing was saved";
}

}  // namespace

namespace {

TEST_F(Universe, ChosenFileJoinsWithSlashAndLongPathsAreRefused) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    fs::path top = fs::temp_directory_path() / ("kelgui_save_" + std::to_string(getpid()));
    fs::create_directories(top);
    static project p;
    std::memset(&p, 0, sizeof p);
    std::snprintf(p.directory, sizeof p.directory, "%s", top.c_str());
    workspace_set_project(&p);
    entity_rec* e = make(KIND_OBJECT, "box1");
    e->node = triangle_object(1.0f);
    e->modified = 1;
    float q_before[4];
    // The orientation is noted because saving must leave the node turned exactly as it was.
    ZIZobject_getorientation(e->node, q_before);

    xvt_responder_push_file(top.c_str(), "box1.nff");
    // With 0 as the second argument the user is asked for a file. The chosen directory and name
    // are joined with a slash and kept as the stored name.
    entity_save_file(e, 0);
    std::string written = (top / "box1.nff").string();
    EXPECT_EQ(std::string(e->file_name), written);
    EXPECT_FALSE(e->modified);
    EXPECT_TRUE(fs::exists(written));
    float q_after[4];
    ZIZobject_getorientation(e->node, q_after);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(q_after[i], q_before[i]);

    // Saved again under its stored full path, without a dialog.
    xvt_responder_clear();
    e->modified = 1;
    entity_save_file(e, 1);
    // With a stored path and an argument of 1, no dialog may appear, and the cleared flag shows
    // that the save went through.
    EXPECT_EQ(xvt_responder_record_count(), 0);
    EXPECT_FALSE(e->modified);

    // A chosen directory too long for a file name is refused.
    xvt_responder_clear();
    e->modified = 1;
    std::string deep = (top / std::string(120, 'd')).string();
    // The directory really exists, so the length of the joined path is the one reason left for
    // refusing it.
    fs::create_directories(deep);
    xvt_responder_push_file(deep.c_str(), "box1.nff");
    entity_save_file(e, 0);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "filename too long '" + deep + "/box1.nff'\n"));
    EXPECT_TRUE(e->modified) << "nothing was written";
    // A refusal leaves the earlier stored name in place, so a later save still goes to the old
    // file.
    EXPECT_EQ(std::string(e->file_name), written);
    fs::remove_all(top);
}

// Whether an Object's or a Path's file is shared is decided on the file:
// another entity of its kind that names the same file another way shares
// it (a bare name is the project directory's, as saving writes it), and
// nothing is shared with another kind or with a different file.
TEST_F(Registry, SharedFileIsTheSameFileHoweverItIsNamed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kel_shared_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    write_all(dir / "tri.nff", "tri");
    write_all(dir / "two.nff", "two");
    // The link gives the same file a second name, which comparing the text of the paths would
    // miss.
    fs::create_symlink(dir / "tri.nff", dir / "link.nff");
    static project p;
    std::memset(&p, 0, sizeof p);
    std::snprintf(p.directory, sizeof p.directory, "%s", dir.c_str());
    workspace_set_project(&p);
    const std::string d = dir.string();
    struct Case {
        std::string mine, other;
        bool shared;
    };
    // The cases cover a bare name, a link and a detour through a subdirectory. new.nff is not on
    // disk, so sharing has to be decided for files not yet written too. An entity without a file
    // name shares nothing.
    const Case cases[] = {
        {"tri.nff", d + "/tri.nff", true},
        {d + "/link.nff", "tri.nff", true},
        {d + "/sub/../tri.nff", d + "/tri.nff", true},
        {"new.nff", d + "/sub/../new.nff", true},
        {"tri.nff", "two.nff", false},
        {"tri.nff", "", false},
    };
    for (u32 kind : {KIND_OBJECT, KIND_PATH}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entity_kind_name((s32)kind)) + " " + c.mine + " | " + c.other);
            entity_rec* mine = make(kind, "mine");
            entity_rec* other = make(kind, "other");
            // The stranger names the same file as mine but is of the other kind. In the two cases
            // that expect false, counting it would give true.
            entity_rec* stranger = make(kind == KIND_OBJECT ? KIND_PATH : KIND_OBJECT, "stranger");
            str_copy(mine->file_name, sizeof mine->file_name, c.mine.c_str());
            str_copy(other->file_name, sizeof other->file_name, c.other.c_str());
            str_copy(stranger->file_name, sizeof stranger->file_name, c.mine.c_str());
            EXPECT_EQ(entity_file_shared(mine), c.shared);
            // The three records go before the next case, or their file names would be compared
            // with those of the next one.
            entity_free(mine);
            entity_free(other);
            entity_free(stranger);
        }
    }
    // The workspace lets go of the project before its directory is removed.
    workspace_set_project(nullptr);
    fs::remove_all(dir);
}

TEST_F(Registry, DependantsWithoutADeleteSlotCannotHangTheWalk) {
    entity_rec* obj = make(KIND_OBJECT, "o");
    entity_rec* tex = make(KIND_TEXTURE, "t");
    tex->owner = obj;
    entity_delete_dependants(obj);  // the texture has no delete slot: it stays
    // New records have no delete slot, so the texture survives. A walk that began again at the
    // newest dependant after each attempt would meet it for ever, so the search has to move past
    // it.
    EXPECT_EQ(entity_get_next(nullptr, KIND_TEXTURE), tex);
}

}  // namespace
