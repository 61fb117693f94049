/* formats/dxfbuild.cpp: DXF entity building (see formats/dxfbuild.h).
 *
 * Geometry is collected per block record: one per BLOCK and one named
 * "world" for the ENTITIES section. Builders assemble a polygon's corners in
 * DXF axes and hand them to _ZIZdxf_add_polygon, which welds each corner to
 * an existing corner of the block at exactly the same position or makes a
 * new one, and turns corners to engine axes.
 *
 * The weld table is an open-addressing table of corner numbers keyed by the
 * exact position, grown by doubling: a block of a million faces welds in
 * linear time, where a fixed bucket count would make every lookup walk a
 * long chain. The world block's table starts at the size the rest of the
 * file calls for (_ZIZdxf_block_expect), so a large drawing does not fill
 * and hash it again at every doubling.
 */
#include "formats/dxfbuild.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/polygeom.h"
#include "core/services.h"
#include "ziz/vecmath.h"

/* Below this a thickness, an extrusion component or a length counts as 0. */
#define DXF_EPSILON 1e-7f
/* Bulges of at most this magnitude are straight segments. */
#define DXF_MIN_BULGE 0.01f
/* Points of a CIRCLE, and the fewest of an ARC or a bulge. */
#define DXF_CIRCLE_POINTS 12
/* Slots of a new block's weld table and of its table of recent corners
 * (powers of two): small, as a drawing may hold thousands of small blocks;
 * the tables grow with the block. */
#define DXF_WELD_ROOM 64u
/* Most slots of a block's table of recent corners. */
#define DXF_RECENT_MAX 4096u
/* Most slots a weld table is given before its corners are made: 2^24
 * (128 MB), enough for the corners of a file of some hundred MB; a larger
 * block's table grows past it as its corners come. */
#define DXF_WELD_MAX ((std::size_t)1 << 24)

// Angles here are radians in single precision; the degrees of arcs and inserts are turned by PI /
// 180 where they are used.
static const float PI = 3.14159265358979f;

/* ======================================================================== */
/* Reads                                                                    */
/* ======================================================================== */

void _ZIZdxf_read_begin(_ZIZdxfread* read) {
    *read = _ZIZdxfread{};
}

// Empties a block but leaves the record itself and its weld tables, so that a registered record
// can take new content while inserts still point at it. The blocks that the inserts refer to are
// not touched: the read owns those.
static void free_block_content(_ZIZdxfblock* block) {
    for (_ZIZdxfinsert* i = block->inserts; i != nullptr;) {
        // The link is read before the node that holds it is freed.
        _ZIZdxfinsert* next = i->next;
        ZIZfree(i);
        i = next;
    }
    block->inserts = nullptr;
    // Swapping with an empty temporary gives the storage back at once; clearing would keep the
    // capacity for as long as the record lives.
    _ZIZtable<float>().swap(block->positions);
    _ZIZtable<u32>().swap(block->refs);
    _ZIZtable<_ZIZmeshpoly>().swap(block->polys);
}

// Ends welding for a block. The empty weld table is also the mark other functions test:
// weld_corner then makes a new corner each time, and _ZIZdxf_block_expect does nothing.
static void weld_free(_ZIZdxfblock* block) {
    std::vector<_ZIZdxfweldslot>().swap(block->weld);
    std::vector<_ZIZdxfrecentslot>().swap(block->recent);
    block->weldused = 0;
}

// Accepts null. For a block that was never registered, or by way of _ZIZdxf_read_end for the
// registered ones; freeing a registered block on its own would leave its pointer in the read's
// list and name map.
void _ZIZdxf_block_free(_ZIZdxfblock* block) {
    if (block == nullptr) return;
    free_block_content(block);
    delete block;
}

// Frees the blocks through the list alone, as the name map holds the same pointers and would free
// them twice. A block not yet registered by a close or an insert is not in the list and stays the
// caller's to free.
void _ZIZdxf_read_end(_ZIZdxfread* read) {
    for (_ZIZdxfblock* b : read->blocks)
        _ZIZdxf_block_free(b);
    std::vector<_ZIZdxfblock*>().swap(read->blocks);
    std::unordered_map<std::string, _ZIZdxfblock*>().swap(read->names);
    std::vector<std::string>().swap(read->textures);
    std::vector<std::string>().swap(read->portals);
}

// Reports the first fault of a read and drops the later ones, so one bad file gives one warning.
// The flag stays set until _ZIZdxf_read_begin resets the record, and the builders return after
// raising a fault instead of going on.
void _ZIZdxf_fault(_ZIZdxfread* read, const char* format, ...) {
    if (read->fault) return;
    read->fault = 1;
    std::va_list args;
    va_start(args, format);
    _ZIZreport(ZIZ_REPORT_WARNING, format, args);
    va_end(args);
}

// Turns the two counters kept by _ZIZdxf_polyline_end into one warning each. They are zeroed
// afterwards, so a second call reports nothing twice.
void _ZIZdxf_report_ignored(_ZIZdxfread* read) {
    if (read->openpolylines != 0)
        ZIZreport_warning("%d open POLYLINE entities ignored\n", read->openpolylines);
    if (read->polylines3d != 0)
        ZIZreport_warning("%d POLYLINE3D entities ignored\n", read->polylines3d);
    read->openpolylines = 0;
    read->polylines3d = 0;
}

/* ======================================================================== */
/* Block records                                                            */
/* ======================================================================== */

_ZIZdxfblock* _ZIZdxf_block_new() {
    // The tables get their first slots here because a table of size 0 means a closed block. A
    // placeholder made by _ZIZdxf_insert has none, and takes its content from a block made here.
    _ZIZdxfblock* block = new _ZIZdxfblock();
    block->weld.assign(DXF_WELD_ROOM, _ZIZdxfweldslot{});
    block->recent.assign(DXF_WELD_ROOM, _ZIZdxfrecentslot{});
    return block;
}

// Sizes an open block for the expected number of corners before the first one is made. It is a
// hint: too small a number costs later growth, too large a one costs room, and neither changes the
// result.
void _ZIZdxf_block_expect(_ZIZdxfblock* block, std::size_t corners) {
    // A closed block has no table to size, and one with corners in it must not be assigned afresh,
    // since that would forget them and later equal positions would no longer weld.
    if (block->weld.empty() || block->weldused != 0) return;
    std::size_t slots = block->weld.size();
    // Doubling keeps the size a power of two, which the masks need, and leaves the table at most
    // half full. For 1000 corners, 2 * 1001 = 2002, so 64 doubles up to 2048.
    while (slots < DXF_WELD_MAX && 2 * (corners + 1) > slots)
        slots *= 2;
    if (slots == block->weld.size()) return;
    block->weld.assign(slots, _ZIZdxfweldslot{});
    // The recent table grows with the weld table, up to its own limit.
    block->recent.assign(slots < DXF_RECENT_MAX ? slots : DXF_RECENT_MAX, _ZIZdxfrecentslot{});
    // The arrays filled in order get their room at once as well, instead
    // of being copied at every doubling: room never written costs no page.
    // A corner of a face of four is about one reference and a quarter of
    // a polygon.
    corners = slots / 2;
    // With 2048 slots, corners is now 1024: room for 3072 floats, 1024 references and 256
    // polygons.
    block->positions.reserve(corners * 3);
    block->refs.reserve(corners);
    block->polys.reserve(corners / 4);
}

// Hands the block to the read, which frees it in _ZIZdxf_read_end. Callers look the name up first:
// emplace keeps an existing entry, so a second block of one name would be in the list but could
// not be found.
static void block_register(_ZIZdxfread* read, _ZIZdxfblock* block) {
    read->blocks.push_back(block);
    read->names.emplace(block->name, block);
    block->registered = 1;
}

