/* app/seam_sensors.cpp
 * SEAM: stand-in for sensors and the command line; see seam_sensors.h. */
#include "seam_sensors.h"

#include "kelmora.h"

#include <cstring>

// Reads the display options from the command line and answers the sensor calls with no device
// behind them. With apply set nothing is read; otherwise the last option given wins, so "-c -n"
// leaves display_mode at 0.
void command_line_apply(int argc, char** argv, bool apply) {
    if (apply) return;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-c") == 0) display_mode = 2;
        else if (std::strcmp(argv[i], "-n") == 0) display_mode = 0;
    }
}

void sensors_attach_manipulators() {}
void sensors_set_angularrate(int) {}
void sensors_set_sensitivity() {}
void sensors_reset() {}
// On false the outputs are left untouched.
bool mouse_sensor_read(u32*, float*) {
    return false;
}
void mouse_sensor_set_flying(bool) {}
