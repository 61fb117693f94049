// A path in the running program: the sample world's walk around the cottage
// is read with the project, and a path file opened with File > Open
// resource > Path and played from the Path window moves the viewpoint, so
// the picture changes from frame to frame; Stop holds it.
#include "../framegrab.h"
#include "../runapp.h"

#include "model/path.h"
#include "model/select.h"
#include "ui/kelpath.h"
#include "ui/menus.h"

#include "win32/wingdi.h"
#include "win32/winqt.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <GL/gl.h>

#include <array>
#include <tuple>
#include <cmath>
#include <map>

namespace {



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
            shots[pass] = last_frame().rgb;
            places[pass] = viewpoint_position();
        }
        if (pass == 8) control(PATH_STOP);
        if (pass == 12) quit_set_requested(1);
    };
    last_frame().rgb.clear();
    w32_preswap_hook = read_first_window;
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

/* A press and release of the left button at (x, y) of the window's client
 * area, as the window system delivers them. */
void click_at(ZIZwindow* w, int x, int y) {
    for (auto [type, b, held] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
                                 std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
                                 std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}})
        QCoreApplication::postEvent(w32_window(w->hwnd), new QMouseEvent(type, QPointF(x, y), QPointF(x, y), b,
                                                                          held, Qt::NoModifier));
}

// A click on a shown node marker in the 3D window selects a Path_node
// entity for it; a second click deselects it and the entity goes.
TEST_F(Run, AClickOnANodeMarkerSelectsTheNodeAndASecondLetsItGo) {
    std::string picked;
    int nodes_after_second = -1, selected_after_first = -1;
    int hit_pass = -1;
    on_loop = [&](int pass) {
        ZIZwindow* w = ZIZuniverse_getwindows();
        if (pass == 2) {
            // The first node (where the icon stands) off to the side, the
            // second three metres straight ahead of the viewpoint.
            float at[3], d[3];
            ZIZviewpoint_getposition(ZIZuniverse_getviewpoint(), at);
            ZIZviewpoint_getdirection(ZIZuniverse_getviewpoint(), d);
            char text[256];
            std::snprintf(text, sizeof text,
                          "path record v.2\n2\nPosi  %f %f %f\nOrie  0 0 0 1\nPosi  %f %f %f\nOrie  0 0 0 1\n",
                          (double)(at[0] + 3 * d[0] + 30), (double)(at[1] + 3 * d[1]), (double)(at[2] + 3 * d[2]),
                          (double)(at[0] + 3 * d[0]), (double)(at[1] + 3 * d[1]), (double)(at[2] + 3 * d[2]));
            write_all(dir_ / "world" / "side.pth", text);
            xvt_responder_push_file((dir_ / "world").c_str(), "side.pth");
            xvt_responder_push_text("side");
            menu_command(M_OPEN_PATH);
            path_entity* p = (path_entity*)entity_find_by_name("side", KIND_PATH);
            if (p == nullptr || w == nullptr) {
                quit_set_requested(1);
                return;
            }
            path_markers_hang(p);
            p->visible = 1;
        } else if (pass == 4) {
            click_at(w, w->width / 2, w->height / 2);
            hit_pass = pass;
        } else if (hit_pass > 0 && pass == hit_pass + 4) {
            entity_rec* e = selection_get_primary(MASK_SELECTABLE);
            if (e != nullptr) picked = std::string(entity_kind_name((s32)e->kind)) + " " + e->name;
            selected_after_first = selection_count(KIND_PATH_NODE);
            click_at(w, w->width / 2, w->height / 2);
        } else if (hit_pass > 0 && pass == hit_pass + 8) {
            nodes_after_second = count_of(KIND_PATH_NODE);
            quit_set_requested(1);
        }
    };
    const std::string out = run({"kelgui"});
    EXPECT_EQ(picked, "Path_node path_node") << out;
    EXPECT_EQ(selected_after_first, 1);
    EXPECT_EQ(nodes_after_second, 0);
}

}  // namespace

// New in the Path window of the running program, with its own icons and
// their table: the path is made and its node marker sized to the world,
// never refused as too small to scale.
TEST_F(Run, ANewPathIsMadeWithItsMarkerSizedAndNoWarning) {
    bool made = false;
    on_loop = [&](int pass) {
        if (pass == 2) {
            menu_command(M_NEW_PATH);
        } else if (pass == 3) {
            xvt_win win = tool_window_open_window(TW_PATH);
            if (win == nullptr) return quit_set_requested(1);
            StdoutCapture quiet;
            click_control(path_eh, win, PATH_GENERATE);
            made = entity_find_by_name("path1", KIND_PATH) != nullptr;
            xvt_responder_push_button(2);  // Discard the new path at the exit question
            menu_command(M_FILE_EXIT);
        }
    };
    run({"kelgui"});
    EXPECT_TRUE(made);
    EXPECT_FALSE(dialog_shown(XVT_RESP_WARNING, "object scaled too small\n"));
}
