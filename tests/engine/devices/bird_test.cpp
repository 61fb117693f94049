// The Bird driver against its emulator on a replaced clock, in a temporary
// working directory of its own: the flock examination and the set-up it
// leads to, "bird.dat" missing, short, complete, or refused by the port,
// first records, records dispatched by address, stalls, constraints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/bird.h"
#include "devices/serial.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "../report_capture.h"
#include "tracker_log.h"

namespace {

/* A flock: the status bytes, and per 'B' one record per bird. */
class BirdDevice : public PtyDevice {
  public:
    /* A record: position words, an identity matrix, buttons, address. */
    static std::string record(const int pos[3], int buttons, int address) {
        // Three position words, nine matrix words and the button byte make 25 bytes, and an
        // address makes 26, the two lengths the tests expect from _ZIZbird_recordlength. Positions
        // are halved before packing, so an odd value would lose its lowest bit: 100 goes out as
        // 50.
        std::string s;
        for (int i = 0; i < 3; i++) s += le16((pos[i] >> 1) & 0xFFFF);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) s += le16(i == j ? 0x3FFF : 0);
        s += (char)buttons;
        if (address > 0) s += (char)address;
        return s;
    }
    // How many of the 14 status bytes are marked, so at most 14. With 2, bytes 0 and 1 are 0x80
    // and the other twelve stay zero.
    int birds = 1;
    bool answers = true;
    std::vector<Sent> log;
    // Hides PtyDevice::records, where the base class still files the CR-ended pieces of the input,
    // so scripted replies and received records do not mix.
    std::vector<std::string> records; /* the reply to each 'B' */

  protected:
    // The base call comes first and the log entry second, so a silent device still keeps what it
    // was sent and when. One call may carry several commands written close together.
    void on_input(const std::string& bytes) override {
        PtyDevice::on_input(bytes);
        log.push_back({DeviceTime::now(), bytes});
        if (!answers) return;
        // The status request is looked for anywhere in the chunk, but 'B' only as its last byte.
        // When both arrive together the status goes out before the records.
        if (bytes.find(std::string("O\x22")) != std::string::npos) {
            std::string status(14, '\0');
            for (int i = 0; i < birds; i++) status[i] = (char)0x80;
            send(status);
        }
        if (bytes.back() == 'B') {
            std::string all;
            // All birds answer in one send, in list order. An empty list sends nothing, which is
            // how the tests make a flock that stops reporting.
            for (const std::string& r : records) all += r;
            send(all);
        }
    }
};

class Bird : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/birdtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        old = std::filesystem::current_path();
        // The set-up file is written under its bare name, so the directory has to change before a
        // test calls config() or opens the driver.
        std::filesystem::current_path(dir);
        _ZIZbird_reset();
        ASSERT_TRUE(device.ok());
        // The port name is found through the environment variable that publish() sets, so this
        // must come before the port is opened.
        device.publish(1);
        ZIZserialport* port = ZIZserial_open("COM1", 9600, 'N', 8, 1);
        ASSERT_NE(port, nullptr);
        // BareSensor takes over the port and closes it in its destructor, so TearDown has no
        // separate close for it.
        unit1 = new BareSensor(port);
        unit1->sensor->unit = 1;
    }
    void TearDown() override {
        // The driver lets go of the sensor while the record still exists; the delete after it
        // closes the port and frees the memory.
        ZIZbird_close(unit1->sensor);
        delete unit1;
        // Leave the directory before deleting it: the next SetUp asks for the current path, which
        // fails once that directory is gone.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::string open(ZIZsensor* sensor, int expect) {
        report_capture_stdout();
        int result = ZIZbird_open(sensor);
        // The capture ends before the result is checked, so that a failure message is printed and
        // not swallowed with the driver's output.
        std::string out = report_captured_stdout();
        EXPECT_EQ(result, expect) << out;
        return out;
    }
    // Writes the title and then the numbers 1 to lines - 1, one a line: config(37) gives a title
    // and 36 values, a complete file, and config(20) stops after the value 19.
    void config(int lines) {
        std::FILE* f = std::fopen("bird.dat", "w");
        std::fprintf(f, "Bird set-up\n");
        for (int i = 1; i < lines; i++) std::fprintf(f, "%d\n", i);
        std::fclose(f);
    }
    std::string dir;
    std::filesystem::path old;
    BirdDevice device;
    // Declared after device because it holds a pointer to it: members are destroyed in reverse, so
    // the time hooks go before the device does. Being a member, it is in force before SetUp runs,
    // and the port is opened on the fake clock.
    DeviceTime time{{&device}};
    BareSensor* unit1 = nullptr;
};

