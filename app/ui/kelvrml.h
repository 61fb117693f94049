/* app/ui/kelvrml.h: File > Export Project with its dialog (how textures are
 * written), and the VRML window in which the designer types the URL anchor
 * of the selected Object. The writers themselves are in ui/vrml.h. */
#ifndef APP_UI_KELVRML_H
#define APP_UI_KELVRML_H

#include "xvt/xvttypes.h"

/* The Export Project command: the dialog when a Texture entity exists, the
 * file dialog, then the file. */
void project_export();
long export_project_eh(xvt_win win, xvt_event* ev);

long vrml_anchor_eh(xvt_win win, xvt_event* ev);
void url_anchor_dialog_update();
void url_anchor_dialog_show();
/* Stores field 2 as the first selected Object's anchor; false, with a
 * warning and the anchor unchanged, for one that cannot be written inside
 * the file's quotes. */
bool url_anchor_dialog_store();

#endif
