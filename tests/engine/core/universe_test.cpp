// Tests of the universe: creation from the settings with its viewpoint and
// base window, deletion and what stays safe afterwards, clear and reset,
// options, render flags, bounds, finders, hooks and background. A real
// universe with a real base window (under Xvfb in the test run).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "run/frame.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/objhit.h"
#include "core/settings.h"
#include "core/universe.h"
#include "core/viewpoint.h"
#include "core/viewstate.h"
#include "cube_fixture.h"
#include "render/cull.h"
#include "win32/msgbox.h"
#include "win32/wingdi.h"
#include "win32/winuser.h"
#include "ziz.h"
#include "../report_capture.h"

namespace {

// Drops whatever the window layer still queues for the thread (the quit
// message that deleting the last window posts), so one test's teardown never
// stops the next test's universe.
void DrainMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // No message box may wait for a click in a test.
    w32_msgbox_respond(nullptr, 0);
}

class UniverseTest : public testing::Test {
  protected:
    void SetUp() override {
        DrainMessages();
        _ZIZuniverse_resetframe();
        _ZIZview_reset();
        ZIZuniverse_new(0, 0);
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZsettings_reset();
        DrainMessages();
    }
    // An object of half size `half` at `centre`, in the scene.
    static ZIZobject* AddCube(float half, const float centre[3]) {
        ZIZobject* object = cube::Make(half, centre);
        ZIZobject_add(object);
        return object;
    }
};

TEST_F(UniverseTest, NewUniverseHasItsDefaultsOneViewpointAndTheBaseWindow) {
    ZIZuniverse* u = _ZIZuniverse_get();
    EXPECT_STREQ(ZIZuniverse_getname(), "untitled");
    EXPECT_EQ(ZIZuniverse_getrendering(), 0x0F);
    EXPECT_EQ(ZIZuniverse_getportals(), 1);
    EXPECT_EQ(ZIZuniverse_getspare(), 2);
    const s16* order = ZIZuniverse_getorder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order[0], 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(order[i + 1], i + 1);
    EXPECT_EQ(u->graphicsready, 0x22);
    EXPECT_EQ(ZIZuniverse_getbg(), u->settings->background);
    EXPECT_FLOAT_EQ(u->ambient, u->settings->ambient);

    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(ZIZuniverse_getviewpoints(), vp);
    EXPECT_EQ(ZIZviewpoint_next(vp), nullptr);
    // The view angle is set again once the display is open: its override
    // stays set and its projection scale follows the display.
    EXPECT_EQ(vp->viewangleoverride, 1);
    EXPECT_FLOAT_EQ(vp->hscale, _ZIZview_state()->halfwidth / vp->viewtan);

    ZIZwindow* base = ZIZuniverse_getwindows();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(ZIZwindow_next(base), nullptr);
    EXPECT_EQ(ZIZwindow_getviewpoint(base), vp);
    EXPECT_EQ(ZIZwindow_getbg(base), (unsigned)u->settings->background);
}

TEST_F(UniverseTest, ASecondNewIsRefusedAndKeepsTheUniverse) {
    ZIZuniverse* u = _ZIZuniverse_get();
    ZIZwindow* base = ZIZuniverse_getwindows();
    report_capture_stdout();
    ZIZuniverse_new(0, 0);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: A universe exists already: ZIZuniverse_new ignored.\n");
    EXPECT_EQ(_ZIZuniverse_get(), u);
    EXPECT_EQ(ZIZuniverse_getwindows(), base);
    EXPECT_EQ(ZIZwindow_next(base), nullptr);
}

