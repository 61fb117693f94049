/* app/model/sensor.h: Sensor entities and the device argument.
 *
 * A Sensor entity stands for one input device that drives the scene: the
 * mouse, a serial tracker or a 3D controller. It is made from a device
 * argument, a short word such as "-s1v": '-', a kind letter, a port digit
 * (1 or 2), for a Bird or Fastrak a unit digit, then any characters of which
 * 'v' (the sensor serves the viewpoint) and 'm' (it drives the manipulator)
 * count. The same word comes from the command line or from a project's
 * "sensor new" statement; the project writer turns a Sensor back into its
 * word with sensor_arg_string.
 *
 * A device is opened once: a second argument for the same kind, port and
 * unit finds the existing Sensor. Sensors survive the clearing of the scene
 * and no command deletes one; the engine closes them with the universe.
 */
#ifndef APP_SENSOR_H
#define APP_SENSOR_H

#include "model/entity.h"

#include "ziz.h"

/* Device kinds: indexes into sensor_kind_names. */
enum {
    SENSOR_NONE = 0,
    SENSOR_BIRD = 1,
    SENSOR_BOOM = 2,
    SENSOR_FASTRAK = 3,
    SENSOR_GEOBALL = 4,
    SENSOR_GLOBALL = 5,
    SENSOR_GRAVIS = 6,
    SENSOR_LOGITECH = 7,
    SENSOR_POLHEMUS = 8,
    SENSOR_SPACEBALL = 9,
    SENSOR_MOUSE = 10,
    SENSOR_CRYSTALEYES = 11,
    SENSOR_CYBERMAN = 12,
    SENSOR_SPACECONTROL = 13,
    SENSOR_JOYSTICK = 14,
    SENSOR_KIND_COUNT = 15
};

/* Use flags of a device argument. */
enum { SENSOR_USE_VIEWPOINT = 2, SENSOR_USE_MANIPULATOR = 4 };

/* Longest device argument sensor_arg_string writes, zero included. */
#define SENSOR_ARG_MAX 16

/* A Sensor entity: the common head, then its own tail. */
struct sensor_entity {
    entity_rec head;         /* kind Sensor; engine = the engine sensor */
    s32 device_kind;         /* 1..14 */
    s32 unit;                /* unit or receiver; 1 unless a Bird or Fastrak names one */
    s32 port;                /* 0 "COM1", 1 "COM2"; 0 for the mouse */
    s32 use_flags;           /* SENSOR_USE_VIEWPOINT | SENSOR_USE_MANIPULATOR */
    float sensitivity_max;   /* Sensor Scale slider maximum; 0.0 until first shown */
    float angularrate_max;   /* the same for the angular rate */
    ZIZsensor* sensor;
};

extern const char* const sensor_kind_names[SENSOR_KIND_COUNT];
extern const char* const sensor_port_names[3];
/* The number in the name of the next Sensor of kind (0 for a kind out of
 * range); all 1 at start, reset only by sensor_counters_reset (tests). */
int sensor_kind_counter(s32 kind);
void sensor_counters_reset();

/* ---- Command line and device arguments ---------------------------------- */

/* One '-' word: -c and -n set the display mode in both passes; a device
 * argument opens its device and makes its Sensor in the second pass. */
void sensor_arg_apply(const char* word, bool apply);
/* Parses a device argument (with its '-'). kind 0: refused, with its
 * warning; the other outputs are then meaningless. */
void sensor_arg_parse(const char* word, s32* kind, s32* port, s32* unit, s32* flags);
/* The device argument of a Sensor without its '-' into out (size bytes,
 * SENSOR_ARG_MAX suffices); "" for a kind no argument can name. */
void sensor_arg_string(const entity_rec* sensor, char* out, int size);

/* ---- Devices and entities ----------------------------------------------- */

/* Opens the device of a kind through the device table; null, with its
 * warning, when no sensor results. */
ZIZsensor* sensor_open_device(s32 kind, s32 port, s32 unit, s32 flags);
bool sensor_exists(s32 kind, s32 port, s32 unit);
/* The Sensor entity of kind, port and unit (newest first); null when none. */
entity_rec* sensor_find(s32 kind, s32 port, s32 unit);
/* Makes the Sensor entity for an open engine sensor. */
void sensor_new(ZIZsensor* sensor, const char* name, s32 kind, s32 port, s32 unit, s32 flags,
                u8 modified);
/* The Sensor entity that holds an engine sensor; null when none. */
sensor_entity* sensor_entity_of(ZIZsensor* sensor);

/* ---- Scene-wide settings ------------------------------------------------ */

void sensors_attach_manipulators();
/* Sensitivity of every Sensor = 0.1 x the primary selected Object's radius,
 * or the universe's when no Object is primary. */
void sensors_set_sensitivity();
void sensors_set_angularrate();
void sensors_reset();
void sensor_noop_scan();
void sensor_objman_add(void* parent_rows, entity_rec* e);

/* ---- The mouse sensor --------------------------------------------------- */

/* The mouse sensor once opened, or null. */
ZIZsensor* sensor_mouse();
void sensor_set_mouse(ZIZsensor* mouse);
/* 1 the mouse flies the viewpoint, 0 it picks. */
u8 sensor_fly_mode();
void sensor_set_fly_mode(u8 fly);

/* The mouse sensor's button word and pointer (screen pixels) for the last
 * update; false when there is no mouse sensor. */
bool mouse_sensor_read(u32* buttons, float point[2]);
/* Gives the mouse sensor the flying (true) or pointing update; flying also
 * puts the sensors that serve the viewpoint on the current viewpoint. */
void mouse_sensor_set_flying(bool flying);
/* Attaches every Sensor with the viewpoint flag to the current viewpoint,
 * and takes it off the other viewpoints. */
void sensors_attach_viewpoint();

/* The engine sensor of the newest Sensor entity with that name, or null. */
ZIZsensor* sensor_find_by_name(const char* name);

#endif
