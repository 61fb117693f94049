/* devices/logitech.cpp: the sensor drivers of the Logitech tracker and of
 * the CrystalEyesVR tracker, one serial protocol of 16-byte records. The
 * port opens at 1200 baud 7N1; the reset switches it to 19200 baud, 8 bits.
 *
 * Each update takes what has arrived of the requested record; a complete
 * record asks for the next one ("*d"), and half a second without a good
 * record asks again with a warning. One device of each kind at a time.
 */
#include "devices/logitech.h"

#include <cmath>
#include <cstring>

#include "core/services.h"
#include "devices/serial.h"
#include "devices/tracker.h"
#include "ziz/sensor.h"
#include "ziz/vecmath.h"

// These three are masks into a record's first byte. They are independent bits, so one byte can
// carry several of them: 0x88 is a flagged record with the suspend button down.
#define LOGITECH_FLAG 0x80
#define LOGITECH_OUT_OF_RANGE 0x20
#define LOGITECH_SUSPEND 0x08
#define LOGITECH_FIRST_BLOCK 24
#define LOGITECH_STALL_MS 500.0

static const float PI_F = 3.14159265358979f;

/* One reader per driver kind. */
struct Reader {
    // Bytes pile up here over several updates. After a record completes, the buffer keeps its
    // contents until the next gather writes over them, so it has to be decoded within the same
    // update.
    u8 record[ZIZ_LOGITECH_RECORD];
    int fill;
    double lastgood; /* milliseconds; -1 before any */
};

// Process-wide state, one reader per kind, which is why two open sensors of one kind would mix
// their bytes. Open clears the reader and leaves a request outstanding; each update then gathers
// into it, and either decodes, applies and requests again, or goes through missed().
static Reader s_logitech = {{0}, 0, -1.0};
static Reader s_crystal = {{0}, 0, -1.0};
// The position of the first record after open. The update measures the head's offset from this
// point and not from the previous reading.
static float s_crystal_first[3] = {0, 0, 0};

static void request(ZIZsensor* sensor) {
    (void)_ZIZtracker_write(ZIZsensor_getserial(sensor), "*d", 2);
}

// Only seven bits of each byte count, so bit 7 is masked off, and bit 20 is the sign. 7f 7f 7f
// gives 2097151, and less 2097152 that is -1. The range is -1048576 to 1048575.
int _ZIZlogitech_value21(const u8* p) {
    int v = (p[0] & 0x7f) << 14 | (p[1] & 0x7f) << 7 | (p[2] & 0x7f);
    return (v & (1 << 20)) ? v - (1 << 21) : v;
}

// Ranges from 0 to 16383. 1c 10 gives 28 * 128 + 16 = 3600, which the decoder divides by 40 to get
// 90 degrees.
int _ZIZlogitech_value14(const u8* p) {
    return (p[0] & 0x7f) << 7 | (p[1] & 0x7f);
}

/* ---- Reset -------------------------------------------------------------- */

void _ZIZlogitech_linereset(ZIZsensor* sensor) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    _ZIZtracker_drain(port, 100);
    (void)_ZIZserial_setline_stub(port, 0);
    ZIZtime_sleep(150);
    (void)_ZIZserial_setline_stub(port, 1);
    ZIZtime_sleep(400);
}

bool _ZIZlogitech_reset(ZIZsensor* sensor) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    if (port == nullptr) return false;
    // The order matters: the line reset and "*>" go out at the port's opening settings, and only
    // after the one-second wait does this side change to 19200 baud and 8 bits.
    _ZIZlogitech_linereset(sensor);
    (void)_ZIZtracker_write(port, "*>", 2);
    ZIZtime_sleep(1000);
    if (!ZIZserial_setbaud(port, 19200)) {
        ZIZreport_warning("%s", "Couldn't set baud rate to 19200\n");
        return false;
    }
    if (!ZIZserial_setbytesize(port, 8)) {
        ZIZreport_warning("%s", "Couldn't set byte-size to 8\n");
        return false;
    }
    // Input left from before the speed change has to go first, since the next two bytes read are
    // taken as the diagnostics reply.
    _ZIZtracker_drain(port, 100);
    ZIZtime_sleep(100);
    ZIZtime_sleep(100);
    const u8 diagnostics[2] = {0x2A, 0x05};
    (void)_ZIZtracker_write(port, diagnostics, 2);
    ZIZtime_sleep(500);
    u8 reply[2] = {0, 0};
    if (ZIZserial_read(port, reply, 2, 0) != 2) {
        ZIZreport_warning("%s", "Logitech device not responding.\n");
        return false;
    }
    // Success needs both bytes: 0xBF first, then either of the two accepted codes. Any other pair
    // is printed in hex and fails the open.
    if (reply[0] == 0xBF && (reply[1] == '=' || reply[1] == '?')) return true;
    ZIZreport_warning("%s", "Logitech device: diagnostics failed.\n");
    ZIZreport_warning("Logitech device: returned %02x %02x\n", (unsigned)reply[0], (unsigned)reply[1]);
    return false;
}

