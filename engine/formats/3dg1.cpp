/* formats/3dg1.cpp: "3DG1" files: the magic, a vertex count, the vertices
 * (y negated, all scaled) and faces to the end of the file, each a corner
 * count, the vertex numbers and a colour number into a 16-entry table of
 * 12-bit colours; a negative colour is followed by a detail block that is
 * read and dropped.
 *
 * A face's ring runs in the reverse of the file order, which with the
 * negated y keeps its winding as seen from outside. A face whose corners
 * do not lie in one plane becomes a fan of two-sided triangles.
 *
 * Hostile input: reading stops at the first number that cannot be read
 * (what came before is kept; a vertex coordinate that is no decimal number
 * a float holds is warned about, and leaves the file without faces), and the vertex count is checked against the
 * bytes the file has left before any vertex is made.
 */
#include "formats/3dg1.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/builder.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "formats/nff.h"
#include "ziz/services.h"
#include "core/tokenizer.h"

/* The 12-bit colours of the colour numbers, taken as |n| mod 16. */
static const s16 G3D_COLOURS[16] = {0x000, 0x008, 0x080, 0x088, 0x800, 0x808, 0x880, 0x888,
                                   0x000, 0x00F, 0x0F0, 0x088, 0xF00, 0x808, 0xFF0, 0xFFF};
/* Most corners a face may have. */
static constexpr int G3D_MAXCORNERS = 255;
/* Fewest bytes a vertex can take ("0 0 0" and a separator). */
static constexpr long G3D_MIN_VERTEX_BYTES = 6;

static bool read_int(std::FILE* f, long* value) {
    return std::fscanf(f, "%ld", value) == 1;
}

/* Longest word a coordinate is read from; a longer one is no number. */
static constexpr int G3D_WORD = 63;

/* One coordinate: a blank-separated word that is a decimal number a float
 * holds. A word that is not ("nan", "inf", hex, 1e39, "1,5") gets a warning
 * naming the vertex, and false. */
static bool read_coordinate(std::FILE* f, long vertex, float* value) {
    char word[G3D_WORD + 2];
    if (std::fscanf(f, "%64s", word) != 1) return false;
    if (_ZIZtoken_decimal(word, std::strlen(word), value, nullptr)) return true;
    ZIZreport_warning("3DG1 vertex %ld: '%.*s' is not a decimal number\n", vertex, G3D_WORD, word);
    return false;
}

/* Reads and drops count integers; false when one cannot be read. */
static bool skip_ints(std::FILE* f, long count) {
    long dummy;
    for (long i = 0; i < count; i++)
        if (!read_int(f, &dummy)) return false;
    return true;
}

/* Links a polygon at the front of the object's list and computes its plane. */
static void push_poly(ZIZobject* object, ZIZpoly* poly) {
    poly->next = object->polys;
    object->polys = poly;
    (void)_ZIZpoly_computeplane(poly);
}

ZIZobject* ZIZ3dg1_readobjects(std::FILE* f, float scale, u8 principal) {
    if (!f) return nullptr;
    ZIZobject* object = _ZIZobject_alloc();
    std::vector<ZIZvertex*> vertices;
    char magic[4];
    long count = 0;
    bool ok = std::fread(magic, 1, 4, f) == 4 && read_int(f, &count) && count >= 0 &&
              count <= _ZIZfile_remaining(f) / G3D_MIN_VERTEX_BYTES + 1;
    if (ok) vertices.reserve((std::size_t)count);
    for (long i = 0; ok && i < count; i++) {
        float p[3];
        ok = read_coordinate(f, i, &p[0]) && read_coordinate(f, i, &p[1]) && read_coordinate(f, i, &p[2]);
        if (!ok) break;
        float position[3] = {p[0] * scale, -p[1] * scale, p[2] * scale};
        ZIZvertex* v = ZIZvertex_new(position);
        (void)_ZIZobject_appendvertex(object, v);
        vertices.push_back(v);
    }
    static float points[G3D_MAXCORNERS + 1][3];
    while (ok) {
        long n;
        if (!read_int(f, &n)) break;
        if (n < 3 || n > G3D_MAXCORNERS) {
            if (!skip_ints(f, n > 0 ? n : 0) || !skip_ints(f, 1)) break;
            continue;
        }
        ZIZpoly* poly = ZIZpoly_begin(object);
        bool skip = false;
        for (long i = 0; i < n && ok; i++) {
            long k;
            ok = read_int(f, &k);
            if (!ok) break;
            if (k < 0) k = 0;
            if (k >= (long)vertices.size()) skip = true;
            else (void)ZIZpoly_addvertexptr(poly, vertices[(std::size_t)k]); // at the front
        }
        long c;
        if (ok) ok = read_int(f, &c);
        if (!ok || skip) {
            ZIZpoly_discard(poly);
        } else {
            unsigned long magnitude = c < 0 ? 0UL - (unsigned long)c : (unsigned long)c;
            ZIZpoly_setcolor12(poly, G3D_COLOURS[magnitude % 16]);
            poly->vertexcount = (s16)n;
            int m = 0;
            for (ZIZlistnode* node = poly->ring; node; node = node->next, m++)
                for (int a = 0; a < 3; a++)
                    points[m][a] = ((ZIZvertex*)node->data)->position[a];
            float normal[3];
            if (ZIZpoints_plane(points, m, normal) != 0) {
                push_poly(object, poly);
                if (_ZIZpoly_removecoincident(poly)) poly->flags |= ZIZ_POLY_DEGENERATE;
            } else {
                std::vector<ZIZvertex*> ring;
                for (ZIZlistnode* node = poly->ring; node; node = node->next)
                    ring.push_back((ZIZvertex*)node->data);
                for (std::size_t k = 0; k + 2 < ring.size(); k++) {
                    ZIZpoly* t = _ZIZpoly_alloc(object);
                    t->flags |= (u16)(ZIZ_POLY_ENGINEMADE | poly->flags | ZIZ_POLY_TWOSIDED);
                    t->id = poly->id;
                    t->flagbyte = poly->flagbyte;
                    t->red = poly->red;
                    t->green = poly->green;
                    t->blue = poly->blue;
                    t->ring = _ZIZlist_newnode(nullptr, ring[k + 2]);
                    t->ring = _ZIZlist_newnode(t->ring, ring[k + 1]);
                    t->ring = _ZIZlist_newnode(t->ring, ring[0]);
                    t->vertexcount = 3;
                    push_poly(object, t);
                }
                _ZIZpoly_free(poly);
            }
        }
        if (ok && c < 0) {
            long details;
            if (!read_int(f, &details)) break;
            for (long d = 0; d < details && ok; d++) {
                long k;
                ok = read_int(f, &k) && skip_ints(f, k > 0 ? k : 0) && (k < 0 || skip_ints(f, 1));
            }
        }
    }
    s32 polys = 0;
    for (ZIZpoly* p = object->polys; p; p = p->next)
        polys++;
    if (polys == 0) {
        _ZIZobject_free(object);
        return nullptr;
    }
    object->polycount = polys;
    _ZIZobject_fitbounds(object, principal);
    return object;
}
