// The mouse sensor driver fed by real mouse events: Qt mouse events posted
// to a real 3D window reach the window procedure through the frame's own
// message pump, and the mouse sensor reads the state it wrote. Covered: the
// button word across a press and release between two passes, the flying
// update's cases, flying the current viewpoint and stopping it by switching
// to the pointing update, the stereo half, and no non-finite number in a
// sensor record before any mouse message or in a window of no size; the
// same flight in the same time at two frame rates.
//
// The clock is the test's: every pass takes kPassMs, three frames of the
// driver's reference rate of 60 a second, so a motion step per reference
// frame shows three times over in a pass.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/mouse.h"
#include "draw_fixture.h"
#include "win32/system.h"
#include "win32/winqt.h"

namespace {

constexpr int kPassMs = 50;
constexpr float kFrames = 3.0f; // reference frames in a pass of kPassMs

std::int64_t clock_ms = 0;
std::int64_t test_clock() {
    return clock_ms;
}

class MouseTest : public drawfix::RenderTest {
  protected:
    void SetUp() override {
        drawfix::RenderTest::SetUp();
        std::memset(_ZIZmouse_state(), 0, sizeof(_ZIZmousestate));
        window = ZIZwindow_new(0, 0, 400, 400, ZIZ_WINDOW_POPUP);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->width, 400);
        ASSERT_EQ(window->height, 400);
        w32_set_time_hooks(test_clock, nullptr);
        sensor = ZIZsensor_new(ZIZmouse_open, ZIZmouse_close, ZIZmouse_update, nullptr, 1, 0);
        ASSERT_NE(sensor, nullptr);
        pass(); // the driver's clock starts
    }
    void TearDown() override {
        // No button stays held (and the capture goes) for the next test.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            post(QEvent::MouseButtonRelease, b, Qt::NoButton, 0, 0);
        _ZIZwindow_pumpmessages();
        w32_set_time_hooks(nullptr, nullptr);
        drawfix::RenderTest::TearDown();
    }

    void pass() {
        clock_ms += kPassMs;
        drawfix::RenderTest::pass();
    }

    // A mouse event as the window system would deliver it to the window.
    void post(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y,
              ZIZwindow* to = nullptr) {
        ZIZwindow* w = to != nullptr ? to : window;
        QCoreApplication::postEvent(w32_window(w->hwnd),
                                    new QMouseEvent(type, QPointF(x, y), QPointF(x, y), button, buttons,
                                                    Qt::NoModifier));
    }
    // The pointer to (x, y) with these buttons down (pressed in order).
    void hold(Qt::MouseButtons buttons, int x, int y) {
        Qt::MouseButtons down = Qt::NoButton;
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (!(buttons & b)) continue;
            down |= b;
            post(QEvent::MouseButtonPress, b, down, x, y);
        }
        post(QEvent::MouseMove, Qt::NoButton, down, x, y);
    }
    void record(float t[3], float q[4]) {
        ZIZsensor_gettranslation(sensor, t);
        ZIZsensor_getrotation(sensor, q);
    }

    ZIZwindow* window = nullptr;
    ZIZsensor* sensor = nullptr;
};

