/* core/mouse.cpp: the mouse sensor driver.
 *
 * Turns the system mouse, as the engine's 3D windows see it, into a sensor.
 * The 3D window procedure writes every mouse message into the one mouse
 * state (held, pressed and released flags per button, the pointer in the
 * client area of the window that saw the last message). Once per pass the
 * update functions here read that state into the sensor's button word and,
 * for the motion schemes, into its relative record:
 *
 *   ZIZmouse_rawupdate    pointing: pointer and buttons only, no motion,
 *                         the cross-hair shown (the application picks);
 *   ZIZmouse_update       flying: the pointer's offset from the window
 *                         centre moves and turns while buttons are held;
 *   ZIZmouse_update_fly   pointer-drive;
 *   ZIZmouse_update_alt   stepping;
 *   ZIZmouse_update_walk  walking.
 *
 * Offsets are measured from the centre of the mouse window (or of the half
 * of an above/below stereo window the pointer is in) and scaled to -1 .. 1.
 * A centre that is not positive (no mouse message yet, a window of zero
 * size) gives no offset: no motion, and never a non-finite number in a
 * sensor record. The continuous motions are steps per frame at the
 * reference rate (MOUSE_REFERENCE_RATE frames a second), scaled by the time
 * the sensor's last update is past, so the view moves as far in a second at
 * any frame rate; a turn by one step per button press stays one step.
 *
 * Pressed and released events are consumed by the button read of whichever
 * mouse sensor is read first in a pass.
 */
#include "core/mouse.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/renderer.h" // the stereo gap
#include "core/universe.h"
#include "core/vecmath.h"
#include "ziz/sensor.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/windowrec.h"
#include "win32/system.h" // w32_clock

/* ---- Constants ---------------------------------------------------------- */

/* Offsets up to this fraction of the half-window move nothing in the flying
 * update (tested strictly: exactly 0.1 is still still). */
#define MOUSE_DEAD_ZONE 0.1f

/* Dead zone of the pointer-drive and stepping updates, times the
 * sensitivity. */
#define MOUSE_DRIVE_DEAD_ZONE 0.2f

/* The frame rate at which a motion step per update means what it says: a
 * sensor updated at twice the rate steps half as far each time. */
#define MOUSE_REFERENCE_RATE 60.0f

/* A longer gap between two updates (a dialog, a load) counts as this long,
 * so a held button does not throw the view across the world. */
#define MOUSE_LONGEST_GAP_MS 100

/* The driver block (the sensor's raw data): the pointer in screen pixels
 * first, as the raw data's readers take it, then the clock of the last
 * update. */
struct MouseBlock {
    float pointer[2];
    std::int64_t stamp; /* w32_clock of the last update, valid with started */
    u8 started;
};

/* ---- Module state ------------------------------------------------------- */

/* The mouse as the 3D windows last saw it. Process-wide because there is one
 * system mouse and one thread; every flag starts at 0, no window, centre 0.
 * The window layer's reset (tests) zeroes it again. */
static _ZIZmousestate MOUSE = {};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void offsets(float* nx, float* ny);
static void clear_record(float t[3], float q[4]);
static void compose(float rotation[4], const float q[4], int frame);
static float signed_root(float v);
static void button_bit(u32* word, u32 bit, s32 flag);
static float frames_elapsed(ZIZsensor* sensor);

/* ---- Driver functions --------------------------------------------------- */

_ZIZmousestate* _ZIZmouse_state() {
    return &MOUSE;
}

int ZIZmouse_open(ZIZsensor* sensor) {
    if (sensor == nullptr) return 1;
    auto* block = (MouseBlock*)_ZIZmem_calloc(1, sizeof(MouseBlock));
    ZIZsensor_setrawdata(sensor, block);
    _ZIZmouse_state()->crosshair = 0;
    return 1;
}

void ZIZmouse_close(ZIZsensor* sensor) {
    (void)sensor;
    _ZIZmouse_state()->crosshair = 0;
}

void _ZIZmouse_read(ZIZsensor* sensor) {
    _ZIZmouse_readposition(sensor);
    _ZIZmouse_readbuttons(sensor);
}

/* The pointer in screen pixels into the raw data block, and the centre and
 * the pointer position the motion updates measure from. Nothing changes
 * while no 3D window has seen a mouse message. */
