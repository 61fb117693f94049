/* win32/msgbox.h: MessageBoxA of the Win32 subset the engine calls, and its
 * test responder.
 *
 * MessageBoxA shows a modal Qt message box when a display exists and writes
 * "<caption>: <text>" to standard error otherwise (a console without X has
 * nobody to answer a box). While the test responder is installed, no box is
 * shown: each call is recorded and answered at once from the responder's
 * script, so no test ever blocks on a box.
 */
#ifndef WIN32_MSGBOX_H
#define WIN32_MSGBOX_H

#include "win32/wintypes.h"

/* Box types (combinable) and answers, as callers pass and test them. */
#define MB_OK 0x00000000u
#define MB_ICONSTOP 0x00000010u /* stop sign: the engine's fatal box */
#define MB_TASKMODAL 0x00002000u
#define IDOK 1

/* Shows text in a modal box titled caption and waits until it is closed.
 * owner may be null (no owner window). Returns the button chosen: IDOK
 * (also when there is no display). Null text or caption count as "". */
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

/* TEST HOOK: installs the responder. Calls are then answered in order from
 * answers[0..count-1] (copied), and with IDOK once the script is used up.
 * answers may be null when count is 0. Installing again restarts the script
 * and clears the record. */
void w32_msgbox_respond(const int* answers, int count);

/* TEST HOOK: removes the responder and clears its record. */
void w32_msgbox_stop();

/* Number of calls recorded since the responder was installed (0 when none
 * is installed). */
int w32_msgbox_count();

/* Text, caption and type of recorded call i (0 the first); "" and 0 for an
 * index out of range. The strings stay valid until the responder is
 * installed again or removed. */
const char* w32_msgbox_text(int index);
const char* w32_msgbox_caption(int index);
UINT w32_msgbox_type(int index);

#endif
