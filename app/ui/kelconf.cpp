/* app/ui/kelconf.cpp: the confirmation dialog's handler. */
#include "ui/kelconf.h"

#include "model/workspace.h"
#include "ui/help.h"

#include "xvt/xvt.h"

long confirm_eh(xvt_win win, xvt_event* ev) {
    // The record is fetched afresh at each event, so it and its answer must outlive the dialog.
    confirm_rec* rec = (confirm_rec*)xvt_win_get_data(win);
    switch (ev->type) {
    case XVT_E_CREATE:
        if (rec != nullptr) {
            xvt_win_set_title(xvt_win_get_ctl(win, 5), rec->message != nullptr ? rec->message : "");
            // Text k labels button k + 1, so an answer of 1 means texts[0] was chosen and 4 means
            // texts[3].
            for (int k = 0; k < 4; ++k)
                xvt_win_set_title(xvt_win_get_ctl(win, k + 1),
                                  rec->texts[k] != nullptr ? rec->texts[k] : "");
        }
        break;
    case XVT_E_CONTROL:
        if (ev->v.ctl.id >= 1 && ev->v.ctl.id <= 4) {
            // Without a record or an answer pointer the button still closes the dialog, and the
            // choice is simply not reported.
            if (rec != nullptr && rec->answer != nullptr) *rec->answer = (s32)ev->v.ctl.id;
            xvt_win_destroy(win);
            return 0;
        }
        break;
    case XVT_E_CLOSE:
        // Closing otherwise leaves the caller's answer as it stood.
        xvt_win_destroy(win);
        return 0;
    case XVT_E_DESTROY:
        help_assoc_forget(win);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}
