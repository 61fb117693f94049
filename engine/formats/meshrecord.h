/* formats/meshrecord.h: the neutral mesh record a model reader fills.
 *
 * A reader parses its file into this plain data and nothing else: it makes
 * no engine object, vertex or polygon, and loads no texture. The adopt step
 * of the model-file module (_ZIZmodel_adopt, formats/modelfile.h) makes the
 * engine objects from the record afterwards, block by block. So a reader
 * can be run, tested and fuzzed without a universe, a window or the
 * renderer.
 *
 * Layout: the corners (vertices) of every block in one run of arrays, the
 * polygons of every block in another, each polygon a run of corner numbers
 * counted from its block's first corner; a polygon's texture coordinates,
 * when it has them, sit beside its corner numbers, one pair per corner.
 * Texture and portal names are numbered tables the polygons refer to.
 */
#ifndef FORMATS_MESHRECORD_H
#define FORMATS_MESHRECORD_H

#include <cstddef>
#include <string>
#include <vector>

#include "core/pool.h"
#include "ziz/types.h"

/* The allocator of the record's per-corner and per-polygon tables: a big
 * model's tables are mappings advised to be huge pages (see core/pool.h),
 * whose fresh memory costs the system far less to hand out than page by
 * page. */
template <class T> struct _ZIZtableallocator {
    using value_type = T;
    _ZIZtableallocator() = default;
    template <class U> _ZIZtableallocator(const _ZIZtableallocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(_ZIZmem_tablealloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { _ZIZmem_tablefree(p, n * sizeof(T)); }
    template <class U> bool operator==(const _ZIZtableallocator<U>&) const { return true; }
    template <class U> bool operator!=(const _ZIZtableallocator<U>&) const { return false; }
};
template <class T> using _ZIZtable = std::vector<T, _ZIZtableallocator<T>>;

/* Most corners a polygon of a record may have (the engine's polygon ring). */
#define ZIZ_MESH_MAXCORNERS 256

/* Corner flags. */
enum : u8 {
    ZIZ_MESHC_NORMAL = 0x1, /* normals[] holds its normal (never all zero) */
    ZIZ_MESHC_COLOUR = 0x2, /* colours[] holds its colour */
    ZIZ_MESHC_SMOOTH = 0x4, /* shaded smooth: given an averaged normal when finished */
    ZIZ_MESHC_KEEP = 0x8,   /* kept by the finish even when no polygon uses it */
};

/* Polygon flags. */
enum : u8 {
    ZIZ_MESHP_TWOSIDED = 0x1, /* seen from both sides */
    ZIZ_MESHP_UV = 0x2,       /* uvs[] holds a pair for every corner */
    ZIZ_MESHP_SETCOLOUR = 0x4, /* the colour is set as an edit (the scene is told) */
    /* Taken as written: corners in ring order (not reversed by a close),
     * never refused for their shape (only for fewer than 3); when they lie in one plane the
     * polygon is kept with its coincident corners dropped, else it becomes
     * a fan of two-sided triangles from its first corner, each kept as it
     * is. Such a polygon has no texture or portal. */
    ZIZ_MESHP_FAN = 0x8
};

struct _ZIZmeshpoly {
    u32 first = 0;       /* its first corner number in refs[] */
    u32 count = 0;       /* corners */
    u8 red = 0, green = 0, blue = 0;
    u8 flags = 0;        /* ZIZ_MESHP_* */
    s16 id = 0;          /* the polygon's identifier */
    s32 texture = -1;    /* entry of textures[], or -1 */
    s32 portal = -1;     /* entry of portals[], or -1 */
    s32 line = 0;        /* the line of the source file it ends on, 0 when not known */
};

/* A texture a polygon names, with the adjustments of its projected
 * coordinates (used when the polygon has no coordinate pairs). */
struct _ZIZmeshtexture {
    std::string image;   /* image file name */
    u8 shaded = 0;
    u8 transparent = 0;
    u8 mirror = 0;
    u8 retrycut = 0;     /* an image that cannot be had is tried without its extension */
    u8 tganame = 0;      /* an image that is not there under a ".gif", ".tif", ".cel" or
                            ".jpg" name (or the same in capitals) is the ".tga" one */
    u8 pairsonly = 0;    /* given only with a pair for every corner of the closed ring */
    u8 named = 0;        /* image is the engine's texture name (letter, '_', file), taken
                            as it is and loaded later (linked records) */
    float rotation = 0.0f;
    float scale = 1.0f;
    float shift[2] = {0.0f, 0.0f};
};

/* One object of the file. */
struct _ZIZmeshblock {
    std::string name;
    s8 shading = -1;     /* 0 flat, 1 smooth, -1 not said */
    u32 firstcorner = 0, cornercount = 0;
    u32 firstpoly = 0, polycount = 0;
    s32 ignored = 0;     /* polygons the reader passed over */
};

struct _ZIZmeshrecord {
    /* Per corner. */
    _ZIZtable<float> positions; /* x, y, z */
    _ZIZtable<float> normals;   /* x, y, z; read only with ZIZ_MESHC_NORMAL (grows as given) */
    _ZIZtable<u8> colours;      /* r, g, b; read only with ZIZ_MESHC_COLOUR (grows as given) */
    _ZIZtable<u8> cornerflags;  /* ZIZ_MESHC_* */
    /* Per polygon corner. */
    _ZIZtable<u32> refs;        /* corner numbers from the block's first corner */
    _ZIZtable<float> uvs;       /* u, v per entry of refs[] */
    _ZIZtable<_ZIZmeshpoly> polys;
    std::vector<_ZIZmeshtexture> textures;
    std::vector<std::string> portals;
    std::vector<_ZIZmeshblock> blocks;
    /* The file's view (identity when it has none) and whether its objects
     * must stay apart when a merged load is asked for. */
    float viewposition[3] = {0.0f, 0.0f, 0.0f};
    float vieworientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    u8 distinct = 0;
    /* 1: a polygon's pairs go with its corners in the order written, and
     * only while the engine keeps every corner; 0: they go with the
     * corners of the closed ring, matched by vertex. */
    u8 uvbyplace = 0;
    /* Said when the engine refuses a polygon of the record (null: nothing
     * beyond the engine's own warning). */
    const char* refused = nullptr;
    /* The source file a refused polygon's line is in (see _ZIZmeshpoly). */
    std::string source;
    /* 1: polygons the engine refuses are dropped without a count, and a
     * block left with none is still made (the finish then refuses it);
     * 0: they are counted in a warning, and a block left with none is
     * refused and ends the adoption. */
    u8 lenient = 0;
    /* 1: each polygon has corners of its own; those of a polygon the
     * engine refuses, at its close or when the polygons are tidied, go
     * with the other unused vertices at the finish. */
    u8 ownedcorners = 0;
    /* 1: the polygons are linked as read, never closed or refused: each
     * block's corners and polygons go on its object newest first (the last
     * corner heads the vertex list, the last polygon the polygon list),
     * every polygon gets its plane and loses coincident corners, a texture
     * by its name (named entries) and a portal per portal entry, at most
     * one polygon naming each; a block without polygons makes no object.
     * Only the colour, the two-sided flag, the texture and the portal of a
     * polygon are read. */
    u8 linked = 0;

    /* Room for that many more corners, polygons and polygon corners, so
     * the tables grow once for a block whose counts are known (the caller
     * has checked them against what the file can hold). */
    void reserve(std::size_t corners, std::size_t polygons, std::size_t nrefs) {
        positions.reserve(positions.size() + corners * 3);
        cornerflags.reserve(cornerflags.size() + corners);
        polys.reserve(polys.size() + polygons);
        refs.reserve(refs.size() + nrefs);
    }
    /* A new corner at p; its number in the record. */
    u32 addcorner(const float p[3]) {
        positions.insert(positions.end(), p, p + 3);
        cornerflags.push_back(0);
        return (u32)cornerflags.size() - 1;
    }
    void setnormal(u32 corner, const float n[3]) {
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) return; // no direction: not kept
        if (normals.size() < (std::size_t)corner * 3 + 3) normals.resize((std::size_t)corner * 3 + 3, 0.0f);
        for (int i = 0; i < 3; i++)
            normals[(std::size_t)corner * 3 + (std::size_t)i] = n[i];
        cornerflags[corner] |= ZIZ_MESHC_NORMAL;
    }
    void setcolour(u32 corner, u8 r, u8 g, u8 b) {
        if (colours.size() < (std::size_t)corner * 3 + 3) colours.resize((std::size_t)corner * 3 + 3, 0);
        colours[(std::size_t)corner * 3] = r;
        colours[(std::size_t)corner * 3 + 1] = g;
        colours[(std::size_t)corner * 3 + 2] = b;
        cornerflags[corner] |= ZIZ_MESHC_COLOUR;
    }
    /* Drops everything from the given corner, polygon and ref on: what a
     * block that failed half-way had added. */
    void cut(std::size_t corners, std::size_t polygons, std::size_t nrefs) {
        positions.resize(corners * 3);
        if (normals.size() > corners * 3) normals.resize(corners * 3);
        if (colours.size() > corners * 3) colours.resize(corners * 3);
        cornerflags.resize(corners);
        polys.resize(polygons);
        refs.resize(nrefs);
        if (uvs.size() > nrefs * 2) uvs.resize(nrefs * 2);
    }
    /* The pair of refs[ref]; the table grows only as far as pairs are
     * given, so a file without coordinates costs none. */
    void setuv(std::size_t ref, float u, float v) {
        if (uvs.size() < ref * 2 + 2) uvs.resize(ref * 2 + 2, 0.0f);
        uvs[ref * 2] = u;
        uvs[ref * 2 + 1] = v;
    }
    /* The entry of a texture: the last one when it is the same (polygons
     * in a run mostly share theirs), a new one otherwise. */
    s32 addtexture(_ZIZmeshtexture&& t) {
        if (!textures.empty()) {
            const _ZIZmeshtexture& l = textures.back();
            if (l.image == t.image && l.shaded == t.shaded && l.transparent == t.transparent &&
                l.mirror == t.mirror && l.retrycut == t.retrycut && l.tganame == t.tganame &&
                l.pairsonly == t.pairsonly && l.named == t.named && l.rotation == t.rotation && l.scale == t.scale &&
                l.shift[0] == t.shift[0] && l.shift[1] == t.shift[1])
                return (s32)textures.size() - 1;
        }
        textures.push_back(std::move(t));
        return (s32)textures.size() - 1;
    }
    /* Gives poly the texture t named by its letter (V plain, S shaded, T
     * transparent, U shaded and transparent, either case). When every
     * corner has a pair in uv (u, v per vertex, hasuv marking those given),
     * the pairs go with the corners and win over t's adjustments. */
    void texturepoly(_ZIZmeshpoly& poly, char letter, _ZIZmeshtexture&& t, const std::vector<float>& uv,
                     const std::vector<u8>& hasuv) {
        const char l = letter >= 'A' && letter <= 'Z' ? (char)(letter - 'A' + 'a') : letter;
        t.shaded = l == 's' || l == 'u';
        t.transparent = l == 't' || l == 'u';
        bool alluv = !uv.empty();
        for (u32 i = 0; i < poly.count && alluv; i++) alluv = hasuv[refs[poly.first + i]] != 0;
        if (alluv) {
            poly.flags |= ZIZ_MESHP_UV;
            for (u32 i = 0; i < poly.count; i++) {
                const u32 k = refs[poly.first + i];
                setuv(poly.first + i, uv[(std::size_t)k * 2], uv[(std::size_t)k * 2 + 1]);
            }
        }
        poly.texture = addtexture(std::move(t));
    }
    s32 addportal(const std::string& name) {
        portals.push_back(name);
        return (s32)portals.size() - 1;
    }
};

#endif
