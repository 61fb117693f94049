/* formats/modelfile.cpp: the front door of the model files: the file search
 * along a directory list, the type test from a file's first bytes, object,
 * multi-object and universe loads through the reader of the type, and saves
 * through its writers (see ziz/model.h and formats/modelfile.h).
 *
 * A universe load reads the file into new records first and gives up the
 * present scene only when that read succeeded: a file of an old or unknown
 * type, one that cannot be opened, or one its reader rejects leaves the
 * scene as it was. The portals the read made are kept aside while the old
 * scene is cleared.
 *
 * NOTE: the clear of the old scene drops every cached texture image; the
 * textures of the file just read must therefore hold their images by name
 * until after the clear (as the model readers' texture records do now), or
 * be loaded again once the scenery is in place.
 *
 * A save writes a new file beside the target and renames it over the target
 * only when every write and the close succeeded, so a failed save never
 * leaves a cut-off file where a good one stood.
 *
 * Paths: directories of a list are joined to the name with '/'; a '\' in a
 * name is taken as '/'.
 *
 * Module state: the found-path buffer (the last path found).
 */
#include "formats/modelfile.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builder.h"
#include "core/lists.h"
#include "core/merge.h"
#include "core/object.h"
#include "core/objgeom.h"
#include "core/objmotion.h"
#include "core/poly.h"
#include "core/polygeom.h"
#include "core/polysplit.h"
#include "core/portal.h"
#include "core/universe.h"
#include "core/vertex.h"
#include "formats/3dg1.h"
#include "formats/3ds.h"
#include "formats/bnff.h"
#include "formats/dxfread.h"
#include "formats/dxfwrite.h"
#include "formats/meshrecord.h"
#include "formats/nff.h"
#include "formats/obj.h"
#include "formats/slp.h"
#include "render/cull.h"
#include "render/polytex.h" // polygon textures, _ZIZpolytex_imagename
#include "render/targa.h"   // _ZIZtga_setmodeldir
#include "win32/system.h"   // w32_fopen_regular, w32_save_open
#include "core/tokenizer.h"  // the first reader error of a load
#include "core/services.h"   // _ZIZreport_capturenext: the first warning of a load

/* Size of the found-path buffer, terminator included. */
#define MODEL_PATH_MAX 1024

static struct {
    char found[MODEL_PATH_MAX]; /* the last path found by ZIZpath_find */
} MODEL = {{0}};

/* ======================================================================== */
/* Formats                                                                  */
/* ======================================================================== */

static ZIZlistnode* read_nff(std::FILE* f, const char* file, ZIZpose* view, float scale, u8 merge, u8 principal) {
    return ZIZnff_readobjects(f, file, view, scale, merge, principal, 0);
}

static ZIZlistnode* read_dxf(std::FILE* f, const char* file, ZIZpose* view, float scale, u8 merge, u8 principal) {
    (void)file;
    return ZIZdxf_readobjects(f, scale, view, merge, principal);
}

/* DXF files keep no view: the one given is not written. */
static u8 write_dxf(std::FILE* f, ZIZobject* object, const ZIZpose* view) {
    (void)view;
    return ZIZdxf_writeobject(f, object);
}

static ZIZlistnode* read_bnff(std::FILE* f, const char* file, ZIZpose* view, float scale, u8 merge, u8 principal) {
    return ZIZbnff_readobjects(f, file, view, scale, merge, principal, 0);
}

static ZIZlistnode* read_3ds(std::FILE* f, const char* file, ZIZpose*, float scale, u8 merge, u8 principal) {
    return ZIZ3ds_readobjects(f, file, scale, merge, principal, 0);
}

static ZIZlistnode* read_slp(std::FILE* f, const char* file, ZIZpose*, float scale, u8 merge, u8 principal) {
    return _ZIZslp_read_objects(f, file, scale, merge, principal, 0);
}

static ZIZobject* read_obj(std::FILE* f, const char* file, float scale, u8 principal) {
    return ZIZobj_readobjects(f, file, scale, principal, 0);
}

static ZIZobject* read_3dg1(std::FILE* f, const char*, float scale, u8 principal) {
    return ZIZ3dg1_readobjects(f, scale, principal);
}

/* One row per file type that has a reader or a writer. */
static const _ZIZmodelformat FORMATS[] = {
    /* type           readlist   readone  writeobject         writeobjects         writeuniverse        after name multi tex */
    {ZIZ_FILE_DXF, read_dxf, nullptr, write_dxf, nullptr, ZIZdxf_writeuniverse, 1, 1, 0, 1},
    {ZIZ_FILE_NFF, read_nff, nullptr, ZIZnff_writeobject, ZIZnff_writeobjects, ZIZnff_writeuniverse, 0, 0, 1, 0},
    {ZIZ_FILE_OBJ, nullptr, read_obj, nullptr, nullptr, nullptr, 0, 1, 0, 0},
    {ZIZ_FILE_3DG1, nullptr, read_3dg1, nullptr, nullptr, nullptr, 1, 1, 0, 0},
    {ZIZ_FILE_3DS, read_3ds, nullptr, nullptr, nullptr, nullptr, 0, 0, 1, 0},
    {ZIZ_FILE_BNFF, read_bnff, nullptr, ZIZbnff_writeobject, ZIZbnff_writeobjects, ZIZbnff_writeuniverse, 0, 0, 1, 0},
    {ZIZ_FILE_SLP, read_slp, nullptr, nullptr, nullptr, nullptr, 0, 0, 1, 0},
};

const _ZIZmodelformat* _ZIZmodelformat_get(s16 type) {
    for (const _ZIZmodelformat& f : FORMATS)
        if (f.type == type) return &f;
    return nullptr;
}

/* The row when the type has a reader; null otherwise. */
static const _ZIZmodelformat* reader_of(s16 type) {
    const _ZIZmodelformat* f = _ZIZmodelformat_get(type);
    return f && (f->readlist || f->readone) ? f : nullptr;
}

