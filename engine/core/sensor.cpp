/* core/sensor.cpp: sensors, the engine's view of input devices.
 *
 * A sensor is a record that a device driver fills once per pass with the
 * motion the device produced since the last pass (the relative record: a
 * translation and a rotation) and a button word. Viewpoints, objects and
 * lights with the sensor attached apply that motion in the motion stage.
 * The engine knows no device: each sensor carries the driver's update and
 * close functions, chosen by its creator; the open function is called once
 * at creation and forgotten.
 *
 * Modes and the driver functions each one calls:
 *
 *   mode          open (new)   update (each pass)   close (delete)
 *   0 polled      yes          yes                  yes
 *   1 not polled  yes          no                   yes
 *   2 no device   no           no                   no
 *
 * Invariants: every sensor that exists is on the universe's sensor list, in
 * creation order; the raw data blocks and the serial port belong to the
 * sensor and are released only by its deletion (or a failed open).
 *
 * Reference frame: while one other than the identity is in force, every
 * per-pass read re-expresses the relative record in it. A record that
 * nobody rewrote since the last re-expression is left as it stands (see
 * ZIZsensor::expressed), so a driver that writes no record, or a sensor that
 * is not polled, does not see its motion turn a little further every pass.
 */
#include "core/sensor.h"

#include <cmath>
#include <cstring>

#include "core/universe.h"
#include "core/vecmath.h"
#include "ziz/light.h"
#include "ziz/object.h"
#include "ziz/sensor.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/viewpoint.h"

/* ---- Constants ---------------------------------------------------------- */

/* Start values of a new sensor: translations unscaled, and rotations of five
 * degrees (in radians) per unit of device deflection. */
#define SENSOR_SENSITIVITY 1.0f
#define SENSOR_ANGULAR_RATE 0.087266f

/* ---- Module state ------------------------------------------------------- */

/* Closes a sensor's serial port: the serial layer's, installed from above
 * (the core names nothing of the devices). Null until then; a port can
 * only have come from that layer. */
static void (*PORTCLOSE)(ZIZserialport* port) = nullptr;

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void record_reset(ZIZsensor* sensor);
static void free_blocks(ZIZsensor* sensor);
static void detach_everywhere(ZIZsensor* sensor);
static void unlink_sensor(ZIZsensor* sensor);
static void reexpress(ZIZsensor* sensor);
static bool record_is_expressed(const ZIZsensor* sensor);
static void close_port(ZIZserialport* port);

/* ---- Creation, deletion and the frame ----------------------------------- */

ZIZsensor* ZIZsensor_new(ZIZsensor_openfn open, ZIZsensor_closefn close, ZIZsensor_updatefn update,
                         ZIZserialport* port, s16 unit, s16 mode) {
    ZIZsensor* sensor = (ZIZsensor*)_ZIZmem_alloc(sizeof(ZIZsensor));
    std::memset(sensor, 0, sizeof *sensor);
    sensor->serial = port;
    sensor->update = update;
    sensor->close = close;
    sensor->sensitivity = SENSOR_SENSITIVITY;
    sensor->angularrate = SENSOR_ANGULAR_RATE;
    if (mode != ZIZ_SENSOR_POLLED && mode != ZIZ_SENSOR_UNPOLLED && mode != ZIZ_SENSOR_NODEVICE)
        mode = ZIZ_SENSOR_POLLED;
    sensor->mode = mode;
    sensor->unit = unit;
    record_reset(sensor);
    sensor->refquat[3] = 1.0f;

    if (mode != ZIZ_SENSOR_NODEVICE && open != nullptr && open(sensor) == 0) {
        /* The driver reports its own failure; the engine only releases what
         * the sensor owns. The close function is not called: nothing was
         * opened. */
        free_blocks(sensor);
        if (sensor->serial != nullptr) close_port(sensor->serial);
        ZIZfree(sensor);
        return nullptr;
    }
    ZIZsensor_link(sensor);
    return sensor;
}

void ZIZsensor_delete(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    detach_everywhere(sensor);
    /* The driver may still talk to the device and read its blocks. */
    if (sensor->mode != ZIZ_SENSOR_NODEVICE && sensor->close != nullptr) sensor->close(sensor);
    free_blocks(sensor);
    if (sensor->serial != nullptr) {
        close_port(sensor->serial);
        sensor->serial = nullptr;
    }
    unlink_sensor(sensor);
    ZIZfree(sensor);
}

void _ZIZsensor_deleteall() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    while (universe->sensors != nullptr)
        ZIZsensor_delete(universe->sensors);
}

void ZIZsensor_update(ZIZsensor* sensor) {
    if (sensor == nullptr) return;
    if (sensor->mode == ZIZ_SENSOR_POLLED && sensor->update != nullptr) sensor->update(sensor);
    if (sensor->refflag) reexpress(sensor);
}

