/* app/ui/maker.h: the primitive and terrain makers: the Box, Cone, Cylinder,
 * Hemisphere and Sphere tool windows, the flat and random terrain windows,
 * and the makers behind their Generate buttons; with what the other terrain
 * windows (kelwdata, kelwtga) share of them.
 *
 * Each window proposes a unique name and default sizes; Generate checks the
 * name and the numbers, asks the engine for the primitive or terrain, wraps
 * it in a new Object entity, puts it in front of the current viewpoint when
 * "In View" is ticked and proposes the next free name.
 */
#ifndef APP_MAKER_H
#define APP_MAKER_H

#include "model/object.h"
#include "ui/kelfuncs.h"

#include "xvt/xvttypes.h"

#include <cstddef>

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

/* ---- Terrain windows ---------------------------------------------------- */

/* Control ids of the flat (113) and random (114) terrain windows. */
enum {
    TFLAT_NAME = 7,
    TFLAT_ALTITUDE = 8,
    TFLAT_LENGTH_X = 9,
    TFLAT_LENGTH_Z = 10,
    TFLAT_CELLS_X = 11,
    TFLAT_CELLS_Z = 12,
    TFLAT_BOTHSIDES = 13,
    TFLAT_GENERATE = 14,
    TFLAT_IN_VIEW = 15,

    TRAND_NAME = 2,
    TRAND_ALTITUDE = 4,
    TRAND_MAG = 7,
    TRAND_NSTEPS = 8,
    TRAND_LENGTH_X = 13,
    TRAND_LENGTH_Z = 14,
    TRAND_CELLS_X = 15,
    TRAND_CELLS_Z = 16,
    TRAND_GOURAUD = 17,
    TRAND_BOTHSIDES = 18,
    TRAND_STRIPS = 19,
    TRAND_IN_VIEW = 20,
    TRAND_GENERATE = 21,
};

long terrain_flat_eh(xvt_win win, xvt_event* ev);
long terrain_rand_eh(xvt_win win, xvt_event* ev);
void terrain_flat_dialog_init(xvt_win win);
void terrain_rand_dialog_init(xvt_win win);
/* Generate of the open window (the newest Terrain - Rand window). */
void terrain_flat_dialog_generate();
void terrain_rand_dialog_generate();

/* Terrain colours, 12-bit 0xRGB. */
enum { TERRAIN_FLAT_COLOUR1 = 0xF00, TERRAIN_FLAT_COLOUR2 = 0x00F, TERRAIN_RAND_COLOUR = 0xAAA,
       TERRAIN_DATA_COLOUR = 0xFFF };

object_entity* make_terrain_flat(float height, int cells_x, int cells_z, float size_x, float size_z,
                                 s16 colour1, s16 colour2, u8 twosided, const char* name,
                                 const char* model_file, u8 in_view);
object_entity* make_terrain_rand(float base, float amplitude, int steps, int cells_x, int cells_z,
                                 float size_x, float size_z, s16 colour, u8 twosided, u8 smooth,
                                 u8 strips, const char* name, const char* model_file, u8 in_view);
/* A terrain of samples_x by samples_z heights read from height_file; the
 * warning "unable to create data terrain\n" when the engine refuses it. */
object_entity* make_terrain_data(int samples_x, int samples_z, float size_x, float size_z,
                                 s16 colour, u8 twosided, u8 smooth, u8 strips, const char* name,
                                 const char* height_file, u8 in_view);

/* ---- What every maker window shares ------------------------------------- */

/* How a number field's text becomes a number. */
enum maker_rule_kind {
    MAKER_NUMBER,   /* a number from lo to hi */
    MAKER_POSITIVE, /* a number above 0 and at most hi, used as it is */
    MAKER_WHOLE,    /* a number above 0, truncated toward zero (so 0.5 gives 0), at most hi */
    MAKER_COUNT,    /* a whole number from lo to hi */
};

/* What a number field must hold, and how a refusal names it: every field
 * is bounded before anything is made, so that no number can ask the engine
 * for more than the machine holds. */
struct maker_rule {
    maker_rule_kind kind;
    double lo, hi;     /* the bounds as the kind reads them; whole numbers */
    const char* label; /* the field's label in the refusal ("Tess") */
};

/* The largest number of sides of a cone or cylinder: a mesh of ten
 * thousand faces is already finer than any screen shows. */
#define MAKER_SIDES_MAX 10000
/* The largest number of latitude bands and of longitude segments of a
 * sphere or hemisphere: at most a million faces. */
#define MAKER_BANDS_MAX 1000
/* Cells of a terrain grid along one side: the engine counts them in 16
 * bits. A grid whose cells do not fit in memory is refused by the engine. */
#define MAKER_CELLS_MAX 32767

/* The refusal's second line for a rule: "a whole number from 1 to 10000",
 * "a number above 0, at most 100000", into out[size]. */
void maker_rule_range(const maker_rule& rule, char* out, std::size_t size);

/* One window's share of the common handling: its descriptor, its name
 * field with the prefix proposed after each Generate, its Generate button,
 * and the window's own init, Generate (of the window given) and other
 * buttons (null when none; true when it took the click). */
struct maker_form {
    tw_id tw;
    long name_id;
    const char* next_prefix;
    long generate_id;
    void (*init)(xvt_win win);
    void (*generate)(xvt_win win);
    bool (*button)(xvt_win win, long id);
};

/* The event handler every maker window runs. A window that is not the one
 * its descriptor holds (an earlier Terrain - Rand window) is served alike
 * but leaves the descriptor alone; when the descriptor's window goes, it
 * takes another of its windows still open. */
long maker_form_eh(const maker_form& f, xvt_win win, xvt_event* ev);
/* The window's name field gets prefix with the first free counter. */
void maker_name_propose(xvt_win win, long id, const char* prefix);
/* The name field's text (at most 128 characters) into name[129] when it
 * passes the name checks; their warning otherwise. */
bool maker_name_read(xvt_win win, long id, char* name);
/* Reads the fields ids[0..n) of win by their rules into out[], in that
 * order; the first one refused gets edit_field_invalid with its label and
 * range, and the answer is false. */
bool maker_fields_read(xvt_win win, const long* ids, const maker_rule* rules, int n, double* out);
/* Whether check box id of win is ticked, as 0 or 1. */
u8 maker_checked(xvt_win win, long id);
/* The engine object obj, in the scene, becomes a named Object: model file,
 * fast-merge flag, in view when asked, and the changed flag raised. */
object_entity* maker_object_adopt(ZIZobject* obj, const char* name, const char* model_file,
                                  u8 fastmerge, u8 in_view);

#endif
