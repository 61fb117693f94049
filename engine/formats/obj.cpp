/* formats/obj.cpp: Wavefront OBJ files, read through the line tokenizer in
 * two passes (a count of the "v", "vt" and "vn" lines sizes the tables,
 * then the statements are read), with the material (MTL) and map libraries
 * they name.
 *
 * Every face of the file becomes a polygon of one object made through the
 * object builder. Universe option 3 (old Wavefront) keeps y and z as
 * written, takes texture v as written and uses "usemap" names as texture
 * names; otherwise y and z are negated, v becomes 1 - v and "usemap" names
 * are looked up in the map libraries.
 *
 * A statement the reader cannot take (an unknown keyword, a bad number, a
 * corner naming no vertex) fails the read: the object under construction
 * is freed, which ends the open build, so later loads and primitives can
 * begin their own.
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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builder.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "formats/modelfile.h"
#include "ziz/tokenizer.h"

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
    std::vector<ZIZvertex*> vertices;
    std::vector<float> texverts; /* u, v */
    std::vector<float> normals;  /* x, y, z */
    s32 ignored = 0;
    u32 colour = 0xFFFFFF;
    std::string texture; /* empty: none */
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

ZIZvertex* _ZIZobject_nthvertex(ZIZobject* object, s32 n) {
    if (!object || n < 0) return nullptr;
    ZIZvertex* v = object->vertices;
    for (; v && n > 0; n--)
        v = v->next;
    return v;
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

u8 _ZIZobj_count(std::FILE* stream, const char* file, int* v, int* vt, int* vn) {
    *v = *vt = *vn = 0;
    _ZIZtoken_reader* r = _ZIZtoken_open(file, stream, "#");
    if (!r) return 0;
    do {
        if (_ZIZtoken_count(r) == 0) continue;
        const char* t = r->tokens[0];
        if (t[0] != 'v') continue;
        if (!t[1]) (*v)++;
        else if (t[1] == 't' && !t[2]) (*vt)++;
        else if (t[1] == 'n' && !t[2]) (*vn)++;
    } while (_ZIZtoken_next_line(r));
    _ZIZtoken_close(r);
    std::rewind(stream);
    return 1;
}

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
    const char* slash = std::strchr(token, '/');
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

/* Applies the current texture to a closed face; a name whose image cannot
 * be had is tried once more without its extension, and keeps the cut. */
static void texture_face(ObjRead* st, ZIZpoly* poly, const float* u, const float* v, bool pairs) {
    for (int attempt = 0; attempt < 2; attempt++) {
        bool ok = pairs ? ZIZpolytex_apply(poly, st->texture.c_str(), u, v, 1, 0)
                        : ZIZpoly_settexture(poly, st->texture.c_str(), 1, 0);
        if (ok) return;
        std::size_t dot = st->texture.rfind('.');
        if (attempt > 0 || dot == std::string::npos) return;
        st->texture.resize(dot);
    }
}

/* One "f" statement; false after a report when it fails the read. */
static bool read_face(_ZIZtoken_reader* r, ZIZobject* object, ObjRead* st) {
    ZIZpoly* poly = ZIZpoly_begin(object);
    float u[OBJ_FACE_PAIRS], v[OBJ_FACE_PAIRS];
    int corners = 0, pairs = 0;
    while (char* token = _ZIZtoken_next(r)) {
        int vi, ti, ni;
        long k = -1;
        if (_ZIZobj_parsevertexref(token, &vi, &ti, &ni)) k = position(vi, st->vertices.size());
        if (k < 0) {
            _ZIZtoken_error(r, 0, "Invalid Vertex.\n");
            ZIZpoly_discard(poly);
            return false;
        }
        ZIZvertex* vertex = st->vertices[(std::size_t)k];
        (void)ZIZpoly_addvertexptr(poly, vertex);
        corners++;
        if (ni) {
            long m = position(ni, st->normals.size() / 3);
            if (m >= 0) (void)ZIZvertex_setnormal(vertex, &st->normals[(std::size_t)m * 3]);
        }
        if (ti) {
            long m = position(ti, st->texverts.size() / 2);
            if (m >= 0 && pairs < OBJ_FACE_PAIRS) {
                u[pairs] = st->texverts[(std::size_t)m * 2];
                float tv = st->texverts[(std::size_t)m * 2 + 1];
                v[pairs] = st->old ? tv : 1.0f - tv;
                pairs++;
            }
        }
    }
    if (!ZIZpoly_close(poly)) {
        ZIZpoly_discard(poly);
        st->ignored++;
        return true;
    }
    if (!st->texture.empty())
        texture_face(st, poly, u, v, pairs == corners && poly->vertexcount == corners);
    ZIZpoly_setcolor(poly, st->colour);
    return true;
}

/* The three numbers of a "v" or "vn" statement, y and z negated unless
 * option 3 is on. */
static bool read_point(_ZIZtoken_reader* r, ObjRead* st, float p[3], const char* label) {
    if (!_ZIZtoken_read_float3(r, p, label)) return false;
    if (!st->old) {
        p[1] = -p[1];
        p[2] = -p[2];
    }
    return true;
}

static ZIZobject* _ZIZobj_parse(_ZIZtoken_reader* r, ObjRead* st, float scale, u8 principal, u8 reserved) {
    OBJ.materials.clear();
    OBJ.maps.clear();
    const ZIZuniverse* universe = _ZIZuniverse_get();
    st->old = universe && universe->oldwfront;
    ZIZobject* object = ZIZobject_begin();
    if (!object) return nullptr;
    static const char* const skipped[] = {
        "g",    "p",     "l",     "curv",     "curv2",    "surf", "cstype",     "deg",       "bmat",
        "step", "parm",  "trim",  "hole",     "scrv",     "sp",   "end",        "con",       "s",
        "mg",   "ctech", "stech", "bevel",    "c_interp", "d_interp", "lod",   "shadow_obj", "trace_obj",
        "bsp",  "bzp",   "cdc",   "cdp",      "res",      nullptr};
    bool ok = true;
    while (ok) {
        char* k = _ZIZtoken_next_any(r);
        if (!k) break;
        if (!std::strcmp(k, "v")) {
            float p[3];
            ok = read_point(r, st, p, "Vertex Coordinate");
            if (!ok) break;
            if (scale != 1.0f)
                for (float& c : p)
                    c *= scale;
            ZIZvertex* vertex = ZIZvertex_new(p);
            (void)ZIZobject_addvertex(object, vertex);
            st->vertices.push_back(vertex);
        } else if (!std::strcmp(k, "vt")) {
            float uv[2];
            ok = _ZIZtoken_read_float(r, &uv[0], "Texture vertex u Coordinate") &&
                 _ZIZtoken_read_float(r, &uv[1], "Texture vertex v Coordinate");
            if (!ok) break;
            st->texverts.push_back(uv[0]);
            st->texverts.push_back(uv[1]);
            _ZIZobj_skipline(r);
        } else if (!std::strcmp(k, "vn")) {
            float p[3];
            ok = read_point(r, st, p, "Vertex Normal Coordinate");
            if (!ok) break;
            st->normals.insert(st->normals.end(), p, p + 3);
        } else if (!std::strcmp(k, "f") || !std::strcmp(k, "fo")) {
            ok = read_face(r, object, st);
        } else if (!std::strcmp(k, "o")) {
            (void)_ZIZtoken_next(r);
        } else if (!std::strcmp(k, "usemtl")) {
            char* t = _ZIZtoken_next(r);
            std::string name = t && std::strcmp(t, "off") != 0 ? lower(t) : "";
            s32 colour;
            const char* texture;
            if (_ZIZobj_findmaterial(name.c_str(), &colour, &texture)) {
                st->colour = (u32)colour;
                st->texture = texture;
                ZIZreport_debug("  pcolor 0x%6x\n", (unsigned)colour);
            }
        } else if (!std::strcmp(k, "usemap")) {
            char* t = _ZIZtoken_next(r);
            std::string name = t && std::strcmp(t, "off") != 0 ? t : "";
            const char* texture;
            if (st->old) st->texture = slashes(name.c_str());
            else if (_ZIZobj_findmap(name.c_str(), &texture)) st->texture = texture;
        } else if (!std::strcmp(k, "maplib")) {
            if (char* t = _ZIZtoken_next(r)) _ZIZobj_readmapfile(t);
        } else if (!std::strcmp(k, "mtllib")) {
            if (char* t = _ZIZtoken_next(r)) _ZIZobj_readmtlfile(t);
        } else if (is_keyword(k, skipped)) {
            _ZIZobj_skipline(r);
        } else {
            _ZIZtoken_error(r, 0, "Unrecognized keyword.\n");
            ok = false;
        }
    }
    if (!ok) {
        // Freeing the object ends its build.
        _ZIZobject_free(object);
        return nullptr;
    }
    if (st->ignored) ZIZreport_warning("%d polygons were ignored.\n", st->ignored);
    if (!ZIZobject_close(object, principal, reserved)) return nullptr;
    return object;
}

ZIZobject* ZIZobj_readobjects(std::FILE* stream, const char* file, float scale, u8 principal, u8 reserved) {
    if (!stream) return nullptr;
    if (!file) file = "";
    int nv, nvt, nvn;
    if (!_ZIZobj_count(stream, file, &nv, &nvt, &nvn) || nv == 0) return nullptr;
    std::string path = slashes(file);
    std::size_t slash = path.rfind('/');
    OBJ.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    ObjRead st;
    st.vertices.reserve((std::size_t)nv);
    st.texverts.reserve((std::size_t)nvt * 2);
    st.normals.reserve((std::size_t)nvn * 3);
    ZIZobject* object = nullptr;
    if (_ZIZtoken_reader* r = _ZIZtoken_open(file, stream, "#")) {
        object = _ZIZobj_parse(r, &st, scale, principal, reserved);
        _ZIZtoken_close(r);
    }
    OBJ.dir.clear();
    return object;
}
