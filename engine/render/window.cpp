/* render/window.cpp: the engine's 3D window records: creation, deletion,
 * the window list of the universe, and every accessor.
 *
 * A record is a window exactly while it is on the universe's window list;
 * every operation that refuses "not a window" walks that list, so a stale
 * pointer is refused without being dereferenced. The system side (class,
 * styles, binding to OpenGL, the window procedure) is render/winproc.cpp.
 *
 * Deleting a window leaves nothing behind that names it: besides the list,
 * the universe's focus handle and the mouse state's window are cleared when
 * they held its system window, and the window layer drops its queued
 * messages. A window closed from its frame goes the same way (the window
 * procedure deletes it on WM_CLOSE), and so does one whose system window is
 * destroyed by another hand (on WM_DESTROY).
 */
#include "render/window.h"

#include <cmath>
#include <cstring>

#include "core/universe.h"
#include "render/winproc.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/universe.h"

/* Smallest near distance, and the smallest gap between hither and yon. */
#define WINDOW_MIN_DISTANCE ZIZ_TOLERANCE

/* Largest view angle: a quarter turn less the tolerance, where the tangent
 * is still finite and the frustum still opens forward. */
#define WINDOW_MAX_VIEWANGLE 1.5667964f

static void clear_viewunchanged();
static ZIZwindow* as_window(ZIZwindow* window);
static void forget_handle(HWND hwnd);

/* ---- Creation and deletion --------------------------------------------- */

ZIZwindow* ZIZwindow_new(int x, int y, int width, int height, int flags) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return nullptr;
    if (_ZIZwindow_count() >= ZIZ_MAX_WINDOWS) {
        ZIZreport_warning("Can not create more than %d windows.\n", ZIZ_MAX_WINDOWS);
        return nullptr;
    }
    auto* window = (ZIZwindow*)_ZIZmem_alloc(sizeof(ZIZwindow));
    std::memset(window, 0, sizeof *window);
    window->stereotype = ZIZ_STEREO_MONO;
    // The base window shows the universe's viewpoint; later windows are
    // given one by the application.
    window->viewpoint = universe->windows == nullptr ? universe->viewpoint : nullptr;
    window->eye = 0;
    window->background = (u32)universe->background;

    // The settings' own defaults, should a universe have no settings record.
    float viewangle = 0.6981317f, hither = 1.0f, yon = 8192.0f;
    if (universe->settings != nullptr) {
        viewangle = universe->settings->viewangle;
        hither = universe->settings->hither;
        yon = universe->settings->yon;
    }
    const float t = std::tan(viewangle);
    const float vt = (float)height * t / (float)width;
    for (int eye = 0; eye < 2; eye++) {
        window->left[eye] = -hither * t;
        window->right[eye] = hither * t;
        window->top[eye] = hither * vt;
        window->bottom[eye] = -hither * vt;
        window->near[eye] = hither;
        window->far[eye] = yon;
    }
    window->hither = hither;
    window->yon = yon;
    window->viewtan = t;
    window->verttan = vt;
    window->projection = ZIZ_PROJECTION_SYMMETRIC;

    if (!_ZIZwindow_create(window, x, y, width, height, flags)) {
        ZIZfree(window);
        return nullptr;
    }
    window->next = nullptr;
    ZIZwindow** tail = &universe->windows;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = window;
    return window;
}

void ZIZwindow_delete(ZIZwindow* window) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (as_window(window) == nullptr) return;
    for (ZIZwindow** link = &universe->windows; *link != nullptr; link = &(*link)->next) {
        if (*link == window) {
            *link = window->next;
            break;
        }
    }
    window->next = nullptr;
    const HWND hwnd = window->hwnd;
    _ZIZwindow_destroy(window);
    forget_handle(hwnd);
    ZIZfree(window);
}

bool ZIZwindow_exists(ZIZwindow* window) {
    return as_window(window) != nullptr;
}

ZIZwindow* ZIZwindow_next(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->next : nullptr;
}

/* ---- Viewpoint, eye and projection ------------------------------------- */

