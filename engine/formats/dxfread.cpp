/* formats/dxfread.cpp: the DXF read operation and the conversion of block
 * records into a mesh record (see formats/dxfread.h).
 *
 * A read runs in three steps: the parser (formats/dxfparse.y) collects every
 * entity into block records; the "world" record of the ENTITIES section is
 * converted with every block it inserts into blocks of a mesh record, each
 * insert a transformed copy of its block's corners and polygons in one
 * record block per block instance, the palette colours resolved; all block
 * records are freed. The load (formats/dxf.cpp) hands the record to the
 * adopt step, which makes its objects, planed and framed; the reader itself
 * makes nothing of the engine.
 *
 * Inserts may multiply geometry (an array insert, blocks inserting blocks),
 * so the conversion keeps a budget: no read makes more polygons and
 * vertices than a fixed allowance plus a multiple of what the file itself
 * held, and an insert cycle or a nesting deeper than any real drawing ends
 * the read with a warning instead of exhausting memory or the stack.
 */
#include "formats/dxfread.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/services.h"
#include "formats/dxfbuild.h"
#include "formats/dxfparse.h"
#include "formats/meshrecord.h"
#include "ziz/vecmath.h"

/* Polygons and vertices any file may make through inserts, on top of
 * DXF_BUDGET_FACTOR times those it holds. */
#define DXF_BUDGET_BASE 1000000LL
#define DXF_BUDGET_FACTOR 16LL
/* Deepest chain of blocks inserting blocks. */
#define DXF_MAX_NESTING 256

