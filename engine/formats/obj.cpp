/* formats/obj.cpp: Wavefront OBJ files, with the material (MTL) and map
 * libraries they name, parsed into a mesh record of one block; the adopt
 * step makes the one object of it through the object builder.
 *
 * The file is read in windows of a fixed size (a line cut by a window's
 * end is carried into the next) and its plain lines (vertices, texture
 * vertices, normals, faces, the statements naming materials and maps, and
 * the ones passed over) are scanned there directly; from the first line
 * that is anything else (a continued line, a line too long for the line
 * tokenizer, a word or number the scan does not take) the rest of the
 * window and then of the stream goes through the line tokenizer, which
 * reads it as it reads every text file and makes its reports, with their
 * line numbers.
 *
 * Every face of the file becomes a polygon. Universe option 3 (old
 * Wavefront) keeps y and z as written, takes texture v as written and uses
 * "usemap" names as texture names; otherwise y and z are negated, v
 * becomes 1 - v and "usemap" names are looked up in the map libraries.
 *
 * A statement the reader cannot take (an unknown keyword, a bad number, a
 * corner naming no vertex) fails the read: no object is made.
 *
 * Names read from the files ('\' is '/'; a name not found as written is
 * looked up ignoring case): a library is opened as named and, failing
 * that, beside the OBJ file, since programs write library names relative
 * to it.
 *
 * Module state: the material and map records of the last read (emptied at
 * the start of every read) and the directory of the file being read.
 */
#include "formats/obj.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/universe.h"
#include "formats/meshrecord.h"
#include "formats/modelfile.h"
#include "formats/nffread.h" // _ZIZfile_remaining
#include "core/tokenizer.h"

/* Texture pairs one face gathers; a face with more corners is textured by
 * projection. */
static constexpr int OBJ_FACE_PAIRS = 128;

struct ObjMaterial {
    std::string name;    /* lower-cased */
    std::string texture; /* empty: none */
    s32 colour;          /* 0xRRGGBB, or -1 without "Kd" */
};

struct ObjMap {
    std::string name;
    std::string texture;
};

static struct {
    std::vector<ObjMaterial> materials; /* oldest first; looked up newest first */
    std::vector<ObjMap> maps;           /* the same */
    std::string dir;                    /* directory of the OBJ file read, with '/'; empty for none */
} OBJ;

/* What one read keeps while the statements are parsed. */
struct ObjRead {
    _ZIZmeshrecord* rec;
    std::vector<float> texverts; /* u, v */
    std::vector<float> normals;  /* x, y, z */
    float scale = 1.0f;
    u32 colour = 0xFFFFFF;
    std::string texture; /* empty: none */
    s32 textureentry = -1; /* the record's entry for texture; -1 until a face uses it */
    bool old = false;    /* option 3 */
};

static bool is_keyword(const char* token, const char* const* list) {
    for (; *list; list++)
        if (!std::strcmp(token, *list)) return true;
    return false;
}

