/* core/objattr.h: the engine-internal side of the object attribute and query
 * operations (the public ZIZobject_ operations on names, colours,
 * visibility, render style, polygons, textures, size and relations are in
 * ziz/object.h).
 *
 * Texture-mapping callbacks take a point (3 floats) and give one texture
 * coordinate for it; ZIZobject_settexturemap and ZIZobject_setuvmap call one
 * for u and one for v at every vertex of every polygon.
 */
#ifndef CORE_OBJATTR_H
#define CORE_OBJATTR_H

#include "ziz/records.h"

/* The name ZIZobject_getname gives an object that has none. */
#define ZIZ_OBJECT_UNTITLED "untitled"

#endif
