/* app/ui/kelview.h: the Create Viewpoint (173) and Modify View (162) tool
 * windows. */
#ifndef APP_UI_KELVIEW_H
#define APP_UI_KELVIEW_H

#include "xvt/xvttypes.h"

/* Control ids of Modify View. */
enum {
    MV_BAR_ANGLE = 1, MV_BAR_ASPECT = 2, MV_BAR_PARALLAX = 3, MV_BAR_CONVERGENCE = 4,
    MV_ANGLE = 6, MV_ASPECT_MAX = 8, MV_ASPECT = 9, MV_PARALLAX_MAX = 11, MV_PARALLAX = 12,
    MV_CONVERGENCE_MAX = 14, MV_CONVERGENCE_MIN = 15, MV_CONVERGENCE = 16,
    MV_ASPECT_MAX_UP = 23, MV_ASPECT_MAX_DOWN = 24, MV_PARALLAX_MAX_DOWN = 25,
    MV_PARALLAX_MAX_UP = 26, MV_CONVERGENCE_MAX_UP = 27, MV_CONVERGENCE_MAX_DOWN = 28,
    MV_CONVERGENCE_MIN_UP = 29, MV_CONVERGENCE_MIN_DOWN = 30,
    MV_YON = 31, MV_HITHER = 32, MV_SET = 33,
};
/* Control ids of Create Viewpoint. */
enum { CV_CREATE = 1, CV_NAME = 2 };

long create_view_eh(xvt_win win, xvt_event* ev);
void view_create_dialog_init(xvt_win win);
/* Makes a viewpoint where the viewer stands, named by field 2; false, with
 * its warning, for a name the name rules refuse. */
bool view_create_dialog_create();

long modify_view_eh(xvt_win win, xvt_event* ev);
void view_modify_dialog_init(xvt_win win);
void view_modify_dialog_update();
void view_modify_dialog_set_angle();
void view_modify_dialog_set_aspect();
void view_modify_dialog_set_parallax();
void view_modify_dialog_set_convergence();
void view_modify_dialog_set();
void view_modify_dialog_aspect_max_up();
void view_modify_dialog_aspect_max_down();
void view_modify_dialog_parallax_max_up();
void view_modify_dialog_parallax_max_down();
void view_modify_dialog_convergence_max_up();
void view_modify_dialog_convergence_max_down();
void view_modify_dialog_convergence_min_up();
void view_modify_dialog_convergence_min_down();

#endif
