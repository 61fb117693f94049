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

/* Installs the function that closes (and frees) a sensor's serial port when
 * the sensor goes or its driver fails to open; the serial layer's, put in
 * by the layer above the core. */
void _ZIZsensor_setportclose(void (*close)(ZIZserialport* port));

#endif
