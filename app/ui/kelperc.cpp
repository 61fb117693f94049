/* app/ui/kelperc.cpp: the progress window's handler; the window itself is
 * driven by progress_window (tools). */
#include "ui/kelperc.h"

#include "kelmora.h"

#include "xvt/xvt.h"

long percent_done_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_DESTROY:
        help_assoc_forget(win);
        break;
    case XVT_E_UPDATE:
        xvt_draw_clear(win, xvt_draw_get_back_color(win));
        break;
    case XVT_E_CLOSE:
        xvt_win_destroy(win);
        return 0;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}
