/* app/ui/kelpoly.h: the Polygon tool window (170) and its "Propagate
 * selection", which grows the selected polygons to their neighbours by
 * shared vertices and the angle between normals. */
#ifndef APP_UI_KELPOLY_H
#define APP_UI_KELPOLY_H

#include "xvt/xvttypes.h"

long polygon_eh(xvt_win win, xvt_event* ev);
/* Reads the window's fields (put back in their corrected form) and grows
 * the selection by one ring of qualifying polygons; nothing while the
 * window is not open. */
void polygon_propagate();
/* Installs what the Polygon entities need from the interface: the
 * manipulator step that runs after a polygon is deleted. */
void polygon_window_install();

#endif
