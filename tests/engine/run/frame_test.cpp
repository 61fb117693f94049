// Tests of the simulation frame: the stage order, refusal of nested passes,
// end-of-pass work on objects, the frame-rate meter on a replaced clock, the
// static state, the loop of ZIZuniverse_go, the drawing of every window in
// every pass and the scene walk's object matrices. A real universe with a
// real base window (under Xvfb in the test run); pictures are the back
// buffer read just before each swap.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "run/frame.h"
#include "render/scene.h"
#include "core/object.h"
#include "core/universe.h"
#include "core/viewstate.h"
#include "../core/cube_fixture.h"
#include "win32/system.h"
#include "win32/msgbox.h"
#include "win32/wingdi.h"
#include "win32/winuser.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // No message box may wait for a click in a test.
    w32_msgbox_respond(nullptr, 0);
}

// What the stages saw, in the order they ran.
std::vector<std::string> g_seen;
int g_actions = 0;

class FrameTest : public testing::Test {
  protected:
    void SetUp() override {
        DrainQueue();
        _ZIZuniverse_resetframe();
        _ZIZview_reset();
        ZIZuniverse_new(0, 0);
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
        g_seen.clear();
        g_actions = 0;
    }
    void TearDown() override {
        w32_set_time_hooks(nullptr, nullptr);
        w32_preswap_hook = nullptr;
        ZIZuniverse_delete();
        DrainQueue();
    }
    static ZIZobject* AddCube() {
        const float at[3] = {0, 0, -10};
        ZIZobject* object = cube::Make(1.0f, at);
        ZIZobject_add(object);
        return object;
    }
    // 1 when the object is still on the universe's list (compared by address
    // only, so a freed object is never read).
    static bool Listed(const ZIZobject* object) {
        for (ZIZobject* o = _ZIZuniverse_get()->objects; o != nullptr; o = o->next) {
            if (o == object) return true;
        }
        return false;
    }
};

// ---- Stage order ----------------------------------------------------------

// The motion stage moves the current viewpoint one unit along x per pass (a
// sensor whose record is that translation); the action and the task note
// where the viewpoint stood when they ran, so the record tells which stages
// ran and whether motion came before them.
std::string Where(const char* who) {
    return std::string(who) + "@" + std::to_string((int)ZIZuniverse_getviewpoint()->position[0]);
}
void RecordAction() {
    g_seen.push_back(Where("action"));
}
void RecordTask(ZIZobject*) {
    g_seen.push_back(Where("task"));
}

TEST_F(FrameTest, StagesRunInTheStoredOrder) {
    struct Case {
        const char* id;
        s16 count;
        std::vector<s16> order;
        std::vector<std::string> seen;
    } cases[] = {
        {"default order", 0, {}, {"action@0", "task@1"}},
        {"application order", 3, {2, 3, 1}, {"task@1", "action@1"}},
        {"paths first, reversed", 4, {4, 3, 2, 1}, {"task@0", "action@1"}},
        {"action, tasks, motion", 3, {1, 3, 2}, {"action@0", "task@0"}},
    };
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    sensor.translation[0] = 1.0f;
    sensor.rotation[3] = 1.0f;
    sensor.lastorientation[3] = 1.0f;
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ZIZviewpoint_addsensor(vp, &sensor);
    ZIZobject* object = AddCube();
    ZIZobject_settask(object, RecordTask);
    ZIZuniverse_setactions(RecordAction);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.count != 0) {
            ASSERT_EQ(ZIZuniverse_setorder(c.count, c.order.data()), 1);
        }
        const float origin[3] = {0, 0, 0};
        ZIZviewpoint_setposition(vp, origin);
        g_seen.clear();
        ZIZuniverse_go1();
        EXPECT_EQ(g_seen, c.seen);
        // Motion ran exactly once, wherever it stood in the order.
        EXPECT_FLOAT_EQ(vp->position[0], 1.0f);
    }
    const s16* stored = ZIZuniverse_getorder();
    EXPECT_EQ(stored[0], 3);
    EXPECT_EQ(stored[4], 4); // with three stages the paths run last
    ZIZviewpoint_removesensor(vp, &sensor);
}

