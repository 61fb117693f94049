/* render/dlist.cpp: the emission of an object's polygons (see dlist.h).
 *
 * Tables of an object (fields of ZIZobject): polyorder holds the polygons
 * in list order, one entry each; classcounts[c] is the number of polygons of
 * class c and classtables[c] their positions in polyorder, grouped by colour
 * (untextured classes without vertex colours) and by image (textured
 * classes). The tables exist exactly while polyorder is not null; while
 * they do, the change hook is _ZIZdlist_freetables, so any edit of the
 * object's geometry, colours or textures drops them and the next drawing
 * sorts afresh. A compiled object has no tables: its display list is its
 * drawing and _ZIZdlist_delete its change hook.
 *
 * The emission state is renderer-wide and reset for every object. It
 * assumes, at the start of an object, texturing and the alpha test off and
 * lighting on, which every object's emission and every other drawing of the
 * renderer leave behind. Runs of triangles or quads are closed at the end
 * of each class, before any texture bind and before the finish, so OpenGL
 * state is never switched inside glBegin/glEnd.
 */
#include "render/dlist.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/universe.h"
#include "core/viewstate.h"
#include "render/draw.h"
#include "render/gllight.h"
#include "render/texcache.h"
#include "render/winproc.h"
#include "win32/wgl.h"
#include "ziz/lists.h"
#include "ziz/services.h"

/* ---- Constants ---------------------------------------------------------- */

/* The environment variable that sets the maximum primitives per run. */
#define DLIST_MAXPRIM_ENV "ZIZMAXPRIM"

/* Run kinds of the emission state. */
#define RUN_NONE 0
#define RUN_TRIANGLES 1
#define RUN_QUADS 2

/* ---- Module state ------------------------------------------------------- */

/* One object is emitted at a time on the one thread; the state describes
 * what OpenGL has been told since the object's emission began, so that
 * nothing is sent twice. _ZIZdlist_reset clears it (and the maximum) for
 * tests. */
static struct {
    s32 maxprim;     /* primitives per run beyond the first; 0 until read */
    u8 hastexture;   /* a texture has been bound for this object */
    u32 texture;     /* GL id of the bound image, valid with hastexture */
    int run;         /* RUN_*: the open glBegin run */
    s32 runcount;    /* primitives in the open run */
    u8 hascolour;    /* a colour has been set for this object */
    u8 colour[3];    /* the last colour set, valid with hascolour */
    u8 hasnormal;    /* a polygon normal has been set and no vertex normal since */
    float normal[3]; /* that normal, valid with hasnormal */
    int twosided;    /* -1 not yet set, else the two-sided state of the last class */
    u8 texturing;    /* GL_TEXTURE_2D is on */
    u8 alphatest;    /* GL_ALPHA_TEST is on */
    u8 lighting;     /* GL_LIGHTING is on */
} EMIT = {0, 0, 0, RUN_NONE, 0, 0, {0, 0, 0}, 0, {0, 0, 0}, -1, 0, 0, 1};

/* ---- Working arrays ----------------------------------------------------- */

/* The sort and the kept arrays work on arrays of millions of plain values
 * that are written in full before they are read: growing one leaves the new
 * elements as they come instead of zeroing megabytes about to be
 * overwritten (on a large object the zeroing alone costs the first frame
 * milliseconds). */
template <class T>
struct NoInit : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoInit<U>;
    };
    NoInit() = default;
    template <class U>
    NoInit(const NoInit<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using Work = std::vector<T, NoInit<T>>;

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void reset_emission();
static void end_run();
static bool front_facing(const ZIZpoly* poly);
static void set_colour(u8 r, u8 g, u8 b);
static void set_normal(float x, float y, float z);
static void set_texturing(bool on);
static void set_alphatest(bool on);
static void set_lighting(bool on);
static void group_by(s32* table, s32 count, const Work<std::uint64_t>& keys);
static void group_few(s32* table, s32 count, const Work<s32>& groupof, size_t groups);
static std::uint64_t colour_key(const ZIZpoly* p);
static std::uint64_t image_key(const ZIZpoly* p);
static void emit_class(ZIZobject* object, int cls, u8 compile);
static void colour_between_runs(const ZIZobject* object, const s32* table, s32 k, s32* end,
                                int cls);
static void emit_polygon(ZIZpoly* poly, int cls, u8 compile, bool front);
static bool batchable(int cls, s32 count);
static bool emit_batched(ZIZobject* object, int cls);
static void free_arrays(ZIZobject* object);
static void drop_places(ZIZobject* object);
static bool compile_object(ZIZobject* object, GLenum mode);

/* ---- Classes ------------------------------------------------------------ */

int _ZIZdlist_class(const ZIZpoly* poly, u8 renderflags) {
    int cls = 0;
    if (poly->vertexdata & ZIZ_PVD_NORMALS) cls |= ZIZ_CLASS_SMOOTH;
    if (poly->flags & ZIZ_POLY_TWOSIDED) cls |= ZIZ_CLASS_TWOSIDED;
    if (poly->vertexcount == 3)
        cls |= ZIZ_CLASS_TRIANGLE;
    else if (poly->vertexcount == 4)
        cls |= ZIZ_CLASS_QUAD;
    const ZIZpolytex* texture = poly->texture;
    if (texture != nullptr && texture->image != nullptr && (renderflags & ZIZ_RENDER_TEXTURING)) {
        cls |= ZIZ_CLASS_TEXTURED;
        if (texture->shaded) cls |= ZIZ_CLASS_SHADED;
        if (texture->transparent) cls |= ZIZ_CLASS_TRANSPARENT;
    } else if (poly->vertexdata & ZIZ_PVD_COLOURS) {
        cls |= ZIZ_CLASS_SHADED;
    }
    return cls;
}

/* ---- Drawing ------------------------------------------------------------ */

void _ZIZdlist_draw(ZIZobject* object) {
    if (object == nullptr) return;
    reset_emission();
    (void)_ZIZdlist_maxprim();
    if (object->polyorder == nullptr) {
        // A list left by a compile-and-execute is never called again: the
        // tables replace its hook, so it goes now rather than never.
        if (object->displaylist != 0 || object->displaylist2 != 0) _ZIZdlist_delete(object);
        object->changehook = _ZIZdlist_freetables;
        _ZIZdlist_emit_polys(object, 0);
        return;
    }
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++)
        if (object->classcounts[cls] > 0) emit_class(object, cls, 0);
    _ZIZdlist_finish();
}

/* The sort into classes happens once per change of the object: the
 * temporary arrays are dropped at the end, the tables stay. The polygon
 * list is walked once (for a large object its records are most of the
 * sort's reading): each polygon's class and colour key are taken on the
 * way. */
