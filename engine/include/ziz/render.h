/* ziz/render.h: what the application may draw into a 3D window itself: the
 * 2D overlay with bitmap fonts, and a background image.
 *
 * The 2D drawing operations act only while the window's overlay pass runs
 * (inside its 2D callback); at other times they do nothing. Coordinates are
 * floats in the overlay space.
 */
#ifndef ZIZ_RENDER_H
#define ZIZ_RENDER_H

#include "ziz/records.h"
#include "ziz/types.h"

/* Sets the window's overlay callback, called with the window and the eye
 * (0 or 1) once per eye after the scene is drawn; null removes it. Nothing
 * for a record that is not a window. */
void ZIZwindow_setdraw2d(ZIZwindow* window, void (*callback)(ZIZwindow* window, int eye));

/* Sets the current overlay colour. */
void ZIZdraw2d_color(ZIZwindow* window, u8 red, u8 green, u8 blue);
/* Draws one point. */
void ZIZdraw2d_point(ZIZwindow* window, float x, float y);
/* Draws one line segment. */
void ZIZdraw2d_line(ZIZwindow* window, float x1, float y1, float x2, float y2);
/* Draws a solid rectangle when filled, else its closed outline. */
void ZIZdraw2d_rectangle(ZIZwindow* window, float x1, float y1, float x2, float y2, int filled);
/* Draws a circle (solid when filled); nothing unless radius > 0. */
void ZIZdraw2d_circle(ZIZwindow* window, float x, float y, float radius, int filled);
/* Draws a texture image onto a quadrilateral (four x, y corners) with four
 * u, v coordinates. */
void ZIZdraw2d_texture(ZIZwindow* window, const char* image, u8 transparent, const float corners[8],
                       const float coords[8]);
/* Line stipple pattern; 0xffff draws solid lines. */
void ZIZdraw2d_linestyle(ZIZwindow* window, u16 pattern);
/* Line width. */
void ZIZdraw2d_linewidth(ZIZwindow* window, float width);
/* Selects bitmap font index (0 <= index < font count); needs only a window. */
void ZIZdraw2d_setfont(ZIZwindow* window, int index);
/* Draws a string at (x, y) in the current font when any font exists; needs
 * only a window. */
void ZIZdraw2d_text(ZIZwindow* window, float x, float y, const char* text);
/* The string's size in the window's font divided by the window's size;
 * needs only a window. */
void ZIZdraw2d_textextent(ZIZwindow* window, const char* text, float* width, float* height);

/* Draws a Targa image as the window's background at a depth (swapping the
 * buffers and releasing the image when asked); true on success. */
bool ZIZbitmap_drawbackground(ZIZwindow* window, const char* file, float depth, u8 swap, u8 release);

#endif
