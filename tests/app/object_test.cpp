// Object entities: the creator, copy, cut and paste through the clipboard,
// deletion with the dependants, placing in view, the mean colour, textures
// and the File > Open resource > Object command.
#include "apptest.h"
#include "ui/edit.h"

#include "model/object.h"

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Only the pointer values are compared and node is never dereferenced, so the tests may ask about
// a node that the engine has already freed.
bool in_removed_list(ZIZobject* node) {
    for (ZIZobject* o = ZIZuniverse_getremovedobjects(); o != nullptr; o = ZIZobject_nextremoved(o))
        if (o == node) return true;
    return false;
}

void expect_near3(const float a[3], const float b[3], const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-3f) << what << " [" << i << "]";
}

class Objects : public UniverseTest {
  protected:
    void SetUp() override {
        UniverseTest::SetUp();
        env = make(KIND_ENVIRONMENT, "environment");
        // With no current view, placing in view falls back to the universe's own viewpoint, so
        // each test starts from that state.
        view_set_current(nullptr);
        app_set_verbose(0);
    }
    void TearDown() override {
        // The current view is dropped before the base class tears the world down, so it cannot go
        // on naming an entity that is gone.
        view_set_current(nullptr);
        UniverseTest::TearDown();
    }
    /* A block Object of the given name, at p. */
    entity_rec* block(const char* name, const float p[3] = nullptr) {
        ZIZobject* node = ZIZobject_newblock(2, 2, 2, 0, 0);
        // The position is set before the Object is created, because the creator records the node's
        // pose at that moment as the first history entry.
        if (p != nullptr) ZIZobject_setposition(node, p);
        object_entity* o = object_new(node, "", name, nullptr, 0, 0, 0);
        return o != nullptr ? &o->head : nullptr;
    }
    entity_rec* env = nullptr;
};

// A null node must give a warning, a null result and no entity in the registry. With a node, the
// fields are read back one by one, including the empty links to owner and parents that later code
// tests for null.
TEST_F(Objects, CreatorFillsTheRecordAndRefusesNoNode) {
    EXPECT_EQ(object_new(nullptr, "a.nff", "o", nullptr, 0, 0, 0), nullptr);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "object has not been entered into the universe\n"));
    EXPECT_EQ(count_of(KIND_OBJECT), 0);

    ZIZobject* node = ZIZobject_newblock(1, 1, 1, 0, 0);
    const float at[3] = {4, 5, 6};
    ZIZobject_setposition(node, at);
    const float scale[3] = {2, 3, 4};
    object_entity* o = object_new(node, "models/box.nff", "box1", scale, 1, 1, 1);
    ASSERT_NE(o, nullptr);
    entity_rec* e = &o->head;
    EXPECT_EQ(e->kind, (u32)KIND_OBJECT);
    EXPECT_STREQ(e->file_name, "models/box.nff");
    EXPECT_EQ(e->scale[2], 4.0f);
    EXPECT_TRUE(o->docalc && o->fastmerge && e->modified);
    EXPECT_EQ(o->parents, nullptr);
    EXPECT_EQ(e->owner, nullptr);
    EXPECT_STREQ(o->vrml_anchor, "");
    EXPECT_EQ(e->history_count, 1);
    // The node stood at (4, 5, 6) when the creator ran, so the single history entry must hold that
    // pose rather than zeros.
    expect_near3(e->history_pos[0], at, "first pose");
    for (auto slot : {e->ops->op_delete, e->ops->op_copy, e->ops->op_cut, e->ops->op_paste}) EXPECT_NE(slot, nullptr);
    EXPECT_NE(e->ops->op_set_colour, nullptr);
    EXPECT_NE(e->ops->op_get_colour, nullptr);
    EXPECT_NE(e->ops->op_save, nullptr);
    EXPECT_NE(e->ops->op_objman_add, nullptr);
}

