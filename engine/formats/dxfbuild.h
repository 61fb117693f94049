/* formats/dxfbuild.h: DXF entity building. The parser hands each entity's
 * parse record to a builder when the entity ends; builders turn it into
 * polygons of the current block record (corners welded into the block's
 * shared corners), or, for INSERT, into a reference to another block.
 * Nothing of the engine is made here: a block holds plain corner and
 * polygon tables (formats/meshrecord.h), which the read converts into a
 * mesh record for the adopt step.
 *
 * Everything one DXF read needs lives in one `_ZIZdxfread` record that the
 * read operation makes on its stack: the block table, the texture and portal
 * names the layers gave, the ignored-polyline counters, the solid-modeller
 * flag, the current layer name and the fault. Nothing survives from one read
 * to the next, so a read that stopped half way can never leak a layer, a
 * counter or a block into the next file.
 *
 * Axes: DXF points (x, y, z), z up, become engine points (x, -z, y) in
 * exactly three places: polygon corners (_ZIZdxf_add_polygon), block base
 * points (_ZIZdxf_block_close) and insert transforms (_ZIZdxf_insert). All
 * other arithmetic of the builders is in DXF axes.
 *
 * Faults: input that the builders cannot handle (an arc of too many points,
 * a polyline of too many vertices, a polyface vertex without its flag, a
 * face index past the mesh's points, a mesh larger than its vertices) is
 * reported once as a warning and sets the read's fault; the parser then
 * ends the parse and the load fails. Nothing ends the program.
 */
#ifndef FORMATS_DXFBUILD_H
#define FORMATS_DXFBUILD_H

#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "formats/meshrecord.h"
#include "ziz/types.h"

/* Longest string value kept, terminator excluded; longer values are cut. */
#define DXF_STRING_MAX 255
/* Longest current layer name kept, terminator excluded; longer are cut. */
#define DXF_LAYERNAME_MAX 31
/* Room of the shared corner buffer, and the most vertices a thick or flat
 * polyline may have, and the most points of an ARC. */
#define DXF_MAX_CORNERS 512
/* Slots of a new polyline vertex buffer. */
#define DXF_POLYLINE_SLOTS 512

/* ---- Parse records (filled by the parser, read by the builders) -------- */

struct _ZIZdxfline {
    float start[3];       /* groups 10, 20, 30 */
    float end[3];         /* groups 11, 21, 31 */
    float elevation;      /* group 38 */
    s32 flat;             /* 1 until a group 30 is read */
    float thickness;      /* group 39 */
    s32 colour;           /* group 62; negative: not built */
    float extrusion[3];   /* groups 210, 220, 230 */
};
static_assert(std::is_trivial_v<_ZIZdxfline>);

struct _ZIZdxfcircle {
    float centre[3];      /* groups 10, 20, 30 */
    float radius;         /* group 40 */
    float start, end;     /* groups 50, 51 in degrees (ARC only) */
    float elevation;      /* group 38 */
    s32 flat;             /* 1 until a group 30 is read (ARC only) */
    float thickness;      /* group 39 */
    s32 colour;           /* group 62 */
    float extrusion[3];   /* groups 210, 220, 230 */
};
static_assert(std::is_trivial_v<_ZIZdxfcircle>);

/* SOLID and 3DFACE: four corners. */
struct _ZIZdxfcorners {
    float x[4], y[4], z[4]; /* groups 10..13, 20..23, 30..33 */
    float elevation;
    s32 flat;
    float thickness;
    s32 colour;
    float extrusion[3];
};
static_assert(std::is_trivial_v<_ZIZdxfcorners>);

/* An expanded (or to be expanded) bulge of a polyline vertex. */
struct _ZIZdxfbulge {
    float bulge;          /* group 42 */
    float angle;          /* included angle, radians */
    float radius;
    float centre[2];      /* x, y */
    s16 arcpoints;        /* points the segment became; 0 until expanded */
};
static_assert(std::is_trivial_v<_ZIZdxfbulge>);

struct _ZIZdxfslot {
    float x, y, z;        /* groups 10, 20, 30 */
    _ZIZdxfbulge* bulge;  /* owned, or null */
    s32 flags;            /* group 70 */
    u16 face[4];          /* groups 71..74: absolute values of their low 16 bits */
};
static_assert(std::is_trivial_v<_ZIZdxfslot>);

