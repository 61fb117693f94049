// Device emulators on pseudo-terminals; see emulator.h.
#include "emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win32/system.h" // w32_set_time_hooks

/* ---- PtyDevice ---------------------------------------------------------- */

PtyDevice::PtyDevice() {
    char name[128];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        // Both descriptors at -1 mark a device that was not made: ok() is false, and pump(),
        // send() and the destructor leave it alone.
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    // Without O_NONBLOCK the read loop in pump() would hang once the driver's bytes ran out,
    // instead of ending with an error.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Until the driver opens the port the line must not echo back what the
    // device says, nor cook it.
    struct termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
}

PtyDevice::~PtyDevice() {
    if (!variable_.empty()) unsetenv(variable_.c_str());
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtyDevice::publish(int port) {
    variable_ = "ZIZCOM" + std::to_string(port);
    setenv(variable_.c_str(), path_.c_str(), 1);
}

struct termios PtyDevice::settings() const {
    struct termios t;
    // Zeroed first so that a failed tcgetattr gives fixed contents; baud() then reports -1. The
    // settings belong to the terminal, not the descriptor, so this slave descriptor sees what the
    // driver set through its own.
    std::memset(&t, 0, sizeof t);
    tcgetattr(slave_, &t);
    return t;
}

int PtyDevice::baud() const {
    struct termios t = settings();
    switch (cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    default: return -1;
    }
}

int PtyDevice::data_bits() const {
    switch (settings().c_cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

char PtyDevice::parity() const {
    tcflag_t c = settings().c_cflag;
    if (!(c & PARENB)) return 'N';
    // With CMSPAR the parity bit is constant, and PARODD then chooses mark or space instead of odd
    // or even, so this test has to come first.
    if (c & CMSPAR) return (c & PARODD) ? 'M' : 'S';
    return (c & PARODD) ? 'O' : 'E';
}

int PtyDevice::stop_bits() const {
    return (settings().c_cflag & CSTOPB) ? 2 : 1;
}

bool PtyDevice::raw() const {
    struct termios t = settings();
    return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) &&
           !(t.c_oflag & OPOST);
}

void PtyDevice::pump(int wait_us) {
    if (master_ < 0) return;
    struct pollfd p = {master_, POLLIN, 0};
    // Microseconds to nanoseconds: 3000 becomes 3000000. The seconds field is fixed at zero, so
    // wait_us must stay below one million.
    struct timespec wait = {0, (long)wait_us * 1000L};
    if (ppoll(&p, 1, &wait, nullptr) <= 0) return;
    std::string got;
    char buffer[512];
    // Reads until nothing is left, then makes one on_input call, so several writes by the driver
    // can arrive joined together.
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, (std::size_t)n);
    }
    if (!got.empty()) on_input(got);
}

void PtyDevice::send(const std::string& bytes) {
    if (master_ < 0 || bytes.empty()) return;
    // Bytes the driver has not read yet count towards the wait below: with 25 unread and 26 sent,
    // it ends at 51. The limit is 10000 rounds of 100 microseconds.
    int before = unread();
    std::size_t done = 0;
    // A write may take only part of the bytes. A full or interrupted line is tried again; any
    // other error drops the rest.
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += (std::size_t)n;
        else if (errno != EAGAIN && errno != EINTR)
            return;
    }
    // The line hands bytes on asynchronously: wait until the driver could
    // read them, so a non-waiting read right after sees them.
    for (int round = 0; round < 10000 && unread() < before + (int)bytes.size(); round++) usleep(100);
}

int PtyDevice::unread() const {
    int n = 0;
    if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0) return 0;
    return n;
}

void PtyDevice::send_at(std::int64_t delay, const std::string& bytes) {
    timed_.push_back({DeviceTime::now() + delay, bytes});
}

void PtyDevice::send_due(std::int64_t now) {
    // Only the front entry is examined, so timed bytes must be queued in order of their due times:
    // one due earlier but queued later waits behind the others.
    while (!timed_.empty() && timed_.front().first <= now) {
        std::string bytes = timed_.front().second;
        timed_.erase(timed_.begin());
        send(bytes);
    }
}

void PtyDevice::on_input(const std::string& bytes) {
    written += bytes;
    // A record split over two calls is joined, because partial_ keeps the unfinished piece. It is
    // emptied before on_record runs, so the next record starts fresh.
    for (char c : bytes) {
        if (c != '\r') {
            partial_ += c;
            continue;
        }
        records.push_back(partial_);
        std::string record;
        record.swap(partial_);
        on_record(record);
    }
}

/* ---- DeviceTime --------------------------------------------------------- */

/* Fake time and the devices it pumps: the hooks are plain functions, so
 * the one DeviceTime in force keeps its state here. */
static struct {
    std::int64_t now;
    std::int64_t slept;
    std::vector<PtyDevice*> devices;
} s_time;

/* Gives every device what the driver wrote: waits up to wait_us for the
 * first bytes, then takes whatever follows at once. */
static void pump_all(int wait_us) {
    for (PtyDevice* device : s_time.devices) {
        // Timed bytes go out before the driver's writes are read, so they precede any reply made
        // in the same round. The wait applies to each device in turn.
        device->send_due(s_time.now);
        device->pump(wait_us);
    }
}

static std::int64_t fake_clock() {
    // Devices are served at the old time and the clock moves afterwards: the first reading returns
    // 1001, but bytes taken during it are logged at 1000.
    pump_all(50);
    return ++s_time.now;
}

static void fake_sleep(DWORD milliseconds) {
    // Pumped before the time advances, so a command written just before a sleep is logged at the
    // time it was written. The second pass takes what arrived after the first one's read. Timed
    // bytes falling due during the sleep go out at the next pump.
    pump_all(3000);
    pump_all(0);
    s_time.now += milliseconds;
    s_time.slept += milliseconds;
}