TEST_F(Objects, CopyThenPasteTwiceGivesTwoObjectsAtTheCopiedPose) {
    const float at[3] = {10, 0, -5};
    entity_rec* box = block("box1", at);
    box->ops->op_copy(box);
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
    // The original moves on after the copy; the pastes stand where it was.
    const float away[3] = {0, 50, 0};
    box->ops->op_translate(box, away, 1);

    // The answer is queued before the paste because the prompt is answered from the queue while
    // the call runs; pushed afterwards, it would come too late.
    xvt_responder_push_text("crate1");
    edit_paste_confirm();
    xvt_responder_push_text("crate2");
    edit_paste_confirm();

    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1) << "one copy stays on the clipboard";
    for (const char* name : {"crate1", "crate2"}) {
        entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
        ASSERT_NE(e, nullptr) << name;
        float p[3];
        ZIZobject_getposition(e->node, p);
        expect_near3(p, at, name);
        // A copy on the clipboard is kept out of the universe, so the paste has to put the node in
        // as well as name the entity.
        EXPECT_TRUE(ZIZobject_isinuniverse(e->node)) << name;
        EXPECT_TRUE(e->modified) << name;
        EXPECT_STREQ(e->file_name, "");
    }
    // Each paste needs an engine node of its own, or moving or deleting one crate would affect the
    // other.
    EXPECT_NE(entity_find_by_name("crate1", KIND_OBJECT)->node,
              entity_find_by_name("crate2", KIND_OBJECT)->node);
    // The prompt proposed the next free name of the copy's stem.
    std::vector<std::string> prompts;
    // The recorder may hold other kinds of dialog too, so the prompts are picked out by kind
    // rather than by position.
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        if (xvt_responder_record(i)->kind == XVT_RESP_PROMPT) {
            EXPECT_STREQ(xvt_responder_record(i)->text, "Please enter a unique name for the object\n\n");
            prompts.push_back(xvt_responder_record(i)->detail);
        }
    // Both pastes propose box2: the first result was named crate1, so box2 was still free when the
    // second prompt came.
    EXPECT_EQ(prompts, (std::vector<std::string>{"box2", "box2"}));
}

TEST_F(Objects, PastePromptAsksAgainUntilTheNameIsValidAndUnique) {
    entity_rec* box = block("box1");
    block("box2");
    object_copy(box);
    entity_rec* copy = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
    ASSERT_NE(copy, nullptr);
    // Each answer breaks one rule: a space, no text at all, and a name in use. The 40-character
    // name that follows is one longer than the longest name allowed, and crate is the first that
    // passes.
    for (const char* answer : {"my box", "", "box2"}) xvt_responder_push_text(answer);
    xvt_responder_push_text(std::string(40, 'n').c_str());
    xvt_responder_push_text("crate");
    object_paste(copy);

    // The copy handed to the paste is itself turned into the Object, so the same pointer now has
    // the Object kind and the new name.
    EXPECT_EQ(copy->kind, (u32)KIND_OBJECT);
    EXPECT_STREQ(copy->name, "crate");
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "The name 'my box', is invalid. Please try again"));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "The name '', is invalid. Please try again"));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "The name '" + std::string(40, 'n') + "', is invalid. Please try again"));
    // Five prompts for five answers show that each refusal asks again and that the accepted name
    // ends the loop.
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 5u);
    // The pasted record was the clipboard's own, so this one must be a fresh copy, left for the
    // next paste.
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
}

// A cancelled paste leaves one copy on the clipboard, as before it, so the
// next Paste makes one object, not two.
TEST_F(Objects, CancelledPasteLeavesTheClipboardAsItWas) {
    entity_rec* box = block("box1");
    object_copy(box);
    xvt_responder_push_cancel();
    edit_paste_confirm();
    std::vector<std::string> names;
    for (entity_rec* c = entity_get_next(nullptr, KIND_CLIPBOARD_COPY); c != nullptr;
         c = entity_get_next(c, KIND_CLIPBOARD_COPY)) {
        names.push_back(c->name);
        EXPECT_FALSE(ZIZobject_isinuniverse(c->node));
    }
    // Comparing the whole list checks two things at once: there is exactly one copy, and it still
    // carries the name box1 rather than a proposed one.
    EXPECT_EQ(names, (std::vector<std::string>{"box1"}));
    EXPECT_EQ(count_of(KIND_OBJECT), 1);

    xvt_responder_push_text("crate");
    edit_paste_confirm();
    // The two are the original box1 and the pasted crate. A second copy left behind by the
    // cancelled paste would have made a third.
    EXPECT_EQ(count_of(KIND_OBJECT), 2) << "one object pasted";
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1) << "and one copy left for the next paste";
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 2u) << "one prompt per paste";
}