/* ---- Decoding ----------------------------------------------------------- */

static float radians(float degrees) {
    return degrees * PI_F / 180.0f;
}

void _ZIZlogitech_decode(ZIZsensor* sensor, const u8* record, float position[3], float quat[4]) {
    // The record's fields are not in engine order: x is the first one negated, y the third and z
    // the second. A first field of 1500 becomes x = -1.5.
    position[0] = (float)-_ZIZlogitech_value21(record + 1) / 1000.0f;
    position[1] = (float)_ZIZlogitech_value21(record + 7) / 1000.0f;
    position[2] = (float)_ZIZlogitech_value21(record + 4) / 1000.0f;
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = (float)_ZIZlogitech_value14(record + 10 + 2 * i) / 40.0f;
    // Written by blocks() at open; without a sensor or a block the convention falls back to 0.
    int variant = sensor != nullptr && sensor->rawdata2 != nullptr ? *(const u8*)sensor->rawdata2 : 0;
    // Indexes of the angles to mirror: convention 0 mirrors the second and third, the other
    // mirrors the first and third.
    const int flip[2][2] = {{1, 2}, {0, 2}};
    for (int k = 0; k < 2; k++) {
        float& a = d[flip[variant ? 1 : 0][k]];
        // Mirroring turns 90 into 270. Zero is left alone so that it does not become 360.
        if (a != 0.0f) a = 360.0f - a;
    }
    static const u8 bits[3] = {ZIZ_NO_RX, ZIZ_NO_RY, ZIZ_NO_RZ};
    u16 constraints = ZIZsensor_getconstraints(sensor);
    for (int i = 0; i < 3; i++) d[i] = (constraints & bits[i]) ? 0.0f : radians(d[i]);
    float qx[4], qz[4], qy[4], xz[4];
    ZIZeuler_toquat(-d[0], 0.0f, 0.0f, qx);
    ZIZeuler_toquat(0.0f, 0.0f, -d[1], qz);
    ZIZeuler_toquat(0.0f, -d[2], 0.0f, qy);
    // Quaternion products do not commute, so the x, z, y order is part of the angle convention.
    ZIZquat_mult(qx, qz, xz);
    ZIZquat_mult(xz, qy, quat);
    // The flag bit is dropped but the suspend bit stays in the word, where _ZIZlogitech_apply
    // looks for it. The decode must therefore run before the apply.
    ZIZsensor_setbuttons(sensor, record[0] & 0x7f);
}

// Uses only the first two position fields, here as x and y. It yields no rotation, which the
// update builds from the position, and it does not touch the sensor's buttons.
void _ZIZcrystaleyes_decode(ZIZsensor* sensor, const u8* record, float position[3], float quat[4]) {
    (void)sensor;
    position[0] = (float)-_ZIZlogitech_value21(record + 1) / 1000.0f;
    position[1] = (float)_ZIZlogitech_value21(record + 4) / 1000.0f;
    position[2] = 0.0f;
    quat[0] = quat[1] = quat[2] = 0.0f;
    quat[3] = 1.0f;
}

/* ---- Open and close ----------------------------------------------------- */

