/* render/draw.cpp: the OpenGL drawing of a frame (see draw.h).
 *
 * One rendering context serves every 3D window: it is made on the base
 * window's device context (render/winproc.cpp) and made current on each
 * window before that window is drawn. The view transform of the eye being
 * drawn lives in the projection matrix, so the modelview matrix is the
 * identity except while an object is drawn, and everything given to OpenGL
 * with the modelview identity (light positions, the static scenery) is in
 * world coordinates.
 *
 * Eye coordinates look along +z with +y down the screen and +x to the
 * right. The frustum turns y over, so a polygon whose ring runs
 * counter-clockwise seen from its normal side is also counter-clockwise in
 * window coordinates: OpenGL's default front face holds.
 *
 * One window, in order: viewport; the objects' render-class tables dropped
 * once after a render-flag change (not while in wireframe); clear to the
 * background; per eye the projection and the scene walk; the cross-hair;
 * the overlay; the swap. A window without a viewpoint is cleared, gets its
 * overlay and is swapped.
 */
#include "render/draw.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>

#include "core/universe.h"
#include "core/viewpoint.h"
#include "core/viewstate.h"
#include "render/cull.h"
#include "render/font.h"
#include "render/gllight.h"
#include "render/overlay.h"
#include "render/scene.h"
#include "render/window.h"
#include "render/winproc.h"
#include "win32/wgl.h"
#include "win32/wingdi.h"
#include "ziz/services.h"
#include "ziz/settings.h"

/* ---- Constants ---------------------------------------------------------- */

/* What the display opening reports in the universe once the base window
 * and its OpenGL state are ready. */
#define DRAW_GRAPHICS_READY 0x22

/* A framed base window placed from the right or bottom screen edge is
 * moved in by its frame: 10 pixels for the right border, 30 for the
 * caption and bottom border. */
#define DRAW_FRAME_RIGHT 10
#define DRAW_FRAME_BOTTOM 30

/* Half the length and half the thickness of the cross-hair's bars, in
 * pixels. */
#define DRAW_CROSS_ARM 8
#define DRAW_CROSS_HALF 1

/* ---- Module state ------------------------------------------------------- */

/* The frame drawing's state is process-wide: one universe, one display, one
 * context. It belongs to the display: opening the base window and deleting
 * the context put the render flags last refreshed back to 0, so the first
 * frame of a universe refreshes its objects by its own flags alone, never
 * by those a previous universe left. _ZIZgl_reset puts it back for tests. */
static struct {
    u8 lastflags;  /* the universe's render flags at the last refresh of the objects; 0 when the
                      display opens */
    u8 texobjects; /* 1 when the context offers texture objects */
} DRAW = {0, 0};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void draw_window(ZIZuniverse* universe, ZIZwindow* window);
static void refresh_objects(ZIZuniverse* universe);
static void draw_mono(ZIZwindow* window, ZIZviewpoint* vp);
static void draw_above(ZIZwindow* window, ZIZviewpoint* vp);
static void draw_overlay(ZIZwindow* window, ZIZviewpoint* vp);
static void draw_crosshair(ZIZwindow* window);
static void set_frameview(ZIZwindow* window, ZIZviewpoint* vp);
static void multiply_view();

/* ---- Base window and initial state -------------------------------------- */

u8 ZIZgl_openbasewindow(int displaymode, int flags, s16* width, s16* height) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->settings == nullptr) return 0;
    const ZIZsettings* s = universe->settings;
    _ZIZscreens_init();
    const _ZIZscreen* screen = _ZIZscreens_get(0);
    if (screen == nullptr) {
        ZIZreport_fatal("Could not create base window\n");
        return 0;
    }
    int x = s->x, y = s->y, w = s->width, h = s->height;
    _ZIZview_setdisplay(s->width, s->height);
    DRAW.lastflags = 0;

    if (s->geometry & ZIZ_GEOMETRY_XRIGHT) {
        x = screen->maxwidth + x - w;
        if (!(flags & ZIZ_WINDOW_POPUP)) x -= DRAW_FRAME_RIGHT;
    }
    if (s->geometry & ZIZ_GEOMETRY_YBOTTOM) {
        y = screen->maxheight + y - h;
        if (!(flags & ZIZ_WINDOW_POPUP)) y -= DRAW_FRAME_BOTTOM;
    }
    if (displaymode == ZIZ_DISPLAY_FULLSTEREO) {
        flags |= ZIZ_WINDOW_POPUP | ZIZ_WINDOW_STEREO;
        x = 0;
        y = 0;
        w = screen->maxwidth;
        h = screen->maxheight;
    }
    if (ZIZwindow_new(x, y, w, h, flags) == nullptr) {
        ZIZreport_fatal("Could not create base window\n");
        return 0;
    }
    _ZIZgl_initstate();
    universe->screen = 0;
    universe->graphicsready = DRAW_GRAPHICS_READY;
    if (width != nullptr) *width = (s16)w;
    if (height != nullptr) *height = (s16)h;
    return 0;
}

