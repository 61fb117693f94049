/* core/objmotion.cpp: object motion and hierarchy. Every change of an
 * object's place goes through one core, ZIZobject_move, which applies a
 * motion record (translation t, rotation q) in one of the three frames about
 * the object's pivot and carries its descendants along; the other moves are
 * thin layers over it. Also here: the place queries, the re-orientation of
 * the own axes, the handle, the parent-child links with their cycle test,
 * the moved-check of the end of the pass, the per-frame motion by attached
 * sensors and the view test.
 *
 * Motion never touches the vertices: it changes the pose, the pivot, the
 * box corners and the handle origin only. The stored vertices stay world
 * coordinates of the geometry pose; whoever reads them applies the
 * displacement from the geometry pose to the current pose (see
 * core/objmotion.h for the formula).
 *
 * Rotations are normalised before they are applied: rotating a vector by a
 * quaternion that is not of unit length would also scale it, so a valid but
 * long or short rotation (such as (0, 0, 0, 0.5)) would move an object
 * towards or away from its pivot.
 */
#include "core/objmotion.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/lists.h"
#include "core/universe.h"
#include "core/vecmath.h"
#include "core/viewstate.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/vecmath.h"

static const float OBJMOTION_IDENTITY[4] = {0.0f, 0.0f, 0.0f, 1.0f};

static bool is_live(const ZIZobject* object);
static bool usable_rotation(const float q[4]);
static void normalise_rotation(float q[4]);
static bool frame_axes(const ZIZobject* object, s16 frame, float axes[4]);
static void to_world(const ZIZobject* object, float t[3], float q[4], s16 frame);
static void turn_in_world(const ZIZobject* object, float q[4], s16 frame);
static void keep_handle_origin(ZIZobject* object);
static void refit_box(ZIZobject* object, const float q[4]);
static void move_by(ZIZobject* object, const float t[3], const float q[4], s16 frame);
static void carry_children(ZIZobject* object, const float c[3], const float t[3], const float q[4]);
static void sensor_motion_own(ZIZobject* object, const ZIZsensor* sensor);
static bool remove_first(ZIZlistnode** list, const void* data);
static void unlink_pair(ZIZobject* parent, ZIZobject* child);
static bool reaches_down(ZIZobject* from, ZIZobject* to);

/* ---- The core ------------------------------------------------------------ */

/* Moves the object by (t, q) given in a frame: the frame's axes are turned
 * into world axes first, the descendants are carried about this object's
 * pivot, then the object turns about its pivot and moves by t. A record
 * whose rotation, in world axes, neither turns nor has a w of 0.004 or more
 * moves nothing, descendants included: turning them by it would collapse
 * them onto the pivot. */
void ZIZobject_move(ZIZobject* object, const ZIZpose* motion, s16 frame) {
    if (!is_live(object) || !motion) return;
    float t[3] = {motion->position[0], motion->position[1], motion->position[2]};
    float q[4] = {motion->orientation[0], motion->orientation[1], motion->orientation[2],
                  motion->orientation[3]};
    // Turning axes keep a rotation's length: one unusable as given is
    // unusable in world axes too, and is refused before the products that
    // would make it look like the identity.
    if (!usable_rotation(q)) return;
    to_world(object, t, q, frame);
    if (!usable_rotation(q)) return;
    bool turning = q[0] != 0.0f || q[1] != 0.0f || q[2] != 0.0f;
    normalise_rotation(q);
    if (object->children) carry_children(object, object->pivot, t, q);
    bool moving = t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f;
    for (float* k : object->corners) {
        if (turning) ZIZquat_rotatepoint(k, q, k, object->pivot);
        if (moving)
            for (int i = 0; i < 3; i++)
                k[i] += t[i];
    }
    ZIZquat_mult(object->pose.orientation, q, object->pose.orientation);
    ZIZquat_rotatepoint(object->pose.position, q, object->pose.position, object->pivot);
    for (int i = 0; i < 3; i++) {
        object->pose.position[i] += t[i];
        object->pivot[i] += t[i];
    }
    if (object->pathnode) {
        for (int i = 0; i < 3; i++)
            object->pathnode->position[i] = object->pose.position[i];
        for (int i = 0; i < 4; i++)
            object->pathnode->orientation[i] = object->pose.orientation[i];
    }
    keep_handle_origin(object);
}

