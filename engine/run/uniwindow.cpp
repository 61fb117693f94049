/* run/uniwindow.cpp: the universe's 3D windows: the window list, the focus
 * window, the background colour every window clears to, a viewpoint's eyes
 * in the windows that show it, and deleting every window when the universe
 * goes. The windows themselves are the renderer's; the ones deleted here go
 * through the renderer table.
 */
#include "run/uniwindow.h"

#include "core/renderer.h" // setbackground, deletewindow, via _ZIZrenderer_get
#include "core/universe.h" // _ZIZuniverse_get
#include "run/display.h"   // _ZIZdisplay_close
#include "ziz/services.h"  // ZIZcolor_from12, ZIZcolor_to12
#include "ziz/universe.h"
#include "ziz/viewpoint.h"
#include "ziz/window.h"    // ZIZwindow_next, ZIZwindow_gethandle, ZIZwindow_setbg, ...

/* ---- Window list and focus ---------------------------------------------- */

ZIZwindow* ZIZuniverse_getwindows(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->windows : nullptr;
}

ZIZwindow* ZIZuniverse_getfocuswindow(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->focus == nullptr) return nullptr;
    for (ZIZwindow* window = universe->windows; window != nullptr;
         window = ZIZwindow_next(window)) {
        if ((void*)ZIZwindow_gethandle(window) == universe->focus &&
            ZIZwindow_getid(window) == universe->screen)
            return window;
    }
    return nullptr;
}

void* ZIZuniverse_getfocushandle(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->focus : nullptr;
}

s32 ZIZuniverse_getscreen(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->screen : 0;
}

/* ---- Background ------------------------------------------------------- */

void ZIZuniverse_setbgcolor(s16 rgb12) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZwindow* window = universe->windows; window != nullptr; window = ZIZwindow_next(window))
        (void)ZIZwindow_setbgcolor12(window, rgb12);
    universe->background = (s32)ZIZcolor_from12(rgb12);
    _ZIZrenderer_get()->setbackground(universe->background);
    universe->viewunchanged = 0;
}

s16 ZIZuniverse_getbgcolor(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? (s16)ZIZcolor_to12(universe->background) : (s16)0;
}

void ZIZuniverse_setbg(s32 rgb) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZwindow* window = universe->windows; window != nullptr; window = ZIZwindow_next(window))
        ZIZwindow_setbg(window, (unsigned)rgb);
    universe->background = rgb;
    _ZIZrenderer_get()->setbackground(rgb);
}

s32 ZIZuniverse_getbg(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->background : 0;
}

void ZIZuniverse_setbgrgb(s32 red, s32 green, s32 blue) {
    ZIZuniverse_setbg(((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF));
}

void ZIZuniverse_getbgrgb(u8* red, u8* green, u8* blue) {
    s32 bg = ZIZuniverse_getbg();
    if (red != nullptr) *red = (u8)((bg >> 16) & 0xFF);
    if (green != nullptr) *green = (u8)((bg >> 8) & 0xFF);
    if (blue != nullptr) *blue = (u8)(bg & 0xFF);
}

/* ---- A viewpoint's eyes -------------------------------------------------- */

void ZIZviewpoint_geteye(ZIZviewpoint* viewpoint, u8 eye, float* left, float* right, float* bottom,
                         float* top, float* hither, float* yon) {
    if (viewpoint == nullptr || eye > 1) return;
    for (ZIZwindow* window = ZIZuniverse_getwindows(); window != nullptr;
         window = ZIZwindow_next(window)) {
        if (ZIZwindow_getviewpoint(window) == viewpoint) {
            ZIZwindow_geteye(window, (char)eye, left, right, bottom, top, hither, yon);
            return;
        }
    }
}

/* Every window that shows the viewpoint takes the eye's values; the window
 * raises a near value at or below the tolerance to it. */
void ZIZviewpoint_seteye(ZIZviewpoint* viewpoint, u8 eye, float left, float right, float bottom,
                         float top, float hither, float yon) {
    if (viewpoint == nullptr || eye > 1) return;
    if (hither <= ZIZ_TOLERANCE) hither = ZIZ_TOLERANCE;
    for (ZIZwindow* window = ZIZuniverse_getwindows(); window != nullptr;
         window = ZIZwindow_next(window)) {
        if (ZIZwindow_getviewpoint(window) == viewpoint)
            ZIZwindow_seteye(window, (char)eye, left, right, bottom, top, hither, yon);
    }
}

/* ---- Engine-internal ---------------------------------------------------- */

/* Deletes every 3D window, then closes the display. */
void _ZIZuniverse_closewindows(ZIZuniverse* universe) {
    for (ZIZwindow *window = universe->windows, *next; window != nullptr; window = next) {
        next = ZIZwindow_next(window);
        _ZIZrenderer_get()->deletewindow(window);
    }
    universe->windows = nullptr;
    _ZIZdisplay_close();
}
