// A running program makes a primitive through its window: File > New
// resource > Object > Cone, Generate, and the cone shows in the 3D window.
#include "framegrab.h"
#include "runapp.h"

#include "ui/maker.h"
#include "ui/menus.h"
#include "ui/kelmain.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

namespace {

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
            before = last_frame();
            ASSERT_TRUE(tool_window_get(TW_CREATE_CONE)->open);
            click_control(create_cone_eh, tool_window_get(TW_CREATE_CONE)->window, 12);  // Generate
            proposal_after = text_of(tool_window_get(TW_CREATE_CONE)->window, 6);
            objects_made += count_of(KIND_OBJECT);
        }
        if (pass == 8) {
            after = last_frame();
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
    EXPECT_GT(after.differing(before), before.width * before.height / 100);
}

}  // namespace
