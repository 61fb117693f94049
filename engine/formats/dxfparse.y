/* formats/dxfparse.y: the DXF grammar, turned into LALR(1) tables by bison
 * at build time (see formats/dxfparse.h).
 *
 * The accepted dialect is that of R10 to R12 files: sections HEADER, TABLES,
 * BLOCKS and ENTITIES in that order, the last one required, then "EOF". The
 * grammar is strict: the first token that does not fit ends the parse.
 * Every repetition is left-recursive, so the parser stacks stay as deep as
 * the nesting of the file, never as long as its lists.
 *
 * Actions fill the parse records, keep the LAYER table, capture the view of
 * the active viewport, open and close block records and call the builders.
 * A builder that meets input it cannot handle sets the read's fault; the
 * action after it then ends the parse.
 */
%define api.pure full
%define api.prefix {dxf_}
%define api.token.prefix {DXT_}
%define api.value.type {_ZIZdxfvalue}
%parse-param {_ZIZdxfparser* P}
%lex-param {_ZIZdxfparser* P}

%code requires {
#include "formats/dxfparse.h"
}

%code {
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/services.h"
#include "ziz/vecmath.h"

/* The parser stacks start with room for 150 entries and grow by doubling. */
#define YYINITDEPTH 150
#define YYMAXDEPTH 1000000

static int dxf_lex(_ZIZdxfvalue* value, _ZIZdxfparser* P);
static bool is_face_group(int token);
static void face_group(_ZIZdxfparser* P, int token, const _ZIZdxfvalue& v);
static void dxf_error(_ZIZdxfparser* P, const char* message);

static void reset_line(_ZIZdxfparser* P);
static void reset_circle(_ZIZdxfcircle* c, _ZIZdxfparser* P);
static void reset_corners(_ZIZdxfcorners* c, _ZIZdxfparser* P);
static void reset_polyline(_ZIZdxfparser* P, bool trace);
static void reset_insert(_ZIZdxfparser* P);
static void end_vertex(_ZIZdxfparser* P);
static _ZIZdxfslot* slot(_ZIZdxfparser* P);
static void layer_rule(_ZIZdxfparser* P, s32* colour, const char* name);
static void colour_rule(_ZIZdxfparser* P, s32* colour, s32 value);
static void _ZIZdxf_layertable_new(_ZIZdxfparser* P);
static void _ZIZdxf_layertable_next(_ZIZdxfparser* P);
static _ZIZdxflayer* layertable_last(_ZIZdxfparser* P);
static void _ZIZdxf_viewcapture_value(_ZIZdxfparser* P, int code, float value);
static void _ZIZdxf_viewcapture_end(_ZIZdxfparser* P);
static void block_open(_ZIZdxfparser* P, const char* name);
static void block_close(_ZIZdxfparser* P);
static void expect_world(_ZIZdxfparser* P);
static u16 face_index(s32 value);

#define READ (P->read)
#define BUILT() do { if (READ->fault) YYABORT; } while (0)
}

%token SECTION 257 ENDSEC 258 TABLE 259 ENDTAB 260 BLOCK 261 ENDBLK 262 DXF_EOF 263
%token HEADER 264 TABLES 265 BLOCKS 266 ENTITIES 267
%token LINE 268 LINE3D 269 POINT 270 CIRCLE 271 ARC 272 TRACE 273 SOLID 274 FACE3D 275
%token TEXT 276 SHAPE 277 INSERT 278 DIMENSION 279 POLYLINE 280 VERTEX 281 SEQEND 282
%token ATTRIB 283 ATTDEF 284 CLASSES 285 BLOCK_RECORD 286
%token LAYER 287 LTYPE 288 STYLE 289 VIEW 290 VPORT 291 UCS 292 DIMSTYLE 293 DWGMGR 294 APPID 295
%token ACTIVE 296 VIEWPORT 297 RESERVED_298 298
%token G1 299 G2 300 G3 301 G4 302 RESERVED_303 303 G6 304 G7 305 G8 306 G9 307
%token G10 308 G11 309 G12 310 G13 311 G14 312 G15 313 G16 314 G17 315 G18 316
%token G20 317 G21 318 G22 319 G23 320 G24 321 G25 322 G26 323 G27 324 G28 325
%token G30 326 G31 327 G32 328 G33 329 G34 330 G35 331 G36 332 G37 333 G38 334 G39 335
%token G40 336 G41 337 G42 338 G43 339 G44 340 G45 341 G46 342 G47 343 G48 344 G49 345
%token G50 346 G51 347 G52 348 G53 349 G54 350 G55 351 G56 352 G57 353 G58 354
%token G62 355 G66 356 G70 357 G71 358 G72 359 G73 360 G74 361 G75 362 G76 363 G77 364 G78 365
%token G210 367 G220 368 G230 369 AME_SOL 370 IGNORED 371
/* Given by the scanner when it met input that ends the parse; no rule
 * takes it. */