TEST_F(FrameTest, RefusedOrderChangesNothing) {
    const s16 application[3] = {2, 3, 1};
    ASSERT_EQ(ZIZuniverse_setorder(3, application), 1);
    struct Case {
        const char* id;
        s16 count;
        std::vector<s16> order;
    } cases[] = {
        {"count 2", 2, {1, 2}},
        {"count 5", 5, {1, 2, 3, 4, 5}},
        {"stage 1 missing", 3, {2, 3, 4}},
        {"stage 4 missing", 4, {1, 2, 3, 3}},
        {"stage repeated", 3, {1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZIZuniverse_setorder(c.count, c.order.data()), 0);
        const s16* stored = ZIZuniverse_getorder();
        EXPECT_EQ(stored[0], 3);
        EXPECT_EQ(stored[1], 2);
        EXPECT_EQ(stored[2], 3);
        EXPECT_EQ(stored[3], 1);
        EXPECT_EQ(stored[4], 4);
    }
    EXPECT_EQ(ZIZuniverse_setorder(3, nullptr), 0);
}

// ---- Re-entry ----------------------------------------------------------

void NestedGo1() {
    g_actions++;
    ZIZuniverse_go1();
}
void NestedGo() {
    g_actions++;
    ZIZuniverse_go();
}

TEST_F(FrameTest, NestedPassesAreRefusedWithTheirWarnings) {
    struct Case {
        const char* id;
        ZIZactionfn action;
        const char* warning;
    } cases[] = {
        {"go1 inside a pass", NestedGo1,
         "ZIZ Warning: Function ZIZuniverse_go1 is not reentrant.\n"},
        {"go inside a pass", NestedGo, "ZIZ Warning: Function ZIZuniverse_go is not reentrant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZuniverse_setactions(c.action);
        g_actions = 0;
        report_capture_stdout();
        ZIZuniverse_go1();
        EXPECT_EQ(report_captured_stdout(), c.warning);
        EXPECT_EQ(g_actions, 1);
        EXPECT_EQ(_ZIZuniverse_get()->running, 0);
        EXPECT_EQ(_ZIZuniverse_inpass(), 0);
    }
}

void StopAtFive() {
    if (++g_actions == 5) ZIZuniverse_stop();
}

TEST_F(FrameTest, GoRunsPassesUntilStopped) {
    ZIZuniverse_setactions(StopAtFive);
    ZIZuniverse_go();
    EXPECT_EQ(g_actions, 5);
    EXPECT_EQ(_ZIZuniverse_get()->running, 0);
    ZIZuniverse_go1();
    EXPECT_EQ(g_actions, 6);
}

// A null action would be called every pass: the empty one stands in.
TEST_F(FrameTest, NullActionRunsAsTheEmptyOne) {
    ZIZuniverse_setactions(nullptr);
    EXPECT_EQ(_ZIZuniverse_get()->actions, ZIZnop);
    ZIZuniverse_go1();
    EXPECT_EQ(_ZIZuniverse_get()->running, 0);
}

// An action that deletes the universe ends the pass there; nothing after it
// reads the freed records.
void DeleteUniverse() {
    g_actions++;
    ZIZuniverse_delete();
}

TEST_F(FrameTest, AUniverseDeletedDuringAPassEndsThePass) {
    AddCube();
    ZIZuniverse_setactions(DeleteUniverse);
    ZIZuniverse_go1();
    EXPECT_EQ(g_actions, 1);
    EXPECT_EQ(_ZIZuniverse_get(), nullptr);
    EXPECT_EQ(_ZIZuniverse_inpass(), 0);
}

// ---- End of pass ----------------------------------------------------------

ZIZobject* g_victim = nullptr;
ZIZobject* g_leaving = nullptr;
void DeleteAndRemove() {
    ZIZobject_delete(g_victim);
    ZIZobject_remove(g_leaving);
}
// The task stage runs after the action: the deleted object must still be
// on the list then, freed only at the end of the pass.
void NoteVictimListed(ZIZobject*);

TEST_F(FrameTest, ObjectsDeletedDuringAPassAreFreedAtItsEnd) {
    g_victim = AddCube();
    g_leaving = AddCube();
    ZIZobject* mover = AddCube();
    ZIZobject_settask(mover, NoteVictimListed);
    ZIZuniverse_go1(); // settle the objects added above
    ZIZuniverse_setactions(DeleteAndRemove);
    const float step[3] = {1, 0, 0};
    ZIZobject_translate(mover, step, ZIZ_FRAME_WORLD);
    g_seen.clear();
    ZIZuniverse_go1();
    EXPECT_EQ(g_seen, std::vector<std::string>{"victim listed"});
    EXPECT_FALSE(Listed(g_victim));
    ASSERT_TRUE(Listed(g_leaving));
    // A removed object keeps its flags, with its removal done.
    EXPECT_EQ(g_leaving->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE);
    // The moved flag rolls over into moved-last-pass.
    EXPECT_EQ(mover->movedlast, 1);
    EXPECT_EQ(mover->flags, 0);
    ZIZuniverse_setactions(ZIZnop);
    ZIZuniverse_go1();
    EXPECT_EQ(mover->movedlast, 0);
}

void NoteVictimListed(ZIZobject*) {
    for (ZIZobject* o = _ZIZuniverse_get()->objects; o != nullptr; o = o->next) {
        if (o == g_victim) g_seen.push_back("victim listed");
    }
}

TEST_F(FrameTest, EndOfPassCopiesTheViewTangents) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    _ZIZview_state()->htan = 0.0f;
    _ZIZview_state()->vtan = 0.0f;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(_ZIZview_state()->htan, vp->viewtan);
    EXPECT_FLOAT_EQ(_ZIZview_state()->vtan, vp->verttan);
}

// ---- Frame rate -----------------------------------------------------------

std::int64_t g_now = 0;
std::int64_t FakeClock() {
    return g_now;
}

TEST_F(FrameTest, FrameRateOverTheLastThirtyPasses) {
    w32_set_time_hooks(FakeClock, nullptr);
    // The first pass only starts the meter: one stamp measures no time.
    g_now = 1000;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(ZIZuniverse_getframerate(), 0.0f);
    // Before the ring is full the rate is the passes so far over their
    // time, not thirty passes over a shorter one: 1 pass in 20 ms, then 2
    // in 40 ms.
    g_now = 1020;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(ZIZuniverse_getframerate(), 50.0f);
    g_now = 1040;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(ZIZuniverse_getframerate(), 50.0f);
    for (int i = 3; i < 30; i++) {
        g_now = 1000 + 20 * i;
        ZIZuniverse_go1();
        ASSERT_FLOAT_EQ(ZIZuniverse_getframerate(), 50.0f) << "pass " << i + 1;
    }
    // Pass 31 is 600 ms after pass 1: 30 passes in 0.6 s.
    g_now = 1600;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(ZIZuniverse_getframerate(), 50.0f);
    // A reading equal to the stamp taken 30 ticks earlier changes nothing,
    // neither the rate nor the ring: the next reading still measures from
    // that stamp.
    g_now = 1020;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(ZIZuniverse_getframerate(), 50.0f);
    g_now = 1620;
    ZIZuniverse_go1();
    EXPECT_FLOAT_EQ(ZIZuniverse_getframerate(), 50.0f);
}

// ---- Static state ---------------------------------------------------------

TEST_F(FrameTest, StaticStateFollowsWhetherAPassChangedAnything) {
    ZIZuniverse_go1();
    EXPECT_EQ(_ZIZuniverse_staticstate(), 0); // the first pass counts as changed
    // Window events of the new window may still arrive: let them settle.
    for (int i = 0; i < 20 && _ZIZuniverse_staticstate() == 0; i++)
        ZIZuniverse_go1();
    ASSERT_EQ(_ZIZuniverse_staticstate(), 1);
    ZIZuniverse_go1();
    EXPECT_EQ(_ZIZuniverse_staticstate(), 1);
    EXPECT_EQ(_ZIZuniverse_get()->viewunchanged, 1);
    ZIZuniverse_redraw();
    ZIZuniverse_go1();
    EXPECT_EQ(_ZIZuniverse_staticstate(), 0);
    // A change of lights counts as a change too.
    ZIZuniverse_go1();
    ASSERT_EQ(_ZIZuniverse_staticstate(), 1);
    _ZIZuniverse_get()->lightschanged = 1;
    ZIZuniverse_go1();
    EXPECT_EQ(_ZIZuniverse_staticstate(), 0);
    EXPECT_EQ(_ZIZuniverse_get()->lightschanged, 0);
}

// ---- Scene walk ---------------------------------------------------------

TEST_F(FrameTest, SceneWalkMarksObjectsCompleteAndSetsTheScales) {
    ZIZobject* object = AddCube();
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    vp->hscale = 0.0f;
    _ZIZscene_draw();
    EXPECT_EQ(object->complete, 1);
    EXPECT_FLOAT_EQ(vp->hscale, _ZIZview_state()->displaywidth * 0.5f / vp->viewtan);
    EXPECT_FLOAT_EQ(vp->vscale, vp->aspect * vp->hscale);
    EXPECT_FLOAT_EQ(_ZIZview_state()->hscale, vp->hscale);
    EXPECT_FLOAT_EQ(_ZIZview_state()->vscale, vp->vscale);
}

// ---- Drawing -------------------------------------------------------------

// The back buffer of each window as its last swap left it, and how many
// swaps it had.
struct Picture {
    int width = 0, height = 0, swaps = 0;
    std::vector<unsigned char> rgb;
    // 0xRRGGBB at (x, y), y counted from the top as the window counts.
    unsigned At(int x, int ytop) const {
        const int y = height - 1 - ytop;
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
        const size_t i = ((size_t)y * width + x) * 3;
        return (unsigned)(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};
std::map<HDC, Picture> g_pictures;

void CaptureBeforeSwap(HDC dc) {
    for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w)) {
        if (w->dc != dc) continue;
        Picture& p = g_pictures[dc];
        p.width = w->width;
        p.height = w->height;
        p.swaps++;
        p.rgb.assign((size_t)p.width * p.height * 3, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    }
}

unsigned g_passcolour = 0;
void PaintBackground() {
    ZIZuniverse_setbg((s32)g_passcolour);
}

// Every pass draws every window, after its stages (the action's background
// is already in that pass's picture), and passes that change nothing are
// drawn too.
TEST_F(FrameTest, EveryPassDrawsEveryWindowAfterItsStages) {
    ZIZwindow* second = ZIZwindow_new(660, 0, 160, 120, 0);
    ASSERT_NE(second, nullptr);
    g_pictures.clear();
    w32_preswap_hook = CaptureBeforeSwap;
    ZIZuniverse_setactions(PaintBackground);
    const unsigned colours[] = {0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00, 0x123456};
    int passes = 0;
    for (unsigned colour : colours) {
        SCOPED_TRACE(testing::Message() << "pass " << passes + 1);
        g_passcolour = colour;
        ZIZuniverse_go1();
        passes++;
        for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w)) {
            const Picture& p = g_pictures[w->dc];
            EXPECT_EQ(p.swaps, passes);
            EXPECT_EQ(p.At(2, 2), colour);
        }
    }
}

