/* app/ui/frame.h: the per-frame interaction: picking with the mouse by edit
 * mode, the invisible manipulator that carries the selection, the fly/pick switch, and the pose history with
 * undo and redo.
 */
#ifndef APP_FRAME_H
#define APP_FRAME_H

#include "model/entity.h"

/* The manipulator record: the entity it was last put on and that entity's
 * node pose at that moment. */
struct manipulator_rec {
    entity_rec* entity;
    float position[3];
    float orientation[4];
};

void frame_update();
void manipulator_to_selection();
void manipulator_drive_selection();
void pick_update();
/* The picking of one mouse report: buttons as the mouse sensor gives them,
 * point the pointer in screen pixels. */
void pick_at(u32 buttons, const float point[2]);
void fly_pick_toggle();
void fly_pick_report();

/* ---- Pose history ------------------------------------------------------- */

/* Equal within 0.004 (strictly) in each of the seven components. */
bool pose_equal(const float p1[3], const float q1[4], const float p2[3], const float q2[4]);
void pose_history_update();
void history_undo();
/* Moves e through its translate slot, in the world frame, until its node
 * stands exactly at target: the rounding one move leaves is taken up by a
 * second. Nothing for a null entity, node or slot. */
void entity_translate_to(entity_rec* e, const float target[3]);
void history_redo();

#endif
