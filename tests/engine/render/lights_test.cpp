// Lights made through the engine's light operations, seen in the drawn
// picture: a block is brighter on the face turned to a directed light, a
// light switched off or deleted stops lighting it, and a light that follows
// a sensor turns onto the face in the motion stage.
#include <gtest/gtest.h>

#include <cmath>

#include "core/light.h"
#include "draw_fixture.h"

namespace {

class LightsTest : public drawfix::RenderTest {
  protected:
    void SetUp() override {
        _ZIZlight_resetslots();
        drawfix::RenderTest::SetUp();
        const float at[3] = {0, 0, 10};
        ZIZobject_add(drawfix::make_box(3, at, {200, 100, 50}));
        pass();
        ambient = drawfix::brightness(centre());
        ASSERT_NE(centre(), background());
    }
    int ambient = 0;
};

TEST_F(LightsTest, TheFaceTowardADirectedLightIsBrighter) {
    const struct {
        const char* id;
        float direction[3];
        bool brighter;
    } cases[] = {{"shining onto the face", {0, 0, 1}, true},
                 {"shining from behind the block", {0, 0, -1}, false},
                 {"grazing the face", {1, 0, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        float d[3] = {c.direction[0], c.direction[1], c.direction[2]};
        ZIZlight* light = ZIZlight_newdirected(d, 1.0f);
        ASSERT_NE(light, nullptr);
        pass();
        const drawfix::RGB lit = centre();
        if (c.brighter) {
            EXPECT_GT(drawfix::brightness(lit), ambient + 100);
            EXPECT_GT(lit[0], lit[1]) << "the block keeps its colour";
        } else {
            EXPECT_EQ(drawfix::brightness(lit), ambient);
        }
        ZIZlight_off(light);
        pass();
        EXPECT_EQ(drawfix::brightness(centre()), ambient) << "switched off";
        ZIZlight_delete(light);
    }
}

// The light shines along -z, away from the face, and its sensor turns it
// half round about y in two passes.
TEST_F(LightsTest, ALightFollowingItsSensorTurnsOntoTheFace) {
    float d[3] = {0, 0, -1};
    ZIZlight* light = ZIZlight_newdirected(d, 1.0f);
    ZIZsensor* sensor = ZIZsensor_new(nullptr, nullptr, nullptr, nullptr, 0, ZIZ_SENSOR_NODEVICE);
    ZIZlight_attachsensor(light, sensor, ZIZ_FRAME_WORLD);
    const float t[3] = {0, 0, 0};
    const float q[4] = {0, std::sin(-0.7853982f), 0, std::cos(0.7853982f)};
    ZIZsensor_setrecord(sensor, t, q);
    pass();
    pass();
    const float zero[3] = {0, 0, 0}, identity[4] = {0, 0, 0, 1};
    ZIZsensor_setrecord(sensor, zero, identity);
    pass();
    EXPECT_GT(drawfix::brightness(centre()), ambient + 100);
}

} // namespace
