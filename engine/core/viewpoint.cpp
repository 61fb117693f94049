/* core/viewpoint.cpp: viewpoints, the cameras of the universe.
 *
 * A viewpoint is a pose, the projection values it is seen through (view
 * angle, aspect, hither, yon), the stereo values (parallax, convergence,
 * focal distance, second-eye offset) and the sensors that move it in the
 * frame's motion stage. Every viewpoint is on the universe's viewpoint list,
 * newest first; one of them is the universe's current viewpoint.
 *
 * Invariants kept here:
 *   - a viewpoint's direction is its z axis turned by its orientation, after
 *     every change (the refresh rule of core/viewpoint.h);
 *   - the current viewpoint's pose is what the frame view state holds as eye
 *     position and view rotation, until the renderer rewrites the state for
 *     another window;
 *   - no 3D window and no universe field keeps a viewpoint once it is freed.
 *
 * This module keeps no state of its own: the list lives in the universe and
 * the shared view values in the frame view state (core/viewstate.h).
 */
#include "core/viewpoint.h"

#include <cmath>
#include <cstring>

#include "core/lists.h"
#include "core/universe.h"
#include "core/vecmath.h"
#include "core/viewstate.h"
#include "ziz/services.h"
#include "ziz/settings.h"
#include "ziz/universe.h"
#include "ziz/viewpoint.h"
#include "ziz/windowrec.h"

/* ---- Constants ---------------------------------------------------------- */

/* Widest accepted half field of view: a quarter turn less the tolerance, so
 * the tangent stays finite. */
#define VIEWPOINT_MAX_ANGLE 1.5667964f

/* Focal distance of a new viewpoint. */
#define VIEWPOINT_FOCAL_DEFAULT 100.0f

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void unit_quat(const float q[4], float out[4]);
static void axis_quat(s16 axis, float angle, float out[4]);
static u8 own_axes(s16 frame);
static void turn_between(ZIZviewpoint* viewpoint, const float from[3], const float to[3]);
static void scales_from_tangent(ZIZviewpoint* viewpoint);
static const ZIZsettings* current_settings();

/* ---- Lifecycle and list ------------------------------------------------- */

ZIZviewpoint* ZIZviewpoint_new(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return nullptr;
    ZIZviewpoint* vp = (ZIZviewpoint*)_ZIZmem_alloc(sizeof(ZIZviewpoint));
    std::memset(vp, 0, sizeof *vp);
    vp->aspect = 1.0f;
    vp->orientation[3] = 1.0f;

    const ZIZsettings* settings = current_settings();
    ZIZviewpoint_setviewangle(vp, settings != nullptr ? settings->viewangle : 0.6981317f);
    vp->hither = settings != nullptr ? settings->hither : 1.0f;
    vp->yon = settings != nullptr ? settings->yon : 8192.0f;
    vp->parallax = 0.0f;
    vp->convergence = 0;
    vp->drawconvergence = 0;
    vp->projection = 1;
    /* A new viewpoint uses the window's values until one of its own setters
     * is called, the view angle included (setviewangle above set it). */
    vp->projectionoverride = 0;
    vp->hitheroverride = 0;
    vp->yonoverride = 0;
    vp->viewangleoverride = 0;
    vp->focal = VIEWPOINT_FOCAL_DEFAULT;
    vp->eyerotation[3] = 1.0f;
    vp->eyeframe = -1;
    vp->userdata = nullptr;
    _ZIZview_state()->convergence = 0;

    _ZIZviewpoint_refresh(vp);
    vp->next = universe->viewpoints;
    universe->viewpoints = vp;
    return vp;
}

ZIZviewpoint* ZIZviewpoint_copy(ZIZviewpoint* viewpoint) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (viewpoint == nullptr || universe == nullptr) return nullptr;
    ZIZviewpoint* copy = (ZIZviewpoint*)_ZIZmem_alloc(sizeof(ZIZviewpoint));
    std::memcpy(copy, viewpoint, sizeof *copy);
    copy->sensors = nullptr;
    copy->next = universe->viewpoints;
    universe->viewpoints = copy;
    return copy;
}

