/* devices/tracker.h: what the tracker drivers (Polhemus, Logitech and
 * CrystalEyesVR, Fastrak, Bird) share: no motion, the translation scale
 * with its constraint bits, a reading made relative and stored through the
 * sensor's own operations, small port writes, text frames scanned safely
 * and little-endian fields.
 */
#ifndef DEVICES_TRACKER_H
#define DEVICES_TRACKER_H

#include "ziz/devices.h"
#include "ziz/records.h"
#include "ziz/types.h"

/* No motion this frame: translation 0, identity rotation. */
void _ZIZtracker_nomotion(ZIZsensor* sensor);
/* Each component times factor, or 0 when its bit (ZIZ_NO_TX, _TY, _TZ) is
 * set in constraints. */
void _ZIZtracker_scale(float translation[3], float factor, u16 constraints);
/* A new absolute reading: the change since the last one (ZIZsensor_getdelta),
 * its translation times factor under the sensor's translation constraint
 * bits, becomes the relative record; the reading becomes the last one. A
 * reading that is not finite (a garbled device stream) is no motion and is
 * not kept. */
void _ZIZtracker_apply(ZIZsensor* sensor, const float position[3], const float orientation[4], float factor);
/* True when all n values are finite numbers. */
bool _ZIZtracker_finite(const float* values, int n);

/* Writes length bytes (text with a negative length); true when all went. */
bool _ZIZtracker_write(ZIZserialport* port, const void* data, int length);
/* Writes one byte; true when it went. */
bool _ZIZtracker_putc(ZIZserialport* port, u8 byte);
/* Reads and drops up to count (<= 256) bytes waiting, without waiting. */
void _ZIZtracker_drain(ZIZserialport* port, int count);
/* Reads, without waiting, what has arrived of a record of whole bytes of
 * which buffer already holds fill; the new fill. A failed read, or a port
 * that answers more than was asked, adds nothing. */
int _ZIZtracker_gather(ZIZserialport* port, u8* buffer, int fill, int whole);

/* Scans count (<= 12) numbers of 7 characters each from a text frame of
 * size bytes after its 3-byte header. The frame is copied into a
 * terminated buffer first, so the scan never runs past the bytes read.
 * True when all count numbers were read and are finite. */
bool _ZIZtracker_scan(const u8* frame, int size, int count, float* out);

/* Little-endian fields. */
s16 _ZIZtracker_s16(const u8* p);
float _ZIZtracker_f32(const u8* p);

#endif
