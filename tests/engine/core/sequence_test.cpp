// Object sequences on a replaced engine clock: the period rounded up to
// whole passes, the end-of-run rules, setframe, start, stop, hide and
// dispose, copies, and the walk over live sequences. The frames are hand-
// built cubes handed to the sequence as if loaded.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "core/object.h"
#include "core/sequence.h"
#include "modelpaths_fixture.h"
#include "path_fixture.h"
#include "win32/system.h"
#include "ziz.h"

namespace {

// Simulated time in milliseconds. It moves only when a test adds to it or the fake sleep runs, so
// each switch falls on an exact pass however slow the machine is.
std::int64_t g_now_ms = 1000;
std::int64_t FakeClock() {
    return g_now_ms;
}
// Returns at once and moves the clock by the time asked for, so code that sleeps still sees that
// time pass.
void FakeSleep(DWORD ms) {
    g_now_ms += ms;
}

class SequenceTest : public PathUniverseTest {
  protected:
    // The clock goes back to 1000 before the hooks go in, so no test starts from the time an
    // earlier one left behind.
    void SetUp() override {
        PathUniverseTest::SetUp();
        g_now_ms = 1000;
        w32_set_time_hooks(FakeClock, FakeSleep);
    }
    // The hooks are global to the process, so they are taken out here; otherwise tests of other
    // fixtures would run on a clock that stands still.
    void TearDown() override {
        w32_set_time_hooks(nullptr, nullptr);
        PathUniverseTest::TearDown();
    }
    // A running sequence of count cube frames, each on the universe's list.
    static ZIZsequence* Make(s16 count, double period) {
        // This array lives only until Make returns, so its address must not be used after that.
        std::vector<ZIZobject*> frames;
        for (s16 i = 0; i < count; i++) {
            frames.push_back(cube::Make());
            ZIZobject_add(frames.back());
        }
        return _ZIZsequence_make("frames", frames.data(), count, period);
    }
    // The indices of the frames in the scene.
    static std::vector<int> Shown(ZIZsequence* s) {
        // Asks the scene about each frame instead of trusting ZIZsequence_getframe, so two frames
        // shown at once, or none, become visible to the test.
        std::vector<int> out;
        for (s16 i = 0; i < ZIZsequence_numframes(s); i++)
            if (ZIZobject_isinuniverse(ZIZsequence_getobject(s, i))) out.push_back(i);
        return out;
    }
    // One pass at 100 passes a second: the clock moves 10 ms, the sequence
    // steps.
    static void Pass(ZIZsequence* s) {
        // The clock moves before the step, so the first pass of a test runs at 1010 ms. Only the
        // given sequence steps; others in the universe stand still.
        g_now_ms += 10;
        _ZIZsequence_advance(s);
    }
    // The frame shown after each of n switches, with a period short enough
    // that every pass switches.
    static std::vector<int> Run(ZIZsequence* s, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; i++) {
            Pass(s);
            out.push_back(ZIZsequence_getframe(s));
        }
        return out;
    }
};

TEST_F(SequenceTest, EachFrameShowsForThePeriodRoundedUpToWholePasses) {
    // The period is 100 ms. After the switch at pass 1 (1010 ms) the next comes at pass 12 (1120
    // ms): ten passes are not enough, so each frame stays for eleven.
    ZIZsequence* s = Make(3, 0.1);
    EXPECT_EQ(Shown(s), (std::vector<int>{2})) << "the last frame shows until the first step";
    std::vector<int> switches; // pass numbers at which the frame changed
    // Read before the first pass, while frame 2 shows, so the change to frame 0 at pass 1 counts
    // as a switch.
    s16 last = ZIZsequence_getframe(s);
    for (int pass = 1; pass <= 40; pass++) {
        Pass(s);
        if (ZIZsequence_getframe(s) != last) switches.push_back(pass);
        last = ZIZsequence_getframe(s);
        ASSERT_EQ(Shown(s).size(), 1u) << "exactly one frame in the scene";
    }
    EXPECT_EQ(switches, (std::vector<int>{1, 12, 23, 34}));
}

