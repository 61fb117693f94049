// The sample world: the program started as tools/run starts it (the models
// directory is resources/world, the project word sample.kel) opens it with
// every object, both viewpoints and its mouse sensor, without a warning.
#include "../framegrab.h"
#include "../runapp.h"
#include "ui/quit.h"

#include "model/light.h"
#include "model/sensor.h"

#include "win32/wingdi.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

/* The pixel at (x, y), y counted from the top. */
std::vector<int> pixel(int x, int y) {
    const frame_pixels& f = last_frame();
    const unsigned char* p = &f.rgb[((std::size_t)(f.height - 1 - y) * f.width + x) * 3];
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
    last_frame().rgb.clear();
    w32_preswap_hook = read_first_window;
    std::string out = run({"kelgui", "sample.kel"});
    w32_preswap_hook = nullptr;
    if (const char* dump = std::getenv("KEL_SAMPLE_SHOT")) {  // a look at it by hand
        if (std::FILE* f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", last_frame().width, last_frame().height);
            for (int y = 0; y < last_frame().height; ++y)
                for (int x = 0; x < last_frame().width; ++x) {
                    std::vector<int> c = pixel(x, y);
                    for (int k : c) std::fputc(k, f);
                }
            std::fclose(f);
        }
    }
    // The sky above, the light ground below the horizon.
    ASSERT_FALSE(last_frame().rgb.empty());
    EXPECT_EQ(pixel(last_frame().width / 2, 2), (std::vector<int>{0x99, 0xcc, 0xff}));
    std::vector<int> ground = pixel(last_frame().width / 2, last_frame().height - 3);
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

/* What one polygon of the frame shows: its pixels' summed brightness, how
 * many there are, and how squarely its visible side faces the sun. */
struct FaceShot {
    long brightness = 0;
    int pixels = 0;
    float facing = 0.0f;
};

// The sample world is lit: its sun and its lamp shine, and on the tower,
// whose sides are all one colour, the side turned most toward the sun is
// clearly brighter than the side turned most away. Which pixel shows which
// side is asked of the engine's picking, not guessed from the layout.
TEST_F(Run, SampleWorldIsLitByItsLights) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    std::map<ZIZpoly*, FaceShot> faces;
    std::vector<std::string> lights;
    int shining = 0;
    on_loop = [&](int pass) {
        if (pass != 3 || last_frame().rgb.empty()) return;
        for (entity_rec* e = entity_get_next(nullptr, KIND_LIGHT); e != nullptr;
             e = entity_get_next(e, KIND_LIGHT))
            lights.push_back(e->name);
        for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l)) ++shining;
        ZIZlight* sun = light_find_by_name("sun1");
        ZIZobject* tower = object_find_by_name("tower1");
        if (sun == nullptr || tower == nullptr) return quit_set_requested(1);
        float d[3], eye[3];
        ZIZlight_getdirection(sun, d);
        ZIZviewpoint_getposition(ZIZuniverse_getviewpoint(), eye);
        int wx = 0, wy = 0, ww = 0, wh = 0;
        ZIZwindow_getposition(ZIZuniverse_getwindows(), &wx, &wy, &ww, &wh);
        for (int y = 0; y < last_frame().height; y += 2)
            for (int x = 0; x < last_frame().width; x += 2) {
                const float at[2] = {(float)(wx + x) + 0.5f, (float)(wy + y) + 0.5f};
                ZIZpoly* p = ZIZuniverse_pickpoly(at);
                u8 r = 0, g = 0, b = 0;
                ZIZpoly_getrgb(p, &r, &g, &b);
                if (p == nullptr || ZIZpoly_getobject(p) != tower || r != 0xaa || b != 0x99) continue;
                FaceShot& f = faces[p];
                if (f.pixels == 0) {
                    float n[3], c[3];
                    ZIZpoly_getnormal(p, n);
                    ZIZpoly_getcenter(p, c);
                    // The side the viewer sees is the one lit for the frame.
                    const float toward = n[0] * (eye[0] - c[0]) + n[1] * (eye[1] - c[1]) +
                                         n[2] * (eye[2] - c[2]);
                    const float sign = toward < 0.0f ? -1.0f : 1.0f;
                    f.facing = -sign * (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
                }
                std::vector<int> c = pixel(x, y);
                f.brightness += c[0] + c[1] + c[2];
                ++f.pixels;
            }
        quit_set_requested(1);
    };
    sensor_counters_reset();
    last_frame().rgb.clear();
    w32_preswap_hook = read_first_window;
    run({"kelgui", "sample.kel"});
    w32_preswap_hook = nullptr;
    std::sort(lights.begin(), lights.end());
    EXPECT_EQ(lights, (std::vector<std::string>{"lamp1", "sun1"}));
    EXPECT_EQ(shining, 2);
    const FaceShot* toward = nullptr;
    const FaceShot* away = nullptr;
    for (const auto& [poly, f] : faces) {
        if (f.pixels < 6) continue;  // a sliver at the silhouette
        if (toward == nullptr || f.facing > toward->facing) toward = &f;
        if (away == nullptr || f.facing < away->facing) away = &f;
    }
    ASSERT_TRUE(toward != nullptr && away != nullptr);
    EXPECT_GT(toward->facing, 0.5f) << "a side faces the sun";
    EXPECT_LT(away->facing, 0.0f) << "a side is turned away from it";
    const double lit = (double)toward->brightness / toward->pixels;
    const double dark = (double)away->brightness / away->pixels;
    EXPECT_GT(lit, dark + 90.0) << "lit " << lit << ", turned away " << dark;
}

