// The Logitech and CrystalEyesVR drivers against their emulator on a
// replaced clock: the reset sequence (speed switch, diagnostics), the first
// record with a receiver out of range (bounded), record decoding, the flag
// bit, the suspend button, stalls and the CrystalEyesVR head turn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/logitech.h"
#include "devices/serial.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "../report_capture.h"
#include "tracker_log.h"
#include "ziz/vecmath.h"

namespace {

/* The tracker: answers the diagnostics and one record per "*d". */
class LogitechDevice : public PtyDevice {
  public:
    /* A record: flag byte, three 21-bit positions, three 14-bit angles. */
    static std::string record(int flags, const int r[3], const int a[3]) {
        // 1 + 3 x 3 + 3 x 2 = 16 bytes. Only the flag byte may have its top bit set; the others
        // carry seven bits each, high part first, which lets a reader find where a record starts.
        std::string s(1, (char)flags);
        for (int i = 0; i < 3; i++) {
            // The mask keeps the low 21 bits of the two's complement value, so negative positions
            // survive the split: -500 becomes 2096652 and goes out as 7F 7C 0C.
            int v = r[i] & 0x1FFFFF;
            s += (char)(v >> 14 & 0x7f);
            s += (char)(v >> 7 & 0x7f);
            s += (char)(v & 0x7f);
        }
        for (int i = 0; i < 3; i++) {
            // Angles are in fortieths of a degree: 90 degrees is 3600, sent as 1C 10.
            s += (char)(a[i] >> 7 & 0x7f);
            s += (char)(a[i] & 0x7f);
        }
        return s;
    }
    std::vector<Sent> log;
    // The reply that lets an open go on. The hex escape ends at '=', which is not a hex digit, so
    // this is two bytes.
    std::string diagnostics = "\xBF=";
    int out_of_range = 0; /* first records with bit 5 */
    std::string next = record(0x80, (const int[3]){0, 0, 0}, (const int[3]){0, 0, 0});
    bool answers = true;
    int requests = 0;

  protected:
    // Commands are matched against the whole chunk, so each has to arrive in a piece of its own.
    // The log is written before any reply, which keeps its times those of arrival.
    void on_input(const std::string& bytes) override {
        PtyDevice::on_input(bytes);
        log.push_back({DeviceTime::now(), bytes});
        if (bytes == std::string("\x2A\x05")) send(diagnostics);
        if (bytes == "*d") {
            // Counted before the check below, so that requests left unanswered still show in the
            // total.
            requests++;
            if (!answers) return;
            if (out_of_range > 0) {
                out_of_range--;
                // 0xA0 is the record's flag bit 0x80 together with bit 5, 0x20, which reports the
                // receiver out of range.
                send(record(0xA0, (const int[3]){0, 0, 0}, (const int[3]){0, 0, 0}));
            } else {
                send(next);
            }
        }
    }
};

class Logitech : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(2);
        // Opened at 1200 baud with 7 data bits, unlike what the driver ends up with, so the later
        // check of 19200 and 8 shows that the driver itself made the change.
        ZIZserialport* port = ZIZserial_open("COM2", 1200, 'N', 7, 1);
        ASSERT_NE(port, nullptr);
        tracker = new BareSensor(port);
    }
    // If SetUp stopped at an assertion the pointer is still null, and deleting null does nothing.
    void TearDown() override { delete tracker; }
    std::string open(int expect, bool crystal = false) {
        report_capture_stdout();
        int result = crystal ? ZIZcrystaleyes_open(tracker->sensor) : ZIZlogitech_open(tracker->sensor);
        std::string out = report_captured_stdout();
        EXPECT_EQ(result, expect) << out;
        return out;
    }
    LogitechDevice device;
    DeviceTime time{{&device}};
    BareSensor* tracker = nullptr;
};

TEST(LogitechDecode, Values) {
    // 0x40 in the first byte is bit 20 of the joined value, the sign bit, hence -1048576. The
    // angle is 0x70 x 128 + 0x40 = 14400, a full 360 degrees in fortieths.
    const u8 neg[3] = {0x40, 0x00, 0x00}, one[3] = {0x00, 0x00, 0x01}, angle[2] = {0x70, 0x40};
    EXPECT_EQ(_ZIZlogitech_value21(neg), -1048576);
    EXPECT_EQ(_ZIZlogitech_value21(one), 1);
    EXPECT_EQ(_ZIZlogitech_value14(angle), 14400);
}

