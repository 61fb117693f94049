/* app/ui/quit.h: the quit question (Save, Discard, Cancel) and the request
 * that ends the main loop, which File > Exit, File > New and the main
 * window's close share.
 */
#ifndef APP_QUIT_H
#define APP_QUIT_H

#include "ziz.h"

/* The main loop ends at its next pass once this is set. */
u8 quit_requested();
void quit_set_requested(u8 requested);
/* Whether the application may close now: always. */
bool quit_can_close();
/* Asks about unsaved work (Save, Discard, Cancel) when there is any; true
 * when the caller may go on. Save goes the way of File > Save. */
bool quit_unsaved_work_resolved();
/* The exit: the quit question, then the request to end the main loop. */
void quit_program();

#endif
