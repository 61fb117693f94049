/* app/model/sensor.cpp: Sensor entities, the device argument, the command line's
 * passes and the device table; see sensor.h. */
#include "model/sensor.h"

#include "model/icon.h"
#include "model/objman.h"
#include "model/select.h"
#include "model/workspace.h"

#include "xvt/xvt.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Turns short device words into open engine sensors and Sensor entities, and back into words for
// saving. sensor_arg_apply drives the making: it parses the word, looks for a Sensor with the same
// kind, port and unit, opens the device and only then makes the entity. From then on the entity
// list is the record of devices; the scene-wide functions walk it and pass each stored engine
// sensor on. The small static state S keeps what the list does not: the naming counters, the mouse
// sensor and the fly mode. The tables here are indexed by device kind, so their order must follow
// the SENSOR_ constants.
const char* const sensor_kind_names[SENSOR_KIND_COUNT] = {
    "",         "bird",     "boom",      "fastrak", "geoball",       "globall",      "gravis",  "logitech",
    "polhemus", "spaceball", "mouse",    "crystaleyesvr", "cyberman", "spacecontrol", "joystick"};
// Indexed by the port value, which is the argument's digit less one: '1' gives 0 and so "COM1".
// Parsed arguments stop at index 1.
const char* const sensor_port_names[3] = {"COM1", "COM2", "COM3"};
/* The sensor module's state: one process, one set of devices. The counters
 * are never reset while the program runs; the mouse and the fly mode are
 * set again by project_new_state. */
static struct {
    // The initialiser needs one 1 for each kind; a kind added without extending it would start
    // counting at 0.
    int counters[SENSOR_KIND_COUNT]; /* the number of the next Sensor of each kind */
    ZIZsensor* mouse;                /* the mouse sensor once opened */
    u8 fly;                          /* 1 the mouse flies, 0 it picks */
} S = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, nullptr, 1};

// Counters start at 1 and only grow, so the 0 for a bad kind cannot be mistaken for a real number.
int sensor_kind_counter(s32 kind) {
    return kind >= 0 && kind < SENSOR_KIND_COUNT ? S.counters[kind] : 0;
}
// Sensors already made keep their names, so after this a new one can be given a name that is
// already in the list.
void sensor_counters_reset() {
    for (int& c : S.counters) c = 1;
}
ZIZsensor* sensor_mouse() { return S.mouse; }
void sensor_set_mouse(ZIZsensor* mouse) { S.mouse = mouse; }
u8 sensor_fly_mode() { return S.fly; }
void sensor_set_fly_mode(u8 fly) { S.fly = fly; }

/* Bird command that starts a unit's stream once it is opened. */
static const int BIRD_COMMAND_STREAM = 2;

/* ---- Device arguments --------------------------------------------------- */

/* The kind letter of each device kind in a device argument; 0 for a kind
 * no argument can name. */
static const char KIND_LETTERS[SENSOR_KIND_COUNT] = {0,   'a', 'b', 'f', 'g', 0,   0,  'l',
                                                     'p', 's', 'm', 'v', 0,   'x', 'j'};

// Linear search whose index is the kind: 'x' is found at 13, SENSOR_SPACECONTROL. The null
// character is turned away first because 0 in the table means that the kind has no letter.
static s32 kind_of_letter(char c) {
    if (c == '\0') return SENSOR_NONE;
    for (s32 k = 0; k < SENSOR_KIND_COUNT; ++k)
        if (KIND_LETTERS[k] == c) return k;
    return SENSOR_NONE;
}

