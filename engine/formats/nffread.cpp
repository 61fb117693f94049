/* formats/nffread.cpp: NFF text parsed into a mesh record through the line
 * tokenizer.
 *
 * A file is the magic word ("nff" or "s8"), header words (version, viewpos,
 * viewdir, distinct) and objects: a name with its assignments, a vertex
 * count and vertex lines, a polygon count and polygon lines. Polygons refer
 * to vertices by their 0-based position in the object.
 *
 * Hostile input: a vertex count is checked against the bytes the file has
 * left before its table is made, an index outside the vertex table fails
 * the object with a report, a polygon of more corners than a polygon can
 * hold is passed over like one of too few, and every value is read through
 * the tokenizer's bounded tables. An object that fails leaves nothing in
 * the record and ends the read; the objects before it stay.
 *
 * Module state: none; one read's state lives on the reader's stack.
 */
#include "formats/nffread.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ziz/services.h"
#include "core/tokenizer.h"
#include "ziz/vecmath.h"

/* The version of a file without a version word. */
static constexpr float NFF_DEFAULT_VERSION = 1.01f;
/* Fewest bytes a vertex line can take ("0 0 0" and a line end). */
static constexpr long NFF_MIN_VERTEX_BYTES = 6;
/* Fewest bytes a polygon line can take (a count, one index, a colour and a
 * line end: "1 0 0"). */
static constexpr long NFF_MIN_POLYGON_BYTES = 6;

/* What the reader keeps while one object is read. */
struct NffObjectState {
    u32 firstcorner = 0;      /* the object's first corner in the record */
    s32 vertexcount = 0;      /* vertices the object declared */
    s32 read = 0;             /* vertices read so far */
    std::vector<float> uv;    /* (u, v) per vertex; empty until the first "uv" */
    std::vector<u8> hasuv;    /* the same */
    s32 ignored = 0;
    s32 kept = 0;
};

long _ZIZfile_remaining(std::FILE* stream) {
    if (!stream) return 0;
    long at = std::ftell(stream);
    if (at < 0) return LONG_MAX;
    int fd = fileno(stream);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return st.st_size > at ? (long)st.st_size - at : 0;
    if (std::fseek(stream, 0, SEEK_END) != 0) return LONG_MAX;
    long end = std::ftell(stream);
    std::fseek(stream, at, SEEK_SET);
    return end > at ? end - at : 0;
}

/* A decimal (or other base) integer token; reported on failure. */
static u8 _ZIZnffread_int(_ZIZtoken_reader* r, s32* value, const char* label, int base) {
    char* token = _ZIZtoken_next(r);
    if (!token) {
        _ZIZtoken_error(r, 0, nullptr);
        ZIZreport_warning("%s missing.\n", label);
        return 0;
    }
    // The usual form, an optional '-' and up to nine digits, is read here;
    // any other goes through the C conversion, whose rule it follows. Nine
    // digits always fit in 32 bits: the scan stops before a tenth, which
    // leaves the token to the conversion and its range check.
    if (base == 10) {
        const char* p = token[0] == '-' ? token + 1 : token;
        s32 n = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9' && digits < 9; p++, digits++)
            n = n * 10 + (*p - '0');
        if (digits >= 1 && digits <= 9 && *p == '\0') {
            *value = token[0] == '-' ? -n : n;
            return 1;
        }
    }
    char* end = token;
    errno = 0;
    long n = std::strtol(token, &end, base);
    if (*end || end == token || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
        _ZIZtoken_error(r, (int)(end - token), nullptr);
        ZIZreport_warning("%s invalid.\n", label);
        return 0;
    }
    *value = (s32)n;
    return 1;
}

/* A vertex colour: 8 characters are 0xRRGGBB, any other length 0xRGB from
 * the low 12 bits. */
static u8 _ZIZnffread_vertexcolour(_ZIZtoken_reader* r, _ZIZmeshrecord* rec, u32 corner, const char* label) {
    char* token = _ZIZtoken_next(r);
    if (!token) {
        _ZIZtoken_error(r, 0, nullptr);
        ZIZreport_warning("%s missing.\n", label);
        return 0;
    }
    char* end = token;
    unsigned long word = std::strtoul(token, &end, 16);
    if (*end || end == token) {
        _ZIZtoken_error(r, (int)(end - token), nullptr);
        ZIZreport_warning("%s invalid.\n", label);
        return 0;
    }
    unsigned rgb = std::strlen(token) == 8 ? (unsigned)(word & 0xFFFFFFu) : ZIZcolor_from12((int)(word & 0xFFFu));
    rec->setcolour(corner, (u8)(rgb >> 16), (u8)(rgb >> 8), (u8)rgb);
    return 1;
}

