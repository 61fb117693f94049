/* core/texseam.cpp: stand-ins for polygon textures and the image cache. See
 * texseam.h. */
#include "core/texseam.h"

#include <cstring>

#include "ziz/services.h" // _ZIZmem_alloc, _ZIZmem_calloc, ZIZfree

/* ---- Internal declarations ---------------------------------------------- */

/* A heap copy of count floats; null for none. */
static float* copy_floats(const float* from, int count);

/* ---- Module functions --------------------------------------------------- */

ZIZbitmap* _ZIZtexseam_get(const char* file) {
    (void)file;
    return nullptr;
}

std::FILE* _ZIZtexseam_openfile(const char* file) {
    if (file == nullptr) return nullptr;
    char name[1024];
    // "wall" opens as "wall.tga", while "wall.bmp" keeps its own ending.
    const bool dotted = std::strchr(file, '.') != nullptr;
    const int n = std::snprintf(name, sizeof name, "%s%s", file, dotted ? "" : ".tga");
    // snprintf returns the length it needed, so 1024 or more means the name was cut; opening it
    // could reach a different file.
    if (n < 0 || (size_t)n >= sizeof name) return nullptr;
    return std::fopen(name, "rb");
}

void _ZIZtexseam_release(ZIZbitmap* image) {
    (void)image;
}

void _ZIZtexseam_delete(ZIZpolytex* texture) {
    if (texture == nullptr) return;
    if (texture->image != nullptr) texture->image->refcount--;
    ZIZfree(texture->name);
    ZIZfree(texture->u);
    ZIZfree(texture->v);
    ZIZfree(texture);
}

ZIZpolytex* _ZIZtexseam_new(const char* name) {
    ZIZpolytex* texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    // With null replaced here, a record from this function always has a name string to read and
    // free.
    if (name == nullptr) name = "";
    texture->name = static_cast<char*>(_ZIZmem_alloc(std::strlen(name) + 1));
    std::strcpy(texture->name, name);
    texture->scale = 1.0f;
    return texture;
}

ZIZpolytex* _ZIZtexseam_copy(const ZIZpolytex* texture) {
    if (texture == nullptr) return nullptr;
    ZIZpolytex* copy = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    *copy = *texture;
    // The structure assignment brought over the source's pointers. Name and arrays are replaced
    // below, since otherwise both records would free the same memory.
    const char* name = texture->name != nullptr ? texture->name : "";
    copy->name = static_cast<char*>(_ZIZmem_alloc(std::strlen(name) + 1));
    std::strcpy(copy->name, name);
    // The copied image pointer is a second holder, so it needs its own reference to match the
    // decrement in _ZIZtexseam_delete.
    if (copy->image != nullptr) copy->image->refcount++;
    copy->u = copy->v = nullptr;
    if (texture->u != nullptr && texture->v != nullptr && texture->count > 0) {
        copy->u = copy_floats(texture->u, texture->count);
        copy->v = copy_floats(texture->v, texture->count);
    } else {
        // The count came over with the assignment and must not promise coordinates that the copy
        // lacks.
        copy->count = 0;
    }
    return copy;
}

bool _ZIZtexseam_apply(ZIZpoly* poly, ZIZbitmap* image, const float* u, const float* v, u8 shaded,
                       u8 transparent) {
    if (poly == nullptr || image == nullptr) return false;
    const int count = poly->vertexcount > 0 ? poly->vertexcount : 0;
    ZIZpolytex* texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    texture->name = static_cast<char*>(_ZIZmem_calloc(1, 1));
    texture->scale = 1.0f;
    texture->image = image;
    // The new reference is taken before the old record drops its own. If both hold the same image,
    // a count of 1 goes to 2 and back to 1, never through 0.
    image->refcount++;
    texture->count = static_cast<s16>(count);
    // Room for at least one float is requested even when the polygon has no vertices.
    texture->u = static_cast<float*>(_ZIZmem_alloc((count > 0 ? count : 1) * sizeof(float)));
    texture->v = static_cast<float*>(_ZIZmem_alloc((count > 0 ? count : 1) * sizeof(float)));
    for (int i = 0; i < count; i++) {
        texture->u[i] = u != nullptr ? u[i] : 0.0f;
        texture->v[i] = v != nullptr ? v[i] : 0.0f;
    }
    texture->shaded = shaded;
    texture->transparent = transparent;
    texture->resolved = 1;
    // The old record goes last, so u and v may point into its arrays: they have been copied by
    // now.
    _ZIZtexseam_delete(poly->texture);
    poly->texture = texture;
    return true;
}