// Reads the word left to right with one pointer: kind letter, port, unit, then flags. The kind is
// stored last, so every early return leaves SENSOR_NONE behind, which is what callers test. For
// example "-a12m" gives Bird, port 0, unit 2 and the manipulator flag. The first character is only
// checked for being there, not for being '-'.
void sensor_arg_parse(const char* word, s32* kind, s32* port, s32* unit, s32* flags) {
    *kind = SENSOR_NONE;
    *port = 0;
    *unit = 1;
    *flags = 0;
    if (word == nullptr || word[0] == '\0') {
        xvt_dlg_warning("unrecognised argument '%s' \n", word != nullptr ? word : "");
        return;
    }
    // For a lone "-" this reads the terminating zero, which yields SENSOR_NONE.
    const s32 k = kind_of_letter(word[1]);
    if (k == SENSOR_NONE) {
        xvt_dlg_warning("unrecognised argument '%s' \n", word);
        return;
    }
    // Still inside the word: the kind letter was found, so word[1] is not the terminator and word
    // + 2 is at worst the terminator itself.
    const char* p = word + 2;
    // A mouse needs no port, so a character is consumed only if it is a digit: "-mv" keeps port 0
    // and leaves the 'v' for the flags, while "-m2v" takes port 1 first.
    if (k == SENSOR_MOUSE) {
        if (std::isdigit((unsigned char)*p)) *port = *p++ - '1';
    } else {
        // The port character is always taken; a word that ends before it
        // gets a port no device has, and so the bad-port refusal.
        *port = *p - '1';
        // Staying on the terminator keeps the later reads within the word.
        if (*p != '\0') ++p;
    }
    if (*port != 0 && *port != 1) {
        xvt_dlg_warning("bad port number (should be 1 or 2) in argument '%s' \n", word);
        return;
    }
    // A Bird's unit is optional and a single digit: "-a1" keeps the default unit 1, "-a12" gives
    // unit 2.
    if (k == SENSOR_BIRD) {
        if (std::isdigit((unsigned char)*p)) *unit = *p++ - '0';
    } else if (k == SENSOR_FASTRAK) {
        // The character after the port is always the unit. A word that ends
        // there has none: it is refused rather than read past its end.
        if (*p == '\0') {
            xvt_dlg_warning("missing unit number in argument '%s' \n", word);
            return;
        }
        *unit = *p++ - '0';
    }
    // Other characters are skipped without a warning, and order or repetition does not matter
    // since the flags are or-ed together.
    for (; *p != '\0'; ++p) {
        if (*p == 'm') *flags |= SENSOR_USE_MANIPULATOR;
        else if (*p == 'v') *flags |= SENSOR_USE_VIEWPOINT;
    }
    *kind = k;
}

// The inverse of sensor_arg_parse, except for the '-': a Spaceball on port 0 that serves the
// viewpoint gives "s1v". out is emptied before the checks, so a null or non-Sensor entity leaves
// an empty string.
void sensor_arg_string(const entity_rec* e, char* out, int size) {
    if (out == nullptr || size < 1) return;
    out[0] = '\0';
    if (e == nullptr || e->kind != KIND_SENSOR) return;
    const sensor_entity* s = (const sensor_entity*)e;
    const s32 k = s->device_kind;
    if (k < 0 || k >= SENSOR_KIND_COUNT || KIND_LETTERS[k] == 0) return;
    // Room for two full-width integers, the letter and both flags, so the running length n stays
    // below the buffer's size.
    char text[SENSOR_ARG_MAX + 24];
    int n;
    // The mouse's port is not written; reading the word back gives port 0.
    if (k == SENSOR_MOUSE) n = std::snprintf(text, sizeof text, "m");
    else n = std::snprintf(text, sizeof text, "%c%d", KIND_LETTERS[k], (int)s->port + 1);
    // Mirrors the parser: a Bird's unit 1 is its default and is left out, while a Fastrak's unit
    // is required and so is written even when it is 1, as in "f11".
    if (k == SENSOR_BIRD && s->unit > 1) n += std::snprintf(text + n, sizeof text - (std::size_t)n, "%d", (int)s->unit);
    else if (k == SENSOR_FASTRAK) n += std::snprintf(text + n, sizeof text - (std::size_t)n, "%d", (int)s->unit);
    if (s->use_flags & SENSOR_USE_VIEWPOINT) n += std::snprintf(text + n, sizeof text - (std::size_t)n, "v");
    if (s->use_flags & SENSOR_USE_MANIPULATOR) std::snprintf(text + n, sizeof text - (std::size_t)n, "m");
    str_copy(out, (std::size_t)size, text);
}

