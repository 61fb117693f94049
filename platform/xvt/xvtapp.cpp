/* xvt/xvtapp.cpp: the toolkit application over QApplication. See xvtapp.h.
 *
 * Provides: xvt_app_create, xvt_app_destroy, xvt_app_allow_quit,
 * xvt_app_process_pending_events, xvt_app_wait_events,
 * xvt_app_get_handled_events, xvt_app_set_attr, xvt_app_get_attr,
 * xvt_app_get_task_win, xvt_app_get_screen_win; xvtapp_event_hook,
 * xvtapp_help_file, xvtapp_name.
 *
 * The application's whole run happens inside the task window's create event,
 * and its own main loop dispatches events through
 * xvt_app_process_pending_events: this module never calls exec(). The task
 * window has no widget: top windows made "as children of the task window"
 * are independent top-level widgets, and the task window's menu bar is kept
 * (so its check marks can be set) but never shown.
 *
 * A quit event comes from the platform asking the Qt application to quit
 * (QEvent::Quit) or from the session ending.
 */
#include "xvt/xvtapp.h"

#include "xvt/xvtcursor.h"
#include "xvt/xvthelp.h"
#include "xvt/xvtmenu.h"
#include "xvt/xvtrec.h"
#include "xvt/xvttimer.h"
#include "xvt/xvtwin.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QTimer>
#include <QtGui/qtguiglobal.h>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

/* Turns the platform's quit request into the toolkit's quit events. */
class QuitFilter : public QObject {
  public:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

/* One toolkit application per process, on the one GUI thread; made by
 * xvt_app_create, cleared by xvt_app_destroy. The Qt application and the
 * copied arguments outlive it (Qt keeps pointers to argc and argv). */
static struct {
    bool active;                          /* between create and destroy */
    xvt_win task;                         /* the task window */
    xvt_win screen;                       /* the screen window */
    std::map<long, std::intptr_t>* attrs; /* attributes set by the application, also
                                             before xvt_app_create; null until the
                                             first is set */
    std::string* name;                    /* application name */
    bool in_quit;                         /* a quit sequence is under way */
    bool quit_allowed;                    /* xvt_app_allow_quit was called during it */
    QuitFilter* quit_filter;              /* installed on the Qt application once */
    int qt_argc;                          /* arguments handed to the Qt application: */
    char** qt_argv;                       /* copied once, never freed */
} s_app;

static bool display_reachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

/* Copies argv into storage that lives as long as the process. */
static void keep_arguments(int argc, char** argv) {
    if (argc < 1 || argv == nullptr) {
        static char fallback[] = "kelmora";
        s_app.qt_argv = new char* [2] { fallback, nullptr };
        s_app.qt_argc = 1;
        return;
    }
    s_app.qt_argv = new char*[static_cast<size_t>(argc) + 1];
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i] != nullptr ? argv[i] : "";
        size_t n = std::strlen(a);
        s_app.qt_argv[i] = new char[n + 1];
        std::memcpy(s_app.qt_argv[i], a, n + 1);
    }
    s_app.qt_argv[argc] = nullptr;
    s_app.qt_argc = argc;
}

/* Makes the Qt application, or checks that the existing one has widgets. */
static bool ensure_qt_application(int argc, char** argv) {
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing != nullptr) {
        if (qobject_cast<QApplication*>(existing) == nullptr) return false;
    } else {
        if (!display_reachable()) return false;
        keep_arguments(argc, argv);
        // Never freed: the application lives as long as the process.
        new QApplication(s_app.qt_argc, s_app.qt_argv);
    }
    // Qt adopts the environment's locale; every text format here uses '.'.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return true;
}

/* The quit sequence: asks the task window, and when it allows, tells it. A
 * handler that then destroys the application ends the process. Returns
 * whether the quit was allowed. */
static bool run_quit_sequence() {
    if (!s_app.active || s_app.in_quit) return false;
    s_app.in_quit = true;
    s_app.quit_allowed = false;
    xvt_event ev{};
    ev.type = XVT_E_QUIT;
    ev.v.quit.query = true;
    xvtrec_send(s_app.task, &ev);
    bool allowed = s_app.quit_allowed;
    if (allowed && s_app.active) {
        ev.v.quit.query = false;
        xvtrec_send(s_app.task, &ev);
        if (!s_app.active) std::exit(0);
    }
    s_app.in_quit = false;
    return allowed;
}

bool QuitFilter::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == QCoreApplication::instance() && ev->type() == QEvent::Quit && s_app.active) {
        run_quit_sequence();
        return true;
    }
    return false;
}

static void install_quit_hooks() {
    if (s_app.quit_filter != nullptr) return;
    s_app.quit_filter = new QuitFilter;
    QCoreApplication::instance()->installEventFilter(s_app.quit_filter);
#if QT_CONFIG(sessionmanager)
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        if (s_app.active && !run_quit_sequence()) manager.cancel();
    });
#endif
}