%token FAULT 372

/* "VIEW" and "STYLE" are both entry keywords of their tables and groups
 * that any entry may carry: inside those two tables the next entry is taken
 * as a group of the one before (shift wins). Table entries build nothing,
 * so the two readings mean the same. */
%expect 2

%start dxf_file

%%

dxf_file
    : { P->capturedone = 0; } sections
    ;

sections
    : file_tail
    | tables_section file_tail
    | header_section file_tail
    | header_section tables_section file_tail
    ;

file_tail
    : entities_section DXF_EOF
    | blocks_section entities_section DXF_EOF
    ;

/* ---- HEADER --------------------------------------------------------------- */

header_section
    : SECTION HEADER header_variables ENDSEC
    ;

header_variables
    : %empty
    | header_variables header_variable
    ;

header_variable
    : G9 header_values
    ;

header_values
    : %empty
    | header_values header_value
    ;

header_value
    : G1 | G2 | G3 | G4 | RESERVED_303 | G6 | G7 | G8 | G10 | G20 | G30 | G40 | G50 | G70 | G62
    ;

/* ---- TABLES --------------------------------------------------------------- */

tables_section
    : SECTION TABLES tables ENDSEC
    ;

tables
    : %empty
    | tables table
    ;

table
    : viewport_config_table
    | layer_table
    | TABLE LTYPE G70 ltype_entries ENDTAB
    | TABLE STYLE G70 style_entries ENDTAB
    | TABLE VIEW G70 view_entries ENDTAB
    | TABLE UCS G70 ucs_entries ENDTAB
    | TABLE DWGMGR G70 dwgmgr_entries ENDTAB
    | TABLE APPID G70 appid_entries ENDTAB
    | TABLE DIMSTYLE G70 dimstyle_entries ENDTAB
    | TABLE BLOCK_RECORD G70 block_record_entries ENDTAB
    ;

ltype_entries : %empty | ltype_entries LTYPE any_groups ;
style_entries : %empty | style_entries STYLE any_groups ;
view_entries : %empty | view_entries VIEW any_groups ;
ucs_entries : %empty | ucs_entries UCS any_groups ;
dwgmgr_entries : %empty | dwgmgr_entries DWGMGR any_groups ;
appid_entries : %empty | appid_entries APPID any_groups ;
dimstyle_entries : %empty | dimstyle_entries DIMSTYLE any_groups ;
block_record_entries : %empty | block_record_entries BLOCK_RECORD any_groups ;

viewport_config_table
    : TABLE VPORT G70 viewport_config_entries ENDTAB
    ;

viewport_config_entries
    : %empty
    | viewport_config_entries viewport_config_entry
    ;

viewport_config_entry
    : VPORT viewport_config_groups { _ZIZdxf_viewcapture_end(P); }
    ;

viewport_config_groups
    : %empty
    | viewport_config_groups viewport_config_group
    ;

viewport_config_group
    : ACTIVE { _ZIZdxf_viewcapture_value(P, 7, 0.0f); }
    | G16 { _ZIZdxf_viewcapture_value(P, 0, $1.f); }
    | G26 { _ZIZdxf_viewcapture_value(P, 1, $1.f); }
    | G36 { _ZIZdxf_viewcapture_value(P, 2, $1.f); }
    | G17 { _ZIZdxf_viewcapture_value(P, 3, $1.f); }
    | G27 { _ZIZdxf_viewcapture_value(P, 4, $1.f); }
    | G37 { _ZIZdxf_viewcapture_value(P, 5, $1.f); }
    | G50 { _ZIZdxf_viewcapture_value(P, 6, $1.f); }
    | G40 { _ZIZdxf_viewcapture_value(P, 8, $1.f); }
    | G2 | G70 | G71 | G72 | G73 | G74 | G75 | G76 | G77 | G78
    | G10 | G20 | G11 | G21 | G12 | G22 | G13 | G23 | G14 | G24 | G15 | G25
    | G41 | G42 | G43 | G44 | G51
    ;

layer_table
    : TABLE LAYER G70 { _ZIZdxf_layertable_new(P); P->nameflag = 1; }
      layer_entries { P->nameflag = 0; } ENDTAB
    | TABLE LAYER { _ZIZdxf_layertable_new(P); P->nameflag = 1; }
      layer_entries { P->nameflag = 0; } ENDTAB
    ;

layer_entries
    : %empty
    | layer_entries layer_entry
    ;

layer_entry
    : LAYER { _ZIZdxf_layertable_next(P); } layer_groups
    ;

layer_groups
    : %empty
    | layer_groups layer_group
    ;

