/* formats/dxf.cpp: the DXF load: the reader's record (formats/dxfread.h)
 * adopted into engine objects. Kept apart from the reader so that the
 * reader links, and is tested, without anything of the engine above the
 * core. */
#include "formats/dxfread.h"
#include "formats/modelfile.h"

ZIZlistnode* ZIZdxf_readobjects(std::FILE* file, float scale, ZIZpose* view, u8 merge, u8 principal) {
    if (file == nullptr) return nullptr;
    _ZIZmeshrecord rec;
    if (!_ZIZdxf_readrecord(file, scale, view, merge, &rec)) return nullptr;
    return _ZIZmodel_adoptlinked(&rec, principal);
}
