// The Spaceball driver against the Spaceball emulator on a replaced clock:
// the opening sequence and the port settings the device sees, devices that
// do not answer or do not sync (warnings, never an exit), motion with its
// dead zone, scales and constraints, button events between two updates,
// one data request per data packet, and device resets at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "devices/sblibry.h"
#include "devices/serial.h"
#include "devices/spaceball.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "../report_capture.h"

namespace {

// The first line of a device reset. The reset test sends it with the firmware line behind it, each
// ended by its own CR.
const char* BANNER = "@1 Spaceball alive and well after a poweron reset.\r";

class Spaceball : public ::testing::Test {
  protected:
    // The driver and the library below it each remember a current sensor outside this fixture.
    // Both are cleared before the port is opened, so no test starts with the sensor of the one
    // before.
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(1);
        sb_clear_state();
        _ZIZspaceball_reset();
        ZIZserialport* port = ZIZserial_open("COM1", 9600, 'N', 8, 1);
        ASSERT_NE(port, nullptr);
        ball = new BareSensor(port);
    }
    // The close comes before the delete, because the driver may still hold a pointer to this
    // sensor. Some tests have closed it already or never opened it with success, so the close must
    // accept both.
    void TearDown() override {
        ZIZspaceball_close(ball->sensor);
        delete ball;
        sb_clear_state();
    }
    // Opens the driver; stdout (where a failure reports) is returned.
    std::string open(int* result) {
        // Capturing starts before the open and ends right after it, so the text holds only what
        // the open printed.
        report_capture_stdout();
        *result = ZIZspaceball_open(ball->sensor);
        return report_captured_stdout();
    }
    // After a good open the emulator is given time to handle the driver's last records, among them
    // the first data request. Tests can therefore count on data_requests being 1 when they go on.
    void open_ok() {
        int result = 0;
        std::string out = open(&result);
        ASSERT_EQ(result, 1) << out;
        DeviceTime::settle();
    }
    // One frame's update, then the device's answer to what it sent.
    void frame() {
        // What the device answers while settling is read by the next frame, not by this one.
        ZIZspaceball_update(ball->sensor);
        DeviceTime::settle();
    }
    // Whole records are compared, so counting "MSSV" does not include "MSSVHN".
    int count(const std::string& record) { return (int)std::count(device.records.begin(), device.records.end(), record); }

    SpaceballDevice device;
    // Must stand after the device, whose address it takes. Members are built in this order and
    // destroyed in reverse, so the clock goes before the device it drives.
    DeviceTime time{{&device}};
    BareSensor* ball = nullptr;
};

TEST_F(Spaceball, OpensConfiguresAndAsksForData) {
    open_ok();
    // 9600 8N1 as the device sees it.
    EXPECT_EQ(device.baud(), 9600);
    EXPECT_EQ(device.data_bits(), 8);
    EXPECT_EQ(device.parity(), 'N');
    EXPECT_EQ(device.stop_bits(), 1);
    EXPECT_TRUE(device.raw());
    // The sequence, in order.
    std::vector<std::string> order = {"@RESET", "x", "%sync", "P_P", "MSSV", "NL", "%sync", "CB", "%sync", "d"};
    auto at = device.records.begin();
    for (const std::string& r : order) {
        // Each search starts where the last record was found, so other records may lie between but
        // the order must hold. The second "%sync", for instance, is looked for from "NL" onwards
        // and cannot match the first one.
        at = std::find(at, device.records.end(), r);
        ASSERT_NE(at, device.records.end()) << "missing or out of order: " << r;
    }
    EXPECT_EQ(device.data_requests, 1);
    EXPECT_EQ(_ZIZspaceball_sensor(), ball->sensor);
    EXPECT_EQ(sb_get_sensor(), ball->sensor);
    EXPECT_NE(ball->sensor->rawdata, nullptr);
}

// A sensor without a port, or no sensor at all, is an ordinary failure: the result is 0 and no
// warning is printed.
TEST_F(Spaceball, NoPortFailsSilently) {
    BareSensor none(nullptr);
    report_capture_stdout();
    EXPECT_EQ(ZIZspaceball_open(none.sensor), 0);
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(ZIZspaceball_open(nullptr), 0);
}