layer_group
    : G62 {
        _ZIZdxflayer* e = layertable_last(P);
        const s32 v = $1.i;
        e->colour = e->frozen && v != INT32_MIN ? -std::abs(v) : v;
      }
    | G2 {
        _ZIZdxflayer* e = layertable_last(P);
        std::strncpy(e->name, $1.s, DXF_STRING_MAX);
        e->name[DXF_STRING_MAX] = '\0';
        P->layerindexed = 0;
      }
    | G6
    | G70 { if ($1.i & 1) layertable_last(P)->frozen = 1; }
    ;

/* ---- BLOCKS --------------------------------------------------------------- */

blocks_section
    : SECTION BLOCKS blocks ENDSEC
    ;

blocks
    : %empty
    | blocks block
    ;

block
    : BLOCK { block_open(P, ""); } block_groups entities ENDBLK any_groups { block_close(P); }
    ;

block_groups
    : block_group
    | block_groups block_group
    ;

block_group
    : G8 | G62 | G39 | G70 | G210 | G220 | G230 | G6 | RESERVED_303 | G3 | G1
    | G2 {
        std::strncpy(P->current->name, $1.s, DXF_STRING_MAX);
        P->current->name[DXF_STRING_MAX] = '\0';
      }
    | G10 { P->current->base[0] = $1.f; }
    | G20 { P->current->base[1] = $1.f; }
    | G30 { P->current->base[2] = $1.f; P->current->flat = 0; }
    | G38 { P->current->elevation = $1.f; }
    ;

/* ---- ENTITIES ------------------------------------------------------------- */

entities_section
    : SECTION ENTITIES { block_open(P, "world"); expect_world(P); } entities ENDSEC { block_close(P); }
    ;

entities
    : %empty
    | entities entity
    ;

entity
    : line | line3d | point | circle | arc | trace | solid | face3d
    | dimension | text | shape | insert | attdef | polyline | viewport
    ;

any_groups
    : %empty
    | any_groups any_group
    ;

any_group
    : RESERVED_298 | G1 | G2 | G3 | G4 | RESERVED_303 | G6 | G7 | G8 | G9
    | G10 | G11 | G12 | G13 | G14 | G15 | G16 | G17 | G18
    | G20 | G21 | G22 | G23 | G24 | G25 | G26 | G27 | G28
    | G30 | G31 | G32 | G33 | G34 | G35 | G36 | G37 | G38 | G39
    | G40 | G41 | G42 | G43 | G44 | G45 | G46 | G47 | G48 | G49
    | G50 | G51 | G52 | G53 | G54 | G55 | G56 | G57 | G58
    | G62 | G66 | G70 | G71 | G72 | G73 | G74 | G75 | G76 | G77 | G78
    | G210 | G220 | G230 | IGNORED | AME_SOL | VIEW | STYLE
    ;

dimension : DIMENSION any_groups ;
text : TEXT any_groups ;
shape : SHAPE any_groups ;
attdef : ATTDEF any_groups ;
viewport : VIEWPORT any_groups ;

/* LINE */
line
    : LINE { reset_line(P); } line_groups { _ZIZdxf_line(READ, P->current, &P->lineref); BUILT(); }
    ;
line_groups : line_group | line_groups line_group ;
line_group
    : G10 { P->lineref.start[0] = $1.f; }
    | G20 { P->lineref.start[1] = $1.f; }
    | G30 { P->lineref.start[2] = $1.f; P->lineref.flat = 0; }
    | G11 { P->lineref.end[0] = $1.f; }
    | G21 { P->lineref.end[1] = $1.f; }
    | G31 { P->lineref.end[2] = $1.f; }
    | G70
    | G8 { layer_rule(P, &P->lineref.colour, $1.s); }
    | G38 { P->lineref.elevation = $1.f; }
    | G39 { P->lineref.thickness = $1.f; }
    | G6
    | G62 { colour_rule(P, &P->lineref.colour, $1.i); }
    | G210 { P->lineref.extrusion[0] = $1.f; }
    | G220 { P->lineref.extrusion[1] = $1.f; }
    | G230 { P->lineref.extrusion[2] = $1.f; }
    | RESERVED_303 | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* 3DLINE: nothing is built */
line3d : LINE3D line3d_groups ;
line3d_groups : line3d_group | line3d_groups line3d_group ;
line3d_group
    : G10 | G20 | G30 | G11 | G21 | G31 | RESERVED_303 | G8 | G38 | G39 | G6 | G62
    | G210 | G220 | G230 | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* POINT: nothing is built */
point : POINT point_groups ;
point_groups : point_group | point_groups point_group ;
point_group
    : G10 | G20 | G30 | G8 | G50 | G38 | G39 | G6 | G62 | G210 | G220 | G230
    | RESERVED_303 | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* CIRCLE */
circle
    : CIRCLE { reset_circle(&P->circle, P); } circle_groups { _ZIZdxf_circle(READ, P->current, &P->circle); BUILT(); }
    ;
