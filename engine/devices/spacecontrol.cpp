/* devices/spacecontrol.cpp: the sensor driver of the SpaceControl 3D mouse,
 * a 6-axis controller with buttons, 9600 baud 8N2.
 *
 * Open identifies the device by its version reply ("SPACE MOUSE") and
 * configures it; each update reads the records waiting on the port (the
 * port's real bytes-waiting count) and turns the last data, key and scale
 * records into the sensor's relative record and button word. Records are
 * read a byte at a time, so a record is never taken from the middle of the
 * stream by a read that swallowed the next one.
 *
 * Bad records never move the sensor wildly: a data record with a character
 * outside the alphabet gives no motion for that frame, and key and scale
 * records too short for their characters are ignored.
 */
#include "devices/spacecontrol.h"

#include <cstring>

#include "core/services.h"
#include "devices/serial.h"
#include "ziz/vecmath.h" // ZIZeuler_toquat

/* Non-waiting reads one record may take before it is given up. */
#define SPACECONTROL_READ_ATTEMPTS 10000
/* Size of the reply and scratch buffers. */
#define SPACECONTROL_REPLY 256
/* Waits of the opening sequence, in milliseconds. */
#define SPACECONTROL_SETTLE_MS 1000
#define SPACECONTROL_COMMAND_MS 250

static const char ALPHABET[] = ZIZ_SPACECONTROL_ALPHABET;
static const char CR = '\r';

/* Driver-wide state, shared by every SpaceControl sensor (one device kind,
 * one thread). _ZIZspacecontrol_reset puts it back. */
static struct {
    s16 axes[6];                    /* decoded axes of the last data record */
    float divisor[2];               /* translation, rotation: 1000.0 .. 16000.0 */
    char reply[SPACECONTROL_REPLY]; /* the last version reply, terminated */
} s_space = {{0, 0, 0, 0, 0, 0}, {1000.0f, 1000.0f}, {0}};

static ZIZspacecontrolraw* raw_of(ZIZsensor* sensor);
static void set_record(ZIZsensor* sensor, const float translation[3], const float rotation[4]);
static float axis(float value, u8 constraints, u8 bit);
static s16 negate(s16 value);

/* ---- Driver functions --------------------------------------------------- */

int ZIZspacecontrol_open(ZIZsensor* sensor) {
    if (sensor == nullptr) return 0;
    if (sensor->rawdata == nullptr) sensor->rawdata = _ZIZmem_calloc(1, sizeof(ZIZspacecontrolraw));
    if (sensor->serial == nullptr) return 0;

    ZIZserial_setrts(sensor->serial, 0);
    ZIZtime_sleep(SPACECONTROL_SETTLE_MS);
    if (!_ZIZspacecontrol_probe(sensor)) {
        ZIZreport_message("%s", "DavuvOdirazo Warning: SpaceControl Not Found!\n\r");
        return 0;
    }
    ZIZtime_sleep(SPACECONTROL_COMMAND_MS);
    _ZIZspacecontrol_send_m(sensor, 0, 1, 1);
    ZIZtime_sleep(SPACECONTROL_COMMAND_MS);
    _ZIZspacecontrol_send_z(sensor);
    ZIZtime_sleep(SPACECONTROL_COMMAND_MS);
    _ZIZspacecontrol_send_q(sensor, 0, 0);
    ZIZtime_sleep(SPACECONTROL_COMMAND_MS);
    _ZIZspacecontrol_send_p(sensor, 15, 2);
    ZIZtime_sleep(SPACECONTROL_COMMAND_MS);
    _ZIZspacecontrol_send_n(sensor, 10);
    ZIZtime_sleep(SPACECONTROL_COMMAND_MS);
    _ZIZspacecontrol_flush(sensor);
    return 1;
}

void ZIZspacecontrol_close(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    ZIZserial_setrts(sensor->serial, 0);
}

void ZIZspacecontrol_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    _ZIZspacecontrol_read(sensor);
    ZIZspacecontrolraw* raw = raw_of(sensor);
    if (raw == nullptr) return;
    const s16* d = raw->axis;
    float s = sensor->sensitivity / s_space.divisor[0];
    float r = sensor->angularrate / s_space.divisor[1];
    u8 c = sensor->constraints;
    float translation[3] = {axis(d[0] * s, c, ZIZ_NO_TX), axis(-(d[1] * s), c, ZIZ_NO_TY),
                            axis(d[2] * s, c, ZIZ_NO_TZ)};
    float rotation[4];
    ZIZeuler_toquat(axis(-(d[3] * r), c, ZIZ_NO_RX), axis(d[4] * r, c, ZIZ_NO_RY), axis(d[5] * r, c, ZIZ_NO_RZ),
                    rotation);
    set_record(sensor, translation, rotation);
}

/* ---- Reading ------------------------------------------------------------ */