TEST_F(Objects, CutDeletesTheOriginalAndKeepsOnlyTheClipboardCopy) {
    entity_rec* box = block("box1");
    // The node pointer is saved now because the cut frees the entity that holds it.
    ZIZobject* original = box->node;
    selection_add(box);
    box->ops->op_cut(box);
    // Deleted nodes are freed here and not at the delete itself, so the removed list can be judged
    // only after this call.
    ZIZuniverse_ready();  // frees what was deleted
    EXPECT_EQ(count_of(KIND_OBJECT), 0);
    entity_rec* copy = entity_get_next(nullptr, KIND_CLIPBOARD_COPY);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->base_kind, (u32)KIND_OBJECT);
    // The clipboard's node waits on the engine's list of removed objects, out of the scene but
    // still alive. The original must not be there, since nothing would ever paste or free it.
    EXPECT_TRUE(in_removed_list(copy->node));
    EXPECT_FALSE(in_removed_list(original)) << "the cut object was left out of the scene";
    // The next Copy empties the clipboard through the copy's delete slot.
    entity_rec* other = block("ball1");
    ZIZobject* held = copy->node;
    entity_delete_by_kind(KIND_CLIPBOARD_COPY);
    other->ops->op_copy(other);
    ZIZuniverse_ready();
    EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), 1);
    EXPECT_STREQ(entity_get_next(nullptr, KIND_CLIPBOARD_COPY)->name, "ball1");
    EXPECT_FALSE(in_removed_list(held));
}

/* A stand-in dependant that frees itself when deleted. */
void stand_in_delete(entity_rec* e) {
    // Dependants go first, while e is still a valid record for their owner links to be matched
    // against.
    entity_delete_dependants(e);
    entity_free(e);
}
// Only the delete slot is filled; the others are null, so this table serves an entity that is
// deleted and nothing else.
const entity_ops STAND_IN = {.op_delete = stand_in_delete};

// One box gets an axis, a texture, a selected polygon and vertex markers, and each must go whether
// the box is deleted or cut. The texture of keep1 is the control: it has the same kind but another
// owner, and must survive.
TEST_F(Objects, DeletingOrCuttingAParentTakesItsDependantsAlong) {
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "delete");
        entity_rec* box = block("box1");
        entity_rec* keep = block("keep1");
        entity_rec* axis = make(KIND_AXIS, "axis_box1");
        axis->owner = box;
        // Box and axis name each other as owner, so the links form a loop that the deletion has to
        // get through without going round or freeing a record twice.
        box->owner = axis;
        entity_rec* tex = make(KIND_TEXTURE, "tex_box1");
        tex->owner = box;
        tex->ops = &STAND_IN;
        entity_rec* foreign = make(KIND_TEXTURE, "tex_keep1");
        foreign->owner = keep;
        foreign->ops = &STAND_IN;
        entity_rec* poly = make(KIND_POLYGON, "poly");
        // The polygon entity points into the engine object of the box, so it would hold dangling
        // pointers if it outlived that node.
        poly->node = box->node;
        poly->engine = ZIZobject_getpolys(box->node);
        poly->owner = box;
        // The box and its polygon are both selected, so two selection records refer to entities
        // about to go; the count of that kind must fall to zero.
        selection_add(poly);
        selection_add(box);
        {
            StdoutCapture quiet;
            vertex_markers_make(ZIZobject_getpolys(box->node), box->node, box);
        }
        if (cut) box->ops->op_cut(box);
        else box->ops->op_delete(box);

        EXPECT_EQ(entity_find_by_name("axis_box1", KIND_AXIS), nullptr);
        EXPECT_EQ(entity_find_by_name("tex_box1", KIND_TEXTURE), nullptr);
        EXPECT_EQ(entity_find_by_name("poly", KIND_POLYGON), nullptr);
        EXPECT_EQ(count_of(KIND_VERTEX), 0);
        EXPECT_EQ(count_of(KIND_SELECTION), 0);
        EXPECT_EQ(entity_find_by_name("box1", KIND_OBJECT), nullptr);
        EXPECT_EQ(entity_find_by_name("tex_keep1", KIND_TEXTURE), foreign);
        EXPECT_EQ(count_of(KIND_CLIPBOARD_COPY), cut ? 1 : 0);
        if (!cut) {
            EXPECT_TRUE(env->modified) << "a delete marks the world modified";
        }

        // The rest of the pass clears the world for the next one: the names box1 and keep1 become
        // free again, the clipboard is empty and the world's modified mark is reset.
        entity_delete_by_kind(KIND_CLIPBOARD_COPY);
        keep->ops->op_delete(keep);  // its texture goes with it
        env->modified = 0;
        ZIZuniverse_ready();
    }
}

