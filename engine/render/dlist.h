/* render/dlist.h: the emission of an object's polygons.
 *
 * On its first drawing an object's polygons are sorted into render classes
 * (shape, normals, sidedness, colour source, texturing), kept in the
 * object's render-class tables until its change hook drops them. Every
 * drawing walks the tables class by class: OpenGL state switched once per
 * class, colour and texture set only when they change, back faces rejected
 * on the host, triangles and quads sent in runs of at most the maximum plus
 * one primitives (the maximum is ZIZMAXPRIM, default 5000). The same
 * emission can be compiled once into a display list.
 */
#ifndef RENDER_DLIST_H
#define RENDER_DLIST_H

#include "ziz/records.h"

/* Render class bits of a polygon; a class is a number 0..127. */
#define ZIZ_CLASS_SMOOTH 0x01      /* every vertex has a normal: per-vertex normals */
#define ZIZ_CLASS_TWOSIDED 0x02    /* two-sided polygon */
#define ZIZ_CLASS_TRIANGLE 0x04    /* 3 vertices */
#define ZIZ_CLASS_QUAD 0x08        /* 4 vertices */
#define ZIZ_CLASS_SHADED 0x10      /* textured: shaded texture; untextured: vertex colours */
#define ZIZ_CLASS_TRANSPARENT 0x20 /* textured and transparent */
#define ZIZ_CLASS_TEXTURED 0x40    /* has an image and the universe textures */

/* Number of render classes in use (the object record has room for more). */
#define ZIZ_CLASS_COUNT 128

/* The maximum number of primitives per run when ZIZMAXPRIM is absent, 0,
 * negative or not a number. */
#define ZIZ_DEFAULT_MAXPRIM 5000

/* The render class of one polygon under the universe's render flags. */
int _ZIZdlist_class(const ZIZpoly* poly, u8 renderflags);

/* Draws the object in immediate mode, building its tables first when it
 * has none (the change hook then drops them). Null: nothing. */
void _ZIZdlist_draw(ZIZobject* object);

/* Builds the tables (polygon order, class counts and index arrays, grouped
 * by colour and by image) and emits every class. compile 0 rejects back
 * faces; compile 1 emits every polygon (for a display list). */
void _ZIZdlist_emit_polys(ZIZobject* object, u8 compile);

/* Switches the OpenGL state for a class. */
void _ZIZdlist_material(int cls, u8 compile);

/* Emits one polygon of a class. */
void _ZIZdlist_emit_vertices(ZIZpoly* poly, int cls, u8 compile);

/* Texturing off, alpha test off, lighting on, each only when needed. */
void _ZIZdlist_finish();

/* The change hook while tables exist: frees the polygon order and the class
 * arrays, zeroes the counts and clears the hook. Null: nothing. */
void _ZIZdlist_freetables(ZIZobject* object);

/* Compiles the object into a new display list (GL_COMPILE), which its draw
 * function then calls; the change hook becomes _ZIZdlist_delete and the
 * tables are freed. An earlier list of the object is deleted first. False
 * for null (and when no context can be made current or no list is
 * available); out of display-list memory is fatal ("Out of display list
 * memory"). */
bool _ZIZdlist_compile(ZIZobject* object);

/* The same in GL_COMPILE_AND_EXECUTE mode, with the change hook but no draw
 * function. */
bool _ZIZdlist_compileexecute(ZIZobject* object);

/* Deletes the object's display lists (both fields, each when not 0),
 * zeroes them and clears the change hook; a draw function that called the
 * list goes too, so the object is drawn the normal way again. Null:
 * nothing. */
void _ZIZdlist_delete(ZIZobject* object);

/* The maximum number of primitives per run (read from ZIZMAXPRIM once). */
int _ZIZdlist_maxprim();

/* Lets the kept corner arrays live in buffer objects where the context has
 * them (on, the default) or keeps them in memory (off), so that tests reach
 * both forms. Objects drawn under one form make their arrays again under
 * the other. */
void _ZIZdlist_usebuffers(bool on);

/* Forgets the maximum (read again at the next drawing), resets the
 * emission state and lets buffer objects be used again. For tests. */
void _ZIZdlist_reset();

#endif
