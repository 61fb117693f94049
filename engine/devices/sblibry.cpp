/* devices/sblibry.cpp: the Spaceball packet protocol (see sblibry.h).
 *
 * Framing: every packet ends with CR. Data bytes inside a packet travel
 * escaped ('^' and the byte with bit 0x40 set for CR, XON, XOFF and '^') or,
 * once the device has chosen packing ('C' reply with 'p' or 'P'), as 6-bit
 * groups after a '^'. Commands and their texts go out as they are; only the
 * replayed settings go through the encoder.
 *
 * Reading never waits: sb_read_packet takes what has arrived and hands out
 * complete packets one at a time. The waits of the device sequences (reset,
 * banner, sync) are loops on the engine clock, each with its deadline.
 *
 * Nested reads: a handler may itself read packets (the driver's reset
 * handler syncs with the device), so every reading loop keeps its packet in
 * a buffer of its own and only the receive buffer is shared; a packet is
 * removed from it before it is handed out.
 */
#include "devices/sblibry.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "win32/system.h" // w32_clock

#include "core/services.h"
#include "devices/serial.h"

/* How long a reset reads and drops what the device still sends. */
#define SB_RESET_DRAIN_MS 150
/* How long a banner or sync echo is waited for. */
#define SB_ANSWER_MS 2000
/* How long one wait for a CR lasts while nothing comes. */
#define SB_CR_WAIT_MS 100

/* Scale of the device's 16-bit vectors: 2^-14. */
#define SB_VECTOR_SCALE (1.0f / 16384.0f)
/* Scale of a packed angle word (its two low bits cleared). */
#define SB_ANGLE_SCALE 2.1828342e-05f

/* The library's state. One instance: the library serves one device, the
 * current sensor's, on the one thread. sb_clear_state puts it back. */
struct SbState {
    ZIZsensor* sensor; /* whose port is used; null: none */

    /* Sending: the packet being built. 0 <= fill <= SB_PACKET_MAX. */
    u8 send[SB_PACKET_MAX];
    int fill;
    bool sendoverflow; /* the packet outgrew the buffer: dropped at its CR */
    bool packing;      /* a '^' has started packing in this packet */
    u32 pendingbits;   /* low npending bits not yet sent as a group */
    int npending;      /* 0, 2 or 4 */

    /* Receiving: 0 <= scan <= received <= SB_PACKET_MAX. */
    u8 receive[SB_PACKET_MAX];
    int received;
    int scan;        /* where the search for CR goes on */
    bool overlong;   /* the packet at the front outgrew the buffer */

    char encoding;   /* from 'C': 'p' or 'P' packing, anything else escaping */
    char encoding2;  /* the 'C' reply's second letter */

    /* Layout of 'D' packets, from the last 'M' reply. */
    int datalength;  /* expected length, 0: none accepted */
    bool period;     /* the period leads the data */
    char modes[5];

    u16 buttons;     /* 9 bits held by the last 'K' */
    bool nomotion;   /* of the 'D' being dispatched */

    SbReplay replay[SB_REPLAY_COUNT];
    bool suppressreplay; /* the first banner is being handled */
    bool bannerpending;  /* a reset without wait: next sync waits for the banner */

    float absolute[4][4];
    float delta[4][4];

    SbHandlers handlers;
    SbReader reader; /* never null */
};

static SbState start_state();
static SbState s_sb = start_state();

static void append_raw(u8 byte);
static void send_packet();
static void pack_byte(u8 byte);
static void flush_group();
static u8 six_bit_char(int value);
static bool is_plain(u8 byte);
static int read_port(u8* buffer, int count);
static void store_reply(int entry, const u8* packet, int length);
static void dispatch_data(const u8* packet, int length);
static void dispatch_mode(const u8* packet);
static void dispatch_keys(const u8* packet);
static void report_bad(const u8* packet, int length);
static void identity(float m[4][4]);
static void on_rotation_default(u16 period, s16 x, s16 y, s16 z);
static void on_translation_default(u16 period, s16 x, s16 y, s16 z);
static s16 be16(const u8* bytes);

