/* core/vecmath.cpp: vector, quaternion and matrix arithmetic of the engine.
 *
 * Every motion operation of objects, viewpoints, sensors and paths stands on
 * these functions, and stored files (paths, projects, models) hold the
 * quaternions they produce, so the rotation convention below must never
 * change: rotating v by q is conj(q) (x) v (x) q, and a turn by angle a about
 * unit axis n is (n*sin(-a/2), cos(a/2)).
 *
 * All arithmetic is single precision, as the stored values are. Functions
 * whose output may alias an input copy the inputs first.
 *
 * Module state: the one query through which frame 2 of _ZIZframe_translate
 * reads the current viewpoint's orientation (one universe per process, so
 * one query); _ZIZframe_setviewquery and _ZIZvecmath_reset change it. The
 * universe installs it, which keeps this module free of universe records.
 */
#include "core/vecmath.h"

#include <cmath>
#include <cstring>

#include "ziz/services.h"

/* ---- Constants ---------------------------------------------------------- */

/* sqrt(2) and sqrt(2) - 1 as the length estimate uses them: an estimate of
 * (m*sqrt(2) + |x| + |y| + |z|)*(sqrt(2) - 1) is exact along each axis. */
static constexpr float APPROX_SQRT2 = 1.4142135f;
static constexpr float APPROX_FACTOR = 0.41421357f;

static constexpr float PI_F = 3.1415927f;
static constexpr float HALF_PI_F = 1.5707964f;

/* Squared components below this count as zero when a quaternion is read
 * from a matrix: the division that follows would only amplify rounding. */
static constexpr float MATRIX_QUAT_EPSILON = 1e-06f;

/* Corner cross products whose estimated length is below this carry no
 * direction worth weighting in the angle-weighted normal. */
static constexpr float PLANE_CORNER_EPSILON = 1e-08f;

/* A diagonalisation that has not converged after this many sweeps never
 * will: a symmetric 3x3 matrix converges in a handful. */
static constexpr int JACOBI_MAX_SWEEPS = 50;

/* ---- Module state ------------------------------------------------------- */

static struct {
    _ZIZviewquery viewquery; /* current viewpoint's orientation; null: identity */
} VECMATH = {nullptr};

/* ---- Helpers ------------------------------------------------------------ */