DeviceTime::DeviceTime(std::vector<PtyDevice*> devices) {
    // The state is static and starts over here, so each test sees the same times whatever ran
    // before it.
    s_time.now = 1000;
    s_time.slept = 0;
    s_time.devices = std::move(devices);
    w32_set_time_hooks(fake_clock, fake_sleep);
}

DeviceTime::~DeviceTime() {
    w32_set_time_hooks(nullptr, nullptr);
    // The pointers are not owned; dropping them keeps a later settle() from touching devices that
    // are gone.
    s_time.devices.clear();
}

void DeviceTime::add(PtyDevice* device) {
    s_time.devices.push_back(device);
}

std::int64_t DeviceTime::now() {
    return s_time.now;
}

std::int64_t DeviceTime::slept() {
    return s_time.slept;
}

void DeviceTime::settle() {
    // Neither now nor slept changes, so tests can settle between steps without disturbing the
    // timings they check.
    pump_all(3000);
    pump_all(0);
}

/* ---- SpaceballDevice ---------------------------------------------------- */

std::string SpaceballDevice::packet(char letter, const std::string& data) {
    std::string out(1, letter);
    for (char c : data) {
        unsigned char b = (unsigned char)c;
        // A bare CR in the data would end the packet early. An escaped byte becomes '^' and the
        // byte with bit 0x40 set: 0x0D goes out as "^M", and '^' itself as "^^".
        if (b == 0x0D || b == 0x11 || b == 0x13 || b == 0x5E) {
            out += '^';
            out += (char)(b | 0x40);
        } else {
            out += c;
        }
    }
    return out + '\r';
}

static void put16(std::string& out, std::uint16_t v) {
    // High byte first: 0x1234 goes out as 0x12, 0x34, and -2 as 0xFF, 0xFE.
    out += (char)(v >> 8);
    out += (char)(v & 0xFF);
}

std::string SpaceballDevice::data(std::uint16_t period, const std::int16_t t[3], const std::int16_t r[3]) {
    std::string d;
    put16(d, period);
    for (int i = 0; i < 3; i++) put16(d, (std::uint16_t)t[i]);
    for (int i = 0; i < 3; i++) put16(d, (std::uint16_t)r[i]);
    return packet('D', d);
}

std::string SpaceballDevice::keys(unsigned mask) {
    std::string d;
    // The upper five mask bits go in the first byte and the lower four in the second: 0x123 gives
    // 0x52, 0x43. An upper part of 0x1E makes 0x5E, which packet() then escapes.
    d += (char)(0x40 | ((mask >> 4) & 0x1F));
    d += (char)(0x40 | (mask & 0x0F));
    return packet('K', d);
}

void SpaceballDevice::on_record(const std::string& r) {
    if (r == "@RESET") {
        if (answers_reset) send("@1 Spaceball alive and well after a poweron reset.\r" + firmware + "\r");
        return;
    }
    if (r == "%sync") {
        // Every sync is counted but only the first sync_answers are answered, so a test can let
        // the device fall silent partway.
        if (syncs++ < sync_answers) send(" sync\r");
        return;
    }
    if (r == "d") {
        data_requests++;
        if (!script.empty()) {
            // One scripted packet per request; when the script is used up, requests are still
            // counted but get no reply.
            send(script.front());
            script.pop_front();
        }
        return;
    }
    if (r.size() == 6 && r[0] == 'M') {
        mode = r.substr(1);
        return;
    }
    if (r.size() == 4 && r[0] == 'M') { // "MSSV": the first three letters
        // The last two letters are kept: "MSSV" on a mode of "SSVHN" leaves "SSVHN".
        mode = r.substr(1) + mode.substr(3);
        return;
    }
    // Status queries: the replies the library keeps for a later restore.
    if (r == "a") send(packet('A', std::string("\x01\x02\x03\x04\x05\x06", 6)));
    // Two packets answer this one query, sent together.
    if (r == "f") send(packet('F', "T@") + packet('F', "RA"));
    if (r == "k") send(keys(0));
    if (r == "m") send(packet('M', mode));
    if (r == "n") send(packet('N', "L"));
    if (r == "o") send(packet('O', "ABCDEF"));
    if (r == "p") send(packet('P', "_P@@"));
    if (r == "r") send(packet('R', "123456789"));
    if (r == "s") send(packet('S', "AB"));
    if (r == "t") send(packet('T', "abcdefghi"));
    if (r == "x") send(packet('X', "xyzXYZ"));
}

/* ---- SpaceControlDevice ------------------------------------------------- */

std::string SpaceControlDevice::data(const int axes[6]) {
    static const char ALPHABET[] = "0AB3D56GH9:K<MN?";
    std::string out = "d";
    for (int a = 0; a < 6; a++) {
        // The offset makes the range unsigned: -32768 becomes 0, 0 becomes 0x8000 and 32767
        // becomes 0xFFFF. Four characters follow, highest four bits first, so a centred axis reads
        // "H000", and a whole record is 26 characters with its 'd' and CR.
        unsigned v = (unsigned)(axes[a] + 0x8000) & 0xFFFF;
        for (int shift = 12; shift >= 0; shift -= 4) out += ALPHABET[(v >> shift) & 15];
    }
    return out + '\r';
}

void SpaceControlDevice::on_record(const std::string& r) {
    if (r == "vQ") {
        // Counted even when the device is set absent, so a test can see that the driver asked and
        // got nothing.
        version_queries++;
        if (present) send(version);
    }
}