bool _ZIZlogitech_first(ZIZsensor* sensor, float position[3], float quat[4], int decoder) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    if (port == nullptr) return false;
    u8 record[ZIZ_LOGITECH_RECORD];
    request(sensor);
    ZIZtime_sleep(100);
    if (ZIZserial_read(port, record, ZIZ_LOGITECH_RECORD, 1) != ZIZ_LOGITECH_RECORD) return false;
    // A receiver out of range is waited for, but not for ever.
    int attempts = 0;
    while (record[0] & LOGITECH_OUT_OF_RANGE) {
        // Thirty out-of-range records are each answered with a warning and a new request; the
        // thirty-first gives up. With the sleeps of 1.1 seconds a round, that is at least 33
        // seconds.
        if (++attempts > ZIZ_LOGITECH_RANGE_ATTEMPTS) return false;
        ZIZreport_warning("%s", "Please move logitech receiver in range of transmitter.\n");
        ZIZtime_sleep(1000);
        request(sensor);
        ZIZtime_sleep(100);
        if (ZIZserial_read(port, record, ZIZ_LOGITECH_RECORD, 1) != ZIZ_LOGITECH_RECORD) return false;
    }
    // A first record without the flag bit does not fail the open: the pose becomes the origin with
    // no rotation, and the caller carries on from there.
    if (!(record[0] & LOGITECH_FLAG)) {
        ZIZreport_warning("%s", "Logitech: Flag bit bad in first record\n");
        position[0] = position[1] = position[2] = 0.0f;
        quat[0] = quat[1] = quat[2] = 0.0f;
        quat[3] = 1.0f;
        return true;
    }
    if (decoder == 1)
        _ZIZlogitech_decode(sensor, record, position, quat);
    else
        _ZIZcrystaleyes_decode(sensor, record, position, quat);
    return true;
}

static void blocks(ZIZsensor* sensor, int variant) {
    // Blocks already on the sensor are reused, so opening again allocates nothing new and only
    // rewrites the convention byte.
    if (ZIZsensor_getrawdata(sensor) == nullptr) ZIZsensor_setrawdata(sensor, _ZIZmem_calloc(1, LOGITECH_FIRST_BLOCK));
    // The angle convention lives in the second driver block, which has no
    // operation of its own.
    if (sensor->rawdata2 == nullptr) sensor->rawdata2 = _ZIZmem_calloc(1, 1);
    *(u8*)sensor->rawdata2 = (u8)variant;
}

int _ZIZlogitech_open(ZIZsensor* sensor, int variant) {
    if (ZIZsensor_getserial(sensor) == nullptr) return 0;
    // Has to come before the first record is read, because decoding it looks up the convention
    // stored here.
    blocks(sensor, variant);
    // Drops any partial record of an earlier open, whose bytes would shift the start of the next
    // one.
    s_logitech.fill = 0;
    s_logitech.lastgood = -1.0;
    if (!_ZIZlogitech_reset(sensor)) {
        ZIZreport_warning("%s", "Couldn't open Logitech.\n");
        return 0;
    }
    float p[3], q[4];
    if (!_ZIZlogitech_first(sensor, p, q, 1)) {
        ZIZreport_warning("%s", "Couldn't get first record from Logitech.\n");
        return 0;
    }
    ZIZsensor_setlastrecord(sensor, p, q);
    // An update asks for a record only after a good one or a stall, so the open has to send the
    // first request itself.
    request(sensor);
    return 1;
}

int _ZIZcrystaleyes_open(ZIZsensor* sensor, int variant) {
    if (ZIZsensor_getserial(sensor) == nullptr) return 0;
    blocks(sensor, variant);
    s_crystal.fill = 0;
    s_crystal.lastgood = -1.0;
    if (!_ZIZlogitech_reset(sensor)) {
        ZIZreport_warning("%s", "Couldn't open CrystaleyesVR device.\n");
        return 0;
    }
    float p[3], q[4];
    if (!_ZIZlogitech_first(sensor, p, q, 0)) {
        ZIZreport_warning("%s", "Couldn't get first record from CrystalEyesVR device.\n");
        return 0;
    }
    // Must be kept before any update runs, as the view's turn is computed against it.
    std::memcpy(s_crystal_first, p, sizeof s_crystal_first);
    ZIZsensor_setlastrecord(sensor, p, q);
    request(sensor);
    return 1;
}

int ZIZlogitech_open(ZIZsensor* sensor) {
    return _ZIZlogitech_open(sensor, 1);
}

int ZIZlogitech_open_mouse(ZIZsensor* sensor) {
    return _ZIZlogitech_open(sensor, 0);
}

int ZIZcrystaleyes_open(ZIZsensor* sensor) {
    return _ZIZcrystaleyes_open(sensor, 0);
}

int ZIZcrystaleyes_open_alt(ZIZsensor* sensor) {
    return _ZIZcrystaleyes_open(sensor, 1);
}