/* ---- State -------------------------------------------------------------- */

void sb_set_sensor(ZIZsensor* sensor) {
    s_sb.sensor = sensor;
}

ZIZsensor* sb_get_sensor() {
    return s_sb.sensor;
}

SbHandlers* sb_handlers() {
    return &s_sb.handlers;
}

SbHandlers sb_handlers_default() {
    SbHandlers h;
    std::memset(&h, 0, sizeof h);
    h.message = sb_print_message;
    h.rotation = on_rotation_default;
    h.translation = on_translation_default;
    h.reset = sb_handle_reset;
    return h;
}

SbReader sb_set_reader(SbReader reader) {
    SbReader old = s_sb.reader;
    s_sb.reader = reader != nullptr ? reader : sb_read_packet;
    return old;
}

const SbReplay* sb_replay(int entry) {
    return entry >= 0 && entry < SB_REPLAY_COUNT ? &s_sb.replay[entry] : nullptr;
}

int sb_data_length() {
    return s_sb.datalength;
}

u16 sb_buttons() {
    return s_sb.buttons;
}

char sb_encoding() {
    return s_sb.encoding;
}

const float (*sb_absolute_matrix())[4] {
    return s_sb.absolute;
}

void sb_clear_state() {
    s_sb = start_state();
}

/* ---- Sending ------------------------------------------------------------ */

void sb_put_char(u8 byte) {
    if (byte != SB_CR) {
        append_raw(byte);
        return;
    }
    // A partial last group goes out with its low bits 0.
    if (s_sb.packing) flush_group();
    append_raw(SB_CR);
    send_packet();
}

void sb_send_string(const char* text) {
    if (text == nullptr) return;
    for (const char* p = text; *p != '\0'; p++) sb_put_char((u8)*p);
}

void sb_put_encoded(u8 byte) {
    bool packingmode = s_sb.encoding == 'p' || s_sb.encoding == 'P';
    if (!packingmode) {
        if (byte == SB_CR || byte == SB_XON || byte == SB_XOFF || byte == SB_ESCAPE) {
            append_raw(SB_ESCAPE);
            append_raw((u8)(byte | 0x40));
        } else {
            append_raw(byte);
        }
        return;
    }
    if (!s_sb.packing) {
        if (is_plain(byte)) {
            append_raw(byte);
            return;
        }
        append_raw(SB_ESCAPE);
        s_sb.packing = true;
    }
    pack_byte(byte);
}

void sb_put_encoded_bytes(const u8* bytes, int count) {
    if (bytes == nullptr) return;
    for (int i = 0; i < count; i++) sb_put_encoded(bytes[i]);
}

void sb_put_encoded_pairs(const u8* bytes, int pairs) {
    sb_put_encoded_bytes(bytes, pairs * 2);
}

void sb_send_cmd_M(const char* text) {
    sb_put_char('M');
    sb_send_string(text);
    sb_put_char(SB_CR);
}

void sb_send_cmd_C(const char* text) {
    sb_put_char('C');
    sb_send_string(text);
    sb_put_char(SB_CR);
}

void sb_send_cmd_N(int value) {
    sb_put_char('N');
    sb_put_char(six_bit_char(value));
    sb_put_char(SB_CR);
}

void sb_send_cmd_P(u16 a, u16 b) {
    sb_put_char('P');
    sb_put_char(six_bit_char(a >> 6));
    sb_put_char(six_bit_char(a));
    if (b != 0) {
        sb_put_char(six_bit_char(b >> 6));
        sb_put_char(six_bit_char(b));
    }
    sb_put_char(SB_CR);
}

void sb_send_cmd_FR(int letter) {
    sb_send_string("FR");
    sb_put_char(six_bit_char(letter));
    sb_put_char(SB_CR);
}

void sb_send_cmd_FT(int letter) {
    sb_send_string("FT");
    sb_put_char(six_bit_char(letter));
    sb_put_char(SB_CR);
}

/* ---- Receiving ---------------------------------------------------------- */

