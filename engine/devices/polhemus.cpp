/* devices/polhemus.cpp: the sensor driver of a Polhemus tracker with one
 * receiver, 9600 baud 8N1.
 *
 * Open aligns the tracker's frame to the receiver's present pose (text
 * frames) and keeps the receiver's orientation as the reference; each
 * update polls one 19-byte binary record and turns it into relative motion.
 * Tracker axes map to the engine's as x = tracker y, y = tracker z,
 * z = tracker x, for positions and the quaternion's vector part.
 *
 * One tracker at a time: the driver state is process-wide.
 */
#include "devices/polhemus.h"

#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "devices/serial.h"
#include "devices/tracker.h"
#include "ziz/vecmath.h"

#define POLHEMUS_ASCII_ALIGN 89 /* "O2,5,6,7,1" frame */
#define POLHEMUS_ASCII_QUAT 54  /* "O2,11,1" frame */

static struct {
    float reference[4];            /* receiver's orientation at open, engine order */
    u8 record[ZIZ_POLHEMUS_RECORD]; /* binary record being gathered */
    int fill;
    int misses;
} s_isotrak = {{0, 0, 0, 1}, {0}, 0, 0};

static void command(ZIZsensor* sensor, const void* bytes, int length, unsigned wait) {
    (void)_ZIZtracker_write(sensor->serial, bytes, length);
    if (wait > 0) ZIZtime_sleep(wait);
}

static void letter(ZIZsensor* sensor, char c, unsigned wait) {
    command(sensor, &c, 1, wait);
}

static bool read_frame(ZIZsensor* sensor, u8* frame, int size) {
    if (ZIZserial_read(sensor->serial, frame, size, 0) != size) return false;
    return true;
}

int ZIZisotrak_open(ZIZsensor* sensor) {
    if (sensor == nullptr || sensor->serial == nullptr) return 0;
    s_isotrak.fill = 0;
    s_isotrak.misses = 0;
    const u8 reinit = ZIZ_POLHEMUS_REINIT;
    command(sensor, &reinit, 1, 3000);
    letter(sensor, 'F', 1000);
    command(sensor, "O2,5,6,7,1\r", -1, 1000);
    letter(sensor, 'P', 1000);

    u8 frame[POLHEMUS_ASCII_ALIGN];
    float v[12];
    if (!read_frame(sensor, frame, POLHEMUS_ASCII_ALIGN) ||
        !_ZIZtracker_scan(frame, POLHEMUS_ASCII_ALIGN, 12, v)) {
        ZIZreport_warning("%s", "Polhemus not responding.\n");
        return 0;
    }
    // Origin at the receiver, +x and +y along its own axes, ten units out.
    const float* o = v;
    const float* X = v + 3;
    const float* Y = v + 6;
    char align[160];
    std::snprintf(align, sizeof align, "A1,%7.2f,%7.2f,%7.2f,%7.2f,%7.2f,%7.2f,%7.2f,%7.2f,%7.2f\r", o[0], o[1], o[2],
                  o[0] + 10 * X[0], o[1] + 10 * X[1], o[2] + 10 * X[2], o[0] + 10 * Y[0], o[1] + 10 * Y[1],
                  o[2] + 10 * Y[2]);
    command(sensor, align, -1, 1000);

    command(sensor, "O2,11,1\r", -1, 1000);
    letter(sensor, 'P', 1000);
    if (!read_frame(sensor, frame, POLHEMUS_ASCII_QUAT) || !_ZIZtracker_scan(frame, POLHEMUS_ASCII_QUAT, 7, v)) {
        ZIZreport_warning("%s", "Polhemus not responding.\n");
        return 0;
    }
    s_isotrak.reference[0] = v[5];
    s_isotrak.reference[1] = v[6];
    s_isotrak.reference[2] = v[4];
    s_isotrak.reference[3] = v[3];

    letter(sensor, 'f', 1000);
    letter(sensor, 'P', 0);
    return 1;
}

void ZIZisotrak_close(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    const u8 reinit = ZIZ_POLHEMUS_REINIT;
    command(sensor, &reinit, 1, 1000);
}

void _ZIZisotrak_decode(const u8* record, float position[3], float quat[4]) {
    float v[7];
    for (int i = 0; i < 7; i++) v[i] = (float)(_ZIZtracker_s16(record + 3 + 2 * i) / 32768.0);
    position[0] = v[1];
    position[1] = v[2];
    position[2] = v[0];
    quat[0] = v[5];
    quat[1] = v[6];
    quat[2] = v[4];
    quat[3] = v[3];
}

void ZIZisotrak_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    int missing = ZIZ_POLHEMUS_RECORD - s_isotrak.fill;
    u16 n = ZIZserial_read(sensor->serial, s_isotrak.record + s_isotrak.fill, missing, 0);
    if (n != ZIZ_SERIAL_NOANSWER && n <= missing) s_isotrak.fill += n;

    if (s_isotrak.fill < ZIZ_POLHEMUS_RECORD) {
        _ZIZtracker_nomotion(sensor);
        if (++s_isotrak.misses >= ZIZ_POLHEMUS_MISSES) {
            s_isotrak.misses = 0;
            ZIZreport_warning("%s", "Polhemus not responding...\n");
            letter(sensor, 'P', 0);
            s_isotrak.fill = 0;
        }
        return;
    }
    s_isotrak.fill = 0;
    s_isotrak.misses = 0;
    float p[3], q[4], r[4];
    _ZIZisotrak_decode(s_isotrak.record, p, q);
    ZIZquat_invmult(s_isotrak.reference, q, r);
    r[0] = -r[0];
    r[1] = -r[1];
    r[2] = -r[2];
    float t[3], rotation[4];
    _ZIZtracker_delta(sensor, p, r, t, rotation);
    _ZIZtracker_scale(t, sensor->sensitivity, sensor->constraints);
    _ZIZtracker_setrecord(sensor, t, rotation);
    _ZIZtracker_setlast(sensor, p, r);
    letter(sensor, 'P', 0);
}