bool _ZIZtexseam_setuv(ZIZpoly* poly, const float* u, const float* v) {
    if (poly == nullptr || poly->texture == nullptr) return false;
    ZIZpolytex* texture = poly->texture;
    // With 4 stored pairs and 3 vertices, the first 3 pairs are overwritten and the fourth stays.
    const int count = texture->count < poly->vertexcount ? texture->count : poly->vertexcount;
    // Having nothing to write counts as success. The test also keeps a negative count from turning
    // into a huge size in memcpy.
    if (count <= 0) return true;
    if (texture->u != nullptr) std::memcpy(texture->u, u, count * sizeof(float));
    if (texture->v != nullptr) std::memcpy(texture->v, v, count * sizeof(float));
    return true;
}

void _ZIZtexseam_loadobject(ZIZobject* object) {
    (void)object;
}

void _ZIZtexseam_loadall() {}

bool _ZIZtexseam_setbyname(ZIZpoly* poly, const char* file, u8 shaded, u8 transparent) {
    if (poly == nullptr || file == nullptr) return false;
    ZIZpolytex* texture = static_cast<ZIZpolytex*>(_ZIZmem_calloc(1, sizeof(ZIZpolytex)));
    const std::size_t n = std::strlen(file);
    // Two prefix characters, the name and its NUL: "wall.tga" has 8 characters and takes 11 bytes.
    texture->name = static_cast<char*>(_ZIZmem_alloc(n + 3));
    // U is shaded and transparent, S only shaded, T only transparent, V neither.
    texture->name[0] = shaded ? (transparent ? 'U' : 'S') : (transparent ? 'T' : 'V');
    texture->name[1] = '_';
    std::memcpy(texture->name + 2, file, n + 1);
    texture->scale = 1.0f;
    texture->shaded = shaded ? 1 : 0;
    texture->transparent = transparent ? 1 : 0;
    // Deleted only after file has been copied, because file may point into the old record's name.
    _ZIZtexseam_delete(poly->texture);
    poly->texture = texture;
    return true;
}

bool _ZIZtexseam_applybyname(ZIZpoly* poly, const char* file, const float* u, const float* v, u8 shaded,
                             u8 transparent) {
    if (poly == nullptr || u == nullptr || v == nullptr || poly->vertexcount <= 0) return false;
    // A null file is refused in here before the polygon changes. On success the old record is
    // already freed, so u and v must not point into it.
    if (!_ZIZtexseam_setbyname(poly, file, shaded, transparent)) return false;
    ZIZpolytex* texture = poly->texture;
    texture->count = poly->vertexcount;
    texture->u = copy_floats(u, texture->count);
    texture->v = copy_floats(v, texture->count);
    return true;
}

void _ZIZtexseam_mirror(ZIZpoly* poly) {
    if (poly != nullptr && poly->texture != nullptr) poly->texture->mirror ^= 1;
}

void _ZIZtexseam_rotate(ZIZpoly* poly, float angle) {
    if (poly != nullptr && poly->texture != nullptr) poly->texture->rotation += angle;
}

void _ZIZtexseam_scale(ZIZpoly* poly, float factor) {
    // Factors build on the 1 that the makers store: 2 and then 0.5 gives 1 again.
    if (poly != nullptr && poly->texture != nullptr) poly->texture->scale *= factor;
}

void _ZIZtexseam_shift(ZIZpoly* poly, const float d[2]) {
    if (poly == nullptr || poly->texture == nullptr) return;
    poly->texture->shiftu += d[0];
    poly->texture->shiftv += d[1];
}

const char* _ZIZtexseam_imagename(const ZIZpolytex* texture) {
    if (texture == nullptr) return "";
    if (texture->image != nullptr && texture->image->name != nullptr) return texture->image->name;
    const char* name = texture->name != nullptr ? texture->name : "";
    // "S_wall.tga" gives "wall.tga". The result points into the record, so it lasts only as long
    // as that name does.
    return std::strlen(name) >= 2 && name[1] == '_' ? name + 2 : name;
}

/* ---- Helpers ------------------------------------------------------------ */

static float* copy_floats(const float* from, int count) {
    if (from == nullptr || count <= 0) return nullptr;
    float* copy = static_cast<float*>(_ZIZmem_alloc(count * sizeof(float)));
    std::memcpy(copy, from, count * sizeof(float));
    return copy;
}
