/* devices/polhemus.cpp: the sensor drivers of a Polhemus tracker, 9600 baud
 * 8N1.
 *
 * The single-receiver driver aligns the tracker's frame to the receiver's
 * present pose at open (text frames) and keeps the receiver's orientation
 * as the reference; each update polls one 19-byte binary record and turns
 * it into relative motion. One tracker at a time: its state is
 * process-wide.
 *
 * The two-receiver driver serves two sensors from one tracker: unit 1 owns
 * the port and a shared record (kept on a list, one per tracker) into which
 * both receivers' binary records are read; unit 2 joins the newest one.
 *
 * Tracker axes map to the engine's as x = tracker y, y = tracker z,
 * z = tracker x, for positions and the quaternion's vector part.
 */
#include "devices/polhemus.h"

#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "core/vecmath.h"
#include "devices/serial.h"
#include "devices/tracker.h"
#include "ziz/sensor.h"
#include "ziz/vecmath.h"

#define POLHEMUS_ASCII_ALIGN 89 /* "O2,5,6,7,1" frame */
#define POLHEMUS_ASCII_QUAT 54  /* "O2,11,1" frame */
#define POLHEMUS_FIRST_PAIRS 5  /* record pairs a two-receiver open takes */

static struct {
    float reference[4];             /* receiver's orientation at open, engine order */
    u8 record[ZIZ_POLHEMUS_RECORD]; /* binary record being gathered */
    int fill;
    int misses;
} s_isotrak = {{0, 0, 0, 1}, {0}, 0, 0};

/* The two-receiver trackers, newest first. */
static ZIZpolhemuspair* s_pairs = nullptr;

static void command(ZIZserialport* port, const void* bytes, int length, unsigned wait) {
    (void)_ZIZtracker_write(port, bytes, length);
    if (wait > 0) ZIZtime_sleep(wait);
}

static void letter(ZIZserialport* port, char c, unsigned wait) {
    command(port, &c, 1, wait);
}

static void reinit(ZIZserialport* port, unsigned wait) {
    const u8 byte = ZIZ_POLHEMUS_REINIT;
    command(port, &byte, 1, wait);
}

/* A text frame of exactly size bytes, scanned for count numbers. */
static bool read_frame(ZIZserialport* port, int size, int count, float* values) {
    u8 frame[POLHEMUS_ASCII_ALIGN];
    if (size > (int)sizeof frame || ZIZserial_read(port, frame, size, 0) != size) return false;
    return _ZIZtracker_scan(frame, size, count, values);
}

void _ZIZpolhemus_decode(const u8* values, float position[3], float quat[4]) {
    float v[7];
    for (int i = 0; i < 7; i++) v[i] = (float)(_ZIZtracker_s16(values + 2 * i) / 32768.0);
    position[0] = v[1];
    position[1] = v[2];
    position[2] = v[0];
    quat[0] = v[5];
    quat[1] = v[6];
    quat[2] = v[4];
    quat[3] = v[3];
}

/* ---- One receiver ------------------------------------------------------- */

int ZIZisotrak_open(ZIZsensor* sensor) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    if (port == nullptr) return 0;
    s_isotrak.fill = 0;
    s_isotrak.misses = 0;
    reinit(port, 3000);
    letter(port, 'F', 1000);
    command(port, "O2,5,6,7,1\r", -1, 1000);
    letter(port, 'P', 1000);

    float v[12];
    if (!read_frame(port, POLHEMUS_ASCII_ALIGN, 12, v)) {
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
    command(port, align, -1, 1000);

    command(port, "O2,11,1\r", -1, 1000);
    letter(port, 'P', 1000);
    if (!read_frame(port, POLHEMUS_ASCII_QUAT, 7, v)) {
        ZIZreport_warning("%s", "Polhemus not responding.\n");
        return 0;
    }
    s_isotrak.reference[0] = v[5];
    s_isotrak.reference[1] = v[6];
    s_isotrak.reference[2] = v[4];
    s_isotrak.reference[3] = v[3];

    letter(port, 'f', 1000);
    letter(port, 'P', 0);
    return 1;
}

void ZIZisotrak_close(ZIZsensor* sensor) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    if (port == nullptr) return;
    reinit(port, 1000);
}

void ZIZisotrak_update(ZIZsensor* sensor) {
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    if (port == nullptr) return;
    s_isotrak.fill =
        _ZIZtracker_gather(port, s_isotrak.record, s_isotrak.fill, ZIZ_POLHEMUS_RECORD);

    if (s_isotrak.fill < ZIZ_POLHEMUS_RECORD) {
        _ZIZtracker_nomotion(sensor);
        if (++s_isotrak.misses >= ZIZ_POLHEMUS_MISSES) {
            s_isotrak.misses = 0;
            ZIZreport_warning("%s", "Polhemus not responding...\n");
            letter(port, 'P', 0);
            s_isotrak.fill = 0;
        }
        return;
    }
    s_isotrak.fill = 0;
    s_isotrak.misses = 0;
    float p[3], q[4], r[4];
    _ZIZpolhemus_decode(s_isotrak.record + 3, p, q);
    ZIZquat_invmult(s_isotrak.reference, q, r);
    _ZIZquat_conjugate(r, r);
    _ZIZtracker_apply(sensor, p, r, ZIZsensor_getsensitivity(sensor));
    letter(port, 'P', 0);
}

/* ---- Two receivers ------------------------------------------------------ */

ZIZpolhemuspair* _ZIZisotrak2_find(ZIZsensor* sensor) {
    if (sensor == nullptr) return nullptr;
    for (ZIZpolhemuspair* pair = s_pairs; pair != nullptr; pair = pair->next)
        if (pair->unit1 == sensor || pair->unit2 == sensor) return pair;
    return nullptr;
}

