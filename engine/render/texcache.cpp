/* render/texcache.cpp: the texture image cache (see texcache.h).
 *
 * Images are uploaded with 4 components, GL_RGBA, GL_UNSIGNED_BYTE, the
 * bottom row first as OpenGL expects, and their texels freed at once: the
 * only copy then lives in OpenGL.
 */
#include "render/texcache.h"

#include <GL/gl.h>

#include <cstring>

#include "render/draw.h"
#include "render/targa.h"
#include "ziz/services.h"
#include "ziz/texture.h"

/* ---- Module state ------------------------------------------------------- */

/* One cache for the process: there is one universe and one OpenGL context
 * whose texture names the images hold. ZIZbitmap_deleteall empties it when
 * the universe is cleared or deleted. */
static struct {
    ZIZbitmap* first; /* newest image; chained through ZIZbitmap::next */
} CACHE = {nullptr};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static u32 upload(const u8* texels, int size);

/* ---- Public functions --------------------------------------------------- */

ZIZbitmap* ZIZbitmap_get(const char* file) {
    if (file == nullptr) return nullptr;
    ZIZbitmap* image = _ZIZbitmap_find(file, _ZIZgl_texturefilter());
    return image != nullptr ? image : _ZIZbitmap_load(file);
}

void ZIZbitmap_release(ZIZbitmap* image) {
    if (image == nullptr) return;
    image->refcount--;
    if (image->refcount <= 0) _ZIZbitmap_delete(image);
}

void ZIZbitmap_deleteall(void) {
    while (CACHE.first != nullptr)
        _ZIZbitmap_delete(CACHE.first);
}

ZIZbitmap* _ZIZbitmap_find(const char* file, s32 filter) {
    if (file == nullptr) return nullptr;
    for (ZIZbitmap* image = CACHE.first; image != nullptr; image = image->next)
        if (image->filter == filter && std::strcmp(image->name, file) == 0) return image;
    return nullptr;
}

ZIZbitmap* _ZIZbitmap_load(const char* file) {
    if (file == nullptr) return nullptr;
    int width = 0, height = 0;
    u8* texels = _ZIZtga_load_texture(file, &width, &height);
    if (texels == nullptr) return nullptr;
    // OpenGL 1.1 textures of this engine are square.
    if (width != height || !_ZIZgl_ensurecurrent()) {
        ZIZfree(texels);
        return nullptr;
    }
    const u32 id = upload(texels, width);
    ZIZfree(texels);
    if (id == 0) return nullptr;

    ZIZbitmap* image = (ZIZbitmap*)_ZIZmem_calloc(1, sizeof(ZIZbitmap));
    const std::size_t length = std::strlen(file) + 1;
    image->name = (char*)_ZIZmem_alloc(length);
    std::memcpy(image->name, file, length);
    image->width = (s16)width;
    image->height = (s16)height;
    image->pixels = nullptr;
    image->glid = id;
    image->refcount = 0;
    image->filter = _ZIZgl_texturefilter();
    image->next = CACHE.first;
    CACHE.first = image;
    return image;
}

void _ZIZbitmap_delete(ZIZbitmap* image) {
    if (image == nullptr) return;
    ZIZbitmap** link = &CACHE.first;
    while (*link != nullptr && *link != image)
        link = &(*link)->next;
    if (*link == nullptr) {
        ZIZreport_fatal("bitmap chain corrupt?");
        return;
    }
    *link = image->next;
    // Without a context the names died with it; nothing is left to free.
    if (image->glid != 0 && _ZIZgl_ensurecurrent()) {
        if (_ZIZgl_hastextureobjects())
            glDeleteTextures(1, &image->glid);
        else
            glDeleteLists(image->glid, 1);
    }
    ZIZfree(image->name);
    ZIZfree(image->pixels);
    ZIZfree(image);
}

void _ZIZbitmap_bind(const ZIZbitmap* image) {
    if (image == nullptr) return;
    if (_ZIZgl_hastextureobjects())
        glBindTexture(GL_TEXTURE_2D, image->glid);
    else
        glCallList(image->glid);
}

int _ZIZbitmap_count() {
    int n = 0;
    for (const ZIZbitmap* image = CACHE.first; image != nullptr; image = image->next)
        n++;
    return n;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Specifies the texture of size x size texels: in a new texture object, or
 * without texture objects in a new display list compiled around it. The
 * object's or list's name; 0 when no display list is to be had. Running out
 * of display-list memory is fatal. */
static u32 upload(const u8* texels, int size) {
    const bool objects = _ZIZgl_hastextureobjects();
    GLuint id = 0;
    if (objects) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
    } else {
        id = glGenLists(1);
        if (id == 0) return 0;
        (void)glGetError();
        glNewList(id, GL_COMPILE);
    }
    const GLint filter = _ZIZgl_texturefilter() == 1 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    if (!objects) {
        glEndList();
        if (glGetError() == GL_OUT_OF_MEMORY) {
            ZIZreport_fatal("Out of display list memory");
            return 0;
        }
    }
    return id;
}
