/* core/pick.cpp: picking, the polygon under a point of a 3D window.
 *
 * A point in window pixels becomes a ray in world coordinates through that
 * pixel of the eye's view, inverting the projection the window is drawn
 * with (projection type, per-eye frustum, stereo half, the viewpoint's
 * convergence shift), from that window's own settings and viewpoint, not
 * from whatever window was drawn last. The ray is tested against the static
 * scenery and every visible object in the scene; the nearest polygon hit
 * beyond the eye's near plane wins.
 *
 * The ray, not the geometry, is carried into each object's geometry frame:
 * one translation, one 3x3 rotation and one translation per object, the
 * exact inverse of the object matrix the renderer draws it with, so an
 * object is picked where it is seen. A pick allocates nothing.
 *
 * Module state: one pick state for the process (the engine runs one pick at
 * a time on its one thread). Every pick starts by making a new ray and
 * resetting the nearest distance and the best polygon; only the best
 * polygon leaves a pick.
 */
#include "core/pick.h"

#include <cmath>
#include <cstring>

#include "core/renderer.h" // the stereo gap
#include "core/universe.h"
#include "core/viewpoint.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/vecmath.h"
#include "ziz/windowrec.h"

/* ---- Constants ---------------------------------------------------------- */

/* The nearest distance at the start of a pick: farther than anything. */
#define PICK_FAR 1e38f

/* A ray must meet a face more steeply than this (cosine) to hit it. */
#define PICK_MIN_SLOPE 0.0001f

/* The most a screen coordinate may be before it can no longer be truncated
 * to an int. */
#define PICK_MAX_COORD 2.0e9f

/* ---- Module state ------------------------------------------------------- */

static struct {
    float origin[3];      /* the ray: world, or the object's geometry frame during its test */
    float direction[3];   /* unit direction of the ray */
    float worldorigin[3]; /* the world ray, to which _ZIZpick_resetray returns */
    float worlddirection[3];
    float nearest;        /* ray parameter of the best hit so far */
    float neardistance;   /* hits nearer than this are ignored (the eye's near plane) */
    ZIZpoly* best;        /* polygon of the best hit so far, or null */
} PICK = {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, PICK_FAR, 0.0f, nullptr};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool is_window(const ZIZwindow* window);
static void test_object(ZIZobject* object);
static float dot(const float a[3], const float b[3]);

/* ---- Public functions --------------------------------------------------- */

ZIZpoly* ZIZwindow_pickpoly(s32 screen, const float point[2]) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || point == nullptr) return nullptr;
    if (!(std::fabs(point[0]) < PICK_MAX_COORD) || !(std::fabs(point[1]) < PICK_MAX_COORD)) return nullptr;
    const s32 x = (s32)point[0], y = (s32)point[1];
    for (ZIZwindow* window = universe->windows; window != nullptr; window = window->next) {
        if (window->screen != screen) continue;
        if (x < window->x || x >= window->x + window->width || y < window->y ||
            y >= window->y + window->height)
            continue;
        const float local[2] = {(float)(x - window->x), (float)(y - window->y)};
        return _ZIZpick_polygon(window, local);
    }
    return nullptr;
}

bool ZIZwindow_getray(ZIZwindow* window, const float point[2], float origin[3], float direction[3]) {
    if (!is_window(window) || point == nullptr || origin == nullptr || direction == nullptr) return false;
    const float x = point[0], y = point[1];
    if (!(x >= 0.0f) || !(y >= 0.0f) || x > (float)window->width || y > (float)window->height) return false;
    if (window->viewpoint == nullptr || !_ZIZpick_makeray(window, point)) return false;
    std::memcpy(origin, PICK.origin, sizeof PICK.origin);
    std::memcpy(direction, PICK.direction, sizeof PICK.direction);
    return true;
}

