/* render/winproc.h: the engine's layer on the system windows: the screen
 * table, making and destroying the system side of a 3D window, the window
 * procedure that keeps the records current and feeds the mouse state and
 * the keyboard buffer, the pixel format, the one OpenGL context, and the
 * message pump of the frame.
 */
#ifndef RENDER_WINPROC_H
#define RENDER_WINPROC_H

#include "core/mouse.h" /* _ZIZmouse_state: the mouse state the procedure writes */
#include "win32/winuser.h"
#include "win32/wingdi.h"
#include "ziz/records.h"
#include "ziz/window.h"

/* ---- Screens ------------------------------------------------------------ */

/* Screen numbers a window's flags can name (bits 4 to 7). */
#define ZIZ_MAX_SCREENS 16

/* One screen of the screen table. */
struct _ZIZscreen {
    s32 maxwidth;  /* widest window, pixels */
    s32 maxheight; /* tallest window, pixels */
    s32 present;   /* 1: windows can be made on it */
    s32 stereo;    /* 1: it can show both eyes in one window */
};
static_assert(std::is_trivial_v<_ZIZscreen>);

/* Fills the table with the one screen: the full-screen client width
 * (SM_CXFULLSCREEN), the caption height plus the full-screen client height
 * (SM_CYCAPTION + SM_CYFULLSCREEN), present and stereo-capable. Run when
 * the base window is opened. */
void _ZIZscreens_init();

/* Number of screens in the table (0 until _ZIZscreens_init). */
int _ZIZscreens_count();

/* The entry of a screen; null when the number is not below the count. */
const _ZIZscreen* _ZIZscreens_get(int screen);

/* ---- The system side of a window --------------------------------------- */

/* Makes the system window of a record being created (or adopts the stored
 * foreign window), binds its device context and the engine's OpenGL
 * context, and computes its aspect. Flags as ZIZwindow_new. False, with
 * nothing made, for a screen out of range or absent, stereo on a screen
 * without it, a refused class registration, a refused window, or a foreign
 * window that no longer exists or already is a 3D window. */
[[nodiscard]] bool _ZIZwindow_create(ZIZwindow* window, int x, int y, int width, int height,
                                     int flags);

/* Releases the OpenGL context from the window's device context and the
 * device context, then gives a subclassed foreign window its own procedure
 * back or destroys the engine's window. */
void _ZIZwindow_destroy(ZIZwindow* window);

/* The window procedure of the class "ZIZ" and of subclassed foreign windows
 * (see winproc.cpp for the messages it handles). */
LRESULT _ZIZwindow_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* Chooses and sets the engine's pixel format (double-buffered RGBA, 24
 * colour and 32 depth bits) on the device context, then its palette.
 * Returns 1, or 0 when no format is chosen or it cannot be set. */
int _ZIZwindow_setpixelformat(HDC hdc);

/* Takes and dispatches every queued message of the thread (the toolkit's
 * events included, which the window layer lets Qt process first); a quit
 * message stops the universe. Called once per frame pass. */
void _ZIZwindow_pumpmessages();

/* The engine's one OpenGL context (made when the first window is bound);
 * null before. Setting null forgets it (the caller deletes it). */
HGLRC _ZIZwindow_glcontext();
void _ZIZwindow_setglcontext(HGLRC context);

/* A number that changes whenever the context does (made, forgotten or
 * replaced): what was made in a context is valid only while it is the
 * same. */
u32 _ZIZwindow_glgeneration();

/* The engine key code of a virtual key (F1 to F12 and the eight navigation
 * keys); 0 for every other key. */
unsigned short _ZIZwindow_keycode(WPARAM vk);

/* ---- Tests --------------------------------------------------------------- */

/* Puts this layer back to its start: no screens, no foreign window, no
 * context (not deleted), stereo gap 18, mouse state zero. For tests. */
void _ZIZwinproc_reset();

#endif
