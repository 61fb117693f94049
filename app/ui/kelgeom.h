/* app/ui/kelgeom.h: the Object Geometry tool window (148): the operations
 * on the selected Objects and picked polygons, the Merge window's button and
 * the buttons that show and hide the Objects' pivot axes. */
#ifndef APP_UI_KELGEOM_H
#define APP_UI_KELGEOM_H

#include "xvt/xvttypes.h"

/* The operations, numbered as the rest of the program passes them. */
enum geom_op {
    GEOM_TRIMESH = 0,
    GEOM_OPTIMISE = 1,
    GEOM_REDUCE = 2,
    GEOM_FLAT = 3,
    GEOM_SINGLE = 4,
    GEOM_GOURAUD = 5,
    GEOM_SHADING = 6,
    GEOM_VISIBILITY = 7,
    GEOM_DOUBLE = 8,
    GEOM_INSIDE_OUT = 9,
    GEOM_SIMULATION = 10,
    GEOM_DECIMATE = 11,
    GEOM_OP_COUNT = 12,
};

long geom_eh(xvt_win win, xvt_event* ev);
void geom_dialog_update();
/* Runs an operation on the selected Objects, then on the picked polygons
 * of the Objects not selected themselves, asking about each. */
void object_geometry_op(int op);
/* The name the questions show ("" for an unknown operation). */
const char* geom_op_name(int op);
/* The number of polygons a DECIMATE answer asks to remove: its leading
 * decimal integer, 0 when there is none or it is negative. */
int geom_decimate_count(const char* answer);
/* Faces the decimator never goes below. */
#define GEOM_DECIMATE_FLOOR 4
/* The most polygons DECIMATE may remove from an object of that many: all
 * but GEOM_DECIMATE_FLOOR, 0 for an object of no more. */
int geom_decimate_most(int polys);

#endif
