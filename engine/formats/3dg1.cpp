/* formats/3dg1.cpp: "3DG1" files: the magic, a vertex count, the vertices
 * (y negated, all scaled) and faces to the end of the file, each a corner
 * count, the vertex numbers and a colour number into a 16-entry table of
 * 12-bit colours; a negative colour is followed by a detail block that is
 * read and dropped.
 *
 * The file is parsed into a mesh record (formats/meshrecord.h) and the
 * adopt step makes the object. A face's corners go into the record in the
 * reverse of the file order, which with the negated y keeps its winding as
 * seen from outside; each face is marked to become a fan of two-sided
 * triangles when its corners do not lie in one plane. Every vertex a face
 * names is kept, also when the face itself is dropped.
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

#include "core/lists.h"
#include "core/objgeom.h"
#include "formats/meshrecord.h"
#include "formats/modelfile.h"
#include "formats/nffread.h" // _ZIZfile_remaining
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

/* A 12-bit colour's channel (0..15) as 8 bits. */
static u8 channel12(s16 rgb12, int shift) {
    return (u8)((((unsigned)(u16)rgb12 >> shift) & 0xF) * 17);
}

void _ZIZ3dg1_parse(std::FILE* f, float scale, _ZIZmeshrecord* rec) {
    _ZIZmeshblock block;
    block.firstcorner = (u32)rec->cornerflags.size();
    block.firstpoly = (u32)rec->polys.size();
    char magic[4];
    long count = 0;
    bool ok = f && std::fread(magic, 1, 4, f) == 4 && read_int(f, &count) && count >= 0 &&
              count <= _ZIZfile_remaining(f) / G3D_MIN_VERTEX_BYTES + 1;
    if (ok) rec->reserve((std::size_t)count, 0, 0);
    long vertices = 0;
    for (; ok && vertices < count; vertices++) {
        float p[3];
        ok = read_coordinate(f, vertices, &p[0]) && read_coordinate(f, vertices, &p[1]) &&
             read_coordinate(f, vertices, &p[2]);
        if (!ok) break;
        const float position[3] = {p[0] * scale, -p[1] * scale, p[2] * scale};
        (void)rec->addcorner(position);
    }
    u32 corners[G3D_MAXCORNERS];
    while (ok) {
        long n;
        if (!f || !read_int(f, &n)) break;
        if (n < 3 || n > G3D_MAXCORNERS) {
            if (!skip_ints(f, n > 0 ? n : 0) || !skip_ints(f, 1)) break;
            continue;
        }
        bool skip = false;
        int m = 0;
        for (long i = 0; i < n && ok; i++) {
            long k;
            ok = read_int(f, &k);
            if (!ok) break;
            if (k < 0) k = 0;
            if (k >= vertices) {
                skip = true;
                continue;
            }
            // A vertex a face names stays, even when the face is dropped.
            rec->cornerflags[block.firstcorner + (u32)k] |= ZIZ_MESHC_KEEP;
            corners[m++] = (u32)k;
        }
        long c;
        if (ok) ok = read_int(f, &c);
        if (ok && !skip) {
            _ZIZmeshpoly poly;
            poly.first = (u32)rec->refs.size();
            poly.count = (u32)m;
            for (int i = m; i-- > 0;)
                rec->refs.push_back(corners[i]); // the reverse of the file order
            unsigned long magnitude = c < 0 ? 0UL - (unsigned long)c : (unsigned long)c;
            const s16 rgb12 = G3D_COLOURS[magnitude % 16];
            poly.red = channel12(rgb12, 8);
            poly.green = channel12(rgb12, 4);
            poly.blue = channel12(rgb12, 0);
            poly.flags = ZIZ_MESHP_SETCOLOUR | ZIZ_MESHP_FAN;
            rec->polys.push_back(poly);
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
    block.cornercount = (u32)rec->cornerflags.size() - block.firstcorner;
    block.polycount = (u32)rec->polys.size() - block.firstpoly;
    rec->blocks.push_back(block);
}

ZIZobject* ZIZ3dg1_readobjects(std::FILE* f, float scale, u8 principal) {
    if (!f) return nullptr;
    _ZIZmeshrecord rec;
    rec.lenient = 1; // faces passed over are not counted
    _ZIZ3dg1_parse(f, scale, &rec);
    // A fan face is never refused, so a record with faces makes an object
    // with polygons.
    if (rec.polys.empty()) return nullptr;
    ZIZlistnode* list = _ZIZmodel_adopt(&rec, false);
    if (!list) return nullptr;
    ZIZobject* object = (ZIZobject*)list->data;
    _ZIZlist_free(list);
    _ZIZobject_fitbounds(object, principal);
    return object;
}
