/* formats/3ds.cpp: 3D Studio files: a tree of chunks, each a 16-bit id, a
 * 32-bit length counting its 6 header bytes, and its data (little-endian,
 * single-precision floats, NUL-terminated strings).
 *
 * The chunk reader takes the materials and the meshes (points, faces with
 * their material groups and smoothing masks, texture vertices); lights,
 * cameras, backgrounds, fog and views are skipped by their lengths since
 * nothing of them is used. The conversion makes one block of a mesh record
 * per mesh, which the adopt step makes an object of: file
 * (x, y, z) is engine (x, -z, y) unless universe option 2 (old 3D Studio)
 * is on, the faces take colour, two-sidedness and texture from their
 * material, and smoothing groups give the vertices their normals, a vertex
 * shared by faces of disjoint groups being split into copies.
 *
 * Hostile input: the file is read into memory once and every chunk is
 * checked against the end of its parent: a length below 6 or past the
 * parent's end, a sub-chunk overshooting its parent, a count the chunk
 * cannot hold, a string without its terminator or nesting deeper than any
 * real file fails the read. Face indices beyond the vertex count drop the
 * face; material group face numbers beyond the face count are ignored;
 * names are cut to their fields.
 */
#include "formats/3ds.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/universe.h"
#include "formats/meshrecord.h"
#include "formats/modelfile.h"

/* Result codes of the chunk reader. */
static constexpr int TDS_OK = 0;
static constexpr int TDS_ERROR = 33;
/* Deepest nesting of chunks accepted (real files nest about six deep). */
static constexpr int TDS_MAXDEPTH = 32;
/* Field sizes, terminator included. */
static constexpr std::size_t TDS_OBJNAME = 12, TDS_MATNAME = 20, TDS_GROUPNAME = 16, TDS_MAPNAME = 16;

struct TdsMaterial {
    std::string name;
    float diffuse[3] = {-1.0f, 0.0f, 0.0f}; /* first component -1: unset */
    bool twoside = false;
    bool selfillum = false;
    std::string texmap, opacmap;
};

struct TdsMesh {
    std::string name;
    std::vector<float> vertices;   /* x, y, z */
    std::vector<int> faces;        /* a, b, c */
    std::vector<int> material;     /* per face: index into the materials; empty: none */
    std::vector<u32> smoothing;    /* per face; empty: none */
    std::vector<float> uv;         /* u, v per vertex; empty: none */
    std::size_t vertexcount() const { return vertices.size() / 3; }
    std::size_t facecount() const { return faces.size() / 3; }
};

struct TdsReader {
    const u8* data;
    std::size_t size;
    std::size_t pos;
    std::vector<TdsMaterial> materials; /* oldest first; the default material first */
    std::vector<TdsMesh> meshes;        /* file order */
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float percentage = 0.0f;
    std::string objname, mapname;
    bool magic = false;
    bool boxwarned = false;
    bool nonfinite = false; /* a float read was a NaN or an infinity */
};

/* ======================================================================== */
/* Reading values                                                           */
/* ======================================================================== */

static bool get_u16(TdsReader* r, std::size_t end, u16* v) {
    if (r->pos > end || end - r->pos < 2) return false;
    *v = (u16)(r->data[r->pos] | r->data[r->pos + 1] << 8);
    r->pos += 2;
    return true;
}

static bool get_u32(TdsReader* r, std::size_t end, u32* v) {
    if (r->pos > end || end - r->pos < 4) return false;
    const u8* p = r->data + r->pos;
    *v = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
    r->pos += 4;
    return true;
}

/* A NaN or an infinity fails its chunk (and with it the read): no
 * coordinate, colour or percentage may be one. */
static bool get_float(TdsReader* r, std::size_t end, float* v) {
    u32 bits;
    if (!get_u32(r, end, &bits)) return false;
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) {
        r->nonfinite = true;
        return false;
    }
    *v = f;
    return true;
}

static bool get_floats(TdsReader* r, std::size_t end, float* v, int n) {
    for (int i = 0; i < n; i++)
        if (!get_float(r, end, &v[i])) return false;
    return true;
}

