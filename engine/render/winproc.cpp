/* render/winproc.cpp: the 3D windows on the window layer: the screen table,
 * the system side of creation and deletion, the window procedure, the pixel
 * format, the one OpenGL context and the message pump.
 *
 * The window procedure, message by message:
 *   WM_USER        binding of a record being created (lParam): handle,
 *                  device context, pixel format, the engine's context when
 *                  there is none yet, client size and screen position;
 *                  returns 0 and is not passed on
 *   WM_MOVE        x, y = the signed 16-bit halves of lParam (a client area
 *                  may lie left of or above the screen)
 *   WM_SIZE        width, height = the 16-bit halves of lParam
 *   WM_CLOSE       the record is deleted (ZIZwindow_delete)
 *   WM_DESTROY     a record still on the list (its window destroyed by
 *                  another hand than ZIZwindow_delete) is deleted; then,
 *                  with no window left: quit message posted and the
 *                  universe stopped
 *   WM_SETFOCUS / WM_KILLFOCUS   the universe's focus handle
 *   WM_xBUTTONDOWN / UP          the mouse state's held, pressed and
 *                  released flags and window; capture while any button is
 *                  held
 *   WM_MOUSEMOVE   the mouse state's window and signed pointer position
 *   WM_KEYDOWN     the twenty function and navigation keys, as engine codes,
 *                  into the keyboard buffer
 *   WM_CHAR        every typed character into the keyboard buffer
 * Every message but WM_USER is then passed on: to the previous procedure of
 * a subclassed foreign window, else to the default one (which destroys the
 * system window on WM_CLOSE).
 */
#include "render/winproc.h"

#include <cmath>
#include <cstring>

#include "core/universe.h"
#include "render/palette.h"
#include "render/window.h"
#include "win32/wgl.h"
#include "ziz/universe.h"

/* Pixels between the two halves of a stereo-above window until set. */
#define WINPROC_STEREO_GAP 18

/* Class name and title of the engine's windows. */
#define WINPROC_CLASS "ZIZ"
#define WINPROC_TITLE "DavuvOdirAzo"

/* Window styles: borderless pop-up, or framed; both shown at once. */
#define WINPROC_STYLE_POPUP (WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)
#define WINPROC_STYLE_FRAMED (WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)

/* The function and navigation keys and their engine codes. */
static const struct {
    WPARAM vk;
    unsigned short code;
} s_keycodes[] = {
    {0x70, 0x423}, {0x71, 0x424}, {0x72, 0x425}, {0x73, 0x426}, {0x74, 0x427},
    {0x75, 0x428}, {0x76, 0x429}, {0x77, 0x42a}, {0x78, 0x42b}, {0x79, 0x42c},
    {0x7a, 0x42d}, {0x7b, 0x42e}, {0x21, 0x431}, {0x22, 0x439}, {0x23, 0x437},
    {0x24, 0x42f}, {0x25, 0x3eb}, {0x26, 0x3e8}, {0x27, 0x3ea}, {0x28, 0x3e9},
};

/* State of this layer: one process, one display, one set of 3D windows.
 * _ZIZwinproc_reset puts it back for tests. */
static struct {
    _ZIZscreen screens[ZIZ_MAX_SCREENS]; /* the screen table */
    int nscreens;                        /* entries in use */
    HWND foreign;  /* a system window the next creation adopts; null normally */
    HGLRC context; /* the engine's one OpenGL context; null until the first binding */
    int stereogap = WINPROC_STEREO_GAP; /* pixels between the halves of a stereo-above window */
    HWND abandoned; /* a system window being taken down after a refused binding */
} s_proc;

/* Counts the contexts the engine has had, so that names made in one (the
 * renderer's buffer objects) are never taken for names of a later one. Not
 * put back by the reset: a name from before a reset is as stale as any. */
static u32 s_contextgeneration = 0;

static bool bind_window(ZIZwindow* window, HWND hwnd);
static bool register_class();
static void button_down(s32* held, s32* pressed, HWND hwnd);
static void button_up(s32* held, s32* released, bool others_held, HWND hwnd);

/* ---- Screens ------------------------------------------------------------ */

