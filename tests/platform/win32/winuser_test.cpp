/* The window layer: classes, the message queue, real windows under the
 * display, and the translation of their Qt events into messages. */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <string>
#include <vector>

#include "w32_testutil.h"
#include "win32/qtapp.h"
#include "win32/winqt.h"
#include "win32/winuser.h"

namespace {

/* Records like recording_proc but keeps WM_CLOSE to itself, so the window
 * stays until someone destroys it. */
LRESULT keeping_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    recorded().push_back({hwnd, message, wparam, lparam});
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Marks its records by adding 0x1000 to the number, so WM_USER (0x400) is stored as 0x1400 and
// cannot be mistaken for a record of recording_proc. The result 7 lets a test see that the return
// value travels back to the sender.
LRESULT other_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    recorded().push_back({hwnd, message + 0x1000, wparam, lparam});
    return 7;
}

/* Counts the user events Qt delivers to it. */
class Counter : public QObject {
  public:
    int events = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            events++;
            return true;
        }
        // Anything else goes to QObject, which also handles the deferred deletion of objects.
        return QObject::event(e);
    }
};

class WinUser : public ::testing::Test {
  protected:
    // The record is cleared after the reset, so messages sent while old windows are torn down do
    // not leak into the next test. The classes are registered last because they last only until
    // the next reset.
    void SetUp() override {
        ASSERT_TRUE(w32_ensure_app());
        w32_user_reset();
        recorded().clear();
        register_recording_class();
        WNDCLASSA wc{};
        wc.lpfnWndProc = keeping_proc;
        wc.lpszClassName = "KEEP";
        RegisterClassA(&wc);
    }
    void TearDown() override { w32_user_reset(); }

    // Neither checks nor waits: a test may expect a null handle from it, and one that needs the
    // window on screen must call wait_exposed itself.
    HWND make(const char* cls, DWORD style, int x, int y, int w, int h) {
        return CreateWindowA(cls, "test", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WinUser, ClassRegistrationRefusesTakenAndIncompleteClasses) {
    // The cases run in order on one class table. "rec" collides with the "REC" registered by
    // SetUp, and "ZIZ" stays registered for the lookup after the loop.
    struct Case {
        const char* id;
        WNDPROC proc;
        const char* name;
        bool accepted;
    } cases[] = {
        {"new name", recording_proc, "ZIZ", true},
        {"taken name, other case", recording_proc, "rec", false},
        {"no procedure", nullptr, "NOPROC", false},
        {"no name", recording_proc, nullptr, false},
        {"empty name", recording_proc, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        WNDCLASSA wc{};
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.name;
        EXPECT_EQ(RegisterClassA(&wc) != 0, c.accepted);
    }
    WNDCLASSA out{};
    // The lookup ignores case, yet the name comes back as it was registered.
    ASSERT_TRUE(GetClassInfoA(nullptr, "zIz", &out));
    EXPECT_EQ(out.lpfnWndProc, &recording_proc);
    EXPECT_STREQ(out.lpszClassName, "ZIZ");
    EXPECT_FALSE(GetClassInfoA(nullptr, "NOPROC", &out));
    // A refused registration leaves nothing behind to create a window from.
    EXPECT_EQ(make("NOPROC", WS_POPUP, 0, 0, 10, 10), nullptr);
}

TEST_F(WinUser, QueueHandsOutMessagesOldestFirstAndQuitLast) {
    // Posted before the other two messages on purpose: if the queue went by age alone, the quit
    // message would come out first.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 11, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 2, 22, 0));
    MSG m{};
    // Looking without removing leaves the message first in line.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    // Still the older of the two, and the peeks below find it again.
    EXPECT_EQ(m.message, (UINT)(WM_USER + 1));
    // A range skips what lies outside it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, (WPARAM)22);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // The ranged peek took the newer message out of turn; the older one kept its place.
    EXPECT_EQ(m.wParam, (WPARAM)11);
    // The quit message waits until nothing else is queued.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.hwnd, nullptr);
    // The exit code given to PostQuitMessage travels in wParam.
    EXPECT_EQ(m.wParam, (WPARAM)3);
    // A message without a window has no procedure to call, so dispatching it yields 0.
    EXPECT_EQ(DispatchMessageA(&m), 0);
    // The quit message is handed out once; removing it leaves the queue empty.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinUser, PeekLetsQtProcessItsPendingEventsFirst) {
    // Events of objects that are not engine windows (the toolkit's) are
    // handled during the engine's pump, deferred deletions included.
    Counter counter;
    // The event must be on the heap, since postEvent takes ownership of it.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    // QPointer turns null when its object is deleted, which makes the deletion visible without
    // touching freed memory.
    QPointer<QObject> doomed = new QObject;
    // Tested apart from the posted event because, without a running event loop,
    // QCoreApplication::processEvents leaves deferred deletions waiting.
    doomed->deleteLater();
    MSG m;
    // False although Qt had work to do: events of foreign objects never turn into messages for the
    // caller.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(counter.events, 1);
    EXPECT_TRUE(doomed.isNull());
}

TEST_F(WinUser, SendCallsTheProcedureAtOncePostWaitsForThePump) {
    HWND h = make("REC", WS_POPUP, 0, 0, 50, 50);
    ASSERT_NE(h, nullptr);
    // Drops whatever creation recorded, so the count below belongs to SendMessageA alone.
    recorded().clear();
    SendMessageA(h, WM_USER, 1, 2);
    // No drain lies between sending and checking, so the procedure must have run inside the call.
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].message, (UINT)WM_USER);
    PostMessageA(h, WM_USER + 5, 0, 0);
    EXPECT_TRUE(recorded_of(h, WM_USER + 5).empty());
    drain();
    EXPECT_EQ(recorded_of(h, WM_USER + 5).size(), 1u);
}

TEST_F(WinUser, NewWindowHasTheRequestedClientArea) {
    // A popup has no frame, so the requested rectangle is the client area itself: its corner lands
    // on (30, 40) and its size stays 200 x 150.
    HWND h = make("REC", WS_POPUP | WS_VISIBLE, 30, 40, 200, 150);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(wait_exposed(h));
    RECT r{};
    ASSERT_TRUE(GetClientRect(h, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 150);
    POINT p{0, 0};
    // The client origin (0, 0) is converted in place, which gives the position of the window on
    // screen.
    ASSERT_TRUE(ClientToScreen(h, &p));
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), (LONG_PTR)(WS_POPUP | WS_VISIBLE));
}