/* A NUL-terminated string, cut to size - 1 characters. */
static bool get_string(TdsReader* r, std::size_t end, std::string* s, std::size_t size) {
    if (r->pos > end) return false;
    const void* nul = std::memchr(r->data + r->pos, 0, end - r->pos);
    if (!nul) return false;
    std::size_t len = (std::size_t)((const u8*)nul - (r->data + r->pos));
    s->assign((const char*)r->data + r->pos, len < size - 1 ? len : size - 1);
    r->pos += len + 1;
    return true;
}

/* ======================================================================== */
/* Chunks                                                                   */
/* ======================================================================== */

static int read_chunk(TdsReader* r, std::size_t parent, int depth);

/* Sub-chunks up to end; each must end within it. */
static int read_children(TdsReader* r, std::size_t end, int depth) {
    while (r->pos < end) {
        int result = read_chunk(r, end, depth + 1);
        if (result != TDS_OK) return result;
    }
    return r->pos == end ? TDS_OK : TDS_ERROR;
}

/* Reads up to count sub-chunks (for the chunks whose value is their first
 * sub-chunks) and leaves the rest of the chunk unread. */
static int read_some(TdsReader* r, std::size_t end, int depth, int count) {
    for (int i = 0; i < count && r->pos < end; i++) {
        int result = read_chunk(r, end, depth + 1);
        if (result != TDS_OK) return result;
    }
    r->pos = end;
    return TDS_OK;
}

static TdsMaterial* current_material(TdsReader* r) {
    return &r->materials.back();
}

static TdsMesh* current_mesh(TdsReader* r) {
    return r->meshes.empty() ? nullptr : &r->meshes.back();
}

/* The newest material of that name, else the one with the empty name; -1
 * when neither exists. */
static int find_material(TdsReader* r, const std::string& name) {
    for (std::size_t i = r->materials.size(); i-- > 0;)
        if (r->materials[i].name == name) return (int)i;
    for (std::size_t i = r->materials.size(); i-- > 0;)
        if (r->materials[i].name.empty()) return (int)i;
    return -1;
}