void _ZIZdlist_emit_polys(ZIZobject* object, u8 compile) {
    if (object == nullptr) return;
    if (object->polyorder != nullptr) {
        ZIZobjectfn hook = object->changehook;
        _ZIZdlist_freetables(object);
        object->changehook = hook;
    }
    // The tables are the object's until a change or its end: with no hook
    // of its own, the release is its hook, or nothing would ever free them.
    if (object->changehook == nullptr) object->changehook = _ZIZdlist_freetables;
    ZIZuniverse* universe = _ZIZuniverse_get();
    const u8 flags = universe != nullptr ? universe->renderflags : 0;
    std::memset(object->classcounts, 0, sizeof object->classcounts);
    // The polygon order is written as the list is walked, sized by the
    // polygon count and grown should the list be longer than it says.
    size_t capacity = object->polycount > 0 ? (size_t)object->polycount : 16;
    ZIZpoly** order = (ZIZpoly**)_ZIZmem_alloc(capacity * sizeof(ZIZpoly*));
    Work<u8> classof;
    Work<std::uint32_t> colours;
    classof.reserve(capacity);
    colours.reserve(capacity);
    size_t count = 0;
    for (ZIZpoly* p = object->polys; p != nullptr; p = p->next) {
        // The next link is known only once this record is read. The
        // records of an object are made together and lie back to back in
        // the record pool, so those some way ahead in memory are asked for
        // now; where they lie elsewhere the hint costs nothing.
        __builtin_prefetch(reinterpret_cast<const char*>(p) + 6144);
        __builtin_prefetch(reinterpret_cast<const char*>(p) + 6144 + 64);
        const int cls = _ZIZdlist_class(p, flags);
        if (count == capacity) {
            capacity *= 2;
            order = (ZIZpoly**)_ZIZmem_realloc(order, capacity * sizeof(ZIZpoly*));
        }
        order[count++] = p;
        classof.push_back((u8)cls);
        colours.push_back((std::uint32_t)colour_key(p)); // 32 bits: colour and tag
        object->classcounts[cls]++;
    }
    object->polyorder = order;
    const s32 n = (s32)count;
    s32 filled[ZIZ_CLASS_COUNT] = {};
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++)
        object->classtables[cls] =
            object->classcounts[cls] > 0
                ? (s32*)_ZIZmem_alloc((size_t)object->classcounts[cls] * sizeof(s32))
                : nullptr;
    for (s32 i = 0; i < n; i++) {
        const int cls = classof[(size_t)i];
        object->classtables[cls][filled[cls]++] = i;
    }
    Work<std::uint64_t> keys;
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++) {
        const s32 count = object->classcounts[cls];
        s32* table = object->classtables[cls];
        if (count == 0) continue;
        if (!(cls & ZIZ_CLASS_SHADED)) {
            keys.resize((size_t)count);
            for (s32 k = 0; k < count; k++)
                keys[(size_t)k] = colours[(size_t)table[k]];
            group_by(table, count, keys);
        }
        if (cls & ZIZ_CLASS_TEXTURED) {
            keys.resize((size_t)count);
            for (s32 k = 0; k < count; k++)
                keys[(size_t)k] = image_key(object->polyorder[table[k]]);
            group_by(table, count, keys);
        }
        emit_class(object, cls, compile);
    }
    _ZIZdlist_finish();
    drop_places(object);
}

void _ZIZdlist_material(int cls, u8 compile) {
    const int twosided = (cls & ZIZ_CLASS_TWOSIDED) ? 1 : 0;
    if (twosided != EMIT.twosided) {
        // Immediate mode rejects back faces on the host and turns the
        // normals of two-sided polygons seen from behind; a display list is
        // drawn from every side, so OpenGL must do both.
        if (!compile || twosided) {
            glDisable(GL_CULL_FACE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, compile && twosided ? GL_TRUE : GL_FALSE);
        } else {
            glEnable(GL_CULL_FACE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        }
        EMIT.twosided = twosided;
    }
    if (!(cls & ZIZ_CLASS_TEXTURED)) {
        set_texturing(false);
        set_alphatest(false);
        set_lighting(true);
    } else {
        set_texturing(true);
        set_alphatest((cls & ZIZ_CLASS_TRANSPARENT) != 0);
        set_lighting((cls & ZIZ_CLASS_SHADED) != 0);
    }
}

void _ZIZdlist_emit_vertices(ZIZpoly* poly, int cls, u8 compile) {
    emit_polygon(poly, cls, compile, compile || front_facing(poly));
}

/* One polygon, its facing already known (the class walk tests it once and
 * passes it on: a two-sided polygon seen from behind gets its normal
 * turned). */
static void emit_polygon(ZIZpoly* poly, int cls, u8 compile, bool front) {
    const bool textured = (cls & ZIZ_CLASS_TEXTURED) != 0 && poly->texture != nullptr &&
                          poly->texture->image != nullptr;
    if (textured && (!EMIT.hastexture || poly->texture->image->glid != EMIT.texture)) {
        end_run();
        _ZIZbitmap_bind(poly->texture->image);
        EMIT.hastexture = 1;
        EMIT.texture = poly->texture->image->glid;
    }
    const int kind = (cls & ZIZ_CLASS_TRIANGLE) ? RUN_TRIANGLES
                     : (cls & ZIZ_CLASS_QUAD)   ? RUN_QUADS
                                                : RUN_NONE;
    if (kind != RUN_NONE) {
        if (EMIT.run != kind || EMIT.runcount > EMIT.maxprim) {
            end_run();
            glBegin(kind == RUN_TRIANGLES ? GL_TRIANGLES : GL_QUADS);
            EMIT.run = kind;
            EMIT.runcount = 0;
        }
        EMIT.runcount++;
    } else {
        end_run();
        glBegin(GL_TRIANGLE_FAN);
    }
    if (!(cls & (ZIZ_CLASS_SHADED | ZIZ_CLASS_TEXTURED)))
        set_colour(poly->red, poly->green, poly->blue);
    if (!(cls & ZIZ_CLASS_SMOOTH)) {
        if (!compile && !front)
            set_normal(-poly->normal[0], -poly->normal[1], -poly->normal[2]);
        else
            set_normal(poly->normal[0], poly->normal[1], poly->normal[2]);
    } else {
        EMIT.hasnormal = 0;
    }
    const ZIZpolytex* texture = poly->texture;
    int i = 0;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next, i++) {
        const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
        if ((cls & ZIZ_CLASS_SMOOTH) && v->normal != nullptr) glNormal3fv(v->normal);
        if (textured) {
            // A texture record holds one coordinate pair per corner; a ring
            // that has grown since reads no further than the record.
            if (texture->u != nullptr && texture->v != nullptr && i < texture->count)
                glTexCoord2f(texture->u[i], texture->v[i]);
        } else if (cls & ZIZ_CLASS_SHADED) {
            set_colour(v->red, v->green, v->blue);
        }
        glVertex3fv(v->position);
    }
    if (kind == RUN_NONE) glEnd();
}

void _ZIZdlist_finish() {
    end_run();
    set_texturing(false);
    set_alphatest(false);
    set_lighting(true);
}

/* ---- Tables and lists --------------------------------------------------- */

void _ZIZdlist_freetables(ZIZobject* object) {
    if (object == nullptr) return;
    ZIZfree(object->polyorder);
    object->polyorder = nullptr;
    free_arrays(object);
    for (int cls = 0; cls < ZIZ_RENDER_CLASSES; cls++) {
        ZIZfree(object->classtables[cls]);
        object->classtables[cls] = nullptr;
        object->classcounts[cls] = 0;
    }
    object->changehook = nullptr;
}

bool _ZIZdlist_compile(ZIZobject* object) {
    return compile_object(object, GL_COMPILE);
}

bool _ZIZdlist_compileexecute(ZIZobject* object) {
    return compile_object(object, GL_COMPILE_AND_EXECUTE);
}

void _ZIZdlist_delete(ZIZobject* object) {
    if (object == nullptr) return;
    if ((object->displaylist != 0 || object->displaylist2 != 0) && _ZIZgl_ensurecurrent()) {
        if (object->displaylist != 0) glDeleteLists(object->displaylist, 1);
        if (object->displaylist2 != 0) glDeleteLists(object->displaylist2, 1);
    }
    object->displaylist = 0;
    object->displaylist2 = 0;
    object->changehook = nullptr;
    // The list was the object's drawing: without it the object is drawn the
    // normal way again (sorted afresh), or it would stay invisible for good.
    if (object->draw == _ZIZgl_calllist) object->draw = nullptr;
}

int _ZIZdlist_maxprim() {
    if (EMIT.maxprim == 0) {
        const char* text = std::getenv(DLIST_MAXPRIM_ENV);
        long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
        if (value <= 0) value = ZIZ_DEFAULT_MAXPRIM;
        // One more than the maximum is counted in a run: keep that sum an int.
        if (value > INT_MAX - 1) value = INT_MAX - 1;
        EMIT.maxprim = (s32)value;
    }
    return EMIT.maxprim;
}

void _ZIZdlist_reset() {
    reset_emission();
    EMIT.maxprim = 0;
    _ZIZdlist_usebuffers(true);
}

/* ---- Helpers ------------------------------------------------------------ */

static void reset_emission() {
    EMIT.hastexture = 0;
    EMIT.texture = 0;
    EMIT.run = RUN_NONE;
    EMIT.runcount = 0;
    EMIT.hascolour = 0;
    EMIT.hasnormal = 0;
    EMIT.twosided = -1;
    EMIT.texturing = 0;
    EMIT.alphatest = 0;
    EMIT.lighting = 1;
}

static void end_run() {
    if (EMIT.run != RUN_NONE) {
        glEnd();
        EMIT.run = RUN_NONE;
    }
}

/* Facing seen from the eye in the object's stored frame (the frame view
 * state's object-frame eye), against the reference centroid. */
