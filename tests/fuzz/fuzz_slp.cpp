/* libFuzzer target: the SLP reader. Whatever the input, the read ends, no
 * build is left open, and every object it returns has a polygon count equal
 * to its polygon list. */
#include <cstdio>
#include <cstdlib>

#include "core/builder.h"
#include "formats/slp.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = size ? fmemopen((void*)data, size, "rb") : std::fopen("/dev/null", "rb");
    if (!f) return 0;
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
    ZIZlistnode* list = _ZIZslp_read_objects(f, "fuzz.slp", 1.0f, 1, 0, 0);
    if (_ZIZbuilder_current()) std::abort();
    fuzz_check_list(list);
    std::fclose(f);
    return 0;
}
