/* app/ui/quit.cpp: the quit question and the request that ends the main
 * loop; see quit.h. */
#include "ui/quit.h"

#include "documents/project.h"
#include "model/enviro.h"

#include "xvt/xvt.h"

/* One program, one main loop: the request is cleared by project_new_state
 * at start-up. */
static struct {
    u8 requested; /* the main loop ends at its next pass */
} Q;

u8 quit_requested() { return Q.requested; }
void quit_set_requested(u8 requested) { Q.requested = requested; }

bool quit_can_close() {
    return true;
}

bool quit_unsaved_work_resolved() {
    if (all_saved(MASK_SAVEABLE)) return true;
    int answer = xvt_dlg_ask("Save", "Discard", "Cancel",
                             "The project has been modified, would you like to save it");
    if (answer == 1) {
        project_save(1);
        return all_saved(MASK_SAVEABLE);
    }
    if (answer == 2) {
        universe_clear();
        return true;
    }
    return false;
}

void quit_program() {
    app_message("\nexiting kelmora\n");
    if (!quit_unsaved_work_resolved()) return;
    Q.requested = 1;
}

