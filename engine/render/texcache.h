/* render/texcache.h: the texture image cache. Each Targa texture is read
 * once, handed to OpenGL (a texture object, or without texture objects a
 * display list that specifies it) and kept under its name and the filter
 * mode it was loaded with, shared by every polygon texture that holds it.
 * The public operations (ZIZbitmap_get, ZIZbitmap_release,
 * ZIZbitmap_deleteall) are declared in ziz/texture.h.
 *
 * Invariants: every cached image is on the one list exactly once; its
 * reference count is the number of holders that took one (0 right after
 * loading); an image leaves the list only when it is deleted.
 */
#ifndef RENDER_TEXCACHE_H
#define RENDER_TEXCACHE_H

#include "ziz/records.h"
#include "ziz/texture.h"

/* The cached image of that name (exact, case-sensitive) loaded under that
 * filter mode, without loading anything; null when there is none. */
ZIZbitmap* _ZIZbitmap_find(const char* file, s32 filter);

/* Reads the texture and hands it to OpenGL under the current filter mode;
 * the new image (reference count 0) heads the cache. Null when the file
 * cannot be read, is not square once resized, or no texture object or
 * display list can be made (no renderer). */
[[nodiscard]] ZIZbitmap* _ZIZbitmap_load(const char* file);

/* Unlinks the image from the cache and frees it with its texture object or
 * display list. An image not in the cache is fatal ("bitmap chain
 * corrupt?"). */
void _ZIZbitmap_delete(ZIZbitmap* image);

/* Makes the image the current texture: its texture object, or the display
 * list that specifies it. Null: nothing. */
void _ZIZbitmap_bind(const ZIZbitmap* image);

/* The number of cached images. */
int _ZIZbitmap_count();

#endif
