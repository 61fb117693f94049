/* formats/bnff.cpp: binary NFF: read by the binary NFF reader into a mesh
 * record (formats/bnffread.cpp) that the adopt step makes objects of, and
 * written here.
 *
 * Polygon indices are 16-bit while an object has at most 65535 vertices and
 * 32-bit beyond; reader and writer decide it from the object's vertex count
 * alone.
 *
 * Writing never produces what the reader cannot read back: a polygon of
 * more corners than the count byte holds, or a texture or portal name
 * longer than the reader accepts, refuses the write; an object name that
 * is too long is cut.
 */
#include "formats/bnff.h"
#include "formats/bnffread.h" // the file's layout

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/builder.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/portal.h"
#include "core/universe.h"
#include "formats/meshrecord.h"
#include "formats/modelfile.h"
#include "formats/nff.h"
#include "render/polytex.h" // polygon textures, _ZIZpolytex_imagename

/* The version byte the writers write. */
static constexpr u8 BNFF_VERSION = 0x10;
/* ======================================================================== */
/* Reading                                                                  */
/* ======================================================================== */

ZIZlistnode* ZIZbnff_readobjects(std::FILE* stream, const char* file, ZIZpose* view, float scale, u8 merge,
                                 u8 principal, u8 reserved) {
    (void)reserved;
    if (!stream) return nullptr;
    // A null name becomes an empty one because the warning below prints it with %s.
    if (!file) file = "";
    _ZIZmeshrecord rec;
    if (!_ZIZbnffread_parse(stream, file, scale, &rec)) return nullptr;
    // The caller's view is filled only after a successful parse, so a file that fails to parse
    // leaves it as it was. It is filled before the list is tested, though, so a file with a view
    // and no objects still sets it while the result is null.
    if (view) {
        std::memcpy(view->position, rec.viewposition, sizeof view->position);
        std::memcpy(view->orientation, rec.vieworientation, sizeof view->orientation);
    }
    // Objects come newest first, as this format always gave them.
    ZIZlistnode* list = _ZIZmodel_adopt(&rec, true);
    if (!list) {
        ZIZreport_warning("File '%s' has no objects\n", file);
        return nullptr;
    }
    return _ZIZmodel_finishlist(list, merge, principal);
}

/* ======================================================================== */
/* Writing                                                                  */
/* ======================================================================== */

