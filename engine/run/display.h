/* run/display.h: the display steps of the universe's life and the tables
 * the layers above the core install in it (the public ZIZuniverse_new and
 * ZIZuniverse_delete are in ziz/universe.h).
 */
#ifndef RUN_DISPLAY_H
#define RUN_DISPLAY_H

#include "ziz/records.h"

/* Installs in the core what it reaches above itself only through tables:
 * the renderer's table, the model files' table and the sensor's port
 * closer. Idempotent. */
void _ZIZdisplay_install();

/* The display step of universe creation, run once by ZIZuniverse_new after
 * the universe record exists: the renderer opens the base 3D window and the
 * engine's OpenGL context (ZIZgl_openbasewindow, which takes both arguments;
 * a window that cannot be made is the fatal report "Could not create base
 * window\n" there), the random generator advances by one draw, then the base
 * window's width and height become the display size (from which viewpoints
 * compute their projection scales) and the renderer's byte the universe's
 * display byte. Without a universe the renderer opens nothing, and neither
 * the display size nor any universe changes (the draw still happens). */
void _ZIZdisplay_open(s32 displaymode, s32 windowflags);

/* The display step of universe deletion: deletes the engine's OpenGL
 * rendering context when there is one (and the bitmap fonts that live in
 * it). Nothing when there is none. */
void _ZIZdisplay_close();


#endif
