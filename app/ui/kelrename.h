/* app/ui/kelrename.h: the Rename tool window (157). */
#ifndef APP_UI_KELRENAME_H
#define APP_UI_KELRENAME_H

#include "xvt/xvttypes.h"

/* Handler, refresh and apply step of a window that renames the selected entity. */
long rename_eh(xvt_win win, xvt_event* ev);
void rename_dialog_update();
bool rename_dialog_apply();
void dialog_clear_name_field(xvt_win win);

#endif
