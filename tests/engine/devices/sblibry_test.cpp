// The Spaceball packet library on an emulated line: escaping and packing
// tables, commands, oversized packets both ways, unescaping, dispatch of
// each packet type to its handler slot, the replay of stored settings after
// a device reset, rotation decoding and the device sequences (reset, banner,
// sync) against the Spaceball emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "devices/sblibry.h"
#include "devices/serial.h"
#include "driver_fixture.h"
#include "emulator.h"
#include "../report_capture.h"

namespace {

// What the handlers were called with, newest last.
struct Calls {
    // Kept in a global because the handlers are plain functions with no context argument; a test
    // resets it by assigning a fresh Calls.
    int nomotion = 0;
    std::vector<u16> pressed, released;
    std::vector<std::string> modes;
    std::vector<std::vector<s16>> translations, rotations;
    int other = 0;
} g_calls;

void on_nomotion() { g_calls.nomotion++; }
void on_pressed(u16 m) { g_calls.pressed.push_back(m); }
void on_released(u16 m) { g_calls.released.push_back(m); }
// Built with an explicit length, so the five letters need no terminating zero.
void on_mode(const char letters[5]) { g_calls.modes.push_back(std::string(letters, 5)); }
void on_translation(u16, s16 x, s16 y, s16 z) { g_calls.translations.push_back({x, y, z}); }
void on_rotation(u16, s16 x, s16 y, s16 z) { g_calls.rotations.push_back({x, y, z}); }
void on_other() { g_calls.other++; }

// Takes numbers rather than a literal so that zero bytes and values above 0x7F can be part of a
// packet.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += (char)b;
    return s;
}

// Bypasses the line: the packet must already be unescaped and carry no CR, as the reader would
// hand it over.
void dispatch(const std::string& packet) {
    sb_dispatch_packet((const u8*)packet.data(), (int)packet.size());
}

// The library on a plain emulated line (the device says nothing unless the
// test sends it), with recording handlers.
class SbLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(4);
        port = ZIZserial_open("COM4", 9600, 'N', 8, 1);
        ASSERT_NE(port, nullptr);
        sensor = new BareSensor(port);
        // The library's functions take no handle and share one state, so settings stored by an
        // earlier test would otherwise carry over into this one.
        sb_clear_state();
        sb_set_sensor(sensor->sensor);
        g_calls = Calls();
        SbHandlers* h = sb_handlers();
        h->nomotion = on_nomotion;
        h->pressed = on_pressed;
        h->released = on_released;
        h->mode = on_mode;
        h->translation = on_translation;
        h->rotation = on_rotation;
        h->other = on_other;
    }
    void TearDown() override {
        // Done before the delete, while the sensor the library was given still exists.
        sb_clear_state();
        delete sensor;
    }
    // Everything the library has written so far.
    std::string sent() {
        // Pumps until a round brings nothing new, because output can arrive in pieces. The result
        // is everything written since the last clear, so tests either extend their expectation or
        // clear device.written.
        std::size_t before;
        do {
            before = device.written.size();
            device.pump(20000);
        } while (device.written.size() != before);
        return device.written;
    }
    void encode_and_send(const std::string& data) {
        sb_put_encoded_bytes((const u8*)data.data(), (int)data.size());
        // Put in unencoded: a CR inside the data is escaped, and this one ends the packet.
        sb_put_char(SB_CR);
    }
    PtyDevice device;
    ZIZserialport* port = nullptr;
    BareSensor* sensor = nullptr;
};

TEST_F(SbLine, EscapingTable) {
    // An escaped byte becomes '^' and the byte plus 0x40: 0x0D gives 0x4D, 'M'. The escape
    // character itself is doubled, and other bytes, zero and 0xFF included, pass unchanged.
    struct Case {
        const char* id;
        std::string data, wire;
    } cases[] = {
        {"CR", bytes({0x0D}), "^M\r"},
        {"XON", bytes({0x11}), "^Q\r"},
        {"XOFF", bytes({0x13}), "^S\r"},
        {"escape", "^", "^^\r"},
        {"plain", bytes({'A', 0x00, 0xFF, 0x40}), bytes({'A', 0x00, 0xFF, 0x40, '\r'})},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        encode_and_send(c.data);
        expected += c.wire;
        EXPECT_EQ(sent(), expected);
    }
}