static std::string lower(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

/* A name written on Windows names the same file here. */
static std::string slashes(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

void _ZIZobj_skipline(_ZIZtoken_reader* reader) {
    if (!reader) return;
    while (_ZIZtoken_next(reader)) {
    }
}

/* ======================================================================== */
/* Material and map libraries                                               */
/* ======================================================================== */

u8 _ZIZobj_findmaterial(const char* name, s32* colour, const char** texture) {
    if (!name) return 0;
    for (auto m = OBJ.materials.rbegin(); m != OBJ.materials.rend(); ++m)
        if (m->name == name) {
            if (colour) *colour = m->colour;
            if (texture) *texture = m->texture.c_str();
            return 1;
        }
    return 0;
}

u8 _ZIZobj_findmap(const char* name, const char** texture) {
    if (!name) return 0;
    for (auto m = OBJ.maps.rbegin(); m != OBJ.maps.rend(); ++m)
        if (m->name == name) {
            if (texture) *texture = m->texture.c_str();
            return 1;
        }
    return 0;
}

/* A reader on a library named in the OBJ file: as named, then beside the
 * OBJ file; null after the tokenizer's report when neither opens. */
static _ZIZtoken_reader* open_library(const char* file, std::FILE** stream) {
    *stream = _ZIZmodel_open(file, "rb");
    if (!*stream && !OBJ.dir.empty() && file[0] != '/' && file[0] != '\\')
        *stream = _ZIZmodel_open((OBJ.dir + file).c_str(), "rb");
    if (!*stream) return _ZIZtoken_open(file, nullptr, "#"); // reports, or opens after all
    _ZIZtoken_reader* r = _ZIZtoken_open(file, *stream, "#");
    if (!r) {
        std::fclose(*stream);
        *stream = nullptr;
    }
    return r;
}

static void close_library(_ZIZtoken_reader* r, std::FILE* stream) {
    _ZIZtoken_close(r);
    if (stream) std::fclose(stream);
}

u8 _ZIZobj_readspectral(_ZIZtoken_reader* reader, float rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    char* t = _ZIZtoken_next(reader);
    if (!t || !std::strcmp(t, "spectral") || !std::strcmp(t, "xyz")) return 0;
    (void)_ZIZtoken_unget(reader);
    return _ZIZtoken_read_float3(reader, rgb, "Color value") ? 1 : 0;
}

/* One colour component as a byte; values outside 0..1 are held to it so
 * that no component spills into its neighbour. */
static u32 component(float c) {
    float b = c * 255.9f;
    if (!(b > 0.0f)) return 0;
    return b >= 255.0f ? 255u : (u32)b;
}

void _ZIZobj_readmtlfile(const char* file) {
    if (!file) return;
    std::string name = slashes(file);
    std::FILE* stream;
    _ZIZtoken_reader* r = open_library(name.c_str(), &stream);
    if (!r) {
        ZIZreport_warning("Couldn't open wavefront material file '%s'\n", file);
        return;
    }
    static const char* const skipped[] = {"d",      "Ka",     "Ks",     "Tf",    "Ns",    "Ni",
                                          "illum",  "sharpness", "map_Ka", "map_Ks", "map_Ns", "map_d",
                                          "decal",  "bump",   "refl",   nullptr};
    while (char* t = _ZIZtoken_next_any(r)) {
        if (std::strcmp(t, "newmtl") != 0) {
            _ZIZtoken_error(r, 0, "Unknown material file keyword\n");
            _ZIZobj_skipline(r);
            continue;
        }
        char* n = _ZIZtoken_next(r);
        if (!n) break;
        ObjMaterial m{lower(n), "", -1};
        _ZIZobj_skipline(r);
        while (char* k = _ZIZtoken_next_any(r)) {
            if (!std::strcmp(k, "newmtl")) {
                (void)_ZIZtoken_unget(r);
                break;
            }
            if (!std::strcmp(k, "Kd")) {
                float rgb[3];
                (void)_ZIZobj_readspectral(r, rgb);
                m.colour = (s32)(component(rgb[0]) << 16 | component(rgb[1]) << 8 | component(rgb[2]));
            } else if (!std::strcmp(k, "map_Kd")) {
                while (char* o = _ZIZtoken_next(r)) {
                    int skip = !std::strcmp(o, "-s") || !std::strcmp(o, "-o") ? 3
                               : !std::strcmp(o, "-mm")                      ? 2
                               : !std::strcmp(o, "-clamp")                   ? 1
                                                                             : 0;
                    if (!skip) m.texture = slashes(o);
                    for (; skip > 0; skip--)
                        if (!_ZIZtoken_next(r)) break;
                }
            } else if (!is_keyword(k, skipped)) {
                _ZIZtoken_error(r, 0, "Unknown material file keyword\n");
            }
            _ZIZobj_skipline(r);
        }
        OBJ.materials.push_back(std::move(m));
    }
    close_library(r, stream);
}

void _ZIZobj_readmapfile(const char* file) {
    if (!file) return;
    std::string name = slashes(file);
    std::FILE* stream;
    _ZIZtoken_reader* r = open_library(name.c_str(), &stream);
    if (!r) {
        ZIZreport_warning("Couldn't open wavefront map file '%s'\n", file);
        return;
    }
    while (char* t = _ZIZtoken_next_any(r)) {
        if (std::strcmp(t, "newmap") != 0) {
            _ZIZtoken_error(r, 0, "Unknown mapfile keyword\n");
            _ZIZobj_skipline(r);
            continue;
        }
        char* n = _ZIZtoken_next(r);
        if (!n) break;
        ObjMap m{n, ""};
        _ZIZobj_skipline(r);
        while (char* k = _ZIZtoken_next_any(r)) {
            if (!std::strcmp(k, "newmap")) {
                (void)_ZIZtoken_unget(r);
                break;
            }
            if (!std::strcmp(k, "Kd")) {
                if (char* tex = _ZIZtoken_next(r)) m.texture = slashes(tex);
            } else if (std::strcmp(k, "Ka") != 0 && std::strcmp(k, "Ks") != 0 && std::strcmp(k, "bump") != 0) {
                _ZIZtoken_error(r, 0, "Unknown mapfile keyword\n");
            }
            _ZIZobj_skipline(r);
        }
        if (!m.texture.empty()) OBJ.maps.push_back(std::move(m));
    }
    close_library(r, stream);
}

/* ======================================================================== */
/* The OBJ file                                                             */
/* ======================================================================== */

/* A decimal integer at *p, moving p past it; an optional '-'. */
static int read_index(const char** p) {
    bool negative = **p == '-';
    if (negative) (*p)++;
    long long value = 0;
    while (std::isdigit((unsigned char)**p)) {
        if (value < 1000000000000LL) value = value * 10 + (**p - '0');
        (*p)++;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < -INT32_MAX) value = -INT32_MAX;
    return (int)value;
}

u8 _ZIZobj_parsevertexref(const char* token, int* v, int* t, int* n) {
    *v = *t = *n = 0;
    if (!token || !(std::isdigit((unsigned char)token[0]) || token[0] == '-')) return 0;
    const char* p = token;
    *v = read_index(&p);
    const char* slash = std::strchr(p, '/');
    if (!slash) return 1;
    p = slash + 1;
    if (std::isdigit((unsigned char)*p) || *p == '-') {
        *t = read_index(&p);
        const char* second = std::strchr(p, '/');
        if (second) {
            p = second + 1;
            *n = read_index(&p);
        }
        return 1;
    }
    if (*p == '/') {
        p++;
        *n = read_index(&p);
        return 1;
    }
    return 0;
}

/* Index k of a reference (1..count or -count..-1) as a position from 0;
 * -1 when it names nothing. */
static long position(int k, std::size_t count) {
    long c = (long)count;
    if (k > 0 && k <= c) return k - 1;
    if (k < 0 && -(long)k <= c) return c + k;
    return -1;
}

/* A new texture name for the faces after (empty: none). */
static void set_texture(ObjRead* st, std::string name) {
    st->texture = std::move(name);
    st->textureentry = -1;
}

/* Starts a face; its corners follow through face_corner. */
static _ZIZmeshpoly face_begin(ObjRead* st) {
    _ZIZmeshpoly poly;
    poly.first = (u32)st->rec->refs.size();
    return poly;
}

/* One corner of a face; false when it names no vertex. */
static bool face_corner(ObjRead* st, _ZIZmeshpoly* poly, const char* token, float* u, float* v, int* pairs) {
    _ZIZmeshrecord* rec = st->rec;
    int vi, ti = 0, ni = 0;
    long k = -1;
    // A bare vertex number is the common corner: read here; others whole.
    const char* p = token;
    if (*p >= '0' && *p <= '9') {
        vi = read_index(&p);
        if (*p == '\0') k = position(vi, rec->cornerflags.size());
    }
    if (*p != '\0' && _ZIZobj_parsevertexref(token, &vi, &ti, &ni)) k = position(vi, rec->cornerflags.size());
    if (k < 0) return false;
    rec->refs.push_back((u32)k);
    poly->count++;
    if (ni) {
        long m = position(ni, st->normals.size() / 3);
        if (m >= 0) rec->setnormal((u32)k, &st->normals[(std::size_t)m * 3]);
    }
    if (ti) {
        long m = position(ti, st->texverts.size() / 2);
        if (m >= 0 && *pairs < OBJ_FACE_PAIRS) {
            u[*pairs] = st->texverts[(std::size_t)m * 2];
            float tv = st->texverts[(std::size_t)m * 2 + 1];
            v[*pairs] = st->old ? tv : 1.0f - tv;
            (*pairs)++;
        }
    }
    return true;
}

/* Ends a face: its colour, texture and pairs. */
static void face_end(ObjRead* st, _ZIZmeshpoly* poly, const float* u, const float* v, int pairs) {
    _ZIZmeshrecord* rec = st->rec;
    poly->red = (u8)(st->colour >> 16);
    poly->green = (u8)(st->colour >> 8);
    poly->blue = (u8)st->colour;
    poly->flags |= ZIZ_MESHP_SETCOLOUR;
    if (!st->texture.empty()) {
        if (st->textureentry < 0) {
            _ZIZmeshtexture t;
            t.image = st->texture;
            t.shaded = 1;
            t.retrycut = 1;
            rec->textures.push_back(std::move(t));
            st->textureentry = (s32)rec->textures.size() - 1;
        }
        poly->texture = st->textureentry;
        if ((u32)pairs == poly->count) {
            poly->flags |= ZIZ_MESHP_UV;
            for (int i = 0; i < pairs; i++)
                rec->setuv(poly->first + (u32)i, u[i], v[i]);
        }
    }
    rec->polys.push_back(*poly);
}

/* A vertex at p (y and z already turned as the option says). */
static void add_vertex(ObjRead* st, float p[3]) {
    if (st->scale != 1.0f)
        for (int i = 0; i < 3; i++)
            p[i] *= st->scale;
    (void)st->rec->addcorner(p);
}

/* y and z negated unless option 3 is on. */
static void turn(const ObjRead* st, float p[3]) {
    if (!st->old) {
        p[1] = -p[1];
        p[2] = -p[2];
    }
}

/* The statements passed over whole. */
static const char* const OBJ_SKIPPED[] = {
    "g",    "p",     "l",     "curv",     "curv2",    "surf", "cstype",     "deg",       "bmat",
    "step", "parm",  "trim",  "hole",     "scrv",     "sp",   "end",        "con",       "s",
    "mg",   "ctech", "stech", "bevel",    "c_interp", "d_interp", "lod",   "shadow_obj", "trace_obj",
    "bsp",  "bzp",   "cdc",   "cdp",      "res",      nullptr};

/* The statements that name a material or map, or a library of them, by
 * the one word after them; false for any other keyword. */
static bool name_statement(ObjRead* st, const char* k, const char* t) {
    if (!std::strcmp(k, "usemtl")) {
        std::string name = t && std::strcmp(t, "off") != 0 ? lower(t) : "";
        s32 colour;
        const char* texture;
        if (_ZIZobj_findmaterial(name.c_str(), &colour, &texture)) {
            st->colour = (u32)colour;
            set_texture(st, texture);
            ZIZreport_debug("  pcolor 0x%6x\n", (unsigned)colour);
        }
    } else if (!std::strcmp(k, "usemap")) {
        std::string name = t && std::strcmp(t, "off") != 0 ? t : "";
        const char* texture;
        if (st->old) set_texture(st, slashes(name.c_str()));
        else if (_ZIZobj_findmap(name.c_str(), &texture)) set_texture(st, texture);
    } else if (!std::strcmp(k, "maplib")) {
        if (t) _ZIZobj_readmapfile(t);
    } else if (!std::strcmp(k, "mtllib")) {
        if (t) _ZIZobj_readmtlfile(t);
    } else {
        return false;
    }
    return true;
}

/* One "f" statement through the tokenizer; false after a report when it
 * fails the read. */
static bool read_face(_ZIZtoken_reader* r, ObjRead* st) {
    _ZIZmeshpoly poly = face_begin(st);
    float u[OBJ_FACE_PAIRS], v[OBJ_FACE_PAIRS];
    int pairs = 0;
    while (char* token = _ZIZtoken_next(r)) {
        if (!face_corner(st, &poly, token, u, v, &pairs)) {
            _ZIZtoken_error(r, 0, "Invalid Vertex.\n");
            st->rec->refs.resize(poly.first);
            return false;
        }
    }
    face_end(st, &poly, u, v, pairs);
    return true;
}

/* The three numbers of a "v" or "vn" statement, turned. */
static bool read_point(_ZIZtoken_reader* r, ObjRead* st, float p[3], const char* label) {
    if (!_ZIZtoken_read_float3(r, p, label)) return false;
    turn(st, p);
    return true;
}

/* The statements from the tokenizer's reader to the end of the file;
 * false after a report when one fails the read. */
static bool parse_tokens(_ZIZtoken_reader* r, ObjRead* st) {
    for (;;) {
        char* k = _ZIZtoken_next_any(r);
        if (!k) return true;
        if (!std::strcmp(k, "v")) {
            float p[3];
            if (!read_point(r, st, p, "Vertex Coordinate")) return false;
            add_vertex(st, p);
        } else if (!std::strcmp(k, "vt")) {
            float uv[2];
            if (!_ZIZtoken_read_float(r, &uv[0], "Texture vertex u Coordinate") ||
                !_ZIZtoken_read_float(r, &uv[1], "Texture vertex v Coordinate"))
                return false;
            st->texverts.push_back(uv[0]);
            st->texverts.push_back(uv[1]);
            _ZIZobj_skipline(r);
        } else if (!std::strcmp(k, "vn")) {
            float p[3];
            if (!read_point(r, st, p, "Vertex Normal Coordinate")) return false;
            st->normals.insert(st->normals.end(), p, p + 3);
        } else if (!std::strcmp(k, "f") || !std::strcmp(k, "fo")) {
            if (!read_face(r, st)) return false;
        } else if (!std::strcmp(k, "o")) {
            (void)_ZIZtoken_next(r);
        } else if (is_keyword(k, OBJ_SKIPPED)) {
            _ZIZobj_skipline(r);
        } else if (!std::strcmp(k, "usemtl") || !std::strcmp(k, "usemap") || !std::strcmp(k, "maplib") ||
                   !std::strcmp(k, "mtllib")) {
            char* t = _ZIZtoken_next(r);
            (void)name_statement(st, k, t);
        } else {
            _ZIZtoken_error(r, 0, "Unrecognized keyword.\n");
            return false;
        }
    }
}

/* ---- The direct scan --------------------------------------------------------- */

static bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* The words of one plain line, cut in place (each ends in a NUL). */
struct ObjLine {
    char* words[ZIZ_TOKEN_MAX];
    std::size_t lengths[ZIZ_TOKEN_MAX];
    int count;
};

/* Splits line [begin, end) (its line feed excluded) as the tokenizer
 * would; false when the tokenizer could split it otherwise or report on it
 * (too long, a NUL, a continuation, more words than it keeps). */
static bool split_line(char* begin, char* end, ObjLine* line) {
    if (end - begin >= ZIZ_TOKEN_LINE - 1) return false;
    line->count = 0;
    char* p = begin;
    while (p < end) {
        while (p < end && is_separator(*p))
            p++;
        if (p == end) break;
        if (*p == '#') break; // the comment marker ends the line's words
        if (line->count == ZIZ_TOKEN_MAX) return false;
        char* word = p;
        while (p < end && !is_separator(*p) && *p != '#' && *p != '\0')
            p++;
        if (p < end && *p == '\0') return false;
        const bool comment = p < end && *p == '#';
        line->lengths[line->count] = (std::size_t)(p - word);
        line->words[line->count++] = word;
        if (p < end) *p++ = '\0';
        else *p = '\0'; // the line feed (or the buffer's own terminator)
        if (comment) break;
    }
    return true;
}

/* Exact powers of ten as doubles. */
static const double OBJ_POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* Word i of the line when it is a whole decimal number a float holds, as
 * the tokenizer reads it. The common form (digits, a point, digits; at
 * most 15 digits, no exponent) is worked out here: its digits and its
 * power of ten are exact doubles, so their quotient is the double nearest
 * the number, the one the tokenizer's conversion gives, and then the same
 * float. Every other form goes to the tokenizer's reading. */
static bool number(const ObjLine* line, int i, float* value) {
    const char* p = line->words[i];
    const char* end = p + line->lengths[i];
    const bool negative = *p == '-';
    const char* q = negative ? p + 1 : p;
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        mantissa = mantissa * 10 + (std::uint64_t)(*q++ - '0');
        digits++;
    }
    const int whole = digits;
    if (q < end && *q == '.') {
        q++;
        while (q < end && *q >= '0' && *q <= '9') {
            mantissa = mantissa * 10 + (std::uint64_t)(*q++ - '0');
            digits++;
            fraction++;
        }
    }
    if (q == end && whole > 0 && digits <= 15 && (fraction > 0 || end[-1] != '.')) {
        double d = (double)mantissa / OBJ_POW10[fraction];
        *value = (float)(negative ? -d : d);
        return true;
    }
    return _ZIZtoken_decimal(p, line->lengths[i], value, nullptr) != 0;
}

/* One plain line's statement; false when the line is not plain (nothing of
 * it then taken: the tokenizer reads it from its start). */
static bool scan_statement(ObjRead* st, ObjLine* line) {
    if (line->count == 0) return true;
    char** w = line->words;
    const char* k = w[0];
    if (k[0] == 'v' && k[1] == '\0') {
        float p[3];
        if (line->count != 4 || !number(line, 1, &p[0]) || !number(line, 2, &p[1]) || !number(line, 3, &p[2]))
            return false;
        turn(st, p);
        add_vertex(st, p);
    } else if (k[0] == 'f' && (k[1] == '\0' || (k[1] == 'o' && k[2] == '\0'))) {
        _ZIZmeshpoly poly = face_begin(st);
        float u[OBJ_FACE_PAIRS], v[OBJ_FACE_PAIRS];
        int pairs = 0;
        for (int i = 1; i < line->count; i++)
            if (!face_corner(st, &poly, w[i], u, v, &pairs)) {
                st->rec->refs.resize(poly.first);
                return false;
            }
        face_end(st, &poly, u, v, pairs);
    } else if (k[0] == 'v' && k[1] == 't' && k[2] == '\0') {
        float uv[2];
        if (line->count < 3 || !number(line, 1, &uv[0]) || !number(line, 2, &uv[1])) return false;
        st->texverts.push_back(uv[0]);
        st->texverts.push_back(uv[1]);
    } else if (k[0] == 'v' && k[1] == 'n' && k[2] == '\0') {
        float p[3];
        if (line->count != 4 || !number(line, 1, &p[0]) || !number(line, 2, &p[1]) || !number(line, 3, &p[2]))
            return false;
        turn(st, p);
        st->normals.insert(st->normals.end(), p, p + 3);
    } else if (is_keyword(k, OBJ_SKIPPED)) {
        // passed over whole
    } else if (line->count <= 2 && (!std::strcmp(k, "o") || name_statement(st, k, line->count > 1 ? w[1] : nullptr))) {
        // named
    } else {
        return false;
    }
    return true;
}

/* The plainest lines, a "v" of three numbers and an "f" of bare vertex
 * numbers, read straight from the file's bytes [p, end) after the keyword
 * and its blank: the same values as the general scan, without cutting the
 * line into words. False (nothing taken) for anything else on the line. */
static bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/* A number of the common form ending at a blank or the line's end. */
static bool plain_number(const char** at, const char* end, float* value) {
    const char* q = *at;
    const bool negative = q < end && *q == '-';
    if (negative) q++;
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        mantissa = mantissa * 10 + (std::uint64_t)(*q++ - '0');
        digits++;
    }
    if (digits == 0) return false;
    if (q < end && *q == '.') {
        q++;
        while (q < end && *q >= '0' && *q <= '9') {
            mantissa = mantissa * 10 + (std::uint64_t)(*q++ - '0');
            digits++;
            fraction++;
        }
        if (fraction == 0) return false;
    }
    if (digits > 15 || (q < end && !blank(*q))) return false;
    double d = (double)mantissa / OBJ_POW10[fraction];
    *value = (float)(negative ? -d : d);
    *at = q;
    return true;
}

