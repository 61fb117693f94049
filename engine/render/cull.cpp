/* render/cull.cpp: bounding-box culling of the static scenery (see
 * cull.h).
 *
 * The visibility test is graded by the object's size, cheapest first:
 *   1. the bounding sphere against the near plane and the four sides of the
 *      view (every box);
 *   2. objects under 20 polygons pass once the sphere may be seen; a sphere
 *      whose section at its centre's depth lies wholly inside the view
 *      passes as wholly inside;
 *   3. the eight box corners: one inside the view passes at once; none in
 *      front of the near plane culls;
 *   4. objects under 40 polygons pass; larger ones pass only when the
 *      projected outline (corners in front, and edges clipped at the near
 *      plane) does not lie wholly beyond one edge of the screen.
 *
 * Corner i takes the maximum x when it has bit 4, the maximum y with bit 2
 * and the maximum z with bit 1.
 */
#include "render/cull.h"

#include <cmath>
#include <cstring>

#include "core/object.h"
#include "core/universe.h"
#include "core/viewstate.h"
#include "render/gllight.h"
#include "ziz/services.h"

/* ---- Constants ---------------------------------------------------------- */

/* Start values of the bounds search: beyond any coordinate. */
#define CULL_FAR_AWAY 1e38f

/* The twelve box edges as pairs of corners. */
static const int EDGES[12][2] = {{0, 1}, {1, 5}, {5, 4}, {4, 0}, {2, 3}, {3, 7},
                                 {7, 6}, {6, 2}, {1, 3}, {0, 2}, {5, 7}, {4, 6}};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void to_eye(const float p[3], float out[3]);
static void project(float x, float y, float z, float out[2]);
static float near_distance();
static bool cull(ZIZobject* object);
static bool outline_visible(const float corners[8][3], const bool front[8]);

/* ---- Boxes -------------------------------------------------------------- */

ZIZcullbox* _ZIZcullbox_new() {
    ZIZcullbox* box = (ZIZcullbox*)_ZIZmem_alloc(sizeof(ZIZcullbox));
    std::memset(box, 0, sizeof *box);
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr) {
        _ZIZcullbox_link(box);
        universe->scenerycount++;
    }
    return box;
}

void _ZIZcullbox_link(ZIZcullbox* box) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (box == nullptr || universe == nullptr) return;
    box->next = universe->scenery;
    universe->scenery = box;
}

void _ZIZcullbox_compute(ZIZcullbox* box) {
    if (box == nullptr) return;
    const ZIZobject* object = box->object;
    if (object == nullptr || object->vertices == nullptr) {
        std::memset(box->min, 0, sizeof box->min);
        std::memset(box->max, 0, sizeof box->max);
        std::memset(box->centre, 0, sizeof box->centre);
        box->radius = 0.0f;
        return;
    }
    for (int k = 0; k < 3; k++) {
        box->min[k] = CULL_FAR_AWAY;
        box->max[k] = -CULL_FAR_AWAY;
    }
    for (const ZIZvertex* v = object->vertices; v != nullptr; v = v->next) {
        for (int k = 0; k < 3; k++) {
            if (v->position[k] < box->min[k]) box->min[k] = v->position[k];
            if (v->position[k] > box->max[k]) box->max[k] = v->position[k];
        }
    }
    float half[3];
    for (int k = 0; k < 3; k++) {
        half[k] = (box->max[k] - box->min[k]) * 0.5f;
        box->centre[k] = box->min[k] + half[k];
    }
    box->radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
}

bool _ZIZcullbox_visible(ZIZcullbox* box) {
    if (box == nullptr || box->object == nullptr) return false;
    ZIZobject* object = box->object;
    object->cullresult = ZIZ_CULL_PASSED;
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr && box == universe->alwaysvisible) return true;

    const _ZIZframeview* view = _ZIZview_state();
    const float t = view->htan, vt = view->vtan;
    const float r = box->radius, h = near_distance();
    float c[3];
    to_eye(box->centre, c);
    if (c[2] + r < h) return cull(object);
    const float zf = c[2] + r;
    if (c[0] + r <= -zf * t || zf * t <= c[0] - r || c[1] + r <= -zf * vt || zf * vt <= c[1] - r)
        return cull(object);
    if (object->polycount < ZIZ_CULL_CORNER_POLYS) return true;

    const float sx = c[2] * t, sy = c[2] * vt;
    if (c[0] - r > -sx && c[0] + r < sx && c[1] - r > -sy && c[1] + r < sy) {
        object->cullresult = ZIZ_CULL_INSIDE;
        return true;
    }

    float corners[8][3];
    bool front[8];
    bool anyfront = false;
    for (int i = 0; i < 8; i++) {
        const float p[3] = {(i & 4) ? box->max[0] : box->min[0],
                            (i & 2) ? box->max[1] : box->min[1],
                            (i & 1) ? box->max[2] : box->min[2]};
        to_eye(p, corners[i]);
        front[i] = corners[i][2] >= h;
        if (front[i]) {
            anyfront = true;
            const float z = corners[i][2];
            if (std::fabs(corners[i][0]) <= z * t && std::fabs(corners[i][1]) <= z * vt)
                return true;
        }
    }
    if (!anyfront) return cull(object);
    if (object->polycount < ZIZ_CULL_OUTLINE_POLYS) return true;
    return outline_visible(corners, front);
}

