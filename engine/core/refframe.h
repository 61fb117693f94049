/* core/refframe.h: the primitive transforms of reference frames (the public
 * conversions and the "...inframe" operations are in ziz/universe.h,
 * ziz/object.h, ziz/viewpoint.h and ziz/light.h).
 *
 * A frame F is a ZIZpose. Every transform takes the value, the frame and
 * the output, which may be the value's own storage; a null frame writes the
 * neutral value named (nothing for a null output).
 */
#ifndef CORE_REFFRAME_H
#define CORE_REFFRAME_H

#include "ziz/records.h"

/* out = F.p + rot(p, F.q): a point of F in the world. Null: 0, 0, 0. */
void _ZIZframe_to_parent_point(const float p[3], const ZIZpose* frame, float out[3]);
/* out = rot(p - F.p, conj(F.q)): a world point in F. Null: 0, 0, 0. */
void _ZIZframe_from_parent_point(const float p[3], const ZIZpose* frame, float out[3]);
/* out = q (x) F.q: an orientation of F in the world. Null: identity. */
void _ZIZframe_to_parent_orient(const float q[4], const ZIZpose* frame, float out[4]);
/* out = q (x) conj(F.q): a world orientation in F. Null: identity. */
void _ZIZframe_from_parent_orient(const float q[4], const ZIZpose* frame, float out[4]);
/* Both to-parent transforms on a pose. Null: the identity pose. */
void _ZIZframe_to_parent_pose(const ZIZpose* pose, const ZIZpose* frame, ZIZpose* out);
/* Both from-parent transforms on a pose. Null: the identity pose. */
void _ZIZframe_from_parent_pose(const ZIZpose* pose, const ZIZpose* frame, ZIZpose* out);
/* A turn r about F's axes (F's orientation fq) as a world turn:
 * conj(fq) (x) r (x) fq. Neither argument may be null. */
void _ZIZframe_rotation_to_parent(const float r[4], const float fq[4], float out[4]);

#endif