circle_groups : circle_group | circle_groups circle_group ;
circle_group
    : G10 { P->circle.centre[0] = $1.f; }
    | G20 { P->circle.centre[1] = $1.f; }
    | G30 { P->circle.centre[2] = $1.f; }
    | G40 { P->circle.radius = $1.f; }
    | RESERVED_303
    | G8 { layer_rule(P, &P->circle.colour, $1.s); }
    | G38 { P->circle.elevation = $1.f; }
    | G39 { P->circle.thickness = $1.f; }
    | G6
    | G62 { colour_rule(P, &P->circle.colour, $1.i); }
    | G210 { P->circle.extrusion[0] = $1.f; }
    | G220 { P->circle.extrusion[1] = $1.f; }
    | G230 { P->circle.extrusion[2] = $1.f; }
    | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* ARC */
arc
    : ARC { reset_circle(&P->arc, P); } arc_groups { Make_arc(READ, P->current, &P->arc); BUILT(); }
    ;
arc_groups : arc_group | arc_groups arc_group ;
arc_group
    : G10 { P->arc.centre[0] = $1.f; }
    | G20 { P->arc.centre[1] = $1.f; }
    | G30 { P->arc.centre[2] = $1.f; P->arc.flat = 0; }
    | G40 { P->arc.radius = $1.f; }
    | G50 { P->arc.start = $1.f; }
    | G51 { P->arc.end = $1.f; }
    | RESERVED_303
    | G8 { layer_rule(P, &P->arc.colour, $1.s); }
    | G38 { P->arc.elevation = $1.f; }
    | G39 { P->arc.thickness = $1.f; }
    | G6
    | G62 { colour_rule(P, &P->arc.colour, $1.i); }
    | G210 { P->arc.extrusion[0] = $1.f; }
    | G220 { P->arc.extrusion[1] = $1.f; }
    | G230 { P->arc.extrusion[2] = $1.f; }
    | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* TRACE: a closed polyline of four vertices in outline order 1, 2, 4, 3 */
trace
    : TRACE { reset_polyline(P, true); } trace_groups { _ZIZdxf_polyline_end(READ, P->current, &P->polyline); BUILT(); }
    ;
trace_groups : trace_group | trace_groups trace_group ;
trace_group
    : G10 { P->polyline.slots[0].x = $1.f; }
    | G20 { P->polyline.slots[0].y = $1.f; }
    | G30 { P->polyline.slots[0].z = $1.f; }
    | G11 { P->polyline.slots[1].x = $1.f; }
    | G21 { P->polyline.slots[1].y = $1.f; }
    | G31 { P->polyline.slots[1].z = $1.f; }
    | G12 { P->polyline.slots[3].x = $1.f; }
    | G22 { P->polyline.slots[3].y = $1.f; }
    | G32 { P->polyline.slots[3].z = $1.f; }
    | G13 { P->polyline.slots[2].x = $1.f; }
    | G23 { P->polyline.slots[2].y = $1.f; }
    | G33 { P->polyline.slots[2].z = $1.f; }
    | G8 { layer_rule(P, &P->polyline.colour, $1.s); }
    | G38 { P->polyline.elevation = $1.f; P->polyline.flat = 1; }
    | G39 { P->polyline.thickness = $1.f; }
    | G6
    | G62 { colour_rule(P, &P->polyline.colour, $1.i); }
    | G210 { P->polyline.extrusion[0] = $1.f; }
    | G220 { P->polyline.extrusion[1] = $1.f; }
    | G230 { P->polyline.extrusion[2] = $1.f; }
    | RESERVED_303 | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* SOLID */
solid
    : SOLID { reset_corners(&P->solid, P); } solid_groups { _ZIZdxf_solid(READ, P->current, &P->solid); BUILT(); }
    ;
solid_groups : solid_group | solid_groups solid_group ;
solid_group
    : G10 { P->solid.x[0] = $1.f; } | G11 { P->solid.x[1] = $1.f; }
    | G12 { P->solid.x[2] = $1.f; } | G13 { P->solid.x[3] = $1.f; }
    | G20 { P->solid.y[0] = $1.f; } | G21 { P->solid.y[1] = $1.f; }
    | G22 { P->solid.y[2] = $1.f; } | G23 { P->solid.y[3] = $1.f; }
    | G30 { P->solid.z[0] = $1.f; P->solid.flat = 0; }
    | G31 { P->solid.z[1] = $1.f; P->solid.flat = 0; }
    | G32 { P->solid.z[2] = $1.f; P->solid.flat = 0; }
    | G33 { P->solid.z[3] = $1.f; P->solid.flat = 0; }
    | G8 { layer_rule(P, &P->solid.colour, $1.s); }
    | G38 { P->solid.elevation = $1.f; }
    | G39 { P->solid.thickness = $1.f; }
    | G6
    | G62 { colour_rule(P, &P->solid.colour, $1.i); }
    | G210 { P->solid.extrusion[0] = $1.f; }
    | G220 { P->solid.extrusion[1] = $1.f; }
    | G230 { P->solid.extrusion[2] = $1.f; }
    | RESERVED_303 | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