/* ======================================================================== */
/* Adopting a mesh record                                                   */
/* ======================================================================== */

static_assert(ZIZ_MESH_MAXCORNERS == ZIZ_POLY_MAXVERTICES, "a record's polygon is an engine polygon");

/* A vertex made from a corner of the record. */
static ZIZvertex* adopt_vertex(const _ZIZmeshrecord* rec, u32 corner) {
    ZIZvertex* vertex = ZIZvertex_new(&rec->positions[(std::size_t)corner * 3]);
    const u8 flags = rec->cornerflags[corner];
    if (flags & ZIZ_MESHC_SMOOTH) vertex->flags |= ZIZ_VTX_SMOOTH;
    if (flags & ZIZ_MESHC_KEEP) vertex->flags |= ZIZ_VTX_USED;
    if (flags & ZIZ_MESHC_NORMAL) (void)ZIZvertex_setnormal(vertex, &rec->normals[(std::size_t)corner * 3]);
    if (flags & ZIZ_MESHC_COLOUR) {
        vertex->red = rec->colours[(std::size_t)corner * 3];
        vertex->green = rec->colours[(std::size_t)corner * 3 + 1];
        vertex->blue = rec->colours[(std::size_t)corner * 3 + 2];
        vertex->flags |= ZIZ_VTX_COLOUR;
    }
    return vertex;
}

/* Gives a closed polygon its texture: the record's pairs when it has one
 * for each corner of the closed ring, else the plane projection with the
 * texture's adjustments. images holds the names as the adoption goes: a
 * texture that may be retried without its extension keeps the cut for the
 * polygons after. */
static void adopt_texture(const _ZIZmeshrecord* rec, const _ZIZmeshpoly& mp, ZIZpoly* poly, ZIZvertex* const* verts,
                          std::vector<std::string>* images) {
    const _ZIZmeshtexture& t = rec->textures[(std::size_t)mp.texture];
    std::string& image = (*images)[(std::size_t)mp.texture];
    float u[ZIZ_POLY_MAXVERTICES], v[ZIZ_POLY_MAXVERTICES];
    bool pairs = false;
    if (mp.flags & ZIZ_MESHP_UV) {
        if (rec->uvbyplace) {
            // Pairs in the order written, only while the close kept every corner.
            pairs = poly->vertexcount == (s32)mp.count;
            for (u32 i = 0; pairs && i < mp.count; i++) {
                u[i] = rec->uvs[(std::size_t)(mp.first + i) * 2];
                v[i] = rec->uvs[(std::size_t)(mp.first + i) * 2 + 1];
            }
        } else {
            // Pairs of the ring's corners as the close left it.
            pairs = true;
            int c = 0;
            for (ZIZlistnode* n = poly->ring; n && pairs && c < ZIZ_POLY_MAXVERTICES; n = n->next, c++) {
                pairs = false;
                for (u32 i = 0; i < mp.count; i++)
                    if (verts[rec->refs[mp.first + i]] == n->data) {
                        u[c] = rec->uvs[(std::size_t)(mp.first + i) * 2];
                        v[c] = rec->uvs[(std::size_t)(mp.first + i) * 2 + 1];
                        pairs = true;
                        break;
                    }
            }
        }
    }
    if (!pairs && t.pairsonly) return;
    if (t.tganame && !ZIZbitmap_get(image.c_str())) {
        // Files name images of other kinds whose Targa copies are at hand.
        static const char* const EXTS[] = {".gif", ".tif", ".cel", ".jpg", ".GIF", ".TIF", ".CEL", ".JPG"};
        const std::size_t dot = image.rfind('.'), slash = image.rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            for (const char* e : EXTS)
                if (image.compare(dot, std::string::npos, e) == 0) {
                    image = image.substr(0, dot) + ".tga";
                    break;
                }
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        bool ok = pairs ? ZIZpolytex_apply(poly, image.c_str(), u, v, t.shaded, t.transparent)
                        : ZIZpoly_settexture(poly, image.c_str(), t.shaded, t.transparent);
        if (ok) {
            if (pairs) return;
            if (t.mirror) ZIZpoly_mirrortexture(poly);
            if (std::fabs(t.rotation) >= ZIZ_TOLERANCE) ZIZpoly_rotatetexture(poly, t.rotation);
            if (std::fabs(t.scale - 1.0f) >= ZIZ_TOLERANCE) ZIZpoly_scaletexture(poly, t.scale);
            if (std::fabs(t.shift[0]) >= ZIZ_TOLERANCE || std::fabs(t.shift[1]) >= ZIZ_TOLERANCE)
                ZIZpoly_shifttexture(poly, t.shift);
            return;
        }
        std::size_t dot = image.rfind('.');
        if (!t.retrycut || attempt > 0 || dot == std::string::npos) return;
        image.resize(dot);
    }
}

/* Links a polygon made without a close at the front of the object's list,
 * with its plane. */
static void link_asread(ZIZobject* object, ZIZpoly* poly) {
    poly->next = object->polys;
    object->polys = poly;
    object->polycount++;
    (void)_ZIZpoly_computeplane(poly);
}

/* A ZIZ_MESHP_FAN polygon: kept as written when its corners lie in one
 * plane (the engine's coplanar option does not refuse it: the file's own
 * test decided), else a fan of two-sided triangles, which need neither a
 * plane test nor a corner tidy. False only for fewer than 3 corners. */