/* ---- Device arguments of the command line ------------------------------ */

void sensor_arg_apply(const char* word, bool apply) {
    if (word == nullptr || word[0] == '\0') return;
    // 'c' and 'n' are not kind letters, so these words cannot hide a device. They are handled
    // before apply is looked at, which is why they act in both passes.
    if (word[1] == 'c') {
        workspace_set_display_mode(4);
        return;
    }
    if (word[1] == 'n') {
        workspace_set_display_mode(0x20);
        return;
    }
    if (!apply) return;
    s32 kind, port, unit, flags;
    sensor_arg_parse(word, &kind, &port, &unit, &flags);
    // The parser has already given its own warning, so a refused word is reported twice.
    if (kind == SENSOR_NONE) {
        xvt_dlg_warning("found an unrecognised sensor in argument '%s'\n", word);
        return;
    }
    if (flags & SENSOR_USE_VIEWPOINT) app_info("found a sensor attached to the viewpoint\n");
    if (flags & SENSOR_USE_MANIPULATOR) app_info("found a sensor used for manipulating\n");
    // A device with neither flag is still opened; this only warns.
    if (flags == 0) xvt_dlg_warning("found a sensor apparently unused\n");
    char name[ENTITY_NAME_MAX];
    // The kind's name plus its counter, for example "spaceball1". The counter moves on only at the
    // end, so a duplicate or a device that fails to open uses up no number.
    std::snprintf(name, sizeof name, "%s%d", sensor_kind_names[kind], S.counters[kind]);
    // Must come before the opening, or the same device would be opened a second time.
    if (sensor_exists(kind, port, unit)) {
        if (app_verbose())
            xvt_dlg_warning("sensor already initalised '%s' (skipping initalisation)\n",
                            sensor_kind_names[kind]);
        else
            app_message("sensor already initalised '%s' (skipping initalisation)\n",
                        sensor_kind_names[kind]);
        return;
    }
    ZIZsensor* sensor = sensor_open_device(kind, port, unit, flags);
    if (sensor == nullptr) return;
    sensor_new(sensor, name, kind, port, unit, flags, 0);
    ++S.counters[kind];
}

/* ---- Device table ------------------------------------------------------- */

namespace {

// Filled by position in the calls below: {9600, 'N', 8, 1} is 9600 baud, no parity, 8 data bits
// and 1 stop bit.
struct serial_settings {
    int baud;
    char parity;
    int databits;
    int stopbits;
};

ZIZserialport* port_open(s32 port, const serial_settings& s) {
    // Guards the index into the three port names; a null port is passed on to ZIZsensor_new by the
    // callers.
    if (port < 0 || port > 2) return nullptr;
    return ZIZserial_open(sensor_port_names[port], s.baud, s.parity, s.databits, s.stopbits);
}

}  // namespace