void _ZIZgl_initstate() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->windows == nullptr) return;
    ZIZwindow* first = universe->windows;
    _ZIZgl_findtextureobjects();
    if (!ZIZgl_makecurrent(first)) return;

    // Dithering only helps a palette format; true colour draws exact.
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof pfd);
    const int format = GetPixelFormat(first->dc);
    if (format != 0 && DescribePixelFormat(first->dc, format, sizeof pfd, &pfd) != 0 &&
        (pfd.dwFlags & PFD_NEED_PALETTE))
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);

    _ZIZfonts_create(first);

    glDisable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_ALPHA_TEST);
    glDrawBuffer(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    ZIZgl_setambient(universe->ambient);
    glFlush();
}

/* OpenGL 1.1 has texture objects of its own; the flag says whether this
 * context hands out all three entry points. */
void _ZIZgl_findtextureobjects() {
    DRAW.texobjects = 0;
    if (!_ZIZgl_ensurecurrent()) return;
    if (wglGetProcAddress("glBindTexture") != nullptr &&
        wglGetProcAddress("glDeleteTextures") != nullptr &&
        wglGetProcAddress("glGenTextures") != nullptr)
        DRAW.texobjects = 1;
}

bool _ZIZgl_hastextureobjects() {
    return DRAW.texobjects != 0;
}

void _ZIZgl_settextureobjects(bool on) {
    DRAW.texobjects = on ? 1 : 0;
}

s32 _ZIZgl_texturefilter() {
    return DRAW.texobjects ? 1 : 0;
}

void _ZIZgl_deletecontext() {
    DRAW.lastflags = 0;
    HGLRC context = _ZIZwindow_glcontext();
    if (context == nullptr) return;
    _ZIZfonts_forget();
    if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
    (void)wglDeleteContext(context);
    _ZIZwindow_setglcontext(nullptr);
}

/* ---- Drawing ------------------------------------------------------------ */

/* The next window is read after the current one is drawn: the overlay
 * callbacks are the application's code and may delete windows. When they
 * deleted the window just drawn, the walk goes on from the window that
 * followed it, if that one still exists. */
void _ZIZwindow_drawall() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    ZIZwindow* window = universe->windows;
    while (window != nullptr) {
        ZIZwindow* following = window->next;
        draw_window(universe, window);
        if ((universe = _ZIZuniverse_get()) == nullptr) return;
        if (ZIZwindow_exists(window))
            window = window->next;
        else
            window = ZIZwindow_exists(following) ? following : nullptr;
    }
}