void ZIZviewpoint_delete(ZIZviewpoint* viewpoint) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (viewpoint == nullptr || universe == nullptr || viewpoint == universe->viewpoint) return;
    ZIZviewpoint_free(viewpoint);
}

/* Unlinks the viewpoint and frees it with its sensor nodes. Windows that
 * show it are left without a viewpoint (they draw their background only),
 * and the universe forgets it as current viewpoint, so nothing keeps the
 * freed record. */
void ZIZviewpoint_free(ZIZviewpoint* viewpoint) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (viewpoint == nullptr || universe == nullptr) return;
    ZIZviewpoint** link = &universe->viewpoints;
    while (*link != nullptr && *link != viewpoint)
        link = &(*link)->next;
    if (*link == nullptr) return;
    *link = viewpoint->next;

    for (ZIZwindow* window = universe->windows; window != nullptr; window = window->next) {
        if (window->viewpoint == viewpoint) window->viewpoint = nullptr;
    }
    if (universe->viewpoint == viewpoint) universe->viewpoint = nullptr;

    _ZIZlist_free(viewpoint->sensors);
    ZIZfree(viewpoint);
}

ZIZviewpoint* ZIZviewpoint_next(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->next : nullptr;
}

u8 _ZIZviewpoint_islinked(const ZIZviewpoint* viewpoint) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (viewpoint == nullptr || universe == nullptr) return 0;
    for (const ZIZviewpoint* vp = universe->viewpoints; vp != nullptr; vp = vp->next) {
        if (vp == viewpoint) return 1;
    }
    return 0;
}

/* ---- Sensors ------------------------------------------------------------ */

void ZIZviewpoint_addsensor(ZIZviewpoint* viewpoint, ZIZsensor* sensor) {
    if (viewpoint == nullptr || sensor == nullptr) return;
    for (ZIZlistnode* node = viewpoint->sensors; node != nullptr; node = node->next) {
        if (node->data == sensor) return;
    }
    viewpoint->sensors = _ZIZlist_newnode(viewpoint->sensors, sensor);
}

void ZIZviewpoint_removesensor(ZIZviewpoint* viewpoint, ZIZsensor* sensor) {
    if (viewpoint == nullptr || sensor == nullptr) return;
    ZIZlistnode** link = &viewpoint->sensors;
    while (*link != nullptr && (*link)->data != sensor)
        link = &(*link)->next;
    if (*link == nullptr) return;
    ZIZlistnode* node = *link;
    *link = node->next;
    ZIZfree(node);
}

/* The motion-stage step. Each sensor's relative record is a turn and a
 * translation expressed in the sensor's own frame (its last absolute
 * orientation, re-expressed in its reference frame when it has one): the
 * turn is carried into world axes by conjugating with that frame, and the
 * translation is taken out of it and applied along the viewpoint's new axes.
 * A record that is exactly "no motion" is skipped. The direction is
 * refreshed even when nothing moved. */
void ZIZviewpoint_updatesensors(ZIZviewpoint* viewpoint) {
    if (viewpoint == nullptr) return;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (ZIZlistnode* node = viewpoint->sensors; node != nullptr; node = node->next) {
        const ZIZsensor* sensor = (const ZIZsensor*)node->data;
        if (sensor == nullptr) continue;
        if (std::memcmp(sensor->translation, zero, sizeof zero) == 0 &&
            std::memcmp(sensor->rotation, identity, sizeof identity) == 0)
            continue;
        float a[4], conj[4], tmp[4];
        std::memcpy(a, sensor->lastorientation, sizeof a);
        if (sensor->refflag) {
            _ZIZquat_conjugate(sensor->refquat, conj);
            ZIZquat_mult(sensor->refquat, a, tmp);
            ZIZquat_mult(tmp, conj, a);
        }
        _ZIZquat_conjugate(a, conj);
        float r[4];
        ZIZquat_mult(a, sensor->rotation, tmp);
        ZIZquat_mult(tmp, conj, r);
        ZIZquat_mult(r, viewpoint->orientation, viewpoint->orientation);
        float t[3];
        ZIZquat_rotatevector(sensor->translation, conj, t);
        ZIZquat_rotatevector(t, viewpoint->orientation, t);
        for (int i = 0; i < 3; i++)
            viewpoint->position[i] += t[i];
        _ZIZuniverse_touch();
    }
    _ZIZviewpoint_refresh(viewpoint);
}