TEST_F(Logitech, ResetSwitchesSpeedAndOpens) {
    EXPECT_EQ(open(1), "");
    EXPECT_EQ(device.baud(), 19200);
    EXPECT_EQ(device.data_bits(), 8);
    DeviceTime::settle();
    std::vector<std::string> sent;
    for (const Sent& s : device.log) sent.push_back(s.bytes);
    // The first "*d" fetches the record the open waits for; the second asks ahead for the one the
    // first update will read.
    EXPECT_EQ(sent, (std::vector<std::string>{"*>", "\x2A\x05", "*d", "*d"}));
    // Line reset 150 + 400, reset 1000, settle 100 + 100, diagnostics 500, first record 100.
    EXPECT_EQ(DeviceTime::slept(), 150 + 400 + 1000 + 200 + 500 + 100);
    // When each reached the tracker (the fake clock starts at 1000).
    const double at[4] = {1550, 2750, 3250, 3350};
    // Must stop the test on a mismatch, since the loop below indexes the log up to 3.
    ASSERT_EQ(device.log.size(), 4u);
    // The sleeps add up from 1000: 150 + 400 gives 1550, 1000 + 200 more 2750, 500 more 3250 and
    // 100 more 3350.
    for (int i = 0; i < 4; i++) EXPECT_NEAR((double)device.log[i].at, at[i], 10.0) << i;
    // The same byte that AngleVariants sets to pick variant 1 of the angle decoding.
    EXPECT_EQ(*(const u8*)tracker->sensor->rawdata2, 1);
}

TEST_F(Logitech, FailedDiagnostics) {
    struct Case {
        const char* id;
        std::string reply;
        std::string out;
    } cases[] = {
        {"silent", "", "ZIZ Warning: Logitech device not responding.\nZIZ Warning: Couldn't open Logitech.\n"},
        {"bad reply", "\xBFX",
         "ZIZ Warning: Logitech device: diagnostics failed.\nZIZ Warning: Logitech device: returned bf 58\n"
         "ZIZ Warning: Couldn't open Logitech.\n"},
    };
    // Both cases open the same sensor, so a failed open must leave it and its port fit for another
    // try.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        device.diagnostics = c.reply;
        EXPECT_EQ(open(0), c.out);
    }
}

TEST_F(Logitech, ReceiverOutOfRangeIsWaitedForThenGivenUp) {
    device.out_of_range = 2;
    std::string warn = "ZIZ Warning: Please move logitech receiver in range of transmitter.\n";
    EXPECT_EQ(open(1), warn + warn);

    // More than the driver will wait for, so this open has to give up instead of looping until the
    // receiver returns.
    device.out_of_range = 1000;
    std::string out = open(0);
    EXPECT_NE(out.find("Couldn't get first record from Logitech.\n"), std::string::npos);
    // The count was not cleared between the opens, so the bound covers the requests of both.
    EXPECT_LE(device.requests, 2 + 2 + ZIZ_LOGITECH_RANGE_ATTEMPTS + 1 + 1 + 1);
}

TEST_F(Logitech, NoFirstRecord) {
    // Only "*d" goes unanswered: the diagnostics still pass, and the failure comes at the first
    // record.
    device.answers = false;
    EXPECT_EQ(open(0), "ZIZ Warning: Couldn't get first record from Logitech.\n");
}

