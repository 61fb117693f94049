/* xvt/xvttimer.h: repeating timers whose events reach a window's handler.
 *
 * Provides:
 *   xvt_timer_create, xvt_timer_destroy
 *   xvttimer_window_gone, xvttimer_reset, xvttimer_count   (internal)
 *
 * Meanings kept for the callers: a timer repeats until destroyed; its events
 * arrive only while events are dispatched (xvt_app_process_pending_events or
 * a modal dialog), never in the middle of other work. A timer ends with its
 * window.
 */
#ifndef XVT_XVTTIMER_H
#define XVT_XVTTIMER_H

#include "xvt/xvttypes.h"

/* Failure value of xvt_timer_create. */
#define XVT_TIMER_ERROR (-1L)

/* Starts a repeating timer of interval_ms milliseconds (at least 1) for
 * window win, whose handler receives timer events carrying the returned id
 * (a positive number, never reused). XVT_TIMER_ERROR for a bad window or
 * interval. */
long xvt_timer_create(xvt_win win, long interval_ms);

/* Stops a timer; unknown ids are ignored. */
void xvt_timer_destroy(long id);

/* ---- internal to platform/xvt ---- */

/* Stops every timer of a window that is going. */
void xvttimer_window_gone(xvt_win win);

/* Stops every timer (the application's end). */
void xvttimer_reset();

/* Number of running timers (tests). */
int xvttimer_count();

#endif