/* ---- Pose --------------------------------------------------------------- */

void ZIZviewpoint_getposition(ZIZviewpoint* viewpoint, float out[3]) {
    if (out == nullptr) return;
    if (viewpoint == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    std::memcpy(out, viewpoint->position, 3 * sizeof(float));
}

void ZIZviewpoint_setposition(ZIZviewpoint* viewpoint, const float position[3]) {
    if (viewpoint == nullptr || position == nullptr) return;
    if (std::memcmp(viewpoint->position, position, 3 * sizeof(float)) == 0) return;
    std::memmove(viewpoint->position, position, 3 * sizeof(float));
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_getorientation(ZIZviewpoint* viewpoint, float out[4]) {
    if (out == nullptr) return;
    if (viewpoint == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    std::memcpy(out, viewpoint->orientation, 4 * sizeof(float));
}

void ZIZviewpoint_setorientation(ZIZviewpoint* viewpoint, const float q[4]) {
    if (viewpoint == nullptr) return;
    if (_ZIZquat_refuse(q, "ZIZviewpoint_setorientation")) return;
    float unit[4];
    unit_quat(q, unit);
    if (std::memcmp(viewpoint->orientation, unit, sizeof unit) == 0) return;
    std::memcpy(viewpoint->orientation, unit, sizeof unit);
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_getdirection(ZIZviewpoint* viewpoint, float out[3]) {
    if (out == nullptr) return;
    if (viewpoint == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    std::memcpy(out, viewpoint->direction, 3 * sizeof(float));
}

/* Turns the viewpoint so that it looks along the direction, keeping its
 * roll. The caller's vector is read only: a copy is normalised. */
void ZIZviewpoint_setdirection(ZIZviewpoint* viewpoint, const float direction[3]) {
    if (viewpoint == nullptr || direction == nullptr) return;
    float d[3] = {direction[0], direction[1], direction[2]};
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length < ZIZ_TOLERANCE) return;
    if (std::fabs(length - 1.0f) >= ZIZ_TOLERANCE) {
        for (float& c : d)
            c /= length;
    }
    float current[3];
    std::memcpy(current, viewpoint->direction, sizeof current);
    turn_between(viewpoint, current, d);
}

void ZIZviewpoint_getaxis(ZIZviewpoint* viewpoint, s16 axis, float out[3]) {
    if (out == nullptr) return;
    out[0] = out[1] = out[2] = 0.0f;
    if (viewpoint == nullptr || axis < 0 || axis > 2) return;
    float unit[3] = {0.0f, 0.0f, 0.0f};
    unit[axis] = 1.0f;
    ZIZquat_rotatevector(unit, viewpoint->orientation, out);
}

void ZIZviewpoint_alignaxis(ZIZviewpoint* viewpoint, s16 axis, const float direction[3]) {
    if (viewpoint == nullptr || direction == nullptr || axis < 0 || axis > 2) return;
    if (std::fabs(direction[0]) < ZIZ_TOLERANCE && std::fabs(direction[1]) < ZIZ_TOLERANCE &&
        std::fabs(direction[2]) < ZIZ_TOLERANCE)
        return;
    float d[3] = {direction[0], direction[1], direction[2]};
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (std::fabs(length - 1.0f) >= ZIZ_TOLERANCE) {
        for (float& c : d)
            c /= length;
    }
    float current[3];
    ZIZviewpoint_getaxis(viewpoint, axis, current);
    turn_between(viewpoint, current, d);
}

void ZIZviewpoint_move(ZIZviewpoint* viewpoint, const ZIZpose* motion, s16 frame) {
    if (viewpoint == nullptr || motion == nullptr) return;
    if (frame == ZIZ_FRAME_WORLD) {
        for (int i = 0; i < 3; i++)
            viewpoint->position[i] += motion->position[i];
        ZIZquat_mult(viewpoint->orientation, motion->orientation, viewpoint->orientation);
    } else if (own_axes(frame)) {
        float t[3];
        ZIZquat_rotatevector(motion->position, viewpoint->orientation, t);
        for (int i = 0; i < 3; i++)
            viewpoint->position[i] += t[i];
        ZIZquat_mult(motion->orientation, viewpoint->orientation, viewpoint->orientation);
    } else {
        return;
    }
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_setrecord7(ZIZviewpoint* viewpoint, const ZIZpose* pose) {
    if (viewpoint == nullptr || pose == nullptr) return;
    const float* q = pose->orientation;
    if (!(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) >= ZIZ_TOLERANCE))
        return;
    float unit[4];
    unit_quat(q, unit);
    if (std::memcmp(viewpoint->position, pose->position, 3 * sizeof(float)) == 0 &&
        std::memcmp(viewpoint->orientation, unit, sizeof unit) == 0)
        return;
    std::memmove(viewpoint->position, pose->position, 3 * sizeof(float));
    std::memcpy(viewpoint->orientation, unit, sizeof unit);
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_translate(ZIZviewpoint* viewpoint, const float v[3], s16 frame) {
    if (viewpoint == nullptr || v == nullptr) return;
    if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) return;
    float t[3];
    if (frame == ZIZ_FRAME_WORLD)
        std::memcpy(t, v, sizeof t);
    else if (own_axes(frame))
        ZIZquat_rotatevector(v, viewpoint->orientation, t);
    else
        return;
    for (int i = 0; i < 3; i++)
        viewpoint->position[i] += t[i];
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_rotate(ZIZviewpoint* viewpoint, s16 axis, float angle, s16 frame) {
    if (viewpoint == nullptr || axis < 0 || axis > 2 || angle == 0.0f) return;
    float q[4];
    axis_quat(axis, angle, q);
    if (frame == ZIZ_FRAME_WORLD)
        ZIZquat_mult(viewpoint->orientation, q, viewpoint->orientation);
    else if (own_axes(frame))
        ZIZquat_mult(q, viewpoint->orientation, viewpoint->orientation);
    else
        return;
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_world2local(ZIZviewpoint* viewpoint, const float point[3], float out[3]) {
    if (out == nullptr) return;
    if (viewpoint == nullptr || point == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float d[3], conj[4];
    for (int i = 0; i < 3; i++)
        d[i] = point[i] - viewpoint->position[i];
    _ZIZquat_conjugate(viewpoint->orientation, conj);
    ZIZquat_rotatevector(d, conj, out);
}

void ZIZviewpoint_local2world(ZIZviewpoint* viewpoint, const float point[3], float out[3]) {
    if (out == nullptr) return;
    if (viewpoint == nullptr || point == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float r[3];
    ZIZquat_rotatevector(point, viewpoint->orientation, r);
    for (int i = 0; i < 3; i++)
        out[i] = viewpoint->position[i] + r[i];
}

/* Steps back from the centre of the scene's bounding sphere by its radius
 * along the view direction, keeping the orientation. */
void ZIZviewpoint_zoomall(ZIZviewpoint* viewpoint) {
    if (viewpoint == nullptr || _ZIZuniverse_get() == nullptr) return;
    float radius = ZIZuniverse_getradius();
    if (std::fabs(radius) < ZIZ_TOLERANCE) return;
    float centre[3], position[3];
    ZIZuniverse_getmidpoint(centre);
    for (int i = 0; i < 3; i++)
        position[i] = centre[i] - radius * viewpoint->direction[i];
    ZIZviewpoint_setposition(viewpoint, position);
}

/* ---- Projection --------------------------------------------------------- */

float ZIZviewpoint_getviewangle(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? std::atan(viewpoint->viewtan) : 0.0f;
}

/* Accepts half a field of view from the tolerance to a quarter turn less the
 * tolerance. While the display is not open (half width 0) the projection
 * scales and the vertical tangent stay as they are. */
void ZIZviewpoint_setviewangle(ZIZviewpoint* viewpoint, float angle) {
    if (viewpoint == nullptr) return;
    if (!(angle >= ZIZ_TOLERANCE && angle <= VIEWPOINT_MAX_ANGLE)) return;
    viewpoint->viewtan = std::tan(angle);
    scales_from_tangent(viewpoint);
    viewpoint->viewangleoverride = 1;
    _ZIZuniverse_touch();
}

float ZIZviewpoint_getaspect(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->aspect : 1.0f;
}

/* The aspect shapes the projection but asks for no redraw: the overrides and
 * the view-unchanged flag stay. */
void ZIZviewpoint_setaspect(ZIZviewpoint* viewpoint, float aspect) {
    if (viewpoint == nullptr || !(aspect > ZIZ_TOLERANCE)) return;
    viewpoint->aspect = aspect;
    if (viewpoint->hscale != 0.0f) {
        viewpoint->vscale = aspect * viewpoint->hscale;
        viewpoint->verttan = _ZIZview_state()->halfheight / viewpoint->vscale;
    }
}

float ZIZviewpoint_gethither(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->hither : 0.0f;
}

void ZIZviewpoint_sethither(ZIZviewpoint* viewpoint, float hither) {
    if (viewpoint == nullptr) return;
    viewpoint->hither = hither <= ZIZ_TOLERANCE ? ZIZ_TOLERANCE : hither;
    viewpoint->hitheroverride = 1;
    _ZIZuniverse_touch();
}

float ZIZviewpoint_getyon(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->yon : 0.0f;
}

void ZIZviewpoint_setyon(ZIZviewpoint* viewpoint, float yon) {
    if (viewpoint == nullptr) return;
    float least = viewpoint->hither + ZIZ_TOLERANCE;
    viewpoint->yon = yon > least ? yon : least;
    viewpoint->yonoverride = 1;
    _ZIZuniverse_touch();
}

float ZIZviewpoint_getparallax(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->parallax : 0.0f;
}

void ZIZviewpoint_setparallax(ZIZviewpoint* viewpoint, float parallax) {
    if (viewpoint == nullptr) return;
    viewpoint->parallax = parallax;
    _ZIZuniverse_touch();
}

s16 ZIZviewpoint_getconvergence(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->convergence : (s16)0;
}

void ZIZviewpoint_setconvergence(ZIZviewpoint* viewpoint, s16 convergence) {
    if (viewpoint == nullptr) return;
    viewpoint->convergence = convergence;
    viewpoint->drawconvergence = convergence;
    _ZIZview_state()->convergence = convergence;
    _ZIZuniverse_touch();
}

void ZIZviewpoint_setdrawconvergence(ZIZviewpoint* viewpoint, s16 convergence) {
    if (viewpoint == nullptr) return;
    viewpoint->drawconvergence = convergence;
    _ZIZview_state()->convergence = convergence;
    _ZIZuniverse_touch();
}

float ZIZviewpoint_getfocaldistance(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->focal : 0.0f;
}

void ZIZviewpoint_setfocaldistance(ZIZviewpoint* viewpoint, float distance) {
    if (viewpoint == nullptr) return;
    viewpoint->focal = distance < ZIZ_TOLERANCE ? ZIZ_TOLERANCE : distance;
    _ZIZuniverse_touch();
}

s16 ZIZviewpoint_getmode(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->projection : (s16)0;
}

void ZIZviewpoint_setmode(ZIZviewpoint* viewpoint, s16 mode) {
    if (viewpoint == nullptr || mode < 1 || mode > 3) return;
    viewpoint->projection = mode;
    viewpoint->projectionoverride = 1;
}

u8 ZIZviewpoint_ismode2(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr && viewpoint->projection == 2 ? 1 : 0;
}

void ZIZviewpoint_setmode2(ZIZviewpoint* viewpoint, u8 flag) {
    if (viewpoint == nullptr) return;
    viewpoint->projection = flag != 0 ? 2 : 1;
    viewpoint->projectionoverride = 1;
}

void ZIZviewpoint_seteyeoffset(ZIZviewpoint* viewpoint, const float translation[3],
                               const float rotation[4], s16 frame) {
    if (viewpoint == nullptr || translation == nullptr || rotation == nullptr) return;
    if (frame < 0 || frame > 2) return;
    std::memmove(viewpoint->eyeoffset, translation, 3 * sizeof(float));
    std::memmove(viewpoint->eyerotation, rotation, 4 * sizeof(float));
    viewpoint->eyeframe = frame;
}

/* Rows 0 to 2 are the columns of the orientation's matrix, row 3 the
 * position (or the second eye's parallax point): the form picking uses to
 * take rays from the eye into the world. */
void ZIZviewpoint_getmatrix(ZIZviewpoint* viewpoint, float out[16], u8 parallax) {
    if (viewpoint == nullptr || out == nullptr) return;
    float m[9];
    ZIZquat_tomatrix(viewpoint->orientation, m);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            out[r * 4 + c] = m[c * 3 + r];
        out[r * 4 + 3] = 0.0f;
    }
    float p[3];
    if (parallax)
        _ZIZviewpoint_parallaxpoint(viewpoint, p);
    else
        std::memcpy(p, viewpoint->position, sizeof p);
    out[12] = p[0];
    out[13] = p[1];
    out[14] = p[2];
    out[15] = 1.0f;
}

/* ---- User data ---------------------------------------------------------- */

void ZIZviewpoint_setdata(ZIZviewpoint* viewpoint, void* data) {
    if (viewpoint != nullptr) viewpoint->userdata = data;
}

void* ZIZviewpoint_getdata(ZIZviewpoint* viewpoint) {
    return viewpoint != nullptr ? viewpoint->userdata : nullptr;
}

/* ---- Engine-internal ---------------------------------------------------- */

void _ZIZview_setmatrix(ZIZviewpoint* viewpoint, float direction[3]) {
    if (viewpoint == nullptr) return;
    _ZIZframeview* view = _ZIZview_state();
    float m[9];
    ZIZquat_tomatrix(viewpoint->orientation, m);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            view->rotation[r][c] = m[r * 3 + c];
    }
    if (direction != nullptr) {
        direction[0] = m[6];
        direction[1] = m[7];
        direction[2] = m[8];
    }
    std::memcpy(view->eye, viewpoint->position, sizeof view->eye);
}

void _ZIZviewpoint_refresh(ZIZviewpoint* viewpoint) {
    if (viewpoint == nullptr) return;
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr && universe->viewpoint == viewpoint)
        _ZIZview_setmatrix(viewpoint, viewpoint->direction);
    else
        ZIZquat_todirection(viewpoint->orientation, viewpoint->direction);
}

void _ZIZviewpoint_parallaxpoint(const ZIZviewpoint* viewpoint, float out[3]) {
    if (viewpoint == nullptr || out == nullptr) return;
    const float x = viewpoint->orientation[0], y = viewpoint->orientation[1];
    const float z = viewpoint->orientation[2], w = viewpoint->orientation[3];
    const float axis[3] = {w * w + x * x - y * y - z * z, 2.0f * (x * y - w * z),
                           2.0f * (x * z + w * y)};
    for (int i = 0; i < 3; i++)
        out[i] = viewpoint->position[i] + viewpoint->parallax * axis[i];
}

void _ZIZviewpoint_shiftparallax(ZIZviewpoint* viewpoint) {
    if (viewpoint == nullptr) return;
    float p[3];
    _ZIZviewpoint_parallaxpoint(viewpoint, p);
    std::memcpy(viewpoint->position, p, sizeof p);
    _ZIZview_setmatrix(viewpoint, viewpoint->direction);
}

void _ZIZviewpoint_shifteye(ZIZviewpoint* viewpoint) {
    if (viewpoint == nullptr) return;
    if (viewpoint->eyeframe == -1) {
        _ZIZviewpoint_shiftparallax(viewpoint);
    } else if (viewpoint->eyeframe == ZIZ_FRAME_WORLD) {
        for (int i = 0; i < 3; i++)
            viewpoint->position[i] += viewpoint->eyeoffset[i];
        ZIZquat_mult(viewpoint->orientation, viewpoint->eyerotation, viewpoint->orientation);
    } else if (own_axes(viewpoint->eyeframe)) {
        float t[3];
        ZIZquat_rotatevector(viewpoint->eyeoffset, viewpoint->orientation, t);
        for (int i = 0; i < 3; i++)
            viewpoint->position[i] += t[i];
        ZIZquat_mult(viewpoint->eyerotation, viewpoint->orientation, viewpoint->orientation);
    }
    _ZIZviewpoint_refresh(viewpoint);
    _ZIZuniverse_touch();
}

/* ---- Helpers ------------------------------------------------------------ */

/* q scaled to unit length, as object orientations are kept: a stored
 * orientation that is not of unit length would scale every vector the view
 * turns and skew the view matrix. q must have a length (callers refuse one
 * without); one of unit length already is kept exactly. */
static void unit_quat(const float q[4], float out[4]) {
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; i++)
        out[i] = length == 1.0f ? q[i] : q[i] / length;
}

/* The turn by angle about unit axis 0, 1 or 2: sin(-angle/2) on the axis,
 * cos(angle/2) as w. */
static void axis_quat(s16 axis, float angle, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[axis] = std::sin(-angle * 0.5f);
    out[3] = std::cos(angle * 0.5f);
}

/* Frames 0 (own axes) and 2 (the viewpoint's axes) are the same frame for a
 * viewpoint. */
static u8 own_axes(s16 frame) {
    return frame == ZIZ_FRAME_OWN || frame == ZIZ_FRAME_VIEW ? 1 : 0;
}

/* Applies, about the world axes, the turn between the roll-free
 * orientations looking along "from" and "to", so the present roll stays. */
static void turn_between(ZIZviewpoint* viewpoint, const float from[3], const float to[3]) {
    float q1[4], q2[4], r[4], q[4];
    ZIZdirection_toquat(from, q1);
    ZIZdirection_toquat(to, q2);
    ZIZquat_invmult(q1, q2, r);
    ZIZquat_mult(viewpoint->orientation, r, q);
    ZIZviewpoint_setorientation(viewpoint, q);
}

/* Projection scales from the view-angle tangent and the display's halves;
 * nothing while the display is not open. */
static void scales_from_tangent(ZIZviewpoint* viewpoint) {
    const _ZIZframeview* view = _ZIZview_state();
    if (view->halfwidth == 0.0f || viewpoint->viewtan == 0.0f) return;
    viewpoint->hscale = view->halfwidth / viewpoint->viewtan;
    viewpoint->vscale = viewpoint->aspect * viewpoint->hscale;
    viewpoint->verttan = view->halfheight / viewpoint->vscale;
}

/* The settings the universe was made from; null without a universe. */
static const ZIZsettings* current_settings() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    return universe != nullptr ? universe->settings : nullptr;
}
