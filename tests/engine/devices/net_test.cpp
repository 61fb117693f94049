// The UDP channel on the loopback only, with its addresses injected by the
// test: settings, record layout and conversion by type, packets gathered
// per frame, own packets dropped, packets from outside the group, from
// another port or without the tag refused, a full ring, records that do
// not fit, and nothing read past a datagram.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/net.h"
#include "../report_capture.h"
#include "ziz/devices.h"

namespace {

TEST(NetClosed, FlushAndPollDoNothing) {
    report_capture_stdout();
    report_capture_stderr();
    for (int frame = 0; frame < 3; frame++) {
        _ZIZnet_flush();
        _ZIZnet_poll();
    }
    EXPECT_EQ(ZIZnet_send("x", 1, 1, 0), false);
    EXPECT_EQ(report_captured_stderr(), "");
    EXPECT_EQ(report_captured_stdout(), "");
}

TEST(NetSettings, RangesAndMasks) {
    EXPECT_FALSE(ZIZnet_setport(1023));
    EXPECT_FALSE(ZIZnet_setport(5001));
    EXPECT_TRUE(ZIZnet_setport(5000));
    EXPECT_TRUE(ZIZnet_setport(1024));
    EXPECT_EQ(ZIZnet_getport(), 1024);
    EXPECT_TRUE(ZIZnet_setport(ZIZ_NET_PORT));
    EXPECT_FALSE(ZIZnet_setgroup("254.255.255.0"));
    EXPECT_FALSE(ZIZnet_setgroup("255.255.255.0000"));
    EXPECT_FALSE(ZIZnet_setgroup("255.255.0"));
    EXPECT_FALSE(ZIZnet_setgroup(nullptr));
    EXPECT_TRUE(ZIZnet_setgroup("255.255.0.0"));
    EXPECT_TRUE(ZIZnet_setgroup("255.255.255.0"));
    EXPECT_FALSE(ZIZnet_setrange(0));
    EXPECT_TRUE(ZIZnet_setrange(3));
    EXPECT_EQ(ZIZnet_getrange(), 3);
    u8 b[4];
    ASSERT_TRUE(_ZIZnet_parseaddress("255.1.2.3", b));
    EXPECT_EQ(b[3], 3);
    ASSERT_TRUE(_ZIZnet_parseaddress("255.0.0.9999999", b)) << "each number cut to its byte";
    EXPECT_EQ(b[3], (u8)9999999);
    ASSERT_TRUE(_ZIZnet_parseaddress("255.99999999999", b) == false) << "fewer than three dots";
    ASSERT_TRUE(_ZIZnet_parseaddress("2...99999999999", b)) << "a number past any int";
    EXPECT_EQ(b[3], (u8)99999999999LL);
}

const u32 LOOPBACK = 0x7F000001;  /* 127.0.0.1: the channel's own address */
const u32 PEER = 0x7F000002;      /* 127.0.0.2: a peer of its group */
const u32 STRANGER = 0x7F000102;  /* 127.0.1.2: outside a /24 group */

/* A datagram socket bound to address:port, as another copy of the engine
 * would have it. */
int bound(u32 address, int port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons((u16)port);
    if (bind(s, (sockaddr*)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

void send_to(int s, u32 address, int port, const std::string& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons((u16)port);
    ASSERT_EQ(sendto(s, bytes.data(), bytes.size(), 0, (sockaddr*)&a, sizeof a), (ssize_t)bytes.size());
}

std::string receive(int s) {
    char buffer[1024];
    for (int i = 0; i < 1000; i++) {
        ssize_t n = recv(s, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n >= 0) return std::string(buffer, (std::size_t)n);
        usleep(1000);
    }
    return "";
}

/* Polls until the ring holds something (bounded). */
void wait_held() {
    for (int i = 0; i < 1000 && _ZIZnet_held() == 0; i++) {
        _ZIZnet_poll();
        if (_ZIZnet_held() == 0) usleep(1000);
    }
}

class Net : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZnet_setaddresses(LOOPBACK, PEER);
        for (int attempt = 0; attempt < 50 && port == 0; attempt++) {
            int p = 1100 + (int)((getpid() * 7 + attempt * 131) % 3800);
            if (ZIZnet_open("255.255.255.0", p, 1)) port = p;
        }
        ASSERT_NE(port, 0);
        peer = bound(PEER, port);
        ASSERT_GE(peer, 0);
    }
    void TearDown() override {
        ZIZnet_close();
        _ZIZnet_setaddresses(0, 0);
        ZIZnet_setport(ZIZ_NET_PORT);
        if (peer >= 0) close(peer);
    }
    int port = 0;
    int peer = -1;
};

TEST_F(Net, SettersRefuseWhileOpen) {
    EXPECT_FALSE(ZIZnet_setport(2000));
    EXPECT_FALSE(ZIZnet_setgroup("255.0.0.0"));
    EXPECT_FALSE(ZIZnet_setrange(2));
    EXPECT_FALSE(ZIZnet_open(nullptr, 0, 0));
}

TEST_F(Net, DestinationIsTheBroadcastOfTheOwnNetwork) {
    ZIZnet_close();
    // Nothing is sent here: the destination is only looked at.
    _ZIZnet_setaddresses(LOOPBACK, 0);
    ASSERT_TRUE(ZIZnet_open("255.255.0.0", port, 0));
    EXPECT_EQ(_ZIZnet_destination(), 0x7F00FFFFu);
    ZIZnet_close();
    ASSERT_TRUE(ZIZnet_open("255.255.255.0", port, 0));
    EXPECT_EQ(_ZIZnet_destination(), 0x7F0000FFu);
}

TEST_F(Net, OneDatagramPerFrameWithItsLayout) {
    const u16 values[2] = {1, 2};
    EXPECT_TRUE(ZIZnet_send("hello", 5, 1, 0x1234));
    EXPECT_TRUE(ZIZnet_send(values, 4, 2, 7));
    EXPECT_FALSE(ZIZnet_send("x", 0, 1, 0));
    EXPECT_FALSE(ZIZnet_send("x", 257, 1, 0));
    EXPECT_FALSE(ZIZnet_send("x", 1, 0, 0));
    _ZIZnet_flush();
    std::string got = receive(peer);
    // Header, then 4 + 5 + 3 bytes, then 4 + 4.
    std::string expect = std::string("ZIZD") + std::string("\x01\x04\x12\x34", 4) + "hello" + std::string(3, '\0') +
                         std::string("\x02\x03\x00\x07", 4) + std::string("\x00\x01\x00\x02", 4);
    EXPECT_EQ(got, expect);
    _ZIZnet_flush();
    EXPECT_EQ(receive(peer), "") << "nothing pending, nothing sent";
}

TEST_F(Net, FullPacketIsSentFirst) {
    std::string block(200, 'b');
    EXPECT_TRUE(ZIZnet_send(block.data(), 200, 1, 1));
    EXPECT_TRUE(ZIZnet_send(block.data(), 200, 1, 2));
    EXPECT_TRUE(ZIZnet_send(block.data(), 200, 1, 3)); // 3 x 204 > 508
    EXPECT_EQ(receive(peer).size(), 4u + 2 * 204);
    _ZIZnet_flush();
    EXPECT_EQ(receive(peer).size(), 4u + 204);
}

TEST_F(Net, PeerRecordsReadBackByType) {
    std::string packet = std::string("ZIZD") + std::string("\x01\x04\x00\x05", 4) + "hello" + std::string(3, '\0') +
                         std::string("\x02\x03\x00\x06", 4) + std::string("\x00\x01\x00\x02", 4) +
                         std::string("\x03\x03\x00\x07", 4) + std::string("\x00\x00\x01\x00", 4);
    send_to(peer, LOOPBACK, port, packet);
    wait_held();
    int tag = 0, length = 0;
    EXPECT_EQ(ZIZnet_peek(&tag, &length), 1);
    EXPECT_EQ(tag, 5);
    EXPECT_EQ(length, 5);
    char small[4];
    EXPECT_EQ(ZIZnet_read(small, sizeof small, &tag, &length), -1) << "too long: stays";
    char text[16] = {0};
    EXPECT_EQ(ZIZnet_read(text, sizeof text, &tag, &length), 1);
    EXPECT_STREQ(text, "hello");
    u16 values[2];
    EXPECT_EQ(ZIZnet_read(values, sizeof values, &tag, &length), 2);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    u32 word;
    EXPECT_EQ(ZIZnet_read(&word, sizeof word, &tag, &length), 3);
    EXPECT_EQ(word, 256u);
    EXPECT_EQ(ZIZnet_read(&word, sizeof word, &tag, &length), 0);
    EXPECT_EQ(_ZIZnet_held(), 0);
}

TEST_F(Net, OnlyTheGroupsTaggedPacketsFromTheChannelsPort) {
    std::string record = std::string("\x01\x00\x00\x01", 4) + std::string("z\0\0\0", 4);
    struct Case {
        const char* id;
        u32 from;
        int from_port;
        std::string packet;
    } cases[] = {
        {"another port", PEER, 1, "ZIZD" + record},
        {"outside the group", STRANGER, 0, "ZIZD" + record},
        {"no tag", PEER, 0, "ZAPD" + record},
        {"not data", PEER, 0, "ZIZX" + record},
        {"too short", PEER, 0, "ZI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int s = bound(c.from, c.from_port == 0 ? port : port + c.from_port);
        ASSERT_GE(s, 0);
        send_to(s, LOOPBACK, port, c.packet);
        usleep(2000);
        for (int i = 0; i < 5; i++) _ZIZnet_poll();
        EXPECT_EQ(_ZIZnet_held(), 0);
        close(s);
    }
    send_to(peer, LOOPBACK, port, "ZIZD" + record);
    wait_held();
    EXPECT_EQ(_ZIZnet_held(), 8);
}

TEST_F(Net, OwnPacketsAreDropped) {
    ZIZnet_close();
    _ZIZnet_setaddresses(LOOPBACK, LOOPBACK);
    ASSERT_TRUE(ZIZnet_open(nullptr, port, 0));
    EXPECT_TRUE(ZIZnet_send("me", 2, 1, 1));
    _ZIZnet_flush();
    usleep(2000);
    for (int i = 0; i < 5; i++) _ZIZnet_poll();
    EXPECT_EQ(_ZIZnet_held(), 0);
}

TEST_F(Net, OversizedDatagramIsCutAtItsLimit) {
    // Two records that end exactly at the limit, then bytes past it.
    std::string big = "ZIZD" + std::string("\x01\xFB\x00\x01", 4) + std::string(252, 'a') +
                      std::string("\x01\xF7\x00\x02", 4) + std::string(248, 'b') + std::string(492, 'c');
    send_to(peer, LOOPBACK, port, big);
    wait_held();
    EXPECT_EQ(_ZIZnet_held(), ZIZ_NET_PACKET - 4);
}

/* A record of the datagram layout: header word, data, zero pad. */
std::string record(int type, int tag, const std::string& data) {
    const int length = (int)data.size();
    std::string out = {(char)type, (char)(length - 1), (char)(tag >> 8), (char)(tag & 0xFF)};
    return out + data + std::string((std::size_t)((4 - length % 4) % 4), '\0');
}

/* Every record the ring gives, as "type/tag/bytes", until it gives none. */
std::vector<std::string> read_all() {
    std::vector<std::string> out;
    char buffer[256];
    int tag = 0, length = 0, type;
    while ((type = ZIZnet_readbytes(buffer, sizeof buffer, &tag, &length)) > 0)
        out.push_back(std::to_string(type) + "/" + std::to_string(tag) + "/" +
                      std::string(buffer, (std::size_t)length));
    return out;
}

// The ring keeps no boundary between datagrams: a datagram whose records
// do not fill it exactly must not let a read run on into the words of the
// datagram stored after it. What is whole of it is kept; from the first
// record that is not, nothing, with the warning.
TEST_F(Net, NoReadTakesTheWordsOfTheNextDatagram) {
    const std::string next = record(1, 0x77, "next");
    const std::string warning = "ZIZ Warning: Net data is out of sync\n";
    const struct {
        const char* id;
        std::string datagram;
        std::vector<std::string> kept; // records of the datagram read back
        bool warned;
    } cases[] = {
        {"a record longer than its datagram", record(3, 1, "abcdefgh").substr(0, 8), {}, true},
        {"a header of type 0", std::string(8, '\0'), {}, true},
        {"a header alone", record(1, 2, "x").substr(0, 4), {}, true},
        {"a whole record, then one cut short", record(1, 3, "abcd") + record(1, 4, std::string(256, 'z')).substr(0, 12),
         {"1/3/abcd"}, true},
        {"a record without its pad", record(1, 5, "hello").substr(0, 9), {}, true},
        {"a whole record, then a header of type 0", record(1, 6, "ab") + std::string(4, '\0'), {"1/6/ab"}, true},
        {"whole records and a ragged tail", record(1, 7, "abc") + "\x01\x02", {"1/7/abc"}, false},
        {"the longest record", record(1, 8, std::string(256, 'L')), {"1/8/" + std::string(256, 'L')}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        report_capture_stdout();
        EXPECT_TRUE(_ZIZnet_store('D', (const u8*)c.datagram.data(), (int)c.datagram.size()));
        EXPECT_TRUE(_ZIZnet_store('D', (const u8*)next.data(), (int)next.size()));
        std::vector<std::string> want = c.kept;
        want.push_back("1/119/next");
        EXPECT_EQ(read_all(), want);
        EXPECT_EQ(report_captured_stdout(), c.warned ? warning : "");
        EXPECT_EQ(_ZIZnet_held(), 0);
    }
}

TEST_F(Net, OutOfSyncAndFullRing) {
    // A header of type 0 is out of sync: it never reaches the ring, with
    // the warning.
    static const u8 zeros[8] = {0};
    report_capture_stdout();
    EXPECT_TRUE(_ZIZnet_store('D', zeros, sizeof zeros));
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Net data is out of sync\n");
    EXPECT_EQ(_ZIZnet_held(), 0);
    int tag, length;
    EXPECT_EQ(ZIZnet_peek(&tag, &length), 0);

    // Sixteen full packets fill the ring; the seventeenth waits.
    std::string record = std::string("\x01\xFF\x00\x01", 4) + std::string(256, 'r');
    std::string packet = "ZIZD" + record + std::string(4 + 244, '\0');
    packet.replace(4 + 260, 4, std::string("\x01\xF3\x00\x02", 4)); // a second record of 244 bytes
    ASSERT_EQ(packet.size(), 512u);
    for (int i = 0; i < 17; i++) {
        int before = _ZIZnet_held();
        send_to(peer, LOOPBACK, port, packet);
        for (int k = 0; k < 1000 && _ZIZnet_held() == before && i < 16; k++) {
            _ZIZnet_poll();
            if (_ZIZnet_held() == before) usleep(500);
        }
    }
    usleep(2000);
    for (int i = 0; i < 5; i++) _ZIZnet_poll();
    EXPECT_EQ(_ZIZnet_held(), 16 * 508);
    EXPECT_TRUE(_ZIZnet_store('X', (const u8*)"abcd", 4)) << "other types are dropped";
    static const u8 more[100] = {0};
    EXPECT_FALSE(_ZIZnet_store('D', more, sizeof more));
    char buffer[256];
    EXPECT_EQ(ZIZnet_read(buffer, sizeof buffer, &tag, &length), 1);
    EXPECT_EQ(length, 256);
    ZIZnet_skip();
    // Room again: the waiting packet comes in at the next poll.
    _ZIZnet_poll();
    EXPECT_EQ(_ZIZnet_held(), 16 * 508);
}

} // namespace