void _ZIZscreens_init() {
    std::memset(s_proc.screens, 0, sizeof s_proc.screens);
    s_proc.screens[0].maxwidth = GetSystemMetrics(SM_CXFULLSCREEN);
    s_proc.screens[0].maxheight =
        GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFULLSCREEN);
    s_proc.screens[0].present = 1;
    s_proc.screens[0].stereo = 1;
    s_proc.nscreens = 1;
}

int _ZIZscreens_count() {
    return s_proc.nscreens;
}

const _ZIZscreen* _ZIZscreens_get(int screen) {
    if (screen < 0 || screen >= s_proc.nscreens) return nullptr;
    return &s_proc.screens[screen];
}

/* ---- Creation and destruction ------------------------------------------- */

bool _ZIZwindow_create(ZIZwindow* window, int x, int y, int width, int height, int flags) {
    const HWND foreign = s_proc.foreign;
    s_proc.foreign = nullptr;

    const int screen = (flags & ZIZ_WINDOW_SCREEN) ? (flags >> 4) & 0xf : 0;
    const _ZIZscreen* entry = _ZIZscreens_get(screen);
    if (entry == nullptr || !entry->present) return false;
    if (flags & ZIZ_WINDOW_STEREO) {
        if (!entry->stereo) return false;
        window->stereotype = ZIZ_STEREO_ABOVE;
        window->projection = ZIZ_PROJECTION_PARALLAX;
    }
    if (width > entry->maxwidth) width = entry->maxwidth;
    if (height > entry->maxheight) height = entry->maxheight;
    ZIZuniverse* universe = _ZIZuniverse_get();
    if ((universe == nullptr || universe->windows == nullptr) && !register_class()) return false;
    // A foreign window destroyed since it was handed over cannot be adopted,
    // nor one that already is a 3D window: two records on one system window
    // would leave one of them holding a dead handle once the other is
    // closed.
    if (foreign != nullptr && (!IsWindow(foreign) || _ZIZwindow_fromhandle(foreign) != nullptr))
        return false;

    window->screen = screen;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    window->dc = nullptr;

    const DWORD style = (flags & ZIZ_WINDOW_POPUP) ? WINPROC_STYLE_POPUP : WINPROC_STYLE_FRAMED;
    HWND hwnd = foreign;
    if (hwnd == nullptr) {
        hwnd = CreateWindowA(WINPROC_CLASS, WINPROC_TITLE, style, x, y, width, height, nullptr,
                             nullptr, nullptr, window);
        if (hwnd == nullptr) return false;
        ShowWindow(hwnd, SW_SHOW);
        window->prevproc = nullptr;
    } else {
        window->hwnd = hwnd;
        window->prevproc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&_ZIZwindow_proc)));
        SetWindowLongPtrA(hwnd, GWL_STYLE,
                          GetWindowLongPtrA(hwnd, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    }
    // A window OpenGL cannot draw in (pixel format or context refused) is
    // no 3D window: it is taken down again and the creation fails, rather
    // than handing the caller a window that will never show anything.
    if (SendMessageA(hwnd, WM_USER, 0, reinterpret_cast<LPARAM>(window)) == 0) {
        if (window->dc != nullptr) ReleaseDC(hwnd, window->dc);
        window->dc = nullptr;
        if (window->prevproc != nullptr) {
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window->prevproc));
        } else {
            s_proc.abandoned = hwnd;
            DestroyWindow(hwnd);
            s_proc.abandoned = nullptr;
        }
        window->hwnd = nullptr;
        return false;
    }

    window->aspect = (float)width / (float)height;
    if (window->viewpoint != nullptr) window->aspect *= window->viewpoint->aspect;
    return true;
}

void _ZIZwindow_destroy(ZIZwindow* window) {
    if (window->dc != nullptr) {
        wglMakeCurrent(window->dc, nullptr);
        ReleaseDC(window->hwnd, window->dc);
    }
    if (window->prevproc != nullptr)
        SetWindowLongPtrA(window->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window->prevproc));
    else
        DestroyWindow(window->hwnd);
}

/* ---- Window procedure --------------------------------------------------- */

