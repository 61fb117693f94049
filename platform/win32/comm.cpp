/* win32/comm.cpp: serial communications of the Win32 subset, over termios.
 * Provides CreateFileA (for "COMn" only), SetupComm, GetCommState,
 * SetCommState, BuildCommDCBA, GetCommTimeouts, SetCommTimeouts, ReadFile,
 * WriteFile, ClearCommError, EscapeCommFunction and w32_comm_forget for
 * CloseHandle. See comm.h for the
 * meanings kept.
 *
 * A port's descriptor is opened non-blocking and stays so: every wait a
 * read or write makes is a poll with a bounded time, so a silent or stuck
 * device can never hold the thread longer than its time-outs say.
 */
#include "win32/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h> // flock
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

/* A write that makes no progress for this long gives up: a device whose
 * flow control never lets bytes go must not hang the program. */
#define COMM_WRITE_STALL_MS 2000

/* Highest port number of "COMn"; Win32 names go this far. */
#define COMM_MAX_PORT 255

/* Read time-outs of each open port, by descriptor. Process-wide because
 * descriptors are; CreateFileA sets a port's entry afresh, so an entry left
 * by a closed descriptor never outlives the reuse of its number. */
static struct {
    std::map<int, COMMTIMEOUTS> timeouts;
} s_comm;

/* One termios speed and the bits per second it stands for. */
struct CommSpeed {
    DWORD baud;
    speed_t code;
};

static const CommSpeed COMM_SPEEDS[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

static int handle_fd(HANDLE handle);
static bool is_terminal(HANDLE handle, int* fd);
static bool port_number(LPCSTR name, int* number);
static bool speed_code(DWORD baud, speed_t* code);
static DWORD speed_baud(speed_t code);
static bool set_modem_line(int fd, int line, bool on);
static bool get_modem_line(int fd, int line, bool* on);
static std::int64_t now_ms();
static bool wait_fd(int fd, short events, std::int64_t milliseconds);

/* ---- Opening ------------------------------------------------------------ */

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD creation, DWORD flags, HANDLE templatefile) {
    (void)security;
    (void)templatefile;
    int number = 0;
    // Ports cannot be shared, exist already, and overlapped operation
    // (FILE_FLAG_OVERLAPPED) is not offered.
    if (!port_number(name, &number) || share != 0 || creation != OPEN_EXISTING || (flags & 0x40000000u))
        return INVALID_HANDLE_VALUE;

    char variable[16];
    std::snprintf(variable, sizeof variable, "ZIZCOM%d", number);
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "/dev/ttyS%d", number - 1);
    const char* path = std::getenv(variable);
    if (path == nullptr || path[0] == '\0') path = fallback;

    int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
               : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                   : O_RDONLY;
    // Non-blocking: opening must not wait for a carrier, and every later
    // wait is a bounded poll. Never the controlling terminal.
    int fd = open(path, mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;

    struct termios settings;
    bool ok = isatty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0 && tcgetattr(fd, &settings) == 0;
    if (ok) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        ok = tcsetattr(fd, TCSANOW, &settings) == 0;
    }
    if (!ok) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    s_comm.timeouts[fd] = COMMTIMEOUTS{0, 0, 0, 0, 0};
    return (HANDLE)(std::intptr_t)fd;
}

BOOL SetupComm(HANDLE port, DWORD inqueue, DWORD outqueue) {
    (void)inqueue;
    (void)outqueue;
    int fd;
    return is_terminal(port, &fd) ? TRUE : FALSE;
}

/* ---- Control block ------------------------------------------------------ */