TEST_F(SequenceTest, EndOfRunRules) {
    struct Case {
        const char* id;
        s16 count, mode, direction;
        // The frame expected after each pass; its length also sets how many passes the case runs.
        std::vector<int> frames;
        bool ended;
    };
    // In every case the first step shows frame 0, even backwards, where the run then wraps to 2.
    // Runs longer than one round tell looping from ending: mode 0 stays on 2 from the third pass
    // on, mode 3 turns at both ends.
    const Case cases[] = {
        {"mode 1 loops", 3, 1, 1, {0, 1, 2, 0, 1, 2, 0}, false},
        {"mode 3 plays there and back", 3, 3, 1, {0, 1, 2, 1, 0, 1, 2}, false},
        {"mode 0 ends on the last frame", 3, 0, 1, {0, 1, 2, 2, 2, 2, 2}, true},
        {"mode 2 ends turned round", 3, 2, 1, {0, 1, 2, 2, 2, 2, 2}, true},
        {"mode 1 backwards", 3, 1, 2, {0, 2, 1, 0, 2, 1, 0}, false},
        {"one frame in mode 3 keeps frame 0", 1, 3, 1, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A period of 1 ms against passes of 10 ms, so each pass is due for a switch.
        ZIZsequence* s = Make(c.count, 0.001);
        ZIZsequence_setmode(s, c.mode);
        ZIZsequence_setdirection(s, c.direction);
        EXPECT_EQ(Run(s, (int)c.frames.size()), c.frames);
        EXPECT_EQ((s->state & ZIZ_SEQ_ENDED) != 0, c.ended);
        ZIZsequence_delete(s);
    }
}

TEST_F(SequenceTest, ModeTwoRunsBackAfterARestart) {
    ZIZsequence* s = Make(3, 0.001);
    ZIZsequence_setmode(s, 2);
    (void)Run(s, 3);
    // Reaching the last frame has already turned the direction, before the restart. The run then
    // goes from 2 to 1 and 0 and ends there, so the third pass repeats 0.
    ASSERT_EQ(ZIZsequence_getdirection(s), 2);
    ZIZsequence_start(s);
    EXPECT_EQ(Run(s, 3), (std::vector<int>{1, 0, 0}));
}

TEST_F(SequenceTest, SetframeShowsFrameNModuloCountAtTheNextStep) {
    const struct {
        s16 n;
        // With three frames, 5 gives 2 and -1 wraps to 2. The C++ remainder of -1 by 3 is -1, so a
        // negative number needs wrapping into range. The first case also shows that setframe
        // overrides the usual first step to frame 0.
        int shown;
    } cases[] = {{5, 2}, {-1, 2}, {1, 1}, {-3, 0}};
    ZIZsequence* s = Make(3, 10.0); // a long period: only setframe switches
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        ZIZsequence_setframe(s, c.n);
        Pass(s);
        EXPECT_EQ(ZIZsequence_getframe(s), c.shown);
        EXPECT_EQ(Shown(s), (std::vector<int>{c.shown}));
    }
}

TEST_F(SequenceTest, StartStopHideAndDispose) {
    ZIZsequence* s = Make(3, 0.05);
    Pass(s); // frame 0
    ZIZsequence_start(s);
    const double timer = s->lastswitch;
    ZIZsequence_start(s);
    EXPECT_EQ(s->lastswitch, timer) << "starting a running sequence keeps its timer";

    // The twenty passes below make 200 ms, four times the period, so a sequence still running
    // would have switched.
    ZIZsequence_stop(s);
    for (int i = 0; i < 20; i++)
        Pass(s);
    EXPECT_EQ(Shown(s), (std::vector<int>{0})) << "stopped: the frame stays, no switching";

    ZIZsequence_hide(s);
    EXPECT_EQ(ZIZuniverse_getsequences(), nullptr) << "a hidden sequence is not live";
    Pass(s);
    EXPECT_EQ(Shown(s), (std::vector<int>{}));
    // The frame is back in the scene straight away, without a step. The next pass switches after
    // only 10 ms of the 50 ms period, so a restart does not wait out the old timer.
    ZIZsequence_start(s);
    EXPECT_EQ(Shown(s), (std::vector<int>{0}));
    Pass(s);
    EXPECT_EQ(ZIZsequence_getframe(s), 1) << "restarted: switches at the next step";

    // Frame 1 is the one now showing, so its still being in the scene proves the delete was
    // refused.
    ZIZobject* frame = ZIZsequence_getobject(s, 1);
    ZIZobject_delete(frame);
    EXPECT_EQ(ZIZobject_isinuniverse(frame), 1) << "a frame is not deleted alone";

    // Disposal takes two steps: the first hides the frame, the second deletes the sequence. After
    // that s must not be used, so the checks look only at the universe's list.
    ZIZsequence_dispose(s);
    Pass(s);
    EXPECT_EQ(Shown(s), (std::vector<int>{})) << "disposed: hidden at the next step";
    EXPECT_EQ(_ZIZuniverse_get()->sequences, s);
    Pass(s);
    EXPECT_EQ(_ZIZuniverse_get()->sequences, nullptr) << "and gone at the one after";
    ZIZuniverse_prepareobjects();
    EXPECT_FALSE(on_universe_list(frame)) << "its frames are freed";
}

