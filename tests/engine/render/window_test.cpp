/* 3D windows of a real universe, with real system windows under the
 * display: creation and its
 * limits, geometry that follows real moves and resizes, placement rules,
 * the window procedure (buttons, keys, focus, close), the pump, adoption of
 * a foreign window, and a clear colour read back from each of eight
 * windows. */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "core/universe.h"
#include "render/draw.h"
#include "render/keyboard.h"
#include "render/window.h"
#include "render/winproc.h"
#include "win32/wgl.h"
#include "win32/wingdi.h"
#include "win32/winuser.h"
#include "ziz/settings.h"
#include "ziz/universe.h"
#include "ziz/object.h"
#include "ziz/window.h"
#include "../report_capture.h"

namespace {

/* What the pre-swap hook read at pixel (4, 4) of the back buffer. */
std::vector<std::array<unsigned char, 3>> g_pixels;

// Runs from w32_preswap_hook inside SwapBuffers, because the back buffer's contents are undefined
// once the swap is done. The HDC is ignored: the pixel comes from whatever window the current
// context is bound to, so the test must call wglMakeCurrent on the window it is about to swap.
void read_pixel(HDC) {
    std::array<unsigned char, 3> rgb{};
    glReadBuffer(GL_BACK);
    // The default alignment of 4 pads pixel rows, while the array holds exactly the three bytes of
    // one RGB pixel.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(4, 4, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    g_pixels.push_back(rgb);
}

/* Messages a foreign window's own procedure received. */
std::vector<UINT> g_host_messages;

// Notes the message before handing it on, so a message that destroys the window is still on
// record. The default handling matters to the adoption tests: DefWindowProcA answers WM_CLOSE by
// destroying the window, which in turn sends WM_DESTROY through here.
LRESULT host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    g_host_messages.push_back(message);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

/* Pumps the engine's messages until the condition holds, for a bounded
 * number of rounds (the window system answers moves asynchronously). Only
 * what arrived is asserted, never how long it took. */
template <typename Done> bool pump_until(Done done) {
    // With 5 ms of sleep a round this gives up after about two seconds. The condition is checked
    // straight after each pump, so one that already holds costs no sleep.
    for (int round = 0; round < 400; round++) {
        _ZIZwindow_pumpmessages();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Messages that arrived during the last sleep have not been seen yet; one more pump gives them
    // their chance before the final answer.
    _ZIZwindow_pumpmessages();
    return done();
}

/* A real universe with its base window; every test adds what it needs. */
class Windows : public ::testing::Test {
  protected:
    // These point into the live universe. After ZIZuniverse_delete, or after a test deletes the
    // base window, they dangle until new_universe sets universe and base again.
    ZIZuniverse* universe = nullptr;
    ZIZwindow* base = nullptr;
    ZIZsettings* settings = nullptr;

    void SetUp() override {
        // A universe left over from an earlier test would make the results depend on test order. A
        // fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(_ZIZuniverse_get(), nullptr);
        _ZIZgl_reset();
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        universe = _ZIZuniverse_get();
        ASSERT_NE(universe, nullptr);
        base = universe->windows;
        ASSERT_NE(base, nullptr);
        settings = universe->settings;
        _ZIZkeyboard_reset();
        ZIZkeyboard_open();
    }
    void TearDown() override {
        // The hook goes first so that no swap during the teardown can call read_pixel. The
        // universe is then deleted while the window layer still holds its windows, and the layers
        // are reset after it.
        w32_preswap_hook = nullptr;
        // The universe may be missing here, either because SetUp stopped early or because a test
        // deleted it and could not make another.
        if (_ZIZuniverse_get() != nullptr) ZIZuniverse_delete();
        w32_user_reset();
        _ZIZwinproc_reset();
        _ZIZkeyboard_reset();
        _ZIZsettings_reset();
    }

    /* A new universe, as at start-up (the old one must be deleted). */
    void new_universe() {
        report_capture_stdout();
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        universe = _ZIZuniverse_get();
        // Stays null when no universe came up, so callers assert base before they read it.
        base = universe != nullptr ? universe->windows : nullptr;
    }

    int max_width() { return GetSystemMetrics(SM_CXFULLSCREEN); }
    // SM_CYFULLSCREEN is the client height of a full-screen window, which leaves out its caption;
    // adding the caption height gives the limit the engine uses for whole windows.
    int max_height() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFULLSCREEN); }

    bool quit_waiting() {
        MSG m;
        // The filter lets only WM_QUIT match, and PM_NOREMOVE leaves it in the queue, so a test
        // can look for the message and still have the next pump act on it.
        return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    }
};

TEST_F(Windows, NewWindowsAreRealAndTakeTheirDefaults) {
    // The base window, opened with the universe, shows its viewpoint.
    EXPECT_TRUE(IsWindow(base->hwnd));
    // Asking the system again gives the handle kept in the record, so the pixel format checked on
    // the next line belongs to the DC the engine draws with.
    EXPECT_EQ(base->dc, GetDC(base->hwnd));
    EXPECT_EQ(GetPixelFormat(base->dc), 1);
    EXPECT_NE(_ZIZwindow_glcontext(), nullptr);
    // Only an adopted window has an earlier procedure to go back to; the engine made this one
    // itself.
    EXPECT_EQ(base->prevproc, nullptr);
    EXPECT_EQ(base->viewpoint, universe->viewpoint);
    EXPECT_EQ(GetWindowLongPtrA(base->hwnd, GWL_STYLE), (LONG_PTR)0x16CF0000);
    int bw = 0, bh = 0;
    // Outputs that are not wanted may be null. The place on the screen is left out here and only
    // the size is compared with the settings.
    ZIZwindow_getposition(base, nullptr, nullptr, &bw, &bh);
    EXPECT_EQ(bw, settings->width);
    EXPECT_EQ(bh, settings->height);

    // A later window has no viewpoint until it is given one.
    ZIZwindow* w = ZIZwindow_new(40, 30, 320, 240, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindow(w->hwnd));
    EXPECT_EQ(GetPixelFormat(w->dc), 1);
    EXPECT_EQ(GetWindowLongPtrA(w->hwnd, GWL_STYLE), (LONG_PTR)0x96000000);
    int x = 0, y = 0, width = 0, height = 0;
    ZIZwindow_getposition(w, &x, &y, &width, &height);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_FLOAT_EQ(w->aspect, 320.0f / 240.0f);
    EXPECT_EQ(ZIZwindow_getviewpoint(w), nullptr);
    EXPECT_EQ(w->background, (u32)universe->background);
    EXPECT_EQ(w->stereotype, ZIZ_STEREO_MONO);
    EXPECT_EQ(w->projection, ZIZ_PROJECTION_SYMMETRIC);
    EXPECT_EQ(ZIZwindow_geteyemode(w), 0);
    EXPECT_EQ(ZIZwindow_getdata(w), nullptr);
    EXPECT_EQ(ZIZwindow_getid(w), 0);
    // The frustum of both eyes from the settings: view angle, hither, yon.
    const float t = std::tan(settings->viewangle);
    // The view angle is measured from the axis to the side edge, since left and right lie at
    // hither * t on either side. The vertical tangent is that one scaled by height over width,
    // here 240 / 320 = 0.75 of t.
    const float vt = 240.0f * t / 320.0f;
    // Without a stereo flag the two eyes start with the same symmetric frustum, so both are
    // checked against one set of numbers.
    for (char eye = 0; eye < 2; eye++) {
        SCOPED_TRACE((int)eye);
        float l, r, b, tp, n, f;
        ZIZwindow_geteye(w, eye, &l, &r, &b, &tp, &n, &f);
        EXPECT_FLOAT_EQ(l, -settings->hither * t);
        EXPECT_FLOAT_EQ(r, settings->hither * t);
        EXPECT_FLOAT_EQ(b, -settings->hither * vt);
        EXPECT_FLOAT_EQ(tp, settings->hither * vt);
        EXPECT_FLOAT_EQ(n, settings->hither);
        EXPECT_FLOAT_EQ(f, settings->yon);
    }
    EXPECT_NEAR(ZIZwindow_getviewangle(w), settings->viewangle, 1e-6);

    EXPECT_EQ(ZIZuniverse_getwindows(), base);
    // New windows are appended, so the list runs in the order of creation with the base window at
    // its head. ZIZwindow_findatpoint depends on that order where windows overlap.
    EXPECT_EQ(ZIZwindow_next(base), w);
    EXPECT_EQ(ZIZwindow_next(w), nullptr);
    ZIZwindow_setviewpoint(w, universe->viewpoint);
    EXPECT_EQ(ZIZwindow_getviewpoint(w), universe->viewpoint);
}