void _ZIZmouse_readposition(ZIZsensor* sensor) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    _ZIZmousestate* mouse = _ZIZmouse_state();
    if (universe == nullptr || mouse->window == nullptr) return;
    ZIZwindow* window = universe->windows;
    while (window != nullptr && (void*)window->hwnd != mouse->window)
        window = window->next;
    if (window == nullptr) return;
    float* block = sensor != nullptr ? (float*)sensor->rawdata : nullptr;
    if (block != nullptr) {
        block[0] = (float)(window->x + mouse->x);
        block[1] = (float)(window->y + mouse->y);
    }
    mouse->centrex = (float)window->width / 2.0f;
    mouse->motionx = mouse->x;
    if (window->stereotype == ZIZ_STEREO_ABOVE) {
        const s32 gap = _ZIZrenderer_get()->stereogap();
        const s32 half = (window->height - gap) / 2;
        mouse->motiony = gap + half < mouse->y ? mouse->y - half - gap : mouse->y;
        mouse->centrey = (float)half / 2.0f;
    } else {
        mouse->motiony = mouse->y;
        mouse->centrey = (float)window->height / 2.0f;
    }
}

/* Sets or clears the nine button bits from the flags (other bits kept),
 * then consumes the pressed and released events. */
void _ZIZmouse_readbuttons(ZIZsensor* sensor) {
    _ZIZmousestate* mouse = _ZIZmouse_state();
    if (sensor != nullptr) {
        u32 word = sensor->buttons;
        button_bit(&word, ZIZ_MOUSE_LEFT_PRESSED, mouse->lpressed);
        button_bit(&word, ZIZ_MOUSE_MIDDLE_PRESSED, mouse->mpressed);
        button_bit(&word, ZIZ_MOUSE_RIGHT_PRESSED, mouse->rpressed);
        button_bit(&word, ZIZ_MOUSE_LEFT_HELD, mouse->lheld);
        button_bit(&word, ZIZ_MOUSE_MIDDLE_HELD, mouse->mheld);
        button_bit(&word, ZIZ_MOUSE_RIGHT_HELD, mouse->rheld);
        button_bit(&word, ZIZ_MOUSE_LEFT_RELEASED, mouse->lreleased);
        button_bit(&word, ZIZ_MOUSE_RIGHT_RELEASED, mouse->rreleased);
        button_bit(&word, ZIZ_MOUSE_MIDDLE_RELEASED, mouse->mreleased);
        sensor->buttons = word;
    }
    mouse->lpressed = mouse->mpressed = mouse->rpressed = 0;
    mouse->lreleased = mouse->mreleased = mouse->rreleased = 0;
}

/* Pointing: the pointer and the buttons are read and the cross-hair shown.
 * The record is set to no motion, so that switching from a motion scheme to
 * pointing stops the things the sensor drives instead of moving them on by
 * the last motion for ever. */
void ZIZmouse_rawupdate(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    _ZIZmouse_read(sensor);
    (void)frames_elapsed(sensor); // flying later starts from now
    _ZIZmouse_state()->crosshair = 1;
    float t[3], q[4];
    clear_record(t, q);
    ZIZsensor_setrecord(sensor, t, q);
}

/* Flying: both left and right held pitch (vertical offset) or roll
 * (horizontal offset, ties to pitch); right alone slides along x and y;
 * left alone moves along z and turns about y. */
