// The selection with its confirmation loops, the pose history, and the main
// window's controls and menu commands.
#include "../apptest.h"
#include "ui/edit.h"

#include "ui/frame.h"
#include "ui/menus.h"
#include "model/select.h"
#include "ui/kelmain.h"

#include "xvt/xvtcust.h"

namespace {

// Names in the order in which record_delete ran. It stands outside the fixture because op_delete
// is a plain function pointer that gets the entity alone, so it has no fixture to write to. SetUp
// empties it, or names from an earlier test would be counted.
std::vector<std::string> deleted;
void record_delete(entity_rec* e) {
    // The name is copied into a string first, since the entity is gone after entity_free.
    // Dependants go before the entity they hang on.
    deleted.push_back(e->name);
    entity_delete_dependants(e);
    entity_free(e);
}

class Selection : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        deleted.clear();
        workspace_set_pick_many(0);
    }
    void TearDown() override {
        // Repeated here because the mode belongs to the workspace, not to the fixture: a test that
        // stops early at an ASSERT would otherwise leave it on.
        workspace_set_pick_many(0);
        AppTest::TearDown();
    }
    entity_rec* obj(const char* name) {
        // Static, because the entity keeps a pointer to the table after this function returns.
        // Operations not named here are left null.
        static const entity_ops RECORDED = {.op_delete = record_delete};
        entity_rec* e = make(KIND_OBJECT, name);
        e->ops = &RECORDED;
        return e;
    }
};

TEST_F(Selection, PickManyOffReplacesOnKeepsAndPromotes) {
    entity_rec* a = obj("a");
    entity_rec* b = obj("b");
    selection_add(a);
    // With pick-many off, adding b drops the mark on a, and b becomes primary.
    selection_add(b);
    EXPECT_FALSE(entity_is_selected(a));
    EXPECT_EQ(selection_get_primary(MASK_ALL), b);

    workspace_set_pick_many(1);
    selection_add(a);
    EXPECT_EQ(selection_find_by_entity(b)->primary, 0);
    EXPECT_EQ(selection_get_primary(MASK_ALL), a);
    selection_remove(a);
    EXPECT_EQ(selection_get_primary(MASK_ALL), b) << "the newest remaining mark is promoted";
    // b is the only mark left, so toggling it takes it out and empties the selection.
    selection_toggle(b);
    EXPECT_EQ(selection_first(), nullptr);
}

TEST_F(Selection, DeselectAllRemovesVertexMarksToo) {
    workspace_set_pick_many(1);
    entity_rec* a = obj("a");
    entity_rec* v = entity_alloc(sizeof(vertex_entity), KIND_VERTEX, "v", "test", __LINE__);
    ASSERT_NE(v, nullptr);
    selection_add(a);
    selection_add(v);
    selection_clear();
    EXPECT_EQ(selection_first(), nullptr);
    // Marks are entities of their own kind, so this looks for leftovers in the entity list as well
    // as through the selection's own accessor.
    EXPECT_EQ(entity_get_next(nullptr, KIND_SELECTION), nullptr);
}

TEST_F(Selection, DeleteLoopListsNewestFirstAndDeleteAllAsksOnce) {
    workspace_set_pick_many(1);
    for (const char* n : {"o1", "o2", "o3", "o4"}) selection_add(obj(n));
    // Answers are queued beforehand because the whole loop of dialogs runs inside
    // edit_delete_confirm. One answer is enough here: Delete All at o4 must also cover o3, o2 and
    // o1 without asking again.
    xvt_responder_push_control(2);  // Delete All
    edit_delete_confirm();
    std::vector<std::string> asked = dialogs_of(XVT_RESP_DIALOG);
    ASSERT_EQ(asked.size(), 1u);
    const xvt_resp_record* r = xvt_responder_record(0);
    // o4 was added last, so it is asked about first; the list holds only those still to come,
    // newest first.
    EXPECT_NE(std::string(r->detail).find("ENTITY DELETE\n\n Delete Object : o4?\n\nList: o3,o2,o1"),
              std::string::npos)
        << r->detail;
    EXPECT_EQ(deleted, (std::vector<std::string>{"o4", "o3", "o2", "o1"}));
    EXPECT_EQ(selection_first(), nullptr);
}

