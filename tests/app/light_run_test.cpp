// A running program lights a primitive through the Light window: a box is
// made in view, then File > New resource > Light and Generate make a light
// at the viewpoint, shining the way it looks, and the box's face toward the
// viewer turns brighter.
#include "runapp.h"

#include "model/light.h"
#include "ui/kellight.h"
#include "ui/maker.h"
#include "ui/menus.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

namespace {

/* The 3D window's back buffer just before the swap, as RGB rows. */
struct frame_pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int brightness(int x, int y) const {
        const unsigned char* p = &rgb[(std::size_t)(y * width + x) * 3];
        return p[0] + p[1] + p[2];
    }
};
frame_pixels last_frame;

void read_frame(HDC) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return;
    last_frame.width = vp[2];
    last_frame.height = vp[3];
    last_frame.rgb.assign((std::size_t)vp[2] * (std::size_t)vp[3] * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGB, GL_UNSIGNED_BYTE, last_frame.rgb.data());
}

TEST_F(Run, LightMadeThroughItsWindowLightsABox) {
    frame_pixels before, after;
    int lights = 0, shining = 0;
    on_loop = [&](int pass) {
        if (pass == 3) {
            w32_preswap_hook = read_frame;
            menu_command(M_NEW_BOX);
        } else if (pass == 5) {
            ASSERT_TRUE(tool_window_get(TW_CREATE_BOX)->open);
            click_control(create_box_eh, tool_window_get(TW_CREATE_BOX)->window, 12);  // Generate
        } else if (pass == 8) {
            before = last_frame;
            menu_command(M_NEW_LIGHT);
        } else if (pass == 10) {
            ASSERT_TRUE(tool_window_get(TW_CREATE_LIGHT)->open);
            click_control(create_light_eh, tool_window_get(TW_CREATE_LIGHT)->window,
                          LIGHT_GENERATE);
        } else if (pass == 13) {
            after = last_frame;
            w32_preswap_hook = nullptr;
            lights = count_of(KIND_LIGHT);
            for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l))
                ++shining;
            menu_command(M_FILE_EXIT);
        }
    };
    xvt_responder_push_button(2);  // Discard the new box and light at the exit question
    run({"kelgui"});
    w32_preswap_hook = nullptr;

    EXPECT_EQ(lights, 1);
    EXPECT_EQ(shining, 1);
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    // The box stands on the line of sight; its face toward the viewer takes
    // the light full on.
    const int cx = before.width / 2, cy = before.height / 2;
    EXPECT_GT(after.brightness(cx, cy), before.brightness(cx, cy) + 150)
        << "before " << before.brightness(cx, cy) << ", after " << after.brightness(cx, cy);
}

}  // namespace
