// Viewpoints and 3D windows made through their windows in a running
// program, and the new window drawn.
#include "runapp.h"

#include "ui/menus.h"
#include "ui/kelmain.h"
#include "ui/kelview.h"
#include "ui/kelwin.h"
#include "model/view.h"
#include "model/window.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

namespace {

/* The colour at the centre of each swapped back buffer, by device context. */
std::vector<std::pair<HDC, unsigned>> swapped;
// Runs just before a buffer swap, while the back buffer still holds the finished frame, since its
// contents are undefined once swapped. The middle pixel of the viewport is packed as 0xRRGGBB and
// alpha is dropped, so pure red comes out as 0xFF0000.
void read_centre(HDC hdc) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(vp[0] + vp[2] / 2, vp[1] + vp[3] / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    swapped.push_back({hdc, (unsigned)px[0] << 16 | (unsigned)px[1] << 8 | px[2]});
}

TEST_F(Run, ANewViewpointAndANewWindowThroughTheirWindowsThenTheWindowShows) {
    swapped.clear();
    entity_rec* made_view = nullptr;
    entity_rec* made_window = nullptr;
    int startup_windows = -1;
    bool startup_ok = false;
    // The callback only records what it sees in the locals it captures by reference. The checks
    // wait until run() has returned, and by then the entity pointers are compared with null and
    // never followed.
    on_loop = [&](int pass) {
        if (pass == 3) {
            startup_ok = view_current() == entity_find_by_name("view_startup", KIND_VPOINT) &&
                         entity_find_by_name("window_startup", KIND_WINDOW_ZIZ) != nullptr &&
                         entity_find_by_name("environment", KIND_ENVIRONMENT) != nullptr;
            // This tells one window from more than one: 2 stands for two or more.
            startup_windows = ZIZwindow_next(ZIZuniverse_getwindows()) == nullptr ? 1 : 2;
            menu_command(M_NEW_VIEWPOINT);
            // If the tool window did not open, no click is sent, the lookup below finds nothing
            // and the null check after the run reports it.
            if (tool_window_get(TW_CREATE_VIEW)->open) click_control(create_view_eh, tool_window_get(TW_CREATE_VIEW)->window, CV_CREATE);
            made_view = entity_find_by_name("viewpoint1", KIND_VPOINT);
            menu_command(M_NEW_WINDOW);
            if (tool_window_get(TW_WINZIZ)->open) click_control(create_window_eh, tool_window_get(TW_WINZIZ)->window, CW_CREATE);
            made_window = entity_find_by_name("window1", KIND_WINDOW_ZIZ);
            // The colour tool's slot: the new window's background.
            if (made_window != nullptr) made_window->ops->op_set_colour(made_window, 255, 0, 0);
            ZIZuniverse_redraw();
            w32_preswap_hook = read_centre;
        }
        if (pass == 8) {
            w32_preswap_hook = nullptr;
            menu_command(M_FILE_EXIT);
        }
    };
    xvt_responder_push_button(2);  // Discard at exit: the new entities are unsaved
    run({"kelgui"});
    // Clears the hook again in case the loop ended before pass 8 was reached.
    w32_preswap_hook = nullptr;
    EXPECT_TRUE(startup_ok);
    EXPECT_EQ(startup_windows, 1);
    ASSERT_NE(made_view, nullptr);
    ASSERT_NE(made_window, nullptr);
    bool red_seen = false, startup_drawn = false;
    // The device context is not compared: any centre that is not pure red counts as the start-up
    // window.
    for (auto& [hdc, colour] : swapped) {
        if (colour == 0xFF0000) red_seen = true;
        else startup_drawn = true;
    }
    EXPECT_TRUE(red_seen) << "the new window was drawn with its background";
    EXPECT_TRUE(startup_drawn) << "the start-up window still draws";
}

}  // namespace