// The centre pixel of the base window's back buffer (0xRRGGBB), read just
// before its swap.
unsigned g_basecentre = 0xFFFFFFFFu;
void ReadBaseCentre(HDC dc) {
    ZIZwindow* base = ZIZuniverse_getwindows();
    if (base == nullptr || base->dc != dc) return;
    unsigned char rgb[3] = {0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(base->width / 2, base->height / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    g_basecentre = (unsigned)(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
}

// Settings given as resources (they take precedence over any settings file)
// reach the universe, its viewpoint and its base window, which a pass
// clears to the settings' background.
TEST(UniverseSettings, SettingsReachTheUniverseTheViewpointAndTheWindow) {
    DrainMessages();
    _ZIZsettings_reset();
    _ZIZargs_addresource("bgcolor", "0xFF8000");
    _ZIZargs_addresource("ambient", "0.25");
    _ZIZargs_addresource("ambientrgb", "0x102030");
    _ZIZargs_addresource("fov", "90");
    _ZIZargs_addresource("hither", "0.5");
    _ZIZargs_addresource("yon", "500");
    _ZIZargs_addresource("writeuv", "True");
    _ZIZargs_addresource("oldwfront", "True");
    ZIZuniverse_new(0, 0);
    ASSERT_NE(_ZIZuniverse_get(), nullptr);

    EXPECT_EQ(ZIZuniverse_getbg(), 0xFF8000);
    EXPECT_EQ(ZIZwindow_getbg(ZIZuniverse_getwindows()), 0xFF8000u);
    EXPECT_FLOAT_EQ(_ZIZuniverse_get()->ambient, 0.25f);
    const u8* rgb = _ZIZuniverse_get()->ambientrgb;
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_EQ(rgb[1], 0x20);
    EXPECT_EQ(rgb[2], 0x30);
    EXPECT_EQ(ZIZuniverse_getoption(5), 1);
    EXPECT_EQ(ZIZuniverse_getoption(3), 1);
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    EXPECT_FLOAT_EQ(ZIZviewpoint_gethither(vp), 0.5f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getyon(vp), 500.0f);
    EXPECT_NEAR(ZIZviewpoint_getviewangle(vp), 0.7853982f, 1e-6f);

    g_basecentre = 0xFFFFFFFFu;
    w32_preswap_hook = ReadBaseCentre;
    ZIZuniverse_go1();
    w32_preswap_hook = nullptr;
    EXPECT_EQ(g_basecentre, 0xFF8000u);

    ZIZuniverse_delete();
    _ZIZsettings_reset();
    DrainMessages();
}

// After the universe is gone every operation is refused quietly with its
// neutral value, and a pass does nothing.
TEST(UniverseGone, OperationsWithoutAUniverseDoNothing) {
    DrainMessages();
    ZIZuniverse_new(0, 0);
    ASSERT_NE(_ZIZuniverse_get(), nullptr);
    ZIZuniverse_delete();
    DrainMessages();
    ASSERT_EQ(_ZIZuniverse_get(), nullptr);

    float v[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(ZIZuniverse_getviewpoint(), nullptr);
    EXPECT_EQ(ZIZuniverse_getwindows(), nullptr);
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr);
    EXPECT_EQ(ZIZuniverse_findobject("cube"), nullptr);
    EXPECT_EQ(ZIZuniverse_numpolys(), 0);
    EXPECT_EQ(ZIZuniverse_getname(), nullptr);
    EXPECT_EQ(ZIZuniverse_getorder(), nullptr);
    EXPECT_EQ(ZIZuniverse_getoption(1), -1);
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(), 0.0f);
    ZIZuniverse_getextents(v);
    for (float c : v)
        EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_EQ(ZIZuniverse_setorder(3, std::vector<s16>{2, 3, 1}.data()), 0);
    EXPECT_EQ(ZIZviewpoint_new(), nullptr);
    ZIZuniverse_setbg(0x123456);
    ZIZuniverse_setrendering(0x80);
    ZIZuniverse_clear();
    ZIZuniverse_reset();
    ZIZuniverse_ready();
    ZIZuniverse_go1();
    ZIZuniverse_go();
    ZIZuniverse_delete();
    EXPECT_EQ(_ZIZuniverse_get(), nullptr);

    report_capture_stdout();
    ZIZuniverse_setoption(5, 1);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Must call ZIZuniverse_new before calling ZIZuniverse_setoption.\n");
}

// Deleting the universe frees every object (each object's change hook runs
// as it is freed) and closes the windows.
int g_hookcalls = 0;
void CountHook(ZIZobject*) {
    g_hookcalls++;
}

TEST(UniverseDelete, DeleteFreesObjectsAndClosesWindows) {
    DrainMessages();
    ZIZuniverse_new(0, 0);
    ASSERT_NE(_ZIZuniverse_get(), nullptr);
    const float at[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
        ZIZobject* object = cube::Make(1.0f, at);
        ZIZobject_add(object);
        object->changehook = CountHook;
    }
    ZIZwindow* second = ZIZwindow_new(10, 10, 64, 64, 0);
    ASSERT_NE(second, nullptr);
    HWND handles[2] = {ZIZwindow_gethandle(ZIZuniverse_getwindows()), ZIZwindow_gethandle(second)};
    (void)ZIZviewpoint_copy(ZIZuniverse_getviewpoint());

    g_hookcalls = 0;
    ZIZuniverse_delete();
    DrainMessages();
    EXPECT_EQ(g_hookcalls, 3);
    EXPECT_EQ(_ZIZuniverse_get(), nullptr);
    for (HWND hwnd : handles)
        EXPECT_FALSE(IsWindow(hwnd));
}

// The option table: each option's byte, option 6 stored inverted and read
// back inverted again, unknown options warned about and read as -1.
TEST_F(UniverseTest, OptionTable) {
    struct Case {
        const char* id;
        s32 option;
        s32 value;
        s32 expected; // getoption afterwards
        const char* output;
    } cases[] = {
        {"verbose", 1, 1, 1, ""},
        {"old3ds", 2, 1, 1, ""},
        {"oldwfront", 3, 1, 1, ""},
        {"coplanar", 4, 1, 1, ""},
        {"writeuv", 5, 1, 1, ""},
        {"12-bit colours on", 6, 1, 1, ""},
        {"12-bit colours off", 6, 0, 0, ""},
        {"12-bit colours any value", 6, 7, 1, ""},
        {"option 7", 7, 3, 3, ""},
        {"names to Targa", 8, 1, 1, ""},
        {"rotation sign", 9, 1, 1, ""},
        {"message pump off", 10, 0, 0, ""},
        {"message pump on", 10, 1, 1, ""},
        {"low 8 bits", 1, 0x1ff, 0xff, ""},
        {"option 11", 11, 1, -1, "ZIZ Warning: Specified option: 11 is not available.\n"},
        {"option 0", 0, 1, -1, "ZIZ Warning: Specified option: 0 is not available.\n"},
        {"option -3", -3, 1, -1, "ZIZ Warning: Specified option: -3 is not available.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        ZIZuniverse_setoption(c.option, c.value);
        EXPECT_EQ(report_captured_stdout(), c.output);
        EXPECT_EQ(ZIZuniverse_getoption(c.option), c.expected);
    }
    // Option 6 on means 12-bit colours, so the 24-bit byte is clear.
    ZIZuniverse_setoption(6, 1);
    EXPECT_EQ(_ZIZuniverse_get()->write24, 0);
    ZIZuniverse_setcoplanar(0);
    EXPECT_EQ(ZIZuniverse_getoption(4), 0);
}

TEST_F(UniverseTest, RenderingWireframeDropsOtherFlagsAndMarksLightsChanged) {
    struct Case {
        const char* id;
        u8 flags;
        u8 stored;
        u8 lightschanged;
    } cases[] = {
        {"wireframe on", 0x83, 0x80, 1},  {"wireframe again", 0x80, 0x80, 0},
        {"wireframe off", 0x0F, 0x0F, 1}, {"smooth off", 0x07, 0x07, 0},
        {"nicest", 0x27, 0x27, 0},
    };
    ZIZuniverse* u = _ZIZuniverse_get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        u->lightschanged = 0;
        u->viewunchanged = 1;
        ZIZuniverse_setrendering(c.flags);
        EXPECT_EQ(ZIZuniverse_getrendering(), c.stored);
        EXPECT_EQ(u->lightschanged, c.lightschanged);
        EXPECT_EQ(u->viewunchanged, 0);
    }
}

TEST_F(UniverseTest, BoundsOfObjectsInTheScene) {
    float out[6];
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(), 0.0f);

    const float at[3] = {1, 2, 3};
    ZIZobject* object = AddCube(0.5f, at);
    object->radius = 1.0f;
    ZIZuniverse_getextents(out);
    const float lo[3] = {0, 1, 2}, hi[3] = {2, 3, 4};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(out[i], lo[i]);
        EXPECT_FLOAT_EQ(out[i + 3], hi[i]);
    }
    float mid[3];
    ZIZuniverse_getmidpoint(mid);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(mid[i], at[i]);
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(), std::sqrt(12.0f) / 2.0f);

    // A second object widens the box; one whose removal is done does not.
    const float far[3] = {11, 2, 3};
    ZIZobject* second = AddCube(0.5f, far);
    second->radius = 1.0f;
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(),
                    std::sqrt(12.0f * 12.0f + 2.0f * 2.0f + 2.0f * 2.0f) / 2.0f);
    second->flags |= ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE;
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(), std::sqrt(12.0f) / 2.0f);
}