// Matches the name exactly, letter case included. The result may be a placeholder without content,
// when an INSERT named the block before it was defined.
_ZIZdxfblock* _ZIZdxf_block_find(const _ZIZdxfread* read, const char* name) {
    const auto found = read->names.find(name);
    return found != read->names.end() ? found->second : nullptr;
}

// Ends a block: its weld tables go, its content moves into the record already registered under its
// name or the block is registered itself, and the base point is turned to engine axes. Call it
// once per block, as a second call would turn the base again. The caller must go on with *blockp,
// because the record passed in may have been deleted.
void _ZIZdxf_block_close(_ZIZdxfread* read, _ZIZdxfblock** blockp) {
    _ZIZdxfblock* block = *blockp;
    weld_free(block);
    _ZIZdxfblock* target = _ZIZdxf_block_find(read, block->name);
    if (target != nullptr && target != block) {
        // References made before (by an INSERT that came first) keep
        // pointing at the registered record, which takes the content. A
        // block defined twice drops its first content instead of keeping it.
        free_block_content(target);
        // The arrays are moved, not copied, so the corner numbers in refs and the ranges in polys
        // stay valid in the new record.
        target->positions = std::move(block->positions);
        target->refs = std::move(block->refs);
        target->polys = std::move(block->polys);
        // The insert list has one owner: it passes to the target, and the old head is cleared
        // before the old record is deleted.
        target->inserts = block->inserts;
        block->inserts = nullptr;
        std::memcpy(target->base, block->base, sizeof target->base);
        target->elevation = block->elevation;
        target->flat = block->flat;
        delete block;
        *blockp = target;
    } else if (target == nullptr) {
        block_register(read, block);
        target = block;
    }
    // The copy is needed because the second and third numbers trade places. The rule is (x, y, z)
    // to (x, -z, y), as for corners: (1, 2, 3) becomes (1, -3, 2).
    const float b[3] = {target->base[0], target->base[1], target->base[2]};
    target->base[0] = b[0];
    target->base[1] = -b[2];
    target->base[2] = b[1];
}

/* ======================================================================== */
/* Welding and polygons                                                     */
/* ======================================================================== */

/* Mixes the three coordinates' bit patterns so that the low bits, which
 * pick the slot, depend on every bit: the patterns of nearby grid points
 * differ only in their high bits, which a multiply alone never brings down
 * (the splitmix64 finalizer does). */