static bool quick_vertex(ObjRead* st, const char* p, const char* end) {
    float v[3];
    for (int i = 0; i < 3; i++) {
        while (p < end && blank(*p))
            p++;
        if (!plain_number(&p, end, &v[i])) return false;
    }
    while (p < end && blank(*p))
        p++;
    if (p != end) return false;
    turn(st, v);
    add_vertex(st, v);
    return true;
}

static bool quick_face(ObjRead* st, const char* p, const char* end) {
    _ZIZmeshrecord* rec = st->rec;
    _ZIZmeshpoly poly = face_begin(st);
    const std::size_t count = rec->cornerflags.size();
    for (;;) {
        while (p < end && blank(*p))
            p++;
        if (p == end) break;
        std::size_t k = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < 10) {
            k = k * 10 + (std::size_t)(*p++ - '0');
            digits++;
        }
        if (digits == 0 || k == 0 || k > count || (p < end && !blank(*p)) ||
            poly.count + 2 > ZIZ_TOKEN_MAX) {
            rec->refs.resize(poly.first);
            return false;
        }
        rec->refs.push_back((u32)(k - 1));
        poly.count++;
    }
    face_end(st, &poly, nullptr, nullptr, 0);
    return true;
}

/* Whether some line's first word is "v" (a file without one is no model). */
static bool has_vertex_line(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
            p++;
        if (p + 1 < end && p[0] == 'v' && (is_separator(p[1]) || p[1] == '#')) return true;
        if (p + 1 == end && p[0] == 'v') return true;
        const char* nl = (const char*)std::memchr(p, '\n', (std::size_t)(end - p));
        if (!nl) break;
        p = nl + 1;
    }
    return false;
}

