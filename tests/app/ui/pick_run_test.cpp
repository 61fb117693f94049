// The running program picks with the mouse: a click of the left button in
// its real 3D window, delivered as a window-system event, selects the Object
// under the pointer; a click on empty space selects nothing and says so.
#include "../runapp.h"
#include "ui/quit.h"

#include "ui/maker.h"
#include "model/object.h"
#include "model/sensor.h"

#include "win32/winqt.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace {

/* A button event of the window system at (x, y) of the client area. */
void button(ZIZwindow* w, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, int x, int y) {
    QCoreApplication::postEvent(w32_window(w->hwnd),
                                new QMouseEvent(type, QPointF(x, y), QPointF(x, y), b, held, Qt::NoModifier));
}

/* A press and release of the left button at (x, y) of the window's client
 * area, as the window system delivers them. */
void click(ZIZwindow* w, int x, int y) {
    button(w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, x, y);
    button(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, x, y);
    button(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, x, y);
}

TEST_F(Run, LeftClickInThe3DWindowPicksTheObjectUnderThePointer) {
    entity_rec* ball = nullptr;
    bool picking = false, selected_after_hit = false, selected_after_miss = true;
    bool saved_after_miss = false, saved_after_hit = false;
    std::string name;
    int hit_pass = -1, miss_pass = -1;
    on_loop = [&](int pass) {
        ZIZwindow* w = ZIZuniverse_getwindows();
        if (pass == 2) {
            picking = sensor_fly_mode() == 0;
            object_entity* o = make_sphere(10.0f, 8, 12, 1, 0, 1, "ball1", "ball1.nff", 1);
            ball = o != nullptr ? &o->head : nullptr;
            if (ball == nullptr || w == nullptr) quit_set_requested(1);
        } else if (pass == 4) {
            for (entity_rec* e = entity_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
                 e = entity_get_next(e, MASK_SAVEABLE))
                e->modified = 0;
            click(w, w->width / 2, w->height / 2);  // the ball stands in the middle
            hit_pass = pass;
        } else if (hit_pass > 0 && pass == hit_pass + 4) {
            selected_after_hit = entity_is_selected(ball);
            saved_after_hit = all_saved(MASK_SAVEABLE);
            click(w, 3, 3);  // a corner: nothing but the background
            miss_pass = pass;
        } else if (miss_pass > 0 && pass == miss_pass + 4) {
            selected_after_miss = entity_is_selected(ball);
            saved_after_miss = all_saved(MASK_SAVEABLE);
            quit_set_requested(1);
        }
    };
    std::string out = run({"kelgui", "-mvm"});
    EXPECT_TRUE(picking) << "the program starts picking";
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(selected_after_hit) << "the click on the ball selects it";
    EXPECT_TRUE(saved_after_hit) << "a selection is not saved: the project stays unmodified";
    EXPECT_TRUE(selected_after_miss) << "a click on empty space leaves the selection";
    EXPECT_TRUE(saved_after_miss) << "and leaves the project unmodified";
    EXPECT_NE(out.find("Message: you are not pointing at an entity\n"), std::string::npos);
    EXPECT_FALSE(dialogs_of(XVT_RESP_BEEP).empty()) << "the miss beeps";
}

// A right click on an object in vertex mode shows the vertices of the
// polygon under the pointer; markers are not saved, so the project stays
// unmodified and the title without its "*".
TEST_F(Run, RightClickInVertexModeShowsVerticesAndLeavesTheProjectUnmodified) {
    const int mode_was = workspace_edit_mode();
    entity_rec* ball = nullptr;
    int vertices = 0;
    bool saved = false;
    std::string title;
    int click_pass = -1;
    on_loop = [&](int pass) {
        ZIZwindow* w = ZIZuniverse_getwindows();
        if (pass == 2) {
            object_entity* o = make_sphere(10.0f, 8, 12, 1, 0, 1, "ball1", "ball1.nff", 1);
            ball = o != nullptr ? &o->head : nullptr;
            if (ball == nullptr || w == nullptr) quit_set_requested(1);
            workspace_set_edit_mode(0);
        } else if (pass == 4) {
            for (entity_rec* e = entity_get_next(nullptr, MASK_SAVEABLE); e != nullptr;
                 e = entity_get_next(e, MASK_SAVEABLE))
                e->modified = 0;
            const int x = w->width / 2, y = w->height / 2;  // the ball stands in the middle
            button(w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, x, y);
            button(w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, x, y);
            button(w, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, x, y);
            click_pass = pass;
        } else if (click_pass > 0 && pass == click_pass + 4) {
            vertices = count_of(KIND_VERTEX);
            saved = all_saved(MASK_SAVEABLE);
            title = main_title();
            quit_set_requested(1);
        }
    };
    run({"kelgui", "-mvm"});
    workspace_set_edit_mode(mode_was);
    ASSERT_NE(ball, nullptr);
    EXPECT_GE(vertices, 3) << "the polygon's vertices are shown";
    EXPECT_TRUE(saved) << "nothing saved changed";
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(title.find('*'), std::string::npos) << title;
}

TEST_F(Run, MiddleClickSwitchesToFlyingAndTheLeftButtonFliesTheView) {
    u8 mode_after_middle = 0;
    float start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
    on_loop = [&](int pass) {
        ZIZwindow* w = ZIZuniverse_getwindows();
        ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
        if (w == nullptr || vp == nullptr) {
            quit_set_requested(1);
            return;
        }
        if (pass == 3) {
            button(w, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, w->width / 2, w->height / 2);
            button(w, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, w->width / 2, w->height / 2);
        } else if (pass == 6) {
            mode_after_middle = sensor_fly_mode();
            ZIZviewpoint_getposition(vp, start);
            // Held well above the centre: forward flight.
            button(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, w->width / 2, w->height / 10);
        } else if (pass == 16) {
            button(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, w->width / 2, w->height / 10);
            ZIZviewpoint_getposition(vp, end);
            quit_set_requested(1);
        }
    };
    run({"kelgui", "-mvm"});
    EXPECT_EQ(mode_after_middle, 1) << "the middle button switches to flying";
    float moved = 0.0f;
    for (int i = 0; i < 3; ++i) moved += std::fabs(end[i] - start[i]);
    EXPECT_GT(moved, 0.0f) << "the viewpoint flew while the left button was held";
}

}  // namespace