void _ZIZspacecontrol_read(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    sensor->buttons = 0;
    int waiting = ZIZserial_inqueue(sensor->serial);
    if (waiting <= 0) return;

    // Of each kind the last record of this pass counts.
    char line[ZIZ_SPACECONTROL_LINE + 1];
    char data[ZIZ_SPACECONTROL_LINE + 1] = {0};
    char keys[ZIZ_SPACECONTROL_LINE + 1] = {0};
    char scale[ZIZ_SPACECONTROL_LINE + 1] = {0};
    int consumed = 0;
    while (consumed < waiting) {
        int n = _ZIZspacecontrol_readline(sensor, line);
        if (n == 0) break;
        consumed += n;
        if (line[0] == 'd') _ZIZspacecontrol_copyline(data, line);
        if (line[0] == 'k') _ZIZspacecontrol_copyline(keys, line);
        if (line[0] == 'q') _ZIZspacecontrol_copyline(scale, line);
    }
    if (data[0] == 'd') _ZIZspacecontrol_decode(s_space.axes, data);
    // A key or scale record needs its characters before the CR; a short
    // one is noise, not a command to take from whatever follows it.
    if (keys[0] == 'k' && std::strlen(keys) >= 4 && std::memchr(keys, CR, 4) == nullptr)
        sensor->buttons = (u32)(_ZIZspacecontrol_nibble(keys[1]) | _ZIZspacecontrol_nibble(keys[2]) << 4 |
                                _ZIZspacecontrol_nibble(keys[3]) << 8);
    if (scale[0] == 'q' && std::strlen(scale) >= 3 && std::memchr(scale, CR, 3) == nullptr) {
        s_space.divisor[0] = (float)(_ZIZspacecontrol_nibble(scale[1]) + 1) * 1000.0f;
        s_space.divisor[1] = (float)(_ZIZspacecontrol_nibble(scale[2]) + 1) * 1000.0f;
    }
    ZIZspacecontrolraw* raw = raw_of(sensor);
    if (raw != nullptr) {
        const s16* a = s_space.axes;
        raw->axis[0] = a[0];
        raw->axis[1] = a[1];
        raw->axis[2] = negate(a[2]);
        raw->axis[3] = negate(a[3]);
        raw->axis[4] = negate(a[4]);
        raw->axis[5] = negate(a[5]);
    }
}

int _ZIZspacecontrol_readline(ZIZsensor* sensor, char* buffer) {
    if (buffer == nullptr) return 0;
    buffer[0] = '\0';
    if (sensor == nullptr) return 0;
    int stored = 0;
    for (int attempt = 0; attempt < SPACECONTROL_READ_ATTEMPTS && stored < ZIZ_SPACECONTROL_LINE; attempt++) {
        char byte;
        if (ZIZserial_read(sensor->serial, &byte, 1, 0) != 1) continue;
        buffer[stored++] = byte;
        if (byte == CR) break;
    }
    buffer[stored] = '\0';
    return stored;
}

void _ZIZspacecontrol_copyline(char* to, const char* from) {
    if (to == nullptr || from == nullptr) return;
    int n = 0;
    while (n < ZIZ_SPACECONTROL_LINE && from[n] != '\0') {
        to[n] = from[n];
        if (from[n++] == CR) break;
    }
    to[n] = '\0';
}

void _ZIZspacecontrol_flush(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    char scratch[SPACECONTROL_REPLY];
    int waiting = ZIZserial_inqueue(sensor->serial);
    while (waiting > 0) {
        int want = waiting < (int)sizeof scratch ? waiting : (int)sizeof scratch;
        u16 n = ZIZserial_read(sensor->serial, scratch, want, 0);
        if (n == 0 || n == ZIZ_SERIAL_NOANSWER) break;
        waiting -= n;
    }
}

/* ---- Probe and version -------------------------------------------------- */

bool _ZIZspacecontrol_probe(ZIZsensor* sensor) {
    if (sensor == nullptr) return false;
    ZIZserial_setrts(sensor->serial, 1);
    (void)_ZIZspacecontrol_send(sensor, "vQ\r");
    return std::strstr(_ZIZspacecontrol_version(sensor), "SPACE MOUSE") != nullptr;
}

const char* _ZIZspacecontrol_version(ZIZsensor* sensor) {
    char* reply = s_space.reply;
    std::memset(reply, 0, sizeof s_space.reply);
    if (sensor == nullptr) return reply + 1;
    _ZIZspacecontrol_flush(sensor);
    (void)_ZIZspacecontrol_send(sensor, "vQ\r");
    ZIZtime_sleep(SPACECONTROL_SETTLE_MS);
    for (int attempt = 0; attempt < ZIZ_SPACECONTROL_ATTEMPTS; attempt++) {
        std::memset(reply, 0, sizeof s_space.reply);
        u16 n = ZIZserial_read(sensor->serial, reply, SPACECONTROL_REPLY, 0);
        if (n == 0 || n == ZIZ_SERIAL_NOANSWER) {
            (void)_ZIZspacecontrol_send(sensor, "vQ\r");
            std::memset(reply, 0, sizeof s_space.reply);
            ZIZtime_sleep(SPACECONTROL_SETTLE_MS);
            continue;
        }
        reply[n - 1] = '\0'; // the last byte (the CR) becomes the terminator
        if (std::strstr(reply, "SPACE MOUSE") != nullptr) break;
    }
    return reply + 1;
}

