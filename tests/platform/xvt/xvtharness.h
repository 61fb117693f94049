/* Shared by the toolkit layer's tests: an application per test whose
 * handlers log every event, and real input sent to widgets through Qt's
 * event delivery (the same path a pointer or keyboard takes). */
#ifndef TESTS_XVTHARNESS_H
#define TESTS_XVTHARNESS_H

#include "xvt/xvt.h"
#include "xvt/xvtrec.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct Logged {
    xvt_win win;
    xvt_event ev;
};

/* Every event any test window's handler received, in order. */
inline std::vector<Logged> g_log;
/* What the handler does after logging (the test's application code). */
inline std::function<void(xvt_win, xvt_event*)> g_react;

inline long logging_eh(xvt_win win, xvt_event* ev) {
    g_log.push_back(Logged{win, *ev});
    if (g_react) g_react(win, ev);
    return 0;
}

/* Events of one type received by one window. */
inline std::vector<xvt_event> events_of(xvt_win win, int type) {
    std::vector<xvt_event> out;
    for (const Logged& l : g_log)
        if (l.win == win && l.ev.type == type) out.push_back(l.ev);
    return out;
}

/* Dispatches until pred holds, at most about five seconds; never fails by
 * itself (the caller checks pred afterwards). */
inline bool pump_until(const std::function<bool()>& pred) {
    for (int i = 0; i < 500; ++i) {
        xvt_app_process_pending_events();
        if (pred()) return true;
        QThread::msleep(10);
    }
    return pred();
}

inline void pump() {
    for (int i = 0; i < 3; ++i)
        xvt_app_process_pending_events();
}

/* A mouse press and release at p (widget co-ordinates). */
inline void click_at(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QPointF g = w->mapToGlobal(QPointF(p));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), g, b, b, mods);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), g, b, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}

inline void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

/* A key press and release delivered to widget w. */
inline void key(QWidget* w, int k, const QString& text = QString(),
                Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

/* The widget of a control of win. */
inline QWidget* widget_of(xvt_win win, long id) {
    return xvtrec_widget(xvt_win_get_ctl(win, id));
}

/* The client area of a window (where its mouse and keys arrive). */
inline QWidget* client_of(xvt_win win) {
    xvtrec* rec = xvtrec_get(win);
    return rec != nullptr ? rec->client : nullptr;
}

/* Each test runs in its own toolkit application (the Qt application stays),
 * with the responder installed so that no dialog can wait for a person. */
class XvtTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log.clear();
        g_react = nullptr;
        xvt_responder_clear();
        xvt_responder_install();
        static char name[] = "test_platform_xvt";
        static char* argv[] = {name, nullptr};
        xvt_config cfg{950, 0, "kelgui", "Kelmora", "Task Title"};
        ASSERT_TRUE(xvt_app_create(1, argv, 0, logging_eh, &cfg));
        task = xvt_app_get_task_win();
    }

    void TearDown() override {
        g_react = nullptr;
        xvt_app_destroy();
        xvt_responder_remove();
        xvt_responder_clear();
        g_log.clear();
    }

    /* Opens window 900 as a top window and lets it appear. */
    xvt_win open_main() {
        xvt_win w = xvt_win_create_res(900, task, logging_eh, nullptr);
        pump();
        return w;
    }

    /* Opens window 900 (it has a menu bar: the program's main window to the
     * layer) with its client area's top-left corner at (left, top). */
    xvt_win open_main_at(int left, int top) {
        xvt_win w = open_main();
        xvt_rect r{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                   static_cast<std::int16_t>(top + 300), static_cast<std::int16_t>(left + 400)};
        EXPECT_TRUE(xvt_win_move(w, &r));
        pump();
        return w;
    }

    xvt_win task = nullptr;
};

/* The centre of a top-level widget's frame on the screen. With no window
 * manager on the test display, the frame is where the layer put it. */
inline QPoint frame_centre(const QWidget* w) {
    return w->frameGeometry().center();
}

#endif