// Each driver is a set of open, close and update functions handed to ZIZsensor_new with its port
// and unit. Making the entity is left to the caller.
ZIZsensor* sensor_open_device(s32 kind, s32 port, s32 unit, s32 flags) {
    const char* name = kind >= 0 && kind < SENSOR_KIND_COUNT ? sensor_kind_names[kind] : "";
    app_info("initialising %s\n", name);
    ZIZsensor* sensor = nullptr;
    switch (kind) {
    case SENSOR_BIRD: {
        // Further units share the first unit's port.
        ZIZserialport* p = unit == 1 ? port_open(port, {9600, 'N', 8, 1}) : nullptr;
        sensor = ZIZsensor_new(ZIZbird_open, ZIZbird_close, ZIZbird_update, p, (s16)unit, 0);
        ZIZbird_command(sensor, BIRD_COMMAND_STREAM);
        break;
    }
    // Follows the Bird's rule: only unit 1 opens the port, so unit 1 has to be opened before the
    // others.
    case SENSOR_FASTRAK: {
        ZIZserialport* p = unit == 1 ? port_open(port, {19200, 'N', 8, 1}) : nullptr;
        sensor = ZIZsensor_new(ZIZfastrak_open, ZIZfastrak_close, ZIZfastrak_update, p, (s16)unit, 0);
        break;
    }
    case SENSOR_LOGITECH:
        sensor = ZIZsensor_new(ZIZlogitech_open, ZIZlogitech_close, ZIZlogitech_update,
                               port_open(port, {1200, 'N', 7, 1}), 1, 0);
        break;
    case SENSOR_CRYSTALEYES:
        sensor = ZIZsensor_new(ZIZcrystaleyes_open, ZIZlogitech_close, ZIZcrystaleyes_update,
                               port_open(port, {1200, 'N', 7, 1}), 1, 0);
        break;
    case SENSOR_POLHEMUS:
        sensor = ZIZsensor_new(ZIZisotrak_open, ZIZisotrak_close, ZIZisotrak_update,
                               port_open(port, {9600, 'N', 8, 1}), 1, 0);
        break;
    case SENSOR_SPACEBALL:
        sensor = ZIZsensor_new(ZIZspaceball_open, ZIZspaceball_close, ZIZspaceball_update,
                               port_open(port, {9600, 'N', 8, 1}), 1, 0);
        break;
    case SENSOR_SPACECONTROL:
        sensor = ZIZsensor_new(ZIZspacecontrol_open, ZIZspacecontrol_close, ZIZspacecontrol_update,
                               port_open(port, {9600, 'N', 8, 2}), 1, 0);
        break;
    // The mouse has no serial port. Its sensor is also kept in S, where the mouse functions look
    // for it.
    case SENSOR_MOUSE:
        sensor = ZIZsensor_new(ZIZmouse_open, ZIZmouse_close, ZIZmouse_update, nullptr, 1, 0);
        if (sensor != nullptr) {
            sensor_set_mouse(sensor);
            // An exact comparison: a mouse with both flags leaves the fly mode as it was.
            if (flags == SENSOR_USE_VIEWPOINT) sensor_set_fly_mode(1);
        }
        break;
    case SENSOR_GEOBALL:
    case SENSOR_JOYSTICK:
        break;  // no driver: no sensor
    default:
        xvt_dlg_warning("unrecognised sensor type '%d'\n", (int)kind);
        return nullptr;
    }
    // Geoball and joystick also end here, with the same warning as a device that failed to open.
    if (sensor == nullptr) xvt_dlg_warning("problem opening sensor: '%s'\n", name);
    return sensor;
}

/* ---- Entities ----------------------------------------------------------- */

entity_rec* sensor_find(s32 kind, s32 port, s32 unit) {
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR)) {
        const sensor_entity* s = (const sensor_entity*)e;
        if (s->device_kind == kind && s->port == port && s->unit == unit) return e;
    }
    return nullptr;
}

bool sensor_exists(s32 kind, s32 port, s32 unit) {
    return sensor_find(kind, port, unit) != nullptr;
}

/* The operations of Sensors: they are saved with the project. */
static const entity_ops SENSOR_OPS = {
    .op_save = entity_save_with_project,
    .op_objman_add = sensor_objman_add,
};

// The same pointer goes into head.engine and sensor. sensor_find_by_name reads the first and
// sensor_entity_of the second, so whoever changes one must change both.
void sensor_new(ZIZsensor* sensor, const char* name, s32 kind, s32 port, s32 unit, s32 flags,
                u8 modified) {
    entity_rec* e = entity_alloc(sizeof(sensor_entity), KIND_SENSOR, name, "sensor", __LINE__);
    if (e == nullptr) return;
    sensor_entity* s = (sensor_entity*)e;
    e->ops = &SENSOR_OPS;
    e->modified = modified;
    e->engine = sensor;
    s->device_kind = kind;
    s->port = port;
    s->unit = unit;
    s->use_flags = flags;
    s->sensitivity_max = 0.0f;
    s->angularrate_max = 0.0f;
    s->sensor = sensor;
}