// Static scenery counts by its box, and only when the box has an object.
TEST_F(UniverseTest, BoundsTakeTheSceneryBoxes) {
    ZIZcullbox* empty = _ZIZcullbox_new();
    empty->min[0] = -100.0f; // no object: ignored
    ZIZcullbox* box = _ZIZcullbox_new();
    const float at[3] = {-4, 0, 1};
    box->object = cube::Make(1.0f, at);
    _ZIZcullbox_compute(box);
    float out[6];
    ZIZuniverse_getextents(out);
    const float scenery[6] = {-5, -1, 0, -3, 1, 2};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(out[i], scenery[i]) << "extent " << i;

    const float far[3] = {6, 0, 1};
    AddCube(0.5f, far)->radius = 2.0f;
    ZIZuniverse_getextents(out);
    const float both[6] = {-5, -2, -1, 8, 2, 3};
    for (int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(out[i], both[i]) << "extent " << i;
    float mid[3];
    ZIZuniverse_getmidpoint(mid);
    EXPECT_FLOAT_EQ(mid[0], 1.5f);
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(),
                    std::sqrt(13.0f * 13.0f + 4.0f * 4.0f + 4.0f * 4.0f) / 2.0f);
}

TEST_F(UniverseTest, FindObjectByTheBaseNameOfAPath) {
    const float at[3] = {0, 0, 0};
    ZIZobject* chair = AddCube(1.0f, at);
    ZIZobject_setname(chair, "chair");
    ZIZobject* table = AddCube(1.0f, at);
    ZIZobject_setname(table, "table");
    struct Case {
        const char* id;
        const char* name;
        ZIZobject* expected;
    } cases[] = {
        {"plain name", "chair", chair},
        {"path with extension", "models/furniture/table.nff", table},
        {"windows path", "C:\\models\\chair.obj", chair},
        {"case matters", "Chair", nullptr},
        {"blank in name", "my chair", nullptr},
        {"unknown", "lamp", nullptr},
        {"empty", "", nullptr},
        {"null", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZIZuniverse_findobject(c.name), c.expected);
    }
    ZIZobject_delete(chair);
    EXPECT_EQ(ZIZuniverse_findobject("chair"), nullptr);
}

