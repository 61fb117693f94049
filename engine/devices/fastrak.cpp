/* devices/fastrak.cpp: the sensor driver of a Fastrak tracker with up to
 * four receivers on one port, 19200 baud 8N1. Each receiver is a sensor
 * whose unit is the receiver number; unit 1 owns the port and its update
 * reads the records of every active receiver, which the other units then
 * take from the same buffer by their station digit. Every reading is
 * expressed in the frame of receiver 1's first reading.
 *
 * A unit whose receiver the tracker does not report is refused at open, so
 * no update ever looks for a record that cannot come; the record search
 * never leaves the bytes read.
 */
#include "devices/fastrak.h"

#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/vecmath.h"
#include "devices/serial.h"
#include "devices/tracker.h"
#include "ziz/sensor.h"
#include "ziz/vecmath.h"

#define FASTRAK_STATUS 9
// Bytes in one receiver's text reply, for the position request and the quaternion request. The
// reads demand exact multiples, so these must match the fields asked for in the "O" commands.
#define FASTRAK_ASCII_ALIGN 89
#define FASTRAK_ASCII_QUAT 54
#define FASTRAK_UNITS 4

// Shared by the sensors of all units. opened and port are set together at the end of a successful
// open and cleared together at close, so opened implies a port.
static struct {
    ZIZserialport* port; /* the tracker's port (unit 1's); null while closed */
    bool opened;
    bool active[FASTRAK_UNITS];
    int count;
    float refpos[FASTRAK_UNITS][3];
    float refquat[FASTRAK_UNITS][4];
    u8 buffer[FASTRAK_UNITS * ZIZ_FASTRAK_RECORD];
    int fill;
    int misses;
    bool missed; /* this frame's records did not come */
} s_fastrak;

static void send(ZIZserialport* port, const char* text, unsigned wait) {
    (void)_ZIZtracker_write(port, text, -1);
    if (wait > 0) ZIZtime_sleep(wait);
}

// Bit i stands for receiver i + 1: receivers 1 and 3 active give 1 | 4 = 5.
int _ZIZfastrak_active() {
    if (!s_fastrak.opened) return 0;
    int bits = 0;
    for (int i = 0; i < FASTRAK_UNITS; i++)
        if (s_fastrak.active[i]) bits |= 1 << i;
    return bits;
}

