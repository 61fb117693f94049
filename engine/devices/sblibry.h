/* devices/sblibry.h: the Spaceball packet protocol, between the Spaceball
 * driver and a Spaceball 6-degree-of-freedom controller on a serial port.
 *
 * The library frames packets (every packet ends with CR in both
 * directions), escapes or packs their bytes, sends commands, reads and
 * unpacks the device's packets, keeps a copy of the device's settings (the
 * replay table) so it can restore them when the device resets itself, and
 * hands decoded events to a table of replaceable handlers. It serves one
 * device at a time: the sensor set with sb_set_sensor, whose port every
 * read and write uses. All waits are loops on the engine clock
 * (sb_ticks_ms).
 *
 * Bad input from the device never ends the program: bad escapes, overlong
 * packets and packets of the wrong length are reported and skipped, and a
 * malformed reset message is reported and the settings restored anyway.
 */
#ifndef DEVICES_SBLIBRY_H
#define DEVICES_SBLIBRY_H

#include <cstdint>

#include "ziz/records.h"
#include "ziz/types.h"

/* Size of the send and receive buffers, CR included. A packet buffer handed
 * to sb_read_packet or sb_unescape holds SB_PACKET_MAX + 1 bytes. */
#define SB_PACKET_MAX 100

/* Bytes of the protocol. */
#define SB_CR 0x0D
#define SB_XON 0x11
#define SB_XOFF 0x13
#define SB_ESCAPE '^'

/* Replay table: one entry per stored reply, in the order they are replayed
 * after a device reset. */
enum SbReplayEntry {
    SB_REPLAY_A,
    SB_REPLAY_FT,
    SB_REPLAY_FR,
    SB_REPLAY_M,
    SB_REPLAY_N,
    SB_REPLAY_O,
    SB_REPLAY_P,
    SB_REPLAY_R,
    SB_REPLAY_S,
    SB_REPLAY_T,
    SB_REPLAY_X,
    SB_REPLAY_COUNT
};

/* Longest stored reply, letter first. */
#define SB_REPLAY_BYTES 19

/* One stored reply; length 0 marks an empty entry. */
struct SbReplay {
    u8 length;
    u8 bytes[SB_REPLAY_BYTES];
};

/* The handler table: what each decoded packet is handed to. A null slot
 * does nothing. Slot numbers in the comments; sb_handlers_default gives the
 * defaults. */
struct SbHandlers {
    void (*absolute)(float matrix[4][4]);                   /* 0: 'A' reply or 'D' in absolute form */
    void (*nomotion)();                                     /* 1: a 'D' of no motion, or an 'M' enabling none */
    void (*mode)(const char letters[5]);                    /* 2: 'M' reply, its five mode letters */
    void (*bpacket)(const u8* bytes, int length);           /* 3: 'B' packet after its letter */
    void (*delta)(float matrix[4][4]);                      /* 4: 'D' in delta-rotation form */
    void (*percent)(const u8* bytes, int length);           /* 5: '%' packet after its letter */
    void (*message)(const char* text);                      /* 6: 'H' text (default: sb_print_message) */
    void (*query)(const char* text, int length);            /* 7: '?' packet after its letter */
    void (*rotation)(u16 period, s16 x, s16 y, s16 z);      /* 8: 'D' rotation vector */
    void (*translation)(u16 period, s16 x, s16 y, s16 z);   /* 9: 'D' translation */
    void (*other)();                                        /* 10: a packet of any other type */
    void (*pressed)(u16 mask);                              /* 11: buttons newly pressed (9 bits) */
    void (*released)(u16 mask);                             /* 12: buttons newly released */
    void (*reset)(const u8* packet, int length);            /* 13: '@' packet (default: sb_handle_reset) */
    void (*rotationf)(float x, float y, float z);           /* 14: rotation scaled by 2^-14 */
    void (*translationf)(float x, float y, float z);        /* 15: translation scaled by 2^-14 */
};

/* The packet reader: fills packet (SB_PACKET_MAX + 1 bytes) with the next
 * packet; its length, 0 when none, negative for a bad one. */
typedef int (*SbReader)(u8* packet);

/* ---- State -------------------------------------------------------------- */

/* Makes sensor the one whose port the library uses (null: none; reads and
 * writes then do nothing). */
void sb_set_sensor(ZIZsensor* sensor);
/* The current sensor; null when none. */
ZIZsensor* sb_get_sensor();
/* The handler table, for the driver to fill. Never null. */
SbHandlers* sb_handlers();
/* A table of the default handlers (slots 6, 8, 9, 13; the rest null). */
SbHandlers sb_handlers_default();
/* Replaces the packet reader (null: sb_read_packet); returns the old one. */
SbReader sb_set_reader(SbReader reader);
/* A stored reply of the replay table; null for an index out of range. */
const SbReplay* sb_replay(int entry);
/* Expected length of a 'D' packet (0 while none is accepted). */
int sb_data_length();
/* Button bits held according to the last 'K' packet. */
u16 sb_buttons();
/* The encoding-mode letter (0 or not 'p'/'P': escaping; 'p'/'P': packing). */
char sb_encoding();
/* The absolute rotation matrix (rotation in the upper 3 x 3). */
const float (*sb_absolute_matrix())[4];
/* Puts every library state back to its start values: no sensor, empty
 * buffers, escaping mode, no 'D' accepted, no buttons, empty replay table,
 * identity matrices, default handlers and reader. For tests and for a
 * fresh device. */
