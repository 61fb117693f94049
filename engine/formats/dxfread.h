/* formats/dxfread.h: reading DXF files into engine objects (the file parsed
 * into a mesh record, which the adopt step makes the objects of), and the
 * DXF colour palette shared with the writer.
 *
 * What the reader promises for bad input: a file that does not follow the
 * grammar, or that holds input the entity builders cannot handle, gives a
 * null result with one report (the parse error, or a warning naming the
 * fault); nothing ends the program, and nothing is allocated beyond what the
 * file describes (block inserts multiply geometry only within a budget
 * proportional to the geometry read).
 */
#ifndef FORMATS_DXFREAD_H
#define FORMATS_DXFREAD_H

#include <cstdio>

#include "formats/meshrecord.h"
#include "ziz/records.h"

/* Reads one DXF file from an open stream into the mesh record rec (empty
 * on entry): one block per block instance, or one block of everything with
 * merge; positions scaled unless scale is within 0.004 of 0 or 1; the
 * palette colours resolved; textures and portals from the layer names.
 * view (may be null) receives the view of the file's active viewport, or
 * the origin and identity. False when the file holds no geometry (a warning
 * when it has blocks but no polygon), when the parse fails or on a fault;
 * rec then holds nothing to adopt. Null stream or record: false. */
bool _ZIZdxf_readrecord(std::FILE* file, float scale, ZIZpose* view, u8 merge, _ZIZmeshrecord* rec);

/* Reads one DXF file from an open stream into a list of finished objects
 * (nodes {object, next}; objects made with _ZIZobject_alloc, not in the
 * scene): the record read as above, then adopted; principal fits each
 * object's frame to its principal axes. Null when the read gives nothing.
 * The caller owns the nodes and the objects. Null stream: null. */
[[nodiscard]] ZIZlistnode* ZIZdxf_readobjects(std::FILE* file, float scale, ZIZpose* view, u8 merge,
                                              u8 principal);

/* Red, green and blue of a palette index (0..255; other values use their
 * low 8 bits). */
const u8* _ZIZdxf_palettecolour(s32 index);

/* The index of the palette entry nearest to the polygon's colour (sum of
 * the absolute differences; the lowest index wins a tie). 0 for null. */
s32 _ZIZdxf_nearestcolor(const ZIZpoly* poly);

#endif
