/* xvt/xvttimer.cpp: timers over QTimer. See xvttimer.h.
 *
 * Provides: xvt_timer_create, xvt_timer_destroy; xvttimer_window_gone,
 * xvttimer_reset, xvttimer_count.
 *
 * Each timer is a QTimer whose timeout sends the timer event; Qt fires it
 * only while its event queue is processed, which here means during the
 * application's dispatch of pending events or a modal dialog's loop.
 */
#include "xvt/xvttimer.h"

#include "xvt/xvtrec.h"

#include <QTimer>

#include <climits>
#include <map>

struct TimerRec {
    xvt_win win;   /* the window whose handler hears the timer */
    QTimer* timer; /* owned: deleted when the timer stops */
};

/* Timers of the one application, by id; ids are never reused in a run. */
static struct {
    std::map<long, TimerRec> timers;
    long next_id; /* last id given out */
} s_timer;

static void fire(long id) {
    auto it = s_timer.timers.find(id);
    if (it == s_timer.timers.end()) return;
    xvt_event ev{};
    ev.type = XVT_E_TIMER;
    ev.v.timer.id = id;
    xvtrec_send(it->second.win, &ev);
}

long xvt_timer_create(xvt_win win, long interval_ms) {
    xvtrec* rec = xvtrec_get(win);
    if (rec == nullptr || rec->handler == nullptr || rec->state == XVTREC_DESTROYING)
        return XVT_TIMER_ERROR;
    if (interval_ms < 1 || interval_ms > INT_MAX) return XVT_TIMER_ERROR;
    long id = ++s_timer.next_id;
    QTimer* t = new QTimer;
    t->setInterval(static_cast<int>(interval_ms));
    t->setTimerType(Qt::PreciseTimer);
    QObject::connect(t, &QTimer::timeout, t, [id] { fire(id); });
    s_timer.timers[id] = TimerRec{win, t};
    t->start();
    return id;
}

void xvt_timer_destroy(long id) {
    auto it = s_timer.timers.find(id);
    if (it == s_timer.timers.end()) return;
    QTimer* t = it->second.timer;
    s_timer.timers.erase(it);
    t->stop();
    // The timer may be the one whose event is being handled right now.
    t->deleteLater();
}

void xvttimer_window_gone(xvt_win win) {
    for (auto it = s_timer.timers.begin(); it != s_timer.timers.end();) {
        auto next = std::next(it);
        if (it->second.win == win) xvt_timer_destroy(it->first);
        it = next;
    }
}

void xvttimer_reset() {
    while (!s_timer.timers.empty())
        xvt_timer_destroy(s_timer.timers.begin()->first);
}

int xvttimer_count() {
    return static_cast<int>(s_timer.timers.size());
}
