// The SpaceControl driver against the SpaceControl emulator on a replaced
// clock: the opening sequence and the port settings the device sees, a
// probe that fails after its attempts, nibble decoding of data records,
// keys, divisors, the last record of each kind, constraints, and records
// too short or outside the alphabet.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "devices/serial.h"
#include "devices/spacecontrol.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "ziz/vecmath.h"
#include "../report_capture.h"

namespace {

TEST(SpaceControlDecode, NibblesOfTheAlphabet) {
    const char alphabet[] = ZIZ_SPACECONTROL_ALPHABET;
    // A character's place in the alphabet is its value, so index and decoded nibble must agree for
    // all 16.
    for (int n = 0; n < 16; n++) EXPECT_EQ(_ZIZspacecontrol_nibble(alphabet[n]), n) << alphabet[n];

    struct Case {
        const char* id;
        // A data record is 'd', four characters for each of six axes with the highest nibble
        // first, and CR. The 16-bit value is offset by 32768, so "H000" is 0x8000 and gives 0.
        // "GNN?" is 0x7EEF, or 32495, and gives -273.
        std::string record;
        s16 axes[6];
    } cases[] = {
        {"all zero characters", "d" + std::string(24, '0') + "\r", {-32768, -32768, -32768, -32768, -32768, -32768}},
        {"centre", "dH000H000H000H000H000H000\r", {0, 0, 0, 0, 0, 0}},
        {"full range", "d????H00AGNN?00000000H00B\r", {32767, 1, -32768 + 0x7EE0 + 0xF, -32768, -32768, 2}},
        {"foreign character", "dH000H000H000H000H000H00x\r", {0, 0, 0, 0, 0, 0}},
        {"character out of its place", "dH000H000H000H000H000H00a\r", {0, 0, 0, 0, 0, 0}},
        {"short record", "dH000\r", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Filled with 9, so the zeros expected of faulty or short records must have been written
        // by the decoder.
        s16 out[6] = {9, 9, 9, 9, 9, 9};
        _ZIZspacecontrol_decode(out, c.record.c_str());
        for (int i = 0; i < 6; i++) EXPECT_EQ(out[i], c.axes[i]) << "axis " << i;
    }
}

TEST(SpaceControlDecode, EmulatorEncodingRoundTrips) {
    // Includes both ends of the 16-bit range and the values next to zero, where a wrong offset or
    // sign would show.
    const int axes[6] = {0, 1, -1, 32767, -32768, 1234};
    std::string record = SpaceControlDevice::data(axes);
    s16 out[6];
    _ZIZspacecontrol_decode(out, record.c_str());
    for (int i = 0; i < 6; i++) EXPECT_EQ(out[i], axes[i]);
}

TEST(SpaceControlLine, CopyStopsAfterCROrAtTheLimit) {
    // One place more than the limit, for the terminating zero.
    char to[ZIZ_SPACECONTROL_LINE + 1];
    _ZIZspacecontrol_copyline(to, "kA00\rtail");
    EXPECT_STREQ(to, "kA00\r");
    // Without a CR the copy must stop by length alone, at ZIZ_SPACECONTROL_LINE characters.
    std::string endless(400, 'x');
    _ZIZspacecontrol_copyline(to, endless.c_str());
    EXPECT_EQ(std::string(to).size(), (std::size_t)ZIZ_SPACECONTROL_LINE);
}

class SpaceControl : public ::testing::Test {
  protected:
    // The driver's state is reset before each test, so divisors or motion left by an earlier one
    // do not count. The port is opened with two stop bits, unlike the Spaceball's.
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(2);
        _ZIZspacecontrol_reset();
        ZIZserialport* port = ZIZserial_open("COM2", 9600, 'N', 8, 2);
        ASSERT_NE(port, nullptr);
        mouse = new BareSensor(port);
    }
    void TearDown() override { delete mouse; }
    // A good open must also be a silent one, so whatever it prints fails the test.
    void open_ok() {
        report_capture_stdout();
        int result = ZIZspacecontrol_open(mouse->sensor);
        std::string out = report_captured_stdout();
        ASSERT_EQ(result, 1) << out;
        EXPECT_EQ(out, "");
    }
    // The device's records reach the port, then one update.
    void frame(const std::string& records) {
        device.send(records);
        ZIZspacecontrol_update(mouse->sensor);
    }
    SpaceControlDevice device;
    // Takes the device's address and therefore has to be declared after it.
    DeviceTime time{{&device}};
    BareSensor* mouse = nullptr;
};

TEST_F(SpaceControl, OpensIdentifiesAndConfigures) {
    open_ok();
    EXPECT_EQ(device.baud(), 9600);
    EXPECT_EQ(device.data_bits(), 8);
    EXPECT_EQ(device.parity(), 'N');
    EXPECT_EQ(device.stop_bits(), 2);
    EXPECT_TRUE(device.raw());
    // The complete list is compared, so an extra or repeated record fails too: two version
    // queries, then the configuration.
    EXPECT_EQ(device.records, (std::vector<std::string>{"vQ", "vQ", "m3", "z", "q00", "p?B", "n:"}));
    // The open sleeps 3500 in all: two waits of 1000 and six of 250. The replaced clock adds these
    // up.
    EXPECT_EQ(DeviceTime::slept(), 1000 + 1000 + 6 * 250);
    EXPECT_EQ(device.unread(), 0) << "the open left input for the first update";
}

TEST_F(SpaceControl, ProbeFailsAfterItsAttempts) {
    device.present = false;
    report_capture_stdout();
    EXPECT_EQ(ZIZspacecontrol_open(mouse->sensor), 0);
    EXPECT_EQ(report_captured_stdout(), "DavuvOdirazo Warning: SpaceControl Not Found!\n\r");
    // The two opening queries are followed by one more for each attempt, and each attempt waits
    // 1000. A device that stays silent thus costs a bounded time.
    EXPECT_EQ(device.version_queries, 2 + ZIZ_SPACECONTROL_ATTEMPTS);
    EXPECT_EQ(DeviceTime::slept(), 1000 + 1000 + ZIZ_SPACECONTROL_ATTEMPTS * 1000);
}

TEST_F(SpaceControl, AnotherDeviceIsNotASpaceControl) {
    // This device does answer the version query, so the driver must judge the text of the reply
    // and not only that one came.
    device.version = "vTRACKBALL 2.0\r";
    report_capture_stdout();
    EXPECT_EQ(ZIZspacecontrol_open(mouse->sensor), 0);
    EXPECT_EQ(report_captured_stdout(), "DavuvOdirazo Warning: SpaceControl Not Found!\n\r");
}

TEST_F(SpaceControl, NoPortFailsSilently) {
    BareSensor none(nullptr);
    report_capture_stdout();
    EXPECT_EQ(ZIZspacecontrol_open(none.sensor), 0);
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(ZIZspacecontrol_open(nullptr), 0);
}

TEST_F(SpaceControl, MotionKeysAndDivisors) {
    open_ok();
    mouse->sensor->sensitivity = 2.0f;
    mouse->sensor->angularrate = 0.5f;
    const int axes[6] = {1000, -2000, 3000, 400, -500, 600};
    // The scale record comes after the data record but applies to it, so motion is worked out only
    // when all waiting records have been read. In "qAB" the digits are 1 and 2, and a divisor is
    // (digit + 1) * 1000: 2000 for translation, 3000 for rotation.
    frame(SpaceControlDevice::data(axes) + "kA00\r" + "qAB\r");
    EXPECT_EQ(mouse->sensor->buttons, 1u);
    EXPECT_FLOAT_EQ(_ZIZspacecontrol_divisor(0), 2000.0f);
    EXPECT_FLOAT_EQ(_ZIZspacecontrol_divisor(1), 3000.0f);

    // In terms of the decoded axes: x = a0 s, y = -a1 s, z = -a2 s, angles
    // a3 r, -a4 r, -a5 r.
    float s = 2.0f / 2000.0f, r = 0.5f / 3000.0f;
    EXPECT_FLOAT_EQ(mouse->sensor->translation[0], 1000 * s);
    EXPECT_FLOAT_EQ(mouse->sensor->translation[1], 2000 * s);
    EXPECT_FLOAT_EQ(mouse->sensor->translation[2], -3000 * s);
    float q[4];
    ZIZeuler_toquat(400 * r, 500 * r, -600 * r, q);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(mouse->sensor->rotation[i], q[i], 1e-6) << i;

    // Without records: no keys, the same motion again.
    ZIZspacecontrol_update(mouse->sensor);
    EXPECT_EQ(mouse->sensor->buttons, 0u);
    EXPECT_FLOAT_EQ(mouse->sensor->translation[0], 1000 * s);
}

TEST_F(SpaceControl, LastRecordOfEachKindCounts) {
    open_ok();
    const int first[6] = {100, 0, 0, 0, 0, 0}, last[6] = {-300, 0, 0, 0, 0, 0};
    // Two records of each kind in one frame, with an unknown kind between them that must be
    // skipped. The later ones replace the earlier: x is -300 and not the sum -200.
    frame(SpaceControlDevice::data(first) + "kB00\r" + "qBB\r" + "xjunk\r" + SpaceControlDevice::data(last) +
          "k00A\r" + "q00\r");
    // The first character after 'k' is the lowest nibble, so "k00A" gives 0x100. The 2 from "kB00"
    // is not merged in.
    EXPECT_EQ(mouse->sensor->buttons, 0x100u);
    EXPECT_FLOAT_EQ(_ZIZspacecontrol_divisor(0), 1000.0f);
    EXPECT_FLOAT_EQ(mouse->sensor->translation[0], -300 / 1000.0f);
    EXPECT_EQ(device.unread(), 0);
}

TEST_F(SpaceControl, BadRecords) {
    open_ok();
    const int axes[6] = {500, 0, 0, 0, 0, 0};
    frame(SpaceControlDevice::data(axes));
    // Motion must be present first, otherwise the zero expected next could be left from the start.
    ASSERT_GT(mouse->sensor->translation[0], 0.0f);
    // A character outside the alphabet: no motion this frame.
    frame("dH000H000H000H000H000H00x\r");
    EXPECT_EQ(mouse->sensor->translation[0], 0.0f);
    // Key and scale records without their characters are ignored.
    frame("kA\r" + std::string("q\r"));
    EXPECT_EQ(mouse->sensor->buttons, 0u);
    EXPECT_FLOAT_EQ(_ZIZspacecontrol_divisor(0), 1000.0f);
    // A record without CR longer than a record: taken in pieces, no harm.
    frame(std::string(600, 'd') + "\r");
    EXPECT_EQ(mouse->sensor->translation[0], 0.0f);
}

TEST_F(SpaceControl, ConstraintsZeroTheirAxes) {
    open_ok();
    mouse->sensor->constraints = ZIZ_NO_TY | ZIZ_NO_RX | ZIZ_NO_RZ;
    const int axes[6] = {1000, 1000, 1000, 1000, 1000, 1000};
    frame(SpaceControlDevice::data(axes));
    EXPECT_NE(mouse->sensor->translation[0], 0.0f);
    EXPECT_EQ(mouse->sensor->translation[1], 0.0f);
    EXPECT_NE(mouse->sensor->translation[2], 0.0f);
    float q[4];
    // Only the y angle is left free. With the reading 1000 and the divisor 1000 it is exactly
    // -angularrate.
    ZIZeuler_toquat(0.0f, -1000 * mouse->sensor->angularrate / 1000.0f, 0.0f, q);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(mouse->sensor->rotation[i], q[i], 1e-6) << i;
}

TEST_F(SpaceControl, FullDeflectionKeepsItsDirection) {
    open_ok();
    const int axes[6] = {0, 0, -32768, 0, 0, 0};
    frame(SpaceControlDevice::data(axes));
    // Negating -32768 gives 32768, which does not fit 16 bits and would wrap back to a negative
    // value. The result is held at 32767 instead.
    EXPECT_FLOAT_EQ(mouse->sensor->translation[2], 32767 / 1000.0f) << "z = -a2 s must stay positive";
}

TEST_F(SpaceControl, CloseAndNull) {
    open_ok();
    ZIZspacecontrol_close(mouse->sensor);
    ZIZspacecontrol_close(nullptr);
    ZIZspacecontrol_update(nullptr);
}

TEST_F(SpaceControl, HostileStreamThenAValidRecord) {
    open_ok();
    const unsigned seed = 22;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int burst = 0; burst < 20; burst++) {
        std::string noise;
        for (int i = 0; i < 300; i++) {
            int pick = (int)(random() % 6);
            // One byte in six is a CR, one a record letter and one a character of the alphabet;
            // the other half is arbitrary. Complete records of all three kinds can form this way.
            noise += pick == 0 ? '\r' : pick == 1 ? "dkq"[random() % 3] : pick == 2 ? "0AB3D56GH9:K<MN?"[random() % 16]
                                                                          : (char)random();
        }
        frame(noise);
    }
    const int axes[6] = {700, 0, 0, 0, 0, 0};
    // The leading CR ends whatever unfinished record the noise left, so the valid one starts
    // cleanly.
    frame("\r" + SpaceControlDevice::data(axes));
    // The noise may have contained a scale record, so the divisor in force is asked for and not
    // assumed to be 1000.
    EXPECT_FLOAT_EQ(mouse->sensor->translation[0], 700 / _ZIZspacecontrol_divisor(0));
}

} // namespace