static u32 position_hash(const float p[3]) {
    u32 bits[3];
    for (int a = 0; a < 3; a++) {
        // -0 and 0 compare equal, so they must hash alike.
        const float f = p[a] == 0.0f ? 0.0f : p[a];
        std::memcpy(&bits[a], &f, sizeof bits[a]);
    }
    std::uint64_t z = ((std::uint64_t)bits[0] << 32 | bits[1]) ^ ((std::uint64_t)bits[2] * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (u32)z;
}

// Exact comparison, with no tolerance: 0 and -0 are equal, as position_hash expects, and corners a
// hair apart stay separate. A NaN equals nothing, itself included, so such a corner would never
// weld.
static bool same_position(const float a[3], const float b[3]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Linear probing: from the hash's own slot to the next free one, wrapping at the end. The table
// must have a power of two slots and at least one free, or the loop would not end. It does not
// look for duplicates; the caller has done that. A corner of 0 marks a free slot, which is why
// numbers are stored plus one.
static void weld_insert(std::vector<_ZIZdxfweldslot>& slots, _ZIZdxfweldslot slot) {
    const u32 mask = (u32)slots.size() - 1;
    u32 i = slot.hash & mask;
    while (slots[i].corner != 0)
        i = (i + 1) & mask;
    slots[i] = slot;
}

// Doubles the weld table and places each entry again, since a wider mask gives other slots. The
// hash kept in the slot spares reading the positions again.
static void weld_grow(_ZIZdxfblock* block) {
    std::vector<_ZIZdxfweldslot> old(block->weld.size() * 2, _ZIZdxfweldslot{});
    old.swap(block->weld);
    for (const _ZIZdxfweldslot& s : old)
        if (s.corner != 0) weld_insert(block->weld, s);
    // The recent corners only spare probes: a larger table starts empty.
    if (block->recent.size() < DXF_RECENT_MAX) block->recent.assign(block->recent.size() * 2, _ZIZdxfrecentslot{});
}

/* The number of the block's corner at exactly that engine position (hash
 * its position_hash), made when absent. A closed block (no table) always
 * makes a new one. Positions are unique in the table, so the recent table,
 * when it holds the position, gives the very corner the probe would. */
static u32 weld_corner(_ZIZdxfblock* block, const float p[3], u32 hash) {
    u32 slot = 0;
    _ZIZdxfrecentslot* seen = nullptr;
    if (!block->weld.empty()) {
        // The recent table has one slot per index and overwrites on a clash. It takes its index
        // from bit 16 of the hash upwards, while the weld table uses the low bits, so that corners
        // crowding one table need not crowd the other.
        seen = &block->recent[(hash >> 16) & ((u32)block->recent.size() - 1)];
        if (seen->corner != 0 && same_position(seen->position, p)) return seen->corner - 1;
        const u32 mask = (u32)block->weld.size() - 1;
        const _ZIZdxfweldslot* slots = block->weld.data();
        const float* positions = block->positions.data();
        // The probe ends at a free slot, which exists because the table is kept at most half full.
        // The stored hash is compared first, so the positions array is read just for likely
        // matches.
        u32 i = hash & mask;
        for (; slots[i].corner != 0; i = (i + 1) & mask)
            if (slots[i].hash == hash) {
                const u32 corner = slots[i].corner - 1;
                if (same_position(&positions[(std::size_t)corner * 3], p)) {
                    std::memcpy(seen->position, p, sizeof seen->position);
                    seen->corner = corner + 1;
                    return corner;
                }
            }
        // The free slot that ended the probe is where this position belongs, as long as the table
        // does not grow first.
        slot = i;
    }
    // The number is the count before the position is appended, so corner k has its coordinates at
    // positions[3k] to positions[3k + 2].
    const u32 corner = block->cornercount();
    block->positions.insert(block->positions.end(), p, p + 3);
    if (!block->weld.empty()) {
        // Written before the growth check because weld_grow may replace the recent table, after
        // which the pointer must not be used.
        std::memcpy(seen->position, p, sizeof seen->position);
        seen->corner = corner + 1;
        const _ZIZdxfweldslot s = {corner + 1, hash};
        // Growth comes when the new corner would fill more than half: with 64 slots the 32nd
        // corner still fits (2 * 32 = 64), and the 33rd doubles the table to 128. The slot found
        // by the probe means nothing in the new table, so the entry is placed by a fresh probe.
        if (2 * (block->weldused + 1) > block->weld.size()) {
            weld_grow(block);
            weld_insert(block->weld, s);
        } else {
            block->weld[slot] = s;
        }
        block->weldused++;
    }
    return corner;
}

/* Texture and portal named by the current layer, in the form the writer
 * gives it: "_" letter "_" file, then optionally "-" universe file. */
static void apply_layer(_ZIZdxfread* read, _ZIZmeshpoly* poly) {
    // The first dash splits the layer name. "_a_wall.png-Room.uni" has it at index 11, so n is 10
    // and the texture entry is "a_wall.png", letter included; the portal entry becomes "room.uni".
    // Either part may be absent, and the polygon then keeps its default for it.
    const char* layer = read->layer;
    const char* dash = std::strchr(layer, '-');
    if (layer[0] == '_' && layer[1] != '\0' && layer[2] == '_') {
        const size_t n = dash != nullptr ? (size_t)(dash - layer - 1) : std::strlen(layer + 1);
        // Polygons of one layer come in runs: they share the entry.
        if (read->textures.empty() || read->textures.back().compare(0, std::string::npos, layer + 1, n) != 0)
            read->textures.emplace_back(layer + 1, n);
        // The index of the last entry, whether just added or shared with the polygon before. Just
        // the last entry is compared, so a layer that returns after another one gets a second
        // entry.
        poly->texture = (s32)read->textures.size() - 1;
    }
    if (dash != nullptr) {
        std::string file;
        for (const char* c = dash + 1; *c != '\0'; c++)
            file += (char)std::tolower((unsigned char)*c);
        read->portals.push_back(std::move(file));
        poly->portal = (s32)read->portals.size() - 1;
    }
}

// Where the builders' polygons enter a block: repeated corners are dropped, the rest turned to
// engine axes and welded, and the references and the polygon appended. The points array is edited
// in place, so callers pass a scratch copy of anything they need again. After dropping, count must
// not exceed DXF_MAX_CORNERS, the size of the local arrays.
void _ZIZdxf_add_polygon(_ZIZdxfread* read, _ZIZdxfblock* block, s32 count, float (*points)[3],
                         s32 colour, u8 twosided) {
    // Each corner is compared with its successor, the last with the first. After a removal i
    // stays, so a run of equal points shrinks to one: A A A B C goes to A A B C, then A B C.
    s32 i = 0;
    while (count > 1 && i < count) {
        const s32 j = (i + 1) % count;
        if (_ZIZpoint_coincide(points[i], points[j])) {
            std::memmove(points[i], points[i + 1], (size_t)(count - i - 1) * sizeof points[0]);
            count--;
        } else {
            i++;
        }
    }
    // Fewer than three distinct corners enclose no area; nothing has been added to the block by
    // then.
    if (count < 3) return;

    _ZIZmeshpoly poly;
    // The polygon's references start at the present end of refs, so its corners must be appended
    // below without any other polygon's coming between.
    poly.first = (u32)block->refs.size();
    poly.count = (u32)count;
    // The read's solidflag overrides the caller's wish for a two-sided polygon.
    if (twosided && !read->solidflag) poly.flags |= ZIZ_MESHP_TWOSIDED;
    // The low byte of the colour number goes into red as it is, with no table applied: colour 7 is
    // stored as 7.
    poly.red = (u8)(colour & 0xFF);
    // The slots of all corners are asked for before the first is read: a
    // large table misses the cache on nearly every probe, and so the misses
    // overlap instead of following one another.
    float e[DXF_MAX_CORNERS][3];
    u32 hash[DXF_MAX_CORNERS];
    // A closed block has tables of size 0, for which the masks below would point nowhere useful.
    const bool table = !block->weld.empty();
    for (s32 k = 0; k < count; k++) {
        // From DXF axes to engine axes, (x, y, z) to (x, -z, y). Hashing and welding work on the
        // turned position, the one stored in the block.
        e[k][0] = points[k][0];
        e[k][1] = -points[k][2];
        e[k][2] = points[k][1];
        hash[k] = position_hash(e[k]);
        if (table) {
            __builtin_prefetch(&block->recent[(hash[k] >> 16) & ((u32)block->recent.size() - 1)]);
            __builtin_prefetch(&block->weld[hash[k] & ((u32)block->weld.size() - 1)]);
        }
    }
    // Corners are welded in order, and one of them may make the table grow. That merely wastes the
    // remaining prefetches, since weld_corner works out its slots anew.
    for (s32 k = 0; k < count; k++)
        block->refs.push_back(weld_corner(block, e[k], hash[k]));
    // The layer's texture and portal must be set before the push, which stores a copy of poly.
    apply_layer(read, &poly);
    block->polys.push_back(poly);
}

/* ======================================================================== */
/* Entity axes                                                              */
/* ======================================================================== */

static void normalise(float v[3]) {
    // A zero vector is left as it is, so no division by zero can spread NaNs into the axes.
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) return;
    for (int a = 0; a < 3; a++)
        v[a] /= len;
}

// Builds the entity axes from an extrusion direction by DXF's arbitrary axis rule, as rows of a 4
// by 4 matrix for row vectors: Ax, Ay, N, and no translation. For (0, 0, 1) the result is the
// identity; for (1, 0, 0) the entity's x is world Y and its y is world Z. Tiny components of n are
// zeroed in place, so callers pass a copy. n itself is not normalised.
void _ZIZdxf_ocs_axes(float n[3], float out[16]) {
    for (int a = 0; a < 3; a++)
        if (std::fabs(n[a]) < DXF_EPSILON) n[a] = 0.0f;
    static const float YAXIS[3] = {0, 1, 0};
    static const float ZAXIS[3] = {0, 0, 1};
    float ax[3], ay[3];
    // Near the Z axis, the cross product with Z would be almost zero and its direction unreliable,
    // so Y is used there. The 1/64 bound is part of the DXF rule; another value would turn
    // entities differently from the program that wrote them.
    if (std::fabs(n[0]) < 1.0f / 64.0f && std::fabs(n[1]) < 1.0f / 64.0f)
        ZIZvector_cross(YAXIS, n, ax);
    else
        ZIZvector_cross(ZAXIS, n, ax);
    normalise(ax);
    ZIZvector_cross(n, ax, ay);
    normalise(ay);
    std::memset(out, 0, 16 * sizeof(float));
    for (int a = 0; a < 3; a++) {
        out[a] = ax[a];
        out[4 + a] = ay[a];
        out[8 + a] = n[a];
    }
    out[15] = 1.0f;
}

/* p (entity coordinates) through the axes: x*Ax + y*Ay + z*N. */
static void through_axes(const float m[16], float x, float y, float z, float out[3]) {
    for (int a = 0; a < 3; a++)
        out[a] = x * m[a] + y * m[4 + a] + z * m[8 + a];
}

/* ======================================================================== */
/* LINE, CIRCLE, ARC                                                        */
/* ======================================================================== */

void _ZIZdxf_line(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfline* line) {
    // A negative colour draws nothing, here as in the entity functions below. A line without
    // thickness has no area, so it makes no polygon either.
    if (line->colour < 0 || line->thickness == 0.0f) return;
    float q[4][3];
    const float sz = line->flat ? line->elevation : line->start[2];
    const float ez = line->flat ? line->elevation : line->end[2];
    const float s[3] = {line->start[0], line->start[1], sz};
    const float e[3] = {line->end[0], line->end[1], ez};
    std::memcpy(q[0], s, sizeof s);
    std::memcpy(q[1], e, sizeof e);
    // The wall runs start, end, raised end, raised start. A flat line rises along z: from (0, 0)
    // to (4, 0) at elevation 1 with thickness 2, the corners are (0, 0, 1), (4, 0, 1), (4, 0, 3)
    // and (0, 0, 3). Any other line rises along its extrusion.
    for (int a = 0; a < 3; a++) {
        if (line->flat) {
            q[2][a] = e[a];
            q[3][a] = s[a];
        } else {
            q[2][a] = e[a] + line->thickness * line->extrusion[a];
            q[3][a] = s[a] + line->thickness * line->extrusion[a];
        }
    }
    if (line->flat) q[2][2] = q[3][2] = line->elevation + line->thickness;
    _ZIZdxf_add_polygon(read, block, 4, q, line->colour, 1);
}

// A circle becomes a 12-sided disc, or with thickness a closed prism of two caps and 12 walls.
// Points are laid out in entity coordinates, 30 degrees apart, and taken through the extrusion
// axes.
void _ZIZdxf_circle(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcircle* c) {
    if (c->colour < 0) return;
    float n[3] = {c->extrusion[0], c->extrusion[1], c->extrusion[2]};
    float m[16];
    _ZIZdxf_ocs_axes(n, m);
    // A zero elevation counts as not given, and the height then comes from the centre.
    const float z = c->elevation != 0.0f ? c->elevation : c->centre[2];
    float bottom[DXF_CIRCLE_POINTS][3], top[DXF_CIRCLE_POINTS][3];
    for (int i = 0; i < DXF_CIRCLE_POINTS; i++) {
        const float a = (float)i * 2.0f * PI / DXF_CIRCLE_POINTS;
        const float x = c->centre[0] + c->radius * std::cos(a);
        const float y = c->centre[1] + c->radius * std::sin(a);
        through_axes(m, x, y, z, bottom[i]);
        through_axes(m, x, y, z + c->thickness, top[i]);
    }
    // The bottom ring runs backwards so that the two caps face away from each other. It is a
    // scratch copy, as _ZIZdxf_add_polygon may close up its points, while the walls still need
    // bottom and top whole.
    float ring[DXF_CIRCLE_POINTS][3];
    for (int i = 0; i < DXF_CIRCLE_POINTS; i++)
        std::memcpy(ring[i], bottom[DXF_CIRCLE_POINTS - 1 - i], sizeof ring[i]);
    // Without thickness the caps would lie on each other, so a single two-sided disc is made.
    if (std::fabs(c->thickness) < DXF_EPSILON) {
        _ZIZdxf_add_polygon(read, block, DXF_CIRCLE_POINTS, ring, c->colour, 1);
        return;
    }
    _ZIZdxf_add_polygon(read, block, DXF_CIRCLE_POINTS, ring, c->colour, 0);
    std::memcpy(ring, top, sizeof ring);
    _ZIZdxf_add_polygon(read, block, DXF_CIRCLE_POINTS, ring, c->colour, 0);
    for (int i = 0; i < DXF_CIRCLE_POINTS; i++) {
        // The last wall joins point 11 to point 0 and closes the prism.
        const int j = (i + 1) % DXF_CIRCLE_POINTS;
        float q[4][3];
        std::memcpy(q[0], bottom[i], sizeof q[0]);
        std::memcpy(q[1], bottom[j], sizeof q[0]);
        std::memcpy(q[2], top[j], sizeof q[0]);
        std::memcpy(q[3], top[i], sizeof q[0]);
        _ZIZdxf_add_polygon(read, block, 4, q, c->colour, 0);
    }
}

// An arc becomes a strip of walls, one per step, each as high as the thickness. It makes nothing
// without a positive thickness; the negated test turns a NaN away too.
void Make_arc(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcircle* arc) {
    if (arc->colour < 0 || !(arc->thickness >= DXF_EPSILON)) return;
    float end = arc->end;
    // An end below the start lies past 360 degrees: 350 to 10 becomes 350 to 370, a sweep of 20.
    if (end < arc->start) end += 360.0f;
    const float sweep = end - arc->start;
    // A full turn closes into a tube and gets one-sided walls; an open strip can be seen from
    // behind, so it is two-sided.
    const u8 twosided = std::fabs(std::fabs(sweep) - 360.0f) < ZIZ_TOLERANCE ? 0 : 1;
    // One point per 10 degrees: a half turn gives 18. The rough limit is tested on the double, in
    // a form that a NaN fails, because converting a NaN or a huge number to int is undefined. The
    // exact limit follows on the int.
    const double wanted = std::fabs((double)sweep) * 36.0 / 360.0;
    if (!(wanted <= DXF_MAX_CORNERS + 1.0)) {
        _ZIZdxf_fault(read, "Make_arc - too many verts in arc\n");
        return;
    }
    int n = (int)wanted;
    // Short arcs get 12 points as well: 90 degrees would give 9.
    if (n < DXF_CIRCLE_POINTS) n = DXF_CIRCLE_POINTS;
    if (n > DXF_MAX_CORNERS) {
        _ZIZdxf_fault(read, "Make_arc - too many verts in arc\n");
        return;
    }
    // n points bound n - 1 steps. A half turn with 18 points makes 17 walls of about 10.6 degrees.
    const float step = sweep / (float)(n - 1) * PI / 180.0f;
    const float first = arc->start * PI / 180.0f;
    float axes_n[3] = {arc->extrusion[0], arc->extrusion[1], arc->extrusion[2]};
    float m[16];
    _ZIZdxf_ocs_axes(axes_n, m);
    const float z = arc->flat ? arc->elevation : arc->centre[2];
    for (int i = 0; i + 1 < n; i++) {
        const float a0 = first + (float)i * step;
        const float a1 = first + (float)(i + 1) * step;
        const float x0 = arc->centre[0] + arc->radius * std::cos(a0);
        const float y0 = arc->centre[1] + arc->radius * std::sin(a0);
        const float x1 = arc->centre[0] + arc->radius * std::cos(a1);
        const float y1 = arc->centre[1] + arc->radius * std::sin(a1);
        float q[4][3];
        through_axes(m, x0, y0, z, q[0]);
        through_axes(m, x1, y1, z, q[1]);
        through_axes(m, x1, y1, z + arc->thickness, q[2]);
        through_axes(m, x0, y0, z + arc->thickness, q[3]);
        _ZIZdxf_add_polygon(read, block, 4, q, arc->colour, twosided);
    }
}

/* ======================================================================== */
/* SOLID and 3DFACE                                                         */
/* ======================================================================== */

static void swap_points(float a[3], float b[3]) {
    for (int k = 0; k < 3; k++) {
        const float t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
}

// SOLID and each piece of a wide polyline: a triangle or quadrilateral, or with thickness a closed
// prism on it. The base is first ordered against the direction of the thickness, then base, walls
// and top are added in matching order.
void _ZIZdxf_solid(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcorners* s) {
    if (s->colour < 0) return;
    float n[3] = {s->extrusion[0], s->extrusion[1], s->extrusion[2]};
    float m[16];
    _ZIZdxf_ocs_axes(n, m);
    // DXF stores a SOLID's corners crosswise, so the outline runs 1, 2, 4, 3. Taken in file order,
    // the quadrilateral would cross itself like a bow tie.
    static const int ORDER[4] = {0, 1, 3, 2};
    float bottom[4][3];
    for (int k = 0; k < 4; k++) {
        const int c = ORDER[k];
        through_axes(m, s->x[c], s->y[c], s->flat ? s->elevation : s->z[c], bottom[k]);
    }
    // Equal third and fourth corners mean a triangle. They sit in bottom[2] and bottom[3], so the
    // first three entries are the whole outline.
    const bool same34 = s->x[2] == s->x[3] && s->y[2] == s->y[3] && (s->flat || s->z[2] == s->z[3]);
    const int count = same34 ? 3 : 4;

    float u[3], v[3], cross[3];
    for (int a = 0; a < 3; a++) {
        u[a] = bottom[1][a] - bottom[0][a];
        v[a] = bottom[2][a] - bottom[0][a];
    }
    ZIZvector_cross(u, v, cross);
    // The sign tells whether the base's normal points the way the solid rises. For a flat unit
    // square (0,0), (1,0), (1,1), (0,1) with thickness 2, cross[2] is 1 and along is 2, so the
    // swap below reverses the outline and the base faces down.
    const float along = s->flat ? s->thickness * cross[2]
                                : s->extrusion[0] * cross[0] + s->extrusion[1] * cross[1] +
                                      s->extrusion[2] * cross[2];
    // Exchanging corners 0 and 2 reverses the turn of a triangle and of a quadrilateral alike,
    // without copying the outline.
    if (along > 0.0f) swap_points(bottom[0], bottom[2]);

    float ring[4][3];
    if (std::fabs(s->thickness) < DXF_EPSILON) {
        std::memcpy(ring, bottom, sizeof ring);
        _ZIZdxf_add_polygon(read, block, count, ring, s->colour, 1);
        return;
    }
    float top[4][3];
    for (int k = 0; k < count; k++)
        for (int a = 0; a < 3; a++)
            top[k][a] = s->flat ? bottom[k][a] : bottom[k][a] + s->thickness * s->extrusion[a];
    if (s->flat)
        for (int k = 0; k < count; k++)
            top[k][2] = s->elevation + s->thickness;
    // The ring is handed over instead of bottom, since _ZIZdxf_add_polygon may drop points in
    // place and the walls still read bottom.
    std::memcpy(ring, bottom, sizeof ring);
    _ZIZdxf_add_polygon(read, block, count, ring, s->colour, 0);
    for (int i = 0; i < count; i++) {
        const int j = (i + 1) % count;
        float q[4][3];
        std::memcpy(q[0], bottom[i], sizeof q[0]);
        std::memcpy(q[1], top[i], sizeof q[0]);
        std::memcpy(q[2], top[j], sizeof q[0]);
        std::memcpy(q[3], bottom[j], sizeof q[0]);
        _ZIZdxf_add_polygon(read, block, 4, q, s->colour, 0);
    }
    std::memcpy(ring, top, sizeof ring);
    // The top must turn the opposite way from the base to face outwards, so the same exchange is
    // made on its copy.
    swap_points(ring[0], ring[2]);
    _ZIZdxf_add_polygon(read, block, count, ring, s->colour, 0);
}

/* A quadrilateral through the plane test: one polygon when planar, else
 * the triangles 1, 2, 3 and 3, 4, 1. */
static void add_quad(_ZIZdxfread* read, _ZIZdxfblock* block, const float c[4][3], s32 colour,
                     u8 twosided) {
    // A working copy that is not const, for the plane test and for _ZIZdxf_add_polygon, which
    // edits its points.
    float q[4][3];
    std::memcpy(q, c, sizeof q);
    float normal[3];
    // A result of 0 means that the four points have no common plane. The two triangles share the
    // edge between corners 3 and 1, and t is filled again in full because the first call may have
    // shifted its points.
    if (ZIZpoints_plane(q, 4, normal) == 0) {
        float t[3][3];
        std::memcpy(t, c, sizeof t);
        _ZIZdxf_add_polygon(read, block, 3, t, colour, twosided);
        std::memcpy(t[0], c[2], sizeof t[0]);
        std::memcpy(t[1], c[3], sizeof t[0]);
        std::memcpy(t[2], c[0], sizeof t[0]);
        _ZIZdxf_add_polygon(read, block, 3, t, colour, twosided);
        return;
    }
    _ZIZdxf_add_polygon(read, block, 4, q, colour, twosided);
}

// A 3DFACE gives its corners in world coordinates, so no extrusion axes are applied; a flat one
// has its elevation added to each z. When the last two corners coincide, it is a triangle.
void _ZIZdxf_3dface(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcorners* f) {
    if (f->colour < 0) return;
    float c[4][3];
    for (int k = 0; k < 4; k++) {
        c[k][0] = f->x[k];
        c[k][1] = f->y[k];
        c[k][2] = f->flat ? f->z[k] + f->elevation : f->z[k];
    }
    if (_ZIZpoint_coincide(c[2], c[3])) {
        _ZIZdxf_add_polygon(read, block, 3, c, f->colour, 1);
        return;
    }
    add_quad(read, block, c, f->colour, 1);
}

/* ======================================================================== */
/* Meshes                                                                   */
/* ======================================================================== */

/* One face of a mesh: 3 or 4 points (a repeated fourth point counts as
 * three), coincident successors dropped. */
static void _ZIZdxf_face(_ZIZdxfread* read, _ZIZdxfblock* block, float (*p)[3], int count, s32 colour) {
    // Works on the caller's array in place. A face that has fewer than three points, at the start
    // or after the dropping, is passed over without a report.
    if (count < 3) return;
    if (count == 4 && _ZIZpoint_coincide(p[0], p[3])) count = 3;
    // The later point of an equal pair goes and i stays, so runs shrink: A A B C becomes A B C and
    // is added as a triangle.
    for (int i = 0; i + 1 < count;) {
        if (_ZIZpoint_coincide(p[i], p[i + 1])) {
            std::memmove(p[i + 1], p[i + 2], (size_t)(count - i - 2) * sizeof p[0]);
            count--;
        } else {
            i++;
        }
    }
    if (count == 3)
        _ZIZdxf_add_polygon(read, block, 3, p, colour, 1);
    else if (count == 4)
        add_quad(read, block, p, colour, 1);
}

static void slot_point(const _ZIZdxfslot* s, float out[3]) {
    out[0] = s->x;
    out[1] = s->y;
    out[2] = s->z;
}

// A polyface mixes two kinds of vertex record, told apart by flag 64: points, and faces that refer
// to points by number. The first pass lists the points, the second builds the faces. A record
// without flag 128 faults the entity before any face is added.
static void _ZIZdxf_polyface(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfpolyline* pl) {
    std::vector<s32> points;
    for (s32 i = 0; i < pl->count; i++) {
        if (!(pl->slots[i].flags & 128)) {
            _ZIZdxf_fault(read, "Internal fault 5\n");
            return;
        }
        if (pl->slots[i].flags & 64) points.push_back(i);
    }
    for (s32 i = 0; i < pl->count; i++) {
        const _ZIZdxfslot* s = &pl->slots[i];
        if (s->flags & 64) continue;
        float p[4][3];
        int n = 0;
        // Point numbers count from 1, and a 0 ends the face early: 1, 2, 3, 0 takes points[0] to
        // points[2] and makes a triangle.
        for (; n < 4 && s->face[n] != 0; n++) {
            // The number comes from the file, so it is checked before it is used as an index.
            // Faces built before a bad one stay in the block.
            if (s->face[n] > points.size()) {
                _ZIZdxf_fault(read, "Internal fault 11\n");
                return;
            }
            slot_point(&pl->slots[points[s->face[n] - 1]], p[n]);
        }
        _ZIZdxf_face(read, block, p, n, pl->colour);
    }
}

// A mesh is a grid stored row after row: point (m, n) is slot m * N + n, so in a 3 by 4 mesh point
// (2, 1) is slot 9. That mesh gives 2 * 3 = 6 quadrilaterals before any closing.
static void _ZIZdxf_mesh(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfpolyline* pl) {
    const s32 M = pl->mcount, N = pl->ncount;
    if (M < 1 || N < 1) return;
    // M and N come from the file: a mesh larger than the vertices read
    // would index past the buffer.
    if ((long long)M * N > pl->count) {
        _ZIZdxf_fault(read, "Polygon mesh of %d x %d points has only %d vertices\n", M, N, pl->count);
        return;
    }
    // The four grid points go through _ZIZdxf_face, so a cell with two equal corners, as at a
    // pole, comes out as a triangle, and a bent one is split.
    auto quad = [&](s32 m0, s32 n0, s32 m1, s32 n1, s32 m2, s32 n2, s32 m3, s32 n3) {
        float p[4][3];
        slot_point(&pl->slots[m0 * N + n0], p[0]);
        slot_point(&pl->slots[m1 * N + n1], p[1]);
        slot_point(&pl->slots[m2 * N + n2], p[2]);
        slot_point(&pl->slots[m3 * N + n3], p[3]);
        _ZIZdxf_face(read, block, p, 4, pl->colour);
    };
    for (s32 m = 0; m + 1 < M; m++)
        for (s32 n = 0; n + 1 < N; n++)
            quad(m, n, m + 1, n, m + 1, n + 1, m, n + 1);
    // Flag 1 closes the mesh in M: the last row is joined to the first.
    if (pl->flags & 1)
        for (s32 n = 0; n + 1 < N; n++)
            quad(M - 1, n, 0, n, 0, n + 1, M - 1, n + 1);
    // Flag 32 closes it in N: the last column is joined to the first.
    if (pl->flags & 32)
        for (s32 m = 0; m + 1 < M; m++)
            quad(m, N - 1, m + 1, N - 1, m + 1, 0, m, 0);
}

/* ======================================================================== */
/* Polylines                                                                */
/* ======================================================================== */

void _ZIZdxf_polyline_free(_ZIZdxfpolyline* pl) {
    // Each slot owns its bulge record. The walk goes over room and not count, so that it also
    // reaches a slot filled but not yet counted; slots never used are zero. The polyline ends up
    // empty and may be grown again.
    if (pl->slots != nullptr)
        for (s32 i = 0; i < pl->room; i++)
            ZIZfree(pl->slots[i].bulge);
    ZIZfree(pl->slots);
    pl->slots = nullptr;
    pl->count = 0;
    pl->room = 0;
}

// Makes slots[need] a valid slot, so need is an index and not a count: with room 4, need 4 grows
// to 8. The slots may move, which makes earlier pointers into them stale.
void _ZIZdxf_polyline_grow(_ZIZdxfpolyline* pl, s32 need) {
    s32 room = pl->room < 1 ? 1 : pl->room;
    while (room <= need)
        room *= 2;
    if (room == pl->room) return;
    pl->slots = static_cast<_ZIZdxfslot*>(_ZIZmem_realloc(pl->slots, (size_t)room * sizeof(_ZIZdxfslot)));
    // New slots must be zero: a null bulge means a straight segment, and _ZIZdxf_polyline_free
    // passes each bulge to ZIZfree.
    std::memset(pl->slots + pl->room, 0, (size_t)(room - pl->room) * sizeof(_ZIZdxfslot));
    pl->room = room;
}

/* Centre (x, y) and radius of the arc of included angle theta from p to q,
 * the centre on the side that puts q at +theta from p. */
static void _ZIZdxf_bulge_centre(float theta, const float p[2], const float q[2], float centre[2], float* radius) {
    const float dx = q[0] - p[0], dy = q[1] - p[1];
    const float chord = std::sqrt(dx * dx + dy * dy);
    // theta must not be 0; callers expand just bulges above DXF_MIN_BULGE. From (0, 0) to (2, 0)
    // with a quarter turn, r is 1.414, the centre lies h = 1 from the chord's middle, and it comes
    // out at (1, 1).
    const float r = (chord / 2.0f) / std::fabs(std::sin(theta / 2.0f));
    // Near a half turn r is about half the chord, and rounding can make the difference slightly
    // negative; it is then taken as 0.
    float h2 = r * r - chord * chord / 4.0f;
    const float h = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
    const float lx = chord > 0.0f ? -dy / chord : 0.0f, ly = chord > 0.0f ? dx / chord : 0.0f;
    const float mx = (p[0] + q[0]) / 2.0f, my = (p[1] + q[1]) / 2.0f;
    // A positive angle has its centre to the left of the way from p to q until it passes a half
    // turn, when the centre crosses the chord. Negative angles mirror this.
    const bool left = (theta > 0.0f && std::fabs(theta) < PI) || (theta < 0.0f && std::fabs(theta) >= PI);
    const float side = left ? 1.0f : -1.0f;
    centre[0] = mx + side * h * lx;
    centre[1] = my + side * h * ly;
    *radius = r;
}

/* Expands the bulged segment from vertex i; returns the points added
 * (0 when nothing was expanded). */
static s32 _ZIZdxf_bulge(_ZIZdxfpolyline* pl, s32 i) {
    const bool closed = (pl->flags & 1) != 0;
    // The last vertex of an open polyline has no segment after it to bend.
    if (!closed && i == pl->count - 1) return 0;
    _ZIZdxfbulge* b = pl->slots[i].bulge;
    const _ZIZdxfslot* next = &pl->slots[(i + 1) % pl->count];
    const float p[2] = {pl->slots[i].x, pl->slots[i].y};
    const float q[2] = {next->x, next->y};
    // A DXF bulge is the tangent of a quarter of the included angle: 1 is a half turn, 0.4142 a
    // quarter turn, and a negative one turns clockwise.
    const float theta = 4.0f * std::atan(b->bulge);
    float centre[2], r;
    // At a half turn the centre is simply the middle of the chord; the side test would be deciding
    // on rounding noise.
    if (std::fabs(PI - std::fabs(theta)) >= ZIZ_TOLERANCE) {
        _ZIZdxf_bulge_centre(theta, p, q, centre, &r);
    } else {
        centre[0] = (p[0] + q[0]) / 2.0f;
        centre[1] = (p[1] + q[1]) / 2.0f;
        r = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1])) / 2.0f;
    }
    // A radius close to zero, or a NaN, leaves the segment straight and the slots unchanged.
    if (!(r >= ZIZ_TOLERANCE)) return 0;
    float a0;
    if (p[1] - centre[1] == 0.0f)
        a0 = p[0] <= centre[0] ? PI : 0.0f;
    else
        a0 = std::atan2(p[1] - centre[1], p[0] - centre[0]);
    // The angle is within one full turn, so the quotient does not pass 12 and the minimum decides:
    // an arc gets 12 points.
    s32 k = (s32)(std::fabs(theta) * 12.0f / (2.0f * PI));
    if (k < DXF_CIRCLE_POINTS) k = DXF_CIRCLE_POINTS;
    // May move the slots, so next must not be used after this. p and q were copied for that
    // reason.
    _ZIZdxf_polyline_grow(pl, pl->count + k);
    const float z = pl->slots[i].z;
    // The vertices after i move up by k - 1, leaving room for k arc points from slot i on.
    std::memmove(&pl->slots[i + k], &pl->slots[i + 1], (size_t)(pl->count - i - 1) * sizeof(_ZIZdxfslot));
    // Point 0 is the start vertex itself and keeps its bulge. The others are cleared first,
    // because they may still hold a copy of a moved slot, whose bulge would then have two owners.
    // The end point is not made: it is the next vertex, in slot i + k. A half turn steps by 15
    // degrees.
    for (s32 m = 0; m < k; m++) {
        _ZIZdxfslot* s = &pl->slots[i + m];
        if (m > 0) std::memset(s, 0, sizeof *s);
        const float a = a0 + (float)m * theta / (float)k;
        s->x = centre[0] + r * std::cos(a);
        s->y = centre[1] + r * std::sin(a);
        s->z = z;
    }
    // Every slot the move read from is now an arc point (cleared) or a moved
    // slot, so no bulge is held twice and the slots past the new count are
    // the untouched empty ones; nothing past the count needs clearing, and
    // clearing k - 1 more would run past the buffer near its end.
    pl->count += k - 1;
    // What _ZIZdxf_widepolyline needs later to treat these k segments as one arc.
    b = pl->slots[i].bulge;
    b->angle = theta;
    b->radius = r;
    b->centre[0] = centre[0];
    b->centre[1] = centre[1];
    b->arcpoints = (s16)k;
    return k - 1;
}

