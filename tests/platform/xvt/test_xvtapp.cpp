/* The toolkit application: its start and end, the event hook, the quit
 * sequence, attributes and timers. */
#include "xvtharness.h"

#include "xvt/xvtcust.h"

#include <clocale>
#include <cstring>

namespace {

using XvtApp = XvtTest;

// The fixture has created the application before the body runs, so the log already holds events.
// Its first entry must be the task window's create event, ahead of whatever else the start sends.
TEST_F(XvtApp, CreateSendsTheTaskWindowItsCreateEventFirst) {
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log[0].win, task);
    EXPECT_EQ(g_log[0].ev.type, XVT_E_CREATE);
    EXPECT_EQ(xvt_win_get_type(task), XVT_W_TASK);
    EXPECT_EQ(reinterpret_cast<xvt_win>(xvt_app_get_attr(XVT_ATTR_TASK_WINDOW)), task);
    char title[64];
    ASSERT_NE(xvt_win_get_title(task, title, sizeof title), nullptr);
    EXPECT_STREQ(title, "Task Title");
    // One application at a time.
    static char name[] = "again";
    static char* argv[] = {name, nullptr};
    xvt_config cfg{0, 0, "x", "x", "x"};
    // Handler and configuration are both given, so the refusal can only come from the application
    // that is already running.
    EXPECT_FALSE(xvt_app_create(1, argv, 0, logging_eh, &cfg));
    // Numbers are formatted with '.', whatever the environment's locale.
    char buf[16];
    // The decimal sign of snprintf follows the process's LC_NUMERIC. Under a locale with a decimal
    // comma this would give "1,5", and numbers written as text would change with the user's
    // settings.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5");
    // Qt by default quits when the last window closes. That must stay off, because the end belongs
    // to xvt_app_destroy and the quit events.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

/* The whole program may run inside the task window's create event, its own
 * loop dispatching events; it ends by destroying the application there. */
struct InsideRun {
    // The handler is a plain function without a context argument, so it leaves what it saw in
    // statics, which the test reads once xvt_app_create has returned.
    static inline int timer_events = 0;
    static inline bool task_destroyed = false;
    static long task_eh(xvt_win win, xvt_event* ev) {
        if (ev->type == XVT_E_CREATE) {
            long id = xvt_timer_create(win, 20);
            // The limit keeps a timer that never fires from hanging the test: 500 passes of 10 ms
            // give up after about 5 seconds. With a 20 ms timer, two events normally need only a
            // few passes.
            for (int i = 0; i < 500 && timer_events < 2; ++i) {
                xvt_app_process_pending_events();
                QThread::msleep(10);
            }
            xvt_timer_destroy(id);
            // The application ends while its create event is still being handled, so nothing after
            // this call may use win.
            xvt_app_destroy();
        } else if (ev->type == XVT_E_TIMER) {
            ++timer_events;
        } else if (ev->type == XVT_E_DESTROY) {
            task_destroyed = true;
        }
        return 0;
    }
};

TEST(XvtAppRun, ProgramRunsInsideTheCreateEventAndEndsThere) {
    static char name[] = "inside";
    static char* argv[] = {name, nullptr};
    xvt_config cfg{0, 0, "kelgui", "Kelmora", "Inside"};
    // The call returns only after the handler has run the program to its end. True therefore means
    // that the application started, not that it still exists.
    ASSERT_TRUE(xvt_app_create(1, argv, 0, InsideRun::task_eh, &cfg));
    EXPECT_GE(InsideRun::timer_events, 2);
    EXPECT_TRUE(InsideRun::task_destroyed);
    EXPECT_EQ(xvt_app_get_task_win(), nullptr);
    EXPECT_EQ(xvtrec_count(), 0);
    EXPECT_EQ(xvttimer_count(), 0);
}

/* The program sets an attribute and the kit's design metrics before it
 * starts the application; both must still hold inside the create event. */
struct SetBeforeStart {
    // Neither expected result is -1, so a handler that never ran, or a button that was not found,
    // cannot pass for success.
    static inline std::intptr_t attr_seen = -1;
    static inline int button_width = -1;
    static long task_eh(xvt_win win, xvt_event* ev) {
        if (ev->type != XVT_E_CREATE) return 0;
        attr_seen = xvt_app_get_attr(10008);
        xvt_win w = xvt_win_create_res(910, win, logging_eh, nullptr);
        const char* lines[] = {"Bar", "PICBUTN=1,1,\"a\""};
        xvt_rect r{0, 0, 40, 100};
        xvt_win tb = xvt_cust_create(w, XVT_W_TOOLBAR, 1, &r, lines, 2);
        QWidget* b = xvtcust_toolbar_button(tb, 1);
        button_width = b != nullptr ? b->width() : -1;
        xvt_app_destroy();
        return 0;
    }
};

TEST(XvtAppRun, SettingsMadeBeforeTheStartHoldInsideIt) {
    static char name[] = "settings";
    static char* argv[] = {name, nullptr};
    xvt_config cfg{0, 0, "kelgui", "Kelmora", "Settings"};
    xvt_app_set_attr(10008, 1);
    xvt_cust_set_design_metrics(20, 8);
    // The result is kept and asserted later, so that xvtcust_reset runs even after a failed start
    // and the metrics 20 and 8 do not reach other tests.
    bool ran = xvt_app_create(1, argv, 0, SetBeforeStart::task_eh, &cfg);
    xvtcust_reset();
    ASSERT_TRUE(ran);
    EXPECT_EQ(SetBeforeStart::attr_seen, 1);
    EXPECT_EQ(SetBeforeStart::button_width, 20 + 6) << "the picture size of the metrics";
    EXPECT_EQ(xvt_app_get_attr(10008), 0) << "the application's end forgets attributes";
    EXPECT_EQ(xvt_app_get_attr(XVT_ATTR_TASK_WINDOW), 0);
}

// Each call leaves out one argument, first the handler and then the configuration. Neither may
// leave a task window behind.
TEST(XvtAppRun, CreateRefusesMissingArguments) {
    static char name[] = "x";
    static char* argv[] = {name, nullptr};
    xvt_config cfg{0, 0, "x", "x", "x"};
    EXPECT_FALSE(xvt_app_create(1, argv, 0, nullptr, &cfg));
    EXPECT_FALSE(xvt_app_create(1, argv, 0, logging_eh, nullptr));
    EXPECT_EQ(xvt_app_get_task_win(), nullptr);
}

// Four windows give four destroy events: a, b, the panel and the task window. The panel belongs to
// a and must go before it; the order of a and b is left open.
TEST_F(XvtApp, DestroyTakesEveryWindowWithTheTaskWindowLast) {
    xvt_win a = open_main();
    xvt_win b = open_main();
    xvt_win panel = xvt_win_create_res(901, a, logging_eh, nullptr);
    ASSERT_NE(panel, nullptr);
    // At 1000 ms this timer is not expected to fire here. It is there to show that destroying the
    // application also removes running timers.
    xvt_timer_create(b, 1000);
    g_log.clear();
    xvt_app_destroy();
    std::vector<xvt_win> destroyed;
    for (const Logged& l : g_log) {
        EXPECT_EQ(l.ev.type, XVT_E_DESTROY);
        destroyed.push_back(l.win);
    }
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(destroyed.back(), task);
    auto at = [&](xvt_win w) {
        return std::find(destroyed.begin(), destroyed.end(), w) - destroyed.begin();
    };
    EXPECT_LT(at(panel), at(a));
    EXPECT_EQ(xvttimer_count(), 0);
    EXPECT_EQ(xvtrec_count(), 0);
    EXPECT_EQ(xvt_app_get_screen_win(), nullptr);
    EXPECT_EQ(xvt_app_get_attr(XVT_ATTR_EVENT_HOOK), 0);
    xvt_app_destroy(); // nothing left to do
}

/* An application event hook that swallows characters and counts the rest. */
struct Hook {
    static inline int seen = 0;
    // It starts as a pointer that is not null, so the later check for null proves that the hook
    // was called and was given null.
    static inline xvt_help_file help_seen = reinterpret_cast<xvt_help_file>(1);
    static bool hook(xvt_help_file help, xvt_win, xvt_event* ev) {
        ++seen;
        help_seen = help;
        // False uses the event up before the window's handler sees it; true lets it go on.
        return ev->type != XVT_E_CHAR;
    }
};

TEST_F(XvtApp, EventHookSeesEveryEventFirstAndMayConsumeIt) {
    Hook::seen = 0;
    xvt_app_set_attr(XVT_ATTR_EVENT_HOOK, reinterpret_cast<std::intptr_t>(&Hook::hook));
    EXPECT_EQ(xvt_app_get_attr(XVT_ATTR_EVENT_HOOK), reinterpret_cast<std::intptr_t>(&Hook::hook));
    xvt_win w = open_main();
    EXPECT_GE(Hook::seen, 1) << "the create event went through the hook";
    EXPECT_EQ(Hook::help_seen, nullptr);
    g_log.clear();
    int before = Hook::seen;
    key(client_of(w), Qt::Key_A, "a");
    QWidget* b = widget_of(w, 1);
    click_at(b, QPoint(b->width() / 2, b->height() / 2));
    // One character event and one control event make two. The character counts here although the
    // hook swallows it.
    EXPECT_EQ(Hook::seen, before + 2);
    EXPECT_TRUE(events_of(w, XVT_E_CHAR).empty());
    EXPECT_EQ(events_of(w, XVT_E_CONTROL).size(), 1u);
    xvt_app_set_attr(XVT_ATTR_EVENT_HOOK, 0);
    // With the hook set to 0 the same key reaches the handler. The log was not cleared in between,
    // so the single character event also confirms that the first key never arrived.
    key(client_of(w), Qt::Key_A, "a");
    EXPECT_EQ(events_of(w, XVT_E_CHAR).size(), 1u);
}

TEST_F(XvtApp, AttributesAreKeptAndReadOnlyOnesStay) {
    EXPECT_EQ(xvt_app_get_attr(10008), 0);
    xvt_app_set_attr(10008, 1);
    EXPECT_EQ(xvt_app_get_attr(10008), 1);
    xvt_win screen = xvt_app_get_screen_win();
    xvt_app_set_attr(XVT_ATTR_SCREEN_WINDOW, 0);
    xvt_app_set_attr(XVT_ATTR_TASK_WINDOW, 0);
    EXPECT_EQ(reinterpret_cast<xvt_win>(xvt_app_get_attr(XVT_ATTR_SCREEN_WINDOW)), screen);
    EXPECT_EQ(reinterpret_cast<xvt_win>(xvt_app_get_attr(XVT_ATTR_TASK_WINDOW)), task);
}

TEST_F(XvtApp, QuitAsksFirstAndEndsOnlyWhenAllowed) {
    struct Case {
        const char* id;
        bool allow;
        std::vector<bool> queries; /* query flags of the quit events seen */
    } const cases[] = {
        {"refused", false, {true}},
        {"allowed", true, {true, false}},
    };
    // The first quit event has query set and asks. Only if the handler calls xvt_app_allow_quit
    // during it does a second one follow with query clear, hence {true, false} against {true}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_log.clear();
        g_react = [&](xvt_win, xvt_event* ev) {
            if (ev->type == XVT_E_QUIT && ev->v.quit.query && c.allow) xvt_app_allow_quit();
        };
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        std::vector<bool> queries;
        for (const xvt_event& e : events_of(task, XVT_E_QUIT))
            queries.push_back(e.v.quit.query);
        EXPECT_EQ(queries, c.queries);
        EXPECT_NE(xvt_app_get_task_win(), nullptr)
            << "the handler did not destroy: the application runs on";
    }
    // Allowing outside a quit means nothing.
    g_log.clear();
    // The handler captures the loop's case by reference, so it is dropped before the next quit,
    // which nobody may allow.
    g_react = nullptr;
    xvt_app_allow_quit();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    // A permission remembered from the call above would give two events here, the question and the
    // real quit.
    EXPECT_EQ(events_of(task, XVT_E_QUIT).size(), 1u);
}

