/* xvt/xvtevent.h: the Qt widgets behind windows, and the turning of their Qt
 * events into the layer's event records.
 *
 * Provides:
 *   xvt_tx_process_event            the text-edit layer's event processing
 *   xvtevent_new_frame              (internal) the frame of a top window or dialog
 *   xvtevent_new_client             (internal) a client area or panel
 *   xvtevent_layout_frame           (internal) menu bar, toolbar and client
 *                                   inside a frame
 *   xvtevent_client_offset          (internal) client origin within its frame
 *   xvtevent_watch_control          (internal) Tab, Enter, F1 and focus of a control
 *   xvtevent_invalidate             (internal) an area waits for an update event
 *
 * Meanings kept for the callers: Tab and Enter never move the focus or press
 * a button by themselves; they reach the window's handler as character events
 * 9 and 13 (Shift+Tab as 9 with shift), wherever the focus is in the window.
 * F1 reaches it as a help event. The close box sends a close event and leaves
 * the window standing. Update events are delivered during the next dispatch,
 * never from inside Qt's painting, and only for areas invalidated or newly
 * exposed: the client area's paint code shows the window's backing image
 * (xvtdraw.h).
 */
#ifndef XVT_XVTEVENT_H
#define XVT_XVTEVENT_H

#include "xvt/xvttypes.h"

class QRect;
class QWidget;

/* The text-edit layer's processing of an event, which the application hands
 * every event to. Multi-line text-edit objects do not exist in this layer,
 * so no event concerns it: the answer is always false (not consumed). */
bool xvt_tx_process_event(xvt_win win, xvt_event* ev);

/* ---- internal to platform/xvt ---- */

/* A top-level frame for window win; dialog frames are application-modal
 * dialog windows. Its close box and activation go to win. */
QWidget* xvtevent_new_frame(xvt_win win, bool dialog);

/* A client area of window win inside parent (a frame, or a window's client
 * area for a panel): mouse, keys, size and exposure go to win. */
QWidget* xvtevent_new_client(xvt_win win, QWidget* parent);

/* Places win's menu bar across the top of its frame, its toolbar (when it
 * has one that is not hidden) below that, and the client area below them. */
void xvtevent_layout_frame(xvt_win win);

/* Height of win's menu bar and toolbar above its client area within the
 * frame (0 for windows without either and for panels). */
int xvtevent_client_offset(xvt_win win);

/* Area r of win's client area waits for an update event, which the next
 * dispatch delivers covering every area invalidated meanwhile; the screen
 * shows the area again from the backing image. */
void xvtevent_invalidate(xvt_win win, const QRect& r);

/* Routes a control's Tab, Enter and F1 keys to its window, and an edit
 * field's focus changes as control events. */
void xvtevent_watch_control(QWidget* w);

#endif
