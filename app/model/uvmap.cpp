/* app/model/uvmap.cpp: Uvmap entities; see uvmap.h. */
#include "model/uvmap.h"

#include "model/objman.h"

#include <cstring>
#include <string>
#include <vector>

/* What a uv map offers: moving, turning and scaling its gizmo, its own
 * deletion and its row. */
static const entity_ops UVMAP_OPS = {
    .op_delete = uvmap_del,
    .op_translate = uvmap_translate,
    .op_rotate = uvmap_rotate,
    .op_set_orientation = uvmap_set_orientation,
    .op_scale = entity_scale,
    .op_objman_add = uvmap_objman_add,
};

static void project_nothing(entity_rec*) {}

/* The projection the mesh floor installed. */
static uvmap_projector_fn projector = project_nothing;

static uvmap_entity* as_uvmap(entity_rec* e) {
    return e != nullptr && e->kind == KIND_UVMAP ? (uvmap_entity*)e : nullptr;
}

static const uvmap_entity* as_uvmap(const entity_rec* e) {
    return e != nullptr && e->kind == KIND_UVMAP ? (const uvmap_entity*)e : nullptr;
}

entity_rec* uvmap_new(entity_rec* object, ZIZobject* gizmo, int mapping, const char* name) {
    entity_rec* e = entity_alloc(sizeof(uvmap_entity), KIND_UVMAP, name != nullptr ? name : "",
                                 "uvmap", __LINE__);
    if (e == nullptr) return nullptr;
    e->node = gizmo;
    e->owner = object;
    e->scale[0] = e->scale[1] = e->scale[2] = 1.0f;
    e->ops = &UVMAP_OPS;
    as_uvmap(e)->mapping = mapping;
    as_uvmap(e)->texture = nullptr;
    return e;
}

void uvmap_free(entity_rec* e) {
    if (e == nullptr) return;
    entity_free(e);
}

void uvmap_remove(entity_rec* e) {
    if (as_uvmap(e) == nullptr) return;
    entity_delete_dependants(e);
    if (e->node != nullptr) {
        if (e->owner != nullptr && e->owner->node != nullptr)
            ZIZobject_detach(e->owner->node, e->node);
        ZIZobject_delete(e->node);
        e->node = nullptr;
    }
    e->owner = nullptr;
    uvmap_free(e);
    entity_notify(ENTITY_CHANGED_WORLD);
}

int uvmap_mapping(const entity_rec* uvmap) {
    const uvmap_entity* u = as_uvmap(uvmap);
    return u != nullptr ? u->mapping : -1;
}

entity_rec* uvmap_object(const entity_rec* uvmap) {
    return as_uvmap(uvmap) != nullptr ? uvmap->owner : nullptr;
}

entity_rec* uvmap_texture(const entity_rec* uvmap) {
    const uvmap_entity* u = as_uvmap(uvmap);
    return u != nullptr ? u->texture : nullptr;
}

void uvmap_set_texture(entity_rec* uvmap, entity_rec* texture) {
    if (uvmap_entity* u = as_uvmap(uvmap)) u->texture = texture;
}

void uvmap_name_make(char out[ENTITY_NAME_MAX], const char* object_name, const char* suffix) {
    const std::string base = object_name != nullptr ? object_name : "";
    const std::string tail = suffix != nullptr ? suffix : "";
    for (long n = 1;; ++n) {
        const std::string num = std::to_string(n);
        // The Object's part gives way: the suffix tells the kind of gizmo
        // and the counter tells it apart, so neither may be cut.
        const std::size_t fixed = tail.size() + num.size();
        const std::size_t room = fixed < ENTITY_NAME_MAX - 1 ? ENTITY_NAME_MAX - 1 - fixed : 0;
        std::string candidate = base.substr(0, room) + tail + num;
        if (candidate.size() > ENTITY_NAME_MAX - 1) candidate.resize(ENTITY_NAME_MAX - 1);
        if (entity_name_is_unique(candidate.c_str(), KIND_UVMAP, nullptr)) {
            std::strcpy(out, candidate.c_str());
            return;
        }
    }
}

