/* core/sensor.h: the engine-internal side of sensors (the public ZIZsensor_
 * operations and the mouse driver's functions are in ziz/sensor.h).
 */
#ifndef CORE_SENSOR_H
#define CORE_SENSOR_H

#include "ziz/records.h"

/* Deletes every sensor of the universe's list as ZIZsensor_delete does
 * (each detached, its driver closed, its blocks freed, its port closed);
 * the list ends empty. Nothing without a universe. */
void _ZIZsensor_deleteall();

#endif
