/* ziz/settings.h: the engine's window and rendering defaults and its
 * start-up helpers.
 *
 * Defaults come from three places, in this order of precedence: resources
 * given on the command line (ZIZargs_parse), keys of section "ziz" of the
 * settings file, and the built-in defaults of ZIZwinparams_new. The settings
 * file is the program's path with ".ini" after the whole name (beside the
 * program), else "zazaza.ini" in the current directory. It is read once, when
 * the universe is made.
 */
#ifndef ZIZ_SETTINGS_H
#define ZIZ_SETTINGS_H

#include <type_traits>

#include "ziz/types.h"

/* Geometry flags of ZIZsettings.geometry. */
#define ZIZ_GEOMETRY_X 0x01        /* x given */
#define ZIZ_GEOMETRY_Y 0x02        /* y given */
#define ZIZ_GEOMETRY_WIDTH 0x04    /* width given */
#define ZIZ_GEOMETRY_HEIGHT 0x08   /* height given */
#define ZIZ_GEOMETRY_XRIGHT 0x10   /* x counted from the right screen edge */
#define ZIZ_GEOMETRY_YBOTTOM 0x20  /* y counted from the bottom screen edge */
#define ZIZ_GEOMETRY_NOBORDER 0x40 /* base window without a border */

/* The window and rendering defaults, made by ZIZwinparams_new with the
 * values given on each field, filled by ZIZres_read and referenced by the
 * universe. The byte fields are 0 or 1. */
struct ZIZsettings {
    int background;    /* 0xRRGGBB, 0x0000FF: the universe's background */
    int geometry;      /* ZIZ_GEOMETRY_* flags, 0; read when the base window opens */
    int x, y;          /* base window position, 0, 0 */
    int width, height; /* base window size, 640, 480 */
    float ambient;     /* ambient intensity 0..1, 0.4 */
    int ambientrgb;    /* 0xRRGGBB ambient colour, 0xFFFFFF */
    float viewangle;   /* radians, half the horizontal field of view of new
                          viewpoints and windows, 0.6981317 (40 degrees) */
    float hither;      /* near distance of new viewpoints and windows, 1.0 */
    float yon;         /* far distance of new viewpoints and windows, 8192.0 */
    u8 coplanar;       /* universe option 4, 0 */
    u8 old3ds;         /* option 2, 0 */
    u8 rotsign;        /* option 9 (rotation sign), 0 */
    u8 oldwfront;      /* option 3, 0 */
    u8 verbose;        /* option 1, 0 */
    u8 writeuv;        /* option 5, 0 */
    u8 write24;        /* the byte behind option 6 (24-bit colours written), 1 */
    u8 option7;        /* option 7, 0 */
    u8 tganames;       /* option 8 (3D Studio texture names to Targa), 0 */
    u8 msgpump;        /* option 10: the frame pumps messages, 1 */
    int maxframerate;  /* frames a second the program's main loop may draw;
                          0 no cap, -1 (not given) the display's refresh */
};
static_assert(std::is_trivial_v<ZIZsettings>);

/* A settings record with the defaults above (ZIZwinparams_delete frees it).
 * Never null. */
ZIZsettings* ZIZwinparams_new();

/* Frees a settings record; null is ignored. */
void ZIZwinparams_delete(ZIZsettings* settings);

/* Fills settings from the command-line resources and the settings file (the
 * file beside the program, else "zazaza.ini"), section "ziz". Keys that are
 * absent or empty change nothing; a bad value is reported with a warning and
 * changes nothing. Null settings are ignored. */
void ZIZres_read(ZIZsettings* settings);

/* The engine's command-line parser: takes "-name"/"/name" and its value as
 * the program name, stores every engine option ("-fov 60", "-writeuv", ...)
 * as a resource for ZIZres_read, and removes them from argv, the others
 * closing up in order (argv[*argc] becomes null). Returns 1. */
int ZIZargs_parse(int* argc, char** argv);

/* An object or universe name from a file path: the base name without its
 * extension. Null for null, for an empty name, and for a name with a blank.
 * The result is a new string (ZIZfree frees it). */
[[nodiscard]] char* ZIZname_fromfile(const char* path);

/* A copy of text made with the engine allocator (ZIZfree frees it); null
 * for null. */
char* ZIZstring_dup(const char* text);

/* The program's main function as the engine's entry calls it. */
typedef int (*ZIZmainfn)(int argc, char** argv);

/* The engine's program entry: splits the command line at blanks (in place)
 * into argv with argv[0] "ziz", remembers the instance handle and runs main.
 * Returns main's result. previous and show are accepted and unused. */
int ZIZstartup(void* instance, void* previous, char* cmdline, int show, ZIZmainfn main);

/* As ZIZstartup, after cutting trailing white space from the command line
 * in place. */
int ZIZstartup_trimmed(void* instance, void* previous, char* cmdline, int show, ZIZmainfn main);

#endif
