/* app/documents/project_view.h: the VIEWPOINTS and WINZIZS sections of the
 * project file and the readers of its "viewpoint" and "winziz" statements.
 *
 * The sections follow the SENSORS section in this order, so a 3D window's
 * statements can name a viewpoint written before them. The start-up
 * viewpoint and window exist after every scene reset: their "new"
 * statements are skipped and their other statements apply to them. Each
 * is written first in its section; renamed, its "new" statement carries
 * the word "startup" after its names, and the reset's entity takes the
 * name instead of a second one being made.
 */
#ifndef APP_PROJECT_VIEW_H
#define APP_PROJECT_VIEW_H

#include "model/entity.h"

#include <cstdio>

/* A project read begins: the start-up viewpoint and window have the names
 * the reset gave them until the file names them. */
void view_load_begin();
void view_save_env(std::FILE* f);
void view_load_env(float version, const char* text);
void window_save_env(std::FILE* f);
void window_load_env(float version, const char* text);

/* A 12-bit 0xRGB colour from 0..255 components: the high nibble of each. */
s16 colour12_from_rgb(int red, int green, int blue);
/* The components a 12-bit colour is written as: each nibble times 16. */
void colour12_to_rgb(s16 rgb12, int* red, int* green, int* blue);

#endif
