/* devices/logitech.h: the Logitech and CrystalEyesVR drivers' inner steps.
 * The driver functions are public, in ziz/devices.h.
 *
 * Both trackers speak 16-byte records: a flag byte (bit 7 in every good
 * record, bit 5 while the receiver is out of range, the rest the button
 * word), three signed 21-bit positions in thousandths and three unsigned
 * 14-bit angles in fortieths of a degree, seven bits per byte.
 */
#ifndef DEVICES_LOGITECH_H
#define DEVICES_LOGITECH_H

#include "ziz/devices.h"
#include "ziz/types.h"

#define ZIZ_LOGITECH_RECORD 16
/* Out-of-range first records waited for, a second apart, before the open
 * gives up. */
#define ZIZ_LOGITECH_RANGE_ATTEMPTS 30

/* The signed 21-bit value of three bytes, most significant first. */
int _ZIZlogitech_value21(const u8* p);
/* The unsigned 14-bit value of two bytes, first byte high. */
int _ZIZlogitech_value14(const u8* p);

bool _ZIZlogitech_reset(ZIZsensor* sensor);
void _ZIZlogitech_linereset(ZIZsensor* sensor);
/* The first record (decoder 1 Logitech, 0 CrystalEyesVR); false when the
 * port gave no answer or the receiver stayed out of range. */
bool _ZIZlogitech_first(ZIZsensor* sensor, float position[3], float quat[4], int decoder);
void _ZIZlogitech_decode(ZIZsensor* sensor, const u8* record, float position[3], float quat[4]);
void _ZIZcrystaleyes_decode(ZIZsensor* sensor, const u8* record, float position[3], float quat[4]);
/* Relative motion from a decoded reading (translation times the
 * sensitivity under the constraint bits); none while the button word holds
 * the suspend bit (0x08). The reading becomes the last one. */
void _ZIZlogitech_apply(ZIZsensor* sensor, const float position[3], const float quat[4]);
int _ZIZlogitech_open(ZIZsensor* sensor, int variant);
int _ZIZcrystaleyes_open(ZIZsensor* sensor, int variant);

#endif