/* 3DFACE */
face3d
    : FACE3D { reset_corners(&P->face, P); P->facegroups = 1; } face_groups {
        _ZIZdxf_3dface(READ, P->current, &P->face);
        BUILT();
      }
    ;
face_groups : face_group | face_groups face_group ;
face_group
    : G10 { face_group(P, DXT_G10, $1); } | G11 { face_group(P, DXT_G11, $1); }
    | G12 { face_group(P, DXT_G12, $1); } | G13 { face_group(P, DXT_G13, $1); }
    | G20 { face_group(P, DXT_G20, $1); } | G21 { face_group(P, DXT_G21, $1); }
    | G22 { face_group(P, DXT_G22, $1); } | G23 { face_group(P, DXT_G23, $1); }
    | G30 { face_group(P, DXT_G30, $1); } | G31 { face_group(P, DXT_G31, $1); }
    | G32 { face_group(P, DXT_G32, $1); } | G33 { face_group(P, DXT_G33, $1); }
    | G8 { face_group(P, DXT_G8, $1); }
    | G38 { face_group(P, DXT_G38, $1); }
    | G39 | G6
    | G62 { face_group(P, DXT_G62, $1); }
    | G210 | G220 | G230 | G70
    | RESERVED_303 | IGNORED
    | AME_SOL { face_group(P, DXT_AME_SOL, $1); }
    ;

/* INSERT */
insert
    : INSERT { reset_insert(P); } insert_groups attribs { _ZIZdxf_insert(READ, P->current, &P->insert); BUILT(); }
    ;
insert_groups : insert_group | insert_groups insert_group ;
insert_group
    : G66
    | G2 {
        std::strncpy(P->insert.name, $1.s, DXF_STRING_MAX);
        P->insert.name[DXF_STRING_MAX] = '\0';
      }
    | G10 { P->insert.point[0] = $1.f; }
    | G20 { P->insert.point[1] = $1.f; }
    | G30 { P->insert.point[2] = $1.f; P->insert.flat = 0; }
    | G41 { P->insert.scale[0] = $1.f; }
    | G42 { P->insert.scale[1] = $1.f; }
    | G43 { P->insert.scale[2] = $1.f; }
    | G50 { P->insert.rotation = $1.f; }
    | G70 { P->insert.columns = $1.i; }
    | G71 { P->insert.rows = $1.i; }
    | G44 { P->insert.colspacing = $1.f; }
    | G45 { P->insert.rowspacing = $1.f; }
    | RESERVED_303
    | G8 { if (P->insert.colour == 0) P->insert.colour = _ZIZdxf_layertable_color(P, $1.s); }
    | G38 { P->insert.elevation = $1.f; }
    | G39 | G6
    | G62 { colour_rule(P, &P->insert.colour, $1.i); }
    | G210 { P->insert.extrusion[0] = $1.f; }
    | G220 { P->insert.extrusion[1] = $1.f; }
    | G230 { P->insert.extrusion[2] = $1.f; }
    | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

attribs
    : %empty
    | attrib_list SEQEND any_groups
    ;
attrib_list
    : ATTRIB any_groups
    | attrib_list ATTRIB any_groups
    ;

/* POLYLINE */
polyline
    : POLYLINE { reset_polyline(P, false); } polyline_groups vertices SEQEND any_groups {
        _ZIZdxf_polyline_end(READ, P->current, &P->polyline);
        P->inpolyline = 0;
        BUILT();
      }
    ;
polyline_groups : polyline_group | polyline_groups polyline_group ;
polyline_group
    : G66
    | G70 { P->polyline.flags = $1.i; }
    | G71 { P->polyline.mcount = $1.i; }
    | G72 { P->polyline.ncount = $1.i; }
    | G73 | G74 | G75
    | G40 { P->polyline.startwidth = $1.f; }
    | G41 { P->polyline.endwidth = $1.f; }
    | G10 | G20
    | G30 { P->polyline.pointz = $1.f; P->polyline.flat = 0; }
    | RESERVED_303
    | G8 { layer_rule(P, &P->polyline.colour, $1.s); }
    | G38 { P->polyline.elevation = $1.f; }
    | G39 { P->polyline.thickness = $1.f; }
    | G6
    | G62 { colour_rule(P, &P->polyline.colour, $1.i); }
    | G210 { P->polyline.extrusion[0] = $1.f; }
    | G220 { P->polyline.extrusion[1] = $1.f; }
    | G230 { P->polyline.extrusion[2] = $1.f; }
    | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

