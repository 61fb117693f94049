/* win32/winuser.h: the windowing subset of Win32 that the engine's 3D windows
 * call: window classes, windows and their procedures, the thread's message
 * queue, mouse capture, cursors, screen metrics, placement and client
 * rectangles, and each window's own device context.
 *
 * Provided (meanings the engine relies on):
 *   RegisterClassA, GetClassInfoA, LoadCursorA, LoadIconA,
 *   CreateWindowA        a Qt window with an OpenGL surface; the class's
 *                        procedure receives its messages;
 *   DestroyWindow        sends WM_KILLFOCUS (when it has the focus) and
 *                        WM_DESTROY, then the handle is dead: IsWindow is
 *                        false, its queued messages are dropped, capture and
 *                        the GL binding are released;
 *   ShowWindow, SetWindowPos, IsWindow, GetClientRect, ClientToScreen,
 *   GetWindowLongPtrA, SetWindowLongPtrA (procedure and style),
 *   CallWindowProcA, DefWindowProcA (WM_CLOSE destroys the window),
 *   PeekMessageA         lets Qt process its pending events first, then takes
 *                        the next message; WM_QUIT only once nothing else is
 *                        queued, as on Win32;
 *   TranslateMessage, DispatchMessageA, PostMessageA, SendMessageA,
 *   PostQuitMessage, SetCapture, ReleaseCapture, GetCapture, SetCursor,
 *   GetCursor, GetSystemMetrics, GetDC, ReleaseDC.
 *
 * Events of a window become messages in the layer's queue: moves WM_MOVE
 * (client origin on the screen), resizes WM_SIZE (client size), a close
 * request WM_CLOSE (the window stays until DestroyWindow), focus
 * WM_SETFOCUS/WM_KILLFOCUS, buttons WM_xBUTTONDOWN/UP and WM_MOUSEMOVE (client
 * coordinates packed into lParam, each a signed 16-bit value), keys WM_KEYDOWN
 * (virtual-key codes) and WM_CHAR (the typed character, a UTF-16 unit).
 *
 * NOTE: positions and sizes are Qt's device-independent pixels; the layer
 * assumes a device pixel ratio of 1, as on the machines it runs on.
 * WARNING: single thread only, like everything of the engine.
 */
#ifndef WIN32_WINUSER_H
#define WIN32_WINUSER_H

#include "win32/wintypes.h"

typedef std::intptr_t LONG_PTR;
typedef WORD ATOM;
typedef const char* LPCSTR;
typedef struct W32icon* HICON;
typedef struct W32brush* HBRUSH;
typedef struct W32menu* HMENU;

/* A window procedure. */
typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* ---- Messages ----------------------------------------------------------- */

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_USER 0x0400

/* WM_SIZE wParam. */
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* Mouse message wParam: buttons and modifier keys down. */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* The signed client coordinates of a mouse message's lParam. */
#define GET_X_LPARAM(lp) ((int)(std::int16_t)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(std::int16_t)HIWORD(lp))

/* Virtual-key codes that WM_KEYDOWN carries. Letters and digits are their
 * upper-case ASCII codes. */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F12 0x7B

/* One queued message. time and pt are not kept (always 0). */
struct MSG {
    HWND hwnd; /* target window; null for a thread message (WM_QUIT) */
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

/* PeekMessageA removal flags. */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

/* ---- Classes and windows ----------------------------------------------- */

/* Class styles. CS_OWNDC: GetDC gives every window its own, lasting device
 * context (the only kind this layer makes). */
#define CS_OWNDC 0x0020

/* Window styles. WS_POPUP gives a borderless window; without it the window
 * is framed by the window manager. */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

/* System colour index of the window background (a class brush is given as
 * the index plus one). */
#define COLOR_WINDOW 5

/* A window class as RegisterClassA takes it. The layer keeps the procedure,
 * the style and the cursor; the icon, the brush and the menu name are
 * accepted and not used (OpenGL covers the whole client area). */
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

/* Registers a class (names compare without regard to case). Returns a
 * non-zero atom, or 0 when the name is taken or the record is incomplete
 * (no procedure or no name). */
ATOM RegisterClassA(const WNDCLASSA* wc);

/* Copies the registered class of that name into *wc; FALSE when there is
 * none. The instance is not compared. */
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* wc);

/* Makes a window of a registered class with its title and style, the frame's
 * top-left corner at (x, y) and an outer size of width x height (the client
 * area is that less the window manager's frame). A style with WS_VISIBLE
 * shows it. The parent, menu and creation parameter are accepted and not
 * used: the engine's windows are top-level. Null when the class is unknown or
 * no display can be reached. */
HWND CreateWindowA(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);

/* Destroys a window (see the file comment). FALSE for a dead handle. */
BOOL DestroyWindow(HWND hwnd);

