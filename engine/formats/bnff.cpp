/* formats/bnff.cpp: binary NFF reading and writing.
 *
 * Polygon indices are 16-bit while an object has at most 65535 vertices and
 * 32-bit beyond; reader and writer decide it from the object's vertex count
 * alone.
 *
 * Hostile input: every field read is checked for the end of the file (a
 * record cut short fails its object and ends the objects, those before it
 * kept); vertex and polygon counts are checked against the bytes left
 * before anything is made for them; an index outside the vertex table fails
 * the object with a warning; a string whose length byte is above 80 fails
 * the object, since the rest of the record cannot be found reliably.
 *
 * Writing never produces what the reader cannot read back: a polygon of
 * more corners than the count byte holds, or a texture or portal name
 * longer than the reader accepts, refuses the write; an object name that
 * is too long is cut.
 */
#include "formats/bnff.h"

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
#include "formats/modelfile.h"
#include "formats/nff.h"
#include "render/polytex.h" // polygon textures, _ZIZpolytex_imagename

/* The version byte the writers write. */
static constexpr u8 BNFF_VERSION = 0x10;
/* Header and record tags. */
static constexpr int BNFF_TAG_VIEWPOS = 0x01;
static constexpr int BNFF_TAG_VIEWDIR = 0x02;
static constexpr int BNFF_TAG_OBJECT = 0x03;
/* Polygon option codes. */
enum {
    BNFF_OPT_END = 0,
    BNFF_OPT_TWOSIDED = 1,
    BNFF_OPT_TEXTURE = 2,
    BNFF_OPT_PORTAL = 3,
    BNFF_OPT_ROTATE = 4,
    BNFF_OPT_SCALE = 5,
    BNFF_OPT_SHIFT = 6,
    BNFF_OPT_MIRROR = 7,
};
/* Vertex flag bits. */
static constexpr u8 BNFF_VTX_NORMAL = 0x1;
static constexpr u8 BNFF_VTX_UV = 0x2;
static constexpr u8 BNFF_VTX_COLOUR = 0x4;
/* Fewest bytes of a vertex record and of a polygon record. */
static constexpr long BNFF_MIN_VERTEX = 13;
static constexpr long BNFF_MIN_POLYGON = 4;

/* Bytes the reader takes from the stream at a time. */
static constexpr std::size_t BNFF_BUFFER = 65536;

/* The stream being read through the reader's own buffer (a record is many
 * small fields: one library call per field would cost more than the
 * decoding), and whether it ran out. */
struct BnffIn {
    std::FILE* f;
    bool short_read; /* a field was cut off by the end of the file */
    bool nonfinite;  /* a float read was a NaN or an infinity */
    std::size_t pos; /* next byte of buf */
    std::size_t len; /* bytes in buf */
    u8 buf[BNFF_BUFFER];
};

/* Refills an empty buffer; false at the end of the file. */
static bool refill(BnffIn* in) {
    if (in->pos < in->len) return true;
    in->pos = 0;
    in->len = std::fread(in->buf, 1, sizeof in->buf, in->f);
    return in->len > 0;
}

/* The next byte, or EOF. */
static int in_getc(BnffIn* in) {
    if (!refill(in)) return EOF;
    return in->buf[in->pos++];
}

/* Puts back the byte just taken. */
static void in_unget(BnffIn* in) {
    if (in->pos > 0) in->pos--;
}

/* Bytes left: the buffered ones and the stream's. */
static long in_remaining(BnffIn* in) {
    long rest = _ZIZfile_remaining(in->f);
    long buffered = (long)(in->len - in->pos);
    return rest > LONG_MAX - buffered ? LONG_MAX : rest + buffered;
}

/* What one object's read keeps. */
struct BnffObjectState {
    std::vector<ZIZvertex*> vertices;
    std::vector<float> uv; /* (u, v) per vertex; empty until the first pair */
    s32 ignored = 0;
    s32 valid = 0;
};