/* ---- The file in windows ------------------------------------------------------ */

/* Bytes of the file held at a time. A file read whole would be a block of
 * its own size, above the C library's threshold for a fresh mapping once
 * it passes a few tens of MB: every load would then take and zero-fill new
 * pages, which costs more than the parse. A window of this size is reused
 * from the heap and stays in the caches while it is scanned. */
static constexpr std::size_t OBJ_WINDOW = 1u << 20;

/* The part of the file held: [data + at, data + size) not yet taken; the
 * lines before at have been. */
struct ObjWindow {
    std::FILE* stream = nullptr;
    char* data = nullptr; /* capacity bytes, from malloc */
    std::size_t capacity = 0;
    std::size_t at = 0;
    std::size_t size = 0;
    bool done = false;   /* the stream has given its last byte */
    bool failed = false; /* ... or could not be read */
    ~ObjWindow() { std::free(data); }
};

/* Reads more of the stream after the bytes held, into the room left. */
static void window_read(ObjWindow* w) {
    while (!w->done && w->size < w->capacity) {
        const std::size_t n = std::fread(w->data + w->size, 1, w->capacity - w->size, w->stream);
        w->size += n;
        if (n == 0) {
            w->done = true;
            w->failed = std::ferror(w->stream) != 0;
        }
    }
}