void ZIZobject_movechildren(ZIZobject* object, const float c[3], const ZIZpose* motion) {
    if (!is_live(object) || !c || !motion) return;
    if (!usable_rotation(motion->orientation)) return;
    float q[4] = {motion->orientation[0], motion->orientation[1], motion->orientation[2],
                  motion->orientation[3]};
    normalise_rotation(q);
    carry_children(object, c, motion->position, q);
}

/* ---- Thin layers over the core ------------------------------------------ */

void ZIZobject_translate(ZIZobject* object, const float t[3], s16 frame) {
    if (!t) return;
    move_by(object, t, OBJMOTION_IDENTITY, frame);
}

void ZIZobject_setposition(ZIZobject* object, const float p[3]) {
    if (!is_live(object) || !p) return;
    float t[3];
    for (int i = 0; i < 3; i++)
        t[i] = p[i] - object->pose.position[i];
    move_by(object, t, OBJMOTION_IDENTITY, ZIZ_FRAME_WORLD);
}

void ZIZobject_setorientation(ZIZobject* object, const float q[4]) {
    if (!is_live(object)) return;
    if (_ZIZquat_refuse(q, "ZIZobject_setorientation")) return;
    float r[4];
    ZIZquat_invmult(object->pose.orientation, q, r);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    move_by(object, zero, r, ZIZ_FRAME_WORLD);
}

/* One move when the position stands on the pivot (the turn then leaves the
 * position where it is); otherwise turn first, then place. An unusable
 * orientation always takes the second way, so it is refused with its
 * warning while the position is still set. */
void ZIZobject_setrecord(ZIZobject* object, const ZIZpose* pose) {
    if (!is_live(object) || !pose) return;
    const float* p = object->pose.position;
    bool onpivot = p[0] == object->pivot[0] && p[1] == object->pivot[1] && p[2] == object->pivot[2];
    if (onpivot && !_ZIZquat_isinvalid(pose->orientation)) {
        float t[3], r[4];
        for (int i = 0; i < 3; i++)
            t[i] = pose->position[i] - p[i];
        ZIZquat_invmult(object->pose.orientation, pose->orientation, r);
        move_by(object, t, r, ZIZ_FRAME_WORLD);
        return;
    }
    ZIZobject_setorientation(object, pose->orientation);
    ZIZobject_setposition(object, pose->position);
}

void ZIZobject_rotate(ZIZobject* object, s16 axis, float angle, s16 frame) {
    if (axis < 0 || axis > 2) return;
    float q[4] = {0.0f, 0.0f, 0.0f, std::cos(angle / 2.0f)};
    q[axis] = std::sin(-angle / 2.0f);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    move_by(object, zero, q, frame);
}

/* A turn about c: the object turns about its pivot while the pivot itself
 * is carried round c by the same turn. */
void ZIZobject_rotatepoint(ZIZobject* object, const float q[4], const float c[3], s16 frame) {
    if (!is_live(object) || !c) return;
    if (_ZIZquat_refuse(q, "ZIZobject_rotatepoint")) return;
    float r[4] = {q[0], q[1], q[2], q[3]};
    normalise_rotation(r);
    turn_in_world(object, r, frame);
    float pivot[3];
    ZIZquat_rotatepoint(object->pivot, r, pivot, c);
    float t[3];
    for (int i = 0; i < 3; i++)
        t[i] = pivot[i] - object->pivot[i];
    move_by(object, t, r, ZIZ_FRAME_WORLD);
}

void ZIZobject_resetorientation(ZIZobject* object) {
    if (!is_live(object)) return;
    float back[4];
    _ZIZquat_conjugate(object->pose.orientation, back);
    float pivot[3] = {object->pivot[0], object->pivot[1], object->pivot[2]};
    ZIZobject_rotatepoint(object, back, pivot, ZIZ_FRAME_WORLD);
}