static u8 _ZIZnffread_header(_ZIZtoken_reader* r, _ZIZmeshrecord* rec, float* version) {
    for (;;) {
        char* token = _ZIZtoken_next_any(r);
        if (!token) return 0;
        if (!std::strcmp(token, "version")) {
            if (!_ZIZtoken_read_float(r, version, "Version")) return 0;
        } else if (!std::strcmp(token, "viewpos")) {
            if (!_ZIZtoken_read_float3(r, rec->viewposition, "Vertex coordinate")) return 0;
        } else if (!std::strcmp(token, "viewdir")) {
            float d[3];
            if (!_ZIZtoken_read_float3(r, d, "Viewdirection coordinate")) return 0;
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0.0f && std::isfinite(len)) {
                for (float& c : d)
                    c /= len;
                ZIZdirection_toquat(d, rec->vieworientation);
            }
        } else if (!std::strcmp(token, "distinct")) {
            rec->distinct = 1;
        } else {
            _ZIZtoken_unget(r);
            return 1;
        }
    }
}

static bool _ZIZnffread_vertex(_ZIZtoken_reader* r, _ZIZmeshrecord* rec, float scale, float version,
                               NffObjectState* st) {
    float p[3];
    if (!_ZIZtoken_read_float3(r, p, "Vertex coordinate")) return false;
    for (float& c : p)
        c *= scale;
    u32 corner = rec->addcorner(p);
    s32 index = st->read;
    while (char* token = _ZIZtoken_next(r)) {
        if (!std::strcmp(token, "N")) {
            rec->cornerflags[corner] |= ZIZ_MESHC_SMOOTH;
        } else if (!std::strcmp(token, "uv")) {
            float uv[2];
            if (_ZIZtoken_read_float2(r, uv, "Vertex uv")) {
                if (st->uv.empty()) {
                    st->uv.assign((std::size_t)st->vertexcount * 2, 0.0f);
                    st->hasuv.assign((std::size_t)st->vertexcount, 0);
                }
                st->uv[(std::size_t)index * 2] = uv[0];
                st->uv[(std::size_t)index * 2 + 1] = uv[1];
                st->hasuv[(std::size_t)index] = 1;
            }
        } else if (!std::strcmp(token, "rgb")) {
            if (!_ZIZnffread_vertexcolour(r, rec, corner, "Vertex color")) return false;
        } else if (version < 2.0f) {
            _ZIZtoken_unget(r);
            float n[3];
            if (_ZIZtoken_read_float3(r, n, "Vertex normal")) rec->setnormal(corner, n);
        } else if (!std::strcmp(token, "norm")) {
            float n[3];
            if (_ZIZtoken_read_float3(r, n, "Vertex normal")) rec->setnormal(corner, n);
        }
        // Newer files may carry words this reader does not know: passed over.
    }
    st->read++;
    return true;
}

/* Splits a name=value token in two parts; false for any other shape. */
static bool split_assignment(char* token, char** name, char** value) {
    char* eq = std::strchr(token, '=');
    if (!eq || eq == token || !eq[1] || std::strchr(eq + 1, '=')) return false;
    *eq = '\0';
    *name = token;
    *value = eq + 1;
    return true;
}

/* A texture option's value: the next token's leading decimal number, taken
 * unchecked as the format has it (a token that is no number, "both" or
 * "nan" alike, gives 0; none at all gives 0); only a number past the float
 * range is refused, with the error report, so no option is ever infinite. */
static bool option_value(_ZIZtoken_reader* r, float* value, const char* label) {
    *value = 0.0f;
    char* v = _ZIZtoken_next(r);
    if (!v) return true;
    std::size_t used = 0;
    if (_ZIZtoken_decimal(v, std::strlen(v), value, &used) || used == 0) return true;
    if (_ZIZtoken_decimal(v, used, value, nullptr)) return true;
    _ZIZtoken_error(r, 0, nullptr);
    ZIZreport_warning("%s invalid.  Remember not to use punctuation.\n", label);
    return false;
}

