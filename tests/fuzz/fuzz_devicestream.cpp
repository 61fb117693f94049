/* libFuzzer target: the byte streams of the serial 3D controllers. The input
 * is what a Spaceball or a SpaceControl might send; the Spaceball packet
 * library frames, unescapes and dispatches it (its reader replaced by one
 * that reads the input), and every CR-ended record is decoded as the
 * SpaceControl driver decodes its data records. Nothing may crash, read
 * outside its buffers or end the program. */
#include "devices/sblibry.h"
#include "devices/spacecontrol.h"
#include "ziz/services.h"

#include <cstdint>
#include <cstring>

/* The input not yet handed out, and the raw receive buffer the library
 * would fill from the port. */
static const std::uint8_t* s_data;
static std::size_t s_left;

/* Hands out the input a CR-ended packet at a time, through the library's
 * own unescaping; an unended tail is one packet too. */
static int fuzz_reader(u8* packet) {
    if (s_left == 0) return 0;
    std::size_t n = 0;
    while (n < s_left && n < SB_PACKET_MAX && s_data[n] != SB_CR) n++;
    int length = sb_unescape(packet, s_data, (int)n);
    std::size_t used = n < s_left ? n + 1 : n;
    s_data += used;
    s_left -= used;
    // An empty packet would end the poll: hand out a harmless one instead.
    if (length == 0) {
        packet[0] = 'Z';
        packet[1] = 0;
        return 1;
    }
    return length;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
        return true;
    }();
    (void)quiet;
    sb_clear_state(); // no sensor: whatever the library sends goes nowhere
    sb_handlers()->message = nullptr;
    (void)sb_set_reader(fuzz_reader);
    s_data = data;
    s_left = size;
    while (s_left > 0) (void)sb_poll();

    char record[ZIZ_SPACECONTROL_LINE + 1];
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = 0;
        while (at + n < size && n < ZIZ_SPACECONTROL_LINE && data[at + n] != '\r') n++;
        std::memcpy(record, data + at, n);
        record[n] = 0;
        s16 axes[6];
        _ZIZspacecontrol_decode(axes, record);
        at += n + 1;
    }
    return 0;
}