/* ---- Projection --------------------------------------------------------- */

void uvmap_projector_set(uvmap_projector_fn fn) {
    projector = fn != nullptr ? fn : project_nothing;
}

void uvmap_project(entity_rec* uvmap) {
    if (as_uvmap(uvmap) == nullptr || uvmap->owner == nullptr) return;
    projector(uvmap);
}

/* A moved gizmo maps anew only once an image was applied through it. */
static void project_again(entity_rec* e) {
    if (uvmap_texture(e) != nullptr) uvmap_project(e);
}

/* The gizmo's position and orientation. */
struct gizmo_pose {
    float position[3];
    float orientation[4];
};

static gizmo_pose pose_of(entity_rec* e) {
    gizmo_pose pose = {{0, 0, 0}, {0, 0, 0, 1}};
    ZIZobject_getposition(e->node, pose.position);
    ZIZobject_getorientation(e->node, pose.orientation);
    return pose;
}

/* Projects again after a slot only when the gizmo really moved or turned.
 * The manipulator carries the selection through these slots in every
 * frame, with no move and the orientation it already has while it stands
 * still; projecting then would change nothing but its cost, which for a
 * cylinder or a sphere is the rebuild of the whole Object, frame after
 * frame. */
static void project_if_moved(entity_rec* e, const gizmo_pose& before) {
    const gizmo_pose now = pose_of(e);
    for (int i = 0; i < 3; ++i)
        if (now.position[i] != before.position[i]) return project_again(e);
    for (int i = 0; i < 4; ++i)
        if (now.orientation[i] != before.orientation[i]) return project_again(e);
}

/* ---- Geometry replacement ---------------------------------------------- */

/* The uv maps of an Object, gathered before anything changes. */
static std::vector<entity_rec*> uvmaps_of(entity_rec* object) {
    std::vector<entity_rec*> out;
    if (object == nullptr || object->kind != KIND_OBJECT) return out;
    for (entity_rec* u = entity_get_next(nullptr, KIND_UVMAP); u != nullptr;
         u = entity_get_next(u, KIND_UVMAP))
        if (u->owner == object && u->node != nullptr) out.push_back(u);
    return out;
}

void uvmaps_detach_object(entity_rec* object) {
    for (entity_rec* u : uvmaps_of(object))
        ZIZobject_detach(object->node, u->node);
}

void uvmaps_reattach_object(entity_rec* object) {
    for (entity_rec* u : uvmaps_of(object))
        ZIZobject_attach(object->node, u->node);
}

/* ---- Slots ----------------------------------------------------------- */

void uvmap_del(entity_rec* e) {
    if (e == nullptr) {
        app_info("Invalid uvmap passed to uvmap_del\n");
        return;
    }
    uvmap_remove(e);
}

void uvmap_translate(entity_rec* e, const float v[3], int frame) {
    const gizmo_pose before = pose_of(e);
    ZIZobject_translate(e->node, v, (s16)frame);
    project_if_moved(e, before);
}

void uvmap_rotate(entity_rec* e, int axis, float radians, int frame) {
    const gizmo_pose before = pose_of(e);
    ZIZobject_rotate(e->node, (s16)axis, radians, (s16)frame);
    project_if_moved(e, before);
}

void uvmap_set_orientation(entity_rec* e, const float q[4]) {
    const gizmo_pose before = pose_of(e);
    ZIZobject_setorientation(e->node, q);
    project_if_moved(e, before);
}

void uvmap_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->kind != KIND_UVMAP) return;
    objman_item* owner_row = e->owner != nullptr ? (objman_item*)e->owner->objman_row : nullptr;
    const bool made = owner_row != nullptr && owner_row->children == nullptr;
    objman_item* row = objman_add_under(e->owner, e);
    // A row list a uv map opens is named after the uv map.
    if (made && row != nullptr && row->holder != nullptr) {
        const std::string name = std::string("uvmap list ") + e->name;
        str_copy(row->holder->name, sizeof row->holder->name, name.c_str());
    }
}
