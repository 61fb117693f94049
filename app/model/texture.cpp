/* app/model/texture.cpp: Texture entities; see texture.h. */
#include "model/texture.h"

#include "model/objman.h"
#include "model/uvmap.h"

#include <cstring>
#include <string>

/* What a texture on an Object offers: the transform tools act on the image
 * of every polygon, deletion takes the image off, and its row. */
static const entity_ops TEXTURE_OPS = {
    .op_delete = texture_del,
    .op_translate = texture_translate,
    .op_rotate = texture_rotate,
    .op_scale = texture_scale,
    .op_objman_add = texture_objman_add,
};

/* A texture whose owner is not an Object has no polygons to act on. */
static const entity_ops TEXTURE_ROW_OPS = {
    .op_objman_add = texture_objman_add,
};

// Works because head is the first member; the kind is not checked, so the caller must know that e
// is a Texture.
static texture_entity* as_texture(entity_rec* e) {
    return (texture_entity*)e;
}

/* The owner's first polygon, or null. */
static ZIZpoly* first_polygon(entity_rec* e) {
    // Goes through the owner's node, not the copy in e->node. The null result makes the polygon
    // loops below do nothing, so they need no checks of their own.
    if (e == nullptr || e->owner == nullptr || e->owner->node == nullptr) return nullptr;
    return ZIZobject_getpolys(e->owner->node);
}

// The polygons are not touched: this only records that an image is there. A null name or file is
// stored as an empty string.
entity_rec* texture_new(entity_rec* owner, const char* name, const char* file) {
    entity_rec* e = entity_alloc(sizeof(texture_entity), KIND_TEXTURE, name != nullptr ? name : "",
                                 "texture", __LINE__);
    if (e == nullptr) return nullptr;
    e->owner = owner;
    e->node = owner != nullptr ? owner->node : nullptr;
    e->scale[0] = e->scale[1] = e->scale[2] = 1.0f;
    e->ops = owner != nullptr && owner->kind == KIND_OBJECT ? &TEXTURE_OPS : &TEXTURE_ROW_OPS;
    str_copy(as_texture(e)->texture_file, TEXTURE_FILE_MAX, file != nullptr ? file : "");
    return e;
}

void texture_free(entity_rec* e) {
    if (e == nullptr) return;
    entity_free(e);
}

const char* texture_file(const entity_rec* e) {
    return e != nullptr && e->kind == KIND_TEXTURE ? ((const texture_entity*)e)->texture_file : "";
}

// The suffix takes 8 characters and the terminator one; the Object's name gets what is left. "box"
// becomes "box_texture", and a null name gives just "_texture".
void texture_name_make(char out[ENTITY_NAME_MAX], const char* object_name) {
    static const char SUFFIX[] = "_texture";
    const std::size_t room = ENTITY_NAME_MAX - 1 - (sizeof SUFFIX - 1);
    std::string name = object_name != nullptr ? object_name : "";
    if (name.size() > room) name.resize(room);
    name += SUFFIX;
    std::strcpy(out, name.c_str());
}

/* ---- Slots ----------------------------------------------------------- */

void texture_translate(entity_rec* e, const float v[3], int) {
    // The image is flat, so v[2] is dropped, and the frame argument plays no part.
    const float d[2] = {v[0], v[1]};
    for (ZIZpoly* p = first_polygon(e); p != nullptr; p = ZIZpoly_next(p))
        ZIZpoly_shifttexture(p, d);
}

void texture_rotate(entity_rec* e, int axis, float radians, int) {
    // The image lies in each polygon's plane: only a turn about the first
    // axis turns it within that plane.
    const float angle = axis == 0 ? radians : 0.0f;
    // For the other axes the loop still runs, with an angle of 0.
    for (ZIZpoly* p = first_polygon(e); p != nullptr; p = ZIZpoly_next(p))
        ZIZpoly_rotatetexture(p, angle);
}

void texture_scale(entity_rec* e, const float factors[3]) {
    // A larger factor shows the image larger: its co-ordinates shrink.
    const float f = 1.0f / factors[0];
    // Only the first factor counts, for both directions of the image: a factor of 2 passes 0.5 to
    // every polygon.
    for (ZIZpoly* p = first_polygon(e); p != nullptr; p = ZIZpoly_next(p))
        ZIZpoly_scaletexture(p, f);
}

// The order matters: the polygons are reached through e, and the uv maps are compared with e, so
// both steps must be done before e is freed.
void texture_del(entity_rec* e) {
    if (e == nullptr) return;
    entity_delete_dependants(e);
    for (ZIZpoly* p = first_polygon(e); p != nullptr; p = ZIZpoly_next(p))
        ZIZpoly_removetexture(p);
    // A uv map still naming this texture would otherwise be left with a pointer to freed memory.
    for (entity_rec* u = entity_get_next(nullptr, KIND_UVMAP); u != nullptr;
         u = entity_get_next(u, KIND_UVMAP))
        if (uvmap_texture(u) == e) uvmap_set_texture(u, nullptr);
    texture_free(e);
    // Sent last, so that whoever reacts to the change finds the texture already gone.
    entity_notify(ENTITY_CHANGED_WORLD);
}

void texture_objman_add(void*, entity_rec* e) {
    // Only the kind is checked; the owner is passed on as it is, even when null.
    if (e == nullptr || e->kind != KIND_TEXTURE) return;
    objman_add_under(e->owner, e);
}

/* ---- Sync with the polygons ------------------------------------------- */

const char* texture_node_image(ZIZobject* node) {
    if (node == nullptr) return nullptr;
    ZIZtextureinfo info{};
    for (ZIZpoly* p = ZIZobject_getpolys(node); p != nullptr; p = ZIZpoly_next(p))
        if (ZIZpoly_gettextureinfo(p, &info)) return info.image;
    return nullptr;
}

// Compares two facts, whether a polygon carries an image and whether the list holds a Texture for
// this Object, and acts only when they disagree. When both are present nothing changes, even if
// the image is now a different file, so the stored name stays the one from when the entity was
// made.
void texture_entity_sync(entity_rec* object) {
    if (object == nullptr) return;
    const char* image = texture_node_image(object->node);
    entity_rec* mine = nullptr;
    for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
         t = entity_get_next(t, KIND_TEXTURE))
        if (t->owner == object) {
            mine = t;
            break;
        }
    if (image != nullptr && mine == nullptr) {
        // Keeps only the part after the last backslash: "maps\wood.bmp" is stored as "wood.bmp". A
        // name without one is kept whole.
        const char* slash = std::strrchr(image, '\\');
        char name[ENTITY_NAME_MAX];
        texture_name_make(name, object->name);
        entity_rec* t = texture_new(object, name, slash != nullptr ? slash + 1 : image);
        if (t != nullptr) entity_set_modified(t, 1, REFRESH_MAIN | REFRESH_ROW);
    } else if (image == nullptr && mine != nullptr) {
        texture_free(mine);
    }
}