static bool adopt_fan(const _ZIZmeshrecord* rec, const _ZIZmeshpoly& mp, ZIZobject* object,
                      ZIZvertex* const* verts) {
    if (mp.count < 3 || mp.count > ZIZ_POLY_MAXVERTICES) return false;
    ZIZvertex* ring[ZIZ_POLY_MAXVERTICES];
    float points[ZIZ_POLY_MAXVERTICES][3];
    for (u32 i = 0; i < mp.count; i++) {
        ring[i] = verts[rec->refs[mp.first + i]];
        for (int a = 0; a < 3; a++)
            points[i][a] = ring[i]->position[a];
    }
    std::vector<ZIZpoly*> made;
    float normal[3];
    if (ZIZpoints_plane(points, (int)mp.count, normal) != 0) {
        ZIZpoly* poly = ZIZpoly_begin(object);
        for (u32 i = mp.count; i-- > 0;)
            (void)ZIZpoly_addvertexptr(poly, ring[i]); // at the front: the ring ends in order
        poly->vertexcount = (s16)mp.count;
        link_asread(object, poly);
        if (_ZIZpoly_removecoincident(poly)) poly->flags |= ZIZ_POLY_DEGENERATE;
        made.push_back(poly);
    } else {
        for (u32 k = 0; k + 2 < mp.count; k++) {
            ZIZpoly* t = ZIZpoly_begin(object);
            t->flags |= ZIZ_POLY_TWOSIDED;
            for (ZIZvertex* v : {ring[k + 2], ring[k + 1], ring[0]})
                (void)ZIZpoly_addvertexptr(t, v);
            t->vertexcount = 3;
            link_asread(object, t);
            made.push_back(t);
        }
    }
    for (ZIZpoly* poly : made) {
        poly->id = mp.id;
        if (mp.flags & ZIZ_MESHP_SETCOLOUR) {
            ZIZpoly_setrgb(poly, mp.red, mp.green, mp.blue);
        } else {
            poly->red = mp.red;
            poly->green = mp.green;
            poly->blue = mp.blue;
        }
    }
    return true;
}

/* Makes and closes one polygon of the record; false when the engine
 * refused it (nothing of it left). */
static bool adopt_polygon(const _ZIZmeshrecord* rec, const _ZIZmeshpoly& mp, ZIZobject* object,
                          ZIZvertex* const* verts, std::vector<std::string>* images) {
    if (mp.flags & ZIZ_MESHP_FAN) return adopt_fan(rec, mp, object, verts);
    ZIZpoly* poly = ZIZpoly_begin(object);
    for (u32 i = 0; i < mp.count; i++)
        (void)ZIZpoly_addvertexptr(poly, verts[rec->refs[mp.first + i]]);
    if (!(mp.flags & ZIZ_MESHP_SETCOLOUR)) {
        poly->red = mp.red;
        poly->green = mp.green;
        poly->blue = mp.blue;
    }
    if (mp.flags & ZIZ_MESHP_TWOSIDED) poly->flags |= ZIZ_POLY_TWOSIDED;
    poly->id = mp.id;
    if (!ZIZpoly_close(poly)) {
        // The engine refuses a polygon only now, after the parse: the place
        // comes from the line kept with it, so a failed load still names
        // the user's file and line.
        if (mp.line > 0) _ZIZtoken_placeerror(rec->source.c_str(), mp.line, rec->refused);
        else if (rec->refused) ZIZreport_warning("%s", rec->refused);
        ZIZpoly_discard(poly);
        return false;
    }
    if (mp.portal >= 0) {
        ZIZportal* portal = ZIZportal_new(poly, rec->portals[(std::size_t)mp.portal].c_str());
        (void)_ZIZobject_addportal(object, portal);
    }
    if (mp.texture >= 0) adopt_texture(rec, mp, poly, verts, images);
    if (mp.flags & ZIZ_MESHP_SETCOLOUR) ZIZpoly_setrgb(poly, mp.red, mp.green, mp.blue);
    return true;
}

/* The polygons of a block on an object whose vertices are verts; the
 * count of those made. */
static s32 adopt_polygons(const _ZIZmeshrecord* rec, const _ZIZmeshblock& block, ZIZobject* object,
                          ZIZvertex* const* verts, std::vector<std::string>* images) {
    s32 ignored = block.ignored, valid = 0;
    for (u32 p = 0; p < block.polycount; p++) {
        if (adopt_polygon(rec, rec->polys[block.firstpoly + p], object, verts, images)) valid++;
        else ignored++;
    }
    if (ignored && !rec->lenient) ZIZreport_warning("%d polygons were ignored.\n", ignored);
    return valid;
}

static std::vector<std::string> texture_names(const _ZIZmeshrecord* rec) {
    std::vector<std::string> names;
    names.reserve(rec->textures.size());
    for (const _ZIZmeshtexture& t : rec->textures)
        names.push_back(t.image);
    return names;
}

ZIZlistnode* _ZIZmodel_adopt(const _ZIZmeshrecord* rec, bool newestfirst) {
    if (!rec) return nullptr;
    std::vector<std::string> images = texture_names(rec);
    ZIZlistnode* list = nullptr;
    ZIZlistnode* tail = nullptr;
    _ZIZtable<ZIZvertex*> verts;
    for (const _ZIZmeshblock& block : rec->blocks) {
        ZIZobject* object = _ZIZobject_alloc();
        if (!block.name.empty()) ZIZobject_setname(object, block.name.c_str());
        if (block.shading >= 0) ZIZobject_setshading(object, (u8)block.shading);
        verts.resize(block.cornercount);
        for (u32 c = 0; c < block.cornercount; c++) {
            verts[c] = adopt_vertex(rec, block.firstcorner + c);
            (void)_ZIZobject_appendvertex(object, verts[c]);
        }
        if (adopt_polygons(rec, block, object, verts.data(), &images) == 0 && !rec->lenient) {
            ZIZreport_warning("No valid polygons in object.\n");
            _ZIZobject_free(object);
            break;
        }
        if (newestfirst) {
            list = _ZIZlist_newnode(list, object);
        } else {
            ZIZlistnode* node = _ZIZlist_newnode(nullptr, object);
            if (tail) tail->next = node;
            else list = node;
            tail = node;
        }
    }
    return list;
}