// Each operation is called with null and must report it instead of reading the entity. The first
// four give their own warnings, while placing in view reports an error dialog.
TEST_F(Objects, SlotsWithoutAnEntityWarn) {
    object_copy(nullptr);
    object_cut(nullptr);
    object_paste(nullptr);
    object_del(nullptr);
    object_place_in_view(nullptr);
    for (const char* w : {"Unable to copy object\n", "Unable to cut object\n", "Unable to paste object\n",
                          "Invalid object passed to object_del\n"})
        EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, w)) << w;
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "invalid pointer\n"));
}

// Two Objects are made so that the sweep has to carry on after deleting the first one it meets.
TEST_F(Objects, DeleteAllTakesEveryObjectAndNothingElse) {
    block("a1");
    block("b1");
    entity_rec* light = make(KIND_LIGHT, "l1");
    objects_delete_all();
    EXPECT_EQ(count_of(KIND_OBJECT), 0);
    EXPECT_EQ(entity_find_by_name("l1", KIND_LIGHT), light);
}

// The Object's centre must land at the view position plus three radii along the view direction.
// With the view at the origin looking down z, an Object of radius r goes to (0, 0, 3r), and its
// start at (100, 100, 100) plays no part.
TEST_F(Objects, PlaceInViewPutsItThreeRadiiAlongTheLineOfSight) {
    struct Case {
        float view_pos[3];
        float view_dir[3];
        float object_pos[3];
        bool through_current_entity;
    };
    ZIZviewpoint* own = ZIZviewpoint_new();
    entity_rec* vp = make(KIND_VPOINT, "view1");
    vp->engine = own;
    for (const Case& c : std::vector<Case>{
             {{0, 0, 0}, {0, 0, 1}, {100, 100, 100}, false},
             {{5, -2, 7}, {1, 0, 0}, {0, 0, 0}, false},
             {{1, 2, 3}, {0, 3, 4}, {-40, 9, 2}, true},
         }) {
        // The last row looks through an entity with a viewpoint of its own, which must then be
        // used in place of the universe's.
        ZIZviewpoint* v = c.through_current_entity ? own : ZIZuniverse_getviewpoint();
        view_set_current(c.through_current_entity ? vp : nullptr);
        ZIZviewpoint_setposition(v, c.view_pos);
        ZIZviewpoint_setdirection(v, c.view_dir);
        entity_rec* e = block("thing1", c.object_pos);
        float q0[4], q1[4];
        ZIZobject_getorientation(e->node, q0);
        float r = ZIZobject_getradius(e->node);
        // A radius near zero would make the offset vanish, and the comparison would then pass
        // without testing the distance.
        ASSERT_GT(r, 0.5f);
        object_place_in_view(e);
        float d[3];
        // The direction is read back from the engine because a row need not give a unit vector:
        // (0, 3, 4) has length 5, and using it as written could put the expected point five times
        // too far away.
        ZIZviewpoint_getdirection(v, d);
        float want[3], got[3];
        for (int i = 0; i < 3; ++i) want[i] = c.view_pos[i] + 3.0f * r * d[i];
        ZIZobject_getposition(e->node, got);
        expect_near3(got, want, "placed");
        ZIZobject_getorientation(e->node, q1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q0[i], q1[i], 1e-5f);
        // Deleting the Object frees the name thing1 for the next row.
        e->ops->op_delete(e);
    }
    // The order matters: the current view lets go of the entity before it is freed, and the engine
    // viewpoint it refers to is deleted last.
    view_set_current(nullptr);
    entity_free(vp);
    ZIZviewpoint_delete(own);
}

