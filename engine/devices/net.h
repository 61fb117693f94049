/* devices/net.h: the engine's UDP channel: its inner steps and the frame's
 * two operations. The public operations (open, close, settings, send,
 * read) are in ziz/devices.h.
 *
 * Records written during a frame are gathered into one packet of at most
 * 512 bytes ("ZIZ", the type 'D', then the records); the frame sends it to
 * the group's broadcast address and takes in at most one received packet
 * into an 8192-byte ring, from which the records are read. A packet is
 * accepted only from another host of the group (same network under the
 * mask) and from the channel's port, and only when it begins with "ZIZ".
 */
#ifndef DEVICES_NET_H
#define DEVICES_NET_H

#include "ziz/types.h"

#define ZIZ_NET_PACKET 512  /* largest datagram, header included */
#define ZIZ_NET_RECORDS 508 /* record bytes of a packet */
#define ZIZ_NET_RING 8192   /* receive ring */
#define ZIZ_NET_PORT 1233   /* port at start */

/* Sends the records pending in the outgoing packet and polls once; does
 * nothing (polling included) while the channel is closed or nothing is
 * pending. Never blocks; send errors are not reported. */
void _ZIZnet_flush();

/* Offers a packet left over from an earlier poll to the ring again, then
 * takes in at most one received packet; does nothing while the channel is
 * closed. Never blocks. */
void _ZIZnet_poll();

/* Parses a dotted mask text (at most 15 characters, four numbers) into
 * four bytes, first byte first; false when malformed. */
bool _ZIZnet_parseaddress(const char* text, u8 out[4]);

/* Stores a packet's record bytes into the ring (type 'D' only; other types
 * are dropped and count as stored). False when they do not fit. */
bool _ZIZnet_store(u8 type, const u8* bytes, int count);

/* The ring's byte count. */
int _ZIZnet_held();

/* Replaces the host-name lookup and the broadcast address (both IPv4 in
 * host order) for the next opens; a destination of 0 is made from the own
 * address and the mask as the lookup's would be; 0, 0 goes back to the
 * lookup. Lets a test keep the channel on the loopback. */
void _ZIZnet_setaddresses(u32 own, u32 destination);
/* Where the channel sends its packets (IPv4, host order). */
u32 _ZIZnet_destination();

/* Hooks of a multicast group: nothing to join or leave; 0. */
int _ZIZnet_joingroup();
int _ZIZnet_leavegroup();

#endif