static int read_chunk(TdsReader* r, std::size_t parent, int depth) {
    if (depth > TDS_MAXDEPTH) return TDS_ERROR;
    u16 id;
    u32 length;
    std::size_t start = r->pos;
    if (!get_u16(r, parent, &id) || !get_u32(r, parent, &length)) return TDS_ERROR;
    if (length < 6 || length > parent - start) return TDS_ERROR;
    std::size_t end = start + length;
    TdsMesh* mesh = current_mesh(r);
    bool ok = true;
    switch (id) {
    case 0x0010: ok = get_floats(r, end, r->colour, 3); break;
    case 0x0011: {
        if (end - r->pos < 3) return TDS_ERROR;
        for (int i = 0; i < 3; i++)
            r->colour[i] = (float)r->data[r->pos + i] * 0.003921569f;
        r->pos += 3;
        break;
    }
    case 0x0030: {
        u16 v = 0;
        ok = get_u16(r, end, &v);
        r->percentage = (float)(s16)v * 0.01f;
        break;
    }
    case 0x0031: ok = get_float(r, end, &r->percentage); break;
    case 0x3D3D:
    case 0x4D4D:
        r->magic = true;
        return read_children(r, end, depth);
    case 0x4000:
        if (!get_string(r, end, &r->objname, TDS_OBJNAME)) return TDS_ERROR;
        return read_children(r, end, depth);
    case 0x4010:
    case 0x4012: break;
    case 0x4100: {
        TdsMesh m;
        m.name = r->objname;
        r->meshes.push_back(std::move(m));
        return read_children(r, end, depth);
    }
    case 0x4110: {
        u16 n;
        if (!mesh || !get_u16(r, end, &n)) return mesh ? TDS_ERROR : (r->pos = end, TDS_OK);
        if ((std::size_t)n * 12 > end - r->pos) return TDS_ERROR;
        mesh->vertices.assign((std::size_t)n * 3, 0.0f);
        ok = get_floats(r, end, mesh->vertices.data(), n * 3);
        mesh->uv.clear();
        break;
    }
    case 0x4120: {
        u16 n;
        if (!mesh || !get_u16(r, end, &n)) return mesh ? TDS_ERROR : (r->pos = end, TDS_OK);
        if ((std::size_t)n * 8 > end - r->pos) return TDS_ERROR;
        mesh->faces.resize((std::size_t)n * 3);
        mesh->material.clear();
        mesh->smoothing.clear();
        for (std::size_t i = 0; i < n; i++) {
            u16 v[4] = {0, 0, 0, 0};
            for (u16& x : v)
                (void)get_u16(r, end, &x);
            for (int k = 0; k < 3; k++)
                mesh->faces[i * 3 + k] = v[k];
        }
        return read_children(r, end, depth);
    }
    case 0x4130: {
        if (!mesh) break;
        if (mesh->material.empty()) mesh->material.assign(mesh->facecount(), find_material(r, ""));
        std::string name;
        u16 n;
        if (!get_string(r, end, &name, TDS_GROUPNAME) || !get_u16(r, end, &n)) return TDS_ERROR;
        int m = find_material(r, name);
        if (m < 0) {
            ZIZreport_debug("MSH_MAT_GROUP: could not point to material %s\n", name.c_str());
            return TDS_ERROR;
        }
        if (n == 0 && !r->boxwarned) {
            ZIZreport_warning("3D Studio box-assigned materials are not supported.\n");
            r->boxwarned = true;
        }
        if ((std::size_t)n * 2 > end - r->pos) return TDS_ERROR;
        for (u16 i = 0; i < n; i++) {
            u16 f = 0;
            (void)get_u16(r, end, &f);
            if (f < mesh->material.size()) mesh->material[f] = m;
        }
        break;
    }
    case 0x4140: {
        u16 n;
        if (!mesh) break;
        if (!get_u16(r, end, &n)) return TDS_ERROR;
        if (n != mesh->vertexcount()) {
            ZIZreport_debug("TEX_VERT: wrong number of texture vertices\n");
            return TDS_ERROR;
        }
        if ((std::size_t)n * 8 > end - r->pos) return TDS_ERROR;
        mesh->uv.assign((std::size_t)n * 2, 0.0f);
        (void)get_floats(r, end, mesh->uv.data(), n * 2);
        for (float& x : mesh->uv)
            if (!(x > -1e8f && x < 1e8f)) x = 0.0f;
        break;
    }
    case 0x4150: {
        if (!mesh) break;
        std::size_t n = mesh->facecount();
        if (n * 4 > end - r->pos) {
            ZIZreport_debug("read error SMOOTHGRP (%d/%ld)!\n", id, (long)r->pos);
            return TDS_ERROR;
        }
        mesh->smoothing.resize(n);
        for (u32& m : mesh->smoothing)
            (void)get_u32(r, end, &m);
        break;
    }
    case 0xAFFF: {
        TdsMaterial m;
        r->materials.push_back(m);
        return read_children(r, end, depth);
    }
    case 0xA000: ok = get_string(r, end, &current_material(r)->name, TDS_MATNAME); break;
    case 0xA020: {
        if (r->pos < end) {
            int result = read_some(r, end, depth, 1);
            if (result != TDS_OK) return result;
            std::memcpy(current_material(r)->diffuse, r->colour, sizeof r->colour);
        }
        break;
    }
    case 0xA080: current_material(r)->selfillum = true; break;
    case 0xA081: current_material(r)->twoside = true; break;
    case 0xA200:
    case 0xA210: {
        r->mapname.clear(); // a map without a name of its own keeps none
        int result = read_some(r, end, depth, 2);
        if (result != TDS_OK) return result;
        (id == 0xA200 ? current_material(r)->texmap : current_material(r)->opacmap) = r->mapname;
        break;
    }
    case 0xA300: ok = get_string(r, end, &r->mapname, TDS_MAPNAME); break;
    default: break; // known but unused, or unknown: skipped by its length
    }
    if (!ok) {
        ZIZreport_debug("read error (%d/%ld)!\n", id, (long)r->pos);
        return TDS_ERROR;
    }
    if (r->pos > end) return TDS_ERROR;
    r->pos = end;
    return TDS_OK;
}