/* Room for capacity bytes, the ones held kept; false when there is no
 * memory for it. */
static bool window_grow(ObjWindow* w, std::size_t capacity) {
    char* data = static_cast<char*>(std::realloc(w->data, capacity));
    if (!data) return false;
    w->data = data;
    w->capacity = capacity;
    return true;
}

/* The line not yet taken moved to the start of the window and the rest of
 * the window filled from the stream. */
static void window_next(ObjWindow* w) {
    const std::size_t kept = w->size - w->at;
    std::memmove(w->data, w->data + w->at, kept);
    w->at = 0;
    w->size = kept;
    // A stream that gives more than it said it held may have filled a
    // window sized to it with one line.
    if (kept == w->capacity && !window_grow(w, kept < OBJ_WINDOW ? OBJ_WINDOW : kept * 2)) {
        w->done = w->failed = true;
        return;
    }
    window_read(w);
}

/* The first window, grown (its bytes kept) until it holds a line whose
 * first word is "v" or the whole file; false when the file has no such
 * line (it is then no model) or cannot be read. */
static bool window_first(ObjWindow* w) {
    const long left = _ZIZfile_remaining(w->stream);
    const std::size_t first = left >= 0 && (unsigned long)left < OBJ_WINDOW ? (std::size_t)left + 1 : OBJ_WINDOW;
    if (!window_grow(w, first)) return false;
    std::size_t checked = 0; // the lines before are whole and hold no "v"
    for (;;) {
        window_read(w);
        if (w->failed) return false;
        if (w->done) return has_vertex_line(w->data + checked, w->data + w->size);
        // Only whole lines are looked at: the last one may go on.
        const char* last = (const char*)memrchr(w->data + checked, '\n', w->size - checked);
        if (last) {
            const std::size_t whole = (std::size_t)(last - w->data) + 1;
            if (has_vertex_line(w->data + checked, w->data + whole)) return true;
            checked = whole;
        }
        if (w->size == w->capacity && !window_grow(w, w->capacity * 2)) return false;
    }
}

