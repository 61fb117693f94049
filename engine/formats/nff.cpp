/* formats/nff.cpp: NFF text, read through the line tokenizer and written
 * with bare line feeds.
 *
 * A file is the magic word ("nff" or "s8"), header words (version, viewpos,
 * viewdir, distinct) and objects: a name with its assignments, a vertex
 * count and vertex lines, a polygon count and polygon lines. Polygons refer
 * to vertices by their 0-based position in the object.
 *
 * Hostile input: a vertex count is checked against the bytes the file has
 * left before its table is made, an index outside the vertex table fails
 * the object with a report, a polygon of more corners than a polygon can
 * hold is ignored like one of too few, and every value is read through the
 * tokenizer's bounded tables. Portals are made only for polygons that were
 * kept, so no portal outlives a refused polygon.
 *
 * Writing: a polygon line that would outgrow the tokenizer's line is broken
 * with a continuation, so a polygon of 256 corners reads back whole.
 *
 * Module state: the per-object reading state lives in a record on the
 * reader's stack; the writers keep theirs in a table made for each write.
 */
#include "formats/nff.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cctype>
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
#include "formats/modelfile.h"
#include "render/polytex.h" // polygon textures, _ZIZpolytex_imagename

/* The version the writers put in the header. */
static constexpr float NFF_WRITE_VERSION = 2.1f;
/* The version of a file without a version word. */
static constexpr float NFF_DEFAULT_VERSION = 1.01f;
/* Fewest bytes a vertex line can take ("0 0 0" and a line end). */
static constexpr long NFF_MIN_VERTEX_BYTES = 6;
/* A written polygon line is continued once it is this long. */
static constexpr std::size_t NFF_LINE_BREAK = 900;

/* What the reader keeps while one object is read. */
struct NffObjectState {
    std::vector<ZIZvertex*> vertices; /* the object's vertices by index */
    std::vector<float> uv;            /* (u, v) per index; empty until the first "uv" */
    s32 vertexcount;
    s32 ignored;
    s32 valid;
};

/* ======================================================================== */
/* Shared helpers                                                           */
/* ======================================================================== */

char _ZIZtex_letter(u8 shaded, u8 transparent) {
    return shaded ? (transparent ? 'U' : 'S') : (transparent ? 'T' : 'V');
}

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