TEST_F(MouseTest, APressAndReleaseBetweenTwoPassesShowInOneWordOnly) {
    ZIZsensor_setupdatefn(sensor, ZIZmouse_rawupdate);
    post(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 10, 10);
    post(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 12, 14);
    post(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 12, 14);
    pass();
    const u32 first = ZIZsensor_getbuttons(sensor);
    EXPECT_TRUE(first & ZIZ_MOUSE_LEFT_PRESSED);
    EXPECT_TRUE(first & ZIZ_MOUSE_LEFT_RELEASED);
    EXPECT_FALSE(first & ZIZ_MOUSE_LEFT_HELD);
    EXPECT_EQ(_ZIZmouse_state()->crosshair, 1) << "the pointing update shows the cross-hair";
    // The raw data block holds the pointer in screen pixels.
    const float* block = (const float*)ZIZsensor_getrawdata(sensor);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], (float)(window->x + 12));
    EXPECT_EQ(block[1], (float)(window->y + 14));
    pass();
    const u32 second = ZIZsensor_getbuttons(sensor);
    EXPECT_EQ(second & (ZIZ_MOUSE_LEFT_PRESSED | ZIZ_MOUSE_LEFT_RELEASED | ZIZ_MOUSE_LEFT_HELD), 0u);
    // Right held across passes; the middle's release has its own bit.
    post(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 10, 10);
    post(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::RightButton | Qt::MiddleButton, 10, 10);
    post(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::RightButton, 10, 10);
    pass();
    EXPECT_EQ(ZIZsensor_getbuttons(sensor),
              (u32)(ZIZ_MOUSE_RIGHT_PRESSED | ZIZ_MOUSE_RIGHT_HELD | ZIZ_MOUSE_MIDDLE_PRESSED |
                    ZIZ_MOUSE_MIDDLE_RELEASED));
    pass();
    EXPECT_EQ(ZIZsensor_getbuttons(sensor), (u32)ZIZ_MOUSE_RIGHT_HELD);
    ZIZsensor_delete(sensor);
    EXPECT_EQ(_ZIZmouse_state()->crosshair, 0) << "closing the driver hides the cross-hair";
}

// The window is 400 x 400: the centre is (200, 200) and 200 pixels are an
// offset of 1.
TEST_F(MouseTest, FlyingUpdateCases) {
    const float a = 0.087266f * kFrames; // the angular rate over a pass
    const struct {
        const char* id;
        Qt::MouseButtons buttons;
        int x, y;
        float sensitivity;
        u8 constraints;
        float t[3];
        float q[4];
    } cases[] = {
        {"right slides along y", Qt::RightButton, 210, 300, 2.0f, 0, {0, 1, 0}, {0, 0, 0, 1}},
        {"left turns about y",
         Qt::LeftButton,
         300,
         210,
         1.0f,
         0,
         {0, 0, 0},
         {0, -std::sin(a * 0.25f), 0, std::cos(a * 0.25f)}},
        {"left moves along z", Qt::LeftButton, 200, 100, 1.0f, 0, {0, 0, 0.5f}, {0, 0, 0, 1}},
        {"both, a tie goes to pitch",
         Qt::LeftButton | Qt::RightButton,
         300,
         300,
         1.0f,
         0,
         {0, 0, 0},
         {std::sin(a * 0.25f), 0, 0, std::cos(a * 0.25f)}},
        {"both, roll", Qt::LeftButton | Qt::RightButton, 360, 210, 1.0f, 0, {0, 0, 0},
         {0, 0, -std::sin(a * 0.4f), std::cos(a * 0.4f)}},
        {"no translation along z", Qt::LeftButton, 200, 360, 1.0f, ZIZ_NO_TZ, {0, 0, 0}, {0, 0, 0, 1}},
        {"exactly the dead zone moves nothing", Qt::RightButton, 220, 180, 1.0f, 0, {0, 0, 0}, {0, 0, 0, 1}},
        {"no button, no motion", Qt::NoButton, 390, 10, 1.0f, 0, {0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZsensor_setsensitivity(sensor, c.sensitivity);
        ZIZsensor_setconstraints(sensor, c.constraints);
        hold(c.buttons, c.x, c.y);
        pass();
        float t[3], q[4];
        record(t, q);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(t[i], c.t[i] * kFrames, 1e-5f) << "translation " << i;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(q[i], c.q[i], 1e-6f) << "rotation " << i;
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (c.buttons & b) post(QEvent::MouseButtonRelease, b, Qt::NoButton, c.x, c.y);
        pass();
    }
}

// The current viewpoint flies forward while the left button is held above
// the centre; switching to the pointing update stops it.
TEST_F(MouseTest, FlyingTheCurrentViewpointAndStoppingItByPointing) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ZIZwindow_setviewpoint(window, vp);
    ZIZviewpoint_addsensor(vp, sensor);
    float start[3], dir[3];
    ZIZviewpoint_getposition(vp, start);
    ZIZviewpoint_getdirection(vp, dir);
    hold(Qt::LeftButton, 200, 100);
    pass();
    pass();
    float now[3];
    ZIZviewpoint_getposition(vp, now);
    float along = 0.0f;
    for (int i = 0; i < 3; i++)
        along += (now[i] - start[i]) * dir[i];
    EXPECT_NEAR(along, 2 * kFrames * 0.5f, 1e-4f)
        << "two passes of half a unit per reference frame along the view";

    ZIZsensor_setupdatefn(sensor, ZIZmouse_rawupdate);
    pass();
    float stopped[3];
    ZIZviewpoint_getposition(vp, stopped);
    pass();
    pass();
    ZIZviewpoint_getposition(vp, now);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(now[i], stopped[i]) << "the view went on moving after the switch to pointing";
}

// Holding the button for one second flies as far whether the frames are
// cheap or dear: 60 reference frames of half a unit at 100 passes of 10 ms
// and at 25 passes of 40 ms.
TEST_F(MouseTest, FlyingCoversTheSameDistanceInTheSameTimeAtAnyFrameRate) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ZIZwindow_setviewpoint(window, vp);
    ZIZviewpoint_addsensor(vp, sensor);
    float dir[3];
    ZIZviewpoint_getdirection(vp, dir);
    hold(Qt::LeftButton, 200, 100);
    _ZIZwindow_pumpmessages();
    for (const int frame_ms : {10, 40}) {
        SCOPED_TRACE(frame_ms);
        float start[3], now[3];
        ZIZviewpoint_getposition(vp, start);
        for (int elapsed = 0; elapsed < 1000; elapsed += frame_ms) {
            clock_ms += frame_ms;
            drawfix::RenderTest::pass();
        }
        ZIZviewpoint_getposition(vp, now);
        float along = 0.0f;
        for (int i = 0; i < 3; i++)
            along += (now[i] - start[i]) * dir[i];
        EXPECT_NEAR(along, 30.0f, 1e-3f);
    }
}