TEST_F(SbLine, PackingTable) {
    dispatch("Cp@"); // the device chose packing
    ASSERT_EQ(sb_encoding(), 'p');
    // Packing cuts the bits into groups of six and adds 0x40: 01 02 03 gives 0, 16, 8, 3 and so 40
    // 50 48 43. Group 63 is sent as '?', not 0x7F. A remainder is filled with zero bits: 0xFF
    // becomes 63 and 48, '?' and 'p'.
    struct Case {
        const char* id;
        std::string data, wire;
    } cases[] = {
        {"three bytes, four groups", bytes({0x01, 0x02, 0x03}), bytes({'^', 0x40, 0x50, 0x48, 0x43, '\r'})},
        {"group 63 and padded remainder", bytes({0xFF}), "^?p\r"},
        {"plain until the first other byte", bytes({'A', 'B', 0x01}), "AB^@P\r"},
        {"escape byte starts packing", "^", bytes({'^', 0x40 + 23, 0x40 + 32, '\r'})},
    };
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        encode_and_send(c.data);
        expected += c.wire;
        EXPECT_EQ(sent(), expected);
        // What was packed unpacks to the data again.
        std::string wire = c.wire.substr(0, c.wire.size() - 1);
        // One byte more than the largest packet, for the zero that sb_unescape puts after the
        // data.
        u8 out[SB_PACKET_MAX + 1];
        // With packing chosen, the same '^' starts packed groups instead of an escape. Padding
        // bits are dropped: two groups hold 12 bits and give one byte.
        int n = sb_unescape(out, (const u8*)wire.data(), (int)wire.size());
        EXPECT_EQ(std::string((const char*)out, (std::size_t)n), c.data);
    }
}

TEST_F(SbLine, Commands) {
    sb_send_cmd_P(2000, 0);
    sb_send_cmd_P(2000, 63);
    sb_send_cmd_N(12);
    sb_send_cmd_N(63);
    sb_send_cmd_M("SSV");
    sb_send_cmd_C("B");
    sb_send_cmd_FT(1);
    sb_send_cmd_FR(2);
    // Numbers travel in 6-bit digits with 0x40 added: 2000 = 31 * 64 + 16 is "_P", and 12 is 'L'.
    // A second argument of 0 is left out, while 63 is sent as the digits 0 and 63, "@?".
    EXPECT_EQ(sent(), "P_P\rP_P@?\rNL\rN?\rMSSV\rCB\rFTA\rFRB\r");
}

TEST_F(SbLine, OversizedPacketIsDroppedNotSentCut) {
    report_capture_stdout();
    // Runs well past the limit, so characters keep coming after the overflow is reported; they
    // must neither warn again nor start a new packet before the CR.
    for (int i = 0; i < 150; i++) sb_put_char('x');
    sb_put_char(SB_CR);
    std::string out = report_captured_stdout();
    EXPECT_EQ(out, "ZIZ Warning: sblibry: Packet being sent is too big!") << "reported once";
    // The CR above ended the dropped packet, so this one has to go out normally.
    sb_send_string("d\r");
    EXPECT_EQ(sent(), "d\r") << "the oversized packet went out";

    // The largest packet that fits goes out whole.
    std::string fits(SB_PACKET_MAX - 1, 'y');
    sb_send_string((fits + "\r").c_str());
    EXPECT_EQ(sent(), "d\r" + fits + "\r");
}

