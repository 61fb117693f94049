/* xvt/xvtapp.h: the toolkit application: start, end, attributes and the
 * dispatch of pending events.
 *
 * Provides:
 *   xvt_app_create                  the Qt application, the task window and its
 *                                   create event, inside which the program runs
 *   xvt_app_destroy                 destroys every window, the task window last
 *   xvt_app_allow_quit              answers a quit event's query
 *   xvt_app_process_pending_events  dispatches everything that is pending
 *   xvt_app_wait_events             waits a bounded time for events, then
 *                                   dispatches them
 *   xvt_app_get_handled_events      how many events reached the handlers
 *   xvt_app_set_attr, xvt_app_get_attr   application attributes
 *   xvt_app_get_task_win, xvt_app_get_screen_win
 *
 * Meanings kept for the callers: nothing here runs an event loop of its own;
 * the application's main loop calls xvt_app_process_pending_events (and,
 * to rest between frames, xvt_app_wait_events). A quit
 * event first asks (query flag set); when the task window's handler answers
 * with xvt_app_allow_quit, a second quit event with the flag clear follows,
 * and a handler that destroys the application then ends the process, since
 * no window is left for the application's loop to serve.
 */
#ifndef XVT_XVTAPP_H
#define XVT_XVTAPP_H

#include "xvt/xvttypes.h"

#include <cstdint>

/* The application's configuration handed to xvt_app_create. Strings are
 * copied. */
struct xvt_config {
    long menu_bar_id;          /* menu bar definition of the task window, 0 none */
    long about_box_id;         /* 0: no about box (no other value is supported) */
    const char* base_name;     /* program base name, e.g. for help files */
    const char* appl_name;     /* application name, titles of standard dialogs */
    const char* taskwin_title; /* title of the task window */
};
static_assert(std::is_trivial_v<xvt_config>);

/* Application attributes. */
enum {
    XVT_ATTR_SCREEN_WINDOW = 300, /* read: the screen window (xvt_win) */
    XVT_ATTR_EVENT_HOOK = 710,    /* read/write: the xvt_event_hook, 0 for none */
    XVT_ATTR_TASK_WINDOW = 10001, /* read: the task window (xvt_win) */
};

/* Makes the one Qt application (or takes the one that exists), sets numeric
 * formatting to the "C" locale, makes the task window with task_eh and its
 * menu bar and sends it the create event; the whole program may run inside
 * that event. argv is copied, so the caller's array need not outlive the
 * application. flags: 0 (no flag is defined). Returns false, sending
 * nothing, when no display is reachable, when config or task_eh is null, or
 * when an application of this layer is already running; true once the
 * create event has returned. */
bool xvt_app_create(int argc, char** argv, unsigned long flags, xvt_handler task_eh,
                    const xvt_config* config);

/* Destroys every window (each gets its destroy event, children before their
 * window), stops every timer, then sends the task window its destroy event
 * and forgets it and the attributes. Nothing when no application runs. The
 * Qt application itself stays for the rest of the process. */
void xvt_app_destroy();

/* Called by the task window's handler during a quit event with its query flag
 * set: the application may end. */
void xvt_app_allow_quit();

/* Dispatches every pending event (input, timers, update events) and carries
 * out deferred deletions, then returns; it never waits. */
void xvt_app_process_pending_events();

/* Waits until an event comes or `milliseconds` have passed, whichever is
 * first, then does what xvt_app_process_pending_events does. The process
 * sleeps while it waits. Returns at once for 0 or less. */
void xvt_app_wait_events(long milliseconds);

/* How many events have reached the handlers of the application's windows
 * since the process began: input, commands, controls, size, close and the
 * rest, but no timer events and no update events (those only repaint a
 * window of the toolkit). A main loop that compares the count between
 * passes learns whether a handler may have changed something. */
unsigned long xvt_app_get_handled_events();

/* Sets an application attribute, also before xvt_app_create (the program
 * sets its own first); xvt_app_destroy forgets them all. XVT_ATTR_EVENT_HOOK
 * takes an xvt_event_hook cast to intptr_t (0 removes it); read-only
 * attributes are left alone; any other attribute is kept as given and has no
 * effect in this layer. */
void xvt_app_set_attr(long attr, std::intptr_t value);

/* Reads an application attribute; 0 for one never set, and for the screen
 * and task windows while no application runs. */
std::intptr_t xvt_app_get_attr(long attr);

/* The task window, null while no application runs. */
xvt_win xvt_app_get_task_win();

/* The screen window (its client rectangle is the screen's usable area), null
 * while no application runs. */
xvt_win xvt_app_get_screen_win();

/* ---- internal to platform/xvt ---- */

/* The installed application event hook, or null. */
xvt_event_hook xvtapp_event_hook();

/* The help file handed to the event hook: the one opened last that is
 * still open, else null. */
xvt_help_file xvtapp_help_file();

/* The configured application name ("" before xvt_app_create). */
const char* xvtapp_name();

#endif