static bool front_facing(const ZIZpoly* poly) {
    const float* eye = _ZIZview_state()->objecteye;
    float dot = 0.0f;
    for (int k = 0; k < 3; k++)
        dot += (eye[k] - poly->refcentroid[k]) * poly->normal[k];
    return dot >= 0.0f;
}

static void set_colour(u8 r, u8 g, u8 b) {
    if (EMIT.hascolour && EMIT.colour[0] == r && EMIT.colour[1] == g && EMIT.colour[2] == b) return;
    glColor3ub(r, g, b);
    EMIT.hascolour = 1;
    EMIT.colour[0] = r;
    EMIT.colour[1] = g;
    EMIT.colour[2] = b;
}

/* The polygons of a flat surface share one normal: it is sent once for all
 * of them, as colours are. */
static void set_normal(float x, float y, float z) {
    if (EMIT.hasnormal && EMIT.normal[0] == x && EMIT.normal[1] == y && EMIT.normal[2] == z) return;
    glNormal3f(x, y, z);
    EMIT.hasnormal = 1;
    EMIT.normal[0] = x;
    EMIT.normal[1] = y;
    EMIT.normal[2] = z;
}

/* Textures are modulated by the current colour: turning texturing on makes
 * it white (and remembered as such, so a later polygon of that colour is
 * not skipped). */
