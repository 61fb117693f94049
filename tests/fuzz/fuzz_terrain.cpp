/* libFuzzer target: the terrain height file, read from memory. The first
 * two bytes give the grid (up to 63 by 63 cells); the rest is the file's
 * text. A text that reads gives only finite heights. */
#include "core/terrain.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const s16 nx = (s16)(data[0] % 64);
    const s16 nz = (s16)(data[1] % 64);
    std::unique_ptr<char[]> text(new char[size - 1]);
    std::memcpy(text.get(), data + 2, size - 2);
    text[size - 2] = '\0';
    std::vector<float> heights((std::size_t)(nx + 1) * (std::size_t)(nz + 1));
    if (_ZIZterrain_parseheights(text.get(), nx, nz, heights.data())) {
        for (float h : heights)
            if (!std::isfinite(h)) std::abort();
    }
    return 0;
}