int sb_read_packet(u8* packet) {
    if (packet == nullptr) return 0;
    int room = SB_PACKET_MAX - s_sb.received;
    if (room > 0) s_sb.received += read_port(s_sb.receive + s_sb.received, room);

    // Two refills at most per call: a device that streams without CRs is
    // dropped a buffer at a time, never read in a loop without end.
    for (int refills = 0;;) {
        while (s_sb.scan < s_sb.received && s_sb.receive[s_sb.scan] != SB_CR) s_sb.scan++;
        if (s_sb.scan < s_sb.received) {
            int end = s_sb.scan;
            int length = 0;
            if (s_sb.overlong)
                s_sb.overlong = false; // the tail of the overlong packet: dropped
            else
                length = sb_unescape(packet, s_sb.receive, end);
            s_sb.received -= end + 1;
            std::memmove(s_sb.receive, s_sb.receive + end + 1, (std::size_t)s_sb.received);
            s_sb.scan = 0;
            if (length != 0) return length;
            continue; // an empty or dropped packet: look at the next one
        }
        if (s_sb.received < SB_PACKET_MAX) return 0;
        if (!s_sb.overlong) {
            s_sb.overlong = true;
            std::memcpy(packet, s_sb.receive, SB_PACKET_MAX);
            packet[SB_PACKET_MAX] = 0;
            return -SB_PACKET_MAX;
        }
        if (refills++ == 2) return 0;
        s_sb.received = read_port(s_sb.receive, SB_PACKET_MAX);
        s_sb.scan = 0;
    }
}

int sb_packet_waiting() {
    if (std::memchr(s_sb.receive, SB_CR, (std::size_t)s_sb.received) != nullptr) return 1;
    return s_sb.received >= SB_PACKET_MAX ? -1 : 0;
}

int sb_unescape(u8* out, const u8* raw, int count) {
    if (out == nullptr) return 0;
    out[0] = 0;
    if (raw == nullptr || count <= 0) return 0;
    int i = 0;
    while (i < count && raw[i] == '\n') i++;
    int n = 0;
    if (s_sb.encoding == 'p' || s_sb.encoding == 'P') {
        while (i < count && raw[i] != SB_ESCAPE) out[n++] = raw[i++];
        if (i < count) i++; // the '^' that starts the groups
        u32 bits = 0;
        int nbits = 0;
        for (; i < count; i++) {
            bits = (bits << 6) | (u32)((raw[i] & 0x7F) & 0x3F);
            nbits += 6;
            if (nbits >= 8) {
                nbits -= 8;
                out[n++] = (u8)(bits >> nbits);
                bits &= (1u << nbits) - 1;
            }
        }
        out[n] = 0;
        return n;
    }
    for (; i < count; i++) {
        if (raw[i] != SB_ESCAPE) {
            out[n++] = raw[i];
            continue;
        }
        u8 next = i + 1 < count ? raw[i + 1] : 0;
        if (next == 'M' || next == 'Q' || next == 'S') {
            out[n++] = (u8)(next & 0x1F);
        } else if (next == SB_ESCAPE) {
            out[n++] = SB_ESCAPE;
        } else {
            // A bad escape ends the packet: what remains is its evidence.
            out[0] = SB_ESCAPE;
            int bad = 1;
            if (i + 1 < count) out[bad++] = next;
            out[bad] = 0;
            return -bad;
        }
        i++;
    }
    out[n] = 0;
    return n;
}

