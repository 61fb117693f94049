// A running program makes a primitive through its window: File > New
// resource > Object > Cone, Generate, and the cone shows in the 3D window.
#include "runapp.h"

#include "ui/maker.h"
#include "ui/menus.h"
#include "ui/kelmain.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

namespace {

/* The back buffer of the 3D window being swapped, read just before the
 * swap: width, height and RGB rows. */
struct frame_pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned at(int x, int y) const {
        const unsigned char* p = &rgb[(std::size_t)(y * width + x) * 3];
        return (unsigned)(p[0] << 16 | p[1] << 8 | p[2]);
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

TEST_F(Run, ConeMadeThroughItsWindowShowsInThe3DWindow) {
    frame_pixels before, after;
    std::string proposal_after;
    int objects_made = 0;
    on_loop = [&](int pass) {
        if (pass == 3) {
            w32_preswap_hook = read_frame;
            menu_command(M_NEW_CONE);
        }
        if (pass == 5) {
            before = last_frame;
            ASSERT_TRUE(tool_window_get(TW_CREATE_CONE)->open);
            click_control(create_cone_eh, tool_window_get(TW_CREATE_CONE)->window, 12);  // Generate
            proposal_after = text_of(tool_window_get(TW_CREATE_CONE)->window, 6);
            objects_made += count_of(KIND_OBJECT);
        }
        if (pass == 8) {
            after = last_frame;
            w32_preswap_hook = nullptr;
            menu_command(M_FILE_EXIT);
        }
    };
    xvt_responder_push_button(2);  // Discard the new cone at the exit question
    run({"kelgui"});
    w32_preswap_hook = nullptr;

    EXPECT_EQ(objects_made, 1);
    EXPECT_EQ(proposal_after, "cone2");
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    // The cone stands on the line of sight: the centre changed, and a good
    // part of the view with it.
    int cx = before.width / 2, cy = before.height / 2;
    EXPECT_NE(after.at(cx, cy), before.at(cx, cy));
    int differing = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            if (after.at(x, y) != before.at(x, y)) ++differing;
    EXPECT_GT(differing, before.width * before.height / 100);
}

}  // namespace