/* ---- Commands ----------------------------------------------------------- */

int _ZIZspacecontrol_send(ZIZsensor* sensor, const char* text) {
    if (sensor == nullptr) return 0;
    return ZIZserial_write(sensor->serial, text, -1);
}

int _ZIZspacecontrol_putc(ZIZsensor* sensor, char byte) {
    if (sensor == nullptr) return 0;
    return ZIZserial_write(sensor->serial, &byte, 1);
}

void _ZIZspacecontrol_send_m(ZIZsensor* sensor, int a, int b, int c) {
    if (_ZIZspacecontrol_putc(sensor, 'm') != 1) return;
    (void)_ZIZspacecontrol_putc(sensor, ALPHABET[(a << 2 | b << 1 | c) & 15]);
    (void)_ZIZspacecontrol_putc(sensor, CR);
}

void _ZIZspacecontrol_send_z(ZIZsensor* sensor) {
    if (_ZIZspacecontrol_putc(sensor, 'z') != 1) return;
    (void)_ZIZspacecontrol_putc(sensor, CR);
}

void _ZIZspacecontrol_send_q(ZIZsensor* sensor, int a, int b) {
    if (_ZIZspacecontrol_putc(sensor, 'q') != 1) return;
    (void)_ZIZspacecontrol_putc(sensor, ALPHABET[a & 15]);
    (void)_ZIZspacecontrol_putc(sensor, ALPHABET[b & 15]);
    (void)_ZIZspacecontrol_putc(sensor, CR);
}

void _ZIZspacecontrol_send_p(ZIZsensor* sensor, int a, int b) {
    if (_ZIZspacecontrol_putc(sensor, 'p') != 1) return;
    (void)_ZIZspacecontrol_putc(sensor, ALPHABET[a & 15]);
    (void)_ZIZspacecontrol_putc(sensor, ALPHABET[b & 15]);
    (void)_ZIZspacecontrol_putc(sensor, CR);
}

void _ZIZspacecontrol_send_n(ZIZsensor* sensor, int a) {
    if (_ZIZspacecontrol_putc(sensor, 'n') != 1) return;
    (void)_ZIZspacecontrol_putc(sensor, ALPHABET[a & 15]);
    (void)_ZIZspacecontrol_putc(sensor, CR);
}

/* ---- Decoding ----------------------------------------------------------- */

void _ZIZspacecontrol_decode(s16 out[6], const char* record) {
    if (out == nullptr) return;
    std::memset(out, 0, 6 * sizeof(s16));
    if (record == nullptr) return;
    // The check stops at the first foreign character, so a short record
    // (its CR or terminator fails) is never read past its end.
    for (int i = 1; i <= 24; i++)
        if (ALPHABET[record[i] & 15] != record[i]) return;
    for (int a = 0; a < 6; a++) {
        const char* c = record + 1 + 4 * a;
        int value = 4096 * _ZIZspacecontrol_nibble(c[0]) + 256 * _ZIZspacecontrol_nibble(c[1]) +
                    16 * _ZIZspacecontrol_nibble(c[2]) + _ZIZspacecontrol_nibble(c[3]);
        out[a] = (s16)(value - 0x8000);
    }
}

int _ZIZspacecontrol_nibble(char c) {
    return c & 15;
}

float _ZIZspacecontrol_divisor(int which) {
    return which == 0 || which == 1 ? s_space.divisor[which] : 0.0f;
}

void _ZIZspacecontrol_reset() {
    std::memset(&s_space, 0, sizeof s_space);
    s_space.divisor[0] = s_space.divisor[1] = 1000.0f;
}

/* ---- Helpers ------------------------------------------------------------ */

static ZIZspacecontrolraw* raw_of(ZIZsensor* sensor) {
    return (ZIZspacecontrolraw*)sensor->rawdata;
}

/* This frame's motion into the relative record. */
static void set_record(ZIZsensor* sensor, const float translation[3], const float rotation[4]) {
    std::memcpy(sensor->translation, translation, sizeof sensor->translation);
    std::memcpy(sensor->rotation, rotation, sizeof sensor->rotation);
}

/* value, or 0 when the axis is constrained. */
static float axis(float value, u8 constraints, u8 bit) {
    return (constraints & bit) ? 0.0f : value;
}

/* -value; the one value without a negative in 16 bits (-32768, the full
 * deflection) gives the largest instead of itself. */
static s16 negate(s16 value) {
    return value == -32768 ? (s16)32767 : (s16)-value;
}
