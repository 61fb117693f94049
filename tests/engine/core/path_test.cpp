// Paths: the end-of-run rules of playback in every mode and direction, with
// speed; stepping; seeking; recording every k steps; appending and
// inserting; node deletion with markers pending their end-of-pass free;
// constraints; the warnings of playback that has nothing to stand on.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "core/object.h"
#include "path_fixture.h"
#include "ziz.h"

namespace {

using PathTest = PathUniverseTest;

// Each case puts the path on its start node with a seek, then collects the viewpoint's x after
// each playstep. The start node itself is not in the list, since nothing applies it before the
// first step: forwards from 1 the list begins with 2.
TEST_F(PathTest, PlaybackFollowsTheEndRulesOfEveryModeAndDirection) {
    // The modes differ only once a step runs past an end node. At speed 1, modes 0, 2 and 3 show
    // the end node twice, because the step that finds no further node applies the same node again
    // while it stops or turns. Mode 1 jumps straight to the other end, so nothing repeats.
    struct Case {
        const char* id;
        s32 mode;
        s16 direction;
        s32 speed;
        std::vector<float> shown; // viewpoint x after each step while playing
        s32 state;                // state after the steps
        s16 directionafter;
    };
    // Five nodes at x = 1..5; forwards starts on the first node, backwards
    // on the last. At most 8 steps, fewer when the path stops.
    const Case cases[] = {
        {"mode 0 forwards stops on the last node", 0, 1, 1, {2, 3, 4, 5, 5}, 0, 1},
        {"mode 0 backwards stops on the first node", 0, 2, 1, {4, 3, 2, 1, 1}, 0, 2},
        {"mode 1 forwards wraps to the first", 1, 1, 1, {2, 3, 4, 5, 1, 2, 3, 4}, 2, 1},
        {"mode 1 backwards wraps to the last", 1, 2, 1, {4, 3, 2, 1, 5, 4, 3, 2}, 2, 2},
        {"mode 2 forwards stops turned round", 2, 1, 1, {2, 3, 4, 5, 5}, 0, 2},
        {"mode 2 backwards stops turned round", 2, 2, 1, {4, 3, 2, 1, 1}, 0, 1},
        {"mode 3 forwards bounces", 3, 1, 1, {2, 3, 4, 5, 5, 4, 3, 2}, 2, 2},
        {"mode 3 backwards bounces", 3, 2, 1, {4, 3, 2, 1, 1, 2, 3, 4}, 2, 1},
        {"speed 3 mode 0 applies node 4, then stops on 5", 0, 1, 3, {4, 5}, 0, 1},
        {"speed 3 mode 1 stops advancing at the wrap", 1, 1, 3, {4, 1, 4, 1, 4, 1, 4, 1}, 2, 1},
        {"speed 3 mode 3 turns at each end", 3, 1, 3, {4, 5, 2, 1, 4, 5, 2, 1}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpath* path = Path({1, 2, 3, 4, 5});
        ZIZpath_setmode(path, c.mode);
        ZIZpath_setdirection(path, c.direction);
        ZIZpath_setspeed(path, c.speed);
        // Appending left the last node current, so a forwards case must be moved back to the first
        // node. An offset of 0 from 1 is the first node, and from 3 the last.
        ASSERT_EQ(ZIZpath_seek(path, 0, c.direction == 1 ? 1 : 3), 1);
        ZIZpath_play(path);
        std::vector<float> shown;
        // Modes 1 and 3 never stop by themselves, so the count of 8 ends their loops; the other
        // modes leave the playing state earlier.
        for (int i = 0; i < 8 && path->state == ZIZ_PATH_PLAYING; i++) {
            ZIZpath_playstep(path);
            shown.push_back(ViewX());
        }
        // Comparing whole vectors checks the number of steps as well as the positions, so a path
        // that stops one step early or late fails here.
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(path->state, c.state);
        EXPECT_EQ(ZIZpath_getdirection(path), c.directionafter);
    }
}

// In mode 2 the path runs 2, 3, 3 and stops on the last node with its direction already reversed.
// A second play therefore needs no seek or direction change: its first step goes from 3 back to 2.
TEST_F(PathTest, AStoppedTurnedRoundPathPlaysBackTheOtherWay) {
    ZIZpath* path = Path({1, 2, 3});
    ZIZpath_setmode(path, 2);
    ZIZpath_rewind(path);
    ZIZpath_play(path);
    // Ends only because mode 2 stops at the end of a run; a wrapping or bouncing mode would loop
    // here for good.
    while (path->state == ZIZ_PATH_PLAYING)
        ZIZpath_playstep(path);
    ZIZpath_play(path);
    ZIZpath_playstep(path);
    EXPECT_EQ(ViewX(), 2.0f);
}

// The step call only changes the state. The move happens in the next playstep, which advances from
// 1 to 2, applies that node and returns the path to stopped.
TEST_F(PathTest, StepPlaysOneStepThenStops) {
    ZIZpath* path = Path({1, 2, 3});
    ZIZpath_rewind(path);
    ZIZpath_step(path);
    EXPECT_EQ(path->state, ZIZ_PATH_STEPPING);
    ZIZpath_playstep(path);
    EXPECT_EQ(path->state, ZIZ_PATH_STOPPED);
    EXPECT_EQ(ViewX(), 2.0f);
    EXPECT_EQ(X(ZIZpath_getcurrent(path)), 2.0f);
}

// Covers the guards on the state changes: play needs at least one node and a stopped path, and
// record returns 0 when the path is already recording.
TEST_F(PathTest, PlayStartsOnlyFromStoppedWithNodes) {
    ZIZpath* empty = Path();
    ZIZpath_play(empty);
    EXPECT_EQ(empty->state, ZIZ_PATH_STOPPED);

    ZIZpath* path = Path({1, 2});
    ASSERT_EQ(ZIZpath_record(path), 1);
    ZIZpath_play(path);
    EXPECT_EQ(path->state, ZIZ_PATH_RECORDING) << "play is refused while recording";
    EXPECT_EQ(ZIZpath_record(path), 0);
    ZIZpath_stop(path);
    // Written directly to the field, because appending has left the last node current and play
    // would otherwise start from there.
    path->current = nullptr;
    ZIZpath_play(path);
    EXPECT_EQ(path->state, ZIZ_PATH_PLAYING);
    EXPECT_EQ(X(ZIZpath_getcurrent(path)), 1.0f) << "no current node: play stands on the first";
}

// Playback that loses its current node (the current last node deleted while
// playing) or all its nodes warns once and stops, instead of warning every
// pass.
TEST_F(PathTest, PlaybackWithNothingToStandOnWarnsOnceAndStops) {
    struct Case {
        const char* id;
        bool deleteall;
        const char* warning;
    };
    const Case cases[] = {
        {"no current node", false, "ZIZ Warning: Current node is invalid\n"},
        {"no nodes", true, "ZIZ Warning: Invalid path or path list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZpath* path = Path({1, 2});
        ZIZpath_play(path); // stands on the last node, as appended
        // The deleted node is both last and current with nothing after it, so the path keeps the
        // node at x = 1 but has no current node.
        ZIZpathnode_delete(path->last);
        // The last pointer has moved to the remaining node by now, so the same expression deletes
        // that one and empties the path.
        if (c.deleteall) ZIZpathnode_delete(path->last);
        // Deleting nodes does not stop playback by itself; the stop has to come from the playstep
        // that finds nothing to apply.
        ASSERT_EQ(path->state, ZIZ_PATH_PLAYING);
        report_capture_stdout();
        // Three passes, so that a path left playing would print its warning three times and fail
        // the exact comparison of the output.
        for (int pass = 0; pass < 3; pass++) // as the frame's path stage calls it
            if (path->state == ZIZ_PATH_PLAYING) ZIZpath_playstep(path);
        EXPECT_EQ(report_captured_stdout(), c.warning);
        EXPECT_EQ(path->state, ZIZ_PATH_STOPPED);
    }
}

// A seek walks n nodes, signed, from an anchor: 1 is the first node, 2 the current, 3 the last.
// With three nodes, 2 from the first reaches x = 3, while 3 walks off the end. A failed seek
// returns 0 and leaves the current node alone, which is why those cases expect x = 2.
TEST_F(PathTest, SeekWalksFromFirstCurrentOrLast) {
    struct Case {
        const char* id;
        s32 n, from;
        u8 result;
        float current; // x of the current node afterwards
    };
    // Three nodes at x = 1, 2, 3, the middle one current before each seek.
    const Case cases[] = {
        {"-1 from the last", -1, 3, 1, 2},
        {"0 from the last", 0, 3, 1, 3},
        {"2 from the first", 2, 1, 1, 3},
        {"-1 from the current", -1, 2, 1, 1},
        {"5 from the first runs off", 5, 1, 0, 2},
        {"-3 from the last runs off", -3, 3, 0, 2},
        {"3 from the first runs off by one", 3, 1, 0, 2},
        {"from 0 is refused", 0, 0, 0, 2},
        {"from 4 is refused", 1, 4, 0, 2},
    };
    ZIZpath* path = Path({1, 2, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // All cases share one path, and a successful seek moves its current node, so the middle
        // node is made current again each time.
        ASSERT_EQ(ZIZpath_setcurrent(path, path->first->next), 1);
        EXPECT_EQ(ZIZpath_seek(path, c.n, c.from), c.result);
        EXPECT_EQ(X(ZIZpath_getcurrent(path)), c.current);
    }
    path->current = nullptr;
    EXPECT_EQ(ZIZpath_seek(path, 0, 2), 0) << "no current node to start from";
}

// Recording samples the target on every third step. The target is at step times 10, so steps 3 and
// 6 give 30 and 60, and step 7 adds nothing. The node at -1 shows that recording extends an
// existing path instead of replacing it.
TEST_F(PathTest, RecordingTakesTheTargetEveryIntervalAndAppends) {
    ZIZobject* target = cube::Make();
    ZIZobject_add(target);
    ZIZpath* path = Path({-1});
    ZIZpath_setobject(path, target);
    ZIZpath_setrecordinterval(path, 3);
    ASSERT_EQ(ZIZpath_record(path), 1);
    for (int step = 1; step <= 7; step++) {
        const float at[3] = {(float)step * 10.0f, 0, 0};
        ZIZobject_setposition(target, at);
        ZIZpath_recordstep(path);
    }
    EXPECT_EQ(Xs(path), (std::vector<float>{-1, 30, 60}));
    EXPECT_EQ(X(ZIZpath_getcurrent(path)), 60.0f);

    ZIZpath_stop(path);
    ZIZpath_setobject(path, nullptr);
    const float view[3] = {7, 0, 0};
    ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), view);
    // An interval of 0 is raised to 1, so the single recordstep below is enough to add a node.
    ZIZpath_setrecordinterval(path, 0);
    EXPECT_EQ(ZIZpath_getrecordinterval(path), 1);
    ASSERT_EQ(ZIZpath_record(path), 1);
    ZIZpath_recordstep(path);
    EXPECT_EQ(Xs(path), (std::vector<float>{-1, 30, 60, 7})) << "no target: the viewpoint";
}

// A node belongs to one path at a time. Both append and insert leave a node that is already on
// another path where it is, so neither chain changes.
TEST_F(PathTest, AppendAndInsertKeepTheChainAndRefuseANodeOfAnotherPath) {
    ZIZpath* path = Path({1, 2});
    ZIZpath* other = Path({9});
    ZIZpathnode* foreign = other->first;
    ZIZpath_appendnode(path, foreign);
    ZIZpath_insertnode(path, foreign);
    EXPECT_EQ(Xs(path), (std::vector<float>{1, 2}));
    EXPECT_EQ(Xs(other), (std::vector<float>{9}));
    EXPECT_EQ(ZIZpathnode_getpath(foreign), other);

    // A pose is the position followed by the orientation quaternion with w last, so this is x =
    // 1.5 with no rotation.
    const float a[7] = {1.5f, 0, 0, 0, 0, 0, 1};
    ZIZpath_setcurrent(path, path->first);
    ZIZpath_insertnode(path, ZIZpathnode_new(a));
    EXPECT_EQ(Xs(path), (std::vector<float>{1, 1.5f, 2}));
    EXPECT_EQ(X(ZIZpath_getcurrent(path)), 1.0f) << "insert keeps the current node";

    const float b[7] = {3, 0, 0, 0, 0, 0, 1};
    ZIZpath_setcurrent(path, path->last);
    ZIZpath_insertnode(path, ZIZpathnode_new(b));
    EXPECT_EQ(X(path->last), 3.0f) << "inserting after the last node moves the last";
    EXPECT_EQ(path->last->previous, path->first->next->next);

    // Walking backwards gives the same chain reversed.
    std::vector<float> back;
    // Xs() follows only the next links, so the previous links need a walk of their own; an insert
    // has to mend both.
    for (ZIZpathnode* n = path->last; n; n = n->previous)
        back.push_back(X(n));
    EXPECT_EQ(back, (std::vector<float>{3, 2, 1.5f, 1}));
    EXPECT_EQ(ZIZpath_numnodes(path), 4);
    // A null path gives -1, which keeps it apart from the 0 of a path without nodes.
    EXPECT_EQ(ZIZpath_numnodes(nullptr), -1);
    EXPECT_EQ(ZIZpath_numnodes(Path()), 0);
}

// Unlinking takes a node off its path without freeing it, so the test can still read the node and
// append it again. As the removed node was first and current, both pointers move on to its
// successor at x = 2.
TEST_F(PathTest, UnlinkMovesFirstLastAndCurrentOff) {
    ZIZpath* path = Path({1, 2, 3});
    ZIZpathnode* first = path->first;
    ZIZpath_setcurrent(path, first);
    ZIZpathnode_unlink(first);
    EXPECT_EQ(X(path->first), 2.0f);
    EXPECT_EQ(X(path->current), 2.0f);
    EXPECT_EQ(path->first->previous, nullptr);
    EXPECT_EQ(first->path, nullptr);
    EXPECT_EQ(ZIZpath_setcurrent(path, first), 0) << "an unlinked node is on no path";
    ZIZpath_appendnode(path, first); // a node on no path may join again
    EXPECT_EQ(Xs(path), (std::vector<float>{2, 3, 1}));
}

// The marker of a deleted node is deleted through the object lifecycle and
// freed only at the end of the pass; freeing it must not write into the node,
// which is gone by then.
TEST_F(PathTest, MarkersShowHideAndOutliveTheirDeletedNode) {
    ZIZpath* path = Path({1, 2});
    ZIZpath_setvisible(path, 1);
    ZIZobject* marker = ZIZpathnode_getmarker(path->first);
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker, marker_) << "markers are copies";
    // Node and marker point at each other; the link from the marker has to be cleared when the
    // node is deleted.
    EXPECT_EQ(ZIZobject_getpathnode(marker), path->first);
    EXPECT_EQ(ZIZobject_isinuniverse(marker), 1);
    float at[3];
    ZIZobject_getposition(marker, at);
    EXPECT_EQ(at[0], 1.0f) << "the marker stands on its node";

    const float moved[3] = {4, 5, 6};
    ZIZpathnode_setposition(path->first, moved);
    ZIZobject_getposition(marker, at);
    EXPECT_EQ(at[1], 5.0f) << "moving the node moves its marker";

    ZIZpath_setvisible(path, 0);
    EXPECT_EQ(ZIZobject_isinuniverse(marker), 0);
    EXPECT_EQ(ZIZpathnode_getmarker(path->first), marker) << "hidden markers are kept";
    ZIZpath_setvisible(path, 1);
    EXPECT_EQ(ZIZpathnode_getmarker(path->first), marker) << "and shown again";

    ZIZpathnode_delete(path->first);
    // The marker can still be read here, as it is freed only by the prepare call below. After that
    // call only its address may be used, hence the check through on_universe_list().
    EXPECT_EQ(ZIZobject_getpathnode(marker), nullptr);
    ZIZuniverse_prepareobjects(); // frees the deleted marker
    EXPECT_FALSE(on_universe_list(marker));

    // A node appended to a path whose markers are shown gets its marker.
    ZIZpath_appendnode(path, nullptr);
    EXPECT_NE(ZIZpathnode_getmarker(path->last), nullptr);
}

// One bit is enough to hold a whole group: 0x04 names only z translation, yet x stays put as well,
// and 0x08 keeps the entire orientation. 0x21 sets one bit from each group, so applying the path
// changes nothing.
TEST_F(PathTest, ApplyHonoursTheConstraintGroups) {
    struct Case {
        const char* id;
        u8 bits;
        bool moves, turns;
    };
    const Case cases[] = {
        {"none", 0x00, true, true},
        {"z translation keeps the position", 0x04, false, true},
        {"x rotation keeps the orientation", 0x08, true, false},
        {"both groups", 0x21, false, false},
    };
    const float s = std::sqrt(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* target = cube::Make();
        ZIZobject_add(target);
        ZIZpath* path = Path();
        // The quaternion (0, s, 0, s) with s = sqrt(0.5) has unit length and is a quarter turn
        // about y, so its second component tells whether the orientation was applied.
        const float pose[7] = {5, 6, 7, 0, s, 0, s};
        ZIZpath_appendnode(path, ZIZpathnode_new(pose));
        ZIZpath_setobject(path, target);
        ZIZpath_setconstraints(path, c.bits);
        ZIZpath_apply(path);
        float p[3], q[4];
        ZIZobject_getposition(target, p);
        ZIZobject_getorientation(target, q);
        EXPECT_EQ(p[0] == 5.0f, c.moves);
        // The orientation is compared with a tolerance, unlike the position, to allow for rounding
        // on its way through the object.
        EXPECT_EQ(std::fabs(q[1] - s) < 1e-5f, c.turns);
        _ZIZobject_free(target);
        EXPECT_EQ(ZIZpath_getobject(path), nullptr) << "a freed target leaves the viewpoint";
    }
}

TEST_F(PathTest, SettersClampRefuseAndStore) {
    ZIZpath* path = Path();
    ZIZpath_setmode(path, 3);
    // 4 lies outside the two low bits that make up modes 0 to 3, so the call leaves mode 3 in
    // place.
    ZIZpath_setmode(path, 4);
    EXPECT_EQ(ZIZpath_getmode(path), 3) << "a mode with another bit is ignored";
    ZIZpath_setspeed(path, -2);
    EXPECT_EQ(ZIZpath_getspeed(path), 1);
    ZIZpath_setdirection(path, 7);
    EXPECT_EQ(ZIZpath_getdirection(path), 7) << "stored unchecked";
    EXPECT_EQ(ZIZpath_getmode(nullptr), -1);
    EXPECT_EQ(ZIZpath_getspeed(nullptr), -1);
    EXPECT_EQ(ZIZpath_getdirection(nullptr), 0);

    ZIZpathnode* node = ZIZpathnode_new(nullptr);
    // Not exactly zero: components this small are refused too, with a warning, and the node reads
    // w = 1 afterwards.
    const float zero[4] = {0.001f, 0, -0.003f, 0};
    report_capture_stdout();
    ZIZpathnode_setorientation(node, zero);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Invalid quaternion passed to ZIZpathnode_setorientation.\n");
    float q[4];
    ZIZpathnode_getorientation(node, q);
    EXPECT_EQ(q[3], 1.0f);
    ZIZpathnode_getorientation(nullptr, q);
    EXPECT_EQ(q[3], 1.0f);
    // This node was never put on a path, and the tear-down deletes only paths, so the test has to
    // delete it.
    ZIZpathnode_delete(node);
}

// Mode and speed are set away from their start values first, so that a copy which took them over
// would show 3 and 4 instead of 0 and 1.
TEST_F(PathTest, CopyHasTheNodesAndStartValues) {
    ZIZpath* path = Path({1, 2, 3});
    ZIZpath_setmode(path, 3);
    ZIZpath_setspeed(path, 4);
    ZIZpath* copy = ZIZpath_copy(path);
    // The copy was not made through Path(), so it is added by hand for the tear-down to delete.
    paths_.push_back(copy);
    EXPECT_EQ(Xs(copy), Xs(path));
    EXPECT_NE(copy->first, path->first);
    EXPECT_EQ(ZIZpath_getmode(copy), 0);
    EXPECT_EQ(ZIZpath_getspeed(copy), 1);
    EXPECT_NE(copy->markertemplate, path->markertemplate) << "its own template";
    EXPECT_EQ(_ZIZuniverse_get()->paths, copy) << "newest first";
    EXPECT_EQ(ZIZpath_next(copy), path);
}

TEST_F(PathTest, DeletingTheUniverseDeletesPathsAndMarkers) {
    ZIZpath* path = Path({1, 2, 3});
    ZIZpath_setvisible(path, 1);
    // The universe deletes the path below, so leaving it in the fixture's list would make the
    // tear-down delete it a second time.
    Forget(path);
    ZIZuniverse_delete(); // the sanitizer build sees any node written after its free
    EXPECT_EQ(_ZIZuniverse_get(), nullptr);
}

// A reset drops the paths and lights with the scene and frees them: nothing
// else owns them (the sanitizer build sees one left behind as a leak).
TEST_F(PathTest, ResettingTheUniverseDeletesItsPathsAndLights) {
    ZIZpath* path = Path({1, 2, 3});
    ZIZpath_setvisible(path, 1);
    Forget(path);
    float point[3] = {0.0f, 5.0f, 0.0f};
    ASSERT_NE(ZIZlight_newpoint(point, 0.5f), nullptr);
    report_capture_stdout();
    ZIZuniverse_reset();
    report_captured_stdout();
    // Fetched after the reset, so the checks read the universe that stands now and not a pointer
    // taken earlier.
    ZIZuniverse* universe = _ZIZuniverse_get();
    ASSERT_NE(universe, nullptr);
    EXPECT_EQ(universe->paths, nullptr);
    EXPECT_EQ(universe->lightson, nullptr);
    EXPECT_EQ(universe->lightsoff, nullptr);
}

// Unlike a reset, clearing keeps the path and its nodes, so the path stays in the tear-down's
// care. Only the markers go: the nodes drop their pointers to them and the path counts as hidden,
// so showing it again builds new ones.
TEST_F(PathTest, ClearingTheUniverseHidesMarkersAndForgetsThem) {
    ZIZpath* path = Path({1, 2});
    ZIZpath_setvisible(path, 1);
    report_capture_stdout();
    ZIZuniverse_clear();
    report_captured_stdout();
    EXPECT_EQ(ZIZpath_getvisible(path), 0);
    EXPECT_EQ(ZIZpathnode_getmarker(path->first), nullptr) << "freed with the scene";
    ZIZpath_setvisible(path, 1);
    EXPECT_NE(ZIZpathnode_getmarker(path->first), nullptr) << "made again from the template";
}

// The frame's path stage records and plays every path once per pass.
TEST_F(PathTest, EachPassRecordsAndPlaysEveryPath) {
    ZIZobject* target = cube::Make();
    ZIZobject_add(target);
    // The recorder has no target and so samples the viewpoint, while the player moves the cube.
    // That keeps the two apart: playback never disturbs the positions being recorded.
    ZIZpath* recorder = Path();
    ZIZpath_setrecordinterval(recorder, 2);
    ASSERT_EQ(ZIZpath_record(recorder), 1);
    ZIZpath* player = Path({1, 2, 3});
    ZIZpath_setobject(player, target);
    ZIZpath_rewind(player);
    ZIZpath_play(player);
    std::vector<float> shown;
    for (int pass = 1; pass <= 4; pass++) {
        const float view[3] = {(float)pass * 10.0f, 0, 0};
        ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), view);
        ZIZuniverse_go1();
        float p[3];
        ZIZobject_getposition(target, p);
        shown.push_back(p[0]);
    }
    // The player starts on 1 and shows 2, then 3; the third pass finds no further node, applies 3
    // again and stops, and the fourth leaves the cube alone.
    EXPECT_EQ(shown, (std::vector<float>{2, 3, 3, 3}));
    EXPECT_EQ(player->state, ZIZ_PATH_STOPPED);
    // The viewpoint is at pass times 10 and the interval is 2, so passes 2 and 4 add 20 and 40.
    EXPECT_EQ(Xs(recorder), (std::vector<float>{20, 40})) << "every second pass";
}

} // namespace