void ZIZgl_setprojection(ZIZwindow* window, short eye) {
    if (window == nullptr || window->width <= 0 || window->height <= 0) return;
    _ZIZframeview* view = _ZIZview_state();
    const ZIZviewpoint* vp = window->viewpoint;
    const int e = eye == 1 ? 1 : 0;
    std::memcpy(view->savedeye, view->eye, sizeof view->savedeye);
    std::memcpy(view->objecteye, view->eye, sizeof view->objecteye);

    const float vpaspect = vp != nullptr ? vp->aspect : 1.0f;
    window->aspect = vpaspect * (float)window->width / (float)window->height;
    const float t = view->htan;
    const float vt = t / window->aspect;
    view->vtan = vt;

    glMatrixMode(GL_PROJECTION);
    const float half = (float)window->width * 0.5f;
    float a, b, c, d;
    if (view->projection == ZIZ_PROJECTION_SYMMETRIC) {
        a = b = t;
        c = d = vt;
    } else if (view->projection == ZIZ_PROJECTION_EXPLICIT) {
        view->hither = window->near[e];
        view->yon = window->far[e];
        a = -window->left[e] / window->near[e];
        b = window->right[e] / window->near[e];
        c = window->top[e] / window->near[e];
        d = -window->bottom[e] / window->near[e];
    } else {
        const float k = vp != nullptr && vp->focal != 0.0f ? vp->parallax * 0.5f / vp->focal : 0.0f;
        a = eye == 1 ? t + k : t - k;
        b = eye == 1 ? t - k : t + k;
        c = d = vt;
    }
    _ZIZgl_frustum(a, b, c, d, view->hither, view->yon, half);

    if (view->projection != ZIZ_PROJECTION_SYMMETRIC) {
        const float n = view->hither;
        const float planes[4][3] = {
            {n, 0.0f, n * a}, {-n, 0.0f, n * b}, {0.0f, -n, n * d}, {0.0f, n, n * c}};
        for (int i = 0; i < 4; i++) {
            float len = std::sqrt(planes[i][0] * planes[i][0] + planes[i][1] * planes[i][1] +
                                  planes[i][2] * planes[i][2]);
            if (len == 0.0f) len = 1.0f;
            for (int k = 0; k < 3; k++)
                view->sideplanes[i][k] = planes[i][k] / len;
        }
    }
    multiply_view();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (window->stereotype == ZIZ_STEREO_BUFFERS)
        ZIZgl_drawbuffer(eye);
    else
        glDrawBuffer(GL_BACK);
}

void _ZIZgl_frustum(float a, float b, float c, float d, float n, float f, float h) {
    const _ZIZframeview* view = _ZIZview_state();
    float m[16];
    std::memset(m, 0, sizeof m);
    m[0] = 2.0f / (a + b);
    m[8] = (a - b) / (a + b) + (float)view->convergence / h;
    m[5] = -2.0f / (c + d);
    m[9] = (d - c) / (c + d);
    m[10] = (f + n) / (f - n);
    m[14] = -2.0f * f * n / (f - n);
    m[11] = 1.0f;
    glLoadMatrixf(m);
}

/* ---- Thin wrappers ------------------------------------------------------ */

bool ZIZgl_makecurrent(ZIZwindow* window) {
    HGLRC context = _ZIZwindow_glcontext();
    if (window == nullptr || context == nullptr || window->dc == nullptr) return false;
    if (wglGetCurrentDC() == window->dc && wglGetCurrentContext() == context) return true;
    return wglMakeCurrent(window->dc, context) != FALSE;
}

void ZIZgl_release(ZIZwindow* window) {
    if (window != nullptr) wglMakeCurrent(window->dc, nullptr);
}

void ZIZgl_clear(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ZIZgl_viewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void ZIZgl_swap(ZIZwindow* window) {
    if (window == nullptr) return;
    glFlush();
    SwapBuffers(window->dc);
}

void ZIZgl_setquality() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    const u8 flags = universe != nullptr ? universe->renderflags : 0;
    glShadeModel((flags & ZIZ_RENDER_SMOOTH) ? GL_SMOOTH : GL_FLAT);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, (flags & ZIZ_RENDER_NICEST) ? GL_NICEST : GL_FASTEST);
}

void ZIZgl_drawbuffer(short eye) {
    if (eye == 0)
        glDrawBuffer(GL_BACK_LEFT);
    else if (eye == 1)
        glDrawBuffer(GL_BACK_RIGHT);
}

void ZIZgl_loadidentity() {
    glLoadIdentity();
}

void ZIZgl_loadmatrix(const float m[16]) {
    glLoadMatrixf(m);
}

void ZIZgl_getmodelview(float m[16]) {
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
}

void ZIZgl_setbackground(s32 colour) {
    (void)colour;
}

void ZIZgl_setstatic(u8 flag) {
    (void)flag;
}

/* ---- Shared ------------------------------------------------------------- */

bool _ZIZgl_ensurecurrent() {
    HGLRC context = _ZIZwindow_glcontext();
    if (context == nullptr) return false;
    if (wglGetCurrentContext() == context) return true;
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr && ZIZgl_makecurrent(universe->windows);
}

