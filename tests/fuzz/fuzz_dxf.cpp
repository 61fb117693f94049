/* libFuzzer target: the DXF reader. The input is a DXF file; a read either
 * gives finished objects whose polygons all hold their vertices, or null,
 * and never ends the program. The reads run in one universe, so layers
 * naming a portal make portals (kept on the returned objects, gone with
 * them, or dropped by a failed read) and the universe's portal list must
 * be empty after each read's objects are freed. */
#include "core/object.h"
#include "core/services.h"
#include "core/universe.h"
#include "formats/dxfread.h"
#include "ziz/lists.h"
#include "ziz/services.h"
#include "ziz/universe.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        // Warnings and parse messages are expected by the thousand.
        ZIZreport_setmode(ZIZ_REPORT_WARNING, 0, nullptr);
        ZIZreport_setmode(ZIZ_REPORT_MESSAGE, 0, nullptr);
        ZIZuniverse_new(0, 0);
        return true;
    }();
    (void)quiet;
    std::FILE* f = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "r") : std::tmpfile();
    if (f == nullptr) return 0;
    ZIZpose view;
    ZIZlistnode* list = ZIZdxf_readobjects(f, 1.0f, &view, 0, 0);
    std::fclose(f);
    for (ZIZlistnode* n = list; n != nullptr;) {
        ZIZobject* o = static_cast<ZIZobject*>(n->data);
        if (o == nullptr || o->polys == nullptr) std::abort();
        s32 count = 0;
        for (ZIZpoly* p = o->polys; p != nullptr; p = p->next, count++)
            for (ZIZlistnode* r = p->ring; r != nullptr; r = r->next)
                if (r->data == nullptr) std::abort();
        if (count != o->polycount) std::abort();
        _ZIZobject_free(o);
        ZIZlistnode* next = n->next;
        ZIZfree(n);
        n = next;
    }
    // Every portal left must have gone with its object.
    const ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->portals != nullptr) std::abort();
    return 0;
}