/* The objects of a linked record (see formats/meshrecord.h): each block's
 * corners and polygons made in record order and linked at the front, so
 * the lists end up newest first; then the planes, the coincident corners
 * and the bounds, as for an object read whole. */
ZIZlistnode* _ZIZmodel_adoptlinked(const _ZIZmeshrecord* rec, u8 principal) {
    if (!rec) return nullptr;
    ZIZuniverse* universe = _ZIZuniverse_get();
    const ZIZportal* mark = universe ? universe->portals : nullptr;
    // The polygon each portal entry went to, so the portals are made in the
    // order the file named them.
    std::vector<ZIZpoly*> doorways(rec->portals.size(), nullptr);
    ZIZlistnode* list = nullptr;
    ZIZlistnode** tail = &list;
    _ZIZtable<ZIZvertex*> verts;
    for (const _ZIZmeshblock& block : rec->blocks) {
        if (block.polycount == 0) continue;
        ZIZobject* object = _ZIZobject_alloc();
        verts.resize(block.cornercount);
        for (u32 c = 0; c < block.cornercount; c++) {
            ZIZvertex* vertex = _ZIZvertex_alloc();
            std::memcpy(vertex->position, &rec->positions[(std::size_t)(block.firstcorner + c) * 3],
                        sizeof vertex->position);
            vertex->next = object->vertices;
            object->vertices = vertex;
            verts[c] = vertex;
        }
        for (u32 p = 0; p < block.polycount; p++) {
            const _ZIZmeshpoly& mp = rec->polys[block.firstpoly + p];
            ZIZpoly* poly = _ZIZpoly_alloc(object);
            poly->flags |= ZIZ_POLY_ENGINEMADE;
            if (mp.flags & ZIZ_MESHP_TWOSIDED) poly->flags |= ZIZ_POLY_TWOSIDED;
            poly->red = mp.red;
            poly->green = mp.green;
            poly->blue = mp.blue;
            ZIZlistnode* ring = nullptr;
            for (u32 k = mp.count; k-- > 0;)
                ring = _ZIZlist_newnode(ring, verts[rec->refs[mp.first + k]]);
            poly->ring = ring;
            poly->vertexcount = (s16)mp.count;
            if (mp.texture >= 0) poly->texture = _ZIZpolytex_new(rec->textures[(std::size_t)mp.texture].image.c_str());
            if (mp.portal >= 0) doorways[(std::size_t)mp.portal] = poly;
            poly->next = object->polys;
            object->polys = poly;
            object->polycount++;
        }
        for (ZIZpoly* poly = object->polys; poly; poly = poly->next) {
            (void)_ZIZpoly_computeplane(poly);
            if (_ZIZpoly_removecoincident(poly)) poly->flags |= ZIZ_POLY_DEGENERATE;
        }
        _ZIZobject_fitbounds(object, principal);
        *tail = _ZIZlist_newnode(nullptr, object);
        tail = &(*tail)->next;
    }
    for (std::size_t i = 0; i < doorways.size(); i++)
        if (doorways[i]) (void)ZIZportal_new(doorways[i], rec->portals[i].c_str());
    // The portals made go on their objects' lists too, so deleting or
    // copying an object reaches them.
    universe = _ZIZuniverse_get();
    if (universe)
        for (ZIZportal* p = universe->portals; p && p != mark; p = p->next)
            if (p->polygon && p->polygon->owner) (void)_ZIZobject_addportal(p->polygon->owner, p);
    return list;
}

/* For a record whose polygons own their corners: the polygon pass of the
 * finish is made now, and a vertex stays marked used only while a polygon
 * left refers to it (or the record keeps it). The finish drops the unused
 * vertices before it fits the bounds and tidies the polygons, so without
 * this the corners of a polygon that the close refused, or that the tidy
 * takes away (fewer than three distinct corners, or all on one line),
 * would stay in the object: in its bounds and in every save. The finish's
 * own pass then finds nothing more to do. */
static void unmark_orphan_corners(const _ZIZmeshrecord* rec, const _ZIZmeshblock& block, ZIZobject* object,
                                  ZIZvertex* const* verts) {
    _ZIZobject_tidypolys(object);
    for (u32 c = 0; c < block.cornercount; c++)
        if (!(rec->cornerflags[block.firstcorner + c] & ZIZ_MESHC_KEEP)) verts[c]->flags &= (u8)~ZIZ_VTX_USED;
    for (const ZIZpoly* poly = object->polys; poly; poly = poly->next)
        for (const ZIZlistnode* n = poly->ring; n; n = n->next)
            static_cast<ZIZvertex*>(n->data)->flags |= ZIZ_VTX_USED;
}

ZIZobject* _ZIZmodel_adoptbuilt(const _ZIZmeshrecord* rec, std::size_t index, u8 principal, u8 reserved) {
    if (!rec || index >= rec->blocks.size()) return nullptr;
    const _ZIZmeshblock& block = rec->blocks[index];
    ZIZobject* object = ZIZobject_begin();
    if (!object) return nullptr;
    if (!block.name.empty()) ZIZobject_setname(object, block.name.c_str());
    if (block.shading >= 0) ZIZobject_setshading(object, (u8)block.shading);
    _ZIZtable<ZIZvertex*> verts(block.cornercount);
    for (u32 c = 0; c < block.cornercount; c++) {
        verts[c] = adopt_vertex(rec, block.firstcorner + c);
        (void)ZIZobject_addvertex(object, verts[c]);
    }
    std::vector<std::string> images = texture_names(rec);
    (void)adopt_polygons(rec, block, object, verts.data(), &images);
    if (rec->ownedcorners) unmark_orphan_corners(rec, block, object, verts.data());
    if (!ZIZobject_close(object, principal, reserved)) return nullptr;
    return object;
}