// Walking the live sequences skips hidden and disposed ones instead of
// stopping at them.
TEST_F(SequenceTest, WalkSkipsSequencesThatAreNotLive) {
    ZIZsequence* a = Make(1, 1);
    ZIZsequence* b = Make(1, 1);
    ZIZsequence* c = Make(1, 1);
    ZIZsequence* d = Make(1, 1); // list: d c b a
    // The hidden and the disposed one are neighbours, so the walk has to skip two in a row to get
    // from d to a.
    ZIZsequence_hide(c);
    ZIZsequence_dispose(b);
    std::vector<ZIZsequence*> seen;
    for (ZIZsequence* s = ZIZuniverse_getsequences(); s; s = ZIZsequence_next(s))
        seen.push_back(s);
    EXPECT_EQ(seen, (std::vector<ZIZsequence*>{d, a}));
    // Now the head of the list is not live either, so the start of the walk must skip as well.
    ZIZsequence_hide(d);
    EXPECT_EQ(ZIZuniverse_getsequences(), a);
    EXPECT_EQ(ZIZsequence_next(a), nullptr);
}

TEST_F(SequenceTest, CopyHasItsOwnFramesAndShowsTheCurrentOne) {
    ZIZsequence* s = Make(3, 0.05);
    Pass(s); // frame 0 shown
    ZIZsequence_setmode(s, 3);
    ZIZsequence* copy = ZIZsequence_copy(s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(_ZIZuniverse_get()->sequences, copy);
    EXPECT_STREQ(ZIZsequence_getname(copy), "frames");
    // Different addresses with equal text: the copy has its own name, which outlives the source.
    EXPECT_NE(ZIZsequence_getname(copy), ZIZsequence_getname(s));
    EXPECT_EQ(ZIZsequence_getmode(copy), 3);
    EXPECT_EQ(copy->lastswitch, s->lastswitch) << "a running copy keeps the timer";
    for (s16 i = 0; i < 3; i++) {
        EXPECT_NE(ZIZsequence_getobject(copy, i), ZIZsequence_getobject(s, i));
        EXPECT_EQ(ZIZobject_getsequence(ZIZsequence_getobject(copy, i)), copy);
    }
    EXPECT_EQ(Shown(copy), (std::vector<int>{0}));

    // The pass lets the hiding take effect, so the source has no frame in the scene when it is
    // copied. The copy still shows the current frame, 0.
    ZIZsequence_hide(s);
    Pass(s);
    ZIZsequence* second = ZIZsequence_copy(s);
    EXPECT_EQ(second->state, 0) << "a copy of a hidden sequence starts";
    EXPECT_EQ(Shown(second), (std::vector<int>{0}));
}

// The motion stage of every pass advances every sequence, one of which may
// delete itself on the way; clearing the universe deletes the rest.
TEST_F(SequenceTest, EachPassAdvancesEverySequence) {
    ZIZsequence* a = Make(3, 0.001);
    ZIZsequence* b = Make(2, 0.001);
    ZIZsequence_dispose(a);
    std::vector<int> shown;
    for (int pass = 0; pass < 3; pass++) {
        // The clock is moved by hand because ZIZuniverse_go1 steps the sequences itself; Pass
        // would step one of them twice.
        g_now_ms += 10;
        ZIZuniverse_go1();
        shown.push_back(ZIZsequence_getframe(b));
    }
    // With two frames, b loops 0, 1, 0 undisturbed while a is hidden in the first pass and deleted
    // in the second.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(_ZIZuniverse_get()->sequences, b) << "the disposed one is gone";
    report_capture_stdout();
    ZIZuniverse_clear();
    report_captured_stdout();
    EXPECT_EQ(_ZIZuniverse_get()->sequences, nullptr);
}

TEST_F(SequenceTest, LoadsTheNumberedFrameFiles) {
    ModelDir models;
    for (int i = 0; i < 3; i++)
        models.Put("walk." + std::to_string(i), ModelDir::Nff(ModelDir::Triangle("f", (float)i)));
    ZIZsequence* s = ZIZsequence_new("walk", 3, 0.1, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ZIZsequence_numframes(s), 3);
    EXPECT_STREQ(ZIZsequence_getname(s), "walk");
    for (s16 i = 0; i < 3; i++)
        EXPECT_EQ(ZIZobject_getsequence(ZIZsequence_getobject(s, i)), s);
    // As with hand-built frames, the last one shows until the first step brings frame 0.
    EXPECT_EQ(Shown(s), (std::vector<int>{2}));
    Pass(s);
    EXPECT_EQ(Shown(s), (std::vector<int>{0}));
}

TEST_F(SequenceTest, AMissingFrameFileDeletesTheFramesLoaded) {
    ModelDir models;
    models.Put("walk.0", ModelDir::Nff(ModelDir::Triangle("f")));
    models.Put("walk.1", ModelDir::Nff(ModelDir::Triangle("f")));
    // Only walk.2 is missing. The file after the gap shows that a later frame does not make up for
    // it: the load fails as a whole.
    models.Put("walk.3", ModelDir::Nff(ModelDir::Triangle("f")));
    report_capture_stdout();
    EXPECT_EQ(ZIZsequence_new("walk", 4, 0.1, 0, 0), nullptr);
    report_captured_stdout();
    EXPECT_EQ(_ZIZuniverse_get()->sequences, nullptr);
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr) << "frames 0 and 1 are deleted";
    // Deleted objects are already hidden from ZIZuniverse_getobjects, but the raw list is checked
    // for being empty only after this call, which frees them.
    ZIZuniverse_prepareobjects();
    EXPECT_EQ(_ZIZuniverse_get()->objects, nullptr) << "and freed";
}

