/* formats/bnffread.cpp: binary NFF parsed into a mesh record.
 *
 * Polygon indices are 16-bit while an object has at most 65535 vertices and
 * 32-bit beyond; the reader decides it from the object's vertex count
 * alone.
 *
 * Hostile input: every field read is checked for the end of the file (a
 * record cut short fails its object and ends the objects, those before it
 * kept); vertex and polygon counts are checked against the bytes left
 * before anything is made for them; an index outside the vertex table fails
 * the object with a warning; a string whose length byte is above 80 fails
 * the object, since the rest of the record cannot be found reliably.
 *
 * Module state: none; one read's state lives in a buffer record of its own.
 */
#include "formats/bnffread.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/nffread.h" // _ZIZfile_remaining
#include "ziz/services.h"
#include "ziz/vecmath.h"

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
    s32 read = 0;          /* vertices read */
    std::vector<float> uv; /* (u, v) per vertex; empty until the first pair */
    std::vector<u8> hasuv; /* the same */
    s32 kept = 0;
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

static s32 _ZIZbnffread_int(BnffIn* in) {
    u8 b[4];
    read_bytes(in, b, 4);
    return (s32)((u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24);
}

static u16 _ZIZbnffread_short(BnffIn* in) {
    u8 b[2];
    read_bytes(in, b, 2);
    return (u16)(b[0] | b[1] << 8);
}

/* A NaN or an infinity ends the read as a cut-off record does: no
 * coordinate, normal or texture number of a model may be one. */
static float _ZIZbnffread_float(BnffIn* in) {
    u32 bits = (u32)_ZIZbnffread_int(in);
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) {
        in->nonfinite = true;
        in->short_read = true;
        return 0.0f;
    }
    return f;
}

static void _ZIZbnffread_floats(BnffIn* in, float* out, int n) {
    for (int i = 0; i < n; i++)
        out[i] = _ZIZbnffread_float(in);
}

/* A string into buf (81 bytes); false when its length is above 80 or the
 * file ends inside it. */
static bool _ZIZbnffread_string(BnffIn* in, char buf[ZIZ_BNFF_MAXSTRING + 1]) {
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

static void _ZIZbnffread_header(BnffIn* in, _ZIZmeshrecord* rec) {
    for (;;) {
        int tag = in_getc(in);
        if (tag == EOF) return;
        if (tag == BNFF_TAG_OBJECT) {
            in_unget(in);
            return;
        }
        if (tag == BNFF_TAG_VIEWPOS) {
            float p[3];
            _ZIZbnffread_floats(in, p, 3);
            if (in->short_read) return;
            std::memcpy(rec->viewposition, p, sizeof p);
        } else if (tag == BNFF_TAG_VIEWDIR) {
            float d[3];
            _ZIZbnffread_floats(in, d, 3);
            if (in->short_read) return;
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0.0f && std::isfinite(len)) {
                for (float& c : d)
                    c /= len;
                ZIZdirection_toquat(d, rec->vieworientation);
            }
        }
    }
}

static bool _ZIZbnffread_vertex(BnffIn* in, _ZIZmeshrecord* rec, float scale, BnffObjectState* st,
                                std::size_t count) {
    float p[3];
    _ZIZbnffread_floats(in, p, 3);
    u8 flags = read_byte(in);
    if (in->short_read) return false;
    for (float& c : p)
        c *= scale;
    u32 corner = rec->addcorner(p);
    if (flags & BNFF_VTX_NORMAL) {
        float n[3];
        _ZIZbnffread_floats(in, n, 3);
        rec->setnormal(corner, n);
    }
    if (flags & BNFF_VTX_UV) {
        float uv[2];
        _ZIZbnffread_floats(in, uv, 2);
        if (st->uv.empty()) {
            st->uv.assign(count * 2, 0.0f);
            st->hasuv.assign(count, 0);
        }
        std::size_t k = (std::size_t)st->read;
        st->uv[k * 2] = uv[0];
        st->uv[k * 2 + 1] = uv[1];
        st->hasuv[k] = 1;
    }
    if (flags & BNFF_VTX_COLOUR) {
        u8 c[3];
        read_bytes(in, c, 3);
        rec->setcolour(corner, c[0], c[1], c[2]);
    }
    if (in->short_read) return false;
    st->read++;
    return true;
}

