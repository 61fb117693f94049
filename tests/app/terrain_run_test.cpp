// A running program makes a random terrain through its window: File > New
// resource > Object > Terrain > Random, Generate, and the terrain shows in
// the 3D window.
#include "framegrab.h"
#include "runapp.h"

#include "ui/maker.h"
#include "ui/menus.h"

namespace {

TEST_F(Run, RandomTerrainMadeThroughItsWindowShowsInThe3DWindow) {
    frame_pixels before, after;
    int objects_made = 0;
    std::string made_name;
    on_loop = [&](int pass) {
        if (pass == 3) {
            w32_preswap_hook = read_first_window;
            menu_command(M_TERRAIN_RAND);
        }
        if (pass == 5) {
            before = last_frame();
            ASSERT_TRUE(tool_window_get(TW_TERRAIN_RAND)->open);
            xvt_win win = tool_window_get(TW_TERRAIN_RAND)->window;
            // The terrain is placed level with the eye: hills high enough to
            // be seen from its edge.
            xvt_win_set_title(xvt_win_get_ctl(win, TRAND_MAG), "40");
            click_control(terrain_rand_eh, win, TRAND_GENERATE);
            objects_made = count_of(KIND_OBJECT);
            entity_rec* e = entity_get_next(nullptr, KIND_OBJECT);
            if (e != nullptr) made_name = e->name;
        }
        if (pass == 8) {
            after = last_frame();
            w32_preswap_hook = nullptr;
            menu_command(M_FILE_EXIT);
        }
    };
    xvt_responder_push_button(2);  // Discard the new terrain at the exit question
    run({"kelgui"});
    w32_preswap_hook = nullptr;

    EXPECT_EQ(objects_made, 1);
    EXPECT_EQ(made_name, "trand1");
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_GT(after.differing(before), before.width * before.height / 100);
}

}  // namespace
