/* app/ui/kelconf.h: the four-button confirmation dialog (151). */
#ifndef APP_UI_KELCONF_H
#define APP_UI_KELCONF_H

#include "ziz.h"

#include "xvt/xvttypes.h"

/* What confirm_dialog_open hands the dialog. */
struct confirm_rec {
    const char* texts[4]; /* the four button texts */
    const char* message;  /* the question */
    s32* answer;          /* receives 1..4 for a button; untouched when closed */
};

long confirm_eh(xvt_win win, xvt_event* ev);

#endif