/* POLYLINE and TRACE. Invariant: count < room; slots holds room slots. */
struct _ZIZdxfpolyline {
    s32 count;            /* vertices ended */
    float pointz;         /* group 30 of the POLYLINE itself */
    s32 flags;            /* group 70 */
    s32 ncount;           /* group 72 */
    s32 mcount;           /* group 71 */
    float startwidth;     /* group 40 */
    float endwidth;       /* group 41 */
    _ZIZdxfslot* slots;   /* owned vertex buffer, or null */
    s32 room;             /* slots allocated */
    float elevation;
    s32 flat;
    float thickness;
    s32 colour;
    float extrusion[3];
};
static_assert(std::is_trivial_v<_ZIZdxfpolyline>);

struct _ZIZdxfinsertrec {
    char name[DXF_STRING_MAX + 1]; /* block name, group 2 */
    float point[3];       /* groups 10, 20, 30 */
    float scale[3];       /* groups 41, 42, 43 */
    float rotation;       /* group 50, degrees */
    float elevation;
    s32 rows;             /* group 71 */
    s32 columns;          /* group 70 */
    float rowspacing;     /* group 45 */
    float colspacing;     /* group 44 */
    s32 flat;
    s32 colour;
    float extrusion[3];
};
static_assert(std::is_trivial_v<_ZIZdxfinsertrec>);

/* ---- Block records ----------------------------------------------------- */

struct _ZIZdxfblock;
struct _ZIZdxfweldslot;
struct _ZIZdxfrecentslot;

/* A reference of one block to another, made by INSERT. */
struct _ZIZdxfinsert {
    _ZIZdxfblock* block;  /* the inserted block, maybe a placeholder */
    float matrix[16];     /* row vectors, engine axes, fourth row translation */
    s32 rows, columns;
    float rowspacing, colspacing;
    s32 colour;
    _ZIZdxfinsert* next;  /* newest first */
};
static_assert(std::is_trivial_v<_ZIZdxfinsert>);

struct _ZIZdxfblock {
    char name[DXF_STRING_MAX + 1] = {0}; /* group 2, or "world" */
    float base[3] = {0.0f, 0.0f, 0.0f}; /* DXF axes while open, engine axes once closed */
    float elevation = 0.0f; /* group 38 */
    s32 flat = 1;         /* 1 until a group 30 is read */
    /* Welded corners in engine axes (x, y, z each), in the order made. */
    _ZIZtable<float> positions;
    /* Polygon corners: corner numbers of this block. */
    _ZIZtable<u32> refs;
    /* Polygons in the order made: runs of refs; red holds the palette
     * index (0: the colour of the insert), green and blue are unused until
     * the colour is resolved. */
    _ZIZtable<_ZIZmeshpoly> polys;
    _ZIZdxfinsert* inserts = nullptr; /* newest first */
    /* Exact-position weld table (a power of two of slots, at most half
     * full); empty once the block is closed. */
    std::vector<_ZIZdxfweldslot> weld;
    u32 weldused = 0;
    /* The corners welded last, by a few bits of their position's hash:
     * neighbouring faces mostly share corners made shortly before, which
     * are found here without a probe of the whole (much larger) table.
     * Empty once the block is closed. */
    std::vector<_ZIZdxfrecentslot> recent;
    u8 registered = 0;    /* 1 once in the block table */
    u8 visiting = 0;      /* 1 while its conversion runs: an insert cycle */
    u8 portalsmoved = 0;  /* 1 once its portals went to its first copy */

    u32 cornercount() const { return (u32)(positions.size() / 3); }
};

/* One slot of the weld table: a corner's number plus one (0 in an empty
 * slot) and its position's whole hash, so a probe reads a corner's
 * position only when the hashes agree, and the table grows without
 * hashing again. Eight bytes a slot keep a table of millions of corners
 * small. */
struct _ZIZdxfweldslot {
    u32 corner;
    u32 hash;
};
static_assert(std::is_trivial_v<_ZIZdxfweldslot>);

/* One slot of the recent corners: the position beside the number plus one. */
struct _ZIZdxfrecentslot {
    float position[3];
    u32 corner;
};
static_assert(std::is_trivial_v<_ZIZdxfrecentslot>);

/* ---- One read ------------------------------------------------------------ */

