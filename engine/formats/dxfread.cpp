/* formats/dxfread.cpp: the DXF read operation and the conversion of block
 * records into engine objects (see formats/dxfread.h).
 *
 * A read runs in three steps: the parser (formats/dxfparse.y) collects every
 * entity into block records; the "world" record of the ENTITIES section is
 * converted with every block it inserts, each insert a transformed copy of
 * its block's polygons and vertices in one object per block instance;
 * finally each object is scaled, planed and framed. All block records are
 * freed before the read returns.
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
#include <unordered_map>
#include <unordered_set>

#include "core/lists.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/portal.h"
#include "core/universe.h"
#include "core/services.h"
#include "core/vertex.h"
#include "formats/dxfbuild.h"
#include "formats/dxfparse.h"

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

/* Moves every object of the list into the frame of an insert: each position
 * v becomes (v - base) . M + translation; normals are recomputed later. */
static void transform_list(ZIZlistnode* list, const float base[3], const float m[16]) {
    for (ZIZlistnode* n = list; n != nullptr; n = n->next) {
        ZIZobject* o = static_cast<ZIZobject*>(n->data);
        for (ZIZvertex* v = o->vertices; v != nullptr; v = v->next) {
            const float d[3] = {v->position[0] - base[0], v->position[1] - base[1], v->position[2] - base[2]};
            float out[3];
            ZIZvector_multmatrix4(d, m, out);
            for (int a = 0; a < 3; a++)
                v->position[a] = out[a] + m[12 + a];
        }
        for (ZIZpoly* p = o->polys; p != nullptr; p = p->next)
            p->flags &= (u16)~ZIZ_POLY_FIXEDNORMAL;
    }
}

static void move_portals(ZIZpoly* sources, ZIZpoly* copies);

/* One copy of the block's polygons and vertices in front of the object's
 * lists, moved by the array offsets, coloured from the palette. */
static void copy_block(_ZIZdxfblock* b, ZIZobject* object, s32 colour, bool array, float coloffset,
                       float rowoffset, bool take) {
    ZIZvertex* verts;
    ZIZpoly* polys;
    if (take) {
        // The block's one and only instance takes its lists instead of a
        // copy: half the work and memory for the drawing's own entities.
        verts = b->vertices;
        polys = b->polys;
        for (ZIZpoly* p = polys; p != nullptr; p = p->next)
            p->owner = object;
        b->vertices = nullptr;
        b->polys = nullptr;
        b->vertexcount = 0;
        b->polycount = 0;
    } else {
        verts = _ZIZvertex_copylist(b->vertices);
        polys = _ZIZpoly_copylist(b->polys, b->vertices, verts, object, false, true);
        if (!b->portalsmoved) {
            b->portalsmoved = 1;
            move_portals(b->polys, polys);
        }
    }
    ZIZvertex* lastvert = nullptr;
    for (ZIZvertex* v = verts; v != nullptr; v = v->next) {
        if (array) {
            // Columns run along the block's x, rows along its y, which is
            // the engine's z (the engine's y is the block's height).
            v->position[0] += coloffset;
            v->position[2] += rowoffset;
        }
        lastvert = v;
    }
    ZIZpoly* lastpoly = nullptr;
    for (ZIZpoly* p = polys; p != nullptr; p = p->next) {
        const s32 index = p->red != 0 ? p->red : (colour & 0xFF);
        const u8* rgb = PALETTE[index];
        p->red = rgb[0];
        p->green = rgb[1];
        p->blue = rgb[2];
        lastpoly = p;
    }
    if (lastvert != nullptr) {
        lastvert->next = object->vertices;
        object->vertices = verts;
    }
    if (lastpoly != nullptr) {
        lastpoly->next = object->polys;
        object->polys = polys;
    }
}

/* Portals made by the builders point at block polygons; each one moves to
 * the polygon's first copy (copies keep the order of their sources). */
static void move_portals(ZIZpoly* sources, ZIZpoly* copies) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->portals == nullptr) return;
    std::unordered_map<const ZIZpoly*, ZIZpoly*> map;
    for (ZIZpoly *s = sources, *c = copies; s != nullptr && c != nullptr; s = s->next, c = c->next)
        map.emplace(s, c);
    for (ZIZportal* p = universe->portals; p != nullptr; p = p->next) {
        auto found = map.find(p->polygon);
        if (found != map.end()) p->polygon = found->second;
    }
}

/* Deletes the portals made since mark (the head of the universe's portal
 * list when the read began) whose polygon is in the set, or all of them
 * for a null set: their polygons are about to be freed. */
static void drop_portals(const ZIZportal* mark, const std::unordered_set<const ZIZpoly*>* polys) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZportal* p = universe->portals; p != nullptr && p != mark;) {
        ZIZportal* next = p->next;
        if (polys == nullptr || polys->count(p->polygon) != 0) ZIZportal_delete(p);
        p = next;
    }
}