TEST_F(Bird, SingleBirdWithoutConfiguration) {
    const int origin[3] = {100, 200, 300};
    device.records = {BirdDevice::record(origin, 0, 0)};
    EXPECT_EQ(open(unit1->sensor, 1), "Flock has 1 bird.\n");
    EXPECT_EQ(_ZIZbird_recordlength(), 25);
    DeviceTime::settle();
    std::vector<std::string> sent;
    for (const Sent& s : device.log) sent.push_back(s.bytes);
    // The lengths are given wherever a command is built from bytes with a count, and the
    // comparison is by chunk: each command must have reached the bird separately, which the sleeps
    // between them bring about.
    EXPECT_EQ(sent, (std::vector<std::string>{std::string("P\x32\x01", 3), std::string("O\x22"),
                                              std::string("P\x32\x01", 3), std::string("M\x01ZB", 4), "B"}));
    // The sum is 3320, and 1000 + 3320 is the 4320 at which the last command arrives. Clock
    // readings add a millisecond each to the time but nothing to this total, hence the tolerance
    // of 10 below.
    EXPECT_EQ(DeviceTime::slept(), 1020 + 700 + 200 + 700 + 700);
    // When each reached the bird (the fake clock starts at 1000).
    const double at[5] = {2020, 2720, 2920, 3620, 4320};
    // Stops the test here on a wrong count, since the loop indexes five log entries.
    ASSERT_EQ(device.log.size(), 5u);
    for (int i = 0; i < 5; i++) EXPECT_NEAR((double)device.log[i].at, at[i], 10.0) << i;
}

TEST_F(Bird, FlockOfTwoDispatchedByAddress) {
    device.birds = 2;
    // Position words 0, 1, 2 are engine z, x, y.
    const int a[3] = {0, 0, 0}, moved[3] = {64, 0, 0};
    device.records = {BirdDevice::record(a, 0, 1), BirdDevice::record(a, 0, 2)};
    EXPECT_EQ(open(unit1->sensor, 1), "Flock has 2 birds.\n");
    EXPECT_EQ(_ZIZbird_recordlength(), 26);
    DeviceTime::settle();
    EXPECT_NE(device.written.find(std::string("P\x23\x01", 3)), std::string::npos) << "group mode";
    // Each bird gets its own pair of commands, led by 0xF1 for bird 1 and 0xF2 for bird 2.
    EXPECT_NE(device.written.find(std::string("\xF1Z\xF1M\x01\xF2Z\xF2M\x01", 10)), std::string::npos);

    // Unit 2 has no port of its own: its records come in over the line that unit 1 opened. Its
    // open prints nothing, as the flock was already reported.
    BareSensor unit2(nullptr);
    unit2.sensor->unit = 2;
    EXPECT_EQ(open(unit2.sensor, 1), "");
    // Takes out replies to the driver's own requests that may still be waiting, so the next record
    // read is one the test sent.
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    device.records = {}; // from here on the test sends each round itself
    // Bird 2's record first, then bird 1's: each reaches its own unit.
    unit2.sensor->sensitivity = 32767.0f;
    device.send(BirdDevice::record(moved, 3, 2) + BirdDevice::record(a, 0, 1));
    ZIZbird_update(unit1->sensor);
    ZIZbird_update(unit2.sensor);
    // Relative to the first record, whose matrix is the identity.
    EXPECT_NEAR(unit2.sensor->lastposition[2], 64.0, 1e-3);
    EXPECT_NEAR(unit2.sensor->translation[2], 64.0, 1e-3);
    EXPECT_EQ(unit2.sensor->buttons, 3u);
    // Bird 1 repeated its first position, so any movement here would mean it had been given bird
    // 2's record.
    EXPECT_EQ(unit1->sensor->translation[2], 0.0f);

    // Unit 2 never updated: unit 1 still gets its records.
    const int far[3] = {128, 0, 0};
    device.send(BirdDevice::record(far, 0, 1) + BirdDevice::record(far, 0, 2));
    ZIZbird_update(unit1->sensor);
    device.send(BirdDevice::record(moved, 0, 1) + BirdDevice::record(far, 0, 2));
    ZIZbird_update(unit1->sensor);
    // The first round put bird 1 at 128 and the second at 64, so 64 proves that unit 2's
    // uncollected records did not hold up the later round.
    EXPECT_NEAR(unit1->sensor->lastposition[2], 64.0, 1e-3);
}

