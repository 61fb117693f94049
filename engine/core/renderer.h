/* core/renderer.h: the renderer as the rest of the engine sees it.
 *
 * The simulation core never includes a renderer header. Everything it needs
 * of the renderer (the display steps of universe creation and deletion, the
 * message pump, drawing every window in the frame pass, the background
 * colour, the static hook, cull boxes and window deletion, polygon textures
 * and the texture images) is one table of entry points. The core names
 * nothing of the renderer: the layer above it (run/display.cpp) installs the
 * renderer's table before the universe is made, and the core calls only
 * through it. Until one is installed the core's own empty table stands in
 * (nothing drawn, no texture made, no window).
 *
 * Every slot is always set; a renderer that has nothing to do for one
 * supplies an empty function, so callers never test for null.
 */
#ifndef CORE_RENDERER_H
#define CORE_RENDERER_H

#include "ziz/records.h"

/* Bumped whenever a slot is added, removed or changes meaning. */
#define ZIZ_RENDERER_VERSION 4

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
    /* Pixels between the halves of an above/below stereo window. */
    int (*stereogap)();

    /* Polygon textures (ziz/texture.h). */
    /* Frees a texture record, releasing its image (null: nothing). */
    void (*deletetexture)(ZIZpolytex* texture);
    /* A copy of a record for a copied polygon: by name when unresolved,
     * else one more reference of the image and copied coordinates; null
     * for null. */
    ZIZpolytex* (*copytexture)(ZIZpolytex* texture);
    /* Maps the named image onto the polygon in its own plane; false when it
     * cannot be had (reported once) or the polygon is locked; true for a
     * null polygon. */
    bool (*settexture)(ZIZpoly* polygon, const char* file, u8 shaded, u8 transparent);
    /* Gives the polygon the named image with one u and v per corner; false
     * when it cannot be had (reported once) or the polygon is locked. */
    bool (*applytexture)(ZIZpoly* polygon, const char* file, const float* u, const float* v,
                         u8 shaded, u8 transparent);
    /* The same with the image in hand (one more reference taken): the
     * pieces of a cut polygon keep its very image. u and v may be null for
     * all 0; false for a null polygon or image or a locked polygon. */
    bool (*applyimage)(ZIZpoly* polygon, ZIZbitmap* image, const float* u, const float* v,
                       u8 shaded, u8 transparent);
    /* Overwrites the record's coordinates; false without one or locked. */
    bool (*setuv)(ZIZpoly* polygon, const float* u, const float* v);
    /* Takes the polygon's texture away (nothing without one or locked). */
    void (*removetexture)(ZIZpoly* polygon);
    /* Resolves the texture names a model file gave the object's polygons. */
    void (*loadtextures)(ZIZobject* object);
    /* Deletes every cached texture image whatever its count. */
    void (*deleteimages)();

    /* Lights: OpenGL lights 1..7 mirror the lights that are on, by slot. */
    /* Pushes every parameter of a light that is on (on the universe's on
     * list, slot 1..7) into its OpenGL light and enables it; any other light
     * (null included) is left out. */
    void (*lighton)(ZIZlight* light);
    /* Disables the light's OpenGL light unless a light that is on holds
     * that slot now. */
    void (*lightoff)(ZIZlight* light);
    /* Stores the ambient intensity in the universe and applies it (OpenGL
     * light 0). */
    void (*setambient)(float intensity);
    /* Stores the ambient colour bytes in the universe and applies them. */
    void (*setambientrgb)(u8 r, u8 g, u8 b);
    /* Stores the attenuation factors in the light and applies them while
     * it is on. */
    void (*setattenuation)(ZIZlight* light, float constant, float linear, float quadratic);
};

/* The table the core calls through: the one installed last, or the core's
 * empty table before any was installed. Never null. */
const _ZIZrenderer* _ZIZrenderer_get();

/* Installs a renderer's table (null: the empty table again). */
void _ZIZrenderer_install(const _ZIZrenderer* table);

#endif