/* Turns the object by the turn that takes the heading-and-pitch orientation
 * of its own axis to that of d. */
void ZIZobject_alignaxis(ZIZobject* object, s16 axis, const float d[3]) {
    if (!is_live(object) || !d || axis < 0 || axis > 2) return;
    if (std::fabs(d[0]) < ZIZ_TOLERANCE && std::fabs(d[1]) < ZIZ_TOLERANCE &&
        std::fabs(d[2]) < ZIZ_TOLERANCE)
        return;
    float dir[3] = {d[0], d[1], d[2]};
    float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (std::fabs(length - 1.0f) >= ZIZ_TOLERANCE)
        for (float& v : dir)
            v /= length;
    float a[3], qa[4], qd[4], r[4], q[4];
    ZIZobject_getaxis(object, axis, a);
    ZIZdirection_toquat(a, qa);
    ZIZdirection_toquat(dir, qd);
    ZIZquat_invmult(qa, qd, r);
    ZIZquat_mult(object->pose.orientation, r, q);
    ZIZobject_setorientation(object, q);
}

/* ---- Own axes and handle ------------------------------------------------- */

/* Gives the own axes orientation q while the drawn geometry keeps its place:
 * the geometry orientation turns with the axes (Gq* (x) O stays the same),
 * and with a handle the handle offset and the geometry position are turned
 * into the new axes. Position, pivot and vertices stay; the box is refitted
 * along the new axes. */
void ZIZobject_setaxes(ZIZobject* object, const float q[4]) {
    if (!is_live(object)) return;
    if (_ZIZquat_refuse(q, "ZIZobject_setaxes")) return;
    float axes[4] = {q[0], q[1], q[2], q[3]};
    normalise_rotation(axes);
    _ZIZobject_notemoved(object);
    float d[4];
    ZIZquat_invmult(object->pose.orientation, object->geometrypose.orientation, d);
    ZIZquat_mult(axes, d, object->geometrypose.orientation);
    if (object->handleset) {
        float e[4], s[3], rel[3];
        ZIZquat_invmult(axes, object->pose.orientation, e);
        ZIZquat_rotatevector(object->handleoffset, e, object->handleoffset);
        float* gp = object->geometrypose.position;
        for (int i = 0; i < 3; i++) {
            s[i] = object->storedhandleoffset[i] - gp[i];
            rel[i] = gp[i] - object->handleorigin[i];
        }
        ZIZquat_rotatevector(rel, e, rel);
        for (int i = 0; i < 3; i++) {
            gp[i] = object->handleorigin[i] + rel[i];
            object->storedhandleoffset[i] = gp[i] + s[i];
        }
    }
    for (int i = 0; i < 4; i++)
        object->pose.orientation[i] = axes[i];
    refit_box(object, axes);
}

/* Makes p the object's handle point (frame 1: a world point; frame 0: an
 * offset in own axes from the origin); the position becomes the handle
 * point and the origin is kept in the handle origin from then on. The
 * geometry pose shifts with the stored handle offset so that the drawn
 * geometry stays where it is. */
void ZIZobject_sethandle(ZIZobject* object, const float p[3], s16 frame) {
    if (!is_live(object) || !p) return;
    float* h = object->handleoffset;
    float* so = object->storedhandleoffset;
    float* gp = object->geometrypose.position;
    float* position = object->pose.position;
    if (!object->handleset)
        for (int i = 0; i < 3; i++)
            object->handleorigin[i] = position[i];
    float k[3];
    for (int i = 0; i < 3; i++)
        k[i] = gp[i] - so[i];
    float back[4];
    _ZIZquat_conjugate(object->pose.orientation, back);
    if (frame == ZIZ_FRAME_WORLD) {
        float rel[3];
        for (int i = 0; i < 3; i++)
            rel[i] = p[i] - object->handleorigin[i];
        ZIZquat_rotatevector(rel, back, h);
        for (int i = 0; i < 3; i++)
            position[i] = p[i];
    } else if (frame == ZIZ_FRAME_OWN) {
        for (int i = 0; i < 3; i++)
            h[i] = p[i];
        ZIZquat_rotatevector(h, object->pose.orientation, position);
        for (int i = 0; i < 3; i++)
            position[i] += object->handleorigin[i];
    }
    float g[4];
    ZIZquat_invmult(object->geometrypose.orientation, object->pose.orientation, g);
    ZIZquat_rotatevector(h, g, so);
    for (int i = 0; i < 3; i++)
        gp[i] = so[i] + k[i];
    object->handleset = 1;
}