/* What the tokenizer reads when it takes over: the window's bytes from the
 * line it starts at, then the rest of the stream. */
struct ObjRest {
    const char* p;
    std::size_t left;
    std::FILE* stream;
    bool failed; /* the stream could not be read */
};

static ssize_t rest_read(void* cookie, char* buffer, std::size_t size) {
    auto* rest = static_cast<ObjRest*>(cookie);
    if (rest->left > 0) {
        const std::size_t n = size < rest->left ? size : rest->left;
        std::memcpy(buffer, rest->p, n);
        rest->p += n;
        rest->left -= n;
        return (ssize_t)n;
    }
    const std::size_t n = std::fread(buffer, 1, size, rest->stream);
    if (n == 0 && std::ferror(rest->stream)) {
        rest->failed = true;
        return -1;
    }
    return (ssize_t)n;
}

/* The statements from the window's line at p on, through the tokenizer,
 * lines being the lines taken before it; false after a report when one
 * fails the read, or when the file cannot be read to its end. */
static bool hand_over(ObjWindow* w, const char* file, int lines, ObjRead* st) {
    ObjRest rest{w->data + w->at, w->size - w->at, w->stream, w->failed};
    cookie_io_functions_t io = {rest_read, nullptr, nullptr, nullptr};
    std::FILE* f = fopencookie(&rest, "rb", io);
    if (!f) return false;
    _ZIZtoken_reader* r = _ZIZtoken_open(file, f, "#");
    bool ok = false;
    if (r) {
        r->line_count += lines;
        ok = parse_tokens(r, st);
        _ZIZtoken_close(r);
    }
    std::fclose(f);
    return ok && !rest.failed && !w->failed;
}

