// The toolbar's View all in a running program: the viewpoint steps back
// along its line of sight until every visible Object is in the 3D window,
// which then shows the whole world with sky all around it.
#include "../framegrab.h"
#include "../runapp.h"

#include "ui/kelmain.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

/* The colour at (x, y), y counted from the top, as 0xRRGGBB. */
unsigned pixel(int x, int y) {
    const frame_pixels& f = last_frame();
    const unsigned char* p = &f.rgb[((std::size_t)(f.height - 1 - y) * f.width + x) * 3];
    return (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
}

const unsigned SKY = 0x99ccff;  // the worlds' background colour 0x9cf
/* The mouse's cross-hair, drawn white over the scene at the pointer. */
const unsigned CROSS = 0xffffff;

/* Whether the pixel shows no part of the world. */
bool empty_at(int x, int y) {
    unsigned c = pixel(x, y);
    return c == SKY || c == CROSS;
}

/* The toolbar's View all button, pressed. */
void press_view_all() {
    xvt_win main = tool_window_get(TW_MAIN)->window;
    xvt_event ev{};
    ev.type = XVT_E_CONTROL;
    ev.v.ctl.id = MAIN_TOOLBAR;
    ev.v.ctl.ci.win = xvt_win_get_ctl(main, MAIN_TOOLBAR);
    ev.v.ctl.ci.v.cust.button = TB_VIEW_ALL;
    ev.v.ctl.ci.v.cust.state = XVT_TOGGLE_UP;
    main_win_eh(main, &ev);
}

/* Where each vertex of the visible Objects falls in the first 3D window, in
 * pixels from its top-left corner, as its viewpoint projects it; false for
 * a vertex behind the near plane. */
struct projected {
    std::string object;
    float x, y;
    bool in_front;
};

std::vector<projected> project_visible() {
    std::vector<projected> out;
    ZIZwindow* w = ZIZuniverse_getwindows();
    ZIZviewpoint* vp = ZIZwindow_getviewpoint(w);
    int x0, y0, width, height;
    ZIZwindow_getposition(w, &x0, &y0, &width, &height);
    const float th = std::tan(ZIZwindow_getviewangle(w));
    const float tv = th * (float)height / ((float)width * ZIZviewpoint_getaspect(vp));
    const float hither = ZIZwindow_gethither(w);
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT)) {
        if (!ZIZobject_getvisible(e->node)) continue;
        for (ZIZvertex* v = ZIZobject_getvertices(e->node); v != nullptr; v = ZIZvertex_next(v)) {
            float p[3], l[3];
            ZIZobject_getvertexposition(e->node, v, p);
            ZIZviewpoint_world2local(vp, p, l);
            float sx = 0.5f * width * (1.0f + l[0] / (l[2] * th));
            float sy = 0.5f * height * (1.0f - l[1] / (l[2] * tv));
            out.push_back({e->name, sx, sy, l[2] > hither});
        }
    }
    return out;
}

/* What a run saw after pressing View all. */
struct seen {
    std::vector<projected> vertices;
    float q_before[4], q_after[4], d[3];
    bool pressed = false;
};

/* Runs the program on a project, presses View all once it has drawn, and
 * keeps the frame drawn after it. */
seen run_view_all(const std::string& project,
                  const std::function<std::string(std::vector<std::string>)>& run) {
    seen s;
    last_frame().rgb.clear();
    on_loop = [&](int pass) {
        if (pass == 3) {
            ZIZviewpoint_getorientation(ZIZuniverse_getviewpoint(), s.q_before);
            press_view_all();
            ZIZviewpoint_getorientation(ZIZuniverse_getviewpoint(), s.q_after);
            ZIZviewpoint_getdirection(ZIZuniverse_getviewpoint(), s.d);
            s.vertices = project_visible();
            s.pressed = true;
            ZIZuniverse_redraw();
            w32_preswap_hook = read_first_window;
        }
        if (pass == 6) {
            w32_preswap_hook = nullptr;
            quit_set_requested(1);
        }
    };
    run({"kelgui", project});
    w32_preswap_hook = nullptr;
    if (const char* dump = std::getenv("KEL_VIEWALL_SHOT")) {  // a look at it by hand
        if (std::FILE* f = std::fopen((dump + project + ".ppm").c_str(), "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", last_frame().width, last_frame().height);
            for (int y = 0; y < last_frame().height; ++y)
                for (int x = 0; x < last_frame().width; ++x) {
                    unsigned c = pixel(x, y);
                    std::fputc((int)(c >> 16), f);
                    std::fputc((int)(c >> 8 & 0xff), f);
                    std::fputc((int)(c & 0xff), f);
                }
            std::fclose(f);
        }
    }
    return s;
}