void ZIZobject_gethandleoffset(ZIZobject* object, float out[3], s16 frame) {
    if (!out) return;
    if (is_live(object) && frame == ZIZ_FRAME_OWN) {
        for (int i = 0; i < 3; i++)
            out[i] = object->handleoffset[i];
    } else if (is_live(object) && frame == ZIZ_FRAME_WORLD) {
        ZIZobject_local2world(object, object->handleoffset, out);
    } else {
        for (int i = 0; i < 3; i++)
            out[i] = 0.0f;
    }
}

/* ---- Place queries ------------------------------------------------------- */

void ZIZobject_getposition(ZIZobject* object, float out[3]) {
    if (!is_live(object) || !out) return;
    for (int i = 0; i < 3; i++)
        out[i] = object->pose.position[i];
}

void ZIZobject_gethandleposition(ZIZobject* object, float out[3]) {
    if (!is_live(object) || !out) return;
    const float* from = object->handleset ? object->handleorigin : object->pose.position;
    for (int i = 0; i < 3; i++)
        out[i] = from[i];
}

void ZIZobject_getorientation(ZIZobject* object, float out[4]) {
    if (!is_live(object) || !out) return;
    for (int i = 0; i < 4; i++)
        out[i] = object->pose.orientation[i];
}

void ZIZobject_getaxis(ZIZobject* object, s16 axis, float out[3]) {
    if (!out) return;
    for (int i = 0; i < 3; i++)
        out[i] = 0.0f;
    if (!is_live(object) || axis < 0 || axis > 2) return;
    float e[3] = {0.0f, 0.0f, 0.0f};
    e[axis] = 1.0f;
    ZIZquat_rotatevector(e, object->pose.orientation, out);
}

void ZIZobject_getpivot(ZIZobject* object, float out[3], s16 frame) {
    if (!is_live(object) || !out) return;
    if (frame == ZIZ_FRAME_WORLD)
        for (int i = 0; i < 3; i++)
            out[i] = object->pivot[i];
    else if (frame == ZIZ_FRAME_OWN)
        ZIZobject_world2local(object, object->pivot, out);
}

void ZIZobject_setpivot(ZIZobject* object, const float p[3], s16 frame) {
    if (!is_live(object) || !p) return;
    if (frame != ZIZ_FRAME_OWN && frame != ZIZ_FRAME_WORLD) return;
    _ZIZobject_notemoved(object);
    float pivot[3] = {p[0], p[1], p[2]};
    if (frame == ZIZ_FRAME_OWN) ZIZobject_local2world(object, pivot, pivot);
    for (int i = 0; i < 3; i++)
        object->pivot[i] = pivot[i];
}

void ZIZobject_world2local(ZIZobject* object, const float p[3], float out[3]) {
    if (!is_live(object) || !p || !out) return;
    float rel[3], back[4];
    for (int i = 0; i < 3; i++)
        rel[i] = p[i] - object->pose.position[i];
    _ZIZquat_conjugate(object->pose.orientation, back);
    ZIZquat_rotatevector(rel, back, out);
}

void ZIZobject_local2world(ZIZobject* object, const float p[3], float out[3]) {
    if (!is_live(object) || !p || !out) return;
    ZIZquat_rotatevector(p, object->pose.orientation, out);
    for (int i = 0; i < 3; i++)
        out[i] += object->pose.position[i];
}

/* ---- Sensors ------------------------------------------------------------- */

