/* render/draw.h: the OpenGL drawing of a frame: the base window and the
 * engine's initial OpenGL state, the drawing of every 3D window in mono or
 * in stereo, the projection of each eye (the view transform lives in the
 * projection matrix; the modelview matrix holds only the transform of the
 * object being drawn and is the identity otherwise), the cross-hair, and the
 * thin wrappers the rest of the renderer draws through.
 *
 * Every function here runs on the one thread. Functions that issue OpenGL
 * calls need the engine's context current; the window-level ones make it
 * current themselves.
 */
#ifndef RENDER_DRAW_H
#define RENDER_DRAW_H

#include "ziz/records.h"
#include "ziz/window.h"

/* Render flag bits of the universe (ZIZuniverse::renderflags). */
#define ZIZ_RENDER_TEXTURING 0x07 /* any of these: polygons are textured */
#define ZIZ_RENDER_SMOOTH 0x08    /* smooth shading, else flat */
#define ZIZ_RENDER_NICEST 0x20    /* nicest perspective correction, else fastest */
#define ZIZ_RENDER_WIREFRAME 0x80 /* every object drawn as line loops */

/* Display mode of the full-screen stereo display: a borderless stereo base
 * window as large as the screen. */
#define ZIZ_DISPLAY_FULLSTEREO 4

/* ---- Base window and initial state ------------------------------------- */

/* Opens the base window from the settings (position, size, the geometry
 * flags that count x from the right and y from the bottom screen edge) and
 * sets up the initial OpenGL state on it. Display mode 4 makes it a
 * borderless stereo window covering the screen. Stores the display size
 * (the settings' width and height) in the frame view state and puts the
 * render flags last refreshed back to 0. width and
 * height (may be null) receive the window's requested size; returns the
 * display byte, always 0. A window that cannot be made is fatal ("Could not
 * create base window\n"). Needs a universe (nothing without one: 0). */
u8 ZIZgl_openbasewindow(int displaymode, int flags, s16* width, s16* height);

/* The initial OpenGL state of the engine's context, made current on the
 * first window: texture-object lookup, dithering only for a palette format,
 * the bitmap fonts, texturing, blending and alpha test off, depth test
 * (less, cleared to 1), lighting with colour material, the ambient light.
 * Nothing without a universe, a window or a context. */
void _ZIZgl_initstate();

/* Sets the texture-object flag when the context offers the three texture
 * object entry points (glBindTexture, glDeleteTextures, glGenTextures);
 * any failure leaves it clear, silently. Makes the context current on the
 * first window to ask. */
void _ZIZgl_findtextureobjects();

/* True while the texture-object flag is set. */
bool _ZIZgl_hastextureobjects();

/* Sets or clears the texture-object flag by hand, so that tests reach the
 * display-list form of textures on a context that has texture objects.
 * Images loaded under one form must be deleted before the flag changes. */
void _ZIZgl_settextureobjects(bool on);

/* The texture filter mode: 1 (linear) with texture objects, else 0
 * (nearest). Images record the mode they were loaded under. */
s32 _ZIZgl_texturefilter();

/* Deletes the engine's rendering context when there is one and forgets it,
 * with the bitmap fonts that lived in it; the render flags last refreshed go
 * back to 0. Called when the display closes. */
void _ZIZgl_deletecontext();

/* ---- Drawing ------------------------------------------------------------ */

/* Draws every 3D window, in list order: viewport, clear to its background,
 * each eye's projection and scene, the cross-hair, the overlay, the swap.
 * Called at the end of every frame pass. A window the overlay callbacks
 * delete is not touched again. Nothing without a universe. */
void _ZIZwindow_drawall();

/* The projection of one eye of a window: the frame view state's saved and
 * object-frame eye, the window's aspect and vertical tangent, the frustum
 * by projection type with the side planes of types 2 and 3, the view
 * transform multiplied in, the modelview identity and the draw buffer.
 * Reads the tangent, near, far and projection type that the window drawing
 * put into the frame view state. eye is 0 or 1 (other values act as 0 for
 * the per-eye values). Nothing for a null window. */
void ZIZgl_setprojection(ZIZwindow* window, short eye);

/* Loads the perspective matrix for extents a (left), b (right), c (upper),
 * d (lower) at unit distance, near n, far f and the viewport's half width h
 * in pixels, shifted by the current convergence (pixels). Eye coordinates
 * look along +z with +y down the screen: a point at x = -a z lands on the
 * left edge, one at y = -c z on the top edge. Acts on the current matrix. */
void _ZIZgl_frustum(float a, float b, float c, float d, float n, float f, float h);

/* ---- Thin wrappers ------------------------------------------------------ */

/* Makes the engine's context current on the window's device context unless
 * that device context is current already. False for a null window, no
 * context, or a refusal. */
bool ZIZgl_makecurrent(ZIZwindow* window);

/* Makes no context current on the window. Null: nothing. */
void ZIZgl_release(ZIZwindow* window);

/* Clears the colour (to r, g, b, 1) and depth buffers. */
void ZIZgl_clear(float r, float g, float b);

void ZIZgl_viewport(int x, int y, int width, int height);

/* glFlush, then shows the window's back buffer. Null: nothing. */
void ZIZgl_swap(ZIZwindow* window);

/* Shading (render flag 0x08: smooth, else flat) and the perspective
 * correction hint (0x20: nicest, else fastest) from the universe's render
 * flags. */
void ZIZgl_setquality();

/* Eye 0 draws into the left back buffer, eye 1 into the right one; other
 * values change nothing. */
void ZIZgl_drawbuffer(short eye);

/* glLoadIdentity, glLoadMatrixf and the modelview matrix read back (16
 * floats, column-major). */
void ZIZgl_loadidentity();
void ZIZgl_loadmatrix(const float m[16]);
void ZIZgl_getmodelview(float m[16]);

/* Hooks the universe and the frame call; they do nothing. */
void ZIZgl_setbackground(s32 colour);
void ZIZgl_setstatic(u8 flag);

/* ---- Shared with the other renderer modules ---------------------------- */

/* Makes the engine's context current somewhere so that OpenGL state can be
 * set outside a window's drawing (lights, display-list compiles): true when
 * it is current already or could be made current on the first window;
 * false when there is no context or no window. */
bool _ZIZgl_ensurecurrent();

/* Puts the frame drawing's own state back to its start (render flags last
 * refreshed 0, texture-object flag clear). For tests. */
void _ZIZgl_reset();

#endif
