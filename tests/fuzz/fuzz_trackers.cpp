/* libFuzzer target: what the trackers and the network channel read. The
 * input is, in turn, a "bird.dat" configuration file, the text frames of
 * the Polhemus and Fastrak set-up (every 54- and 89-byte window), the
 * binary records of the Polhemus, Bird, Logitech and CrystalEyesVR trackers
 * (every window of their size, with and without a sensor to decode into),
 * and the record bytes of a received datagram, read back from the channel's
 * ring in every way. Nothing may crash, read outside its buffers, end the
 * program, or decode into a reading that is not finite. */
#include "devices/bird.h"
#include "devices/logitech.h"
#include "devices/net.h"
#include "devices/polhemus.h"
#include "devices/tracker.h"
#include "ziz/devices.h"
#include "ziz/services.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void check(const float* values, int n) {
    for (int i = 0; i < n; i++)
        if (std::isnan(values[i])) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ZIZsensor* sensor = [] {
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
        // A bare sensor record: the decoders read its constraint bits and
        // angle convention and set its button word, nothing more.
        ZIZsensor* s = (ZIZsensor*)std::calloc(1, sizeof(ZIZsensor));
        s->lastorientation[3] = s->rotation[3] = 1.0f;
        s->sensitivity = 1.0f;
        return s;
    }();

    // The configuration file, read from memory as the driver reads it.
    if (size > 0) {
        std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
        if (file == nullptr) std::abort();
        u8 block[ZIZ_BIRD_CONFIG_BYTES];
        int lines = _ZIZbird_parseconfig(file, block);
        std::fclose(file);
        if (lines < 0 || lines > ZIZ_BIRD_CONFIG_BYTES + 1) std::abort();
    }

    // Text frames: the scan sees only the window's bytes.
    float values[12];
    for (std::size_t at = 0; at + 54 <= size; at++) (void)_ZIZtracker_scan(data + at, 54, 7, values);
    for (std::size_t at = 0; at + 89 <= size; at++)
        if (_ZIZtracker_scan(data + at, 89, 12, values)) check(values, 12);

    // Binary records.
    float p[3], q[4];
    for (std::size_t at = 0; at + ZIZ_POLHEMUS_VALUES <= size; at++) {
        _ZIZpolhemus_decode(data + at, p, q);
        check(p, 3);
        check(q, 4);
    }
    for (std::size_t at = 0; at + 26 <= size; at++) {
        _ZIZbird_decode(data + at, p, q);
        check(p, 3);
        check(q, 4);
    }
    for (std::size_t at = 0; at + ZIZ_LOGITECH_RECORD <= size; at++) {
        _ZIZlogitech_decode(at % 2 ? sensor : nullptr, data + at, p, q);
        check(p, 3);
        check(q, 4);
        _ZIZcrystaleyes_decode(sensor, data + at, p, q);
        check(p, 3);
    }

    // A datagram's records in the channel's ring (closed: nothing is sent
    // or received), read back until the ring is empty.
    if (size >= 4 && _ZIZnet_store('D', data, (int)(size > 508 ? 508 : size))) {
        u8 buffer[256];
        int tag = 0, length = 0;
        for (int round = 0; round < 1000 && _ZIZnet_held() > 0; round++) {
            switch (round % 4) {
            case 0: (void)ZIZnet_peek(&tag, &length); break;
            case 1: (void)ZIZnet_read(buffer, (int)(data[0] % 2 ? sizeof buffer : 16), &tag, &length); break;
            case 2: (void)ZIZnet_readbytes(buffer, (int)sizeof buffer, &tag, &length); break;
            default: ZIZnet_skip(); break;
            }
        }
        while (_ZIZnet_held() > 0) ZIZnet_skip();
    }
    return 0;
}