/* The box of the last_frame().rgb's pixels that show the world. */
struct pixel_box {
    int left, right, top, bottom;
};

/* Every vertex of every visible Object lies in front of the viewer and
 * inside the window; the last_frame().rgb's border is sky all round; the world covers
 * much of the narrower side of the last_frame().rgb. */
void expect_whole_world_in_view(const seen& s, std::size_t objects, pixel_box* drawn = nullptr) {
    ASSERT_TRUE(s.pressed);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.q_after[i], s.q_before[i]) << "orientation kept";
    std::map<std::string, int> inside;
    for (const projected& p : s.vertices) {
        EXPECT_TRUE(p.in_front) << p.object;
        bool in = p.in_front && p.x >= 0 && p.x <= last_frame().width && p.y >= 0 && p.y <= last_frame().height;
        EXPECT_TRUE(in) << p.object << " at " << p.x << ", " << p.y;
        inside[p.object] += in ? 1 : 0;
    }
    EXPECT_EQ(inside.size(), objects) << "every visible Object projected";
    ASSERT_FALSE(last_frame().rgb.empty());
    for (int x = 0; x < last_frame().width; ++x) {
        EXPECT_TRUE(empty_at(x, 0)) << "top edge at " << x;
        EXPECT_TRUE(empty_at(x, last_frame().height - 1)) << "bottom edge at " << x;
    }
    for (int y = 0; y < last_frame().height; ++y) {
        EXPECT_TRUE(empty_at(0, y)) << "left edge at " << y;
        EXPECT_TRUE(empty_at(last_frame().width - 1, y)) << "right edge at " << y;
    }
    int left = last_frame().width, right = -1, top = last_frame().height, bottom = -1;
    for (int y = 0; y < last_frame().height; ++y)
        for (int x = 0; x < last_frame().width; ++x)
            if (!empty_at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the world is drawn";
    const int narrow = std::min(last_frame().width, last_frame().height);
    EXPECT_GT(std::max(right - left, bottom - top), narrow / 3) << "not a sliver far away";
    if (drawn != nullptr) *drawn = {left, right, top, bottom};
}

TEST_F(Run, ViewAllShowsTheWholeSampleWorld) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    seen s = run_view_all("sample.kel", [this](std::vector<std::string> a) { return run(a); });
    expect_whole_world_in_view(s, 7);
}

TEST_F(Run, ViewAllFindsOneSmallObjectFarFromTheOrigin) {
    write_all(dir_ / "world" / "cube.nff",
              "nff\nversion 2.1\ncube\n8\n"
              "-1 -1 -1\n1 -1 -1\n1 1 -1\n-1 1 -1\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\n"
              "6\n"
              "4 0 3 2 1 0xf00\n4 4 5 6 7 0xf00\n4 0 1 5 4 0xf00\n"
              "4 2 3 7 6 0xf00\n4 1 2 6 5 0xf00\n4 0 4 7 3 0xf00\n");
    write_all(dir_ / "world" / "far.kel",
              "Kelmora Version 3.90; \n\n"
              "enviro bgcolour 0x9cf; \n\n"
              "object load far1 cube.nff scale 1.0 fastmerge off; \n"
              "object position far1 -400.000000 250.000000 1500.000000; \n\n"
              "end; \n");
    seen s = run_view_all("far.kel", [this](std::vector<std::string> a) { return run(a); });
    pixel_box cube{0, 0, 0, 0};
    expect_whole_world_in_view(s, 1, &cube);
    // The cube stands in the middle of the view.
    EXPECT_NEAR((cube.left + cube.right) / 2, last_frame().width / 2, 3);
    EXPECT_NEAR((cube.top + cube.bottom) / 2, last_frame().height / 2, 3);
}

}  // namespace
