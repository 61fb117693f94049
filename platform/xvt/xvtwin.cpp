/* xvt/xvtwin.cpp: windows from definitions and the window operations. See
 * xvtwin.h.
 *
 * Provides: xvt_win_create_res, xvt_win_destroy, xvt_win_set_title,
 * xvt_win_get_title, xvt_win_enable, xvt_win_show, xvt_win_raise,
 * xvt_win_restore, xvt_win_get_focus, xvt_win_get_focus_in, xvt_win_set_focus,
 * xvt_win_move, xvt_win_get_client_rect, xvt_win_get_outer_rect, xvt_win_trans_points,
 * xvt_win_set_data, xvt_win_get_data, xvt_win_get_parent, xvt_win_get_type,
 * xvt_win_get_ctl; xvtwin_build, xvtwin_send_create, xvtwin_centre_on_main.
 *
 * A window is destroyed in three steps: its record and those of everything
 * made under it turn DESTROYING (no event but destroy reaches a handler any
 * more), destroy events go out innermost first, then the records are freed
 * and the widgets deleted later, because a window is often destroyed from
 * inside one of its own widgets' signals.
 */
#include "xvt/xvtwin.h"

#include "xvt/xvtapp.h"
#include "xvt/xvtctl.h"
#include "xvt/xvtcust.h"
#include "xvt/xvtevent.h"
#include "xvt/xvtmenu.h"
#include "xvt/xvtrec.h"
#include "xvt/xvttimer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

static bool is_window_type(int type) {
    return type == XVT_W_DOC || type == XVT_W_CHILD || type == XVT_W_MODAL;
}

static bool is_control_type(int type) {
    return type >= XVT_W_BUTTON;
}

static std::int16_t clamp16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

static xvt_rect rect_of(const QRect& r) {
    return xvt_rect{clamp16(r.top()), clamp16(r.left()), clamp16(r.top() + r.height()),
                    clamp16(r.left() + r.width())};
}

static QScreen* screen_of(const xvtrec* rec) {
    if (rec != nullptr && rec->top != nullptr && rec->top->screen() != nullptr)
        return rec->top->screen();
    return QGuiApplication::primaryScreen();
}

/* Stores a title in the record, cut to fit. */
static void keep_title(xvtrec* rec, const char* title) {
    std::snprintf(rec->title, sizeof rec->title, "%s", title != nullptr ? title : "");
}

/* Frees a half-built window: its control records and its widgets. */
static void discard_build(xvtrec* rec) {
    std::vector<xvt_win> kids;
    xvtrec_children(rec->handle, kids);
    for (xvt_win k : kids)
        xvtrec_free(xvtrec_get(k));
    QWidget* top = rec->top;
    QMenuBar* bar = rec->menubar;
    xvtrec_free(rec);
    if (top != nullptr)
        delete top;
    else
        delete bar;
}

/* The frame and client area of a top window or dialog. */
static bool build_top(xvtrec* rec, const xvt_res_entry& w) {
    QWidget* frame = xvtevent_new_frame(rec->handle, w.type == XVT_W_MODAL);
    rec->top = frame;
    if (w.menubar_id != 0) {
        rec->menubar = xvtmenu_build(rec->handle, w.menubar_id);
        if (rec->menubar == nullptr) return false;
        rec->menubar->setParent(frame);
    }
    rec->client = xvtevent_new_client(rec->handle, frame);
    frame->setWindowTitle(QString::fromUtf8(w.text));
    int width = w.rect.right - w.rect.left;
    int height = w.rect.bottom - w.rect.top;
    frame->resize(width, height + xvtevent_client_offset(rec->handle));
    // Sizes must be right before the first show: the create event reads them.
    xvtevent_layout_frame(rec->handle);
    if (w.flags & XVT_RES_DISABLED) frame->setEnabled(false);
    return true;
}