/* 1 when read, 0 on a fatal error. */
static u8 _ZIZbnffread_polygon(BnffIn* in, _ZIZmeshrecord* rec, bool wide, BnffObjectState* st) {
    int n = read_byte(in);
    if (in->short_read) return 0;
    _ZIZmeshpoly poly;
    poly.first = (u32)rec->refs.size();
    poly.count = (u32)n;
    for (int i = 0; i < n; i++) {
        s32 k = wide ? _ZIZbnffread_int(in) : (s32)_ZIZbnffread_short(in);
        if (in->short_read) return 0;
        if (k < 0 || k >= st->read) {
            ZIZreport_warning("Vertex index %d out of range.\n", k);
            return 0;
        }
        rec->refs.push_back((u32)k);
    }
    u8 rgb[3];
    read_bytes(in, rgb, 3);
    poly.red = rgb[0];
    poly.green = rgb[1];
    poly.blue = rgb[2];
    _ZIZmeshtexture tex;
    bool ok = true;
    char texture[ZIZ_BNFF_MAXSTRING + 1] = "";
    char portal[ZIZ_BNFF_MAXSTRING + 1] = "";
    for (;;) {
        int code = in_getc(in);
        if (code == EOF || code == BNFF_OPT_END) break;
        switch (code) {
        case BNFF_OPT_TWOSIDED: poly.flags |= ZIZ_MESHP_TWOSIDED; break;
        case BNFF_OPT_TEXTURE: ok = _ZIZbnffread_string(in, texture); break;
        case BNFF_OPT_PORTAL: ok = _ZIZbnffread_string(in, portal); break;
        case BNFF_OPT_ROTATE: tex.rotation = _ZIZbnffread_float(in); break;
        case BNFF_OPT_SCALE: tex.scale = _ZIZbnffread_float(in); break;
        case BNFF_OPT_SHIFT: _ZIZbnffread_floats(in, tex.shift, 2); break;
        case BNFF_OPT_MIRROR: tex.mirror = 1; break;
        default: break; // unknown codes carry no data
        }
        if (!ok || in->short_read) break;
    }
    if (!ok || in->short_read) return 0;
    if (portal[0]) poly.portal = rec->addportal(portal);
    if (texture[0]) {
        tex.image = std::strlen(texture) > 2 ? texture + 2 : "";
        rec->texturepoly(poly, texture[0], std::move(tex), st->uv, st->hasuv);
    }
    rec->polys.push_back(poly);
    st->kept++;
    return 1;
}

/* One object record into a block; false at the end of the objects, on an
 * error (the record as it was before it) or when it kept no polygon (its
 * block stays). */
static bool _ZIZbnffread_object(BnffIn* in, _ZIZmeshrecord* rec, float scale) {
    int tag = in_getc(in);
    if (tag != BNFF_TAG_OBJECT) return false;
    char name[ZIZ_BNFF_MAXSTRING + 1];
    if (!_ZIZbnffread_string(in, name)) return false;
    const std::size_t corners = rec->cornerflags.size(), polys = rec->polys.size(), refs = rec->refs.size();
    const std::size_t textures = rec->textures.size(), portals = rec->portals.size();
    BnffObjectState st;
    bool ok = true;
    s32 count = _ZIZbnffread_int(in);
    if (in->short_read) ok = false;
    else if (count < 0 || count > in_remaining(in) / BNFF_MIN_VERTEX) {
        ZIZreport_warning("Vertex count %d is more than the file holds.\n", count);
        ok = false;
    }
    if (ok) rec->reserve((std::size_t)count, 0, 0);
    for (s32 i = 0; i < count && ok; i++)
        ok = _ZIZbnffread_vertex(in, rec, scale, &st, (std::size_t)count);
    s32 npolys = 0;
    if (ok) {
        npolys = _ZIZbnffread_int(in);
        if (in->short_read) ok = false;
        else if (npolys < 0 || npolys > in_remaining(in) / BNFF_MIN_POLYGON) {
            ZIZreport_warning("Polygon count %d is more than the file holds.\n", npolys);
            ok = false;
        }
    }
    if (ok) rec->reserve(0, (std::size_t)npolys, (std::size_t)npolys * 3);
    bool wide = count > 65535;
    for (s32 i = 0; i < npolys && ok; i++)
        ok = _ZIZbnffread_polygon(in, rec, wide, &st);
    if (!ok) {
        rec->cut(corners, polys, refs);
        rec->textures.resize(textures);
        rec->portals.resize(portals);
        return false;
    }
    _ZIZmeshblock block;
    block.name = name;
    block.firstcorner = (u32)corners;
    block.cornercount = (u32)(rec->cornerflags.size() - corners);
    block.firstpoly = (u32)polys;
    block.polycount = (u32)(rec->polys.size() - polys);
    rec->blocks.push_back(std::move(block));
    return st.kept > 0;
}

bool _ZIZbnffread_parse(std::FILE* stream, const char* file, float scale, _ZIZmeshrecord* rec) {
    if (!stream || !rec) return false;
    if (!file) file = "";
    auto in = std::make_unique<BnffIn>();
    in->f = stream;
    in->short_read = false;
    in->nonfinite = false;
    in->pos = in->len = 0;
    u8 head[5];
    if (!read_bytes(in.get(), head, 5)) {
        ZIZreport_warning("File %s has no data\n", file);
        return false;
    }
    if (std::memcmp(head, "bnff", 4) != 0) {
        char magic[5];
        std::memcpy(magic, head, 4);
        magic[4] = '\0';
        ZIZreport_warning("File %s. '%s' is not the magic string ('%s')\n", file, magic, "bnff");
        return false;
    }
    _ZIZbnffread_header(in.get(), rec);
    rec->refused = "problem with polygon.\n";
    while (!in->short_read && _ZIZbnffread_object(in.get(), rec, scale)) {
    }
    if (in->nonfinite) ZIZreport_warning("File %s holds a number that is not finite\n", file);
    return true;
}
