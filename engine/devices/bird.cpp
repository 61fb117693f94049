/* devices/bird.cpp: the sensor driver of a Bird tracker, alone or as a
 * flock of up to 14 birds on one port, 9600 baud 8N1. Each bird is a sensor
 * whose unit is its bus address; the first unit owns the port, configures
 * the flock and keeps each bird's first record as its reference.
 *
 * The flock's records are read as they come and handed to their bird by
 * the address each record carries: every unit's update takes in what has
 * arrived and then uses the record kept for its own bird, so a bird with no
 * open sensor never holds up the others. The request for the next round of
 * records goes out after the last bird's record.
 */
#include "devices/bird.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/services.h"
#include "core/vecmath.h"
#include "devices/serial.h"
#include "devices/tracker.h"
#include "ziz/sensor.h"
#include "ziz/vecmath.h"
#include "win32/system.h" // w32_fopen_regular

#define BIRD_STALL_MS 500.0
#define BIRD_LINE 80

static const float PI_F = 3.14159265358979f;

struct Bird {
    float refpos[3];
    float refquat[4];
    float refconj[4];
    float lastpos[3];
    float lastquat[4];
    int hemisphere;   /* current, 1 after every open */
    int pending_hemi; /* command waiting to go, 0 none */
    bool fresh;       /* a record is waiting for the unit */
    float pos[3];
    float quat[4];
    int buttons;
    /* Hemisphere tracking (the switching update only). */
    bool hasprevious;  /* previous holds a reading */
    float previous[3]; /* last consistent raw position */
    float kept[3];     /* the first reading that disagreed with previous */
    int inconsistent;  /* readings that disagreed in a row */
};

static struct {
    ZIZserialport* port;
    bool ert;
    int offset;
    int count;
    int length;
    u8 record[26];
    int fill;
    double lasttime;
    float K[4];
    float Kconj[4];
    bool hemi_pending;
    bool tracking; /* the switching update has started its bookkeeping */
    Bird bird[ZIZ_BIRD_MAX];
} s_bird = {nullptr, false, 0, 0, 25, {0}, 0, -1.0, {0, 0, 0, 1}, {0, 0, 0, 1}, false, false, {}};

static bool put(const u8* bytes, int length) {
    return _ZIZtracker_write(s_bird.port, bytes, length);
}

void _ZIZbird_reset() {
    std::memset(&s_bird, 0, sizeof s_bird);
    s_bird.length = 25;
    s_bird.lasttime = -1.0;
    s_bird.K[3] = s_bird.Kconj[3] = 1.0f;
}

int _ZIZbird_count() {
    return s_bird.port != nullptr ? s_bird.count : 0;
}

int _ZIZbird_recordlength() {
    return s_bird.port != nullptr ? s_bird.length : 0;
}

/* ---- Configuration ------------------------------------------------------ */

/* One line into line (size bytes with its terminator): its first
 * characters, the rest of a longer line passed over, up to and including
 * the newline. Byte by byte, so a NUL inside a line cannot hide its end.
 * False at the end of the file. */
static bool read_line(std::FILE* file, char* line, int size) {
    int c, n = 0;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < size - 1) line[n++] = (char)c;
    }
    line[n] = '\0';
    return any;
}

int _ZIZbird_parseconfig(std::FILE* file, u8 block[ZIZ_BIRD_CONFIG_BYTES]) {
    if (file == nullptr || block == nullptr) return 0;
    char line[BIRD_LINE + 2];
    for (int i = 0; i <= ZIZ_BIRD_CONFIG_BYTES; i++) {
        if (!read_line(file, line, sizeof line)) return i;
        // The title line says nothing to the bird; each other line is one
        // byte, the integer's low eight bits (a number out of range is
        // taken at the nearest end rather than left undefined).
        if (i > 0) block[i - 1] = (u8)std::strtol(line, nullptr, 10);
    }
    return ZIZ_BIRD_CONFIG_BYTES + 1;
}