s16 ZIZobject_getsensorframe(ZIZobject* object) {
    return is_live(object) ? object->sensorframe : 0;
}

void ZIZobject_setsensorframe(ZIZobject* object, s16 frame) {
    if (!is_live(object)) return;
    object->sensorframe = frame;
}

/* Applies this frame's relative record of every attached sensor. In frames
 * 1 and 2 the record is a move in those axes; in any other frame it is
 * re-expressed through the sensor's absolute orientation (and reference
 * frame), so a hand-held device turns the object the way it turns itself. */
void ZIZobject_updatesensors(ZIZobject* object) {
    if (!is_live(object) || (object->flags & ZIZ_OBJ_REMOVED)) return;
    for (ZIZlistnode* node = object->sensors; node; node = node->next) {
        const ZIZsensor* sensor = static_cast<const ZIZsensor*>(node->data);
        if (!sensor) continue;
        const float* t = sensor->translation;
        const float* q = sensor->rotation;
        if (t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f && q[0] == 0.0f && q[1] == 0.0f &&
            q[2] == 0.0f && q[3] == 1.0f)
            continue;
        if (object->sensorframe == ZIZ_FRAME_WORLD || object->sensorframe == ZIZ_FRAME_VIEW)
            move_by(object, t, q, object->sensorframe);
        else
            sensor_motion_own(object, sensor);
    }
}

/* ---- Moved-check --------------------------------------------------------- */

void _ZIZobject_notemoved(ZIZobject* object) {
    const float* p = object->pose.position;
    const float* o = object->pose.orientation;
    const float* np = object->notedpose.position;
    const float* no = object->notedpose.orientation;
    if (p[0] == np[0] && p[1] == np[1] && p[2] == np[2] && o[0] == no[0] && o[1] == no[1] &&
        o[2] == no[2])
        return;
    object->flags |= ZIZ_OBJ_MOVED;
    object->notedpose = object->pose;
}

void _ZIZobject_viewquat(float q[4]) {
    for (int i = 0; i < 4; i++)
        q[i] = OBJMOTION_IDENTITY[i];
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe || !universe->viewpoint) return;
    for (int i = 0; i < 4; i++)
        q[i] = universe->viewpoint->orientation[i];
}

/* ---- Hierarchy ----------------------------------------------------------- */

void ZIZobject_attach(ZIZobject* parent, ZIZobject* child) {
    if (!is_live(parent) || !is_live(child) || parent == child) return;
    if (reaches_down(child, parent)) return;
    // A second link to the same parent would carry the child along each
    // of the parent's motions twice.
    for (const ZIZlistnode* node = parent->children; node != nullptr; node = node->next)
        if (node->data == child) return;
    parent->children = _ZIZlist_newnode(parent->children, child);
    child->parents = _ZIZlist_newnode(child->parents, parent);
}

u8 ZIZobject_detach(ZIZobject* parent, ZIZobject* child) {
    if (!is_live(parent) || !is_live(child) || parent == child) return 0;
    if (!remove_first(&parent->children, child)) return 0;
    return remove_first(&child->parents, parent) ? 1 : 0;
}

/* Every parent loses the object, once for each time it was attached. The
 * head of the parents list is unlinked at each turn, so the walk ends even
 * when a parent is itself deleted. */
u8 ZIZobject_detachall(ZIZobject* object) {
    if (!is_live(object) || !object->parents) return 0;
    _ZIZobject_unlinkparents(object);
    return 1;
}

void _ZIZobject_unlinkparents(ZIZobject* object) {
    if (!object) return;
    while (object->parents) {
        ZIZobject* parent = static_cast<ZIZobject*>(object->parents->data);
        unlink_pair(parent, object);
    }
}

void _ZIZobject_unlinkall(ZIZobject* object) {
    if (!object) return;
    _ZIZobject_unlinkparents(object);
    while (object->children) {
        ZIZobject* child = static_cast<ZIZobject*>(object->children->data);
        if (child) {
            (void)remove_first(&object->children, child);
            (void)remove_first(&child->parents, object);
        } else {
            (void)remove_first(&object->children, nullptr);
        }
    }
}