sensor_entity* sensor_entity_of(ZIZsensor* sensor) {
    // Without this, a null argument could match an entity whose sensor is null.
    if (sensor == nullptr) return nullptr;
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR))
        if (((sensor_entity*)e)->sensor == sensor) return (sensor_entity*)e;
    return nullptr;
}

/* ---- Scene-wide settings ------------------------------------------------ */

void sensors_attach_manipulators() {
    ZIZobject* manipulator = icon_object(0);
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR)) {
        sensor_entity* s = (sensor_entity*)e;
        if (s->use_flags & SENSOR_USE_MANIPULATOR) ZIZobject_addsensor(manipulator, s->sensor, 2);
    }
}

// The step follows the size of what is being worked on: a radius of 50 gives a sensitivity of 5.
// An Object without a node falls back to the universe's radius too.
void sensors_set_sensitivity() {
    entity_rec* object = selection_get_primary(KIND_OBJECT);
    const float radius = object != nullptr && object->node != nullptr
                             ? ZIZobject_getradius(object->node)
                             : ZIZuniverse_getradius();
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR))
        ZIZsensor_setsensitivity(((sensor_entity*)e)->sensor, 0.1f * radius);
}

void sensors_set_angularrate() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR))
        ZIZsensor_setangularrate(((sensor_entity*)e)->sensor, 0.4f);
}

void sensors_reset() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR))
        ZIZsensor_setconstraints(((sensor_entity*)e)->sensor, 0);
}

void sensor_noop_scan() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR)) {
    }
}

void sensor_objman_add(void*, entity_rec* e) {
    // Sensor rows hang under the Environment's row; while it has none there
    // is nowhere to put them.
    objman_add_under(objman_environment(), e);
}

/* ---- The mouse sensor --------------------------------------------------- */

bool mouse_sensor_read(u32* buttons, float point[2]) {
    // On false neither output has been written, so callers must test the result first.
    if (sensor_mouse() == nullptr) return false;
    *buttons = ZIZsensor_getbuttons(sensor_mouse());
    // The raw data is read as floats, the first two being x and y; without a block the point is 0,
    // 0 but the buttons still count.
    const float* block = (const float*)ZIZsensor_getrawdata(sensor_mouse());
    point[0] = block != nullptr ? block[0] : 0.0f;
    point[1] = block != nullptr ? block[1] : 0.0f;
    return true;
}

// Going back to pointing swaps only the update function; viewpoint attachments stay as they are.
void mouse_sensor_set_flying(bool flying) {
    ZIZsensor_setupdatefn(sensor_mouse(), flying ? ZIZmouse_update : ZIZmouse_rawupdate);
    if (flying) sensors_attach_viewpoint();
}

// Needs running again whenever another viewpoint comes into view, since the current one is read
// once, at the start.
void sensors_attach_viewpoint() {
    ZIZviewpoint* current = ZIZuniverse_getviewpoint();
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR)) {
        sensor_entity* s = (sensor_entity*)e;
        if (!(s->use_flags & SENSOR_USE_VIEWPOINT)) continue;
        // Off every other viewpoint, so it flies the one in view only.
        for (entity_rec* v = entity_get_next(nullptr, KIND_VPOINT); v != nullptr;
             v = entity_get_next(v, KIND_VPOINT))
            if ((ZIZviewpoint*)v->engine != current)
                ZIZviewpoint_removesensor((ZIZviewpoint*)v->engine, s->sensor);
        ZIZviewpoint_addsensor(current, s->sensor);
    }
}

ZIZsensor* sensor_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_SENSOR);
    return e != nullptr ? (ZIZsensor*)e->engine : nullptr;
}