// The mean is taken per channel and rounded down. Red and blue give 255 / 2 = 127, the channels 1,
// 1 and 2 give 4 / 3 = 1, and two 255s with a 254 give 764 / 3 = 254.
TEST_F(Objects, MeanColourTable) {
    struct Case {
        std::vector<std::array<u8, 3>> colours;
        int want[3];
    };
    for (const Case& c : std::vector<Case>{
             {{{255, 0, 0}, {0, 0, 255}}, {127, 0, 127}},
             {{{10, 20, 30}}, {10, 20, 30}},
             {{{1, 1, 1}, {1, 1, 1}, {2, 2, 2}}, {1, 1, 1}},
             {{{255, 255, 255}, {255, 255, 255}, {255, 255, 254}}, {255, 255, 254}},
         }) {
        entity_rec* e = &object_new(coloured_object(c.colours), "", "o1", nullptr, 0, 0, 0)->head;
        // Starting from -1, which no colour channel can be, shows that the slot writes all three
        // values.
        int rgb[3] = {-1, -1, -1};
        e->ops->op_get_colour(e, &rgb[0], &rgb[1], &rgb[2]);
        EXPECT_EQ(std::vector<int>(rgb, rgb + 3), std::vector<int>(c.want, c.want + 3))
            << c.colours.size() << " polygons";
        e->ops->op_delete(e);
    }
    // Nothing to average: black, not a division by zero.
    entity_rec* empty = make(KIND_OBJECT, "empty");
    int rgb[3] = {-1, -1, -1};
    entity_get_colour(empty, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{0, 0, 0}));
}

TEST_F(Objects, ColourAndMotionSlotsActOnTheNode) {
    entity_rec* e = block("box1");
    // The creator may have set the mark already, so it is cleared to show that setting the colour
    // is what raises it.
    e->modified = 0;
    e->ops->op_set_colour(e, 0, 255, 0);
    EXPECT_TRUE(e->modified);
    int rgb[3];
    e->ops->op_get_colour(e, &rgb[0], &rgb[1], &rgb[2]);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{0, 255, 0}));

    const float v[3] = {1, 2, 3};
    e->ops->op_translate(e, v, 1);
    float p[3];
    ZIZobject_getposition(e->node, p);
    // The block was made without a position and starts at the origin, so its new position equals
    // the vector itself.
    expect_near3(p, v, "translated");
    e->ops->op_rotate(e, 1, 3.14159265f / 2, 1);
    float x[3];
    ZIZobject_getaxis(e->node, 0, x);
    // The absolute value accepts a turn in either direction; only the axis onto which x falls is
    // fixed here.
    EXPECT_NEAR(std::fabs(x[2]), 1.0f, 1e-4f) << "a quarter turn about y takes x onto z";
    // This is the identity rotation with the scalar part last. The slot sets the orientation
    // outright instead of adding to it, so the quarter turn is undone and x points along x again.
    const float q[4] = {0, 0, 0, 1};
    e->ops->op_set_orientation(e, q);
    ZIZobject_getaxis(e->node, 0, x);
    EXPECT_NEAR(x[0], 1.0f, 1e-4f);

    char missing[] = "no_such_texture.tga";
    {
        StdoutCapture quiet;
        e->ops->op_apply_texture(e, missing, 1, 0);
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to apply texture 'no_such_texture.tga' to object\n"));
}