void ZIZsensor_link(ZIZsensor* sensor) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (sensor == nullptr || universe == nullptr) return;
    ZIZsensor** link = &universe->sensors;
    for (; *link != nullptr; link = &(*link)->next)
        if (*link == sensor) return;
    sensor->next = nullptr;
    *link = sensor;
}

ZIZsensor* ZIZsensor_next(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->next : nullptr;
}

/* The caller's quaternion is normalised in place. One whose vector part is
 * (nearly) zero is no turn at all: the reference frame becomes the identity
 * and the re-expression stops. */
void ZIZsensor_rotate(ZIZsensor* sensor, float q[4]) {
    if (sensor == nullptr || q == nullptr) return;
    if (_ZIZquat_refuse(q, "ZIZsensor_rotate")) return;
    const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (s < ZIZ_TOLERANCE) return;
    const float length = std::sqrt(s);
    for (int i = 0; i < 4; i++)
        q[i] /= length;
    if (std::fabs(q[0]) < ZIZ_TOLERANCE && std::fabs(q[1]) < ZIZ_TOLERANCE &&
        std::fabs(q[2]) < ZIZ_TOLERANCE) {
        sensor->refquat[0] = sensor->refquat[1] = sensor->refquat[2] = 0.0f;
        sensor->refquat[3] = 1.0f;
        sensor->refflag = 0;
    } else {
        std::memcpy(sensor->refquat, q, sizeof sensor->refquat);
        sensor->refflag = 1;
    }
}

/* ---- Records ------------------------------------------------------------ */

void ZIZsensor_setrecord(ZIZsensor* sensor, const float translation[3], const float rotation[4]) {
    if (sensor == nullptr || translation == nullptr) return;
    if (_ZIZquat_refuse(rotation, "ZIZsensor_setrecord")) return;
    std::memmove(sensor->translation, translation, sizeof sensor->translation);
    std::memmove(sensor->rotation, rotation, sizeof sensor->rotation);
}

