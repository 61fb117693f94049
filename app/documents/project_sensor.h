/* app/documents/project_sensor.h: the SENSORS section of the project file
 * and the reader of its "sensor" statements.
 *
 * A Sensor is written as its device argument, so reading a "sensor new"
 * statement opens the device again (or finds the Sensor already open for
 * it) and gives it the stored name; the other statements set its
 * constraints, sensitivity and angular rate.
 */
#ifndef APP_PROJECT_SENSOR_H
#define APP_PROJECT_SENSOR_H

#include <cstdio>

void sensor_save_env(std::FILE* f);
void sensor_load_env(float version, const char* text);

#endif
