/* app/ui/kelmerge.h: the Object Merge tool window (149): the selected
 * Objects joined into one new Object under a typed name, with the parts
 * deleted afterwards when "Delete templates" is checked. */
#ifndef APP_UI_KELMERGE_H
#define APP_UI_KELMERGE_H

#include "xvt/xvttypes.h"

long merge_eh(xvt_win win, xvt_event* ev);
/* Proposes a fresh name and shows the primary and the other selected
 * Objects. */
void merge_dialog_update();
/* The Merge button: the new Object, or nothing (with its message) when the
 * name is refused, fewer than two Objects are selected or the rebuild
 * fails. */
void objects_merge();

#endif
