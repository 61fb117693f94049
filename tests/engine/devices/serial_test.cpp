// The serial port layer on an emulated device: the settings a port is
// opened with as the device sees them, waiting and non-waiting reads with
// the time-out on a replaced clock, writes, exclusive opening, ports that
// fail their open and are released, settings and queue operations.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services.h"
#include "devices/serial.h"
#include "emulator.h"

namespace {

// Open descriptors of the process, to catch a port left open.
int open_descriptors() {
    // The count also holds the entries "." and ".." and the descriptor that opendir uses itself.
    // It therefore means something only as a difference: two calls carry the same surplus, so
    // equal results show that no descriptor was gained between them.
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) n++;
    closedir(dir);
    return n;
}

class SerialPort : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body. The number published, 5, is the
    // one the tests open as "COM5", so it has to be published before their first open.
    void SetUp() override {
        ASSERT_TRUE(device.ok());
        device.publish(5);
    }
    PtyDevice device;
};

// Builds a port record by hand around a plain descriptor, so closing is tested without going
// through the open.
TEST(SerialClose, ReleasesTheHandleAndTheRecord) {
    int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    ZIZserialport* port = (ZIZserialport*)_ZIZmem_alloc(sizeof(ZIZserialport));
    // The int is widened to pointer size through intptr_t before it becomes a HANDLE.
    port->handle = (HANDLE)(std::intptr_t)fd;
    ZIZserial_close(port);
    // Cleared first, so that the EBADF checked below can only come from this fcntl call. F_GETFD
    // fails with EBADF exactly when the number is not an open descriptor.
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is still open";
    EXPECT_EQ(errno, EBADF);
}

// A null port is accepted by each call here. Transfers and the queue length give 0, setters give
// false and getters give -1, so a getter's failure cannot be taken for a real setting. A null port
// name gives a null port.
TEST(SerialNull, NeutralValues) {
    char buffer[4];
    ZIZserial_close(nullptr);
    EXPECT_EQ(ZIZserial_read(nullptr, buffer, 4, 1), 0);
    EXPECT_EQ(ZIZserial_write(nullptr, "d\r", -1), 0);
    EXPECT_FALSE(ZIZserial_setbaud(nullptr, 9600));
    EXPECT_EQ(ZIZserial_getbaud(nullptr), -1);
    EXPECT_FALSE(ZIZserial_setbytesize(nullptr, 8));
    EXPECT_EQ(ZIZserial_getbytesize(nullptr), -1);
    ZIZserial_setrts(nullptr, 1);
    EXPECT_EQ(ZIZserial_inqueue(nullptr), 0);
    EXPECT_EQ(ZIZserial_open(nullptr, 9600, 'N', 8, 1), nullptr);
}

TEST_F(SerialPort, DeviceSeesTheSettings) {
    struct Case {
        int baud;
        char parity;
        int data, stop;
    } cases[] = {
        // NOTE: a pseudo-terminal takes only 8 data bits without parity, so
        // the emulators see speed and stop bits change.
        {9600, 'N', 8, 1},  // Spaceball
        {9600, 'N', 8, 2},  // SpaceControl
        {19200, 'N', 8, 1}, // a tracker at another speed
        {1200, 'N', 8, 2},
    };
    for (const Case& c : cases) {
        // The trace reads like "9600N81": speed, parity, data bits, stop bits.
        SCOPED_TRACE(std::to_string(c.baud) + c.parity + std::to_string(c.data) + std::to_string(c.stop));
        // Each pass opens the same port with new settings. It must be closed at the end of the
        // pass, since a held port refuses a second open.
        ZIZserialport* port = ZIZserial_open("COM5", c.baud, c.parity, c.data, c.stop);
        ASSERT_NE(port, nullptr);
        // The settings are checked from both ends: first as the emulated device sees them, then as
        // the port's own getters report them.
        EXPECT_EQ(device.baud(), c.baud);
        EXPECT_EQ(device.parity(), c.parity);
        EXPECT_EQ(device.data_bits(), c.data);
        EXPECT_EQ(device.stop_bits(), c.stop);
        EXPECT_TRUE(device.raw());
        EXPECT_EQ(ZIZserial_getbaud(port), c.baud);
        EXPECT_EQ(ZIZserial_getbytesize(port), c.data);
        ZIZserial_close(port);
    }
}

TEST_F(SerialPort, WaitingReadOfASilentDeviceTimesOut) {
    DeviceTime time({&device});
    ZIZserialport* port = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    char buffer[19];
    // Taken after the open, so only the read's own wait is measured.
    std::int64_t start = DeviceTime::now();
    // A waiting read that gets no byte returns a code of its own, not the 0 that a non-waiting
    // read gives for an empty queue.
    EXPECT_EQ(ZIZserial_read(port, buffer, 19, 1), ZIZ_SERIAL_NOANSWER);
    EXPECT_GE(DeviceTime::now() - start, ZIZ_SERIAL_WAIT_MS);
    // The upper bound leaves 5 ms for the wait to overshoot its limit.
    EXPECT_LE(DeviceTime::now() - start, ZIZ_SERIAL_WAIT_MS + 5);
    ZIZserial_close(port);
}

TEST_F(SerialPort, WaitingReadCollectsBytesAsTheyCome) {
    DeviceTime time({&device});
    ZIZserialport* port = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    // The two parts are 10 and 9 bytes, exactly the 19 asked for. The read must not return with
    // the first part, but go on waiting across the gap from 100 to 2500.
    device.send_at(100, "0123456789");
    device.send_at(2500, "abcdefghi");
    // One byte more than is read, and zeroed, so that the result ends as a string for the
    // comparison.
    char buffer[20] = {0};
    EXPECT_EQ(ZIZserial_read(port, buffer, 19, 1), 19);
    EXPECT_STREQ(buffer, "0123456789abcdefghi");
    ZIZserial_close(port);
}