TEST_F(Bird, OtherUnitBeforeTheFirst) {
    BareSensor unit2(nullptr);
    unit2.sensor->unit = 2;
    EXPECT_EQ(open(unit2.sensor, 0), "ZIZ Warning: Bird unit 1 must be opened first.\n");
}

// Two ways to fail, told apart by the output: no answer to the status request at all, then a flock
// that is counted but never answers 'B'. The second open reuses the sensor that the first one
// failed on.
TEST_F(Bird, SilentFlockAndMissingFirstRecord) {
    device.answers = false;
    EXPECT_EQ(open(unit1->sensor, 0), "ZIZ Warning: No response from Bird.\n");
    device.answers = true;
    device.records = {};
    EXPECT_EQ(open(unit1->sensor, 0), "Flock has 1 bird.\nZIZ Warning: Couldn't get first record for Bird unit 1\n");
}

TEST_F(Bird, ConfigurationFile) {
    const int origin[3] = {0, 0, 0};
    device.records = {BirdDevice::record(origin, 0, 0)};
    config(20);
    EXPECT_EQ(open(unit1->sensor, 1),
              "Configuring Bird from file bird.dat\n"
              "ZIZ Warning: Incorrect Bird configuration format line 20 file bird.dat.\n"
              "Not sending configuration data to Bird.\n"
              "Flock has 1 bird.\n");
    // A short file costs only the configuration block, which would begin with 'C'; the open itself
    // still succeeds.
    EXPECT_EQ(device.written.find('C'), std::string::npos);

    ZIZbird_close(unit1->sensor);
    // Drops the first open's traffic, so that position 0 below is the first byte of the second
    // open.
    device.written.clear();
    config(37);
    EXPECT_EQ(open(unit1->sensor, 1), "Configuring Bird from file bird.dat\nFlock has 1 bird.\n");
    DeviceTime::settle();
    // The 36 text lines become one raw byte each behind the letter 'C', 37 bytes in all, and they
    // are sent ahead of the flock examination.
    std::string block = "C";
    for (int i = 1; i <= 36; i++) block += (char)i;
    EXPECT_EQ(device.written.substr(0, 37), block);
}

TEST_F(Bird, StallAsksAgain) {
    const int origin[3] = {0, 0, 0};
    device.records = {BirdDevice::record(origin, 0, 0)};
    open(unit1->sensor, 1);
    DeviceTime::settle();
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    // With no records the repeated request stays unanswered too, and clearing the log leaves only
    // what the updates themselves send.
    device.records = {};
    device.log.clear();
    report_capture_stdout();
    // Every update reads the clock once, and the fake clock moves one
    // millisecond a reading: more than half a second of updates.
    for (int i = 0; i < 600; i++) ZIZbird_update(unit1->sensor);
    EXPECT_NE(report_captured_stdout().find("Bird not responding...\n"), std::string::npos);
    DeviceTime::settle();
    ASSERT_FALSE(device.log.empty());
    EXPECT_EQ(device.log.back().bytes, "B");
}