void ZIZwindow_setprojection(ZIZwindow* window, short type) {
    if (as_window(window) == nullptr) return;
    if (type >= ZIZ_PROJECTION_SYMMETRIC && type <= ZIZ_PROJECTION_EXPLICIT)
        window->projection = type;
    if (window->viewpoint != nullptr) window->viewpoint->projectionoverride = 0;
}

short ZIZwindow_getprojection(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->projection : 0;
}

void ZIZwindow_seteye(ZIZwindow* window, char eye, float left, float right, float bottom, float top,
                      float near, float far) {
    if (as_window(window) == nullptr || (eye != 0 && eye != 1)) return;
    window->left[(int)eye] = left;
    window->right[(int)eye] = right;
    window->bottom[(int)eye] = bottom;
    window->top[(int)eye] = top;
    window->near[(int)eye] = near <= WINDOW_MIN_DISTANCE ? WINDOW_MIN_DISTANCE : near;
    window->far[(int)eye] = far;
}

void ZIZwindow_geteye(ZIZwindow* window, char eye, float* left, float* right, float* bottom,
                      float* top, float* near, float* far) {
    if (as_window(window) == nullptr || (eye != 0 && eye != 1)) return;
    if (left != nullptr) *left = window->left[(int)eye];
    if (right != nullptr) *right = window->right[(int)eye];
    if (bottom != nullptr) *bottom = window->bottom[(int)eye];
    if (top != nullptr) *top = window->top[(int)eye];
    if (near != nullptr) *near = window->near[(int)eye];
    if (far != nullptr) *far = window->far[(int)eye];
}

void ZIZwindow_setviewpoint(ZIZwindow* window, ZIZviewpoint* viewpoint) {
    if (as_window(window) != nullptr) window->viewpoint = viewpoint;
}

ZIZviewpoint* ZIZwindow_getviewpoint(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->viewpoint : nullptr;
}

short ZIZwindow_seteyemode(ZIZwindow* window, short eye) {
    if (as_window(window) == nullptr) return 0;
    if (eye == 0 || eye == 1) window->eye = eye;
    return eye;
}

short ZIZwindow_geteyemode(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->eye : -1;
}

void ZIZwindow_sethither(ZIZwindow* window, float hither) {
    if (as_window(window) == nullptr) return;
    window->hither = hither <= WINDOW_MIN_DISTANCE ? WINDOW_MIN_DISTANCE : hither;
    if (window->viewpoint != nullptr) window->viewpoint->hitheroverride = 0;
    clear_viewunchanged();
}

float ZIZwindow_gethither(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->hither : 0.0f;
}

void ZIZwindow_setyon(ZIZwindow* window, float yon) {
    if (as_window(window) == nullptr) return;
    const float least = window->hither + WINDOW_MIN_DISTANCE;
    window->yon = yon < least ? least : yon;
    if (window->viewpoint != nullptr) window->viewpoint->yonoverride = 0;
    clear_viewunchanged();
}

float ZIZwindow_getyon(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->yon : 0.0f;
}

void ZIZwindow_setviewangle(ZIZwindow* window, float angle) {
    if (as_window(window) == nullptr) return;
    if (!(angle >= WINDOW_MIN_DISTANCE && angle <= WINDOW_MAX_VIEWANGLE)) return;
    window->viewtan = std::tan(angle);
    // A window shrunk to nothing (minimised: WM_SIZE 0 x 0) has no vertical
    // extent to derive; it keeps its vertical tangent rather than an
    // infinite one.
    const float across = (float)window->width * window->aspect;
    if (across > 0.0f) window->verttan = (float)window->height * window->viewtan / across;
    if (window->viewpoint != nullptr) window->viewpoint->viewangleoverride = 0;
    clear_viewunchanged();
}

float ZIZwindow_getviewangle(ZIZwindow* window) {
    return as_window(window) != nullptr ? std::atan(window->viewtan) : 0.0f;
}

/* ---- Position ---------------------------------------------------------- */