void ZIZsensor_gettranslation(ZIZsensor* sensor, float out[3]) {
    if (out == nullptr) return;
    if (sensor == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    std::memmove(out, sensor->translation, sizeof sensor->translation);
}

void ZIZsensor_getrotation(ZIZsensor* sensor, float out[4]) {
    if (out == nullptr) return;
    if (sensor == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    std::memmove(out, sensor->rotation, sizeof sensor->rotation);
}

void ZIZsensor_setlastrecord(ZIZsensor* sensor, const float position[3], const float orientation[4]) {
    if (sensor == nullptr || position == nullptr || orientation == nullptr) return;
    std::memmove(sensor->lastposition, position, sizeof sensor->lastposition);
    std::memmove(sensor->lastorientation, orientation, sizeof sensor->lastorientation);
}

void ZIZsensor_getlastrecord(ZIZsensor* sensor, float position[3], float orientation[4]) {
    if (sensor == nullptr) return;
    if (position != nullptr) std::memmove(position, sensor->lastposition, sizeof sensor->lastposition);
    if (orientation != nullptr)
        std::memmove(orientation, sensor->lastorientation, sizeof sensor->lastorientation);
}

void ZIZsensor_getdelta(ZIZsensor* sensor, const float position[3], const float orientation[4],
                        float translation[3], float rotation[4]) {
    if (sensor == nullptr || position == nullptr || orientation == nullptr || translation == nullptr ||
        rotation == nullptr)
        return;
    float t[3], r[4];
    for (int i = 0; i < 3; i++)
        t[i] = position[i] - sensor->lastposition[i];
    ZIZquat_invmult(sensor->lastorientation, orientation, r);
    std::memcpy(translation, t, sizeof t);
    std::memcpy(rotation, r, sizeof r);
}

/* ---- Settings ----------------------------------------------------------- */

u32 ZIZsensor_getbuttons(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->buttons : 0;
}

void ZIZsensor_setbuttons(ZIZsensor* sensor, u32 buttons) {
    if (sensor != nullptr) sensor->buttons = buttons;
}

float ZIZsensor_getsensitivity(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->sensitivity : 0.0f;
}

void ZIZsensor_setsensitivity(ZIZsensor* sensor, float sensitivity) {
    if (sensor != nullptr && sensitivity >= 0.0f) sensor->sensitivity = sensitivity;
}

float ZIZsensor_getangularrate(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->angularrate : 0.0f;
}

void ZIZsensor_setangularrate(ZIZsensor* sensor, float rate) {
    if (sensor != nullptr) sensor->angularrate = rate;
}

u16 ZIZsensor_getconstraints(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->constraints : 0;
}

void ZIZsensor_setconstraints(ZIZsensor* sensor, u8 bits) {
    if (sensor != nullptr) sensor->constraints = bits;
}

void ZIZsensor_setupdatefn(ZIZsensor* sensor, ZIZsensor_updatefn update) {
    if (sensor != nullptr) sensor->update = update;
}

void* ZIZsensor_getrawdata(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->rawdata : nullptr;
}

/* The block replaced belongs to the sensor, so it goes here: a driver that
 * hands over a new block never frees the old one itself. Storing the block
 * the sensor already holds frees nothing. */
void ZIZsensor_setrawdata(ZIZsensor* sensor, void* data) {
    if (sensor == nullptr) return;
    if (sensor->rawdata != data) ZIZfree(sensor->rawdata);
    sensor->rawdata = data;
}

uintptr_t ZIZsensor_getdriverdata(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->driverdata : 0;
}

void ZIZsensor_setdriverdata(ZIZsensor* sensor, uintptr_t data) {
    if (sensor != nullptr) sensor->driverdata = data;
}

ZIZserialport* ZIZsensor_getserial(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->serial : nullptr;
}

s16 ZIZsensor_getunit(ZIZsensor* sensor) {
    return sensor != nullptr ? sensor->unit : (s16)-1;
}

void _ZIZsensor_setportclose(void (*close)(ZIZserialport* port)) {
    PORTCLOSE = close;
}

/* ---- Helpers ------------------------------------------------------------ */

static void close_port(ZIZserialport* port) {
    if (PORTCLOSE != nullptr) PORTCLOSE(port);
}

/* Both records to no motion at the origin; the re-expression memory agrees
 * with the record (no motion is the same in every frame). */
static void record_reset(ZIZsensor* sensor) {
    std::memset(sensor->translation, 0, sizeof sensor->translation);
    std::memset(sensor->rotation, 0, sizeof sensor->rotation);
    sensor->rotation[3] = 1.0f;
    std::memset(sensor->lastposition, 0, sizeof sensor->lastposition);
    std::memset(sensor->lastorientation, 0, sizeof sensor->lastorientation);
    sensor->lastorientation[3] = 1.0f;
    std::memset(sensor->expressed, 0, sizeof sensor->expressed);
    sensor->expressed[6] = 1.0f;
}

static void free_blocks(ZIZsensor* sensor) {
    ZIZfree(sensor->rawdata);
    ZIZfree(sensor->rawdata2);
    sensor->rawdata = nullptr;
    sensor->rawdata2 = nullptr;
}

/* Every viewpoint, every object on the object list (deleted ones not yet
 * freed included) and every light, on or off, lets go of the sensor. */
static void detach_everywhere(ZIZsensor* sensor) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZviewpoint* vp = universe->viewpoints; vp != nullptr; vp = vp->next)
        ZIZviewpoint_removesensor(vp, sensor);
    for (ZIZobject* object = universe->objects; object != nullptr; object = object->next)
        ZIZobject_removesensor(object, sensor);
    for (ZIZlight* light = universe->lightson; light != nullptr; light = light->next)
        ZIZlight_detachsensor(light, sensor);
    for (ZIZlight* light = universe->lightsoff; light != nullptr; light = light->next)
        ZIZlight_detachsensor(light, sensor);
}

static void unlink_sensor(ZIZsensor* sensor) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZsensor** link = &universe->sensors; *link != nullptr; link = &(*link)->next) {
        if (*link == sensor) {
            *link = sensor->next;
            sensor->next = nullptr;
            return;
        }
    }
}

/* With r the reference quaternion: rotation := r (x) rotation (x) conj(r),
 * translation := translation rotated by conj(r). Only a record rewritten
 * since the last re-expression is re-expressed. */
static void reexpress(ZIZsensor* sensor) {
    if (record_is_expressed(sensor)) return;
    const float* r = sensor->refquat;
    const float conj[4] = {-r[0], -r[1], -r[2], r[3]};
    float tmp[4];
    ZIZquat_mult(r, sensor->rotation, tmp);
    ZIZquat_mult(tmp, conj, sensor->rotation);
    ZIZquat_rotatevector(sensor->translation, conj, sensor->translation);
    std::memcpy(sensor->expressed, sensor->translation, sizeof sensor->translation);
    std::memcpy(sensor->expressed + 3, sensor->rotation, sizeof sensor->rotation);
}

/* NOTE: compared bit for bit. A driver that writes exactly the values the
 * last re-expression produced is taken as not having written; the values
 * then stand as they are, which is what a re-expression of them would have
 * given for the common case of no motion. */
static bool record_is_expressed(const ZIZsensor* sensor) {
    return std::memcmp(sensor->expressed, sensor->translation, sizeof sensor->translation) == 0 &&
           std::memcmp(sensor->expressed + 3, sensor->rotation, sizeof sensor->rotation) == 0;
}