int _ZIZbird_readconfig(ZIZsensor* sensor) {
    if (sensor == nullptr) return 0;
    std::FILE* file = w32_fopen_regular(ZIZ_BIRD_CONFIG, "r");
    if (file == nullptr) return 0;
    ZIZtime_sleep(700);
    u8 block[1 + ZIZ_BIRD_CONFIG_BYTES];
    block[0] = 'C';
    int lines = _ZIZbird_parseconfig(file, block + 1);
    std::fclose(file);
    if (lines > 0) ZIZreport_message("Configuring Bird from file %s\n", ZIZ_BIRD_CONFIG);
    if (lines <= ZIZ_BIRD_CONFIG_BYTES) {
        ZIZreport_warning("Incorrect Bird configuration format line %d file %s.\n", lines, ZIZ_BIRD_CONFIG);
        ZIZreport_message("%s", "Not sending configuration data to Bird.\n");
        return 0;
    }
    return _ZIZtracker_write(ZIZsensor_getserial(sensor), block, sizeof block) ? 1 : -1;
}

/* ---- Records ------------------------------------------------------------ */

static float word(const u8* p) {
    u16 w = (u16)(p[0] | p[1] << 8);
    return (float)(s16)(u16)((w << 1) & 0xFFFF);
}

void _ZIZbird_decode(const u8* record, float position[3], float quat[4]) {
    position[0] = word(record + 2);
    position[1] = word(record + 4);
    position[2] = word(record + 0);
    float m[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[j * 3 + i] = word(record + 6 + 2 * (3 * i + j)) / 32767.0f;
    float q[4], kq[4];
    ZIZmatrix_toquat(m, q);
    ZIZquat_mult(s_bird.K, q, kq);
    ZIZquat_mult(kq, s_bird.Kconj, quat);
}

int _ZIZbird_readrecord(ZIZserialport* port, float position[3], float quat[4], int* index, bool wait) {
    int missing = s_bird.length - s_bird.fill;
    u16 n = ZIZserial_read(port, s_bird.record + s_bird.fill, missing, wait ? 1 : 0);
    if (wait) {
        if (n != missing) {
            s_bird.fill = 0;
            return -1;
        }
        s_bird.fill = s_bird.length;
    } else {
        if (n != ZIZ_SERIAL_NOANSWER && n <= missing) s_bird.fill += n;
        double now = ZIZtime_now() * 1000.0;
        if (s_bird.fill < s_bird.length) {
            if (s_bird.lasttime < 0.0) s_bird.lasttime = now;
            if (now - s_bird.lasttime > BIRD_STALL_MS) {
                ZIZreport_warning("%s", "Bird not responding...\n");
                s_bird.fill = 0;
                s_bird.lasttime = now;
                return -2;
            }
            return -1;
        }
        s_bird.lasttime = now;
    }
    s_bird.fill = 0;
    _ZIZbird_decode(s_bird.record, position, quat);
    if (index != nullptr) *index = s_bird.length == 26 ? s_bird.record[25] - 1 : s_bird.offset;
    return s_bird.record[24];
}

/* ---- Hemispheres -------------------------------------------------------- */

static int index_of(ZIZsensor* sensor) {
    int i = sensor != nullptr ? ZIZsensor_getunit(sensor) - 1 : -1;
    return i >= 0 && i < ZIZ_BIRD_MAX ? i : -1;
}

void _ZIZbird_sethemisphere(ZIZsensor* sensor, int hemisphere) {
    int i = index_of(sensor);
    if (i < 0) return;
    s_bird.bird[i].pending_hemi = hemisphere;
    s_bird.hemi_pending = true;
}

int _ZIZbird_gethemisphere(ZIZsensor* sensor) {
    int i = index_of(sensor);
    return i < 0 ? 0 : s_bird.bird[i].hemisphere;
}

static bool send_hemisphere(int i, int hemisphere) {
    static const u8 codes[6][2] = {{0x00, 0x00}, {0x00, 0x01}, {0x0C, 0x01},
                                   {0x0C, 0x00}, {0x06, 0x01}, {0x06, 0x00}};
    if (hemisphere < 1 || hemisphere > 6 || s_bird.port == nullptr) return false;
    const u8 bytes[4] = {(u8)(0xF0 + i + 1), 'L', codes[hemisphere - 1][0], codes[hemisphere - 1][1]};
    if (!put(bytes, 4)) return false;
    s_bird.bird[i].hemisphere = hemisphere;
    return true;
}

bool _ZIZbird_sendhemisphere(ZIZsensor* sensor, int hemisphere) {
    int i = index_of(sensor);
    return i >= 0 && send_hemisphere(i, hemisphere);
}

/* ---- Open and close ----------------------------------------------------- */

static bool first_unit(ZIZsensor* sensor) {
    if (s_bird.port == nullptr) s_bird.port = ZIZsensor_getserial(sensor);
    ZIZtime_sleep(1020);
    if (_ZIZbird_readconfig(sensor) < 0) {
        ZIZreport_warning("%s", "Could not send configuration to Bird\n");
        s_bird.port = nullptr;
        return false;
    }
    float ky[4], kx[4];
    ZIZeuler_toquat(0.0f, PI_F / 2, 0.0f, ky);
    ZIZeuler_toquat(PI_F / 2, 0.0f, 0.0f, kx);
    ZIZquat_mult(ky, kx, s_bird.K);
    _ZIZquat_conjugate(s_bird.K, s_bird.Kconj);

    const u8 autoconfig1[3] = {'P', 0x32, 1};
    (void)put(autoconfig1, 3);
    ZIZtime_sleep(700);
    const u8 examine[2] = {'O', 0x22};
    (void)put(examine, 2);
    ZIZtime_sleep(200);
    u8 status[ZIZ_BIRD_MAX];
    int n = 0;
    if (ZIZserial_read(s_bird.port, status, ZIZ_BIRD_MAX, 1) == ZIZ_BIRD_MAX)
        for (u8 s : status) n += (s & 0x80) ? 1 : 0;
    // No bird in the flock answers no more than a silent port does.
    if (n == 0 || n <= s_bird.offset) {
        ZIZreport_warning("%s", "No response from Bird.\n");
        s_bird.port = nullptr;
        return false;
    }
    s_bird.count = n;
    ZIZreport_message("Flock has %d bird%s.\n", n, n > 1 ? "s" : "");
    const u8 autoconfig[3] = {'P', 0x32, (u8)n};
    (void)put(autoconfig, 3);
    ZIZtime_sleep(700);
    if (n < 2) {
        s_bird.length = 25;
    } else {
        s_bird.length = 26;
        const u8 group[3] = {'P', 0x23, 1};
        (void)put(group, 3);
    }
    if (n == 1) {
        const u8 setup[3] = {'M', 1, 'Z'};
        (void)put(setup, 3);
    } else {
        for (int a = s_bird.offset; a < n; a++) {
            const u8 setup[5] = {(u8)(0xF1 + a), 'Z', (u8)(0xF1 + a), 'M', 1};
            (void)put(setup, 5);
        }
    }
    s_bird.fill = 0;
    s_bird.lasttime = -1.0;
    (void)put((const u8*)"B", 1);
    ZIZtime_sleep(700);
    for (int a = s_bird.offset; a < n; a++) {
        float p[3], q[4];
        int index = -1;
        if (_ZIZbird_readrecord(s_bird.port, p, q, &index, true) < 0) {
            ZIZreport_warning("Couldn't get first record for Bird unit %d\n", a + 1);
            s_bird.port = nullptr;
            return false;
        }
        // In group mode the record names its bird; a stray address is the
        // one expected.
        if (s_bird.length == 26 && (index < s_bird.offset || index >= n)) index = a;
        Bird& b = s_bird.bird[s_bird.length == 26 ? index : a];
        std::memcpy(b.refpos, p, sizeof p);
        std::memcpy(b.refquat, q, sizeof q);
        _ZIZquat_conjugate(q, b.refconj);
    }
    (void)put((const u8*)"B", 1);
    return true;
}

int ZIZbird_open(ZIZsensor* sensor) {
    if (sensor == nullptr) return 0;
    for (Bird& b : s_bird.bird) {
        b.pending_hemi = 0;
        b.hemisphere = 1;
        b.fresh = false;
    }
    s_bird.hemi_pending = false;
    s16 unit = ZIZsensor_getunit(sensor);
    if (unit == 1 && s_bird.ert) {
        ZIZreport_warning("%s", "Tried to open bird address 1, which is the extended range transmitter.\n");
        return 0;
    }
    if (unit < 1 || unit > ZIZ_BIRD_MAX) return 0;
    if (unit != s_bird.offset + 1) {
        if (s_bird.port == nullptr) {
            ZIZreport_warning("Bird unit %d must be opened first.\n", s_bird.offset + 1);
            return 0;
        }
        return 1;
    }
    if (ZIZsensor_getserial(sensor) == nullptr && s_bird.port == nullptr) return 0;
    return first_unit(sensor) ? 1 : 0;
}

void ZIZbird_close(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    if (s_bird.port != nullptr && ZIZsensor_getserial(sensor) == s_bird.port) {
        ZIZtime_sleep(510);
        _ZIZtracker_drain(s_bird.port, 100);
        // The port goes with its sensor.
        s_bird.port = nullptr;
    }
    // The switching update's bookkeeping starts afresh with the next flock.
    if (s_bird.tracking) {
        for (Bird& b : s_bird.bird) {
            b.hasprevious = false;
            b.inconsistent = 0;
        }
        s_bird.tracking = false;
    }
}

int ZIZbird_command(ZIZsensor* sensor, u8 byte) {
    if (sensor == nullptr || s_bird.port == nullptr) return 0;
    const u8 bytes[3] = {(u8)(0xF0 + ZIZsensor_getunit(sensor)), 'A', byte};
    return put(bytes, 3) ? 1 : 0;
}

int ZIZbird_useert(ZIZserialport* port) {
    if (s_bird.port != nullptr) return 0;
    s_bird.ert = true;
    s_bird.offset = 1;
    s_bird.port = port;
    return 1;
}

void ZIZbird_getlast(ZIZsensor* sensor, float position[3], float quat[4]) {
    int i = index_of(sensor);
    if (i < 0 || position == nullptr || quat == nullptr) return;
    std::memcpy(position, s_bird.bird[i].lastpos, sizeof s_bird.bird[i].lastpos);
    std::memcpy(quat, s_bird.bird[i].lastquat, sizeof s_bird.bird[i].lastquat);
}

/* ---- Update ------------------------------------------------------------- */

/* Takes in the records that have arrived, each kept for its bird; after
 * the last bird's, the pending hemisphere commands and the next request. */
static void take_in() {
    for (int k = 0; k < s_bird.count; k++) {
        float p[3], q[4];
        int index = -1;
        int result = _ZIZbird_readrecord(s_bird.port, p, q, &index, false);
        if (result == -2) (void)put((const u8*)"B", 1);
        if (result < 0) return;
        if (index < s_bird.offset || index >= s_bird.count) continue;
        Bird& b = s_bird.bird[index];
        std::memcpy(b.pos, p, sizeof p);
        std::memcpy(b.quat, q, sizeof q);
        b.buttons = result;
        b.fresh = true;
        if (index == s_bird.count - 1) {
            if (s_bird.hemi_pending) {
                for (int i = 0; i < ZIZ_BIRD_MAX; i++) {
                    Bird& pending = s_bird.bird[i];
                    if (pending.pending_hemi == 0) continue;
                    (void)send_hemisphere(i, pending.pending_hemi);
                    pending.pending_hemi = 0;
                    // The next records come from the new hemisphere: the
                    // switching update follows them afresh.
                    pending.hasprevious = false;
                    pending.inconsistent = 0;
                }
                s_bird.hemi_pending = false;
            }
            (void)put((const u8*)"B", 1);
        }
    }
}

/* ---- Hemisphere switching ---------------------------------------------- */

/* The engine axis across which a hemisphere's boundary lies: forward and aft
 * z, upper and lower y, left and right x; -1 for no hemisphere. */
static int hemisphere_axis(int hemisphere) {
    static const int axes[6] = {2, 2, 1, 1, 0, 0};
    return hemisphere >= 1 && hemisphere <= 6 ? axes[hemisphere - 1] : -1;
}

bool _ZIZbird_hemispherecross(const float previous[3], const float position[3], int hemisphere) {
    int a = hemisphere_axis(hemisphere);
    if (a < 0 || previous == nullptr || position == nullptr) return false;
    // A bird reports every position inside its hemisphere: once it passes
    // the boundary plane its reading comes back mirrored through the
    // transmitter. So a crossing is a reading that stays at the plane on
    // the boundary axis while the other two jump across the transmitter to
    // about the mirror image of the previous reading.
    if (std::fabs(previous[a]) > ZIZ_BIRD_PLANE || std::fabs(position[a]) > ZIZ_BIRD_PLANE) return false;
    float jump = 0.0f, mirror = 0.0f;
    for (int b = 0; b < 3; b++) {
        if (b == a) continue;
        jump = std::fmax(jump, std::fabs(position[b] - previous[b]));
        mirror = std::fmax(mirror, std::fabs(position[b] + previous[b]));
    }
    return jump >= ZIZ_BIRD_JUMP && mirror <= ZIZ_BIRD_MIRROR;
}

int _ZIZbird_fliphemisphere(const float position[3], int hemisphere) {
    if (position == nullptr) return hemisphere;
    float x = std::fabs(position[0]), y = std::fabs(position[1]), z = std::fabs(position[2]);
    if (x > y && x > z) return position[0] <= 0.0f ? 5 : 6;
    if (y >= z) return position[1] <= 0.0f ? 3 : 4;
    return position[2] >= 0.0f ? 1 : 2;
}

/* The largest difference between two positions along any axis. */
static float apart(const float a[3], const float b[3]) {
    float d = 0.0f;
    for (int k = 0; k < 3; k++) d = std::fmax(d, std::fabs(a[k] - b[k]));
    return d;
}

/* Follows one raw reading of bird index i for the switching update; false
 * when the reading is to be dropped: it disagrees with the previous one, or
 * the bird is waiting for its new hemisphere. */
static bool follow(int i, const float position[3]) {
    Bird& b = s_bird.bird[i];
    if (b.pending_hemi != 0) return false;
    if (!b.hasprevious) {
        std::memcpy(b.previous, position, sizeof b.previous);
        b.hasprevious = true;
        return true;
    }
    if (b.inconsistent == 0) {
        if (!_ZIZbird_hemispherecross(b.previous, position, b.hemisphere)) {
            std::memcpy(b.previous, position, sizeof b.previous);
            return true;
        }
        std::memcpy(b.kept, position, sizeof b.kept);
        b.inconsistent = 1;
        return false;
    }
    if (apart(position, b.kept) >= ZIZ_BIRD_JUMP) {
        if (apart(position, b.previous) < ZIZ_BIRD_JUMP) {
            // The crossing was one stray record: go on from here.
            b.inconsistent = 0;
            std::memcpy(b.previous, position, sizeof b.previous);
            return true;
        }
        std::memcpy(b.kept, position, sizeof b.kept);
        if (++b.inconsistent % 10 == 0) ZIZreport_warning("Inconsistent data from bird sensor %d\n", i + 1);
        return false;
    }
    // The readings go on from the mirrored one: the bird has passed the
    // plane, and where it really is, is the mirror image.
    b.inconsistent = 0;
    const float real[3] = {-position[0], -position[1], -position[2]};
    int hemisphere = _ZIZbird_fliphemisphere(real, b.hemisphere);
    std::memcpy(b.previous, position, sizeof b.previous);
    if (hemisphere == b.hemisphere) return true;
    b.pending_hemi = hemisphere;
    s_bird.hemi_pending = true;
    return false;
}

/* ---- Update ------------------------------------------------------------- */

static void update(ZIZsensor* sensor, bool switching) {
    int i = index_of(sensor);
    if (i < 0) return;
    if (s_bird.port == nullptr || i < s_bird.offset || i >= s_bird.count) {
        _ZIZtracker_nomotion(sensor);
        return;
    }
    s_bird.tracking = s_bird.tracking || switching;
    take_in();
    Bird& b = s_bird.bird[i];
    if (!b.fresh) {
        _ZIZtracker_nomotion(sensor);
        return;
    }
    b.fresh = false;
    std::memcpy(b.lastpos, b.pos, sizeof b.pos);
    std::memcpy(b.lastquat, b.quat, sizeof b.quat);
    ZIZsensor_setbuttons(sensor, (u32)b.buttons);
    if (switching && !follow(i, b.pos)) {
        _ZIZtracker_nomotion(sensor);
        return;
    }
    float o[4], d[3], pp[3];
    ZIZquat_mult(b.quat, b.refconj, o);
    for (int k = 0; k < 3; k++) d[k] = b.pos[k] - b.refpos[k];
    ZIZquat_rotatevector(d, b.refconj, pp);
    _ZIZtracker_apply(sensor, pp, o, ZIZsensor_getsensitivity(sensor) / 32767.0f);
}

void ZIZbird_update(ZIZsensor* sensor) {
    update(sensor, false);
}

void ZIZbird_update_hemisphere(ZIZsensor* sensor) {
    update(sensor, true);
}