bool xvt_app_create(int argc, char** argv, unsigned long flags, xvt_handler task_eh,
                    const xvt_config* config) {
    if (s_app.active || task_eh == nullptr || config == nullptr) return false;
    if (!ensure_qt_application(argc, argv)) return false;
    install_quit_hooks();
    // Attributes set before the start (the program sets its own before it
    // calls xvt_app_create) are kept.
    if (s_app.attrs == nullptr) s_app.attrs = new std::map<long, std::intptr_t>;
    s_app.name = new std::string(config->appl_name != nullptr ? config->appl_name : "");
    if (!s_app.name->empty())
        QCoreApplication::setApplicationName(QString::fromUtf8(s_app.name->c_str()));

    xvtrec* screen = xvtrec_new(XVT_W_SCREEN, nullptr);
    screen->state = XVTREC_LIVE;
    s_app.screen = screen->handle;

    xvtrec* task = xvtrec_new(XVT_W_TASK, nullptr);
    task->handler = task_eh;
    task->menubar_id = config->menu_bar_id;
    if (config->taskwin_title != nullptr)
        std::snprintf(task->title, sizeof task->title, "%s", config->taskwin_title);
    s_app.task = task->handle;
    if (config->menu_bar_id != 0) task->menubar = xvtmenu_build(task->handle, config->menu_bar_id);
    s_app.active = true;

    // The task window is live during its own create event: the whole program
    // runs inside it and must still receive quit and command events.
    task->state = XVTREC_LIVE;
    xvt_event ev{};
    ev.type = XVT_E_CREATE;
    xvtrec_send(s_app.task, &ev);
    return true;
}

void xvt_app_destroy() {
    if (!s_app.active) return;
    // Every window but the task window, newest first, each with its children.
    std::vector<xvt_win> tops;
    xvtrec_children(s_app.task, tops);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        xvt_win_destroy(*it);
    xvttimer_reset();

    xvtrec* task = xvtrec_get(s_app.task);
    if (task != nullptr) {
        task->state = XVTREC_DESTROYING;
        xvt_event ev{};
        ev.type = XVT_E_DESTROY;
        xvtrec_send(s_app.task, &ev);
        task = xvtrec_get(s_app.task);
        if (task != nullptr) {
            delete task->menubar;
            xvtrec_free(task);
        }
    }
    // Help windows and a trapped pointer or busy cursor must not outlive
    // the application: the task window's destroy event has closed the
    // program's help file, and what is left goes now.
    xvthelp_reset();
    xvtcursor_reset();
    xvtrec_free(xvtrec_get(s_app.screen));
    // Windows whose parent was not the task window (none are made by this
    // layer, but a stale record must not survive into the next run).
    xvtrec_reset();
    delete s_app.attrs;
    delete s_app.name;
    s_app.attrs = nullptr;
    s_app.name = nullptr;
    s_app.task = nullptr;
    s_app.screen = nullptr;
    s_app.active = false;
    if (QCoreApplication::instance() != nullptr && !xvtrec_in_handler())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void xvt_app_allow_quit() {
    if (s_app.in_quit) s_app.quit_allowed = true;
}

/* Widgets of destroyed windows go with deleteLater; they must not pile up
 * while the application's loop never returns to an event loop. Not from
 * inside a handler, though: it may run in a signal of a widget that would
 * be deleted under it. */
static void delete_later_widgets() {
    if (!xvtrec_in_handler()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void xvt_app_process_pending_events() {
    if (QCoreApplication::instance() == nullptr) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    delete_later_widgets();
}

void xvt_app_wait_events(long milliseconds) {
    if (QCoreApplication::instance() == nullptr || milliseconds <= 0) return;
    // The timer's own event ends the wait when nothing else comes first; a
    // precise one, since the caller keeps a frame schedule.
    QTimer bound;
    bound.setSingleShot(true);
    bound.setTimerType(Qt::PreciseTimer);
    bound.start((int)milliseconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    delete_later_widgets();
}

unsigned long xvt_app_get_handled_events() {
    return xvtrec_handled();
}

void xvt_app_set_attr(long attr, std::intptr_t value) {
    if (attr == XVT_ATTR_SCREEN_WINDOW || attr == XVT_ATTR_TASK_WINDOW) return;
    if (s_app.attrs == nullptr) s_app.attrs = new std::map<long, std::intptr_t>;
    (*s_app.attrs)[attr] = value;
}

std::intptr_t xvt_app_get_attr(long attr) {
    if (attr == XVT_ATTR_SCREEN_WINDOW) return reinterpret_cast<std::intptr_t>(s_app.screen);
    if (attr == XVT_ATTR_TASK_WINDOW) return reinterpret_cast<std::intptr_t>(s_app.task);
    if (s_app.attrs == nullptr) return 0;
    auto it = s_app.attrs->find(attr);
    return it == s_app.attrs->end() ? 0 : it->second;
}

xvt_win xvt_app_get_task_win() {
    return s_app.active ? s_app.task : nullptr;
}

xvt_win xvt_app_get_screen_win() {
    return s_app.active ? s_app.screen : nullptr;
}

xvt_event_hook xvtapp_event_hook() {
    return reinterpret_cast<xvt_event_hook>(xvt_app_get_attr(XVT_ATTR_EVENT_HOOK));
}

xvt_help_file xvtapp_help_file() {
    return xvthelp_current();
}

const char* xvtapp_name() {
    return s_app.name != nullptr ? s_app.name->c_str() : "";
}