/* A panel inside its parent's client area. */
static bool build_panel(xvtrec* rec, const xvt_res_entry& w) {
    xvtrec* owner = xvtrec_get(rec->parent);
    if (owner == nullptr || !is_window_type(owner->type) || owner->client == nullptr) return false;
    QWidget* panel = xvtevent_new_client(rec->handle, owner->client);
    panel->hide();
    panel->setGeometry(0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
    if (w.flags & XVT_RES_DISABLED) panel->setEnabled(false);
    rec->top = panel;
    rec->client = panel;
    return true;
}

xvt_win xvtwin_build(const std::vector<xvt_res_entry>& def, xvt_win parent, xvt_handler eh,
                     void* data) {
    if (def.empty() || eh == nullptr || !is_window_type(def[0].type)) return nullptr;
    const xvt_res_entry& w = def[0];
    xvtrec* rec = xvtrec_new(w.type, parent);
    rec->id = w.id;
    rec->handler = eh;
    rec->app_data = data;
    rec->menubar_id = w.menubar_id;
    rec->invisible = (w.flags & XVT_RES_INVISIBLE) != 0;
    keep_title(rec, w.text);
    bool ok = w.type == XVT_W_CHILD ? build_panel(rec, w) : build_top(rec, w);
    for (std::size_t i = 1; ok && i < def.size(); ++i)
        ok = xvtctl_create(rec->handle, &def[i]) != nullptr;
    if (!ok) {
        discard_build(rec);
        return nullptr;
    }
    return rec->handle;
}

bool xvtwin_send_create(xvt_win win) {
    xvt_event ev{};
    ev.type = XVT_E_CREATE;
    xvtrec_send(win, &ev);
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr) return false;
    if (rec->state == XVTREC_BUILDING) rec->state = XVTREC_LIVE;
    return rec->state == XVTREC_LIVE;
}

/* The application's main window: the oldest shown top window of the task
 * window with a menu bar, other than top. The task window itself has no
 * widget, so this is where the program's work happens. */
static const xvtrec* main_window(const QWidget* top) {
    std::vector<xvt_win> kids;
    xvtrec_children(xvt_app_get_task_win(), kids);
    for (xvt_win k : kids) {
        const xvtrec* rec = xvtrec_get(k);
        if (rec != nullptr && rec->type == XVT_W_DOC && rec->state == XVTREC_LIVE &&
            rec->menubar != nullptr && rec->top != nullptr && rec->top != top &&
            rec->top->isVisible())
            return rec;
    }
    return nullptr;
}

void xvtwin_centre_on_main(QWidget* top) {
    if (top == nullptr) return;
    const xvtrec* main = main_window(top);
    QScreen* screen = main != nullptr ? screen_of(main) : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect usable = screen->availableGeometry();
    const QPoint centre = main != nullptr ? main->top->frameGeometry().center() : usable.center();
    // Not shown yet: the frame is not known, so the widget's own size stands
    // for it.
    const QSize size = top->frameGeometry().size();
    int x = centre.x() - size.width() / 2;
    int y = centre.y() - size.height() / 2;
    // A dialog that hangs off the screen could not be answered.
    x = std::clamp(x, usable.left(), std::max(usable.left(), usable.right() + 1 - size.width()));
    y = std::clamp(y, usable.top(), std::max(usable.top(), usable.bottom() + 1 - size.height()));
    top->move(x, y);
}

xvt_win xvt_win_create_res(long res_id, xvt_win parent, xvt_handler eh, void* app_data) {
    if (eh == nullptr || xvtrec_get(parent) == nullptr) return nullptr;
    std::vector<xvt_res_entry> def;
    if (!xvtres_load_window(res_id, def) || def[0].type == XVT_W_MODAL) return nullptr;
    xvt_win win = xvtwin_build(def, parent, eh, app_data);
    if (win == nullptr || !xvtwin_send_create(win)) return nullptr;
    xvtrec* rec = xvtrec_get(win);
    if (!rec->invisible) {
        rec->top->show();
        // A new top window is where the designer works next, as desktops do
        // it; it also receives a focus the handler set during create.
        if (rec->type == XVT_W_DOC) rec->top->activateWindow();
    }
    return win;
}