TEST_F(XvtApp, TimerEventsArriveDuringDispatch) {
    xvt_win w = open_main();
    long id = xvt_timer_create(w, 50);
    ASSERT_GT(id, 0);
    // Nothing arrives while nobody dispatches.
    QThread::msleep(60);
    // The 50 ms timer is already overdue after sleeping 60 ms, but its event waits until somebody
    // dispatches.
    EXPECT_TRUE(events_of(w, XVT_E_TIMER).empty());
    ASSERT_TRUE(pump_until([&] { return events_of(w, XVT_E_TIMER).size() >= 2; }));
    for (const xvt_event& e : events_of(w, XVT_E_TIMER))
        EXPECT_EQ(e.v.timer.id, id);
    xvt_timer_destroy(id);
    g_log.clear();
    // Ten passes of 10 ms cover about two periods of the 50 ms timer, enough for one that was
    // still running to show itself.
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(10);
        xvt_app_process_pending_events();
    }
    EXPECT_TRUE(events_of(w, XVT_E_TIMER).empty());
    xvt_timer_destroy(id); // unknown now: ignored
}

TEST_F(XvtApp, TimersCheckTheirArgumentsAndEndWithTheirWindow) {
    xvt_win w = open_main();
    // A zero interval, a null window and a control are each refused; the same call with an
    // ordinary window succeeds below.
    EXPECT_EQ(xvt_timer_create(w, 0), XVT_TIMER_ERROR);
    EXPECT_EQ(xvt_timer_create(nullptr, 50), XVT_TIMER_ERROR);
    EXPECT_EQ(xvt_timer_create(xvt_win_get_ctl(w, 1), 50), XVT_TIMER_ERROR);
    long a = xvt_timer_create(w, 30);
    long b = xvt_timer_create(w, 30);
    EXPECT_NE(a, b);
    EXPECT_EQ(xvttimer_count(), 2);
    xvt_win_destroy(w);
    EXPECT_EQ(xvttimer_count(), 0);
}

TEST_F(XvtApp, TimerHandlerMayDestroyItsOwnTimer) {
    xvt_win w = open_main();
    int fired = 0;
    g_react = [&](xvt_win, xvt_event* ev) {
        if (ev->type == XVT_E_TIMER) {
            ++fired;
            // The timer goes while its own event is being delivered, so the dispatcher must not
            // rely on it after the handler returns.
            xvt_timer_destroy(ev->v.timer.id);
        }
    };
    xvt_timer_create(w, 10);
    ASSERT_TRUE(pump_until([&] { return fired > 0; }));
    // Five passes of 15 ms are about seven periods of the 10 ms timer, so a timer that survived
    // would raise fired above 1.
    for (int i = 0; i < 5; ++i) {
        QThread::msleep(15);
        xvt_app_process_pending_events();
    }
    EXPECT_EQ(fired, 1);
}

} // namespace
