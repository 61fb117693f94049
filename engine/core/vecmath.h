/* core/vecmath.h: the engine-internal side of the vector, quaternion and
 * matrix arithmetic (see ziz/vecmath.h for the public operations and the
 * conventions): length estimates, single rotated components, frame changes,
 * the symmetric eigen-solver, pose motion in the three frames and the
 * invalid-quaternion test that every quaternion setter runs.
 */
#ifndef CORE_VECMATH_H
#define CORE_VECMATH_H

#include "ziz/vecmath.h"

/* m*sqrt(2) + |x| + |y| + |z|, m the largest of |x|, |y|, |z|: the length
 * estimate without its final factor, for comparisons between estimates. */
float _ZIZvector_approxlength_raw(const float v[3]);

/* (2m + |x| + |y|) / 3 for the 2D vector (x, y), m the larger of |x|, |y|. */
float _ZIZvector2_approxlength(const float v[2]);

/* |x|. */
float _ZIZfabsf(float x);

/* acos(|v.y|): the angle between the unit vector v and the y axis, folded
 * into 0..pi/2. A |v.y| a rounding above 1 counts as 1. */
float _ZIZangle_to_yaxis(const float v[3]);

/* out = conj(q) = (-x, -y, -z, w): the inverse turn of a unit q. May
 * alias q. */
void _ZIZquat_conjugate(const float q[4], float out[4]);

/* One component (axis 0, 1 or 2) of v rotated by q; 0.0 for any other axis. */
float _ZIZquat_rotatecomponent(const float v[3], const float q[4], s16 axis);

/* out = (p - pose.position) rotated by the inverse of pose.orientation
 * (q (x) v (x) conj(q)): the point in the pose's own axes. May alias p. */
void _ZIZpoint_toframe(const float p[3], const ZIZpose* pose, float out[3]);

/* Cyclic Jacobi diagonalisation of the symmetric 3x3 matrix a (destroyed):
 * d receives the eigenvalues (unsorted), column k of v the unit eigenvector of
 * d[k]. Converged when the off-diagonal sum falls below 0.004. More than 50
 * sweeps is the fatal report "_ZIZjacobi diagonalization didn't converge". */
void _ZIZjacobi(float a[3][3], float d[3], float v[3][3]);

/* Moves pose by motion (position = translation dp, orientation = turn dq):
 *   frame 0 (own axes): position += dp rotated by the pose, orientation =
 *     dq (x) orientation;
 *   frame 1 (world axes): position += dp, orientation = orientation (x) dq;
 *   frame 2 (viewpoint axes, V the current viewpoint's orientation):
 *     position += dp rotated by V, orientation = orientation (x)
 *     (conj(V) (x) dq (x) V);
 *   any other frame: nothing. */
void _ZIZframe_translate(ZIZpose* pose, const ZIZpose* motion, int frame);

/* Where frame 2 of _ZIZframe_translate finds the current viewpoint's
 * orientation: a function that writes it into q. The universe installs it
 * when it is made and removes it (null) when it is deleted; while none is
 * installed the viewpoint counts as unturned (identity). */
typedef void (*_ZIZviewquery)(float q[4]);
void _ZIZframe_setviewquery(_ZIZviewquery query);

/* 1 when q is not a usable orientation: all four components below 0.004 in
 * magnitude (or no quaternion at all); 0 otherwise. */
u8 _ZIZquat_isinvalid(const float q[4]);

/* The check every quaternion setter runs first: when q is invalid it reports
 * the warning "Invalid quaternion passed to <operation>.\n" and returns 1 (the
 * caller then keeps its old value); otherwise 0 without a report. */
[[nodiscard]] u8 _ZIZquat_refuse(const float q[4], const char* operation);

/* Puts the module's state (the view query) back to its start value. For
 * tests. */
void _ZIZvecmath_reset();

#endif
