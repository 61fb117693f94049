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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/universe.h"
#include "core/viewstate.h"
#include "render/draw.h"
#include "render/gllight.h"
#include "render/texcache.h"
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

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void reset_emission();
static void end_run();
static bool front_facing(const ZIZpoly* poly);
static void set_colour(u8 r, u8 g, u8 b);
static void set_normal(float x, float y, float z);
static void set_texturing(bool on);
static void set_alphatest(bool on);
static void set_lighting(bool on);
static void group_by(s32* table, s32 count, ZIZpoly** order, std::uint64_t (*key)(const ZIZpoly*));
static std::uint64_t colour_key(const ZIZpoly* p);
static std::uint64_t image_key(const ZIZpoly* p);
static void emit_class(ZIZobject* object, int cls, u8 compile);
static void emit_polygon(ZIZpoly* poly, int cls, u8 compile, bool front);
static bool batchable(int cls, s32 count);
static bool emit_batched(ZIZobject* object, int cls);
static void free_arrays(ZIZobject* object);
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
 * temporary class-per-polygon array is dropped at the end, the tables
 * stay. */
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
    s32 n = 0;
    for (const ZIZpoly* p = object->polys; p != nullptr; p = p->next)
        n++;
    object->polyorder = (ZIZpoly**)_ZIZmem_alloc((size_t)n * sizeof(ZIZpoly*));
    std::vector<int> classof((size_t)n);
    s32 i = 0;
    for (ZIZpoly* p = object->polys; p != nullptr; p = p->next, i++) {
        object->polyorder[i] = p;
        classof[(size_t)i] = _ZIZdlist_class(p, flags);
        object->classcounts[classof[(size_t)i]]++;
    }
    s32 filled[ZIZ_CLASS_COUNT] = {};
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++)
        object->classtables[cls] =
            object->classcounts[cls] > 0
                ? (s32*)_ZIZmem_alloc((size_t)object->classcounts[cls] * sizeof(s32))
                : nullptr;
    for (i = 0; i < n; i++) {
        const int cls = classof[(size_t)i];
        object->classtables[cls][filled[cls]++] = i;
    }
    for (int cls = 0; cls < ZIZ_CLASS_COUNT; cls++) {
        if (object->classcounts[cls] == 0) continue;
        if (!(cls & ZIZ_CLASS_SHADED))
            group_by(object->classtables[cls], object->classcounts[cls], object->polyorder,
                     colour_key);
        if (cls & ZIZ_CLASS_TEXTURED)
            group_by(object->classtables[cls], object->classcounts[cls], object->polyorder,
                     image_key);
        emit_class(object, cls, compile);
    }
    _ZIZdlist_finish();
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
 * group. The walk is done without scanning: the entries are numbered by key
 * once (an open-addressing hash), and each entry's position is kept, so the
 * group of the entry at i is found by its members' present positions. In
 * position order the j-th alike entry is the one the scan would meet j-th,
 * and the scan would swap it with the entry at i + j: the same swaps, so
 * the same groups in the same order, at a cost of sorting each group's
 * positions once instead of a pass over the rest of the table per group
 * (quadratic when most keys differ and a few repeat far apart). */
