/* devices/spacecontrol.h: the SpaceControl driver's internal operations:
 * the record reader, the probe, the commands and the decoding. The driver
 * functions themselves are public, in ziz/devices.h.
 *
 * The device speaks short text records ended by CR; every 4-bit value
 * travels as one character of ZIZ_SPACECONTROL_ALPHABET, whose n-th
 * character has n as its low four bits.
 */
#ifndef DEVICES_SPACECONTROL_H
#define DEVICES_SPACECONTROL_H

#include <type_traits>

#include "ziz/devices.h"
#include "ziz/types.h"

#define ZIZ_SPACECONTROL_ALPHABET "0AB3D56GH9:K<MN?"

/* Longest record, CR included; record buffers hold one byte more. */
#define ZIZ_SPACECONTROL_LINE 255

/* Version queries before the device counts as absent. */
#define ZIZ_SPACECONTROL_ATTEMPTS 26

/* Driver data (the sensor's rawdata): the six axes as the read step
 * prepares them, translation x, y, z then rotation x, y, z. */
struct ZIZspacecontrolraw {
    s16 axis[6];
};
static_assert(std::is_trivial_v<ZIZspacecontrolraw>);

/* Reads the waiting records and applies the last of each kind: 'd' axes
 * into the driver data, 'k' keys as the button word (0 without one), 'q'
 * the divisors. */
void _ZIZspacecontrol_read(ZIZsensor* sensor);
/* Reads one record into buffer (ZIZ_SPACECONTROL_LINE + 1 bytes), a byte at
 * a time with non-waiting reads, until a CR is stored, the record is full
 * or 10,000 reads brought nothing more. The bytes stored (0: none);
 * buffer is terminated after them. */
int _ZIZspacecontrol_readline(ZIZsensor* sensor, char* buffer);
/* Copies a record up to and including its CR, at most
 * ZIZ_SPACECONTROL_LINE bytes, and terminates it (to holds
 * ZIZ_SPACECONTROL_LINE + 1 bytes). */
void _ZIZspacecontrol_copyline(char* to, const char* from);
/* Reads and drops the input waiting on the port. */
void _ZIZspacecontrol_flush(ZIZsensor* sensor);
/* Raises the line control and asks for the version; true when the reply
 * contains "SPACE MOUSE". */
bool _ZIZspacecontrol_probe(ZIZsensor* sensor);
/* Asks for the version (up to ZIZ_SPACECONTROL_ATTEMPTS reads, a second
 * apart while nothing comes); the reply from its second character (""
 * when none came). The text lives in the driver until the next call. */
const char* _ZIZspacecontrol_version(ZIZsensor* sensor);
/* Writes the text; the bytes written. */
int _ZIZspacecontrol_send(ZIZsensor* sensor, const char* text);
/* Writes one byte; the bytes written (1 or 0). */
int _ZIZspacecontrol_putc(ZIZsensor* sensor, char byte);
/* The commands; each is sent only when its first byte was written. */
void _ZIZspacecontrol_send_m(ZIZsensor* sensor, int a, int b, int c); /* 'm', nibble of a<<2|b<<1|c */
void _ZIZspacecontrol_send_z(ZIZsensor* sensor);                      /* 'z' */
void _ZIZspacecontrol_send_q(ZIZsensor* sensor, int a, int b);        /* 'q', a, b */
void _ZIZspacecontrol_send_p(ZIZsensor* sensor, int a, int b);        /* 'p', a, b */
void _ZIZspacecontrol_send_n(ZIZsensor* sensor, int a);               /* 'n', a */
/* Decodes a 'd' record (letter first) into six axes; all 0 unless its 24
 * characters after the letter are all in the alphabet, each in its own
 * place. */
void _ZIZspacecontrol_decode(s16 out[6], const char* record);
/* The low four bits of a character. */
int _ZIZspacecontrol_nibble(char c);

/* The translation and rotation divisors (1000.0 at start). */
float _ZIZspacecontrol_divisor(int which);
/* Puts the driver-wide state back to its start (axes 0, divisors 1000.0). */
void _ZIZspacecontrol_reset();

#endif
