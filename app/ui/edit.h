/* app/ui/edit.h: the confirmation loops of Edit > Delete, Copy, Cut and
 * Paste: each selected entity (each clipboard copy for Paste) whose kind
 * offers the slot is asked about with the four-button dialog (the one
 * button, all of them, skip, cancel), newest mark first.
 */
#ifndef APP_EDIT_H
#define APP_EDIT_H

void edit_delete_confirm();
/* Copy and Cut first empty the clipboard. */
void edit_copy_confirm();
void edit_cut_confirm();
/* Paste asks only while Verbose is on; otherwise it pastes every copy. */
void edit_paste_confirm();
/* The "List: " text naming up to three names, ",......" when more follow. */
void edit_confirm_list_text(const char* const* names, int count, char* out, int size);

#endif
