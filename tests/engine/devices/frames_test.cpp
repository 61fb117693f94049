// The device drivers as the engine runs them: sensors made with the drivers'
// functions on emulated ports, updated by real frame passes, moving the
// viewpoint they are attached to; a driver whose device is absent leaves no
// sensor and no port behind; deleting the universe closes the ports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/universe.h"
#include "devices/sblibry.h"
#include "devices/spaceball.h"
#include "devices/spacecontrol.h"
#include "emulator.h"
#include "ziz.h"

namespace {

float length(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

class DevicesInFrames : public ::testing::Test {
  protected:
    // Each device is published under a port number that the tests open by name: 1 is COM1 for the
    // Spaceball, 2 is COM2 for the SpaceControl. The library, drivers and universe keep state that
    // outlives a test, so all of it is reset before the universe is made. Without a universe the
    // tests have no viewpoint to move, hence the assertion at the end.
    void SetUp() override {
        ASSERT_TRUE(ball.ok() && mouse.ok());
        ball.publish(1);
        mouse.publish(2);
        sb_clear_state();
        _ZIZspaceball_reset();
        _ZIZspacecontrol_reset();
        _ZIZuniverse_resetstate();
        testing::internal::CaptureStdout(); // the banner
        ZIZuniverse_new(0, 0);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
    }
    void TearDown() override {
        // DeletingTheUniverseClosesThePorts has already deleted the universe when this runs, so a
        // second delete has to be harmless.
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        sb_clear_state();
    }
    // One frame pass, then the devices answer what the drivers sent in it.
    void pass() {
        // The order matters: replies arrive after the frame, so a pass reads what was sent before
        // it and its own requests are answered in time for the next one.
        ZIZuniverse_go1();
        DeviceTime::settle();
    }
    SpaceballDevice ball;
    SpaceControlDevice mouse;
    // Declared after the devices because it holds their addresses: members are destroyed in
    // reverse order, so it goes before they do.
    DeviceTime time{{&ball, &mouse}};
};

TEST_F(DevicesInFrames, SpaceballMovesItsViewpoint) {
    ZIZserialport* port = ZIZserial_open("COM1", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    ZIZsensor* sensor =
        ZIZsensor_new(ZIZspaceball_open, ZIZspaceball_close, ZIZspaceball_update, port, 0, ZIZ_SENSOR_POLLED);
    ASSERT_NE(sensor, nullptr);
    // Lets the request made while opening reach the emulator before the script is filled, so that
    // it takes none of the scripted packets.
    DeviceTime::settle();
    ZIZviewpoint* view = ZIZuniverse_getviewpoint();
    ZIZviewpoint_addsensor(view, sensor);

    std::int16_t t[3] = {16384, 0, 0}, r[3] = {0, 0, 0};
    // Three packets for three passes: the one sent directly below feeds the first, and these two
    // answer the requests that follow.
    ball.script.push_back(SpaceballDevice::data(1, t, r));
    ball.script.push_back(SpaceballDevice::data(1, t, r));
    ball.send(SpaceballDevice::data(1, t, r) + SpaceballDevice::keys(0x002));
    float before[3], after[3];
    ZIZviewpoint_getposition(view, before);
    for (int i = 0; i < 3; i++) pass();
    ZIZviewpoint_getposition(view, after);

    float moved[3] = {after[0] - before[0], after[1] - before[1], after[2] - before[2]};
    // Only the distance is compared, 3 x 0.5 = 1.5, so the test does not fix the direction of the
    // motion.
    EXPECT_NEAR(length(moved), 3 * 0.5f, 1e-4) << "half a unit a pass for three passes";
    // The 1 is the request made at open, the 3 are those that follow the packets.
    EXPECT_EQ(ball.data_requests, 1 + 3) << "one request per data packet";
    // The mask keeps the low nine bits; anything the driver reports above them is ignored here.
    EXPECT_EQ(ZIZsensor_getbuttons(sensor) & 0x1FF, 0x002u);
}

TEST_F(DevicesInFrames, SpaceControlMovesItsViewpoint) {
    ZIZserialport* port = ZIZserial_open("COM2", 9600, 'N', 8, 2);
    ASSERT_NE(port, nullptr);
    ZIZsensor* sensor = ZIZsensor_new(ZIZspacecontrol_open, ZIZspacecontrol_close, ZIZspacecontrol_update, port,
                                      0, ZIZ_SENSOR_POLLED);
    ASSERT_NE(sensor, nullptr);
    // The second stop bit is asked for in the open call above; this reads it back from the
    // device's end of the line.
    EXPECT_EQ(mouse.stop_bits(), 2);
    ZIZviewpoint* view = ZIZuniverse_getviewpoint();
    ZIZviewpoint_addsensor(view, sensor);

    // 250 on the third axis comes out as 0.25 units a pass, so two passes make 0.5.
    const int axes[6] = {0, 0, 250, 0, 0, 0};
    mouse.send(SpaceControlDevice::data(axes) + "kB00\r");
    float before[3], after[3];
    ZIZviewpoint_getposition(view, before);
    pass();
    EXPECT_EQ(ZIZsensor_getbuttons(sensor), 2u);
    pass(); // no new record: the same motion again, no keys
    EXPECT_EQ(ZIZsensor_getbuttons(sensor), 0u);
    ZIZviewpoint_getposition(view, after);
    float moved[3] = {after[0] - before[0], after[1] - before[1], after[2] - before[2]};
    EXPECT_NEAR(length(moved), 2 * 0.25f, 1e-4);
}

TEST_F(DevicesInFrames, AbsentDevicesLeaveNothingBehind) {
    // Two kinds of absence: the Spaceball's port works but its reset gets no answer, while the
    // SpaceControl is not there at all.
    ball.answers_reset = false;
    mouse.present = false;
    testing::internal::CaptureStdout();
    ZIZserialport* port = ZIZserial_open("COM1", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    // A failed ZIZsensor_new has closed the port it was given, so the pointer must not be used or
    // closed again; it is simply overwritten for the next device.
    EXPECT_EQ(ZIZsensor_new(ZIZspaceball_open, ZIZspaceball_close, ZIZspaceball_update, port, 0, 0), nullptr);
    port = ZIZserial_open("COM2", 9600, 'N', 8, 2);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(ZIZsensor_new(ZIZspacecontrol_open, ZIZspacecontrol_close, ZIZspacecontrol_update, port, 0, 0),
              nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Spaceball not responding."), std::string::npos);
    EXPECT_NE(out.find("SpaceControl Not Found!"), std::string::npos);
    EXPECT_EQ(ZIZuniverse_getsensors(), nullptr);
    pass(); // nothing dangles in the drivers
    // Both ports were closed with their sensors: they open again.
    ZIZserialport* again = ZIZserial_open("COM1", 9600, 'N', 8, 1);
    EXPECT_NE(again, nullptr);
    // No sensor took over this port, so the test closes it itself.
    ZIZserial_close(again);
    again = ZIZserial_open("COM2", 9600, 'N', 8, 2);
    EXPECT_NE(again, nullptr);
    ZIZserial_close(again);
}

TEST_F(DevicesInFrames, DeletingTheUniverseClosesThePorts) {
    ZIZserialport* port = ZIZserial_open("COM1", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    // The sensor pointer is not kept: the sensor belongs to the universe and is gone after the
    // delete below.
    ASSERT_NE(ZIZsensor_new(ZIZspaceball_open, ZIZspaceball_close, ZIZspaceball_update, port, 0, 0), nullptr);
    ZIZuniverse_delete();
    EXPECT_EQ(_ZIZspaceball_sensor(), nullptr) << "the driver still holds a deleted sensor";
    ZIZserialport* again = ZIZserial_open("COM1", 9600, 'N', 8, 1);
    EXPECT_NE(again, nullptr) << "the sensor's port was left open";
    ZIZserial_close(again);
}

} // namespace