/* The Open command against a model directory of its own. */
class OpenObject : public Objects {
  protected:
    void SetUp() override {
        Objects::SetUp();
        // The process id in the name keeps test programs running at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("kel_open_" + std::to_string(getpid()));
        fs::create_directories(dir / "more");
        // The project's model directory and extension are where the file dialog starts, and a
        // successful open writes them back, so each test begins with known values.
        std::snprintf(workspace_project()->model_dir, sizeof workspace_project()->model_dir, "%s", dir.c_str());
        std::snprintf(workspace_project()->model_ext, sizeof workspace_project()->model_ext, "nff");
    }
    void TearDown() override {
        fs::remove_all(dir);
        Objects::TearDown();
    }
    fs::path dir;
};

// One square: four vertices, then one polygon that lists its four corners, counted from 0. The
// third line is the object's own name, from which the name prompt takes its default.
const char* const CRATE_NFF =
    "nff\nversion 2.1\nCrate\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n1\n4 0 1 2 3 0xf00 both\n";
// One triangle; in this format the vertex numbers of a face count from 1, not 0.
const char* const WEDGE_OBJ = "o Wedge\nv 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n";

TEST_F(OpenObject, LoadsNamesAndRemembersWhereItWas) {
    write_all(dir / "more" / "BOX.NFF", CRATE_NFF);
    // The answers are queued in the order the command asks for them, first the file and then the
    // name.
    xvt_responder_push_file((dir / "more").c_str(), "BOX.NFF");
    xvt_responder_push_text("crate1");
    {
        StdoutCapture quiet;
        object_open_file();
    }
    const xvt_resp_record* open = xvt_responder_record(0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->kind, XVT_RESP_FILE_OPEN);
    EXPECT_STREQ(open->text, "Select geometry file...");
    // The dialog was opened with the old directory and extension; the new ones are stored only
    // after the choice, as checked at the end.
    EXPECT_EQ(std::string(open->detail), dir.string() + "\nnff\n");
    // The engine object's own name, lower case and made unique.
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT), (std::vector<std::string>{"Please enter Objects name"}));
    EXPECT_STREQ(xvt_responder_record(1)->detail, "crate1");

    entity_rec* e = entity_find_by_name("crate1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->file_name), (dir / "more" / "BOX.NFF").string());
    // An Object just loaded still matches its file, so it does not count as modified.
    EXPECT_FALSE(e->modified);
    EXPECT_EQ(ZIZobject_numpolys(e->node), 1);
    EXPECT_EQ(std::string(workspace_project()->model_dir), (dir / "more").string());
    // The extension is remembered as the chosen file spells it, in capitals here.
    EXPECT_STREQ(workspace_project()->model_ext, "NFF");
}

TEST_F(OpenObject, OtherFormatsComeThroughTheEngine) {
    write_all(dir / "wedge.obj", WEDGE_OBJ);
    xvt_responder_push_file(dir.c_str(), "wedge.obj");
    xvt_responder_push_text("wedge1");
    {
        StdoutCapture quiet;
        object_open_file();
    }
    entity_rec* e = entity_find_by_name("wedge1", KIND_OBJECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ZIZobject_numpolys(e->node), 1);
    EXPECT_STREQ(workspace_project()->model_ext, "obj");
}