TEST_F(Spaceball, DeviceThatNeverAnswersFailsTheOpen) {
    struct Case {
        // sync_answers is the number of syncs the emulator replies to. With 1 the probe succeeds
        // and the sync after the configuration stays unanswered, so the failure comes late in the
        // open.
        const char* id;
        bool answers_reset;
        int sync_answers;
    } cases[] = {
        {"no banner", false, 0},
        {"banner but no sync", true, 0},
        {"no sync after configuring", true, 1}, // once fatal: must only warn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        device.answers_reset = c.answers_reset;
        device.sync_answers = c.sync_answers;
        // The emulator's count goes on from case to case, so it is set back for each one.
        device.syncs = 0;
        // Starts as 1, so the 0 expected below must come from the driver.
        int result = 1;
        std::string out = open(&result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "ZIZ Warning: Spaceball not responding.\n");
        EXPECT_EQ(_ZIZspaceball_sensor(), nullptr) << "a discarded sensor is still the driver's";
        EXPECT_EQ(sb_get_sensor(), nullptr) << "a discarded sensor is still the library's";
    }
}

TEST_F(Spaceball, TranslationDeadZoneScaleAndConstraints) {
    open_ok();
    struct Case {
        // The first two cases fix the edge of the dead zone: 19 counts are dropped and 20 pass
        // whole, with nothing subtracted. In the third, y = 400 at sensitivity 2 becomes -400 * 2
        // / 32768, about -0.0244.
        const char* id;
        std::int16_t raw[3];
        float sensitivity;
        u8 constraints;
        float expected[3]; // in units of sensitivity / 32768
    } cases[] = {
        {"inside the dead zone", {19, -19, 0}, 1.0f, 0, {0, 0, 0}},
        {"at its edge", {20, -20, 0}, 1.0f, 0, {20, 20, 0}},
        {"y is turned over", {300, 400, -500}, 2.0f, 0, {300, -400, -500}},
        {"z is not", {0, 0, 1000}, 1.0f, 0, {0, 0, 1000}},
        {"constrained", {300, 400, -500}, 1.0f, ZIZ_NO_TX | ZIZ_NO_TZ, {0, -400, 0}},
    };
    std::int16_t still[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Scale and constraints are set before the frame, since they are applied when the packet
        // is turned into motion.
        ball->sensor->sensitivity = c.sensitivity;
        ball->sensor->constraints = c.constraints;
        device.send(SpaceballDevice::data(1, c.raw, still));
        frame();
        float s = c.sensitivity / 32768.0f;
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(ball->sensor->translation[i], c.expected[i] * s) << i;
    }
}

