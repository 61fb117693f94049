/* app/ui/maker.h: the primitive makers: the Box, Cone, Cylinder, Hemisphere and
 * Sphere tool windows and the makers behind their Generate buttons.
 *
 * Each window proposes a unique name and default sizes; Generate checks the
 * name and the numbers, asks the engine for the primitive, wraps it in a new
 * Object entity, puts it in front of the current viewpoint when "In View" is
 * ticked and proposes the next free name.
 */
#ifndef APP_MAKER_H
#define APP_MAKER_H

#include "model/object.h"

#include "xvt/xvttypes.h"

/* Control ids shared by the five windows. */
enum {
    MAKER_NAME = 6,
    MAKER_FIELD1 = 7,
    MAKER_FIELD2 = 8,
    MAKER_FIELD3 = 9,
    MAKER_BOTHSIDES = 10,
    MAKER_FASTMERGE = 11,
};

/* ---- Windows ------------------------------------------------------------ */

long create_box_eh(xvt_win win, xvt_event* ev);
long create_cone_eh(xvt_win win, xvt_event* ev);
long create_cylinder_eh(xvt_win win, xvt_event* ev);
long create_hemisphere_eh(xvt_win win, xvt_event* ev);
long create_sphere_eh(xvt_win win, xvt_event* ev);

void box_dialog_init(xvt_win win);
void cone_dialog_init(xvt_win win);
void cylinder_dialog_init(xvt_win win);
void hemisphere_dialog_init(xvt_win win);
void sphere_dialog_init(xvt_win win);

/* Generate: reads the fields of the open window, checks them in order and
 * calls the maker; nothing when the window is not open. */
void box_dialog_generate();
void cone_dialog_generate();
void cylinder_dialog_generate();
void hemisphere_dialog_generate();
void sphere_dialog_generate();

/* ---- Makers: the new Object, or null with the engine's refusal shown ---- */

object_entity* make_box(int x, int y, int z, u8 twosided, u8 fastmerge, const char* name,
                        const char* model_file, u8 in_view);
object_entity* make_cone(int height, float radius, int sides, u8 twosided, u8 fastmerge,
                         const char* name, const char* model_file, u8 in_view);
object_entity* make_cylinder(int height, float radius, int sides, u8 twosided, u8 fastmerge,
                             u8 smooth, const char* name, const char* model_file, u8 in_view);
object_entity* make_hemisphere(float radius, int bands, int segments, u8 twosided, u8 fastmerge,
                               u8 smooth, const char* name, const char* model_file, u8 in_view);
object_entity* make_sphere(float radius, int bands, int segments, u8 twosided, u8 fastmerge,
                           u8 smooth, const char* name, const char* model_file, u8 in_view);

#endif
