// Serial communications of the Win32 layer over termios, on pseudo-terminals:
// port names and their devices, exclusive opening, the control block as
// termios, read time-outs, writes, queue counts and modem-line requests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/comm.h"

namespace {

// A pseudo-terminal published as COM7 for one test.
class CommPort : public ::testing::Test {
  protected:
    // The variable ZIZCOM7 ties the name COM7 to this terminal. The fixture keeps both ends:
    // master acts as the device, and slave lets a test look at the terminal's settings and input
    // queue without going through the port.
    void SetUp() override {
        char name[128];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
        setenv("ZIZCOM7", name, 1);
    }
    // The variable must go so that no later test finds COM7 pointing at a closed terminal. Handles
    // from open_port are not tracked here, so each test closes its own.
    void TearDown() override {
        unsetenv("ZIZCOM7");
        close(master);
        close(slave);
    }
    // Share mode 0 and flags 0 are the combination the port accepts. Tests that want a refusal for
    // other values call CreateFileA themselves.
    HANDLE open_port(const char* name = "COM7") {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // Writes on the device side and waits until the port side can read it.
    void device_sends(const std::string& bytes) {
        // Bytes already queued are counted first, so with 2 waiting and 3 sent the loop waits for
        // 5. It gives up after 10000 naps of 100 microseconds, at least a second, without failing
        // by itself. Open the port first: that makes the terminal raw, while in line mode "abc"
        // would be held back until a newline.
        int before = waiting();
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), (ssize_t)bytes.size());
        for (int i = 0; i < 10000 && waiting() < before + (int)bytes.size(); i++) usleep(100);
    }
    // FIONREAD reports the queue length without taking bytes from it. The count stays 0 if the
    // request fails.
    int waiting() {
        int n = 0;
        ioctl(slave, FIONREAD, &n);
        return n;
    }
    // What the port wrote, as the device receives it.
    std::string device_receives(std::size_t count) {
        std::string got;
        struct pollfd p = {master, POLLIN, 0};
        // One read may return only part of what was written, so the loop goes on until count bytes
        // are there. Each poll waits up to a second, after which the shorter text is returned and
        // the caller's comparison fails. The result can also be longer than count, since a read
        // takes up to 256 bytes.
        while (got.size() < count && poll(&p, 1, 1000) > 0) {
            char buffer[256];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, (std::size_t)n);
        }
        return got;
    }
    // Holding slave open for the whole test keeps the terminal alive when the port handle is
    // closed.
    int master = -1, slave = -1;
    std::string path;
};

