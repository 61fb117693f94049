/* app/pace.h: the pace of the main loop.
 *
 * The loop draws at most the engine's frame cap of frames a second: the
 * display's refresh (60 where the display gives none), or the settings'
 * "maxframerate" (0: no cap). What is left of each frame's time is given
 * back to the system, waiting for the toolkit's events (served as they
 * come) and, once one came, sleeping, so an idle program costs little and
 * flying, whose steps are timed, looks the same on every machine. The
 * clock and the sleep are the engine's, which tests can replace.
 */
#ifndef APP_PACE_H
#define APP_PACE_H

/* Called once at the end of every pass of the main loop: waits until the
 * next frame is due, serving events meanwhile. A pass that overran its
 * frame by more than a frame's time starts the schedule afresh rather than
 * rushing frames to catch up. */
void pace_frame();

/* Forgets the schedule: the next pass waits for nothing. */
void pace_reset();

#endif