TEST_F(SbLine, UnescapingTable) {
    struct Case {
        const char* id;
        std::string raw;
        // The length of the output, or negative on an error: -2 when '^' is followed by an unknown
        // letter, -1 when nothing follows. The magnitude is then the number of offending bytes
        // left in the output.
        int result;
        std::string out;
    } cases[] = {
        {"escapes", "^M^Q^S^^", 4, bytes({0x0D, 0x11, 0x13, 0x5E})},
        {"leading LF skipped", "\n\nK@A", 3, "K@A"},
        {"LF only", "\n", 0, ""},
        {"bad escape", "^X", -2, "^X"},
        {"bad escape mid-packet", "AB^Zcd", -2, "^Z"},
        {"escape at the end", "AB^", -1, "^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        u8 out[SB_PACKET_MAX + 1];
        int n = sb_unescape(out, (const u8*)c.raw.data(), (int)c.raw.size());
        EXPECT_EQ(n, c.result);
        EXPECT_EQ(std::string((const char*)out, (std::size_t)std::abs(n)), c.out);
        EXPECT_EQ(out[std::abs(n)], 0) << "not terminated";
    }
}

TEST_F(SbLine, BadPacketIsReportedAndDumped) {
    device.send("^X\r");
    report_capture_stdout();
    EXPECT_FALSE(sb_poll());
    std::string out = report_captured_stdout();
    // The dump fills its line to 16 columns: two bytes are shown, 14 empty places of three
    // characters follow, then four spaces and the text.
    EXPECT_EQ(out, "ZIZ Warning: sblibry: bad packet received 5e 58" + std::string(14 * 3, ' ') + "    ^X\n");
}

TEST_F(SbLine, OverlongPacketIsDroppedUpToTheNextCR) {
    // Both packets are on the line before the poll, so a single call has to drop the first and
    // still handle the second.
    device.send(std::string(150, 'z') + "\r" + SpaceballDevice::keys(0x001));
    report_capture_stdout();
    EXPECT_TRUE(sb_poll());
    std::string out = report_captured_stdout();
    // Compared by its beginning only, since a dump of the dropped bytes follows.
    EXPECT_EQ(out.rfind("ZIZ Warning: sblibry: bad packet received", 0), 0u) << out;
    ASSERT_EQ(g_calls.pressed.size(), 1u) << "the packet after the overlong one was lost";
    EXPECT_EQ(g_calls.pressed[0], 0x001);
    EXPECT_EQ(g_calls.other, 0) << "the overlong packet's tail was dispatched";
}

TEST_F(SbLine, EndlessStreamWithoutCRDoesNotHoldThePoll) {
    device.send(std::string(1000, 'z'));
    // Catches the warnings about the stream, whose text does not matter here. What is tested is
    // that both polls return although no CR ever came.
    report_capture_stdout();
    (void)sb_poll();
    (void)sb_poll();
    report_captured_stdout();
    device.send("\r" + SpaceballDevice::keys(0x002));
    // The stream is dropped a buffer at a time over a few polls.
    for (int i = 0; i < 20 && g_calls.pressed.empty(); i++) (void)sb_poll();
    ASSERT_EQ(g_calls.pressed.size(), 1u);
    EXPECT_EQ(g_calls.pressed[0], 0x002);
}

TEST_F(SbLine, ModeReplySetsTheDataLength) {
    // The length is that of a whole data packet with its letter 'D'. If the first two letters are
    // both 'N' there is no data, so the length is 1 and the no-motion handler is called at once.
    struct Case {
        const char* reply;
        int length;
        int nomotion;
    } cases[] = {
        {"MSSV@@", 15, 0}, {"MNNV@@", 1, 1}, {"MNSV@@", 9, 0}, {"MNSA@@", 7, 0}, {"MSNV@@", 9, 0}, {"MSSA@@", 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        g_calls = Calls();
        dispatch(c.reply);
        EXPECT_EQ(sb_data_length(), c.length);
        EXPECT_EQ(g_calls.nomotion, c.nomotion);
        ASSERT_EQ(g_calls.modes.size(), 1u);
        EXPECT_EQ(g_calls.modes[0], std::string(c.reply + 1, 5));
        EXPECT_EQ(sb_replay(SB_REPLAY_M)->length, 6);
    }
    // Five bytes instead of six. The 15 checked next is left from the last case of the table.
    dispatch("MSSV@"); // wrong length: ignored
    EXPECT_EQ(sb_data_length(), 15);
    dispatch("@1 Spaceball");
    EXPECT_EQ(sb_data_length(), 0) << "a reset must refuse data until the next mode reply";
}

TEST_F(SbLine, KeysReportPressesAndReleases) {
    // The low bits of the two bytes are joined as five and four: 0x5F 0x4F further down gives
    // 0x1F0 + 0x0F = 0x1FF.
    dispatch(bytes({'K', 0x40, 0x43})); // 0x003
    g_calls = Calls();
    // From 0x003 to 0x005 bit 0 stays held, so it is in neither report; 0x004 is new and 0x002 is
    // gone.
    dispatch(bytes({'K', 0x40, 0x45})); // 0x005
    ASSERT_EQ(g_calls.pressed.size(), 1u);
    EXPECT_EQ(g_calls.pressed[0], 0x004);
    ASSERT_EQ(g_calls.released.size(), 1u);
    EXPECT_EQ(g_calls.released[0], 0x002);
    dispatch(bytes({'K', 0x5F, 0x4F})); // all nine
    EXPECT_EQ(sb_buttons(), 0x1FF);
    g_calls = Calls();
    dispatch(bytes({'K', 0x5F, 0x4F}));
    EXPECT_TRUE(g_calls.pressed.empty() && g_calls.released.empty()) << "no change reported";
}

TEST_F(SbLine, DataPackets) {
    // Needed first, because the data length is 0 after a clear and data packets would be refused.
    dispatch("MSSV@@");
    std::int16_t zero[3] = {0, 0, 0};
    std::int16_t t[3] = {100, -200, 300};
    // The last value is two CR bytes, which reach the line escaped; it comes back intact only if
    // the packet is unescaped before it is decoded.
    std::int16_t r[3] = {-1, 2, 0x0D0D};
    // Packets as the device sends them, unescaped by the reader.
    auto packet_of = [](const std::string& wire) {
        u8 out[SB_PACKET_MAX + 1];
        int n = sb_unescape(out, (const u8*)wire.data(), (int)wire.size() - 1);
        return std::string((const char*)out, (std::size_t)n);
    };
    dispatch(packet_of(SpaceballDevice::data(7, zero, zero)));
    EXPECT_EQ(g_calls.nomotion, 1) << "a packet of no motion";
    dispatch(packet_of(SpaceballDevice::data(7, t, r)));
    EXPECT_EQ(g_calls.nomotion, 1);
    // Two, because the packet of zeros was passed to the motion handlers as well as to the
    // no-motion one.
    ASSERT_EQ(g_calls.translations.size(), 2u);
    EXPECT_EQ(g_calls.translations[1], (std::vector<s16>{100, -200, 300}));
    ASSERT_EQ(g_calls.rotations.size(), 2u);
    EXPECT_EQ(g_calls.rotations[1], (std::vector<s16>{-1, 2, 0x0D0D}));

    dispatch("D12345"); // wrong length: ask for mode and data
    EXPECT_EQ(sent(), "m\rd\r");

    report_capture_stdout();
    // Three backslashes and 11 letters after the 'D' make 15 bytes, the length the mode asks for,
    // so the packet passes the length check and reaches the test for odd content.
    dispatch(std::string("D") + "\\\\\\" + std::string(11, 'a'));
    std::string out = report_captured_stdout();
    EXPECT_EQ(out.rfind("ZIZ Warning: Spaceball has funny packet", 0), 0u) << out;
    EXPECT_EQ(g_calls.translations.size(), 3u) << "a funny packet is still handled";
}

TEST_F(SbLine, OtherPacketsGoToTheirSlots) {
    // Letters the library has no handling for both end up in the catch-all handler.
    dispatch("Z");
    dispatch("j123");
    EXPECT_EQ(g_calls.other, 2);
    dispatch("EAB");
    EXPECT_EQ(sent(), "hA\rhB\r") << "each error code's message is asked for";
    dispatch("FT@");
    dispatch("FRA");
    dispatch("FX@"); // neither: not stored
    EXPECT_EQ(sb_replay(SB_REPLAY_FT)->length, 3);
    EXPECT_EQ(sb_replay(SB_REPLAY_FR)->bytes[2], 'A');
    dispatch("Cp@@@"); // the long 'C' reply changes nothing
    EXPECT_EQ(sb_encoding(), 0);
    // Messages from the device go to stderr, unlike the library's own warnings, which the other
    // tests capture from stdout.
    report_capture_stderr();
    dispatch("Hhello");
    EXPECT_EQ(report_captured_stderr(), "Spaceball message: \n\thello\n");
}

TEST_F(SbLine, ResetMessageReplaysStoredSettingsSkippingEmptyEntries) {
    dispatch("NL");
    dispatch(bytes({'S', 0x0D, 'B'})); // a stored data byte that needs escaping
    dispatch("X123456");
    // Lets anything already written arrive before the clear, so that the next comparison holds the
    // restored settings alone.
    sent();
    device.written.clear();
    const char* firmware = "@2 Firmware version 2.63 created on 24-Oct-1997";
    sb_handle_reset((const u8*)firmware, (int)std::strlen(firmware));
    // A lone CR comes first, then the three stored packets. The 0x0D in the 'S' packet is kept raw
    // in the table and must be escaped again here, or it would cut the packet in two.
    EXPECT_EQ(sent(), "\rNL\rS^MB\rX123456\r") << "empty entries must not be sent";

    device.written.clear();
    report_capture_stdout();
    sb_handle_reset((const u8*)"@2 garbled", 10);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Invalid reset message from Spaceball\n");
    EXPECT_EQ(sent(), "\rNL\rS^MB\rX123456\r") << "the device reset all the same: restore it";

    device.written.clear();
    sb_handle_reset((const u8*)"@1 Spaceball", 12);
    EXPECT_EQ(sent(), "") << "only the second line of a reset restores";
}

TEST(SbRotation, DecodedMatricesAreRotations) {
    // Words: angle value with bit 1 choosing sine or cosine and bit 0 the
    // sign of the derived one; every case of the table is reached.
    const std::uint16_t words[][3] = {
        {0, 0, 0},          {0x1000, 0x0000, 0x0000}, {0x0000, 0x2000, 0x0000}, {0x0000, 0x0000, 0x3000},
        {0x0401, 0x4000, 0x3000}, {0x2000, 0x0001, 0x3000}, {0x2000, 0x3000, 0x0001}, {0x1002, 0x1000, 0x2000},
        {0x1003, 0x0800, 0x2000}, {0x4000, 0x1000, 0x0203}, {0xF000, 0xE000, 0x1000}, {0x2000, 0x1000, 0x3001}, {0x2000, 0x3000, 0x1000},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(testing::Message() << std::hex << w[0] << " " << w[1] << " " << w[2]);
        u8 b[6];
        for (int i = 0; i < 3; i++) {
            // High byte first, the order the decoder reads.
            b[2 * i] = (u8)(w[i] >> 8);
            b[2 * i + 1] = (u8)w[i];
        }
        float m[4][4];
        sb_decode_rotation(b, m);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                // The rows of a rotation have length 1 and are perpendicular, so the product is 1
                // for a row with itself and 0 for two different rows.
                float dot = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
                EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-4f) << "rows " << i << "," << j;
            }
        EXPECT_EQ(m[3][3], 1.0f);
        EXPECT_EQ(m[0][3], 0.0f);
    }
    // Three zero words stand for no turn and must give the identity, here checked in all sixteen
    // elements.
    u8 zero[6] = {0, 0, 0, 0, 0, 0};
    float m[4][4];
    sb_decode_rotation(zero, m);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(SbVector, BigEndianScaled) {
    // 0x4000 is 16384 and stands for 1.0, so the scale is 1 / 16384; 0xC000 read as signed is
    // -16384, and the last value is the smallest step.
    const u8 b[6] = {0x40, 0x00, 0xC0, 0x00, 0x00, 0x01};
    float v[3];
    sb_decode_vector(b, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[1], -1.0f);
    EXPECT_FLOAT_EQ(v[2], 1.0f / 16384.0f);
}

TEST(SbDump, SixteenBytesALine) {
    // Eighteen bytes, so the second line holds two and is padded. The unprintable 0x01 shows as a
    // dot in the text column.
    std::string data = "0123456789abcdef\x01Z";
    report_capture_stdout();
    sb_dump_packet((const u8*)data.data(), (int)data.size());
    std::string out = report_captured_stdout();
    EXPECT_EQ(out,
              " 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66    0123456789abcdef\n"
              " 01 5a" + std::string(14 * 3, ' ') + "    .Z\n");
}

// The device sequences against the Spaceball emulator, on a replaced clock.
class SbDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(4);
        port = ZIZserial_open("COM4", 9600, 'N', 8, 1);
        ASSERT_NE(port, nullptr);
        sensor = new BareSensor(port);
        sb_clear_state();
        sb_set_sensor(sensor->sensor);
    }
    void TearDown() override {
        sb_clear_state();
        delete sensor;
    }
    SpaceballDevice device;
    // Listed after the device it is given, so it is built later and destroyed earlier.
    DeviceTime time{{&device}};
    ZIZserialport* port = nullptr;
    BareSensor* sensor = nullptr;
};

