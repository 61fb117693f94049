/* core/refframe.cpp: reference frames.
 *
 * A frame F is a ZIZpose: F.position is where the frame's origin lies in
 * the world and F.orientation how its axes are turned. Inside F a point p
 * and an orientation q stand for the world point F.p + rot(p, F.q) and the
 * world orientation q (x) F.q. Seven primitive transforms move values into
 * and out of a frame; on them stand the conversions between two frames and
 * the "...inframe" family, which converts its values and calls the thing's
 * own world-frame operation. Nothing here keeps state.
 *
 * Directions and translations are vectors: they turn with F.orientation and
 * ignore F.position; points and poses use both.
 */
#include "core/refframe.h"

#include <cmath>
#include <cstring>

#include "ziz/light.h"
#include "ziz/object.h"
#include "ziz/universe.h"
#include "ziz/vecmath.h"
#include "ziz/viewpoint.h"
#include "core/universe.h"
#include "core/vecmath.h"

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool object_live(const ZIZobject* object);
// The object and viewpoint rotate calls share this helper. When it returns false it has not
// written out, so both callers return before they use the turn.
static bool axis_turn(s16 axis, float angle, const ZIZpose* frame, float out[4]);

/* ---- Primitive transforms ----------------------------------------------- */

void _ZIZframe_to_parent_point(const float p[3], const ZIZpose* frame, float out[3]) {
    if (out == nullptr) return;
    // A missing frame or point gives the origin instead of leaving out unwritten. The zeros cannot
    // be told from a real result, so a caller that must not act on a null argument has to test for
    // it first, as the setters further down do.
    if (frame == nullptr || p == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float r[3];
    // The point is turned about the frame's own origin first and shifted afterwards. With the
    // frame at (10, 0, 0) and its x axis turned onto world y, the point (1, 0, 0) turns to (0, 1,
    // 0) and ends at (10, 1, 0). The turned value waits in r, so out may be the same array as p.
    ZIZquat_rotatevector(p, frame->orientation, r);
    for (int i = 0; i < 3; i++)
        out[i] = frame->position[i] + r[i];
}

// Undoes _ZIZframe_to_parent_point by taking its two steps in reverse: subtract the origin, then
// turn back. In the example there, (10, 1, 0) becomes (0, 1, 0) and then (1, 0, 0) again. Turning
// back before subtracting would give (-9, -10, 0).
void _ZIZframe_from_parent_point(const float p[3], const ZIZpose* frame, float out[3]) {
    if (out == nullptr) return;
    if (frame == nullptr || p == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float d[3], conj[4];
    for (int i = 0; i < 3; i++)
        d[i] = p[i] - frame->position[i];
    // The conjugate stands in for the inverse turn, which holds only for a quaternion of unit
    // length. The frame's orientation is not normalised here, so it must already be a unit
    // quaternion.
    _ZIZquat_conjugate(frame->orientation, conj);
    ZIZquat_rotatevector(d, conj, out);
}

void _ZIZframe_to_parent_orient(const float q[4], const ZIZpose* frame, float out[4]) {
    if (out == nullptr) return;
    if (frame == nullptr || q == nullptr) {
        // The fallback is the identity quaternion and not four zeros, because a zero quaternion
        // describes no rotation and would spoil any product it enters.
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    // Quaternion products do not commute. The left factor is the turn applied first, so the
    // value's own orientation comes first and the frame's after it; swapping them gives a
    // different result as soon as the two turn about different axes.
    ZIZquat_mult(q, frame->orientation, out);
}

void _ZIZframe_from_parent_orient(const float q[4], const ZIZpose* frame, float out[4]) {
    if (out == nullptr) return;
    if (frame == nullptr || q == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    float conj[4];
    _ZIZquat_conjugate(frame->orientation, conj);
    // Multiplying by the conjugate on the right cancels the frame's factor: (q (x) F.q) (x)
    // conj(F.q) = q for a unit F.q. On the left it would not meet F.q and nothing would cancel.
    ZIZquat_mult(q, conj, out);
}

void _ZIZframe_to_parent_pose(const ZIZpose* pose, const ZIZpose* frame, ZIZpose* out) {
    if (out == nullptr) return;
    if (frame == nullptr || pose == nullptr) {
        ZIZpose_identity(out);
        return;
    }
    // The result is built in a local and copied out whole, so out may be the same record as pose
    // or frame.
    ZIZpose result;
    _ZIZframe_to_parent_point(pose->position, frame, result.position);
    _ZIZframe_to_parent_orient(pose->orientation, frame, result.orientation);
    *out = result;
}

void _ZIZframe_from_parent_pose(const ZIZpose* pose, const ZIZpose* frame, ZIZpose* out) {
    if (out == nullptr) return;
    if (frame == nullptr || pose == nullptr) {
        ZIZpose_identity(out);
        return;
    }
    // As in the other direction, the local keeps pose and frame intact until both parts are done,
    // so a pose can be converted in place.
    ZIZpose result;
    _ZIZframe_from_parent_point(pose->position, frame, result.position);
    _ZIZframe_from_parent_orient(pose->orientation, frame, result.orientation);
    *out = result;
}

/* A turn about F's axes as a world turn: conj(F.q) (x) r (x) F.q. */
void _ZIZframe_rotation_to_parent(const float r[4], const float fq[4], float out[4]) {
    // A turn is not converted like an orientation. If w = q (x) F.q is a world orientation, then w
    // (x) (conj(F.q) (x) r (x) F.q) = q (x) r (x) F.q, which is q turned by r inside the frame. An
    // identity turn therefore stays the identity, and the angle is kept while the axis moves: with
    // the frame's x axis along world y, a turn about its axis 0 becomes one about world y. fq must
    // have unit length.
    float conj[4], tmp[4];
    _ZIZquat_conjugate(fq, conj);
    ZIZquat_mult(conj, r, tmp);
    ZIZquat_mult(tmp, fq, out);
}

/* ---- Conversions between frames ----------------------------------------- */

void ZIZframe_convertpoint(const float point[3], const ZIZpose* a, const ZIZpose* b, float out[3]) {
    if (out == nullptr) return;
    if (a == nullptr || b == nullptr || point == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    // Both frames are given relative to the world, so the value passes through world coordinates.
    // With a at (10, 0, 0) and b at (4, 0, 0), both unturned, the point (1, 0, 0) is (11, 0, 0) in
    // the world and (7, 0, 0) in b.
    float world[3];
    _ZIZframe_to_parent_point(point, a, world);
    _ZIZframe_from_parent_point(world, b, out);
}

void ZIZframe_convertorientation(const float q[4], const ZIZpose* a, const ZIZpose* b, float out[4]) {
    if (out == nullptr) return;
    if (a == nullptr || b == nullptr || q == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    // q is fully read into world before out is written, so the two may be the same array.
    float world[4];
    _ZIZframe_to_parent_orient(q, a, world);
    _ZIZframe_from_parent_orient(world, b, out);
}

void ZIZframe_convertpose(const ZIZpose* pose, const ZIZpose* a, const ZIZpose* b, ZIZpose* out) {
    if (out == nullptr) return;
    if (a == nullptr || b == nullptr || pose == nullptr) {
        // One missing frame gives the identity pose; it is not taken to mean the world. To convert
        // to or from world coordinates, pass a pose set by ZIZpose_identity.
        ZIZpose_identity(out);
        return;
    }
    ZIZpose world;
    _ZIZframe_to_parent_pose(pose, a, &world);
    _ZIZframe_from_parent_pose(&world, b, out);
}

/* ---- Poses -------------------------------------------------------------- */

void ZIZpose_identity(ZIZpose* pose) {
    if (pose == nullptr) return;
    std::memset(pose, 0, sizeof *pose);
    // Element 3 is the scalar part of the quaternion, the same place axis_turn puts its cosine.
    // Used as a frame, this pose leaves points and orientations as they are.
    pose->orientation[3] = 1.0f;
}

void ZIZobject_getpose(ZIZobject* object, ZIZpose* out) {
    if (out == nullptr) return;
    // A deleted object is treated like a null one, and out is still filled. A caller that uses the
    // result as a frame then works in plain world coordinates.
    if (!object_live(object)) {
        ZIZpose_identity(out);
        return;
    }
    ZIZobject_getposition(object, out->position);
    ZIZobject_getorientation(object, out->orientation);
}

void ZIZviewpoint_getpose(ZIZviewpoint* viewpoint, ZIZpose* out) {
    if (out == nullptr) return;
    if (viewpoint == nullptr) {
        ZIZpose_identity(out);
        return;
    }
    ZIZviewpoint_getposition(viewpoint, out->position);
    ZIZviewpoint_getorientation(viewpoint, out->orientation);
}

/* ---- Objects in a frame ------------------------------------------------- */

void ZIZobject_setposeinframe(ZIZobject* object, const ZIZpose* pose, const ZIZpose* frame) {
    // Without this test a null pose or frame would come back from the primitive as the identity
    // pose, and the object would be sent to the world origin. The object itself is passed on
    // untested.
    if (pose == nullptr || frame == nullptr) return;
    ZIZpose world;
    _ZIZframe_to_parent_pose(pose, frame, &world);
    ZIZobject_setrecord(object, &world);
}

void ZIZobject_setpositioninframe(ZIZobject* object, const float p[3], const ZIZpose* frame) {
    // Returning here keeps the primitive's fallback of (0, 0, 0) from being set as a position.
    if (frame == nullptr || p == nullptr) return;
    float world[3];
    _ZIZframe_to_parent_point(p, frame, world);
    ZIZobject_setposition(object, world);
}

void ZIZobject_getpositioninframe(ZIZobject* object, float out[3], const ZIZpose* frame) {
    // On a bad argument the object getters leave out as it was, while the viewpoint and light
    // getters below write a fallback. Callers should set out beforehand or know that the object is
    // live.
    if (!object_live(object) || frame == nullptr || out == nullptr) return;
    float world[3];
    ZIZobject_getposition(object, world);
    _ZIZframe_from_parent_point(world, frame, out);
}

void ZIZobject_setorientationinframe(ZIZobject* object, const float q[4], const ZIZpose* frame) {
    if (frame == nullptr || q == nullptr) return;
    float world[4];
    _ZIZframe_to_parent_orient(q, frame, world);
    ZIZobject_setorientation(object, world);
}

void ZIZobject_getorientationinframe(ZIZobject* object, float out[4], const ZIZpose* frame) {
    if (!object_live(object) || frame == nullptr || out == nullptr) return;
    float world[4];
    ZIZobject_getorientation(object, world);
    _ZIZframe_from_parent_orient(world, frame, out);
}

void ZIZobject_translateinframe(ZIZobject* object, const float v[3], const ZIZpose* frame) {
    if (!object_live(object) || frame == nullptr || v == nullptr) return;
    float world[3];
    // Only the frame's orientation is used, since a displacement has no place. With an unturned
    // frame at (10, 0, 0), v = (1, 0, 0) stays (1, 0, 0); the point transform would make it (11,
    // 0, 0).
    ZIZquat_rotatevector(v, frame->orientation, world);
    ZIZobject_translate(object, world, ZIZ_FRAME_WORLD);
}

void ZIZobject_moveinframe(ZIZobject* object, const ZIZpose* motion, const ZIZpose* frame) {
    if (!object_live(object) || motion == nullptr || frame == nullptr) return;
    ZIZpose world;
    // A motion is a change and not a place, so it must not go through _ZIZframe_to_parent_pose: a
    // motion of nothing would then come out as the frame's own pose and move the object by it.
    ZIZquat_rotatevector(motion->position, frame->orientation, world.position);
    _ZIZframe_rotation_to_parent(motion->orientation, frame->orientation, world.orientation);
    ZIZobject_move(object, &world, ZIZ_FRAME_WORLD);
}

void ZIZobject_rotateinframe(ZIZobject* object, s16 axis, float angle, const ZIZpose* frame) {
    if (!object_live(object)) return;
    float turn[4];
    if (!axis_turn(axis, angle, frame, turn)) return;
    // The turn is about the object's own pivot, read in world coordinates. The frame supplies the
    // axis directions only; where its origin lies makes no difference.
    float pivot[3];
    ZIZobject_getpivot(object, pivot, ZIZ_FRAME_WORLD);
    ZIZobject_rotatepoint(object, turn, pivot, ZIZ_FRAME_WORLD);
}

void ZIZobject_rotatepointinframe(ZIZobject* object, const float q[4], const float c[3], const ZIZpose* frame) {
    if (!object_live(object) || frame == nullptr || q == nullptr || c == nullptr) return;
    float point[3], turn[4];
    // Here the centre is given in the frame, so it is converted as a point, position included,
    // while q is converted as a turn.
    _ZIZframe_to_parent_point(c, frame, point);
    _ZIZframe_rotation_to_parent(q, frame->orientation, turn);
    ZIZobject_rotatepoint(object, turn, point, ZIZ_FRAME_WORLD);
}

void ZIZobject_setpivotinframe(ZIZobject* object, const float p[3], const ZIZpose* frame) {
    if (!object_live(object) || frame == nullptr || p == nullptr) return;
    float world[3];
    _ZIZframe_to_parent_point(p, frame, world);
    ZIZobject_setpivot(object, world, ZIZ_FRAME_WORLD);
}

void ZIZobject_getpivotinframe(ZIZobject* object, float out[3], const ZIZpose* frame) {
    if (!object_live(object) || frame == nullptr || out == nullptr) return;
    float world[3];
    ZIZobject_getpivot(object, world, ZIZ_FRAME_WORLD);
    _ZIZframe_from_parent_point(world, frame, out);
}

void ZIZobject_setaxesinframe(ZIZobject* object, const float q[4], const ZIZpose* frame) {
    if (!object_live(object) || frame == nullptr || q == nullptr) return;
    float world[4];
    // The axes are given as an absolute orientation, so this takes the orientation transform and
    // not the one for turns.
    _ZIZframe_to_parent_orient(q, frame, world);
    ZIZobject_setaxes(object, world);
}

/* ---- Viewpoints in a frame ---------------------------------------------- */

void ZIZviewpoint_moveinframe(ZIZviewpoint* viewpoint, const ZIZpose* motion, const ZIZpose* frame) {
    if (viewpoint == nullptr || motion == nullptr || frame == nullptr) return;
    ZIZpose world;
    // Same split as in ZIZobject_moveinframe: the shift turns as a vector and the rotation is
    // carried over by conjugation.
    ZIZquat_rotatevector(motion->position, frame->orientation, world.position);
    _ZIZframe_rotation_to_parent(motion->orientation, frame->orientation, world.orientation);
    ZIZviewpoint_move(viewpoint, &world, ZIZ_FRAME_WORLD);
}

void ZIZviewpoint_setposeinframe(ZIZviewpoint* viewpoint, const ZIZpose* pose, const ZIZpose* frame) {
    if (viewpoint == nullptr || pose == nullptr || frame == nullptr) return;
    ZIZpose world;
    _ZIZframe_to_parent_pose(pose, frame, &world);
    ZIZviewpoint_setrecord7(viewpoint, &world);
}

void ZIZviewpoint_getpositioninframe(ZIZviewpoint* viewpoint, float out[3], const ZIZpose* frame) {
    if (out == nullptr) return;
    // Unlike the object getter, this one writes zeros for a null viewpoint or frame, which looks
    // the same as a viewpoint at the frame's origin.
    if (viewpoint == nullptr || frame == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float world[3];
    ZIZviewpoint_getposition(viewpoint, world);
    _ZIZframe_from_parent_point(world, frame, out);
}

void ZIZviewpoint_setpositioninframe(ZIZviewpoint* viewpoint, const float position[3], const ZIZpose* frame) {
    if (viewpoint == nullptr || frame == nullptr || position == nullptr) return;
    float world[3];
    _ZIZframe_to_parent_point(position, frame, world);
    ZIZviewpoint_setposition(viewpoint, world);
}

void ZIZviewpoint_getorientationinframe(ZIZviewpoint* viewpoint, float out[4], const ZIZpose* frame) {
    if (out == nullptr) return;
    if (viewpoint == nullptr || frame == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    float world[4];
    ZIZviewpoint_getorientation(viewpoint, world);
    _ZIZframe_from_parent_orient(world, frame, out);
}

void ZIZviewpoint_setorientationinframe(ZIZviewpoint* viewpoint, const float q[4], const ZIZpose* frame) {
    if (viewpoint == nullptr || frame == nullptr || q == nullptr) return;
    float world[4];
    _ZIZframe_to_parent_orient(q, frame, world);
    ZIZviewpoint_setorientation(viewpoint, world);
}

void ZIZviewpoint_setdirectioninframe(ZIZviewpoint* viewpoint, const float direction[3], const ZIZpose* frame) {
    if (viewpoint == nullptr || frame == nullptr || direction == nullptr) return;
    float world[3];
    ZIZquat_rotatevector(direction, frame->orientation, world);
    ZIZviewpoint_setdirection(viewpoint, world);
}

void ZIZviewpoint_getdirectioninframe(ZIZviewpoint* viewpoint, float out[3], const ZIZpose* frame) {
    if (out == nullptr) return;
    if (viewpoint == nullptr || frame == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float world[3], conj[4];
    ZIZviewpoint_getdirection(viewpoint, world);
    // A direction comes back into the frame by the inverse turn alone; nothing is subtracted,
    // because directions ignore the frame's origin.
    _ZIZquat_conjugate(frame->orientation, conj);
    ZIZquat_rotatevector(world, conj, out);
}

void ZIZviewpoint_rotateinframe(ZIZviewpoint* viewpoint, s16 axis, float angle, const ZIZpose* frame) {
    if (viewpoint == nullptr) return;
    float turn[4];
    // An angle of 0 or a bad axis ends here, so the orientation is not set and the universe is not
    // touched.
    if (!axis_turn(axis, angle, frame, turn)) return;
    float q[4];
    // The world turn goes on the right, after the current orientation, which is the order
    // _ZIZframe_rotation_to_parent is built for. Only the orientation is handed on, so this is a
    // turn in place and not an orbit about the frame's origin.
    ZIZquat_mult(viewpoint->orientation, turn, q);
    ZIZviewpoint_setorientation(viewpoint, q);
    _ZIZuniverse_touch();
}

void ZIZviewpoint_translateinframe(ZIZviewpoint* viewpoint, const float v[3], const ZIZpose* frame) {
    if (viewpoint == nullptr || frame == nullptr || v == nullptr) return;
    float world[3];
    ZIZquat_rotatevector(v, frame->orientation, world);
    ZIZviewpoint_translate(viewpoint, world, ZIZ_FRAME_WORLD);
}

/* ---- Lights in a frame -------------------------------------------------- */

void ZIZlight_getpositioninframe(ZIZlight* light, float out[3], const ZIZpose* frame) {
    if (out == nullptr) return;
    if (light == nullptr || frame == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float world[3];
    ZIZlight_getposition(light, world);
    _ZIZframe_from_parent_point(world, frame, out);
}

void ZIZlight_getdirectioninframe(ZIZlight* light, float out[3], const ZIZpose* frame) {
    if (out == nullptr) return;
    // The fallback is a zero vector, which has no direction, so it must not be normalised
    // unchecked.
    if (light == nullptr || frame == nullptr) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float world[3], conj[4];
    ZIZlight_getdirection(light, world);
    _ZIZquat_conjugate(frame->orientation, conj);
    ZIZquat_rotatevector(world, conj, out);
}

void ZIZlight_setpositioninframe(ZIZlight* light, const float position[3], const ZIZpose* frame) {
    if (light == nullptr || frame == nullptr || position == nullptr) return;
    float world[3];
    _ZIZframe_to_parent_point(position, frame, world);
    ZIZlight_setposition(light, world);
}

void ZIZlight_setdirectioninframe(ZIZlight* light, const float direction[3], const ZIZpose* frame) {
    if (light == nullptr || frame == nullptr || direction == nullptr) return;
    float world[3];
    // The direction is turned but not rescaled here, so its length reaches ZIZlight_setdirection
    // as the caller gave it, provided the frame's orientation is a unit quaternion.
    ZIZquat_rotatevector(direction, frame->orientation, world);
    ZIZlight_setdirection(light, world);
}

/* ---- Helpers ------------------------------------------------------------ */

static bool object_live(const ZIZobject* object) {
    // The null test has to come first, since the flags are read through the pointer.
    return object != nullptr && !(object->flags & ZIZ_OBJ_DELETED);
}

/* The turn by angle about F's axis 0, 1 or 2 as a world turn; false (no
 * turn) for another axis, an angle of 0 or a null frame. */
static bool axis_turn(s16 axis, float angle, const ZIZpose* frame, float out[4]) {
    // The range test also guards the write to r[axis] below: an axis of 3 would overwrite the
    // cosine, and other values would fall outside the array.
    if (frame == nullptr || angle == 0.0f || axis < 0 || axis > 2) return false;
    float r[4] = {0.0f, 0.0f, 0.0f, std::cos(angle * 0.5f)};
    // The angle is in radians and is halved as quaternions require. The sine is taken of the
    // negated angle, so the result is the conjugate of the usual axis-angle form: a quarter turn
    // (pi/2) about axis 2 gives about (0, 0, -0.707, 0.707). Changing the sign would reverse every
    // rotateinframe call.
    r[axis] = std::sin(-angle * 0.5f);
    _ZIZframe_rotation_to_parent(r, frame->orientation, out);
    return true;
}
