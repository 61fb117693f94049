/* app/ui/kelperc.cpp: the progress window's handler; the window itself is
 * driven by progress_window (tools). */
#include "ui/kelperc.h"

#include "model/workspace.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

long percent_done_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
        dialog_common_event(nullptr, win, ev);
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}