ZIZpoly* _ZIZpick_polygon(ZIZwindow* window, const float point[2]) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || window == nullptr || window->viewpoint == nullptr) return nullptr;
    if (!_ZIZpick_makeray(window, point)) return nullptr;
    PICK.nearest = PICK_FAR;
    PICK.best = nullptr;
    if (universe->scenery != nullptr && universe->scenery->object != nullptr) {
        for (ZIZpoly* poly = universe->scenery->object->polys; poly != nullptr; poly = poly->next)
            PICK.best = _ZIZpick_testpoly(poly);
    }
    for (ZIZobject* object = universe->objects; object != nullptr; object = object->next) {
        if ((object->flags & (ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE)) || !object->visible) continue;
        test_object(object);
        _ZIZpick_resetray();
    }
    return PICK.best;
}

/* The world ray through a window pixel, as the window is drawn:
 *   - above/below stereo: the lower half shows eye 0 and the upper half
 *     eye 1 (the halves as the renderer draws them); the gap between them
 *     gives no ray;
 *   - the drawing convergence of the eye is undone;
 *   - the frustum at unit distance of the projection type in force;
 *   - the origin is the viewpoint, or for eye 1 its parallax point.
 * False for a point in the stereo gap and for a window or half of no size
 * (no ray can pass through a pixel there). */
bool _ZIZpick_makeray(ZIZwindow* window, const float point[2]) {
    if (window == nullptr || point == nullptr || window->viewpoint == nullptr) return false;
    const ZIZviewpoint* v = window->viewpoint;
    int eye = window->stereotype == ZIZ_STEREO_MONO ? window->eye : 0;
    const s16 type = v->projectionoverride ? v->projection : window->projection;
    float px = point[0], py = point[1];
    const float x0 = 0.0f, w = (float)window->width;
    float y0 = 0.0f, h = (float)window->height;
    if (window->stereotype == ZIZ_STEREO_ABOVE) {
        const s32 gap = _ZIZrenderer_get()->stereogap();
        const s32 half = (window->height - gap) / 2;
        if (py <= (float)half) {
            h = (float)half;
            eye = 1;
        } else if (py < h - (float)half) {
            return false;
        } else {
            y0 = h - (float)half;
            eye = 0;
        }
    }
    if (!(w - x0 > 0.0f) || !(h - y0 > 0.0f) || window->height <= 0) return false;
    px += eye == 0 ? (float)v->drawconvergence : -(float)v->drawconvergence;
    const float nx = 2.0f * (px - x0) / (w - x0) - 1.0f;
    const float ny = 2.0f * (py - y0) / (h - y0) - 1.0f;

    const float t = v->viewangleoverride ? v->viewtan : window->viewtan;
    const float aspect = v->aspect * (float)window->width / (float)window->height;
    const float vt = aspect > 0.0f ? t / aspect : t;
    float near = v->hitheroverride ? v->hither : window->hither;
    float left = t, right = t, top = vt, bottom = vt;
    if (type == ZIZ_PROJECTION_EXPLICIT) {
        near = window->near[eye];
        if (!(near > 0.0f)) return false;
        left = -window->left[eye] / near;
        right = window->right[eye] / near;
        top = window->top[eye] / near;
        bottom = -window->bottom[eye] / near;
    } else if (type == ZIZ_PROJECTION_PARALLAX) {
        const float k = v->focal != 0.0f ? v->parallax * 0.5f / v->focal : 0.0f;
        left = eye == 1 ? t + k : t - k;
        right = eye == 1 ? t - k : t + k;
    }
    float c[3] = {nx * (right + left) * 0.5f + (right - left) * 0.5f,
                  ny * (top + bottom) * 0.5f + (bottom - top) * 0.5f, 1.0f};
    float d[3];
    ZIZquat_rotatevector(c, v->orientation, d);
    const float length = std::sqrt(dot(d, d));
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    for (int i = 0; i < 3; i++)
        d[i] *= 1.0f / length;
    float o[3];
    if (eye == 1)
        _ZIZviewpoint_parallaxpoint(v, o);
    else
        std::memcpy(o, v->position, sizeof o);

    std::memcpy(PICK.origin, o, sizeof o);
    std::memcpy(PICK.direction, d, sizeof d);
    std::memcpy(PICK.worldorigin, o, sizeof o);
    std::memcpy(PICK.worlddirection, d, sizeof d);
    PICK.neardistance = near;
    return true;
}

/* The ray against one convex polygon, by its reference centroid and normal
 * and its stored vertex positions. A hit at exactly the nearest distance
 * wins, so of two polygons at one distance the later tested is picked. */