static const u8 PALETTE[256][3] = {
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0},
    {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255},
    {200, 200, 200}, {150, 150, 150}, {240, 0, 0}, {240, 150, 150},
    {200, 0, 0}, {200, 120, 120}, {160, 0, 0}, {160, 95, 95},
    {120, 0, 0}, {120, 70, 70}, {80, 0, 0}, {80, 50, 50},
    {240, 180, 0}, {240, 180, 130}, {200, 140, 0}, {200, 140, 100},
    {160, 100, 0}, {160, 100, 80}, {120, 75, 0}, {120, 75, 60},
    {80, 50, 0}, {80, 50, 40}, {240, 200, 0}, {240, 200, 150},
    {200, 160, 0}, {200, 160, 120}, {160, 120, 0}, {160, 120, 95},
    {120, 80, 0}, {120, 80, 70}, {80, 60, 0}, {80, 60, 50},
    {240, 220, 0}, {240, 220, 150}, {200, 180, 0}, {200, 180, 120},
    {160, 130, 0}, {160, 130, 95}, {120, 100, 0}, {120, 100, 70},
    {80, 70, 0}, {80, 70, 50}, {240, 240, 0}, {240, 240, 150},
    {200, 200, 0}, {200, 200, 120}, {160, 160, 0}, {160, 160, 95},
    {120, 120, 0}, {120, 120, 70}, {80, 80, 0}, {80, 80, 50},
    {210, 240, 0}, {210, 240, 150}, {180, 200, 0}, {180, 200, 120},
    {130, 160, 0}, {130, 160, 95}, {100, 120, 0}, {100, 120, 70},
    {60, 80, 0}, {60, 80, 50}, {180, 240, 0}, {180, 240, 130},
    {140, 200, 0}, {140, 200, 100}, {100, 160, 0}, {100, 160, 80},
    {75, 120, 0}, {75, 120, 60}, {50, 80, 0}, {50, 80, 40},
    {180, 240, 0}, {180, 240, 130}, {140, 200, 0}, {140, 200, 100},
    {100, 160, 0}, {100, 160, 80}, {75, 120, 0}, {75, 120, 60},
    {50, 80, 0}, {50, 80, 40}, {0, 240, 0}, {150, 240, 150},
    {0, 200, 0}, {120, 200, 120}, {0, 160, 0}, {95, 160, 95},
    {0, 120, 0}, {70, 120, 70}, {0, 80, 0}, {50, 80, 50},
    {0, 240, 120}, {150, 240, 120}, {0, 200, 100}, {120, 200, 100},
    {0, 160, 80}, {95, 160, 80}, {0, 120, 60}, {70, 120, 60},
    {0, 80, 40}, {50, 80, 40}, {0, 240, 150}, {150, 240, 150},
    {0, 200, 130}, {120, 200, 130}, {0, 160, 100}, {95, 160, 100},
    {0, 120, 80}, {70, 120, 80}, {0, 80, 60}, {50, 80, 60},
    {0, 240, 200}, {150, 240, 200}, {0, 200, 170}, {120, 200, 170},
    {0, 160, 140}, {95, 160, 140}, {0, 120, 120}, {70, 120, 120},
    {0, 80, 90}, {50, 80, 90}, {0, 240, 240}, {150, 240, 240},
    {0, 200, 200}, {120, 200, 200}, {0, 160, 160}, {95, 160, 160},
    {0, 120, 120}, {70, 120, 120}, {0, 80, 80}, {50, 80, 80},
    {0, 200, 240}, {150, 200, 240}, {0, 160, 200}, {120, 160, 200},
    {0, 120, 160}, {95, 120, 160}, {0, 90, 120}, {70, 90, 120},
    {0, 60, 80}, {50, 60, 80}, {0, 160, 240}, {150, 160, 240},
    {0, 130, 200}, {120, 130, 200}, {0, 100, 160}, {95, 100, 160},
    {0, 80, 120}, {70, 80, 120}, {0, 60, 80}, {50, 60, 80},
    {0, 120, 240}, {150, 120, 240}, {0, 100, 200}, {120, 100, 200},
    {0, 80, 160}, {95, 80, 160}, {0, 60, 120}, {70, 60, 120},
    {0, 40, 80}, {50, 40, 80}, {0, 0, 240}, {150, 150, 240},
    {0, 0, 200}, {120, 120, 200}, {0, 0, 160}, {95, 95, 160},
    {0, 0, 120}, {70, 70, 120}, {0, 0, 80}, {50, 50, 80},
    {120, 0, 240}, {120, 150, 240}, {100, 0, 200}, {100, 120, 200},
    {80, 0, 160}, {80, 95, 160}, {60, 0, 120}, {60, 70, 120},
    {40, 0, 80}, {40, 50, 80}, {160, 0, 240}, {160, 150, 240},
    {130, 0, 200}, {130, 120, 200}, {100, 0, 160}, {100, 95, 160},
    {80, 0, 120}, {80, 70, 120}, {60, 0, 80}, {60, 50, 80},
    {200, 0, 240}, {200, 150, 240}, {160, 0, 200}, {160, 120, 200},
    {120, 0, 160}, {120, 95, 160}, {100, 0, 120}, {100, 70, 120},
    {80, 0, 80}, {80, 50, 80}, {240, 0, 240}, {240, 150, 240},
    {200, 0, 200}, {200, 120, 200}, {160, 0, 160}, {160, 95, 160},
    {120, 0, 120}, {120, 70, 120}, {80, 0, 80}, {80, 50, 80},
    {240, 0, 210}, {240, 150, 210}, {200, 0, 170}, {200, 120, 170},
    {160, 0, 130}, {160, 95, 130}, {120, 0, 90}, {120, 70, 90},
    {80, 0, 60}, {80, 50, 60}, {240, 0, 180}, {240, 150, 180},
    {200, 0, 150}, {200, 120, 150}, {160, 0, 110}, {160, 95, 110},
    {120, 0, 80}, {120, 70, 80}, {80, 0, 60}, {80, 50, 60},
    {240, 0, 160}, {240, 150, 160}, {200, 0, 120}, {200, 120, 120},
    {160, 0, 100}, {160, 95, 100}, {120, 0, 70}, {120, 60, 70},
    {80, 0, 50}, {80, 50, 50}, {140, 140, 140}, {160, 160, 160},
    {180, 180, 180}, {200, 200, 200}, {220, 220, 220}, {0, 0, 0},
};

/* What one conversion carries down its recursion. */
struct Conversion {
    _ZIZdxfread* read;
    _ZIZmeshrecord* rec;
    long long budget;   /* polygons and vertices still allowed */
    int depth;          /* blocks being converted, outermost first */
};

/* ======================================================================== */
/* Palette                                                                  */
/* ======================================================================== */

const u8* _ZIZdxf_palettecolour(s32 index) {
    return PALETTE[index & 0xFF];
}

s32 _ZIZdxf_nearestcolor(const ZIZpoly* poly) {
    if (poly == nullptr) return 0;
    s32 best = 0, bestdistance = 1000;
    for (s32 i = 0; i < 256; i++) {
        const s32 d = std::abs(PALETTE[i][0] - poly->red) + std::abs(PALETTE[i][1] - poly->green) +
                      std::abs(PALETTE[i][2] - poly->blue);
        if (d < bestdistance) {
            bestdistance = d;
            best = i;
        }
    }
    return best;
}

/* ======================================================================== */
/* Conversion                                                               */
/* ======================================================================== */

/* The palette colour of a block polygon: its own index, or the insert's
 * for index 0. */