TEST_F(SequenceTest, AccessorsAndNulls) {
    ZIZsequence* s = Make(2, 0.5);
    EXPECT_EQ(ZIZsequence_getobject(s, 2), nullptr);
    EXPECT_EQ(ZIZsequence_getobject(s, -1), nullptr);
    // A value out of range is ignored and the direction stays at its starting value, 1.
    ZIZsequence_setdirection(s, 3);
    EXPECT_EQ(ZIZsequence_getdirection(s), 1) << "only 1 and 2";
    ZIZsequence_setperiod(s, 0.25);
    EXPECT_EQ(ZIZsequence_getperiod(s), 0.25);
    ZIZsequence_setvisible(s, 0);
    EXPECT_EQ(ZIZsequence_getvisible(s), 0);
    ZIZsequence_setvisible(s, 1);
    EXPECT_EQ(ZIZsequence_getvisible(s), 1);
    // For a null sequence the number getters give -1, which cannot be mistaken for frame 0 or mode
    // 0.
    EXPECT_EQ(ZIZsequence_getframe(nullptr), -1);
    EXPECT_EQ(ZIZsequence_numframes(nullptr), -1);
    EXPECT_EQ(ZIZsequence_getperiod(nullptr), -1.0);
    EXPECT_EQ(ZIZsequence_getmode(nullptr), -1);
    EXPECT_EQ(ZIZsequence_new(nullptr, 3, 1, 0, 0), nullptr);
    EXPECT_EQ(ZIZsequence_new("x", 0, 1, 0, 0), nullptr);
}

} // namespace