static float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static float dot4(const float a[4], const float b[4]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

/* acos of a cosine that rounding may have pushed just past +-1 (a dot of
 * unit vectors); without the clamp such a value gives NaN. */
static float acos_clamped(float c) {
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    return std::acos(c);
}

/* 1 when every component of a - b is below 0.004 in magnitude. */
static bool close_each(const float* a, const float* b, int n) {
    for (int i = 0; i < n; i++) {
        if (std::fabs(a[i] - b[i]) >= ZIZ_TOLERANCE) return false;
    }
    return true;
}

/* out = a (x) b, the raw Hamilton product; out must not alias. */
static void hamilton(const float a[4], const float b[4], float out[4]) {
    out[0] = a[3] * b[0] + b[3] * a[0] + (a[1] * b[2] - a[2] * b[1]);
    out[1] = a[3] * b[1] + b[3] * a[1] + (a[2] * b[0] - a[0] * b[2]);
    out[2] = a[3] * b[2] + b[3] * a[2] + (a[0] * b[1] - a[1] * b[0]);
    out[3] = a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

/* q scaled to unit length. A product with no length (a zero factor) or
 * none a float can hold names no rotation: it becomes the identity rather
 * than four NaNs that would spread through every pose they touch. */
static void normalise4(float q[4]) {
    const float n = dot4(q, q);
    if (!(n > 0.0f) || !std::isfinite(n)) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    float inv = 1.0f / std::sqrt(n);
    for (int i = 0; i < 4; i++)
        q[i] *= inv;
}

/* out = p (x) (v, 0) (x) conj(p) for the quaternion p = (u, w), written out
 * so that it also holds for a p that is not of unit length (callers may keep
 * orientations unnormalised): (w^2 - u.u) v + 2 (u.v) u + 2 w (u x v).
 * May alias v. */
static void sandwich(const float u[3], float w, const float v[3], float out[3]) {
    float uu = dot3(u, u);
    float uv = dot3(u, v);
    float c[3];
    ZIZvector_cross(u, v, c);
    float s = w * w - uu;
    float r[3];
    for (int i = 0; i < 3; i++)
        r[i] = s * v[i] + 2.0f * uv * u[i] + 2.0f * w * c[i];
    std::memcpy(out, r, sizeof r);
}

/* ---- Vectors ------------------------------------------------------------ */

void ZIZvector_cross(const float a[3], const float b[3], float out[3]) {
    float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

float ZIZvector_distance(const float a[3], const float b[3]) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(dot3(d, d));
}

float _ZIZvector_approxlength_raw(const float v[3]) {
    float ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    float m = ax;
    if (ay > m) m = ay;
    if (az > m) m = az;
    return m * APPROX_SQRT2 + ax + ay + az;
}

float ZIZvector_approxlength(const float v[3]) {
    return _ZIZvector_approxlength_raw(v) * APPROX_FACTOR;
}

float _ZIZvector2_approxlength(const float v[2]) {
    float ax = std::fabs(v[0]), ay = std::fabs(v[1]);
    float m = ax > ay ? ax : ay;
    return (2.0f * m + ax + ay) / 3.0f;
}

float _ZIZfabsf(float x) {
    return std::fabs(x);
}

float _ZIZangle_to_yaxis(const float v[3]) {
    return acos_clamped(std::fabs(v[1]));
}

/* -atan2(a, b) in -pi/2..3pi/2, built from the first-quadrant angle and the
 * signs, so that near-zero b gives an exact quarter turn. */
float ZIZangle_atan2(float a, float b) {
    float t;
    if (std::fabs(b) >= ZIZ_TOLERANCE) {
        t = std::atan(std::fabs(a / b));
    } else {
        if (std::fabs(a) < ZIZ_TOLERANCE) return 0.0f;
        t = HALF_PI_F;
    }
    if (a >= 0.0f) return b >= 0.0f ? -t : t + PI_F;
    return b >= 0.0f ? t : PI_F - t;
}

/* ---- Quaternions -------------------------------------------------------- */

void ZIZquat_mult(const float a[4], const float b[4], float out[4]) {
    float r[4];
    hamilton(a, b, r);
    normalise4(r);
    std::memcpy(out, r, sizeof r);
}

void ZIZquat_invmult(const float a[4], const float b[4], float out[4]) {
    float ca[4] = {-a[0], -a[1], -a[2], a[3]};
    float r[4];
    hamilton(ca, b, r);
    normalise4(r);
    std::memcpy(out, r, sizeof r);
}

void ZIZquat_rotatevector(const float v[3], const float q[4], float out[3]) {
    /* conj(q) (x) v (x) q is the sandwich with p = conj(q). */
    float u[3] = {-q[0], -q[1], -q[2]};
    sandwich(u, q[3], v, out);
}

float _ZIZquat_rotatecomponent(const float v[3], const float q[4], s16 axis) {
    if (axis < 0 || axis > 2) return 0.0f;
    float r[3];
    ZIZquat_rotatevector(v, q, r);
    return r[axis];
}

void ZIZquat_rotatepoint(const float p[3], const float q[4], float out[3], const float centre[3]) {
    float c[3] = {centre[0], centre[1], centre[2]};
    float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    ZIZquat_rotatevector(d, q, d);
    for (int i = 0; i < 3; i++)
        out[i] = c[i] + d[i];
}

void _ZIZpoint_toframe(const float p[3], const ZIZpose* pose, float out[3]) {
    const float* q = pose->orientation;
    float d[3] = {p[0] - pose->position[0], p[1] - pose->position[1], p[2] - pose->position[2]};
    /* The inverse turn q (x) v (x) conj(q) is the sandwich with p = q. */
    sandwich(q, q[3], d, out);
}

void ZIZquat_todirection(const float q[4], float out[3]) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    out[0] = 2.0f * x * z - 2.0f * y * w;
    out[1] = 2.0f * x * w + 2.0f * y * z;
    out[2] = w * w + z * z - x * x - y * y;
}

void ZIZquat_tomatrix(const float q[4], float out[9]) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    out[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    out[1] = 2.0f * x * y - 2.0f * w * z;
    out[2] = 2.0f * x * z + 2.0f * w * y;
    out[3] = 2.0f * x * y + 2.0f * w * z;
    out[4] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    out[5] = 2.0f * y * z - 2.0f * w * x;
    out[6] = 2.0f * x * z - 2.0f * w * y;
    out[7] = 2.0f * y * z + 2.0f * w * x;
    out[8] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void _ZIZquat_conjugate(const float q[4], float out[4]) {
    out[0] = -q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = q[3];
}

u8 _ZIZquat_isinvalid(const float q[4]) {
    if (!q) return 1;
    for (int i = 0; i < 4; i++) {
        if (std::fabs(q[i]) >= ZIZ_TOLERANCE) return 0;
    }
    return 1;
}

u8 _ZIZquat_refuse(const float q[4], const char* operation) {
    if (!_ZIZquat_isinvalid(q)) return 0;
    ZIZreport_warning("Invalid quaternion passed to %s.\n", operation ? operation : "");
    return 1;
}

/* ---- Conversions -------------------------------------------------------- */

void ZIZeuler_toquat(float ax, float ay, float az, float out[4]) {
    float cx = std::cos(-ax * 0.5f), sx = std::sin(-ax * 0.5f);
    float cy = std::cos(-ay * 0.5f), sy = std::sin(-ay * 0.5f);
    float cz = std::cos(-az * 0.5f), sz = std::sin(-az * 0.5f);
    out[0] = sx * cy * cz - cx * sy * sz;
    out[1] = cx * sy * cz + sx * cy * sz;
    out[2] = cx * cy * sz - sx * sy * cz;
    out[3] = cx * cy * cz + sx * sy * sz;
}

/* Normalises the 3-float row in place; false (row untouched) when it is
 * shorter than 0.004. */
static bool normalise_row(float row[3]) {
    float len = std::sqrt(dot3(row, row));
    if (len < ZIZ_TOLERANCE) return false;
    for (int i = 0; i < 3; i++)
        row[i] /= len;
    return true;
}

/* Gram-Schmidt on the rows, then the quaternion read off the orthonormal
 * matrix from its largest usable component. */
void ZIZmatrix_toquat(float m[9], float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    float* r0 = m;
    float* r1 = m + 3;
    if (!normalise_row(r0)) return;
    float d = dot3(r0, r1);
    for (int i = 0; i < 3; i++)
        r1[i] -= r0[i] * d;
    if (!normalise_row(r1)) return;
    ZIZvector_cross(r0, r1, m + 6);

    float x, y, z, w;
    float w2 = (m[0] + m[4] + m[8] + 1.0f) * 0.25f;
    if (w2 > MATRIX_QUAT_EPSILON) {
        w = std::sqrt(w2);
        x = (m[5] - m[7]) / (4.0f * w);
        y = (m[6] - m[2]) / (4.0f * w);
        z = (m[1] - m[3]) / (4.0f * w);
    } else {
        w = 0.0f;
        float x2 = -(m[4] + m[8]) * 0.5f;
        if (x2 > MATRIX_QUAT_EPSILON) {
            x = std::sqrt(x2);
            y = m[1] / (2.0f * x);
            z = m[2] / (2.0f * x);
        } else {
            x = 0.0f;
            float y2 = (1.0f - m[8]) * 0.5f;
            if (y2 > MATRIX_QUAT_EPSILON) {
                y = std::sqrt(y2);
                z = m[5] / (2.0f * y);
            } else {
                y = 0.0f;
                z = 1.0f;
            }
        }
    }
    /* The formulas above give the standard quaternion; the engine's turns
     * carry the opposite sign on the axis. */
    out[0] = -x;
    out[1] = -y;
    out[2] = -z;
    out[3] = w;
}

void ZIZdirection_toquat(const float dir[3], float out[4]) {
    float heading = ZIZangle_atan2(dir[0], dir[2]);
    float q[4];
    ZIZeuler_toquat(0.0f, -heading, 0.0f, q);
    float h = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
    float pitch = ZIZangle_atan2(dir[1], h);
    float p[4];
    ZIZeuler_toquat(pitch, 0.0f, 0.0f, p);
    /* Pitch about x first, then the heading about y: no roll can arise. */
    ZIZquat_mult(p, q, out);
}

/* ---- Matrices ----------------------------------------------------------- */

void ZIZvector_multmatrix3(const float v[3], const float m[9], float out[3]) {
    float c[3] = {v[0], v[1], v[2]};
    for (int i = 0; i < 3; i++)
        out[i] = c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i];
}

void ZIZvector_multmatrix4(const float v[3], const float m[16], float out[3]) {
    float c[3] = {v[0], v[1], v[2]};
    for (int i = 0; i < 3; i++)
        out[i] = c[0] * m[i] + c[1] * m[4 + i] + c[2] * m[8 + i];
}

/* out = a.b for n x n matrices; the inputs are copied so out may alias. */
static void square_mult(const float* a, const float* b, float* out, int n) {
    float ca[16], cb[16];
    std::memcpy(ca, a, sizeof(float) * n * n);
    std::memcpy(cb, b, sizeof(float) * n * n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float s = 0.0f;
            for (int k = 0; k < n; k++)
                s += ca[i * n + k] * cb[k * n + j];
            out[i * n + j] = s;
        }
    }
}