/* One side of reaches_down: the objects found and those still to look
 * into, going down through children or up through parents. */
struct reach_side {
    std::vector<ZIZobject*> ahead;
    std::unordered_set<const ZIZobject*> seen;
    bool down;
};

/* Looks into the next object of the side; true when it leads to goal. */
static bool reach_step(reach_side& side, const ZIZobject* goal) {
    ZIZobject* o = side.ahead.back();
    side.ahead.pop_back();
    for (ZIZlistnode* node = side.down ? o->children : o->parents; node; node = node->next) {
        ZIZobject* next = static_cast<ZIZobject*>(node->data);
        if (next == goal) return true;
        if (next && side.seen.insert(next).second) side.ahead.push_back(next);
    }
    return false;
}

/* Whether to hangs below from through any chain of children: the cycle
 * test of a new link. The search goes down from `from` and up from `to` by
 * turns, each side looking into each object once; the side that runs out
 * first answers, so a link costs little whether a lattice grows downwards
 * (the new child has nothing below) or upwards (the new parent has nothing
 * above). */
static bool reaches_down(ZIZobject* from, ZIZobject* to) {
    reach_side down{{from}, {from}, true};
    reach_side up{{to}, {to}, false};
    for (;;)
        for (reach_side* side : {&down, &up}) {
            if (side->ahead.empty()) return false;
            if (reach_step(*side, side->down ? to : from)) return true;
        }
}

/* Each object below the list is looked into once: an object with several
 * parents is reached by as many chains, and in a lattice of such objects
 * the chains double with every level. */
u8 ZIZobject_isdescendant(ZIZlistnode* list, ZIZobject* x) {
    std::vector<ZIZlistnode*> ahead{list};
    std::unordered_set<const ZIZobject*> seen;
    while (!ahead.empty()) {
        ZIZlistnode* node = ahead.back();
        ahead.pop_back();
        for (; node; node = node->next) {
            ZIZobject* o = static_cast<ZIZobject*>(node->data);
            if (o == x) return 1;
            if (o && o->children && seen.insert(o).second) ahead.push_back(o->children);
        }
    }
    return 0;
}

/* ---- View test ----------------------------------------------------------- */

/* Tests the object's bounding sphere against the view of the window and eye
 * being drawn. An object whose box is stale is always drawn: its sphere may
 * no longer hold its vertices. */
u8 ZIZobject_cull(ZIZobject* object) {
    if (!object) return 0;
    if (object->boxstale) {
        object->cullresult = 1;
        return 1;
    }
    object->cullresult = 0;
    const _ZIZframeview* view = _ZIZview_state();
    const float r = object->radius;
    const float* c = object->handleset ? object->handleorigin : object->pose.position;
    float e[3], v[3];
    for (int i = 0; i < 3; i++)
        e[i] = c[i] - view->eye[i];
    for (int row = 0; row < 3; row++)
        v[row] = e[0] * view->rotation[row][0] + e[1] * view->rotation[row][1] +
                 e[2] * view->rotation[row][2];
    const float x = v[0], y = v[1], z = v[2];
    bool culled = false;
    if (view->projection != 3 && (z + r < view->hither || z - r > view->yon)) culled = true;
    if (!culled && view->projection == 1) {
        float s = (z + r) * view->htan;
        if (x + r <= -s || x - r >= s) culled = true;
        s = (z + r) * view->vtan;
        if (y + r <= -s || y - r >= s) culled = true;
    } else if (!culled) {
        for (const auto& n : view->sideplanes)
            if (n[0] * x + n[1] * y + n[2] * z + r < 0.0f) culled = true;
    }
    if (!culled) return 1;
    object->cullresult = 2;
    return 0;
}

/* ---- Helpers ------------------------------------------------------------- */

static bool is_live(const ZIZobject* object) {
    return object && (object->flags & ZIZ_OBJ_DELETED) == 0;
}

