/* win32/winuser.cpp: windows, window classes, the message queue, capture,
 * cursors and screen metrics over Qt Gui. See winuser.h for the list of
 * calls and the meanings they keep.
 *
 * How messages flow: a W32window turns the Qt events it receives into
 * messages appended to the layer's one queue (PostMessageA does the same for
 * callers). PeekMessageA first lets Qt process whatever is pending, so the
 * events of every window, the toolkit's included, are handled during the
 * engine's pump; then it hands out queued messages oldest first, and WM_QUIT
 * only when nothing else waits. SendMessageA and DispatchMessageA call the
 * window's procedure directly.
 *
 * Destroyed windows: DestroyWindow sends the last messages, drops the
 * window's queued messages and hides its surface, but keeps the object in a
 * graveyard until the next PeekMessageA made outside any procedure. A stale
 * handle thus never matches a new window while code that saw the old one
 * may still be running, and every call refuses it (IsWindow is false).
 */
#include "win32/winuser.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <strings.h>
#include <vector>

#include "win32/qtapp.h"
#include "win32/winqt.h"

/* Height given for one caption. Linux has no fixed caption height; the
 * engine only adds it back to SM_CYFULLSCREEN, so the sum is the available
 * height whatever the value. */
#define W32_CAPTION_HEIGHT 20

/* A standard cursor: its IDC_ number and the Qt shape shown for it. */
struct W32cursor {
    std::uintptr_t id;
    Qt::CursorShape shape;
};

static W32cursor s_cursors[] = {
    {32512, Qt::ArrowCursor},
    {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},
};

/* A registered class; the name is kept apart because the record's name
 * pointer must not point into a string that moves. */
struct W32class {
    std::string name;
    WNDCLASSA wc;
};

/* The layer's state. One process, one thread, one queue: everything here is
 * global, as the Win32 thread state it stands for. w32_user_reset clears it
 * for tests. Invariants: every window on `windows` is alive (dead == false);
 * every window on `graveyard` is dead and has no queued message. */
static struct {
    std::vector<W32class> classes;     /* registered classes, in order */
    std::vector<W32window*> windows;   /* live windows, creation order */
    std::vector<W32window*> graveyard; /* destroyed, freed at a top-level peek */
    std::deque<MSG> queue;             /* posted messages, oldest first */
    bool quit;                         /* WM_QUIT posted and not yet taken */
    int quitcode;                      /* its exit code */
    W32window* capture;                /* window holding the mouse capture */
    W32window* destroying;             /* window inside DestroyWindow */
    W32window* focus;                  /* window whose WM_SETFOCUS was queued last,
                                          until its WM_KILLFOCUS; null when none */
    HCURSOR cursor;                    /* shown by SetCursor; null: the arrow */
    bool cursorpushed;                 /* our override cursor is on Qt's stack */
    int dispatching;                   /* procedures running now (nesting depth) */
    unsigned long activity;            /* exposures, resizes and input seen; never reset */
} s_user;

static void post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
static LRESULT call_proc(W32window* w, UINT message, WPARAM wparam, LPARAM lparam);
static void bury(W32window* w);
static void free_graveyard();
static int virtual_key(int qtkey);
static WPARAM mouse_keys(const QMouseEvent* e);
static LPARAM pack_point(int x, int y);
static void place(W32window* w, int x, int y, int width, int height);
static W32class* find_class(LPCSTR name);

/* ---- Window object ------------------------------------------------------ */

W32window::W32window() {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(w32_gl_format());
    dc.window = this;
}

/* Turns the window's Qt events into queued messages. A close request is
 * refused here: the window stays until its procedure destroys it. */
