/* Helpers shared by the window-layer tests: a procedure that records every
 * message it receives, and a pump that waits (a bounded number of rounds)
 * until the window system has answered a request. Waiting is never
 * asserted on; only what arrived is. */
#ifndef TESTS_W32_TESTUTIL_H
#define TESTS_W32_TESTUTIL_H

#include <QThread>
#include <functional>
#include <vector>

#include "win32/winqt.h"
#include "win32/winuser.h"

struct RecordedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

/* Every message any recording procedure received, oldest first. */
inline std::vector<RecordedMessage>& recorded() {
    static std::vector<RecordedMessage> messages;
    return messages;
}

/* Records the message, then does what the default procedure does. */
inline LRESULT recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    recorded().push_back({hwnd, message, wparam, lparam});
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

/* Registers the recording class "REC" (once per reset of the layer). */
inline void register_recording_class() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recording_proc;
    wc.lpszClassName = "REC";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
}

/* Takes and dispatches every queued message once. */
inline void drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

/* Drains until the condition holds, for at most about two seconds of
 * rounds; returns the condition's last value. */
inline bool drain_until(const std::function<bool()>& done) {
    for (int round = 0; round < 400; round++) {
        drain();
        if (done()) return true;
        QThread::msleep(5);
    }
    drain();
    return done();
}

/* The messages of one number recorded for a window. */
inline std::vector<RecordedMessage> recorded_of(HWND hwnd, UINT message) {
    std::vector<RecordedMessage> out;
    for (const RecordedMessage& m : recorded())
        if (m.hwnd == hwnd && m.message == message) out.push_back(m);
    return out;
}

/* Waits until the window is on screen (its first expose arrived). */
inline bool wait_exposed(HWND hwnd) {
    return drain_until([hwnd] { return IsWindow(hwnd) && w32_window(hwnd)->isExposed(); });
}

#endif
