/* app/ui/help.h: the help file and the help associations of windows,
 * controls and menu items.
 *
 * Windows ask for their help topics while they are made, possibly before the
 * help file is open: the associations wait in a queue and are handed over
 * once the file is found.
 */
#ifndef APP_HELP_H
#define APP_HELP_H

#include "xvt/xvttypes.h"

/* Opens "kelgui.hlp" in the start directory; no file, no help. */
void help_file_open();
void help_hook_install();
bool help_event_hook(xvt_help_file help, xvt_win win, xvt_event* ev);
void help_file_locate();
xvt_help_file help_file_get();
void help_file_close();
void help_assoc_add(xvt_win win, long id, long topic, int kind);
void help_assoc_forget(xvt_win win);


#endif