vertices
    : %empty
    | vertices vertex
    ;
vertex
    : VERTEX vertex_groups { end_vertex(P); }
    ;
vertex_groups : vertex_group | vertex_groups vertex_group ;
vertex_group
    : G10 { slot(P)->x = $1.f; }
    | G20 { slot(P)->y = $1.f; }
    | G30 { slot(P)->z = $1.f; }
    | G40 | G41
    | G42 {
        _ZIZdxfslot* s = slot(P);
        if ($1.f != 0.0f) {
            ZIZfree(s->bulge);
            s->bulge = static_cast<_ZIZdxfbulge*>(_ZIZmem_calloc(1, sizeof(_ZIZdxfbulge)));
            s->bulge->bulge = $1.f;
        }
      }
    | G70 { slot(P)->flags = $1.i; }
    | G71 { slot(P)->face[0] = face_index($1.i); }
    | G72 { slot(P)->face[1] = face_index($1.i); }
    | G73 { slot(P)->face[2] = face_index($1.i); }
    | G74 { slot(P)->face[3] = face_index($1.i); }
    | G50 | RESERVED_303 | G8 | G38 | G39 | G6 | G62 | G210 | G220 | G230 | IGNORED
    | AME_SOL { READ->solidflag = 1; }
    ;

%%

/* ======================================================================== */
/* Driver glue                                                              */
/* ======================================================================== */

static int next_token(_ZIZdxfvalue* value, _ZIZdxfparser* P) {
    const int token = dxf_scan(value, P->scanner);
    return token < 0 ? 0 : token;
}

/* The next token for the parser. The groups of a 3DFACE after its first
 * go straight into its record: for each the parser would only shift the
 * token, run its action and fold it into the list, so the token it gets
 * next is the one that ends the list, as it would be. (The first group
 * still goes through the parser, which wants one at least.) */
static int dxf_lex(_ZIZdxfvalue* value, _ZIZdxfparser* P) {
    int token = next_token(value, P);
    if (P->facegroups == 2) {
        while (is_face_group(token)) {
            face_group(P, token, *value);
            token = next_token(value, P);
        }
        P->facegroups = 0;
    } else if (P->facegroups == 1) {
        P->facegroups = is_face_group(token) ? 2 : 0;
    }
    return token;
}

/* Whether the token is a group a 3DFACE takes. */
static bool is_face_group(int token) {
    switch (token) {
    case DXT_G10: case DXT_G11: case DXT_G12: case DXT_G13:
    case DXT_G20: case DXT_G21: case DXT_G22: case DXT_G23:
    case DXT_G30: case DXT_G31: case DXT_G32: case DXT_G33:
    case DXT_G8: case DXT_G38: case DXT_G39: case DXT_G6: case DXT_G62:
    case DXT_G210: case DXT_G220: case DXT_G230: case DXT_G70:
    case DXT_RESERVED_303: case DXT_IGNORED: case DXT_AME_SOL:
        return true;
    default:
        return false;
    }
}

/* What one group of a 3DFACE does to its record (nothing for the groups
 * it takes and ignores): corners, the flat flag (only the first corner's
 * z clears it), layer, elevation, colour, the solid modeller's mark. */
static void face_group(_ZIZdxfparser* P, int token, const _ZIZdxfvalue& v) {
    _ZIZdxfcorners* f = &P->face;
    switch (token) {
    case DXT_G10: case DXT_G11: case DXT_G12: case DXT_G13: f->x[token - DXT_G10] = v.f; break;
    case DXT_G20: case DXT_G21: case DXT_G22: case DXT_G23: f->y[token - DXT_G20] = v.f; break;
    case DXT_G30: f->z[0] = v.f; f->flat = 0; break;
    case DXT_G31: case DXT_G32: case DXT_G33: f->z[token - DXT_G30] = v.f; break;
    case DXT_G8: layer_rule(P, &f->colour, v.s); break;
    case DXT_G38: f->elevation = v.f; break;
    case DXT_G62: colour_rule(P, &f->colour, v.i); break;
    case DXT_AME_SOL: READ->solidflag = 1; break;
    default: break;
    }
}

static void dxf_error(_ZIZdxfparser* P, const char* message) {
    // A fault was reported where it was met; the syntax error it causes
    // says nothing more.
    if (READ->fault) return;
    if (std::strcmp(message, "memory exhausted") == 0)
        dxf_parse_error(P, "Yacc stack overflow");
    else
        dxf_parse_error(P, "Syntax error");
}

void dxf_parse_error(_ZIZdxfparser* P, const char* message) {
    char where[DXF_MATCH_MAX + 64];
    std::snprintf(where, sizeof where, "DXF parser line %d, _yytext %s", P->line, dxf_scan_text(P));
    ZIZreport_message("\n%s %s\n", where, message);
}

