/* devices/spaceball.cpp: the sensor driver of the Spaceball, a 6-degree-of-
 * freedom controller ball with nine buttons, 9600 baud 8N1.
 *
 * The driver speaks through the packet library (sblibry), fills its handler
 * slots, and turns each translation and rotation packet into the sensor's
 * relative record. It asks for one data packet per data packet received
 * ("d\r" after each), so the device never runs ahead of the frames.
 *
 * One Spaceball is served at a time: open makes its sensor the driver's and
 * the library's current one; updates of any other Spaceball sensor do
 * nothing. The driver forgets a sensor whose open fails or that closes, so
 * no pointer outlives its sensor.
 *
 * Button word: bits 0..8 held, 9..17 pressed since the last update, 18..26
 * released since the last update.
 */
#include "devices/spaceball.h"

#include <cmath>
#include <cstdlib>

#include "core/services.h"
#include "devices/sblibry.h"
#include "devices/serial.h"

/* Bits of the press and release events in the button word. */
#define SPACEBALL_EVENT_BITS (0x3FFFFu << 9)

/* The driver's state. One instance: one Spaceball at a time on the one
 * thread; open sets it, close and a failed open clear it. */
static struct {
    ZIZsensor* sensor;  /* the served sensor; null: none */
    bool translated;    /* a translation packet came since the last request */
    bool rotated;       /* a rotation packet came since the last request */
    bool configuring;   /* open or a reset is configuring: resets only restore */
} s_ball;

static void forget(ZIZsensor* sensor);
static void request_data();
static ZIZspaceballraw* raw_of(ZIZsensor* sensor);
static float axis(s16 raw, float scale, u8 constraints, u8 bit);

/* ---- Driver functions --------------------------------------------------- */

int ZIZspaceball_open(ZIZsensor* sensor) {
    if (sensor == nullptr || sensor->serial == nullptr) return 0;
    if (sensor->rawdata == nullptr) sensor->rawdata = _ZIZmem_calloc(1, sizeof(ZIZspaceballraw));
    s_ball.sensor = sensor;
    s_ball.translated = s_ball.rotated = false;
    sb_set_sensor(sensor);

    s_ball.configuring = true;
    bool ok = sb_reset(true) == 0;
    if (!ok) ZIZreport_warning("Spaceball not responding.\n");
    if (ok) {
        sb_send_cmd_P(2000, 0);
        ok = _ZIZspaceball_init() == 0;
    }
    s_ball.configuring = false;
    if (!ok) {
        // The engine discards the sensor: nothing may keep pointing at it.
        forget(sensor);
        return 0;
    }
    sb_send_cmd_C("B");
    (void)sb_sync();
    sb_send_string("d\r");
    ZIZtime_sleep(1000);
    return 1;
}

void ZIZspaceball_close(ZIZsensor* sensor) {
    forget(sensor);
}

void ZIZspaceball_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    sensor->buttons &= ~SPACEBALL_EVENT_BITS;
    if (sensor != s_ball.sensor) return;
    (void)sb_poll();
    request_data();
}

void ZIZspaceball_update_dominant(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    sensor->buttons &= ~SPACEBALL_EVENT_BITS;
    if (sensor != s_ball.sensor) return;
    (void)sb_poll();
    ZIZspaceballraw* raw = raw_of(sensor);
    if (raw != nullptr) {
        const s16 values[6] = {raw->translation[0], raw->translation[1], raw->translation[2],
                               raw->rotation[0],    raw->rotation[1],    raw->rotation[2]};
        int largest = 0;
        for (int i = 1; i < 6; i++)
            if (std::abs(values[i]) > std::abs(values[largest])) largest = i;
        if (largest < 3) {
            for (int i = 0; i < 3; i++)
                if (i != largest) sensor->translation[i] = 0.0f;
            sensor->rotation[0] = sensor->rotation[1] = sensor->rotation[2] = 0.0f;
            sensor->rotation[3] = 1.0f;
        } else {
            sensor->translation[0] = sensor->translation[1] = sensor->translation[2] = 0.0f;
            _ZIZspaceball_rotation(largest == 3 ? values[3] : 0, largest == 4 ? values[4] : 0,
                                   largest == 5 ? values[5] : 0);
        }
    }
    request_data();
}

void ZIZspaceball_rezero(ZIZsensor* sensor) {
    if (sensor == nullptr || sensor != s_ball.sensor) return;
    sb_send_string("Z\r");
    sensor->translation[0] = sensor->translation[1] = sensor->translation[2] = 0.0f;
    sensor->rotation[0] = sensor->rotation[1] = sensor->rotation[2] = 0.0f;
    sensor->rotation[3] = 1.0f;
}

/* ---- Configuration and handlers ----------------------------------------- */

