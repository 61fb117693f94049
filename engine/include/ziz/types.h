/* ziz/types.h: the scalar types, shared constants and small value types of
 * the scene engine's public interface.
 *
 * Vectors are float[3] (x, y, z), quaternions float[4] (x, y, z, w) with
 * identity (0, 0, 0, 1); a rotation by angle a about unit axis n is
 * (n*sin(-a/2), cos(a/2)). A pose is 7 floats: position then quaternion.
 * Angles are radians. Colours are 0xRRGGBB words, or 12-bit 0xRGB words
 * widened by nibble times 17.
 */
#ifndef ZIZ_TYPES_H
#define ZIZ_TYPES_H

#include <cstdint>
#include <type_traits>

typedef std::uint8_t u8;
typedef std::uint16_t u16;
typedef std::uint32_t u32;
typedef std::int8_t s8;
typedef std::int16_t s16;
typedef std::int32_t s32;

/* The one tolerance of the whole system: vertex welding, coplanarity, normal
 * and vector-length tests, the invalid-quaternion test, viewing limits. Changing
 * it changes which vertices count as coincident in every stored model. */
#define ZIZ_TOLERANCE 0.004f

/* Frame codes of motion operations. Any other value acts as world axes in the
 * object motion core; operations that check their frame argument refuse it. */
#define ZIZ_FRAME_OWN 0
#define ZIZ_FRAME_WORLD 1
#define ZIZ_FRAME_VIEW 2

/* Position then orientation; laid out exactly as float[7] so operations that
 * take "const float pose[7]" accept &pose.position[0]. */
struct ZIZpose {
    float position[3];    /* x, y, z */
    float orientation[4]; /* quaternion x, y, z, w */
};
static_assert(sizeof(ZIZpose) == 7 * sizeof(float), "ZIZpose must be 7 packed floats");
static_assert(std::is_trivial_v<ZIZpose>);

#endif