static void set_texturing(bool on) {
    if (on == (EMIT.texturing != 0)) return;
    if (on) {
        glEnable(GL_TEXTURE_2D);
        set_colour(255, 255, 255);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    EMIT.texturing = on ? 1 : 0;
}

static void set_alphatest(bool on) {
    if (on == (EMIT.alphatest != 0)) return;
    if (on)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
    EMIT.alphatest = on ? 1 : 0;
}

static void set_lighting(bool on) {
    if (on == (EMIT.lighting != 0)) return;
    if (on)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    EMIT.lighting = on ? 1 : 0;
}

/* Each entry is followed by every later entry alike to it (equal key),
 * moved up by swapping in the order found; the walk goes on after the
 * group. With few distinct keys (no more than twice the bits of the count)
 * the scan is run as it stands, on group numbers handed out through a
 * small table as the keys are read: no sort at all. With more, the walk is
 * done without scanning: the entries are sorted by key once (a radix sort,
 * stable, so each key's entries stay in table order), which numbers the
 * groups and lists their members, and each entry's position is kept, so
 * the group of the entry at i is found by its members' present positions.
 * In position order the j-th alike entry is the one the scan would meet
 * j-th, and the scan would swap it with the entry at i + j: the same swaps,
 * so the same groups in the same order, at a cost of sorting each group's
 * positions once instead of a pass over the rest of the table per group
 * (quadratic when most keys differ and a few repeat far apart).
 *
 * The swaps also scramble the entries inside each later group; only the
 * groups and their order are kept from them, and each group's entries are
 * then put back in table order (the order the object lists them, after any
 * earlier grouping). Drawing a group so walks the object's vertices
 * forward instead of jumping about them, which the rasteriser's caches
 * repay; the entries of one group share their colour or image. */
struct KeyedEntry {
    std::uint64_t key;
    s32 entry;
};

/* A stable sort by one counting pass per key byte in which the keys
 * differ; byte b of an element's key is byte(e, b). The counts of every
 * byte are taken in one pass before the first move. */
template <class Element, class Byte>
static void radix_sort(Work<Element>& v, int bytes, Byte byte) {
    const size_t count = v.size();
    std::vector<size_t> counts((size_t)bytes * 256, 0);
    for (const Element& e : v)
        for (int b = 0; b < bytes; b++)
            counts[(size_t)b * 256 + byte(e, b)]++;
    Work<Element> other(count);
    for (int b = 0; b < bytes; b++) {
        size_t* c = &counts[(size_t)b * 256];
        if (c[byte(v[0], b)] == count) continue; // one value: nothing moves
        size_t place = 0;
        for (int x = 0; x < 256; x++) {
            const size_t n = c[x];
            c[x] = place;
            place += n;
        }
        for (const Element& e : v)
            other[c[byte(e, b)]++] = e;
        v.swap(other);
    }
}

/* The keys met more than once: their entries, key after key, each key's
 * entries in table order, and where each key's entries start (with one
 * more start at the end). The entries are sorted by key (stable, so each
 * key's entries stay in table order) and only the runs of one key longer
 * than one are kept: with a colour of its own for most polygons, most
 * entries take no part in the grouping. Keys of 32 bits (the colours)
 * travel with their entry in one 64-bit word, half the traffic of the
 * sort. */
static void repeated_keys(const Work<std::uint64_t>& keys, Work<s32>& members,
                          Work<s32>& starts) {
    const size_t count = keys.size();
    // Room for the most there can be, taken once: the pages beyond what is
    // written are never touched.
    members.clear();
    members.reserve(count);
    starts.clear();
    starts.reserve(count / 2 + 1);
    // Appends the run [m, end) of the sorted entries when it is a group.
    auto keep = [&members, &starts](size_t m, size_t end, auto entry) {
        if (end - m < 2) return;
        starts.push_back((s32)members.size());
        for (size_t x = m; x < end; x++)
            members.push_back(entry(x));
    };
    std::uint64_t all = 0;
    for (const std::uint64_t k : keys)
        all |= k;
    if (all >> 32 == 0) {
        // Only the entries whose colour (the key's low three bytes) is met
        // more than once can be alike to another: a map of one bit per
        // colour met and one per colour met again finds them in two passes,
        // and only they are sorted. With a colour of its own for most
        // polygons they are a few in a hundred. Every key met more than
        // once has all its entries among them, in table order, so the
        // groups are those a sort of every entry finds.
        constexpr size_t kWords = ((size_t)1 << 24) / 64;
        std::vector<std::uint64_t> met(kWords, 0), again(kWords, 0);
        for (const std::uint64_t k : keys) {
            const size_t w = (size_t)(k & 0xffffffu) >> 6;
            const std::uint64_t bit = (std::uint64_t)1 << (k & 63);
            again[w] |= met[w] & bit;
            met[w] |= bit;
        }
        Work<std::uint64_t> packed;
        packed.reserve(count);
        for (size_t j = 0; j < count; j++)
            if (again[(size_t)(keys[j] & 0xffffffu) >> 6] >> (keys[j] & 63) & 1)
                packed.push_back(keys[j] << 32 | (std::uint64_t)j);
        const size_t candidates = packed.size();
        if (candidates > 0)
            radix_sort(packed, 4, [](std::uint64_t e, int b) { return (size_t)(e >> (32 + 8 * b)) & 0xff; });
        for (size_t m = 0; m < candidates;) {
            size_t end = m + 1;
            while (end < candidates && packed[end] >> 32 == packed[m] >> 32)
                end++;
            keep(m, end, [&packed](size_t x) { return (s32)(packed[x] & 0xffffffffu); });
            m = end;
        }
    } else {
        Work<KeyedEntry> keyed(count);
        for (size_t j = 0; j < count; j++)
            keyed[j] = {keys[j], (s32)j};
        radix_sort(keyed, 8, [](const KeyedEntry& e, int b) { return (size_t)(e.key >> (8 * b)) & 0xff; });
        for (size_t m = 0; m < count;) {
            size_t end = m + 1;
            while (end < count && keyed[end].key == keyed[m].key)
                end++;
            keep(m, end, [&keyed](size_t x) { return keyed[x].entry; });
            m = end;
        }
    }
    starts.push_back((s32)members.size());
}

/* Each entry's group number, numbered by first sight, when there are no
 * more than `most` distinct keys (at most 64); false as soon as there are
 * more. The keys live in an open-addressed table of twice that many slots;
 * a key equal to the one before it (runs are common) skips the table. */
static bool number_few(const Work<std::uint64_t>& keys, Work<s32>& groupof, size_t most,
                       size_t* groups) {
    constexpr size_t kSlots = 128;
    std::uint64_t slotkey[kSlots];
    s32 slotgroup[kSlots];
    for (s32& g : slotgroup)
        g = -1;
    size_t found = 0;
    const size_t count = keys.size();
    std::uint64_t previous = 0;
    s32 group = -1;
    for (size_t j = 0; j < count; j++) {
        const std::uint64_t k = keys[j];
        if (group < 0 || k != previous) {
            size_t slot = (size_t)((k * 0x9E3779B97F4A7C15ull) >> 57);
            while (slotgroup[slot] >= 0 && slotkey[slot] != k)
                slot = (slot + 1) & (kSlots - 1);
            if (slotgroup[slot] < 0) {
                if (found == most) return false;
                slotkey[slot] = k;
                slotgroup[slot] = (s32)found++;
            }
            group = slotgroup[slot];
            previous = k;
        }
        groupof[j] = group;
    }
    *groups = found;
    return true;
}

/* The scan's result when the groups are few. At the head of what is left
 * the scan pulls every later member of the head's group up behind it,
 * swapping each with the first entry not pulled; so the group ends up
 * whole, in table order once sorted, and the others follow in the order
 * the swaps leave them. Those behave as a queue: an entry not of the group
 * joins its back, and each member found sends the entry at its front to
 * the back. The queue is played out here, and the group is written from a
 * list of its members made beforehand in table order, with no swap and no
 * sort; each entry carries its group so a pass reads one array. */
static void group_few(s32* table, s32 count, const Work<s32>& groupof, size_t groups) {
    Work<s32> members((size_t)count); // by group, each in table order
    std::vector<s32> start(groups + 1, 0);
    for (s32 j = 0; j < count; j++)
        start[(size_t)groupof[(size_t)j] + 1]++;
    for (size_t g = 0; g < groups; g++)
        start[g + 1] += start[g];
    {
        std::vector<s32> fill(start.begin(), start.end() - 1);
        for (s32 j = 0; j < count; j++)
            members[(size_t)fill[(size_t)groupof[(size_t)j]]++] = j;
    }
    // Entry j with its group in the high half. The passes go back and forth
    // between two arrays, the queue of one pass being the next one's
    // sequence. Each step first writes the entry at the back, so the front
    // read of an empty queue reads that entry.
    Work<std::uint64_t> one((size_t)count), two((size_t)count);
    for (s32 j = 0; j < count; j++)
        one[(size_t)j] = (std::uint64_t)groupof[(size_t)j] << 32 | (std::uint32_t)j;
    Work<s32> grouped((size_t)count);
    const std::uint64_t* seq = one.data();
    std::uint64_t* queue = two.data();
    std::uint64_t* spare = one.data();
    size_t out = 0, length = (size_t)count;
    while (length > 0) {
        const std::uint64_t head = seq[0] >> 32;
        for (s32 m = start[(size_t)head]; m < start[(size_t)head + 1]; m++)
            grouped[out++] = table[members[(size_t)m]];
        size_t front = 0, back = 0;
        for (size_t j = 1; j < length; j++) {
            const std::uint64_t e = seq[j];
            const bool member = e >> 32 == head;
            const bool turn = member && front < back;
            queue[back] = e;
            const std::uint64_t first = queue[front];
            queue[back] = member ? first : e;
            back += (size_t)(!member || turn);
            front += (size_t)turn;
        }
        length = back - front;
        seq = queue + front;
        std::swap(queue, spare);
    }
    std::memcpy(table, grouped.data(), (size_t)count * sizeof(s32));
}

static void group_by(s32* table, s32 count, const Work<std::uint64_t>& keys) {
    if (count < 2) return;
    size_t log2count = 1;
    while (((size_t)1 << log2count) < (size_t)count)
        log2count++;
    Work<s32> groupof((size_t)count);
    size_t groups = 0;
    if (number_few(keys, groupof, 2 * log2count, &groups)) {
        // One key, or every key its own: the scan would swap nothing.
        if (groups == 1 || groups == (size_t)count) return;
        group_few(table, count, groupof, groups);
        return;
    }
    Work<s32> members; // the entries of each repeated key, in table order
    Work<s32> starts;
    repeated_keys(keys, members, starts);
    const size_t repeated = starts.size() - 1;
    if (repeated == 0) return;
    // Each entry's group among the repeated keys, or -1: an entry alike to
    // no other stays where the swaps leave it, and the walk takes no look
    // at a group for it (most entries, when most colours are their own).
    Work<s32>& group = groupof;
    std::fill(group.begin(), group.end(), -1);
    for (size_t g = 0; g < repeated; g++)
        for (s32 m = starts[g]; m < starts[g + 1]; m++)
            group[(size_t)members[(size_t)m]] = (s32)g;
    // The walk goes from one place holding an entry of a group not yet
    // gathered to the next, found in a map of one bit a place; the places
    // in between hold entries alike to none, which the scan passes over.
    // The swaps keep the map: a place gets its bit when an entry of a group
    // still to come is moved to it and loses it when the entry moves on or
    // its group is gathered. So the walk costs the groups' members and the
    // swaps, not the table.
    std::vector<std::uint64_t> waiting(((size_t)count + 63) / 64, 0);
    std::vector<u8> gathered(repeated, 0);
    auto mark = [&waiting](s32 place, bool on) {
        const std::uint64_t bit = (std::uint64_t)1 << (place & 63);
        std::uint64_t& word = waiting[(size_t)place >> 6];
        word = on ? word | bit : word & ~bit;
    };
    auto next_waiting = [&waiting, count](s32 from) {
        size_t w = (size_t)from >> 6;
        if (w >= waiting.size()) return count;
        std::uint64_t word = waiting[w] & (~(std::uint64_t)0 << (from & 63));
        while (word == 0) {
            if (++w == waiting.size()) return count;
            word = waiting[w];
        }
        return (s32)(w * 64 + (size_t)__builtin_ctzll(word));
    };
    for (const s32 e : members)
        mark(e, true);
    Work<s32> at((size_t)count), where((size_t)count);
    for (s32 j = 0; j < count; j++)
        at[(size_t)j] = where[(size_t)j] = j;
    // The places whose entry changed; when they are few only they are
    // written back.
    std::vector<s32> changed;
    changed.reserve(2 * members.size());
    std::vector<s32> alike;
    for (s32 i = next_waiting(0); i < count;) {
        const s32 e = at[(size_t)i];
        const s32 g = group[(size_t)e];
        gathered[(size_t)g] = 1;
        alike.clear();
        for (s32 m = starts[(size_t)g]; m < starts[(size_t)g + 1]; m++)
            if (members[(size_t)m] != e) alike.push_back(where[(size_t)members[(size_t)m]]);
        std::sort(alike.begin(), alike.end());
        s32 k = i + 1;
        for (const s32 p : alike) {
            const s32 moved = at[(size_t)k], found = at[(size_t)p];
            at[(size_t)k] = found;
            where[(size_t)found] = k;
            at[(size_t)p] = moved;
            where[(size_t)moved] = p;
            mark(k, false);
            const s32 h = group[(size_t)moved];
            mark(p, h >= 0 && !gathered[(size_t)h]);
            changed.push_back(p);
            k++;
        }
        mark(i, false);
        // The group in table order; its places are not looked up again.
        for (s32 m = starts[(size_t)g]; m < starts[(size_t)g + 1]; m++) {
            at[(size_t)(i + m - starts[(size_t)g])] = members[(size_t)m];
            changed.push_back(i + m - starts[(size_t)g]);
        }
        i = next_waiting(k);
    }
    if (changed.size() < (size_t)count / 4) {
        std::vector<s32> values(changed.size());
        for (size_t c = 0; c < changed.size(); c++)
            values[c] = table[at[(size_t)changed[c]]];
        for (size_t c = 0; c < changed.size(); c++)
            table[changed[c]] = values[c];
        return;
    }
    Work<s32> grouped((size_t)count);
    for (s32 p = 0; p < count; p++)
        grouped[(size_t)p] = table[at[(size_t)p]];
    std::memcpy(table, grouped.data(), (size_t)count * sizeof(s32));
}

static std::uint64_t colour_key(const ZIZpoly* p) {
    return (std::uint64_t)p->red | (std::uint64_t)p->green << 8 | (std::uint64_t)p->blue << 16 | (std::uint64_t)p->flagbyte << 24;
}

/* Polygons without an image are alike among themselves only. */
static std::uint64_t image_key(const ZIZpoly* p) {
    const ZIZbitmap* image = p->texture != nullptr ? p->texture->image : nullptr;
    return image != nullptr ? (std::uint64_t)image->glid : (std::uint64_t)1 << 40;
}

/* A list keeps a colour set inside glBegin/glEnd as a value of every
 * vertex of the run, where one set between runs is kept once as state.
 * So when a long stretch of the grouped table shares a colour, the run is
 * closed and the colour set before the next one opens: the stretch's
 * vertices are stored without it and cost less to draw each time the list
 * is called. Short stretches keep the colour inside, where closing the run
 * would cost more than it saves. The same colours reach the same vertices. */
#define DLIST_COLOUR_STRETCH 64

static void colour_between_runs(const ZIZobject* object, const s32* table, s32 k, s32* end,
                                int cls) {
    const ZIZpoly* first = object->polyorder[table[k]];
    const s32 count = object->classcounts[cls];
    s32 j = k + 1;
    while (j < count) {
        const ZIZpoly* p = object->polyorder[table[j]];
        if (p->red != first->red || p->green != first->green || p->blue != first->blue) break;
        j++;
    }
    *end = j;
    if (j - k < DLIST_COLOUR_STRETCH) return;
    if (EMIT.hascolour && EMIT.colour[0] == first->red && EMIT.colour[1] == first->green &&
        EMIT.colour[2] == first->blue)
        return;
    end_run();
    set_colour(first->red, first->green, first->blue);
}

/* One class: its state, then its polygons in table order (immediate mode
 * only those facing the eye, and two-sided ones), the open run closed at
 * the end. Each polygon's facing is tested once. */
static void emit_class(ZIZobject* object, int cls, u8 compile) {
    _ZIZdlist_material(cls, compile);
    if (!compile && batchable(cls, object->classcounts[cls]) && emit_batched(object, cls)) return;
    const s32* table = object->classtables[cls];
    const bool flatcolour = compile && !(cls & (ZIZ_CLASS_SHADED | ZIZ_CLASS_TEXTURED));
    s32 groupend = 0;
    for (s32 k = 0; k < object->classcounts[cls]; k++) {
        ZIZpoly* poly = object->polyorder[table[k]];
        if (flatcolour && k == groupend) colour_between_runs(object, table, k, &groupend, cls);
        const bool front = compile || front_facing(poly);
        if (front || (cls & ZIZ_CLASS_TWOSIDED)) emit_polygon(poly, cls, compile, front);
    }
    if (cls & (ZIZ_CLASS_TRIANGLE | ZIZ_CLASS_QUAD)) end_run();
}

/* ---- Batched emission --------------------------------------------------- */

/* A class of many untextured triangles or quads is sent from vertex arrays
 * instead of one call per vertex: the polygons that are drawn are gathered,
 * in table order, into one array of corners (position, normal, colour),
 * copied from the class's kept arrays (below) or, for a class that keeps
 * none, read live from the polygons and vertices as the per-vertex calls
 * would read them, and drawn as GL_TRIANGLES or GL_QUADS in runs of at most the
 * maximum plus one primitives, exactly the runs the per-vertex calls make.
 * What OpenGL draws is the same: the same primitives in the same order with
 * the same normals and colours. A smooth corner whose vertex has no normal
 * takes the normal current before it, as it would between glBegin and
 * glEnd. Afterwards the current colour and normal are set to the last ones
 * sent, as the per-vertex calls would leave them. The array is kept from
 * frame to frame and only grows. Small classes are not worth the array
 * set-up; a class with a ring whose length is not its shape's (not made by
 * the engine) is left to the per-vertex calls, whose runs it would upset
 * in their own way. */
#define DLIST_BATCH_MIN 32

/* Colours go as floats made the way glColor3ub makes them (byte / 255):
 * OpenGL's own conversion of byte arrays may round the last bit
 * differently. */
struct Corner {
    float position[3];
    float normal[3];
    float colour[3];
};

static float colour_float(u8 c) {
    return (float)c / 255.0f;
}

static u8 colour_byte(float c) {
    return (u8)std::lround(c * 255.0f);
}

static std::vector<Corner>& batch_buffer() {
    static std::vector<Corner> buffer;
    return buffer;
}

static bool batchable(int cls, s32 count) {
    return count >= DLIST_BATCH_MIN && !(cls & ZIZ_CLASS_TEXTURED) &&
           (cls & (ZIZ_CLASS_TRIANGLE | ZIZ_CLASS_QUAD));
}

/* The corners of the polygons drawn, read live from the polygons and
 * vertices as the per-vertex calls would read them; false for a ring whose
 * length is not its shape's. */
static bool gather_live(ZIZobject* object, int cls, Corner* out, size_t* sent) {
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const s32 count = object->classcounts[cls];
    const s32* table = object->classtables[cls];
    const bool smooth = (cls & ZIZ_CLASS_SMOOTH) != 0;
    const bool vertexcolours = (cls & ZIZ_CLASS_SHADED) != 0;
    const bool twosided = (cls & ZIZ_CLASS_TWOSIDED) != 0;
    // The current normal and colour as the per-vertex calls would have them.
    float normal[3] = {0.0f, 0.0f, 0.0f};
    bool normal_known = false;
    u8 colour[3] = {255, 255, 255};
    size_t n = 0;
    for (s32 k = 0; k < count; k++) {
        const ZIZpoly* poly = object->polyorder[table[k]];
        const bool front = front_facing(poly);
        if (!front && !twosided) continue;
        if (!smooth) {
            const float sign = front ? 1.0f : -1.0f;
            for (int c = 0; c < 3; c++)
                normal[c] = sign * poly->normal[c];
            normal_known = true;
        }
        if (!vertexcolours) {
            colour[0] = poly->red;
            colour[1] = poly->green;
            colour[2] = poly->blue;
        }
        int i = 0;
        for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next, i++) {
            if (i == corners) return false;
            const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
            Corner& corner = out[n + (size_t)i];
            if (smooth) {
                if (v->normal != nullptr) {
                    std::memcpy(normal, v->normal, sizeof normal);
                    normal_known = true;
                } else if (!normal_known) {
                    glGetFloatv(GL_CURRENT_NORMAL, normal);
                    normal_known = true;
                }
            }
            if (vertexcolours) {
                colour[0] = v->red;
                colour[1] = v->green;
                colour[2] = v->blue;
            }
            std::memcpy(corner.position, v->position, sizeof corner.position);
            std::memcpy(corner.normal, normal, sizeof corner.normal);
            for (int c = 0; c < 3; c++)
                corner.colour[c] = colour_float(colour[c]);
        }
        if (i != corners) return false;
        n += (size_t)corners;
    }
    *sent = n;
    return true;
}