bool W32window::event(QEvent* e) {
    if (e->type() == QEvent::Close) {
        e->ignore();
        if (!dead) post(this, WM_CLOSE, 0, 0);
        return true;
    }
    if (dead) return QWindow::event(e);
    switch (e->type()) {
    case QEvent::Expose:
        // What was covered or never shown holds no picture until drawn.
        if (isExposed()) ++s_user.activity;
        break;
    case QEvent::Move: {
        const QPoint p = static_cast<QMoveEvent*>(e)->pos();
        post(this, WM_MOVE, 0, pack_point(p.x(), p.y()));
        break;
    }
    case QEvent::Resize: {
        ++s_user.activity;
        const QSize s = static_cast<QResizeEvent*>(e)->size();
        WPARAM kind = SIZE_RESTORED;
        if (windowState() & Qt::WindowMinimized)
            kind = SIZE_MINIMIZED;
        else if (windowState() & Qt::WindowMaximized)
            kind = SIZE_MAXIMIZED;
        post(this, WM_SIZE, kind, pack_point(s.width(), s.height()));
        break;
    }
    case QEvent::FocusIn:
        s_user.focus = this;
        post(this, WM_SETFOCUS, 0, 0);
        break;
    case QEvent::FocusOut:
        if (s_user.focus == this) s_user.focus = nullptr;
        post(this, WM_KILLFOCUS, 0, 0);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        ++s_user.activity;
        const auto* m = static_cast<QMouseEvent*>(e);
        const bool down = e->type() == QEvent::MouseButtonPress;
        UINT message = 0;
        if (m->button() == Qt::LeftButton)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (m->button() == Qt::RightButton)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (m->button() == Qt::MiddleButton)
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (message != 0) {
            const QPointF p = m->position();
            post(this, message, mouse_keys(m),
                 pack_point((int)std::floor(p.x()), (int)std::floor(p.y())));
        }
        break;
    }
    case QEvent::MouseMove: {
        ++s_user.activity;
        const auto* m = static_cast<QMouseEvent*>(e);
        const QPointF p = m->position();
        post(this, WM_MOUSEMOVE, mouse_keys(m),
             pack_point((int)std::floor(p.x()), (int)std::floor(p.y())));
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        ++s_user.activity;
        const auto* k = static_cast<QKeyEvent*>(e);
        const int vk = virtual_key(k->key());
        const bool down = e->type() == QEvent::KeyPress;
        if (vk != 0) {
            // Repeat count 1 in bits 0-15; bit 30 marks a key already down.
            LPARAM flags = 1 | ((LPARAM)(k->nativeScanCode() & 0xff) << 16);
            if (k->isAutoRepeat()) flags |= (LPARAM)1 << 30;
            post(this, down ? WM_KEYDOWN : WM_KEYUP, (WPARAM)vk, flags);
        }
        // Win32 gives no character for Delete; X11 types 0x7f for it.
        if (down && k->key() != Qt::Key_Delete) {
            const QString text = k->text();
            for (QChar c : text)
                post(this, WM_CHAR, (WPARAM)c.unicode(), 1);
        }
        break;
    }
    default:
        break;
    }
    return QWindow::event(e);
}

unsigned long w32_window_activity() {
    return s_user.activity;
}

W32window* w32_window(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    // Compare addresses only: a dead handle may no longer point at a window.
    for (W32window* w : s_user.windows)
        if (w == hwnd) return w;
    return nullptr;
}

W32window* w32_dc_window(HDC hdc) {
    if (hdc == nullptr) return nullptr;
    for (W32window* w : s_user.windows)
        if (&w->dc == hdc) return w;
    return nullptr;
}

/* ---- Classes ------------------------------------------------------------ */

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
        wc->lpszClassName[0] == '\0')
        return 0;
    if (find_class(wc->lpszClassName) != nullptr) return 0;
    W32class c{wc->lpszClassName, *wc};
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    s_user.classes.push_back(c);
    // Atoms of registered classes start at 0xC000 on Win32; any non-zero
    // value will do, so keep them in that range.
    return (ATOM)(0xC000 + s_user.classes.size());
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* wc) {
    W32class* c = find_class(name);
    if (c == nullptr) return FALSE;
    if (wc != nullptr) {
        *wc = c->wc;
        wc->lpszClassName = c->name.c_str();
    }
    return TRUE;
}

