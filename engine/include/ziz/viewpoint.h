/* ziz/viewpoint.h: viewpoints, the cameras of the universe.
 *
 * A null viewpoint is ignored by setters and gives the stated neutral value
 * from getters. Frame codes are 16-bit: 0 own axes, 1 world, 2 current
 * viewpoint's axes. "Clears the flag" means the universe's view-unchanged
 * flag. A viewpoint's direction always equals its z axis turned by its
 * orientation.
 */
#ifndef ZIZ_VIEWPOINT_H
#define ZIZ_VIEWPOINT_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Lifecycle and list.                                                */
/* ------------------------------------------------------------------ */

/* A new viewpoint at the origin, identity orientation, view angle, hither
 * and yon from the settings, aspect 1; pushed at the head of the list. */
[[nodiscard]] ZIZviewpoint* ZIZviewpoint_new(void);
/* A copy of every field with an empty sensor list, pushed at the head of
 * the list; null for null. */
[[nodiscard]] ZIZviewpoint* ZIZviewpoint_copy(ZIZviewpoint* viewpoint);
/* Unlinks and frees the viewpoint; ignored for null and for the current
 * viewpoint. */
void ZIZviewpoint_delete(ZIZviewpoint* viewpoint);
/* Unlinks and frees a viewpoint of the universe's list (current or not);
 * one not on the list is left alone. */
void ZIZviewpoint_free(ZIZviewpoint* viewpoint);
/* The next viewpoint of the list; null for null and at the end. */
ZIZviewpoint* ZIZviewpoint_next(ZIZviewpoint* viewpoint);

/* ------------------------------------------------------------------ */
/* Sensors.                                                           */
/* ------------------------------------------------------------------ */

/* Attaches a sensor once; nothing when either is null or already attached. */
void ZIZviewpoint_addsensor(ZIZviewpoint* viewpoint, ZIZsensor* sensor);
/* Detaches a sensor; nothing when absent. */
void ZIZviewpoint_removesensor(ZIZviewpoint* viewpoint, ZIZsensor* sensor);
/* The motion-stage step: moves the viewpoint by its sensors' records. */
void ZIZviewpoint_updatesensors(ZIZviewpoint* viewpoint);

/* ------------------------------------------------------------------ */
/* Pose.                                                              */
/* ------------------------------------------------------------------ */

/* out = world position; 0,0,0 for null. */
void ZIZviewpoint_getposition(ZIZviewpoint* viewpoint, float out[3]);
/* Sets the world position when it differs; clears the flag. */
void ZIZviewpoint_setposition(ZIZviewpoint* viewpoint, const float position[3]);
/* out = orientation; identity for null. */
void ZIZviewpoint_getorientation(ZIZviewpoint* viewpoint, float out[4]);
/* Sets the orientation, stored scaled to unit length, when it differs; an
 * invalid quaternion is refused with a warning naming this operation.
 * Clears the flag. */
void ZIZviewpoint_setorientation(ZIZviewpoint* viewpoint, const float q[4]);
/* out = unit view direction; 0,0,0 for null. */
void ZIZviewpoint_getdirection(ZIZviewpoint* viewpoint, float out[3]);
/* Turns the viewpoint to look along the direction; shorter than 0.004 is
 * ignored. */
void ZIZviewpoint_setdirection(ZIZviewpoint* viewpoint, const float direction[3]);
/* out = unit own axis 0, 1 or 2 in world coordinates; 0,0,0 for null or
 * another axis. */
void ZIZviewpoint_getaxis(ZIZviewpoint* viewpoint, s16 axis, float out[3]);
/* Turns the viewpoint so that its own axis points along the direction. */
void ZIZviewpoint_alignaxis(ZIZviewpoint* viewpoint, s16 axis, const float direction[3]);
/* Moves by a motion record (translation, rotation) in frame 1 (world) or
 * 0/2 (own axes); other frames do nothing. Clears the flag. */
