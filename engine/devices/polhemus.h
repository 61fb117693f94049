/* devices/polhemus.h: the Polhemus drivers' constants and inner steps. The
 * driver functions are public, in ziz/devices.h. */
#ifndef DEVICES_POLHEMUS_H
#define DEVICES_POLHEMUS_H

#include "ziz/devices.h"
#include "ziz/types.h"

#define ZIZ_POLHEMUS_REINIT 0x19 /* reinitialise */
#define ZIZ_POLHEMUS_RECORD 19   /* binary record: header, seven 16-bit values */
#define ZIZ_POLHEMUS_VALUES 14   /* the seven values of a binary record */
#define ZIZ_POLHEMUS_PAIR 38     /* the two binary records of a two-receiver tracker */
#define ZIZ_POLHEMUS_MISSES 15   /* missed frames before the record is asked again */

/* The shared state of a two-receiver tracker: one per tracker, on a list,
 * made by unit 1's open and freed by its close. */
struct ZIZpolhemuspair {
    u8 area[256];         /* receive area; the two records are gathered at its start */
    float refpos[2][3];   /* first readings of receivers 1 and 2, engine order */
    float refquat[2][4];
    ZIZsensor* unit1;     /* the sensor that owns the port */
    ZIZsensor* unit2;     /* null until unit 2 is opened, and again once it is closed */
    u16 fill;
    u16 misses;
    ZIZpolhemuspair* next;
};

/* Decodes the seven 16-bit values of a binary record (the 14 bytes after its
 * header) into engine position and quaternion: x = tracker y, y = tracker z,
 * z = tracker x; quaternion (q2, q3, q1, q0). */
void _ZIZpolhemus_decode(const u8* values, float position[3], float quat[4]);

/* Two-receiver steps: the set-up of a new shared record (true when five
 * first record pairs arrived), one first record pair, and one receiver's
 * 14 value bytes applied to its sensor. */
bool _ZIZisotrak2_configure(ZIZpolhemuspair* pair);
bool _ZIZisotrak2_first(ZIZserialport* port, ZIZpolhemuspair* pair);
void _ZIZisotrak2_apply(ZIZsensor* sensor, const u8* values);
/* The shared record whose unit 1 or unit 2 is the sensor; null when none. */
ZIZpolhemuspair* _ZIZisotrak2_find(ZIZsensor* sensor);

#endif