LRESULT _ZIZwindow_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ZIZwindow* window = _ZIZwindow_fromhandle(hwnd);
    // Read before WM_CLOSE frees the record.
    const WNDPROC previous = window != nullptr ? window->prevproc : nullptr;
    ZIZuniverse* universe = _ZIZuniverse_get();
    _ZIZmousestate* mouse = _ZIZmouse_state();

    switch (message) {
    case WM_USER:
        return bind_window(reinterpret_cast<ZIZwindow*>(lparam), hwnd) ? 1 : 0;
    case WM_MOVE:
        if (window != nullptr) {
            window->x = GET_X_LPARAM(lparam);
            window->y = GET_Y_LPARAM(lparam);
        }
        break;
    case WM_SIZE:
        if (window != nullptr) {
            window->width = LOWORD(lparam);
            window->height = HIWORD(lparam);
        }
        break;
    case WM_CLOSE:
        if (window != nullptr) ZIZwindow_delete(window);
        break;
    case WM_DESTROY:
        // A window refused at creation was never the universe's: its end
        // neither stops the universe nor quits.
        if (hwnd == s_proc.abandoned) break;
        // Destroyed by anyone but ZIZwindow_delete (which unlinks the record
        // first): the record goes too, or it would keep a dead handle.
        if (window != nullptr) ZIZwindow_delete(window);
        if (universe != nullptr && universe->windows == nullptr) {
            PostQuitMessage(0);
            ZIZuniverse_stop();
        }
        break;
    case WM_SETFOCUS:
        if (universe != nullptr) universe->focus = hwnd;
        break;
    case WM_KILLFOCUS:
        if (universe != nullptr) universe->focus = nullptr;
        break;
    case WM_LBUTTONDOWN:
        button_down(&mouse->lheld, &mouse->lpressed, hwnd);
        break;
    case WM_MBUTTONDOWN:
        button_down(&mouse->mheld, &mouse->mpressed, hwnd);
        break;
    case WM_RBUTTONDOWN:
        button_down(&mouse->rheld, &mouse->rpressed, hwnd);
        break;
    case WM_LBUTTONUP:
        button_up(&mouse->lheld, &mouse->lreleased, mouse->mheld || mouse->rheld, hwnd);
        break;
    case WM_MBUTTONUP:
        button_up(&mouse->mheld, &mouse->mreleased, mouse->lheld || mouse->rheld, hwnd);
        break;
    case WM_RBUTTONUP:
        button_up(&mouse->rheld, &mouse->rreleased, mouse->lheld || mouse->mheld, hwnd);
        break;
    case WM_MOUSEMOVE:
        mouse->window = hwnd;
        mouse->x = GET_X_LPARAM(lparam);
        mouse->y = GET_Y_LPARAM(lparam);
        break;
    case WM_KEYDOWN: {
        const unsigned short code = _ZIZwindow_keycode(wparam);
        if (code != 0) ZIZkeyboard_putkey(code);
        break;
    }
    case WM_CHAR:
        ZIZkeyboard_putkey((unsigned short)wparam);
        break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        // The engine's formats are true colour: it never has a palette to
        // realize, so these only go on to the next procedure.
        break;
    default:
        break;
    }
    return CallWindowProcA(previous, hwnd, message, wparam, lparam);
}

unsigned short _ZIZwindow_keycode(WPARAM vk) {
    for (const auto& k : s_keycodes)
        if (k.vk == vk) return k.code;
    return 0;
}

/* ---- Pixel format and context ------------------------------------------- */

int _ZIZwindow_setpixelformat(HDC hdc) {
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 32;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(hdc, &pfd);
    if (format == 0 || !SetPixelFormat(hdc, format, &pfd)) return 0;
    _ZIZpalette_create(hdc);
    return 1;
}

HGLRC _ZIZwindow_glcontext() {
    return s_proc.context;
}

void _ZIZwindow_setglcontext(HGLRC context) {
    if (context != s_proc.context) s_contextgeneration++;
    s_proc.context = context;
}

u32 _ZIZwindow_glgeneration() {
    return s_contextgeneration;
}

/* ---- Message pump ------------------------------------------------------- */

void _ZIZwindow_pumpmessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // NOTE: nothing returns to a start-up point on quit: the frame loop
        // ends because the universe stops, and the application's own loop
        // decides what follows.
        if (msg.message == WM_QUIT) ZIZuniverse_stop();
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

/* ---- Placement and the foreign window ----------------------------------- */

