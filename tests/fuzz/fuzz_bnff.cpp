/* libFuzzer target: the binary NFF reader.
 * Whatever the input, the read ends, every object it returns is finished
 * with a polygon count equal to its polygon list, and freeing them leaves
 * nothing behind. Runs without a universe, as a reader called before one
 * exists would. */
#include <cstdio>
#include <cstdlib>

#include "formats/bnff.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = size ? fmemopen((void*)data, size, "rb") : std::fopen("/dev/null", "rb");
    if (!f) return 0;
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
    ZIZpose view;
    for (u8 merge = 0; merge < 2; merge++) {
        std::rewind(f);
        ZIZlistnode* list = ZIZbnff_readobjects(f, "fuzz.bnff", &view, 1.0f, merge, 0, 0);
        fuzz_check_list(list);
    }
    std::fclose(f);
    return 0;
}