// The reader's reason reaches the dialog with the file and the line, not
// only the console: "Number of vertices invalid." once went to the console
// alone while the designer read "unable to load object".
TEST_F(OpenObject, TheReadersReasonReachesTheDialog) {
    const struct {
        const char* file;
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"count.nff", "nff\nversion 2.1\nbad\nthree\n0 0 0\n", 4, "Number of vertices invalid.\n"},
        {"index.nff", "nff\nversion 2.1\nbad\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 9 0xf00\n", 9,
         "Vertex index out of range.\n"},
        {"polys.nff", "nff\nversion 2.1\nbad\n3\n0 0 0\n1 0 0\n0 1 0\n2000000000\n", 8,
         "Number of polygons is more than the file holds.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write_all(dir / c.file, c.text);
        const std::string path = (dir / c.file).string();
        xvt_responder_clear();
        xvt_responder_push_file(dir.c_str(), c.file);
        {
            StdoutCapture quiet;
            object_open_file();
        }
        // The whole list is compared, so the reason must come in one single error dialog and not
        // be followed by a general one. No name is queued, because a failed load must end before
        // the name prompt.
        EXPECT_EQ(dialogs_of(XVT_RESP_ERROR),
                  std::vector<std::string>{"unable to load object from '" + path + "': line " +
                                           std::to_string(c.line) + " of '" + path + "'\n" + c.reason});
        EXPECT_EQ(count_of(KIND_OBJECT), 0);
    }
}

TEST_F(OpenObject, RefusalsLeaveNothingBehind) {
    write_all(dir / "crate.nff", CRATE_NFF);
    write_all(dir / "junk.nff", "this is no model\n");
    int objects_before = 0;
    // The engine's own objects are counted as well as the entities, since a refused load could
    // leave a node in the scene that no entity names.
    for (ZIZobject* o = ZIZuniverse_getobjects(); o != nullptr; o = ZIZobject_next(o)) ++objects_before;

    xvt_responder_push_cancel();  // the file dialog
    object_open_file();
    xvt_responder_push_file(dir.c_str(), "crate.nff");
    // The model is already loaded when the name is asked, so a cancel here has to throw the engine
    // object away again.
    xvt_responder_push_cancel();  // the name prompt
    {
        StdoutCapture quiet;
        object_open_file();
    }
    block("taken1");
    xvt_responder_push_file(dir.c_str(), "crate.nff");
    xvt_responder_push_text("taken1");
    {
        StdoutCapture quiet;
        object_open_file();
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "entitys name is not unique, Please try again\n"));
    // The word sits in a comment line and in capitals, and the file is refused all the same: the
    // search covers the whole text and ignores case.
    write_all(dir / "glass.nff", std::string(CRATE_NFF) + "// DISTINCT\n");
    xvt_responder_push_file(dir.c_str(), "glass.nff");
    object_open_file();
    // The two prompts belong to the two earlier tries with crate.nff.
    EXPECT_EQ(dialogs_of(XVT_RESP_PROMPT).size(), 2u) << "refused before any name is asked";
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "NFF token 'distinct' found:\n Unable to load objects \n "
                                               "Format currently incompatible with Kelmora"));
    xvt_responder_push_file(dir.c_str(), "junk.nff");
    {
        StdoutCapture quiet;
        object_open_file();
    }
    // The error names the user's file (and, where a text reader stopped at
    // one, its line), not a place in the program.
    const std::string junk = (dir / "junk.nff").string();
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to load object from '" + junk + "'\n"))
        << ::testing::PrintToString(dialogs_of(XVT_RESP_ERROR));
    EXPECT_FALSE(dialog_shown(XVT_RESP_ERROR, "Error: in File 'object' at Line 290\n"));

    // Objects thrown away by the refusals are freed here, so counting before this call could still
    // include them.
    ZIZuniverse_ready();
    int objects_after = 0;
    for (ZIZobject* o = ZIZuniverse_getobjects(); o != nullptr; o = ZIZobject_next(o)) ++objects_after;
    EXPECT_EQ(objects_after, objects_before + 1) << "only the block made here stays";
    EXPECT_EQ(count_of(KIND_OBJECT), 1);
    EXPECT_STREQ(workspace_project()->model_ext, "nff");
    EXPECT_EQ(std::string(workspace_project()->model_dir), dir.string());

    // This directory was never created, so the command must stop before the file dialog; that is
    // why no file answer is queued.
    std::snprintf(workspace_project()->model_dir, sizeof workspace_project()->model_dir, "%s", (dir / "gone").c_str());
    object_open_file();
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "failed to convert proj dir to xvt representation\n"));
}

}  // namespace
