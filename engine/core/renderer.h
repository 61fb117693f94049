/* core/renderer.h: the renderer as the rest of the engine sees it.
 *
 * The simulation core never includes a renderer header. Everything it needs
 * of the renderer (the display steps of universe creation and deletion, the
 * message pump, drawing every window in the frame pass, the background
 * colour, the static hook, cull boxes and window deletion) is one table of
 * entry points. The renderer exports a single link-level symbol,
 * _ZIZrender_getapi, that fills the table; the core takes it when the
 * display opens (_ZIZdisplay_open) and calls only through it.
 *
 * Every slot is always set; a renderer that has nothing to do for one
 * supplies an empty function, so callers never test for null.
 */
#ifndef CORE_RENDERER_H
#define CORE_RENDERER_H

#include "ziz/records.h"

/* Bumped whenever a slot is added, removed or changes meaning. */
#define ZIZ_RENDERER_VERSION 1

struct _ZIZrenderer {
    int version; /* ZIZ_RENDERER_VERSION of the renderer that filled it */

    /* Opens the base window from the settings; width and height (may be
     * null) receive its size, left untouched when no window was made.
     * Returns the display byte. */
    u8 (*openbasewindow)(int displaymode, int flags, s16* width, s16* height);
    /* Deletes the shared GL context (display close). */
    void (*closedisplay)();
    /* Dispatches the pending window-system messages. */
    void (*pumpmessages)();
    /* Draws every 3D window of the universe, changed or not. */
    void (*drawwindows)();
    /* The clear colour, 0xRRGGBB. */
    void (*setbackground)(s32 colour);
    /* 1: the pass changed nothing visible; 0: it did. */
    void (*setstatic)(u8 flag);
    /* Frees one cull box (null: nothing). */
    void (*deletecullbox)(ZIZcullbox* box);
    /* Deletes one 3D window (null: nothing); the window is invalid after. */
    void (*deletewindow)(ZIZwindow* window);
};

/* Exported by the renderer: its table, filled in full. Never null. */
const _ZIZrenderer* _ZIZrender_getapi();

/* The table the core calls through: the one taken when the display opened,
 * or the renderer's own before any display was opened. Never null. */
const _ZIZrenderer* _ZIZrenderer_get();

/* Takes the renderer's table (display open). */
void _ZIZrenderer_install();

#endif
