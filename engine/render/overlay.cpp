/* render/overlay.cpp: the 2D overlay pass and its drawing operations (see
 * overlay.h and ziz/render.h).
 *
 * The overlay space maps (x, y, z) to (2x - 1, 2y - 1, 2z + 1): (0, 0) is
 * the viewport's lower-left corner and (1, 1) its upper-right one. The
 * drawing operations act only on the window whose pass is running, so a 2D
 * callback that draws into another window draws nothing.
 */
#include "render/overlay.h"

#include <GL/gl.h>
#include <cmath>

#include "render/draw.h"
#include "render/texcache.h"
#include "render/window.h"

/* ---- Constants ---------------------------------------------------------- */

/* Points of a circle per quarter: at least this many, however small. */
#define OVERLAY_CIRCLE_MIN 10

/* At most this many per quarter: a radius far beyond the window must not
 * make the point count overflow. */
#define OVERLAY_CIRCLE_MAX 65536

/* A quarter turn in single precision. */
#define OVERLAY_QUARTER 1.5707963f

/* The solid line pattern: stippling off. */
#define OVERLAY_SOLID 0xffff

/* ---- Module state ------------------------------------------------------- */

/* The window whose overlay pass runs; one pass at a time on the one thread.
 * Every pass clears it when it ends, whatever the callbacks did, so it never
 * names a window outside its pass: a window deleted afterwards (and a later
 * window made at the same address) cannot take 2D drawing outside a pass.
 * _ZIZoverlay_reset clears it for tests. */
static struct { ZIZwindow* current; } OVERLAY = {nullptr};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool is_current(ZIZwindow* window);

/* ---- The pass ----------------------------------------------------------- */

void _ZIZwindow_draw2d(ZIZwindow* window, int eye) {
    if (window == nullptr) return;
    OVERLAY.current = window;
    if (window->predraw != nullptr) window->predraw(window, eye);
    // The pre-draw callback may have deleted the window: ask the list
    // before reading anything of the record.
    if (!ZIZwindow_exists(window) || window->draw2d == nullptr) {
        OVERLAY.current = nullptr;
        return;
    }
    static const GLfloat overlayspace[16] = {2.0f, 0.0f, 0.0f, 0.0f, 0.0f,  2.0f,  0.0f, 0.0f,
                                             0.0f, 0.0f, 2.0f, 0.0f, -1.0f, -1.0f, 1.0f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(overlayspace);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    window->draw2d(window, eye);
    // The callback is the application's and may delete its own window; the
    // state below belongs to the one context, which the next windows use.
    if (!ZIZwindow_exists(window) && !_ZIZgl_ensurecurrent()) {
        OVERLAY.current = nullptr;
        return;
    }
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);
    OVERLAY.current = nullptr;
}

ZIZwindow* _ZIZoverlay_current() {
    return OVERLAY.current;
}

void _ZIZoverlay_reset() {
    OVERLAY.current = nullptr;
}

void ZIZwindow_setdraw2d(ZIZwindow* window, void (*callback)(ZIZwindow* window, int eye)) {
    if (ZIZwindow_exists(window)) window->draw2d = callback;
}

/* ---- Drawing ------------------------------------------------------------ */

void ZIZdraw2d_color(ZIZwindow* window, u8 red, u8 green, u8 blue) {
    if (is_current(window)) glColor3ub(red, green, blue);
}

void ZIZdraw2d_point(ZIZwindow* window, float x, float y) {
    if (!is_current(window)) return;
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
}

void ZIZdraw2d_line(ZIZwindow* window, float x1, float y1, float x2, float y2) {
    if (!is_current(window)) return;
    glBegin(GL_LINES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
}

void ZIZdraw2d_rectangle(ZIZwindow* window, float x1, float y1, float x2, float y2, int filled) {
    if (!is_current(window)) return;
    glBegin(filled ? GL_QUADS : GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
}

/* The 4n points run counter-clockwise from angle 0: the first quarter, the
 * top, the second quarter, the left point, the third quarter, the bottom,
 * the fourth quarter; each later quarter repeats the first's angles mirrored,
 * without the point on the axis. Scaled by the aspect factors so that the
 * circle is round in pixels. */
void ZIZdraw2d_circle(ZIZwindow* window, float x, float y, float radius, int filled) {
    if (!is_current(window) || !(radius > 0.0f) || window->width <= 0 || window->height <= 0)
        return;
    const float w = (float)window->width, h = (float)window->height;
    const float ax = h < w ? h / w : 1.0f;
    const float ay = h < w ? 1.0f : w / h;
    const float quarter = h * radius * ay / 4.0f;
    int n = quarter >= (float)OVERLAY_CIRCLE_MAX ? OVERLAY_CIRCLE_MAX : (int)quarter;
    if (n < OVERLAY_CIRCLE_MIN) n = OVERLAY_CIRCLE_MIN;
    auto cs = [n, radius, ax, ay](int k, float* c, float* s) {
        const float a = (float)k / (float)n * OVERLAY_QUARTER;
        *c = std::cos(a) * radius * ax;
        *s = std::sin(a) * radius * ay;
    };
    float c, s;
    glBegin(filled ? GL_TRIANGLE_FAN : GL_LINE_LOOP);
    for (int k = 0; k < n; k++) {
        cs(k, &c, &s);
        glVertex2f(x + c, y + s);
    }
    glVertex2f(x, y + radius * ay);
    for (int k = n - 1; k >= 1; k--) {
        cs(k, &c, &s);
        glVertex2f(x - c, y + s);
    }
    glVertex2f(x - radius * ax, y);
    for (int k = 1; k < n; k++) {
        cs(k, &c, &s);
        glVertex2f(x - c, y - s);
    }
    glVertex2f(x, y - radius * ay);
    for (int k = n - 1; k >= 1; k--) {
        cs(k, &c, &s);
        glVertex2f(x + c, y - s);
    }
    glEnd();
}

void ZIZdraw2d_texture(ZIZwindow* window, const char* image, u8 transparent, const float corners[8],
                       const float coords[8]) {
    if (!is_current(window) || image == nullptr || corners == nullptr || coords == nullptr) return;
    const ZIZbitmap* bitmap = ZIZbitmap_get(image);
    if (bitmap == nullptr) return;
    glEnable(GL_TEXTURE_2D);
    glColor3ub(255, 255, 255);
    if (transparent) glEnable(GL_ALPHA_TEST);
    _ZIZbitmap_bind(bitmap);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        glTexCoord2f(coords[2 * i], coords[2 * i + 1]);
        glVertex2f(corners[2 * i], corners[2 * i + 1]);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
}

void ZIZdraw2d_linestyle(ZIZwindow* window, u16 pattern) {
    if (!is_current(window)) return;
    if (pattern == OVERLAY_SOLID) {
        glDisable(GL_LINE_STIPPLE);
    } else {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, pattern);
    }
}

void ZIZdraw2d_linewidth(ZIZwindow* window, float width) {
    if (is_current(window)) glLineWidth(width);
}

/* ---- Helpers ------------------------------------------------------------ */

/* The window must also still exist: a callback that deleted its own window
 * may go on drawing with the stale handle, which is never read. */
static bool is_current(ZIZwindow* window) {
    return window != nullptr && window == OVERLAY.current && ZIZwindow_exists(window);
}

