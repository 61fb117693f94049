/* app/ui/kelwin.h: the Create Window tool window (168). */
#ifndef APP_UI_KELWIN_H
#define APP_UI_KELWIN_H

#include "xvt/xvttypes.h"

/* Control ids of Create Window. */
enum { CW_CREATE = 1, CW_LEFT_EYE = 2, CW_RIGHT_EYE = 3, CW_EYE_GROUP = 4, CW_NAME = 5 };

long create_window_eh(xvt_win win, xvt_event* ev);
void window_dialog_init(xvt_win win);
/* Makes a 3D window on the first selected (else the newest) viewpoint,
 * named by field 5; false, with its warning or error, when none is made. */
bool window_dialog_create();

#endif
