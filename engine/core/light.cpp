/* core/light.cpp: the engine's light sources and the ambient light.
 *
 * Directed lights shine along a direction, point lights from a position
 * with distance attenuation, spot lights from a position along a direction
 * within a cone. The ambient light is two fields of the universe.
 *
 * Invariants:
 * - A light is on exactly one of the universe's two lists (on, off) from its
 *   creation to its deletion; new entries go to the head.
 * - At most seven lights are on: each holds one of the renderer slots 1..7
 *   (OpenGL lights 1..7; OpenGL light 0 carries the ambient light). A slot
 *   byte is 1 exactly while a light on the on list holds that slot; byte 0
 *   is the ambient light's and is never handed out.
 * - A light is pushed to the renderer only once it is on the on list: the
 *   renderer ignores lights that are not (so a light that is off can never
 *   take over a slot that another light holds).
 *
 * Light files are read and written by core/lightfile.cpp.
 */
#include "core/light.h"

#include <cmath>
#include <cstring>

#include "core/lists.h"
#include "core/renderer.h"
#include "core/universe.h"
#include "ziz/light.h"
#include "ziz/lists.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"

/* ---- Constants ---------------------------------------------------------- */

/* The widest spot cone: a quarter turn in single precision (1.5707964). */
#define LIGHT_MAX_ANGLE 1.5707964f

/* Spot exponents other than 0 lie in this range (OpenGL's limits). */
#define LIGHT_MIN_EXPONENT 1.0f
#define LIGHT_MAX_EXPONENT 128.0f

/* ---- Module state ------------------------------------------------------- */

/* The renderer slot table is process-wide because there is one renderer and
 * its OpenGL lights outlive any one light; deleting a light frees its slot,
 * and _ZIZlight_resetslots puts the table back to its start (tests). */
static struct {
    u8 slots[ZIZ_LIGHT_SLOTS]; /* 1: slot taken; slots[0] (ambient) always 1 */
} LIGHT = {{1, 0, 0, 0, 0, 0, 0, 0}};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool on_list(ZIZlight* const* head, const ZIZlight* light);
static bool unlink(ZIZlight** head, const ZIZlight* light);
static void lights_changed();
static bool valid_exponent(float exponent);
static bool valid_angle(float angle);

/* Renderer calls: the OpenGL side of lights. */
static void renderer_lighton(ZIZlight* light);
static void renderer_lightoff(ZIZlight* light);
static void renderer_setambient(float intensity);
static void renderer_setambientrgb(u8 r, u8 g, u8 b);
static void renderer_setattenuation(ZIZlight* light, float c, float l, float q);

/* ---- Creation ----------------------------------------------------------- */

ZIZlight* _ZIZlight_new(const float position[3], float direction[3], float intensity, s16 type) {
    if (!(intensity >= ZIZ_TOLERANCE) || !_ZIZlight_canturnon()) return nullptr;
    ZIZlight* light = (ZIZlight*)_ZIZmem_alloc(sizeof(ZIZlight));
    std::memset(light, 0, sizeof *light);
    light->colour[0] = light->colour[1] = light->colour[2] = 1.0f;
    if (direction != nullptr) {
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        if (!(length >= ZIZ_TOLERANCE) || !std::isfinite(length)) {
            ZIZfree(light);
            if (type == ZIZ_LIGHT_DIRECTED)
                ZIZreport_warning("Must pass in non-zero direction vector to create directed light.");
            else if (type == ZIZ_LIGHT_SPOT)
                ZIZreport_warning("Must pass in non-zero direction vector to create spot light.");
            return nullptr;
        }
        for (int i = 0; i < 3; i++)
            direction[i] /= length;
        std::memcpy(light->direction, direction, sizeof light->direction);
    } else {
        light->direction[2] = 1.0f;
    }
    light->type = type;
    light->attenuation[0] = 1.0f;
    if (position != nullptr) std::memcpy(light->position, position, sizeof light->position);
    light->intensity = intensity < 1.0f ? intensity : 1.0f;
    /* Off first, so that switching on finds it on a list and moves it. */
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr) {
        light->next = universe->lightsoff;
        universe->lightsoff = light;
    }
    ZIZlight_on(light);
    return light;
}

ZIZlight* ZIZlight_newdirected(float direction[3], float intensity) {
    if (direction == nullptr) return nullptr;
    return _ZIZlight_new(nullptr, direction, intensity, ZIZ_LIGHT_DIRECTED);
}

