// The Path window: New and Interpolate with the name rules, the end-mode
// table of the check boxes, the rate limits, stepping and jumping at the
// ends, the frame slider's one-to-one numbering, Add Node on a hidden path,
// Visibility, Associate and the panel.
#include "pathtest.h"

#include "model/object.h"
#include "ui/kelpath.h"

#include "xvt/xvtrec.h"

#include <QWidget>

namespace {

// Drives a live Path window by sending clicks and scrolls to its handler, then compares what the
// controls show with the path entity and the ZIZpath under it. A test usually writes and opens a
// path file, selects the path, opens the window, picks a mode and then types and clicks. The
// control helpers all work through win, so open_window must have run before them. Changes made to
// the selection behind the window's back are followed by path_dialog_update before the controls
// are read. Warnings and errors are collected by the xvt responder, which a test clears when it
// wants to count only what comes next.
class PathWindow : public PathFixture {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it; win then stays null
    // and the test runs on.
    void open_window() {
        ASSERT_TRUE(tool_window_open(tool_window_get(TW_PATH), path_eh));
        pump();
        win = tool_window_get(TW_PATH)->window;
        ASSERT_NE(win, nullptr);
    }
    void click(long id) { click_control(path_eh, win, id); }
    // The update after the click refills the controls for the new mode, so texts and visibility
    // can be read straight away.
    void mode(long button) {
        click(button);
        path_dialog_update();
    }
    void type(long id, const char* t) { xvt_win_set_title(xvt_win_get_ctl(win, id), t); }
    std::string text(long id) { return text_of(win, id); }
    // isHidden tells whether the control itself was hidden; isVisible would also be false because
    // of a hidden parent.
    bool shown(long id) { return !xvtrec_widget(xvt_win_get_ctl(win, id))->isHidden(); }
    bool enabled(long id) { return xvtrec_widget(xvt_win_get_ctl(win, id))->isEnabled(); }
    // Sets the state directly, without a click passing through path_eh.
    void tick(long id, bool on) { xvt_ctl_set_checked(xvt_win_get_ctl(win, id), on); }
    // pos matters for the thumb events; line and page steps are sent with 0 and move relative to
    // the current node.
    void slider(int what, int pos = 0) {
        scroll_control(path_eh, win, PATH_FRAME_SLIDER, what, pos, true);
    }
    /* An opened path, selected. */
    path_entity* selected_path(const char* name, const std::vector<vec3>& at) {
        write_path(std::string(name) + ".pth", at);
        path_entity* p = open_path(std::string(name) + ".pth", name);
        if (p != nullptr) {
            // Pick-many is on only around the add, so a second path opened by the same test joins
            // the first in the selection. It goes back to 0 for whatever the test does next.
            workspace_set_pick_many(1);
            selection_add(&p->head);
            workspace_set_pick_many(0);
        }
        return p;
    }
    static vec3 viewpoint_position() {
        vec3 p{};
        ZIZviewpoint_getposition(ZIZuniverse_getviewpoint(), p.data());
        return p;
    }
    // Counts from the first node until it meets the current one. An empty path, or one whose
    // current node is not in the list, gives -1.
    static int current_index(ZIZpath* path) {
        int i = 0;
        for (ZIZpathnode* n = ZIZpath_getfirst(path); n != nullptr; n = ZIZpathnode_next(n), ++i)
            if (n == ZIZpath_getcurrent(path)) return i;
        return -1;
    }
    xvt_win win = nullptr;
};

TEST_F(PathWindow, NewProposesAFreeNameAndMakesThePathAtTheViewpoint) {
    open_window();
    EXPECT_EQ(text(PATH_NAME), "path1");
    EXPECT_TRUE(shown(PATH_GENERATE));
    EXPECT_FALSE(shown(PATH_PLAY_FORWARD));
    {
        StdoutCapture quiet;
        click(PATH_GENERATE);
    }
    path_entity* p = (path_entity*)entity_find_by_name("path1", KIND_PATH);
    ASSERT_NE(p, nullptr);
    // A generated path counts as modified and has no file name until it is saved.
    EXPECT_EQ(p->head.modified, 1);
    EXPECT_EQ(p->head.file_name[0], '\0');
    EXPECT_EQ(ZIZpath_numnodes(p->path), 0);
    path_dialog_update();
    EXPECT_EQ(text(PATH_NAME), "path2");

    // A space, an empty name and one of 41 characters all fail as malformed. "path1" below is well
    // formed but taken, which has its own message.
    for (const char* bad : {"a b", "", "0123456789012345678901234567890123456789x"}) {
        type(PATH_NAME, bad);
        click(PATH_GENERATE);
    }
    type(PATH_NAME, "path1");
    click(PATH_GENERATE);
    // The whole list is compared, so an extra, missing or reordered warning fails too.
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              (std::vector<std::string>{"This name is invalid. Please try again", "This name is invalid. Please try again",
                                        "This name is invalid. Please try again",
                                        "This name already exists. Please try again"}));
    EXPECT_EQ(count_of(KIND_PATH), 1);
}