/* 1 when read (kept or passed over), 0 on a fatal error. */
static u8 _ZIZnffread_polygon(_ZIZtoken_reader* r, _ZIZmeshrecord* rec, NffObjectState* st) {
    s32 n;
    if (!_ZIZnffread_int(r, &n, "Number of vertices", 10)) return 0;
    if (n < 1) {
        _ZIZtoken_error(r, 0, "This polygon does not have any vertices.\n");
        return 0;
    }
    if (n < 3 || n > ZIZ_MESH_MAXCORNERS) {
        _ZIZtoken_error(r, 0,
                        n < 3 ? "A polygon cannot have fewer than 3 vertices.\n"
                              : "A polygon cannot have more than 256 vertices.\n");
        st->ignored++;
        while (_ZIZtoken_next(r)) {
        }
        return 1;
    }
    _ZIZmeshpoly poly;
    poly.first = (u32)rec->refs.size();
    poly.count = (u32)n;
    for (s32 i = 0; i < n; i++) {
        s32 k;
        if (!_ZIZnffread_int(r, &k, "Vertex index", 10)) return 0;
        if (k < 0 || k >= st->read) {
            _ZIZtoken_error(r, 0, "Vertex index out of range.\n");
            return 0;
        }
        rec->refs.push_back((u32)k);
    }
    if (!_ZIZtoken_read_color(r, &poly.red, &poly.green, &poly.blue, "Polygon color")) return 0;

    _ZIZmeshtexture tex;
    std::string texture, portal;
    char letter = 0;
    while (char* token = _ZIZtoken_next(r)) {
        if (!std::strcmp(token, "both")) {
            poly.flags |= ZIZ_MESHP_TWOSIDED;
        } else if (!std::strcmp(token, "rot")) {
            if (!option_value(r, &tex.rotation, "Texture rotation")) return 0;
        } else if (!std::strcmp(token, "scale")) {
            if (!option_value(r, &tex.scale, "Texture scale")) return 0;
        } else if (!std::strcmp(token, "trans")) {
            if (!option_value(r, &tex.shift[0], "Texture shift") || !option_value(r, &tex.shift[1], "Texture shift"))
                return 0;
        } else if (!std::strcmp(token, "mirror")) {
            tex.mirror = 1;
        } else if (token[0] == '_') {
            letter = token[1];
            texture = std::strlen(token) > 3 ? token + 3 : "";
        } else if (token[0] == '-') {
            portal = token + 1;
        } else {
            char *name, *value;
            if (!split_assignment(token, &name, &value)) {
                _ZIZtoken_error(r, 0, "Polygon attribute unknown.\n");
                return 0;
            }
            if (std::strcmp(name, "id") != 0) {
                _ZIZtoken_error(r, 0, "Polygon assignment unknown.\n");
                return 0;
            }
            char* end = value;
            long id = std::strtol(value, &end, 10);
            if (*end || end == value) {
                _ZIZtoken_error(r, (int)(end - token), "ID number invalid.\n");
                return 0;
            }
            poly.id = (s16)id;
        }
    }
    if (!portal.empty()) poly.portal = rec->addportal(portal);
    if (letter) {
        tex.image = texture;
        rec->texturepoly(poly, letter, std::move(tex), st->uv, st->hasuv);
    }
    poly.line = r->line_count;
    rec->polys.push_back(poly);
    st->kept++;
    return 1;
}

/* The object's shading assignments on the rest of the name's line. */
static bool read_assignments(_ZIZtoken_reader* r, _ZIZmeshblock* block) {
    while (char* token = _ZIZtoken_next(r)) {
        char *name, *value;
        if (!split_assignment(token, &name, &value)) {
            _ZIZtoken_error(r, 0, "Object attribute unknown.\n");
            return false;
        }
        if (std::strcmp(name, "shading") != 0 || std::tolower((unsigned char)value[0]) != 'o') {
            _ZIZtoken_error(r, 0, "Object assignment unknown.\n");
            return false;
        }
        char second = (char)std::tolower((unsigned char)value[1]);
        if (second != 'n' && second != 'f') {
            _ZIZtoken_error(r, (int)(value - token), "Object shading type unknown.\n");
            return false;
        }
        block->shading = second == 'n' ? 1 : 0;
    }
    return true;
}