static void put_byte(std::FILE* f, u8 b) {
    // Results are not tested here or in the other put helpers. A stream error stays set until it
    // is cleared, so one ferror call at the end of a write catches a failure in any of them.
    std::fputc(b, f);
}
// Writes the low byte first whatever the host's byte order: 0x00010002 goes out as 02 00 01 00.
// The shifts work on the unsigned copy, so -1 gives four FF bytes.
static void put_int(std::FILE* f, s32 v) {
    u32 u = (u32)v;
    u8 b[4] = {(u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24)};
    std::fwrite(b, 1, 4, f);
}
static void put_short(std::FILE* f, u16 v) {
    u8 b[2] = {(u8)v, (u8)(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
// The bit pattern is copied, not converted, so the value survives exactly; 1.0 goes out as 00 00
// 80 3F.
static void put_float(std::FILE* f, float v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put_int(f, (s32)bits);
}
static void put_floats(std::FILE* f, const float* v, int n) {
    for (int i = 0; i < n; i++)
        put_float(f, v[i]);
}
// A count byte, then the characters without a terminator. The caller must keep the length within
// 255: at 256 the count would wrap to 0 while 256 characters still followed, and all later data
// would be misread.
static void _ZIZbnff_writestring(std::FILE* f, const char* s) {
    std::size_t n = std::strlen(s);
    put_byte(f, (u8)n);
    std::fwrite(s, 1, n, f);
}

/* The object name, cut to what the reader accepts. */
static void write_name(std::FILE* f, const char* name) {
    std::size_t n = std::strlen(name);
    // A name of exactly the maximum length passes uncut.
    if (n > ZIZ_BNFF_MAXSTRING) {
        ZIZreport_warning("Name '%.40s...' cut to %d bytes.\n", name, ZIZ_BNFF_MAXSTRING);
        char cut[ZIZ_BNFF_MAXSTRING + 1];
        std::memcpy(cut, name, ZIZ_BNFF_MAXSTRING);
        // The string writer measures with strlen, so the cut copy needs its own terminator.
        cut[ZIZ_BNFF_MAXSTRING] = '\0';
        _ZIZbnff_writestring(f, cut);
    } else {
        _ZIZbnff_writestring(f, name);
    }
}

/* False (with a warning) when a polygon cannot be written readably. */
static bool check_polygons(ZIZpoly* polys) {
    // Counts from 0 in the order of the list as it stands now. The writers reverse the list after
    // this check, so the number in the warning is not the polygon's place in the file.
    int position = 0;
    for (ZIZpoly* p = polys; p; p = p->next, position++) {
        if (p->vertexcount > ZIZ_BNFF_MAXCORNERS) {
            ZIZreport_warning("Polygon %d has %d vertices; binary NFF holds at most %d.\n", position,
                              p->vertexcount, ZIZ_BNFF_MAXCORNERS);
            return false;
        }
        // The 2 covers the letter and underscore that the attribute writer puts before the image
        // name.
        if (p->texture && std::strlen(_ZIZpolytex_imagename(p->texture)) + 2 > ZIZ_BNFF_MAXSTRING) {
            ZIZreport_warning("Texture name '%s' is too long for binary NFF.\n", _ZIZpolytex_imagename(p->texture));
            return false;
        }
        // A portal without a name passes, as it is written as an empty string.
        ZIZportal* portal = _ZIZportal_find(p);
        if (portal && portal->name && std::strlen(portal->name) > ZIZ_BNFF_MAXSTRING) {
            ZIZreport_warning("Portal name '%s' is too long for binary NFF.\n", portal->name);
            return false;
        }
    }
    return true;
}

// The three colour bytes are always present; each option after them starts with its own tag byte
// and is left out when it holds the default. The closing tag is the caller's job.
static void _ZIZbnff_writepolyattr(std::FILE* f, ZIZpoly* poly, const ZIZuniverse* universe) {
    put_byte(f, poly->red);
    put_byte(f, poly->green);
    put_byte(f, poly->blue);
    if (poly->flags & ZIZ_POLY_TWOSIDED) put_byte(f, BNFF_OPT_TWOSIDED);
    if (ZIZpolytex* t = poly->texture) {
        // Large enough for any name check_polygons let through, so snprintf cuts nothing as long
        // as that check ran first.
        char name[ZIZ_BNFF_MAXSTRING + 1];
        std::snprintf(name, sizeof name, "%c_%s", _ZIZtex_letter(t->shaded, t->transparent), _ZIZpolytex_imagename(t));
        put_byte(f, BNFF_OPT_TEXTURE);
        _ZIZbnff_writestring(f, name);
        if (std::fabs(t->rotation) >= ZIZ_TOLERANCE) {
            put_byte(f, BNFF_OPT_ROTATE);
            put_float(f, t->rotation);
        }
        // The default scale is 1, not 0, hence the subtraction.
        if (std::fabs(t->scale - 1.0f) >= ZIZ_TOLERANCE) {
            put_byte(f, BNFF_OPT_SCALE);
            put_float(f, t->scale);
        }
        // One tag covers both shifts, so both are written even if only one differs from zero.
        if (std::fabs(t->shiftu) >= ZIZ_TOLERANCE || std::fabs(t->shiftv) >= ZIZ_TOLERANCE) {
            put_byte(f, BNFF_OPT_SHIFT);
            put_float(f, t->shiftu);
            put_float(f, t->shiftv);
        }
        if (t->mirror) put_byte(f, BNFF_OPT_MIRROR);
    }
    if (universe && universe->portals)
        if (ZIZportal* portal = _ZIZportal_find(poly)) {
            put_byte(f, BNFF_OPT_PORTAL);
            _ZIZbnff_writestring(f, portal->name ? portal->name : "");
        }
}

// Expects a table already numbered. The polygon count is written from the argument but the
// polygons from the list, so the two must agree.
static void write_geometry(std::FILE* f, _ZIZwritetable* table, ZIZpoly* polys, s32 polycount, bool uv) {
    s32 count = (s32)table->vertices.size();
    put_int(f, count);
    for (std::size_t i = 0; i < table->vertices.size(); i++) {
        const ZIZvertex* v = table->vertices[i];
        put_floats(f, v->position, 3);
        // This byte announces which fields follow, in the fixed order normal, texture coordinates,
        // colour. A vertex with normal and colour takes 12 + 1 + 12 + 3 = 28 bytes.
        u8 flags = (u8)((v->normal ? BNFF_VTX_NORMAL : 0) | (uv && table->hasuv[i] ? BNFF_VTX_UV : 0) |
                        (v->flags & ZIZ_VTX_COLOUR ? BNFF_VTX_COLOUR : 0));
        put_byte(f, flags);
        if (flags & BNFF_VTX_NORMAL) put_floats(f, v->normal, 3);
        if (flags & BNFF_VTX_UV) {
            put_float(f, table->u[i]);
            put_float(f, table->v[i]);
        }
        if (flags & BNFF_VTX_COLOUR) {
            put_byte(f, v->red);
            put_byte(f, v->green);
            put_byte(f, v->blue);
        }
    }
    put_int(f, polycount);
    const ZIZuniverse* universe = _ZIZuniverse_get();
    // With 65535 vertices the highest index is 65534 and two bytes do; from 65536 vertices on,
    // each index takes four.
    bool wide = count > 65535;
    for (ZIZpoly* p = polys; p; p = p->next) {
        // The corners come from walking the ring, so its length must match this count.
        put_byte(f, (u8)p->vertexcount);
        for (ZIZlistnode* n = p->ring; n; n = n->next) {
            auto it = table->index.find((const ZIZvertex*)n->data);
            // A corner whose vertex is not in the table is written as index 0, which keeps the
            // number of indices right.
            s32 k = it != table->index.end() ? it->second : 0;
            if (wide) put_int(f, k);
            else put_short(f, (u16)k);
        }
        _ZIZbnff_writepolyattr(f, p, universe);
        put_byte(f, BNFF_OPT_END);
    }
}

static u8 _ZIZbnff_writebody(std::FILE* f, ZIZobject* object) {
    if (!f || !object) return 0;
    // Tested before this function writes its first byte, so a refusal leaves no half-written
    // object.
    if (!check_polygons(object->polys)) return 0;
    const ZIZuniverse* universe = _ZIZuniverse_get();
    bool uv = universe && universe->writeuv;
    put_byte(f, BNFF_TAG_OBJECT);
    write_name(f, ZIZobject_getname(object));
    _ZIZwritetable table;
    _ZIZwrite_numbervertices(&table, object->vertices);
    // The list is reversed in place and turned back after writing. A return added between the two
    // calls would leave the object's polygons in the wrong order.
    _ZIZpolylist_reverse(&object->polys);
    if (uv) _ZIZwrite_indexvertices(&table, object, object->polys);
    write_geometry(f, &table, object->polys, object->polycount, uv);
    _ZIZpolylist_reverse(&object->polys);
    if (uv) _ZIZwrite_refresh(object);
    return std::ferror(f) ? 0 : 1;
}

static bool write_magic(std::FILE* f) {
    if (std::fwrite("bnff", 1, 4, f) != 4) return false;
    put_byte(f, BNFF_VERSION);
    return !std::ferror(f);
}

// Two tagged vectors, 2 * (1 + 12) = 26 bytes. The second is a direction, so a caller holding a
// quaternion converts it first.
static void write_view(std::FILE* f, const float position[3], const float direction[3]) {
    put_byte(f, BNFF_TAG_VIEWPOS);
    put_floats(f, position, 3);
    put_byte(f, BNFF_TAG_VIEWDIR);
    put_floats(f, direction, 3);
}

u8 ZIZbnff_writeobject(std::FILE* stream, ZIZobject* object, const ZIZpose* view) {
    if (!stream || !object) return 0;
    if (!write_magic(stream)) {
        ZIZreport_warning("Unable to write to file.\n");
        return 0;
    }
    if (view) {
        float d[3];
        ZIZquat_todirection(view->orientation, d);
        write_view(stream, view->position, d);
    }
    return _ZIZbnff_writebody(stream, object);
}

u8 ZIZbnff_writeobjects(std::FILE* stream, ZIZlistnode* objects) {
    if (!stream || !objects) return 0;
    // All objects are checked before the magic goes out, so one bad polygon refuses the whole list
    // with nothing written. Entries without an object are passed over.
    for (ZIZlistnode* n = objects; n; n = n->next)
        if (n->data && !check_polygons(((ZIZobject*)n->data)->polys)) return 0;
    if (!write_magic(stream)) {
        ZIZreport_warning("Unable to write to file.\n");
        return 0;
    }
    for (ZIZlistnode* n = objects; n; n = n->next)
        (void)_ZIZbnff_writebody(stream, (ZIZobject*)n->data);
    // The body results were dropped above; write failures show up here.
    return std::ferror(stream) ? 0 : 1;
}

u8 ZIZbnff_writeuniverse(std::FILE* stream) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!stream || !universe) return 0;
    if (!check_polygons(universe->staticpolys)) return 0;
    if (!write_magic(stream)) return 0;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    static const float zaxis[3] = {0.0f, 0.0f, 1.0f};
    const ZIZviewpoint* vp = universe->viewpoint;
    // Without a viewpoint the view is the origin looking along +z.
    write_view(stream, vp ? vp->position : zero, vp ? vp->direction : zaxis);
    put_byte(stream, BNFF_TAG_OBJECT);
    write_name(stream, ZIZuniverse_getname());
    ZIZobject* scenery = nullptr;
    // Takes the first culling box that has an object; texture coordinates are written only if one
    // is found, since the indexing step needs an object.
    for (ZIZcullbox* box = universe->scenery; box && !scenery; box = box->next)
        scenery = box->object;
    bool uv = universe->writeuv && scenery;
    _ZIZpolylist_reverse(&universe->staticpolys);
    _ZIZwritetable table;
    // Here the table is built from the polygons, not from an object's vertex list as in the body
    // writer.
    _ZIZwrite_numberused(&table, universe->staticpolys);
    if (uv) _ZIZwrite_indexvertices(&table, scenery, universe->staticpolys);
    write_geometry(stream, &table, universe->staticpolys, universe->staticpolycount, uv);
    _ZIZpolylist_reverse(&universe->staticpolys);
    return std::ferror(stream) ? 0 : 1;
}