TEST_F(UniverseTest, WalkersSkipRemovedAndDeletedObjects) {
    const float at[3] = {0, 0, 0};
    ZIZobject* a = AddCube(1.0f, at);
    ZIZobject* b = AddCube(1.0f, at); // head of the list: newest first
    EXPECT_EQ(ZIZuniverse_getobjects(), b);
    EXPECT_EQ(ZIZuniverse_numpolys(), 12);
    ZIZobject_remove(b);
    EXPECT_EQ(ZIZuniverse_getobjects(), a);
    EXPECT_EQ(ZIZuniverse_getremovedobjects(), b);
    EXPECT_EQ(ZIZuniverse_numpolys(), 6);
    ZIZobject_delete(b);
    EXPECT_EQ(ZIZuniverse_getremovedobjects(), nullptr);
}

// Hooks are found by base name ignoring case, and the caller's strings are
// never written.
std::vector<std::string> g_calls;
void EnterA() {
    g_calls.push_back("enterA");
}
void EnterB() {
    g_calls.push_back("enterB");
}
void EnterGlobal() {
    g_calls.push_back("enterGlobal");
}
void ExitA() {
    g_calls.push_back("exitA");
}
void ExitGlobal() {
    g_calls.push_back("exitGlobal");
}

TEST_F(UniverseTest, EnterAndExitHooks) {
    char registered[] = "Worlds/MyWorld.nff";
    char asked[] = "MYWORLD";
    ZIZuniverse_setenterfn(registered, EnterA);
    EXPECT_STREQ(registered, "Worlds/MyWorld.nff");
    EXPECT_EQ(ZIZuniverse_getenterfn(asked), EnterA);
    EXPECT_STREQ(asked, "MYWORLD");
    EXPECT_EQ(ZIZuniverse_getenterfn(""), nullptr);

    // The same base name again keeps one record with the second function.
    ZIZuniverse_setenterfn("myworld", EnterB);
    EXPECT_EQ(ZIZuniverse_getenterfn("MyWorld"), EnterB);
    ZIZuniverse_setenterfn("", EnterGlobal);
    EXPECT_EQ(ZIZuniverse_getenterfn(""), EnterGlobal);
    EXPECT_EQ(ZIZuniverse_getenterfn("other"), nullptr);
    // A null function stands for the empty hook, which reads back as null.
    ZIZuniverse_setenterfn("quiet", nullptr);
    EXPECT_EQ(ZIZuniverse_getenterfn("quiet"), nullptr);

    // Enter runs the global hook first; exit runs it last.
    ZIZuniverse_setexitfn("MyWorld", ExitA);
    ZIZuniverse_setexitfn("", ExitGlobal);
    g_calls.clear();
    _ZIZuniverse_callenter(asked);
    ZIZuniverse_callexit(asked);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enterGlobal", "enterB", "exitA", "exitGlobal"}));
    EXPECT_STREQ(asked, "MYWORLD");

    // Clearing a named universe leaves it through its exit hooks.
    ZIZuniverse_setname("maps/myworld.kel");
    g_calls.clear();
    ZIZuniverse_clear();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exitA", "exitGlobal"}));
    EXPECT_STREQ(ZIZuniverse_getname(), "untitled");

    // A reset frees every named hook; the global ones stay until replaced.
    ZIZuniverse_reset();
    EXPECT_EQ(ZIZuniverse_getenterfn("myworld"), nullptr);
    EXPECT_EQ(ZIZuniverse_getexitfn("myworld"), nullptr);
    EXPECT_EQ(ZIZuniverse_getexitfn(""), ExitGlobal);
    ZIZuniverse_setenterfn("", nullptr);
    ZIZuniverse_setexitfn("", nullptr);
    EXPECT_EQ(ZIZuniverse_getexitfn(""), nullptr);
}