static void group_by(s32* table, s32 count, ZIZpoly** order, std::uint64_t (*key)(const ZIZpoly*)) {
    if (count < 2) return;
    constexpr std::uint64_t EMPTY = ~(std::uint64_t)0; // no key reaches it
    size_t capacity = 16;
    while (capacity < (size_t)count * 2)
        capacity *= 2;
    std::vector<std::uint64_t> slots(capacity, EMPTY);
    std::vector<s32> slotgroup(capacity);
    std::vector<s32> groupof((size_t)count);
    std::vector<s32> first; // entries of each group, then where its members start
    for (s32 j = 0; j < count; j++) {
        const std::uint64_t k = key(order[table[j]]);
        size_t h = (size_t)((k * 0x9E3779B97F4A7C15ull) >> 24) & (capacity - 1);
        while (slots[h] != EMPTY && slots[h] != k)
            h = (h + 1) & (capacity - 1);
        if (slots[h] == EMPTY) {
            slots[h] = k;
            slotgroup[h] = (s32)first.size();
            first.push_back(0);
        }
        groupof[(size_t)j] = slotgroup[h];
        first[(size_t)slotgroup[h]]++;
    }
    // One key, or every key its own: the scan would swap nothing.
    if (first.size() == 1 || first.size() == (size_t)count) return;
    s32 place = 0;
    for (s32& n : first) {
        const s32 entries = n;
        n = place;
        place += entries;
    }
    first.push_back(count);
    std::vector<s32> members((size_t)count); // entries by group, table order within
    {
        std::vector<s32> fill(first.begin(), first.end() - 1);
        for (s32 j = 0; j < count; j++)
            members[(size_t)fill[(size_t)groupof[(size_t)j]]++] = j;
    }
    std::vector<s32> at((size_t)count), where((size_t)count), alike;
    for (s32 j = 0; j < count; j++)
        at[(size_t)j] = where[(size_t)j] = j;
    for (s32 i = 0; i < count;) {
        const s32 e = at[(size_t)i];
        const s32 g = groupof[(size_t)e];
        alike.clear();
        for (s32 m = first[(size_t)g]; m < first[(size_t)g + 1]; m++)
            if (members[(size_t)m] != e) alike.push_back(where[(size_t)members[(size_t)m]]);
        std::sort(alike.begin(), alike.end());
        s32 k = i + 1;
        for (const s32 p : alike) {
            const s32 moved = at[(size_t)k], found = at[(size_t)p];
            at[(size_t)k] = found;
            where[(size_t)found] = k;
            at[(size_t)p] = moved;
            where[(size_t)moved] = p;
            k++;
        }
        i = k;
    }
    std::vector<s32> grouped((size_t)count);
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

/* One class: its state, then its polygons in table order (immediate mode
 * only those facing the eye, and two-sided ones), the open run closed at
 * the end. Each polygon's facing is tested once. */
static void emit_class(ZIZobject* object, int cls, u8 compile) {
    _ZIZdlist_material(cls, compile);
    if (!compile && batchable(cls, object->classcounts[cls]) && emit_batched(object, cls)) return;
    const s32* table = object->classtables[cls];
    for (s32 k = 0; k < object->classcounts[cls]; k++) {
        ZIZpoly* poly = object->polyorder[table[k]];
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
 * and is gathered live. */
struct ClassArrays {
    bool usable = false;
    std::vector<Corner> front; /* corners of each polygon as drawn facing the eye */
    std::vector<Corner> back;  /* flat two-sided classes: the same, normal turned */
    std::vector<float> plane;  /* 6 per polygon: reference centroid, normal */
};

struct ObjectArrays {
    std::unique_ptr<ClassArrays> classes[ZIZ_CLASS_COUNT];
};

/* The largest corner array given up, kept for the next one to be made: an
 * edited object makes its arrays again at once, and fresh memory of that
 * size would be faulted in page by page, costing its first frame several
 * later ones. */
static std::vector<Corner>& spare_corners() {
    static std::vector<Corner> spare;
    return spare;
}

static void free_arrays(ZIZobject* object) {
    auto* arrays = static_cast<ObjectArrays*>(object->drawarrays);
    if (arrays == nullptr) return;
    std::vector<Corner>& spare = spare_corners();
    for (std::unique_ptr<ClassArrays>& a : arrays->classes)
        if (a != nullptr && a->front.capacity() > spare.capacity()) spare.swap(a->front);
    delete arrays;
    object->drawarrays = nullptr;
}

static bool fill_arrays(ClassArrays& a, const ZIZobject* object, int cls) {
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const s32 count = object->classcounts[cls];
    const s32* table = object->classtables[cls];
    const bool smooth = (cls & ZIZ_CLASS_SMOOTH) != 0;
    const bool vertexcolours = (cls & ZIZ_CLASS_SHADED) != 0;
    std::vector<Corner>& spare = spare_corners();
    if (spare.capacity() >= (size_t)count * (size_t)corners) a.front.swap(spare);
    a.front.resize((size_t)count * (size_t)corners);
    a.plane.resize((size_t)count * 6);
    for (s32 k = 0; k < count; k++) {
        const ZIZpoly* poly = object->polyorder[table[k]];
        std::memcpy(&a.plane[(size_t)k * 6], poly->refcentroid, 3 * sizeof(float));
        std::memcpy(&a.plane[(size_t)k * 6 + 3], poly->normal, 3 * sizeof(float));
        int i = 0;
        for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next, i++) {
            if (i == corners) return false;
            const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
            if (smooth && v->normal == nullptr) return false;
            Corner& corner = a.front[(size_t)k * (size_t)corners + (size_t)i];
            std::memcpy(corner.position, v->position, sizeof corner.position);
            std::memcpy(corner.normal, smooth ? v->normal : poly->normal, sizeof corner.normal);
            const u8 r = vertexcolours ? v->red : poly->red;
            const u8 g = vertexcolours ? v->green : poly->green;
            const u8 b = vertexcolours ? v->blue : poly->blue;
            corner.colour[0] = colour_float(r);
            corner.colour[1] = colour_float(g);
            corner.colour[2] = colour_float(b);
        }
        if (i != corners) return false;
    }
    if ((cls & ZIZ_CLASS_TWOSIDED) && !smooth) {
        a.back = a.front;
        for (Corner& corner : a.back)
            for (float& c : corner.normal)
                c = -c;
    }
    return true;
}

/* The class's kept arrays, made on first use; null when it keeps none. */
static const ClassArrays* class_arrays(ZIZobject* object, int cls) {
    auto* arrays = static_cast<ObjectArrays*>(object->drawarrays);
    if (arrays == nullptr) object->drawarrays = arrays = new ObjectArrays;
    std::unique_ptr<ClassArrays>& slot = arrays->classes[cls];
    if (slot == nullptr) {
        slot = std::make_unique<ClassArrays>();
        slot->usable = fill_arrays(*slot, object, cls);
        if (!slot->usable) *slot = ClassArrays{};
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

static bool emit_batched(ZIZobject* object, int cls) {
    end_run();
    const int corners = (cls & ZIZ_CLASS_TRIANGLE) ? 3 : 4;
    const s32 count = object->classcounts[cls];
    std::vector<Corner>& buffer = batch_buffer();
    if (buffer.size() < (size_t)count * (size_t)corners)
        buffer.resize((size_t)count * (size_t)corners);
    Corner* out = buffer.data();
    size_t n = 0;
    if (const ClassArrays* kept = class_arrays(object, cls))
        n = gather_kept(*kept, cls, count, out);
    else if (!gather_live(object, cls, out, &n))
        return false;
    if (n == 0) return true;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Corner), out[0].position);
    glNormalPointer(GL_FLOAT, sizeof(Corner), out[0].normal);
    glColorPointer(3, GL_FLOAT, sizeof(Corner), out[0].colour);
    const GLenum mode = corners == 3 ? GL_TRIANGLES : GL_QUADS;
    const size_t run = ((size_t)EMIT.maxprim + 1) * (size_t)corners;
    for (size_t first = 0; first < n; first += run) {
        const size_t len = n - first < run ? n - first : run;
        glDrawArrays(mode, (GLint)first, (GLsizei)len);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // The current values after the arrays are left undefined: set the ones
    // the last corner sent.
    const Corner& last = out[n - 1];
    const u8 colour[3] = {colour_byte(last.colour[0]), colour_byte(last.colour[1]),
                          colour_byte(last.colour[2])};
    glNormal3fv(last.normal);
    glColor3ub(colour[0], colour[1], colour[2]);
    EMIT.hascolour = 1;
    std::memcpy(EMIT.colour, colour, 3);
    if (cls & ZIZ_CLASS_SMOOTH) {
        EMIT.hasnormal = 0;
    } else {
        EMIT.hasnormal = 1;
        std::memcpy(EMIT.normal, last.normal, sizeof EMIT.normal);
    }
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