/* ======================================================================== */
/* Type and search                                                          */
/* ======================================================================== */

/* The path with each component that does not exist as written replaced by
 * the entry of its directory that matches it ignoring case; the path as
 * given when some component matches nothing. Names written on a system
 * that ignores case still find their files. */
static std::string find_ignoring_case(const std::string& path) {
    std::string done = path[0] == '/' ? "/" : "";
    std::size_t start = path[0] == '/' ? 1 : 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            std::string exact = done + part;
            struct stat st;
            if (stat(exact.c_str(), &st) != 0) {
                DIR* d = opendir(done.empty() ? "." : done.c_str());
                if (!d) return path;
                std::string match;
                while (dirent* e = readdir(d))
                    if (strcasecmp(e->d_name, part.c_str()) == 0) {
                        match = e->d_name;
                        break;
                    }
                closedir(d);
                if (match.empty()) return path;
                part = match;
            }
            done += part;
            if (end != std::string::npos) done += "/";
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return done;
}

/* Opens a name given by a user or a file for reading: a '\' is taken as
 * '/', and a name not found as written is looked up ignoring case. Only a
 * regular file opens: a directory, a FIFO or a device (which would never
 * end, or block the load until a writer comes) is refused as a missing file
 * is. */
static std::FILE* open_name(const char* name, const char* mode) {
    std::string path(name);
    if (path.empty()) return nullptr;
    for (char& c : path)
        if (c == '\\') c = '/';
    struct stat st;
    if (stat(path.c_str(), &st) != 0) path = find_ignoring_case(path);
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    return w32_fopen_regular(path.c_str(), mode);
}

std::FILE* _ZIZmodel_open(const char* name, const char* mode) {
    return name ? open_name(name, mode) : nullptr;
}

ZIZlistnode* _ZIZmodel_finishlist(ZIZlistnode* list, bool merge, u8 principal) {
    if (list && list->next && merge) (void)_ZIZobject_mergelist(list, principal);
    ZIZlistnode** link = &list;
    while (*link) {
        ZIZlistnode* node = *link;
        if (_ZIZobject_finish((ZIZobject*)node->data, principal)) {
            link = &node->next;
        } else {
            *link = node->next;
            node->next = nullptr;
            _ZIZlist_free(node);
        }
    }
    return list;
}

s16 ZIZfile_type(const char* path) {
    if (!path) return ZIZ_FILE_NONE;
    std::FILE* f = open_name(path, "r");
    if (!f) return ZIZ_FILE_NONE;
    char raw[9] = {0};
    std::size_t n = std::fread(raw, 1, 8, f);
    std::fclose(f);
    // Read as text: a CR before an LF belongs to the line end.
    char b[9] = {0};
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; i++) {
        if (raw[i] == '\r' && i + 1 < n && raw[i + 1] == '\n') continue;
        b[k++] = raw[i];
    }
    auto starts = [&](const char* s) { return std::strncmp(b, s, std::strlen(s)) == 0; };
    if (starts("2424")) return ZIZ_FILE_OLDBIN1;
    if (starts("2323")) return ZIZ_FILE_OLDBIN2;
    if (starts("  0\n") || starts("0\n") || starts("999\n")) return ZIZ_FILE_DXF;
    if (starts("3DG1")) return ZIZ_FILE_3DG1;
    if (starts("nff") || starts("s8")) return ZIZ_FILE_NFF;
    if (starts("bnff")) return ZIZ_FILE_BNFF;
    if (k >= 2 && b[0] == 0x00 && b[1] == 0x01) return ZIZ_FILE_UNKNOWN;
    if (starts("MM") || starts("==")) return ZIZ_FILE_3DS;
    if (starts("solid")) return ZIZ_FILE_SLP;
    return ZIZ_FILE_OBJ;
}

/* Keeps the path in the found-path buffer when it opens; false otherwise
 * or when it does not fit. */
