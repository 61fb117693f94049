/* app/seam_trackers.h
 * SEAM: stand-in for the tracker drivers (Bird, Fastrak, Polhemus, Logitech
 * and CrystalEyesVR). One behaviour: none of these drivers is in the engine
 * yet, so the device table finds no driver for their kinds and opening such
 * a device fails with its warning. The drivers replace it whole.
 */
#ifndef APP_SEAM_TRACKERS_H
#define APP_SEAM_TRACKERS_H

#include "ziz.h"

struct tracker_driver {
    ZIZsensor_openfn open;
    ZIZsensor_closefn close;
    ZIZsensor_updatefn update;
};

/* The driver of a tracker kind (sensor.h numbering); false when none. */
bool tracker_driver_get(int kind, tracker_driver* out);
/* The Bird's command after a unit is opened (sensor may be null). */
void tracker_bird_command(ZIZsensor* sensor, int command);

#endif