void ZIZwindow_getposition(ZIZwindow* window, int* x, int* y, int* width, int* height) {
    if (as_window(window) == nullptr) return;
    if (x != nullptr) *x = window->x;
    if (y != nullptr) *y = window->y;
    if (width != nullptr) *width = window->width;
    if (height != nullptr) *height = window->height;
}

bool ZIZwindow_containspoint(ZIZwindow* window, int x, int y) {
    if (as_window(window) == nullptr) return false;
    return x >= window->x && x <= window->x + window->width - 1 && y >= window->y &&
           y <= window->y + window->height - 1;
}

int ZIZwindow_getid(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->screen : -1;
}

HWND ZIZwindow_gethandle(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->hwnd : nullptr;
}

/* ---- Background and data ------------------------------------------------ */

void ZIZwindow_setbg(ZIZwindow* window, unsigned colour) {
    if (as_window(window) != nullptr) window->background = colour;
}

void ZIZwindow_setbgrgb(ZIZwindow* window, unsigned char r, unsigned char g, unsigned char b) {
    ZIZwindow_setbg(window, ((unsigned)r << 16) | ((unsigned)g << 8) | (unsigned)b);
}

unsigned ZIZwindow_setbgcolor12(ZIZwindow* window, short rgb12) {
    if (as_window(window) == nullptr) return 0;
    window->background = ZIZcolor_from12(rgb12);
    return window->background;
}

unsigned ZIZwindow_getbg(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->background : 0;
}

void ZIZwindow_getbgrgb(ZIZwindow* window, unsigned char* r, unsigned char* g, unsigned char* b) {
    const unsigned colour = ZIZwindow_getbg(window);
    if (r != nullptr) *r = (unsigned char)((colour >> 16) & 0xff);
    if (g != nullptr) *g = (unsigned char)((colour >> 8) & 0xff);
    if (b != nullptr) *b = (unsigned char)(colour & 0xff);
}

short ZIZwindow_getbgcolor12(ZIZwindow* window) {
    if (as_window(window) == nullptr) return (short)0xffff;
    return (short)ZIZcolor_to12((int)window->background);
}

void ZIZwindow_setdata(ZIZwindow* window, void* data) {
    if (as_window(window) != nullptr) window->data = data;
}

void* ZIZwindow_getdata(ZIZwindow* window) {
    return as_window(window) != nullptr ? window->data : nullptr;
}

void _ZIZpair_zero(int a, int b, int c, s32 pair[2]) {
    if (pair == nullptr) return;
    pair[0] = 0;
    pair[1] = 0;
}

/* ---- Internal helpers shared with the window procedure ------------------ */

int _ZIZwindow_count() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    int count = 0;
    for (ZIZwindow* w = universe != nullptr ? universe->windows : nullptr; w != nullptr;
         w = w->next)
        count++;
    return count;
}

ZIZwindow* _ZIZwindow_fromhandle(HWND hwnd) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (hwnd == nullptr || universe == nullptr) return nullptr;
    for (ZIZwindow* w = universe->windows; w != nullptr; w = w->next)
        if (w->hwnd == hwnd) return w;
    return nullptr;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The record when it is on the universe's window list, else null; a record
 * that is not a window is compared, never read. */
static ZIZwindow* as_window(ZIZwindow* window) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (window == nullptr || universe == nullptr) return nullptr;
    for (ZIZwindow* w = universe->windows; w != nullptr; w = w->next)
        if (w == window) return w;
    return nullptr;
}

/* Something visible changed: the universe's view-unchanged flag goes. */
static void clear_viewunchanged() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr) universe->viewunchanged = 0;
}

/* The system window of a deleted record is gone: nothing of the engine may
 * keep naming it, or a later window that happens to get the same handle
 * would be taken for it. */
static void forget_handle(HWND hwnd) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (hwnd == nullptr) return;
    if (universe != nullptr && universe->focus == (void*)hwnd) universe->focus = nullptr;
    _ZIZmousestate* mouse = _ZIZmouse_state();
    if (mouse->window == (void*)hwnd) mouse->window = nullptr;
}
