// The Polhemus drivers against their emulator on a replaced clock: the
// opening sequence with its waits, the alignment command from the first
// text frame, short and unreadable set-up frames, binary records with the
// axis mapping, records in two parts, misses and their warning, constraints;
// and the two-receiver driver: one tracker, two sensors moved by unit 1.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "devices/polhemus.h"
#include "ziz/sensor.h"
#include "devices/serial.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "../report_capture.h"
#include "tracker_log.h"

namespace {

/* The tracker: text frames for the two output lists; in binary mode, per
 * 'P', the next reply of the script, or the standing reply once the script
 * is used up. */
class PolhemusDevice : public PtyDevice {
  public:
    /* A binary record of station 1 or 2: the 3-byte header, seven 16-bit
     * values, CR LF (19 bytes). */
    static std::string binary(const int v[7], int station = 1) {
        // Header of 3 bytes, 7 values of 2 bytes and CR LF make 3 + 14 + 2 = 19 bytes; the
        // split-record tests below cut at offsets that rely on this length.
        std::string s = "0" + std::to_string(station) + " ";
        for (int i = 0; i < 7; i++) s += le16(v[i]);
        return s + "\r\n";
    }
    // Filled even while the device is silent, because on_input logs before it decides whether to
    // answer.
    std::vector<Sent> log;
    // Position (1, 2, 3), then the three axis vectors of an unrotated receiver. The opening test
    // derives its expected alignment command from these twelve numbers.
    std::string align = text_frame({1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 89);
    std::string quat = text_frame({1, 2, 3, 1, 0, 0, 0}, 54);
    std::deque<std::string> script;
    // Empty unless a test sets it, so once the script is used up a binary request brings no record
    // and the driver counts misses.
    std::string standing;
    bool silent = false;

  protected:
    // Expects whole commands: the output lists are recognised at the start of the chunk and 'P' at
    // its end. The chunk must not be empty, since back() is called on it.
    void on_input(const std::string& bytes) override {
        PtyDevice::on_input(bytes);
        log.push_back({DeviceTime::now(), bytes});
        // Case matters: 'F' selects text and 'f' binary. Modes and lists are updated before the
        // reply is chosen, so a 'P' at the end of the same chunk is answered in the new mode.
        if (bytes.find('F') != std::string::npos) ascii_ = true;
        if (bytes.find('f') != std::string::npos) ascii_ = false;
        // rfind with position 0 is a prefix test. The first list is answered with the alignment
        // frame, the second with the quaternion frame.
        if (bytes.rfind("O2,5,6,7,1", 0) == 0) list_ = 0;
        if (bytes.rfind("O2,11,1", 0) == 0) list_ = 1;
        if (bytes.back() != 'P' || silent) return;
        if (ascii_) {
            send(list_ == 0 ? align : quat);
        } else if (!script.empty()) {
            send(script.front());
            script.pop_front();
        } else {
            send(standing);
        }
    }

  private:
    bool ascii_ = true;
    int list_ = 0;
};

class Polhemus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(1);
        // The port name follows from publish(1) above, so the device has to be published before
        // the port is opened.
        ZIZserialport* port = ZIZserial_open("COM1", 9600, 'N', 8, 1);
        ASSERT_NE(port, nullptr);
        tracker = new BareSensor(port);
    }
    void TearDown() override { delete tracker; }
    // Captures the driver's console output around the open and returns it, so a test can compare
    // the exact warning as well as the result.
    std::string open(int expect) {
        report_capture_stdout();
        int result = ZIZisotrak_open(tracker->sensor);
        std::string out = report_captured_stdout();
        EXPECT_EQ(result, expect) << out;
        return out;
    }
    void update() {
        // The emulator has to read the pending 'P' and answer it before the driver looks at the
        // port; otherwise the update would count a miss.
        DeviceTime::settle();
        ZIZisotrak_update(tracker->sensor);
    }
    PolhemusDevice device;
    // Declared after the device because it takes its address: members are built in this order and
    // destroyed in reverse, so the clock goes before the device it refers to.
    DeviceTime time{{&device}};
    // Null until SetUp has a port, so that TearDown can delete it even when an assertion ends
    // SetUp early.
    BareSensor* tracker = nullptr;
};