TEST_F(Bird, ConstraintsAndCommand) {
    const int origin[3] = {0, 0, 0}, moved[3] = {64, 64, 64};
    device.records = {BirdDevice::record(origin, 0, 0)};
    open(unit1->sensor, 1);
    DeviceTime::settle();
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    // All three axes move by 64, so x must still come through while y alone is checked to be held
    // at zero.
    unit1->sensor->constraints = ZIZ_NO_TY;
    unit1->sensor->sensitivity = 32767.0f;
    device.send(BirdDevice::record(moved, 0, 0));
    ZIZbird_update(unit1->sensor);
    EXPECT_NEAR(unit1->sensor->translation[0], 64.0, 1e-3);
    EXPECT_EQ(unit1->sensor->translation[1], 0.0f);
    device.written.clear();
    EXPECT_EQ(ZIZbird_command(unit1->sensor, 2), 1);
    DeviceTime::settle();
    // Guards the substr below: with fewer than three bytes the subtraction would wrap and substr
    // would throw.
    ASSERT_GE(device.written.size(), 3u);
    // The literal is split because "\xF1A" would be read as one longer hex escape. The last byte
    // is the command number passed in.
    EXPECT_EQ(device.written.substr(device.written.size() - 3), std::string("\xF1" "A\x02", 3));
    EXPECT_FALSE(_ZIZbird_sendhemisphere(unit1->sensor, 7));
}