// The last slot is cleared after the move because it still holds a copy of a bulge pointer now one
// place lower, which would otherwise be freed twice.
static void remove_slot(_ZIZdxfpolyline* pl, s32 i) {
    ZIZfree(pl->slots[i].bulge);
    std::memmove(&pl->slots[i], &pl->slots[i + 1], (size_t)(pl->count - i - 1) * sizeof(_ZIZdxfslot));
    pl->count--;
    std::memset(&pl->slots[pl->count], 0, sizeof(_ZIZdxfslot));
}

// Each segment becomes a strip piece of four corners, two on either side; neighbouring pieces are
// joined by averaging the corners they meet at; each piece is then built as a SOLID with the
// polyline's elevation, thickness and extrusion.
static void _ZIZdxf_widepolyline(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfpolyline* pl) {
    const s32 n = pl->count;
    const float w = pl->startwidth;
    // A closed polyline has a segment from its last vertex back to the first, an open one does
    // not.
    const s32 segments = (pl->flags & 1) ? n : n - 1;
    struct Seg {
        float c[4][2];
    };
    std::vector<Seg> segs;
    auto corner = [](const float p[2], const float o[2], float sign, float out[2]) {
        out[0] = p[0] + sign * o[0];
        out[1] = p[1] + sign * o[1];
    };
    for (s32 i = 0; i < segments;) {
        const _ZIZdxfslot* s = &pl->slots[i];
        const s32 k = (s->bulge != nullptr) ? s->bulge->arcpoints : 0;
        if (k > 0) {
            // Half the width may not reach past the arc's centre, or the inner side would turn
            // over. At exactly the radius it is cut a little shorter, so that the inner corners do
            // not all fall on the centre.
            float h = std::fmin(w / 2.0f, s->bulge->radius);
            if (h == s->bulge->radius) h -= ZIZ_TOLERANCE;
            // The offset points towards the centre, which is on the left of an arc turning
            // counterclockwise and on the right otherwise. The sign makes it point left in both
            // cases, as for straight segments, so that corners 2 and 3 are on the left in each
            // piece and the joins match.
            const float sign = s->bulge->angle > 0.0f ? 1.0f : -1.0f;
            for (s32 j = i; j < i + k; j++) {
                // The indices wrap, as the last arc of a closed polyline ends at slot 0.
                const _ZIZdxfslot* a = &pl->slots[j % n];
                const _ZIZdxfslot* b = &pl->slots[(j + 1) % n];
                const float pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
                float oa[2] = {s->bulge->centre[0] - pa[0], s->bulge->centre[1] - pa[1]};
                float ob[2] = {s->bulge->centre[0] - pb[0], s->bulge->centre[1] - pb[1]};
                const float la = std::hypot(oa[0], oa[1]), lb = std::hypot(ob[0], ob[1]);
                for (int t = 0; t < 2; t++) {
                    oa[t] = la > 0.0f ? sign * h * oa[t] / la : 0.0f;
                    ob[t] = lb > 0.0f ? sign * h * ob[t] / lb : 0.0f;
                }
                Seg g;
                corner(pa, oa, -1.0f, g.c[0]);
                corner(pb, ob, -1.0f, g.c[1]);
                corner(pa, oa, 1.0f, g.c[2]);
                corner(pb, ob, 1.0f, g.c[3]);
                segs.push_back(g);
            }
            i += k;
            continue;
        }
        const _ZIZdxfslot* b = &pl->slots[(i + 1) % n];
        const float pa[2] = {s->x, s->y}, pb[2] = {b->x, b->y};
        const float dx = pb[0] - pa[0], dy = pb[1] - pa[1];
        const float len = std::hypot(dx, dy);
        float o[2] = {0.0f, 0.0f};
        if (len > 0.0f) {
            // The offset is the segment's left normal at half the width. From (0, 0) to (4, 0)
            // with width 2 it is (0, 1), giving corners (0, -1), (4, -1), (0, 1) and (4, 1).
            o[0] = (w / 2.0f) * (-dy / len);
            o[1] = (w / 2.0f) * (dx / len);
        }
        Seg g;
        corner(pa, o, -1.0f, g.c[0]);
        corner(pb, o, -1.0f, g.c[1]);
        corner(pa, o, 1.0f, g.c[2]);
        corner(pb, o, 1.0f, g.c[3]);
        segs.push_back(g);
        i++;
    }
    // The averages read from this copy, so both pieces at a join compute the same point from
    // unmoved corners. If a piece ends at (4, -1) and the next begins at (5, 0), both get (4.5,
    // -0.5).
    const std::vector<Seg> original = segs;
    const size_t count = segs.size();
    for (size_t s = 0; s < count; s++) {
        for (int t = 0; t < 2; t++) {
            if (s > 0) {
                segs[s].c[0][t] = (original[s].c[0][t] + original[s - 1].c[1][t]) / 2.0f;
                segs[s].c[2][t] = (original[s].c[2][t] + original[s - 1].c[3][t]) / 2.0f;
            }
            if (s + 1 < count) {
                segs[s].c[1][t] = (original[s].c[1][t] + original[s + 1].c[0][t]) / 2.0f;
                segs[s].c[3][t] = (original[s].c[3][t] + original[s + 1].c[2][t]) / 2.0f;
            }
        }
    }
    for (const Seg& g : segs) {
        _ZIZdxfcorners rec;
        std::memset(&rec, 0, sizeof rec);
        // The piece's corners are already in SOLID's crosswise order: start and end on the right,
        // then start and end on the left.
        for (int k = 0; k < 4; k++) {
            rec.x[k] = g.c[k][0];
            rec.y[k] = g.c[k][1];
            rec.z[k] = pl->pointz;
        }
        rec.elevation = pl->elevation;
        rec.flat = pl->flat;
        rec.thickness = pl->thickness;
        rec.colour = pl->colour;
        std::memcpy(rec.extrusion, pl->extrusion, sizeof rec.extrusion);
        _ZIZdxf_solid(read, block, &rec);
    }
}

