/* libFuzzer target: reading the engine's settings file. The input is the
 * program's settings file; every value it gives must leave a settings record
 * the engine can use (colours, flags in range) without a crash. */
#include "core/settings.h"
#include "ziz/services.h"
#include "ziz/settings.h"

#include "fuzz_file.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool named = [] {
        // Warnings of bad values are expected by the thousand: not shown.
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        static std::string base = fuzz_dir() + "/program";
        static char arg0[] = "fuzz";
        static char arg1[] = "-name";
        char* argv[] = {arg0, arg1, base.data(), nullptr};
        int argc = 3;
        (void)ZIZargs_parse(&argc, argv);
        return true;
    }();
    (void)named;
    (void)fuzz_write("program.ini", data, size);
    ZIZsettings* s = ZIZwinparams_new();
    ZIZres_read(s);
    if (s->coplanar > 1 || s->old3ds > 1 || s->oldwfront > 1 || s->writeuv > 1 || s->write24 > 1)
        std::abort();
    if (!(s->ambient >= 0.0f && s->ambient <= 1.0f)) std::abort();
    ZIZwinparams_delete(s);
    return 0;
}
