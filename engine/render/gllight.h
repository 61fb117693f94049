/* render/gllight.h: the OpenGL side of single objects and of lights.
 *
 * Objects: how one object is drawn (wireframe, its own draw function, or the
 * display-list emission of render/dlist.h), the per-object matrix hooks that
 * keep the eye in the object's stored frame for back-face rejection on the
 * host, and the compiler of regular grid objects.
 *
 * Lights: OpenGL lights 1 to 7 mirror the engine's lights that are on, by
 * their renderer slot; OpenGL light 0 is the ambient light and nothing else.
 * Positions and directions are given with the modelview identity, so they
 * are world coordinates (the view transform is in the projection matrix).
 */
#ifndef RENDER_GLLIGHT_H
#define RENDER_GLLIGHT_H

#include "ziz/records.h"

/* ---- Objects ------------------------------------------------------------ */

/* Draws one object: as line loops when the universe's render flags or the
 * object's render style have the wireframe bit; else through its draw
 * function when it has one; else by the display-list emission. Null:
 * nothing. */
void ZIZgl_drawobject(ZIZobject* object);

/* Draws every polygon as a line loop in its colour (or its vertices'
 * colours), lighting off meanwhile. Null: nothing. */
void _ZIZgl_drawwireframe(ZIZobject* object);

/* The draw function of compiled objects: wireframe while the universe is in
 * wireframe mode, else the object's display list when it has one. */
void _ZIZgl_calllist(ZIZobject* object);

/* Called before an object's transform; does nothing. */
void ZIZgl_beginobject();

/* Loads the object's matrix (16 floats, column-major) as the modelview
 * matrix and moves the frame view state's object-frame eye into the
 * object's stored frame: R transposed times (eye - t), R the matrix's upper
 * 3x3 and t its translation. */
void ZIZgl_loadobjectmatrix(const float m[16]);

/* Puts the saved world eye back as the object-frame eye. */
void ZIZgl_restoreeye();

/* glTranslatef, with the object-frame eye moved by minus (x, y, z). */
void ZIZgl_translate(float x, float y, float z);

/* glScalef. */
void ZIZgl_scale(float x, float y, float z);

/* Compiles a grid object (rows + 1 rows of columns + 1 vertices, its cells'
 * polygons in order) into one display list, which becomes its draw function
 * with the display-list delete as its change hook. Strip kind 0 draws quad
 * strips (colour1 == colour2: one colour; else each cell's own colour);
 * any other kind draws triangle strips in colour1 read as 12-bit 0xRGB.
 * twosided picks the light model and face culling, smooth the shading,
 * for the grid alone: the list restores them when it ends.
 * Nothing for a null object, non-positive sizes, or an object with fewer
 * vertices than the grid needs. Out of display-list memory is fatal. */
void ZIZgl_compilemesh(ZIZobject* object, int columns, int rows, int colour1, int colour2,
                       u8 twosided, u8 smooth, u8 stripkind);

/* ---- Lights ------------------------------------------------------------- */

/* Pushes a light into its OpenGL light: ambient and specular black, diffuse
 * its colour times its intensity, the position by type (directed: the
 * negated direction at infinity; point and spot: the position, with the
 * attenuation; spot: direction, cutoff in degrees and exponent), then
 * enables it. Acts only for a light that is on (on the universe's on list)
 * and holds a slot 1 to 7: a light that is off, or a slot outside 1..7,
 * never reaches an OpenGL light, and slot 0 stays the ambient light's.
 * NOTE: switching a light on must put it on the on list before pushing it. */
void ZIZgl_lighton(ZIZlight* light);

/* Disables the light's OpenGL light, for slots 1 to 7, unless a light that
 * is on holds that slot now. */
void ZIZgl_lightoff(ZIZlight* light);

/* Stores the ambient intensity in the universe and makes OpenGL light 0 the
 * ambient light: ambient = the universe's ambient colour / 255 times the
 * intensity, diffuse and specular black, enabled. */
void ZIZgl_setambient(float intensity);

/* Stores the ambient colour bytes in the universe and applies them with the
 * stored intensity. */
void ZIZgl_setambientrgb(u8 r, u8 g, u8 b);

/* Stores the three attenuation factors in the light and applies them to
 * its OpenGL light when it is on. Null: nothing. */
void ZIZgl_setattenuation(ZIZlight* light, float constant, float linear, float quadratic);

/* Copies the light's attenuation factors out (null pointers skipped). Null
 * light: nothing. */
void ZIZgl_getattenuation(ZIZlight* light, float* constant, float* linear, float* quadratic);

#endif