// Above/below stereo, 500 high with the gap of 18: each half is 241 rows.
TEST_F(MouseTest, AStereoWindowMeasuresFromTheCentreOfTheHalfUnderThePointer) {
    ZIZwindow* stereo = ZIZwindow_new(420, 0, 300, 500, ZIZ_WINDOW_POPUP | ZIZ_WINDOW_STEREO);
    ASSERT_NE(stereo, nullptr);
    ASSERT_EQ(stereo->height, 500);
    post(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 100, 300, stereo);
    _ZIZwindow_pumpmessages();
    _ZIZmouse_read(sensor);
    EXPECT_EQ(_ZIZmouse_state()->motiony, 41);
    EXPECT_FLOAT_EQ(_ZIZmouse_state()->centrey, 120.5f);
    EXPECT_FLOAT_EQ(_ZIZmouse_state()->centrex, 150.0f);
    post(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 100, 200, stereo);
    _ZIZwindow_pumpmessages();
    _ZIZmouse_read(sensor);
    EXPECT_EQ(_ZIZmouse_state()->motiony, 200) << "the upper half measures as it is";
}

// Before any mouse message the centre is 0; a window of no size gives a
// centre of 0 too. No update may then write a non-finite number.
TEST_F(MouseTest, NoNonFiniteNumberReachesTheRecord) {
    ZIZsensor_updatefn updates[] = {ZIZmouse_update, ZIZmouse_update_fly, ZIZmouse_update_alt,
                                    ZIZmouse_update_walk, ZIZmouse_rawupdate};
    for (int situation = 0; situation < 2; situation++) {
        for (ZIZsensor_updatefn update : updates) {
            SCOPED_TRACE(std::string(situation == 0 ? "no mouse message yet" : "a window of no size"));
            std::memset(_ZIZmouse_state(), 0, sizeof(_ZIZmousestate));
            if (situation == 1) {
                _ZIZmouse_state()->window = window->hwnd;
                window->width = 0;
                window->height = 0;
            }
            _ZIZmousestate* m = _ZIZmouse_state();
            m->lheld = m->rheld = 1;
            m->x = 30;
            m->y = -40;
            update(sensor);
            m->lheld = 0;
            update(sensor);
            float t[3], q[4];
            record(t, q);
            for (float v : t)
                EXPECT_TRUE(std::isfinite(v));
            for (float v : q)
                EXPECT_TRUE(std::isfinite(v));
        }
    }
    window->width = window->height = 400;
}

} // namespace