void sb_clear_state();

/* ---- Sending ------------------------------------------------------------ */

/* Appends a byte to the send buffer as it is; CR ends the packet and sends
 * it. A packet that does not fit SB_PACKET_MAX bytes (CR included) is
 * reported once ("sblibry: Packet being sent is too big!") and dropped at
 * its CR, never sent cut or overwritten. */
void sb_put_char(u8 byte);
/* sb_put_char for each byte of the zero-terminated text. */
void sb_send_string(const char* text);
/* Appends a data byte escaped (escaping mode) or packed (packing mode). */
void sb_put_encoded(u8 byte);
/* sb_put_encoded for count bytes. */
void sb_put_encoded_bytes(const u8* bytes, int count);
/* sb_put_encoded for count pairs of bytes. */
void sb_put_encoded_pairs(const u8* bytes, int pairs);
/* 'M', the text, CR. */
void sb_send_cmd_M(const char* text);
/* 'C', the text, CR. */
void sb_send_cmd_C(const char* text);
/* 'N', value as one 6-bit character, CR. */
void sb_send_cmd_N(int value);
/* 'P', a as two 6-bit characters (bits 11..6, 5..0), b likewise when it is
 * not 0, CR: (2000, 0) is "P_P" and CR. */
void sb_send_cmd_P(u16 a, u16 b);
/* "FR" or "FT", the letter as a 6-bit character, CR. */
void sb_send_cmd_FR(int letter);
void sb_send_cmd_FT(int letter);

/* ---- Receiving ---------------------------------------------------------- */

/* Reads what has arrived and gives the next complete packet, unescaped, in
 * packet (SB_PACKET_MAX + 1 bytes, zero-terminated): its length; 0 when
 * there is none; negative for a bad escape (packet then holds what to dump)
 * or -SB_PACKET_MAX for 100 bytes without a CR (packet holds them; the rest
 * of that packet, up to its CR, is dropped). Empty packets are skipped. */
int sb_read_packet(u8* packet);
/* 1 when a complete packet is buffered, -1 when the buffer is full without
 * one, 0 otherwise. Reads nothing. */
int sb_packet_waiting();
/* Unescapes (or unpacks) count raw bytes into out (count + 1 bytes,
 * zero-terminated). Leading LF bytes are skipped. The length; for a bad
 * escape the negative length of what out then holds ('^' and the byte). */
int sb_unescape(u8* out, const u8* raw, int count);
/* Acts on one packet (letter first), calling the handlers. */
void sb_dispatch_packet(const u8* packet, int length);
/* Reads and dispatches every waiting packet (at most SB_POLL_MAX_PACKETS
 * per call); true when at least one was dispatched. */
bool sb_poll();

/* ---- Device sequences --------------------------------------------------- */

/* Resets the device: XON and CR, 150 ms of reading and dropping, "\r@RESET\r",
 * replay table emptied, absolute matrix identity. With wait: the result of
 * sb_wait_banner(2000); without: 0, and the next sb_sync waits for the
 * banner. 0 or -1. */
int sb_reset(bool wait);
/* Waits up to milliseconds for the banner "@1 Spaceba..." (other packets
 * are dropped, and a lone CR nudges the device while nothing comes); then
 * status queries and sync. 0, or -1 on time-out or a failed sync. */
int sb_wait_banner(int milliseconds);
/* Sends the status queries whose replies fill the replay table. */
void sb_request_status();
/* The sync handshake (or the banner, when a reset without wait left it
 * pending): 0, or -1 when no echo came within 2000 ms. */
int sb_sync();
/* Waits up to milliseconds for the packet " sync", dispatching every other
 * packet; 0 or -1. */
int sb_wait_sync(int milliseconds);
/* Waits up to milliseconds until the receive buffer holds a CR or is full;
 * 0 or -1. */
int sb_wait_cr(int milliseconds);
/* The engine clock in milliseconds. */
std::int64_t sb_ticks_ms();

/* ---- Handlers and decoding ---------------------------------------------- */

/* Default of slot 13: for an "@2" packet sends a lone CR, checks the
 * firmware line and, unless a banner is being handled, replays the stored
 * settings (empty entries skipped). A malformed line is reported ("Invalid
 * reset message from Spaceball\n") and the settings replayed anyway. */
void sb_handle_reset(const u8* packet, int length);
/* Three big-endian signed 16-bit values times 2^-14. */
void sb_decode_vector(const u8 bytes[6], float out[3]);
/* The rotation matrix of three packed angles (upper 3 x 3 of out; the rest
 * of out is the identity's). */
void sb_decode_rotation(const u8 bytes[6], float out[4][4]);
/* Hex dump on standard output, 16 bytes a line with their characters. */
void sb_dump_packet(const u8* bytes, int count);
/* Default of slot 6: "Spaceball message: \n\t%s\n" on standard error. */
void sb_print_message(const char* text);

/* The most packets one sb_poll dispatches, so that a device that never
 * stops sending cannot hold a frame. Far above what a device sends in one
 * frame at 9600 baud (about 30 packets a second). */
#define SB_POLL_MAX_PACKETS 256

#endif
