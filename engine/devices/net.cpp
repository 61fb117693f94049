/* devices/net.cpp: the engine's UDP channel over Windows Sockets.
 *
 * One datagram socket bound to the channel's port both sends and receives,
 * so a peer's packets come from the channel's port and a packet from any
 * other port is not the channel's. Multi-byte values travel in network
 * order: every 32-bit word of a stored packet is turned to host order in
 * the ring, and reading undoes that by the record's type.
 *
 * Nothing in the program opens the channel; the frame's flush then returns
 * at once.
 */
#include "devices/net.h"

#include <cstdlib>
#include <cstring>

#include "core/services.h"
#include "win32/winsock.h"
#include "ziz/devices.h"

#define NET_MASK_TEXT 16 /* a mask text and its terminator */
#define NET_RCVBUF 4096
#define NET_PORT_MIN 1024
#define NET_PORT_MAX 5000

static struct {
    SOCKET sock;               /* INVALID_SOCKET while closed */
    int port;
    u32 mask;                  /* host order */
    char masktext[NET_MASK_TEXT];
    int range;
    u32 own;                   /* host order */
    u32 destination;           /* host order */
    u32 inject_own, inject_destination;
    u8 out[ZIZ_NET_PACKET];
    int outlen;                /* record bytes in out, after the header */
    u8 in[ZIZ_NET_PACKET];
    int inlen;                 /* a received packet waiting for room; 0 none */
    u8 ring[ZIZ_NET_RING];
    int readpos, writepos, count;
} s_net = {INVALID_SOCKET, ZIZ_NET_PORT, 0xFFFFFF00u, "255.255.255.0", 1, 0, 0, 0, 0, {0}, 0, {0}, 0, {0}, 0, 0, 0};

static bool is_open() {
    return s_net.sock != INVALID_SOCKET;
}

static void empty_ring() {
    s_net.readpos = s_net.writepos = s_net.count = 0;
}

static u32 ring_word(int pos) {
    u32 w;
    std::memcpy(&w, s_net.ring + (pos % ZIZ_NET_RING), 4);
    return w;
}

static int padded(int length) {
    return length + (4 - length % 4) % 4;
}

/* ---- Settings ----------------------------------------------------------- */

bool _ZIZnet_parseaddress(const char* text, u8 out[4]) {
    if (text == nullptr || out == nullptr) return false;
    size_t n = strnlen(text, NET_MASK_TEXT);
    if (n >= NET_MASK_TEXT) return false;
    char copy[NET_MASK_TEXT];
    std::memcpy(copy, text, n + 1);
    int dots = 0;
    for (size_t i = 0; i < n; i++) dots += copy[i] == '.';
    if (dots < 3) return false;
    char* p = copy;
    for (int i = 0; i < 4; i++) {
        // As an integer into one byte; strtol, so that a number too long for
        // an int is still defined (taken at the nearest end).
        out[i] = (u8)std::strtol(p, nullptr, 10);
        char* dot = std::strchr(p, '.');
        if (i < 3) p = dot + 1;
    }
    return true;
}

bool ZIZnet_setport(int port) {
    if (is_open() || port < NET_PORT_MIN || port > NET_PORT_MAX) return false;
    s_net.port = port;
    return true;
}

bool ZIZnet_setgroup(const char* mask) {
    u8 b[4];
    if (is_open() || !_ZIZnet_parseaddress(mask, b) || b[0] != 255) return false;
    s_net.mask = (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3];
    std::memcpy(s_net.masktext, mask, std::strlen(mask) + 1);
    return true;
}

bool ZIZnet_setrange(int range) {
    if (is_open() || range == 0) return false;
    s_net.range = (u8)range;
    return true;
}

int ZIZnet_getport() {
    return s_net.port;
}

int ZIZnet_getrange() {
    return s_net.range;
}

void _ZIZnet_setaddresses(u32 own, u32 destination) {
    s_net.inject_own = own;
    s_net.inject_destination = destination;
}

u32 _ZIZnet_destination() {
    return s_net.destination;
}

int _ZIZnet_joingroup() {
    return 0;
}

int _ZIZnet_leavegroup() {
    return 0;
}

/* ---- Open and close ----------------------------------------------------- */

static bool local_address() {
    if (s_net.inject_own != 0) {
        s_net.own = s_net.inject_own;
        s_net.destination = s_net.inject_destination != 0 ? s_net.inject_destination
                                                          : (s_net.own & s_net.mask) | ~s_net.mask;
        return true;
    }
    char host[32] = {0};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    hostent* entry = gethostbyname(host);
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr) return false;
    u32 address;
    std::memcpy(&address, entry->h_addr_list[0], 4);
    s_net.own = ntohl(address);
    s_net.destination = (s_net.own & s_net.mask) | ~s_net.mask;
    return true;
}