void ZIZmatrix3_mult(const float a[9], const float b[9], float out[9]) {
    square_mult(a, b, out, 3);
}

void ZIZmatrix4_mult(const float a[16], const float b[16], float out[16]) {
    square_mult(a, b, out, 4);
}

void ZIZmatrix_mult(const float* a, const float* b, float* out, u16 rows_a, u16 cols_a,
                    u16 cols_b) {
    for (int i = 0; i < rows_a; i++) {
        for (int j = 0; j < cols_b; j++) {
            float s = 0.0f;
            for (int k = 0; k < cols_a; k++)
                s += a[i * cols_a + k] * b[k * cols_b + j];
            out[i * cols_b + j] = s;
        }
    }
}

void ZIZmatrix3_transpose(const float m[9], float out[9]) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out[i * 3 + j] = m[j * 3 + i];
}

void ZIZmatrix4_transpose(const float m[16], float out[16]) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            out[i * 4 + j] = m[j * 4 + i];
}

/* ---- Eigen-solver ------------------------------------------------------- */

/* One Jacobi rotation step on the pair (x, y), both read before either is
 * written. */
static void jacobi_rotate(float& x, float& y, float s, float tau) {
    float g = x, h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
}

/* Zeroes a[p][q] by one plane rotation and carries it into d, z and v. */
static void jacobi_pair(float a[3][3], float d[3], float z[3], float v[3][3], int p, int q,
                        float g) {
    float t;
    float h = d[q] - d[p];
    if (std::fabs(h) + g == std::fabs(h)) {
        t = a[p][q] / h;
    } else {
        float theta = 0.5f * h / a[p][q];
        t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
        if (theta < 0.0f) t = -t;
    }
    float c = 1.0f / std::sqrt(1.0f + t * t);
    float s = t * c;
    float tau = s / (1.0f + c);
    h = t * a[p][q];
    z[p] -= h;
    z[q] += h;
    d[p] -= h;
    d[q] += h;
    a[p][q] = 0.0f;
    for (int j = 0; j < p; j++)
        jacobi_rotate(a[j][p], a[j][q], s, tau);
    for (int j = p + 1; j < q; j++)
        jacobi_rotate(a[p][j], a[j][q], s, tau);
    for (int j = q + 1; j < 3; j++)
        jacobi_rotate(a[p][j], a[q][j], s, tau);
    for (int j = 0; j < 3; j++)
        jacobi_rotate(v[j][p], v[j][q], s, tau);
}