/* ---- Kept arrays -------------------------------------------------------- */

/* What the gather makes of a class is the same every frame but for which
 * polygons face the eye: the class's corners are made once, in table order,
 * when the class is first drawn, and kept with the tables, so a frame reads
 * contiguous arrays instead of the polygon, ring and vertex records in
 * colour order. Beside them each polygon's reference centroid and normal,
 * for the facing test. They go with the tables (the change hook), so any
 * edit of the object's geometry, colours or textures makes them afresh.
 * A class whose rings are not their shape's length, or whose smooth corners
 * lack a normal (which would take the one current before it), keeps none
 * and is gathered live.
 *
 * Where the context has buffer objects the corners are kept in one of
 * them, written once, and a frame sends only the numbers of the corners it
 * draws: OpenGL then reads the corners where they already are instead of
 * taking a fresh copy of every corner drawn, every frame. Without buffer
 * objects the corners are kept in memory and the drawn ones copied into
 * the batch array. */
struct ClassArrays {
    bool usable = false;
    std::vector<Corner> front; /* corners of each polygon as drawn facing the eye */
    std::vector<Corner> back;  /* flat two-sided classes: the same, normal turned */
    Work<float> plane;         /* 6 per polygon: reference centroid, normal */
    GLuint buffer = 0;         /* the buffer object holding front then back; 0: memory */
    size_t bufferbytes = 0;    /* its size */
    u32 generation = 0;        /* the context it was made in */
    bool hasback = false;      /* the buffer holds the turned corners after the front */
};

struct ObjectArrays {
    std::unique_ptr<ClassArrays> classes[ZIZ_CLASS_COUNT];
    /* Per polygon in list order, made with the first class filled at its
     * places (not one that holds the object in list order) and dropped once
     * every class has drawn: its class and its place in its
     * class's table. The fill walks the polygons in list order, the order
     * their records were made in, and writes each one's corners at its
     * place: grouped by colour the table order jumps about the records, and
     * reading them so costs the first frame more than the writing. */
    Work<u8> classof;
    Work<s32> place;
};

