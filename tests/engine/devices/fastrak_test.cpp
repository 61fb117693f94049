// The Fastrak driver against its emulator on a replaced clock: the status
// reply and the receivers it names, the set-up reads sized by the active
// count, units opened out of order or without a receiver, records found by
// station digit, misses, and the filters' range checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/fastrak.h"
#include "devices/serial.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "../report_capture.h"
#include "tracker_log.h"
#include "ziz/sensor.h"

namespace {

/* The tracker: status, text frames per active station, binary records. */
class FastrakDevice : public PtyDevice {
  public:
    static std::string record(int station, const float v[7]) {
        std::string s = "0";
        s += (char)('0' + station);
        s += ' ';
        for (int i = 0; i < 7; i++) s += le32f(v[i]);
        return s + "\r\n";
    }
    std::string stations = "1010";
    std::vector<Sent> log;
    std::string binary; /* sent on each 'P' in binary mode */

  protected:
    void on_input(const std::string& bytes) override {
        PtyDevice::on_input(bytes);
        log.push_back({DeviceTime::now(), bytes});
        if (bytes == "F") ascii_ = true;
        if (bytes == "f") ascii_ = false;
        if (bytes == "l1\r") send("2l1" + stations + "\r\n");
        if (bytes.size() > 4 && bytes[0] == 'O') list_ = bytes.find(",11,") != std::string::npos ? 1 : 0;
        if (bytes != "P") return;
        int n = 0;
        for (char c : stations) n += c == '1';
        if (ascii_) {
            std::string frames;
            for (int i = 0; i < n; i++)
                frames += list_ == 0 ? text_frame({1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 89)
                                     : text_frame({0, 0, 0, 1, 0, 0, 0}, 54);
            send(frames);
        } else {
            send(binary);
        }
    }

  private:
    bool ascii_ = true;
    int list_ = 0;
};

class Fastrak : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(1);
        ZIZserialport* port = ZIZserial_open("COM1", 19200, 'N', 8, 1);
        ASSERT_NE(port, nullptr);
        unit1 = new BareSensor(port);
        unit1->sensor->unit = 1;
    }
    void TearDown() override {
        ZIZfastrak_close(unit1->sensor);
        delete unit1;
    }
    std::string open(ZIZsensor* sensor, int expect) {
        report_capture_stdout();
        int result = ZIZfastrak_open(sensor);
        std::string out = report_captured_stdout();
        EXPECT_EQ(result, expect) << out;
        return out;
    }
    FastrakDevice device;
    DeviceTime time{{&device}};
    BareSensor* unit1 = nullptr;
};

TEST_F(Fastrak, OpensWithTheReceiversItHas) {
    BareSensor unit2(nullptr);
    unit2.sensor->unit = 2;
    EXPECT_EQ(open(unit2.sensor, 0), "ZIZ Warning: Fastrak unit 1 must be opened first.\n");

    EXPECT_EQ(open(unit1->sensor, 1), "Fastrak has receivers: 1 3 \n");
    EXPECT_EQ(_ZIZfastrak_active(), 0x5);
    DeviceTime::settle();
    std::vector<std::string> sent;
    for (const Sent& s : device.log) sent.push_back(s.bytes);
    EXPECT_EQ(sent, (std::vector<std::string>{"F", "l1\r", "O1,2,5,6,7,1\r", "O3,2,5,6,7,1\r", "P", "O1,2,11,1\r",
                                              "O3,2,11,1\r", "P", "f", "P"}));
    EXPECT_EQ(DeviceTime::slept(), 9 * 1000);
    // Each command a second after the one before (the fake clock starts at 1000).
    for (std::size_t i = 0; i < device.log.size(); i++) {
        EXPECT_NEAR((double)device.log[i].at, 1000.0 * (double)(i + 1), 10.0) << device.log[i].bytes;
    }

    // Receiver 2 is not there: refused at open, not at its first update.
    EXPECT_EQ(open(unit2.sensor, 0), "ZIZ Warning: Fastrak does not have receiver 2\n");
    BareSensor unit3(nullptr), unit5(nullptr);
    unit3.sensor->unit = 3;
    unit5.sensor->unit = 5;
    EXPECT_EQ(open(unit3.sensor, 1), "");
    EXPECT_EQ(open(unit5.sensor, 0), "ZIZ Warning: Fastrak does not have a unit 5\n");
}

TEST_F(Fastrak, WithoutReceiverOneOrStatusNoOpen) {
    device.stations = "0100";
    EXPECT_EQ(open(unit1->sensor, 0), "Fastrak has receivers: 2 \nZIZ Warning: Fastrak does not have receiver 1\n");
    EXPECT_EQ(_ZIZfastrak_active(), 0);
}