/* Reads the whole file: TDS_OK, or TDS_ERROR after a debug report. */
static int _ZIZ3ds_read(std::FILE* stream, TdsReader* r, std::vector<u8>* bytes) {
    u8 buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    r->data = bytes->data();
    r->size = bytes->size();
    r->pos = 0;
    TdsMaterial standard;
    standard.diffuse[0] = standard.diffuse[1] = standard.diffuse[2] = 0.6f;
    r->materials.push_back(standard);
    if (read_chunk(r, r->size, 0) != TDS_OK) {
        ZIZreport_debug("_ZIZ3ds_read: could not interpret Chunk\n");
        return TDS_ERROR;
    }
    if (!r->magic) {
        ZIZreport_debug("I found no M3DMAGIC in 3DS file\n");
        return TDS_ERROR;
    }
    return TDS_OK;
}

/* ======================================================================== */
/* Conversion                                                               */
/* ======================================================================== */

/* The vertex normals of the mesh's smoothing groups; vertices shared by
 * faces of disjoint groups (or by grouped and ungrouped faces) are split
 * into copies, which are appended to the mesh. Faces in bad are left out. */
static std::vector<float> _ZIZ3ds_smoothnormals(TdsMesh* mesh, const std::vector<bool>& bad) {
    std::size_t faces = mesh->facecount();
    std::vector<float> fn(faces * 3, 0.0f);
    for (std::size_t f = 0; f < faces; f++) {
        if (bad[f]) continue;
        const float* a = &mesh->vertices[(std::size_t)mesh->faces[f * 3] * 3];
        const float* b = &mesh->vertices[(std::size_t)mesh->faces[f * 3 + 1] * 3];
        const float* c = &mesh->vertices[(std::size_t)mesh->faces[f * 3 + 2] * 3];
        float cb[3], ab[3];
        for (int k = 0; k < 3; k++) {
            cb[k] = c[k] - b[k];
            ab[k] = a[k] - b[k];
        }
        ZIZvector_cross(cb, ab, &fn[f * 3]);
        for (int k = 0; k < 3; k++)
            fn[f * 3 + k] *= 20.0f;
    }
    std::size_t count = mesh->vertexcount();
    std::vector<u32> mask(count, 0);
    std::vector<float> normal(count * 3, 0.0f);
    std::vector<long> link(count, -1);
    bool hasuv = !mesh->uv.empty();
    auto copy = [&](std::size_t i, u32 m, const float* n) {
        std::size_t c = mask.size();
        mask.push_back(m);
        float p[3] = {mesh->vertices[i * 3], mesh->vertices[i * 3 + 1], mesh->vertices[i * 3 + 2]};
        float m3[3] = {n[0], n[1], n[2]};
        normal.insert(normal.end(), m3, m3 + 3);
        mesh->vertices.insert(mesh->vertices.end(), p, p + 3);
        if (hasuv) {
            float uv[2] = {mesh->uv[i * 2], mesh->uv[i * 2 + 1]};
            mesh->uv.insert(mesh->uv.end(), uv, uv + 2);
        }
        link.push_back(link[i]);
        link[i] = (long)c;
        return (int)c;
    };
    bool ungrouped = false;
    for (std::size_t f = 0; f < faces; f++) {
        if (bad[f]) continue;
        u32 m = mesh->smoothing[f];
        if (m == 0) {
            ungrouped = true;
            continue;
        }
        for (int j = 0; j < 3; j++) {
            std::size_t i = (std::size_t)mesh->faces[f * 3 + j];
            if (mask[i] == 0) {
                mask[i] = m;
                std::memcpy(&normal[i * 3], &fn[f * 3], 3 * sizeof(float));
            } else if (mask[i] & m) {
                for (int k = 0; k < 3; k++)
                    normal[i * 3 + k] += fn[f * 3 + k];
            } else {
                long c = link[i];
                while (c >= 0 && !(mask[(std::size_t)c] & m))
                    c = link[(std::size_t)c];
                if (c >= 0) {
                    mask[(std::size_t)c] = m;
                    for (int k = 0; k < 3; k++)
                        normal[(std::size_t)c * 3 + k] += fn[f * 3 + k];
                    mesh->faces[f * 3 + j] = (int)c;
                } else {
                    mesh->faces[f * 3 + j] = copy(i, m, &fn[f * 3]);
                }
            }
        }
    }
    if (ungrouped) {
        for (std::size_t f = 0; f < faces; f++) {
            if (bad[f] || mesh->smoothing[f] != 0) continue;
            for (int j = 0; j < 3; j++) {
                std::size_t i = (std::size_t)mesh->faces[f * 3 + j];
                if (mask[i] == 0) continue;
                long c = link[i];
                while (c >= 0 && mask[(std::size_t)c] != 0)
                    c = link[(std::size_t)c];
                mesh->faces[f * 3 + j] = c >= 0 ? (int)c : copy(i, 0, &fn[f * 3]);
            }
        }
    }
    return normal;
}

