/* core/light.h: the engine-internal side of lights (the public ZIZlight_
 * operations are in ziz/light.h).
 */
#ifndef CORE_LIGHT_H
#define CORE_LIGHT_H

#include "ziz/records.h"

/* The common creator: a light of the type with the position (null: the
 * origin) and the direction (null: 0, 0, 1; otherwise normalised in place),
 * white, attenuation 1, 0, 0, intensity clamped to 1, switched on. Null,
 * without a message, for an intensity below 0.004, while seven lights are
 * on, or without a universe; null with a warning for a direction shorter
 * than 0.004 (directed and spot lights). */
ZIZlight* _ZIZlight_new(const float position[3], float direction[3], float intensity, s16 type);

/* 1 while fewer than seven lights are on; 0 otherwise and without a
 * universe. */
u8 _ZIZlight_canturnon();

/* Moves the light by the relative record of each attached sensor (the
 * motion stage calls it for every light that is on). Null: nothing. */
void _ZIZlight_updatesensors(ZIZlight* light);

/* Frees every renderer slot but the ambient light's, as at process start.
 * For tests that drop lights without deleting them. */
void _ZIZlight_resetslots();

#endif