/* ======================================================================== */
/* Field readers                                                            */
/* ======================================================================== */

static bool read_bytes(BnffIn* in, void* out, std::size_t n) {
    u8* to = (u8*)out;
    if (in->len - in->pos >= n) {
        std::memcpy(to, in->buf + in->pos, n);
        in->pos += n;
        return true;
    }
    std::size_t done = 0;
    while (done < n) {
        if (!refill(in)) {
            in->short_read = true;
            std::memset(to, 0, n);
            return false;
        }
        std::size_t take = in->len - in->pos < n - done ? in->len - in->pos : n - done;
        std::memcpy(to + done, in->buf + in->pos, take);
        in->pos += take;
        done += take;
    }
    return true;
}

static u8 read_byte(BnffIn* in) {
    u8 b = 0;
    read_bytes(in, &b, 1);
    return b;
}

static s32 _ZIZbnff_readint(BnffIn* in) {
    u8 b[4];
    read_bytes(in, b, 4);
    return (s32)((u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24);
}

static u16 _ZIZbnff_readshort(BnffIn* in) {
    u8 b[2];
    read_bytes(in, b, 2);
    return (u16)(b[0] | b[1] << 8);
}

/* A NaN or an infinity ends the read as a cut-off record does: no
 * coordinate, normal or texture number of a model may be one. */
static float _ZIZbnff_readfloat(BnffIn* in) {
    u32 bits = (u32)_ZIZbnff_readint(in);
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) {
        in->nonfinite = true;
        in->short_read = true;
        return 0.0f;
    }
    return f;
}

static void _ZIZbnff_readfloats(BnffIn* in, float* out, int n) {
    for (int i = 0; i < n; i++)
        out[i] = _ZIZbnff_readfloat(in);
}

/* A string into buf (81 bytes); false when its length is above 80 or the
 * file ends inside it. */
static bool _ZIZbnff_readstring(BnffIn* in, char buf[ZIZ_BNFF_MAXSTRING + 1]) {
    u8 n = read_byte(in);
    buf[0] = '\0';
    if (in->short_read) return false;
    if (n > ZIZ_BNFF_MAXSTRING) {
        ZIZreport_warning("String of %d bytes is longer than %d.\n", n, ZIZ_BNFF_MAXSTRING);
        return false;
    }
    if (!read_bytes(in, buf, n)) return false;
    buf[n] = '\0';
    return true;
}

/* ======================================================================== */
/* Reading                                                                  */
/* ======================================================================== */

static void _ZIZbnff_readheader(BnffIn* in, ZIZpose* view) {
    for (;;) {
        int tag = in_getc(in);
        if (tag == EOF) return;
        if (tag == BNFF_TAG_OBJECT) {
            in_unget(in);
            return;
        }
        if (tag == BNFF_TAG_VIEWPOS) {
            float p[3];
            _ZIZbnff_readfloats(in, p, 3);
            if (in->short_read) return;
            std::memcpy(view->position, p, sizeof p);
        } else if (tag == BNFF_TAG_VIEWDIR) {
            float d[3];
            _ZIZbnff_readfloats(in, d, 3);
            if (in->short_read) return;
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0.0f && std::isfinite(len)) {
                for (float& c : d)
                    c /= len;
                ZIZdirection_toquat(d, view->orientation);
            }
        }
    }
}