TEST_F(Spaceball, RotationAndItsDeadZone) {
    open_ok();
    std::int16_t still[3] = {0, 0, 0};
    // Radians per raw count: a reading of 32768 would give angularrate itself.
    const float rate = ball->sensor->angularrate / 32768.0f;

    std::int16_t big[3] = {10000, 0, 0};
    device.send(SpaceballDevice::data(1, still, big));
    frame();
    float a = 10000 * rate; // about x, turned over: the full angle
    EXPECT_NEAR(ball->sensor->rotation[0], -std::sin(a), 1e-6);
    EXPECT_NEAR(ball->sensor->rotation[1], 0.0f, 1e-6);
    EXPECT_NEAR(ball->sensor->rotation[3], std::cos(a), 1e-6);

    // x and z are turned over and y is kept, the opposite of translation, where only y changes its
    // sign. Hence -3000, 4000, 5000 become 3000, 4000, -5000 below.
    std::int16_t mixed[3] = {-3000, 4000, 5000};
    device.send(SpaceballDevice::data(1, still, mixed));
    frame();
    float ax = 3000 * rate, ay = 4000 * rate, az = -5000 * rate;
    // The length of the rotation vector is the angle: the square root of 9 + 16 + 25 million,
    // about 7071 counts, times the rate. The vector divided by it is the axis. Sine and cosine
    // take this angle itself, not its half.
    float n = std::sqrt(ax * ax + ay * ay + az * az);
    EXPECT_NEAR(ball->sensor->rotation[0], ax * std::sin(n) / n, 1e-6);
    EXPECT_NEAR(ball->sensor->rotation[1], ay * std::sin(n) / n, 1e-6);
    EXPECT_NEAR(ball->sensor->rotation[2], az * std::sin(n) / n, 1e-6);
    EXPECT_NEAR(ball->sensor->rotation[3], std::cos(n), 1e-6);

    std::int16_t tiny[3] = {1000, 0, 0}; // above the dead zone, below 0.004 rad
    device.send(SpaceballDevice::data(1, still, tiny));
    frame();
    // A rotation too small to count sets the identity; it does not leave the previous frame's
    // rotation standing.
    const float identity[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(ball->sensor->rotation[i], identity[i]);

    // All six low constraint bits are set. The packet's values lie far above the dead zones, so
    // only the constraints can bring the result to zero and identity.
    ball->sensor->constraints = 0x3F;
    std::int16_t t[3] = {5000, 5000, 5000};
    device.send(SpaceballDevice::data(1, t, big));
    frame();
    for (int i = 0; i < 3; i++) EXPECT_EQ(ball->sensor->translation[i], 0.0f);
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(ball->sensor->rotation[i], identity[i]);
}

TEST_F(Spaceball, ButtonEventsBetweenTwoUpdates) {
    open_ok();
    device.send(SpaceballDevice::keys(0x001) + SpaceballDevice::keys(0x000));
    frame();
    // The word has three fields of nine bits: held keys from bit 0, presses from bit 9, releases
    // from bit 18. Both key packets arrive before one update, so key 0 shows a press and a release
    // while its held bit is already clear.
    EXPECT_EQ(ball->sensor->buttons, (0x001u << 9) | (0x001u << 18)) << "pressed and released, not held";

    device.send(SpaceballDevice::keys(0x104));
    frame();
    EXPECT_EQ(ball->sensor->buttons, 0x104u | (0x104u << 9));
    frame();
    EXPECT_EQ(ball->sensor->buttons, 0x104u) << "events last one update, held bits stay";
    device.send(SpaceballDevice::keys(0x100));
    frame();
    // Going from 0x104 to 0x100 releases bit 2 only, which appears as 0x004 shifted by 18. Bit 8
    // stays held and makes no new press event.
    EXPECT_EQ(ball->sensor->buttons, 0x100u | (0x004u << 18));
}

TEST_F(Spaceball, OneDataRequestPerDataPacket) {
    std::int16_t t[3] = {100, 0, 0}, r[3] = {0, 0, 0};
    // Scripted packets are handed out one for each data request, unlike send, which delivers
    // without being asked.
    for (int i = 0; i < 5; i++) device.script.push_back(SpaceballDevice::data(1, t, r));
    open_ok(); // its request brings the first packet
    EXPECT_EQ(device.data_requests, 1);
    for (int i = 1; i <= 5; i++) {
        frame();
        // Update i reads one packet and asks for the next. After the fifth the count is 6, and
        // that last request finds the script empty.
        EXPECT_EQ(device.data_requests, 1 + i) << "update " << i;
    }
    // Nothing came: nothing is asked, and the last motion stays.
    frame();
    frame();
    EXPECT_EQ(device.data_requests, 6);
    EXPECT_FLOAT_EQ(ball->sensor->translation[0], 100 / 32768.0f);
    // Key packets are not data: no request.
    device.send(SpaceballDevice::keys(0x001));
    frame();
    EXPECT_EQ(device.data_requests, 6);
}

TEST_F(Spaceball, DeviceResetRestoresItsSettingsAndReconfigures) {
    open_ok();
    int syncs = device.syncs;
    // Cleared after the open, so the counts below cover only what the reset brings about.
    device.records.clear();
    device.send(std::string(BANNER) + device.firmware + "\r");
    frame();
    EXPECT_EQ(device.syncs, syncs + 1) << "configured again";
    EXPECT_EQ(count("MSSV"), 1);
    EXPECT_EQ(count("NL"), 2) << "the null radius: replayed and configured";
    EXPECT_EQ(count("MSSVHN"), 1) << "the stored mode replayed";
    EXPECT_EQ(count("FRA"), 1);
}

TEST_F(Spaceball, MalformedResetLineResynchronisesWithAWarning) {
    open_ok();
    int syncs = device.syncs;
    device.records.clear();
    report_capture_stdout();
    device.send("@2 Firmware vers\r");
    frame();
    std::string out = report_captured_stdout();
    // Searched for and not compared whole, as other output may accompany the warning.
    EXPECT_NE(out.find("ZIZ Warning: Invalid reset message from Spaceball\n"), std::string::npos) << out;
    EXPECT_EQ(device.syncs, syncs + 1);
    EXPECT_EQ(count("MSSVHN"), 1) << "settings restored";
}

TEST_F(Spaceball, DeviceThatKeepsResettingCannotNestWithoutEnd) {
    open_ok();
    std::string resets;
    // All 40 reset lines are waiting when the single update starts. If each began a configuration
    // with its own sync, the count would rise by about 40, not by 2 at most.
    for (int i = 0; i < 40; i++) resets += device.firmware + "\r";
    device.send(resets);
    int syncs = device.syncs;
    frame();
    EXPECT_LE(device.syncs - syncs, 2) << "each reset started a configuration of its own";
}

TEST_F(Spaceball, OnlyTheCurrentSensorIsServed) {
    open_ok();
    BareSensor other(nullptr);
    // Key 0 is held and has a press event. The update clears the event and keeps the held bit even
    // for a sensor that is not the current one, but asks the device for nothing.
    other.sensor->buttons = 0x1u | (0x1u << 9);
    ZIZspaceball_update(other.sensor);
    EXPECT_EQ(other.sensor->buttons, 0x1u) << "its events are still cleared";
    EXPECT_EQ(device.data_requests, 1);
    ZIZspaceball_update(nullptr);
}

TEST_F(Spaceball, CloseForgetsTheSensor) {
    open_ok();
    // The teardown closes the same sensor a second time, so closing twice has to be harmless.
    ZIZspaceball_close(ball->sensor);
    EXPECT_EQ(_ZIZspaceball_sensor(), nullptr);
    EXPECT_EQ(sb_get_sensor(), nullptr);
    ZIZspaceball_close(nullptr);
}

TEST_F(Spaceball, DominantAxisAndRezero) {
    open_ok();
    // The largest magnitude among all six axes wins: 900 on y against 800 in rotation. Only y
    // remains, turned over to +900, and the rotation is the identity.
    std::int16_t t[3] = {300, -900, 100}, r[3] = {800, 0, 0};
    device.send(SpaceballDevice::data(1, t, r));
    ZIZspaceball_update_dominant(ball->sensor);
    DeviceTime::settle();
    EXPECT_EQ(ball->sensor->translation[0], 0.0f);
    EXPECT_FLOAT_EQ(ball->sensor->translation[1], 900 / 32768.0f);
    EXPECT_EQ(ball->sensor->translation[2], 0.0f);
    EXPECT_FLOAT_EQ(ball->sensor->rotation[3], 1.0f);
    EXPECT_EQ(device.data_requests, 2);

    // Now rotation wins with 20000 against 900, so all translation is dropped. The z angle is
    // turned over, which makes the negative reading a positive one.
    std::int16_t r2[3] = {0, 0, -20000};
    device.send(SpaceballDevice::data(1, t, r2));
    ZIZspaceball_update_dominant(ball->sensor);
    for (int i = 0; i < 3; i++) EXPECT_EQ(ball->sensor->translation[i], 0.0f);
    EXPECT_GT(ball->sensor->rotation[2], 0.0f);
    EXPECT_EQ(ball->sensor->rotation[0], 0.0f);

    // Rezeroing sends the device its "Z" record and also resets the sensor's rotation at once,
    // without a new data packet.
    ZIZspaceball_rezero(ball->sensor);
    DeviceTime::settle();
    EXPECT_EQ(count("Z"), 1);
    EXPECT_FLOAT_EQ(ball->sensor->rotation[3], 1.0f);
    EXPECT_EQ(ball->sensor->rotation[2], 0.0f);
}

TEST_F(Spaceball, HostileStreamNeitherCrashesNorHangs) {
    open_ok();
    // A fixed seed makes each run send the same bytes, and the trace prints it with a failure.
    const unsigned seed = 22;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    report_capture_stdout();
    report_capture_stderr();
    for (int burst = 0; burst < 10; burst++) {
        std::string noise;
        for (int i = 0; i < 200; i++) {
            // Framing and escape bytes often, so packets of every kind form.
            int pick = (int)(random() % 8);
            // One byte in eight is a CR, one a '^' and one a letter from the list; the remaining
            // five are arbitrary values, zero included.
            noise += pick == 0 ? '\r' : pick == 1 ? '^' : pick == 2 ? "@ADKMCEH"[random() % 8] : (char)random();
        }
        device.send(noise);
        frame();
    }
    // The captures end in the reverse order of their start. The warnings that noise may cause are
    // not judged.
    report_captured_stderr();
    report_captured_stdout();
    EXPECT_EQ(_ZIZspaceball_sensor(), ball->sensor) << "the device was given up";
}

} // namespace
