/* ziz/light.h: lights, the ambient light and light files.
 *
 * At most seven lights are on at once (renderer slots 1..7; slot 0 is the
 * ambient light). A null light is ignored by setters; getters give the value
 * in their comment. Intensities lie in 0.004..1, colours components 0..1
 * (set and read as bytes 0..255), angles are radians.
 */
#ifndef ZIZ_LIGHT_H
#define ZIZ_LIGHT_H

#include "ziz/records.h"
#include "ziz/types.h"

/* ------------------------------------------------------------------ */
/* Creation, switching, deletion. Every creator returns the new light */
/* switched on, or null when the intensity is below 0.004, seven       */
/* lights are on, or a direction is shorter than 0.004.               */
/* ------------------------------------------------------------------ */

/* A directed light at the origin shining along direction. The caller's
 * direction is normalised in place (by every creator that takes one). */
ZIZlight* ZIZlight_newdirected(float direction[3], float intensity);
/* A directed light with a stored position (the old light-file entry). */
ZIZlight* ZIZlight_newdirectedold(const float position[3], float direction[3], float intensity);
/* A point light, attenuation 1, 0, 0. */
ZIZlight* ZIZlight_newpoint(const float position[3], float intensity);
/* A spot light; also null (with a warning) for an exponent that is neither 0
 * nor in 1..128 or an angle outside 0..1.5707964. */
ZIZlight* ZIZlight_newspot(const float position[3], float direction[3], float intensity, float exponent,
                           float angle);
/* Switches the light on when fewer than seven are on. */
void ZIZlight_on(ZIZlight* light);
/* Switches the light off. */
void ZIZlight_off(ZIZlight* light);
/* Takes the light from its list, frees its slot and the record; a light on
 * neither list is left alone. */
void ZIZlight_delete(ZIZlight* light);
/* Deletes every light of both lists. */
void ZIZlight_deleteall(void);
/* The next light of its list; null for null. */
ZIZlight* ZIZlight_next(ZIZlight* light);

/* ------------------------------------------------------------------ */
/* Settings.                                                          */
/* ------------------------------------------------------------------ */

/* Sets the world position. */
void ZIZlight_setposition(ZIZlight* light, const float position[3]);
/* Normalises the caller's vector in place and stores it; vectors shorter
 * than 0.004 are ignored. */
void ZIZlight_setdirection(ZIZlight* light, float direction[3]);
/* Sets the intensity; below 0.004 ignored, above 1 clamped. */
void ZIZlight_setintensity(ZIZlight* light, float intensity);
/* Sets the colour from bytes (each / 255). */
void ZIZlight_setrgb(ZIZlight* light, u8 red, u8 green, u8 blue);
/* Sets a spot light's cone angle (0..1.5707964); other values and other
 * lights ignored. */
void ZIZlight_setangle(ZIZlight* light, float angle);
/* Sets a spot light's exponent (0 or 1..128); others ignored. */
void ZIZlight_setexponent(ZIZlight* light, float exponent);
/* Sets a point or spot light's attenuation (constant at least 0.004, the
 * others at least 0); otherwise ignored. */
void ZIZlight_setattenuation(ZIZlight* light, float constant, float linear, float quadratic);
/* Stores the caller's free word. */
void ZIZlight_setdata(ZIZlight* light, uintptr_t data);
/* Sets the ambient intensity when it differs and lies in 0..1. */
void ZIZlight_setambient(float intensity);
/* Sets the ambient colour. */
void ZIZlight_setambientrgb(u8 red, u8 green, u8 blue);
/* Attaches a sensor (frame 2 viewpoint axes, else world) once; nothing for
 * null arguments, frame 0 or an attached sensor. */
void ZIZlight_attachsensor(ZIZlight* light, ZIZsensor* sensor, s16 frame);
/* Detaches a sensor; nothing when absent. */
void ZIZlight_detachsensor(ZIZlight* light, ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Queries.                                                           */
/* ------------------------------------------------------------------ */

/* out = the world position; untouched for null. */
void ZIZlight_getposition(ZIZlight* light, float out[3]);
/* out = the unit direction; untouched for null. */
void ZIZlight_getdirection(ZIZlight* light, float out[3]);
/* The intensity; 0.0 for null. */
float ZIZlight_getintensity(ZIZlight* light);
/* 0 directed, 1 point, 2 spot; 0 for null. */
s32 ZIZlight_gettype(ZIZlight* light);
/* The spot cone angle; -1.0 for other lights and null. */
float ZIZlight_getangle(ZIZlight* light);
/* The spot exponent; -1.0 for other lights and null. */
float ZIZlight_getexponent(ZIZlight* light);
/* The colour as bytes (component * 255, truncated); untouched for null. */
void ZIZlight_getrgb(ZIZlight* light, u8* red, u8* green, u8* blue);
/* The attenuation factors; 1, 0, 0 for directed lights and null. */
void ZIZlight_getattenuation(ZIZlight* light, float* constant, float* linear, float* quadratic);
/* The caller's free word; 0 for null. */
uintptr_t ZIZlight_getdata(ZIZlight* light);
/* The ambient intensity 0..1. */
float ZIZlight_getambient(void);
/* Copies the ambient colour bytes out. */
void ZIZlight_getambientrgb(u8* red, u8* green, u8* blue);

/* ------------------------------------------------------------------ */
/* Light files.                                                       */
/* ------------------------------------------------------------------ */

/* Makes every valid light of the file; 1 when it could be opened. */
[[nodiscard]] u8 ZIZlight_load(const char* file);
/* Writes the ambient light and every light; 0 when the file cannot be
 * saved (ZIZsave_open's rules: a failed save leaves the old file as it was,
 * a name that is no regular file is refused). */
[[nodiscard]] u8 ZIZlight_save(const char* file);

/* ------------------------------------------------------------------ */
/* In a reference frame F (a ZIZpose; nothing happens for a null one). */
/* ------------------------------------------------------------------ */

/* out = position in F; 0,0,0 when the guard fails. */
void ZIZlight_getpositioninframe(ZIZlight* light, float out[3], const ZIZpose* frame);
/* out = direction in F; 0,0,0 when the guard fails. */
void ZIZlight_getdirectioninframe(ZIZlight* light, float out[3], const ZIZpose* frame);
/* Sets the position given in F. */
void ZIZlight_setpositioninframe(ZIZlight* light, const float position[3], const ZIZpose* frame);
/* Sets the direction given in F. */
void ZIZlight_setdirectioninframe(ZIZlight* light, const float direction[3], const ZIZpose* frame);

#endif
