// A running program moves a cone by hand: the cone is made through its
// window, picked with a click in the 3D window, and pushed sideways by the
// Translate window's x bar in the viewpoint's frame; it moves on screen.
#include "../framegrab.h"
#include "../runapp.h"

#include "ui/kelxlate.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include "win32/winqt.h"
#include "win32/wingdi.h"

#include <GL/gl.h>
#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace {

/* A press and release of the left button at (x, y) of the 3D window. */
void click(ZIZwindow* w, int x, int y) {
    auto post = [&](QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held) {
        QCoreApplication::postEvent(w32_window(w->hwnd), new QMouseEvent(type, QPointF(x, y), QPointF(x, y), b,
                                                                         held, Qt::NoModifier));
    };
    post(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    post(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

/* The x bar's thumb put at pos, as the toolkit reports it. */
void thumb(xvt_win win, int pos) {
    scroll_control(translate_eh, win, XLATE_BAR_X, XVT_SC_THUMB, pos);
}

TEST_F(Run, AConePushedByTheTranslateBarMovesOnScreen) {
    frame_pixels before, after;
    entity_rec* cone = nullptr;
    bool selected = false, window_open = false;
    float moved[3] = {0, 0, 0};
    on_loop = [&](int pass) {
        ZIZwindow* w = ZIZuniverse_getwindows();
        if (pass == 3) {
            w32_preswap_hook = read_frame;
            menu_command(M_NEW_CONE);
        } else if (pass == 5) {
            ASSERT_TRUE(tool_window_get(TW_CREATE_CONE)->open);
            click_control(create_cone_eh, tool_window_get(TW_CREATE_CONE)->window, 12);  // Generate
            cone = entity_find_by_name("cone1", KIND_OBJECT);
        } else if (pass == 7 && w != nullptr) {
            click(w, w->width / 2, w->height / 2);  // the cone stands in the middle
        } else if (pass == 11) {
            selected = cone != nullptr && entity_is_selected(cone);
            menu_command(M_TOOLS_TRANSLATE);
        } else if (pass == 14) {
            tool_window* tw = tool_window_get(TW_TRANSLATE);
            window_open = tw->open != 0;
            if (!window_open || cone == nullptr) {
                quit_set_requested(1);
                return;
            }
            before = last_frame();
            float p0[3], p1[3];
            ZIZobject_getposition(cone->node, p0);
            click_control(translate_eh, tw->window, XLATE_VIEW);
            thumb(tw->window, -8);  // +8 steps of 1 along the viewer's x
            ZIZobject_getposition(cone->node, p1);
            for (int i = 0; i < 3; ++i) moved[i] = p1[i] - p0[i];
        } else if (pass == 18) {
            after = last_frame();
            w32_preswap_hook = nullptr;
            menu_command(M_FILE_EXIT);
        }
    };
    xvt_responder_push_button(2);  // Discard the new cone at the exit question
    run({"kelgui"});
    w32_preswap_hook = nullptr;

    ASSERT_NE(cone, nullptr);
    EXPECT_TRUE(selected) << "the click picked the cone";
    ASSERT_TRUE(window_open);
    EXPECT_NEAR(std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2]), 8.0f, 1e-3);
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    int n_before = 0, n_after = 0;
    const double c_before = before.centre_column(&n_before);
    const double c_after = after.centre_column(&n_after);
    ASSERT_GT(n_before, before.width * before.height / 100) << "the cone is in view";
    ASSERT_GT(n_after, 0) << "and still in view";
    // Along the viewer's own x the cone goes to the right on screen.
    EXPECT_GT(c_after - c_before, before.width / 20.0);
}

}  // namespace
