/* app/ui/kelhier.h: the Hierarchy tool window (120): the primary selected
 * Object, the other selected Objects, and the buttons that link them. */
#ifndef APP_UI_KELHIER_H
#define APP_UI_KELHIER_H

#include "xvt/xvttypes.h"

long hierarchy_eh(xvt_win win, xvt_event* ev);
void hierarchy_dialog_update();

#endif
