/* app/ui/kelperc.h: the "Percent Done" progress window's handler (166). */
#ifndef APP_UI_KELPERC_H
#define APP_UI_KELPERC_H

#include "xvt/xvttypes.h"

long percent_done_eh(xvt_win win, xvt_event* ev);

#endif
