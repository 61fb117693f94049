/* xvt/xvtresponder.h: the test responder: answers every standard dialog and
 * every modal resource dialog from a script, and records every text shown,
 * so that no test ever waits on a dialog.
 *
 * Provides:
 *   xvt_responder_install, xvt_responder_remove, xvt_responder_installed
 *   xvt_responder_clear
 *   xvt_responder_push_button, _push_text, _push_cancel, _push_file,
 *   _push_dir, _push_control                       the script
 *   xvt_responder_record_count, xvt_responder_record, xvt_responder_script_left
 *   xvtresponder_take, xvtresponder_add_record     (internal) for the dialogs
 *
 * NOTE: this is a test hook. While it is installed no dialog is shown:
 * - error, warning and note dialogs are recorded and take no answer;
 * - every other dialog takes the next answer of the script. An answer that
 *   does not fit the dialog (a text for a question) is used up, the dialog
 *   gets its default instead and the record says the answer was not
 *   scripted;
 * - defaults, with the script empty: a question answers its last button (the
 *   one that cancels, where there is one), a string prompt and a file dialog
 *   are cancelled, a modal resource dialog is closed (close event, then
 *   destroyed if still there);
 * - a modal resource dialog is made with its widgets and gets its create
 *   event; its title and the texts of its controls after that event are
 *   recorded; an answer naming a control clicks it (buttons are clicked
 *   through the widget, as a pointer would).
 */
#ifndef XVT_XVTRESPONDER_H
#define XVT_XVTRESPONDER_H

#include <string>

/* What a record is of. */
enum xvt_resp_kind {
    XVT_RESP_ERROR = 1,
    XVT_RESP_WARNING = 2,
    XVT_RESP_NOTE = 3,
    XVT_RESP_ASK = 4,       /* detail: the buttons' texts, one a line */
    XVT_RESP_PROMPT = 5,    /* detail: the default text */
    XVT_RESP_FILE_OPEN = 6, /* text: the prompt; detail: directory, type, name, one a line */
    XVT_RESP_FILE_SAVE = 7, /* as FILE_OPEN */
    XVT_RESP_DIALOG = 8,    /* text: the title; detail: control texts, one a line */
    XVT_RESP_BEEP = 9,
};

/* One recorded dialog. Strings stay valid until xvt_responder_clear. */
struct xvt_resp_record {
    int kind;           /* xvt_resp_kind */
    const char* text;   /* the message (prompt, title) */
    const char* detail; /* see xvt_resp_kind */
    int answer;         /* question: button 1..3; prompt: 1 answered, 0 cancelled;
                           file dialogs: xvt_file_result; dialog: control id, -1 closed;
                           others 0 */
    bool scripted;      /* the answer came from the script (false: default) */
};

/* Installs the responder (script and records kept as they are). */
void xvt_responder_install();

/* Removes it: dialogs are shown again. */
void xvt_responder_remove();

bool xvt_responder_installed();

/* Empties the script and the records. */
void xvt_responder_clear();

/* Script: the next question answers button n (1..3). */
void xvt_responder_push_button(int n);
/* The next string prompt answers text. */
void xvt_responder_push_text(const char* text);
/* The next prompt, file dialog, question or resource dialog is cancelled
 * (a question with its last button, a resource dialog closed). */
void xvt_responder_push_cancel();
/* The next file dialog chooses file name in directory dir (a path, taken
 * as given). */
void xvt_responder_push_file(const char* dir, const char* name);
/* The next file dialog chooses directory dir. */
void xvt_responder_push_dir(const char* dir);
/* The next modal resource dialog gets a click on control id. */
void xvt_responder_push_control(long id);

/* Records, oldest first. */
int xvt_responder_record_count();
/* Record i, null out of range. */
const xvt_resp_record* xvt_responder_record(int i);
/* Answers not yet used. */
int xvt_responder_script_left();

/* ---- internal to platform/xvt ---- */

enum {
    XVTRESP_BUTTON = 1,
    XVTRESP_TEXT,
    XVTRESP_CANCEL,
    XVTRESP_FILE,
    XVTRESP_DIR,
    XVTRESP_CONTROL
};

/* One scripted answer. */
struct xvtresp_answer {
    int kind;         /* XVTRESP_... */
    long number;      /* button number or control id */
    std::string text; /* prompt text, or the chosen directory */
    std::string name; /* chosen file name */
};

/* Takes the next answer of the script; false when it is empty. */
bool xvtresponder_take(xvtresp_answer* out);

/* Adds a record. */
void xvtresponder_add_record(int kind, const std::string& text, const std::string& detail,
                             int answer, bool scripted);

#endif