void ZIZlogitech_close(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    // The last open or update may have left a request outstanding; the pause gives its answer time
    // to arrive before the drain. The port itself stays open.
    ZIZtime_sleep(100);
    _ZIZtracker_drain(ZIZsensor_getserial(sensor), ZIZ_LOGITECH_RECORD);
}

/* ---- Update ------------------------------------------------------------- */

/* Gathers the record; true when complete (fill count back to 0). The clock
 * is noted in now. */
static bool gather(ZIZsensor* sensor, Reader& reader, double& now) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    reader.fill = _ZIZtracker_gather(port, reader.record, reader.fill, ZIZ_LOGITECH_RECORD);
    // Set on the incomplete path too, since missed() measures the stall with it.
    now = ZIZtime_now() * 1000.0;
    if (reader.fill < ZIZ_LOGITECH_RECORD) return false;
    reader.fill = 0;
    return true;
}

/* An incomplete record: no motion; a stall asks again with the warning. */
static void missed(ZIZsensor* sensor, Reader& reader, double now, const char* warning) {
    _ZIZtracker_nomotion(sensor);
    // The first miss after an open starts the clock; otherwise the -1 would count as a very old
    // record and warn at once.
    if (reader.lastgood < 0.0) reader.lastgood = now;
    if (now - reader.lastgood > LOGITECH_STALL_MS) {
        ZIZreport_warning("%s", warning);
        request(sensor);
        // The partial record is thrown away so that the new answer fills the buffer from its first
        // byte.
        reader.fill = 0;
        // Restarting the clock limits the warning and the repeated request to one per stall
        // period, not one per frame.
        reader.lastgood = now;
    }
}

void _ZIZlogitech_apply(ZIZsensor* sensor, const float position[3], const float quat[4]) {
    // Comes before the suspend test: in the other order this call would put the motion back.
    _ZIZtracker_apply(sensor, position, quat, ZIZsensor_getsensitivity(sensor));
    // The button that suspends motion: the reading is kept, the motion is none.
    if (ZIZsensor_getbuttons(sensor) & LOGITECH_SUSPEND) _ZIZtracker_nomotion(sensor);
}

void ZIZlogitech_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    double now;
    if (!gather(sensor, s_logitech, now)) {
        missed(sensor, s_logitech, now, "Logitech not responding...\n");
        return;
    }
    // Set even when the flag bit turns out bad. That path sends no request, so the next one comes
    // from missed() once more than 500 ms have passed.
    s_logitech.lastgood = now;
    if (!(s_logitech.record[0] & LOGITECH_FLAG)) {
        ZIZreport_warning("%s", "FLAGBIT trouble\n");
        _ZIZtracker_nomotion(sensor);
        return;
    }
    float p[3], q[4];
    _ZIZlogitech_decode(sensor, s_logitech.record, p, q);
    _ZIZlogitech_apply(sensor, p, q);
    request(sensor);
}

void ZIZcrystaleyes_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    double now;
    if (!gather(sensor, s_crystal, now)) {
        missed(sensor, s_crystal, now, "CrystalEyesVR not responding...\n");
        return;
    }
    s_crystal.lastgood = now;
    if (!(s_crystal.record[0] & LOGITECH_FLAG)) {
        _ZIZtracker_nomotion(sensor);
        return;
    }
    float p[3], q[4];
    _ZIZcrystaleyes_decode(sensor, s_crystal.record, p, q);
    // The head's offset from where it started turns the view.
    float rate = ZIZsensor_getangularrate(sensor);
    // Vertical offset turns about x and sideways offset about y. The factor PI_F below makes the
    // rate half turns per unit: at rate 1, an offset of 0.5 is a 90-degree turn.
    float ax = (p[1] - s_crystal_first[1]) * rate;
    float ay = (p[0] - s_crystal_first[0]) * rate;
    float turn[4], o[4];
    ZIZeuler_toquat(0.0f, -(ay * PI_F), 0.0f, turn);
    // The decoded q is the identity, so the result is the y turn followed by the x turn in the
    // product; swapping them would give a different view.
    ZIZquat_mult(q, turn, o);
    ZIZeuler_toquat(ax * PI_F, 0.0f, 0.0f, turn);
    ZIZquat_mult(o, turn, q);
    _ZIZlogitech_apply(sensor, p, q);
    request(sensor);
}
