/* app/ui/kelwdata.h: the Terrain - Data tool window (153): a terrain whose
 * heights are read from a height file, a text file of numbers, one row of
 * samples a line.
 */
#ifndef APP_KELWDATA_H
#define APP_KELWDATA_H

#include "xvt/xvttypes.h"

/* Control ids. */
enum {
    TDATA_NAME = 3,
    TDATA_FILE = 4,
    TDATA_BROWSE = 5,
    TDATA_LENGTH_X = 8,
    TDATA_LENGTH_Z = 9,
    TDATA_SAMPLES_X = 14,
    TDATA_SAMPLES_Z = 15,
    TDATA_GOURAUD = 16,
    TDATA_BOTHSIDES = 17,
    TDATA_STRIPS = 18,
    TDATA_IN_VIEW = 19,
    TDATA_GENERATE = 20,
};

long terrain_data_eh(xvt_win win, xvt_event* ev);
void terrain_data_dialog_init(xvt_win win);
/* Generate of the open window: name checks, then the lengths and sample
 * counts by their rules, then the maker; the path is taken as typed. */
void terrain_data_dialog_generate();

#endif