void _ZIZjacobi(float a[3][3], float d[3], float v[3][3]) {
    static const int PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    float b[3], z[3];
    for (int k = 0; k < 3; k++) {
        for (int j = 0; j < 3; j++)
            v[k][j] = k == j ? 1.0f : 0.0f;
        d[k] = b[k] = a[k][k];
        z[k] = 0.0f;
    }
    for (int sweep = 1;; sweep++) {
        if (sweep > JACOBI_MAX_SWEEPS) {
            ZIZreport_fatal("_ZIZjacobi diagonalization didn't converge");
            return;
        }
        float sm = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (std::fabs(sm) < ZIZ_TOLERANCE) return;
        float threshold = sweep < 4 ? 0.2f * sm / 9.0f : 0.0f;
        for (const auto& pair : PAIRS) {
            int p = pair[0], q = pair[1];
            float g = 100.0f * std::fabs(a[p][q]);
            /* Late in the run an element too small to change either diagonal
             * value is simply dropped. */
            if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                std::fabs(d[q]) + g == std::fabs(d[q])) {
                a[p][q] = 0.0f;
            } else if (std::fabs(a[p][q]) > threshold) {
                jacobi_pair(a, d, z, v, p, q, g);
            }
        }
        for (int k = 0; k < 3; k++) {
            b[k] += z[k];
            d[k] = b[k];
            z[k] = 0.0f;
        }
    }
}

