/* libFuzzer target: reading a light file. The input is the file. Without a
 * universe no light can be made, so every input exercises the reader and
 * the tokenizer under it alone; it must end without a crash and report the
 * file as read (it was opened). */
#include "ziz/light.h"
#include "ziz/services.h"

#include "fuzz_file.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        // Warnings of bad values are expected by the thousand: not shown.
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
        return true;
    }();
    (void)quiet;
    const std::string path = fuzz_write("lights.lit", data, size);
    if (ZIZlight_load(path.c_str()) != 1) std::abort();
    return 0;
}