static bool fail(const char* warning) {
    if (warning != nullptr) ZIZreport_warning("%s", warning);
    closesocket(s_net.sock);
    s_net.sock = INVALID_SOCKET;
    return false;
}

static bool open_sockets() {
    s_net.sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (s_net.sock == INVALID_SOCKET) return false;
    if (!local_address()) return fail("Do not have a valid group address\n");
    int on = 1;
    if (setsockopt(s_net.sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return fail("Could not set broadcast option\n");
    // Several copies of the engine on one host share the port.
    if (setsockopt(s_net.sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return fail("could not create receive socket\n");
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons((u16)s_net.port);
    if (bind(s_net.sock, (sockaddr*)&any, sizeof any) != 0) return fail("Could not bind receive socket\n");
    int size = NET_RCVBUF;
    if (setsockopt(s_net.sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return fail("socket option error\n");
    std::memcpy(s_net.out, "ZIZ", 3);
    s_net.out[3] = 0;
    s_net.outlen = 0;
    s_net.inlen = 0;
    return true;
}

bool ZIZnet_open(const char* mask, int port, int range) {
    if (is_open()) return false;
    WSADATA data;
    (void)WSAStartup(0x0001, &data);
    if (mask != nullptr && !ZIZnet_setgroup(mask)) {
        ZIZreport_warning("%s", "Bad Group Address\n");
        return false;
    }
    if (port != 0 && !ZIZnet_setport(port)) {
        ZIZreport_warning("%s", "Bad Port\n");
        return false;
    }
    if (range != 0 && !ZIZnet_setrange(range)) {
        ZIZreport_warning("%s", "Bad Range\n");
        return false;
    }
    empty_ring();
    s_net.outlen = 0;
    s_net.inlen = 0;
    return open_sockets();
}

void ZIZnet_close() {
    if (is_open()) closesocket(s_net.sock);
    s_net.sock = INVALID_SOCKET;
}

/* ---- Receiving ---------------------------------------------------------- */

int _ZIZnet_held() {
    return s_net.count;
}

/* The bytes of a datagram's body that hold whole records, from its start:
 * each header names a type and a length whose data and pad lie inside the
 * body. The ring keeps no boundary between datagrams, so a record that
 * claimed more than its datagram holds would make the next read take the
 * words of the datagram stored after it; such a record and whatever
 * follows it in its datagram (no header can be trusted after it) are left
 * out, with the warning. */
static int whole_records(const u8* bytes, int count) {
    int at = 0;
    while (at + 4 <= count) {
        u32 header;
        std::memcpy(&header, bytes + at, 4);
        header = ntohl(header);
        const int size = 4 + padded((int)((header >> 16) & 0xFF) + 1);
        if ((header >> 24) == 0 || size > count - at) break;
        at += size;
    }
    if (at < count) ZIZreport_warning("%s", "Net data is out of sync\n");
    return at;
}

bool _ZIZnet_store(u8 type, const u8* bytes, int count) {
    if (type != 'D') return true;
    if (bytes == nullptr || count <= 0) return true;
    count -= count % 4; // records are whole words; a ragged tail is no record
    if (s_net.count + count > ZIZ_NET_RING) return false;
    count = whole_records(bytes, count);
    for (int i = 0; i < count; i += 4) {
        u32 w;
        std::memcpy(&w, bytes + i, 4);
        w = ntohl(w);
        std::memcpy(s_net.ring + s_net.writepos, &w, 4);
        s_net.writepos = (s_net.writepos + 4) % ZIZ_NET_RING;
    }
    s_net.count += count;
    return true;
}

void _ZIZnet_poll() {
    if (!is_open()) return;
    if (s_net.inlen > 0) {
        if (!_ZIZnet_store(s_net.in[3], s_net.in + 4, s_net.inlen - 4)) return;
        s_net.inlen = 0;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s_net.sock, &readable);
    timeval none = {0, 0};
    if (select(s_net.sock + 1, &readable, nullptr, nullptr, &none) <= 0) {
        int error = 0;
        socklen_t size = sizeof error;
        (void)getsockopt(s_net.sock, SOL_SOCKET, SO_ERROR, &error, &size);
        return;
    }
    sockaddr_in from{};
    socklen_t fromlen = sizeof from;
    ssize_t n = recvfrom(s_net.sock, s_net.in, ZIZ_NET_PACKET, 0, (sockaddr*)&from, &fromlen);
    if (n < 4 || fromlen < (socklen_t)sizeof from || from.sin_family != AF_INET) return;
    u32 source = ntohl(from.sin_addr.s_addr);
    if (source == s_net.own) return;                                  // our own packet, back again
    if ((source & s_net.mask) != (s_net.own & s_net.mask)) return;    // not of the group
    if (ntohs(from.sin_port) != (u16)s_net.port) return;              // not the channel
    if (std::memcmp(s_net.in, "ZIZ", 3) != 0) return;
    if (!_ZIZnet_store(s_net.in[3], s_net.in + 4, (int)n - 4)) s_net.inlen = (int)n;
}

/* ---- Sending ------------------------------------------------------------ */

void _ZIZnet_flush() {
    if (!is_open() || s_net.outlen == 0) return;
    s_net.out[3] = 'D';
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(s_net.destination);
    to.sin_port = htons((u16)s_net.port);
    (void)sendto(s_net.sock, s_net.out, (size_t)s_net.outlen + 4, 0, (sockaddr*)&to, sizeof to);
    s_net.outlen = 0;
    _ZIZnet_poll();
}

static bool add_record(const void* data, int length, int type, int tag, bool convert) {
    _ZIZnet_poll();
    if (!is_open() || data == nullptr || length < 1 || length > 256 || type < 1 || type > 255) return false;
    int size = padded(length);
    if (s_net.outlen + 4 + size > ZIZ_NET_RECORDS) _ZIZnet_flush();
    u8* at = s_net.out + 4 + s_net.outlen;
    u32 header = htonl((u32)type << 24 | (u32)(length - 1) << 16 | (u32)(tag & 0xFFFF));
    std::memcpy(at, &header, 4);
    u8* body = at + 4;
    std::memset(body, 0, (size_t)size);
    std::memcpy(body, data, (size_t)length);
    if (convert && type == 2) {
        for (int i = 0; i < size; i += 2) {
            u16 v;
            std::memcpy(&v, body + i, 2);
            v = htons(v);
            std::memcpy(body + i, &v, 2);
        }
    } else if (convert && type != 1) {
        for (int i = 0; i < size; i += 4) {
            u32 v;
            std::memcpy(&v, body + i, 4);
            v = htonl(v);
            std::memcpy(body + i, &v, 4);
        }
    }
    s_net.outlen += 4 + size;
    return true;
}

bool ZIZnet_send(const void* data, int length, int type, int tag) {
    return add_record(data, length, type, tag, true);
}

bool ZIZnet_sendbytes(const void* data, int length, int type, int tag) {
    return add_record(data, length, type, tag, false);
}

/* ---- Reading ------------------------------------------------------------ */

/* The next header's type, tag and length; 0 when the ring is empty, or out
 * of sync (a type 0, or a record longer than what the ring holds: warned,
 * the ring emptied). */
static int next_header(int* tag, int* length) {
    if (tag != nullptr) *tag = 0;
    if (length != nullptr) *length = 0;
    if (s_net.count < 4) {
        empty_ring();
        return 0;
    }
    u32 header = ring_word(s_net.readpos);
    int type = (int)(header >> 24);
    int len = (int)((header >> 16) & 0xFF) + 1;
    if (type == 0 || 4 + padded(len) > s_net.count) {
        ZIZreport_warning("%s", "Net data is out of sync\n");
        empty_ring();
        return 0;
    }
    if (tag != nullptr) *tag = (int)(header & 0xFFFF);
    if (length != nullptr) *length = len;
    return type;
}

static void consume(int length) {
    int size = 4 + padded(length);
    s_net.readpos = (s_net.readpos + size) % ZIZ_NET_RING;
    s_net.count -= size;
    if (s_net.count <= 0) empty_ring();
}

int ZIZnet_peek(int* tag, int* length) {
    _ZIZnet_poll();
    return next_header(tag, length);
}

void ZIZnet_skip() {
    _ZIZnet_poll();
    int length;
    if (next_header(nullptr, &length) != 0) consume(length);
}

static int read_record(void* buffer, int capacity, int* tag, int* length, bool bytes) {
    _ZIZnet_poll();
    int len = 0;
    int type = next_header(tag, &len);
    if (length != nullptr) *length = len;
    if (type == 0) return 0;
    if (buffer == nullptr || len > capacity) return -1;
    u32 words[64];
    int n = padded(len) / 4;
    for (int i = 0; i < n; i++) {
        u32 w = ring_word(s_net.readpos + 4 + 4 * i);
        if (bytes || type == 1)
            w = htonl(w);
        else if (type == 2)
            w = w >> 16 | w << 16;
        words[i] = w;
    }
    std::memcpy(buffer, words, (size_t)len);
    consume(len);
    return type;
}

int ZIZnet_read(void* buffer, int capacity, int* tag, int* length) {
    return read_record(buffer, capacity, tag, length, false);
}

int ZIZnet_readbytes(void* buffer, int capacity, int* tag, int* length) {
    return read_record(buffer, capacity, tag, length, true);
}