void ZIZviewpoint_move(ZIZviewpoint* viewpoint, const ZIZpose* motion, s16 frame);
/* Sets position and orientation (stored scaled to unit length) at once when
 * they differ and the quaternion's length is at least 0.004. Clears the
 * flag. */
void ZIZviewpoint_setrecord7(ZIZviewpoint* viewpoint, const ZIZpose* pose);
/* Moves by a vector in frame 1 (world) or 0/2 (own axes); a zero vector
 * does nothing. Clears the flag. */
void ZIZviewpoint_translate(ZIZviewpoint* viewpoint, const float v[3], s16 frame);
/* Turns by an angle (radians) about own axis 0..2 in frame 1 (world) or 0/2
 * (own axes); angle 0 does nothing. Clears the flag. */
void ZIZviewpoint_rotate(ZIZviewpoint* viewpoint, s16 axis, float angle, s16 frame);
/* out = world point expressed in the viewpoint's frame. */
void ZIZviewpoint_world2local(ZIZviewpoint* viewpoint, const float point[3], float out[3]);
/* out = point of the viewpoint's frame in world coordinates. */
void ZIZviewpoint_local2world(ZIZviewpoint* viewpoint, const float point[3], float out[3]);
/* Keeps the orientation and steps back from the scene's bounding-sphere
 * centre by its radius along the view direction; nothing for a radius
 * below 0.004. */
void ZIZviewpoint_zoomall(ZIZviewpoint* viewpoint);
/* out = the viewpoint's world position and orientation; identity pose for
 * null; nothing for a null out. */
void ZIZviewpoint_getpose(ZIZviewpoint* viewpoint, ZIZpose* out);

/* ------------------------------------------------------------------ */
/* Projection.                                                        */
/* ------------------------------------------------------------------ */

/* Half the horizontal field of view in radians; 0.0 for null. */
float ZIZviewpoint_getviewangle(ZIZviewpoint* viewpoint);
/* Sets half the horizontal field of view; accepted from 0.004 to 1.5667964
 * radians only. */
void ZIZviewpoint_setviewangle(ZIZviewpoint* viewpoint, float angle);
/* Vertical over horizontal scale; 1.0 for null. */
float ZIZviewpoint_getaspect(ZIZviewpoint* viewpoint);
/* Sets the aspect; accepted only above 0.004. */
void ZIZviewpoint_setaspect(ZIZviewpoint* viewpoint, float aspect);
/* Near clipping distance; 0.0 for null. */
float ZIZviewpoint_gethither(ZIZviewpoint* viewpoint);
/* Sets the near distance (at least 0.004) and its override; clears the flag. */
void ZIZviewpoint_sethither(ZIZviewpoint* viewpoint, float hither);
/* Far clipping distance; 0.0 for null. */
float ZIZviewpoint_getyon(ZIZviewpoint* viewpoint);
/* Sets the far distance (at least hither + 0.004) and its override; clears
 * the flag. */
void ZIZviewpoint_setyon(ZIZviewpoint* viewpoint, float yon);
/* The stereo eye separation; 0.0 for null. */
float ZIZviewpoint_getparallax(ZIZviewpoint* viewpoint);
/* Sets the eye separation as given; clears the flag. */
void ZIZviewpoint_setparallax(ZIZviewpoint* viewpoint, float parallax);
/* The stereo convergence in pixels; 0 for null. */
s16 ZIZviewpoint_getconvergence(ZIZviewpoint* viewpoint);
/* Sets the convergence, the drawing convergence and the engine's current
 * convergence; clears the flag. */