void ZIZwindow_setposition(ZIZwindow* window, int x, int y, int width, int height) {
    if (!ZIZwindow_exists(window) || x < 0 || y < 0) return;
    const _ZIZscreen* screen = _ZIZscreens_get(window->screen);
    if (screen == nullptr || width >= screen->maxwidth || height >= screen->maxheight) return;
    SetWindowPos(window->hwnd, nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void ZIZwindow_setstereogap(int pixels) {
    s_proc.stereogap = pixels;
}

int ZIZwindow_getstereogap(void) {
    return s_proc.stereogap;
}

ZIZwindow* ZIZwindow_findatpoint(const float point[2]) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (point == nullptr || universe == nullptr) return nullptr;
    // A point no int can hold (NaN, infinite, beyond the int range) lies in
    // no window; converting it would be undefined.
    const float limit = 2147483520.0f; /* the largest float below 2^31 */
    if (!(std::fabs(point[0]) <= limit && std::fabs(point[1]) <= limit)) return nullptr;
    // Conversion truncates toward zero: (10.9, 20.9) is the pixel (10, 20).
    const int x = (int)point[0];
    const int y = (int)point[1];
    for (ZIZwindow* w = universe->windows; w != nullptr; w = w->next)
        if (ZIZwindow_containspoint(w, x, y)) return w;
    return nullptr;
}

void ZIZinit_setparentwindow(HWND hwnd) {
    if (_ZIZuniverse_get() == nullptr) s_proc.foreign = hwnd;
}

ZIZwindow* ZIZwindow_newinhwnd(HWND hwnd, int flags) {
    s_proc.foreign = hwnd;
    ZIZwindow* window = ZIZwindow_new(0, 0, 64, 64, flags);
    // A creation refused before it took the handle (a ninth window) must
    // not leave it for an unrelated later creation to adopt.
    if (window == nullptr) s_proc.foreign = nullptr;
    return window;
}

/* ---- Mouse state and tests ---------------------------------------------- */

void _ZIZwinproc_reset() {
    std::memset(s_proc.screens, 0, sizeof s_proc.screens);
    s_proc.nscreens = 0;
    s_proc.foreign = nullptr;
    s_proc.context = nullptr;
    s_proc.stereogap = WINPROC_STEREO_GAP;
    std::memset(_ZIZmouse_state(), 0, sizeof(_ZIZmousestate));
}

/* ---- Helpers ------------------------------------------------------------ */

/* WM_USER: the record takes its system window, device context and pixel
 * format; the first window bound makes the engine's one context. False when
 * the pixel format or the context is refused; creation then fails. */
static bool bind_window(ZIZwindow* window, HWND hwnd) {
    if (window == nullptr) return false;
    window->hwnd = hwnd;
    window->dc = GetDC(hwnd);
    if (window->dc == nullptr || !_ZIZwindow_setpixelformat(window->dc)) return false;
    if (s_proc.context == nullptr) s_proc.context = wglCreateContext(window->dc);
    if (s_proc.context == nullptr) return false;
    RECT client;
    if (GetClientRect(hwnd, &client)) {
        window->width = client.right;
        window->height = client.bottom;
    }
    POINT origin{0, 0};
    if (ClientToScreen(hwnd, &origin)) {
        window->x = origin.x;
        window->y = origin.y;
    }
    return true;
}

/* Registers the class of the engine's windows unless it is registered
 * already (by an earlier universe of this process). False when refused. */
static bool register_class() {
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, WINPROC_CLASS, &existing))
        return existing.lpfnWndProc == &_ZIZwindow_proc;
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &_ZIZwindow_proc;
    wc.hIcon = LoadIconA(nullptr, WINPROC_CLASS);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>((std::intptr_t)(COLOR_WINDOW + 1));
    wc.lpszClassName = WINPROC_CLASS;
    return RegisterClassA(&wc) != 0;
}

static void button_down(s32* held, s32* pressed, HWND hwnd) {
    *held = 1;
    *pressed = 1;
    _ZIZmouse_state()->window = hwnd;
    SetCapture(hwnd);
}

/* The capture stays while another button is still held. */
static void button_up(s32* held, s32* released, bool others_held, HWND hwnd) {
    *held = 0;
    *released = 1;
    _ZIZmouse_state()->window = hwnd;
    if (!others_held) ReleaseCapture();
}
