/* libFuzzer target: the 3DG1 reader. Whatever the input, the read ends and
 * a returned object's stored polygon count equals its polygon list. */
#include <cstdio>
#include <cstdlib>

#include "formats/3dg1.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = size ? fmemopen((void*)data, size, "rb") : std::fopen("/dev/null", "rb");
    if (!f) return 0;
    ZIZobject* o = ZIZ3dg1_readobjects(f, 1.0f, 0);
    if (o) fuzz_check_object(o);
    std::fclose(f);
    return 0;
}