/* The portals kept go on their objects' lists too, so deleting or copying
 * an object reaches them. */
static void adopt_portals(const ZIZportal* mark) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    for (ZIZportal* p = universe->portals; p != nullptr && p != mark; p = p->next)
        if (p->polygon != nullptr && p->polygon->owner != nullptr) (void)_ZIZobject_addportal(p->polygon->owner, p);
}

/* Keeps, of the portals made since mark, only those whose polygon one of
 * the read's objects holds. Runs while every polygon the read made is still
 * alive (block records, the block being built), as deleting a portal reads
 * its polygon. */
static void keep_object_portals(const ZIZportal* mark, const ZIZlistnode* objects) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || universe->portals == mark) return;
    std::unordered_set<const ZIZpoly*> kept;
    for (const ZIZlistnode* n = objects; n != nullptr; n = n->next)
        for (const ZIZpoly* p = static_cast<const ZIZobject*>(n->data)->polys; p != nullptr; p = p->next)
            kept.insert(p);
    for (ZIZportal* p = universe->portals; p != nullptr && p != mark;) {
        ZIZportal* next = p->next;
        if (kept.count(p->polygon) == 0) ZIZportal_delete(p);
        p = next;
    }
}

/* Portals moved onto the objects' polygons go before the polygons do. */
static void free_objects(ZIZlistnode* list) {
    std::unordered_set<const ZIZpoly*> polys;
    for (ZIZlistnode* n = list; n != nullptr; n = n->next)
        for (const ZIZpoly* p = static_cast<ZIZobject*>(n->data)->polys; p != nullptr; p = p->next)
            polys.insert(p);
    if (!polys.empty()) drop_portals(nullptr, &polys);
    for (ZIZlistnode* n = list; n != nullptr; n = n->next)
        _ZIZobject_free(static_cast<ZIZobject*>(n->data));
    _ZIZlist_free(list);
}

/* Converts block b and, first, the blocks it inserts. With take set (the
 * top-level block, which nothing else can insert without a cycle) a single
 * instance takes the block's own lists. */
static ZIZlistnode* _ZIZdxf_convertblock(Conversion* c, _ZIZdxfblock* b, const float m[16], s32 colour, s32 rows,
                                  s32 columns, float rowspacing, float colspacing, bool take = false) {
    if (b == nullptr || c->read->fault) return nullptr;
    if (b->visiting) {
        _ZIZdxf_fault(c->read, "DXF block '%s' inserts itself\n", b->name);
        return nullptr;
    }
    if (c->depth >= DXF_MAX_NESTING) {
        _ZIZdxf_fault(c->read, "DXF blocks nested more than %d deep\n", DXF_MAX_NESTING);
        return nullptr;
    }
    b->visiting = 1;
    c->depth++;
    ZIZlistnode* list = nullptr;
    for (const _ZIZdxfinsert* i = b->inserts; i != nullptr && !c->read->fault; i = i->next)
        list = _ZIZlist_append(list, _ZIZdxf_convertblock(c, i->block, i->matrix, i->colour, i->rows, i->columns,
                                                   i->rowspacing, i->colspacing));
    if (b->polys != nullptr && !c->read->fault) {
        const long long copies = rows > 0 && columns > 0 ? (long long)rows * columns : 0;
        const long long cost = copies * ((long long)b->polycount + b->vertexcount);
        if (copies > 0 && cost > c->budget) {
            _ZIZdxf_fault(c->read, "DXF inserts make more geometry than the file could describe\n");
        } else {
            c->budget -= cost;
            ZIZobject* object = _ZIZobject_alloc();
            const bool array = rows != 1 || columns != 1;
            float rowoffset = 0.0f;
            for (s32 r = 0; r < rows; r++) {
                float coloffset = 0.0f;
                for (s32 k = 0; k < columns; k++) {
                    copy_block(b, object, colour, array, coloffset, rowoffset, take && copies == 1);
                    coloffset += colspacing;
                }
                rowoffset += rowspacing;
            }
            list = _ZIZlist_append(list, _ZIZlist_newnode(nullptr, object));
        }
    }
    c->depth--;
    b->visiting = 0;
    if (c->read->fault) {
        free_objects(list);
        return nullptr;
    }
    transform_list(list, b->base, m);
    return list;
}

/* Gives the polygons and vertices of every later object to the first. */
static void merge_objects(ZIZlistnode* list) {
    ZIZobject* first = static_cast<ZIZobject*>(list->data);
    for (ZIZlistnode* n = list->next; n != nullptr; n = n->next) {
        ZIZobject* o = static_cast<ZIZobject*>(n->data);
        if (o->vertices != nullptr) {
            ZIZvertex* last = o->vertices;
            while (last->next != nullptr)
                last = last->next;
            last->next = first->vertices;
            first->vertices = o->vertices;
        }
        if (o->polys != nullptr) {
            ZIZpoly* last = o->polys;
            while (last->next != nullptr)
                last = last->next;
            last->next = first->polys;
            first->polys = o->polys;
        }
        o->vertices = nullptr;
        o->polys = nullptr;
        _ZIZobject_free(o);
    }
    _ZIZlist_free(list->next);
    list->next = nullptr;
}

