/* app/seam_frame.cpp
 * SEAM: stand-in for the per-frame work; see seam_frame.h. */
#include "seam_frame.h"

#include "kelfuncs.h"
#include "kelmora.h"

void frame_update() {
    tool_windows_refresh();
}

void manipulator_drive_selection() {}

void fly_pick_toggle() {
    if (mouse_sensor != nullptr) fly_mode = fly_mode ? 0 : 1;
}

void pose_history_update() {}
