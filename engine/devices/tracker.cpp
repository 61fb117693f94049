/* devices/tracker.cpp: the record, scaling, port and frame helpers the
 * tracker drivers share. Records go through the sensor's operations, so an
 * update always leaves a complete relative record for the frame.
 */
#include "devices/tracker.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/services.h"
#include "ziz/sensor.h"
#include "ziz/vecmath.h"

void _ZIZtracker_nomotion(ZIZsensor* sensor) {
    static const float none[3] = {0.0f, 0.0f, 0.0f}, identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ZIZsensor_setrecord(sensor, none, identity);
}

void _ZIZtracker_scale(float translation[3], float factor, u16 constraints) {
    static const u8 bits[3] = {ZIZ_NO_TX, ZIZ_NO_TY, ZIZ_NO_TZ};
    // A constrained component is set to 0 outright rather than multiplied, so even an infinite one
    // comes out as 0.
    for (int i = 0; i < 3; i++) translation[i] = (constraints & bits[i]) ? 0.0f : translation[i] * factor;
}

bool _ZIZtracker_finite(const float* values, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(values[i])) return false;
    return true;
}

void _ZIZtracker_apply(ZIZsensor* sensor, const float position[3], const float orientation[4], float factor) {
    if (sensor == nullptr) return;
    // Returning before the last record is replaced means the next good reading is measured from
    // the last good one, so the motion across the gap is kept.
    if (!_ZIZtracker_finite(position, 3) || !_ZIZtracker_finite(orientation, 4)) {
        _ZIZtracker_nomotion(sensor);
        return;
    }
    float t[3], r[4];
    ZIZsensor_getdelta(sensor, position, orientation, t, r);
    _ZIZtracker_scale(t, factor, ZIZsensor_getconstraints(sensor));
    // Finite readings can still overflow in the difference or the scaling; only the translation is
    // dropped then, while the rotation and the new reading are still stored.
    if (!_ZIZtracker_finite(t, 3)) t[0] = t[1] = t[2] = 0.0f;
    ZIZsensor_setrecord(sensor, t, r);
    // Must follow ZIZsensor_getdelta, which measures against the reading this replaces.
    ZIZsensor_setlastrecord(sensor, position, orientation);
}

bool _ZIZtracker_write(ZIZserialport* port, const void* data, int length) {
    if (port == nullptr || data == nullptr) return false;
    if (length < 0) length = (int)std::strlen((const char*)data);
    // A partial write also counts as failure, and the rest is not sent again.
    return ZIZserial_write(port, data, length) == length;
}

bool _ZIZtracker_putc(ZIZserialport* port, u8 byte) {
    return _ZIZtracker_write(port, &byte, 1);
}

void _ZIZtracker_drain(ZIZserialport* port, int count) {
    u8 scratch[256];
    if (count > (int)sizeof scratch) count = (int)sizeof scratch;
    (void)ZIZserial_read(port, scratch, count, 0);
}

// Resumes across calls: with whole 14 and fill 5 it asks for 9 bytes, and if 4 arrive it returns 9
// for the next call.
int _ZIZtracker_gather(ZIZserialport* port, u8* buffer, int fill, int whole) {
    int missing = whole - fill;
    u16 n = ZIZserial_read(port, buffer + fill, missing, 0);
    return n != ZIZ_SERIAL_NOANSWER && n <= missing ? fill + n : fill;
}

bool _ZIZtracker_scan(const u8* frame, int size, int count, float* out) {
    if (frame == nullptr || out == nullptr || size < 3 || count < 1 || count > 12) return false;
    char text[3 * 89 + 1];
    int n = size - 3 < (int)sizeof text - 1 ? size - 3 : (int)sizeof text - 1;
    std::memcpy(text, frame + 3, (size_t)n);
    text[n] = '\0';
    // The width of 7 separates numbers that touch: "100.000200.000" gives 100 and 200.
    float v[12];
    int got = std::sscanf(text, "%7f%7f%7f%7f%7f%7f%7f%7f%7f%7f%7f%7f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                          &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]);
    // Only the first count values are checked, as later ones may be unset; out stays untouched on
    // failure.
    if (got < count || !_ZIZtracker_finite(v, count)) return false;
    std::memcpy(out, v, (size_t)count * sizeof(float));
    return true;
}

// Bytes FE FF give 0xFFFE, which is -2.
s16 _ZIZtracker_s16(const u8* p) {
    return (s16)(u16)(p[0] | p[1] << 8);
}

float _ZIZtracker_f32(const u8* p) {
    u32 bits = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
    float f;
    // Copying the bits avoids an aliasing cast; bytes 00 00 80 3F give 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