BOOL GetCommState(HANDLE port, DCB* dcb) {
    int fd;
    struct termios t;
    if (dcb == nullptr || !is_terminal(port, &fd) || tcgetattr(fd, &t) != 0) return FALSE;

    DCB d;
    std::memset(&d, 0, sizeof d);
    d.DCBlength = sizeof(DCB);
    d.BaudRate = speed_baud(cfgetospeed(&t));
    d.fBinary = 1;
    d.fParity = (t.c_iflag & INPCK) ? 1 : 0;
    d.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
    d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    switch (t.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
    }
    if (!(t.c_cflag & PARENB))
        d.Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
        d.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        d.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    d.XonChar = (char)t.c_cc[VSTART];
    d.XoffChar = (char)t.c_cc[VSTOP];

    // A device without modem lines (a pseudo-terminal) reports both lines
    // as enabled, which is what the layer asks of them when it can.
    bool on = true;
    d.fDtrControl = get_modem_line(fd, TIOCM_DTR, &on) && !on ? DTR_CONTROL_DISABLE : DTR_CONTROL_ENABLE;
    on = true;
    if (t.c_cflag & CRTSCTS)
        d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else
        d.fRtsControl = get_modem_line(fd, TIOCM_RTS, &on) && !on ? RTS_CONTROL_DISABLE : RTS_CONTROL_ENABLE;
    *dcb = d;
    return TRUE;
}

BOOL SetCommState(HANDLE port, const DCB* dcb) {
    int fd;
    struct termios t;
    speed_t speed;
    if (dcb == nullptr || !is_terminal(port, &fd) || tcgetattr(fd, &t) != 0) return FALSE;
    if (!speed_code(dcb->BaudRate, &speed) || dcb->ByteSize < 5 || dcb->ByteSize > 8 ||
        dcb->Parity > SPACEPARITY || dcb->StopBits > TWOSTOPBITS)
        return FALSE;

    cfmakeraw(&t);
    t.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= SIZES[dcb->ByteSize - 5];
    switch (dcb->Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (dcb->StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
    if (dcb->fParity && dcb->Parity != NOPARITY) t.c_iflag |= INPCK;
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    if (dcb->fOutX) t.c_iflag |= IXON;
    if (dcb->fInX) t.c_iflag |= IXOFF;
    if (dcb->XonChar != 0) t.c_cc[VSTART] = (cc_t)dcb->XonChar;
    if (dcb->XoffChar != 0) t.c_cc[VSTOP] = (cc_t)dcb->XoffChar;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return FALSE;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return FALSE;

    if (!set_modem_line(fd, TIOCM_DTR, dcb->fDtrControl != DTR_CONTROL_DISABLE)) return FALSE;
    if (dcb->fRtsControl != RTS_CONTROL_HANDSHAKE &&
        !set_modem_line(fd, TIOCM_RTS, dcb->fRtsControl != RTS_CONTROL_DISABLE))
        return FALSE;
    return TRUE;
}

BOOL BuildCommDCBA(LPCSTR text, DCB* dcb) {
    if (text == nullptr || dcb == nullptr) return FALSE;
    dcb->fOutX = 0;
    dcb->fInX = 0;
    dcb->fOutxCtsFlow = 0;
    dcb->fOutxDsrFlow = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '\0') return TRUE;
        const char* key = p;
        while (*p != '\0' && *p != '=' && *p != ' ' && *p != '\t') p++;
        std::size_t keylength = (std::size_t)(p - key);
        if (*p != '=') return FALSE;
        const char* value = ++p;
        while (*p != '\0' && *p != ' ' && *p != '\t') p++;
        std::size_t valuelength = (std::size_t)(p - value);
        if (valuelength == 0 || valuelength > 15) return FALSE;
        char v[16];
        std::memcpy(v, value, valuelength);
        v[valuelength] = '\0';
        char* end = nullptr;

        if (keylength == 4 && strncasecmp(key, "baud", 4) == 0) {
            unsigned long baud = std::strtoul(v, &end, 10);
            if (*end != '\0' || baud == 0 || baud > 0xffffffffUL) return FALSE;
            dcb->BaudRate = (DWORD)baud;
        } else if (keylength == 6 && strncasecmp(key, "parity", 6) == 0) {
            static const char LETTERS[] = "noems"; // in the order of the codes
            const char* at = valuelength == 1 ? std::strchr(LETTERS, v[0] | 0x20) : nullptr;
            if (at == nullptr || v[0] == '\0') return FALSE;
            dcb->Parity = (BYTE)(at - LETTERS);
        } else if (keylength == 4 && strncasecmp(key, "data", 4) == 0) {
            if (valuelength != 1 || v[0] < '5' || v[0] > '8') return FALSE;
            dcb->ByteSize = (BYTE)(v[0] - '0');
        } else if (keylength == 4 && strncasecmp(key, "stop", 4) == 0) {
            if (std::strcmp(v, "1") == 0)
                dcb->StopBits = ONESTOPBIT;
            else if (std::strcmp(v, "1.5") == 0)
                dcb->StopBits = ONE5STOPBITS;
            else if (std::strcmp(v, "2") == 0)
                dcb->StopBits = TWOSTOPBITS;
            else
                return FALSE;
        } else {
            return FALSE;
        }
    }
}