/* The class and table place of every polygon, when not made yet. */
static void place_polygons(ObjectArrays& arrays, const ZIZobject* object) {
    if (!arrays.classof.empty()) return;
    size_t n = 0;
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++)
        n += (size_t)object->classcounts[cls];
    arrays.classof.resize(n);
    arrays.place.resize(n);
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++) {
        const s32* table = object->classtables[cls];
        for (s32 k = 0; k < object->classcounts[cls]; k++) {
            arrays.classof[(size_t)table[k]] = (u8)cls;
            arrays.place[(size_t)table[k]] = k;
        }
    }
}

/* The buffer-object entry points of the engine's context, looked up once
 * per context; present is false when it lacks any (then the corners stay
 * in memory). */
struct BufferCalls {
    bool looked = false;
    u32 generation = 0;
    bool present = false;
    PFNGLGENBUFFERSPROC gen = nullptr;
    PFNGLDELETEBUFFERSPROC del = nullptr;
    PFNGLBINDBUFFERPROC bind = nullptr;
    PFNGLBUFFERDATAPROC data = nullptr;
    PFNGLMAPBUFFERRANGEPROC map = nullptr;
    PFNGLUNMAPBUFFERPROC unmap = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC drawrange = nullptr;
};

static struct {
    BufferCalls calls;
    bool allowed = true; /* tests turn buffer objects off */
    /* The largest buffer given up, kept for the next class to fill: an
     * edited object makes its arrays again at once, and a fresh buffer of
     * that size would be faulted in page by page, costing its first frame
     * several later ones. */
    GLuint spare = 0;
    size_t sparebytes = 0;
    u32 sparegeneration = 0;
} BUFFERS;

/* The entry points when the engine's context is current and has them;
 * null otherwise. */
static const BufferCalls* buffer_calls() {
    if (!BUFFERS.allowed) return nullptr;
    HGLRC context = _ZIZwindow_glcontext();
    if (context == nullptr || wglGetCurrentContext() != context) return nullptr;
    BufferCalls& c = BUFFERS.calls;
    const u32 generation = _ZIZwindow_glgeneration();
    if (!c.looked || c.generation != generation) {
        c = BufferCalls{};
        c.looked = true;
        c.generation = generation;
        c.gen = (PFNGLGENBUFFERSPROC)wglGetProcAddress("glGenBuffers");
        c.del = (PFNGLDELETEBUFFERSPROC)wglGetProcAddress("glDeleteBuffers");
        c.bind = (PFNGLBINDBUFFERPROC)wglGetProcAddress("glBindBuffer");
        c.data = (PFNGLBUFFERDATAPROC)wglGetProcAddress("glBufferData");
        c.map = (PFNGLMAPBUFFERRANGEPROC)wglGetProcAddress("glMapBufferRange");
        c.unmap = (PFNGLUNMAPBUFFERPROC)wglGetProcAddress("glUnmapBuffer");
        c.drawrange = (PFNGLDRAWRANGEELEMENTSPROC)wglGetProcAddress("glDrawRangeElements");
        c.present = c.gen != nullptr && c.del != nullptr && c.bind != nullptr &&
                    c.data != nullptr && c.map != nullptr && c.unmap != nullptr &&
                    c.drawrange != nullptr;
    }
    return c.present ? &c : nullptr;
}

void _ZIZdlist_usebuffers(bool on) {
    BUFFERS.allowed = on;
}

/* A buffer given up: kept as the spare when it is the largest, else
 * deleted. A name from an earlier context went with it. */
static void give_up_buffer(GLuint buffer, size_t bytes, u32 generation) {
    if (buffer == 0 || generation != _ZIZwindow_glgeneration() || !_ZIZgl_ensurecurrent())
        return;
    const BufferCalls* calls = buffer_calls();
    if (calls == nullptr) return;
    if (BUFFERS.sparegeneration != generation) BUFFERS.spare = 0;
    if (BUFFERS.spare != 0 && BUFFERS.sparebytes >= bytes) {
        calls->del(1, &buffer);
        return;
    }
    if (BUFFERS.spare != 0) calls->del(1, &BUFFERS.spare);
    BUFFERS.spare = buffer;
    BUFFERS.sparebytes = bytes;
    BUFFERS.sparegeneration = generation;
}

/* The largest corner array given up, kept for the next one to be made (as
 * the spare buffer above, for contexts without buffer objects). */
static std::vector<Corner>& spare_corners() {
    static std::vector<Corner> spare;
    return spare;
}

static void free_class(ClassArrays& a) {
    std::vector<Corner>& spare = spare_corners();
    if (a.front.capacity() > spare.capacity()) spare.swap(a.front);
    give_up_buffer(a.buffer, a.bufferbytes, a.generation);
    a.buffer = 0;
}

/* Every class has drawn, so has made its arrays (or keeps none): the
 * per-polygon places they were made from are not needed until a class
 * makes them again (place_polygons makes them afresh then), and on a large
 * object they are megabytes held for nothing. */
static void drop_places(ZIZobject* object) {
    auto* arrays = static_cast<ObjectArrays*>(object->drawarrays);
    if (arrays == nullptr) return;
    Work<u8>().swap(arrays->classof);
    Work<s32>().swap(arrays->place);
}

static void free_arrays(ZIZobject* object) {
    auto* arrays = static_cast<ObjectArrays*>(object->drawarrays);
    if (arrays == nullptr) return;
    for (std::unique_ptr<ClassArrays>& a : arrays->classes)
        if (a != nullptr) free_class(*a);
    delete arrays;
    object->drawarrays = nullptr;
}

/* One polygon's plane (6 floats) and corners (corners of them); false for
 * a ring that is not its shape's length or a smooth corner without a
 * normal. */
static inline bool polygon_corners(const ZIZpoly* poly, int corners, bool smooth,
                                   bool vertexcolours, float* plane, Corner* out) {
    std::memcpy(plane, poly->refcentroid, 3 * sizeof(float));
    std::memcpy(plane + 3, poly->normal, 3 * sizeof(float));
    // A polygon's own colour is the same at every corner: made once.
    const float flat[3] = {colour_float(poly->red), colour_float(poly->green),
                           colour_float(poly->blue)};
    int i = 0;
    for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next, i++) {
        if (i == corners) return false;
        const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
        if (smooth && v->normal == nullptr) return false;
        Corner& corner = out[i];
        std::memcpy(corner.position, v->position, sizeof corner.position);
        std::memcpy(corner.normal, smooth ? v->normal : poly->normal, sizeof corner.normal);
        if (vertexcolours) {
            corner.colour[0] = colour_float(v->red);
            corner.colour[1] = colour_float(v->green);
            corner.colour[2] = colour_float(v->blue);
        } else {
            std::memcpy(corner.colour, flat, sizeof corner.colour);
        }
    }
    return i == corners;
}

/* Each polygon is a chain of records (polygon, ring, vertices) whose next
 * link is known only once the last is read: the walks ask for them some
 * polygons ahead, a link at a time, so that their reads overlap instead of
 * waiting one after another. The vertices are asked for sixteen polygons
 * ahead: with the corners written in grouped order all over the arrays, a
 * shorter lead left the reads waiting. */
static inline void ask_ahead(ZIZpoly* const* polys, size_t j, size_t n) {
    if (j + 64 < n) {
        __builtin_prefetch(polys[j + 64]);
        __builtin_prefetch(reinterpret_cast<const char*>(polys[j + 64]) + 64);
    }
    if (j + 32 < n) __builtin_prefetch(polys[j + 32]->ring);
    if (j + 16 < n) {
        for (const ZIZlistnode* node = polys[j + 16]->ring; node != nullptr; node = node->next)
            __builtin_prefetch(node->data);
    }
}

/* Whether the class holds every polygon of the object in list order (one
 * class, its grouping left the order as it was: a colour of its own for
 * every polygon, or one colour for all). */
static bool in_list_order(const ZIZobject* object, int cls, size_t polys) {
    const s32 count = object->classcounts[cls];
    if ((size_t)count != polys) return false;
    const s32* table = object->classtables[cls];
    for (s32 k = 0; k < count; k++)
        if (table[k] != k) return false;
    return true;
}