void _ZIZgl_reset() {
    DRAW.lastflags = 0;
    DRAW.texobjects = 0;
}

/* ---- Helpers ------------------------------------------------------------ */

/* One window, as the file comment lists. */
static void draw_window(ZIZuniverse* universe, ZIZwindow* window) {
    if (window->width <= 0 || window->height <= 0 || !ZIZgl_makecurrent(window)) return;
    ZIZviewpoint* vp = window->viewpoint;
    ZIZgl_viewport(0, 0, window->width, window->height);
    if (universe->renderflags != DRAW.lastflags && !(universe->renderflags & ZIZ_RENDER_WIREFRAME))
        refresh_objects(universe);
    const u32 bg = window->background;
    ZIZgl_clear((float)((bg >> 16) & 0xff) / 255.0f, (float)((bg >> 8) & 0xff) / 255.0f,
                (float)(bg & 0xff) / 255.0f);
    if (vp != nullptr) {
        set_frameview(window, vp);
        if (window->stereotype == ZIZ_STEREO_MONO)
            draw_mono(window, vp);
        else if (window->stereotype == ZIZ_STEREO_ABOVE)
            draw_above(window, vp);
        if (_ZIZmouse_state()->crosshair) draw_crosshair(window);
    }
    draw_overlay(window, vp);
    if (ZIZwindow_exists(window)) ZIZgl_swap(window);
}

/* After a render-flag change every object is drawn afresh: the change hook
 * of each object without a draw function drops its tables (compiled
 * objects keep their lists). Once per change, not per window. */
static void refresh_objects(ZIZuniverse* universe) {
    // Every box of static scenery holds its own object: all of them are
    // sorted afresh, not only the first.
    for (ZIZcullbox* box = universe->scenery; box != nullptr; box = box->next) {
        ZIZobject* object = box->object;
        if (object != nullptr && object->draw == nullptr && object->changehook != nullptr)
            object->changehook(object);
    }
    for (ZIZobject *object = universe->objects, *next; object != nullptr; object = next) {
        next = object->next;
        if (object->draw == nullptr && object->changehook != nullptr) object->changehook(object);
    }
    DRAW.lastflags = universe->renderflags;
    ZIZgl_setquality();
}

/* The window's or, where the viewpoint overrides it, the viewpoint's view
 * tangent, near and far distances and projection type; the view rotation
 * and eye from the viewpoint. */
static void set_frameview(ZIZwindow* window, ZIZviewpoint* vp) {
    _ZIZframeview* view = _ZIZview_state();
    view->htan = vp->viewangleoverride ? vp->viewtan : window->viewtan;
    view->hscale = (float)window->width * 0.5f / view->htan;
    view->hither = vp->hitheroverride ? vp->hither : window->hither;
    view->yon = vp->yonoverride ? vp->yon : window->yon;
    view->projection = vp->projectionoverride ? vp->projection : window->projection;
    _ZIZview_setmatrix(vp, vp->direction);
}

/* One view; eye 1 is the viewpoint shifted by its parallax, its image
 * shifted the other way by the drawing convergence. */
static void draw_mono(ZIZwindow* window, ZIZviewpoint* vp) {
    _ZIZframeview* view = _ZIZview_state();
    float saved[3];
    std::memcpy(saved, vp->position, sizeof saved);
    if (window->eye == 1) {
        _ZIZviewpoint_shiftparallax(vp);
        view->convergence = vp->drawconvergence;
    } else {
        view->convergence = (s16)-vp->drawconvergence;
    }
    ZIZgl_setprojection(window, window->eye);
    _ZIZscene_draw();
    if (window->eye == 1) {
        std::memcpy(vp->position, saved, sizeof saved);
        _ZIZviewpoint_refresh(vp);
    }
    ZIZgl_loadidentity();
}

/* Both eyes in one window: eye 0 in the lower half, eye 1 in the upper
 * half, the stereo gap between them. Eye 1 is the viewpoint shifted by its
 * second-eye offset (explicit projection) or its parallax. */
