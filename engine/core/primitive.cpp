/* core/primitive.cpp: ready-made polygonal objects - cylinder, block, cone,
 * sphere, hemisphere, extrusion of a flat outline, truncated cone and
 * rectangle - each built through the object builder, named after its kind
 * and put into the scene.
 *
 * Every primitive is made in its own coordinates: y is the axis of
 * revolution or extrusion and the object is centred on the origin along y;
 * the builder's finish then puts the object's frame at the centre of its box.
 * Angles about y run from the x axis toward the z axis unless a maker says
 * otherwise.
 *
 * Facing: every polygon's corners run counter-clockwise seen from outside
 * the solid, so its computed normal points outward. A negative size is
 * accepted where the makers take sizes by magnitude and mirrors the
 * geometry; a mirror would turn every face inside out, so the corners of a
 * mirrored solid are given in the opposite order and its explicit normals
 * follow the surface, and the solid still faces outward.
 *
 * The makers keep no state.
 */
#include "core/primitive.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/builder.h"
#include "core/object.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/poly.h"
#include "ziz/vertex.h"

/* A full turn and half a turn, as the makers have always stepped them: the
 * single-precision values for the sides of cylinders and cones, the exact
 * double of the single-precision full turn for sphere segments. */
#define PRIM_TURN_F 6.2831855f
#define PRIM_HALFTURN_D 3.1415927
#define PRIM_TURN_D 6.2831854820251465

/* The object under construction and how its polygons are added. */
struct PrimBuild {
    ZIZobject* object; /* the open build */
    u8 twosided;       /* every polygon both sides */
    bool mirrored;     /* the geometry is a mirror image: corners reversed */
};
static_assert(std::is_trivial_v<PrimBuild>);

static s32 add_point(ZIZobject* object, float x, float y, float z);
static s32 add_point_normal(ZIZobject* object, float x, float y, float z, const float normal[3]);
static void quad(const PrimBuild& b, s32 p, s32 q, s32 r, s32 s);
static void triangle(const PrimBuild& b, s32 p, s32 q, s32 r);
static void polygon(const PrimBuild& b, const std::vector<s32>& numbers);
static ZIZobject* complete(ZIZobject* object, u32 unused, const char* name);
static bool too_small(float size);
static bool fits(std::int64_t vertices);
static float sign_of(float x);

/* ======================================================================== */
/* Single polygons                                                          */
/* ======================================================================== */

/* Closes a polygon and makes it two-sided when asked; a refused polygon is
 * discarded and null returned. */
static ZIZpoly* close_polygon(ZIZpoly* poly, u8 twosided) {
    if (!ZIZpoly_close(poly)) {
        ZIZpoly_discard(poly);
        return nullptr;
    }
    if (twosided) ZIZpoly_setbothsides(poly, true);
    return poly;
}

ZIZpoly* _ZIZobject_addquad(ZIZobject* object, s32 a, s32 b, s32 c, s32 d, u8 twosided) {
    ZIZpoly* poly = ZIZpoly_begin(object);
    if (poly == nullptr) return nullptr;
    for (s32 n : {a, b, c, d})
        (void)ZIZpoly_addvertex(poly, n);
    return close_polygon(poly, twosided);
}

ZIZpoly* _ZIZobject_addtriangle(ZIZobject* object, s32 a, s32 b, s32 c, u8 twosided) {
    ZIZpoly* poly = ZIZpoly_begin(object);
    if (poly == nullptr) return nullptr;
    for (s32 n : {a, b, c})
        (void)ZIZpoly_addvertex(poly, n);
    return close_polygon(poly, twosided);
}

