/* devices/polhemus.h: the Polhemus driver's constants and decoder. The
 * driver functions are public, in ziz/devices.h. */
#ifndef DEVICES_POLHEMUS_H
#define DEVICES_POLHEMUS_H

#include "ziz/devices.h"
#include "ziz/types.h"

#define ZIZ_POLHEMUS_REINIT 0x19 /* reinitialise */
#define ZIZ_POLHEMUS_RECORD 19   /* binary record: header, seven 16-bit values */
#define ZIZ_POLHEMUS_MISSES 15   /* missed frames before the record is asked again */

/* Decodes a binary record into engine position and quaternion. */
void _ZIZisotrak_decode(const u8* record, float position[3], float quat[4]);

#endif