/* Sum of the turning angles in x and y: its sign against the thickness
 * decides the order of the outline. */
static float winding(const _ZIZdxfpolyline* pl) {
    const s32 n = pl->count;
    const s32 last = (pl->flags & 1) ? n - 1 : n - 2;
    float A = 0.0f;
    // Indices wrap, so an open outline is measured with a turn back to its first vertex too. A
    // counterclockwise square gives about a quarter turn at each corner when closed, 2 PI in sum;
    // a clockwise one gives the negative.
    for (s32 i = 0; i <= last; i++) {
        const _ZIZdxfslot* p0 = &pl->slots[i % n];
        const _ZIZdxfslot* p1 = &pl->slots[(i + 1) % n];
        const _ZIZdxfslot* p2 = &pl->slots[(i + 2) % n];
        const float ax = p1->x - p0->x, ay = p1->y - p0->y;
        const float bx = p2->x - p1->x, by = p2->y - p1->y;
        const float c = ax * by - ay * bx;
        const float p = std::hypot(ax, ay) * std::hypot(bx, by);
        // Two edges with almost no length between them define no angle, and a quarter turn is
        // counted by the sign of the cross product.
        if (std::fabs(p) >= ZIZ_TOLERANCE) {
            const float r = c / (p + ZIZ_TOLERANCE);
            if (std::fabs(r) < 1.0f) A += std::asin(r);
        } else {
            A += c <= 0.0f ? -PI / 2.0f : PI / 2.0f;
        }
    }
    return A;
}

