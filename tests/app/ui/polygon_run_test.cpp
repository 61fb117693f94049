// The running program in polygon edit mode: a right click in its real 3D
// window selects the polygon under the pointer, and "Propagate selection" of
// the Polygon window grows the selection to its neighbours.
#include "../runapp.h"

#include "model/polygon.h"
#include "ui/kelpoly.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include "win32/winqt.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace {

/* A press and release of the right button at (x, y) of the window's client
 * area, as the window system delivers them. */
void right_click(ZIZwindow* w, int x, int y) {
    QObject* target = w32_window(w->hwnd);
    const QPointF at(x, y);
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton,
                                                        Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, at,
                                                        Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                        Qt::RightButton, Qt::NoButton, Qt::NoModifier));
}

TEST_F(Run, RightClickSelectsAPolygonAndPropagateGrowsTheSelection) {
    entity_rec* box = nullptr;
    entity_rec* picked = nullptr;
    bool picked_selected = false;
    int after_pick = -1, after_propagate = -1, clicked_pass = -1, pressed_pass = -1;
    on_loop = [&](int pass) {
        ZIZwindow* w = ZIZuniverse_getwindows();
        if (pass == 2) {
            object_entity* o = make_box(10, 10, 10, 0, 0, "box1", "box1.nff", 1);
            box = o != nullptr ? &o->head : nullptr;
            if (box == nullptr || w == nullptr) quit_set_requested(1);
            workspace_set_edit_mode(1);
        } else if (pass == 4) {
            right_click(w, w->width / 2, w->height / 2);  // the box stands in the middle
            clicked_pass = pass;
        } else if (clicked_pass > 0 && pass == clicked_pass + 4) {
            picked = selection_get_primary(KIND_POLYGON);
            picked_selected = picked != nullptr && entity_is_selected(picked);
            after_pick = selection_count(KIND_POLYGON);
            menu_command(M_ATTR_POLYGON);
        } else if (clicked_pass > 0 && pass == clicked_pass + 6) {
            tool_window* tw = tool_window_get(TW_POLYGON);
            if (tw == nullptr || !tw->open) {
                quit_set_requested(1);
                return;
            }
            xvt_win_set_title(xvt_win_get_ctl(tw->window, 3), "91");
            click_control(polygon_eh, tw->window, 1);
            pressed_pass = pass;
        } else if (pressed_pass > 0 && pass == pressed_pass + 2) {
            after_propagate = selection_count(KIND_POLYGON);
            quit_set_requested(1);
        }
    };
    run({"kelgui", "-mvm"});
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(picked_selected) << "the right click made the Polygon entity and selected it";
    EXPECT_EQ(after_pick, 1);
    EXPECT_EQ(after_propagate, 5) << "the four sides around the picked face join it";
}

}  // namespace
