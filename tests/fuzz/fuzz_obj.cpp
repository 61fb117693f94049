/* libFuzzer target: the Wavefront OBJ reader (and the material and map
 * libraries it names, which the input cannot reach outside its scratch
 * directory's names). Whatever the input, the read ends, the build is
 * closed afterwards, and a returned object's polygon count equals its
 * polygon list. */
#include <cstdio>
#include <cstdlib>

#include "core/builder.h"
#include "formats/obj.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = size ? fmemopen((void*)data, size, "rb") : std::fopen("/dev/null", "rb");
    if (!f) return 0;
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
    ZIZobject* o = ZIZobj_readobjects(f, "fuzz.obj", 1.0f, 0, 0);
    if (_ZIZbuilder_current()) std::abort();
    if (o) fuzz_check_object(o);
    std::fclose(f);
    return 0;
}