/* A viewpoint as the sample project writes it and as the program holds it
 * once read. */
struct ViewPose {
    float file_q[4] = {0, 0, 0, 0}, file_d[3] = {0, 0, 0};
    float q[4] = {0, 0, 0, 0}, d[3] = {0, 0, 0}, icon_q[4] = {0, 0, 0, 0};
    bool loaded = false;
};

/* The engine's forward axis, z, turned by q. */
std::vector<float> forward(const float q[4]) {
    static const float z[3] = {0.0f, 0.0f, 1.0f};
    float out[3];
    ZIZquat_rotatevector(z, q, out);
    return {out[0], out[1], out[2]};
}

void expect_near(const std::vector<float>& got, const float* want, std::size_t n,
                 const char* what) {
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " [" << i << "]";
}

// Each viewpoint of the sample world looks where its orientation turns the
// forward axis: in the file as written, and once read. A direction that
// contradicted the orientation was turned to on reading, leaving the
// viewpoint's icon facing the way the orientation said.
TEST_F(Run, SampleViewpointsLookWhereTheirOrientationPoints) {
    const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
    setenv("ZIZMODELS", world.c_str(), 1);
    setenv("ZIZIMAGES", world.c_str(), 1);
    std::map<std::string, ViewPose> views;
    std::ifstream in(world + "/sample.kel");
    ASSERT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
        char name[64];
        float v[4];
        if (std::sscanf(line.c_str(), "viewpoint orientation %63s %f %f %f %f", name, &v[0], &v[1],
                        &v[2], &v[3]) == 5)
            std::memcpy(views[name].file_q, v, sizeof views[name].file_q);
        else if (std::sscanf(line.c_str(), "viewpoint direction %63s %f %f %f", name, &v[0], &v[1],
                             &v[2]) == 4)
            std::memcpy(views[name].file_d, v, sizeof views[name].file_d);
    }
    ASSERT_EQ(views.size(), 2u);
    on_loop = [&](int pass) {
        if (pass != 3) return;
        for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
             e = entity_get_next(e, KIND_VPOINT)) {
            if (views.count(e->name) == 0) continue;
            ViewPose& p = views[e->name];
            ZIZviewpoint_getorientation((ZIZviewpoint*)e->engine, p.q);
            ZIZviewpoint_getdirection((ZIZviewpoint*)e->engine, p.d);
            ZIZobject_getorientation(e->node, p.icon_q);
            p.loaded = true;
        }
        quit_set_requested(1);
    };
    sensor_counters_reset();
    run({"kelgui", "sample.kel"});
    for (const auto& [name, p] : views) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(p.loaded);
        expect_near(forward(p.file_q), p.file_d, 3, "file: direction");
        expect_near(forward(p.q), p.d, 3, "read: direction");
        // The direction statement had nothing to turn: the orientation as
        // written is the one read, and the icon faces the same way.
        expect_near(std::vector<float>(p.q, p.q + 4), p.file_q, 4, "read: orientation");
        expect_near(std::vector<float>(p.icon_q, p.icon_q + 4), p.q, 4, "icon: orientation");
    }
}

}  // namespace
