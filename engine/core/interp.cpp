/* core/interp.cpp: path interpolation, a denser copy of a path.
 *
 * Between every two neighbouring nodes a and b a fixed number n of nodes is
 * put on a curve: straight lines, a cubic Hermite curve (tangents fixed at
 * 1.0), a cubic Bezier curve whose control points come from the outer
 * neighbours p and q (so its tangent at a node is half the chord between the
 * node's neighbours), or a uniform cubic B-spline over p, a, b, q (which
 * approximates the nodes and is pulled towards the end nodes, where p = a or
 * q = b). Positions are blended per component; the orientation between a and
 * b is always the spherical interpolation from a's to b's. The parameter t
 * runs by repeated addition of s = 1/n as a float, as the curve's nodes have
 * always been placed.
 *
 * The result is a new path made with the source's marker template, stopped,
 * with the start values of a new path; the source is never changed.
 */
#include "core/interp.h"

#include <cstring>

#include "ziz/path.h"
#include "ziz/vecmath.h"

/* ---- Constants ---------------------------------------------------------- */

/* Methods of ZIZpath_interpolate. */
#define INTERP_BEZIER 1
#define INTERP_BSPLINE 2
#define INTERP_LINEAR 3

/* The Hermite curve's tangent on every axis at both ends. */
#define INTERP_HERMITE_TANGENT 1.0f

/* ---- Types -------------------------------------------------------------- */

/* A per-component blend of the four points of a segment at t. */
typedef float (*blend4)(float t, float p0, float p1, float p2, float p3);

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void append_at(ZIZpath* target, const float position[3], ZIZpathnode* a, ZIZpathnode* b,
                      float t);
static ZIZpath* interp_pairs(ZIZpath* path, s32 n,
                             void (*segment)(ZIZpathnode*, ZIZpathnode*, ZIZpath*, s32));
static ZIZpath* interp_quads(ZIZpath* path, s32 n,
                             void (*segment)(ZIZpathnode*, ZIZpathnode*, ZIZpathnode*,
                                             ZIZpathnode*, ZIZpath*, s32));
static float linear_blend(float t, float a, float b, float, float);
static float hermite_blend(float t, float a, float b, float, float);
static void segment_two(ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n, blend4 blend);
static void segment_four(const float p0[3], const float p1[3], const float p2[3], const float p3[3],
                         ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n, blend4 blend);

/* ---- The whole path ----------------------------------------------------- */

ZIZpath* ZIZpath_interpolate(ZIZpath* path, s32 n, s32 method) {
    if (path == nullptr || n < 1 || path->first == nullptr || path->first->next == nullptr)
        return nullptr;
    ZIZpath* result;
    switch (method) {
    case INTERP_BEZIER:
        result = _ZIZpath_interp_bezier(path, n);
        break;
    case INTERP_BSPLINE:
        result = _ZIZpath_interp_bspline(path, n);
        break;
    case INTERP_LINEAR:
        result = _ZIZpath_interp_linear(path, n);
        break;
    default:
        return nullptr;
    }
    ZIZpath_rewind(result);
    return result;
}

ZIZpath* _ZIZpath_interp_linear(ZIZpath* path, s32 n) {
    return interp_pairs(path, n, _ZIZpath_segment_linear);
}

ZIZpath* _ZIZpath_interp_hermite(ZIZpath* path, s32 n) {
    return interp_pairs(path, n, _ZIZpath_segment_hermite);
}

ZIZpath* _ZIZpath_interp_bezier(ZIZpath* path, s32 n) {
    ZIZpath* result = interp_quads(path, n, _ZIZpath_segment_bezier);
    if (result != nullptr) ZIZpath_appendnode(result, ZIZpathnode_copy(path->last));
    return result;
}

/* No copy of the last node: the spline does not pass through the nodes. */
ZIZpath* _ZIZpath_interp_bspline(ZIZpath* path, s32 n) {
    return interp_quads(path, n, _ZIZpath_segment_bspline);
}

/* ---- Segments ----------------------------------------------------------- */

void _ZIZpath_segment_linear(ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n) {
    segment_two(a, b, target, n, linear_blend);
}

void _ZIZpath_segment_hermite(ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n) {
    segment_two(a, b, target, n, hermite_blend);
}

/* Control points c1 = a + (b - p)/4 and c2 = b + (a - q)/4, computed in the
 * nested form the curve has always used. */
void _ZIZpath_segment_bezier(ZIZpathnode* p, ZIZpathnode* a, ZIZpathnode* b, ZIZpathnode* q,
                             ZIZpath* target, s32 n) {
    if (p == nullptr || a == nullptr || b == nullptr || q == nullptr || target == nullptr || n < 1)
        return;
    float c1[3], c2[3];
    for (int k = 0; k < 3; k++) {
        c1[k] = (a->position[k] + (b->position[k] + (2.0f * a->position[k] - p->position[k])) / 2.0f) / 2.0f;
        c2[k] = (b->position[k] + (a->position[k] + (2.0f * b->position[k] - q->position[k])) / 2.0f) / 2.0f;
    }
    segment_four(a->position, c1, c2, b->position, a, b, target, n, _ZIZbezier);
}