void sb_dispatch_packet(const u8* packet, int length) {
    if (packet == nullptr || length < 1) return;
    if (length > SB_PACKET_MAX) length = SB_PACKET_MAX;
    // Text slots get a terminated copy: the packet need not be terminated.
    char text[SB_PACKET_MAX + 1];
    std::memcpy(text, packet + 1, (std::size_t)(length - 1));
    text[length - 1] = '\0';
    const SbHandlers& h = s_sb.handlers;

    switch (packet[0]) {
    case '%': if (h.percent) h.percent(packet + 1, length - 1); return;
    case '?': if (h.query) h.query(text, length - 1); return;
    case '@':
        s_sb.datalength = 0;
        if (h.reset) h.reset(packet, length);
        return;
    case 'A':
        if (length != 7) return;
        store_reply(SB_REPLAY_A, packet, length);
        sb_decode_rotation(packet + 1, s_sb.absolute);
        if (h.absolute) h.absolute(s_sb.absolute);
        return;
    case 'B': if (h.bpacket) h.bpacket(packet + 1, length - 1); return;
    case 'C':
        if (length != 3) return; // a length of 5 is a reply the library does not use
        s_sb.encoding = (char)packet[1];
        s_sb.encoding2 = (char)packet[2];
        s_sb.npending = 0;
        s_sb.pendingbits = 0;
        return;
    case 'D':
        if (s_sb.datalength != 0 && length == s_sb.datalength) {
            dispatch_data(packet, length);
        } else {
            // Out of step with the device: ask for its mode and new data.
            sb_send_string("m\r");
            sb_send_string("d\r");
        }
        return;
    case 'E':
        if (length < 2) return;
        for (int i = 1; i < length; i++) {
            sb_put_char('h');
            sb_put_char(packet[i]);
            sb_put_char(SB_CR);
        }
        return;
    case 'F':
        if (length != 3) return;
        if (packet[1] == 'T') store_reply(SB_REPLAY_FT, packet, length);
        if (packet[1] == 'R') store_reply(SB_REPLAY_FR, packet, length);
        return;
    case 'H': if (h.message) h.message(text); return;
    case 'K': if (length == 3) dispatch_keys(packet); return;
    case 'M': if (length == 6) dispatch_mode(packet); return;
    case 'N': if (length == 2) store_reply(SB_REPLAY_N, packet, length); return;
    case 'O': if (length == 7) store_reply(SB_REPLAY_O, packet, length); return;
    case 'P': if (length == 5) store_reply(SB_REPLAY_P, packet, length); return;
    case 'R': if (length == 10) store_reply(SB_REPLAY_R, packet, length); return;
    case 'S': if (length == 3) store_reply(SB_REPLAY_S, packet, length); return;
    case 'T': if (length == 10) store_reply(SB_REPLAY_T, packet, length); return;
    case 'X': if (length == 7) store_reply(SB_REPLAY_X, packet, length); return;
    default: if (h.other) h.other(); return;
    }
}

bool sb_poll() {
    u8 packet[SB_PACKET_MAX + 1];
    bool dispatched = false;
    for (int i = 0; i < SB_POLL_MAX_PACKETS; i++) {
        int n = s_sb.reader(packet);
        if (n == 0) break;
        if (n < 0) {
            report_bad(packet, -n);
            continue;
        }
        sb_dispatch_packet(packet, n);
        dispatched = true;
    }
    return dispatched;
}

/* ---- Device sequences --------------------------------------------------- */

int sb_reset(bool wait) {
    sb_put_char(SB_XON);
    sb_put_char(SB_CR);
    u8 packet[SB_PACKET_MAX + 1];
    std::int64_t deadline = sb_ticks_ms() + SB_RESET_DRAIN_MS;
    while (sb_ticks_ms() < deadline) {
        while (s_sb.reader(packet) != 0 && sb_ticks_ms() < deadline) {
        }
        (void)sb_wait_cr((int)(deadline - sb_ticks_ms()));
    }
    sb_send_string("\r@RESET\r");
    std::memset(s_sb.replay, 0, sizeof s_sb.replay);
    identity(s_sb.absolute);
    if (wait) return sb_wait_banner(SB_ANSWER_MS);
    s_sb.bannerpending = true;
    return 0;
}

int sb_wait_banner(int milliseconds) {
    static const char BANNER[] = "@1 Spaceball";
    u8 packet[SB_PACKET_MAX + 1];
    std::int64_t deadline = sb_ticks_ms() + milliseconds;
    while (sb_ticks_ms() < deadline) {
        int n = s_sb.reader(packet);
        if (n >= 11 && std::memcmp(packet, BANNER, 11) == 0) {
            s_sb.suppressreplay = true;
            sb_request_status();
            int result = sb_sync();
            s_sb.suppressreplay = false;
            return result;
        }
        if (n == 0) {
            (void)sb_wait_cr(SB_CR_WAIT_MS);
            sb_put_char(SB_CR); // a lone CR nudges a device that has not spoken
        }
    }
    return -1;
}