static void draw_above(ZIZwindow* window, ZIZviewpoint* vp) {
    _ZIZframeview* view = _ZIZview_state();
    const int gap = ZIZwindow_getstereogap();
    const int half = (window->height - gap) / 2;
    if (half <= 0) return;
    view->convergence = (s16)-vp->drawconvergence;
    ZIZgl_viewport(0, 0, window->width, half);
    ZIZgl_setprojection(window, 0);
    _ZIZscene_draw();
    ZIZgl_loadidentity();

    view->convergence = vp->drawconvergence;
    float position[3], orientation[4];
    std::memcpy(position, vp->position, sizeof position);
    std::memcpy(orientation, vp->orientation, sizeof orientation);
    const bool explicitframe = view->projection == ZIZ_PROJECTION_EXPLICIT;
    if (explicitframe)
        _ZIZviewpoint_shifteye(vp);
    else
        _ZIZviewpoint_shiftparallax(vp);
    // The viewpoint's own refresh reloads the view only for the universe's
    // current viewpoint; a window may show any other, so the second eye's
    // view is loaded from the shifted pose here.
    _ZIZview_setmatrix(vp, vp->direction);
    ZIZgl_viewport(0, gap + half, window->width, half);
    ZIZgl_setprojection(window, 1);
    _ZIZscene_draw();
    ZIZgl_loadidentity();
    std::memcpy(vp->position, position, sizeof position);
    if (explicitframe) std::memcpy(vp->orientation, orientation, sizeof orientation);
    _ZIZviewpoint_refresh(vp);
}

/* The overlay pass once per eye the window shows. */
static void draw_overlay(ZIZwindow* window, ZIZviewpoint* vp) {
    _ZIZframeview* view = _ZIZview_state();
    if (window->stereotype == ZIZ_STEREO_MONO) {
        _ZIZwindow_draw2d(window, window->eye);
    } else if (window->stereotype == ZIZ_STEREO_ABOVE) {
        const int gap = ZIZwindow_getstereogap();
        const int half = (window->height - gap) / 2;
        if (vp != nullptr) view->convergence = (s16)-vp->drawconvergence;
        ZIZgl_viewport(0, 0, window->width, half);
        _ZIZwindow_draw2d(window, 0);
        if (!ZIZwindow_exists(window)) return;
        if (vp != nullptr) view->convergence = vp->drawconvergence;
        ZIZgl_viewport(0, gap + half, window->width, half);
        _ZIZwindow_draw2d(window, 1);
    }
}

/* A white cross of two bars at the pointer, drawn flat over the scene. A
 * window pixel (X, Y), Y down, is the point (2X / width - 1, 1 - 2Y /
 * height) under identity matrices. */
static void draw_crosshair(ZIZwindow* window) {
    const _ZIZmousestate* mouse = _ZIZmouse_state();
    const float w = (float)window->width, h = (float)window->height;
    const float px = (float)mouse->x, py = (float)mouse->y;
    auto vertex = [w, h](float x, float y) {
        glVertex2f(2.0f * x / w - 1.0f, 1.0f - 2.0f * y / h);
    };
    const float arm = DRAW_CROSS_ARM, thin = DRAW_CROSS_HALF;

    ZIZgl_viewport(0, 0, window->width, window->height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_TRIANGLE_FAN);
    vertex(px - arm, py - thin);
    vertex(px - arm, py + thin);
    vertex(px + arm, py + thin);
    vertex(px + arm, py - thin);
    glEnd();
    glBegin(GL_TRIANGLE_FAN);
    vertex(px + thin, py - arm);
    vertex(px - thin, py - arm);
    vertex(px - thin, py + arm);
    vertex(px + thin, py + arm);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

/* Multiplies the projection matrix by the view transform: rows 1 to 3 are
 * the view rotation's rows with -(row . eye) in the fourth column. */
static void multiply_view() {
    const _ZIZframeview* view = _ZIZview_state();
    float m[16];
    for (int r = 0; r < 3; r++) {
        float t = 0.0f;
        for (int c = 0; c < 3; c++) {
            m[c * 4 + r] = view->rotation[r][c];
            t += view->rotation[r][c] * view->eye[c];
        }
        m[12 + r] = -t;
    }
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    glMultMatrixf(m);
}