TEST_F(PathWindow, InterpolateAppliesTheNameRulesAndNeedsTwoNodes) {
    // One node is too few to interpolate. The proposed name and rate are both acceptable, so the
    // node count is the only reason for the error below.
    path_entity* one = selected_path("one", {{0, 0, 0}});
    ASSERT_NE(one, nullptr);
    open_window();
    mode(PATH_MODE_INTERPOLATE);
    EXPECT_EQ(text(PATH_NAME), "pathi1");
    EXPECT_EQ(text(PATH_RATE), "5");
    {
        StdoutCapture quiet;
        click(PATH_GENERATE);
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "failed to interpolate path\n"));
    EXPECT_EQ(count_of(KIND_PATH), 1);

    // Without this, "one" would stay selected beside "two".
    selection_clear();
    path_entity* two = selected_path("two", {{0, 0, 0}, {4, 0, 0}});
    ASSERT_NE(two, nullptr);
    path_dialog_update();
    // Drops the earlier error so that the count of warnings covers the two bad names alone.
    xvt_responder_clear();
    // The field is bigger than a name: a long one is refused, not cut.
    for (const char* bad : {"a b", "0123456789012345678901234567890123456789x"}) {
        type(PATH_NAME, bad);
        click(PATH_GENERATE);
    }
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING).size(), 2u);
    type(PATH_NAME, "smooth");
    // The name is now good and only the rate is wrong. The refusal must leave just the two source
    // paths, and "smooth" must still be free for the next try.
    type(PATH_RATE, "0");
    click(PATH_GENERATE);
    EXPECT_TRUE(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"));
    EXPECT_EQ(count_of(KIND_PATH), 2);
    type(PATH_RATE, "5");
    {
        StdoutCapture quiet;
        click(PATH_GENERATE);
    }
    path_entity* s = (path_entity*)entity_find_by_name("smooth", KIND_PATH);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(ZIZpath_numnodes(s->path), 2);
    EXPECT_EQ((std::array<int, 3>{s->red, s->green, s->blue}), (std::array<int, 3>{255, 50, 50}));
    float ext[3];
    // The first node is at the origin, so the expected position is the icon's offset alone: half
    // its z extent towards negative z. An extent of 2 would put it at z = -1.
    ZIZobject_getextents(s->head.node, ext);
    expect_near3(object_position(s->head.node), {0, 0, -0.5f * ext[2]}, "icon at the first node");
}

