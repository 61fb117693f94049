/* devices/serial.cpp: the serial port layer through which every device
 * driver talks to its tracker or controller, over the Win32 communications
 * calls.
 *
 * A port is opened so that a read returns at once with what has arrived:
 * the per-frame updates never wait for a device. Only opening sequences use
 * the waiting read, a loop on the engine clock bounded by
 * ZIZ_SERIAL_WAIT_MS; it reads the clock through w32_clock, so tests that
 * replace the clock see seconds of waiting pass in milliseconds.
 */
#include "devices/serial.h"

#include <cstdio>
#include <cstring>

#include "win32/comm.h"   // CreateFileA, the control block, ReadFile, WriteFile
#include "win32/system.h" // CloseHandle, w32_clock

#include "core/services.h"

/* Queue sizes asked of the system, in bytes each way. */
#define SERIAL_QUEUE_BYTES 1024

static bool read_state(ZIZserialport* port, DCB* dcb);

/* ---- Opening and closing ------------------------------------------------ */

ZIZserialport* ZIZserial_open(const char* name, int baud, char parity, int databits, int stopbits) {
    if (name == nullptr) return nullptr;
    char settings[96];
    std::snprintf(settings, sizeof settings, "baud=%d parity=%c data=%d stop=%d", baud, parity, databits,
                  stopbits);
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;

    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    bool ok = SetupComm(handle, SERIAL_QUEUE_BYTES, SERIAL_QUEUE_BYTES) && GetCommState(handle, &dcb) &&
              BuildCommDCBA(settings, &dcb);
    if (ok) {
        // Both lines raised and left raised: the devices take power or
        // their ready signal from them.
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        ok = SetCommState(handle, &dcb);
    }
    if (ok) {
        // A read returns at once with the bytes already received, possibly
        // none.
        COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, 0};
        ok = SetCommTimeouts(handle, &timeouts);
    }
    if (!ok) {
        // The port is released, so that the device can be opened again.
        (void)CloseHandle(handle);
        return nullptr;
    }
    ZIZserialport* port = (ZIZserialport*)_ZIZmem_alloc(sizeof(ZIZserialport));
    port->handle = handle;
    return port;
}

void ZIZserial_close(ZIZserialport* port) {
    if (port == nullptr) return;
    (void)CloseHandle(port->handle);
    ZIZfree(port);
}

/* ---- Reading and writing ------------------------------------------------ */

u16 ZIZserial_read(ZIZserialport* port, void* buffer, int count, u8 wait) {
    if (port == nullptr || buffer == nullptr || count < 1) return 0;
    if (count > ZIZ_SERIAL_NOANSWER - 1) count = ZIZ_SERIAL_NOANSWER - 1;
    char* out = (char*)buffer;
    DWORD got = 0;
    if (!wait) {
        if (!ReadFile(port->handle, out, (DWORD)count, &got, nullptr)) return ZIZ_SERIAL_NOANSWER;
        return (u16)got;
    }
    // NOTE: a busy loop on the clock, as the opening sequences expect: the
    // port's reads return at once, and the deadline is the only wait.
    std::int64_t deadline = w32_clock() + ZIZ_SERIAL_WAIT_MS;
    int total = 0;
    for (;;) {
        if (!ReadFile(port->handle, out + total, (DWORD)(count - total), &got, nullptr))
            return ZIZ_SERIAL_NOANSWER;
        total += (int)got;
        if (total >= count) return (u16)total;
        if (w32_clock() >= deadline) return ZIZ_SERIAL_NOANSWER;
    }
}

u16 ZIZserial_write(ZIZserialport* port, const void* data, int length) {
    if (port == nullptr || data == nullptr) return 0;
    if (length < 0) {
        std::size_t text = std::strlen((const char*)data);
        length = text > 0x7fffffff ? 0x7fffffff : (int)text;
    }
    if (length < 1) return 0;
    DWORD done = 0;
    (void)WriteFile(port->handle, data, (DWORD)length, &done, nullptr);
    return done > 0xffff ? (u16)0xffff : (u16)done;
}

/* ---- Settings ----------------------------------------------------------- */

bool ZIZserial_setbaud(ZIZserialport* port, int baud) {
    DCB dcb;
    if (baud <= 0 || !read_state(port, &dcb)) return false;
    dcb.BaudRate = (DWORD)baud;
    return SetCommState(port->handle, &dcb) != FALSE;
}

int ZIZserial_getbaud(ZIZserialport* port) {
    DCB dcb;
    return read_state(port, &dcb) ? (int)dcb.BaudRate : -1;
}

bool ZIZserial_setbytesize(ZIZserialport* port, u8 databits) {
    DCB dcb;
    if (!read_state(port, &dcb)) return false;
    dcb.ByteSize = databits;
    return SetCommState(port->handle, &dcb) != FALSE;
}

int ZIZserial_getbytesize(ZIZserialport* port) {
    DCB dcb;
    return read_state(port, &dcb) ? (int)dcb.ByteSize : -1;
}

/* ---- Lines and queue ---------------------------------------------------- */

void ZIZserial_setrts(ZIZserialport* port, u8 on) {
    if (port == nullptr) return;
    (void)EscapeCommFunction(port->handle, on ? SETRTS : CLRRTS);
}

int ZIZserial_inqueue(ZIZserialport* port) {
    if (port == nullptr) return 0;
    DWORD errors = 0;
    COMSTAT stat = {0, 0};
    if (!ClearCommError(port->handle, &errors, &stat)) return 0;
    return stat.cbInQue > 0x7fffffff ? 0x7fffffff : (int)stat.cbInQue;
}

int _ZIZserial_inqueue_stub(ZIZserialport* port) {
    (void)port;
    return 0;
}

int _ZIZserial_setline_stub(ZIZserialport* port, u8 on) {
    (void)port;
    (void)on;
    return 0;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The port's control block; on failure the port's error state is cleared
 * and false returned (also for a null port). */
static bool read_state(ZIZserialport* port, DCB* dcb) {
    if (port == nullptr) return false;
    std::memset(dcb, 0, sizeof *dcb);
    dcb->DCBlength = sizeof *dcb;
    if (GetCommState(port->handle, dcb)) return true;
    (void)ClearCommError(port->handle, nullptr, nullptr);
    return false;
}
