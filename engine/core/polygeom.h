/* core/polygeom.h: geometric helpers on polygons that object tidying and the
 * collision queries rest on (the public ZIZpoly_intersect... operations are
 * in ziz/poly.h): removal of coincident and collinear ring references, the
 * class of a polygon against a plane, a ray's parameter on a polygon's
 * plane, containment of one outline in another, and polygon-against-polygon
 * intersection.
 *
 * Two vertices coincide when they differ by less than ZIZ_TOLERANCE on each
 * of the three axes (a box test, not a distance). Lists returned here are
 * chains of engine list nodes {polygon, next}, newest first; the caller
 * frees the nodes (_ZIZlist_free), never the polygons.
 */
#ifndef CORE_POLYGEOM_H
#define CORE_POLYGEOM_H

#include "ziz/records.h"

/* Plane classes of _ZIZpoly_classify and _ZIZplane_classify. */
#define ZIZ_CLASS_BEHIND 0
#define ZIZ_CLASS_FRONT 1
#define ZIZ_CLASS_SPANNING 2
#define ZIZ_CLASS_INPLANE 3

/* Ray parameters _ZIZray_plane_param gives when there is no crossing ahead:
 * the start lies in the plane or the plane lies behind it (NONE), or the ray
 * runs along the plane (PARALLEL). Callers compare them as "very far". */
#define ZIZ_RAY_NONE 1e38f
#define ZIZ_RAY_PARALLEL 5e37f

/* 1 when the two points differ by less than ZIZ_TOLERANCE on every axis. */
bool _ZIZpoint_coincide(const float a[3], const float b[3]);

/* Removes every ring reference whose vertex coincides with the vertex of the
 * reference after it (wrapping), comparing each survivor again with its new
 * successor; a resolved texture loses the matching u and v entries. Stores
 * the vertex count (the ring length afterwards). Returns true when fewer
 * than 3 references remain: the caller then marks or drops the polygon.
 * False for null. */
bool _ZIZpoly_removecoincident(ZIZpoly* poly);

/* Removes the ring references at which the outline runs straight on (the
 * turn at the reference, measured along the stored normal, is within
 * 0.004 squared of zero), for rings of at least 3 references; the walk stops
 * once fewer than 3 remain. A resolved texture loses the matching entries.
 * When any reference went, the centroid, radius and vertex count are
 * recomputed; the plane is not. Null is ignored. */
void _ZIZpoly_fixup(ZIZpoly* poly);

/* The parameter t at which point + t * direction meets the polygon's plane
 * (its world centroid and normal). ZIZ_RAY_NONE when the start lies in the
 * plane (within 1e-6) or the plane lies behind; ZIZ_RAY_PARALLEL when the
 * ray runs along the plane. ZIZ_RAY_NONE for null arguments. */
float _ZIZray_plane_param(ZIZpoly* poly, const float point[3], const float direction[3]);

/* The class of polygon b against the plane of polygon a (a's stored normal
 * and plane constant): ZIZ_CLASS_*. A b whose centroid lies farther than its
 * radius (plus 0.004) from the plane is classed by the centroid alone.
 * ZIZ_CLASS_INPLANE for null arguments. */
s16 _ZIZpoly_classify(ZIZpoly* a, ZIZpoly* b);

/* The same against a given plane: plane[0..2] the normal, plane[3] the
 * constant (n . x = constant on the plane). */
s16 _ZIZplane_classify(const float plane[4], ZIZpoly* b);

/* True when every vertex of b lies inside a's outline, by crossing counts in
 * the coordinate plane that drops a's largest normal component. False at
 * once when b's radius exceeds a's, and for null arguments.
 * NOTE: a vertex of b on a corner of a stops the count at that corner; the
 * crossings counted before it decide. */
bool _ZIZpoly_inside_poly(ZIZpoly* a, ZIZpoly* b);

/* True when every vertex of b lies inside or on the convex outline of a
 * (a's stored normal; a small angular allowance on each edge). False for
 * null arguments. */
bool _ZIZpoly_convexcontains(ZIZpoly* a, ZIZpoly* b);

/* True when an edge of outline a (counta points) passes through the inside
 * of outline b (countb points, normal nb): the edge meets b's plane at a
 * point inside every edge of b. */
bool _ZIZpoints_edgecrosses(const float (*a)[3], const float (*b)[3], const float nb[3], int counta,
                            int countb);

/* True when the two polygons, each in its world place, intersect. False for
 * null arguments and when a and b are the same polygon. */
bool _ZIZpoly_polyintersect(ZIZpoly* a, ZIZpoly* b);

/* A list of up to n polygons that intersect poly in the world: polygons of
 * the object, or the universe's static polygons when object is null. Empty
 * (null) when poly is null, n < 1, there is no universe for a static query,
 * or the object's bounding sphere is out of reach. */
[[nodiscard]] ZIZlistnode* _ZIZpoly_intersect(ZIZpoly* poly, ZIZobject* object, s16 n);

/* Forgets the prepared data of the last query. For tests. */
void _ZIZpolygeom_reset();

#endif