/* Bytes from a staging block to their place in the kept array, written
 * past the caches where the processor can: the kept array is far larger
 * than they are and is not read again before the frame draws it, so
 * loading each line of it only to overwrite it would double the traffic. */
static void stream_out(Corner* to, const Corner* from, size_t n) {
    const size_t bytes = n * sizeof(Corner);
#if defined(__SSE2__)
    if ((reinterpret_cast<std::uintptr_t>(to) & 15) == 0 && bytes % 16 == 0) {
        auto* d = reinterpret_cast<__m128i*>(to);
        const auto* s = reinterpret_cast<const __m128i*>(from);
        for (size_t b = 0; b < bytes / 16; b++)
            _mm_stream_si128(d + b, _mm_load_si128(s + b));
        return;
    }
#endif
    std::memcpy(to, from, bytes);
}

/* The streamed lines reach memory before anyone else (the driver's
 * threads) reads them. */
static void end_streams() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

/* The class's corners into out (count times the shape's corners) and, for
 * a flat two-sided class, the turned ones after them; the planes into the
 * record. False for a ring that is not its shape's length or a smooth
 * corner without a normal.
 *
 * A class that holds the whole object in list order (the common case of
 * one class of a colour per polygon) is written straight through: each
 * polygon's corners go after the last one's, a block of polygons at a time
 * past the caches. Otherwise the polygons are read in list order, each
 * one's corners written at its place in the table (see ObjectArrays). */
static bool fill_corners(ClassArrays& a, ObjectArrays& arrays, const ZIZobject* object, int cls,
                         Corner* out) {
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const s32 count = object->classcounts[cls];
    const bool smooth = (cls & ZIZ_CLASS_SMOOTH) != 0;
    const bool vertexcolours = (cls & ZIZ_CLASS_SHADED) != 0;
    const size_t total = (size_t)count * (size_t)corners;
    a.plane.resize((size_t)count * 6);
    size_t polys = 0;
    for (int c = 0; c < ZIZ_CLASS_COUNT; c++)
        polys += (size_t)object->classcounts[c];
    ZIZpoly* const* order = object->polyorder;
    if (in_list_order(object, cls, polys)) {
        // Sixteen polygons of three or four corners of 36 bytes make a
        // whole number of 64-byte lines.
        constexpr size_t kBlock = 16;
        alignas(64) Corner block[kBlock * 4];
        const size_t n = (size_t)count;
        for (size_t first = 0; first < n; first += kBlock) {
            const size_t end = std::min(n, first + kBlock);
            for (size_t j = first; j < end; j++) {
                ask_ahead(order, j, n);
                if (!polygon_corners(order[j], corners, smooth, vertexcolours, &a.plane[j * 6],
                                     block + (j - first) * (size_t)corners)) {
                    end_streams();
                    return false;
                }
            }
            stream_out(out + first * (size_t)corners, block, (end - first) * (size_t)corners);
        }
        end_streams();
    } else {
        place_polygons(arrays, object);
        const size_t n = arrays.classof.size();
        for (size_t j = 0; j < n; j++) {
            ask_ahead(order, j, n);
            if (arrays.classof[j] != cls) continue;
            const s32 k = arrays.place[j];
            if (!polygon_corners(order[j], corners, smooth, vertexcolours,
                                 &a.plane[(size_t)k * 6], out + (size_t)k * (size_t)corners))
                return false;
        }
    }
    if (a.hasback) {
        for (size_t n = 0; n < total; n++) {
            Corner& corner = out[total + n];
            corner = out[n];
            for (float& c : corner.normal)
                c = -c;
        }
    }
    return true;
}

/* The corners written straight into a buffer object (the spare when it is
 * large enough); false when no buffer can be had or mapped, or the class
 * keeps no arrays (the buffer is given up again). */
static bool fill_buffer(ClassArrays& a, ObjectArrays& arrays, const ZIZobject* object,
                        int cls, const BufferCalls& calls) {
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const size_t total = (size_t)object->classcounts[cls] * (size_t)corners;
    const size_t bytes = (a.hasback ? 2 : 1) * total * sizeof(Corner);
    const u32 generation = _ZIZwindow_glgeneration();
    GLuint buffer = 0;
    size_t size = 0;
    if (BUFFERS.spare != 0 && BUFFERS.sparegeneration == generation &&
        BUFFERS.sparebytes >= bytes) {
        buffer = BUFFERS.spare;
        size = BUFFERS.sparebytes;
        BUFFERS.spare = 0;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    if (buffer == 0) {
        calls.gen(1, &buffer);
        if (buffer == 0) return false;
        calls.bind(GL_ARRAY_BUFFER, buffer);
        calls.data(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, nullptr, GL_STATIC_DRAW);
        size = bytes;
    } else {
        calls.bind(GL_ARRAY_BUFFER, buffer);
    }
    auto* out = static_cast<Corner*>(
        glGetError() == GL_NO_ERROR
            ? calls.map(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes, GL_MAP_WRITE_BIT)
            : nullptr);
    bool filled = false;
    if (out != nullptr) {
        filled = fill_corners(a, arrays, object, cls, out);
        filled = calls.unmap(GL_ARRAY_BUFFER) == GL_TRUE && filled;
    }
    calls.bind(GL_ARRAY_BUFFER, 0);
    if (!filled) {
        give_up_buffer(buffer, size, generation);
        return false;
    }
    a.buffer = buffer;
    a.bufferbytes = size;
    a.generation = generation;
    return true;
}

/* The corners kept in memory. */
static bool fill_memory(ClassArrays& a, ObjectArrays& arrays, const ZIZobject* object,
                        int cls) {
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const size_t total = (size_t)object->classcounts[cls] * (size_t)corners;
    std::vector<Corner>& spare = spare_corners();
    if (spare.capacity() >= total) a.front.swap(spare);
    a.front.resize(total);
    if (a.hasback) a.back.resize(total);
    // The turned corners are written after the front ones: one array for
    // the fill, split in two afterwards.
    std::vector<Corner> both;
    Corner* out = a.front.data();
    if (a.hasback) {
        both.resize(2 * total);
        out = both.data();
    }
    if (!fill_corners(a, arrays, object, cls, out)) return false;
    if (a.hasback) {
        std::memcpy(a.front.data(), out, total * sizeof(Corner));
        std::memcpy(a.back.data(), out + total, total * sizeof(Corner));
    }
    return true;
}

/* The class's kept arrays, made on first use (again when the context they
 * were made in has gone, or buffer objects came or went); null when it
 * keeps none. */
static const ClassArrays* class_arrays(ZIZobject* object, int cls) {
    auto* arrays = static_cast<ObjectArrays*>(object->drawarrays);
    if (arrays == nullptr) object->drawarrays = arrays = new ObjectArrays;
    std::unique_ptr<ClassArrays>& slot = arrays->classes[cls];
    const BufferCalls* calls = buffer_calls();
    if (slot != nullptr && slot->usable &&
        ((slot->buffer != 0) != (calls != nullptr) ||
         (slot->buffer != 0 && slot->generation != _ZIZwindow_glgeneration()))) {
        free_class(*slot);
        slot = nullptr;
    }
    if (slot == nullptr) {
        slot = std::make_unique<ClassArrays>();
        slot->hasback = (cls & ZIZ_CLASS_TWOSIDED) && !(cls & ZIZ_CLASS_SMOOTH);
        slot->usable = (calls != nullptr && fill_buffer(*slot, *arrays, object, cls, *calls)) ||
                       fill_memory(*slot, *arrays, object, cls);
        if (!slot->usable) {
            free_class(*slot);
            *slot = ClassArrays{};
        }
    }
    return slot->usable ? slot.get() : nullptr;
}

/* The corners of the polygons drawn, from the kept arrays; the facing test
 * is the one of front_facing, term by term. */
static size_t gather_kept(const ClassArrays& a, int cls, s32 count, Corner* out) {
    const size_t corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const bool twosided = (cls & ZIZ_CLASS_TWOSIDED) != 0;
    const Corner* back = a.back.empty() ? a.front.data() : a.back.data();
    const float* eye = _ZIZview_state()->objecteye;
    const float* plane = a.plane.data();
    size_t n = 0;
    for (s32 k = 0; k < count; k++, plane += 6) {
        float dot = 0.0f;
        for (int c = 0; c < 3; c++)
            dot += (eye[c] - plane[c]) * plane[3 + c];
        const Corner* from;
        if (dot >= 0.0f)
            from = a.front.data();
        else if (twosided)
            from = back;
        else
            continue;
        std::memcpy(out + n, from + (size_t)k * corners, corners * sizeof(Corner));
        n += corners;
    }
    return n;
}

/* The numbers in the kept buffer of the corners drawn, the same facing
 * test, from table position *from on until room numbers are written or
 * the class ends; *from is left where the next call goes on. *last
 * receives the table position of the last polygon drawn and *lastfront
 * its facing. */
static size_t index_kept(const ClassArrays& a, int cls, s32 count, s32* from, size_t room,
                         GLuint* out, s32* last, bool* lastfront) {
    const GLuint corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const bool twosided = (cls & ZIZ_CLASS_TWOSIDED) != 0;
    const GLuint backstart = a.hasback ? (GLuint)count * corners : 0;
    const float* eye = _ZIZview_state()->objecteye;
    s32 k = *from;
    const float* plane = a.plane.data() + (size_t)k * 6;
    size_t n = 0;
    for (; k < count && n + corners <= room; k++, plane += 6) {
        float dot = 0.0f;
        for (int c = 0; c < 3; c++)
            dot += (eye[c] - plane[c]) * plane[3 + c];
        GLuint first = (GLuint)k * corners;
        if (dot >= 0.0f) {
            *lastfront = true;
        } else if (twosided) {
            first += backstart;
            *lastfront = false;
        } else {
            continue;
        }
        for (GLuint c = 0; c < corners; c++)
            out[n + c] = first + c;
        n += corners;
        *last = k;
    }
    *from = k;
    return n;
}

static std::vector<GLuint>& index_buffer() {
    static std::vector<GLuint> buffer;
    return buffer;
}

/* The runs of a class, from client arrays (ids null) or from the kept
 * buffer by corner numbers: at most the maximum plus one primitives each. */
static void draw_runs(int corners, size_t n, const GLuint* ids, GLuint highest,
                      const BufferCalls* calls) {
    const GLenum mode = corners == 3 ? GL_TRIANGLES : GL_QUADS;
    const size_t run = ((size_t)EMIT.maxprim + 1) * (size_t)corners;
    for (size_t first = 0; first < n; first += run) {
        const size_t len = n - first < run ? n - first : run;
        if (ids == nullptr)
            glDrawArrays(mode, (GLint)first, (GLsizei)len);
        else
            calls->drawrange(mode, 0, highest, (GLsizei)len, GL_UNSIGNED_INT, ids + first);
    }
}

/* Afterwards the current normal and colour are those of the last corner
 * sent, as the per-vertex calls would leave them (the arrays leave them
 * undefined). */
static void leave_current(int cls, const float normal[3], const u8 colour[3]) {
    glNormal3fv(normal);
    glColor3ub(colour[0], colour[1], colour[2]);
    EMIT.hascolour = 1;
    std::memcpy(EMIT.colour, colour, 3);
    if (cls & ZIZ_CLASS_SMOOTH) {
        EMIT.hasnormal = 0;
    } else {
        EMIT.hasnormal = 1;
        std::memcpy(EMIT.normal, normal, sizeof EMIT.normal);
    }
}

/* The corner arrays at base: an address in memory, or an offset into the
 * bound buffer object. */
static void set_pointers(std::uintptr_t base) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Corner),
                    reinterpret_cast<const void*>(base + offsetof(Corner, position)));
    glNormalPointer(GL_FLOAT, sizeof(Corner),
                    reinterpret_cast<const void*>(base + offsetof(Corner, normal)));
    glColorPointer(3, GL_FLOAT, sizeof(Corner),
                   reinterpret_cast<const void*>(base + offsetof(Corner, colour)));
}