// Runs the whole handshake: the receiver list, one position reply, one quaternion reply, then the
// first request for update. Each request is followed by a sleep because the reads pass 0 for
// waiting and take only what has arrived.
static int open_tracker(ZIZserialport* port) {
    // Clearing first keeps opened false until the last step, so a failed handshake leaves update
    // and the filter calls inactive.
    std::memset(&s_fastrak, 0, sizeof s_fastrak);
    send(port, "F", 1000);
    send(port, "l1\r", 1000);
    u8 status[FASTRAK_STATUS];
    if (ZIZserial_read(port, status, FASTRAK_STATUS, 0) != FASTRAK_STATUS) {
        ZIZreport_warning("%s", "Fastrak not responding.\n");
        return 0;
    }
    ZIZreport_message("%s", "Fastrak has receivers: ");
    for (int i = 0; i < FASTRAK_UNITS; i++) {
        // Bytes 3 to 6 of the status hold one digit each for receivers 1 to 4.
        s_fastrak.active[i] = status[3 + i] == '1';
        if (!s_fastrak.active[i]) continue;
        s_fastrak.count++;
        ZIZreport_message("%d ", i + 1);
    }
    ZIZreport_message("%s", "\n");
    // Every reading is taken relative to receiver 1: without it there is
    // no frame to express the others in.
    if (!s_fastrak.active[0]) {
        ZIZreport_warning("Fastrak does not have receiver %d\n", 1);
        std::memset(&s_fastrak, 0, sizeof s_fastrak);
        return 0;
    }

    char command[32];
    for (int i = 0; i < FASTRAK_UNITS; i++) {
        if (!s_fastrak.active[i]) continue;
        std::snprintf(command, sizeof command, "O%1d,2,5,6,7,1\r", i + 1);
        send(port, command, 1000);
    }
    send(port, "P", 1000);
    u8 frames[FASTRAK_UNITS * FASTRAK_ASCII_ALIGN];
    // Only active receivers answer: two of them make 2 * 89 = 178 bytes here and 2 * 54 = 108 in
    // the quaternion round.
    int want = s_fastrak.count * FASTRAK_ASCII_ALIGN;
    float v[12];
    if (ZIZserial_read(port, frames, want, 0) != want) {
        ZIZreport_warning("%s", "Fastrak not responding");
        return 0;
    }
    for (int i = 0, k = 0; i < FASTRAK_UNITS; i++) {
        if (!s_fastrak.active[i]) continue;
        // k advances only for active receivers, since the replies are packed. With receivers 1 and
        // 3 active, receiver 3 (i = 2) is read at offset 89, not 178.
        if (!_ZIZtracker_scan(frames + FASTRAK_ASCII_ALIGN * k++, FASTRAK_ASCII_ALIGN, 12, v)) {
            ZIZreport_warning("%s", "Fastrak not responding");
            return 0;
        }
        // The tracker's second, third and first components become engine x, y and z. The
        // quaternions here and in update use the same order, so positions and rotations stay in
        // one frame.
        s_fastrak.refpos[i][0] = v[1];
        s_fastrak.refpos[i][1] = v[2];
        s_fastrak.refpos[i][2] = v[0];
        std::snprintf(command, sizeof command, "O%1d,2,11,1\r", i + 1);
        send(port, command, 1000);
    }
    send(port, "P", 1000);
    want = s_fastrak.count * FASTRAK_ASCII_QUAT;
    if (ZIZserial_read(port, frames, want, 0) != want) {
        ZIZreport_warning("%s", "Fastrak not responding");
        return 0;
    }
    for (int i = 0, k = 0; i < FASTRAK_UNITS; i++) {
        if (!s_fastrak.active[i]) continue;
        if (!_ZIZtracker_scan(frames + FASTRAK_ASCII_QUAT * k++, FASTRAK_ASCII_QUAT, 7, v)) {
            ZIZreport_warning("%s", "Fastrak not responding");
            return 0;
        }
        // The tracker sends the scalar part first, at v[3]; the engine keeps it last.
        s_fastrak.refquat[i][0] = v[5];
        s_fastrak.refquat[i][1] = v[6];
        s_fastrak.refquat[i][2] = v[4];
        s_fastrak.refquat[i][3] = v[3];
    }
    // Replies so far were scanned as text, while update decodes four-byte floats, so the format
    // changes before the first request that update will read.
    send(port, "f", 1000);
    send(port, "P", 0);
    s_fastrak.opened = true;
    s_fastrak.port = port;
    return 1;
}

int ZIZfastrak_open(ZIZsensor* sensor) {
    if (sensor == nullptr) return 0;
    s16 unit = ZIZsensor_getunit(sensor);
    // A sensor with its own port runs the handshake, which wipes the shared state; one without a
    // port only checks its unit against that state.
    if (ZIZsensor_getserial(sensor) != nullptr) return open_tracker(ZIZsensor_getserial(sensor));
    if (!s_fastrak.opened) {
        ZIZreport_warning("%s", "Fastrak unit 1 must be opened first.\n");
        return 0;
    }
    if (unit < 1 || unit > FASTRAK_UNITS) {
        ZIZreport_warning("Fastrak does not have a unit %d\n", unit);
        return 0;
    }
    if (!s_fastrak.active[unit - 1]) {
        ZIZreport_warning("Fastrak does not have receiver %d\n", unit);
        return 0;
    }
    return 1;
}

void ZIZfastrak_close(ZIZsensor* sensor) {
    if (sensor == nullptr || !s_fastrak.opened) return;
    int u = ZIZsensor_getunit(sensor);
    // Testing active first keeps a repeated close from lowering count twice.
    if (u >= 1 && u <= FASTRAK_UNITS && s_fastrak.active[u - 1]) {
        s_fastrak.active[u - 1] = false;
        s_fastrak.count--;
    }
    if (ZIZsensor_getserial(sensor) == s_fastrak.port) {
        // The byte goes out only when no other receiver is still active as the owner closes.
        if (s_fastrak.count <= 0) {
            u8 reinit = 0x19;
            (void)_ZIZtracker_write(s_fastrak.port, &reinit, 1);
            ZIZtime_sleep(1000);
        }
        // The port goes with its sensor; the other units stop moving.
        s_fastrak.opened = false;
        s_fastrak.port = nullptr;
    }
}

/* The record of station u within the bytes gathered; null when none. */
static const u8* record_of(int u) {
    int records = s_fastrak.fill / ZIZ_FASTRAK_RECORD;
    for (int k = 0; k < records; k++) {
        const u8* r = s_fastrak.buffer + k * ZIZ_FASTRAK_RECORD;
        // The second byte of a record is the station digit, so station 3 matches '3'.
        if (r[1] == '0' + u) return r;
    }
    return nullptr;
}

