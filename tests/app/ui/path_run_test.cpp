// A path in the running program: the sample world's walk around the cottage
// is read with the project, and a path file opened with File > Open
// resource > Path and played from the Path window moves the viewpoint, so
// the picture changes from frame to frame; Stop holds it.
#include "../runapp.h"

#include "model/path.h"
#include "ui/kelpath.h"
#include "ui/menus.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <map>

namespace {

std::vector<unsigned char> shot;

void capture(HDC dc) {
    ZIZwindow* w = ZIZuniverse_getwindows();
    if (w == nullptr || w->dc != dc) return;
    shot.assign((std::size_t)w->width * w->height * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w->width, w->height, GL_RGB, GL_UNSIGNED_BYTE, shot.data());
}

std::array<float, 3> viewpoint_position() {
    std::array<float, 3> p{};
    ZIZviewpoint_getposition(ZIZuniverse_getviewpoint(), p.data());
    return p;
}

void control(long id) {
    xvt_win win = tool_window_get(TW_PATH)->window;
    click_control(path_eh, win, id);
}

TEST_F(Run, APathOpenedAndPlayedMovesTheViewpointUntilStopped) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    std::map<int, std::vector<unsigned char>> shots;
    std::map<int, std::array<float, 3>> places;
    bool sample_walk = false;
    int stroll_nodes = 0;
    on_loop = [&](int pass) {
        if (pass == 3) {
            sample_walk = entity_find_by_name("walk", KIND_PATH) != nullptr;
            xvt_responder_push_file(world.c_str(), "walk.pth");
            xvt_responder_push_text("stroll");
            menu_command(M_OPEN_PATH);
            entity_rec* p = entity_find_by_name("stroll", KIND_PATH);
            if (p == nullptr) {
                quit_set_requested(1);
                return;
            }
            stroll_nodes = ZIZpath_numnodes(((path_entity*)p)->path);
            selection_add(p);
            menu_command(M_ATTR_PATH);
            control(PATH_MODE_PLAY);
            path_dialog_update();
            control(PATH_PLAY_FORWARD);
        }
        if (pass >= 6 && pass <= 12) {
            shots[pass] = shot;
            places[pass] = viewpoint_position();
        }
        if (pass == 8) control(PATH_STOP);
        if (pass == 12) quit_set_requested(1);
    };
    shot.clear();
    w32_preswap_hook = capture;
    run({"kelgui", "sample.kel"});
    w32_preswap_hook = nullptr;

    EXPECT_TRUE(sample_walk) << "the sample world's path";
    EXPECT_EQ(stroll_nodes, 36);
    ASSERT_EQ(shots.size(), 7u);
    // Playing: every frame a node further, a new picture.
    EXPECT_NE(places[6], places[7]);
    EXPECT_NE(shots[6], shots[7]);
    EXPECT_NE(shots[7], shots[8]);
    // Stopped: the viewpoint and the picture hold.
    EXPECT_EQ(places[10], places[11]);
    EXPECT_EQ(places[11], places[12]);
    EXPECT_EQ(shots[10], shots[11]);
    EXPECT_EQ(shots[11], shots[12]);
    // The viewpoint stands on the walk's ring around the cottage.
    const float dx = places[12][0] + 12.0f, dz = places[12][2] - 20.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 10.0f, 1e-2);
    EXPECT_NEAR(places[12][1], -1.7f, 1e-3);
}

}  // namespace
