/* app/seam_sensors.h
 * SEAM: stand-in for sensor entities and the command line's device and
 * project words. One behaviour: the first pass takes only the display
 * options ("-c", "-n"); the second pass reads no project and opens no
 * device, and no mouse sensor is opened, so the view is not flown yet. The
 * sensor module replaces it whole.
 */
#ifndef APP_SEAM_SENSORS_H
#define APP_SEAM_SENSORS_H

#include "ziz.h"

void command_line_apply(int argc, char** argv, bool apply);
void sensors_attach_manipulators();
void sensors_set_angularrate(int on);
void sensors_set_sensitivity();
void sensors_reset();
/* The mouse sensor's buttons and pointer (screen pixels) for the last
 * update; false when there is no mouse sensor. */
bool mouse_sensor_read(u32* buttons, float point[2]);
/* Gives the mouse sensor the flying (true) or pointing update. */
void mouse_sensor_set_flying(bool flying);

#endif