TEST_F(Polhemus, OpeningSequenceAndTimings) {
    EXPECT_EQ(open(1), "");
    EXPECT_EQ(device.baud(), 9600);
    EXPECT_EQ(device.data_bits(), 8);
    // Origin (1, 2, 3), +x and +y ten units along the receiver's axes.
    std::string align = "A1,   1.00,   2.00,   3.00,  11.00,   2.00,   3.00,   1.00,  12.00,   3.00\r";
    // Times are in milliseconds on the replaced clock. The reset byte goes out at 1000 and is
    // followed by a wait of 3000; after that each command comes 1000 after the one before, ending
    // at 11000.
    std::vector<Sent> expect = {{1000, "\x19"},       {4000, "F"},        {5000, "O2,5,6,7,1\r"}, {6000, "P"},
                                {7000, align},        {8000, "O2,11,1\r"}, {9000, "P"},            {10000, "f"},
                                {11000, "P"}};
    DeviceTime::settle();
    ASSERT_EQ(device.log.size(), expect.size());
    for (std::size_t i = 0; i < expect.size(); i++) {
        EXPECT_EQ(device.log[i].bytes, expect[i].bytes) << i;
        // The closing 'P' is compared by content alone, without its time: the open does not sleep
        // after it.
        if (i + 1 < expect.size()) {
            EXPECT_NEAR((double)device.log[i].at, (double)expect[i].at, 10.0) << device.log[i].bytes;
        }
    }
    // 3000 after the reset byte and seven waits of 1000 are 10000, exactly the distance from the
    // first command at 1000 to the last at 11000.
    EXPECT_EQ(DeviceTime::slept(), 3000 + 7 * 1000);
}

