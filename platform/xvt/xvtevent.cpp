/* xvt/xvtevent.cpp: frames, client areas and the key filter. See
 * xvtevent.h.
 *
 * Provides: xvt_tx_process_event; xvtevent_new_frame, xvtevent_new_client,
 * xvtevent_layout_frame, xvtevent_client_offset, xvtevent_watch_control,
 * xvtevent_invalidate.
 *
 * Layout of a top window: a frame (the top-level widget) holds the menu bar,
 * when the window has one, across its top, the kit's toolbar (xvtcust), when
 * it has one, below that, and the client area below them; controls are
 * children of the client area at their definition's co-ordinates. A panel
 * is a client area inside its parent's client area. Every client area and
 * control carries its record's handle (xvtrec), so a Qt event can be traced
 * to the window whose handler must hear of it.
 *
 * A client area paints nothing of its own: it shows its window's backing
 * image (xvtdraw), and update events are raised here, when an area is
 * invalidated, shown or added by growth, never from Qt's painting.
 */
#include "xvt/xvtevent.h"

#include "xvt/xvtdraw.h"
#include "xvt/xvtrec.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWidget>

#include <algorithm>

/* The frame of a top window: close box and activation. */
class Frame : public QWidget {
  public:
    Frame(xvt_win win, bool dialog)
        : QWidget(nullptr, dialog ? Qt::Dialog : Qt::Window), m_win(win) {
        if (dialog) setWindowModality(Qt::ApplicationModal);
    }

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override { xvtevent_layout_frame(m_win); }

  private:
    xvt_win m_win;
};

/* A client area or panel: mouse, keys, size and exposure. */
class Client : public QWidget {
  public:
    Client(xvt_win win, QWidget* parent) : QWidget(parent), m_win(win) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // The paint code covers every pixel from the backing image.
        setAttribute(Qt::WA_OpaquePaintEvent);
        xvtrec_bind_widget(this, win);
    }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { send_mouse(XVT_E_MOUSE_DOWN, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { send_mouse(XVT_E_MOUSE_UP, e); }
    void mouseMoveEvent(QMouseEvent* e) override { send_mouse(XVT_E_MOUSE_MOVE, e); }
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

  private:
    void send_mouse(int type, QMouseEvent* e);
    xvt_win m_win;
};

/* Catches Tab, Enter and F1 before a control or client area acts on them,
 * and an edit field's focus changes. */
class KeyFilter : public QObject {
  public:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

/* The one key filter, made on first use; lives as long as the process. */
static struct { KeyFilter* filter; } s_event;

static std::int16_t clamp16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

static xvt_rect rect_of(const QRect& r) {
    return xvt_rect{clamp16(r.top()), clamp16(r.left()), clamp16(r.top() + r.height()),
                    clamp16(r.left() + r.width())};
}

bool Frame::event(QEvent* e) {
    xvt_event ev{};
    switch (e->type()) {
    case QEvent::Close:
        // The window stays until its handler destroys it.
        e->ignore();
        ev.type = XVT_E_CLOSE;
        xvtrec_send(m_win, &ev);
        return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        ev.type = XVT_E_FOCUS;
        ev.v.focus.active = e->type() == QEvent::WindowActivate;
        xvtrec_send(m_win, &ev);
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

/* Delivers the update event that invalidation or exposure left pending. */
static void deliver_update(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || !rec->update_pending) return;
    rec->update_pending = false;
    xvt_event ev{};
    ev.type = XVT_E_UPDATE;
    ev.v.update.rect = rec->update_rect;
    xvtrec_send(win, &ev);
}

void xvtevent_invalidate(xvt_win win, const QRect& r) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->client == nullptr || r.isEmpty()) return;
    rec->client->update(r);
    QRect area = r;
    if (rec->update_pending) {
        QRect old(rec->update_rect.left, rec->update_rect.top,
                  rec->update_rect.right - rec->update_rect.left,
                  rec->update_rect.bottom - rec->update_rect.top);
        area = area.united(old);
    }
    rec->update_rect = rect_of(area);
    if (rec->update_pending) return;
    rec->update_pending = true;
    // Handlers never run inside the caller's drawing or Qt's painting: the
    // event waits for the next dispatch.
    QMetaObject::invokeMethod(
        qApp, [win] { deliver_update(win); }, Qt::QueuedConnection);
}

void Client::paintEvent(QPaintEvent* e) {
    // The screen shows the backing image; the handler hears of nothing here,
    // since what it drew is still in the image.
    QPainter p(this);
    xvtdraw_paint(m_win, p, e->rect());
}

void Client::showEvent(QShowEvent* e) {
    // A window that appears is newly exposed as a whole. One restored by the
    // window system (spontaneous) still has its image.
    if (!e->spontaneous()) xvtevent_invalidate(m_win, rect());
}

void Client::resizeEvent(QResizeEvent* e) {
    // The image keeps its pixels; only the part the window grew by asks for
    // drawing.
    xvtdraw_resize(m_win, e->size());
    QRect fresh = xvtdraw_exposed(e->oldSize(), e->size());
    if (!fresh.isEmpty()) xvtevent_invalidate(m_win, fresh);
    xvt_event ev{};
    ev.type = XVT_E_SIZE;
    ev.v.size.width = e->size().width();
    ev.v.size.height = e->size().height();
    xvtrec_send(m_win, &ev);
}

static int button_of(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton:
        return XVT_BUTTON_RIGHT;
    case Qt::MiddleButton:
        return XVT_BUTTON_MIDDLE;
    default:
        return XVT_BUTTON_LEFT;
    }
}