// The owner must be updated before the other units in a frame: it gathers the records and sets
// missed, which they then rely on.
void ZIZfastrak_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    int u = ZIZsensor_getunit(sensor);
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    bool owner = port != nullptr && port == s_fastrak.port;
    if (owner) s_fastrak.missed = false;
    if (!s_fastrak.opened || u < 1 || u > FASTRAK_UNITS || !s_fastrak.active[u - 1] ||
        (!owner && s_fastrak.missed)) {
        _ZIZtracker_nomotion(sensor);
        return;
    }
    int whole = s_fastrak.count * ZIZ_FASTRAK_RECORD;
    if (owner) {
        // A full buffer is kept until the owner's next update so that the other units can read it
        // in between. A partial one is continued from fill.
        if (s_fastrak.fill >= whole) s_fastrak.fill = 0; // last frame's records are used
        s_fastrak.fill = _ZIZtracker_gather(port, s_fastrak.buffer, s_fastrak.fill, whole);
        if (s_fastrak.fill < whole) {
            _ZIZtracker_nomotion(sensor);
            s_fastrak.missed = true;
            // A new request normally follows a complete set only, so a lost one would stall the
            // tracker. After enough short updates in a row the partial bytes are dropped and the
            // request is repeated.
            if (++s_fastrak.misses >= ZIZ_FASTRAK_MISSES) {
                s_fastrak.misses = 0;
                ZIZreport_warning("%s", "Fastrak not responding...\n");
                send(port, "P", 0);
                s_fastrak.fill = 0;
            }
            return;
        }
        s_fastrak.misses = 0;
    }
    const u8* record = s_fastrak.fill >= whole ? record_of(u) : nullptr;
    if (record != nullptr) {
        float f[7];
        // Seven floats follow a three-byte header: position in f[0] to f[2], quaternion in f[3] to
        // f[6].
        for (int i = 0; i < 7; i++) f[i] = _ZIZtracker_f32(record + 3 + 4 * i);
        float p[3] = {f[1], f[2], f[0]};
        float q[4] = {f[5], f[6], f[4], f[3]};
        // Index 0 for every station, so the receivers keep their placement relative to each other.
        const float* c = s_fastrak.refpos[0];
        const float* r1 = s_fastrak.refquat[0];
        float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        float pp[3], o[4];
        ZIZquat_rotatevector(d, r1, pp);
        ZIZquat_invmult(r1, q, o);
        _ZIZquat_conjugate(o, o);
        _ZIZtracker_apply(sensor, pp, o, ZIZsensor_getsensitivity(sensor));
    } else {
        _ZIZtracker_nomotion(sensor);
    }
    // Sent once this set has been used, so the next records can arrive before the following frame.
    if (owner) send(port, "P", 0);
}

/* ---- Filters ------------------------------------------------------------ */

static bool in_unit(float v) {
    return v >= 0.0f && v <= 1.0f;
}

// A NaN fails both comparisons in in_unit and is refused too. The result is 1 only if the port
// took the whole text, for example "v0.200,0.200,0.800,0.800" and a carriage return, 25 bytes.
static int setfilter(ZIZsensor* sensor, char letter, float F, float low, float high, float factor) {
    if (sensor == nullptr || !s_fastrak.opened || s_fastrak.port == nullptr) return 0;
    if (!in_unit(F) || !in_unit(low) || !in_unit(high) || !in_unit(factor) || low > high) return 0;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%c%1.3f,%1.3f,%1.3f,%1.3f\r", letter, F, low, high, factor);
    return ZIZserial_write(s_fastrak.port, text, n) == n ? 1 : 0;
}

// The text carries no station number, so the sensor is only checked for null and its unit plays no
// part.
int ZIZfastrak_setfilter_v(ZIZsensor* sensor, float F, float low, float high, float factor) {
    return setfilter(sensor, 'v', F, low, high, factor);
}

int ZIZfastrak_setfilter_x(ZIZsensor* sensor, float F, float low, float high, float factor) {
    return setfilter(sensor, 'x', F, low, high, factor);
}

void ZIZfastrak_resetfilter_v(ZIZsensor* sensor) {
    if (sensor == nullptr || !s_fastrak.opened) return;
    send(s_fastrak.port, "v,1\r", 0);
}

void ZIZfastrak_resetfilter_x(ZIZsensor* sensor) {
    if (sensor == nullptr || !s_fastrak.opened) return;
    send(s_fastrak.port, "v,1\r", 0);
}