TEST_F(Logitech, RecordsFlagAndSuspend) {
    open(1);
    // The record requested at the end of the open arrives here and is then thrown away. With
    // answers off as well, the updates see only the records sent by hand.
    DeviceTime::settle();
    char drain[64];
    (void)ZIZserial_read(tracker->sensor->serial, drain, sizeof drain, 0);
    device.answers = false;
    // r0 = -500, r1 = 250, r2 = 1000: position (0.5, 1.0, 0.25).
    device.send(LogitechDevice::record(0x80 | 0x01, (const int[3]){-500, 250, 1000}, (const int[3]){0, 0, 0}));
    ZIZlogitech_update(tracker->sensor);
    // The first record was all zeros, so the motion equals the position itself.
    EXPECT_NEAR(tracker->sensor->translation[0], 0.5, 1e-5);
    EXPECT_NEAR(tracker->sensor->translation[1], 1.0, 1e-5);
    EXPECT_NEAR(tracker->sensor->translation[2], 0.25, 1e-5);
    EXPECT_EQ(tracker->sensor->buttons, 1u);

    report_capture_stdout();
    // Without 0x80 in the flag byte the record is refused with a warning and gives no motion.
    device.send(LogitechDevice::record(0x00, (const int[3]){0, 0, 0}, (const int[3]){0, 0, 0}));
    ZIZlogitech_update(tracker->sensor);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: FLAGBIT trouble\n");
    EXPECT_EQ(tracker->sensor->translation[0], 0.0f);

    device.send(LogitechDevice::record(0x80 | 0x08, (const int[3]){-900, 0, 0}, (const int[3]){0, 0, 0}));
    ZIZlogitech_update(tracker->sensor);
    EXPECT_EQ(tracker->sensor->translation[0], 0.0f) << "button 0x08 suspends motion";
    // Suspending stops the motion but not the tracking: the reading, 900 / 1000, is still stored.
    EXPECT_NEAR(tracker->sensor->lastposition[0], 0.9, 1e-5);
}

TEST_F(Logitech, StallAsksAgainAfterHalfASecond) {
    open(1);
    DeviceTime::settle();
    char drain[64];
    (void)ZIZserial_read(tracker->sensor->serial, drain, sizeof drain, 0);
    device.answers = false;
    int before = device.requests;
    report_capture_stdout();
    // Enough empty updates to pass the stall limit once but not twice: one warning and one new
    // request.
    for (int i = 0; i < 600; i++) ZIZlogitech_update(tracker->sensor);
    DeviceTime::settle();
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Logitech not responding...\n");
    EXPECT_EQ(device.requests, before + 1);
}

TEST_F(Logitech, CrystalEyesTurnsWithTheHead) {
    open(1, true);
    DeviceTime::settle();
    char drain[64];
    (void)ZIZserial_read(tracker->sensor->serial, drain, sizeof drain, 0);
    tracker->sensor->angularrate = 1.0f;
    // x = -r0 / 1000: 0.1 above the first record's.
    device.send(LogitechDevice::record(0x80, (const int[3]){-100, 0, 0}, (const int[3]){0, 0, 0}));
    ZIZcrystaleyes_update(tracker->sensor);
    float q[4];
    // At an angular rate of 1 an offset of 0.1 in x turns the head by 0.1 x pi, 18 degrees, about
    // y with the sign reversed.
    ZIZeuler_toquat(0.0f, -0.1f * 3.14159265f, 0.0f, q);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(tracker->sensor->lastorientation[i], q[i], 1e-5) << i;
    EXPECT_NEAR(tracker->sensor->translation[0], 0.1, 1e-5);
    EXPECT_EQ(tracker->sensor->translation[2], 0.0f);
}

TEST(LogitechDecode, AngleVariants) {
    BareSensor s(nullptr);
    // The decoder is called directly, with no port and no open, so the variant byte an open would
    // leave has to be supplied here.
    s.sensor->rawdata2 = _ZIZmem_calloc(1, 1);
    *(u8*)s.sensor->rawdata2 = 1;
    // Variant 1: d0 of 90 becomes 270 (-(270) about x = +90).
    std::string r = LogitechDevice::record(0x80, (const int[3]){0, 0, 0}, (const int[3]){90 * 40, 0, 0});
    float p[3], q[4], expect[4];
    _ZIZlogitech_decode(s.sensor, (const u8*)r.data(), p, q);
    ZIZeuler_toquat(-270.0f * 3.14159265f / 180.0f, 0, 0, expect);
    // Compared component by component, so the sign counts too: +90 degrees is the same rotation as
    // -270, but its quaternion has all signs flipped and would fail.
    for (int i = 0; i < 4; i++) EXPECT_NEAR(q[i], expect[i], 1e-5) << i;
    // A constrained angle is 0.
    s.sensor->constraints = ZIZ_NO_RX;
    // The same 90 degree record, now with its x angle suppressed: a w of 1 means no rotation at
    // all.
    _ZIZlogitech_decode(s.sensor, (const u8*)r.data(), p, q);
    EXPECT_NEAR(q[3], 1.0, 1e-6);
}

} // namespace
