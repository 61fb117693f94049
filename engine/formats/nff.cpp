/* formats/nff.cpp: NFF text, read by the NFF reader into a mesh record
 * (formats/nffread.cpp) that the adopt step makes objects of, and written
 * with bare line feeds.
 *
 * A file is the magic word ("nff" or "s8"), header words (version, viewpos,
 * viewdir, distinct) and objects: a name with its assignments, a vertex
 * count and vertex lines, a polygon count and polygon lines. Polygons refer
 * to vertices by their 0-based position in the object.
 *
 * Portals are made only for polygons that were kept, so no portal outlives
 * a refused polygon (see the adopt step).
 *
 * Writing: a polygon line that would outgrow the tokenizer's line is broken
 * with a continuation, so a polygon of 256 corners reads back whole.
 *
 * Module state: none; the writers keep theirs in a table made for each
 * write.
 */
#include "formats/nff.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builder.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/portal.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "formats/meshrecord.h"
#include "formats/modelfile.h"
#include "formats/nffread.h"
#include "render/polytex.h" // polygon textures, _ZIZpolytex_imagename

/* The version the writers put in the header. */
static constexpr float NFF_WRITE_VERSION = 2.1f;
/* A written polygon line is continued once it is this long. */
static constexpr std::size_t NFF_LINE_BREAK = 900;

/* ======================================================================== */
/* Shared helpers                                                           */
/* ======================================================================== */

char _ZIZtex_letter(u8 shaded, u8 transparent) {
    return shaded ? (transparent ? 'U' : 'S') : (transparent ? 'T' : 'V');
}

// The writers call this twice round each write: the second call restores the order. An empty list
// stays empty, and only the next links change, so rings and textures are untouched.
void _ZIZpolylist_reverse(ZIZpoly** head) {
    if (!head) return;
    ZIZpoly* done = nullptr;
    ZIZpoly* p = *head;
    while (p) {
        ZIZpoly* next = p->next;
        p->next = done;
        done = p;
        p = next;
    }
    *head = done;
}

static void table_add(_ZIZwritetable* table, ZIZvertex* v) {
    // The number is taken before the push, so it equals the vertex's position in the list. The
    // parallel vectors grow together, so one number is valid in all of them.
    table->index.emplace(v, (s32)table->vertices.size());
    table->vertices.push_back(v);
    table->u.push_back(0.0f);
    table->v.push_back(0.0f);
    table->hasuv.push_back(0);
}

void _ZIZwrite_numbervertices(_ZIZwritetable* table, ZIZvertex* first) {
    for (ZIZvertex* v = first; v; v = v->next)
        table_add(table, v);
}

// Polygons (a, b, c) and then (c, b, d) give the first-use order a, b, c, d, so the table numbers
// d 0, c 1, b 2 and a 3.
void _ZIZwrite_numberused(_ZIZwritetable* table, ZIZpoly* polys) {
    std::vector<ZIZvertex*> order;
    std::unordered_map<const ZIZvertex*, s32> seen;
    for (ZIZpoly* p = polys; p; p = p->next)
        for (ZIZlistnode* n = p->ring; n; n = n->next) {
            auto* v = (ZIZvertex*)n->data;
            // The map serves as a set here: its value is unused, and the insertion succeeds only
            // at a vertex's first appearance.
            if (seen.emplace(v, 0).second) order.push_back(v);
        }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        table_add(table, *it);
}

