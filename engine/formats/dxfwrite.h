/* formats/dxfwrite.h: writing polygons as a minimal DXF file: a HEADER
 * section with a comment, then an ENTITIES section of closed 3D polylines,
 * one per polygon. Colour numbers are the nearest palette entries; layer
 * names carry each polygon's texture and portal ("_" letter "_" IMAGE, then
 * "-" universe file) so that the reader gives them back. Engine points
 * (x, y, z) are written as DXF points (x, z, -y).
 */
#ifndef FORMATS_DXFWRITE_H
#define FORMATS_DXFWRITE_H

#include <cstdio>

#include "ziz.h"

/* Longest layer name written, terminator excluded; longer names are cut. */
#define DXF_LAYER_BUFSIZE 80

/* Writes the object's polygons (stored positions) to the open stream.
 * 1 when written; 0 when a checked write failed (the file is left as far
 * as it got), for a null stream or a null object. */
[[nodiscard]] u8 ZIZdxf_writeobject(std::FILE* file, ZIZobject* object);
/* The same for the universe's static polygons; 0 without a universe. */
[[nodiscard]] u8 ZIZdxf_writeuniverse(std::FILE* file);

/* Turns the letters a..z of the string into A..Z in place; null ignored. */
void _ZIZstr_upper(char* text);

#endif
