/* devices/fastrak.h: the Fastrak driver's constants and its state query.
 * The driver functions are public, in ziz/devices.h. */
#ifndef DEVICES_FASTRAK_H
#define DEVICES_FASTRAK_H

#include "ziz/devices.h"
#include "ziz/types.h"

#define ZIZ_FASTRAK_RECORD 33 /* binary record of one station */
#define ZIZ_FASTRAK_MISSES 13 /* missed frames before the records are asked again */

/* Active receivers (1..4) as bits 0..3; 0 while no tracker is open. */
int _ZIZfastrak_active();

#endif