/* TRUE while the handle names a window that is not destroyed. */
BOOL IsWindow(HWND hwnd);

/* ShowWindow commands. SW_SHOW shows and activates (gives it the focus). */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5

/* Shows or hides a window; returns TRUE when it was visible before. */
BOOL ShowWindow(HWND hwnd, int command);

/* SetWindowPos flags and the z-order place. */
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)

/* Moves the frame's top-left corner to (x, y) and sizes the window to an
 * outer width x height, as the flags allow; the WM_MOVE and WM_SIZE messages
 * follow when the window system has done it. FALSE for a dead handle. */
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags);

/* The client rectangle: (0, 0, width, height). FALSE for a dead handle. */
BOOL GetClientRect(HWND hwnd, RECT* rect);

/* Turns a client point into screen coordinates in place. FALSE for a dead
 * handle. */
BOOL ClientToScreen(HWND hwnd, POINT* point);

/* Window words. GWLP_WNDPROC: the procedure (set returns the old one);
 * GWL_STYLE: the style word (kept; changing it does not restyle the window). */
#define GWLP_WNDPROC (-4)
#define GWL_STYLE (-16)

/* Reads or replaces a window word; 0 for a dead handle or an unknown index. */
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

/* Calls a procedure taken from GWLP_WNDPROC; a null procedure is the
 * default one. */
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* The default procedure: WM_CLOSE destroys the window; every other message
 * gives 0. */
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* ---- The message queue -------------------------------------------------- */

/* Lets Qt process its pending events (which may queue messages and run the
 * handlers of other windows), then takes the oldest message for the window
 * (null: any window or the thread) whose number lies in first..last (both 0:
 * any). WM_QUIT comes only when no other message is waiting. Never waits;
 * FALSE when nothing matches. */
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);

/* Nothing to do: WM_CHAR messages are queued from the typed text itself.
 * Returns FALSE. */
BOOL TranslateMessage(const MSG* msg);

/* Calls the procedure of the message's window; 0 for a thread message or a
 * dead window. */
LRESULT DispatchMessageA(const MSG* msg);

/* Queues a message for a window (null: the thread). FALSE for a dead
 * window. */
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* Calls the window's procedure at once and returns its result; 0 for a dead
 * window. */
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* Queues WM_QUIT with the exit code in wParam. */
void PostQuitMessage(int exit_code);

/* ---- Capture and cursors ------------------------------------------------ */

/* Sends every mouse event to the window until released; returns the window
 * that held the capture before (null when none). */
HWND SetCapture(HWND hwnd);

/* Ends the capture; TRUE. */
BOOL ReleaseCapture();

/* The window that holds the capture, null when none. */
HWND GetCapture();

/* Standard cursor names for LoadCursorA with a null instance. */
#define IDC_ARROW ((LPCSTR)(std::uintptr_t)32512)
#define IDC_WAIT ((LPCSTR)(std::uintptr_t)32514)
#define IDC_CROSS ((LPCSTR)(std::uintptr_t)32515)

/* A standard cursor (null instance and an IDC_ name); null for anything else:
 * the program has no cursor resources. */
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

/* An icon of the program's resources; always null: there are none. */
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

/* Shows the cursor over every window of the program (null hides none: the
 * arrow comes back) and returns the one shown before. */
HCURSOR SetCursor(HCURSOR cursor);

/* The cursor shown now (the arrow until SetCursor). */
HCURSOR GetCursor();

/* ---- Screen metrics ----------------------------------------------------- */

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17

/* Metrics of the primary screen. SM_CXFULLSCREEN is the width of its
 * available area (panels excluded) and SM_CYFULLSCREEN its height less one
 * caption, so that SM_CYCAPTION + SM_CYFULLSCREEN is the available height.
 * 0 for an unknown index or when no display can be reached. */
int GetSystemMetrics(int index);

/* ---- Device contexts ---------------------------------------------------- */

/* The window's own device context (the same one on every call); null for a
 * dead handle. It lives as long as the window. */
HDC GetDC(HWND hwnd);

/* Nothing to release for an own device context: 1 when the context belongs
 * to the window, else 0. */
int ReleaseDC(HWND hwnd, HDC hdc);

/* ---- Activity --------------------------------------------------------- */

/* How many events have shown the layer's windows something to draw afresh
 * since the process began: a window exposed (shown, uncovered), resized,
 * or given mouse or key input. Counted as the events come, before their
 * messages are dispatched; never goes back. Not a Win32 call: the engine
 * compares it between frames to learn whether its windows need drawing. */
unsigned long w32_window_activity();

/* ---- Tests -------------------------------------------------------------- */

/* Destroys every window (without messages), forgets every class, empties the
 * queue and the quit flag, releases capture and the cursor. For tests. */
void w32_user_reset();

#endif