TEST_F(PathWindow, TheCheckBoxesGiveTheEndOfPathMode) {
    path_entity* p = selected_path("walk", {{0, 0, 0}, {1, 0, 0}});
    ASSERT_NE(p, nullptr);
    open_window();
    mode(PATH_MODE_PLAY);
    // Play to end overrides the other two and gives 0. Without it, continuous counts 1 and
    // oscillate 2, so both together give 3.
    struct Case {
        bool to_end, oscillate, continuous;
        s32 mode;
    } cases[] = {
        {false, false, false, 0}, {false, true, false, 2}, {false, false, true, 1}, {false, true, true, 3},
        {true, false, false, 0},  {true, true, false, 0},  {true, false, true, 0},  {true, true, true, 0},
    };
    for (const Case& c : cases) {
        // Each row is checked twice: on the function itself, then through the boxes, where the
        // mode must reach both the entity and its ZIZpath when play starts.
        EXPECT_EQ(path_play_mode(c.to_end, c.oscillate, c.continuous), c.mode);
        tick(PATH_TO_END, c.to_end);
        tick(PATH_OSCILLATE, c.oscillate);
        tick(PATH_CONTINUOUS, c.continuous);
        StdoutCapture quiet;
        click(PATH_PLAY_FORWARD);
        EXPECT_EQ(p->mode, c.mode);
        EXPECT_EQ(ZIZpath_getmode(p->path), c.mode);
        EXPECT_EQ(p->playing, 1);
        // Stopping here lets the next row start from a path at rest.
        click(PATH_STOP);
        EXPECT_EQ(p->playing, 0);
    }
    // A click inverts a tick; nothing else does.
    tick(PATH_TO_END, false);
    click(PATH_TO_END);
    EXPECT_TRUE(xvt_ctl_is_checked(xvt_win_get_ctl(win, PATH_TO_END)));
}