TEST_F(WinUser, RealMovesAndResizesArriveAsSignedMoveAndSizeMessages) {
    HWND h = make("REC", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
    ASSERT_TRUE(wait_exposed(h));
    struct Case {
        const char* id;
        // A position is packed into two 16-bit halves that must be read as signed. -40 is stored
        // as 0xFFD8; GET_X_LPARAM gives -40 back, while LOWORD would give 65496.
        int x, y, w, h;
    } cases[] = {
        {"on screen", 100, 50, 320, 200},
        {"left of and above the screen", -40, -30, 300, 180},
        {"back on screen, smaller", 5, 6, 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Without this the messages of the previous case would still be in the record while the
        // new ones are awaited.
        recorded().clear();
        ASSERT_TRUE(SetWindowPos(h, HWND_TOP, c.x, c.y, c.w, c.h,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW));
        // Looks at the latest message of each kind, because the window system may report a change
        // in several steps. Position and size must both have reached their targets in the same
        // round.
        auto arrived = [&] {
            auto moves = recorded_of(h, WM_MOVE);
            auto sizes = recorded_of(h, WM_SIZE);
            return !moves.empty() && !sizes.empty() && GET_X_LPARAM(moves.back().lparam) == c.x &&
                   GET_Y_LPARAM(moves.back().lparam) == c.y && LOWORD(sizes.back().lparam) == c.w &&
                   HIWORD(sizes.back().lparam) == c.h;
        };
        EXPECT_TRUE(drain_until(arrived));
        EXPECT_EQ(recorded_of(h, WM_SIZE).back().wparam, (WPARAM)SIZE_RESTORED);
    }
}

TEST_F(WinUser, CloseRequestLeavesTheWindowUntilItIsDestroyed) {
    HWND h = make("KEEP", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 120, 90);
    ASSERT_TRUE(wait_exposed(h));
    recorded().clear();
    // Goes through Qt as a click on the close button would, and the close event has to come out as
    // WM_CLOSE.
    w32_window(h)->close();
    drain();
    ASSERT_EQ(recorded_of(h, WM_CLOSE).size(), 1u);
    EXPECT_TRUE(IsWindow(h));
    // QWindow::close takes the window down when its close event is accepted, so a window that is
    // still visible shows that the event was not.
    EXPECT_TRUE(w32_window(h)->isVisible());

    ASSERT_TRUE(DestroyWindow(h));
    // Recorded without a drain: WM_DESTROY is sent from within DestroyWindow, not queued.
    EXPECT_EQ(recorded_of(h, WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(h));
    // Every call refuses the dead handle.
    RECT r{};
    EXPECT_FALSE(GetClientRect(h, &r));
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    // The result 0 only means that no procedure was called; keeping_proc is not reached through a
    // dead handle.
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(GetDC(h), nullptr);
}

TEST_F(WinUser, DefaultProcedureDestroysOnClose) {
    HWND h = make("REC", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 120, 90);
    ASSERT_TRUE(wait_exposed(h));
    // The same request as in the test before, but recording_proc passes WM_CLOSE to
    // DefWindowProcA, which destroys the window.
    w32_window(h)->close();
    drain();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(recorded_of(h, WM_DESTROY).size(), 1u);
}

TEST_F(WinUser, DestroyDropsTheQueuedMessagesOfThatWindowOnly) {
    HWND a = make("REC", WS_POPUP, 0, 0, 40, 40);
    HWND b = make("REC", WS_POPUP, 50, 0, 40, 40);
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER, 0, 0);
    // Both messages are still queued at this point. The one for a has to vanish with its window,
    // and the one for b has to survive.
    DestroyWindow(a);
    recorded().clear();
    drain();
    EXPECT_TRUE(recorded_of(a, WM_USER).empty());
    EXPECT_EQ(recorded_of(b, WM_USER).size(), 1u);
}

TEST_F(WinUser, MouseEventsBecomeButtonAndMoveMessages) {
    HWND h = make("REC", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240);
    ASSERT_TRUE(wait_exposed(h));
    // The field buttons holds the state after the event, so a release no longer lists its own
    // button: "left up" expects no key flags at all. Positions may carry fractions, which are
    // dropped: 300.7 becomes 300. The drag case expects negative coordinates to arrive unclipped.
    struct Case {
        const char* id;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons; /* after the event */
        double x, y;
        UINT message; /* 0: none */
        WPARAM keys;
        int cx, cy;
    } cases[] = {
        {"left down", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 10, 20,
         WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
        {"right down with left held", QEvent::MouseButtonPress, Qt::RightButton,
         Qt::LeftButton | Qt::RightButton, 11, 21, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 11, 21},
        {"drag outside the window, up and left", QEvent::MouseMove, Qt::NoButton,
         Qt::LeftButton | Qt::RightButton, -5, -7, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, -5, -7},
        {"right up", QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, 12, 22,
         WM_RBUTTONUP, MK_LBUTTON, 12, 22},
        {"left up", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 12, 22, WM_LBUTTONUP,
         0, 12, 22},
        {"middle down", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, 300.7, 20.2,
         WM_MBUTTONDOWN, MK_MBUTTON, 300, 20},
        {"middle up", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, 300, 20,
         WM_MBUTTONUP, 0, 300, 20},
        {"double click is no message", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton,
         5, 5, 0, 0, 0, 0},
        {"fourth button is no message", QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, 5,
         5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Flushes events still pending from the display or the previous case before the record is
        // emptied.
        drain();
        recorded().clear();
        QMouseEvent e(c.type, QPointF(c.x, c.y), QPointF(c.x, c.y), c.button, c.buttons,
                      Qt::NoModifier);
        // sendEvent delivers at once, and the drain after it dispatches the message if the layer
        // queued one.
        QCoreApplication::sendEvent(w32_window(h), &e);
        drain();
        // The filter spans WM_MOUSEMOVE to WM_MBUTTONUP, which includes the double-click messages,
        // so a double click translated by mistake would be caught.
        std::vector<RecordedMessage> mouse;
        for (const RecordedMessage& m : recorded())
            if (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONUP) mouse.push_back(m);
        // Message 0 marks the cases that must produce nothing; the remaining checks would have no
        // entry to look at.
        if (c.message == 0) {
            EXPECT_TRUE(mouse.empty());
            continue;
        }
        ASSERT_EQ(mouse.size(), 1u);
        EXPECT_EQ(mouse[0].message, c.message);
        EXPECT_EQ(mouse[0].wparam, c.keys);
        EXPECT_EQ(GET_X_LPARAM(mouse[0].lparam), c.cx);
        EXPECT_EQ(GET_Y_LPARAM(mouse[0].lparam), c.cy);
    }
}

TEST_F(WinUser, KeysBecomeKeyDownWithVirtualKeysAndCharWithTheText) {
    HWND h = make("REC", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_TRUE(wait_exposed(h));
    struct Expected {
        UINT message;
        WPARAM wparam;
    };
    // The key decides WM_KEYDOWN and the text decides WM_CHAR, and either may be absent. 'a' gives
    // the virtual key 'A' (0x41) followed by the character 0x61. Function keys count up from F1 =
    // 0x70, so F12 is 0x70 + 11 = 0x7B. Delete carries the text 0x7F and still expects no
    // character.
    struct Case {
        const char* id;
        int key;
        QString text;
        std::vector<Expected> messages;
    } cases[] = {
        {"F1", Qt::Key_F1, "", {{WM_KEYDOWN, 0x70}}},
        {"F12", Qt::Key_F12, "", {{WM_KEYDOWN, 0x7B}}},
        {"Page Up", Qt::Key_PageUp, "", {{WM_KEYDOWN, 0x21}}},
        {"Page Down", Qt::Key_PageDown, "", {{WM_KEYDOWN, 0x22}}},
        {"End", Qt::Key_End, "", {{WM_KEYDOWN, 0x23}}},
        {"Home", Qt::Key_Home, "", {{WM_KEYDOWN, 0x24}}},
        {"Left", Qt::Key_Left, "", {{WM_KEYDOWN, 0x25}}},
        {"Up", Qt::Key_Up, "", {{WM_KEYDOWN, 0x26}}},
        {"Right", Qt::Key_Right, "", {{WM_KEYDOWN, 0x27}}},
        {"Down", Qt::Key_Down, "", {{WM_KEYDOWN, 0x28}}},
        {"letter a", Qt::Key_A, "a", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
        {"capital Q", Qt::Key_Q, "Q", {{WM_KEYDOWN, 'Q'}, {WM_CHAR, 'Q'}}},
        {"digit 7", Qt::Key_7, "7", {{WM_KEYDOWN, '7'}, {WM_CHAR, '7'}}},
        {"Return", Qt::Key_Return, "\r", {{WM_KEYDOWN, 0x0D}, {WM_CHAR, 0x0D}}},
        {"Escape", Qt::Key_Escape, QString(QChar(0x1b)), {{WM_KEYDOWN, 0x1B}, {WM_CHAR, 0x1B}}},
        {"Delete types nothing", Qt::Key_Delete, QString(QChar(0x7f)), {{WM_KEYDOWN, 0x2E}}},
        {"e acute has no virtual key", Qt::Key_Eacute, QString(QChar(0xe9)), {{WM_CHAR, 0xE9}}},
        {"plus sign has no virtual key", Qt::Key_Plus, "+", {{WM_CHAR, '+'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        drain();
        recorded().clear();
        // No modifier is set even for the capital Q, so its case can come only from the text.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QCoreApplication::sendEvent(w32_window(h), &press);
        drain();
        std::vector<RecordedMessage> keys;
        for (const RecordedMessage& m : recorded())
            if (m.message == WM_KEYDOWN || m.message == WM_CHAR) keys.push_back(m);
        // Fatal, because the loop below indexes both lists with the same counter. It also compares
        // the order, key down before character.
        ASSERT_EQ(keys.size(), c.messages.size());
        for (size_t i = 0; i < keys.size(); i++) {
            EXPECT_EQ(keys[i].message, c.messages[i].message);
            EXPECT_EQ(keys[i].wparam, c.messages[i].wparam);
        }
    }
}

TEST_F(WinUser, FocusEventsBecomeFocusMessagesAndDestroyTakesTheFocusFirst) {
    // Focus events are sent by hand: on a display shared with other test
    // programs the real input focus may move at any time.
    HWND a = make("REC", WS_POPUP, 0, 0, 100, 100);
    HWND b = make("REC", WS_POPUP, 200, 0, 100, 100);
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QCoreApplication::sendEvent(w32_window(a), &in);
    QCoreApplication::sendEvent(w32_window(a), &out);
    QCoreApplication::sendEvent(w32_window(b), &in);
    drain();
    // The record was not cleared after make, so the exact count also requires that creating these
    // hidden windows records nothing.
    ASSERT_EQ(recorded().size(), 3u);
    EXPECT_EQ(recorded()[0].hwnd, a);
    EXPECT_EQ(recorded()[0].message, (UINT)WM_SETFOCUS);
    EXPECT_EQ(recorded()[1].hwnd, a);
    EXPECT_EQ(recorded()[1].message, (UINT)WM_KILLFOCUS);
    EXPECT_EQ(recorded()[2].hwnd, b);
    EXPECT_EQ(recorded()[2].message, (UINT)WM_SETFOCUS);

    // Destroying the window that has the focus takes it away before
    // WM_DESTROY; destroying another one does not.
    recorded().clear();
    // This window got a FocusOut above, so there is no focus to take away and WM_DESTROY comes
    // alone.
    DestroyWindow(a);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].message, (UINT)WM_DESTROY);
    recorded().clear();
    // The last focus event made b the focus window, and nothing has taken the focus from it since.
    DestroyWindow(b);
    ASSERT_EQ(recorded().size(), 2u);
    EXPECT_EQ(recorded()[0].message, (UINT)WM_KILLFOCUS);
    EXPECT_EQ(recorded()[1].message, (UINT)WM_DESTROY);
}

TEST_F(WinUser, CaptureIsHeldUntilReleasedOrTheWindowIsDestroyed) {
    HWND a = make("REC", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = make("REC", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    ASSERT_TRUE(wait_exposed(a));
    ASSERT_TRUE(wait_exposed(b));
    EXPECT_EQ(GetCapture(), nullptr);
    // SetCapture returns the previous holder, null at first; the second call below returns a.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // Captured anew, since ReleaseCapture has just cleared it and the destruction needs something
    // to give up.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WinUser, ReplacedProcedureGetsTheMessagesAndCanPassThemOn) {
    HWND h = make("REC", WS_POPUP, 0, 0, 40, 40);
    // The former procedure comes back as an integer and is kept for the call through
    // CallWindowProcA below.
    const LONG_PTR old =
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&other_proc));
    EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&recording_proc));
    recorded().clear();
    // The 7 is the result of other_proc, so the replacement took effect for this window at once.
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 7);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0].message, (UINT)(WM_USER + 0x1000));
    // Calls the old procedure directly. Its record has the plain number, without the 0x1000 that
    // other_proc adds.
    CallWindowProcA(reinterpret_cast<WNDPROC>(old), h, WM_USER + 1, 0, 0);
    EXPECT_EQ(recorded().back().message, (UINT)(WM_USER + 1));
    SetWindowLongPtrA(h, GWL_STYLE, WS_POPUP | WS_CLIPSIBLINGS);
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), (LONG_PTR)(WS_POPUP | WS_CLIPSIBLINGS));
}