TEST_F(Selection, CancelKeepsTheRestAndClosingActsAsSkip) {
    workspace_set_pick_many(1);
    for (const char* n : {"o1", "o2", "o3"}) selection_add(obj(n));
    xvt_responder_push_control(1);  // Delete o3
    // The second answer goes to the second dialog. Cancel there ends the loop, so o2 is kept and
    // o1 is never asked about, which leaves two marks.
    xvt_responder_push_control(4);  // Cancel at o2
    edit_delete_confirm();
    EXPECT_EQ(deleted, (std::vector<std::string>{"o3"}));
    EXPECT_EQ(selection_count(MASK_ALL), 2);

    // A closed dialog gives no answer: never a stale Delete.
    xvt_responder_clear();
    xvt_responder_push_control(1);  // Delete o2
    // o2 uses up the single answer. If that answer were reused for o1, the list of deleted names
    // would have three entries and the count would be 0.
    edit_delete_confirm();        // o1's dialog is closed by the empty script
    EXPECT_EQ(deleted, (std::vector<std::string>{"o3", "o2"}));
    EXPECT_EQ(selection_count(MASK_ALL), 1);
}

TEST_F(Selection, ListText) {
    const char* names[] = {"a", "b", "c", "d"};
    char out[64];
    // With no names even the "List: " prefix is left out. Three names are the most that are
    // written; a fourth turns into the dots.
    for (int n = 0; n <= 4; ++n) {
        edit_confirm_list_text(names, n, out, sizeof out);
        static const char* want[] = {"", "List: a", "List: a,b", "List: a,b,c", "List: a,b,c,......"};
        EXPECT_STREQ(out, want[n]);
    }
}

class History : public UniverseTest {
  protected:
    static void translate(entity_rec* e, const float v[3], int frame) {
        ZIZobject_translate(e->node, v, (s16)frame);
    }
    static void orient(entity_rec* e, const float q[4]) { ZIZobject_setorientation(e->node, q); }
    // An entity with a real node, so that its pose can be read back from the engine. Its table
    // holds only the two pose operations.
    entity_rec* movable(const char* name) {
        entity_rec* e = make(KIND_LIGHT, name);
        e->node = ZIZobject_newblock(1, 1, 1, 0, 0);
        ZIZobject_add(e->node);
        static const entity_ops MOVABLE = {.op_translate = translate, .op_set_orientation = orient};
        e->ops = &MOVABLE;
        return e;
    }
    // Moves are relative and add up, and they go straight to the node without passing through the
    // entity's operations.
    static void move(entity_rec* e, float x) {
        float v[3] = {x, 0, 0};
        ZIZobject_translate(e->node, v, 1);
    }
    static float x_of(entity_rec* e) {
        float p[3];
        ZIZobject_getposition(e->node, p);
        return p[0];
    }
    // Two samplings, because a pose is recorded only once a second sampling finds it unchanged.
    // After a single call a moved entity has no new entry yet.
    static void rest() {
        pose_history_update();
        pose_history_update();
    }
};