TEST_F(Polhemus, ShortOrUnreadableFramesFailTheOpen) {
    // Each case stops the open at its first text frame in another way: no bytes, 40 bytes instead
    // of 89, 89 bytes without numbers (3 + 84 + 2), and three numbers where twelve are needed.
    struct Case {
        const char* id;
        bool silent;
        std::string align;
    } cases[] = {
        {"silent", true, ""},
        {"short frame", false, std::string(40, '1')},
        {"letters instead of numbers", false, "01 " + std::string(84, 'x') + "\r\n"},
        {"too few numbers", false, text_frame({1, 2, 3}, 89)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        device.silent = c.silent;
        // An empty string keeps the frame already set, which suits the silent case because nothing
        // is sent there.
        if (!c.align.empty()) device.align = c.align;
        EXPECT_EQ(open(0), "ZIZ Warning: Polhemus not responding.\n");
        // What the failed open left unread would be taken for the start of the next case's frame,
        // so it is let in and thrown away.
        DeviceTime::settle();
        char drain[256];
        (void)ZIZserial_read(tracker->sensor->serial, drain, sizeof drain, 0);
    }
}

TEST_F(Polhemus, RecordsBecomeRelativeMotion) {
    open(1);
    // Binary values 16384 and -16384 are 0.5 and -0.5.
    const int still[7] = {0, 0, 0, 32767, 0, 0, 0};
    // By the axis mapping this is engine x = -0.5, y = 8192 / 32768 = 0.25 and z = 0.5. The 32767
    // is the quaternion's real part, just under 1.
    const int moved[7] = {16384, -16384, 8192, 32767, 0, 0, 0};
    // Can be set after the open because the open's last 'P' is still unanswered; the settle in the
    // first update answers it with the first record.
    device.script = {PolhemusDevice::binary(still), PolhemusDevice::binary(moved), PolhemusDevice::binary(moved)};
    tracker->sensor->sensitivity = 2.0f;
    update(); // first record: from the open's zero reading
    update();
    // engine x = tracker y, y = tracker z, z = tracker x.
    EXPECT_NEAR(tracker->sensor->translation[0], 2 * -0.5, 1e-5);
    EXPECT_NEAR(tracker->sensor->translation[1], 2 * 0.25, 1e-5);
    EXPECT_NEAR(tracker->sensor->translation[2], 2 * 0.5, 1e-5);
    // The stored position stays in tracker scale, 0.5 and not 1.0: sensitivity multiplies the
    // reported motion, not the reading the next difference is taken from.
    EXPECT_NEAR(tracker->sensor->lastposition[2], 0.5, 1e-5);
    // The same reading again: no translation, identity rotation.
    update();
    for (int i = 0; i < 3; i++) EXPECT_NEAR(tracker->sensor->translation[i], 0.0, 1e-6);
    // Compared without its sign, since a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(tracker->sensor->rotation[3]), 1.0, 1e-5);
}

TEST(PolhemusDecode, AxisMappingOfTheQuaternion) {
    // Seven different values, so that any two swapped places show up. The real part 4 goes last,
    // and the vector part (5, 6, 7) is turned like the position into (6, 7, 5).
    std::string r = PolhemusDevice::binary((const int[7]){1, 2, 3, 4, 5, 6, 7});
    float p[3], q[4];
    // The decoder starts at the values, so the 3-byte header is skipped here.
    _ZIZpolhemus_decode((const u8*)r.data() + 3, p, q);
    const float k = 1 / 32768.0f;
    EXPECT_FLOAT_EQ(p[0], 2 * k);
    EXPECT_FLOAT_EQ(p[1], 3 * k);
    EXPECT_FLOAT_EQ(p[2], 1 * k);
    EXPECT_FLOAT_EQ(q[0], 6 * k);
    EXPECT_FLOAT_EQ(q[1], 7 * k);
    EXPECT_FLOAT_EQ(q[2], 5 * k);
    EXPECT_FLOAT_EQ(q[3], 4 * k);
}

TEST_F(Polhemus, RecordInTwoPartsAndMisses) {
    open(1);
    const int moved[7] = {16384, 0, 0, 32767, 0, 0, 0};
    std::string record = PolhemusDevice::binary(moved);
    // Ten of the 19 bytes: the header and three and a half values. The driver has to keep them
    // until the other nine arrive, or the second update could not give the motion.
    device.send(record.substr(0, 10));
    ZIZisotrak_update(tracker->sensor);
    EXPECT_EQ(tracker->sensor->translation[2], 0.0f) << "half a record gives no motion";
    device.send(record.substr(10));
    ZIZisotrak_update(tracker->sensor);
    EXPECT_NEAR(tracker->sensor->translation[2], 0.5, 1e-5);

    // Fifteen misses: the warning and a new request.
    device.log.clear();
    report_capture_stdout();
    for (int i = 0; i < ZIZ_POLHEMUS_MISSES; i++) ZIZisotrak_update(tracker->sensor);
    // Three dots here, one in the warning of a failed open. Comparing the whole output also shows
    // that fifteen misses warn once.
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Polhemus not responding...\n");
    DeviceTime::settle();
    ASSERT_FALSE(device.log.empty());
    EXPECT_EQ(device.log.back().bytes.back(), 'P');
}

TEST_F(Polhemus, ConstraintsZeroTranslationOnly) {
    open(1);
    // Every axis moves by 0.5, so a zero can come only from the constraint; engine y, left free,
    // is the tracker's z.
    const int moved[7] = {16384, 16384, 16384, 32767, 0, 0, 0};
    device.script = {PolhemusDevice::binary(moved)};
    tracker->sensor->constraints = ZIZ_NO_TX | ZIZ_NO_TZ;
    update();
    EXPECT_EQ(tracker->sensor->translation[0], 0.0f);
    EXPECT_NEAR(tracker->sensor->translation[1], 0.5, 1e-5);
    EXPECT_EQ(tracker->sensor->translation[2], 0.0f);
}

TEST_F(Polhemus, CloseReinitialises) {
    open(1);
    device.log.clear();
    ZIZisotrak_close(tracker->sensor);
    // Read without a settle, so the byte must have reached the tracker by the time the close
    // returns.
    ASSERT_FALSE(device.log.empty());
    EXPECT_EQ(device.log.back().bytes.back(), '\x19');
    ZIZisotrak_close(nullptr);
    ZIZisotrak_update(nullptr);
    EXPECT_EQ(ZIZisotrak_open(nullptr), 0);
}

/* Two receivers on one tracker: unit 1 with the port, unit 2 without. */
class Polhemus2 : public Polhemus {
  protected:
    void SetUp() override {
        // Comes first because it creates the tracker whose unit is set next.
        Polhemus::SetUp();
        tracker->sensor->unit = 1;
        second.sensor->unit = 2;
    }
    void TearDown() override {
        // Runs after tests that have closed these sensors already, so closing twice has to be
        // harmless. Both closes come before the base class deletes the tracker.
        ZIZisotrak2_close(second.sensor);
        ZIZisotrak2_close(tracker->sensor);
        Polhemus::TearDown();
    }
    // One reply of the two-receiver tracker: 38 bytes, station 1 first.
    static std::string pair(const int one[7], const int two[7]) {
        return PolhemusDevice::binary(one, 1) + PolhemusDevice::binary(two, 2);
    }
    int open2(ZIZsensor* sensor) {
        report_capture_stdout();
        int result = ZIZisotrak2_open(sensor);
        warnings = report_captured_stdout();
        return result;
    }
    // Removes replies still waiting at the port, so that the next update starts at a record
    // boundary with what the test sends by hand.
    void drain() {
        char bytes[256];
        (void)ZIZserial_read(tracker->sensor->serial, bytes, sizeof bytes, 0);
    }
    BareSensor second{nullptr};
    std::string warnings;
};

const int STILL[7] = {0, 0, 0, 32767, 0, 0, 0};

TEST_F(Polhemus2, OpeningTakesFiveFirstPairs) {
    // Receiver 2 starts half a unit along the tracker's x, turned about z.
    const int turned[7] = {16384, 0, 0, 23170, 0, 0, 23170};
    device.standing = pair(STILL, turned);
    ASSERT_EQ(open2(tracker->sensor), 1) << warnings;
    DeviceTime::settle();
    std::vector<std::string> sent;
    for (const Sent& c : device.log) sent.push_back(c.bytes);
    // Unlike the one-receiver open, this one asks for no alignment frame and sends no 'A' command;
    // it goes to binary and requests five pairs.
    EXPECT_EQ(sent, (std::vector<std::string>{"\x19", "F", "O2,11,1\r", "f", "P", "P", "P", "P", "P"}));
    EXPECT_EQ(DeviceTime::slept(), 3000 + 3 * 1000 + 5 * 400 + 500);

    ASSERT_EQ(open2(second.sensor), 1);
    // Unit 2's last reading is its first one, the orientation conjugated.
    float p[3], q[4];
    ZIZsensor_getlastrecord(second.sensor, p, q);
    EXPECT_NEAR(p[2], 0.5, 1e-5);
    EXPECT_NEAR(q[1], -23170 / 32768.0, 1e-5) << "tracker q3 is engine y, conjugated";
    EXPECT_NEAR(q[3], 23170 / 32768.0, 1e-5);
    // Cleared after the second open but before the settle, so the single 'P' found below is the
    // one that opening unit 2 sent.
    device.log.clear();
    DeviceTime::settle();
    ASSERT_EQ(device.log.size(), 1u);
    EXPECT_EQ(device.log[0].bytes, "P");
}

TEST_F(Polhemus2, UnitOneMovesBothReceivers) {
    device.standing = pair(STILL, STILL);
    ASSERT_EQ(open2(tracker->sensor), 1);
    ASSERT_EQ(open2(second.sensor), 1);
    // The request left by the opens is answered with a still pair, which is then discarded; the
    // update below must see the moved pair first.
    DeviceTime::settle();
    drain();
    const int one[7] = {0, 16384, 0, 32767, 0, 0, 0};
    const int two[7] = {0, 0, -16384, 32767, 0, 0, 0};
    // Later requests now bring nothing, which the misses further down depend on.
    device.standing.clear();
    device.send(pair(one, two));
    second.sensor->sensitivity = 2.0f;
    ZIZisotrak2_update(second.sensor); // unit 2 does nothing of its own
    EXPECT_EQ(second.sensor->translation[1], 0.0f);
    ZIZisotrak2_update(tracker->sensor);
    // engine x = tracker y, y = tracker z.
    EXPECT_NEAR(tracker->sensor->translation[0], 0.5, 1e-5);
    EXPECT_NEAR(second.sensor->translation[1], 2 * -0.5, 1e-5);
    EXPECT_NEAR(second.sensor->lastposition[1], -0.5, 1e-5);
    DeviceTime::settle();
    EXPECT_EQ(device.log.back().bytes, "P") << "the next pair is asked for";

    // Half a pair: no motion for either; the fifteenth miss asks again.
    device.send(pair(one, two).substr(0, 20));
    device.log.clear();
    report_capture_stdout();
    for (int i = 0; i < ZIZ_POLHEMUS_MISSES; i++) ZIZisotrak2_update(tracker->sensor);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Polhemus not responding...\n");
    EXPECT_EQ(tracker->sensor->translation[0], 0.0f);
    EXPECT_EQ(second.sensor->translation[1], 0.0f);
    DeviceTime::settle();
    // One request for fifteen updates: the misses before the last do not ask again.
    ASSERT_EQ(device.log.size(), 1u);
    EXPECT_EQ(device.log[0].bytes, "P");

    // Unit 1 gone: unit 2 stands still, without a word.
    ZIZisotrak2_close(tracker->sensor);
    // A leftover value, so that the zero below proves the update wrote it.
    second.sensor->translation[1] = 7.0f;
    report_capture_stdout();
    ZIZisotrak2_update(second.sensor);
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(second.sensor->translation[1], 0.0f);
}

TEST_F(Polhemus2, RefusedOpensAndClosedUnits) {
    EXPECT_EQ(open2(second.sensor), 0) << "unit 2 before any unit 1";
    device.silent = true;
    // The failed open must not keep the port taken, since the same sensor opens successfully a few
    // lines on.
    EXPECT_EQ(open2(tracker->sensor), 0);
    EXPECT_EQ(warnings, "ZIZ Warning: Polhemus not responding.\n");
    device.silent = false;
    device.standing = pair(STILL, STILL);
    ASSERT_EQ(open2(tracker->sensor), 1);
    BareSensor again(tracker->sensor->serial);
    again.sensor->unit = 1;
    EXPECT_EQ(ZIZisotrak2_open(again.sensor), 0) << "one shared record per port";
    again.sensor->serial = nullptr;
    EXPECT_EQ(ZIZisotrak2_open(again.sensor), 0) << "unit 1 without a port";
    again.sensor->unit = 3;
    EXPECT_EQ(ZIZisotrak2_open(again.sensor), 0);

    // Unit 2 closed first: unit 1's updates leave it alone.
    ASSERT_EQ(open2(second.sensor), 1);
    ZIZisotrak2_close(second.sensor);
    const int one[7] = {0, 16384, 16384, 32767, 0, 0, 0};
    DeviceTime::settle();
    drain();
    device.standing.clear();
    // Here the 7 has to survive: the pair holds motion for station 2 as well, but a closed unit is
    // no longer written to.
    second.sensor->translation[1] = 7.0f;
    device.send(pair(one, one));
    ZIZisotrak2_update(tracker->sensor);
    EXPECT_NEAR(tracker->sensor->translation[1], 0.5, 1e-5);
    EXPECT_EQ(second.sensor->translation[1], 7.0f);

    ZIZisotrak2_close(tracker->sensor);
    report_capture_stdout();
    // A closed unit 1 is reported, whereas unit 2 without its unit 1 stayed silent in the test
    // above.
    ZIZisotrak2_update(tracker->sensor);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: ZIZisotrak2_update called with inappropriate sensor argument.\n");
    ZIZisotrak2_update(nullptr);
    ZIZisotrak2_close(nullptr);
    EXPECT_EQ(ZIZisotrak2_open(nullptr), 0);
}

} // namespace