// Must run after the numbering and before any line is written, since it changes both the table and
// the rings. With 8 vertices, if vertex 5 took (0, 0) from one polygon and the next asks for (1,
// 0), that corner gets a copy numbered 8. A third polygon that asks (1, 0) of vertex 5 gets its
// own copy, 9, because pairs are compared with the original's only.
void _ZIZwrite_indexvertices(_ZIZwritetable* table, ZIZobject* owner, ZIZpoly* polys) {
    ZIZvertex* last = nullptr;
    // Finds the tail once so that each copy is appended without another walk. It stays null for an
    // empty list, and the first copy then becomes the head.
    if (owner)
        for (last = owner->vertices; last && last->next; last = last->next) {
        }
    for (ZIZpoly* p = polys; p; p = p->next) {
        ZIZpolytex* t = p->texture;
        if (!t || !t->u || !t->v) continue;
        int i = 0;
        // The texture's pairs run parallel to the ring, so i advances with every corner, including
        // those skipped below. Corners past the texture's count get no pair.
        for (ZIZlistnode* n = p->ring; n && i < t->count; n = n->next, i++) {
            auto it = table->index.find((ZIZvertex*)n->data);
            if (it == table->index.end()) continue;
            s32 k = it->second;
            if (!table->hasuv[k]) {
                table->hasuv[k] = 1;
                table->u[k] = t->u[i];
                table->v[k] = t->v[i];
                continue;
            }
            // The comparison is exact: pairs that differ in the last bit still split the vertex.
            if (table->u[k] == t->u[i] && table->v[k] == t->v[i]) continue;
            // Another pair for a vertex that has one: this polygon gets a copy.
            const ZIZvertex* old = table->vertices[(std::size_t)k];
            ZIZvertex* copy = ZIZvertex_new(old->position);
            if (old->normal) (void)ZIZvertex_setnormal(copy, old->normal);
            copy->red = old->red;
            copy->green = old->green;
            copy->blue = old->blue;
            // Only the colour, used and smooth bits carry over; other flags describe the old
            // vertex alone.
            copy->flags = (u8)(old->flags & (ZIZ_VTX_COLOUR | ZIZ_VTX_USED | ZIZ_VTX_SMOOTH));
            n->data = copy;
            // Adding can move the vectors and rehash the index, so the iterator is not used after
            // this; k and old are plain values taken earlier.
            table_add(table, copy);
            std::size_t c = table->vertices.size() - 1;
            table->hasuv[c] = 1;
            table->u[c] = t->u[i];
            table->v[c] = t->v[i];
            if (owner) {
                copy->next = nullptr;
                if (last) last->next = copy;
                else owner->vertices = copy;
                last = copy;
            }
        }
    }
}

void _ZIZwrite_refresh(ZIZobject* object) {
    if (!object) return;
    // The next link is read before the vertex is deleted, as it cannot be read afterwards.
    for (ZIZvertex *v = object->refverts, *next; v; v = next) {
        next = v->next;
        (void)ZIZvertex_delete(v);
    }
    object->refverts = _ZIZvertex_copylist(object->vertices);
    object->geometrypose = object->pose;
    object->notedpose = object->pose;
}

/* ======================================================================== */
/* Reading                                                                  */
/* ======================================================================== */

ZIZlistnode* ZIZnff_readobjects(std::FILE* stream, const char* file, ZIZpose* view, float scale, u8 merge,
                                u8 principal, u8 reserved) {
    (void)reserved;
    if (!stream) return nullptr;
    if (!file) file = "";
    ZIZpose ignore;
    // A caller that wants no view gets a local one, so the copies below need no test.
    if (!view) view = &ignore;
    _ZIZmeshrecord rec;
    const bool read = _ZIZnffread_parse(stream, file, scale, &rec);
    // The view is copied before the result is tested, so a failed parse still overwrites the
    // caller's view with what the record holds. Only a null stream leaves it untouched.
    std::memcpy(view->position, rec.viewposition, sizeof view->position);
    std::memcpy(view->orientation, rec.vieworientation, sizeof view->orientation);
    if (!read) return nullptr;
    ZIZlistnode* list = _ZIZmodel_adopt(&rec, false);
    if (!list) {
        ZIZreport_warning("File '%s' has no readable objects\n", file);
        return nullptr;
    }
    // A "distinct" word in the file's header overrides the caller's wish to merge.
    return _ZIZmodel_finishlist(list, merge && !rec.distinct, principal);
}

/* ======================================================================== */
/* Writing                                                                  */
/* ======================================================================== */

static void _ZIZnff_write3f(std::FILE* f, const float v[3]) {
    // Six decimals are written, so a value such as 0.0000004 goes out as 0.000000.
    std::fprintf(f, "%f %f %f", (double)v[0], (double)v[1], (double)v[2]);
}

