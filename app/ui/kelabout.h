/* app/ui/kelabout.h: the About window (102) and the two windows no command
 * opens, Video Mode (116) and Entity Name (131). */
#ifndef APP_UI_KELABOUT_H
#define APP_UI_KELABOUT_H

#include "xvt/xvttypes.h"

long about_kelmora_eh(xvt_win win, xvt_event* ev);
long video_mode_eh(xvt_win win, xvt_event* ev);
long entity_name_eh(xvt_win win, xvt_event* ev);
/* The debugging hook nothing installs: prints mouse moves, then hands the
 * event to the handler kept in the window's data. */
long debug_event_hook(xvt_win win, xvt_event* ev);

#endif