static ZIZvertex* _ZIZbnff_readvertex(BnffIn* in, ZIZobject* object, float scale, BnffObjectState* st,
                                      std::size_t count) {
    float p[3];
    _ZIZbnff_readfloats(in, p, 3);
    u8 flags = read_byte(in);
    if (in->short_read) return nullptr;
    for (float& c : p)
        c *= scale;
    ZIZvertex* vertex = ZIZvertex_new(p);
    if (flags & BNFF_VTX_NORMAL) {
        float n[3];
        _ZIZbnff_readfloats(in, n, 3);
        (void)ZIZvertex_setnormal(vertex, n);
    }
    if (flags & BNFF_VTX_UV) {
        float uv[2];
        _ZIZbnff_readfloats(in, uv, 2);
        if (st->uv.empty()) st->uv.assign(count * 2, 0.0f);
        std::size_t k = st->vertices.size();
        st->uv[k * 2] = uv[0];
        st->uv[k * 2 + 1] = uv[1];
        vertex->flags |= ZIZ_VTX_MARK;
    }
    if (flags & BNFF_VTX_COLOUR) {
        u8 c[3];
        read_bytes(in, c, 3);
        vertex->red = c[0];
        vertex->green = c[1];
        vertex->blue = c[2];
        vertex->flags |= ZIZ_VTX_COLOUR;
    }
    if (in->short_read) {
        (void)ZIZvertex_delete(vertex);
        return nullptr;
    }
    _ZIZobject_appendvertex(object, vertex);
    st->vertices.push_back(vertex);
    return vertex;
}

/* 1 when read (kept or ignored), 0 on a fatal error. */
static u8 _ZIZbnff_readpolygon(BnffIn* in, ZIZobject* object, bool wide, BnffObjectState* st) {
    int n = read_byte(in);
    if (in->short_read) return 0;
    ZIZpoly* poly = ZIZpoly_begin(object);
    ZIZvertex* corners[ZIZ_BNFF_MAXCORNERS];
    s32 indices[ZIZ_BNFF_MAXCORNERS];
    for (int i = 0; i < n; i++) {
        s32 k = wide ? _ZIZbnff_readint(in) : (s32)_ZIZbnff_readshort(in);
        if (in->short_read) {
            ZIZpoly_discard(poly);
            return 0;
        }
        if (k < 0 || k >= (s32)st->vertices.size()) {
            ZIZreport_warning("Vertex index %d out of range.\n", k);
            ZIZpoly_discard(poly);
            return 0;
        }
        corners[i] = st->vertices[(std::size_t)k];
        indices[i] = k;
        corners[i]->flags |= ZIZ_VTX_USED;
        (void)ZIZpoly_addvertexptr(poly, corners[i]);
    }
    u8 rgb[3];
    read_bytes(in, rgb, 3);
    poly->red = rgb[0];
    poly->green = rgb[1];
    poly->blue = rgb[2];
    float rot = 0.0f, scale = 1.0f, shift[2] = {0.0f, 0.0f};
    bool mirror = false, ok = true;
    char texture[ZIZ_BNFF_MAXSTRING + 1] = "";
    char portal[ZIZ_BNFF_MAXSTRING + 1] = "";
    for (;;) {
        int code = in_getc(in);
        if (code == EOF || code == BNFF_OPT_END) break;
        switch (code) {
        case BNFF_OPT_TWOSIDED: poly->flags |= ZIZ_POLY_TWOSIDED; break;
        case BNFF_OPT_TEXTURE: ok = _ZIZbnff_readstring(in, texture); break;
        case BNFF_OPT_PORTAL: ok = _ZIZbnff_readstring(in, portal); break;
        case BNFF_OPT_ROTATE: rot = _ZIZbnff_readfloat(in); break;
        case BNFF_OPT_SCALE: scale = _ZIZbnff_readfloat(in); break;
        case BNFF_OPT_SHIFT: _ZIZbnff_readfloats(in, shift, 2); break;
        case BNFF_OPT_MIRROR: mirror = true; break;
        default: break; // unknown codes carry no data
        }
        if (!ok || in->short_read) break;
    }
    if (!ok || in->short_read) {
        ZIZpoly_discard(poly);
        return 0;
    }
    if (!ZIZpoly_close(poly)) {
        ZIZreport_warning("problem with polygon.\n");
        ZIZpoly_discard(poly);
        st->ignored++;
        return 1;
    }
    st->valid++;
    if (portal[0]) {
        ZIZportal* p = ZIZportal_new(poly, portal);
        (void)_ZIZobject_addportal(object, p);
    }
    if (texture[0]) {
        char l = (char)std::tolower((unsigned char)texture[0]);
        u8 shaded = l == 's' || l == 'u';
        u8 transparent = l == 't' || l == 'u';
        const char* image = std::strlen(texture) > 2 ? texture + 2 : "";
        bool alluv = !st->uv.empty();
        float u[ZIZ_BNFF_MAXCORNERS], v[ZIZ_BNFF_MAXCORNERS];
        int c = 0;
        for (ZIZlistnode* node = poly->ring; node && alluv && c < ZIZ_BNFF_MAXCORNERS; node = node->next, c++) {
            auto* vx = (ZIZvertex*)node->data;
            s32 k = -1;
            for (int i = 0; i < n && (vx->flags & ZIZ_VTX_MARK); i++)
                if (corners[i] == vx) {
                    k = indices[i];
                    break;
                }
            if (k < 0) {
                alluv = false;
                break;
            }
            u[c] = st->uv[(std::size_t)k * 2];
            v[c] = st->uv[(std::size_t)k * 2 + 1];
        }
        if (alluv) {
            (void)ZIZpolytex_apply(poly, image, u, v, shaded, transparent);
        } else if (ZIZpoly_settexture(poly, image, shaded, transparent)) {
            if (mirror) ZIZpoly_mirrortexture(poly);
            if (std::fabs(rot) >= ZIZ_TOLERANCE) ZIZpoly_rotatetexture(poly, rot);
            if (std::fabs(scale - 1.0f) >= ZIZ_TOLERANCE) ZIZpoly_scaletexture(poly, scale);
            if (std::fabs(shift[0]) >= ZIZ_TOLERANCE || std::fabs(shift[1]) >= ZIZ_TOLERANCE)
                ZIZpoly_shifttexture(poly, shift);
        }
    }
    return 1;
}