void Client::send_mouse(int type, QMouseEvent* e) {
    xvt_event ev{};
    ev.type = type;
    QPoint p = e->position().toPoint();
    ev.v.mouse.where = xvt_point{clamp16(p.y()), clamp16(p.x())};
    if (type == XVT_E_MOUSE_MOVE) {
        Qt::MouseButtons held = e->buttons();
        ev.v.mouse.button = held.testFlag(Qt::LeftButton)     ? XVT_BUTTON_LEFT
                            : held.testFlag(Qt::RightButton)  ? XVT_BUTTON_RIGHT
                            : held.testFlag(Qt::MiddleButton) ? XVT_BUTTON_MIDDLE
                                                              : XVT_BUTTON_LEFT;
    } else {
        ev.v.mouse.button = button_of(e->button());
    }
    ev.v.mouse.shift = e->modifiers().testFlag(Qt::ShiftModifier);
    ev.v.mouse.control = e->modifiers().testFlag(Qt::ControlModifier);
    xvtrec_send(m_win, &ev);
}

void Client::keyPressEvent(QKeyEvent* e) {
    QString text = e->text();
    if (text.isEmpty()) {
        e->ignore();
        return;
    }
    xvt_event ev{};
    ev.type = XVT_E_CHAR;
    ev.v.chr.ch = text.at(0).unicode();
    ev.v.chr.shift = e->modifiers().testFlag(Qt::ShiftModifier);
    ev.v.chr.control = e->modifiers().testFlag(Qt::ControlModifier);
    xvtrec_send(m_win, &ev);
}

/* The window whose handler hears of keys in widget w: a control's window,
 * or the window of a client area. */
static xvt_win key_window(const QWidget* w) {
    xvt_win win = xvtrec_of_widget(w);
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr) return nullptr;
    return rec->type >= XVT_W_BUTTON ? rec->parent : win;
}

/* Tab, Enter and F1, taken before the widget acts on them. */
static bool filter_key(QWidget* w, QKeyEvent* k) {
    xvt_event ev{};
    switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        ev.type = XVT_E_CHAR;
        ev.v.chr.ch = 9;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ev.type = XVT_E_CHAR;
        ev.v.chr.ch = 13;
        break;
    case Qt::Key_F1: {
        ev.type = XVT_E_HELP;
        xvt_win obj = xvtrec_of_widget(w);
        xvtrec* rec = xvtrec_get(obj);
        ev.v.help.obj = obj;
        ev.v.help.tag = (rec != nullptr && rec->type >= XVT_W_BUTTON) ? rec->id : 0;
        xvtrec_send(key_window(w), &ev);
        return true;
    }
    default:
        return false;
    }
    ev.v.chr.shift = k->key() == Qt::Key_Backtab || k->modifiers().testFlag(Qt::ShiftModifier);
    ev.v.chr.control = k->modifiers().testFlag(Qt::ControlModifier);
    xvtrec_send(key_window(w), &ev);
    return true;
}

bool KeyFilter::eventFilter(QObject* obj, QEvent* ev) {
    QWidget* w = qobject_cast<QWidget*>(obj);
    if (w == nullptr) return false;
    switch (ev->type()) {
    case QEvent::KeyPress:
        return filter_key(w, static_cast<QKeyEvent*>(ev));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (qobject_cast<QLineEdit*>(w) != nullptr) {
            xvt_ctl_info ci{};
            ci.v.edit.focus_change = true;
            ci.v.edit.active = ev->type() == QEvent::FocusIn;
            xvtrec_send_control(xvtrec_of_widget(w), ci);
        }
        return false;
    default:
        return false;
    }
}

static KeyFilter* key_filter() {
    if (s_event.filter == nullptr) s_event.filter = new KeyFilter;
    return s_event.filter;
}

bool xvt_tx_process_event(xvt_win, xvt_event*) {
    return false;
}

QWidget* xvtevent_new_frame(xvt_win win, bool dialog) {
    return new Frame(win, dialog);
}

QWidget* xvtevent_new_client(xvt_win win, QWidget* parent) {
    Client* c = new Client(win, parent);
    c->installEventFilter(key_filter());
    return c;
}

/* Height of the menu bar of a top window, 0 without one. */
static int menubar_height(const xvtrec* rec) {
    if (rec->menubar == nullptr || rec->type == XVT_W_CHILD) return 0;
    return rec->menubar->sizeHint().height();
}

/* Height of the toolbar of a top window, 0 without one or while hidden. */
static int toolbar_height(const xvtrec* rec) {
    if (rec->toolbar == nullptr || rec->toolbar->isHidden()) return 0;
    return rec->toolbar->height();
}

int xvtevent_client_offset(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->type == XVT_W_CHILD) return 0;
    return menubar_height(rec) + toolbar_height(rec);
}

void xvtevent_layout_frame(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->top == nullptr || rec->client == nullptr || rec->top == rec->client)
        return;
    int width = rec->top->width();
    int bar = menubar_height(rec);
    int offset = xvtevent_client_offset(win);
    if (rec->menubar != nullptr) rec->menubar->setGeometry(0, 0, width, bar);
    if (rec->toolbar != nullptr) rec->toolbar->setGeometry(0, bar, width, rec->toolbar->height());
    rec->client->setGeometry(0, offset, width, std::max(0, rec->top->height() - offset));
}

void xvtevent_watch_control(QWidget* w) {
    if (w != nullptr) w->installEventFilter(key_filter());
}