// The scene walk draws each object through its own matrix: the turn from
// its geometry pose to its current pose about its origin, then its
// position. A white cube stands 2 to the right of its origin (0, 0, 10);
// the viewpoint looks along +z from the world origin (+x is to the right
// on the screen).
TEST_F(FrameTest, ObjectsAreDrawnWhereTheirPoseTakesThem) {
    const float at[3] = {2, 0, 10};
    const float origin[3] = {0, 0, 10};
    ZIZobject* object = cube::Make(1.0f, at);
    for (ZIZpoly* p = object->polys; p != nullptr; p = p->next)
        p->red = p->green = p->blue = 255;
    std::memcpy(object->pose.position, origin, sizeof origin);
    std::memcpy(object->geometrypose.position, origin, sizeof origin);
    std::memcpy(object->notedpose.position, origin, sizeof origin);
    std::memcpy(object->pivot, origin, sizeof origin);
    object->radius = 4.0f; // the sphere about its origin holds the cube
    ZIZobject_add(object);
    ZIZuniverse_setbg(0x000000);
    g_pictures.clear();
    w32_preswap_hook = CaptureBeforeSwap;

    ZIZwindow* base = ZIZuniverse_getwindows();
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    // The front face's centre lies at 2 / 9 of the depth to the side: that
    // many view tangents of half the window's width from its centre.
    const int cx = base->width / 2, cy = base->height / 2;
    const int side = (int)std::lround((2.0f / 9.0f) / vp->viewtan * (float)base->width * 0.5f);
    const float s = std::sin(-0.7853982f), c = std::cos(0.7853982f);
    struct Case {
        const char* id;
        float position[3];
        float orientation[4];
        bool left, centre, right; // where the cube is seen
    } cases[] = {
        {"as built", {0, 0, 10}, {0, 0, 0, 1}, false, false, true},
        {"moved 4 to the left", {-4, 0, 10}, {0, 0, 0, 1}, true, false, false},
        {"half turn about its origin", {0, 0, 10}, {0, -1, 0, 0}, true, false, false},
        {"quarter turn: straight ahead", {0, 0, 10}, {0, s, 0, c}, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        std::memcpy(object->pose.position, k.position, sizeof k.position);
        std::memcpy(object->pose.orientation, k.orientation, sizeof k.orientation);
        ZIZuniverse_go1();
        const Picture& p = g_pictures[base->dc];
        EXPECT_EQ(p.At(cx - side, cy) != 0, k.left);
        EXPECT_EQ(p.At(cx, cy) != 0, k.centre);
        EXPECT_EQ(p.At(cx + side, cy) != 0, k.right);
    }
}

} // namespace
