/* xvt/xvtdlg.h: the standard dialogs and modal dialogs from definitions.
 *
 * Provides:
 *   xvt_dlg_error, xvt_dlg_warning, xvt_dlg_note    printf-style messages
 *   xvt_dlg_ask                                     a question, up to three buttons
 *   xvt_dlg_string_prompt                           a text, with a length limit
 *   xvt_dlg_file_open, xvt_dlg_file_save            file choice
 *   xvt_dlg_beep
 *   xvt_dlg_create_res                              a modal dialog from its definition
 *
 * Meanings kept for the callers: every dialog here is modal and returns when
 * it is answered (events keep being dispatched meanwhile, so timers and
 * other handlers may run inside it). While the test responder is installed
 * none is shown: the responder answers them (see xvtresponder.h).
 */
#ifndef XVT_XVTDLG_H
#define XVT_XVTDLG_H

#include "xvt/xvtfile.h"
#include "xvt/xvttypes.h"

#define XVT_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))

/* An error, warning or note message, formatted as printf does (no length
 * limit). */
void xvt_dlg_error(const char* fmt, ...) XVT_PRINTF_LIKE(1, 2);
void xvt_dlg_warning(const char* fmt, ...) XVT_PRINTF_LIKE(1, 2);
void xvt_dlg_note(const char* fmt, ...) XVT_PRINTF_LIKE(1, 2);

/* Asks a question with buttons b1, b2 and b3 (b2 and b3 may be null for
 * fewer buttons; b1 null counts as "OK") and returns the button chosen, 1 to
 * 3. Closing the dialog without a button chooses the last button. */
int xvt_dlg_ask(const char* b1, const char* b2, const char* b3, const char* fmt, ...)
    XVT_PRINTF_LIKE(4, 5);

/* Asks for a text of at most size - 1 bytes, offering default_text (may be
 * null); returns buf holding the answer, or null when cancelled (buf is then
 * left alone) or when buf is null or size below 2. */
char* xvt_dlg_string_prompt(const char* message, const char* default_text, char* buf, int size);

/* Results of the file dialogs; success first. */
enum xvt_file_result {
    XVT_FILE_OK = 0,     /* a file was chosen: spec's dir and name hold it */
    XVT_FILE_CANCEL = 1, /* nothing chosen; spec unchanged */
    XVT_FILE_DIR = 2,    /* a directory was chosen: spec's dir holds it, name is "" */
};

/* Asks for an existing file to open, starting in spec's directory, showing
 * files of spec's type (all files for ""), titled prompt. */
int xvt_dlg_file_open(xvt_file_spec* spec, const char* prompt);

/* Asks for a file to save, likewise, proposing spec's name. */
int xvt_dlg_file_save(xvt_file_spec* spec, const char* prompt);

/* The terminal bell. */
void xvt_dlg_beep();

/* Makes modal dialog res_id (a definition of kind dialog) with handler eh
 * and data, places it over the centre of the main window (see
 * xvtwin_centre_on_main; the handler may move it during its create event),
 * sends it its create event, shows it and returns once it is destroyed. False, sending nothing, when the definition is missing or not a
 * dialog, when eh is null or when no application runs; true otherwise. */
bool xvt_dlg_create_res(long res_id, xvt_handler eh, void* app_data);

#endif
