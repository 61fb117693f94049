/* devices/spaceball.h: the Spaceball driver's internal operations: its
 * configuration and the handlers it installs in the packet library's slots
 * (9 translation, 8 rotation, 11 press, 12 release, 13 device reset). The
 * driver functions themselves are public, in ziz/devices.h.
 */
#ifndef DEVICES_SPACEBALL_H
#define DEVICES_SPACEBALL_H

#include <type_traits>

#include "ziz/devices.h"
#include "ziz/types.h"

/* Raw magnitudes below this are the device's rest noise: no motion. */
#define ZIZ_SPACEBALL_DEADZONE 20

/* Driver buffer (the sensor's rawdata): the raw values of the last
 * packets. */
struct ZIZspaceballraw {
    s16 translation[3]; /* x, y, z */
    s16 rotation[3];    /* x, y, z */
};
static_assert(std::is_trivial_v<ZIZspaceballraw>);

/* Sends the data mode ("MSSV": translation, rotation as a vector) and the
 * null radius ("NL"), installs the handlers and syncs, once more after a
 * second's wait. 0, or -1 (with the warning "Spaceball not responding.\n")
 * when the device never echoes. */
int _ZIZspaceball_init();

/* The handlers (library slots 9, 8, 11, 12, 13). */
void _ZIZspaceball_ontranslation(u16 period, s16 x, s16 y, s16 z);
void _ZIZspaceball_onrotation(u16 period, s16 x, s16 y, s16 z);
void _ZIZspaceball_onpress(u16 mask);
void _ZIZspaceball_onrelease(u16 mask);
void _ZIZspaceball_onerror(const u8* packet, int length);

/* Writes the driver's sensor's relative rotation from three raw rotation
 * values. */
void _ZIZspaceball_rotation(s16 p, s16 q, s16 r);

/* The sensor the driver serves; null when none. */
ZIZsensor* _ZIZspaceball_sensor();

/* Forgets the driver's sensor and marks (for tests). */
void _ZIZspaceball_reset();

#endif
