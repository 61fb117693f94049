/* core/text3d.h: the engine-internal side of 3D fonts and text (the public
 * ZIZfont_ and ZIZtext_ operations are in ziz/object.h).
 *
 * A font holds the objects of a font model file; those named "char<code>"
 * (code 1 to 255) are the character templates. Templates are on no list of
 * the universe and are never drawn; the font owns and frees them.
 */
#ifndef CORE_TEXT3D_H
#define CORE_TEXT3D_H

#include "ziz/records.h"

/* Makes a font of the objects of a list (nodes {object, next}) read from
 * the named file, taking the objects and the nodes over: character objects
 * fill their codes (the first object of a code wins; a later one is warned
 * about and kept among the objects), the bounds and spacing come from the
 * characters' boxes, and the font goes to the head of the universe's font
 * list. Without a usable character: a warning, every object and node freed,
 * null. Null, with nothing taken over, for a null name or without a
 * universe. */
ZIZfont* _ZIZfont_make(const char* file, ZIZlistnode* objects);

/* Moves the object's stored geometry by v (vertices, reference vertices,
 * then every polygon's centroid, radius, reference centroid and plane
 * constant); nothing unless some component of v is at least 0.004 in
 * magnitude. object must not be null. */
void _ZIZobject_translatevertices(ZIZobject* object, const float v[3]);

/* Per axis the smallest and largest coordinate of the object's eight box
 * corners. object must not be null. */
void _ZIZobject_boxbounds(const ZIZobject* object, float min[3], float max[3]);

#endif