void sb_request_status() {
    sb_send_string("\ra\rf\rk\rm\rn\ro\rp\rr\rs\rt\rx\r");
}

int sb_sync() {
    if (s_sb.bannerpending) {
        s_sb.bannerpending = false;
        return sb_wait_banner(SB_ANSWER_MS);
    }
    sb_send_string("%sync\r");
    return sb_wait_sync(SB_ANSWER_MS);
}

int sb_wait_sync(int milliseconds) {
    u8 packet[SB_PACKET_MAX + 1];
    std::int64_t deadline = sb_ticks_ms() + milliseconds;
    while (sb_ticks_ms() < deadline) {
        int n = s_sb.reader(packet);
        if (n == 5 && std::memcmp(packet, " sync", 5) == 0) return 0;
        if (n > 0)
            sb_dispatch_packet(packet, n);
        else if (n < 0)
            report_bad(packet, -n);
        else
            (void)sb_wait_cr(SB_CR_WAIT_MS);
    }
    return -1;
}

int sb_wait_cr(int milliseconds) {
    std::int64_t deadline = sb_ticks_ms() + milliseconds;
    for (;;) {
        if (s_sb.received >= SB_PACKET_MAX ||
            std::memchr(s_sb.receive, SB_CR, (std::size_t)s_sb.received) != nullptr)
            return 0;
        if (sb_ticks_ms() >= deadline) return -1;
        s_sb.received += read_port(s_sb.receive + s_sb.received, SB_PACKET_MAX - s_sb.received);
    }
}

std::int64_t sb_ticks_ms() {
    return w32_clock();
}

/* ---- Handlers and decoding ---------------------------------------------- */

void sb_handle_reset(const u8* packet, int length) {
    if (packet == nullptr || length < 2 || packet[1] != '2') return;
    sb_put_char(SB_CR);
    char line[SB_PACKET_MAX + 1];
    int n = length > SB_PACKET_MAX ? SB_PACKET_MAX : length;
    std::memcpy(line, packet, (std::size_t)n);
    line[n] = '\0';
    int major = 0, minor = 0;
    // The device did reset whatever its line says: report a garbled line
    // and restore the settings all the same.
    if (std::sscanf(line, "@2 Firmware version %d.%d created on %*s", &major, &minor) != 2)
        ZIZreport_warning("Invalid reset message from Spaceball\n");
    if (s_sb.suppressreplay) return;
    for (const SbReplay& entry : s_sb.replay) {
        if (entry.length == 0) continue; // nothing was reported: nothing to restore
        sb_put_char(entry.bytes[0]);
        sb_put_encoded_bytes(entry.bytes + 1, entry.length - 1);
        sb_put_char(SB_CR);
    }
}

void sb_decode_vector(const u8 bytes[6], float out[3]) {
    for (int i = 0; i < 3; i++) out[i] = (float)be16(bytes + 2 * i) * SB_VECTOR_SCALE;
}