void _ZIZdxf_parser_begin(_ZIZdxfparser* P, _ZIZdxfread* read, std::FILE* stream) {
    std::memset(P, 0, sizeof *P);
    P->read = read;
    P->lastlayer = -1;
    P->view.orientation[3] = 1.0f;
    dxf_scan_open(P, stream);
}

/* The layer index: a name to the first entry of that name. */
using LayerIndex = std::unordered_map<std::string, s32>;

void _ZIZdxf_parser_end(_ZIZdxfparser* P) {
    dxf_scan_close(P);
    delete static_cast<LayerIndex*>(P->layerindex);
    P->layerindex = nullptr;
    P->layerindexed = 0;
    ZIZfree(P->layers);
    P->layers = nullptr;
    P->lastlayer = -1;
    P->layerroom = 0;
    _ZIZdxf_polyline_free(&P->polyline);
    if (P->current != nullptr && !P->current->registered) _ZIZdxf_block_free(P->current);
    P->current = nullptr;
}

/* ======================================================================== */
/* Parse records                                                            */
/* ======================================================================== */

static void reset_line(_ZIZdxfparser* P) {
    std::memset(&P->lineref, 0, sizeof P->lineref);
    P->lineref.flat = 1;
    P->lineref.extrusion[2] = 1.0f;
    READ->solidflag = 0;
}

static void reset_circle(_ZIZdxfcircle* c, _ZIZdxfparser* P) {
    std::memset(c, 0, sizeof *c);
    c->flat = 1;
    c->extrusion[2] = 1.0f;
    READ->solidflag = 0;
}

static void reset_corners(_ZIZdxfcorners* c, _ZIZdxfparser* P) {
    std::memset(c, 0, sizeof *c);
    c->flat = 1;
    c->extrusion[2] = 1.0f;
    READ->solidflag = 0;
}

static void reset_polyline(_ZIZdxfparser* P, bool trace) {
    _ZIZdxf_polyline_free(&P->polyline);
    std::memset(&P->polyline, 0, sizeof P->polyline);
    P->polyline.flat = 1;
    P->polyline.extrusion[2] = 1.0f;
    P->polyline.room = DXF_POLYLINE_SLOTS;
    P->polyline.slots = static_cast<_ZIZdxfslot*>(_ZIZmem_calloc(DXF_POLYLINE_SLOTS, sizeof(_ZIZdxfslot)));
    P->currentslot = 0;
    READ->solidflag = 0;
    if (trace) {
        P->polyline.count = 4;
        P->polyline.flags = 1;
    } else {
        P->inpolyline = 1;
    }
}

static void reset_insert(_ZIZdxfparser* P) {
    std::memset(&P->insert, 0, sizeof P->insert);
    for (int a = 0; a < 3; a++)
        P->insert.scale[a] = 1.0f;
    P->insert.rows = 1;
    P->insert.columns = 1;
    P->insert.flat = 1;
    P->insert.extrusion[2] = 1.0f;
    READ->solidflag = 0;
}

static _ZIZdxfslot* slot(_ZIZdxfparser* P) {
    return &P->polyline.slots[P->currentslot];
}

static void end_vertex(_ZIZdxfparser* P) {
    if (!P->inpolyline) return;
    _ZIZdxfpolyline* pl = &P->polyline;
    pl->count++;
    _ZIZdxf_polyline_grow(pl, pl->count); // the next vertex's slot
    P->currentslot = pl->count;
}

static u16 face_index(s32 value) {
    const s32 low = (s16)(value & 0xFFFF);
    return (u16)(low < 0 ? -low : low);
}

/* ======================================================================== */
/* Layers and colours                                                       */
/* ======================================================================== */

/* Colour number 256 is "by layer": the colour of the entity's layer (its
 * group 8 comes before its group 62), not a palette entry; taken as a
 * palette number it wrapped to 0 and drew black. */
static void colour_rule(_ZIZdxfparser* P, s32* colour, s32 value) {
    if (value == DXF_COLOUR_BYLAYER) value = _ZIZdxf_layertable_color(P, READ->layer);
    if (*colour >= 0) *colour = value;
}

static void layer_rule(_ZIZdxfparser* P, s32* colour, const char* name) {
    const s32 layer = _ZIZdxf_layertable_color(P, name);
    if (*colour == 0 && P->current != nullptr && std::strcmp(P->current->name, "world") == 0)
        *colour = layer;
    if (layer < 0) *colour = -1;
    std::strncpy(READ->layer, name, DXF_LAYERNAME_MAX);
    READ->layer[DXF_LAYERNAME_MAX] = '\0';
}

/* A second LAYER table replaces the first. The room starts small and grows
 * as entries come: the count a file declares is not trusted. */