TEST_F(PathWindow, TheRateStaysWithinItsLimitsAndSetsTheSpeedOfEverySelectedPath) {
    path_entity* a = selected_path("a", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    path_entity* b = selected_path("b", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    open_window();
    mode(PATH_MODE_PLAY);  // the primary is b, the newest mark
    EXPECT_EQ(text(PATH_RATE), "1");
    // In Play the upper limit is the primary's node count. Marking a again last makes it primary
    // with its 3 nodes; with b, which has 5, a rate of 3 could still rise to 4.
    selection_remove(&b->head);
    path_dialog_update();
    workspace_set_pick_many(1);
    selection_add(&b->head);
    selection_remove(&a->head);
    selection_add(&a->head);  // a primary, b selected too
    workspace_set_pick_many(0);
    path_dialog_update();
    // Play is bounded by 1 and the node count, Record by 1 and 10000. A typed value outside the
    // range is brought back by the step: -5 stepped down gives 1, not -6.
    struct Case {
        long mode_button, button;
        const char* before;
        const char* after;
    } cases[] = {
        {PATH_MODE_PLAY, PATH_RATE_UP, "2", "3"},
        {PATH_MODE_PLAY, PATH_RATE_UP, "3", "3"},        // at most the node count
        {PATH_MODE_PLAY, PATH_RATE_DOWN, "1", "1"},      // at least 1
        {PATH_MODE_RECORD, PATH_RATE_UP, "9999", "10000"},
        {PATH_MODE_RECORD, PATH_RATE_UP, "10000", "10000"},
        {PATH_MODE_RECORD, PATH_RATE_DOWN, "-5", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        // The mode click refreshes the window, so the rate under test is typed after it.
        mode(c.mode_button);
        type(PATH_RATE, c.before);
        click(c.button);
        EXPECT_EQ(text(PATH_RATE), c.after);
    }
    // Play mode handed its last value to every selected path; Record's
    // steps changed no speed.
    EXPECT_EQ(a->speed, 1);
    EXPECT_EQ(b->speed, 1);
    mode(PATH_MODE_PLAY);
    type(PATH_RATE, "2");
    click(PATH_RATE_UP);
    EXPECT_EQ(a->speed, 3);
    EXPECT_EQ(b->speed, 3);
    EXPECT_EQ(ZIZpath_getspeed(b->path), 3);
    // Text that is no number is left as typed, and the speed of 3 from the step before stays.
    type(PATH_RATE, "two");
    click(PATH_RATE_UP);
    EXPECT_EQ(text(PATH_RATE), "two");
    EXPECT_TRUE(dialog_head_shown(XVT_RESP_WARNING, "Edit field contains invalid value"));
    EXPECT_EQ(a->speed, 3);
}

TEST_F(PathWindow, StepsAndJumpsStopAtTheEndsAndMoveTheViewpoint) {
    path_entity* p = selected_path("walk", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    ASSERT_NE(p, nullptr);
    open_window();
    mode(PATH_MODE_PLAY);
    StdoutCapture quiet;
    // The rows run in order, each from the node where the last one ended: 3, held at 3, back to 2,
    // to 0, held at 0, on to 1.
    struct Case {
        long button;
        int node;
    } cases[] = {
        {PATH_TO_LAST, 3},  {PATH_STEP_FORWARD, 3}, {PATH_STEP_BACK, 2}, {PATH_TO_FIRST, 0},
        {PATH_STEP_BACK, 0}, {PATH_STEP_FORWARD, 1},
    };
    for (const Case& c : cases) {
        click(c.button);
        EXPECT_EQ(current_index(p->path), c.node) << "button " << c.button;
        // Node i lies at x = i, so the index doubles as the expected position. The field counts
        // from 1: node 3 reads "4".
        expect_near3(viewpoint_position(), {(float)c.node, 0, 0}, "viewpoint");
        EXPECT_EQ(text(PATH_FRAME_FIELD), std::to_string(c.node + 1));
    }
    selection_clear();
    xvt_responder_clear();
    // With nothing selected each of the four buttons warns once, which makes the four equal
    // entries.
    for (long id : {PATH_PLAY_FORWARD, PATH_STOP, PATH_STEP_FORWARD, PATH_TO_LAST}) click(id);
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), std::vector<std::string>(4, "There is no path selected\n\n"));
}

TEST_F(PathWindow, TheFrameSliderReachesEveryNodeOneToOne) {
    path_entity* p = selected_path("walk", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    ASSERT_NE(p, nullptr);
    open_window();
    mode(PATH_MODE_PLAY);
    // Starting from -1 shows up a range that was not filled in.
    int lo = -1, hi = -1;
    xvt_sbar_get_range(xvt_win_get_ctl(win, PATH_FRAME_SLIDER), XVT_SBAR_CONTROL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(text(PATH_FRAME_LOW), "1");
    EXPECT_EQ(text(PATH_FRAME_HIGH), "4");
    EXPECT_EQ(text(PATH_FRAME_FIELD), "1");
    // The rows build on each other. A line down at node 3 stays there, and a page crosses this
    // whole short path: from 2 up to 0, then from 0 down to 3.
    struct Case {
        int what, pos, node;
    } cases[] = {
        {XVT_SC_THUMB, 3, 3},     {XVT_SC_LINE_DOWN, 0, 3}, {XVT_SC_LINE_UP, 0, 2},
        {XVT_SC_PAGE_UP, 0, 0},   {XVT_SC_THUMB, 0, 0},     {XVT_SC_PAGE_DOWN, 0, 3},
        {XVT_SC_THUMB_TRACK, 1, 1},
    };
    for (const Case& c : cases) {
        slider(c.what, c.pos);
        EXPECT_EQ(current_index(p->path), c.node) << c.what << " " << c.pos;
        EXPECT_EQ(xvt_sbar_get_pos(xvt_win_get_ctl(win, PATH_FRAME_SLIDER), XVT_SBAR_CONTROL), c.node);
        EXPECT_EQ(text(PATH_FRAME_FIELD), std::to_string(c.node + 1));
        expect_near3(viewpoint_position(), {(float)c.node, 0, 0}, "viewpoint");
    }
    // The path goes while the window still shows it: the slider touches
    // nothing of it.
    p->head.ops->op_delete(&p->head);
    slider(XVT_SC_THUMB, 2);
    EXPECT_EQ(text(PATH_FRAME_FIELD), "2");
    // One more frame runs with the path gone, so that anything still holding on to it in the
    // universe would be met here.
    ZIZuniverse_go1();
}

TEST_F(PathWindow, AddNodeOnAHiddenPathMakesNoMarkerUntilVisibility) {
    path_entity* p = selected_path("walk", {{0, 0, 0}, {1, 0, 0}});
    ASSERT_NE(p, nullptr);
    // Away from both existing nodes, so the new node can only have got this position from the
    // viewpoint.
    const float at[3] = {5.0f, 2.0f, 1.0f};
    ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), at);
    open_window();
    mode(PATH_MODE_RECORD);
    ASSERT_TRUE(shown(PATH_ADD_NODE));
    {
        StdoutCapture quiet;
        click(PATH_ADD_NODE);
    }
    ASSERT_EQ(ZIZpath_numnodes(p->path), 3);
    ZIZpathnode* added = nth_node(p->path, 2);
    expect_near3(node_position(added), {5, 2, 1}, "new node");
    // The path was opened hidden, so the node is added without a marker. The first Visibility
    // click makes one at the node's position, and the second hides the path again.
    EXPECT_EQ(ZIZpathnode_getmarker(added), nullptr);
    EXPECT_EQ(p->head.modified, 1);
    EXPECT_STREQ(path_window()->panel[1], "\tNodes: 3");
    {
        StdoutCapture quiet;
        click(PATH_VISIBILITY);
    }
    EXPECT_EQ(p->visible, 1);
    ASSERT_NE(ZIZpathnode_getmarker(added), nullptr);
    expect_near3(object_position(ZIZpathnode_getmarker(added)), {5, 2, 1}, "its marker");
    EXPECT_STREQ(path_window()->panel[2], "\tVisible");
    {
        StdoutCapture quiet;
        click(PATH_VISIBILITY);
    }
    EXPECT_EQ(p->visible, 0);
    EXPECT_EQ(ZIZpath_getvisible(p->path), 0);
    EXPECT_STREQ(path_window()->panel[2], "\tInvisible");
}

TEST_F(PathWindow, AssociateHandsThePathAnObjectAndResetGivesItBack) {
    path_entity* p = selected_path("walk", {{0, 0, 0}, {1, 0, 0}});
    ASSERT_NE(p, nullptr);
    entity_rec* cart = &object_new(ZIZobject_newblock(1, 1, 1, 0, 0), "", "cart", nullptr, 0, 0, 0)->head;
    workspace_set_pick_many(1);
    selection_add(cart);
    // Taking the path out and adding it again makes it the newest mark, and so the primary, while
    // the cart stays selected as the object to associate.
    selection_remove(&p->head);
    selection_add(&p->head);
    workspace_set_pick_many(0);
    open_window();
    mode(PATH_MODE_ASSOCIATE);
    // The start and end buttons of Record serve here under other labels.
    EXPECT_EQ(text(PATH_START), "Add");
    EXPECT_EQ(text(PATH_END), "Reset");
    EXPECT_STREQ(path_window()->panel[0], "walk(no object)");
    click(PATH_START);
    EXPECT_EQ(p->associated, cart);
    EXPECT_EQ(ZIZpath_getobject(p->path), cart->node);
    EXPECT_STREQ(path_window()->panel[2], "\tAdding cart");
    // The click writes its message to row 2 at once; the name in row 0 is read after a refresh.
    path_dialog_update();
    EXPECT_STREQ(path_window()->panel[0], "walk(cart)");
    // Stepping now moves the object, not the viewpoint.
    mode(PATH_MODE_PLAY);
    {
        StdoutCapture quiet;
        click(PATH_STEP_FORWARD);
    }
    float pivot[3];
    ZIZobject_getposition(cart->node, pivot);
    EXPECT_NEAR(pivot[0], 1.0f, 1e-3);
    mode(PATH_MODE_ASSOCIATE);
    {
        StdoutCapture quiet;
        click(PATH_END);
    }
    EXPECT_EQ(p->associated, nullptr);
    EXPECT_EQ(ZIZpath_getobject(p->path), nullptr);
    EXPECT_STREQ(path_window()->panel[2], "\tReseting");
}

}  // namespace

namespace {

TEST_F(PathWindow, RecordSamplesTheViewpointUntilStoppedAndIsRefusedWhilePlaying) {
    open_window();
    {
        StdoutCapture quiet;
        click(PATH_GENERATE);  // path1, no nodes
    }
    path_entity* p = (path_entity*)entity_find_by_name("path1", KIND_PATH);
    ASSERT_NE(p, nullptr);
    selection_add(&p->head);
    // Generating set the flag. It is cleared so that the check below shows that starting to record
    // sets it again, before any frame has run.
    p->head.modified = 0;
    mode(PATH_MODE_RECORD);
    ZIZpath_setrecordinterval(p->path, 1);
    {
        StdoutCapture out;
        click(PATH_START);
        EXPECT_NE(out.take().find("Message: recording nodes to the active path\n"), std::string::npos);
    }
    EXPECT_EQ(p->head.modified, 1);
    for (int i = 0; i < 4; ++i) {
        // Each frame sees the viewpoint at a new x, 0 to 3, so the last sample can be told from
        // the others by its position.
        const float at[3] = {(float)i, 0.0f, 5.0f};
        ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), at);
        ZIZuniverse_go1();
    }
    click(PATH_END);
    const int recorded = ZIZpath_numnodes(p->path);
    // A lower bound for four frames; the checks that follow use the actual count.
    EXPECT_GE(recorded, 3);
    EXPECT_EQ(std::string(path_window()->panel[1]), "\tNodes: " + std::to_string(recorded));
    // Stopped: the frames that follow add nothing.
    ZIZuniverse_go1();
    EXPECT_EQ(ZIZpath_numnodes(p->path), recorded);
    expect_near3(node_position(nth_node(p->path, recorded - 1)), {3, 0, 5}, "last sample");

    mode(PATH_MODE_PLAY);
    {
        StdoutCapture quiet;
        click(PATH_PLAY_FORWARD);
    }
    // The path is still playing when Record is tried. The refusal must warn and leave the node
    // count as it was.
    mode(PATH_MODE_RECORD);
    xvt_responder_clear();
    click(PATH_START);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to record the path\n"));
    EXPECT_EQ(ZIZpath_numnodes(p->path), recorded);
    ZIZpath_stop(p->path);
}