void ZIZmouse_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    _ZIZmouse_read(sensor);
    float nx, ny;
    offsets(&nx, &ny);
    const float frames = frames_elapsed(sensor);
    const float s = sensor->sensitivity * frames, a = sensor->angularrate * frames;
    const u8 c = sensor->constraints;
    const u32 b = sensor->buttons;
    float t[3], q[4];
    clear_record(t, q);
    q[3] = 0.0f;
    const float ax = std::fabs(nx), ay = std::fabs(ny);
    if ((b & ZIZ_MOUSE_LEFT_HELD) && (b & ZIZ_MOUSE_RIGHT_HELD)) {
        if (ay > MOUSE_DEAD_ZONE && ay >= ax) q[0] = (c & ZIZ_NO_RX) ? 0.0f : std::sin(a * ny * 0.5f);
        if (ax > MOUSE_DEAD_ZONE && ay < ax) q[2] = (c & ZIZ_NO_RZ) ? 0.0f : -std::sin(a * nx * 0.5f);
    } else {
        if (b & ZIZ_MOUSE_RIGHT_HELD) {
            if (ay > MOUSE_DEAD_ZONE) t[1] = (c & ZIZ_NO_TY) ? 0.0f : s * ny;
            if (ax > MOUSE_DEAD_ZONE) t[0] = (c & ZIZ_NO_TX) ? 0.0f : s * nx;
        }
        if (b & ZIZ_MOUSE_LEFT_HELD) {
            if (ay > MOUSE_DEAD_ZONE) t[2] = (c & ZIZ_NO_TZ) ? 0.0f : -(s * ny);
            if (ax > MOUSE_DEAD_ZONE) q[1] = (c & ZIZ_NO_RY) ? 0.0f : -std::sin(a * nx * 0.5f);
        }
    }
    const float w2 = 1.0f - q[0] * q[0] - q[1] * q[1] - q[2] * q[2];
    q[3] = w2 > 0.0f ? std::sqrt(w2) : 0.0f;
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    compose(rotation, q, ZIZ_FRAME_WORLD);
    ZIZsensor_setrecord(sensor, t, rotation);
}

/* Pointer-drive: middle (or left and right together) rises and sinks by the
 * vertical offset; left or right alone turns by a fixed step about y; with
 * no button the offset drives along x and z outside a dead zone that the
 * sensitivity sets. */
void ZIZmouse_update_fly(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    _ZIZmouse_read(sensor);
    float nx, ny;
    offsets(&nx, &ny);
    const float frames = frames_elapsed(sensor);
    const float s = sensor->sensitivity, a = sensor->angularrate * frames;
    const u8 c = sensor->constraints;
    const u32 b = sensor->buttons;
    const bool left = (b & ZIZ_MOUSE_LEFT_HELD) != 0, right = (b & ZIZ_MOUSE_RIGHT_HELD) != 0;
    float t[3], rotation[4];
    clear_record(t, rotation);
    if (((b & ZIZ_MOUSE_MIDDLE_HELD) || (left && right)) && !(c & ZIZ_NO_TY)) {
        t[1] = signed_root(ny) * frames;
    } else if (left && !(c & ZIZ_NO_RY)) {
        const float q[4] = {0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)};
        compose(rotation, q, ZIZ_FRAME_OWN);
    } else if (right && !(c & ZIZ_NO_RY)) {
        const float q[4] = {0.0f, -std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)};
        compose(rotation, q, ZIZ_FRAME_OWN);
    } else if (std::fabs(nx) > MOUSE_DRIVE_DEAD_ZONE * s || std::fabs(ny) > MOUSE_DRIVE_DEAD_ZONE * s) {
        t[0] = signed_root(nx) * frames;
        t[2] = -signed_root(ny) * frames;
    }
    ZIZsensor_setrecord(sensor, t, rotation);
}

/* Stepping: a press turns by one step (left about x, right about y, middle
 * about z); otherwise the pointer's offset, scaled by the sensitivity over
 * the half-window, drives along x and z outside the dead zone. */
void ZIZmouse_update_alt(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    _ZIZmouse_read(sensor);
    const _ZIZmousestate* mouse = _ZIZmouse_state();
    const float frames = frames_elapsed(sensor);
    const float s = sensor->sensitivity, a = sensor->angularrate;
    const u8 c = sensor->constraints;
    const u32 b = sensor->buttons;
    float dx = 0.0f, dy = 0.0f;
    if (mouse->centrex > 0.0f && !(c & ZIZ_NO_TX))
        dx = (s / mouse->centrex) * ((float)mouse->motionx - mouse->centrex);
    if (mouse->centrey > 0.0f && !(c & ZIZ_NO_TZ))
        dy = (s / mouse->centrey) * ((float)mouse->motiony - mouse->centrey);
    float t[3], rotation[4];
    clear_record(t, rotation);
    float q[4] = {0.0f, 0.0f, 0.0f, std::cos(a * 0.5f)};
    if ((b & ZIZ_MOUSE_LEFT_PRESSED) && !(c & ZIZ_NO_RX)) {
        q[0] = std::sin(a * 0.5f);
    } else if ((b & ZIZ_MOUSE_RIGHT_PRESSED) && !(c & ZIZ_NO_RY)) {
        q[1] = std::sin(a * 0.5f);
    } else if ((b & ZIZ_MOUSE_MIDDLE_PRESSED) && !(c & ZIZ_NO_RZ)) {
        q[2] = std::sin(a * 0.5f);
    } else if (std::fabs(dx) > MOUSE_DRIVE_DEAD_ZONE * s || std::fabs(dy) > MOUSE_DRIVE_DEAD_ZONE * s) {
        t[0] = signed_root(dx) * frames;
        t[2] = -signed_root(dy) * frames;
    }
    compose(rotation, q, ZIZ_FRAME_WORLD);
    ZIZsensor_setrecord(sensor, t, rotation);
}

