/* app/pace.cpp: the pace of the main loop (see pace.h). */
#include "pace.h"

#include "ziz.h"

#include "xvt/xvt.h"

/* ---- Module state ------------------------------------------------------- */

static struct {
    bool started; /* a frame has been scheduled */
    double due;   /* engine clock, seconds: when the next frame may start */
} PACE = {false, 0.0};

/* ---- Pacing ------------------------------------------------------------- */

void pace_frame() {
    const int cap = ZIZuniverse_getframecap();
    if (cap <= 0) {
        PACE.started = false;
        return;
    }
    const double period = 1.0 / (double)cap;
    const double now = ZIZtime_now();
    if (!PACE.started || now > PACE.due + period) {
        PACE.started = true;
        PACE.due = now + period;
        return;
    }
    // The rest of the frame's time is spent waiting for events, which are
    // served as they come rather than at the next frame; an event that ends
    // the wait early leaves what remains to a plain sleep. Whole
    // milliseconds, cut short: waking a little early is made up by the
    // schedule, which moves on by whole periods.
    if (now < PACE.due) {
        xvt_app_wait_events((long)((PACE.due - now) * 1000.0));
        const double woke = ZIZtime_now();
        if (woke < PACE.due) ZIZtime_sleep((unsigned)((PACE.due - woke) * 1000.0));
    }
    PACE.due += period;
}

void pace_reset() {
    PACE.started = false;
}