static void thick_polyline(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfpolyline* pl) {
    const s32 n = pl->count;
    // The arrays below hold DXF_MAX_CORNERS entries on the stack, so this test must come first.
    // Expanded arcs count: each bulge adds 11 vertices.
    if (n > DXF_MAX_CORNERS) {
        _ZIZdxf_fault(read, "Polyline has more than %d vertices\n", DXF_MAX_CORNERS);
        return;
    }
    // A counterclockwise outline with positive thickness is taken backwards, so that its base
    // faces away from the thickness. A product of 0, as without thickness, also counts as
    // reversed.
    const bool reversed = !(pl->thickness * winding(pl) < 0.0f);
    float nrm[3] = {pl->extrusion[0], pl->extrusion[1], pl->extrusion[2]};
    float m[16];
    _ZIZdxf_ocs_axes(nrm, m);
    float bottom[DXF_MAX_CORNERS][3], top[DXF_MAX_CORNERS][3], zs[DXF_MAX_CORNERS];
    float ring[DXF_MAX_CORNERS][3];
    const _ZIZdxfslot* order[DXF_MAX_CORNERS];
    for (s32 i = 0; i < n; i++) {
        order[i] = &pl->slots[reversed ? n - 1 - i : i];
        zs[i] = pl->flat ? order[i]->z + pl->elevation : order[i]->z;
        through_axes(m, order[i]->x, order[i]->y, zs[i], bottom[i]);
        through_axes(m, order[i]->x, order[i]->y, zs[i] + pl->thickness, top[i]);
    }
    // Without thickness there is one two-sided face and no walls.
    if (std::fabs(pl->thickness) < DXF_EPSILON) {
        std::memcpy(ring, bottom, (size_t)n * sizeof ring[0]);
        _ZIZdxf_add_polygon(read, block, n, ring, pl->colour, 1);
        return;
    }
    if (n > 2) {
        std::memcpy(ring, bottom, (size_t)n * sizeof ring[0]);
        _ZIZdxf_add_polygon(read, block, n, ring, pl->colour, 0);
        for (s32 i = 0; i < n; i++) {
            const _ZIZdxfslot* s = order[n - 1 - i];
            through_axes(m, s->x, s->y, zs[n - 1] + pl->thickness, ring[i]);
        }
        _ZIZdxf_add_polygon(read, block, n, ring, pl->colour, 0);
    }
    // Two vertices enclose no area, so they get no caps and a single two-sided wall; from three
    // on, there is one wall per side.
    const s32 walls = n > 2 ? n : 1;
    for (s32 i = 0; i < walls; i++) {
        const s32 j = (i + 1) % n;
        float q[4][3];
        std::memcpy(q[0], bottom[i], sizeof q[0]);
        std::memcpy(q[1], bottom[j], sizeof q[0]);
        std::memcpy(q[2], top[j], sizeof q[0]);
        std::memcpy(q[3], top[i], sizeof q[0]);
        if (!reversed) {
            swap_points(q[0], q[3]);
            swap_points(q[1], q[2]);
        }
        _ZIZdxf_add_polygon(read, block, 4, q, pl->colour, n > 2 ? 0 : 1);
    }
}