ZIZlight* ZIZlight_newdirectedold(const float position[3], float direction[3], float intensity) {
    if (direction == nullptr) return nullptr;
    return _ZIZlight_new(position, direction, intensity, ZIZ_LIGHT_DIRECTED);
}

ZIZlight* ZIZlight_newpoint(const float position[3], float intensity) {
    return _ZIZlight_new(position, nullptr, intensity, ZIZ_LIGHT_POINT);
}

ZIZlight* ZIZlight_newspot(const float position[3], float direction[3], float intensity, float exponent,
                           float angle) {
    if (!valid_exponent(exponent)) {
        ZIZreport_warning("Spot light exponent must be equal to 0.0 or between 1.0 and 128.0.\n");
        return nullptr;
    }
    if (!valid_angle(angle)) {
        ZIZreport_warning("Spot light angle must be between 0 and 1.57.\n");
        return nullptr;
    }
    if (direction == nullptr) return nullptr;
    ZIZlight* light = _ZIZlight_new(position, direction, intensity, ZIZ_LIGHT_SPOT);
    if (light == nullptr) return nullptr;
    light->spotexponent = exponent;
    light->spotangle = angle;
    renderer_lighton(light); // the cone, set after the light went on
    return light;
}

/* ---- Switching and deletion --------------------------------------------- */

void ZIZlight_on(ZIZlight* light) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (light == nullptr || universe == nullptr || on_list(&universe->lightson, light) ||
        !_ZIZlight_canturnon())
        return;
    s16 slot = 1;
    while (slot < ZIZ_LIGHT_SLOTS && LIGHT.slots[slot] != 0)
        slot++;
    if (slot >= ZIZ_LIGHT_SLOTS) return;
    light->slot = slot;
    LIGHT.slots[slot] = 1;
    unlink(&universe->lightsoff, light);
    light->next = universe->lightson;
    universe->lightson = light;
    renderer_lighton(light);
    lights_changed();
}

void ZIZlight_off(ZIZlight* light) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (light == nullptr || universe == nullptr || on_list(&universe->lightsoff, light)) return;
    if (unlink(&universe->lightson, light)) {
        if (light->slot >= 1 && light->slot < ZIZ_LIGHT_SLOTS) LIGHT.slots[light->slot] = 0;
        renderer_lightoff(light);
    }
    light->next = universe->lightsoff;
    universe->lightsoff = light;
    lights_changed();
}

void ZIZlight_delete(ZIZlight* light) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (light == nullptr || universe == nullptr) return;
    if (unlink(&universe->lightson, light)) {
        if (light->slot >= 1 && light->slot < ZIZ_LIGHT_SLOTS) LIGHT.slots[light->slot] = 0;
        renderer_lightoff(light);
        lights_changed();
    } else if (!unlink(&universe->lightsoff, light)) {
        return; /* on neither list: not ours to free */
    }
    _ZIZlist_free(light->sensors);
    ZIZfree(light);
}

void ZIZlight_deleteall(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    while (universe->lightson != nullptr)
        ZIZlight_delete(universe->lightson);
    while (universe->lightsoff != nullptr)
        ZIZlight_delete(universe->lightsoff);
}

u8 _ZIZlight_canturnon() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return 0;
    int on = 0;
    for (const ZIZlight* l = universe->lightson; l != nullptr; l = l->next)
        on++;
    return on < ZIZ_LIGHT_SLOTS - 1 ? 1 : 0;
}

ZIZlight* ZIZlight_next(ZIZlight* light) {
    return light != nullptr ? light->next : nullptr;
}

void _ZIZlight_resetslots() {
    std::memset(LIGHT.slots, 0, sizeof LIGHT.slots);
    LIGHT.slots[0] = 1;
}

/* ---- Settings ----------------------------------------------------------- */

void ZIZlight_setposition(ZIZlight* light, const float position[3]) {
    if (light == nullptr || position == nullptr) return;
    std::memmove(light->position, position, sizeof light->position);
    if (light->type != ZIZ_LIGHT_DIRECTED) renderer_lighton(light);
    lights_changed();
}

void ZIZlight_setdirection(ZIZlight* light, float direction[3]) {
    if (light == nullptr || direction == nullptr) return;
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(length >= ZIZ_TOLERANCE) || !std::isfinite(length)) return;
    for (int i = 0; i < 3; i++)
        direction[i] /= length;
    std::memmove(light->direction, direction, sizeof light->direction);
    renderer_lighton(light);
    lights_changed();
}