static bool try_path(const std::string& path) {
    if (path.size() >= MODEL_PATH_MAX) return false;
    std::FILE* f = open_name(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    std::memcpy(MODEL.found, path.c_str(), path.size() + 1);
    return true;
}

const char* ZIZpath_find(const char* name, const char* envvar) {
    if (!name || !*name) return nullptr;
    if (try_path(name)) return MODEL.found;
    const char* list = envvar ? std::getenv(envvar) : nullptr;
    if (!list) return nullptr;
    std::string dirs(list);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dirs.find(';', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (try_path(dir + "/" + name)) return MODEL.found;
        if (end == std::string::npos) return nullptr;
        start = end + 1;
    }
}

const char* ZIZmodel_find(const char* name) {
    if (!name) return nullptr;
    const char* found = ZIZpath_find(name, "ZIZMODELS");
    if (found) return found;
    const char* slash = std::strrchr(name, '/');
    if (std::strchr(slash ? slash : name, '.')) return nullptr;
    std::string extended = std::string(name) + ".nff";
    return ZIZpath_find(extended.c_str(), "ZIZMODELS");
}

/* ======================================================================== */
/* Object loads                                                             */
/* ======================================================================== */

static bool scale_ok(float scale) {
    if (scale >= ZIZ_TOLERANCE) return true; // a NaN fails too
    ZIZreport_warning("Nonsensical scale factor.\n");
    return false;
}

static void identity(ZIZpose* view) {
    if (view) *view = ZIZpose{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
}

void ZIZobject_afterload(ZIZobject* object, u8 reserved, ZIZportal* mark) {
    (void)reserved;
    if (!object) return;
    object->complete = 1;
    ZIZpolytex_loadobject(object);
    _ZIZobject_tidypolys(object);
    for (ZIZvertex *v = object->refverts, *next; v; v = next) {
        next = v->next;
        (void)ZIZvertex_delete(v);
    }
    object->refverts = _ZIZvertex_copylist(object->vertices);
    object->geometrypose = object->pose;
    object->notedpose = object->pose;
    ZIZobject_add(object);
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZportal* p = universe->portals; p && p != mark; p = p->next)
        object->portals = _ZIZlist_newnode(object->portals, p);
}

const char* ZIZmodel_errorplace(s32* line) {
    int at = 0;
    const char* file = _ZIZtoken_firsterror(&at);
    if (line) *line = file ? at : 0;
    return file;
}

const char* ZIZmodel_errorreason() {
    const char* reason = _ZIZtoken_firstreason();
    if (reason != nullptr) return reason;
    const char* first = _ZIZreport_captured();
    return first[0] != '\0' ? first : nullptr;
}

/* While it lives, textures a model names are also looked for beside the
 * model file at path. */
struct ModelDirScope {
    explicit ModelDirScope(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        _ZIZtga_setmodeldir(slash == std::string::npos ? "." : path.substr(0, slash).c_str());
    }
    ~ModelDirScope() { _ZIZtga_setmodeldir(nullptr); }
    ModelDirScope(const ModelDirScope&) = delete;
    ModelDirScope& operator=(const ModelDirScope&) = delete;
};

/* The model search for a load, which says so when the name given is a
 * directory: a search that skips directories would pass it over in silence. */
static const char* find_model(const char* file) {
    _ZIZtoken_clearerror();
    // A failure no text reader places on a line (a wrong magic word, an
    // unknown type) has its first warning as its reason.
    _ZIZreport_capturenext();
    const char* found = ZIZmodel_find(file);
    struct stat st;
    if (!found && stat(file, &st) == 0 && S_ISDIR(st.st_mode))
        ZIZreport_warning("%s is a directory, not a model file\n", file);
    return found;
}

/* Frees every object of a list that never entered the scene, and the list. */
static void free_loaded(ZIZlistnode* list) {
    for (ZIZlistnode* n = list; n; n = n->next)
        if (n->data) _ZIZobject_free((ZIZobject*)n->data);
    _ZIZlist_free(list);
}

ZIZobject* ZIZobject_loadfile(const char* file, ZIZpose* view, float scale, u8 principal, u8 reserved) {
    if (!file) return nullptr;
    if (!scale_ok(scale)) return nullptr;
    const char* found = find_model(file);
    if (!found) return nullptr;
    std::string path(found);
    ModelDirScope textures(path);
    (void)reserved;
    s16 type = ZIZfile_type(path.c_str());
    std::FILE* f = open_name(path.c_str(), "rb");
    if (!f) return nullptr;
    identity(view);
    ZIZuniverse* universe = _ZIZuniverse_get();
    ZIZportal* mark = universe ? universe->portals : nullptr;
    if (type == ZIZ_FILE_OLDBIN1 || type == ZIZ_FILE_OLDBIN2) {
        std::fclose(f);
        ZIZreport_warning("ZIZ 1.01 binary format is no longer supported.\n");
        return nullptr;
    }
    const _ZIZmodelformat* format = reader_of(type);
    if (!format) {
        std::fclose(f);
        ZIZreport_warning("Unknown file type: %s\n", path.c_str());
        return nullptr;
    }
    ZIZpose ignore;
    ZIZobject* result = nullptr;
    if (format->readlist) {
        ZIZlistnode* list = format->readlist(f, path.c_str(), view ? view : &ignore, scale, 1, principal);
        std::fclose(f);
        if (!list || !list->data) {
            free_loaded(list);
            return nullptr;
        }
        if (list->next) {
            // A file that keeps its objects apart ("distinct" NFF, several
            // solids or meshes) still gives one object here, holding them
            // all: objects put in the scene beside the one returned could be
            // drawn but never selected, saved or deleted. It takes the name
            // of the last, the object this load returned before.
            ZIZlistnode* last = list;
            while (last->next->next)
                last = last->next;
            ZIZlistnode* tail = last->next;
            last->next = nullptr;
            tail->next = list;
            list = tail;
            (void)_ZIZobject_mergelist(list, principal);
        }
        for (ZIZlistnode* n = list; n; n = n->next) {
            auto* object = (ZIZobject*)n->data;
            if (!object) continue;
            if (format->afterload) ZIZobject_afterload(object, 0, mark);
            else ZIZobject_add(object);
            if (format->filename) ZIZobject_setname(object, file);
            result = object;
        }
        _ZIZlist_free(list);
        return result;
    }
    result = format->readone(f, path.c_str(), scale, principal);
    std::fclose(f);
    if (!result) return nullptr;
    if (format->afterload) {
        ZIZobject_afterload(result, 0, mark);
        ZIZobject_setname(result, file);
    } else {
        ZIZobject_setname(result, file);
        ZIZobject_add(result);
    }
    return result;
}

ZIZobject* ZIZobject_new(const char* file, ZIZpose* view, float scale, u8 principal, u8 reserved) {
    std::intptr_t cursor = ZIZcursor_set(ZIZ_CURSOR_WAIT);
    ZIZobject* object = ZIZobject_loadfile(file, view, scale, principal, reserved);
    ZIZcursor_set(cursor);
    return object;
}

ZIZlistnode* ZIZobject_loadmulti(const char* file, float scale, u8 principal, u8 reserved) {
    (void)reserved;
    if (!file) return nullptr;
    if (!scale_ok(scale)) return nullptr;
    const char* found = find_model(file);
    if (!found) return nullptr;
    std::string path(found);
    ModelDirScope textures(path);
    s16 type = ZIZfile_type(path.c_str());
    const _ZIZmodelformat* format = reader_of(type);
    if (!format || !format->multi || !format->readlist) {
        if (type == ZIZ_FILE_UNKNOWN || (_ZIZmodelformat_get(type) && !format))
            ZIZreport_warning("Unknown file type: %s\n", path.c_str());
        else
            ZIZreport_warning("Can't load multiple objects from file %s\n", path.c_str());
        return nullptr;
    }
    std::FILE* f = open_name(path.c_str(), "rb");
    if (!f) return nullptr;
    ZIZpose view;
    ZIZlistnode* list = format->readlist(f, path.c_str(), &view, scale, 0, principal);
    std::fclose(f);
    if (!list || !list->data) {
        free_loaded(list);
        return nullptr;
    }
    for (ZIZlistnode* n = list; n; n = n->next)
        if (n->data) ZIZobject_add((ZIZobject*)n->data);
    return list;
}

ZIZlistnode* ZIZobject_newmulti(const char* file, float scale, u8 principal, u8 reserved) {
    std::intptr_t cursor = ZIZcursor_set(ZIZ_CURSOR_WAIT);
    ZIZlistnode* list = ZIZobject_loadmulti(file, scale, principal, reserved);
    ZIZcursor_set(cursor);
    return list;
}

/* ======================================================================== */
/* Saves                                                                    */
/* ======================================================================== */

/* Opens the save of a model file through the one save routine: the link
 * a name may be is followed and stays, a name of something that is no
 * regular file (a device, a FIFO, a directory) is refused, as neither is
 * what a model save means. Every refusal says why. */
static bool save_open(W32SaveFile* save, const char* file) {
    std::string name(file);
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string why;
    if (w32_save_open(save, name.c_str(), &why)) return true;
    ZIZreport_warning("%s\n", why.c_str());
    return false;
}

/* Puts the written file in place when the write succeeded; removes it
 * otherwise. The result of the whole save. */
static u8 save_close(W32SaveFile* save, u8 written) {
    if (w32_save_close(save, written != 0, nullptr)) return 1;
    if (written) ZIZreport_warning("Unable to write to file.\n");
    return 0;
}

/* Carries the object's displacement into its vertices, about its geometry
 * position (less the stored handle offset when asked and a handle is set),
 * and makes the current pose its geometry pose. */
static void bake(ZIZobject* object, bool handle) {
    _ZIZobject_notemoved(object);
    ZIZpose motion;
    for (int i = 0; i < 3; i++)
        motion.position[i] = object->pose.position[i] - object->geometrypose.position[i];
    ZIZquat_invmult(object->geometrypose.orientation, object->pose.orientation, motion.orientation);
    float centre[3];
    for (int i = 0; i < 3; i++) {
        centre[i] = object->geometrypose.position[i];
        if (handle && object->handleset) centre[i] -= object->storedhandleoffset[i];
    }
    _ZIZobject_transformgeometry(object, &motion, centre, 0);
    object->geometrypose = object->pose;
    object->notedpose = object->pose;
}

u8 ZIZobject_save(ZIZobject* object, const char* file, const ZIZpose* view, s16 format) {
    if (!file) return 0;
    const _ZIZmodelformat* row = _ZIZmodelformat_get(format);
    if (format != ZIZ_FILE_DXF && format != ZIZ_FILE_NFF && format != ZIZ_FILE_BNFF) return 0;
    if (!object || (object->flags & ZIZ_OBJ_DELETED)) return 0;
    if (!row || !row->writeobject) return 0;
    W32SaveFile save;
    if (!save_open(&save, file)) return 0;
    bake(object, true);
    return save_close(&save, row->writeobject(save.stream, object, view));
}

u8 ZIZobject_savemulti(ZIZlistnode* objects, const char* file, s16 format) {
    if (!file || (format != ZIZ_FILE_NFF && format != ZIZ_FILE_BNFF) || !objects) return 0;
    const _ZIZmodelformat* row = _ZIZmodelformat_get(format);
    if (!row || !row->writeobjects) return 0;
    W32SaveFile save;
    if (!save_open(&save, file)) return 0;
    for (ZIZlistnode* n = objects; n; n = n->next)
        if (n->data) bake((ZIZobject*)n->data, false);
    return save_close(&save, row->writeobjects(save.stream, objects));
}

u8 ZIZuniverse_save(const char* file, s16 format) {
    if (!file || (format != ZIZ_FILE_DXF && format != ZIZ_FILE_NFF && format != ZIZ_FILE_BNFF)) return 0;
    const _ZIZmodelformat* row = _ZIZmodelformat_get(format);
    if (!row || !row->writeuniverse) return 0;
    W32SaveFile save;
    if (!save_open(&save, file)) return 0;
    return save_close(&save, row->writeuniverse(save.stream));
}

/* ======================================================================== */
/* Universe loads                                                           */
/* ======================================================================== */

void _ZIZuniverse_addscenery(ZIZobject* object) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe || !object) return;
    ZIZcullbox* box = _ZIZcullbox_new();
    ZIZobject* fresh = _ZIZobject_alloc();
    fresh->vertices = object->vertices;
    fresh->polys = object->polys;
    fresh->polycount = object->polycount;
    for (ZIZpoly* p = fresh->polys; p; p = p->next)
        p->owner = fresh;
    box->object = fresh;
    _ZIZcullbox_compute(box);
    _ZIZobject_tidypolys(fresh);
    // The tidy may free or split polygons: the static list follows it.
    universe->staticpolys = fresh->polys;
    s32 count = 0;
    for (ZIZpoly* p = fresh->polys; p; p = p->next)
        count++;
    universe->staticpolycount = count;
}

