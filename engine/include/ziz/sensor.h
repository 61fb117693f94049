/* ziz/sensor.h: sensors (input devices) and the mouse sensor driver.
 *
 * A driver writes the sensor's relative record (this frame's translation and
 * rotation) which the motion stage applies to every viewpoint, object and
 * light the sensor is attached to. Modes: 0 polled (open, update each frame,
 * close), 1 not polled (open and close only), 2 no device (none of them).
 * A null sensor is ignored and getters give the value in their comment.
 */
#ifndef ZIZ_SENSOR_H
#define ZIZ_SENSOR_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Creation, deletion and the frame.                                  */
/* ------------------------------------------------------------------ */

/* A new sensor appended to the universe's list; unless mode is 2 the open
 * function is called once (and not kept). When it fails the driver blocks
 * are freed, the port closed and null returned. Modes other than 0, 1, 2
 * count as 0. */
[[nodiscard]] ZIZsensor* ZIZsensor_new(ZIZsensor_openfn open, ZIZsensor_closefn close, ZIZsensor_updatefn update,
                                       ZIZserialport* port, s16 unit, s16 mode);
/* Detaches the sensor everywhere, calls close unless mode 2, frees the
 * driver blocks, closes the port, unlinks and frees the sensor. */
void ZIZsensor_delete(ZIZsensor* sensor);
/* The per-frame read: update when polled, then the reference frame applied. */
void ZIZsensor_update(ZIZsensor* sensor);
/* Appends the sensor to the universe's list unless it is on it. */
void ZIZsensor_link(ZIZsensor* sensor);
/* The next sensor of the universe's list; null for null. */
ZIZsensor* ZIZsensor_next(ZIZsensor* sensor);
/* Sets the reference frame in which the relative record is re-expressed;
 * the quaternion is changed in place. */
void ZIZsensor_rotate(ZIZsensor* sensor, float q[4]);

/* ------------------------------------------------------------------ */
/* Records and settings.                                              */
/* ------------------------------------------------------------------ */

/* Stores this frame's translation and rotation; an invalid quaternion is
 * refused with a warning and nothing is stored. */
void ZIZsensor_setrecord(ZIZsensor* sensor, const float translation[3], const float rotation[4]);
/* out = this frame's translation; 0,0,0 for null. */
void ZIZsensor_gettranslation(ZIZsensor* sensor, float out[3]);
/* out = this frame's rotation; identity for null. */
void ZIZsensor_getrotation(ZIZsensor* sensor, float out[4]);
/* Stores the last absolute reading. */
void ZIZsensor_setlastrecord(ZIZsensor* sensor, const float position[3], const float orientation[4]);
/* Copies the last absolute reading out; untouched for null. */
void ZIZsensor_getlastrecord(ZIZsensor* sensor, float position[3], float orientation[4]);
/* The change from the last absolute reading to a new one (translation, and
 * the rotation taking the last orientation to the new one); the reading is
 * not stored. Untouched for null. */
void ZIZsensor_getdelta(ZIZsensor* sensor, const float position[3], const float orientation[4],
                        float translation[3], float rotation[4]);
/* The button word; 0 for null. */
u32 ZIZsensor_getbuttons(ZIZsensor* sensor);
/* Stores the button word. */
void ZIZsensor_setbuttons(ZIZsensor* sensor, u32 buttons);
/* The translation scale; 0.0 for null. */
float ZIZsensor_getsensitivity(ZIZsensor* sensor);
/* Sets the translation scale; negative values ignored. */
void ZIZsensor_setsensitivity(ZIZsensor* sensor, float sensitivity);
/* The rotation scale in radians; 0.0 for null. */
float ZIZsensor_getangularrate(ZIZsensor* sensor);
/* Sets the rotation scale, any value. */
void ZIZsensor_setangularrate(ZIZsensor* sensor, float rate);
/* The constraint bits; 0 for null. */
u16 ZIZsensor_getconstraints(ZIZsensor* sensor);
/* Sets the constraint bits (0x01/0x02/0x04 no translation along x/y/z,
 * 0x08/0x10/0x20 no rotation about x/y/z). */
void ZIZsensor_setconstraints(ZIZsensor* sensor, u8 bits);
/* Replaces the per-frame update function. */
void ZIZsensor_setupdatefn(ZIZsensor* sensor, ZIZsensor_updatefn update);
/* The driver block; null for null. */
void* ZIZsensor_getrawdata(ZIZsensor* sensor);
/* Stores the driver block, which the sensor frees when deleted; a block it
 * held before is freed now (the same block again is kept). */
void ZIZsensor_setrawdata(ZIZsensor* sensor, void* data);
/* The driver's free word; 0 for null. */
uintptr_t ZIZsensor_getdriverdata(ZIZsensor* sensor);
/* Stores the driver's free word. */
void ZIZsensor_setdriverdata(ZIZsensor* sensor, uintptr_t data);
/* The serial port given at creation; null for the mouse and for null. */
ZIZserialport* ZIZsensor_getserial(ZIZsensor* sensor);
/* The unit or station number; -1 for null. */
s16 ZIZsensor_getunit(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* The mouse sensor driver: driver functions for ZIZsensor_new.       */
/* ------------------------------------------------------------------ */

/* Allocates the two-float pointer block as the raw data; always 1. */
int ZIZmouse_open(ZIZsensor* sensor);
/* Switches the cross-hair off. */
void ZIZmouse_close(ZIZsensor* sensor);
/* Pointing update: reads pointer and buttons only and shows the cross-hair. */
void ZIZmouse_rawupdate(ZIZsensor* sensor);
/* Flying update: moves by the pointer's offset from the window centre. */
void ZIZmouse_update(ZIZsensor* sensor);
/* Pointer-drive update. */
void ZIZmouse_update_fly(ZIZsensor* sensor);
/* Stepping update. */
void ZIZmouse_update_alt(ZIZsensor* sensor);
/* Walking update. */
void ZIZmouse_update_walk(ZIZsensor* sensor);

#endif
