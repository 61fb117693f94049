/* win32/winqt.h: what the layer's own files share about the Qt objects behind
 * the Win32 handles. Included only by platform/win32 sources and by the
 * layer's tests; nothing above the platform folder sees a Qt type.
 *
 * A window handle (HWND) is a W32window: a QWindow with an OpenGL surface
 * whose events become messages in the layer's queue. Its device context
 * (HDC) lives inside it, as a class with CS_OWNDC gives every window one
 * lasting context on Win32.
 */
#ifndef WIN32_WINQT_H
#define WIN32_WINQT_H

#include <QFont>
#include <QSurfaceFormat>
#include <QWindow>

#include "win32/winuser.h"

/* A window's own device context: the window it draws to, the pixel format
 * set on it (0 until SetPixelFormat) and the GDI font selected into it
 * (null: the default font). */
struct W32dc {
    W32window* window;
    int pixelformat;
    void* font;
};

/* A window of the layer. Fields are read and written by winuser.cpp;
 * wgl.cpp and wingdi.cpp read the device context and the QWindow. */
struct W32window : public QWindow {
    W32window();

    WNDPROC proc = nullptr; /* the procedure messages go to */
    LONG_PTR style = 0;     /* the style word, as given and as changed */
    W32dc dc{};             /* the own device context */
    bool dead = false;      /* destroyed: events are ignored, the handle is invalid */

  protected:
    bool event(QEvent* event) override;
};

/* The window of a handle when it is alive, else null. Never dereferences a
 * dead handle. */
W32window* w32_window(HWND hwnd);

/* The window of a device context when its window is alive, else null. */
W32window* w32_dc_window(HDC hdc);

/* The one surface format of every window and of every rendering context:
 * OpenGL compatibility profile, double-buffered RGBA 8-8-8, depth 24, no
 * alpha, stencil or multisampling. One format for all lets one context draw
 * into every window. */
QSurfaceFormat w32_gl_format();

/* Called by DestroyWindow before the window's surface goes: when a rendering
 * context is current on it, nothing stays current. Defined in wgl.cpp. */
void w32_gl_forget_window(W32window* window);

/* The font selected into a device context (the system font when none is,
 * or when the selected one was deleted), ready for bitmap glyphs: no
 * anti-aliasing. Defined in wingdi.cpp. */
QFont w32_dc_font(HDC hdc);

#endif