/* ---- Time-outs, reads and writes ---------------------------------------- */

BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts) {
    int fd;
    if (timeouts == nullptr || !is_terminal(port, &fd)) return FALSE;
    s_comm.timeouts[fd] = *timeouts;
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
    int fd;
    if (timeouts == nullptr || !is_terminal(port, &fd)) return FALSE;
    auto found = s_comm.timeouts.find(fd);
    *timeouts = found != s_comm.timeouts.end() ? found->second : COMMTIMEOUTS{0, 0, 0, 0, 0};
    return TRUE;
}

/* One read of what is there. 1 and *got when bytes came, 0 when none were
 * waiting, -1 on an error (end of file on a port counts as none). */
static int read_some(int fd, char* buffer, DWORD count, DWORD* got) {
    ssize_t n = read(fd, buffer, count);
    if (n > 0) {
        *got = (DWORD)n;
        return 1;
    }
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) {
    if (done != nullptr) *done = 0;
    int fd = handle_fd(handle);
    if (fd < 0 || overlapped != nullptr || (buffer == nullptr && count > 0)) return FALSE;
    if (count == 0) return TRUE;
    auto found = s_comm.timeouts.find(fd);
    if (found == s_comm.timeouts.end()) {
        // Not a port: one read as the descriptor does it.
        ssize_t n = read(fd, buffer, count);
        if (n < 0) return FALSE;
        if (done != nullptr) *done = (DWORD)n;
        return TRUE;
    }

    const COMMTIMEOUTS t = found->second;
    char* out = (char*)buffer;
    DWORD total = 0;
    bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                     t.ReadTotalTimeoutConstant == 0;
    std::int64_t limit = (std::int64_t)t.ReadTotalTimeoutMultiplier * count + t.ReadTotalTimeoutConstant;
    std::int64_t deadline = limit > 0 ? now_ms() + limit : -1;
    for (;;) {
        DWORD got = 0;
        int state = read_some(fd, out + total, count - total, &got);
        if (state < 0) {
            if (done != nullptr) *done = total;
            return FALSE;
        }
        total += got;
        if (total == count || immediate) break;
        // Wait for more: until the total deadline, and no longer than the
        // interval once a byte has come.
        std::int64_t wait = deadline < 0 ? -1 : deadline - now_ms();
        if (deadline >= 0 && wait <= 0) break;
        bool interval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD && total > 0;
        if (interval && (wait < 0 || wait > (std::int64_t)t.ReadIntervalTimeout)) wait = t.ReadIntervalTimeout;
        if (!wait_fd(fd, POLLIN, wait)) break;
    }
    if (done != nullptr) *done = total;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped) {
    if (done != nullptr) *done = 0;
    int fd = handle_fd(handle);
    if (fd < 0 || overlapped != nullptr || (buffer == nullptr && count > 0)) return FALSE;
    const char* in = (const char*)buffer;
    DWORD total = 0;
    while (total < count) {
        ssize_t n = write(fd, in + total, count - total);
        if (n > 0) {
            total += (DWORD)n;
            if (done != nullptr) *done = total;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FALSE;
        if (!wait_fd(fd, POLLOUT, COMM_WRITE_STALL_MS)) return FALSE;
    }
    return TRUE;
}

/* ---- Errors and lines --------------------------------------------------- */

BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat) {
    int fd;
    if (!is_terminal(port, &fd)) return FALSE;
    int in = 0, out = 0;
    if (ioctl(fd, FIONREAD, &in) != 0 || ioctl(fd, TIOCOUTQ, &out) != 0) return FALSE;
    if (errors != nullptr) *errors = 0;
    if (stat != nullptr) {
        stat->cbInQue = in > 0 ? (DWORD)in : 0;
        stat->cbOutQue = out > 0 ? (DWORD)out : 0;
    }
    return TRUE;
}