TEST_F(SbDevice, ResetWaitsForTheBannerAndFillsTheReplayTable) {
    // Keeps the messages printed during the reset out of the test output; they are not compared.
    report_capture_stderr();
    EXPECT_EQ(sb_reset(true), 0);
    report_captured_stderr();
    ASSERT_FALSE(device.records.empty());
    EXPECT_EQ(device.records[0], "\x11") << "XON first";
    EXPECT_NE(std::find(device.records.begin(), device.records.end(), "@RESET"), device.records.end());
    EXPECT_EQ(device.syncs, 1);
    // The reset is complete only once the device has answered for every setting, since an entry
    // left empty could not be restored later.
    for (int e = 0; e < SB_REPLAY_COUNT; e++) EXPECT_GT(sb_replay(e)->length, 0) << "entry " << e;
    // The banner's own "@2" line did not replay the half-filled table.
    EXPECT_EQ(std::count(device.records.begin(), device.records.end(), "NL"), 0);
}

TEST_F(SbDevice, SilentDeviceTimesOut) {
    device.answers_reset = false;
    std::int64_t start = DeviceTime::now();
    EXPECT_EQ(sb_reset(true), -1);
    EXPECT_GE(DeviceTime::now() - start, 2000);
    // An empty record is a CR with nothing before it, and there must be at least two while the
    // library waits.
    EXPECT_GT(std::count(device.records.begin(), device.records.end(), ""), 1) << "lone CRs nudge the device";
}

TEST_F(SbDevice, SyncWithoutEchoFails) {
    device.sync_answers = 0;
    EXPECT_EQ(sb_sync(), -1);
    device.sync_answers = 2;
    EXPECT_EQ(sb_sync(), 0);
    // The count runs over both calls: the failed attempt and the successful one make two.
    EXPECT_EQ(device.syncs, 2);
}

TEST_F(SbDevice, ResetWithoutWaitLeavesTheBannerToTheNextSync) {
    report_capture_stderr();
    EXPECT_EQ(sb_reset(false), 0);
    // Without waiting, the reset returns before any sync. The sync that follows has to work
    // through the banner on its way to the echo, which is why the replay table has entries
    // afterwards.
    EXPECT_EQ(device.syncs, 0);
    EXPECT_EQ(sb_sync(), 0);
    report_captured_stderr();
    EXPECT_EQ(device.syncs, 1);
    EXPECT_GT(sb_replay(SB_REPLAY_X)->length, 0);
}

} // namespace