/* Parses the OBJ text of the window and the rest of its stream into the
 * state's record; false after a report when a statement fails the read, or
 * when the file cannot be read to its end. */
static bool parse_window(ObjWindow* w, const char* file, ObjRead* st) {
    int lines = 0;
    ObjLine line;
    char copy[ZIZ_TOKEN_LINE];
    for (;;) {
        char* p = w->data + w->at;
        char* end = w->data + w->size;
        if (p == end) {
            if (w->done) return !w->failed;
            window_next(w);
            continue;
        }
        char* nl = (char*)std::memchr(p, '\n', (std::size_t)(end - p));
        if (!nl && !w->done && end - p < ZIZ_TOKEN_LINE - 1) {
            // The line goes on in the part of the file not yet read.
            window_next(w);
            continue;
        }
        char* stop = nl ? nl : end;
        // The split cuts a copy, so a line that is not plain is still whole
        // for the tokenizer, which takes the file from that line on.
        const std::size_t length = (std::size_t)(stop - p);
        bool plain = length < ZIZ_TOKEN_LINE - 1 && !std::memchr(p, '\\', length);
        const std::size_t next = nl ? (std::size_t)(nl + 1 - w->data) : w->size;
        if (plain && length > 2 && blank(p[1]) && p[1] != '\r' &&
            ((p[0] == 'v' && quick_vertex(st, p + 2, stop)) || (p[0] == 'f' && quick_face(st, p + 2, stop)))) {
            lines++;
            w->at = next;
            continue;
        }
        if (plain) {
            std::memcpy(copy, p, length);
            copy[length] = '\0';
            plain = split_line(copy, copy + length, &line) && scan_statement(st, &line);
        }
        if (!plain) return hand_over(w, file, lines, st);
        lines++;
        w->at = next;
    }
}

ZIZobject* ZIZobj_readobjects(std::FILE* stream, const char* file, float scale, u8 principal, u8 reserved) {
    if (!stream) return nullptr;
    if (!file) file = "";
    ObjWindow window;
    window.stream = stream;
    if (!window_first(&window)) return nullptr;
    OBJ.materials.clear();
    OBJ.maps.clear();
    std::string path = slashes(file);
    std::size_t slash = path.rfind('/');
    OBJ.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    _ZIZmeshrecord rec;
    rec.uvbyplace = 1;
    rec.blocks.emplace_back();
    ObjRead st;
    st.rec = &rec;
    st.scale = scale;
    const ZIZuniverse* universe = _ZIZuniverse_get();
    st.old = universe && universe->oldwfront;
    bool ok = parse_window(&window, file, &st);
    OBJ.dir.clear();
    // The object is built without the window's memory.
    std::free(window.data);
    window.data = nullptr;
    if (!ok) return nullptr;
    _ZIZmeshblock& block = rec.blocks[0];
    block.cornercount = (u32)rec.cornerflags.size();
    block.polycount = (u32)rec.polys.size();
    return _ZIZmodel_adoptbuilt(&rec, 0, principal, reserved);
}