/* A 0..1 colour component as a byte; outside values are held to it. */
static u8 tds_byte(float c) {
    float b = c * 255.9999f;
    if (!(b > 0.0f)) return 0;
    return b >= 255.0f ? 255 : (u8)b;
}

/* One mesh as a block of the record; false (after a warning) for a mesh
 * without faces or vertices. Faces naming a vertex past the mesh's are
 * dropped. */
static bool _ZIZ3ds_convertmesh(TdsReader* r, TdsMesh* mesh, float scale, bool old, bool tganames,
                                _ZIZmeshrecord* rec) {
    if (mesh->facecount() == 0) {
        ZIZreport_warning("3ds object (%s) has no faces\n", mesh->name.c_str());
        return false;
    }
    if (mesh->vertexcount() == 0) {
        ZIZreport_warning("3ds object (%s) has no vertices\n", mesh->name.c_str());
        return false;
    }
    std::size_t faces = mesh->facecount();
    std::vector<bool> bad(faces, false);
    for (std::size_t f = 0; f < faces; f++)
        for (int j = 0; j < 3; j++)
            if ((std::size_t)mesh->faces[f * 3 + j] >= mesh->vertexcount()) bad[f] = true;

    _ZIZmeshblock block;
    block.name = mesh->name;
    for (char& c : block.name)
        if (c == ' ') c = '_';
    std::vector<float> normals;
    if (!mesh->smoothing.empty()) normals = _ZIZ3ds_smoothnormals(mesh, bad);

    block.firstcorner = (u32)rec->cornerflags.size();
    block.firstpoly = (u32)rec->polys.size();
    std::size_t count = mesh->vertexcount();
    for (std::size_t i = 0; i < count; i++) {
        const float* p = &mesh->vertices[i * 3];
        float q[3] = {p[0], old ? p[1] : -p[2], old ? p[2] : p[1]};
        if (scale != 1.0f)
            for (float& c : q)
                c *= scale;
        u32 corner = rec->addcorner(q);
        // Every vertex of the file stays, used or not.
        rec->cornerflags[corner] |= ZIZ_MESHC_KEEP;
        if (!normals.empty()) {
            const float* n = &normals[i * 3];
            float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len > ZIZ_TOLERANCE) {
                float m[3] = {n[0] / len, old ? n[1] / len : -n[2] / len, old ? n[2] / len : n[1] / len};
                rec->setnormal(corner, m);
            }
        }
    }
    // One texture entry per material used with a map and texture vertices.
    std::vector<s32> textures(r->materials.size(), -1);
    for (std::size_t f = 0; f < faces; f++) {
        if (bad[f]) continue;
        _ZIZmeshpoly poly;
        poly.first = (u32)rec->refs.size();
        poly.count = 3;
        poly.red = poly.green = poly.blue = 0xFF; // a face without a material colour stays white
        for (int j = 0; j < 3; j++)
            rec->refs.push_back((u32)mesh->faces[f * 3 + j]);
        if (!mesh->material.empty() && mesh->material[f] >= 0) {
            const std::size_t mi = (std::size_t)mesh->material[f];
            const TdsMaterial& m = r->materials[mi];
            if (m.twoside) poly.flags |= ZIZ_MESHP_TWOSIDED;
            if (m.diffuse[0] >= 0.0f) {
                poly.red = tds_byte(m.diffuse[0]);
                poly.green = tds_byte(m.diffuse[1]);
                poly.blue = tds_byte(m.diffuse[2]);
                poly.flags |= ZIZ_MESHP_SETCOLOUR;
            }
            if (!m.texmap.empty() && !mesh->uv.empty()) {
                if (textures[mi] < 0) {
                    _ZIZmeshtexture t;
                    t.image = m.texmap;
                    for (char& c : t.image)
                        if (c == '\\') c = '/';
                    t.shaded = m.selfillum ? 0 : 1;
                    t.transparent = m.opacmap.empty() ? 0 : 1;
                    t.tganame = tganames ? 1 : 0;
                    t.pairsonly = 1;
                    rec->textures.push_back(std::move(t));
                    textures[mi] = (s32)rec->textures.size() - 1;
                }
                poly.texture = textures[mi];
                poly.flags |= ZIZ_MESHP_UV;
                for (int j = 0; j < 3; j++) {
                    std::size_t k = (std::size_t)mesh->faces[f * 3 + j];
                    rec->setuv(poly.first + (u32)j, mesh->uv[k * 2],
                               old ? 1.0f - mesh->uv[k * 2 + 1] : mesh->uv[k * 2 + 1]);
                }
            }
        }
        rec->polys.push_back(poly);
    }
    block.cornercount = (u32)(rec->cornerflags.size() - block.firstcorner);
    block.polycount = (u32)(rec->polys.size() - block.firstpoly);
    rec->blocks.push_back(std::move(block));
    return true;
}