void ZIZuniverse_adoptpolys(ZIZobject* object) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!object || !universe) return;
    std::vector<ZIZpoly*> polys;
    for (ZIZpoly* p = object->polys; p; p = p->next)
        polys.push_back(p);
    for (ZIZpoly* p : polys)
        if (!(p->flags & ZIZ_POLY_CONVEX)) _ZIZpoly_makeconvex(p);
    universe->staticpolys = object->polys;
    s32 count = 0;
    for (ZIZpoly* p = object->polys; p; p = p->next) {
        p->flags &= (u16) ~(ZIZ_POLY_INOBJECT | ZIZ_POLY_ENGINEMADE);
        count++;
    }
    object->polycount = count;
    universe->staticpolycount = count;
    _ZIZuniverse_addscenery(object);
    for (ZIZvertex *v = object->refverts, *next; v; v = next) {
        next = v->next;
        (void)ZIZvertex_delete(v);
    }
    object->refverts = nullptr;
    object->vertices = nullptr;
    object->polys = nullptr;
    object->polycount = 0;
    _ZIZlist_free(object->portals);
    object->portals = nullptr;
    _ZIZobject_free(object);
}

/* Reads the file's objects into one new object, outside the scene: every
 * object of a file that keeps them distinct is merged in, so none is lost.
 * Null when the read failed. */