// An exit hook is the application's code: one that deletes the universe
// while a clear or a reset leaves it ends them there.
void DeleteOnExit() {
    g_calls.push_back("deleted");
    ZIZuniverse_delete();
}

TEST_F(UniverseTest, AnExitHookThatDeletesTheUniverseEndsTheClear) {
    ZIZuniverse_setexitfn("", nullptr); // global hooks outlive universes
    for (const char* how : {"clear", "reset"}) {
        SCOPED_TRACE(how);
        if (_ZIZuniverse_get() == nullptr) {
            DrainMessages();
            ZIZuniverse_new(0, 0);
            ASSERT_NE(_ZIZuniverse_get(), nullptr);
        }
        const float at[3] = {0, 0, 0};
        AddCube(1.0f, at);
        ZIZuniverse_setexitfn("castle", DeleteOnExit);
        ZIZuniverse_setname("castle.nff");
        g_calls.clear();
        if (std::string(how) == "clear")
            ZIZuniverse_clear();
        else
            ZIZuniverse_reset();
        // The delete's own clear leaves the universe through the hook once
        // more; its nested delete is refused.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"deleted", "deleted"}));
        EXPECT_EQ(_ZIZuniverse_get(), nullptr);
    }
}

TEST_F(UniverseTest, SetViewpointTakesOnlyViewpointsOfTheList) {
    ZIZviewpoint* current = ZIZuniverse_getviewpoint();
    ZIZviewpoint stranger;
    std::memset(&stranger, 0, sizeof stranger);
    stranger.orientation[3] = 1.0f;
    ZIZuniverse_setviewpoint(&stranger);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), current);
    ZIZuniverse_setviewpoint(nullptr);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), current);

    ZIZviewpoint* other = ZIZviewpoint_copy(current);
    const float p[3] = {5, 6, 7};
    ZIZviewpoint_setposition(other, p);
    ZIZviewpoint_setconvergence(other, 9);
    _ZIZview_state()->convergence = 0;
    _ZIZuniverse_get()->viewunchanged = 1;
    ZIZuniverse_setviewpoint(other);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), other);
    EXPECT_EQ(_ZIZuniverse_get()->viewunchanged, 0);
    EXPECT_EQ(_ZIZview_state()->convergence, 9);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(_ZIZview_state()->eye[i], p[i]);
}