/* A rotation that turns (x, y or z not exactly 0) or whose w is at least
 * 0.004 in magnitude. Any other one is no rotation at all: applied, it would
 * shrink whatever it turns onto the centre of the turn. A record turned into
 * world axes from the zero quaternion comes out as not-a-number, which is
 * no rotation either. */
static bool usable_rotation(const float q[4]) {
    for (int i = 0; i < 4; i++)
        if (!std::isfinite(q[i])) return false;
    return q[0] != 0.0f || q[1] != 0.0f || q[2] != 0.0f || std::fabs(q[3]) >= ZIZ_TOLERANCE;
}

/* Scales q to unit length when it is off by 0.004 or more; a rotation
 * already of unit length is kept exactly as given. */
static void normalise_rotation(float q[4]) {
    float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length == 0.0f || std::fabs(length - 1.0f) < ZIZ_TOLERANCE) return;
    for (int i = 0; i < 4; i++)
        q[i] /= length;
}

/* The orientation whose axes a frame code names: the object's own for 0,
 * the current viewpoint's for 2; false for world axes (and any other code). */
static bool frame_axes(const ZIZobject* object, s16 frame, float axes[4]) {
    if (frame == ZIZ_FRAME_OWN) {
        for (int i = 0; i < 4; i++)
            axes[i] = object->pose.orientation[i];
        return true;
    }
    if (frame == ZIZ_FRAME_VIEW) {
        _ZIZobject_viewquat(axes);
        return true;
    }
    return false;
}

/* Turns a rotation given in a frame into world axes: A* (x) (q (x) A) for the
 * frame's orientation A. */
static void turn_in_world(const ZIZobject* object, float q[4], s16 frame) {
    float axes[4];
    if (!frame_axes(object, frame, axes)) return;
    float turned[4];
    ZIZquat_mult(q, axes, turned);
    ZIZquat_invmult(axes, turned, q);
}

/* Turns a motion record given in a frame into world axes. */
static void to_world(const ZIZobject* object, float t[3], float q[4], s16 frame) {
    float axes[4];
    if (!frame_axes(object, frame, axes)) return;
    ZIZquat_rotatevector(t, axes, t);
    turn_in_world(object, q, frame);
}

/* With a handle set, the origin follows the handle point: H = P - rot(h, O). */
static void keep_handle_origin(ZIZobject* object) {
    if (!object->handleset) return;
    float offset[3];
    ZIZquat_rotatevector(object->handleoffset, object->pose.orientation, offset);
    for (int i = 0; i < 3; i++)
        object->handleorigin[i] = object->pose.position[i] - offset[i];
}

/* Refits corners, half extents and radius along the axes q from the stored
 * vertices. An object without vertices keeps its box: there is nothing to
 * fit, and the empty extremes would give an infinite radius. */
static void refit_box(ZIZobject* object, const float q[4]) {
    if (!object->vertices) return;
    float c[3], back[4];
    for (int i = 0; i < 3; i++)
        c[i] = object->geometrypose.position[i] -
               (object->handleset ? object->storedhandleoffset[i] : 0.0f);
    _ZIZquat_conjugate(object->geometrypose.orientation, back);
    float lo[3] = {1.0e38f, 1.0e38f, 1.0e38f};
    float hi[3] = {-1.0e38f, -1.0e38f, -1.0e38f};
    for (const ZIZvertex* v = object->vertices; v; v = v->next) {
        float l[3];
        for (int i = 0; i < 3; i++)
            l[i] = v->position[i] - c[i];
        ZIZquat_rotatevector(l, back, l);
        for (int i = 0; i < 3; i++) {
            l[i] += c[i];
            if (l[i] < lo[i]) lo[i] = l[i];
            if (l[i] > hi[i]) hi[i] = l[i];
        }
    }
    const float* base = object->handleset ? object->handleorigin : object->pose.position;
    float sum = 0.0f;
    for (int i = 0; i < 3; i++) {
        object->halfextents[i] = (hi[i] - lo[i]) / 2.0f;
        sum += object->halfextents[i] * object->halfextents[i];
    }
    object->radius = std::sqrt(sum);
    for (int n = 0; n < 8; n++) {
        float k[3] = {(n & 4) ? hi[0] : lo[0], (n & 2) ? hi[1] : lo[1], (n & 1) ? hi[2] : lo[2]};
        for (int i = 0; i < 3; i++)
            k[i] -= c[i];
        ZIZquat_rotatevector(k, q, k);
        for (int i = 0; i < 3; i++)
            object->corners[n][i] = base[i] + k[i];
    }
}

