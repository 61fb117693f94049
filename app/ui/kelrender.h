/* app/ui/kelrender.h: the Render tool window (147): how the world is drawn
 * (wireframe or shaded, Gouraud shading, textures, "Best") for the
 * universe and for single objects, and "Default", which hands selected
 * objects back to the universe's mode.
 *
 * A press acts on every selected Object (its own render style) and
 * Environment (the universe's rendering mode); with neither selected, on
 * the universe. An object whose style is "as the universe" (bit 0x40) is
 * taken at the universe's mode, so a press has the effect its caption
 * shows.
 */
#ifndef APP_UI_KELRENDER_H
#define APP_UI_KELRENDER_H

#include "xvt/xvttypes.h"
#include "ziz.h"

/* Control ids of window 147. */
enum {
    RENDER_GOURAUD = 1,
    RENDER_TEXTURES = 2,
    RENDER_WIREFRAME = 3,
    RENDER_BEST = 4,
    RENDER_ANTIALIAS = 5,
    RENDER_CORRECTION = 6,
    RENDER_DEFAULT = 7
};

/* Bits of the rendering mode and of an object's render style. */
enum : u8 {
    RENDER_TEXTURE_BITS = 0x07,
    RENDER_SMOOTH_BIT = 0x08,
    RENDER_BEST_BITS = 0x3F,
    RENDER_AS_UNIVERSE = 0x40,
    RENDER_WIREFRAME_BIT = 0x80
};

long render_eh(xvt_win win, xvt_event* ev);
void render_dialog_update();
/* One press of a button of the window, as its handler makes it. */
void render_dialog_press(long id);
/* The mode the window shows: the primary selected Object's style, or the
 * universe's mode for an Object "as the universe", for the Environment and
 * without a primary Object. */
u8 render_shown_mode();

#endif
