/* xvt/xvtrec.h: the layer's record of every window and control, and the
 * delivery of events to window handlers. Internal to platform/xvt: the
 * application never includes it (tests may, to reach the widgets).
 *
 * Provides:
 *   xvtrec_new, xvtrec_free, xvtrec_get        make, free and look up records
 *   xvtrec_children                            a window's children in creation order
 *   xvtrec_of_widget, xvtrec_bind_widget       from a Qt widget to its record
 *   xvtrec_widget                              the widget shown for a handle
 *   xvtrec_send, xvtrec_send_control           event delivery
 *   xvtrec_in_handler                          whether a handler is running
 *   xvtrec_handled                             events handed to handlers so far
 *   xvtrec_reset, xvtrec_count                 for the application's end and tests
 *   xvtrec_copy_text                           texts handed out to callers' buffers
 *
 * Invariants: every record is in the registry from xvtrec_new to xvtrec_free;
 * handles are never reused, so a stale handle finds nothing. A record's
 * widgets belong to Qt's parent chain: `top` is the widget the layer shows,
 * moves and deletes, and it owns `client` and every control widget inside.
 */
#ifndef XVT_XVTREC_H
#define XVT_XVTREC_H

#include "xvt/xvttypes.h"

#include <cstddef>
#include <vector>

class QWidget;
class QMenuBar;
struct xvtdraw_state;

/* Longest title or control text kept by a record, terminating zero
 * included. */
#define XVT_TITLE_MAX 256

/* Life of a record:
 *
 *   BUILDING --(create event delivered: xvtwin)--> LIVE
 *   LIVE --(xvt_win_destroy / xvt_app_destroy)--> DESTROYING --(xvtrec_free)--> gone
 *
 * Handlers receive only the create event while BUILDING and only the destroy
 * event while DESTROYING; every other event is dropped then. */
enum xvtrec_state { XVTREC_BUILDING = 0, XVTREC_LIVE = 1, XVTREC_DESTROYING = 2 };

struct xvtrec {
    xvt_win handle;            /* this record's own handle */
    int type;                  /* xvt_win_type */
    long id;                   /* resource id (windows) or control id (controls) */
    xvt_handler handler;       /* windows only; controls report to their parent's */
    void* app_data;            /* the application's data (xvt_win_set_data) */
    xvt_win parent;            /* task window for top windows; owning window otherwise */
    int state;                 /* xvtrec_state */
    QWidget* top;              /* frame of a top window, the panel, or the control widget */
    QWidget* client;           /* client area of a window; the control widget itself */
    QMenuBar* menubar;         /* menu bar of a window with one, else null */
    long menubar_id;           /* its definition id, 0 for none */
    bool invisible;            /* the definition asked for the window to start hidden */
    char title[XVT_TITLE_MAX]; /* kept for widgets that show no title */
    bool update_pending;       /* an update event waits for the next dispatch */
    xvt_rect update_rect;      /* the area it covers */
    int sbar_track_pos;        /* last position of a thumb drag (scroll bars) */
    bool sbar_tracked;         /* a thumb drag moved since it began */
    xvtdraw_state* draw;       /* windows: backing image and drawing tools, made on
                                  first use by xvtdraw and freed with the record */
    QWidget* toolbar;          /* top windows: the kit's toolbar standing between
                                  the menu bar and the client area, else null */
};
static_assert(std::is_trivial_v<xvtrec>);

/* Makes a record of the given type under parent (which may be null for the
 * task window and the screen), registers it with a fresh handle and state
 * BUILDING; every other field is zero. Never null. Freed by xvtrec_free. */
xvtrec* xvtrec_new(int type, xvt_win parent);

/* Unregisters and frees the record and its drawing state. Widgets are not
 * touched. */
void xvtrec_free(xvtrec* rec);

/* The record of a handle, or null for null, unknown or freed handles. */
xvtrec* xvtrec_get(xvt_win win);

/* Appends the handles of parent's direct children (panels and controls) to
 * out in creation order. */
void xvtrec_children(xvt_win parent, std::vector<xvt_win>& out);

/* Marks a widget as belonging to a record (its client area or the control),
 * so that xvtrec_of_widget finds it. */
void xvtrec_bind_widget(QWidget* w, xvt_win win);

/* The record handle of a widget or of its nearest bound ancestor; null when
 * the widget belongs to no live record. */
xvt_win xvtrec_of_widget(const QWidget* w);

/* The widget the layer shows for a handle (frame, panel or control); null
 * for the task window, the screen and bad handles. For tests. */
QWidget* xvtrec_widget(xvt_win win);

/* Delivers ev to win's handler: first through the application event hook,
 * which may consume it, then to the handler, honouring the record's state.
 * Safe when the handler destroys the window. */
void xvtrec_send(xvt_win win, xvt_event* ev);

/* Whether a window handler is running now (the task window's create event,
 * inside which the whole program runs, does not count). Widgets must not be
 * deleted then: the handler may have been called from one of them. */
bool xvtrec_in_handler();

/* How many events have been handed to handlers so far, timer and update
 * events left out. Never goes back, not even with xvtrec_reset. */
unsigned long xvtrec_handled();

/* Delivers a control event for control ctl to its window's handler, with
 * ci's type and win filled from the control. */
void xvtrec_send_control(xvt_win ctl, xvt_ctl_info ci);

/* Frees every record (the application's end, and tests). Widgets are not
 * touched. */
void xvtrec_reset();

/* Number of live records (tests). */
int xvtrec_count();

/* Copies len bytes of UTF-8 text into buf of size bytes (size >= 1), cut so
 * that it fits with its terminating zero and never ends inside a character;
 * returns buf. */
char* xvtrec_copy_text(const char* text, std::size_t len, char* buf, int size);

#endif