static ZIZpolhemuspair* pair_on_port(ZIZserialport* port) {
    for (ZIZpolhemuspair* pair = s_pairs; pair != nullptr; pair = pair->next)
        if (ZIZsensor_getserial(pair->unit1) == port) return pair;
    return nullptr;
}

bool _ZIZisotrak2_first(ZIZserialport* port, ZIZpolhemuspair* pair) {
    if (port == nullptr || pair == nullptr) return false;
    letter(port, 'P', 400);
    if (ZIZserial_read(port, pair->area, ZIZ_POLHEMUS_PAIR, 0) != ZIZ_POLHEMUS_PAIR) {
        ZIZreport_warning("%s", "Polhemus not responding.\n");
        return false;
    }
    for (int k = 0; k < 2; k++)
        _ZIZpolhemus_decode(pair->area + ZIZ_POLHEMUS_RECORD * k + 3, pair->refpos[k], pair->refquat[k]);
    return true;
}

bool _ZIZisotrak2_configure(ZIZpolhemuspair* pair) {
    ZIZserialport* port = pair != nullptr ? ZIZsensor_getserial(pair->unit1) : nullptr;
    if (port == nullptr) return false;
    reinit(port, 3000);
    letter(port, 'F', 1000);
    command(port, "O2,11,1\r", -1, 1000);
    letter(port, 'f', 1000);
    for (int i = 0; i < POLHEMUS_FIRST_PAIRS; i++)
        if (!_ZIZisotrak2_first(port, pair)) return false;
    ZIZtime_sleep(500);
    return true;
}

int ZIZisotrak2_open(ZIZsensor* sensor) {
    if (sensor == nullptr) return 0;
    s16 unit = ZIZsensor_getunit(sensor);
    ZIZreport_debug("ZIZisotrak2_open(sensor %p, unit %d)\n", (void*)sensor, (int)unit);
    if (unit == 1) {
        ZIZserialport* port = ZIZsensor_getserial(sensor);
        if (port == nullptr || pair_on_port(port) != nullptr) return 0;
        ZIZpolhemuspair* pair = (ZIZpolhemuspair*)_ZIZmem_calloc(1, sizeof(ZIZpolhemuspair));
        pair->unit1 = sensor;
        if (!_ZIZisotrak2_configure(pair)) {
            ZIZfree(pair);
            return 0;
        }
        pair->next = s_pairs;
        s_pairs = pair;
        return 1;
    }
    if (unit == 2) {
        ZIZpolhemuspair* pair = s_pairs;
        if (pair == nullptr) return 0;
        pair->unit2 = sensor;
        ZIZsensor* units[2] = {pair->unit1, pair->unit2};
        for (int k = 0; k < 2; k++) {
            float c[4];
            _ZIZquat_conjugate(pair->refquat[k], c);
            ZIZsensor_setlastrecord(units[k], pair->refpos[k], c);
        }
        letter(ZIZsensor_getserial(pair->unit1), 'P', 0);
        return 1;
    }
    return 0;
}

void _ZIZisotrak2_apply(ZIZsensor* sensor, const u8* values) {
    if (sensor == nullptr || values == nullptr) return;
    float p[3], q[4], r[4];
    _ZIZpolhemus_decode(values, p, q);
    _ZIZquat_conjugate(q, r);
    _ZIZtracker_apply(sensor, p, r, ZIZsensor_getsensitivity(sensor));
}

void ZIZisotrak2_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    ZIZpolhemuspair* pair = _ZIZisotrak2_find(sensor);
    if (ZIZsensor_getunit(sensor) != 1) {
        // Unit 1 moves both receivers; without it unit 2 stands still.
        if (pair == nullptr) _ZIZtracker_nomotion(sensor);
        return;
    }
    if (pair == nullptr) {
        ZIZreport_warning("%s", "ZIZisotrak2_update called with inappropriate sensor argument.\n");
        return;
    }
    ZIZserialport* port = ZIZsensor_getserial(sensor);
    pair->fill = (u16)_ZIZtracker_gather(port, pair->area, pair->fill, ZIZ_POLHEMUS_PAIR);
    if (pair->fill < ZIZ_POLHEMUS_PAIR) {
        _ZIZtracker_nomotion(pair->unit1);
        _ZIZtracker_nomotion(pair->unit2);
        if (++pair->misses >= ZIZ_POLHEMUS_MISSES) {
            pair->misses = 0;
            ZIZreport_warning("%s", "Polhemus not responding...\n");
            letter(port, 'P', 0);
            pair->fill = 0;
        }
        return;
    }
    pair->fill = 0;
    pair->misses = 0;
    _ZIZisotrak2_apply(pair->unit1, pair->area + 3);
    if (pair->unit2 != nullptr) _ZIZisotrak2_apply(pair->unit2, pair->area + ZIZ_POLHEMUS_RECORD + 3);
    letter(port, 'P', 0);
}

void ZIZisotrak2_close(ZIZsensor* sensor) {
    ZIZpolhemuspair* pair = _ZIZisotrak2_find(sensor);
    if (pair == nullptr) return;
    if (pair->unit2 == sensor) {
        // Unit 2 leaves; unit 1's updates no longer move a deleted sensor.
        pair->unit2 = nullptr;
        return;
    }
    for (ZIZpolhemuspair** at = &s_pairs; *at != nullptr; at = &(*at)->next) {
        if (*at != pair) continue;
        *at = pair->next;
        break;
    }
    ZIZfree(pair);
}