ZIZpoly* _ZIZpick_testpoly(ZIZpoly* poly) {
    ZIZpoly* best = PICK.best;
    if (poly == nullptr) return best;
    const float* O = PICK.origin;
    const float* D = PICK.direction;
    const float* n = poly->refnormal;
    float w[3];
    for (int i = 0; i < 3; i++)
        w[i] = O[i] - poly->refcentroid[i];
    if (dot(D, w) > 0.0f) return best; /* the face lies behind the ray's start */
    float s = dot(n, w);
    float facing[3] = {n[0], n[1], n[2]};
    if (s < 0.0f) {
        /* The ray starts behind the face: only a two-sided face is seen. */
        if (!(poly->flags & ZIZ_POLY_TWOSIDED)) return best;
        s = -s;
        for (float& f : facing)
            f = -f;
    }
    const float den = -dot(D, facing);
    if (den < PICK_MIN_SLOPE) return best;
    const float d = s / den;
    if (d < PICK.neardistance || d > PICK.nearest) return best;
    float hit[3];
    for (int i = 0; i < 3; i++)
        hit[i] = O[i] + d * D[i];
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
        const ZIZlistnode* following = node->next != nullptr ? node->next : poly->ring;
        const ZIZvertex* v = (const ZIZvertex*)node->data;
        const ZIZvertex* vn = (const ZIZvertex*)following->data;
        if (v == nullptr || vn == nullptr) return best;
        float e[3], out[3], rel[3];
        for (int i = 0; i < 3; i++) {
            e[i] = vn->position[i] - v->position[i];
            rel[i] = v->position[i] - hit[i];
        }
        ZIZvector_cross(e, n, out);
        if (dot(rel, out) < 0.0f) return best; /* outside this edge */
    }
    PICK.nearest = d;
    return poly;
}

void _ZIZpick_resetray() {
    std::memcpy(PICK.origin, PICK.worldorigin, sizeof PICK.origin);
    std::memcpy(PICK.direction, PICK.worlddirection, sizeof PICK.direction);
}

void _ZIZpick_translateray(float x, float y, float z) {
    PICK.origin[0] -= x;
    PICK.origin[1] -= y;
    PICK.origin[2] -= z;
}

void _ZIZpick_rotateray(const float m[9]) {
    float o[3], d[3];
    for (int r = 0; r < 3; r++) {
        o[r] = m[r * 3] * PICK.origin[0] + m[r * 3 + 1] * PICK.origin[1] + m[r * 3 + 2] * PICK.origin[2];
        d[r] = m[r * 3] * PICK.direction[0] + m[r * 3 + 1] * PICK.direction[1] +
               m[r * 3 + 2] * PICK.direction[2];
    }
    std::memcpy(PICK.origin, o, sizeof o);
    std::memcpy(PICK.direction, d, sizeof d);
}

/* ---- Helpers ------------------------------------------------------------ */

static bool is_window(const ZIZwindow* window) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || window == nullptr) return false;
    for (const ZIZwindow* w = universe->windows; w != nullptr; w = w->next)
        if (w == window) return true;
    return false;
}

/* The ray into the object's geometry frame (the inverse of its drawing
 * matrix), then every polygon of it tested. */
static void test_object(ZIZobject* object) {
    float r[4], m[9];
    ZIZquat_invmult(object->geometrypose.orientation, object->pose.orientation, r);
    ZIZquat_tomatrix(r, m);
    const float* g = object->geometrypose.position;
    if (object->handleset) {
        const float* h = object->handleorigin;
        const float* s = object->storedhandleoffset;
        _ZIZpick_translateray(h[0], h[1], h[2]);
        _ZIZpick_rotateray(m);
        _ZIZpick_translateray(s[0] - g[0], s[1] - g[1], s[2] - g[2]);
    } else {
        const float* k = object->pose.position;
        _ZIZpick_translateray(k[0], k[1], k[2]);
        _ZIZpick_rotateray(m);
        _ZIZpick_translateray(-g[0], -g[1], -g[2]);
    }
    for (ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next)
        PICK.best = _ZIZpick_testpoly(poly);
}

static float dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
