/* app/seam_frame.h
 * SEAM: stand-in for the per-frame interaction and the pose history. One
 * behaviour: the per-frame work only refreshes the tool windows; the
 * manipulator drives nothing, the middle button's fly/pick switch only
 * flips the mode while a mouse sensor exists, and no poses are kept. The
 * per-frame and pose-history modules replace it whole.
 */
#ifndef APP_SEAM_FRAME_H
#define APP_SEAM_FRAME_H

void frame_update();
void manipulator_drive_selection();
void fly_pick_toggle();
void pose_history_update();

#endif