TEST_F(UniverseTest, BackgroundReachesEveryWindow) {
    ZIZwindow* second = ZIZwindow_new(20, 20, 64, 64, 0);
    ASSERT_NE(second, nullptr);
    ZIZuniverse* u = _ZIZuniverse_get();

    u->viewunchanged = 1;
    ZIZuniverse_setbgcolor(0xF80);
    EXPECT_EQ(ZIZuniverse_getbg(), 0xFF8800);
    EXPECT_EQ(ZIZuniverse_getbgcolor(), 0xF80);
    EXPECT_EQ(u->viewunchanged, 0);
    for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w))
        EXPECT_EQ(ZIZwindow_getbg(w), 0xFF8800u);

    // The 0xRRGGBB setter leaves the view-unchanged flag alone.
    u->viewunchanged = 1;
    ZIZuniverse_setbgrgb(0x112, 0x34, 0x56);
    EXPECT_EQ(ZIZuniverse_getbg(), 0x123456);
    EXPECT_EQ(u->viewunchanged, 1);
    u8 r, g, b;
    ZIZuniverse_getbgrgb(&r, &g, &b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    for (ZIZwindow* w = ZIZuniverse_getwindows(); w != nullptr; w = ZIZwindow_next(w))
        EXPECT_EQ(ZIZwindow_getbg(w), 0x123456u);
}

TEST_F(UniverseTest, ClearEmptiesTheSceneAndKeepsViewpointsWindowsAndOptions) {
    const float at[3] = {0, 0, 0};
    AddCube(1.0f, at);
    // Static scenery: a box whose object holds the static polygons. Its
    // object's change hook runs when the box is deleted.
    ZIZuniverse* u = _ZIZuniverse_get();
    ZIZcullbox* box = _ZIZcullbox_new();
    box->object = cube::Make(1.0f, at);
    box->object->changehook = CountHook;
    _ZIZcullbox_compute(box);
    u->staticpolys = box->object->polys;
    u->staticpolycount = 6;
    ZIZuniverse_ready();
    EXPECT_EQ(u->alwaysvisible, box);
    g_hookcalls = 0;
    ZIZviewpoint* current = ZIZuniverse_getviewpoint();
    ZIZuniverse_setoption(5, 1);
    ZIZuniverse_setbg(0x00FF00);
    ZIZuniverse_setname("castle.nff");
    ZIZuniverse_clear();
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr);
    EXPECT_EQ(_ZIZuniverse_get()->objects, nullptr);
    EXPECT_STREQ(ZIZuniverse_getname(), "untitled");
    EXPECT_EQ(ZIZuniverse_getviewpoint(), current);
    EXPECT_NE(ZIZuniverse_getwindows(), nullptr);
    EXPECT_EQ(ZIZuniverse_getoption(5), 1);
    EXPECT_EQ(ZIZuniverse_getbg(), 0x00FF00);
    ZIZpose view;
    ZIZuniverse_getinitialview(&view);
    EXPECT_FLOAT_EQ(view.orientation[3], 1.0f);
    EXPECT_EQ(g_hookcalls, 1);
    EXPECT_EQ(u->scenery, nullptr);
    EXPECT_EQ(u->scenerycount, 0);
    EXPECT_EQ(u->staticpolys, nullptr);
    EXPECT_EQ(u->staticpolycount, 0);
    EXPECT_EQ(u->alwaysvisible, nullptr);
    EXPECT_FLOAT_EQ(ZIZuniverse_getradius(), 0.0f);
}

