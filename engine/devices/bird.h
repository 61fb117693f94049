/* devices/bird.h: the Bird driver's inner steps. The driver functions are
 * public, in ziz/devices.h.
 *
 * A record is three position words, nine matrix words and the button byte
 * (25 bytes), and in group mode the bird's address (26 bytes). Words are
 * little-endian and carry their value shifted left by one bit.
 */
#ifndef DEVICES_BIRD_H
#define DEVICES_BIRD_H

#include <cstdio>

#include "ziz/devices.h"
#include "ziz/types.h"

#define ZIZ_BIRD_MAX 14        /* birds of a flock */
#define ZIZ_BIRD_CONFIG "bird.dat"
#define ZIZ_BIRD_CONFIG_BYTES 36

/* Hemisphere switching, in raw position units: a reading within PLANE of
 * the boundary plane whose other components jump by JUMP or more to within
 * MIRROR of the mirror image of the previous reading has crossed it. */
#define ZIZ_BIRD_PLANE 700.0f
#define ZIZ_BIRD_JUMP 3500.0f
#define ZIZ_BIRD_MIRROR 4000.0f

/* Reads a configuration file: a title line, then 36 lines of one integer
 * each (lines of at most 80 characters; the rest of a longer one is passed
 * over), whose low bytes fill block. The number of lines read: 37 when the
 * block is complete, fewer when the file ended early (block then partly
 * filled). */
int _ZIZbird_parseconfig(std::FILE* file, u8 block[ZIZ_BIRD_CONFIG_BYTES]);
/* Sends the configuration block of "bird.dat" in the working directory:
 * 1 sent, 0 not sent (no file, or a malformed one, reported), -1 the port
 * took fewer than all its bytes. */
int _ZIZbird_readconfig(ZIZsensor* sensor);
/* Reads one record: the button byte (0 or more) with position, quaternion
 * and the record's bird index (0-based; in single mode the first address);
 * -1 no complete record; -2 a stall (warned). */
int _ZIZbird_readrecord(ZIZserialport* port, float position[3], float quat[4], int* index, bool wait);
/* Decodes a record's words into engine position and quaternion. */
void _ZIZbird_decode(const u8* record, float position[3], float quat[4]);
void _ZIZbird_sethemisphere(ZIZsensor* sensor, int hemisphere);
int _ZIZbird_gethemisphere(ZIZsensor* sensor);
/* Sends the hemisphere command of the sensor's bird (1..6; others send
 * nothing); true when sent. */
bool _ZIZbird_sendhemisphere(ZIZsensor* sensor, int hemisphere);

/* True when the move from previous to position (raw engine positions) went
 * across the boundary of the hemisphere (1..6; others never). */
bool _ZIZbird_hemispherecross(const float previous[3], const float position[3], int hemisphere);
/* The hemisphere of a position from its largest component: x gives 5 left
 * (x <= 0) or 6 right, y 3 upper (y <= 0) or 4 lower, z 1 forward (z >= 0)
 * or 2 aft; ties go to y, then z. */
int _ZIZbird_fliphemisphere(const float position[3], int hemisphere);

/* The flock's bird count and record length; 0 while no bird port is open. */
int _ZIZbird_count();
int _ZIZbird_recordlength();
/* Forgets the flock (no port, no transmitter): a fresh driver. */
void _ZIZbird_reset();

#endif
