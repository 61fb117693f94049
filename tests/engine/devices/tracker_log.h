/* A command log for tracker emulators: each chunk the driver wrote, with
 * the fake clock's time when it reached the device. */
#ifndef TESTS_DEVICES_TRACKER_LOG_H
#define TESTS_DEVICES_TRACKER_LOG_H

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emulator.h"

struct Sent {
    std::int64_t at;
    std::string bytes;
    bool operator==(const Sent& other) const { return at == other.at && bytes == other.bytes; }
};

/* Little-endian encodings for binary records. */
inline std::string le16(int v) {
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}
inline std::string le32f(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return std::string{(char)(b & 0xFF), (char)((b >> 8) & 0xFF), (char)((b >> 16) & 0xFF), (char)(b >> 24)};
}
/* Numbers as "%7.2f" fields after a 3-byte header, padded to size. */
inline std::string text_frame(const std::vector<float>& values, std::size_t size) {
    std::string s = "01 ";
    char field[32];
    for (float v : values) {
        std::snprintf(field, sizeof field, "%7.2f", v);
        s += field;
    }
    s.resize(size - 2, ' ');
    return s + "\r\n";
}

#endif
