/* app/ui/kelsensor.h: the Sensor Scale tool window (158): constraints,
 * sensitivity and angular rate of the selected Sensors. */
#ifndef APP_UI_KELSENSOR_H
#define APP_UI_KELSENSOR_H

#include "xvt/xvttypes.h"

/* Control ids of window 158. */
enum {
    SSCALE_TX = 3, SSCALE_TY = 4, SSCALE_TZ = 5,
    SSCALE_SENS = 6, SSCALE_SENS_BAR = 7, SSCALE_SENS_MAX = 8,
    SSCALE_SENS_UP = 9, SSCALE_SENS_DOWN = 10,
    SSCALE_RX = 11, SSCALE_RY = 12, SSCALE_RZ = 13,
    SSCALE_RATE = 14, SSCALE_RATE_BAR = 15, SSCALE_RATE_MAX = 16,
    SSCALE_RATE_UP = 17, SSCALE_RATE_DOWN = 18,
    SSCALE_SET = 25
};

long sensor_scale_eh(xvt_win win, xvt_event* ev);
void sensor_scale_dialog_init(xvt_win win);
void sensor_scale_dialog_update();
void sensor_scale_dialog_set();
void sensor_scale_dialog_constraints();
void sensor_scale_dialog_sensitivity();
void sensor_scale_dialog_angularrate();
void sensor_scale_dialog_sensitivity_max_up();
void sensor_scale_dialog_sensitivity_max_down();
void sensor_scale_dialog_angular_max_up();
void sensor_scale_dialog_angular_max_down();

#endif