void ZIZviewpoint_setconvergence(ZIZviewpoint* viewpoint, s16 convergence);
/* Sets only the drawing and current convergence; clears the flag. */
void ZIZviewpoint_setdrawconvergence(ZIZviewpoint* viewpoint, s16 convergence);
/* The stereo focal distance; 0.0 for null. */
float ZIZviewpoint_getfocaldistance(ZIZviewpoint* viewpoint);
/* Sets the focal distance (at least 0.004); clears the flag. */
void ZIZviewpoint_setfocaldistance(ZIZviewpoint* viewpoint, float distance);
/* The projection type 1, 2 or 3; 0 for null. */
s16 ZIZviewpoint_getmode(ZIZviewpoint* viewpoint);
/* Sets the projection type (1, 2 or 3 only) and its override. */
void ZIZviewpoint_setmode(ZIZviewpoint* viewpoint, s16 mode);
/* 1 when the projection type is 2, else 0. */
u8 ZIZviewpoint_ismode2(ZIZviewpoint* viewpoint);
/* Projection type 2 when the flag is set, else 1; sets the override. */
void ZIZviewpoint_setmode2(ZIZviewpoint* viewpoint, u8 flag);
/* Sets the second-eye offset (translation, rotation) in frame 0, 1 or 2;
 * other frames are refused. */
void ZIZviewpoint_seteyeoffset(ZIZviewpoint* viewpoint, const float translation[3], const float rotation[4], s16 frame);
/* The frustum values of an eye (0 or 1) from the first window showing the
 * viewpoint; nothing written when none shows it or for another eye. */
void ZIZviewpoint_geteye(ZIZviewpoint* viewpoint, u8 eye, float* left, float* right, float* bottom, float* top,
                         float* hither, float* yon);
/* Stores an eye's frustum values in every window showing the viewpoint;
 * near values at or below 0.004 become 0.004. */
void ZIZviewpoint_seteye(ZIZviewpoint* viewpoint, u8 eye, float left, float right, float bottom, float top,
                         float hither, float yon);
/* out = the viewpoint's 4x4 view matrix (row-major), shifted to the second
 * eye when parallax is set. */
void ZIZviewpoint_getmatrix(ZIZviewpoint* viewpoint, float out[16], u8 parallax);

/* ------------------------------------------------------------------ */
/* User data.                                                         */
/* ------------------------------------------------------------------ */

/* Stores the caller's pointer; never read by the engine. */
void ZIZviewpoint_setdata(ZIZviewpoint* viewpoint, void* data);
/* The caller's pointer; null for null. */
void* ZIZviewpoint_getdata(ZIZviewpoint* viewpoint);

/* ------------------------------------------------------------------ */
/* In a reference frame F (a ZIZpose; nothing happens for a null one). */
/* ------------------------------------------------------------------ */

/* Moves by a motion record given in F. */
void ZIZviewpoint_moveinframe(ZIZviewpoint* viewpoint, const ZIZpose* motion, const ZIZpose* frame);
/* Sets the pose given in F. */
void ZIZviewpoint_setposeinframe(ZIZviewpoint* viewpoint, const ZIZpose* pose, const ZIZpose* frame);
/* out = position in F; 0,0,0 when the guard fails. */
void ZIZviewpoint_getpositioninframe(ZIZviewpoint* viewpoint, float out[3], const ZIZpose* frame);
/* Sets the position given in F. */
void ZIZviewpoint_setpositioninframe(ZIZviewpoint* viewpoint, const float position[3], const ZIZpose* frame);
/* out = orientation in F; identity when the guard fails. */
void ZIZviewpoint_getorientationinframe(ZIZviewpoint* viewpoint, float out[4], const ZIZpose* frame);
/* Sets the orientation given in F. */
void ZIZviewpoint_setorientationinframe(ZIZviewpoint* viewpoint, const float q[4], const ZIZpose* frame);
/* Looks along a direction given in F. */
void ZIZviewpoint_setdirectioninframe(ZIZviewpoint* viewpoint, const float direction[3], const ZIZpose* frame);
/* out = view direction in F; 0,0,0 when the guard fails. */
void ZIZviewpoint_getdirectioninframe(ZIZviewpoint* viewpoint, float out[3], const ZIZpose* frame);
/* Turns by an angle about F's axis 0..2; angle 0 does nothing. */
void ZIZviewpoint_rotateinframe(ZIZviewpoint* viewpoint, s16 axis, float angle, const ZIZpose* frame);
/* Moves by a vector given in F's axes. */
void ZIZviewpoint_translateinframe(ZIZviewpoint* viewpoint, const float v[3], const ZIZpose* frame);

#endif
