/* formats/dxfwrite.cpp: the DXF writer (see formats/dxfwrite.h).
 *
 * The polygon list is reversed while it is written and put back afterwards,
 * so that a file read back gives the polygons in their original order (the
 * reader puts each new polygon in front). Only some writes are checked, as
 * the file's format has always been written: the last header line, the
 * ENTITIES line and each SEQEND.
 */
#include "formats/dxfwrite.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/poly.h"
#include "core/universe.h"
#include "formats/dxfread.h"

static ZIZpoly* reverse_list(ZIZpoly* first) {
    ZIZpoly* reversed = nullptr;
    while (first != nullptr) {
        ZIZpoly* next = first->next;
        first->next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}

void _ZIZstr_upper(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; text++)
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 'a' + 'A');
}

/* V plain, S shaded, T transparent, U shaded and transparent. */
static char texture_letter(const ZIZpolytex* texture) {
    if (texture->shaded) return texture->transparent ? 'U' : 'S';
    return texture->transparent ? 'T' : 'V';
}

/* The layer that carries the polygon's texture and portal. A texture whose
 * image is not loaded yet is written by the name it carries (already in the
 * letter_file form); a texture with neither counts as none. */
static void layer_name(const ZIZpoly* poly, char layer[DXF_LAYER_BUFSIZE]) {
    const ZIZportal* portal = _ZIZportal_find(poly);
    const ZIZpolytex* t = poly->texture;
    const char* image = nullptr;
    if (t != nullptr && t->image != nullptr && t->image->name != nullptr)
        image = t->image->name;
    const char* unresolved = t != nullptr && image == nullptr && t->name != nullptr && t->name[0] != '\0'
                                 ? t->name
                                 : nullptr;
    if (image == nullptr && unresolved == nullptr && portal == nullptr) {
        std::snprintf(layer, DXF_LAYER_BUFSIZE, "COLOR");
        return;
    }
    layer[0] = '\0';
    if (image != nullptr)
        std::snprintf(layer, DXF_LAYER_BUFSIZE, "_%c_%s", texture_letter(t), image);
    else if (unresolved != nullptr)
        std::snprintf(layer, DXF_LAYER_BUFSIZE, "_%s", unresolved);
    _ZIZstr_upper(layer);
    if (portal != nullptr && portal->name != nullptr) {
        const size_t used = std::strlen(layer);
        std::snprintf(layer + used, DXF_LAYER_BUFSIZE - used, "-%s", portal->name);
    }
}

static bool _ZIZdxf_writeheader(std::FILE* f) {
    std::fprintf(f, "  0\nSECTION\n");
    std::fprintf(f, "  2\nHEADER\n");
    std::fprintf(f, "999\nDXF output by DavuvOdirAzo(tm), Vovir8 Corporation\n");
    return std::fprintf(f, "  0\nENDSEC\n") >= 0;
}

static u8 _ZIZdxf_writeentities(std::FILE* f, const ZIZpoly* polys) {
    std::fprintf(f, "  0\nSECTION\n");
    if (std::fprintf(f, "  2\nENTITIES\n") < 0) return 0;
    std::vector<const ZIZvertex*> ring;
    for (const ZIZpoly* p = polys; p != nullptr; p = p->next) {
        char layer[DXF_LAYER_BUFSIZE];
        layer_name(p, layer);
        std::fprintf(f, "  0\nPOLYLINE\n  8\n%s\n 62\n%d\n 66\n1\n", layer, _ZIZdxf_nearestcolor(p));
        std::fprintf(f, " 10\n0\n 20\n0\n 30\n0\n 70\n9\n");
        ring.clear();
        for (const ZIZlistnode* n = p->ring; n != nullptr; n = n->next)
            ring.push_back(static_cast<const ZIZvertex*>(n->data));
        for (size_t k = ring.size(); k-- > 0;) {
            const float* v = ring[k]->position;
            std::fprintf(f, "  0\nVERTEX\n  8\n%s\n 70\n32\n", layer);
            std::fprintf(f, " 10\n%f\n 20\n%f\n 30\n%f\n", v[0], v[2], -v[1]);
        }
        if (std::fprintf(f, "  0\nSEQEND\n") < 0) return 0;
    }
    std::fprintf(f, "  0\nENDSEC\n");
    std::fprintf(f, "  0\nEOF\n");
    return 1;
}

static u8 _ZIZdxf_write(std::FILE* f, ZIZpoly** list) {
    *list = reverse_list(*list);
    u8 ok = _ZIZdxf_writeheader(f) ? _ZIZdxf_writeentities(f, *list) : 0;
    *list = reverse_list(*list);
    return ok;
}

u8 ZIZdxf_writeobject(std::FILE* file, ZIZobject* object) {
    if (file == nullptr || object == nullptr) return 0;
    return _ZIZdxf_write(file, &object->polys);
}

u8 ZIZdxf_writeuniverse(std::FILE* file) {
    ZIZuniverse* u = _ZIZuniverse_get();
    if (file == nullptr || u == nullptr) return 0;
    return _ZIZdxf_write(file, &u->staticpolys);
}