ZIZpoly* _ZIZobject_polyfrompoints(ZIZobject* object, const float* points, s32 count, u8 twosided) {
    if (object == nullptr || points == nullptr || count < 3 || count > ZIZ_POLY_MAXVERTICES)
        return nullptr;
    // The new vertices are numbered after those the object has so far;
    // numbers only mean something in the open build of this object.
    if (object != _ZIZbuilder_current()) return nullptr;
    s32 m = 0;
    for (const ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
        m++;
    ZIZpoly* poly = ZIZpoly_begin(object);
    for (s32 k = 0; k < count; k++) {
        ZIZvertex* v = ZIZvertex_new(&points[3 * k]);
        (void)ZIZobject_addvertex(object, v);
        (void)ZIZpoly_addvertex(poly, m + k);
    }
    return close_polygon(poly, twosided);
}

/* ======================================================================== */
/* Cylinder, block, cone                                                    */
/* ======================================================================== */

ZIZobject* ZIZobject_newcylinder(float height, float radius, s32 sides, u8 twosided, u8 smooth,
                                 u32 unused) {
    if (too_small(height) || too_small(radius) || sides < 3) return nullptr;
    const s32 n = sides;
    if (!fits(4 * static_cast<std::int64_t>(n))) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const PrimBuild b = {object, twosided, height < 0.0f};

    const float t = PRIM_TURN_F / static_cast<float>(n);
    for (float y : {height / 2.0f, -height / 2.0f})
        for (s32 i = 0; i < n; i++)
            (void)add_point(object, radius * std::cos(i * t), y, radius * std::sin(i * t));
    if (smooth) {
        // Side vertices of their own, whose normals point away from the axis
        // (a negative radius puts the vertex on the other side of it).
        const float s = sign_of(radius);
        for (float y : {height / 2.0f, -height / 2.0f})
            for (s32 i = 0; i < n; i++) {
                const float normal[3] = {s * std::cos(i * t), 0.0f, s * std::sin(i * t)};
                (void)add_point_normal(object, radius * std::cos(i * t), y,
                                       radius * std::sin(i * t), normal);
            }
    }

    std::vector<s32> cap(static_cast<std::size_t>(n));
    for (s32 i = 0; i < n; i++)
        cap[i] = n - 1 - i;
    polygon(b, cap);
    for (s32 i = 0; i < n; i++)
        cap[i] = n + i;
    polygon(b, cap);

    const s32 base = smooth ? 2 * n : 0; // the caps stay flat
    for (s32 i = 0; i < n; i++) {
        const s32 i1 = (i + 1) % n;
        quad(b, base + i, base + i1, base + i1 + n, base + i + n);
    }
    return complete(object, unused, "cylinder");
}

/* Corner 4a + 2b + c of a block: -x/2 when a is set, else +x/2; likewise y
 * by b and z by c. Faces +z, +x, -z, -x, +y, -y. */
static const s32 BLOCK_FACES[6][4] = {{6, 2, 0, 4}, {2, 3, 1, 0}, {3, 7, 5, 1},
                                      {7, 6, 4, 5}, {0, 1, 5, 4}, {6, 7, 3, 2}};

ZIZobject* ZIZobject_newblock(float xsize, float ysize, float zsize, u8 twosided, u32 unused) {
    if (too_small(xsize) || too_small(ysize) || too_small(zsize)) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const int negatives = (xsize < 0.0f) + (ysize < 0.0f) + (zsize < 0.0f);
    const PrimBuild b = {object, twosided, negatives % 2 == 1};

    for (int k = 0; k < 8; k++) {
        const float x = (k & 4) ? -xsize / 2.0f : xsize / 2.0f;
        const float y = (k & 2) ? -ysize / 2.0f : ysize / 2.0f;
        const float z = (k & 1) ? -zsize / 2.0f : zsize / 2.0f;
        (void)add_point(object, x, y, z);
    }
    for (const auto& f : BLOCK_FACES)
        quad(b, f[0], f[1], f[2], f[3]);
    return complete(object, unused, "block");
}

ZIZobject* ZIZobject_newcone(float height, float radius, s32 sides, u8 twosided, u32 unused) {
    if (too_small(height) || too_small(radius) || sides < 3) return nullptr;
    const s32 n = sides;
    if (!fits(static_cast<std::int64_t>(n) + 1)) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const PrimBuild b = {object, twosided, height < 0.0f};

    // The base at +h/2, its angles running from the z axis toward the x
    // axis; the apex at -h/2.
    const float t = PRIM_TURN_F / static_cast<float>(n);
    std::vector<s32> base(static_cast<std::size_t>(n));
    for (s32 i = 0; i < n; i++)
        base[i] =
            add_point(object, radius * std::sin(i * t), height / 2.0f, radius * std::cos(i * t));
    polygon(b, base);
    const s32 apex = add_point(object, 0.0f, -height / 2.0f, 0.0f);
    for (s32 i = 0; i < n; i++)
        triangle(b, i, apex, (i + 1) % n);
    return complete(object, unused, "cone");
}

/* ======================================================================== */
/* Sphere and hemisphere                                                    */
/* ======================================================================== */

ZIZobject* ZIZobject_newsphere(float radius, s32 bands, s32 segments, u8 twosided, u8 smooth,
                               u32 unused) {
    return _ZIZobject_newspherical(radius, bands, segments, twosided, smooth, unused, 0);
}

ZIZobject* ZIZobject_newhemisphere(float radius, s32 bands, s32 segments, u8 twosided, u8 smooth,
                                   u32 unused) {
    if (bands < 2 || bands > INT32_MAX / 2) return nullptr;
    return _ZIZobject_newspherical(radius, 2 * bands, segments, twosided, smooth, unused, 1);
}

ZIZobject* _ZIZobject_newspherical(float r, s32 bands, s32 segments, u8 twosided, u8 smooth,
                                   u32 unused, u8 half) {
    const s32 B = bands;
    const s32 S = segments;
    if (too_small(r) || B < (half ? 4 : 2) || S < 3) return nullptr;
    if (!fits(static_cast<std::int64_t>(B) * S + 2)) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const PrimBuild b = {object, twosided, r < 0.0f};

    (void)add_point(object, 0.0f, -r, 0.0f); // the south pole
    if (!half) (void)add_point(object, 0.0f, r, 0.0f);
    const s32 F = half ? 1 : 2;

    // Rings from the south pole upward; the hemisphere stops at the equator.
    const double p = PRIM_HALFTURN_D / B;
    const double q = PRIM_TURN_D / S;
    double a = 0.0;
    for (s32 j = 0; j < B - 1 && (!half || j != B / 2); j++) {
        a += p;
        const double sa = std::sin(a);
        const float y = static_cast<float>(-r * std::cos(a));
        double azimuth = 0.0;
        for (s32 k = 0; k < S; k++) {
            (void)add_point(object, static_cast<float>(r * sa * std::cos(azimuth)), y,
                            static_cast<float>(r * sa * std::sin(azimuth)));
            azimuth += q;
        }
    }
    if (smooth) {
        // The finish gives every vertex, poles included, the average of the
        // normals of the faces around it.
        for (ZIZvertex* v = object->vertices; v != nullptr; v = v->next)
            v->flags |= ZIZ_VTX_SMOOTH;
    }

    for (s32 k = 0; k < S; k++)
        triangle(b, 0, F + k, F + (k + 1) % S);
    if (B > 2) {
        for (s32 j = 0; j < B - 2 && (!half || j != B / 2 - 1); j++) {
            const s32 c = S * j + F;
            for (s32 k = 0; k < S; k++) {
                const s32 k1 = (k + 1) % S;
                quad(b, c + k1, c + k, c + S + k, c + S + k1);
            }
        }
    }
    if (!half) {
        const s32 c = (B - 2) * S + F;
        for (s32 k = 0; k < S; k++)
            triangle(b, 1, c + (k + 1) % S, c + k);
    }
    return complete(object, unused, half ? "hemisphere" : "sphere");
}

/* ======================================================================== */
/* Extrusion                                                                */
/* ======================================================================== */

/* A point of an extrusion outline (x, z). */
struct OutlinePoint {
    float x, z;
};
static_assert(std::is_trivial_v<OutlinePoint>);

/* The outline without points that lie within 0.004 of the point kept before
 * them, turned if need be so that it runs from the z axis toward the x axis
 * around its inside. */
static std::vector<OutlinePoint> clean_outline(const float* outline, s32 count) {
    std::vector<OutlinePoint> p;
    p.reserve(static_cast<std::size_t>(count));
    for (s32 k = 0; k < count; k++) {
        const OutlinePoint point = {outline[2 * k], outline[2 * k + 1]};
        if (!p.empty()) {
            const float dx = point.x - p.back().x;
            const float dz = point.z - p.back().z;
            if (!(std::sqrt(dx * dx + dz * dz) > ZIZ_TOLERANCE)) continue;
        }
        p.push_back(point);
    }
    const std::size_t n = p.size();
    if (n < 3) return p;
    // The y component of the sum of (next - p(k)) x (first - p(k)): negative
    // when the outline runs the other way round.
    float sum = 0.0f;
    for (std::size_t k = 1; k < n; k++) {
        const OutlinePoint& pk = p[k];
        const OutlinePoint& next = p[(k + 1) % n];
        const float ax = p[0].x - pk.x, az = p[0].z - pk.z;
        const float bx = next.x - pk.x, bz = next.z - pk.z;
        sum += bz * ax - bx * az;
    }
    if (sum < 0.0f)
        for (std::size_t k = 0; k < n / 2; k++)
            std::swap(p[k], p[n - 1 - k]);
    return p;
}

/* Unit normals of the outline's corners: the average of the outward normals
 * of the two edges that meet at each point. */
static std::vector<OutlinePoint> corner_normals(const std::vector<OutlinePoint>& p) {
    const std::size_t n = p.size();
    // Edge k runs from point k-1 to point k; (0, -1, 0) x edge points out.
    std::vector<OutlinePoint> edge(n);
    for (std::size_t k = 0; k < n; k++) {
        const OutlinePoint& from = p[(k + n - 1) % n];
        const float ex = p[k].x - from.x, ez = p[k].z - from.z;
        OutlinePoint e = {-ez, ex};
        const float l = std::sqrt(e.x * e.x + e.z * e.z);
        if (l > 0.0f) e = {e.x / l, e.z / l};
        edge[k] = e;
    }
    std::vector<OutlinePoint> corner(n);
    for (std::size_t k = 0; k < n; k++) {
        const OutlinePoint& e1 = edge[k];
        const OutlinePoint& e2 = edge[(k + 1) % n];
        OutlinePoint c = {(e1.x + e2.x) / 2.0f, (e1.z + e2.z) / 2.0f};
        const float l = std::sqrt(c.x * c.x + c.z * c.z);
        if (l > 0.0f) c = {c.x / l, c.z / l};
        corner[k] = c;
    }
    return corner;
}

/* The caller's outline is read, never written: the makers work on a copy. */
ZIZobject* ZIZobject_newextrusion(const float* outline, s32 count, float length, u8 twosided,
                                  u8 smooth, u32 unused) {
    if (outline == nullptr || count < 3 || !(length > ZIZ_TOLERANCE)) return nullptr;
    const std::vector<OutlinePoint> p = clean_outline(outline, count);
    if (p.size() < 3) return nullptr;
    const s32 n = static_cast<s32>(p.size());
    if (!fits(4 * static_cast<std::int64_t>(n))) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const PrimBuild b = {object, twosided, false};

    // Bottom ring with the points in reverse order, then the top ring in
    // order; the smooth pass repeats both with the corner normals.
    const std::vector<OutlinePoint> normals =
        smooth ? corner_normals(p) : std::vector<OutlinePoint>();
    for (int pass = 0; pass < (smooth ? 2 : 1); pass++) {
        for (s32 k = 0; k < n; k++) {
            const s32 at = n - 1 - k;
            if (pass == 0) {
                (void)add_point(object, p[at].x, -length / 2.0f, p[at].z);
            } else {
                const float normal[3] = {normals[at].x, 0.0f, normals[at].z};
                (void)add_point_normal(object, p[at].x, -length / 2.0f, p[at].z, normal);
            }
        }
        for (s32 k = 0; k < n; k++) {
            if (pass == 0) {
                (void)add_point(object, p[k].x, length / 2.0f, p[k].z);
            } else {
                const float normal[3] = {normals[k].x, 0.0f, normals[k].z};
                (void)add_point_normal(object, p[k].x, length / 2.0f, p[k].z, normal);
            }
        }
    }

    std::vector<s32> cap(static_cast<std::size_t>(n));
    for (s32 k = 0; k < n; k++)
        cap[k] = k;
    polygon(b, cap);
    for (s32 k = 0; k < n; k++)
        cap[k] = n + k;
    polygon(b, cap);

    const s32 base = smooth ? 2 * n : 0;
    for (s32 m = 0; m < n; m++) {
        const s32 k2 = m + 2 <= n ? m + 2 : (m + 2) % n;
        quad(b, base + (m + 1) % n, base + m, 2 * n + base - (m + 1), 2 * n + base - k2);
    }
    return complete(object, unused, "extrusion");
}

/* ======================================================================== */
/* Truncated cone and rectangle                                             */
/* ======================================================================== */

ZIZobject* ZIZobject_newtrunccone(float height, float radius1, float radius2, s32 sides,
                                  u8 twosided, u8 smooth, u32 unused) {
    if (!(height >= ZIZ_TOLERANCE) || too_small(radius1) || too_small(radius2) || sides < 3)
        return nullptr;
    const s32 n = sides;
    if (!fits(4 * static_cast<std::int64_t>(n))) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const PrimBuild b = {object, twosided, false};

    const float t = PRIM_TURN_F / static_cast<float>(n);
    for (s32 i = 0; i < n; i++)
        (void)add_point(object, radius1 * std::cos(i * t), -height / 2.0f,
                        radius1 * std::sin(i * t));
    for (s32 i = 0; i < n; i++)
        (void)add_point(object, radius2 * std::cos(i * t), height / 2.0f,
                        radius2 * std::sin(i * t));
    if (smooth) {
        const float s = std::atan((radius1 - radius2) / height);
        // Two negative radii put every ring on the far side of the axis: the
        // surface's normals turn round with it.
        const float flip = (radius1 < 0.0f && radius2 < 0.0f) ? -1.0f : 1.0f;
        for (s32 ring = 0; ring < 2; ring++) {
            const float r = ring == 0 ? radius1 : radius2;
            const float y = ring == 0 ? -height / 2.0f : height / 2.0f;
            for (s32 i = 0; i < n; i++) {
                const float normal[3] = {flip * std::cos(i * t) * std::cos(s), flip * std::sin(s),
                                         flip * std::sin(i * t) * std::cos(s)};
                (void)add_point_normal(object, r * std::cos(i * t), y, r * std::sin(i * t), normal);
            }
        }
    }

    std::vector<s32> cap(static_cast<std::size_t>(n));
    for (s32 i = 0; i < n; i++)
        cap[i] = i;
    polygon(b, cap);
    for (s32 i = 0; i < n; i++)
        cap[i] = 2 * n - 1 - i;
    polygon(b, cap);

    const s32 base = smooth ? 2 * n : 0;
    for (s32 i = 0; i < n; i++) {
        const s32 i1 = (i + 1) % n;
        quad(b, base + i1, base + i, base + n + i, base + n + i1);
    }
    return complete(object, unused, "trunc_cone");
}

ZIZobject* ZIZobject_newrectangle(float ysize, float xsize, u8 twosided, u32 unused) {
    if (!(ysize > ZIZ_TOLERANCE) || !(xsize > ZIZ_TOLERANCE)) return nullptr;
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    const float x = xsize / 2.0f, y = ysize / 2.0f;
    const float points[12] = {x, y, 0.0f, x, -y, 0.0f, -x, -y, 0.0f, -x, y, 0.0f};
    if (_ZIZobject_polyfrompoints(object, points, 4, twosided) == nullptr) {
        _ZIZobject_free(object); // which ends the build
        return nullptr;
    }
    return complete(object, unused, "rectangle");
}

/* ======================================================================== */
/* Helpers                                                                  */
/* ======================================================================== */

/* Adds a new vertex at (x, y, z) to the open build; its number. */
static s32 add_point(ZIZobject* object, float x, float y, float z) {
    const float at[3] = {x, y, z};
    const s32 number = _ZIZbuilder_vertexcount();
    (void)ZIZobject_addvertex(object, ZIZvertex_new(at));
    return number;
}

/* The same with an explicit vertex normal. */
static s32 add_point_normal(ZIZobject* object, float x, float y, float z, const float normal[3]) {
    const float at[3] = {x, y, z};
    const s32 number = _ZIZbuilder_vertexcount();
    ZIZvertex* v = ZIZvertex_new(at);
    (void)ZIZvertex_setnormal(v, normal);
    (void)ZIZobject_addvertex(object, v);
    return number;
}

static void quad(const PrimBuild& b, s32 p, s32 q, s32 r, s32 s) {
    if (b.mirrored)
        (void)_ZIZobject_addquad(b.object, s, r, q, p, b.twosided);
    else
        (void)_ZIZobject_addquad(b.object, p, q, r, s, b.twosided);
}

static void triangle(const PrimBuild& b, s32 p, s32 q, s32 r) {
    if (b.mirrored)
        (void)_ZIZobject_addtriangle(b.object, r, q, p, b.twosided);
    else
        (void)_ZIZobject_addtriangle(b.object, p, q, r, b.twosided);
}

/* One polygon through the numbered vertices. A cap of more than 256 sides
 * is refused by the close with its warning, and the object is made without
 * it. */
static void polygon(const PrimBuild& b, const std::vector<s32>& numbers) {
    ZIZpoly* poly = ZIZpoly_begin(b.object);
    const std::size_t n = numbers.size();
    for (std::size_t k = 0; k < n; k++)
        (void)ZIZpoly_addvertex(poly, numbers[b.mirrored ? n - 1 - k : k]);
    (void)close_polygon(poly, b.twosided);
}

/* The common ending: close the build, name the object and put it into the
 * scene; null when the finish refused (and freed) it. */
static ZIZobject* complete(ZIZobject* object, u32 unused, const char* name) {
    if (!ZIZobject_close(object, 0, unused)) return nullptr;
    ZIZobject_setname(object, name);
    ZIZobject_add(object);
    return object;
}

/* Sizes taken by magnitude: below 0.004 is no size at all (NaN included). */
static bool too_small(float size) {
    return !(std::fabs(size) >= ZIZ_TOLERANCE);
}

/* Whether a primitive of that many vertices can be numbered by the builder. */
static bool fits(std::int64_t vertices) {
    return vertices <= INT32_MAX / 2;
}

static float sign_of(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}