int _ZIZspaceball_init() {
    sb_send_cmd_M("SSV");
    sb_send_cmd_N(12);
    SbHandlers* h = sb_handlers();
    h->translation = _ZIZspaceball_ontranslation;
    h->rotation = _ZIZspaceball_onrotation;
    h->pressed = _ZIZspaceball_onpress;
    h->released = _ZIZspaceball_onrelease;
    h->reset = _ZIZspaceball_onerror;
    if (sb_sync() == 0) return 0;
    ZIZtime_sleep(1000);
    if (sb_sync() == 0) return 0;
    // A device that never echoes is reported, never fatal: the designer's
    // work must not end with a cable.
    ZIZreport_warning("Spaceball not responding.\n");
    return -1;
}

void _ZIZspaceball_ontranslation(u16 period, s16 x, s16 y, s16 z) {
    (void)period;
    ZIZsensor* sensor = s_ball.sensor;
    s_ball.translated = true;
    if (sensor == nullptr) return;
    ZIZspaceballraw* raw = raw_of(sensor);
    if (raw != nullptr) {
        raw->translation[0] = x;
        raw->translation[1] = y;
        raw->translation[2] = z;
    }
    float s = sensor->sensitivity / 32768.0f;
    sensor->translation[0] = axis(x, s, sensor->constraints, ZIZ_NO_TX);
    sensor->translation[1] = -axis(y, s, sensor->constraints, ZIZ_NO_TY);
    sensor->translation[2] = axis(z, s, sensor->constraints, ZIZ_NO_TZ);
}

void _ZIZspaceball_onrotation(u16 period, s16 x, s16 y, s16 z) {
    (void)period;
    s_ball.rotated = true;
    if (s_ball.sensor == nullptr) return;
    ZIZspaceballraw* raw = raw_of(s_ball.sensor);
    if (raw != nullptr) {
        raw->rotation[0] = x;
        raw->rotation[1] = y;
        raw->rotation[2] = z;
    }
    _ZIZspaceball_rotation(x, y, z);
}

/* NOTE: the quaternion takes the full angle a, not a / 2: in the engine's
 * convention one packet turns by 2a. The rates users have tuned rely on it. */
void _ZIZspaceball_rotation(s16 p, s16 q, s16 r) {
    ZIZsensor* sensor = s_ball.sensor;
    if (sensor == nullptr) return;
    float rate = sensor->angularrate / 32768.0f;
    float ax = -axis(p, rate, sensor->constraints, ZIZ_NO_RX);
    float ay = axis(q, rate, sensor->constraints, ZIZ_NO_RY);
    float az = -axis(r, rate, sensor->constraints, ZIZ_NO_RZ);
    float a = std::sqrt(ax * ax + ay * ay + az * az);
    if (a >= ZIZ_TOLERANCE) {
        float k = std::sin(a) / a;
        sensor->rotation[0] = ax * k;
        sensor->rotation[1] = ay * k;
        sensor->rotation[2] = az * k;
        sensor->rotation[3] = std::cos(a);
    } else {
        sensor->rotation[0] = sensor->rotation[1] = sensor->rotation[2] = 0.0f;
        sensor->rotation[3] = 1.0f;
    }
}

void _ZIZspaceball_onpress(u16 mask) {
    if (s_ball.sensor == nullptr) return;
    s_ball.sensor->buttons |= (u32)mask | ((u32)mask << 9);
}

void _ZIZspaceball_onrelease(u16 mask) {
    if (s_ball.sensor == nullptr) return;
    s_ball.sensor->buttons &= ~(u32)mask;
    s_ball.sensor->buttons |= (u32)mask << 18;
}

/* The device reset itself: restore its settings, then configure it again.
 * A reset reported while configuring (the open, or this handler's own
 * sync) only restores: configuring from inside the configuration would
 * nest without end on a device that keeps resetting. */
void _ZIZspaceball_onerror(const u8* packet, int length) {
    sb_handle_reset(packet, length);
    if (s_ball.configuring) return;
    s_ball.configuring = true;
    (void)_ZIZspaceball_init();
    s_ball.configuring = false;
}

ZIZsensor* _ZIZspaceball_sensor() {
    return s_ball.sensor;
}

void _ZIZspaceball_reset() {
    s_ball.sensor = nullptr;
    s_ball.translated = s_ball.rotated = s_ball.configuring = false;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Drops the driver's and the library's hold on sensor. */
static void forget(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    if (s_ball.sensor == sensor) _ZIZspaceball_reset();
    if (sb_get_sensor() == sensor) sb_set_sensor(nullptr);
}

/* After a data packet, ask for the next one: one request per packet. */
static void request_data() {
    if (!s_ball.translated && !s_ball.rotated) return;
    s_ball.translated = s_ball.rotated = false;
    sb_send_string("d\r");
}

static ZIZspaceballraw* raw_of(ZIZsensor* sensor) {
    return (ZIZspaceballraw*)sensor->rawdata;
}

/* raw times scale; 0 when the axis is constrained or within the dead zone. */
static float axis(s16 raw, float scale, u8 constraints, u8 bit) {
    if ((constraints & bit) || std::abs(raw) < ZIZ_SPACEBALL_DEADZONE) return 0.0f;
    return (float)raw * scale;
}