void _ZIZpath_segment_bspline(ZIZpathnode* p, ZIZpathnode* a, ZIZpathnode* b, ZIZpathnode* q,
                              ZIZpath* target, s32 n) {
    if (p == nullptr || a == nullptr || b == nullptr || q == nullptr || target == nullptr || n < 1)
        return;
    segment_four(p->position, a->position, b->position, q->position, a, b, target, n, _ZIZbspline);
}

/* ---- Blends ------------------------------------------------------------- */

float _ZIZhermite(float t, float p0, float p1, float m0, float m1) {
    const float t2 = t * t, t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (-2.0f * t3 + 3.0f * t2) * p1 +
           (t3 - 2.0f * t2 + t) * m0 + (t3 - t2) * m1;
}

float _ZIZbezier(float t, float p0, float p1, float p2, float p3) {
    const float u = 1.0f - t;
    return u * u * u * p0 + 3.0f * t * u * u * p1 + 3.0f * t * t * u * p2 + t * t * t * p3;
}

float _ZIZbspline(float t, float p0, float p1, float p2, float p3) {
    const float u = 1.0f - t, t2 = t * t, t3 = t2 * t;
    return (u * u * u * p0 + (3.0f * t3 - 6.0f * t2 + 4.0f) * p1 +
            (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * p2 + t3 * p3) /
           6.0f;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Appends a node at the position with the orientation turned from a's to
 * b's by t. */
static void append_at(ZIZpath* target, const float position[3], ZIZpathnode* a, ZIZpathnode* b,
                      float t) {
    float pose[7];
    std::memcpy(pose, position, 3 * sizeof(float));
    ZIZquat_slerp(a->orientation, b->orientation, t, pose + 3);
    ZIZpath_appendnode(target, ZIZpathnode_new(pose));
}

/* Linear and Hermite: every segment from a to its next node, then a copy of
 * the last node. */
static ZIZpath* interp_pairs(ZIZpath* path, s32 n,
                             void (*segment)(ZIZpathnode*, ZIZpathnode*, ZIZpath*, s32)) {
    ZIZpath* result = ZIZpath_new(path->markertemplate);
    if (result == nullptr) return nullptr;
    for (ZIZpathnode* a = path->first; a != nullptr && a->next != nullptr; a = a->next)
        segment(a, a->next, result, n);
    ZIZpath_appendnode(result, ZIZpathnode_copy(path->last));
    return result;
}

/* Bezier and B-spline: every segment a..b with its outer neighbours p and q,
 * an end node standing in for the neighbour it lacks. */
static ZIZpath* interp_quads(ZIZpath* path, s32 n,
                             void (*segment)(ZIZpathnode*, ZIZpathnode*, ZIZpathnode*,
                                             ZIZpathnode*, ZIZpath*, s32)) {
    ZIZpath* result = ZIZpath_new(path->markertemplate);
    if (result == nullptr) return nullptr;
    for (ZIZpathnode* a = path->first; a != nullptr && a->next != nullptr; a = a->next) {
        ZIZpathnode* b = a->next;
        ZIZpathnode* p = a->previous != nullptr ? a->previous : a;
        ZIZpathnode* q = b->next != nullptr ? b->next : b;
        segment(p, a, b, q, result, n);
    }
    return result;
}

static float linear_blend(float t, float a, float b, float, float) {
    return (1.0f - t) * a + t * b;
}

static float hermite_blend(float t, float a, float b, float, float) {
    return _ZIZhermite(t, a, b, INTERP_HERMITE_TANGENT, INTERP_HERMITE_TANGENT);
}

/* A copy of a, then n - 1 nodes at t = s, 2s, ... between a and b. */
static void segment_two(ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n, blend4 blend) {
    if (a == nullptr || b == nullptr || target == nullptr || n < 1) return;
    ZIZpath_appendnode(target, ZIZpathnode_copy(a));
    const float s = 1.0f / (float)n;
    float t = s;
    for (s32 i = 1; i < n; i++, t += s) {
        float at[3];
        for (int k = 0; k < 3; k++)
            at[k] = blend(t, a->position[k], b->position[k], 0.0f, 0.0f);
        append_at(target, at, a, b, t);
    }
}

/* n nodes at t = 0, s, 2s, ... of the curve that blends the four points,
 * turning from a's orientation to b's. */
static void segment_four(const float p0[3], const float p1[3], const float p2[3], const float p3[3],
                         ZIZpathnode* a, ZIZpathnode* b, ZIZpath* target, s32 n, blend4 blend) {
    const float s = 1.0f / (float)n;
    float t = 0.0f;
    for (s32 i = 0; i < n; i++, t += s) {
        float at[3];
        for (int k = 0; k < 3; k++)
            at[k] = blend(t, p0[k], p1[k], p2[k], p3[k]);
        append_at(target, at, a, b, t);
    }
}