// The colour must come first: the reader takes it by position straight after the indices, and only
// then accepts attribute words in any order.
static void _ZIZnff_writepolyattr(std::FILE* f, ZIZpoly* poly, const ZIZuniverse* universe) {
    if (universe && !universe->write24)
        std::fprintf(f, " 0x%03x", (unsigned)ZIZpoly_getcolor12(poly) & 0xFFFu);
    else
        std::fprintf(f, " 0x%02x%02x%02x", poly->red, poly->green, poly->blue);
    if (poly->flags & ZIZ_POLY_TWOSIDED) std::fputs(" both", f);
    if (poly->id != 0) std::fprintf(f, " id=%d", poly->id);
    if (ZIZpolytex* t = poly->texture) {
        // The reader takes the letter from the token's second character and the name from its
        // fourth on: "_V_brick" gives V and "brick".
        std::fprintf(f, " _%c_%s", _ZIZtex_letter(t->shaded, t->transparent), _ZIZpolytex_imagename(t));
        if (std::fabs(t->rotation) >= ZIZ_TOLERANCE) std::fprintf(f, " rot %f", (double)t->rotation);
        if (t->mirror) std::fputs(" mirror", f);
        if (std::fabs(t->scale - 1.0f) >= ZIZ_TOLERANCE) std::fprintf(f, " scale %f", (double)t->scale);
        if (std::fabs(t->shiftu) >= ZIZ_TOLERANCE || std::fabs(t->shiftv) >= ZIZ_TOLERANCE)
            std::fprintf(f, " trans %f %f", (double)t->shiftu, (double)t->shiftv);
    }
    if (universe && universe->portals)
        if (ZIZportal* portal = _ZIZportal_find(poly)) std::fprintf(f, " -%s", portal->name ? portal->name : "");
}

/* Vertex lines, polygon count and polygon lines of a numbered table. */
static void write_geometry(std::FILE* f, _ZIZwritetable* table, ZIZpoly* polys, s32 polycount, bool uv) {
    // The count comes from the table and not from the object, so copies made by the splitting are
    // included.
    std::fprintf(f, "%d\n", (int)table->vertices.size());
    for (std::size_t i = 0; i < table->vertices.size(); i++) {
        const ZIZvertex* v = table->vertices[i];
        _ZIZnff_write3f(f, v->position);
        if (v->normal) {
            std::fputs(" norm ", f);
            _ZIZnff_write3f(f, v->normal);
        }
        // A vertex that no textured polygon gave a pair has no uv word, even when coordinates are
        // written.
        if (uv && table->hasuv[i]) std::fprintf(f, " uv %f %f", (double)table->u[i], (double)table->v[i]);
        if (v->flags & ZIZ_VTX_COLOUR) std::fprintf(f, " rgb 0x%02x%02x%02x", v->red, v->green, v->blue);
        std::fputc('\n', f);
    }
    const ZIZuniverse* universe = _ZIZuniverse_get();
    std::fprintf(f, "%d\n", polycount);
    int position = 0;
    // The longest text is a space, a sign, ten digits and the terminator, 13 bytes in all.
    char number[16];
    for (ZIZpoly* p = polys; p; p = p->next, position++) {
        if (p->vertexcount < 3) ZIZreport_warning("Polygon %d has only %d verts!\n", position, p->vertexcount);
        std::size_t width = (std::size_t)std::snprintf(number, sizeof number, "%d", p->vertexcount);
        std::fputs(number, f);
        for (ZIZlistnode* n = p->ring; n; n = n->next) {
            auto it = table->index.find((const ZIZvertex*)n->data);
            int k = it != table->index.end() ? it->second : 0;
            int len = std::snprintf(number, sizeof number, " %d", k);
            // Long rings go on over continued lines so no line outgrows
            // the reader's.
            if (width + (std::size_t)len > NFF_LINE_BREAK) {
                // With 256 corners and five-digit indices, "256" and 149 indices fill 897
                // characters; the 150th would make 903, so it starts a new line. The width then
                // counts from zero again.
                std::fputs(" \\\n", f);
                width = 0;
            }
            std::fputs(number, f);
            width += (std::size_t)len;
        }
        // Attributes carry names whose length is not counted in width, so past 450 characters they
        // start on a continued line of their own. In the example above, the last 107 indices take
        // 642 characters and cause this break.
        if (width > NFF_LINE_BREAK / 2) std::fputs(" \\\n", f);
        _ZIZnff_writepolyattr(f, p, universe);
        std::fputc('\n', f);
    }
}