TEST_F(WinUser, ScreenMetricsDescribeTheAvailableArea) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect full = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), avail.width());
    // The caption height and the full-screen client height must add up to the available height:
    // with 1040 available and a caption of 20, the client height has to be 1020.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFULLSCREEN), avail.height());
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), full.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), full.height());
    // An unknown index gives 0 instead of failing.
    EXPECT_EQ(GetSystemMetrics(12345), 0);
}

TEST_F(WinUser, WaitCursorShowsOverTheProgramUntilTheArrowReturns) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "ZIZ"), nullptr);
    // The arrow is the cursor in force after a reset, before any call to SetCursor.
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    // An override cursor applies to all windows of the program. The check is fatal because the
    // next line dereferences the pointer.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(SetCursor(arrow), wait);
    // Returning to the arrow removes the override instead of setting an arrow one, so each window
    // shows its own cursor again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Callers fetch the device context anew whenever they need it, and state such as the pixel format
// would be lost if the handle changed between calls.
TEST_F(WinUser, OwnDeviceContextIsTheSameOnEveryCall) {
    HWND a = make("REC", WS_POPUP, 0, 0, 40, 40);
    HWND b = make("REC", WS_POPUP, 0, 0, 40, 40);
    HDC dc = GetDC(a);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(a), dc);
    EXPECT_NE(GetDC(b), dc);
    EXPECT_EQ(ReleaseDC(a, dc), 1);
    // Refused because the context belongs to the other window.
    EXPECT_EQ(ReleaseDC(b, dc), 0);
}

} // namespace
