/* libFuzzer target: the window and menu-bar definition parsers. The first
 * byte picks the parser; the rest is the definition text. */
#include "xvt/xvtres.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Gives one input to the menu-bar or the window parser and aborts when the outcome breaks their
// contract. A failed parse must leave the list empty and an error text set. Each fixed-size text
// field checked in a returned entry must hold a terminator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool menubar = (data[0] & 1) != 0;
    const std::size_t len = size - 1;
    // The block holds exactly len bytes and no terminator, so the parsers must go by len.
    std::unique_ptr<char[]> text(new char[len == 0 ? 1 : len]);
    if (len > 0) std::memcpy(text.get(), data + 1, len);
    if (menubar) {
        long id = 0;
        std::vector<xvtres_menu_entry> out;
        bool ok = xvtres_parse_menubar(text.get(), len, &id, out);
        if (!ok && (!out.empty() || *xvtres_last_error() == '\0')) std::abort();
        for (const xvtres_menu_entry& e : out)
            if (std::memchr(e.title, '\0', sizeof e.title) == nullptr) std::abort();
    } else {
        std::vector<xvt_res_entry> out;
        bool ok = xvtres_parse_window(text.get(), len, out);
        if (!ok && (!out.empty() || *xvtres_last_error() == '\0')) std::abort();
        // A window definition that parses has at least one entry, while a menu bar may be empty.
        if (ok && out.empty()) std::abort();
        for (const xvt_res_entry& e : out)
            if (std::memchr(e.text, '\0', sizeof e.text) == nullptr ||
                std::memchr(e.data[0], '\0', sizeof e.data[0]) == nullptr ||
                std::memchr(e.data[1], '\0', sizeof e.data[1]) == nullptr)
                std::abort();
    }
    return 0;
}