static W32class* find_class(LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (W32class& c : s_user.classes)
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

/* ---- Windows ------------------------------------------------------------ */

HWND CreateWindowA(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    W32class* c = find_class(class_name);
    if (c == nullptr || !w32_ensure_app()) return nullptr;
    auto* w = new W32window();
    w->proc = c->wc.lpfnWndProc;
    w->style = (LONG_PTR)style;
    w->setTitle(QString::fromLocal8Bit(title != nullptr ? title : ""));
    if (style & WS_POPUP) w->setFlags(Qt::Window | Qt::FramelessWindowHint);
    if (c->wc.hCursor != nullptr) w->setCursor(QCursor(c->wc.hCursor->shape));
    place(w, x, y, width, height);
    // The native window exists from creation on, as a Win32 handle does, so
    // a context can be bound to it before it is shown.
    w->create();
    s_user.windows.push_back(w);
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return w;
}

BOOL DestroyWindow(HWND hwnd) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr || w == s_user.destroying) return FALSE;
    W32window* outer = s_user.destroying;
    s_user.destroying = w;
    // As on Win32: the focus leaves first, then WM_DESTROY, while the handle
    // is still valid. The focus is the one the window's messages gave it,
    // so the procedure sees a consistent story.
    if (s_user.focus == w) {
        s_user.focus = nullptr;
        call_proc(w, WM_KILLFOCUS, 0, 0);
    }
    call_proc(w, WM_DESTROY, 0, 0);
    s_user.destroying = outer;
    if (!w->dead) bury(w);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return w32_window(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int command) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr) return FALSE;
    const BOOL was = w->isVisible() ? TRUE : FALSE;
    if (command == SW_HIDE) {
        w->hide();
    } else {
        w->show();
        if (command != SW_SHOWNOACTIVATE) w->requestActivate();
    }
    return was;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr) return FALSE;
    const QMargins m = w->frameMargins();
    if (!(flags & SWP_NOMOVE)) w->setFramePosition(QPoint(x, y));
    if (!(flags & SWP_NOSIZE))
        w->resize(std::max(1, width - m.left() - m.right()),
                  std::max(1, height - m.top() - m.bottom()));
    if (!(flags & SWP_NOZORDER) && insert_after == HWND_TOP) w->raise();
    if (flags & SWP_SHOWWINDOW) {
        w->show();
        if (!(flags & SWP_NOACTIVATE)) w->requestActivate();
    } else if (flags & SWP_HIDEWINDOW) {
        w->hide();
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr || point == nullptr) return FALSE;
    const QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr) return 0;
    if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc);
    if (index == GWL_STYLE) return w->style;
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr) return 0;
    const LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    if (index == GWLP_WNDPROC)
        w->proc = reinterpret_cast<WNDPROC>(value);
    else if (index == GWL_STYLE)
        w->style = value;
    return old;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (proc == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    s_user.dispatching++;
    const LRESULT r = proc(hwnd, message, wparam, lparam);
    s_user.dispatching--;
    return r;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

/* ---- The message queue -------------------------------------------------- */

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (s_user.dispatching == 0) free_graveyard();
    const bool anyrange = first == 0 && last == 0;
    for (auto it = s_user.queue.begin(); it != s_user.queue.end(); ++it) {
        if (hwnd != nullptr && it->hwnd != hwnd) continue;
        if (!anyrange && (it->message < first || it->message > last)) continue;
        if (msg != nullptr) *msg = *it;
        if (remove & PM_REMOVE) s_user.queue.erase(it);
        return TRUE;
    }
    if (s_user.quit && hwnd == nullptr && (anyrange || (first <= WM_QUIT && WM_QUIT <= last))) {
        if (msg != nullptr) *msg = MSG{nullptr, WM_QUIT, (WPARAM)s_user.quitcode, 0, 0, {0, 0}};
        if (remove & PM_REMOVE) s_user.quit = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    W32window* w = w32_window(msg->hwnd);
    if (w == nullptr) return 0;
    return call_proc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd != nullptr && w32_window(hwnd) == nullptr) return FALSE;
    post(hwnd, message, wparam, lparam);
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    W32window* w = w32_window(hwnd);
    if (w == nullptr) return 0;
    return call_proc(w, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
    s_user.quit = true;
    s_user.quitcode = exit_code;
}

/* ---- Capture and cursors ------------------------------------------------ */

HWND SetCapture(HWND hwnd) {
    W32window* w = w32_window(hwnd);
    W32window* before = s_user.capture;
    if (w == nullptr) return before;
    if (before != nullptr && before != w) before->setMouseGrabEnabled(false);
    s_user.capture = w;
    w->setMouseGrabEnabled(true);
    return before;
}

BOOL ReleaseCapture() {
    if (s_user.capture != nullptr) s_user.capture->setMouseGrabEnabled(false);
    s_user.capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    return s_user.capture;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr) return nullptr;
    for (W32cursor& c : s_cursors)
        if ((std::uintptr_t)name == c.id) return &c;
    return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR before = GetCursor();
    s_user.cursor = cursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return before;
    // Our cursor rides on Qt's override stack (it shows over every window,
    // the toolkit's included, as a Win32 cursor does); the arrow is no
    // override at all.
    const bool arrow = cursor == nullptr || cursor->shape == Qt::ArrowCursor;
    if (arrow) {
        if (s_user.cursorpushed) QGuiApplication::restoreOverrideCursor();
        s_user.cursorpushed = false;
    } else if (s_user.cursorpushed) {
        QGuiApplication::changeOverrideCursor(QCursor(cursor->shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(cursor->shape));
        s_user.cursorpushed = true;
    }
    return before;
}

HCURSOR GetCursor() {
    return s_user.cursor != nullptr ? s_user.cursor : &s_cursors[0];
}

/* ---- Screen metrics ----------------------------------------------------- */

int GetSystemMetrics(int index) {
    if (!w32_ensure_app()) return 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    switch (index) {
    case SM_CXSCREEN:
        return screen->geometry().width();
    case SM_CYSCREEN:
        return screen->geometry().height();
    case SM_CYCAPTION:
        return W32_CAPTION_HEIGHT;
    case SM_CXFULLSCREEN:
        return screen->availableGeometry().width();
    case SM_CYFULLSCREEN:
        return std::max(0, screen->availableGeometry().height() - W32_CAPTION_HEIGHT);
    default:
        return 0;
    }
}

/* ---- Device contexts ---------------------------------------------------- */

HDC GetDC(HWND hwnd) {
    W32window* w = w32_window(hwnd);
    return w != nullptr ? &w->dc : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    W32window* w = w32_window(hwnd);
    return (w != nullptr && hdc == &w->dc) ? 1 : 0;
}

/* ---- Tests -------------------------------------------------------------- */

void w32_user_reset() {
    ReleaseCapture();
    SetCursor(nullptr);
    s_user.cursor = nullptr;
    while (!s_user.windows.empty())
        bury(s_user.windows.back());
    free_graveyard();
    s_user.classes.clear();
    s_user.queue.clear();
    s_user.quit = false;
    s_user.quitcode = 0;
    s_user.destroying = nullptr;
    s_user.focus = nullptr;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Appends one message to the queue. */
static void post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    s_user.queue.push_back(MSG{hwnd, message, wparam, lparam, 0, {0, 0}});
}

/* Runs the window's procedure, counting the nesting so that the graveyard
 * is only emptied when no procedure can still hold a stale handle. */
static LRESULT call_proc(W32window* w, UINT message, WPARAM wparam, LPARAM lparam) {
    s_user.dispatching++;
    const LRESULT r = w->proc != nullptr ? w->proc(w, message, wparam, lparam)
                                         : DefWindowProcA(w, message, wparam, lparam);
    s_user.dispatching--;
    return r;
}

/* Takes a window out of the living: its handle becomes invalid, its queued
 * messages go, capture and a current context on it are released and its
 * surface is destroyed. The object itself waits in the graveyard. */
static void bury(W32window* w) {
    w->dead = true;
    if (s_user.focus == w) s_user.focus = nullptr;
    s_user.windows.erase(std::remove(s_user.windows.begin(), s_user.windows.end(), w),
                         s_user.windows.end());
    s_user.queue.erase(std::remove_if(s_user.queue.begin(), s_user.queue.end(),
                                      [w](const MSG& m) { return m.hwnd == w; }),
                       s_user.queue.end());
    if (s_user.capture == w) {
        w->setMouseGrabEnabled(false);
        s_user.capture = nullptr;
    }
    w32_gl_forget_window(w);
    w->hide();
    w->destroy();
    s_user.graveyard.push_back(w);
}

static void free_graveyard() {
    std::vector<W32window*> dead;
    dead.swap(s_user.graveyard);
    for (W32window* w : dead)
        delete w;
}

/* The virtual-key code of a Qt key; 0 for keys that have none here. */
static int virtual_key(int qtkey) {
    if (qtkey >= Qt::Key_F1 && qtkey <= Qt::Key_F12) return VK_F1 + (qtkey - Qt::Key_F1);
    if (qtkey >= Qt::Key_A && qtkey <= Qt::Key_Z) return 'A' + (qtkey - Qt::Key_A);
    if (qtkey >= Qt::Key_0 && qtkey <= Qt::Key_9) return '0' + (qtkey - Qt::Key_0);
    switch (qtkey) {
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

/* The MK_ word of a mouse message: buttons down after the event, and the
 * shift and control keys. */
static WPARAM mouse_keys(const QMouseEvent* e) {
    WPARAM keys = 0;
    const Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) keys |= MK_LBUTTON;
    if (b & Qt::RightButton) keys |= MK_RBUTTON;
    if (b & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

/* Two values as the low and high 16 bits of an lParam; negative values keep
 * their two's-complement bits, so GET_X_LPARAM gives them back. */
static LPARAM pack_point(int x, int y) {
    return MAKELPARAM((WORD)(x & 0xffff), (WORD)(y & 0xffff));
}

/* Puts the frame's corner at (x, y) and gives the window an outer size of
 * width x height; the frame is what the window manager reports (nothing
 * before the window is shown, or without a window manager). */
static void place(W32window* w, int x, int y, int width, int height) {
    const QMargins m = w->frameMargins();
    w->setFramePosition(QPoint(x, y));
    w->resize(std::max(1, width - m.left() - m.right()),
              std::max(1, height - m.top() - m.bottom()));
}