static u8 _ZIZnff_writebody(std::FILE* f, ZIZobject* object) {
    if (!f || !object) return 0;
    const ZIZuniverse* universe = _ZIZuniverse_get();
    bool uv = universe && universe->writeuv;
    std::fprintf(f, "\n%s\n", ZIZobject_getname(object));
    _ZIZwritetable table;
    _ZIZwrite_numbervertices(&table, object->vertices);
    // Polygons go out in the reverse of their list order, the order in
    // which they were read; the list is restored whatever happens.
    _ZIZpolylist_reverse(&object->polys);
    // Splitting comes before the output because vertex lines precede polygon lines. The object
    // owns the copies, which its rings still use after the table is gone.
    if (uv) _ZIZwrite_indexvertices(&table, object, object->polys);
    write_geometry(f, &table, object->polys, object->polycount, uv);
    _ZIZpolylist_reverse(&object->polys);
    // Without coordinates no vertex was added, so the reference vertices and poses are left alone.
    if (uv) _ZIZwrite_refresh(object);
    // The stream's error flag stays set once raised, so one test covers the earlier writes too.
    return std::ferror(f) ? 0 : 1;
}

static u8 write_header(std::FILE* f) {
    // The version decides how normals are read: below 2.0 the reader expects three bare numbers,
    // and from 2.0 on the "norm" word that the vertex lines use.
    return std::fprintf(f, "nff\nversion %1.2f\n", (double)NFF_WRITE_VERSION) > 0 && !std::ferror(f);
}

static void write_view(std::FILE* f, const float position[3], const float direction[3], const char* end) {
    std::fputs("viewpos  ", f);
    _ZIZnff_write3f(f, position);
    std::fputs("\nviewdir  ", f);
    _ZIZnff_write3f(f, direction);
    std::fputs(end, f);
}

u8 ZIZnff_writeobject(std::FILE* stream, ZIZobject* object, const ZIZpose* view) {
    if (!stream || !object) return 0;
    if (!write_header(stream)) return 0;
    if (view) {
        // The header holds a direction, so a roll about the line of sight is not kept.
        float d[3];
        ZIZquat_todirection(view->orientation, d);
        // One line end is enough, since the body starts with its own; the universe writer passes
        // two because it prints the name directly. Both leave a blank line before the name.
        write_view(stream, view->position, d, "\n");
    }
    return _ZIZnff_writebody(stream, object);
}

u8 ZIZnff_writeobjects(std::FILE* stream, ZIZlistnode* objects) {
    if (!stream || !objects) return 0;
    if (!write_header(stream)) return 0;
    // A null entry writes nothing and does not stop the objects after it.
    for (ZIZlistnode* n = objects; n; n = n->next)
        (void)_ZIZnff_writebody(stream, (ZIZobject*)n->data);
    return std::ferror(stream) ? 0 : 1;
}

u8 ZIZnff_writeuniverse(std::FILE* stream) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!stream || !universe) return 0;
    ZIZobject* scenery = nullptr;
    // Takes the first box that has an object: it will own any vertex copies. Without one, nothing
    // is written.
    for (ZIZcullbox* box = universe->scenery; box && !scenery; box = box->next)
        scenery = box->object;
    if (!scenery) return 0;
    if (!write_header(stream)) return 0;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    static const float zaxis[3] = {0.0f, 0.0f, 1.0f};
    const ZIZviewpoint* vp = universe->viewpoint;
    write_view(stream, vp ? vp->position : zero, vp ? vp->direction : zaxis, "\n\n");
    // An empty name would make the reader take the vertex count as the object's name, so a fixed
    // word stands in.
    const char* name = universe->name && *universe->name ? universe->name : "ZIZuniverse";
    std::fprintf(stream, "%s\n", name);
    bool uv = universe->writeuv;
    _ZIZpolylist_reverse(&universe->staticpolys);
    _ZIZwritetable table;
    // Numbering walks the list as already reversed, so the reversal has to come first. No return
    // lies between the two reversals, so the list gets its order back.
    _ZIZwrite_numberused(&table, universe->staticpolys);
    if (uv) _ZIZwrite_indexvertices(&table, scenery, universe->staticpolys);
    write_geometry(stream, &table, universe->staticpolys, universe->staticpolycount, uv);
    _ZIZpolylist_reverse(&universe->staticpolys);
    return std::ferror(stream) ? 0 : 1;
}
