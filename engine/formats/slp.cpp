/* formats/slp.cpp: SLP files: "solid" name, then colours and facets, then
 * "endsolid" with an optional name, for as many solids as the file holds.
 * Read through the line tokenizer with "//" comments.
 *
 * The word after "endsolid" is taken only from its own line, so a solid's
 * closing name never swallows the next solid's keyword: every solid of a
 * file is read whether or not its end is named.
 *
 * Facets share no vertices: each facet makes its own, with the n-th
 * "normal" given to the n-th vertex. The solids are parsed into a mesh
 * record, one block each, which the adopt step builds object by object.
 */
#include "formats/slp.h"

#include <cstring>

#include "core/lists.h"
#include "formats/meshrecord.h"
#include "formats/modelfile.h"
#include "core/tokenizer.h"

/* Corners and normals a facet may have. */
static constexpr int SLP_FACET_MAX = 10;

/* A colour component of 0..1 as a byte; values outside are held to it. */
static u8 slp_byte(float c) {
    float b = c * 255.99f;
    if (!(b > 0.0f)) return 0;
    return b >= 255.0f ? 255 : (u8)b;
}

/* One facet, its keyword already read: its corners (normals by place) and
 * polygon added to the record. False for a bad facet (more than 10
 * vertices or normals); a facet with a coordinate that is no number is
 * read and left out. */
static bool _ZIZslp_scanfacet(_ZIZtoken_reader* r, _ZIZmeshrecord* rec, float scale, const u8 rgb[3]) {
    float vertices[SLP_FACET_MAX][3] = {};
    float normals[SLP_FACET_MAX][3] = {};
    int nv = 0, nn = 0;
    bool end = false;
    bool bad = false; // a coordinate that is no number: the facet is refused
    while (!end) {
        char* w = _ZIZtoken_next_any(r);
        if (!w || !std::strcmp(w, "endfacet")) break;
        if (!std::strcmp(w, "normal")) {
            if (nn == SLP_FACET_MAX) return false;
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
                if (nv == SLP_FACET_MAX) return false;
                float* p = vertices[nv++];
                if (!_ZIZtoken_read_float3(r, p, "Vertex coordinate")) bad = true;
                if (scale != 1.0f)
                    for (int i = 0; i < 3; i++)
                        p[i] *= scale;
            }
        }
    }
    if (bad) return true;
    const u32 first = (u32)rec->cornerflags.size() - rec->blocks.back().firstcorner;
    _ZIZmeshpoly poly;
    poly.first = (u32)rec->refs.size();
    poly.count = (u32)nv;
    poly.red = rgb[0];
    poly.green = rgb[1];
    poly.blue = rgb[2];
    poly.flags |= ZIZ_MESHP_SETCOLOUR;
    for (int i = 0; i < nv; i++) {
        u32 corner = rec->addcorner(vertices[i]);
        if (i < nn) rec->setnormal(corner, normals[i]);
        rec->refs.push_back(first + (u32)i);
    }
    rec->polys.push_back(poly);
    return true;
}

/* One solid, its "solid" keyword already read, as a block of the record;
 * false (after a warning, the record as it was) when it fails or no name
 * follows. */
static bool slp_scan_object(_ZIZtoken_reader* r, float scale, _ZIZmeshrecord* rec) {
    ZIZreport_debug("slp_scan_object()\n");
    u8 rgb[3] = {255, 255, 255};
    char* name = _ZIZtoken_next(r);
    if (!name) {
        ZIZreport_warning("expected name of object\n");
        return false;
    }
    const std::size_t corners = rec->cornerflags.size(), polys = rec->polys.size(), refs = rec->refs.size();
    _ZIZmeshblock block;
    block.name = name;
    block.firstcorner = (u32)corners;
    block.firstpoly = (u32)polys;
    rec->blocks.push_back(std::move(block));
    bool ok = true;
    for (;;) {
        char* w = _ZIZtoken_next_any(r);
        if (!w) break;
        if (!std::strcmp(w, "color")) {
            float c[3] = {0.0f, 0.0f, 0.0f};
            if (!_ZIZtoken_read_float3(r, c, "Color")) {
                ok = false;
                break;
            }
            for (int i = 0; i < 3; i++)
                rgb[i] = slp_byte(c[i]);
            ZIZreport_debug("color %f %f %f (%d %d %d)\n", c[0], c[1], c[2], rgb[0], rgb[1], rgb[2]);
        } else if (!std::strcmp(w, "facet")) {
            if (!_ZIZslp_scanfacet(r, rec, scale, rgb)) {
                ZIZreport_warning("bad face.\n");
                ok = false;
                break;
            }
        } else if (!std::strcmp(w, "endsolid")) {
            (void)_ZIZtoken_next(r); // the solid's name, on the same line only
            break;
        } else {
            ZIZreport_warning("unknown '%s'\n", w);
            ok = false;
            break;
        }
    }
    if (!ok) {
        rec->blocks.pop_back();
        rec->cut(corners, polys, refs);
        return false;
    }
    _ZIZmeshblock& b = rec->blocks.back();
    b.cornercount = (u32)(rec->cornerflags.size() - corners);
    b.polycount = (u32)(rec->polys.size() - polys);
    return true;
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
    _ZIZmeshrecord rec;
    rec.lenient = 1;
    rec.ownedcorners = 1;
    while (slp_scan_object(r, scale, &rec)) {
        char* w = _ZIZtoken_next_any(r);
        if (!w) break;
        if (std::strcmp(w, "solid") != 0) {
            ZIZreport_warning("unknown '%s'\n", w);
            break;
        }
    }
    _ZIZtoken_close(r);
    // Each solid is built and closed in turn; one the close refuses ends
    // the list, as it ends the read.
    ZIZlistnode *list = nullptr, *tail = nullptr;
    int count = 0;
    for (std::size_t i = 0; i < rec.blocks.size(); i++) {
        ZIZobject* object = _ZIZmodel_adoptbuilt(&rec, i, principal, reserved);
        if (!object) break;
        ZIZlistnode* node = _ZIZlist_newnode(nullptr, object);
        if (tail) tail->next = node;
        else list = node;
        tail = node;
        count++;
    }
    ZIZreport_debug(" _ZIZslp_read_objects: objects %d\n", count);
    return list;
}
