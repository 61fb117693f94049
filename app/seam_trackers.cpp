/* app/seam_trackers.cpp
 * SEAM: stand-in for the tracker drivers; see seam_trackers.h. */
#include "seam_trackers.h"

bool tracker_driver_get(int, tracker_driver* out) {
    if (out != nullptr) *out = {nullptr, nullptr, nullptr};
    return false;
}

void tracker_bird_command(ZIZsensor*, int) {}
