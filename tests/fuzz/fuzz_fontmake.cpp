/* libFuzzer target: the font list through font creation. The input is the
 * list's text, read from memory as the universe reads font.ziz; every font
 * it names is made on the base window of one universe kept for the run.
 * Whatever the list, at least one font and at most the table's room are
 * made, one of them current. Needs a display (run under xvfb-run). */
#include "core/universe.h"
#include "render/font.h"
#include "ziz/universe.h"

#include <cstdlib>
#include <cstring>
#include <memory>

static ZIZwindow* base_window() {
    static ZIZwindow* base = [] {
        ZIZuniverse_new(0, 0);
        ZIZuniverse* universe = _ZIZuniverse_get();
        if (universe == nullptr || universe->windows == nullptr) std::abort();
        return universe->windows;
    }();
    return base;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZIZwindow* base = base_window();
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size > 0) std::memcpy(text.get(), data, size);
    text[size] = '\0';
    _ZIZfonts_make(base, text.get());
    const int n = _ZIZfonts_count();
    if (n < 1 || n > ZIZ_MAX_FONTS || _ZIZfonts_currentbase() == 0) std::abort();
    return 0;
}