static void resolve_colour(_ZIZmeshpoly* p, s32 colour) {
    const s32 index = p->red != 0 ? p->red : (colour & 0xFF);
    const u8* rgb = PALETTE[index];
    p->red = rgb[0];
    p->green = rgb[1];
    p->blue = rgb[2];
}

/* One copy of the block's corners and polygons at the end of the record
 * (corner numbers counted from the record's first corner), moved by the
 * array offsets, coloured from the palette. Its portals go with the
 * block's first copy only. With take set the block gives its tables
 * instead of a copy: half the work and memory for the drawing's own
 * entities. */
static void copy_block(_ZIZmeshrecord* rec, _ZIZdxfblock* b, s32 colour, bool array, float coloffset,
                       float rowoffset, bool take) {
    const u32 corner0 = (u32)(rec->positions.size() / 3);
    const std::size_t ref0 = rec->refs.size(), poly0 = rec->polys.size();
    const u32 corners = b->cornercount();
    if (take && rec->positions.empty() && rec->polys.empty()) {
        rec->positions = std::move(b->positions);
        rec->refs = std::move(b->refs);
        rec->polys = std::move(b->polys);
    } else {
        rec->positions.insert(rec->positions.end(), b->positions.begin(), b->positions.end());
        for (u32 r : b->refs)
            rec->refs.push_back(r + corner0);
        rec->polys.insert(rec->polys.end(), b->polys.begin(), b->polys.end());
        for (std::size_t i = poly0; i < rec->polys.size(); i++)
            rec->polys[i].first += (u32)ref0;
        if (take) {
            _ZIZtable<float>().swap(b->positions);
            _ZIZtable<u32>().swap(b->refs);
            _ZIZtable<_ZIZmeshpoly>().swap(b->polys);
        }
    }
    rec->cornerflags.resize(rec->positions.size() / 3, 0);
    const bool portals = take || !b->portalsmoved;
    if (!take) b->portalsmoved = 1;
    for (std::size_t i = poly0; i < rec->polys.size(); i++) {
        _ZIZmeshpoly& p = rec->polys[i];
        resolve_colour(&p, colour);
        if (!portals) p.portal = -1;
    }
    if (array)
        // Columns run along the block's x, rows along its y, which is the
        // engine's z (the engine's y is the block's height).
        for (u32 c = corner0; c < corner0 + corners; c++) {
            rec->positions[(std::size_t)c * 3] += coloffset;
            rec->positions[(std::size_t)c * 3 + 2] += rowoffset;
        }
}

/* Moves the corners of the record from the given one on into the frame of
 * an insert: each position v becomes (v - base) . M + translation. */
static void transform_corners(_ZIZmeshrecord* rec, u32 first, const float base[3], const float m[16]) {
    for (std::size_t c = first, n = rec->positions.size() / 3; c < n; c++) {
        float* v = &rec->positions[c * 3];
        const float d[3] = {v[0] - base[0], v[1] - base[1], v[2] - base[2]};
        float out[3];
        ZIZvector_multmatrix4(d, m, out);
        for (int a = 0; a < 3; a++)
            v[a] = out[a] + m[12 + a];
    }
}

/* Converts block b and, first, the blocks it inserts, each instance with
 * polygons one block of the record. With take set (the top-level block,
 * which nothing else can insert without a cycle) a single instance takes
 * the block's own tables. */
static void _ZIZdxf_convertblock(Conversion* c, _ZIZdxfblock* b, const float m[16], s32 colour, s32 rows,
                                 s32 columns, float rowspacing, float colspacing, bool take = false) {
    if (b == nullptr || c->read->fault) return;
    if (b->visiting) {
        _ZIZdxf_fault(c->read, "DXF block '%s' inserts itself\n", b->name);
        return;
    }
    if (c->depth >= DXF_MAX_NESTING) {
        _ZIZdxf_fault(c->read, "DXF blocks nested more than %d deep\n", DXF_MAX_NESTING);
        return;
    }
    _ZIZmeshrecord* rec = c->rec;
    const u32 firstcorner = (u32)(rec->positions.size() / 3);
    b->visiting = 1;
    c->depth++;
    for (const _ZIZdxfinsert* i = b->inserts; i != nullptr && !c->read->fault; i = i->next)
        _ZIZdxf_convertblock(c, i->block, i->matrix, i->colour, i->rows, i->columns, i->rowspacing, i->colspacing);
    if (!b->polys.empty() && !c->read->fault) {
        const long long copies = rows > 0 && columns > 0 ? (long long)rows * columns : 0;
        const long long cost = copies * ((long long)b->polys.size() + b->cornercount());
        if (copies > 0 && cost > c->budget) {
            _ZIZdxf_fault(c->read, "DXF inserts make more geometry than the file could describe\n");
        } else if (copies > 0) {
            c->budget -= cost;
            _ZIZmeshblock out;
            out.firstcorner = (u32)(rec->positions.size() / 3);
            out.firstpoly = (u32)rec->polys.size();
            const bool array = rows != 1 || columns != 1;
            float rowoffset = 0.0f;
            for (s32 r = 0; r < rows; r++) {
                float coloffset = 0.0f;
                for (s32 k = 0; k < columns; k++) {
                    copy_block(rec, b, colour, array, coloffset, rowoffset, take && copies == 1);
                    coloffset += colspacing;
                }
                rowoffset += rowspacing;
            }
            out.cornercount = (u32)(rec->positions.size() / 3) - out.firstcorner;
            out.polycount = (u32)rec->polys.size() - out.firstpoly;
            rec->blocks.push_back(out);
        }
    }
    c->depth--;
    b->visiting = 0;
    if (c->read->fault) return;
    transform_corners(rec, firstcorner, b->base, m);
}