ZIZlistnode* ZIZ3ds_readobjects(std::FILE* stream, const char* file, float scale, u8 merge, u8 principal,
                                u8 reserved) {
    (void)reserved;
    if (!stream) return nullptr;
    if (!file) file = "";
    TdsReader r{};
    std::vector<u8> bytes;
    if (_ZIZ3ds_read(stream, &r, &bytes) != TDS_OK || r.nonfinite) {
        if (r.nonfinite) ZIZreport_warning("3D Studio file '%s' holds a number that is not finite\n", file);
        ZIZreport_warning("Unable to parse 3D Studio file '%s'\n", file);
        return nullptr;
    }
    std::vector<u8>().swap(bytes);
    const ZIZuniverse* universe = _ZIZuniverse_get();
    const bool old = universe && universe->old3ds;
    const bool tganames = universe && universe->tganames3ds;
    ZIZlistnode* list = nullptr;
    {
        _ZIZmeshrecord rec;
        rec.uvbyplace = 1;
        rec.lenient = 1;
        // The tables are made at their size once: grown by doubling they
        // would hold up to twice the room while the objects are made.
        std::size_t corners = 0, faces = 0;
        for (const TdsMesh& m : r.meshes) {
            corners += m.vertexcount();
            faces += m.facecount();
        }
        rec.reserve(corners, faces, faces * 3);
        // The meshes in the reverse of the file order, each mesh's data
        // given back once it is in the record.
        for (std::size_t i = r.meshes.size(); i-- > 0;) {
            (void)_ZIZ3ds_convertmesh(&r, &r.meshes[i], scale, old, tganames, &rec);
            r.meshes[i] = TdsMesh();
        }
        r.meshes.clear();
        list = _ZIZmodel_adopt(&rec, false);
        // The record goes before the objects are merged and finished.
    }
    if (!list) {
        ZIZreport_warning("File '%s' has no readable objects\n", file);
        return nullptr;
    }
    return _ZIZmodel_finishlist(list, merge, principal);
}