/* One object record; null at the end of the objects or on an error. */
static ZIZobject* _ZIZbnff_readobject(BnffIn* in, float scale) {
    int tag = in_getc(in);
    if (tag != BNFF_TAG_OBJECT) return nullptr;
    char name[ZIZ_BNFF_MAXSTRING + 1];
    if (!_ZIZbnff_readstring(in, name)) return nullptr;
    ZIZobject* object = _ZIZobject_alloc();
    ZIZobject_setname(object, name);
    BnffObjectState st;
    bool ok = true;
    s32 count = _ZIZbnff_readint(in);
    if (in->short_read) ok = false;
    else if (count < 0 || count > in_remaining(in) / BNFF_MIN_VERTEX) {
        ZIZreport_warning("Vertex count %d is more than the file holds.\n", count);
        ok = false;
    }
    if (ok) {
        st.vertices.reserve((std::size_t)count);
        for (s32 i = 0; i < count && ok; i++)
            ok = _ZIZbnff_readvertex(in, object, scale, &st, (std::size_t)count) != nullptr;
    }
    s32 polys = 0;
    if (ok) {
        polys = _ZIZbnff_readint(in);
        if (in->short_read) ok = false;
        else if (polys < 0 || polys > in_remaining(in) / BNFF_MIN_POLYGON) {
            ZIZreport_warning("Polygon count %d is more than the file holds.\n", polys);
            ok = false;
        }
    }
    bool wide = count > 65535;
    for (s32 i = 0; i < polys && ok; i++)
        ok = _ZIZbnff_readpolygon(in, object, wide, &st);
    if (ok && st.ignored) ZIZreport_warning("%d polygons were ignored.\n", st.ignored);
    if (ok && st.valid == 0) {
        ZIZreport_warning("No valid polygons in object.\n");
        ok = false;
    }
    for (ZIZvertex* v = object->vertices; v; v = v->next)
        v->flags &= (u8)~ZIZ_VTX_MARK;
    if (!ok) {
        _ZIZobject_free(object);
        return nullptr;
    }
    return object;
}