TEST_F(CommPort, PortNamesAndDevices) {
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {
        {"COM7", true},  {"com7", true},  {"\\\\.\\COM7", true}, {"COM07", false}, {"COM0", false},
        {"COM256", false}, {"COM", false}, {"COM7x", false},   {"LPT1", false},  {"", false},
    };
    // The three accepted spellings reach the same terminal, so each handle must be closed before
    // the next row or exclusive opening would refuse it. COM07 is refused although its number
    // would be 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE h = open_port(c.name);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(CommPort, RefusesWhatIsNotAFreeTerminal) {
    // Not a terminal, missing, shared or overlapped: refused.
    setenv("ZIZCOM8", "/dev/null", 1);
    // /dev/null exists and can be opened, so this refusal comes from its not being a terminal. The
    // next path fails because nothing is there.
    EXPECT_EQ(open_port("COM8"), INVALID_HANDLE_VALUE);
    setenv("ZIZCOM8", "/nonexistent/tty", 1);
    EXPECT_EQ(open_port("COM8"), INVALID_HANDLE_VALUE);
    unsetenv("ZIZCOM8");
    // COM7 is free here and opens with share mode 0 and flags 0. Each of these calls changes just
    // one of the two, so the refusal must come from that argument.
    EXPECT_EQ(CreateFileA("COM7", GENERIC_READ, 1, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("COM7", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0x40000000u, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(CommPort, HeldExclusivelyUntilClosed) {
    HANDLE first = open_port();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The descriptor the fixture holds on the same terminal does not count as a holder, since the
    // first open succeeded beside it. Only an open through CreateFileA blocks the second.
    EXPECT_EQ(open_port(), INVALID_HANDLE_VALUE) << "a held port opened twice";
    ASSERT_TRUE(CloseHandle(first));
    HANDLE again = open_port();
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "closing did not release the port";
    CloseHandle(again);
}

TEST_F(CommPort, OpensRaw) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Terminal settings belong to the terminal and not to a descriptor, so reading them through
    // slave shows what opening the port set through its own.
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // These flags would echo input, hold it until a line ends, turn control characters into
    // signals or flow control, or translate CR and NL. CLOCAL must be on so that the modem lines
    // are ignored.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    CloseHandle(h);
}

TEST(CommBuild, SettingsText) {
    struct Case {
        const char* text;
        bool ok;
        DWORD baud;
        int parity, data, stop;
    } cases[] = {
        {"baud=9600 parity=N data=8 stop=1", true, 9600, NOPARITY, 8, ONESTOPBIT},
        {"baud=9600 parity=n data=8 stop=2", true, 9600, NOPARITY, 8, TWOSTOPBITS},
        {"baud=19200 parity=E data=7 stop=1.5", true, 19200, EVENPARITY, 7, ONE5STOPBITS},
        {"  BAUD=1200   parity=o data=5 stop=1 ", true, 1200, ODDPARITY, 5, ONESTOPBIT},
        {"parity=M", true, 4800, MARKPARITY, 6, ONESTOPBIT},
        {"parity=s", true, 4800, SPACEPARITY, 6, ONESTOPBIT},
        {"", true, 4800, NOPARITY, 6, ONESTOPBIT},
        {"baud=0", false, 0, 0, 0, 0},
        {"baud=96x", false, 0, 0, 0, 0},
        {"parity=Q", false, 0, 0, 0, 0},
        {"parity=NN", false, 0, 0, 0, 0},
        {"data=9", false, 0, 0, 0, 0},
        {"stop=3", false, 0, 0, 0, 0},
        {"speed=9600", false, 0, 0, 0, 0},
        {"baud", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DCB dcb;
        std::memset(&dcb, 0, sizeof dcb);
        // Baud 4800 and size 6 are recognisable starting values: a setting the text does not name
        // must keep them. So "parity=M" gives 4800 baud, mark parity and 6 data bits, and the
        // empty text succeeds and changes neither.
        dcb.BaudRate = 4800;
        dcb.ByteSize = 6;
        // The flow-control bits start set because a successful call must clear them, even for a
        // text that names no setting.
        dcb.fOutX = dcb.fInX = dcb.fOutxCtsFlow = 1;
        BOOL ok = BuildCommDCBA(c.text, &dcb);
        EXPECT_EQ(ok != FALSE, c.ok);
        // For a rejected text only the result is checked, so nothing is promised here about what
        // the block then holds.
        if (!c.ok) continue;
        EXPECT_EQ(dcb.BaudRate, c.baud);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.ByteSize, c.data);
        EXPECT_EQ(dcb.StopBits, c.stop);
        EXPECT_EQ(dcb.fOutX | dcb.fInX | dcb.fOutxCtsFlow, 0u) << "flow control stays on";
    }
}

TEST_F(CommPort, ControlBlockBecomesTermios) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // NOTE: a pseudo-terminal keeps speed and stop bits but forces 8 data
    // bits without parity (and the C library then reports the change as
    // refused), so only 8N settings can be seen here.
    struct Case {
        DWORD baud;
        BYTE size, parity, stop;
        speed_t speed;
        tcflag_t csize, parityflags;
        bool twostop;
    } cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT, B9600, CS8, 0, false},
        {9600, 8, NOPARITY, TWOSTOPBITS, B9600, CS8, 0, true},
        {19200, 8, NOPARITY, ONESTOPBIT, B19200, CS8, 0, false},
        {1200, 8, NOPARITY, ONE5STOPBITS, B1200, CS8, 0, true},
        {115200, 8, NOPARITY, TWOSTOPBITS, B115200, CS8, 0, true},
        {300, 8, NOPARITY, ONESTOPBIT, B300, CS8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        DCB dcb;
        // Starting from the port's current block leaves the fields that a row does not set at
        // values the port itself reported.
        ASSERT_TRUE(GetCommState(h, &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.size;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        ASSERT_TRUE(SetCommState(h, &dcb));
        struct termios t;
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.csize);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityflags);
        // Termios has one flag for more than one stop bit, so 1.5 and 2 both set CSTOPB. The row
        // with 1200 baud asks for ONE5STOPBITS and therefore reads back as TWOSTOPBITS below.
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twostop);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << "no longer raw";
        DCB back;
        ASSERT_TRUE(GetCommState(h, &back));
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.ByteSize, c.size);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stop == ONESTOPBIT ? ONESTOPBIT : TWOSTOPBITS);
    }
    CloseHandle(h);
}

