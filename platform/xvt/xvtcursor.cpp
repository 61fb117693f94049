/* xvt/xvtcursor.cpp: cursors and the pointer trap over QWidget's cursor and
 * mouse grab. See xvtcursor.h.
 *
 * Provides: xvt_win_set_cursor, xvt_win_trap_pointer,
 * xvt_win_release_pointer; xvtcursor_trapped, xvtcursor_reset.
 *
 * The application-wide cursor is Qt's override cursor, used as a single
 * slot rather than Qt's stack: the application sets the busy cursor and the
 * arrow back without counting, so this module keeps at most one override.
 */
#include "xvt/xvtcursor.h"

#include "xvt/xvtpict.h"
#include "xvt/xvtrec.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

/* The pointer's state in the one GUI thread; xvtcursor_reset clears it. */
static struct {
    xvt_win trapped;  /* window the pointer is trapped to, or null */
    QWidget* grabber; /* its client area, which holds Qt's mouse grab */
    bool overridden;  /* an application-wide cursor is set */
} s_cur;

/* The Qt cursor for a cursor of the callers; false for an unknown one. */
static bool qt_cursor(long cursor, QCursor* out) {
    if (cursor == XVT_CURSOR_ARROW) {
        *out = QCursor(Qt::ArrowCursor);
        return true;
    }
    if (cursor == XVT_CURSOR_WAIT) {
        *out = QCursor(Qt::WaitCursor);
        return true;
    }
    return cursor >= 1000 && xvtpict_cursor(cursor, out);
}

static void set_app_cursor(long cursor, const QCursor& c) {
    if (cursor == XVT_CURSOR_ARROW) {
        if (s_cur.overridden) QGuiApplication::restoreOverrideCursor();
        s_cur.overridden = false;
    } else if (s_cur.overridden) {
        QGuiApplication::changeOverrideCursor(c);
    } else {
        QGuiApplication::setOverrideCursor(c);
        s_cur.overridden = true;
    }
}

bool xvt_win_set_cursor(xvt_win win, long cursor) {
    xvtrec* rec = xvtrec_get(win);
    QCursor c;
    if (rec == nullptr || !qt_cursor(cursor, &c)) return false;
    if (rec->type == XVT_W_TASK || rec->type == XVT_W_SCREEN) {
        set_app_cursor(cursor, c);
        return true;
    }
    if (rec->client == nullptr) return false;
    rec->client->setCursor(c);
    return true;
}

bool xvt_win_trap_pointer(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->client == nullptr || rec->type >= XVT_W_BUTTON) return false;
    if (!rec->client->isVisible()) return false;
    xvt_win_release_pointer();
    rec->client->grabMouse();
    s_cur.trapped = win;
    s_cur.grabber = rec->client;
    return true;
}

void xvt_win_release_pointer() {
    if (s_cur.trapped == nullptr) return;
    // The grab went with the widget when the window was destroyed meanwhile.
    if (xvtrec_get(s_cur.trapped) != nullptr && QWidget::mouseGrabber() == s_cur.grabber)
        s_cur.grabber->releaseMouse();
    s_cur.trapped = nullptr;
    s_cur.grabber = nullptr;
}

xvt_win xvtcursor_trapped() {
    if (s_cur.trapped != nullptr && xvtrec_get(s_cur.trapped) == nullptr) {
        s_cur.trapped = nullptr;
        s_cur.grabber = nullptr;
    }
    return s_cur.trapped;
}

void xvtcursor_reset() {
    xvt_win_release_pointer();
    if (s_cur.overridden) QGuiApplication::restoreOverrideCursor();
    s_cur.overridden = false;
}