/* ======================================================================== */
/* Reading                                                                  */
/* ======================================================================== */

/* Converts the read's world block into the record: one block per block
 * instance, or one block of everything with merge; positions scaled.
 * False (with a warning) when nothing can be made. */
static bool convert(_ZIZdxfread* read, _ZIZmeshrecord* rec, float scale, u8 merge) {
    long long held = 0;
    bool geometry = false;
    for (const _ZIZdxfblock* b : read->blocks) {
        held += (long long)b->polys.size() + b->cornercount();
        geometry = geometry || !b->polys.empty();
    }
    if (!geometry) {
        ZIZreport_warning("No comprehensible geometry in DXF file\n");
        return false;
    }
    _ZIZdxfblock* world = _ZIZdxf_block_find(read, "world");
    if (world == nullptr) world = read->blocks.back();
    Conversion c = {read, rec, DXF_BUDGET_BASE + DXF_BUDGET_FACTOR * held, 0};
    float identity[16] = {0};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    _ZIZdxf_convertblock(&c, world, identity, 0, 1, 1, 0.0f, 0.0f, true);
    if (read->fault || rec->blocks.empty()) return false;
    if (merge) {
        _ZIZmeshblock all;
        all.cornercount = (u32)(rec->positions.size() / 3);
        all.polycount = (u32)rec->polys.size();
        rec->blocks.assign(1, all);
    } else {
        // Each block's polygons count their corners from its first one.
        for (const _ZIZmeshblock& b : rec->blocks)
            for (u32 p = b.firstpoly; p < b.firstpoly + b.polycount; p++) {
                const _ZIZmeshpoly& mp = rec->polys[p];
                for (u32 k = mp.first; k < mp.first + mp.count; k++)
                    rec->refs[k] -= b.firstcorner;
            }
    }
    if (std::fabs(scale) >= ZIZ_TOLERANCE && std::fabs(scale - 1.0f) >= ZIZ_TOLERANCE)
        for (float& v : rec->positions)
            v *= scale;
    for (const std::string& name : read->textures) {
        _ZIZmeshtexture t;
        t.image = name;
        t.named = 1;
        rec->textures.push_back(std::move(t));
    }
    rec->portals = std::move(read->portals);
    rec->linked = 1;
    return true;
}

bool _ZIZdxf_readrecord(std::FILE* file, float scale, ZIZpose* view, u8 merge, _ZIZmeshrecord* rec) {
    if (file == nullptr || rec == nullptr) return false;
    _ZIZdxfread read;
    _ZIZdxf_read_begin(&read);
    _ZIZdxfparser* parser = static_cast<_ZIZdxfparser*>(_ZIZmem_calloc(1, sizeof(_ZIZdxfparser)));
    _ZIZdxf_parser_begin(parser, &read, file);
    const int failed = dxf_parse(parser);
    if (parser->skipped > 0)
        ZIZreport_warning("%d characters of the DXF file form no group and were skipped\n", parser->skipped);
    if (!failed) _ZIZdxf_report_ignored(&read);
    const ZIZpose captured = parser->view;
    _ZIZdxf_parser_end(parser);
    ZIZfree(parser);

    bool made = false;
    if (failed || read.fault) {
        // A file that stopped half way is not loaded: what was read of it
        // may be any part of the drawing.
        if (!read.fault) ZIZreport_warning("DXF file not loaded: it is incomplete or malformed\n");
    } else if (!read.blocks.empty()) {
        if (view != nullptr) *view = captured;
        made = convert(&read, rec, scale, merge);
    }
    // The block records go before the caller makes the objects.
    _ZIZdxf_read_end(&read);
    return made;
}