static void clear_pointers() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

/* From the kept buffer: the corner numbers drawn, then the last corner's
 * values read back from its polygon, whose records the arrays were made
 * from. */
static void emit_from_buffer(ZIZobject* object, int cls, const ClassArrays& a) {
    const BufferCalls* calls = buffer_calls();
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const s32 count = object->classcounts[cls];
    // The numbers go a run at a time (the runs draw_runs would cut), so
    // their array is the size of one run rather than of the class: a class
    // of millions kept no megabytes of numbers between frames.
    const size_t run = std::min(((size_t)EMIT.maxprim + 1) * (size_t)corners,
                                (size_t)count * (size_t)corners);
    std::vector<GLuint>& ids = index_buffer();
    if (ids.size() < run) ids.resize(run);
    s32 last = -1;
    bool lastfront = true;
    s32 from = 0;
    size_t n = index_kept(a, cls, count, &from, run, ids.data(), &last, &lastfront);
    if (n == 0) return;
    calls->bind(GL_ARRAY_BUFFER, a.buffer);
    set_pointers(0);
    const GLuint highest = (GLuint)((a.hasback ? 2 : 1) * (size_t)count * (size_t)corners - 1);
    for (; n > 0; n = index_kept(a, cls, count, &from, run, ids.data(), &last, &lastfront))
        draw_runs(corners, n, ids.data(), highest, calls);
    clear_pointers();
    calls->bind(GL_ARRAY_BUFFER, 0);
    const ZIZpoly* poly = object->polyorder[object->classtables[cls][last]];
    const ZIZlistnode* node = poly->ring;
    while (node->next != nullptr)
        node = node->next;
    const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
    float normal[3];
    const bool turned = !lastfront && a.hasback;
    for (int c = 0; c < 3; c++)
        normal[c] = (cls & ZIZ_CLASS_SMOOTH) ? v->normal[c]
                    : turned                 ? -poly->normal[c]
                                             : poly->normal[c];
    const bool vertexcolours = (cls & ZIZ_CLASS_SHADED) != 0;
    const u8 colour[3] = {vertexcolours ? v->red : poly->red,
                          vertexcolours ? v->green : poly->green,
                          vertexcolours ? v->blue : poly->blue};
    leave_current(cls, normal, colour);
}

static bool emit_batched(ZIZobject* object, int cls) {
    end_run();
    const ClassArrays* kept = class_arrays(object, cls);
    if (kept != nullptr && kept->buffer != 0) {
        emit_from_buffer(object, cls, *kept);
        return true;
    }
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const s32 count = object->classcounts[cls];
    std::vector<Corner>& buffer = batch_buffer();
    if (buffer.size() < (size_t)count * (size_t)corners)
        buffer.resize((size_t)count * (size_t)corners);
    Corner* out = buffer.data();
    size_t n = 0;
    if (kept != nullptr)
        n = gather_kept(*kept, cls, count, out);
    else if (!gather_live(object, cls, out, &n))
        return false;
    if (n == 0) return true;
    set_pointers(reinterpret_cast<std::uintptr_t>(out));
    draw_runs(corners, n, nullptr, 0, nullptr);
    clear_pointers();
    const Corner& lastcorner = out[n - 1];
    const u8 colour[3] = {colour_byte(lastcorner.colour[0]), colour_byte(lastcorner.colour[1]),
                          colour_byte(lastcorner.colour[2])};
    leave_current(cls, lastcorner.normal, colour);
    return true;
}


/* The emission with every polygon into a new list; any earlier list or
 * tables of the object go first so nothing is left behind. */
static bool compile_object(ZIZobject* object, GLenum mode) {
    if (object == nullptr || !_ZIZgl_ensurecurrent()) return false;
    if (object->displaylist != 0 || object->displaylist2 != 0) _ZIZdlist_delete(object);
    if (object->polyorder != nullptr) _ZIZdlist_freetables(object);
    const GLuint list = glGenLists(1);
    if (list == 0) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glNewList(list, mode);
    reset_emission();
    (void)_ZIZdlist_maxprim();
    _ZIZdlist_emit_polys(object, 1);
    glEndList();
    _ZIZdlist_freetables(object);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        ZIZreport_fatal("Out of display list memory");
        return false;
    }
    object->displaylist = list;
    if (mode == GL_COMPILE) object->draw = _ZIZgl_calllist;
    object->changehook = _ZIZdlist_delete;
    return true;
}