static ZIZobject* read_scenery(const _ZIZmodelformat* format, std::FILE* stream, const char* file, ZIZpose* view,
                               float scale) {
    if (format->readone) return format->readone(stream, file, scale, 0);
    ZIZpose ignore;
    ZIZlistnode* list = format->readlist(stream, file, view ? view : &ignore, scale, 1, 0);
    if (!list || !list->data) {
        free_loaded(list);
        return nullptr;
    }
    if (list->next) (void)_ZIZobject_mergelist(list, 0);
    auto* object = (ZIZobject*)list->data;
    _ZIZlist_free(list);
    return object;
}

/* Makes a read object the scenery and names the universe after it. */
static void adopt(const _ZIZmodelformat* format, ZIZobject* object, bool name) {
    if (name && format->readlist && format->type != ZIZ_FILE_DXF) {
        const char* n = object->name ? object->name : "untitled";
        std::string copy(n);
        ZIZuniverse_setname(copy.c_str());
    }
    ZIZuniverse_adoptpolys(object);
}

u8 ZIZuniverse_readmodel(s16 type, std::FILE* stream, const char* file, ZIZpose* view, float scale) {
    const _ZIZmodelformat* format = reader_of(type);
    if (!format || !format->readlist || !stream) return 0;
    ZIZobject* object = read_scenery(format, stream, file, view, scale);
    if (!object) return 0;
    adopt(format, object, true);
    return 1;
}

u8 ZIZuniverse_readobjfile(s16 type, std::FILE* stream, const char* file, float scale) {
    const _ZIZmodelformat* format = reader_of(type);
    if (!format || !format->readone || !stream) return 0;
    ZIZobject* object = format->readone(stream, file, scale, 0);
    if (!object) return 0;
    ZIZuniverse_adoptpolys(object);
    return 1;
}

u8 ZIZuniverse_loadfile(const char* file, ZIZpose* view, float scale) {
    if (!file) return 0;
    if (!scale_ok(scale)) return 0;
    identity(view);
    const char* found = find_model(file);
    if (!found) return 0;
    std::string path(found);
    ModelDirScope textures(path);
    s16 type = ZIZfile_type(path.c_str());
    // Types that cannot be read are refused before anything is given up.
    if (type == ZIZ_FILE_OLDBIN1 || type == ZIZ_FILE_OLDBIN2) {
        ZIZreport_warning("ZIZ 1.01 binary format is no longer supported.\n");
        return 0;
    }
    const _ZIZmodelformat* format = reader_of(type);
    if (!format) {
        ZIZreport_warning("Unknown file type: %s", path.c_str());
        return 0;
    }
    std::FILE* f = open_name(path.c_str(), "rb");
    if (!f) return 0;
    ZIZuniverse* universe = _ZIZuniverse_get();
    ZIZportal* mark = universe ? universe->portals : nullptr;
    ZIZpose read_view = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    ZIZobject* object = read_scenery(format, f, path.c_str(), &read_view, scale);
    std::fclose(f);
    if (!object) return 0;
    if (view) *view = read_view;
    universe = _ZIZuniverse_get();
    if (!universe) {
        _ZIZobject_free(object);
        return 0;
    }
    // The portals the read made are set aside while the old scene goes.
    ZIZportal* made = nullptr;
    if (universe->portals != mark) {
        made = universe->portals;
        ZIZportal* last = made;
        while (last->next != mark)
            last = last->next;
        last->next = nullptr;
        universe->portals = mark;
    }
    ZIZuniverse_clear();
    universe = _ZIZuniverse_get();
    if (!universe) {
        // An exit hook deleted the universe: nothing is left to load into.
        for (ZIZportal *p = made, *next; p; p = next) {
            next = p->next;
            ZIZfree(p->name);
            ZIZfree(p);
        }
        _ZIZlist_free(object->portals);
        object->portals = nullptr;
        _ZIZobject_free(object);
        return 0;
    }
    if (made) {
        ZIZportal* last = made;
        while (last->next)
            last = last->next;
        last->next = universe->portals;
        universe->portals = made;
    }
    adopt(format, object, true);
    if (format->scenerytex) ZIZpolytex_loadall();
    if (!universe->name || !std::strcmp(universe->name, ZIZ_UNIVERSE_UNTITLED)) ZIZuniverse_setname(file);
    universe->initialview = read_view;
    std::string name(universe->name ? universe->name : "");
    _ZIZuniverse_callenter(name.c_str());
    return 1;
}

u8 ZIZuniverse_load(const char* file, ZIZpose* view, float scale) {
    ZIZcursor_set(ZIZ_CURSOR_WAIT);
    u8 result = ZIZuniverse_loadfile(file, view, scale);
    ZIZcursor_set(ZIZ_CURSOR_RESTORE);
    return result;
}

u8 ZIZuniverse_canload(const char* file) {
    const char* found = ZIZmodel_find(file);
    if (!found) return 0;
    std::string path(found);
    return reader_of(ZIZfile_type(path.c_str())) != nullptr;
}
