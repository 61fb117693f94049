/* core/mouse.h: the engine-internal side of the mouse sensor driver (its
 * driver functions ZIZmouse_* are in ziz/sensor.h) and the mouse state it
 * reads. The state lives here, below the renderer, because both sides use
 * it: the renderer's window procedure writes it, the driver reads it.
 */
#ifndef CORE_MOUSE_H
#define CORE_MOUSE_H

#include "ziz/records.h"

/* The one mouse state of the process, written by the 3D window procedure
 * (the renderer) and read by every mouse sensor and the cross-hair drawing.
 * Never null. */
_ZIZmousestate* _ZIZmouse_state();

/* The position read, then the button read. */
void _ZIZmouse_read(ZIZsensor* sensor);

/* Finds the 3D window of the last mouse message and writes the pointer in
 * screen pixels into the sensor's two-float raw data block (when it has
 * one), and the centre and pointer position the motion updates measure from
 * (in an above/below stereo window, those of the half the pointer is in).
 * Nothing changes while no 3D window has seen a mouse message. */
void _ZIZmouse_readposition(ZIZsensor* sensor);

/* Sets or clears the nine ZIZ_MOUSE_* bits of the sensor's button word from
 * the mouse state (other bits kept), then clears the pressed and released
 * flags; held flags stay. A null sensor only clears the flags. */
void _ZIZmouse_readbuttons(ZIZsensor* sensor);

#endif