TEST_F(SerialPort, NonWaitingReadGivesWhatHasArrived) {
    ZIZserialport* port = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    char buffer[16] = {0};
    // An empty queue is not an error without waiting: the answer is 0 at once.
    EXPECT_EQ(ZIZserial_read(port, buffer, 16, 0), 0);
    device.send("K@@\r");
    // Fewer bytes than asked for are a normal result: 4 of 16 here.
    EXPECT_EQ(ZIZserial_read(port, buffer, 16, 0), 4);
    EXPECT_STREQ(buffer, "K@@\r");
    // A zero or negative length reads nothing and gives 0. The second call asks for waiting, yet
    // must not end in the time-out code.
    EXPECT_EQ(ZIZserial_read(port, buffer, 0, 0), 0);
    EXPECT_EQ(ZIZserial_read(port, buffer, -3, 1), 0);
    ZIZserial_close(port);
}

TEST_F(SerialPort, Writes) {
    ZIZserialport* port = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    // Length -1 means the text is taken up to its terminating zero, 2 bytes here, while length 0
    // writes nothing.
    EXPECT_EQ(ZIZserial_write(port, "d\r", -1), 2);
    EXPECT_EQ(ZIZserial_write(port, "ignored", 0), 0);
    EXPECT_EQ(ZIZserial_write(port, "\0x\r", 3), 3) << "a length writes zero bytes too";
    device.pump(100000);
    // The expected string needs its explicit length, because it has a zero byte in the middle: 2
    // bytes from the first write and 3 from the third. The text "ignored" must not appear.
    EXPECT_EQ(device.written, std::string("d\r\0x\r", 5));
    ZIZserial_close(port);
}

TEST_F(SerialPort, HeldPortCannotBeOpenedAgain) {
    ZIZserialport* first = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    ASSERT_NE(first, nullptr);
    // The refused second open must leave the first port valid, as it is closed normally afterwards
    // and the name can then be opened again.
    EXPECT_EQ(ZIZserial_open("COM5", 9600, 'N', 8, 1), nullptr);
    ZIZserial_close(first);
    ZIZserialport* again = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    EXPECT_NE(again, nullptr);
    ZIZserial_close(again);
}

TEST_F(SerialPort, FailedOpenReleasesThePort) {
    int before = open_descriptors();
    // A step after the device itself was opened fails: bad settings.
    struct Case {
        // Each case spoils one setting of a valid 9600 8N1: speed, parity, data bits, then stop
        // bits.
        int baud;
        char parity;
        int data, stop;
    } bad[] = {{12345, 'N', 8, 1}, {9600, 'X', 8, 1}, {9600, 'N', 9, 1}, {9600, 'N', 8, 3}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.baud);
        EXPECT_EQ(ZIZserial_open("COM5", c.baud, c.parity, c.data, c.stop), nullptr);
    }
    // Compared after all four failures, so one leaked descriptor in any of them shows up.
    EXPECT_EQ(open_descriptors(), before) << "a failed open left the port open";
    ZIZserialport* port = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    EXPECT_NE(port, nullptr) << "a failed open kept the port locked";
    ZIZserial_close(port);
}

TEST(SerialOpen, NotASerialPort) {
    int before = open_descriptors();
    // The variable gives the device path behind COM6. /dev/null can be opened but is no terminal,
    // so the open has to fail at a later step and give its descriptor back.
    setenv("ZIZCOM6", "/dev/null", 1);
    EXPECT_EQ(ZIZserial_open("COM6", 9600, 'N', 8, 1), nullptr);
    // Removed again, because the environment is shared by the tests that run later in this
    // process.
    unsetenv("ZIZCOM6");
    EXPECT_EQ(ZIZserial_open("LPT1", 9600, 'N', 8, 1), nullptr);
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(SerialPort, SettingsLinesAndQueue) {
    ZIZserialport* port = ZIZserial_open("COM5", 9600, 'N', 8, 1);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(ZIZserial_setbaud(port, 1200));
    EXPECT_EQ(device.baud(), 1200);
    EXPECT_EQ(ZIZserial_getbaud(port), 1200);
    // A refused speed leaves the earlier one in force, so the getter still reports 1200. The byte
    // size below keeps the same rule: 9 and 7 are refused and 8 stays.
    EXPECT_FALSE(ZIZserial_setbaud(port, 12345));
    EXPECT_EQ(ZIZserial_getbaud(port), 1200);
    EXPECT_TRUE(ZIZserial_setbytesize(port, 8));
    EXPECT_EQ(ZIZserial_getbytesize(port), 8);
    EXPECT_FALSE(ZIZserial_setbytesize(port, 9));
    EXPECT_FALSE(ZIZserial_setbytesize(port, 7)) << "a pseudo-terminal refuses 7 bits";
    EXPECT_EQ(ZIZserial_getbytesize(port), 8);

    ZIZserial_setrts(port, 0); // no modem lines on a pseudo-terminal: nothing fails
    ZIZserial_setrts(port, 1);
    EXPECT_EQ(ZIZserial_inqueue(port), 0);
    device.send("abcdef");
    // The queue length counts bytes that have arrived but were not read: 6 for "abcdef".
    EXPECT_EQ(ZIZserial_inqueue(port), 6);
    // The stub gives 0 although six bytes are waiting, so it does not look at the port's queue.
    EXPECT_EQ(_ZIZserial_inqueue_stub(port), 0);
    EXPECT_EQ(_ZIZserial_setline_stub(port, 1), 0);
    ZIZserial_close(port);
}

} // namespace
