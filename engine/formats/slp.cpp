/* formats/slp.cpp: SLP files: "solid" name, then colours and facets, then
 * "endsolid" with an optional name, for as many solids as the file holds.
 * Read through the line tokenizer with "//" comments.
 *
 * The word after "endsolid" is taken only from its own line, so a solid's
 * closing name never swallows the next solid's keyword: every solid of a
 * file is read whether or not its end is named.
 *
 * Facets share no vertices: each facet makes its own, with the n-th
 * "normal" given to the n-th vertex.
 */
#include "formats/slp.h"

#include <cstring>

#include "core/lists.h"
#include "core/object.h"
#include "ziz/tokenizer.h"

/* Corners and normals a facet may have. */
static constexpr int SLP_FACET_MAX = 10;

/* A colour component of 0..1 as a byte; values outside are held to it. */
static u8 slp_byte(float c) {
    float b = c * 255.99f;
    if (!(b > 0.0f)) return 0;
    return b >= 255.0f ? 255 : (u8)b;
}

u8 _ZIZslp_scanfacet(_ZIZtoken_reader* r, ZIZobject* object, float scale, const u8 rgb[3]) {
    float vertices[SLP_FACET_MAX][3] = {};
    float normals[SLP_FACET_MAX][3] = {};
    int nv = 0, nn = 0;
    bool end = false;
    bool bad = false; // a coordinate that is no number: the facet is refused
    while (!end) {
        char* w = _ZIZtoken_next_any(r);
        if (!w || !std::strcmp(w, "endfacet")) break;
        if (!std::strcmp(w, "normal")) {
            if (nn == SLP_FACET_MAX) return 0;
            (void)_ZIZtoken_read_float3(r, normals[nn++], "Vertex normal");
        } else if (!std::strcmp(w, "outer")) {
            (void)_ZIZtoken_next_any(r);
            for (;;) {
                char* l = _ZIZtoken_next_any(r);
                if (!l) {
                    end = true;
                    break;
                }
                if (!std::strcmp(l, "endloop")) break;
                if (std::strcmp(l, "vertex") != 0) continue;
                if (nv == SLP_FACET_MAX) return 0;
                float* p = vertices[nv++];
                if (!_ZIZtoken_read_float3(r, p, "Vertex coordinate")) bad = true;
                if (scale != 1.0f)
                    for (int i = 0; i < 3; i++)
                        p[i] *= scale;
            }
        }
    }
    if (bad) return 1;
    ZIZpoly* poly = ZIZpoly_begin(object);
    for (int i = 0; i < nv; i++) {
        ZIZvertex* v = ZIZvertex_new(vertices[i]);
        (void)ZIZobject_addvertex(object, v);
        if (i < nn) (void)ZIZvertex_setnormal(v, normals[i]);
        (void)ZIZpoly_addvertexptr(poly, v);
    }
    if (!ZIZpoly_close(poly)) {
        // The corners are the facet's own: no longer marked used, they go
        // with the other unused vertices when the object is closed.
        for (ZIZlistnode* n = poly->ring; n; n = n->next)
            static_cast<ZIZvertex*>(n->data)->flags &= (u8)~ZIZ_VTX_USED;
        ZIZpoly_discard(poly);
    } else {
        ZIZpoly_setrgb(poly, rgb[0], rgb[1], rgb[2]);
    }
    return 1;
}

ZIZobject* slp_scan_object(_ZIZtoken_reader* r, float scale, u8 principal, u8 reserved) {
    ZIZreport_debug("slp_scan_object()\n");
    u8 rgb[3] = {255, 255, 255};
    char* name = _ZIZtoken_next(r);
    if (!name) {
        ZIZreport_warning("expected name of object\n");
        return nullptr;
    }
    ZIZobject* object = ZIZobject_begin();
    if (!object) return nullptr;
    ZIZobject_setname(object, name);
    for (;;) {
        char* w = _ZIZtoken_next_any(r);
        if (!w) break;
        if (!std::strcmp(w, "color")) {
            float c[3] = {0.0f, 0.0f, 0.0f};
            if (!_ZIZtoken_read_float3(r, c, "Color")) {
                _ZIZobject_free(object); // ends the build
                return nullptr;
            }
            for (int i = 0; i < 3; i++)
                rgb[i] = slp_byte(c[i]);
            ZIZreport_debug("color %f %f %f (%d %d %d)\n", c[0], c[1], c[2], rgb[0], rgb[1], rgb[2]);
        } else if (!std::strcmp(w, "facet")) {
            if (!_ZIZslp_scanfacet(r, object, scale, rgb)) {
                ZIZreport_warning("bad face.\n");
                _ZIZobject_free(object);
                return nullptr;
            }
        } else if (!std::strcmp(w, "endsolid")) {
            (void)_ZIZtoken_next(r); // the solid's name, on the same line only
            break;
        } else {
            ZIZreport_warning("unknown '%s'\n", w);
            _ZIZobject_free(object);
            return nullptr;
        }
    }
    if (!ZIZobject_close(object, principal, reserved)) return nullptr;
    return object;
}

ZIZlistnode* _ZIZslp_read_objects(std::FILE* stream, const char* file, float scale, u8 merge, u8 principal,
                                  u8 reserved) {
    (void)merge;
    if (!stream) return nullptr;
    if (!file) file = "";
    ZIZreport_debug("_ZIZslp_read_objects(%s)\n", file);
    _ZIZtoken_reader* r = _ZIZtoken_open(file, stream, "//");
    if (!r) return nullptr;
    char* first = _ZIZtoken_next_any(r);
    if (!first) {
        ZIZreport_warning("File %s has no data\n", file);
        _ZIZtoken_close(r);
        return nullptr;
    }
    if (std::strcmp(first, "solid") != 0) {
        ZIZreport_warning("Expected 'solid' at top of slp file.\n");
        _ZIZtoken_close(r);
        return nullptr;
    }
    ZIZlistnode *list = nullptr, *tail = nullptr;
    int count = 0;
    for (;;) {
        ZIZobject* object = slp_scan_object(r, scale, principal, reserved);
        if (!object) break;
        ZIZlistnode* node = _ZIZlist_newnode(nullptr, object);
        if (tail) tail->next = node;
        else list = node;
        tail = node;
        count++;
        char* w = _ZIZtoken_next_any(r);
        if (!w) break;
        if (std::strcmp(w, "solid") != 0) {
            ZIZreport_warning("unknown '%s'\n", w);
            break;
        }
    }
    _ZIZtoken_close(r);
    ZIZreport_debug(" _ZIZslp_read_objects: objects %d\n", count);
    return list;
}