void ZIZlight_setintensity(ZIZlight* light, float intensity) {
    if (light == nullptr || !(intensity >= ZIZ_TOLERANCE)) return;
    light->intensity = intensity > 1.0f ? 1.0f : intensity;
    renderer_lighton(light);
    lights_changed();
}

void ZIZlight_setrgb(ZIZlight* light, u8 red, u8 green, u8 blue) {
    if (light == nullptr) return;
    light->colour[0] = (float)red / 255.0f;
    light->colour[1] = (float)green / 255.0f;
    light->colour[2] = (float)blue / 255.0f;
    renderer_lighton(light);
}

void ZIZlight_setangle(ZIZlight* light, float angle) {
    if (light == nullptr || light->type != ZIZ_LIGHT_SPOT || !valid_angle(angle)) return;
    light->spotangle = angle;
    renderer_lighton(light);
}

void ZIZlight_setexponent(ZIZlight* light, float exponent) {
    if (light == nullptr || light->type != ZIZ_LIGHT_SPOT || !valid_exponent(exponent)) return;
    light->spotexponent = exponent;
    renderer_lighton(light);
}

void ZIZlight_setattenuation(ZIZlight* light, float constant, float linear, float quadratic) {
    if (light == nullptr || light->type == ZIZ_LIGHT_DIRECTED) return;
    if (!(constant >= ZIZ_TOLERANCE) || !(linear >= 0.0f) || !(quadratic >= 0.0f)) return;
    renderer_setattenuation(light, constant, linear, quadratic);
}

void ZIZlight_setdata(ZIZlight* light, uintptr_t data) {
    if (light != nullptr) light->userdata = data;
}

void ZIZlight_setambient(float intensity) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || intensity == universe->ambient || !(intensity >= 0.0f) || intensity > 1.0f)
        return;
    renderer_setambient(intensity);
    lights_changed();
}

void ZIZlight_setambientrgb(u8 red, u8 green, u8 blue) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    renderer_setambientrgb(red, green, blue); // stores the colour in the universe
}

void ZIZlight_attachsensor(ZIZlight* light, ZIZsensor* sensor, s16 frame) {
    if (light == nullptr || sensor == nullptr || frame == 0) return;
    for (const ZIZlistnode* node = light->sensors; node != nullptr; node = node->next)
        if (node->data == sensor) return;
    light->sensors = _ZIZlist_newnode(light->sensors, sensor);
    light->sensorframe = frame;
}

void ZIZlight_detachsensor(ZIZlight* light, ZIZsensor* sensor) {
    if (light == nullptr || sensor == nullptr) return;
    for (ZIZlistnode** link = &light->sensors; *link != nullptr; link = &(*link)->next) {
        ZIZlistnode* node = *link;
        if (node->data != sensor) continue;
        *link = node->next;
        node->next = nullptr;
        _ZIZlist_free(node);
        return;
    }
}

/* ---- Queries ------------------------------------------------------------ */

void ZIZlight_getposition(ZIZlight* light, float out[3]) {
    if (light != nullptr && out != nullptr) std::memmove(out, light->position, sizeof light->position);
}

void ZIZlight_getdirection(ZIZlight* light, float out[3]) {
    if (light != nullptr && out != nullptr) std::memmove(out, light->direction, sizeof light->direction);
}

float ZIZlight_getintensity(ZIZlight* light) {
    return light != nullptr ? light->intensity : 0.0f;
}

s32 ZIZlight_gettype(ZIZlight* light) {
    return light != nullptr ? light->type : 0;
}

float ZIZlight_getangle(ZIZlight* light) {
    return light != nullptr && light->type == ZIZ_LIGHT_SPOT ? light->spotangle : -1.0f;
}

float ZIZlight_getexponent(ZIZlight* light) {
    return light != nullptr && light->type == ZIZ_LIGHT_SPOT ? light->spotexponent : -1.0f;
}

void ZIZlight_getrgb(ZIZlight* light, u8* red, u8* green, u8* blue) {
    if (light == nullptr) return;
    if (red != nullptr) *red = (u8)(light->colour[0] * 255.0f);
    if (green != nullptr) *green = (u8)(light->colour[1] * 255.0f);
    if (blue != nullptr) *blue = (u8)(light->colour[2] * 255.0f);
}