/* Marks win and everything made under it as going. */
static void mark_destroying(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr) return;
    rec->state = XVTREC_DESTROYING;
    std::vector<xvt_win> kids;
    xvtrec_children(win, kids);
    for (xvt_win k : kids)
        mark_destroying(k);
}

/* Destroy events innermost first, then records freed and widgets deleted. */
static void destroy_marked(xvt_win win) {
    std::vector<xvt_win> kids;
    xvtrec_children(win, kids);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        xvtrec* k = xvtrec_get(*it);
        if (k != nullptr && !is_control_type(k->type)) destroy_marked(*it);
    }
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr) return;
    if (rec->handler != nullptr) {
        xvt_event ev{};
        ev.type = XVT_E_DESTROY;
        xvtrec_send(win, &ev);
    }
    xvttimer_window_gone(win);
    xvtcust_forget(win); // a toolbar leaves its frame's layout
    kids.clear();
    xvtrec_children(win, kids);
    for (xvt_win k : kids)
        xvtrec_free(xvtrec_get(k));
    rec = xvtrec_get(win);
    if (rec == nullptr) return;
    QWidget* top = rec->top;
    xvtrec_free(rec);
    if (top != nullptr) {
        top->hide();
        top->deleteLater();
    }
}

void xvt_win_destroy(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->state == XVTREC_DESTROYING) return;
    if (rec->type == XVT_W_TASK || rec->type == XVT_W_SCREEN) return;
    mark_destroying(win);
    destroy_marked(win);
}

bool xvt_win_set_title(xvt_win win, const char* title) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr) return false;
    if (title == nullptr) title = "";
    keep_title(rec, title);
    QString text = QString::fromUtf8(title);
    QWidget* w = rec->client;
    switch (rec->type) {
    case XVT_W_DOC:
    case XVT_W_MODAL:
        rec->top->setWindowTitle(text);
        break;
    case XVT_W_BUTTON:
    case XVT_W_CHECK:
    case XVT_W_RADIO:
        static_cast<QAbstractButton*>(w)->setText(text);
        break;
    case XVT_W_EDIT:
        static_cast<QLineEdit*>(w)->setText(text);
        break;
    case XVT_W_TEXT:
        static_cast<QLabel*>(w)->setText(text);
        break;
    case XVT_W_GROUP:
        static_cast<QGroupBox*>(w)->setTitle(text);
        break;
    default:
        break; // panels, lists, scroll bars, task window: kept in the record only
    }
    return true;
}

/* The title as the widget shows it now. */
static QString current_title(const xvtrec* rec) {
    QWidget* w = rec->client;
    switch (rec->type) {
    case XVT_W_DOC:
    case XVT_W_MODAL:
        return rec->top->windowTitle();
    case XVT_W_BUTTON:
    case XVT_W_CHECK:
    case XVT_W_RADIO:
        return static_cast<QAbstractButton*>(w)->text();
    case XVT_W_EDIT:
        return static_cast<QLineEdit*>(w)->text();
    case XVT_W_TEXT:
        return static_cast<QLabel*>(w)->text();
    case XVT_W_GROUP:
        return static_cast<QGroupBox*>(w)->title();
    default:
        return QString::fromUtf8(rec->title);
    }
}

char* xvt_win_get_title(xvt_win win, char* buf, int size) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || buf == nullptr || size < 1) return nullptr;
    QByteArray bytes = current_title(rec).toUtf8();
    xvtrec_copy_text(bytes.constData(), static_cast<std::size_t>(bytes.size()), buf, size);
    return buf;
}

bool xvt_win_enable(xvt_win win, bool enable) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->top == nullptr) return false;
    rec->top->setEnabled(enable);
    return true;
}

bool xvt_win_show(xvt_win win, bool show) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->top == nullptr) return false;
    // A toolbar in a frame changes the frame's layout as it comes and goes.
    if (rec->type == XVT_W_TOOLBAR) {
        rec->invisible = !show;
        return xvtcust_show_toolbar(win, show);
    }
    rec->invisible = !show;
    rec->top->setVisible(show);
    return true;
}

bool xvt_win_raise(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->top == nullptr) return false;
    rec->top->raise();
    return true;
}

