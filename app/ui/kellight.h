/* app/ui/kellight.h: the Light (118) and Light - Change (156) tool windows.
 *
 * Light makes a directed, point or spot light at the current viewpoint with
 * the intensity of its bar. Light - Change shows and sets the intensity,
 * spot exponent, spot angle (in degrees) and attenuation of the selected
 * lights, and the ambient intensity when the Environment is selected.
 */
#ifndef APP_UI_KELLIGHT_H
#define APP_UI_KELLIGHT_H

#include "ziz.h"

#include "xvt/xvttypes.h"

/* Control ids of window 118. */
enum {
    LIGHT_NAME = 5, LIGHT_INTENSITY_BAR = 6, LIGHT_GENERATE = 7, LIGHT_INTENSITY = 8,
    LIGHT_BTN_DIRECTED = 9, LIGHT_BTN_POINT = 10, LIGHT_BTN_SPOT = 11
};

/* Control ids of window 156. */
enum {
    LSET_INTENSITY_BAR = 1, LSET_EXPONENT_BAR = 2, LSET_ANGLE_BAR = 3,
    LSET_INTENSITY = 4, LSET_EXPONENT = 5, LSET_ANGLE = 6,
    LSET_ATTEN0 = 10, LSET_ATTEN1 = 11, LSET_ATTEN2 = 12,
    LSET_SET = 26
};

/* The private state of window 156: the intensity in percent, the exponent
 * and the angle in degrees, as the bars show them. */
struct light_set_state {
    s32 v[3];
};

long create_light_eh(xvt_win win, xvt_event* ev);
long light_set_eh(xvt_win win, xvt_event* ev);

void light_dialog_init(xvt_win win);
void light_dialog_generate();
/* The intensity in percent moved by amount (relative) or set to it, kept
 * within 0..100; 0 is shown as 0.01 and kept as 1. */
void light_dialog_intensity_step(s32 amount, bool relative);

void light_change_dialog_refresh();
void light_change_dialog_update();
/* The value of a bar moved by amount (relative) or set to maximum - amount
 * (the thumb's position), kept within 0..maximum, echoed in its field and
 * given to the selection. */
void light_change_dialog_slider(long edit_id, long bar_id, s32 maximum, s32 amount, bool relative);
void light_change_dialog_set();

#endif