struct _ZIZdxfread {
    std::vector<_ZIZdxfblock*> blocks; /* block table, registration order */
    /* The registered blocks by name (names are unique in the table), so a
     * file of many blocks and inserts finds each in one look. */
    std::unordered_map<std::string, _ZIZdxfblock*> names;
    /* Texture names (letter, '_', file) and portal file names the layers
     * gave, in the order met; polygons refer to them by entry. */
    std::vector<std::string> textures;
    std::vector<std::string> portals;
    s32 openpolylines = 0;  /* open 2D polylines ignored */
    s32 polylines3d = 0;    /* non-planar 3D polylines ignored */
    u8 solidflag = 0;       /* 1001 "AME_SOL" seen in the current entity */
    char layer[DXF_LAYERNAME_MAX + 1] = {0}; /* current layer name */
    u8 fault = 0;           /* 1 once input the builders cannot handle was met */
};

/* Starts a read: everything zero, no blocks, no names. */
void _ZIZdxf_read_begin(_ZIZdxfread* read);
/* Frees every block record (corners, polygons, inserts, weld tables), the
 * block table and the names. The record can be begun again afterwards. */
void _ZIZdxf_read_end(_ZIZdxfread* read);
/* Reports the fault as a warning (formatted as printf) and sets the fault;
 * only the first fault of a read is reported. */
void _ZIZdxf_fault(_ZIZdxfread* read, const char* format, ...) __attribute__((format(printf, 2, 3)));
/* Warns about the ignored polylines of this read and zeroes the counters. */
void _ZIZdxf_report_ignored(_ZIZdxfread* read);

/* A new, unregistered block record with an open weld table. Never null. */
_ZIZdxfblock* _ZIZdxf_block_new();
/* Sizes the open block's weld tables, and reserves its corner, reference
 * and polygon arrays, for about that many corners, so that a block whose
 * size is known beforehand does not grow them step by step; nothing for a
 * block that has corners already. */
void _ZIZdxf_block_expect(_ZIZdxfblock* block, std::size_t corners);
/* Closes the block and registers it: a registered record of the same name
 * (a placeholder made by an earlier INSERT) receives this record's content
 * and this record is freed; *block then designates the registered record.
 * The base point turns to engine axes. */
void _ZIZdxf_block_close(_ZIZdxfread* read, _ZIZdxfblock** block);
/* The first registered block of that name (case-sensitive), or null. */
_ZIZdxfblock* _ZIZdxf_block_find(const _ZIZdxfread* read, const char* name);
/* Frees a block record that was never registered (a parse that stopped
 * inside a block). Null is ignored. */
void _ZIZdxf_block_free(_ZIZdxfblock* block);

/* The builders. Each does nothing for a negative colour. */
void _ZIZdxf_line(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfline* line);
void _ZIZdxf_circle(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcircle* circle);
void Make_arc(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcircle* arc);
void _ZIZdxf_solid(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcorners* solid);
void _ZIZdxf_3dface(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfcorners* face);
/* POLYLINE and TRACE; always frees the vertex buffer and its bulges. */
void _ZIZdxf_polyline_end(_ZIZdxfread* read, _ZIZdxfblock* block, _ZIZdxfpolyline* polyline);
void _ZIZdxf_insert(_ZIZdxfread* read, _ZIZdxfblock* block, const _ZIZdxfinsertrec* insert);
/* Frees every slot's bulge record and the vertex buffer; count and room 0. */
void _ZIZdxf_polyline_free(_ZIZdxfpolyline* polyline);
/* Doubles the vertex buffer until it has more than need slots; new slots
 * are zero. */
void _ZIZdxf_polyline_grow(_ZIZdxfpolyline* polyline, s32 need);

/* The entity axes of the arbitrary-axis rule: rows Ax, Ay, N, (0,0,0,1) of
 * a 4 x 4 matrix. Components of n below 1e-7 in magnitude are zeroed in
 * place. */
void _ZIZdxf_ocs_axes(float n[3], float out[16]);
/* Adds one polygon of count points (DXF axes) to the block, with the
 * texture and portal the current layer names; fewer than 3 distinct points
 * add nothing. points is changed (coincident neighbours removed). */
void _ZIZdxf_add_polygon(_ZIZdxfread* read, _ZIZdxfblock* block, s32 count, float (*points)[3],
                         s32 colour, u8 twosided);

#endif