// Finishes a collected polyline and frees its slots on each way out, so the caller must not use
// them afterwards. The flags pick the builder: 64 a polyface, 16 a mesh. Other polylines have
// repeated points dropped, then bulges expanded, and go on as a wide, a 3D or a thick outline.
void _ZIZdxf_polyline_end(_ZIZdxfread* read, _ZIZdxfblock* block, _ZIZdxfpolyline* pl) {
    if (pl->colour < 0 || pl->slots == nullptr) {
        _ZIZdxf_polyline_free(pl);
        return;
    }
    if (pl->flags & 64) {
        _ZIZdxf_polyface(read, block, pl);
    } else if (pl->flags & 16) {
        _ZIZdxf_mesh(read, block, pl);
    } else if (pl->flags == 0 && pl->thickness == 0.0f && pl->startwidth == 0.0f && pl->endwidth == 0.0f) {
        read->openpolylines++;
    } else {
        // Repeated points go before the bulges are expanded, because a bulge needs a chord with
        // length. The earlier of two equal points is removed together with its bulge, which bent a
        // segment of no length; the later one keeps its own.
        for (s32 i = 0; pl->count > 1 && i < pl->count;) {
            float a[3], b[3];
            slot_point(&pl->slots[i], a);
            slot_point(&pl->slots[(i + 1) % pl->count], b);
            if (_ZIZpoint_coincide(a, b))
                remove_slot(pl, i);
            else
                i++;
        }
        if (pl->count >= 2) {
            for (s32 i = 0; i < pl->count; i++) {
                const _ZIZdxfbulge* b = pl->slots[i].bulge;
                // Skips the arc points just made: with i = 2 and 12 points, 11 are added, i
                // becomes 13, and the loop's step lands on 14, the arc's end vertex.
                if (b != nullptr && std::fabs(b->bulge) > DXF_MIN_BULGE) i += _ZIZdxf_bulge(pl, i);
            }
            if (!(pl->flags & 8) && (pl->startwidth != 0.0f || pl->endwidth != 0.0f)) {
                _ZIZdxf_widepolyline(read, block, pl);
            } else if (pl->flags & 8) {
                if (pl->count > DXF_MAX_CORNERS) {
                    _ZIZdxf_fault(read, "Polyline has more than %d vertices\n", DXF_MAX_CORNERS);
                } else {
                    float pts[DXF_MAX_CORNERS][3], normal[3];
                    for (s32 i = 0; i < pl->count; i++)
                        slot_point(&pl->slots[i], pts[i]);
                    // A 3D polyline that is not planar cannot be one face; it is counted for
                    // _ZIZdxf_report_ignored instead.
                    if (ZIZpoints_plane(pts, pl->count, normal) == 0)
                        read->polylines3d++;
                    else
                        thick_polyline(read, block, pl);
                }
            } else {
                thick_polyline(read, block, pl);
            }
        }
    }
    _ZIZdxf_polyline_free(pl);
}

