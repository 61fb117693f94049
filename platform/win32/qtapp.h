/* win32/qtapp.h: the one Qt application instance as the Win32 layer sees it.
 *
 * The process has one QApplication. The toolkit layer makes it when the
 * application starts; the engine used alone (engine tests, benchmarks) gets
 * one made here on first need. Without a display none is made, and the
 * layer's window calls fail the way Win32 calls fail (null handle).
 */
#ifndef WIN32_QTAPP_H
#define WIN32_QTAPP_H

/* Makes sure a Qt application exists; returns false when none can exist (no
 * display). Sets LC_NUMERIC to "C" and turns quit-on-last-window-closed off
 * when it makes the application itself. */
[[nodiscard]] bool w32_ensure_app();

/* True when a display is reachable (a Qt application exists or could be
 * made); false on a console without X, where message boxes go to stderr. */
[[nodiscard]] bool w32_have_display();

#endif