void _ZIZcullbox_draw(ZIZcullbox* box) {
    if (box == nullptr) return;
    const bool visible = _ZIZcullbox_visible(box);
    box->visible = visible ? 1 : 0;
    if (visible) ZIZgl_drawobject(box->object);
}

void _ZIZcullbox_drawall(ZIZcullbox* first) {
    for (ZIZcullbox* box = first; box != nullptr; box = box->next)
        _ZIZcullbox_draw(box);
}

/* The object may carry render-class tables or display lists from its
 * drawings; its change hook releases them before the geometry goes. */
void _ZIZcullbox_delete(ZIZcullbox* box) {
    if (box == nullptr) return;
    ZIZobject* object = box->object;
    if (object != nullptr) {
        if (object->changehook != nullptr) object->changehook(object);
        _ZIZobject_freestatic(object);
    }
    ZIZfree(box);
}

void _ZIZclip_project_segment(const float a[3], const float b[3], float out[2]) {
    const float h = near_distance();
    const float dz = a[2] - b[2];
    const float k = dz != 0.0f ? (h - b[2]) / dz : 0.0f;
    const float x = (a[0] - b[0]) * k + b[0];
    const float y = (a[1] - b[1]) * k + b[1];
    project(x, y, h, out);
}

int _ZIZclip_outcode(const float point[2]) {
    const _ZIZframeview* view = _ZIZview_state();
    int code = 0;
    if (point[0] < 0.0f) code |= ZIZ_OUT_LEFT;
    if (point[1] >= (float)view->displayheight) code |= ZIZ_OUT_BOTTOM;
    if (point[0] >= (float)view->displaywidth) code |= ZIZ_OUT_RIGHT;
    if (point[1] < 0.0f) code |= ZIZ_OUT_TOP;
    return code;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Eye coordinates R (p - eye) of a world point. */
static void to_eye(const float p[3], float out[3]) {
    const _ZIZframeview* view = _ZIZview_state();
    const float d[3] = {p[0] - view->eye[0], p[1] - view->eye[1], p[2] - view->eye[2]};
    for (int r = 0; r < 3; r++)
        out[r] =
            view->rotation[r][0] * d[0] + view->rotation[r][1] * d[1] + view->rotation[r][2] * d[2];
}

/* Screen pixels of a point in front of the eye, shifted by the current
 * convergence the way the drawing shifts it (the other way while the
 * universe's convergence culling is on). */
static void project(float x, float y, float z, float out[2]) {
    const _ZIZframeview* view = _ZIZview_state();
    out[0] = x / z * view->hscale + view->halfwidth;
    out[1] = y / z * view->vscale + view->halfheight;
    if (_ZIZview_convergencecull())
        out[0] += (float)view->convergence;
    else
        out[0] -= (float)view->convergence;
}

/* The current viewpoint's near distance. */
static float near_distance() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr && universe->viewpoint != nullptr) return universe->viewpoint->hither;
    return _ZIZview_state()->hither;
}

static bool cull(ZIZobject* object) {
    object->cullresult = ZIZ_CULL_CULLED;
    return false;
}

/* The outline lies beyond one screen edge exactly when every outline point
 * shares an outcode bit. */
static bool outline_visible(const float corners[8][3], const bool front[8]) {
    int code = ZIZ_OUT_LEFT | ZIZ_OUT_BOTTOM | ZIZ_OUT_RIGHT | ZIZ_OUT_TOP;
    bool anybehind = false;
    for (int i = 0; i < 8; i++)
        anybehind = anybehind || !front[i];
    float screen[2];
    if (anybehind) {
        for (const auto& edge : EDGES) {
            const int p = edge[0], q = edge[1];
            if (front[p] == front[q]) continue;
            const int f = front[p] ? p : q, b = front[p] ? q : p;
            _ZIZclip_project_segment(corners[f], corners[b], screen);
            code &= _ZIZclip_outcode(screen);
        }
    }
    for (int i = 0; i < 8; i++) {
        if (!front[i]) continue;
        project(corners[i][0], corners[i][1], corners[i][2], screen);
        code &= _ZIZclip_outcode(screen);
    }
    return code == 0;
}
