/* libFuzzer target: the help file parser. Any text is read or refused with
 * a reason, never read past its length. */
#include "xvt/xvthelp.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(text.get(), data, size);
    std::string why;
    if (!xvthelp_parse(text.get(), size, &why) && why.empty()) std::abort();
    return 0;
}
