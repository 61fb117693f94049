/* libFuzzer target: the property-list parser, the input cut into lines at
 * each LF, every line its own allocation. A list that reads answers the
 * value readers for every pair without harm. */
#include "xvt/xvtprops.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::unique_ptr<char[]>> owned;
    std::vector<const char*> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') continue;
        std::size_t n = i - start;
        std::unique_ptr<char[]> line(new char[n + 1]);
        std::memcpy(line.get(), data + start, n);
        line[n] = '\0';
        lines.push_back(line.get());
        owned.push_back(std::move(line));
        start = i + 1;
    }
    xvtprops_list list;
    std::string why;
    if (xvtprops_parse(lines.data(), (int)lines.size(), &list, &why)) {
        for (const xvtprops_pair& p : list.pairs) {
            bool b;
            long n;
            xvt_color c;
            (void)xvtprops_bool(p.value, &b);
            (void)xvtprops_int(p.value, -100000, 100000, &n);
            (void)xvtprops_color(p.value, &c);
            (void)xvtprops_picture(p.value, &n);
            if (xvtprops_find(list, p.key.c_str()) == nullptr) std::abort();
        }
        for (const xvtprops_button& b : list.buttons)
            if (b.kind != XVTPROPS_SEPARATOR &&
                (b.id < 0 || b.id > 32767 || b.picture < 0 || b.picture > 32767))
                std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