static void _ZIZdxf_layertable_new(_ZIZdxfparser* P) {
    P->layerindexed = 0;
    ZIZfree(P->layers);
    P->layerroom = 16;
    P->layers = static_cast<_ZIZdxflayer*>(_ZIZmem_calloc((size_t)P->layerroom, sizeof(_ZIZdxflayer)));
    P->lastlayer = -1;
}

static void _ZIZdxf_layertable_next(_ZIZdxfparser* P) {
    P->layerindexed = 0;
    if (P->lastlayer + 1 >= P->layerroom) {
        const s32 room = P->layerroom * 2;
        P->layers = static_cast<_ZIZdxflayer*>(_ZIZmem_realloc(P->layers, (size_t)room * sizeof(_ZIZdxflayer)));
        std::memset(P->layers + P->layerroom, 0, (size_t)(room - P->layerroom) * sizeof(_ZIZdxflayer));
        P->layerroom = room;
    }
    P->lastlayer++;
    std::memset(&P->layers[P->lastlayer], 0, sizeof(_ZIZdxflayer));
}

/* The entry layer groups write; an entry is always begun by its LAYER. */
static _ZIZdxflayer* layertable_last(_ZIZdxfparser* P) {
    return &P->layers[P->lastlayer];
}

s32 _ZIZdxf_layertable_color(_ZIZdxfparser* P, const char* name) {
    if (P->lastlayer < 0) return 0;
    if (P->layerindex == nullptr) P->layerindex = new LayerIndex();
    LayerIndex* index = static_cast<LayerIndex*>(P->layerindex);
    if (!P->layerindexed) {
        index->clear();
        for (s32 i = 0; i <= P->lastlayer; i++)
            index->emplace(P->layers[i].name, i); // keeps the first of a name
        P->layerindexed = 1;
    }
    const auto found = index->find(name);
    return found != index->end() ? P->layers[found->second].colour : 0;
}

/* ======================================================================== */
/* Viewport capture                                                         */
/* ======================================================================== */

static void _ZIZdxf_viewcapture_value(_ZIZdxfparser* P, int code, float value) {
    if (code == 7) {
        if (!P->capturedone) {
            P->capturing = 1;
            P->captured = 0;
        }
        return;
    }
    if (!P->capturing) return;
    switch (code) {
    case 0: case 1: case 2: P->viewdir[code] = value; break;
    case 3: case 4: case 5: P->viewtarget[code - 3] = value; break;
    case 6: P->viewangle = value; break;
    case 8: P->viewheight = value; return;
    default: return;
    }
    P->captured++;
}

static void _ZIZdxf_viewcapture_end(_ZIZdxfparser* P) {
    if (P->captured != 7) return;
    float* D = P->viewdir;
    const float* T = P->viewtarget;
    if (D[0] == 0.0f && D[1] == 0.0f) D[2] = P->viewheight;
    P->capturedone = 1;
    P->view.position[0] = T[0] + D[0];
    P->view.position[1] = -(T[2] + D[2]);
    P->view.position[2] = T[1] + D[1];
    const float d[3] = {-D[0], -D[1], -D[2]};
    const float h = ZIZangle_atan2(d[0], d[1]);
    float q1[4], q2[4];
    ZIZeuler_toquat(0.0f, -h, 0.0f, q1);
    const float p = ZIZangle_atan2(D[2], std::sqrt(d[0] * d[0] + d[1] * d[1]));
    ZIZeuler_toquat(p, 0.0f, 0.0f, q2);
    ZIZquat_mult(q2, q1, P->view.orientation);
}

/* ======================================================================== */
/* Blocks                                                                   */
/* ======================================================================== */

static void block_open(_ZIZdxfparser* P, const char* name) {
    P->current = _ZIZdxf_block_new();
    std::strncpy(P->current->name, name, DXF_STRING_MAX);
}

/* Bytes a 3DFACE spends on a corner with its share of the entity's own
 * groups, as drawings are written (three coordinate groups of some twelve
 * bytes): the rest of the file over it is about the corners of the
 * ENTITIES section when they are not shared. A drawing whose faces share
 * corners has fewer, and a weld table somewhat larger than it needs; one
 * of shorter numbers, a table that grows once more. */
#define DXF_CORNER_BYTES 48

/* Gives the world block's weld table room for the corners the rest of
 * the file may hold, so that it is not grown and filled again and again
 * as they come; a stream that cannot tell its length leaves it to grow. */
static void expect_world(_ZIZdxfparser* P) {
    const long rest = dxf_scan_remaining(P);
    if (rest <= 0 || rest == LONG_MAX) return;
    _ZIZdxf_block_expect(P->current, (std::size_t)rest / DXF_CORNER_BYTES);
}

static void block_close(_ZIZdxfparser* P) {
    _ZIZdxf_block_close(READ, &P->current);
    P->current = nullptr;
}