ZIZlistnode* ZIZbnff_readobjects(std::FILE* stream, const char* file, ZIZpose* view, float scale, u8 merge,
                                 u8 principal, u8 reserved) {
    (void)reserved;
    if (!stream) return nullptr;
    if (!file) file = "";
    auto* in = (BnffIn*)_ZIZmem_alloc(sizeof(BnffIn));
    in->f = stream;
    in->short_read = false;
    in->nonfinite = false;
    in->pos = in->len = 0;
    u8 head[5];
    if (!read_bytes(in, head, 5)) {
        ZIZfree(in);
        ZIZreport_warning("File %s has no data\n", file);
        return nullptr;
    }
    if (std::memcmp(head, "bnff", 4) != 0) {
        char magic[5];
        std::memcpy(magic, head, 4);
        magic[4] = '\0';
        ZIZreport_warning("File %s. '%s' is not the magic string ('%s')\n", file, magic, "bnff");
        ZIZfree(in);
        return nullptr;
    }
    ZIZpose ignore;
    if (!view) view = &ignore;
    *view = ZIZpose{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    _ZIZbnff_readheader(in, view);
    ZIZlistnode* list = nullptr;
    while (!in->short_read) {
        ZIZobject* object = _ZIZbnff_readobject(in, scale);
        if (!object) break;
        list = _ZIZlist_newnode(list, object);
    }
    if (in->nonfinite) ZIZreport_warning("File %s holds a number that is not finite\n", file);
    ZIZfree(in);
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
    std::fputc(b, f);
}
static void put_int(std::FILE* f, s32 v) {
    u32 u = (u32)v;
    u8 b[4] = {(u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24)};
    std::fwrite(b, 1, 4, f);
}
static void put_short(std::FILE* f, u16 v) {
    u8 b[2] = {(u8)v, (u8)(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
static void put_float(std::FILE* f, float v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    put_int(f, (s32)bits);
}
static void put_floats(std::FILE* f, const float* v, int n) {
    for (int i = 0; i < n; i++)
        put_float(f, v[i]);
}
static void _ZIZbnff_writestring(std::FILE* f, const char* s) {
    std::size_t n = std::strlen(s);
    put_byte(f, (u8)n);
    std::fwrite(s, 1, n, f);
}

/* The object name, cut to what the reader accepts. */
static void write_name(std::FILE* f, const char* name) {
    std::size_t n = std::strlen(name);
    if (n > ZIZ_BNFF_MAXSTRING) {
        ZIZreport_warning("Name '%.40s...' cut to %d bytes.\n", name, ZIZ_BNFF_MAXSTRING);
        char cut[ZIZ_BNFF_MAXSTRING + 1];
        std::memcpy(cut, name, ZIZ_BNFF_MAXSTRING);
        cut[ZIZ_BNFF_MAXSTRING] = '\0';
        _ZIZbnff_writestring(f, cut);
    } else {
        _ZIZbnff_writestring(f, name);
    }
}

/* False (with a warning) when a polygon cannot be written readably. */
static bool check_polygons(ZIZpoly* polys) {
    int position = 0;
    for (ZIZpoly* p = polys; p; p = p->next, position++) {
        if (p->vertexcount > ZIZ_BNFF_MAXCORNERS) {
            ZIZreport_warning("Polygon %d has %d vertices; binary NFF holds at most %d.\n", position,
                              p->vertexcount, ZIZ_BNFF_MAXCORNERS);
            return false;
        }
        if (p->texture && std::strlen(_ZIZpolytex_imagename(p->texture)) + 2 > ZIZ_BNFF_MAXSTRING) {
            ZIZreport_warning("Texture name '%s' is too long for binary NFF.\n", _ZIZpolytex_imagename(p->texture));
            return false;
        }
        ZIZportal* portal = _ZIZportal_find(p);
        if (portal && portal->name && std::strlen(portal->name) > ZIZ_BNFF_MAXSTRING) {
            ZIZreport_warning("Portal name '%s' is too long for binary NFF.\n", portal->name);
            return false;
        }
    }
    return true;
}

static void _ZIZbnff_writepolyattr(std::FILE* f, ZIZpoly* poly, const ZIZuniverse* universe) {
    put_byte(f, poly->red);
    put_byte(f, poly->green);
    put_byte(f, poly->blue);
    if (poly->flags & ZIZ_POLY_TWOSIDED) put_byte(f, BNFF_OPT_TWOSIDED);
    if (ZIZpolytex* t = poly->texture) {
        char name[ZIZ_BNFF_MAXSTRING + 1];
        std::snprintf(name, sizeof name, "%c_%s", _ZIZtex_letter(t->shaded, t->transparent), _ZIZpolytex_imagename(t));
        put_byte(f, BNFF_OPT_TEXTURE);
        _ZIZbnff_writestring(f, name);
        if (std::fabs(t->rotation) >= ZIZ_TOLERANCE) {
            put_byte(f, BNFF_OPT_ROTATE);
            put_float(f, t->rotation);
        }
        if (std::fabs(t->scale - 1.0f) >= ZIZ_TOLERANCE) {
            put_byte(f, BNFF_OPT_SCALE);
            put_float(f, t->scale);
        }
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

static void write_geometry(std::FILE* f, _ZIZwritetable* table, ZIZpoly* polys, s32 polycount, bool uv) {
    s32 count = (s32)table->vertices.size();
    put_int(f, count);
    for (std::size_t i = 0; i < table->vertices.size(); i++) {
        const ZIZvertex* v = table->vertices[i];
        put_floats(f, v->position, 3);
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
    bool wide = count > 65535;
    for (ZIZpoly* p = polys; p; p = p->next) {
        put_byte(f, (u8)p->vertexcount);
        for (ZIZlistnode* n = p->ring; n; n = n->next) {
            auto it = table->index.find((const ZIZvertex*)n->data);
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
    if (!check_polygons(object->polys)) return 0;
    const ZIZuniverse* universe = _ZIZuniverse_get();
    bool uv = universe && universe->writeuv;
    put_byte(f, BNFF_TAG_OBJECT);
    write_name(f, ZIZobject_getname(object));
    _ZIZwritetable table;
    _ZIZwrite_numbervertices(&table, object->vertices);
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
    for (ZIZlistnode* n = objects; n; n = n->next)
        if (n->data && !check_polygons(((ZIZobject*)n->data)->polys)) return 0;
    if (!write_magic(stream)) {
        ZIZreport_warning("Unable to write to file.\n");
        return 0;
    }
    for (ZIZlistnode* n = objects; n; n = n->next)
        (void)_ZIZbnff_writebody(stream, (ZIZobject*)n->data);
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
    write_view(stream, vp ? vp->position : zero, vp ? vp->direction : zaxis);
    put_byte(stream, BNFF_TAG_OBJECT);
    write_name(stream, ZIZuniverse_getname());
    ZIZobject* scenery = nullptr;
    for (ZIZcullbox* box = universe->scenery; box && !scenery; box = box->next)
        scenery = box->object;
    bool uv = universe->writeuv && scenery;
    _ZIZpolylist_reverse(&universe->staticpolys);
    _ZIZwritetable table;
    _ZIZwrite_numberused(&table, universe->staticpolys);
    if (uv) _ZIZwrite_indexvertices(&table, scenery, universe->staticpolys);
    write_geometry(stream, &table, universe->staticpolys, universe->staticpolycount, uv);
    _ZIZpolylist_reverse(&universe->staticpolys);
    return std::ferror(stream) ? 0 : 1;
}
