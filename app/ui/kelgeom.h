/* app/ui/kelgeom.h: the Object Geometry tool window (148): the operations on
 * the selected Objects and the buttons that show and hide their pivot axes. */
#ifndef APP_UI_KELGEOM_H
#define APP_UI_KELGEOM_H

#include "xvt/xvttypes.h"

long geom_eh(xvt_win win, xvt_event* ev);
void geom_dialog_update();

#endif