/* Reads one object into a block; false at the end of the file or when it
 * fails (the record then as it was before it) or when it kept no polygon
 * (its block stays, and the read ends). */
static bool _ZIZnffread_object(_ZIZtoken_reader* r, _ZIZmeshrecord* rec, float scale, float version) {
    char* name = _ZIZtoken_next_any(r);
    if (!name) return false;
    _ZIZmeshblock block;
    block.name = name;
    const std::size_t corners = rec->cornerflags.size(), polys = rec->polys.size(), refs = rec->refs.size();
    const std::size_t textures = rec->textures.size(), portals = rec->portals.size();
    NffObjectState st;
    st.firstcorner = (u32)corners;
    bool ok = read_assignments(r, &block);
    s32 count = 0;
    if (ok) {
        (void)_ZIZtoken_next_line(r);
        ok = _ZIZnffread_int(r, &count, "Number of vertices", 10);
    }
    if (ok && (count < 0 || count > _ZIZfile_remaining(r->stream) / NFF_MIN_VERTEX_BYTES + 1)) {
        _ZIZtoken_error(r, 0, "Number of vertices is more than the file holds.\n");
        ok = false;
    }
    if (ok) {
        st.vertexcount = count;
        rec->reserve((std::size_t)count, 0, 0);
        for (s32 i = 0; i < count && ok; i++) {
            ok = _ZIZtoken_next_line(r) && _ZIZnffread_vertex(r, rec, scale, version, &st);
            if (!ok && !_ZIZtoken_index(r)) ZIZreport_warning("Vertex coordinate missing.\n");
        }
    }
    s32 npolys = 0;
    if (ok) {
        (void)_ZIZtoken_next_line(r);
        ok = _ZIZnffread_int(r, &npolys, "Number of polygons", 10);
    }
    if (ok && npolys > _ZIZfile_remaining(r->stream) / NFF_MIN_POLYGON_BYTES + 1) {
        // Refused at its line, as the vertex count is: the reason the
        // designer reads, not the end of the file polygons later.
        _ZIZtoken_error(r, 0, "Number of polygons is more than the file holds.\n");
        ok = false;
    }
    if (ok && npolys > 0) {
        // A usual polygon line takes at least "3 0 1 2 0" and its end: the
        // room made is what the file can hold of those.
        const long most = _ZIZfile_remaining(r->stream) / 10 + 1;
        const std::size_t room = (std::size_t)(npolys < most ? npolys : most);
        rec->reserve(0, room, room * 3);
    }
    for (s32 i = 0; i < npolys && ok; i++) {
        ok = _ZIZtoken_next_line(r) && _ZIZnffread_polygon(r, rec, &st);
        if (!ok && !_ZIZtoken_index(r)) ZIZreport_warning("Number of vertices missing.\n");
    }
    if (!ok) {
        rec->cut(corners, polys, refs);
        rec->textures.resize(textures);
        rec->portals.resize(portals);
        return false;
    }
    block.firstcorner = (u32)corners;
    block.cornercount = (u32)(rec->cornerflags.size() - corners);
    block.firstpoly = (u32)polys;
    block.polycount = (u32)(rec->polys.size() - polys);
    block.ignored = st.ignored;
    rec->blocks.push_back(std::move(block));
    return st.kept > 0;
}

bool _ZIZnffread_parse(std::FILE* stream, const char* file, float scale, _ZIZmeshrecord* rec) {
    if (!stream || !rec) return false;
    if (!file) file = "";
    _ZIZtoken_reader* r = _ZIZtoken_open(file, stream, "//");
    if (!r) return false;
    char* magic = _ZIZtoken_next_any(r);
    if (!magic) {
        ZIZreport_warning("File %s has no data\n", file);
        _ZIZtoken_close(r);
        return false;
    }
    if (std::strcmp(magic, "nff") != 0 && std::strcmp(magic, "s8") != 0) {
        ZIZreport_warning("File %s. '%s' is not the magic string ('%s')\n", file, magic, "nff");
        _ZIZtoken_close(r);
        return false;
    }
    float version = NFF_DEFAULT_VERSION;
    if (!_ZIZnffread_header(r, rec, &version)) {
        _ZIZtoken_close(r);
        return false;
    }
    rec->refused = "Problem is with this polygon.\n";
    rec->source = file;
    while (_ZIZnffread_object(r, rec, scale, version)) {
    }
    _ZIZtoken_close(r);
    return true;
}