TEST_F(Fastrak, RecordsFoundByStationDigit) {
    open(unit1->sensor, 1);
    BareSensor unit3(nullptr);
    unit3.sensor->unit = 3;
    open(unit3.sensor, 1);
    DeviceTime::settle();
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    // Reference position of receiver 1: tracker (1, 2, 3) = engine (2, 3, 1).
    const float r1[7] = {1, 2, 3, 1, 0, 0, 0}, r3[7] = {2, 2, 3, 1, 0, 0, 0};
    // Receiver 3 first: found by its digit, not its place.
    device.send(FastrakDevice::record(3, r3) + FastrakDevice::record(1, r1));
    ZIZfastrak_update(unit1->sensor);
    ZIZfastrak_update(unit3.sensor);
    EXPECT_NEAR(unit1->sensor->lastposition[2], 0.0, 1e-5);
    EXPECT_NEAR(unit3.sensor->lastposition[2], 1.0, 1e-5) << "tracker x 2 is engine z 1 past the reference";
    EXPECT_NEAR(unit3.sensor->translation[2], 1.0, 1e-5);

    // Half the records: no motion for either unit.
    device.send(FastrakDevice::record(3, r3));
    ZIZfastrak_update(unit1->sensor);
    ZIZfastrak_update(unit3.sensor);
    EXPECT_EQ(unit3.sensor->translation[2], 0.0f);
    // Thirteen misses in all: the warning and a new request.
    report_capture_stdout();
    for (int i = 1; i < ZIZ_FASTRAK_MISSES; i++) ZIZfastrak_update(unit1->sensor);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Fastrak not responding...\n");
    ZIZfastrak_close(unit3.sensor);
}

TEST_F(Fastrak, HostileRecordsStayInsideTheBuffer) {
    open(unit1->sensor, 1);
    DeviceTime::settle();
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    // 66 bytes with no station digit: every unit gets no motion.
    device.send(std::string(66, '\xff'));
    ZIZfastrak_update(unit1->sensor);
    EXPECT_EQ(unit1->sensor->translation[0], 0.0f);
    EXPECT_EQ(unit1->sensor->rotation[3], 1.0f);
}

TEST_F(Fastrak, Filters) {
    EXPECT_EQ(ZIZfastrak_setfilter_v(unit1->sensor, 0.5f, 0.1f, 0.2f, 0.3f), 0) << "tracker not open";
    open(unit1->sensor, 1);
    device.log.clear();
    EXPECT_EQ(ZIZfastrak_setfilter_v(unit1->sensor, 0.5f, 0.2f, 0.1f, 0.3f), 0) << "low above high";
    EXPECT_EQ(ZIZfastrak_setfilter_x(unit1->sensor, 1.5f, 0.1f, 0.2f, 0.3f), 0);
    EXPECT_EQ(ZIZfastrak_setfilter_x(unit1->sensor, 0.5f, 0.1f, 0.2f, 0.3f), 1);
    ZIZfastrak_resetfilter_x(unit1->sensor);
    DeviceTime::settle();
    EXPECT_EQ(device.written.substr(device.written.size() - 29), "x0.500,0.100,0.200,0.300\rv,1\r");
}

TEST_F(Fastrak, RotationAxesConstraintsAndGarbledFloats) {
    device.stations = "1000";
    open(unit1->sensor, 1);
    DeviceTime::settle();
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    // Turned a quarter about the tracker's z (q3): the engine's y, negated
    // as the driver turns the reading into the engine's sense.
    const float h = std::sqrt(0.5f);
    const float turned[7] = {1, 2.5f, 3.5f, h, 0, 0, h};
    unit1->sensor->constraints = ZIZ_NO_TX;
    device.send(FastrakDevice::record(1, turned));
    ZIZfastrak_update(unit1->sensor);
    float rotation[4];
    ZIZsensor_getrotation(unit1->sensor, rotation);
    EXPECT_NEAR(rotation[0], 0.0, 1e-5);
    EXPECT_NEAR(rotation[1], -h, 1e-5);
    EXPECT_NEAR(rotation[2], 0.0, 1e-5);
    EXPECT_NEAR(rotation[3], h, 1e-5);
    // Tracker (1, 2.5, 3.5) is engine (2.5, 3.5, 1): 0.5 past the reference
    // on x (constrained) and y.
    EXPECT_EQ(unit1->sensor->translation[0], 0.0f);
    EXPECT_NEAR(unit1->sensor->translation[1], 0.5, 1e-5);

    // A record of NaN and infinity: no motion, the last reading kept.
    float before[3], q[4];
    ZIZsensor_getlastrecord(unit1->sensor, before, q);
    const float nan = std::nanf(""), inf = INFINITY;
    const float garbled[7] = {nan, inf, 1, nan, 0, 0, 1};
    device.send(FastrakDevice::record(1, garbled));
    ZIZfastrak_update(unit1->sensor);
    float t[3], after[3];
    ZIZsensor_gettranslation(unit1->sensor, t);
    ZIZsensor_getlastrecord(unit1->sensor, after, q);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(t[i], 0.0f);
        EXPECT_EQ(after[i], before[i]);
    }
}

} // namespace
