/* formats/dxfparse.h: the DXF parser's state and operations. The scanner
 * (formats/dxfscan.cpp) cuts the file into group-code/value pairs and turns
 * them into tokens; the parser (formats/dxfparse.y, an LALR(1) grammar run
 * through bison) fills one parse record per entity, keeps the LAYER table,
 * captures the initial view from the active viewport entry, opens and
 * closes block records and calls the builders of formats/dxfbuild.h.
 *
 * Both are reentrant: everything one parse uses lives in one
 * `_ZIZdxfparser` record (the scanner's state hangs off it too), begun
 * afresh for every file and ended once, so no layer, counter, start
 * condition or buffer of one file reaches the next.
 */
#ifndef FORMATS_DXFPARSE_H
#define FORMATS_DXFPARSE_H

#include <cstdio>
#include <type_traits>

#include "formats/dxfbuild.h"
#include "ziz/types.h"

/* Longest single match of the scanner; a longer one ends the parse. */
#define DXF_MATCH_MAX 500
/* Bytes of the scanner's first window on the stream, and the most it reads
 * at once while its text fits: large enough that refilling costs nothing
 * beside the scanning. Any size gives the same tokens. */
#define DXF_SCAN_WINDOW (64 * 1024)
/* String values handed out at once: a token in the parser's hands and the
 * lookahead it may hold never share one. */
#define DXF_STRING_RING 4
/* Colour number (group 62) that means "the colour of the entity's layer". */
#define DXF_COLOUR_BYLAYER 256

/* The value of one token: a float for real groups, an int for integer
 * groups, a string (one of the scanner's ring buffers) for string groups.
 * Each field is taken from the same 256-byte cell, as the token's group
 * wrote it or as earlier groups left it. */
struct _ZIZdxfvalue {
    float f;
    s32 i;
    const char* s;
};
static_assert(std::is_trivial_v<_ZIZdxfvalue>);

/* One entry of the LAYER table. */
struct _ZIZdxflayer {
    char name[DXF_STRING_MAX + 1];
    u8 frozen;
    s32 colour;      /* negative for a frozen layer with a colour */
};
static_assert(std::is_trivial_v<_ZIZdxflayer>);

struct _ZIZdxfparser {
    _ZIZdxfread* read;          /* blocks, counters, fault of this read */
    void* scanner;              /* the scanner's own state (formats/dxfscan.cpp) */

    /* Scanner side. */
    s32 line;                   /* pair line counter: input lines consumed */
    u8 nameflag;                /* inside a LAYER table: every group 2 is a name */
    union {
        char text[DXF_STRING_MAX + 1];
        float f;
        s32 i;
    } cell;                     /* the token value cell */
    char strings[DXF_STRING_RING][DXF_STRING_MAX + 1];
    s32 nextstring;
    s32 skipped;                /* characters that formed no pair */

    /* Parse records, one of each, reset at the start of each entity. */
    _ZIZdxfline lineref;
    _ZIZdxfcircle circle;
    _ZIZdxfcircle arc;
    _ZIZdxfcorners solid;
    _ZIZdxfcorners face;
    _ZIZdxfpolyline polyline;
    _ZIZdxfinsertrec insert;
    s32 currentslot;            /* the slot vertex groups write */
    u8 inpolyline;
    /* The groups of the 3DFACE being read: 1 from its keyword until the
     * parser has its first group, 2 while its further groups go straight
     * into its record, 0 once a token ends them (see dxf_lex). */
    u8 facegroups;

    /* LAYER table; grows as entries come, whatever count the file gives. */
    _ZIZdxflayer* layers;
    s32 lastlayer;              /* index of the last entry, -1 when empty */
    s32 layerroom;
    /* The first entry of each name, made when an entity first asks after
     * the table last changed, so that every entity finds its layer in one
     * look however many layers the file has (owned, opaque here). */
    void* layerindex;
    u8 layerindexed;            /* 1 while layerindex matches the table */

    /* Viewport capture. */
    u8 capturing, capturedone;
    s32 captured;
    float viewdir[3], viewtarget[3], viewheight, viewangle;
    ZIZpose view;               /* the initial view */

    _ZIZdxfblock* current;      /* the block entities go to, or null */
};
static_assert(std::is_trivial_v<_ZIZdxfparser>);

/* Begins a parse of the stream into read: fresh scanner, layer table,
 * records and view (origin, identity). */
void _ZIZdxf_parser_begin(_ZIZdxfparser* parser, _ZIZdxfread* read, std::FILE* stream);
/* Ends the parse: frees the scanner, the layer table, a polyline buffer
 * still held and a block left open by a parse that stopped inside it. */
void _ZIZdxf_parser_end(_ZIZdxfparser* parser);

/* Parses the whole input. 0 when the input matched the grammar; 1 when the
 * parse failed (syntax error, a fault of the scanner or a builder, or
 * parser stacks that cannot grow), reported once. */
int dxf_parse(_ZIZdxfparser* parser);
/* Reports a parse failure at the message level: "\n%s %s\n" with "DXF
 * parser line %d, _yytext %s" and the message. */
void dxf_parse_error(_ZIZdxfparser* parser, const char* message);

/* ---- Scanner (formats/dxfscan.cpp) -------------------------------------- */

/* Makes the scanner of the parser, reading from stream. */
void dxf_scan_open(_ZIZdxfparser* parser, std::FILE* stream);
/* Frees it; nothing when there is none. */
void dxf_scan_close(_ZIZdxfparser* parser);
/* The next token (0 at the end of input, and at every call after it) and
 * its value. */
int dxf_scan(_ZIZdxfvalue* value, void* scanner);
/* The text of the last match, with its line ends, up to a NUL byte in it
 * (empty before any match and at the end of the input); valid until the
 * next scan. */
const char* dxf_scan_text(_ZIZdxfparser* parser);
/* Bytes of the input not yet scanned (the window's and the stream's);
 * LONG_MAX when the stream cannot tell. */
long dxf_scan_remaining(_ZIZdxfparser* parser);
/* The scanner's trace hook: prints nothing. */
void dxf_scan_trace(const char* format, ...);

/* ---- Parser actions shared with the tests ------------------------------- */

/* The colour of the first layer of that name; 0 when none or no table. */
s32 _ZIZdxf_layertable_color(_ZIZdxfparser* parser, const char* name);

#endif
