/* app/model/follow.h: the viewpoint following the primary selection: while
 * follow mode is on, each frame moves and turns the universe's viewpoint by
 * the primary moveable mark's motion since the last frame.
 */
#ifndef APP_FOLLOW_H
#define APP_FOLLOW_H

#include "ziz.h"

u8 follow_mode_on();
void follow_set_mode(u8 on);
/* One step: the viewpoint takes the primary moveable's motion since the last
 * step. Nothing while follow mode is off or nothing moveable is selected. */
void follow_selection();
/* Takes the primary moveable's pose as the start of the next step. */
void follow_reset();

#endif
