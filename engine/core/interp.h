/* core/interp.h: the engine-internal side of path interpolation
 * (ZIZpath_interpolate is in ziz/path.h): one function per curve over a
 * whole path, one per segment, and the three cubic blends.
 *
 * Every function appends to or returns a path made with the source path's
 * marker template; the source path is never changed. Orientations of new
 * nodes between a and b are ZIZquat_slerp(a, b, t) for every curve.
 */
#ifndef CORE_INTERP_H
#define CORE_INTERP_H

#include "ziz/records.h"

/* Whole paths. The source must have at least two nodes; each returns a new
 * stopped path (null only without a universe). */
ZIZpath* _ZIZpath_interp_linear(ZIZpath* path, s32 n);  /* n(count-1)+1 nodes */
ZIZpath* _ZIZpath_interp_hermite(ZIZpath* path, s32 n); /* n(count-1)+1 nodes */
ZIZpath* _ZIZpath_interp_bezier(ZIZpath* path, s32 n);  /* n(count-1)+1 nodes */
ZIZpath* _ZIZpath_interp_bspline(ZIZpath* path, s32 n); /* n(count-1) nodes */

/* Segments from a to b, appended to target: a copy of a, then n - 1 nodes
 * at t = i/n. Nothing when a, b or target is null or n < 1. */
void _ZIZpath_segment_linear(ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n);
/* The same with Hermite blending, both tangents 1.0 on every axis. */
void _ZIZpath_segment_hermite(ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n);
/* n nodes at t = i/n, i = 0..n-1, of the Bezier curve from a to b whose
 * control points come from the outer neighbours p and q. Nothing when a
 * node or target is null or n < 1. */
void _ZIZpath_segment_bezier(ZIZpathnode* p, ZIZpathnode* a, ZIZpathnode* b, ZIZpathnode* q,
                             ZIZpath* target, s32 n);
/* n nodes at t = i/n of the uniform cubic B-spline over p, a, b, q. */
void _ZIZpath_segment_bspline(ZIZpathnode* p, ZIZpathnode* a, ZIZpathnode* b, ZIZpathnode* q,
                              ZIZpath* target, s32 n);

/* (2t^3 - 3t^2 + 1)p0 + (-2t^3 + 3t^2)p1 + (t^3 - 2t^2 + t)m0 + (t^3 - t^2)m1 */
float _ZIZhermite(float t, float p0, float p1, float m0, float m1);
/* (1-t)^3 p0 + 3t(1-t)^2 p1 + 3t^2(1-t) p2 + t^3 p3 */
float _ZIZbezier(float t, float p0, float p1, float p2, float p3);
/* ((1-t)^3 p0 + (3t^3 - 6t^2 + 4)p1 + (-3t^3 + 3t^2 + 3t + 1)p2 + t^3 p3) / 6 */
float _ZIZbspline(float t, float p0, float p1, float p2, float p3);

#endif
