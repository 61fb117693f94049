// The sample world: the program started as tools/run starts it (the models
// directory is resources/world, the project word sample.kel) opens it with
// every object, both viewpoints and its mouse sensor, without a warning.
#include "../runapp.h"
#include "ui/quit.h"

#include "model/sensor.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

namespace {

/* The last frame of the 3D window, read just before its buffer swap; rows
 * bottom-up as OpenGL gives them. */
std::vector<unsigned char> shot;
int shot_w, shot_h;

void capture(HDC dc) {
    ZIZwindow* w = ZIZuniverse_getwindows();
    if (w == nullptr || w->dc != dc) return;
    shot_w = w->width;
    shot_h = w->height;
    shot.assign((std::size_t)shot_w * shot_h * 3, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, shot_w, shot_h, GL_RGB, GL_UNSIGNED_BYTE, shot.data());
}

/* The pixel at (x, y), y counted from the top. */
std::vector<int> pixel(int x, int y) {
    const unsigned char* p = &shot[((std::size_t)(shot_h - 1 - y) * shot_w + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST_F(Run, SampleWorldOpensFromTheCommandLine) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    std::vector<std::string> objects, views, sensors;
    std::string current;
    on_loop = [&](int pass) {
        if (pass != 3) return;
        for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
             e = entity_get_next(e, KIND_OBJECT))
            objects.push_back(e->name);
        for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
             e = entity_get_next(e, KIND_VPOINT)) {
            views.push_back(e->name);
            if (e->engine == ZIZuniverse_getviewpoint()) current = e->name;
        }
        for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
             e = entity_get_next(e, KIND_SENSOR))
            sensors.push_back(e->name);
        quit_set_requested(1);
    };
    sensor_counters_reset();
    shot.clear();
    w32_preswap_hook = capture;
    std::string out = run({"kelgui", "sample.kel"});
    w32_preswap_hook = nullptr;
    if (const char* dump = std::getenv("KEL_SAMPLE_SHOT")) {  // a look at it by hand
        if (std::FILE* f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", shot_w, shot_h);
            for (int y = 0; y < shot_h; ++y)
                for (int x = 0; x < shot_w; ++x) {
                    std::vector<int> c = pixel(x, y);
                    for (int k : c) std::fputc(k, f);
                }
            std::fclose(f);
        }
    }
    // The sky above, the light ground below the horizon.
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(pixel(shot_w / 2, 2), (std::vector<int>{0x99, 0xcc, 0xff}));
    std::vector<int> ground = pixel(shot_w / 2, shot_h - 3);
    EXPECT_GT(ground[0] + ground[1] + ground[2], 3 * 120) << "a light-coloured ground";
    EXPECT_NE(ground, (std::vector<int>{0x99, 0xcc, 0xff}));
    std::sort(objects.begin(), objects.end());
    std::sort(views.begin(), views.end());
    EXPECT_EQ(objects, (std::vector<std::string>{"ground1", "house1", "pyramid1", "tower1", "tree1",
                                                 "tree2", "tree3"}));
    EXPECT_EQ(views, (std::vector<std::string>{"overview", "view_startup"}));
    EXPECT_EQ(current, "view_startup");
    EXPECT_EQ(sensors, std::vector<std::string>{"mouse1"});
    for (int i = 0; i < xvt_responder_record_count(); ++i)
        if (xvt_responder_record(i)->kind != XVT_RESP_BEEP)
            ADD_FAILURE() << "unexpected dialog: " << xvt_responder_record(i)->text;
}

}  // namespace