BOOL EscapeCommFunction(HANDLE port, DWORD function) {
    int fd;
    if (!is_terminal(port, &fd)) return FALSE;
    switch (function) {
    case SETRTS: return set_modem_line(fd, TIOCM_RTS, true) ? TRUE : FALSE;
    case CLRRTS: return set_modem_line(fd, TIOCM_RTS, false) ? TRUE : FALSE;
    case SETDTR: return set_modem_line(fd, TIOCM_DTR, true) ? TRUE : FALSE;
    case CLRDTR: return set_modem_line(fd, TIOCM_DTR, false) ? TRUE : FALSE;
    case SETBREAK: return ioctl(fd, TIOCSBRK) == 0 ? TRUE : FALSE;
    case CLRBREAK: return ioctl(fd, TIOCCBRK) == 0 ? TRUE : FALSE;
    case SETXOFF: return tcflow(fd, TCOOFF) == 0 ? TRUE : FALSE;
    case SETXON: return tcflow(fd, TCOON) == 0 ? TRUE : FALSE;
    default: return FALSE;
    }
}

void w32_comm_forget(int fd) {
    s_comm.timeouts.erase(fd);
}

/* ---- Helpers ------------------------------------------------------------ */

/* The descriptor a handle carries, or -1 for INVALID_HANDLE_VALUE and values
 * that cannot be one. */
static int handle_fd(HANDLE handle) {
    std::intptr_t value = (std::intptr_t)handle;
    if (handle == INVALID_HANDLE_VALUE || value < 0 || value > 0x7fffffff) return -1;
    return (int)value;
}

/* True when the handle is an open terminal; *fd receives its descriptor. */
static bool is_terminal(HANDLE handle, int* fd) {
    *fd = handle_fd(handle);
    return *fd >= 0 && isatty(*fd);
}

/* "COMn" or "\\.\COMn" in any case, n 1..COMM_MAX_PORT without a leading
 * zero. */
static bool port_number(LPCSTR name, int* number) {
    if (name == nullptr) return false;
    if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
    if (strncasecmp(name, "COM", 3) != 0) return false;
    const char* digits = name + 3;
    if (digits[0] < '1' || digits[0] > '9') return false;
    int n = 0;
    for (const char* p = digits; *p != '\0'; p++) {
        if (*p < '0' || *p > '9' || p - digits >= 3) return false;
        n = n * 10 + (*p - '0');
    }
    if (n > COMM_MAX_PORT) return false;
    *number = n;
    return true;
}

static bool speed_code(DWORD baud, speed_t* code) {
    for (const CommSpeed& s : COMM_SPEEDS)
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    return false;
}

/* Bits per second of a termios speed; 0 for one outside the table. */
static DWORD speed_baud(speed_t code) {
    for (const CommSpeed& s : COMM_SPEEDS)
        if (s.code == code) return s.baud;
    return 0;
}

/* Raises or lowers one modem line. A device that has no modem lines (a
 * pseudo-terminal answers ENOTTY or EINVAL) is not a failure: there is no
 * line to move. */
static bool set_modem_line(int fd, int line, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

/* Reads one modem line; false when the device has none. */
static bool get_modem_line(int fd, int line, bool* on) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
    *on = (bits & line) != 0;
    return true;
}

/* Real monotonic milliseconds: the waits here are the kernel's, so they
 * follow the real clock even while a test clock is installed. */
static std::int64_t now_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (std::int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* Waits until fd is ready for events, at most milliseconds (negative: no
 * limit). False on time-out or error. */
static bool wait_fd(int fd, short events, std::int64_t milliseconds) {
    struct pollfd p = {fd, events, 0};
    std::int64_t deadline = milliseconds < 0 ? -1 : now_ms() + milliseconds;
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            std::int64_t left = deadline - now_ms();
            wait = left < 0 ? 0 : left > 0x7fffffff ? 0x7fffffff : (int)left;
        }
        int n = poll(&p, 1, wait);
        if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}
