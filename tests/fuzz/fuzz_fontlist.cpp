/* libFuzzer target: the font list splitter. The first byte sets the room
 * given; the rest is the list's text. Every entry written is terminated and
 * no more are written than there is room for. */
#include "render/font.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int max = data[0] % 17; // 0 included: no room at all
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data + 1, size - 1);
    text[size - 1] = '\0';
    std::vector<_ZIZfontentry> out((std::size_t)max);
    const int n = _ZIZfonts_parse(text.get(), out.data(), max);
    if (n < 0 || n > max) std::abort();
    for (int i = 0; i < n; ++i)
        if (std::memchr(out[(std::size_t)i].face, '\0', sizeof out[0].face) == nullptr)
            std::abort();
    return 0;
}
