/* app/mesh/zizext.h: mesh records: an engine object taken apart into plain,
 * editable vertex and polygon records, the record edits behind the object
 * geometry commands, and the rebuild into a new engine object.
 *
 * An edit never changes an engine object in place: zizext_deconstruct, the
 * caller marks the records it means, one or more record operations,
 * zizext_build, the caller puts the new object in place of the old one and
 * matches polygons through each record's source and rebuilt, polylist_free.
 *
 * Texture co-ordinates: a record holds the engine's u and v exactly as the
 * engine gave them, and the rebuild hands them back unchanged, so a round
 * trip keeps every co-ordinate to the last bit. Code that shows or writes v
 * counted from the other edge of the image (VRML, uv maps) turns it there.
 * An untextured polygon's corners hold u = 0 and v = 0.
 */
#ifndef APP_MESH_ZIZEXT_H
#define APP_MESH_ZIZEXT_H

#include "model/utils.h"
#include "ziz.h"

/* Positions, normals and neighbours closer than this on every axis are the
 * same for the mesh tools. */
#define MESH_TOLERANCE 0.004f

/* One welded vertex, shared by every polygon record that uses it. */
struct vertex_geom {
    list_node* node;   /* its node in the vertex list */
    float position[3]; /* world co-ordinates */
    u8 has_normal;     /* 0: the rebuild gives the vertex no normal */
    float normal[3];   /* 0,0,0 when the engine vertex had none */
    float summed[3];   /* smooth-shading sum; scratch for writers */
    float u, v;        /* texture co-ordinates as the engine has them */
    u32 mark;          /* free for picked-polygon propagation */
    /* The rebuild's numbering: index is valid while stamp equals the
     * rebuild's own stamp, so a record from another list is recognised. */
    u32 stamp;
    s32 index;
};

/* A polygon's look, copied as one unit. Fields after image are set only
 * when image is not null. */
struct texture_block {
    s32 colour;        /* 12-bit 0xRGB */
    const char* image; /* the engine's name of the texture image, borrowed */
    u8 shaded;
    u8 transparent;
    float rotation;    /* radians */
    float shift_u;
    float shift_v;
    float scale;
    u8 mirror;
};

struct poly_geom {
    list_node* node;        /* its node in the polygon list */
    s32 count;              /* corners */
    u8 both_sides;
    vertex_geom** vertices; /* count corners in order; the array is the record's */
    ZIZpoly* source;        /* the polygon it was taken from, or null */
    ZIZpoly* rebuilt;       /* the polygon made for it by the last rebuild */
    float normal[3];        /* unit polygon normal at deconstruction */
    u8 marked;              /* the record edits act on marked records */
    texture_block texture;
};

struct polylist {
    list* polygons; /* poly_geom records in the object's polygon order */
    list* vertices; /* vertex_geom records in order of first use */
};

/* ---- Deconstruction and rebuild ------------------------------------------ */

/* The records of the object; null for a null object or a failed allocation. */
polylist* zizext_deconstruct(ZIZobject* object);
/* A new engine object (not in the scene) from the records, or null when the
 * engine refuses it or a corner names a record that is not in the vertex
 * list (reported; nothing is built). */
ZIZobject* zizext_build(polylist* pl);
/* Frees every corner array, both lists with their records and the pair. */
void polylist_free(polylist* pl);
/* A deconstruction's records share blocks that polylist_free lets go at
 * once; records made later come from wzmalloc. A record or corner array
 * dropped before polylist_free goes back through these, whichever it is.
 * poly_record_free frees the corner array too; poly_corners_free leaves
 * the record with no array. */
void poly_record_free(poly_geom* g);
void poly_corners_free(poly_geom* g);
void vertex_record_free(vertex_geom* r);
/* The names "vertex_list%d" and "poly_list%d" share one counter; this
 * restarts it (for tests). */
void polylist_names_reset();

/* ---- Record edits --------------------------------------------------------- */

/* Flat shading: clears has_normal of every vertex of every marked polygon. */
void polys_clear_normals(polylist* pl);
/* Sums each polygon's normal into its corners' summed fields and makes every
 * sum a unit vector; a sum of zero length leaves summed at zero. */
void normals_compute(polylist* pl);
/* Copies summed into normal for every vertex of every marked polygon; a
 * zero sum leaves the old normal. */
void polys_apply_normals(polylist* pl);
void polys_set_bothsides(polylist* pl, u8 both_sides);
/* Reverses the corners of the marked polygons (every polygon when
 * marked_only is false); the stored normal stays. */
void polys_flip(polylist* pl, bool marked_only);
/* Replaces every marked polygon of n corners by the fan (0, k, k + 1). */
void polys_triangulate(polylist* pl);
/* Object merge: src's vertices, then src's polygons bound to dst's first
 * vertex at each corner's position, both appended to dst last to first.
 * polylist_append_polys answers false (dst's polygon list unchanged) when a
 * corner finds no vertex. */
void polylist_append_vertices(polylist* dst, polylist* src);
bool polylist_append_polys(polylist* dst, polylist* src);

/* ---- Lookups -------------------------------------------------------------- */

/* The first record within MESH_TOLERANCE of the position on every axis, or
 * null (reported). */
vertex_geom* vertex_find_by_position(const float position[3], list* vertices);
/* The record's 0-based place in the list; -1 (reported) when absent. */
int vertex_index(list* vertices, vertex_geom* vertex);
void texinfo_copy(texture_block* dst, const texture_block* src);
/* True when a and b differ by less than MESH_TOLERANCE on every axis. */
bool vec3_near(const float a[3], const float b[3]);

/* Turns the vector half a turn about X in place: (x, -y, -z) up to
 * rounding. */
void vector_half_turn_x(float v[3]);

#endif