/* Walking: the vertical offset walks along z, the horizontal one turns
 * about y; no dead zone and no button needed. */
void ZIZmouse_update_walk(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    _ZIZmouse_read(sensor);
    float nx, ny;
    offsets(&nx, &ny);
    const float frames = frames_elapsed(sensor);
    const float s = sensor->sensitivity * frames, a = sensor->angularrate * frames;
    const u8 c = sensor->constraints;
    float t[3] = {0.0f, 0.0f, (c & ZIZ_NO_TZ) ? 0.0f : -(s * ny)};
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!(c & ZIZ_NO_RY)) ZIZeuler_toquat(0.0f, a * nx, 0.0f, q);
    ZIZsensor_setrecord(sensor, t, q);
}

/* ---- Helpers ------------------------------------------------------------ */

/* The pointer's offsets from the centre over the half-window, -1 .. 1 with
 * y growing downwards; 0 on an axis whose centre is not positive. */
static void offsets(float* nx, float* ny) {
    const _ZIZmousestate* mouse = _ZIZmouse_state();
    *nx = mouse->centrex > 0.0f ? ((float)mouse->motionx - mouse->centrex) / mouse->centrex : 0.0f;
    *ny = mouse->centrey > 0.0f ? ((float)mouse->motiony - mouse->centrey) / mouse->centrey : 0.0f;
}

static void clear_record(float t[3], float q[4]) {
    t[0] = t[1] = t[2] = 0.0f;
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
}

/* Composes q onto a rotation record as a pose motion in the frame given,
 * which normalises it. A q of no length (a half turn's cosine alone) is no
 * turn. */
static void compose(float rotation[4], const float q[4], int frame) {
    if (_ZIZquat_isinvalid(q)) return;
    ZIZpose pose = {{0.0f, 0.0f, 0.0f}, {rotation[0], rotation[1], rotation[2], rotation[3]}};
    const ZIZpose motion = {{0.0f, 0.0f, 0.0f}, {q[0], q[1], q[2], q[3]}};
    _ZIZframe_translate(&pose, &motion, frame);
    std::memcpy(rotation, pose.orientation, sizeof pose.orientation);
}

static float signed_root(float v) {
    return v < 0.0f ? -std::sqrt(-v) : std::sqrt(v);
}

static void button_bit(u32* word, u32 bit, s32 flag) {
    if (flag)
        *word |= bit;
    else
        *word &= ~bit;
}

/* Frames of the reference rate since the sensor's last update (its clock
 * kept in the driver block): 1 at the first update and for a sensor not
 * opened by this driver; a gap is counted up to MOUSE_LONGEST_GAP_MS. */
static float frames_elapsed(ZIZsensor* sensor) {
    // Only a block this driver made holds the clock.
    auto* block = sensor != nullptr && sensor->close == ZIZmouse_close
                      ? (MouseBlock*)sensor->rawdata
                      : nullptr;
    if (block == nullptr) return 1.0f;
    const std::int64_t now = w32_clock();
    float frames = 1.0f;
    if (block->started) {
        std::int64_t gap = now - block->stamp;
        if (gap < 0) gap = 0;
        if (gap > MOUSE_LONGEST_GAP_MS) gap = MOUSE_LONGEST_GAP_MS;
        frames = (float)gap * MOUSE_REFERENCE_RATE / 1000.0f;
    }
    block->stamp = now;
    block->started = 1;
    return frames;
}