static void move_by(ZIZobject* object, const float t[3], const float q[4], s16 frame) {
    ZIZpose motion;
    for (int i = 0; i < 3; i++)
        motion.position[i] = t[i];
    for (int i = 0; i < 4; i++)
        motion.orientation[i] = q[i];
    ZIZobject_move(object, &motion, frame);
}

/* Carries every descendant by the world record (t, q) about the mover's
 * point c (not about their own pivots), always, whatever the record. Path
 * node markers of the descendants are not updated. */
static void carry_children(ZIZobject* object, const float c[3], const float t[3],
                           const float q[4]) {
    for (ZIZlistnode* node = object->children; node; node = node->next) {
        ZIZobject* child = static_cast<ZIZobject*>(node->data);
        if (!child) continue;
        ZIZquat_rotatepoint(child->pivot, q, child->pivot, c);
        ZIZquat_mult(child->pose.orientation, q, child->pose.orientation);
        ZIZquat_rotatepoint(child->pose.position, q, child->pose.position, c);
        for (float* k : child->corners) {
            ZIZquat_rotatepoint(k, q, k, c);
            for (int i = 0; i < 3; i++)
                k[i] += t[i];
        }
        for (int i = 0; i < 3; i++) {
            child->pivot[i] += t[i];
            child->pose.position[i] += t[i];
        }
        keep_handle_origin(child);
        if (child->children) carry_children(child, c, t, q);
    }
}

/* A sensor in a frame other than 1 and 2: its relative record (t, q) is
 * taken in the device's own axes A (its absolute orientation, turned into
 * the reference frame R when one is set), then brought to world axes
 * through the object's orientation. */
static void sensor_motion_own(ZIZobject* object, const ZIZsensor* sensor) {
    float a[4], back[4], tmp[4];
    for (int i = 0; i < 4; i++)
        a[i] = sensor->lastorientation[i];
    if (sensor->refflag) {
        float rback[4];
        _ZIZquat_conjugate(sensor->refquat, rback);
        ZIZquat_mult(sensor->refquat, a, tmp);
        ZIZquat_mult(tmp, rback, a);
    }
    _ZIZquat_conjugate(a, back);
    float q1[4], qw[4];
    ZIZquat_mult(a, sensor->rotation, tmp);
    ZIZquat_mult(tmp, back, q1);
    ZIZquat_mult(q1, object->pose.orientation, tmp);
    ZIZquat_invmult(object->pose.orientation, tmp, qw);
    float t1[3], t2[3], turn[4];
    ZIZquat_rotatevector(sensor->translation, back, t1);
    ZIZquat_mult(object->pose.orientation, qw, turn);
    ZIZquat_rotatevector(t1, turn, t2);
    move_by(object, t2, qw, ZIZ_FRAME_WORLD);
}

/* Unlinks and frees the first node holding data; true when there was one. */
static bool remove_first(ZIZlistnode** list, const void* data) {
    for (ZIZlistnode** link = list; *link; link = &(*link)->next) {
        ZIZlistnode* node = *link;
        if (node->data != data) continue;
        *link = node->next;
        node->next = nullptr;
        _ZIZlist_free(node);
        return true;
    }
    return false;
}

/* Drops one link pair between parent and child, whatever their flags: the
 * first node of each list that holds the other. The child's node for the
 * parent always goes, so a caller that walks the child's parents list from
 * its head makes progress even when the parent's list holds no node. */
static void unlink_pair(ZIZobject* parent, ZIZobject* child) {
    if (parent) (void)remove_first(&parent->children, child);
    (void)remove_first(&child->parents, parent);
}
