/* core/primitive.h: the engine-internal side of the geometry primitives (the
 * public ZIZobject_new... makers are in ziz/object.h): adding one polygon to
 * the object under construction by vertex numbers or by points, and the
 * maker shared by the sphere and the hemisphere.
 *
 * Vertex numbers are those of the object builder (core/builder.h): the order
 * in which vertices were added to the open build, from 0.
 */
#ifndef CORE_PRIMITIVE_H
#define CORE_PRIMITIVE_H

#include "ziz/records.h"

/* Adds the quadrilateral through the four numbered vertices, in the order
 * given, to the object under construction; two-sided when twosided is set.
 * Returns the polygon, or null when the close refused it (it is then
 * discarded). */
ZIZpoly* _ZIZobject_addquad(ZIZobject* object, s32 a, s32 b, s32 c, s32 d, u8 twosided);

/* The same for the triangle through three numbered vertices. */
ZIZpoly* _ZIZobject_addtriangle(ZIZobject* object, s32 a, s32 b, s32 c, u8 twosided);

/* Makes a vertex for each of count points (three floats each), adds them to
 * the object under construction and makes one polygon of them in that
 * order; two-sided when twosided is set. Returns the polygon; null for a
 * null object or points, a count outside 3..256, an object that is not the
 * one being built, or a polygon the close refused (discarded). */
ZIZpoly* _ZIZobject_polyfrompoints(ZIZobject* object, const float* points, s32 count, u8 twosided);

/* The sphere (half clear) or the hemisphere below y = 0 (half set) of radius
 * r with B bands from pole to pole and S segments around, built and added to
 * the scene as "sphere" or "hemisphere"; smooth vertices get averaged
 * normals. Null for |r| below 0.004, B below 2 (below 4 for the half), S
 * below 3, an open build or a failed close. */
ZIZobject* _ZIZobject_newspherical(float r, s32 bands, s32 segments, u8 twosided, u8 smooth,
                                   u32 unused, u8 half);

#endif