static void table_add(_ZIZwritetable* table, ZIZvertex* v) {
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

void _ZIZwrite_numberused(_ZIZwritetable* table, ZIZpoly* polys) {
    std::vector<ZIZvertex*> order;
    std::unordered_map<const ZIZvertex*, s32> seen;
    for (ZIZpoly* p = polys; p; p = p->next)
        for (ZIZlistnode* n = p->ring; n; n = n->next) {
            auto* v = (ZIZvertex*)n->data;
            if (seen.emplace(v, 0).second) order.push_back(v);
        }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        table_add(table, *it);
}

void _ZIZwrite_indexvertices(_ZIZwritetable* table, ZIZobject* owner, ZIZpoly* polys) {
    ZIZvertex* last = nullptr;
    if (owner)
        for (last = owner->vertices; last && last->next; last = last->next) {
        }
    for (ZIZpoly* p = polys; p; p = p->next) {
        ZIZpolytex* t = p->texture;
        if (!t || !t->u || !t->v) continue;
        int i = 0;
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
            if (table->u[k] == t->u[i] && table->v[k] == t->v[i]) continue;
            // Another pair for a vertex that has one: this polygon gets a copy.
            const ZIZvertex* old = table->vertices[(std::size_t)k];
            ZIZvertex* copy = ZIZvertex_new(old->position);
            if (old->normal) (void)ZIZvertex_setnormal(copy, old->normal);
            copy->red = old->red;
            copy->green = old->green;
            copy->blue = old->blue;
            copy->flags = (u8)(old->flags & (ZIZ_VTX_COLOUR | ZIZ_VTX_USED | ZIZ_VTX_SMOOTH));
            n->data = copy;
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

/* A decimal (or other base) integer token; reported on failure. */
static u8 _ZIZnff_readint(_ZIZtoken_reader* r, s32* value, const char* label, int base) {
    char* token = _ZIZtoken_next(r);
    if (!token) {
        _ZIZtoken_error(r, 0, nullptr);
        ZIZreport_warning("%s missing.\n", label);
        return 0;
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
static u8 _ZIZnff_readvertexcolor(_ZIZtoken_reader* r, ZIZvertex* vertex, const char* label) {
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
    vertex->red = (u8)(rgb >> 16);
    vertex->green = (u8)(rgb >> 8);
    vertex->blue = (u8)rgb;
    vertex->flags |= ZIZ_VTX_COLOUR;
    return 1;
}

static u8 _ZIZnff_readheader(_ZIZtoken_reader* r, ZIZpose* view, float* version, u8* distinct) {
    for (;;) {
        char* token = _ZIZtoken_next_any(r);
        if (!token) return 0;
        if (!std::strcmp(token, "version")) {
            if (!_ZIZtoken_read_float(r, version, "Version")) return 0;
        } else if (!std::strcmp(token, "viewpos")) {
            if (!_ZIZtoken_read_float3(r, view->position, "Vertex coordinate")) return 0;
        } else if (!std::strcmp(token, "viewdir")) {
            float d[3];
            if (!_ZIZtoken_read_float3(r, d, "Viewdirection coordinate")) return 0;
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0.0f && std::isfinite(len)) {
                for (float& c : d)
                    c /= len;
                ZIZdirection_toquat(d, view->orientation);
            }
        } else if (!std::strcmp(token, "distinct")) {
            *distinct = 1;
        } else {
            _ZIZtoken_unget(r);
            return 1;
        }
    }
}

static ZIZvertex* _ZIZnff_readvertex(_ZIZtoken_reader* r, ZIZobject* object, float scale, float version,
                                     NffObjectState* st) {
    float p[3];
    if (!_ZIZtoken_read_float3(r, p, "Vertex coordinate")) return nullptr;
    for (float& c : p)
        c *= scale;
    ZIZvertex* vertex = ZIZvertex_new(p);
    s32 index = (s32)st->vertices.size();
    bool ok = true;
    while (char* token = _ZIZtoken_next(r)) {
        if (!std::strcmp(token, "N")) {
            vertex->flags |= ZIZ_VTX_SMOOTH;
        } else if (!std::strcmp(token, "uv")) {
            float uv[2];
            if (_ZIZtoken_read_float2(r, uv, "Vertex uv")) {
                if (st->uv.empty()) st->uv.assign((std::size_t)st->vertexcount * 2, 0.0f);
                st->uv[(std::size_t)index * 2] = uv[0];
                st->uv[(std::size_t)index * 2 + 1] = uv[1];
                vertex->flags |= ZIZ_VTX_MARK;
            }
        } else if (!std::strcmp(token, "rgb")) {
            if (!_ZIZnff_readvertexcolor(r, vertex, "Vertex color")) {
                ok = false;
                break;
            }
        } else if (version < 2.0f) {
            _ZIZtoken_unget(r);
            float n[3];
            if (_ZIZtoken_read_float3(r, n, "Vertex normal")) (void)ZIZvertex_setnormal(vertex, n);
        } else if (!std::strcmp(token, "norm")) {
            float n[3];
            if (_ZIZtoken_read_float3(r, n, "Vertex normal")) (void)ZIZvertex_setnormal(vertex, n);
        }
        // Newer files may carry words this reader does not know: passed over.
    }
    if (!ok) {
        (void)ZIZvertex_delete(vertex);
        return nullptr;
    }
    _ZIZobject_appendvertex(object, vertex);
    st->vertices.push_back(vertex);
    return vertex;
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

/* 1 when read (kept or ignored), 0 on a fatal error. */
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

static u8 _ZIZnff_readpolygon(_ZIZtoken_reader* r, ZIZobject* object, NffObjectState* st) {
    s32 n;
    if (!_ZIZnff_readint(r, &n, "Number of vertices", 10)) return 0;
    if (n < 1) {
        _ZIZtoken_error(r, 0, "This polygon does not have any vertices.\n");
        return 0;
    }
    if (n < 3 || n > ZIZ_POLY_MAXVERTICES) {
        _ZIZtoken_error(r, 0,
                        n < 3 ? "A polygon cannot have fewer than 3 vertices.\n"
                              : "A polygon cannot have more than 256 vertices.\n");
        st->ignored++;
        while (_ZIZtoken_next(r)) {
        }
        return 1;
    }
    ZIZpoly* poly = ZIZpoly_begin(object);
    ZIZvertex* corners[ZIZ_POLY_MAXVERTICES];
    s32 indices[ZIZ_POLY_MAXVERTICES];
    for (s32 i = 0; i < n; i++) {
        s32 k;
        if (!_ZIZnff_readint(r, &k, "Vertex index", 10)) {
            ZIZpoly_discard(poly);
            return 0;
        }
        if (k < 0 || k >= (s32)st->vertices.size()) {
            _ZIZtoken_error(r, 0, "Vertex index out of range.\n");
            ZIZpoly_discard(poly);
            return 0;
        }
        corners[i] = st->vertices[(std::size_t)k];
        indices[i] = k;
        corners[i]->flags |= ZIZ_VTX_USED;
        (void)ZIZpoly_addvertexptr(poly, corners[i]);
    }
    u8 rgb[3];
    if (!_ZIZtoken_read_color(r, &rgb[0], &rgb[1], &rgb[2], "Polygon color")) {
        ZIZpoly_discard(poly);
        return 0;
    }
    poly->red = rgb[0];
    poly->green = rgb[1];
    poly->blue = rgb[2];

    float rot = 0.0f, scale = 1.0f, shift[2] = {0.0f, 0.0f};
    bool mirror = false;
    std::string texture, portal;
    char letter = 0;
    bool fail = false;
    while (char* token = _ZIZtoken_next(r)) {
        if (!std::strcmp(token, "both")) {
            poly->flags |= ZIZ_POLY_TWOSIDED;
        } else if (!std::strcmp(token, "rot")) {
            if (!option_value(r, &rot, "Texture rotation")) {
                fail = true;
                break;
            }
        } else if (!std::strcmp(token, "scale")) {
            if (!option_value(r, &scale, "Texture scale")) {
                fail = true;
                break;
            }
        } else if (!std::strcmp(token, "trans")) {
            if (!option_value(r, &shift[0], "Texture shift") ||
                !option_value(r, &shift[1], "Texture shift")) {
                fail = true;
                break;
            }
        } else if (!std::strcmp(token, "mirror")) {
            mirror = true;
        } else if (token[0] == '_') {
            letter = token[1];
            texture = std::strlen(token) > 3 ? token + 3 : "";
        } else if (token[0] == '-') {
            portal = token + 1;
        } else {
            char *name, *value;
            if (!split_assignment(token, &name, &value)) {
                _ZIZtoken_error(r, 0, "Polygon attribute unknown.\n");
                fail = true;
                break;
            }
            if (std::strcmp(name, "id") != 0) {
                _ZIZtoken_error(r, 0, "Polygon assignment unknown.\n");
                fail = true;
                break;
            }
            char* end = value;
            long id = std::strtol(value, &end, 10);
            if (*end || end == value) {
                _ZIZtoken_error(r, (int)(end - token), "ID number invalid.\n");
                fail = true;
                break;
            }
            poly->id = (s16)id;
        }
    }
    if (fail) {
        ZIZpoly_discard(poly);
        return 0;
    }
    if (!ZIZpoly_close(poly)) {
        _ZIZtoken_error(r, 0, "Problem is with this polygon.\n");
        ZIZpoly_discard(poly);
        st->ignored++;
        return 1;
    }
    st->valid++;
    if (!portal.empty()) {
        ZIZportal* p = ZIZportal_new(poly, portal.c_str());
        (void)_ZIZobject_addportal(object, p);
    }
    if (letter) {
        char l = (char)std::tolower((unsigned char)letter);
        u8 shaded = l == 's' || l == 'u';
        u8 transparent = l == 't' || l == 'u';
        // Coordinates given with every corner win over the adjustments.
        bool alluv = !st->uv.empty();
        float u[ZIZ_POLY_MAXVERTICES], v[ZIZ_POLY_MAXVERTICES];
        int c = 0;
        for (ZIZlistnode* node = poly->ring; node && alluv && c < ZIZ_POLY_MAXVERTICES; node = node->next, c++) {
            auto* vx = (ZIZvertex*)node->data;
            if (!(vx->flags & ZIZ_VTX_MARK)) {
                alluv = false;
                break;
            }
            s32 k = -1;
            for (s32 i = 0; i < n; i++)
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
            (void)ZIZpolytex_apply(poly, texture.c_str(), u, v, shaded, transparent);
        } else if (ZIZpoly_settexture(poly, texture.c_str(), shaded, transparent)) {
            if (mirror) ZIZpoly_mirrortexture(poly);
            if (std::fabs(rot) >= ZIZ_TOLERANCE) ZIZpoly_rotatetexture(poly, rot);
            if (std::fabs(scale - 1.0f) >= ZIZ_TOLERANCE) ZIZpoly_scaletexture(poly, scale);
            if (std::fabs(shift[0]) >= ZIZ_TOLERANCE || std::fabs(shift[1]) >= ZIZ_TOLERANCE)
                ZIZpoly_shifttexture(poly, shift);
        }
    }
    return 1;
}

/* The object's shading assignments on the rest of the name's line. */
static bool read_assignments(_ZIZtoken_reader* r, ZIZobject* object) {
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
        ZIZobject_setshading(object, second == 'n' ? 1 : 0);
    }
    return true;
}

/* Reads one object; null at the end of the file (*end set) or when it
 * fails (the object freed). */
static ZIZobject* _ZIZnff_readobject(_ZIZtoken_reader* r, float scale, float version, bool* end) {
    char* name = _ZIZtoken_next_any(r);
    if (!name) {
        *end = true;
        return nullptr;
    }
    ZIZobject* object = _ZIZobject_alloc();
    ZIZobject_setname(object, name);
    NffObjectState st{};
    bool ok = read_assignments(r, object);
    s32 count = 0;
    if (ok) {
        (void)_ZIZtoken_next_line(r);
        ok = _ZIZnff_readint(r, &count, "Number of vertices", 10);
    }
    if (ok && (count < 0 || count > _ZIZfile_remaining(r->stream) / NFF_MIN_VERTEX_BYTES + 1)) {
        _ZIZtoken_error(r, 0, "Number of vertices is more than the file holds.\n");
        ok = false;
    }
    if (ok) {
        st.vertexcount = count;
        st.vertices.reserve((std::size_t)count);
        for (s32 i = 0; i < count && ok; i++) {
            ok = _ZIZtoken_next_line(r) && _ZIZnff_readvertex(r, object, scale, version, &st);
            if (!ok && !_ZIZtoken_index(r)) ZIZreport_warning("Vertex coordinate missing.\n");
        }
    }
    s32 polys = 0;
    if (ok) {
        (void)_ZIZtoken_next_line(r);
        ok = _ZIZnff_readint(r, &polys, "Number of polygons", 10);
    }
    for (s32 i = 0; i < polys && ok; i++) {
        ok = _ZIZtoken_next_line(r) && _ZIZnff_readpolygon(r, object, &st);
        if (!ok && !_ZIZtoken_index(r)) ZIZreport_warning("Number of vertices missing.\n");
    }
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

ZIZlistnode* ZIZnff_readobjects(std::FILE* stream, const char* file, ZIZpose* view, float scale, u8 merge,
                                u8 principal, u8 reserved) {
    (void)reserved;
    if (!stream) return nullptr;
    if (!file) file = "";
    ZIZpose ignore;
    if (!view) view = &ignore;
    *view = ZIZpose{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    _ZIZtoken_reader* r = _ZIZtoken_open(file, stream, "//");
    if (!r) return nullptr;
    char* magic = _ZIZtoken_next_any(r);
    if (!magic) {
        ZIZreport_warning("File %s has no data\n", file);
        _ZIZtoken_close(r);
        return nullptr;
    }
    if (std::strcmp(magic, "nff") != 0 && std::strcmp(magic, "s8") != 0) {
        ZIZreport_warning("File %s. '%s' is not the magic string ('%s')\n", file, magic, "nff");
        _ZIZtoken_close(r);
        return nullptr;
    }
    float version = NFF_DEFAULT_VERSION;
    u8 distinct = 0;
    if (!_ZIZnff_readheader(r, view, &version, &distinct)) {
        _ZIZtoken_close(r);
        return nullptr;
    }
    ZIZlistnode* list = nullptr;
    ZIZlistnode* tail = nullptr;
    for (;;) {
        bool end = false;
        ZIZobject* object = _ZIZnff_readobject(r, scale, version, &end);
        if (!object) break;
        ZIZlistnode* node = _ZIZlist_newnode(nullptr, object);
        if (tail) tail->next = node;
        else list = node;
        tail = node;
    }
    _ZIZtoken_close(r);
    if (!list) {
        ZIZreport_warning("File '%s' has no readable objects\n", file);
        return nullptr;
    }
    return _ZIZmodel_finishlist(list, merge && !distinct, principal);
}

/* ======================================================================== */
/* Writing                                                                  */
/* ======================================================================== */

static void _ZIZnff_write3f(std::FILE* f, const float v[3]) {
    std::fprintf(f, "%f %f %f", (double)v[0], (double)v[1], (double)v[2]);
}

static void _ZIZnff_writepolyattr(std::FILE* f, ZIZpoly* poly, const ZIZuniverse* universe) {
    if (universe && !universe->write24)
        std::fprintf(f, " 0x%03x", (unsigned)ZIZpoly_getcolor12(poly) & 0xFFFu);
    else
        std::fprintf(f, " 0x%02x%02x%02x", poly->red, poly->green, poly->blue);
    if (poly->flags & ZIZ_POLY_TWOSIDED) std::fputs(" both", f);
    if (poly->id != 0) std::fprintf(f, " id=%d", poly->id);
    if (ZIZpolytex* t = poly->texture) {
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
    std::fprintf(f, "%d\n", (int)table->vertices.size());
    for (std::size_t i = 0; i < table->vertices.size(); i++) {
        const ZIZvertex* v = table->vertices[i];
        _ZIZnff_write3f(f, v->position);
        if (v->normal) {
            std::fputs(" norm ", f);
            _ZIZnff_write3f(f, v->normal);
        }
        if (uv && table->hasuv[i]) std::fprintf(f, " uv %f %f", (double)table->u[i], (double)table->v[i]);
        if (v->flags & ZIZ_VTX_COLOUR) std::fprintf(f, " rgb 0x%02x%02x%02x", v->red, v->green, v->blue);
        std::fputc('\n', f);
    }
    const ZIZuniverse* universe = _ZIZuniverse_get();
    std::fprintf(f, "%d\n", polycount);
    int position = 0;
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
                std::fputs(" \\\n", f);
                width = 0;
            }
            std::fputs(number, f);
            width += (std::size_t)len;
        }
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
    if (uv) _ZIZwrite_indexvertices(&table, object, object->polys);
    write_geometry(f, &table, object->polys, object->polycount, uv);
    _ZIZpolylist_reverse(&object->polys);
    if (uv) _ZIZwrite_refresh(object);
    return std::ferror(f) ? 0 : 1;
}

static u8 write_header(std::FILE* f) {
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
        float d[3];
        ZIZquat_todirection(view->orientation, d);
        write_view(stream, view->position, d, "\n");
    }
    return _ZIZnff_writebody(stream, object);
}

u8 ZIZnff_writeobjects(std::FILE* stream, ZIZlistnode* objects) {
    if (!stream || !objects) return 0;
    if (!write_header(stream)) return 0;
    for (ZIZlistnode* n = objects; n; n = n->next)
        (void)_ZIZnff_writebody(stream, (ZIZobject*)n->data);
    return std::ferror(stream) ? 0 : 1;
}

u8 ZIZnff_writeuniverse(std::FILE* stream) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!stream || !universe) return 0;
    ZIZobject* scenery = nullptr;
    for (ZIZcullbox* box = universe->scenery; box && !scenery; box = box->next)
        scenery = box->object;
    if (!scenery) return 0;
    if (!write_header(stream)) return 0;
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    static const float zaxis[3] = {0.0f, 0.0f, 1.0f};
    const ZIZviewpoint* vp = universe->viewpoint;
    write_view(stream, vp ? vp->position : zero, vp ? vp->direction : zaxis, "\n\n");
    const char* name = universe->name && *universe->name ? universe->name : "ZIZuniverse";
    std::fprintf(stream, "%s\n", name);
    bool uv = universe->writeuv;
    _ZIZpolylist_reverse(&universe->staticpolys);
    _ZIZwritetable table;
    _ZIZwrite_numberused(&table, universe->staticpolys);
    if (uv) _ZIZwrite_indexvertices(&table, scenery, universe->staticpolys);
    write_geometry(stream, &table, universe->staticpolys, universe->staticpolycount, uv);
    _ZIZpolylist_reverse(&universe->staticpolys);
    return std::ferror(stream) ? 0 : 1;
}