void sb_decode_rotation(const u8 bytes[6], float m[4][4]) {
    float s[3], c[3];
    for (int i = 0; i < 3; i++) {
        u16 word = (u16)((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        float v = (float)(s16)(word & 0xFFFC) * SB_ANGLE_SCALE;
        float derived = std::sqrt(std::fmax(0.0f, 1.0f - v * v));
        if (word & 1) derived = -derived;
        if (word & 2) {
            c[i] = v;
            s[i] = derived;
        } else {
            s[i] = v;
            c[i] = derived;
        }
    }
    int smallest = std::fabs(s[2]) < std::fabs(s[0]) ? 2 : 0;
    if (smallest == 0 ? std::fabs(s[1]) < std::fabs(s[0]) : std::fabs(s[1]) <= std::fabs(s[2])) smallest = 1;
    int which = smallest * 2 + (c[smallest] < 0.0f ? 1 : 0);

    const float s0 = s[0], s1 = s[1], s2 = s[2], c0 = c[0], c1 = c[1], c2 = c[2];
    identity(m);
    switch (which) {
    case 0:
        m[0][0] = c2 * c1 + s1 * s0 * s2; m[0][1] = s2 * c1 - s1 * s0 * c2; m[0][2] = s1 * c0;
        m[1][0] = -c0 * s2;               m[1][1] = c2 * c0;                m[1][2] = s0;
        m[2][0] = -(c2 * s1 - c1 * s0 * s2); m[2][1] = -(s2 * s1 + c1 * s0 * c2); m[2][2] = c1 * c0;
        break;
    case 1:
        m[0][0] = c2 * c1 - s2 * s0 * s1;    m[0][1] = s2 * c0;  m[0][2] = s2 * s0 * c1 + c2 * s1;
        m[1][0] = -(s2 * c1 + c2 * s0 * s1); m[1][1] = c2 * c0;  m[1][2] = -(s2 * s1 - c2 * s0 * c1);
        m[2][0] = -c0 * s1;                  m[2][1] = -s0;      m[2][2] = c1 * c0;
        break;
    case 2:
        m[0][0] = c2 * c1;                   m[0][1] = s2 * c1;                   m[0][2] = s1;
        m[1][0] = -(s2 * c0 + s1 * s0 * c2); m[1][1] = -(s1 * s0 * s2 - c2 * c0); m[1][2] = c1 * s0;
        m[2][0] = -(s1 * c0 * c2 - s2 * s0); m[2][1] = -(s1 * c0 * s2 + c2 * s0); m[2][2] = c1 * c0;
        break;
    case 3:
        m[0][0] = c2 * c1;  m[0][1] = s2 * c0 - c2 * s1 * s0; m[0][2] = c2 * s1 * c0 + s2 * s0;
        m[1][0] = -s2 * c1; m[1][1] = c2 * c0 + s2 * s1 * s0; m[1][2] = c2 * s0 - s2 * s1 * c0;
        m[2][0] = -s1;      m[2][1] = -c1 * s0;               m[2][2] = c1 * c0;
        break;
    case 4:
        m[0][0] = c2 * c1;                   m[0][1] = s2;       m[0][2] = c2 * s1;
        m[1][0] = -(s1 * s0 + s2 * c0 * c1); m[1][1] = c2 * c0;  m[1][2] = -(s2 * c0 * s1 - c1 * s0);
        m[2][0] = s2 * s0 * c1 - s1 * c0;    m[2][1] = -s0 * c2; m[2][2] = c1 * c0 + s2 * s0 * s1;
        break;
    default:
        m[0][0] = c2 * c1;  m[0][1] = s2 * c1 * c0 - s1 * s0;     m[0][2] = s1 * c0 + s2 * c1 * s0;
        m[1][0] = -s2;      m[1][1] = c2 * c0;                    m[1][2] = c2 * s0;
        m[2][0] = -s1 * c2; m[2][1] = -(c1 * s0 + s2 * s1 * c0);  m[2][2] = -(s2 * s1 * s0 - c1 * c0);
        break;
    }
}

void sb_dump_packet(const u8* bytes, int count) {
    if (bytes == nullptr) return;
    for (int start = 0; start < count; start += 16) {
        int n = count - start < 16 ? count - start : 16;
        char line[16 * 3 + 16 * 3 + 4 + 16 + 2];
        int at = 0;
        for (int i = 0; i < 16; i++)
            at += i < n ? std::snprintf(line + at, sizeof line - at, " %2.2x", bytes[start + i])
                        : std::snprintf(line + at, sizeof line - at, "   ");
        at += std::snprintf(line + at, sizeof line - at, "    ");
        for (int i = 0; i < n; i++) {
            u8 b = bytes[start + i];
            line[at++] = (b >= 0x20 && b < 0x7F) ? (char)b : '.';
        }
        line[at++] = '\n';
        line[at] = '\0';
        ZIZreport_message("%s", line);
    }
}

void sb_print_message(const char* text) {
    // The device's own words go to standard error, apart from the engine's
    // reports on standard output.
    _ZIZreport_error("Spaceball message: \n\t%s\n", text != nullptr ? text : "");
}

/* ---- Helpers ------------------------------------------------------------ */

/* The library as it starts: escaping mode, nothing buffered or stored,
 * identity matrices, default handlers and reader. */
static SbState start_state() {
    SbState state;
    std::memset(&state, 0, sizeof state);
    identity(state.absolute);
    identity(state.delta);
    state.handlers = sb_handlers_default();
    state.reader = sb_read_packet;
    return state;
}

/* Appends one byte to the packet being built; a packet that outgrows the
 * buffer is reported once and marked to be dropped at its CR. The last
 * place is kept for the CR. */
static void append_raw(u8 byte) {
    int limit = byte == SB_CR ? SB_PACKET_MAX : SB_PACKET_MAX - 1;
    if (s_sb.fill >= limit) {
        if (!s_sb.sendoverflow) ZIZreport_warning("sblibry: Packet being sent is too big!");
        s_sb.sendoverflow = true;
        return;
    }
    s_sb.send[s_sb.fill++] = byte;
}

/* Writes the finished packet (unless it outgrew the buffer) and starts a
 * new one in escaping state. */
static void send_packet() {
    if (!s_sb.sendoverflow && s_sb.sensor != nullptr)
        (void)ZIZserial_write(s_sb.sensor->serial, s_sb.send, s_sb.fill);
    s_sb.fill = 0;
    s_sb.sendoverflow = false;
    s_sb.packing = false;
    s_sb.npending = 0;
    s_sb.pendingbits = 0;
}

/* Cuts the byte into the packet's 6-bit group stream, most significant
 * bits first. */
static void pack_byte(u8 byte) {
    u32 bits = (s_sb.pendingbits << 8) | byte;
    int nbits = s_sb.npending + 8;
    while (nbits >= 6) {
        nbits -= 6;
        append_raw(six_bit_char((int)(bits >> nbits)));
    }
    s_sb.pendingbits = bits & ((1u << nbits) - 1);
    s_sb.npending = nbits;
}

/* Sends a partial last group with its missing low bits 0. */
static void flush_group() {
    if (s_sb.npending > 0) append_raw(six_bit_char((int)(s_sb.pendingbits << (6 - s_sb.npending))));
    s_sb.npending = 0;
    s_sb.pendingbits = 0;
    s_sb.packing = false;
}

/* A 6-bit value as a character: 0x40 + v, but '?' for 63 (0x7F is DEL). */
static u8 six_bit_char(int value) {
    int v = value & 0x3F;
    return v == 63 ? (u8)'?' : (u8)(0x40 + v);
}

/* Letters, digits, punctuation and blank other than '^': sent as they are
 * until packing starts. */
static bool is_plain(u8 byte) {
    return byte >= 0x20 && byte < 0x7F && byte != SB_ESCAPE;
}

/* One non-waiting read from the current sensor's port: the bytes that came
 * (0 when none, no port, or a refused read). */
static int read_port(u8* buffer, int count) {
    if (count <= 0 || s_sb.sensor == nullptr) return 0;
    u16 n = ZIZserial_read(s_sb.sensor->serial, buffer, count, 0);
    return n == ZIZ_SERIAL_NOANSWER || n > count ? 0 : n;
}

static void store_reply(int entry, const u8* packet, int length) {
    SbReplay& r = s_sb.replay[entry];
    r.length = (u8)(length > SB_REPLAY_BYTES ? SB_REPLAY_BYTES : length);
    std::memcpy(r.bytes, packet, r.length);
}

/* A 'D' packet of the expected length: period, translation and rotation as
 * the last 'M' reply laid them out. */
static void dispatch_data(const u8* p, int length) {
    for (int i = 1; i <= 15 && i + 2 < length; i++)
        if (p[i] == '\\' && p[i + 1] == '\\' && p[i + 2] == '\\') {
            ZIZreport_warning("Spaceball has funny packet");
            sb_dump_packet(p, length);
            break;
        }
    const SbHandlers& h = s_sb.handlers;
    s_sb.nomotion = true;
    int at = 1;
    u16 period = 0;
    if (s_sb.period) {
        period = (u16)be16(p + at);
        at += 2;
    }
    static const u8 ZERO[6] = {0, 0, 0, 0, 0, 0};
    if (s_sb.modes[0] != 'N') {
        if (std::memcmp(p + at, ZERO, 6) != 0) s_sb.nomotion = false;
        if (h.translation) h.translation(period, be16(p + at), be16(p + at + 2), be16(p + at + 4));
        at += 6;
    }
    if (s_sb.modes[1] != 'N') {
        switch (s_sb.modes[2]) {
        case 'A': {
            SbReplay& a = s_sb.replay[SB_REPLAY_A];
            if (!(a.length == 7 && std::memcmp(a.bytes + 1, p + at, 6) == 0)) s_sb.nomotion = false;
            a.length = 7;
            a.bytes[0] = 'A';
            std::memcpy(a.bytes + 1, p + at, 6);
            sb_decode_rotation(p + at, s_sb.absolute);
            if (h.absolute) h.absolute(s_sb.absolute);
            break;
        }
        case 'D':
            if (std::memcmp(p + at, ZERO, 6) != 0) s_sb.nomotion = false;
            sb_decode_rotation(p + at, s_sb.delta);
            if (h.delta) h.delta(s_sb.delta);
            break;
        case 'V':
            if (std::memcmp(p + at, ZERO, 6) != 0) s_sb.nomotion = false;
            if (h.rotation) h.rotation(period, be16(p + at), be16(p + at + 2), be16(p + at + 4));
            break;
        default: break;
        }
    }
    if (s_sb.nomotion && h.nomotion) h.nomotion();
}

/* An 'M' reply: the layout of later 'D' packets. */
static void dispatch_mode(const u8* p) {
    store_reply(SB_REPLAY_M, p, 6);
    std::memcpy(s_sb.modes, p + 1, 5);
    const char* m = s_sb.modes;
    s_sb.period = m[0] != 'N' || (m[1] != 'N' && m[2] == 'V');
    s_sb.datalength = 1 + (m[0] != 'N' ? 6 : 0) + (m[1] != 'N' ? 6 : 0) + (s_sb.period ? 2 : 0);
    const SbHandlers& h = s_sb.handlers;
    if (s_sb.datalength == 1 && h.nomotion) h.nomotion();
    if (h.mode) h.mode(s_sb.modes);
}

/* A 'K' packet: the buttons held now; changes go to the press and release
 * slots. */
static void dispatch_keys(const u8* p) {
    u16 now = (u16)((p[1] & 0x1F) * 16 + (p[2] & 0x0F));
    u16 pressed = (u16)(now & ~s_sb.buttons);
    u16 released = (u16)(s_sb.buttons & ~now);
    s_sb.buttons = now;
    const SbHandlers& h = s_sb.handlers;
    if (pressed != 0 && h.pressed) h.pressed(pressed);
    if (released != 0 && h.released) h.released(released);
}

static void report_bad(const u8* packet, int length) {
    ZIZreport_warning("sblibry: bad packet received");
    sb_dump_packet(packet, length > SB_PACKET_MAX ? SB_PACKET_MAX : length);
}

static void identity(float m[4][4]) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m[i][j] = i == j ? 1.0f : 0.0f;
}

/* Default of slot 8: the rotation vector scaled, to slot 14. */
static void on_rotation_default(u16 period, s16 x, s16 y, s16 z) {
    (void)period;
    if (s_sb.handlers.rotationf)
        s_sb.handlers.rotationf(x * SB_VECTOR_SCALE, y * SB_VECTOR_SCALE, z * SB_VECTOR_SCALE);
}

/* Default of slot 9: the translation scaled, to slot 15. */
static void on_translation_default(u16 period, s16 x, s16 y, s16 z) {
    (void)period;
    if (s_sb.handlers.translationf)
        s_sb.handlers.translationf(x * SB_VECTOR_SCALE, y * SB_VECTOR_SCALE, z * SB_VECTOR_SCALE);
}

/* A big-endian signed 16-bit value. */
static s16 be16(const u8* bytes) {
    return (s16)(u16)((bytes[0] << 8) | bytes[1]);
}