/* Scales, counts, planes and frames each object; frees and drops the ones
 * without polygons. Returns the list that is left. */
static ZIZlistnode* _ZIZdxf_finishobjects(ZIZlistnode* list, float scale, u8 principal) {
    const bool scaled = std::fabs(scale) >= ZIZ_TOLERANCE && std::fabs(scale - 1.0f) >= ZIZ_TOLERANCE;
    ZIZlistnode* head = nullptr;
    ZIZlistnode** tail = &head;
    for (ZIZlistnode* n = list; n != nullptr;) {
        ZIZlistnode* next = n->next;
        ZIZobject* o = static_cast<ZIZobject*>(n->data);
        if (scaled)
            for (ZIZvertex* v = o->vertices; v != nullptr; v = v->next)
                for (int a = 0; a < 3; a++)
                    v->position[a] *= scale;
        o->polycount = 0;
        for (ZIZpoly* p = o->polys; p != nullptr; p = p->next) {
            o->polycount++;
            p->owner = o;
            (void)_ZIZpoly_computeplane(p);
            if (_ZIZpoly_removecoincident(p)) p->flags |= ZIZ_POLY_DEGENERATE;
        }
        if (o->polys == nullptr) {
            _ZIZobject_free(o);
            n->next = nullptr;
            _ZIZlist_free(n);
        } else {
            _ZIZobject_fitbounds(o, principal);
            n->next = nullptr;
            *tail = n;
            tail = &n->next;
        }
        n = next;
    }
    return head;
}

/* ======================================================================== */
/* Reading                                                                  */
/* ======================================================================== */

static ZIZlistnode* convert(_ZIZdxfread* read, float scale, u8 merge, u8 principal) {
    long long held = 0;
    bool geometry = false;
    for (s32 i = 0; i < read->blockcount; i++) {
        held += (long long)read->blocks[i]->polycount + read->blocks[i]->vertexcount;
        geometry = geometry || read->blocks[i]->polys != nullptr;
    }
    if (!geometry) {
        ZIZreport_warning("No comprehensible geometry in DXF file\n");
        return nullptr;
    }
    _ZIZdxfblock* world = _ZIZdxf_block_find(read, "world");
    if (world == nullptr) world = read->blocks[read->blockcount - 1];
    Conversion c = {read, DXF_BUDGET_BASE + DXF_BUDGET_FACTOR * held, 0};
    float identity[16] = {0};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    ZIZlistnode* list = _ZIZdxf_convertblock(&c, world, identity, 0, 1, 1, 0.0f, 0.0f, true);
    if (list == nullptr) return nullptr;
    if (merge) merge_objects(list);
    return _ZIZdxf_finishobjects(list, scale, principal);
}

ZIZlistnode* ZIZdxf_readobjects(std::FILE* file, float scale, ZIZpose* view, u8 merge, u8 principal) {
    if (file == nullptr) return nullptr;
    const ZIZuniverse* universe = _ZIZuniverse_get();
    const ZIZportal* mark = universe != nullptr ? universe->portals : nullptr;
    _ZIZdxfread read;
    _ZIZdxf_read_begin(&read);
    _ZIZdxfparser* parser = static_cast<_ZIZdxfparser*>(_ZIZmem_calloc(1, sizeof(_ZIZdxfparser)));
    _ZIZdxf_parser_begin(parser, &read, file);
    const int failed = dxf_parse(parser);
    if (parser->skipped > 0)
        ZIZreport_warning("%d characters of the DXF file form no group and were skipped\n", parser->skipped);
    if (!failed) _ZIZdxf_report_ignored(&read);
    const ZIZpose captured = parser->view;

    ZIZlistnode* result = nullptr;
    if (failed || read.fault) {
        // A file that stopped half way is not loaded: what was read of it
        // may be any part of the drawing.
        if (!read.fault) ZIZreport_warning("DXF file not loaded: it is incomplete or malformed\n");
    } else if (read.blockcount > 0) {
        if (view != nullptr) *view = captured;
        result = convert(&read, scale, merge, principal);
    }
    // A failed read keeps none of the portals it made; a good one keeps
    // those of the polygons its objects hold. Both before the parser and the
    // read free the polygons the other portals still point at.
    keep_object_portals(mark, result);
    if (result != nullptr) adopt_portals(mark);
    _ZIZdxf_parser_end(parser);
    ZIZfree(parser);
    _ZIZdxf_read_end(&read);
    return result;
}
