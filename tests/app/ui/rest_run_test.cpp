// The running program at rest: on the sample world, with nothing happening,
// the main loop goes on stepping the frame (sensors read, stages run) but
// draws nothing; each kind of change is drawn within a few passes, and what
// goes on (a path playing, a mouse button held to fly) is drawn on every
// pass while it lasts.
#include "../runapp.h"

#include "xvt/xvtrec.h"

#include "win32/wingdi.h"
#include "win32/winqt.h"
#include "win32/winuser.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <chrono>
#include <thread>

namespace {

/* Frames swapped so far, and the loop pass of each. */
std::vector<int> drawn;
void count_draw(HDC) {
    drawn.push_back(loop_pass);
}

int draws_between(int first, int last) {
    int n = 0;
    for (int p : drawn) n += p >= first && p <= last ? 1 : 0;
    return n;
}

QWindow* view_window() {
    ZIZwindow* w = ZIZuniverse_getwindows();
    return w != nullptr ? w32_window(ZIZwindow_gethandle(w)) : nullptr;
}

/* A mouse button event on the 3D window, at its centre, as Qt delivers it. */
void view_mouse(QEvent::Type type) {
    QWindow* w = view_window();
    ASSERT_NE(w, nullptr);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

/* An event handed to the main window's handler through the toolkit, as the
 * toolkit hands on a user's input. */
void toolkit_event(int type) {
    xvt_event ev{};
    ev.type = type;
    ev.v.chr.ch = 'x';
    xvtrec_send(tool_window_get(TW_MAIN)->window, &ev);
}

ZIZobject* pyramid() {
    entity_rec* e = entity_find_by_name("pyramid1", KIND_OBJECT);
    return e != nullptr ? e->node : nullptr;
}

struct Change {
    const char* id;
    void (*act)();       // at the start of pass ACT
    void (*end)();       // at the start of pass END; null: nothing
    int drawn_at_least;  // frames drawn in passes ACT..ACT+3
    bool goes_on;        // drawn on every pass from ACT+2 to END
};

constexpr int SETTLED = 40, ACT = 80, END = 100, QUIT = 140;

/* Waits, serving events, until the 3D windows have seen something (the
 * window system answers a resize when it does). */
void wait_for_activity(unsigned long before) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (w32_window_activity() == before && std::chrono::steady_clock::now() < until)
        xvt_app_wait_events(20);
}

const Change changes[] = {
    {"nothing", [] {}, nullptr, 0, false},
    {"object_moved",
     [] {
         const float p[3] = {-8.0f, -2.4f, 50.0f};
         ZIZobject_setposition(pyramid(), p);
     },
     nullptr, 1, false},
    {"object_recoloured",
     [] {
         entity_rec* e = entity_find_by_name("pyramid1", KIND_OBJECT);
         e->ops->op_set_colour(e, 255, 0, 0);
     },
     nullptr, 1, false},
    {"vertex_moved",
     [] {
         // A vertex edit tells only the object's change hook.
         ZIZvertex* v = ZIZobject_getvertices(pyramid());
         float p[3];
         ZIZobject_getvertexposition(pyramid(), v, p);
         p[1] -= 3.0f;
         ZIZobject_setvertexposition(pyramid(), v, p);
     },
     nullptr, 1, false},
    {"view_moved",
     [] {
         const float p[3] = {0.0f, -4.0f, -14.0f};
         ZIZviewpoint_setposition(ZIZuniverse_getviewpoint(), p);
     },
     nullptr, 1, false},
    {"window_resized",
     [] {
         const unsigned long before = w32_window_activity();
         view_window()->resize(view_window()->width() - 20, view_window()->height());
         wait_for_activity(before);
     },
     nullptr, 1, false},
    {"toolkit_input", [] { toolkit_event(XVT_E_CHAR); }, nullptr, 1, false},
    {"timer_tick", [] { toolkit_event(XVT_E_TIMER); }, nullptr, 0, false},
    {"path_playing", [] { ZIZpath_play(ZIZuniverse_getpaths()); },
     [] { ZIZpath_stop(ZIZuniverse_getpaths()); }, 3, true},
    {"mouse_button_held_in_the_view", [] { view_mouse(QEvent::MouseButtonPress); },
     [] { view_mouse(QEvent::MouseButtonRelease); }, 3, true},
};

/* Runs the sample world: waits for its 3D window to be on screen, makes
 * the change at pass ACT, ends at pass QUIT. */
class RestRun : public Run, public ::testing::WithParamInterface<Change> {
  protected:
    void run_sample(const Change& c) {
        const std::string world = std::string(KEL_SOURCE_DIR) + "/resources/world";
        setenv("ZIZMODELS", world.c_str(), 1);
        setenv("ZIZIMAGES", world.c_str(), 1);
        drawn.clear();
        on_loop = [&](int pass) {
            if (pass == 3) {
                // The window system exposes the window when it does: wait
                // for it here, so that it falls before the passes watched.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while ((view_window() == nullptr || !view_window()->isExposed()) &&
                       std::chrono::steady_clock::now() < until)
                    xvt_app_wait_events(50);
                for (int i = 0; i < 10; ++i) xvt_app_wait_events(10);
                exposed = view_window() != nullptr && view_window()->isExposed();
                w32_preswap_hook = count_draw;
            }
            if (pass == ACT) c.act();
            if (pass == END && c.end != nullptr) c.end();
            if (pass == QUIT) {
                w32_preswap_hook = nullptr;
                quit_set_requested(1);
            }
        };
        run({"kelgui", "sample.kel"});
        w32_preswap_hook = nullptr;
    }
    bool exposed = false;
};

TEST_P(RestRun, AtRestNothingIsDrawnAndAChangeIsDrawn) {
    const Change& c = GetParam();
    run_sample(c);
    ASSERT_TRUE(exposed);
    ASSERT_EQ(loop_pass, QUIT);
    EXPECT_EQ(draws_between(SETTLED, ACT - 1), 0) << "at rest nothing is drawn";
    EXPECT_GE(draws_between(ACT, ACT + 3), c.drawn_at_least);
    if (c.goes_on)
        for (int p = ACT + 2; p < END; ++p) EXPECT_EQ(draws_between(p, p), 1) << "pass " << p;
    EXPECT_EQ(draws_between(END + 5, QUIT - 1), 0) << "at rest again";
    if (c.drawn_at_least == 0) EXPECT_EQ(draws_between(ACT, QUIT - 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, RestRun, ::testing::ValuesIn(changes),
                         [](const ::testing::TestParamInfo<Change>& i) { return std::string(i.param.id); });

}  // namespace