TEST_F(CommPort, BadControlBlockLeavesThePortAlone) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB good;
    ASSERT_TRUE(GetCommState(h, &good));
    // A known speed is set first, so that a refused block which had been applied in part would
    // show up at the end.
    good.BaudRate = 9600;
    ASSERT_TRUE(SetCommState(h, &good));
    // Each block is a copy of the good one with a single field spoilt, so the refusal can only be
    // due to that field. Sizes 4 and 9 lie just outside the range of 5 to 8 data bits.
    const DCB bad[] = {
        [&] { DCB d = good; d.BaudRate = 12345; return d; }(),
        [&] { DCB d = good; d.ByteSize = 9; return d; }(),
        [&] { DCB d = good; d.ByteSize = 4; return d; }(),
        [&] { DCB d = good; d.Parity = 5; return d; }(),
        [&] { DCB d = good; d.StopBits = 3; return d; }(),
    };
    for (const DCB& d : bad) EXPECT_FALSE(SetCommState(h, &d));
    // The state is read again from the port, which must still have the speed and size set before
    // the refused calls.
    DCB now;
    ASSERT_TRUE(GetCommState(h, &now));
    EXPECT_EQ(now.BaudRate, 9600u);
    EXPECT_EQ(now.ByteSize, good.ByteSize);
    EXPECT_FALSE(SetCommState(h, nullptr));
    EXPECT_FALSE(GetCommState(INVALID_HANDLE_VALUE, &now));
    CloseHandle(h);
}

TEST_F(CommPort, ImmediateReadsTakeWhatHasArrived) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // An interval of MAXDWORD with both read totals at zero asks ReadFile to return at once with
    // whatever is queued, even nothing.
    COMMTIMEOUTS immediate = {MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &immediate));
    COMMTIMEOUTS back;
    ASSERT_TRUE(GetCommTimeouts(h, &back));
    EXPECT_EQ(back.ReadIntervalTimeout, MAXDWORD);

    char buffer[16];
    // The value 99 shows that the call itself writes the count. An empty queue is a success with 0
    // bytes, not a failure.
    DWORD got = 99;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 0u) << "nothing was sent";

    // The helper returns once all three bytes are queued. Without that wait an immediate read
    // could find fewer.
    device_sends("abc");
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    CloseHandle(h);
}

TEST_F(CommPort, TotalTimeOutEndsAShortRead) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The third value is the constant part of the read total, in milliseconds. With a multiplier
    // of 0 the limit is 20 ms whatever the buffer size, so a request for 8 bytes ends with the 2
    // that came and still succeeds.
    COMMTIMEOUTS total = {0, 0, 20, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &total));
    device_sends("xy");
    char buffer[8];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 2u);
    // Any non-null pointer serves as the last argument here, because an overlapped read must be
    // refused.
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &got, (OVERLAPPED*)buffer));
    CloseHandle(h);
}

TEST_F(CommPort, WritesReachTheDevice) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "P_P\r", 4, &done, nullptr));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(device_receives(4), "P_P\r") << "raw mode must not turn CR into NL";
    // Writing nothing succeeds and must set done back from 4 to 0.
    ASSERT_TRUE(WriteFile(h, "", 0, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &done, nullptr));
    CloseHandle(h);
}

TEST_F(CommPort, QueueCountsAndModemLines) {
    HANDLE h = open_port();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    device_sends("12345");
    // The nonzero start shows that ClearCommError writes the error mask. It leaves the five bytes
    // in the queue and only counts them.
    DWORD errors = 7;
    COMSTAT stat = {0, 0};
    ASSERT_TRUE(ClearCommError(h, &errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 5u);
    // A pseudo-terminal has no modem lines: asking is still not a failure.
    for (DWORD f : {SETRTS, CLRRTS, SETDTR, CLRDTR}) EXPECT_TRUE(EscapeCommFunction(h, f)) << f;
    // 77 is none of the four requests above, so it must fail even though those succeed on a
    // terminal without modem lines.
    EXPECT_FALSE(EscapeCommFunction(h, 77));
    EXPECT_FALSE(EscapeCommFunction(INVALID_HANDLE_VALUE, SETRTS));
    EXPECT_FALSE(ClearCommError(INVALID_HANDLE_VALUE, &errors, &stat));
    CloseHandle(h);
}

} // namespace
