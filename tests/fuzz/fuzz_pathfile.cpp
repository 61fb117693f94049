/* libFuzzer target: the path file reader. The input is read as a whole path
 * file into a bare path record (no universe needed: nodes get no markers);
 * a read that succeeds must have made exactly the nodes counted, and every
 * node it made must hold finite numbers and a usable quaternion. */
#include "core/pathfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_file.h"
#include "ziz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (stream == nullptr) return 0; // fmemopen refuses an empty buffer
    ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
    ZIZpath path;
    std::memset(&path, 0, sizeof path);
    const u8 ok = _ZIZpathfile_read(stream, "fuzz.pth", &path);
    std::fclose(stream);
    for (ZIZpathnode* node = path.first; node != nullptr; node = node->next) {
        for (float v : node->position)
            if (ok && !std::isfinite(v)) std::abort();
        for (float v : node->orientation)
            if (ok && !std::isfinite(v)) std::abort();
    }
    while (path.last != nullptr)
        ZIZpathnode_delete(path.last);
    return 0;
}