/* ======================================================================== */
/* INSERT                                                                   */
/* ======================================================================== */

void _ZIZdxf_insert(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfinsertrec* in) {
    // Adds a reference to another block, not a copy of its content: the record, the counts and
    // spacings as given, and a matrix from that block's engine coordinates to this one's.
    if (in->colour < 0) return;
    _ZIZdxfblock* target = _ZIZdxf_block_find(read, in->name);
    if (target == nullptr) {
        // A placeholder that the BLOCK of that name fills when it comes.
        target = new _ZIZdxfblock();
        std::memcpy(target->name, in->name, sizeof target->name);
        block_register(read, target);
    }
    _ZIZdxfinsert* ref = static_cast<_ZIZdxfinsert*>(_ZIZmem_calloc(1, sizeof(_ZIZdxfinsert)));
    // The pointer stays good when the block is defined later, because _ZIZdxf_block_close fills
    // the registered record instead of replacing it.
    ref->block = target;
    ref->rows = in->rows;
    ref->columns = in->columns;
    ref->rowspacing = in->rowspacing;
    ref->colspacing = in->colspacing;
    ref->colour = in->colour;
    // New references go to the front, so the list runs backwards from the order in the file.
    ref->next = block->inserts;
    block->inserts = ref;

    float S[16] = {0}, R[16] = {0}, A[16], SR[16], M[16];
    S[0] = in->scale[0];
    S[5] = in->scale[1];
    S[10] = in->scale[2];
    S[15] = 1.0f;
    const float r = in->rotation * PI / 180.0f;
    R[0] = std::cos(r);
    R[1] = std::sin(r);
    R[4] = -std::sin(r);
    R[5] = std::cos(r);
    R[10] = 1.0f;
    R[15] = 1.0f;
    float n[3] = {in->extrusion[0], in->extrusion[1], in->extrusion[2]};
    _ZIZdxf_ocs_axes(n, A);
    // Matrices work on row vectors, so the order of effect is left to right: scale, rotation about
    // the entity's z, then the extrusion axes. Swapping the first two would shear an insert with
    // unequal scales.
    ZIZmatrix4_mult(S, R, SR);
    ZIZmatrix4_mult(SR, A, M);

    float p[3] = {in->point[0], in->point[1], in->point[2]};
    if (in->flat) p[2] += in->elevation;
    if (target->flat) p[2] -= target->elevation;
    float t[3];
    // The insertion point goes through the axes alone, as it is neither scaled nor rotated by the
    // insert, and then becomes the translation row.
    ZIZvector_multmatrix4(p, A, t);
    M[12] = t[0];
    M[13] = t[1];
    M[14] = t[2];
    M[15] = 1.0f;

    // Turns the results to engine axes: in each row, the translation included, (x, y, z) becomes
    // (x, -z, y).
    for (int row = 0; row < 4; row++) {
        float* m = &M[row * 4];
        const float b = m[1], c = m[2];
        m[1] = -c;
        m[2] = b;
    }
    // The block's corners are themselves in engine axes, so the input side must be turned as well:
    // the second coordinate is -z and takes the negated z row, the third is y and takes the y row.
    // With both turns an insert without scale, rotation or offset comes out as the identity.
    float second[4];
    std::memcpy(second, &M[4], sizeof second);
    for (int k = 0; k < 4; k++) {
        M[4 + k] = -M[8 + k];
        M[8 + k] = second[k];
    }
    std::memcpy(ref->matrix, M, sizeof M);
}