TEST_F(History, RecordsRestingPosesAndUndoesOnlyTheSelection) {
    entity_rec* e = movable("l1");
    entity_rec* other = movable("l2");
    pose_history_update();
    EXPECT_EQ(e->history_count, 0);
    pose_history_update();
    EXPECT_EQ(e->history_count, 1) << "first entry after two samplings";
    move(e, 0.003f);
    rest();
    EXPECT_EQ(e->history_count, 1) << "0.003 is the same pose";
    // This step is smaller than the 0.003 that was ignored, yet it makes an entry: the pose is
    // compared with the recorded one at 0, not with the last one sampled.
    move(e, 0.001f);
    rest();
    EXPECT_EQ(e->history_count, 2) << "0.004 is a new pose";
    // Back at 0, which is still the first entry, so the history stays at 0 and 0.004. The move to
    // 5 below then makes the third entry.
    move(e, -0.004f);
    rest();
    EXPECT_EQ(e->history_count, 2) << "a pose already held is not recorded again";
    move(e, 5.0f);
    move(other, 3.0f);
    rest();
    EXPECT_EQ(e->history_count, 3);
    EXPECT_EQ(other->history_count, 2);

    selection_add(e);
    history_undo();
    EXPECT_NEAR(x_of(e), 0.004f, 1e-5);
    EXPECT_NEAR(x_of(other), 3.0f, 1e-5);
    EXPECT_EQ(e->redo_count, 1);
    history_redo();
    EXPECT_NEAR(x_of(e), 5.0f, 1e-4);
    // From the entries 0, 0.004 and 5, the first undo returns to 0.004 and the second to 0. Both
    // undone poses wait for redo, and the last entry is never taken away.
    history_undo();
    history_undo();
    EXPECT_NEAR(x_of(e), 0.0f, 1e-5);
    history_undo();  // one pose left: nothing
    EXPECT_NEAR(x_of(e), 0.0f, 1e-5);
    EXPECT_EQ(e->history_count, 1);
    EXPECT_EQ(e->redo_count, 2);
}

TEST_F(History, TheEleventhPoseOverwritesTheOldest) {
    entity_rec* e = movable("l1");
    rest();
    // With the starting pose this makes 13 different poses, each far enough from the others to be
    // recorded, so the count can stay at 10 only if old entries are overwritten.
    for (int i = 0; i < 12; ++i) {
        move(e, 1.0f);
        rest();
    }
    EXPECT_EQ(e->history_count, 10);
    EXPECT_EQ(e->redo_count, 0);
}

TEST(MainWindow, GaugePeakAndScrollClamps) {
    // The peak is kept between calls, so the order of these checks matters. It starts at 60,
    // giving 30 / 60 = 0.5; 120 then raises it, and 60 / 120 gives 0.5 as well.
    frame_gauge_reset();
    EXPECT_FLOAT_EQ(frame_gauge_fraction(30.0f), 0.5f);
    EXPECT_FLOAT_EQ(frame_gauge_fraction(150.0f), 1.0f) << "140 or more: drawn as the peak";
    EXPECT_FLOAT_EQ(frame_gauge_fraction(30.0f), 0.5f) << "and the peak stayed 60";
    EXPECT_FLOAT_EQ(frame_gauge_fraction(120.0f), 1.0f);
    EXPECT_FLOAT_EQ(frame_gauge_fraction(60.0f), 0.5f);
    frame_gauge_reset();

    EXPECT_EQ(objman_vscroll_row(XVT_SC_LINE_DOWN, 0, 0, 0, 5), 0) << "no rows";
    EXPECT_EQ(objman_vscroll_pos(3, 0), 0);
    // Ten rows with five visible leave 5 as the last possible top row. Line down, page down and a
    // far thumb all stop there, and page up stops at 0.
    EXPECT_EQ(objman_vscroll_row(XVT_SC_LINE_DOWN, 0, 10, 5, 5), 5);
    EXPECT_EQ(objman_vscroll_row(XVT_SC_PAGE_DOWN, 0, 10, 2, 5), 5);
    EXPECT_EQ(objman_vscroll_row(XVT_SC_PAGE_UP, 0, 10, 2, 5), 0);
    EXPECT_EQ(objman_vscroll_row(XVT_SC_THUMB, 5000, 10, 0, 5), 5);
    EXPECT_EQ(objman_hscroll_offset(XVT_SC_LINE_UP, 0, 0, 300, 200), 0);
    // Horizontal offsets are zero or negative. Content 300 wide in a view of 200 can move by 100
    // at most, so a page down from -90 ends at -100.
    EXPECT_EQ(objman_hscroll_offset(XVT_SC_PAGE_DOWN, 0, -90, 300, 200), -100);
    EXPECT_EQ(objman_hscroll_offset(XVT_SC_THUMB, 50, 0, 300, 200), -48);
}

}  // namespace