void ZIZlight_getattenuation(ZIZlight* light, float* constant, float* linear, float* quadratic) {
    if (light == nullptr || light->type == ZIZ_LIGHT_DIRECTED) {
        if (constant != nullptr) *constant = 1.0f;
        if (linear != nullptr) *linear = 0.0f;
        if (quadratic != nullptr) *quadratic = 0.0f;
        return;
    }
    if (constant != nullptr) *constant = light->attenuation[0];
    if (linear != nullptr) *linear = light->attenuation[1];
    if (quadratic != nullptr) *quadratic = light->attenuation[2];
}

uintptr_t ZIZlight_getdata(ZIZlight* light) {
    return light != nullptr ? light->userdata : 0;
}

float ZIZlight_getambient(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->ambient : 0.0f;
}

void ZIZlight_getambientrgb(u8* red, u8* green, u8* blue) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    if (red != nullptr) *red = universe->ambientrgb[0];
    if (green != nullptr) *green = universe->ambientrgb[1];
    if (blue != nullptr) *blue = universe->ambientrgb[2];
}

/* ---- Motion ------------------------------------------------------------- */

/* Each attached sensor's relative record moves the light: the translation
 * its position, the rotation its direction. A record of exactly no motion
 * is skipped. In frame 2 the motion is measured in the current viewpoint's
 * axes and is carried into world axes first. */
void _ZIZlight_updatesensors(ZIZlight* light) {
    if (light == nullptr) return;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    ZIZuniverse* universe = _ZIZuniverse_get();
    for (const ZIZlistnode* node = light->sensors; node != nullptr; node = node->next) {
        const ZIZsensor* sensor = (const ZIZsensor*)node->data;
        if (sensor == nullptr) continue;
        if (std::memcmp(sensor->translation, zero, sizeof zero) == 0 &&
            std::memcmp(sensor->rotation, identity, sizeof identity) == 0)
            continue;
        float t[3], r[4];
        std::memcpy(t, sensor->translation, sizeof t);
        std::memcpy(r, sensor->rotation, sizeof r);
        if (light->sensorframe == ZIZ_FRAME_VIEW && universe != nullptr && universe->viewpoint != nullptr) {
            const float* v = universe->viewpoint->orientation;
            float tmp[4];
            ZIZquat_rotatevector(t, v, t);
            ZIZquat_mult(r, v, tmp);
            ZIZquat_invmult(v, tmp, r);
        }
        float position[3], direction[3];
        for (int i = 0; i < 3; i++)
            position[i] = light->position[i] + t[i];
        ZIZquat_rotatevector(light->direction, r, direction);
        ZIZlight_setposition(light, position);
        ZIZlight_setdirection(light, direction);
        lights_changed();
    }
}

/* ---- Helpers ------------------------------------------------------------ */

static bool on_list(ZIZlight* const* head, const ZIZlight* light) {
    for (const ZIZlight* l = *head; l != nullptr; l = l->next)
        if (l == light) return true;
    return false;
}

/* Takes the light out of the list; true when it was there. */
static bool unlink(ZIZlight** head, const ZIZlight* light) {
    for (ZIZlight** link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == light) {
            *link = light->next;
            return true;
        }
    }
    return false;
}

static void lights_changed() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr) universe->lightschanged = 1;
}

/* 0 exactly, or 1 .. 128 inclusive (NaN fails both). */
static bool valid_exponent(float exponent) {
    return exponent == 0.0f || (exponent >= LIGHT_MIN_EXPONENT && exponent <= LIGHT_MAX_EXPONENT);
}

/* 0 .. a quarter turn inclusive (NaN fails). */
static bool valid_angle(float angle) {
    return angle >= 0.0f && angle <= LIGHT_MAX_ANGLE;
}

/* ---- Renderer calls (through the renderer's table) ----------------------- */

static void renderer_lighton(ZIZlight* light) {
    if (light != nullptr) _ZIZrenderer_get()->lighton(light);
}

static void renderer_lightoff(ZIZlight* light) {
    _ZIZrenderer_get()->lightoff(light);
}

static void renderer_setambient(float intensity) {
    _ZIZrenderer_get()->setambient(intensity);
}

static void renderer_setambientrgb(u8 r, u8 g, u8 b) {
    _ZIZrenderer_get()->setambientrgb(r, g, b);
}

static void renderer_setattenuation(ZIZlight* light, float c, float l, float q) {
    _ZIZrenderer_get()->setattenuation(light, c, l, q);
}