TEST(BirdHemisphere, FlipByLargestComponent) {
    // The axis with the largest magnitude chooses, and its sign picks the side: x gives 5 or 6, y
    // 3 or 4, z 2 or 1 for negative or positive. On a tie y wins over z and z over x, so (900,
    // 900, 10) gives 4 and (-900, 10, 900) gives 1. All zeros fall to y, not positive, hence 3.
    struct Case {
        float p[3];
        int hemisphere;
    } cases[] = {
        {{-900, 10, 10}, 5}, {{900, 10, 10}, 6},   {{0, 0, 0}, 3},     {{10, -900, 10}, 3},
        {{10, 900, 10}, 4},  {{10, 10, 900}, 1},   {{10, 10, -900}, 2}, {{900, 900, 10}, 4},
        {{10, -900, 900}, 3}, {{-900, 10, 900}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_ZIZbird_fliphemisphere(c.p, 1), c.hemisphere) << c.p[0] << " " << c.p[1] << " " << c.p[2];
}

TEST(BirdHemisphere, CrossingIsAMirrorJumpAtThePlane) {
    // For hemisphere 1 the boundary axis is z, and 100 is close to the plane. A bird that passes
    // it reads as its own mirror image: x and y change sign together while z stays small, as in
    // (-2000, -500, 150). Either condition alone is not a crossing.
    const float at_plane[3] = {2000, 500, 100};
    struct Case {
        const char* id;
        float p[3];
        // Hemisphere 5 has x as its boundary axis, so the same jump is far from that plane at 2000
        // and does not count.
        int hemisphere;
        bool crossed;
    } cases[] = {
        {"mirror image at the plane", {-2000, -500, 150}, 1, true},
        {"an ordinary move", {2100, 450, 120}, 1, false},
        {"off the plane on the boundary axis", {-2000, -500, 900}, 1, false},
        {"a jump that is no mirror image", {-2000, 7000, 100}, 1, false},
        {"off the plane of the left hemisphere", {-2000, -500, 150}, 5, false},
        {"no hemisphere", {-2000, -500, 150}, 7, false},
    };
    for (const Case& c : cases) EXPECT_EQ(_ZIZbird_hemispherecross(at_plane, c.p, c.hemisphere), c.crossed) << c.id;
}

TEST_F(Bird, HemisphereCommands) {
    const int origin[3] = {0, 0, 0};
    device.records = {BirdDevice::record(origin, 0, 0)};
    open(unit1->sensor, 1);
    DeviceTime::settle();
    const char* codes[6] = {"\x00\x00", "\x00\x01", "\x0C\x01", "\x0C\x00", "\x06\x01", "\x06\x00"};
    for (int h = 1; h <= 6; h++) {
        device.written.clear();
        EXPECT_TRUE(_ZIZbird_sendhemisphere(unit1->sensor, h));
        DeviceTime::settle();
        // Both strings need explicit lengths because the codes contain zero bytes: built as a
        // plain C string, the first code would come out empty.
        EXPECT_EQ(device.written, std::string("\xF1L", 2) + std::string(codes[h - 1], 2)) << h;
        EXPECT_EQ(_ZIZbird_gethemisphere(unit1->sensor), h);
    }
    device.written.clear();
    // Both ends of the range 1 to 6 are refused, and the empty written below shows that nothing
    // reached the bird. The current hemisphere is still 6 from the loop, so the 1 after reopening
    // can only come from the open.
    EXPECT_FALSE(_ZIZbird_sendhemisphere(unit1->sensor, 7));
    EXPECT_FALSE(_ZIZbird_sendhemisphere(unit1->sensor, 0));
    DeviceTime::settle();
    EXPECT_EQ(device.written, "");
    // Every open starts forward again.
    ZIZbird_close(unit1->sensor);
    open(unit1->sensor, 1);
    EXPECT_EQ(_ZIZbird_gethemisphere(unit1->sensor), 1);
}

TEST_F(Bird, SwitchingUpdateFollowsTheBirdAcrossThePlane) {
    const int origin[3] = {0, 0, 0};
    device.records = {BirdDevice::record(origin, 0, 0)};
    open(unit1->sensor, 1);
    DeviceTime::settle();
    char drain[256];
    (void)ZIZserial_read(unit1->sensor->serial, drain, sizeof drain, 0);
    device.records = {};
    unit1->sensor->sensitivity = 32767.0f;
    // Position words are engine z, x, y: forward's boundary axis is word 0.
    auto reading = [&](int z, int x, int y) {
        // One record and one update at a time, so each reading is judged against the one before
        // it. The driver's own requests get no reply, since the scripted records are empty.
        const int words[3] = {z, x, y};
        device.send(BirdDevice::record(words, 0, 0));
        ZIZbird_update_hemisphere(unit1->sensor);
    };
    reading(100, 2000, 500);
    EXPECT_NEAR(unit1->sensor->translation[0], 2000.0, 1e-2) << "an ordinary reading moves";
    // From (2000, 500, 100) to (-2000, -500, 150) in x, y, z. Taken as movement, this would throw
    // the object some 4000 units across, so the translation must be zero.
    reading(150, -2000, -500); // mirrored: the bird passed the plane
    EXPECT_EQ(unit1->sensor->translation[0], 0.0f);
    report_capture_stdout();
    // Jumps of 20000 along x fit neither the old side nor the mirrored one. Nine of them must give
    // exactly one warning and no movement.
    for (int i = 0; i < 9; i++) reading(0, i % 2 ? -10000 : 10000, 0); // neither here nor there
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Inconsistent data from bird sensor 1\n");
    EXPECT_EQ(unit1->sensor->translation[0], 0.0f);
    reading(150, -2000, -500);
    reading(160, -1990, -500); // the readings go on from the mirrored one
    EXPECT_EQ(unit1->sensor->translation[0], 0.0f);
    EXPECT_EQ(_ZIZbird_gethemisphere(unit1->sensor), 1) << "the command waits for the last bird's record";
    DeviceTime::settle();
    // Only the next update's traffic is wanted, so everything earlier is taken in first and then
    // dropped.
    device.written.clear();
    // This record is already in terms of the new hemisphere: z is -150, next to the real -160 that
    // the mirrored 160 stood for.
    reading(-150, 1990, 500);
    DeviceTime::settle();
    // Really at (1990, 500, -160): x is largest and positive, the right.
    EXPECT_EQ(device.written, std::string("\xF1L\x06\x00" "B", 5));
    EXPECT_EQ(_ZIZbird_gethemisphere(unit1->sensor), 6);
    EXPECT_NE(unit1->sensor->translation[0], 0.0f) << "records of the new hemisphere move again";
}

/* A text as an open file (an empty one is the empty device). */
std::FILE* file_of(std::string& text) {
    // fmemopen may refuse a size of zero, hence the empty device. The stream reads the string's
    // own storage, so the string must outlive it; parse() closes the file before its copy goes.
    return text.empty() ? std::fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
}

/* The configuration reader on a file in memory. */
int parse(std::string text, u8 block[ZIZ_BIRD_CONFIG_BYTES]) {
    // The filler is neither zero nor a value the tests expect, so a byte the reader never wrote
    // cannot pass for a parsed one.
    std::memset(block, 0xAA, ZIZ_BIRD_CONFIG_BYTES);
    std::FILE* f = file_of(text);
    int lines = _ZIZbird_parseconfig(f, block);
    std::fclose(f);
    return lines;
}

TEST(BirdConfiguration, HostileFiles) {
    std::string valid = "Bird set-up\n";
    for (int i = 1; i <= 36; i++) valid += std::to_string(i) + "\n";
    u8 block[ZIZ_BIRD_CONFIG_BYTES];
    ASSERT_EQ(parse(valid, block), 37);
    for (int i = 0; i < 36; i++) EXPECT_EQ(block[i], i + 1);

    // Every prefix: the lines it holds, never more; only the last line may
    // lose its end and still count.
    for (std::size_t cut = 0; cut < valid.size(); cut++) {
        std::string prefix = valid.substr(0, cut);
        int whole = 0;
        for (char c : prefix) whole += c == '\n';
        // An unended last line counts as one more: the first 13 characters are the title line and
        // "1", one newline, so 2 lines. Cut 12 ends at the newline and gives 1.
        int expect = whole + (prefix.empty() || prefix.back() == '\n' ? 0 : 1);
        EXPECT_EQ(parse(prefix, block), expect) << cut;
    }

    // Most cases swap the title and first value for their own and take the rest from "2" on, so
    // the count stays 37 and only the first byte differs. The title is 12 characters, newline
    // included, hence substr(12). The noise holds two newlines and an unended rest, so 3 lines.
    struct Case {
        const char* id;
        std::string text;
        int lines;
        // Values are kept as one byte, so -2 becomes 0xFE, while a word with no number in it gives
        // 0.
        int byte0; /* the first block byte, -1 unchecked */
    } cases[] = {
        {"trailing garbage", valid + std::string(3000, '\x01') + "\n\n", 37, 1},
        {"a title of a thousand characters", std::string(1000, 't') + "\n" + valid.substr(12), 37, 1},
        {"words for numbers", "t\n" + std::string("x\n") + valid.substr(valid.find("\n2\n") + 1), 37, 0},
        {"a number past any int", "t\n99999999999999999999999\n" + valid.substr(valid.find("\n2\n") + 1), 37, 0xFF},
        {"a negative number", "t\n-2\n" + valid.substr(valid.find("\n2\n") + 1), 37, 0xFE},
        {"NUL bytes", std::string("t\n\0\0\n", 6) + valid.substr(valid.find("\n2\n") + 1), 37, 0},
        {"binary noise", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text, block), c.lines) << c.id;
        if (c.byte0 >= 0) {
            EXPECT_EQ(block[0], c.byte0) << c.id;
        }
    }
    EXPECT_EQ(parse("", block), 0);
    EXPECT_EQ(_ZIZbird_parseconfig(nullptr, block), 0);
}

} // namespace
