/* ziz/windowrec.h: the 3D window record and the constants it is read with
 * (ziz/window.h has the windows' operations). The simulation core reads the
 * record (picking, the mouse, the viewpoints' windows); the renderer owns
 * the windows.
 */
#ifndef ZIZ_WINDOWREC_H
#define ZIZ_WINDOWREC_H

#include <type_traits>

#include "win32/wintypes.h"
#include "ziz/records.h"
#include "ziz/types.h"

/* The most windows that exist at once. */
#define ZIZ_MAX_WINDOWS 8

/* Flags of ZIZwindow_new. */
#define ZIZ_WINDOW_POPUP 0x01  /* borderless pop-up window instead of a framed one */
#define ZIZ_WINDOW_SCREEN 0x02 /* the screen number is given in bits 4 to 7 */
#define ZIZ_WINDOW_STEREO 0x04 /* both eyes in this window (stereo type 4, projection 2) */

/* Stereo types. */
#define ZIZ_STEREO_MONO 1     /* one view */
#define ZIZ_STEREO_ABOVE 4    /* eye 0 in the lower half, eye 1 in the upper half */
#define ZIZ_STEREO_BUFFERS 32 /* left and right back buffers (never made by creation) */

/* Projection types. */
#define ZIZ_PROJECTION_SYMMETRIC 1 /* symmetric frustum from the view angle */
#define ZIZ_PROJECTION_PARALLAX 2  /* per-eye off-axis frustum from the viewpoint's parallax */
#define ZIZ_PROJECTION_EXPLICIT 3  /* the per-eye frustum values of the window */

/* A window procedure of the system windows. */
typedef LRESULT (*ZIZwndproc)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* A 3D window's drawing callbacks: called with the window and the eye
 * (0 or 1) being drawn. */
typedef void (*ZIZwindowfn)(ZIZwindow* window, int eye);

/* One 3D window, made by ZIZwindow_new and freed by ZIZwindow_delete.
 * Invariants: the record is a window exactly while it is on the universe's
 * window list; dc, hwnd, width, height, x and y are valid from the end of
 * creation and follow the system window's moves and resizes. A viewpoint's
 * override flags may replace the window's projection type, hither, yon and
 * view angle; the window's setters clear them again. */
struct ZIZwindow {
    HDC dc; /* the window's own device context, kept until deletion */
    /* A subclassed foreign window's own procedure; null for a window the
     * engine made. */
    ZIZwndproc prevproc;
    ZIZwindowfn draw2d;      /* overlay callback; null at creation */
    ZIZwindowfn predraw;     /* called at the start of each overlay pass; null at creation */
    s32 stereotype;          /* ZIZ_STEREO_*: MONO (default) or ABOVE */
    ZIZviewpoint* viewpoint; /* drawn from; null: only background and overlay */
    u32 background;          /* clear colour 0xRRGGBB */
    s16 eye;                 /* mono window: 0 the viewpoint itself, 1 shifted by its parallax */
    s32 width, height;       /* client area in pixels */
    s32 x, y;                /* screen position of the client area's top-left corner */
    float aspect;            /* viewpoint aspect * width / height; recomputed at each draw */
    s32 screen;              /* index into the screen table (0: the one screen) */
    HWND hwnd;               /* the system window */
    s16 projection;          /* ZIZ_PROJECTION_* */
    /* Per-eye frustum extents at the near plane (left and bottom negative),
     * index = eye, and the per-eye near and far distances. */
    float left[2], right[2], top[2], bottom[2];
    float near[2], far[2];
    float hither, yon; /* near and far clip distances */
    /* Tangent of the angle between the line of sight and the left or right
     * edge of the view, and its vertical counterpart. */
    float viewtan;
    float verttan;
    void* data;      /* the application's; null at creation */
    ZIZwindow* next; /* next window of the universe's list */
};
static_assert(std::is_trivial_v<ZIZwindow>);

#endif