// Creation cuts an oversized window down, whereas ZIZwindow_setposition refuses one. Width and
// height are cut separately, so the aspect comes from the cut size and not from the requested 5000
// / 4000 = 1.25.
TEST_F(Windows, LargerThanTheScreenIsClippedAndThePositionKept) {
    ZIZwindow* w = ZIZwindow_new(10, 20, 5000, 4000, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, max_width());
    EXPECT_EQ(w->height, max_height());
    EXPECT_EQ(w->x, 10);
    EXPECT_EQ(w->y, 20);
    EXPECT_FLOAT_EQ(w->aspect, (float)max_width() / (float)max_height());
}

TEST_F(Windows, ScreenAndStereoFlags) {
    // The screen number sits in the bits from 4 up and counts only together with
    // ZIZ_WINDOW_SCREEN. With the flag, 1 << 4 asks for screen 1 and gives null; without it, 3 <<
    // 4 is ignored and the window opens on screen 0. The stereo flag changes both the stereo type
    // and the projection. The rows expect a display with a single screen.
    struct Case {
        const char* id;
        int flags;
        bool made;
        s32 stereotype;
        s16 projection;
    } cases[] = {
        {"no flags", 0, true, ZIZ_STEREO_MONO, ZIZ_PROJECTION_SYMMETRIC},
        {"screen 0 named", ZIZ_WINDOW_SCREEN, true, ZIZ_STEREO_MONO, ZIZ_PROJECTION_SYMMETRIC},
        {"stereo", ZIZ_WINDOW_STEREO | ZIZ_WINDOW_POPUP, true, ZIZ_STEREO_ABOVE,
         ZIZ_PROJECTION_PARALLAX},
        {"screen 1 does not exist", ZIZ_WINDOW_SCREEN | (1 << 4), false, 0, 0},
        {"screen 15 does not exist", ZIZ_WINDOW_SCREEN | (15 << 4), false, 0, 0},
        {"screen bits without the screen flag", 3 << 4, true, ZIZ_STEREO_MONO,
         ZIZ_PROJECTION_SYMMETRIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        ZIZwindow* w = ZIZwindow_new(0, 0, 100, 100, c.flags);
        // A screen that does not exist is refused silently, unlike a ninth window, which prints a
        // warning.
        EXPECT_EQ(report_captured_stdout(), "");
        EXPECT_EQ(w != nullptr, c.made);
        // The refused rows have no record to look at; their expected stereotype and projection are
        // only fillers.
        if (w == nullptr) continue;
        EXPECT_EQ(w->stereotype, c.stereotype);
        EXPECT_EQ(w->projection, c.projection);
        EXPECT_EQ(w->screen, 0);
        // Deleting the window lets each row start with the base window alone.
        ZIZwindow_delete(w);
    }
}

TEST_F(Windows, EightWindowsEachClearedToItsOwnColourAndNoNinth) {
    std::vector<ZIZwindow*> windows{base};
    for (int i = 1; i < ZIZ_MAX_WINDOWS; i++) {
        // Steps of 150 pixels lay the 140 x 120 windows out without overlap: i = 3 lands at (1100,
        // 10) and i = 4 starts the second row at (650, 160). Pixels of a window covered by another
        // need not hold what was drawn there.
        ZIZwindow* w =
            ZIZwindow_new(650 + (i % 4) * 150, 10 + (i / 4) * 150, 140, 120, ZIZ_WINDOW_POPUP);
        ASSERT_NE(w, nullptr) << i;
        windows.push_back(w);
    }
    report_capture_stdout();
    // The limit is checked against the count with the base window included, so seven further
    // windows fill it. The refusal gives null and leaves the count at 8.
    EXPECT_EQ(ZIZwindow_new(0, 0, 50, 50, 0), nullptr);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Can not create more than 8 windows.\n");
    EXPECT_EQ(_ZIZwindow_count(), 8);

    // The one context draws into every window; each keeps its own picture.
    ASSERT_TRUE(pump_until([&] {
        // The loop starts at 1 because the base window has a size of its own. Waiting here keeps a
        // late resize from arriving while the windows are being drawn.
        for (size_t i = 1; i < windows.size(); i++)
            if (windows[i]->width != 140) return false;
        return true;
    }));
    w32_preswap_hook = read_pixel;
    HGLRC context = _ZIZwindow_glcontext();
    ASSERT_NE(context, nullptr);
    for (size_t i = 0; i < windows.size(); i++) {
        SCOPED_TRACE(i);
        ZIZwindow* w = windows[i];
        // Every window gets a different colour, so a picture that ended up in the wrong window
        // shows. Carries between the channels do no harm, because the expected bytes are cut from
        // the finished number: i = 7 gives 0x810180, read as 0x81, 0x01 and 0x80.
        const unsigned colour = 0x102030u * (unsigned)(i + 1);
        ZIZwindow_setbg(w, colour);
        // One context serves all the windows, so it has to be bound to this window's DC before
        // anything is drawn or read back.
        ASSERT_TRUE(wglMakeCurrent(w->dc, context));
        // The viewport is state of the context, not of the window, and would otherwise still have
        // the size of the window before.
        glViewport(0, 0, w->width, w->height);
        glClearColor(((ZIZwindow_getbg(w) >> 16) & 0xff) / 255.0f,
                     ((ZIZwindow_getbg(w) >> 8) & 0xff) / 255.0f,
                     (ZIZwindow_getbg(w) & 0xff) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Emptied before each swap, so that the size check proves the hook ran exactly once and
        // the pixel is not left from the previous window.
        g_pixels.clear();
        ASSERT_TRUE(SwapBuffers(w->dc));
        ASSERT_EQ(g_pixels.size(), 1u);
        // The colour goes from bytes to floats and back to bytes, which may round by one step.
        EXPECT_NEAR(g_pixels[0][0], (colour >> 16) & 0xff, 1);
        EXPECT_NEAR(g_pixels[0][1], (colour >> 8) & 0xff, 1);
        EXPECT_NEAR(g_pixels[0][2], colour & 0xff, 1);
    }
}

TEST_F(Windows, GeometryFollowsRealMovesAndResizes) {
    ZIZwindow* w = ZIZwindow_new(20, 20, 200, 150, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* id;
        int x, y, width, height;
    } cases[] = {
        {"moved and grown", 100, 80, 300, 200},
        {"left of and above the screen", -50, -40, 300, 200},
        {"far right, shrunk", 900, 700, 120, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The move goes straight to the window system and not through ZIZwindow_setposition, so
        // the record can only follow from what the pump and the window procedure take in.
        // SWP_NOZORDER makes the HWND_TOP argument count for nothing.
        ASSERT_TRUE(SetWindowPos(w->hwnd, HWND_TOP, c.x, c.y, c.width, c.height,
                                 SWP_NOZORDER | SWP_NOACTIVATE));
        // The negative row needs coordinates kept as signed values: -50 taken as an unsigned
        // 16-bit number would be recorded as 65486.
        EXPECT_TRUE(pump_until([&] {
            return w->x == c.x && w->y == c.y && w->width == c.width && w->height == c.height;
        })) << "record at "
            << w->x << "," << w->y << " " << w->width << "x" << w->height;
    }
}

// ZIZwindow_setposition takes only positions from 0 up and sizes strictly below the screen limits,
// and it ignores the whole call otherwise. Real moves may still leave the window at a negative
// position, as the geometry test shows.
TEST_F(Windows, SetPositionKeepsItsStrictLimits) {
    ZIZwindow* w = ZIZwindow_new(20, 20, 200, 150, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* id;
        int x, y, width, height;
        bool moves;
    } cases[] = {
        {"width equal to the screen's", 0, 0, max_width(), 100, false},
        {"height equal to the screen's", 0, 0, 100, max_height(), false},
        {"negative x", -1, 0, 100, 100, false},
        {"negative y", 0, -1, 100, 100, false},
        {"one pixel less than the screen", 0, 0, max_width() - 1, max_height() - 1, true},
        {"small, at the origin", 0, 0, 64, 48, true},
        {"small, elsewhere", 300, 200, 128, 96, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RECT before{}, after{};
        // The client area is read from the system and not from the record, so a refused call is
        // judged by what happened to the real window.
        GetClientRect(w->hwnd, &before);
        ZIZwindow_setposition(w, c.x, c.y, c.width, c.height);
        GetClientRect(w->hwnd, &after);
        // The refused rows come first, while the window is still 200 x 150, and they all ask for
        // another size, so a call that was wrongly accepted would show as a changed client area.
        // Keep new refused rows to that pattern.
        if (!c.moves) {
            EXPECT_EQ(after.right, before.right);
            EXPECT_EQ(after.bottom, before.bottom);
            continue;
        }
        EXPECT_TRUE(pump_until([&] {
            return w->x == c.x && w->y == c.y && w->width == c.width && w->height == c.height;
        }));
    }
    // A record that is on no list and has no system window must be ignored in the same way as
    // null.
    ZIZwindow stray{};
    ZIZwindow_setposition(&stray, 0, 0, 10, 10);
    ZIZwindow_setposition(nullptr, 0, 0, 10, 10);
}

TEST_F(Windows, FindAtPointTruncatesTowardZeroAndTakesTheFirstInListOrder) {
    // The last row and column of a window are its origin plus its size less one. Here a covers x
    // 10 to 59 and y 20 to 69, b covers 40 to 139 and 50 to 149, and c covers 211 to 260 and 21 to
    // 70, so a and b overlap and c stands alone.
    ZIZwindow* a = ZIZwindow_new(10, 20, 50, 50, ZIZ_WINDOW_POPUP);
    ZIZwindow* b = ZIZwindow_new(40, 50, 100, 100, ZIZ_WINDOW_POPUP);
    ZIZwindow* c = ZIZwindow_new(211, 21, 50, 50, ZIZ_WINDOW_POPUP);
    ASSERT_TRUE(a && b && c);
    // The base window covers the same corner of the screen.
    ZIZwindow_delete(base);
    // The point is cut to whole pixels before it is compared: 210.9 becomes 210, one short of c's
    // left edge at 211, while 59.9 becomes 59, the last column of a. At x = 60 the point has left
    // a but is still inside b.
    struct Case {
        const char* id;
        float x, y;
        ZIZwindow* expected;
    } cases[] = {
        {"(10.9, 20.9) is the pixel (10, 20)", 10.9f, 20.9f, a},
        {"(210.9, 20.9) is left of and above c", 210.9f, 20.9f, nullptr},
        {"(211.0, 21.0) is c's corner", 211.0f, 21.0f, c},
        {"last pixel of a", 59.9f, 69.9f, a},
        {"overlap goes to the first window", 45.0f, 55.0f, a},
        {"just right of a is b", 60.0f, 55.0f, b},
        {"just left of a", 9.99f, 30.0f, nullptr},
        {"-0.5 truncates to 0", -0.5f, 30.0f, nullptr},
        {"x not a number", std::nanf(""), 30.0f, nullptr},
        {"y infinite", 30.0f, INFINITY, nullptr},
        {"x beyond the int range", 3.0e9f, 30.0f, nullptr},
        {"y below the int range", 30.0f, -3.0e9f, nullptr},
    };
    // Converting a float to int is undefined in C++ when the value is not a number or does not
    // fit, so the last four rows have to be turned away before the cast and may not rely on its
    // result.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const float point[2] = {k.x, k.y};
        EXPECT_EQ(ZIZwindow_findatpoint(point), k.expected);
    }
    EXPECT_EQ(ZIZwindow_findatpoint(nullptr), nullptr);
    // The right and bottom edges are exclusive: 10 + 50 = 60 and 20 + 50 = 70 already lie outside.
    EXPECT_TRUE(ZIZwindow_containspoint(a, 59, 69));
    EXPECT_FALSE(ZIZwindow_containspoint(a, 60, 69));
    EXPECT_FALSE(ZIZwindow_containspoint(a, 59, 70));
}

TEST_F(Windows, AccessorsKeepTheirLimits) {
    ZIZwindow* w = ZIZwindow_new(0, 0, 200, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    ZIZviewpoint& viewpoint = *universe->viewpoint;
    ZIZwindow_setviewpoint(w, &viewpoint);
    float l, r, b, t, n, f;

    // A near plane below 0.004 is raised to 0.004, while the other five values are stored as
    // given.
    ZIZwindow_seteye(w, 0, -1, 1, -0.5f, 0.5f, 0.001f, 100);
    ZIZwindow_geteye(w, 0, &l, &r, &b, &t, &n, &f);
    EXPECT_FLOAT_EQ(n, 0.004f);
    EXPECT_FLOAT_EQ(l, -1);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Only 0 and 1 name an eye. The call with 2 must be dropped without touching either record;
    // the matching read further down leaves its outputs alone, so l keeps the 123 put there
    // beforehand.
    ZIZwindow_seteye(w, 2, 9, 9, 9, 9, 9, 9);
    // Eye 1 has values of its own; writing it with a valid near plane shows that the 0.004 floor
    // is a minimum and not a fixed value.
    ZIZwindow_seteye(w, 1, -2, 2, -1, 1, 0.5f, 50);
    ZIZwindow_geteye(w, 1, &l, &r, &b, &t, &n, &f);
    EXPECT_FLOAT_EQ(n, 0.5f);
    EXPECT_FLOAT_EQ(f, 50);
    l = 123;
    ZIZwindow_geteye(w, 2, &l, &r, &b, &t, &n, &f);
    EXPECT_FLOAT_EQ(l, 123);

    ZIZwindow_sethither(w, 0.0f);
    EXPECT_FLOAT_EQ(ZIZwindow_gethither(w), 0.004f);
    ZIZwindow_sethither(w, 2.0f);
    // The far plane is kept at least 0.004 beyond the near one: with hither at 2.0, a request for
    // 1.0 is stored as 2.004. The order of the two calls matters, since hither has to be in place
    // first.
    ZIZwindow_setyon(w, 1.0f);
    EXPECT_FLOAT_EQ(ZIZwindow_getyon(w), 2.004f);

    // The tangent grows without bound towards pi / 2, about 1.5708, so the angle must stay below
    // it: 1.5667964 is still taken and 1.6 is not. At the small end 0.004 is taken and 0.001 is
    // not. Unlike hither, an angle out of range is refused and not moved to the limit.
    struct Angle {
        float angle;
        bool accepted;
    } angles[] = {{1.6f, false}, {0.001f, false}, {1.5667964f, true}, {0.004f, true}, {0.5f, true}};
    for (const Angle& a : angles) {
        SCOPED_TRACE(a.angle);
        // Starting from 0.3 each time gives a refused angle a known value to leave in place.
        ZIZwindow_setviewangle(w, 0.3f);
        // Raised by hand so that the effect can be seen: an accepted angle clears it, so the view
        // is worked out afresh, and a refused one leaves it at 1.
        universe->viewunchanged = 1;
        ZIZwindow_setviewangle(w, a.angle);
        EXPECT_NEAR(ZIZwindow_getviewangle(w), a.accepted ? a.angle : 0.3f, 1e-5);
        EXPECT_EQ(universe->viewunchanged, a.accepted ? 0 : 1);
        if (a.accepted) {
            // With the 200 x 100 window the aspect is 2, so an angle of 0.5 gives 100 * 0.5463 /
            // (200 * 2), about 0.1366.
            EXPECT_FLOAT_EQ(w->verttan, 100.0f * std::tan(a.angle) / (200.0f * w->aspect));
        }
    }

    // The window's setters hand the choice back from the viewpoint.
    viewpoint.projectionoverride = viewpoint.hitheroverride = 1;
    viewpoint.yonoverride = viewpoint.viewangleoverride = 1;
    // The number 4 is no valid projection and the window still reads as symmetric afterwards, yet
    // the call clears the viewpoint's override all the same.
    ZIZwindow_setprojection(w, 4);
    EXPECT_EQ(ZIZwindow_getprojection(w), ZIZ_PROJECTION_SYMMETRIC);
    EXPECT_EQ(viewpoint.projectionoverride, 0);
    ZIZwindow_setprojection(w, ZIZ_PROJECTION_EXPLICIT);
    EXPECT_EQ(ZIZwindow_getprojection(w), ZIZ_PROJECTION_EXPLICIT);
    // Each setter clears only the override of its own value, which is why all three are called
    // before the checks.
    ZIZwindow_sethither(w, 1);
    ZIZwindow_setyon(w, 10);
    ZIZwindow_setviewangle(w, 0.7f);
    EXPECT_EQ(viewpoint.hitheroverride, 0);
    EXPECT_EQ(viewpoint.yonoverride, 0);
    EXPECT_EQ(viewpoint.viewangleoverride, 0);

    // The return value is the argument and not the mode in force: 5 comes back although the window
    // stays in mode 0. ZIZwindow_geteyemode tells whether the change was taken.
    EXPECT_EQ(ZIZwindow_seteyemode(w, 5), 5);
    EXPECT_EQ(ZIZwindow_geteyemode(w), 0);
    EXPECT_EQ(ZIZwindow_seteyemode(w, 1), 1);
    EXPECT_EQ(ZIZwindow_geteyemode(w), 1);

    // Each 4-bit channel is widened by repeating its digit, so F becomes FF and 0xF00 becomes
    // 0xFF0000.
    EXPECT_EQ(ZIZwindow_setbgcolor12(w, 0xF00), 0xFF0000u);
    ZIZwindow_setbgrgb(w, 0x12, 0xAB, 0x34);
    EXPECT_EQ(ZIZwindow_getbg(w), 0x12AB34u);
    // The way back keeps the high digit of each byte and drops the low one: 12, AB and 34 give 1,
    // A and 3. A colour that went through the 12-bit form may therefore come back changed.
    EXPECT_EQ(ZIZwindow_getbgcolor12(w), 0x1A3);
    unsigned char cr, cg, cb;
    ZIZwindow_getbgrgb(w, &cr, &cg, &cb);
    EXPECT_EQ(cr, 0x12);
    EXPECT_EQ(cg, 0xAB);
    EXPECT_EQ(cb, 0x34);
    int data = 0;
    ZIZwindow_setdata(w, &data);
    EXPECT_EQ(ZIZwindow_getdata(w), &data);
}

TEST_F(Windows, RecordsThatAreNotWindowsAreRefused) {
    ZIZwindow* w = ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    // The stray record looks real, with a live system handle and a real viewpoint. It has to be
    // refused because it is not on the universe's list, not because one of its fields is empty.
    ZIZwindow stray{};
    stray.eye = 1;
    stray.background = 0x123456;
    stray.hwnd = w->hwnd;
    stray.viewpoint = universe->viewpoint;
    EXPECT_FALSE(ZIZwindow_exists(&stray));
    EXPECT_FALSE(ZIZwindow_exists(nullptr));
    EXPECT_EQ(ZIZwindow_next(&stray), nullptr);
    // As a short this is -1, which no 12-bit colour can be, so a caller can tell the refusal from
    // black.
    EXPECT_EQ(ZIZwindow_getbgcolor12(&stray), (short)0xffff);
    EXPECT_EQ(ZIZwindow_geteyemode(&stray), -1);
    // A refused record gives 0, whereas a live window gives the argument back even when the mode
    // is out of range.
    EXPECT_EQ(ZIZwindow_seteyemode(&stray, 0), 0);
    EXPECT_EQ(stray.eye, 1);
    EXPECT_EQ(ZIZwindow_setbgcolor12(&stray, 0xFFF), 0u);
    EXPECT_EQ(stray.background, 0x123456u);
    EXPECT_EQ(ZIZwindow_gethandle(&stray), nullptr);
    EXPECT_EQ(ZIZwindow_getviewpoint(&stray), nullptr);
    EXPECT_FALSE(ZIZwindow_containspoint(&stray, 0, 0));
    // The geometry getter leaves its outputs as they were for a record it refuses, so a caller
    // that needs a default must set it beforehand.
    int x = -7;
    ZIZwindow_getposition(&stray, &x, nullptr, nullptr, nullptr);
    EXPECT_EQ(x, -7);
    // The stray shares w's handle, so a delete that trusted the handle would close the real
    // window.
    ZIZwindow_delete(&stray);
    EXPECT_TRUE(IsWindow(w->hwnd));
    // Null is refused by every accessor with its neutral value.
    EXPECT_EQ(ZIZwindow_getprojection(nullptr), 0);
    EXPECT_EQ(ZIZwindow_gethither(nullptr), 0.0f);
    EXPECT_EQ(ZIZwindow_getyon(nullptr), 0.0f);
    EXPECT_EQ(ZIZwindow_getviewangle(nullptr), 0.0f);
    EXPECT_EQ(ZIZwindow_getid(nullptr), -1);
    EXPECT_EQ(ZIZwindow_getbg(nullptr), 0u);
    EXPECT_EQ(ZIZwindow_getdata(nullptr), nullptr);
    // This getter writes zeros when it refuses, unlike ZIZwindow_getposition and ZIZwindow_geteye,
    // which write nothing.
    unsigned char r = 9, g = 9, b = 9;
    ZIZwindow_getbgrgb(nullptr, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    ZIZwindow_delete(nullptr);
    s32 pair[2] = {5, 6};
    _ZIZpair_zero(1, 2, 3, pair);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
}

// Every public window and object operation, given null or a handle that
// is no longer live (a window closed from its frame, whose record is freed;
// a deleted object), gives its neutral value and writes nothing. A window
// record that is not on the list (a copy) shows that nothing is written.
TEST_F(Windows, NullAndDeadHandlesGetTheNeutralValue) {
    // The test needs a closed window whose address is known and a copy of its record taken while
    // it was alive. The copy loses its next pointer, so it leads to no other record.
    ZIZwindow* closed = ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(closed, nullptr);
    ZIZwindow stray = *closed;
    stray.next = nullptr;
    SendMessageA(closed->hwnd, WM_CLOSE, 0, 0); // the frame's close button
    ZIZwindow* dead = closed;                     // freed: compared, never read
    ASSERT_FALSE(ZIZwindow_exists(dead));
    // Most setters give nothing back, so a write to the copy is found by comparing it with this
    // snapshot after all the rows have run.
    const ZIZwindow before = stray;

    // Each row calls one operation and says whether the answer was the neutral one. Setters
    // without a result return true; for them the row proves that the call survives, and the
    // snapshot proves that nothing was stored.
    struct WindowRow {
        const char* op;
        std::function<bool(ZIZwindow*)> neutral;
    };
    const WindowRow windows[] = {
        {"exists", [](ZIZwindow* w) { return !ZIZwindow_exists(w); }},
        {"next", [](ZIZwindow* w) { return ZIZwindow_next(w) == nullptr; }},
        {"setprojection", [](ZIZwindow* w) { ZIZwindow_setprojection(w, ZIZ_PROJECTION_SYMMETRIC); return true; }},
        {"getprojection", [](ZIZwindow* w) { return ZIZwindow_getprojection(w) == 0; }},
        {"seteye", [](ZIZwindow* w) { ZIZwindow_seteye(w, 0, -1, 1, -1, 1, 0.5f, 99); return true; }},
        {"geteye", [](ZIZwindow* w) {
             // Filled with 7 beforehand, because the neutral behaviour here is to leave the
             // outputs alone.
             float l = 7, r = 7, b = 7, t = 7, n = 7, f = 7;
             ZIZwindow_geteye(w, 0, &l, &r, &b, &t, &n, &f);
             return l == 7 && r == 7 && b == 7 && t == 7 && n == 7 && f == 7;
         }},
        {"setviewpoint", [](ZIZwindow* w) { ZIZwindow_setviewpoint(w, nullptr); return true; }},
        {"getviewpoint", [](ZIZwindow* w) { return ZIZwindow_getviewpoint(w) == nullptr; }},
        {"seteyemode", [](ZIZwindow* w) { return ZIZwindow_seteyemode(w, 1) == 0; }},
        {"geteyemode", [](ZIZwindow* w) { return ZIZwindow_geteyemode(w) == -1; }},
        {"sethither", [](ZIZwindow* w) { ZIZwindow_sethither(w, 3.0f); return true; }},
        {"gethither", [](ZIZwindow* w) { return ZIZwindow_gethither(w) == 0.0f; }},
        {"setyon", [](ZIZwindow* w) { ZIZwindow_setyon(w, 300.0f); return true; }},
        {"getyon", [](ZIZwindow* w) { return ZIZwindow_getyon(w) == 0.0f; }},
        {"setviewangle", [](ZIZwindow* w) { ZIZwindow_setviewangle(w, 0.3f); return true; }},
        {"getviewangle", [](ZIZwindow* w) { return ZIZwindow_getviewangle(w) == 0.0f; }},
        {"setposition", [](ZIZwindow* w) { ZIZwindow_setposition(w, 1, 1, 50, 50); return true; }},
        {"getposition", [](ZIZwindow* w) {
             int x = -7, y = -7, width = -7, height = -7;
             ZIZwindow_getposition(w, &x, &y, &width, &height);
             return x == -7 && y == -7 && width == -7 && height == -7;
         }},
        {"containspoint", [](ZIZwindow* w) { return !ZIZwindow_containspoint(w, 1, 1); }},
        {"getid", [](ZIZwindow* w) { return ZIZwindow_getid(w) == -1; }},
        {"gethandle", [](ZIZwindow* w) { return ZIZwindow_gethandle(w) == nullptr; }},
        {"setbg", [](ZIZwindow* w) { ZIZwindow_setbg(w, 0xabcdef); return true; }},
        {"setbgrgb", [](ZIZwindow* w) { ZIZwindow_setbgrgb(w, 1, 2, 3); return true; }},
        {"setbgcolor12", [](ZIZwindow* w) { return ZIZwindow_setbgcolor12(w, 0x123) == 0u; }},
        {"getbg", [](ZIZwindow* w) { return ZIZwindow_getbg(w) == 0u; }},
        {"getbgrgb", [](ZIZwindow* w) {
             // Filled with 9 beforehand, because here the neutral behaviour is to write zeros.
             unsigned char r = 9, g = 9, b = 9;
             ZIZwindow_getbgrgb(w, &r, &g, &b);
             return r == 0 && g == 0 && b == 0;
         }},
        {"getbgcolor12", [](ZIZwindow* w) { return ZIZwindow_getbgcolor12(w) == (short)0xffff; }},
        {"setdata", [](ZIZwindow* w) { ZIZwindow_setdata(w, (void*)0x1234); return true; }},
        {"getdata", [](ZIZwindow* w) { return ZIZwindow_getdata(w) == nullptr; }},
        {"delete", [](ZIZwindow* w) { ZIZwindow_delete(w); return true; }},
    };
    // No window may be created between the close and the end of this loop: a new record could be
    // given the freed address, and the dead pointer would then name a live window. The operations
    // must compare the pointer with the list before reading through it.
    for (const WindowRow& row : windows) {
        EXPECT_TRUE(row.neutral(nullptr)) << row.op << " (null)";
        EXPECT_TRUE(row.neutral(dead)) << row.op << " (closed)";
        EXPECT_TRUE(row.neutral(&stray)) << row.op << " (not on the list)";
    }
    EXPECT_EQ(std::memcmp(&stray, &before, sizeof stray), 0) << "a record off the list was written";
    // The delete row has run on all three handles by now, and the list must still hold just the
    // base window.
    EXPECT_EQ(universe->windows, base);
    EXPECT_EQ(base->next, nullptr);

    // Deleting an object marks it and leaves the record readable, so unlike the closed window its
    // flags and pose can still be looked at. No frame is run before the last check.
    ZIZobject* deleted = ZIZobject_newblock(1, 1, 1, 0, 0);
    ASSERT_NE(deleted, nullptr);
    ZIZobject_delete(deleted);
    ASSERT_TRUE(deleted->flags & ZIZ_OBJ_DELETED);
    // The row says whether a deleted object is refused too (else only null).
    struct ObjectRow {
        const char* op;
        bool deletedtoo;
        std::function<bool(ZIZobject*)> neutral;
    };
    // The position is not zero and the quaternion has unit length (0.36 + 0.64 = 1), so both are
    // valid input and only the state of the object can be the reason for a refusal.
    const float p[3] = {1, 2, 3};
    const float q[4] = {0, 0.6f, 0, 0.8f};
    const ObjectRow objects[] = {
        {"next", true, [](ZIZobject* o) { return ZIZobject_next(o) == nullptr; }},
        {"copy", true, [](ZIZobject* o) { return ZIZobject_copy(o) == nullptr; }},
        {"copyrecord", false, [](ZIZobject* o) { return ZIZobject_copyrecord(o, 0, 1) == nullptr; }},
        {"getradius", true, [](ZIZobject* o) { return ZIZobject_getradius(o) == 0.0f; }},
        {"numpolys", true, [](ZIZobject* o) { return ZIZobject_numpolys(o) == 0; }},
        {"isinuniverse", true, [](ZIZobject* o) { return ZIZobject_isinuniverse(o) == 0; }},
        {"getaxis", true, [](ZIZobject* o) {
             float a[3] = {7, 7, 7};
             ZIZobject_getaxis(o, 1, a);
             return a[0] == 0 && a[1] == 0 && a[2] == 0;
         }},
        {"gettask", true, [](ZIZobject* o) { return ZIZobject_gettask(o) == nullptr; }},
        {"settask", true, [](ZIZobject* o) { ZIZobject_settask(o, nullptr); return true; }},
        {"runtask", true, [](ZIZobject* o) { ZIZobject_runtask(o); return true; }},
        {"cull", false, [](ZIZobject* o) { return ZIZobject_cull(o) == 0; }},
        {"recenter", false, [](ZIZobject* o) { ZIZobject_recenter(o, 1, 1, 0); return true; }},
        {"setposition", true, [&](ZIZobject* o) { ZIZobject_setposition(o, p); return true; }},
        {"setorientation", true, [&](ZIZobject* o) { ZIZobject_setorientation(o, q); return true; }},
        {"translate", true, [&](ZIZobject* o) { ZIZobject_translate(o, p, 1); return true; }},
        {"attach", true, [](ZIZobject* o) { ZIZobject_attach(o, o); return true; }},
        {"detachall", true, [](ZIZobject* o) { return ZIZobject_detachall(o) == 0; }},
        {"getvisible", false, [](ZIZobject* o) { return ZIZobject_getvisible(o) == 0; }},
        {"getshading", false, [](ZIZobject* o) { return ZIZobject_getshading(o) == 0; }},
        {"getrenderstyle", false, [](ZIZobject* o) { return ZIZobject_getrenderstyle(o) == 0; }},
        {"getsensorframe", false, [](ZIZobject* o) { return ZIZobject_getsensorframe(o) == 0; }},
        {"getdata", false, [](ZIZobject* o) { return ZIZobject_getdata(o) == 0; }},
        {"getname", false, [](ZIZobject* o) { return ZIZobject_getname(o) == nullptr; }},
        {"getvertices", false, [](ZIZobject* o) { return ZIZobject_getvertices(o) == nullptr; }},
        {"intersect", true, [](ZIZobject* o) { return ZIZobject_intersect(o, o) == 0; }},
        {"beginedit", false, [](ZIZobject* o) { return ZIZobject_beginedit(o) == 0; }},
        {"remove", true, [](ZIZobject* o) { ZIZobject_remove(o); return true; }},
        {"delete", true, [](ZIZobject* o) { ZIZobject_delete(o); return true; }},
    };
    // Null is tried on every row, the deleted object only where the row says so; the other
    // operations make no promise here about a deleted object.
    for (const ObjectRow& row : objects) {
        EXPECT_TRUE(row.neutral(nullptr)) << row.op << " (null)";
        if (row.deletedtoo) {
            EXPECT_TRUE(row.neutral(deleted)) << row.op << " (deleted)";
        }
    }
    // Had the setposition or translate row moved the object by p, x + y would no longer be 0; one
    // such move alone makes it 1 + 2 = 3.
    EXPECT_FLOAT_EQ(deleted->pose.position[0] + deleted->pose.position[1], 0.0f)
        << "a deleted object was moved";
}

// A window OpenGL cannot draw in is no window: a refused pixel format or
// context makes the creation fail, leaves no system window behind (an
// adopted one is given back to its own procedure), and neither stops the
// universe nor quits.
TEST_F(Windows, ARefusedPixelFormatOrContextFailsTheCreation) {
    // Set by hand to stand for a running frame loop. Losing the last window clears this flag, so a
    // failed creation that was cleaned up like an ordinary window would show here.
    universe->running = 1;
    w32_refuse_pixelformat(TRUE);
    EXPECT_EQ(ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP), nullptr);
    w32_refuse_pixelformat(FALSE);
    EXPECT_EQ(_ZIZwindow_count(), 1);

    // The context is made with the first window bound: stand for that
    // moment by setting the engine's context aside.
    const HGLRC context = _ZIZwindow_glcontext();
    // While the engine has a context, new windows share it and no other is made. Clearing the
    // handle forces the next creation to ask for one and so to meet the refusal. The real context
    // is not destroyed, only held in the local variable.
    _ZIZwindow_setglcontext(nullptr);
    w32_gl_refusecontext(TRUE);
    EXPECT_EQ(ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP), nullptr);
    EXPECT_EQ(_ZIZwindow_glcontext(), nullptr);

    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "REFUSEDHOST";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND host = CreateWindowA("REFUSEDHOST", "host", WS_POPUP | WS_VISIBLE, 300, 200, 320, 240,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    // The failure has to undo the adoption completely: the window lives on, its own procedure is
    // back in place and no record names it.
    EXPECT_EQ(ZIZwindow_newinhwnd(host, 0), nullptr);
    EXPECT_TRUE(IsWindow(host)) << "an adopted window stays its owner's";
    EXPECT_EQ(GetWindowLongPtrA(host, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&host_proc));
    EXPECT_EQ(_ZIZwindow_fromhandle(host), nullptr);
    // Both are put back before the last part: OpenGL has to be willing again and the saved context
    // has to be the engine's once more, since the base window still depends on it.
    w32_gl_refusecontext(FALSE);
    _ZIZwindow_setglcontext(context);
    DestroyWindow(host);

    // A quit message posted by one of the failures would be acted on in this pump and clear the
    // running flag, which is checked below.
    _ZIZwindow_pumpmessages();
    EXPECT_EQ(_ZIZwindow_count(), 1);
    EXPECT_EQ(universe->windows, base);
    EXPECT_EQ(universe->running, 1);
    EXPECT_FALSE(quit_waiting());
    // With OpenGL willing again, creation works as before.
    ZIZwindow* w = ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->dc, nullptr);
}

TEST_F(Windows, ButtonsThroughTheProcedureKeepTheCaptureWhileAnyIsHeld) {
    ZIZwindow* w = ZIZwindow_new(0, 0, 200, 200, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    _ZIZmousestate* m = _ZIZmouse_state();
    // The held columns give the state after the step. Letting go of one button must not end the
    // capture while another is down, so the steps overlap: left and right, then right and middle,
    // and only the last release frees the pointer.
    struct Step {
        const char* id;
        UINT message;
        int lheld, mheld, rheld;
        bool captured;
    } steps[] = {
        {"left down", WM_LBUTTONDOWN, 1, 0, 0, true},
        {"right down", WM_RBUTTONDOWN, 1, 0, 1, true},
        {"left up, right still held", WM_LBUTTONUP, 0, 0, 1, true},
        {"middle down", WM_MBUTTONDOWN, 0, 1, 1, true},
        {"right up, middle still held", WM_RBUTTONUP, 0, 1, 0, true},
        {"middle up, none held", WM_MBUTTONUP, 0, 0, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        // Posted and then pumped, so that the message takes the same road as real input: queue,
        // pump, window procedure.
        ASSERT_TRUE(PostMessageA(w->hwnd, s.message, 0, MAKELPARAM(5, 6)));
        _ZIZwindow_pumpmessages();
        EXPECT_EQ(m->lheld, s.lheld);
        EXPECT_EQ(m->mheld, s.mheld);
        EXPECT_EQ(m->rheld, s.rheld);
        EXPECT_EQ(GetCapture() == w->hwnd, s.captured);
        EXPECT_EQ(m->window, (void*)w->hwnd);
    }
    // Presses and releases are counted apart from the held state and are not cleared by the pump,
    // so the three of each add up over the six steps.
    EXPECT_EQ(m->lpressed + m->mpressed + m->rpressed, 3);
    EXPECT_EQ(m->lreleased + m->mreleased + m->rreleased, 3);

    // The pointer position is signed: a captured drag goes past the edges.
    PostMessageA(w->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM((WORD)(-5 & 0xffff), (WORD)(-7 & 0xffff)));
    _ZIZwindow_pumpmessages();
    // The halves of the message parameter must be widened with their sign: -5 travels as 0xFFFB,
    // which would read as 65531 without it.
    EXPECT_EQ(m->x, -5);
    EXPECT_EQ(m->y, -7);
    PostMessageA(w->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 190));
    _ZIZwindow_pumpmessages();
    EXPECT_EQ(m->x, 150);
    EXPECT_EQ(m->y, 190);
}

TEST_F(Windows, OnlyTheTwentyTableKeysArriveThroughKeyDownAllOthersThroughChar) {
    ZIZwindow* w = ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    // Keys that make text are taken from WM_CHAR alone; if A or Return also counted on the way
    // down, one stroke could enter twice. Codes above 127 must stay positive: 0xE9 is 233, and
    // passing it through a signed char would give -23. Releasing a table key enters nothing.
    struct Case {
        const char* id;
        UINT message;
        WPARAM wparam;
        short expected; /* 0: nothing reaches the buffer */
    } cases[] = {
        {"F1", WM_KEYDOWN, 0x70, ZIZ_KEY_F1},   {"F12", WM_KEYDOWN, 0x7b, ZIZ_KEY_F12},
        {"Page Up", WM_KEYDOWN, 0x21, 0x431},   {"Page Down", WM_KEYDOWN, 0x22, 0x439},
        {"End", WM_KEYDOWN, 0x23, 0x437},       {"Home", WM_KEYDOWN, 0x24, 0x42f},
        {"Left", WM_KEYDOWN, 0x25, 0x3eb},      {"Up", WM_KEYDOWN, 0x26, 0x3e8},
        {"Right", WM_KEYDOWN, 0x27, 0x3ea},     {"Down", WM_KEYDOWN, 0x28, 0x3e9},
        {"key A down", WM_KEYDOWN, 'A', 0},     {"Delete down", WM_KEYDOWN, 0x2E, 0},
        {"Return down", WM_KEYDOWN, 0x0D, 0},   {"F13 down", WM_KEYDOWN, 0x7C, 0},
        {"typed a", WM_CHAR, 'a', 'a'},         {"typed Return", WM_CHAR, 0x0D, 0x0D},
        {"typed e acute", WM_CHAR, 0xE9, 0xE9}, {"key up of F1", WM_KEYUP, 0x70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZkeyboard_open();
        ASSERT_TRUE(PostMessageA(w->hwnd, c.message, c.wparam, 1));
        _ZIZwindow_pumpmessages();
        EXPECT_EQ(ZIZkeyboard_getkey(), c.expected);
        // The second read finds the buffer empty, which shows that one message enters at most one
        // key.
        EXPECT_EQ(ZIZkeyboard_getkey(), 0);
    }
}

TEST_F(Windows, FocusHandleFollowsTheFocusMessages) {
    ZIZwindow* a = base;
    ZIZwindow* b = ZIZwindow_new(700, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(b, nullptr);
    // Sent, not posted: the real focus on the shared test display may move
    // while the queue is pumped.
    SendMessageA(a->hwnd, WM_SETFOCUS, 0, 0);
    // The universe keeps the system handle, and ZIZuniverse_getfocuswindow finds the record that
    // belongs to it.
    EXPECT_EQ(universe->focus, (void*)a->hwnd);
    EXPECT_EQ(ZIZuniverse_getfocuswindow(), a);
    SendMessageA(b->hwnd, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(universe->focus, (void*)b->hwnd);
    EXPECT_EQ(ZIZuniverse_getfocuswindow(), b);
    // This goes to a while the focus is on b, and the handle is cleared all the same: the
    // procedure does not ask which window had the focus.
    SendMessageA(a->hwnd, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(universe->focus, nullptr);
}

TEST_F(Windows, ClosedFromItsFrameLeavesNothingThatNamesIt) {
    ZIZwindow* b = ZIZwindow_new(700, 0, 100, 100, 0);
    ASSERT_NE(b, nullptr);
    // Kept apart from the record, which is freed by the close and may not be read after it.
    const HWND hb = b->hwnd;
    // Makes the mouse state name this window, so that the checks after the close have a reference
    // that must go.
    SendMessageA(hb, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    ASSERT_EQ(_ZIZmouse_state()->window, (void*)hb);
    _ZIZwindow_pumpmessages();
    // Set directly, since the real focus on a shared display may go elsewhere.
    universe->focus = hb;

    // The window layer queues WM_CLOSE when the frame's close button is
    // used; more of the window's messages wait behind it.
    universe->running = 1;
    PostMessageA(hb, WM_CLOSE, 0, 0);
    // These two must have no effect once the close has been handled: the button may not leave a
    // held state or a capture on a dead window, and the z may not reach the keyboard buffer.
    PostMessageA(hb, WM_LBUTTONDOWN, 0, 0);
    PostMessageA(hb, WM_CHAR, 'z', 0);
    _ZIZwindow_pumpmessages();

    EXPECT_FALSE(IsWindow(hb));
    EXPECT_EQ(universe->windows, base);
    EXPECT_EQ(base->next, nullptr);
    EXPECT_EQ(_ZIZwindow_fromhandle(hb), nullptr);
    EXPECT_NE(universe->focus, (void*)hb);
    EXPECT_NE(_ZIZmouse_state()->window, (void*)hb);
    EXPECT_EQ(_ZIZmouse_state()->lheld, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ZIZkeyboard_getkey(), 0);
    // Not the last window: the universe goes on.
    EXPECT_EQ(universe->running, 1);
    EXPECT_FALSE(quit_waiting());
}

TEST_F(Windows, ClosingTheLastWindowPostsQuitAndStopsTheUniverse) {
    ZIZwindow* a = ZIZwindow_new(700, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(a, nullptr);
    // The frame loop is running while the windows go.
    universe->running = 1;
    // The base window has no special standing here: while another window is left, deleting it
    // neither stops the universe nor posts a quit.
    ZIZwindow_delete(base);
    EXPECT_EQ(universe->running, 1);
    EXPECT_FALSE(quit_waiting());

    ZIZwindow_delete(a);
    EXPECT_EQ(universe->windows, nullptr);
    EXPECT_EQ(universe->running, 0);
    EXPECT_TRUE(quit_waiting());
    // The next pump pass sees the quit message and stops the universe again.
    universe->running = 1;
    // This pump takes the quit message out of the queue as it acts on it. Left there, it would
    // stop the loop again after the next window is opened.
    _ZIZwindow_pumpmessages();
    EXPECT_EQ(universe->running, 0);
    EXPECT_FALSE(quit_waiting());

    // A window closed from its frame as the last one ends the same way.
    universe->running = 1;
    // With no window left, the new one is treated like a base window and gets the universe's
    // viewpoint, whereas a window opened next to others starts without one.
    ZIZwindow* c = ZIZwindow_new(0, 0, 100, 100, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->viewpoint, universe->viewpoint);
    PostMessageA(c->hwnd, WM_CLOSE, 0, 0);
    _ZIZwindow_pumpmessages();
    EXPECT_EQ(universe->windows, nullptr);
    EXPECT_EQ(universe->running, 0);
}

TEST_F(Windows, ASystemWindowDestroyedByAnotherHandTakesItsRecordWithIt) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "HOST";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND host =
        CreateWindowA("HOST", "host", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ZIZwindow* adopted = ZIZwindow_newinhwnd(host, 0);
    ASSERT_NE(adopted, nullptr);
    ZIZwindow* own = ZIZwindow_new(700, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(own, nullptr);
    universe->running = 1;

    // The engine's own window, destroyed without ZIZwindow_delete.
    const HWND hown = own->hwnd;
    SendMessageA(hown, WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    universe->focus = hown;
    // DestroyWindow sends WM_DESTROY before it returns, so the record must be gone without any
    // pump. The count falls from three to two.
    ASSERT_TRUE(DestroyWindow(hown));
    EXPECT_EQ(_ZIZwindow_fromhandle(hown), nullptr);
    EXPECT_EQ(_ZIZwindow_count(), 2);
    EXPECT_NE(universe->focus, (void*)hown);
    EXPECT_NE(_ZIZmouse_state()->window, (void*)hown);
    EXPECT_EQ(universe->running, 1);
    EXPECT_FALSE(quit_waiting());

    // An adopted window destroyed by its owner: the record goes, and the
    // window's own procedure still sees the message.
    g_host_messages.clear();
    ASSERT_TRUE(DestroyWindow(host));
    EXPECT_EQ(_ZIZwindow_fromhandle(host), nullptr);
    EXPECT_EQ(universe->windows, base);
    EXPECT_EQ(base->next, nullptr);
    // The earlier procedure is known only from the record that goes away with this very message,
    // and it must still be called. The list is searched, since destroying a window sends more
    // messages than this one.
    EXPECT_NE(std::find(g_host_messages.begin(), g_host_messages.end(), (UINT)WM_DESTROY),
              g_host_messages.end());
    EXPECT_FALSE(quit_waiting());

    // The last window going this way ends the loop like any last window.
    ASSERT_TRUE(DestroyWindow(base->hwnd));
    EXPECT_EQ(universe->windows, nullptr);
    EXPECT_EQ(universe->running, 0);
    EXPECT_TRUE(quit_waiting());
}

TEST_F(Windows, AdoptionRefusesAWindowThatIsAlreadyA3DWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "HOST";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND host =
        CreateWindowA("HOST", "host", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ZIZwindow* adopted = ZIZwindow_newinhwnd(host, 0);
    ASSERT_NE(adopted, nullptr);

    struct Case {
        const char* id;
        HWND hwnd;
    } cases[] = {
        {"the base window of the engine", base->hwnd},
        {"a foreign window adopted already", host},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Adopting a window twice would store the engine's own procedure as the earlier one, and
        // passing a message on would then call itself without end. The refusal therefore has to
        // come before the procedure is touched.
        const LONG_PTR proc = GetWindowLongPtrA(c.hwnd, GWLP_WNDPROC);
        EXPECT_EQ(ZIZwindow_newinhwnd(c.hwnd, 0), nullptr);
        EXPECT_EQ(_ZIZwindow_count(), 2);
        EXPECT_EQ(GetWindowLongPtrA(c.hwnd, GWLP_WNDPROC), proc);
        // The refused handle is not left for the next creation.
        ZIZwindow* next = ZIZwindow_new(700, 0, 50, 50, ZIZ_WINDOW_POPUP);
        ASSERT_NE(next, nullptr);
        // Getting the refused handle here would mean it was still waiting to be adopted and was
        // picked up by an ordinary creation.
        EXPECT_NE(next->hwnd, c.hwnd);
        ZIZwindow_delete(next);
    }

    // Closing the adopted window from its frame leaves one record behind:
    // none, and the base window is untouched.
    PostMessageA(host, WM_CLOSE, 0, 0);
    _ZIZwindow_pumpmessages();
    EXPECT_FALSE(IsWindow(host));
    EXPECT_EQ(universe->windows, base);
    EXPECT_EQ(base->next, nullptr);
    EXPECT_TRUE(IsWindow(base->hwnd));
}

TEST_F(Windows, PumpDrainsTheWholeQueue) {
    ZIZwindow* w = ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 50; i++) {
        // The two kinds alternate. The second is posted to no window at all, so a pump that asked
        // only for the messages of its own windows would leave it behind.
        PostMessageA(w->hwnd, WM_CHAR, 'a' + (i % 26), 0);
        PostMessageA(nullptr, WM_USER + 7, 0, 0);
    }
    _ZIZwindow_pumpmessages();
    // (Only the posted kinds are looked for: the window system may queue
    // focus messages of its own at any time.)
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 7, WM_USER + 7, PM_NOREMOVE));
    int keys = 0;
    // Zero means an empty buffer, and no letter posted above is zero, so the loop counts them all.
    // It also shows that the buffer holds 50 keys without losing one.
    while (ZIZkeyboard_getkey() != 0)
        keys++;
    EXPECT_EQ(keys, 50);
}

TEST_F(Windows, ForeignWindowIsAdoptedAndGivenBack) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "HOST";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND host = CreateWindowA("HOST", "host", WS_POPUP | WS_VISIBLE, 300, 200, 320, 240, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    // Creating the host has already sent messages through its procedure; only what arrives during
    // the adoption is of interest.
    g_host_messages.clear();
    ZIZwindow* w = ZIZwindow_newinhwnd(host, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->hwnd, host);
    EXPECT_EQ(w->width, 320);
    EXPECT_EQ(w->height, 240);
    EXPECT_EQ(w->x, 300);
    EXPECT_EQ(w->y, 200);
    EXPECT_EQ(w->prevproc, &host_proc);
    EXPECT_EQ(GetWindowLongPtrA(host, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&_ZIZwindow_proc));
    // Windows expects both styles on a window that OpenGL draws in. The host was created without
    // asking for them, so the adoption has to add them.
    EXPECT_EQ(GetWindowLongPtrA(host, GWL_STYLE) & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              (LONG_PTR)(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    // The binding message stays with the engine; the others go on to the
    // window's own procedure.
    EXPECT_TRUE(g_host_messages.empty());
    SendMessageA(host, WM_CHAR, 'q', 0);
    EXPECT_EQ(ZIZkeyboard_getkey(), 'q');
    // One message sent, one received: the engine takes the key for itself and passes it on exactly
    // once.
    ASSERT_EQ(g_host_messages.size(), 1u);
    EXPECT_EQ(g_host_messages[0], (UINT)WM_CHAR);

    // Every message the procedure handles goes on to the window's own
    // procedure as well.
    const UINT passed[] = {WM_MOVE,        WM_SIZE,      WM_SETFOCUS,        WM_KILLFOCUS,
                           WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN,     WM_MBUTTONUP,
                           WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE,       WM_KEYDOWN,
                           WM_KEYUP,       WM_CHAR,      WM_QUERYNEWPALETTE, WM_PALETTECHANGED,
                           WM_USER + 1};
    for (UINT message : passed) {
        SCOPED_TRACE(message);
        g_host_messages.clear();
        // The one parameter serves for all the messages, each reading it in its own way: as a
        // position, as a size or as the place of the pointer.
        SendMessageA(host, message, 0, MAKELPARAM(300, 200));
        ASSERT_EQ(g_host_messages.size(), 1u);
        EXPECT_EQ(g_host_messages[0], message);
    }

    // Deleting the record gives the window back and does not destroy it, because the engine did
    // not create it.
    ZIZwindow_delete(w);
    EXPECT_TRUE(IsWindow(host));
    EXPECT_EQ(GetWindowLongPtrA(host, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&host_proc));

    // Closed from its frame, an adopted window loses its record first; its
    // own procedure then gets the close (and here destroys the window).
    ZIZwindow* again = ZIZwindow_newinhwnd(host, 0);
    ASSERT_NE(again, nullptr);
    g_host_messages.clear();
    PostMessageA(host, WM_CLOSE, 0, 0);
    _ZIZwindow_pumpmessages();
    EXPECT_FALSE(ZIZwindow_exists(again));
    EXPECT_EQ(universe->windows, base);
    EXPECT_EQ(base->next, nullptr);
    // Searched for and not compared by position, because the close leads on to the destruction of
    // the window and its messages are noted too.
    EXPECT_NE(std::find(g_host_messages.begin(), g_host_messages.end(), (UINT)WM_CLOSE),
              g_host_messages.end());
    EXPECT_FALSE(IsWindow(host));
}

TEST_F(Windows, ForeignHandlesAreConsumedOnceAndNeverLeftBehind) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = "HOST";
    RegisterClassA(&wc);
    HWND host =
        CreateWindowA("HOST", "host", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    // The start-up parent is taken only while there is no universe.
    ZIZinit_setparentwindow(host);
    ZIZwindow* own = ZIZwindow_new(0, 0, 100, 100, ZIZ_WINDOW_POPUP);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->hwnd, host);
    ZIZwindow_delete(own);

    // Before the universe, it becomes the base window.
    ZIZuniverse_delete();
    // Must come before ZIZuniverse_new, which opens the base window and takes the waiting handle
    // for it.
    ZIZinit_setparentwindow(host);
    new_universe();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->hwnd, host);
    EXPECT_EQ(base->width, 80);
    EXPECT_EQ(base->height, 60);
    EXPECT_EQ(base->prevproc, &host_proc);
    // Deleting the universe gives the window back, alive.
    ZIZuniverse_delete();
    EXPECT_TRUE(IsWindow(host));
    EXPECT_EQ(GetWindowLongPtrA(host, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&host_proc));
    // The handle was used up by the universe before, so this one opens a base window of its own
    // although the host is still alive.
    new_universe();
    ASSERT_NE(base, nullptr);
    EXPECT_NE(base->hwnd, host);

    // A ninth window refused by newinhwnd does not leave the handle for the
    // next, unrelated creation.
    std::vector<ZIZwindow*> eight{base};
    for (int i = 1; i < ZIZ_MAX_WINDOWS; i++)
        eight.push_back(ZIZwindow_new(i * 60, 500, 50, 50, ZIZ_WINDOW_POPUP));
    // The refusal prints the warning about the window limit; it is caught here and dropped, since
    // its wording is checked in another test.
    report_capture_stdout();
    EXPECT_EQ(ZIZwindow_newinhwnd(host, 0), nullptr);
    report_captured_stdout();
    // Makes room for one more window. If the refused handle were still waiting, the next creation
    // would adopt the host.
    ZIZwindow_delete(eight.back());
    ZIZwindow* next = ZIZwindow_new(0, 0, 50, 50, ZIZ_WINDOW_POPUP);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->hwnd, host);

    // A foreign window destroyed before it was adopted is refused.
    ZIZwindow_delete(next);
    // One window has just been deleted, so the limit is not in the way and the refusal can only
    // come from the dead handle.
    DestroyWindow(host);
    EXPECT_EQ(ZIZwindow_newinhwnd(host, 0), nullptr);
}

TEST_F(Windows, ALaterUniverseOpensItsBaseWindowAgain) {
    // The window class stays registered from the first universe; the second
    // one must still get its base window.
    const HWND first = base->hwnd;
    ZIZuniverse_delete();
    EXPECT_FALSE(IsWindow(first));
    // Pumped while no universe exists, which the pump has to bear. Whatever the first universe's
    // window left in the queue is taken out before the second one starts.
    _ZIZwindow_pumpmessages();
    new_universe();
    ASSERT_NE(universe, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(IsWindow(base->hwnd));
}

// The gap takes no window argument: it is one value for the engine and not a property of a single
// window.
TEST_F(Windows, StereoGapStartsAt18) {
    EXPECT_EQ(ZIZwindow_getstereogap(), 18);
    ZIZwindow_setstereogap(30);
    EXPECT_EQ(ZIZwindow_getstereogap(), 30);
}

} // namespace
