/* render/background.h: pictures drawn over whole 3D windows: a Targa image
 * read at its own size and drawn as pixels into every window, and a cached
 * texture image drawn as a textured quadrilateral into one window
 * (ZIZbitmap_drawbackground, ziz/render.h).
 *
 * Bad input: the Targa reader (targa.h) refuses it with one message on
 * standard error; nothing is drawn.
 */
#ifndef RENDER_BACKGROUND_H
#define RENDER_BACKGROUND_H

#include "render/targa.h"
#include "ziz/records.h"

/* Reads the Targa image (".tga" appended to a name without a '.') and
 * draws it over every window, stretched to the window, then shows it.
 * Returns 0 on success, 1 when the file is missing, unreadable or refused.
 * Without a universe the image is read and nothing is drawn. */
int _ZIZtga_draw_background(const char* file);

#endif