bool xvt_win_restore(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->top == nullptr || !rec->top->isWindow()) return false;
    rec->top->setWindowState(rec->top->windowState() & ~Qt::WindowMinimized);
    return true;
}

xvt_win xvt_win_get_focus() {
    return xvtrec_of_widget(QApplication::focusWidget());
}

xvt_win xvt_win_get_focus_in(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->client == nullptr) return nullptr;
    // Qt keeps the focus child of an inactive window: setFocus records it
    // there, and activation hands the keyboard focus back to it.
    return xvtrec_of_widget(rec->client->window()->focusWidget());
}

bool xvt_win_set_focus(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->client == nullptr) return false;
    // The keyboard focus lies in the active window only: the control's or
    // panel's top window becomes the active one.
    QWidget* top_level = rec->client->window();
    if (!top_level->isActiveWindow()) top_level->activateWindow();
    rec->client->setFocus(Qt::OtherFocusReason);
    return true;
}

bool xvt_win_move(xvt_win win, const xvt_rect* r) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || r == nullptr || rec->top == nullptr) return false;
    int width = r->right - r->left;
    int height = r->bottom - r->top;
    if (width < 0 || height < 0) return false;
    if (rec->type == XVT_W_DOC || rec->type == XVT_W_MODAL) {
        int offset = xvtevent_client_offset(win);
        rec->top->setGeometry(r->left, r->top - offset, width, height + offset);
        xvtevent_layout_frame(win);
    } else {
        rec->top->setGeometry(r->left, r->top, width, height);
    }
    return true;
}

bool xvt_win_get_client_rect(xvt_win win, xvt_rect* r) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || r == nullptr) return false;
    if (rec->client == nullptr) {
        QScreen* s = screen_of(rec);
        if (s == nullptr) return false;
        *r = rect_of(s->availableGeometry());
        return true;
    }
    *r = rect_of(QRect(QPoint(0, 0), rec->client->size()));
    return true;
}

bool xvt_win_get_outer_rect(xvt_win win, xvt_rect* r) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || r == nullptr) return false;
    if (rec->top == nullptr) {
        QScreen* s = screen_of(rec);
        if (s == nullptr) return false;
        *r = rect_of(s->geometry());
        return true;
    }
    *r = rect_of(rec->top->isWindow() ? rec->top->frameGeometry() : rec->top->geometry());
    return true;
}

/* A point of rec's client area on the screen, and back. */
static QPoint to_screen(const xvtrec* rec, QPoint p) {
    return rec->client != nullptr ? rec->client->mapToGlobal(p) : p;
}

static QPoint from_screen(const xvtrec* rec, QPoint p) {
    return rec->client != nullptr ? rec->client->mapFromGlobal(p) : p;
}

bool xvt_win_trans_points(xvt_win from, xvt_win to, xvt_point* pts, int n) {
    xvtrec* a = xvtrec_get(from);
    xvtrec* b = xvtrec_get(to);
    if (a == nullptr || b == nullptr || (pts == nullptr && n > 0) || n < 0) return false;
    for (int i = 0; i < n; ++i) {
        QPoint p = from_screen(b, to_screen(a, QPoint(pts[i].h, pts[i].v)));
        pts[i] = xvt_point{clamp16(p.y()), clamp16(p.x())};
    }
    return true;
}

bool xvt_win_set_data(xvt_win win, void* data) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr) return false;
    rec->app_data = data;
    return true;
}

void* xvt_win_get_data(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    return rec != nullptr ? rec->app_data : nullptr;
}

xvt_win xvt_win_get_parent(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    return rec != nullptr ? rec->parent : nullptr;
}

int xvt_win_get_type(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    return rec != nullptr ? rec->type : XVT_W_NONE;
}

xvt_win xvt_win_get_ctl(xvt_win win, long id) {
    std::vector<xvt_win> kids;
    xvtrec_children(win, kids);
    for (xvt_win k : kids) {
        xvtrec* rec = xvtrec_get(k);
        if (rec != nullptr && is_control_type(rec->type) && rec->id == id) return k;
    }
    return nullptr;
}