/* ---- Planes ------------------------------------------------------------- */

/* The cross product of the corner at P[i] (edges P[i]->P[j] and P[j]->P[k]),
 * weighted by the corner's angle for rings of 5 or more points. False when
 * the weighted corner has no direction and must be skipped. */
static bool plane_corner(const float points[][3], int n, int i, float c[3]) {
    int j = (i + 1) % n, k = (j + 1) % n;
    float e1[3], e2[3];
    for (int a = 0; a < 3; a++) {
        e1[a] = points[j][a] - points[i][a];
        e2[a] = points[k][a] - points[j][a];
    }
    ZIZvector_cross(e1, e2, c);
    if (n < 5) return true;
    float len = ZIZvector_approxlength(c);
    if (std::fabs(len) < PLANE_CORNER_EPSILON) return false;
    float r = len / ZIZvector_approxlength(e1) / ZIZvector_approxlength(e2);
    if (r > 1.0f) r = 1.0f;
    if (r < -1.0f) r = -1.0f;
    float scale = std::asin(r) / len;
    for (int a = 0; a < 3; a++)
        c[a] *= scale;
    return true;
}

int ZIZpoints_plane(const float points[][3], int n, float normal[3]) {
    if (n < 3) return 1;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float ref[3] = {0.0f, 0.0f, 0.0f};
    bool have_ref = false, convex = true;
    for (int i = 0; i < n; i++) {
        for (int a = 0; a < 3; a++)
            centre[a] += points[i][a];
        float c[3];
        if (!plane_corner(points, n, i, c)) continue;
        if (!have_ref) {
            if (c[0] != 0.0f || c[1] != 0.0f || c[2] != 0.0f) {
                std::memcpy(ref, c, sizeof ref);
                have_ref = true;
            }
        } else if (dot3(c, ref) < 0.0f) {
            convex = false;
        }
        for (int a = 0; a < 3; a++)
            sum[a] += c[a];
    }
    if (sum[0] == 0.0f && sum[1] == 0.0f && sum[2] == 0.0f) {
        if (have_ref) {
            std::memcpy(sum, ref, sizeof sum);
        } else {
            sum[0] = 1.0f;
        }
    }
    float len = std::sqrt(dot3(sum, sum));
    for (int a = 0; a < 3; a++)
        normal[a] = sum[a] / len;
    if (n == 3) return 1;
    for (int a = 0; a < 3; a++)
        centre[a] /= (float)n;
    float plane = dot3(normal, centre);
    for (int i = 0; i < n; i++) {
        if (std::fabs(plane - dot3(normal, points[i])) > ZIZ_TOLERANCE) return 0;
    }
    return convex ? 1 : 2;
}

/* ---- Interpolation ------------------------------------------------------ */

/* The roll of orientation q about its own view direction dir: the angle
 * between q's x axis and the x axis of the roll-free orientation looking
 * along dir, signed by the side on which it lies. */
static float slerp_roll(const float q[4], const float dir[3]) {
    static const float XAXIS[3] = {1.0f, 0.0f, 0.0f};
    float u[3], v[3], plain[4];
    ZIZquat_rotatevector(XAXIS, q, u);
    ZIZdirection_toquat(dir, plain);
    ZIZquat_rotatevector(XAXIS, plain, v);
    if (close_each(u, v, 3)) return 0.0f;
    float roll = acos_clamped(dot3(u, v));
    float side[3];
    ZIZvector_cross(u, v, side);
    if (!close_each(side, dir, 3)) roll = -roll;
    return roll;
}