TEST_F(UniverseTest, ResetPutsBackTheCreationDefaults) {
    ZIZuniverse* u = _ZIZuniverse_get();
    const s16 order[3] = {2, 3, 1};
    ASSERT_EQ(ZIZuniverse_setorder(3, order), 1);
    ZIZuniverse_setrendering(0x80);
    ZIZuniverse_setportals(0);
    ZIZuniverse_setspare(9);
    u->ambient = 0.9f;
    ZIZuniverse_setoption(5, 1);
    ZIZuniverse_reset();
    EXPECT_EQ(ZIZuniverse_getrendering(), 0x0F);
    EXPECT_EQ(ZIZuniverse_getportals(), 1);
    EXPECT_EQ(ZIZuniverse_getspare(), 2);
    EXPECT_FLOAT_EQ(u->ambient, 0.4f);
    EXPECT_EQ(u->actions, ZIZnop);
    const s16* stored = ZIZuniverse_getorder();
    EXPECT_EQ(stored[0], 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(stored[i + 1], i + 1);
    EXPECT_EQ(ZIZuniverse_getoption(5), 1); // options remain
    EXPECT_NE(ZIZuniverse_getviewpoint(), nullptr);
    EXPECT_NE(ZIZuniverse_getwindows(), nullptr);
}

TEST_F(UniverseTest, ReadyFreesDeletedObjectsAndNotesPoses) {
    const float at[3] = {0, 0, 0};
    ZIZobject* keep = AddCube(1.0f, at);
    ZIZobject* gone = AddCube(1.0f, at);
    ZIZobject_delete(gone);
    const float p[3] = {1, 0, 0};
    keep->pose.position[0] = 1.0f;
    ZIZuniverse_ready();
    // The deleted object is off the list (compared by address, not read).
    for (ZIZobject* o = _ZIZuniverse_get()->objects; o != nullptr; o = o->next)
        EXPECT_NE(o, gone);
    EXPECT_EQ(keep->notedpose.position[0], p[0]);
    EXPECT_EQ(_ZIZuniverse_get()->alwaysvisible, _ZIZuniverse_get()->scenery);
}

// Outside a pass every flagged object is finished, those whose removal is
// done included: their change hook hears it again, and one deleted after
// its removal was done is freed.
TEST_F(UniverseTest, ReadyFinishesEveryFlaggedObject) {
    const float at[3] = {0, 0, 0};
    ZIZobject* removed = AddCube(1.0f, at);
    ZIZobject* deletedlater = AddCube(1.0f, at);
    ZIZobject* live = AddCube(1.0f, at);
    for (ZIZobject* o : {removed, deletedlater, live})
        o->changehook = CountHook;
    ZIZobject_remove(removed);
    ZIZobject_remove(deletedlater);
    ZIZuniverse_go1();
    ASSERT_EQ(removed->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE);
    ZIZobject_delete(deletedlater);
    ASSERT_NE(deletedlater->flags & ZIZ_OBJ_DELETED, 0);

    g_hookcalls = 0;
    ZIZuniverse_ready();
    // removed: told again; deletedlater: told again and once more as freed.
    EXPECT_EQ(g_hookcalls, 3);
    EXPECT_EQ(removed->flags, ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE);
    bool found[3] = {false, false, false};
    for (ZIZobject* o = _ZIZuniverse_get()->objects; o != nullptr; o = o->next) {
        found[0] = found[0] || o == removed;
        found[1] = found[1] || o == deletedlater;
        found[2] = found[2] || o == live;
    }
    EXPECT_TRUE(found[0]);
    EXPECT_FALSE(found[1]);
    EXPECT_TRUE(found[2]);
}

// The collision query: static polygons first, then, when asked, the
// polygons of other live objects near enough; at most n, newest first.
TEST_F(UniverseTest, CollisionQueryCollectsTheTouchedPolygons) {
    ZIZuniverse* u = _ZIZuniverse_get();
    const float origin[3] = {0, 0, 0};
    ZIZobject* probe = AddCube(1.0f, origin);
    // Static scenery reaching into the probe from -x, an object reaching in
    // from +x, and one far away.
    const float left[3] = {-0.9f, 0, 0}, right[3] = {1.2f, 0, 0}, away[3] = {10, 0, 0};
    ZIZcullbox* box = _ZIZcullbox_new();
    box->object = cube::Make(0.25f, left);
    _ZIZcullbox_compute(box);
    u->staticpolys = box->object->polys;
    u->staticpolycount = 6;
    ZIZobject* near = AddCube(0.5f, right);
    ZIZobject* far = AddCube(1.0f, away);

    // What the polygon test says of each candidate, the reference for the
    // walk.
    auto hits = [&](ZIZpoly* first) {
        std::vector<ZIZpoly*> out;
        for (ZIZpoly* p = first; p != nullptr; p = p->next) {
            if (_ZIZobject_polyintersect(probe, p)) out.push_back(p);
        }
        return out;
    };
    const std::vector<ZIZpoly*> statichits = hits(u->staticpolys), nearhits = hits(near->polys);
    ASSERT_GE(statichits.size(), 2u);
    ASSERT_FALSE(nearhits.empty());
    ASSERT_TRUE(hits(far->polys).empty());
    ASSERT_LT(statichits.size(), 6u); // the far face of the scenery is out of reach

    auto collect = [&](s16 n, u8 objects) {
        std::vector<ZIZpoly*> out;
        ZIZlistnode* list = _ZIZuniverse_collidepolys(probe, n, objects);
        for (ZIZlistnode* node = list; node != nullptr; node = node->next)
            out.insert(out.begin(), (ZIZpoly*)node->data); // back to finding order
        _ZIZlist_free(list);
        return out;
    };
    std::vector<ZIZpoly*> all = statichits;
    all.insert(all.end(), nearhits.begin(), nearhits.end());
    struct Case {
        const char* id;
        s16 n;
        u8 objects;
        std::vector<ZIZpoly*> expected;
    } cases[] = {
        {"static only", 20, 0, statichits},
        {"with objects", 20, 1, all},
        {"stops at n in the static scene", 2, 1, {statichits[0], statichits[1]}},
        {"stops at n among the objects", (s16)(statichits.size() + 1), 1,
         std::vector<ZIZpoly*>(all.begin(), all.begin() + (long)statichits.size() + 1)},
        {"n below 1", 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(collect(c.n, c.objects), c.expected);
    }
    EXPECT_EQ(ZIZuniverse_collides(probe, 0), 1);
    EXPECT_EQ(ZIZuniverse_collides(far, 1), 0);

    // A removed object is no longer a candidate, and a probe whose removal
    // is done finds nothing.
    ZIZobject_remove(near);
    EXPECT_EQ(collect(20, 1), statichits);
    probe->flags |= ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE;
    EXPECT_EQ(collect(20, 1), std::vector<ZIZpoly*>{});
    EXPECT_EQ(_ZIZuniverse_collidepolys(nullptr, 5, 1), nullptr);
}

// World motion moves the viewer as if the world had moved by the pose: a
// translation shifts the viewpoint back by it, a turn swings the viewpoint
// about the scene's centre the other way.
TEST_F(UniverseTest, WorldMotionMovesTheViewerAboutTheSceneCentre) {
    const float at[3] = {0, 0, 10};
    AddCube(1.0f, at);
    (void)ZIZuniverse_getradius(); // the bounds hold the scene's centre
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ZIZuniverse* u = _ZIZuniverse_get();

    _ZIZuniverse_applyworldmotion(); // no pose: nothing
    EXPECT_FLOAT_EQ(vp->position[2], 0.0f);

    ZIZpose shift = {{1, 0, 0}, {0, 0, 0, 1}};
    u->worldmotion = &shift;
    _ZIZuniverse_applyworldmotion();
    EXPECT_NEAR(vp->position[0], -1.0f, 1e-5f);
    EXPECT_NEAR(vp->position[2], 0.0f, 1e-5f);

    const float s = std::sin(-0.7853982f), c = std::cos(0.7853982f);
    ZIZpose turn = {{0, 0, 0}, {0, s, 0, c}}; // a quarter turn about y
    const float origin[3] = {0, 0, 0};
    ZIZviewpoint_setposition(vp, origin);
    u->worldmotion = &turn;
    _ZIZuniverse_applyworldmotion();
    // Still 10 from the centre, now beside it, and turned the opposite way.
    EXPECT_NEAR(vp->position[0], 10.0f, 1e-4f);
    EXPECT_NEAR(vp->position[2], 10.0f, 1e-4f);
    EXPECT_NEAR(vp->direction[0], -1.0f, 1e-5f);
    u->worldmotion = nullptr;
}

TEST_F(UniverseTest, PickingIsRefusedWhileWireframe) {
    const float at[3] = {0, 0, -10};
    AddCube(1.0f, at);
    const float point[2] = {320, 240};
    ZIZuniverse_setrendering(0x80);
    EXPECT_EQ(ZIZuniverse_pickpoly(point), nullptr);
    EXPECT_EQ(ZIZuniverse_pickobject(point), nullptr);
}

TEST_F(UniverseTest, SmallStateAndFilterAndConvergenceCull) {
    ZIZuniverse_setconvergencecull(1);
    EXPECT_EQ(ZIZuniverse_getconvergencecull(), 1);
    EXPECT_EQ(_ZIZview_convergencecull(), 1);
    ZIZuniverse_setconvergencecull(0);
    EXPECT_EQ(_ZIZview_convergencecull(), 0);
    EXPECT_EQ(ZIZuniverse_getdisplayflag(), 0);
    EXPECT_EQ(ZIZuniverse_getscreen(), 0);
    ZIZuniverse_setname("a b.nff"); // no valid base name: unchanged
    EXPECT_STREQ(ZIZuniverse_getname(), "untitled");
    ZIZuniverse_setname("/maps/dungeon.nff");
    EXPECT_STREQ(ZIZuniverse_getname(), "dungeon");
}

} // namespace
