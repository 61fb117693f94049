/* formats/fmtseam.cpp: stand-ins for polygon textures and portals as the
 * model files use them. See fmtseam.h. */
#include "formats/fmtseam.h"

#include <cstring>

#include "core/universe.h"

// Gives polygons texture records and portals from an image name or a file name, without loading an
// image: a new record carries only its letter, an underscore and the image name. Setting a texture
// replaces the polygon's old record; applying one does the same, then adds u and v arrays. The
// mapping adjustments change an existing record in place, and new portals join the current
// universe's list.
static char* copy_text(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    char* copy = (char*)_ZIZmem_alloc(n);
    std::memcpy(copy, text, n);
    return copy;
}

static char texture_letter(u8 shaded, u8 transparent) {
    return shaded ? (transparent ? 'U' : 'S') : (transparent ? 'T' : 'V');
}

static void drop_texture(ZIZpoly* poly) {
    ZIZpolytex* t = poly->texture;
    if (!t) return;
    // The image is only counted here, while the name and the u and v arrays belong to the record
    // and are freed with it.
    if (t->image) t->image->refcount--;
    ZIZfree(t->name);
    ZIZfree(t->u);
    ZIZfree(t->v);
    ZIZfree(t);
    poly->texture = nullptr;
}

// SEAM: textures (see fmtseam.h).
bool _ZIZfmtseam_settexture(ZIZpoly* poly, const char* image, u8 shaded, u8 transparent) {
    if (!poly || !image) return false;
    drop_texture(poly);
    auto* t = (ZIZpolytex*)_ZIZmem_calloc(1, sizeof(ZIZpolytex));
    std::size_t n = std::strlen(image);
    // Three extra bytes hold the letter, the underscore and the terminator: "wall", shaded only,
    // becomes "S_wall" in 7 bytes.
    t->name = (char*)_ZIZmem_alloc(n + 3);
    t->name[0] = texture_letter(shaded, transparent);
    t->name[1] = '_';
    std::memcpy(t->name + 2, image, n + 1);
    // Scaling multiplies this field, so the zero left by calloc would stay zero.
    t->scale = 1.0f;
    t->shaded = shaded ? 1 : 0;
    t->transparent = transparent ? 1 : 0;
    poly->texture = t;
    return true;
}

// SEAM: textures (see fmtseam.h).
bool _ZIZfmtseam_applytexture(ZIZpoly* poly, const char* image, const float* u, const float* v, u8 shaded,
                              u8 transparent) {
    // Tested before the old texture is dropped, so a refused call leaves it in place. Both arrays
    // must hold vertexcount floats.
    if (!poly || !u || !v || poly->vertexcount <= 0) return false;
    if (!_ZIZfmtseam_settexture(poly, image, shaded, transparent)) return false;
    ZIZpolytex* t = poly->texture;
    t->count = poly->vertexcount;
    t->u = (float*)_ZIZmem_alloc(sizeof(float) * (std::size_t)t->count);
    t->v = (float*)_ZIZmem_alloc(sizeof(float) * (std::size_t)t->count);
    std::memcpy(t->u, u, sizeof(float) * (std::size_t)t->count);
    std::memcpy(t->v, v, sizeof(float) * (std::size_t)t->count);
    return true;
}

// SEAM: textures (see fmtseam.h).
void _ZIZfmtseam_mirror(ZIZpoly* poly) {
    if (poly && poly->texture) poly->texture->mirror ^= 1;
}
void _ZIZfmtseam_rotate(ZIZpoly* poly, float angle) {
    if (poly && poly->texture) poly->texture->rotation += angle;
}
void _ZIZfmtseam_scale(ZIZpoly* poly, float factor) {
    if (poly && poly->texture) poly->texture->scale *= factor;
}
void _ZIZfmtseam_shift(ZIZpoly* poly, const float d[2]) {
    if (!poly || !poly->texture) return;
    poly->texture->shiftu += d[0];
    poly->texture->shiftv += d[1];
}

// SEAM: textures (see fmtseam.h).
const char* _ZIZfmtseam_imagename(const ZIZpolytex* texture) {
    if (!texture) return "";
    if (texture->image && texture->image->name) return texture->image->name;
    const char* name = texture->name ? texture->name : "";
    // "S_WALL" gives "WALL"; a name without the underscore comes back whole. The pointer lies
    // inside the record's name, so it lasts only until the texture is replaced.
    return std::strlen(name) >= 2 && name[1] == '_' ? name + 2 : name;
}

// SEAM: textures (see fmtseam.h).
void _ZIZfmtseam_loadtextures(ZIZobject* object) {
    (void)object;
}
void _ZIZfmtseam_loadalltextures() {}

// SEAM: portals (see fmtseam.h).
ZIZportal* _ZIZfmtseam_newportal(ZIZpoly* poly, const char* file) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe || !poly || !file) return nullptr;
    auto* portal = (ZIZportal*)_ZIZmem_calloc(1, sizeof(ZIZportal));
    portal->polygon = poly;
    portal->name = copy_text(file);
    portal->active = 1;
    // The newest portal goes first.
    portal->next = universe->portals;
    universe->portals = portal;
    return portal;
}