TEST_F(PathWindow, APathMadeInTheWindowIsSavedToItsPathFile) {
    open_window();
    {
        StdoutCapture quiet;
        click(PATH_GENERATE);
    }
    path_entity* p = (path_entity*)entity_find_by_name("path1", KIND_PATH);
    ASSERT_NE(p, nullptr);
    selection_add(&p->head);
    mode(PATH_MODE_RECORD);
    // The two nodes differ only in x, which is enough to check their order after loading.
    for (float x : {1.0f, 3.0f}) {
        const float at[3] = {x, -1.0f, 2.0f};
        ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), at);
        StdoutCapture quiet;
        click(PATH_ADD_NODE);
    }
    // A file that takes no bytes: the path stays unsaved.
    xvt_responder_push_file("/dev", "full");
    {
        StdoutCapture quiet;
        p->head.ops->op_save(&p->head, 0);
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "unable to save path\n"));
    EXPECT_EQ(p->head.modified, 1);
    // The failed save must not leave a file name behind; the path still has none when it is saved
    // again.
    EXPECT_EQ(p->head.file_name[0], '\0');

    xvt_responder_push_file(dir.path().c_str(), "mine.pth");
    {
        StdoutCapture quiet;
        p->head.ops->op_save(&p->head, 0);
    }
    EXPECT_EQ(p->head.modified, 0);
    EXPECT_EQ(std::string(p->head.file_name), dir.file("mine.pth"));
    StdoutCapture quiet;
    // The name is given without its extension, and the loader still finds mine.pth.
    ZIZpath* back = path_load_file(dir.file("mine").c_str(), icon_object(ICON_PATH_NODE));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(ZIZpath_numnodes(back), 2);
    expect_near3(node_position(nth_node(back, 0)), {1, -1, 2}, "first");
    expect_near3(node_position(nth_node(back, 1)), {3, -1, 2}, "second");
    // This path was loaded directly and belongs to no entity, so the test deletes it itself.
    ZIZpath_delete(back);
}

}  // namespace
