/* app/ui/kelcolour.h: the Colour tool window (115): the colour of the
 * selected entities, picked on a hue/saturation chart or with six bars for
 * hue, saturation, lightness, red, green and blue.
 *
 * The colour reaches the entities through their colour slot
 * (selection_set_colour): at every change while "Auto Update" is checked,
 * or with "Set". "Grab" reads the primary selected entity's colour into the
 * window.
 */
#ifndef APP_UI_KELCOLOUR_H
#define APP_UI_KELCOLOUR_H

#include "xvt/xvttypes.h"
#include "ziz.h"

/* Control ids of window 115. */
enum {
    COLOUR_SWATCH = 1,
    COLOUR_HUE_TEXT = 2, COLOUR_SAT_TEXT = 3, COLOUR_LIGHT_TEXT = 4,
    COLOUR_RED_TEXT = 8, COLOUR_GREEN_TEXT = 9, COLOUR_BLUE_TEXT = 10,
    COLOUR_CHART = 14,
    COLOUR_HUE_BAR = 15, COLOUR_SAT_BAR = 16, COLOUR_LIGHT_BAR = 17,
    COLOUR_RED_BAR = 18, COLOUR_GREEN_BAR = 19, COLOUR_BLUE_BAR = 20,
    COLOUR_AUTO = 21, COLOUR_SET = 22, COLOUR_GRAB = 23
};

/* What colour_dialog_apply follows. */
enum {
    COLOUR_FROM_CHART = 0, /* hue and saturation picked on the chart */
    COLOUR_FROM_HSL = 1,   /* a hue, saturation or lightness bar */
    COLOUR_FROM_RGB = 2    /* a red, green or blue bar */
};

/* The window's private state, kept with its descriptor for the run. */
struct colour_picker {
    xvt_image chart;     /* the chart picture; null until read */
    xvt_rect chart_rect; /* where the chart stands in the window */
    u8 held;             /* a button pressed in the window is held */
    s32 red, green, blue;             /* the colour, 0..255 */
    s32 hue, saturation, lightness;   /* its chart co-ordinates and lightness, 0..255 */
    u8 chart_failed;     /* the picture could not be read: said once, not read again */
};

/* The descriptor's state (null before the descriptors exist). */
colour_picker* colour_state();
/* Frees what the state holds beyond itself (the chart picture); the
 * descriptor's end calls it. */
void colour_state_release(colour_picker* cp);

long colour_eh(xvt_win win, xvt_event* ev);
void colour_dialog_update();
void colour_dialog_init(xvt_win win);
void colour_dialog_apply(int source);
void colour_hsl_to_rgb();
void colour_chart_pick(int h, int v);
int colour_clamp(int n);
void colour_chart_load();
void colour_chart_draw();
void colour_swatch_draw();
void colour_dialog_from_selection();

#endif
