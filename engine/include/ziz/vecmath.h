/* ziz/vecmath.h: the engine's arithmetic on vectors, quaternions, matrices
 * and poses, as the application and every engine area call it.
 *
 * Conventions (shared by every operation below):
 * - A vector is float[3] (x, y, z); a quaternion float[4] (x, y, z, w) with
 *   identity (0, 0, 0, 1); a pose is ZIZpose (position, then quaternion).
 *   Angles are radians; everything is single precision.
 * - Products are Hamilton products a (x) b: vector part a.w*b.v + b.w*a.v +
 *   a.v x b.v, scalar part a.w*b.w - a.v.b.v.
 * - Rotating v by q is conj(q) (x) (v, 0) (x) q, conj(q) = (-x, -y, -z, w).
 *   A turn by angle a about the unit axis n (right-hand rule: positive a is
 *   counter-clockwise when n points at the viewer) is (n*sin(-a/2), cos(a/2)),
 *   so a positive turn has axis components of the opposite sign. Under this
 *   rule rotating by a (x) b is rotating by a, then by b.
 * - Matrices are row-major float[9] (3x3) or float[16] (4x4) and act on row
 *   vectors from the right (v' = v.M). The rows of a quaternion's matrix are
 *   the images of the x, y and z axes.
 * - Outputs go through the last pointer argument unless a result is named.
 *   "May alias" means the output may be one of the inputs.
 */
#ifndef ZIZ_VECMATH_H
#define ZIZ_VECMATH_H

#include "ziz/types.h"

/* ---- Vectors ------------------------------------------------------------ */

/* out = a x b. May alias. */
void ZIZvector_cross(const float a[3], const float b[3], float out[3]);

/* Euclidean distance between two points. */
float ZIZvector_distance(const float a[3], const float b[3]);

/* A fast length estimate: (m*sqrt(2) + |x| + |y| + |z|) * (sqrt(2) - 1), m the
 * largest of |x|, |y|, |z|. Exact along an axis, up to about 9% high
 * elsewhere: (3, 4, 0) gives 5.2426407. */
float ZIZvector_approxlength(const float v[3]);

/* The angle -atan2(a, b) moved into -pi/2..3pi/2. Both arguments below 0.004
 * in magnitude give 0; b below 0.004 alone counts as a quarter turn. */
float ZIZangle_atan2(float a, float b);

/* ---- Quaternions -------------------------------------------------------- */

/* out = normalise(a (x) b): rotating by out is rotating by a, then by b.
 * May alias. A product of no length (or too long for a float) gives the
 * identity (0, 0, 0, 1). */
void ZIZquat_mult(const float a[4], const float b[4], float out[4]);

/* out = normalise(conj(a) (x) b): the rotation that takes orientation a to
 * orientation b, so that a (x) out = b. May alias. A product of no length
 * gives the identity. */
void ZIZquat_invmult(const float a[4], const float b[4], float out[4]);

/* out = v rotated by q (conj(q) (x) v (x) q); q should be unit. May alias v. */
void ZIZquat_rotatevector(const float v[3], const float q[4], float out[3]);

/* out = centre + (p - centre) rotated by q. May alias. */
void ZIZquat_rotatepoint(const float p[3], const float q[4], float out[3], const float centre[3]);

/* out = the z axis rotated by q: (2xz - 2yw, 2xw + 2yz, w^2 + z^2 - x^2 - y^2),
 * which is row 2 of the quaternion's matrix. */
void ZIZquat_todirection(const float q[4], float out[3]);

/* out = the 3x3 matrix of q (rows are the images of the x, y, z axes):
 *   1 - 2y^2 - 2z^2   2xy - 2wz         2xz + 2wy
 *   2xy + 2wz         1 - 2x^2 - 2z^2   2yz - 2wx
 *   2xz - 2wy         2yz + 2wx         1 - 2x^2 - 2y^2 */
void ZIZquat_tomatrix(const float q[4], float out[9]);

/* Spherical interpolation from q1 (t = 0) to q2 or -q2 (t = 1), whichever
 * makes the shorter turn. q1 and q2 within 0.004 in every component give q1
 * for every t. The result is not renormalised. */
void ZIZquat_slerp(const float q1[4], const float q2[4], float t, float out[4]);

/* ---- Conversions -------------------------------------------------------- */

/* The turn about z by az, then about y by ay, then about x by ax (fixed world
 * axes): Qz (x) Qy (x) Qx. With two angles 0 it is the single-axis turn. */
void ZIZeuler_toquat(float ax, float ay, float az, float out[4]);

/* The quaternion whose matrix is m. m is first made orthonormal in place
 * (row 0 normalised, row 1 made perpendicular to it and normalised, row 2 =
 * row 0 x row 1) and stays so for the caller. A row shorter than 0.004 stops
 * there and gives the identity. The result is q or -q for m = matrix(q). */
void ZIZmatrix_toquat(float m[9], float out[4]);

/* An orientation whose z axis looks along dir, without roll: the pitch about
 * x first, then the heading about y. (0, 0, 1) gives the identity. */
void ZIZdirection_toquat(const float dir[3], float out[4]);

/* ---- Matrices ----------------------------------------------------------- */

/* out = v.M (out[i] = sum_j v[j]*m[j][i]). May alias v. */
void ZIZvector_multmatrix3(const float v[3], const float m[9], float out[3]);

/* The same with the upper-left 3x3 of a 4x4 matrix (no translation). May
 * alias v. */
void ZIZvector_multmatrix4(const float v[3], const float m[16], float out[3]);

/* out = a.b for 3x3 matrices. Both inputs are copied first, so out may alias. */
void ZIZmatrix3_mult(const float a[9], const float b[9], float out[9]);

/* out = a.b for 4x4 matrices. May alias. */
void ZIZmatrix4_mult(const float a[16], const float b[16], float out[16]);

/* out = a.b for an a of rows_a x cols_a and a b of cols_a x cols_b (all
 * row-major), accumulated in float. out (rows_a x cols_b) must not overlap a
 * or b. */
void ZIZmatrix_mult(const float* a, const float* b, float* out, u16 rows_a, u16 cols_a, u16 cols_b);

/* out = transpose of m (3x3). out must differ from m. */
void ZIZmatrix3_transpose(const float m[9], float out[9]);

/* out = transpose of m (4x4). out must differ from m. */
void ZIZmatrix4_transpose(const float m[16], float out[16]);

/* ---- Planes ------------------------------------------------------------- */

/* The unit normal of the ring of n points (counter-clockwise seen from the
 * side it points to) and its shape:
 *   0 not planar (a point lies more than 0.004 off the plane through the
 *     points' mean with that normal),
 *   1 planar and convex (always for n = 3),
 *   2 planar and not convex.
 * n < 3 gives 1 and leaves normal untouched. Rings of 5 or more points weight
 * each corner by its angle. A ring without any area gives (1, 0, 0). */
int ZIZpoints_plane(const float points[][3], int n, float normal[3]);

/* ---- Printing ----------------------------------------------------------- */

/* Writes the label, then " %8.4f %8.4f %8.4f\n" with x, y, z, as one engine
 * message (level 3). A null label prints as empty. */
void ZIZvector_print(const float v[3], const char* label);

/* The same with " %8.4f %8.4f %8.4f %8.4f\n" and x, y, z, w. */
void ZIZquat_print(const float q[4], const char* label);

/* The same with " p: %8.4f %8.4f %8.4f, q: %8.4f %8.4f %8.4f %8.4f\n". */
void ZIZpose_print(const ZIZpose* pose, const char* label);

#endif
