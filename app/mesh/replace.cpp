/* app/mesh/replace.cpp: putting a rebuilt engine object in place of an
 * Object entity's node; see replace.h. */
#include "mesh/replace.h"

#include "model/path.h"
#include "model/polygon.h"
#include "model/select.h"
#include "model/uvmap.h"

#include <vector>

/* The record built from polygon, or null. */
static poly_geom* record_of(polylist* p, ZIZpoly* polygon) {
    if (p == nullptr || p->polygons == nullptr || polygon == nullptr) return nullptr;
    for (list_node* n = p->polygons->first; n != nullptr; n = n->next) {
        auto* g = (poly_geom*)n->data;
        if (g->source == polygon) return g;
    }
    return nullptr;
}

/* Every selected polygon of the object follows its record onto the new
 * object, or leaves the selection when it has none. */
static void polygons_follow(ZIZobject* fresh, entity_rec* object, polylist* p) {
    bool again = true;
    while (again) {
        again = false;
        for (entity_rec* e = selection_get_next(nullptr, KIND_POLYGON); e != nullptr;
             e = selection_get_next(e, KIND_POLYGON)) {
            if (e->node != object->node) continue;
            poly_geom* g = record_of(p, (ZIZpoly*)e->engine);
            if (g != nullptr && g->rebuilt != nullptr) {
                polygon_rebind(fresh, g->rebuilt, e);
                continue;
            }
            // Leaving the selection frees the entity: the walk starts
            // again from the beginning.
            entity_delete_dependants(e);
            again = true;
            break;
        }
    }
}

static bool on_entity_list(const entity_rec* e) {
    return entity_list_get() != nullptr && list_find(entity_list_get(), (void*)e) != nullptr;
}

/* The Vertex entities of the object hold vertices of the old node and
 * markers hung on it, which go when the caller deletes it: they leave the
 * selection and go first, with their markers. */
static void vertices_drop(entity_rec* object) {
    std::vector<entity_rec*> mine;
    for (entity_rec* d = entity_get_next(nullptr, KIND_VERTEX); d != nullptr;
         d = entity_get_next(d, KIND_VERTEX))
        if (((vertex_entity*)d)->object == object) mine.push_back(d);
    for (entity_rec* d : mine) {
        if (!on_entity_list(d)) continue;
        entity_delete_dependants(d);
        if (!on_entity_list(d)) continue;
        ZIZobject_delete(((vertex_entity*)d)->marker);
        vertex_free(d);
    }
}

bool object_replace_geometry(ZIZobject* fresh, entity_rec* object, polylist* p) {
    if (fresh == nullptr || object == nullptr || object->node == nullptr) return false;
    polygons_follow(fresh, object, p);
    vertices_drop(object);

    float pivot[3];
    ZIZobject_getpivot(object->node, pivot, 1);
    ZIZobject_setpivot(fresh, pivot, 1);

    entity_detach_children(object);
    paths_detach_object(object);
    uvmaps_detach_object(object);
    ZIZobject* old = object->node;
    object->node = fresh;
    entity_reattach_children(object);
    paths_reattach_object(object);
    uvmaps_reattach_object(object);

    // A Texture entity shows its Object's node: it must not keep the old
    // one, which its maker deletes next.
    for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
         t = entity_get_next(t, KIND_TEXTURE))
        if (t->owner == object && t->node == old) t->node = fresh;
    return true;
}