void ZIZquat_slerp(const float q1[4], const float q2[4], float t, float out[4]) {
    if (close_each(q1, q2, 4)) {
        std::memcpy(out, q1, 4 * sizeof(float));
        return;
    }
    float a[4], b[4];
    std::memcpy(a, q1, sizeof a);
    std::memcpy(b, q2, sizeof b);
    float angle = acos_clamped(dot4(a, b));

    /* Estimate the real turn from the change of direction and of roll; when
     * that is no larger than the angle between the two quaternions, -q2 is
     * the shorter way to the same orientation. */
    float d1[3], d2[3];
    ZIZquat_todirection(a, d1);
    ZIZquat_todirection(b, d2);
    float delta = close_each(d1, d2, 3) ? 0.0f : acos_clamped(dot3(d1, d2));
    float roll1 = slerp_roll(a, d1);
    float roll2 = slerp_roll(b, d2);
    if (std::fabs(roll2 - roll1) + delta <= angle) {
        for (float& c : b)
            c = -c;
        angle = acos_clamped(dot4(a, b));
    }

    float s = std::sin(angle);
    if (s == 0.0f) {
        /* The pair is one and the same quaternion: the formula below would
         * divide by zero, and its limit is the straight blend. */
        for (int i = 0; i < 4; i++)
            out[i] = a[i] * (1.0f - t) + b[i] * t;
        return;
    }
    float wa = std::sin((1.0f - t) * angle) / s;
    float wb = std::sin(t * angle) / s;
    for (int i = 0; i < 4; i++)
        out[i] = a[i] * wa + b[i] * wb;
}

/* ---- Pose motion -------------------------------------------------------- */

void _ZIZframe_setviewquery(_ZIZviewquery query) {
    VECMATH.viewquery = query;
}

void _ZIZvecmath_reset() {
    VECMATH.viewquery = nullptr;
}

void _ZIZframe_translate(ZIZpose* pose, const ZIZpose* motion, int frame) {
    const float* dp = motion->position;
    const float* dq = motion->orientation;
    float move[3];
    switch (frame) {
    case ZIZ_FRAME_OWN:
        ZIZquat_rotatevector(dp, pose->orientation, move);
        ZIZquat_mult(dq, pose->orientation, pose->orientation);
        break;
    case ZIZ_FRAME_WORLD:
        std::memcpy(move, dp, sizeof move);
        ZIZquat_mult(pose->orientation, dq, pose->orientation);
        break;
    case ZIZ_FRAME_VIEW: {
        float view[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (VECMATH.viewquery) VECMATH.viewquery(view);
        ZIZquat_rotatevector(dp, view, move);
        /* The turn dq about the viewpoint's axes, expressed in world axes. */
        float r[4];
        ZIZquat_mult(dq, view, r);
        ZIZquat_invmult(view, r, r);
        ZIZquat_mult(pose->orientation, r, pose->orientation);
        break;
    }
    default:
        return;
    }
    for (int i = 0; i < 3; i++)
        pose->position[i] += move[i];
}

/* ---- Printing ----------------------------------------------------------- */

void ZIZvector_print(const float v[3], const char* label) {
    ZIZreport_message("%s %8.4f %8.4f %8.4f\n", label ? label : "", v[0], v[1], v[2]);
}

void ZIZquat_print(const float q[4], const char* label) {
    ZIZreport_message("%s %8.4f %8.4f %8.4f %8.4f\n", label ? label : "", q[0], q[1], q[2], q[3]);
}

void ZIZpose_print(const ZIZpose* pose, const char* label) {
    const float* p = pose->position;
    const float* q = pose->orientation;
    ZIZreport_message("%s p: %8.4f %8.4f %8.4f, q: %8.4f %8.4f %8.4f %8.4f\n", label ? label : "",
                      p[0], p[1], p[2], q[0], q[1], q[2], q[3]);
}
