/* core/object.cpp: the object record and its lifecycle: allocation and
 * freeing, the universe's object list and its walkers, putting objects into
 * the scene, taking them out, deleting them with their descendants, the
 * end-of-pass work that finishes removals and frees deleted objects, the
 * task slot and the list of attached sensors.
 *
 * Deleting never frees at once: a deleted object keeps its memory (flags
 * REMOVED|DELETED) until the end of the pass, so handles held by the frame's
 * walkers stay valid while the pass runs. Every walker of the universe's
 * list takes the next object before it calls anything that may free the
 * current one.
 *
 * No list of a live object may keep a freed object: deleting an object
 * detaches each of its descendants from every parent it has (not only from
 * the one through which it was reached), and freeing drops any link that is
 * left (parents, children, group) and forgets the object wherever the engine
 * keeps a plain reference to it (the polygon code's current object, path
 * nodes and path targets).
 */
#include "core/object.h"

#include "core/builder.h"
#include "core/group.h"
#include "core/lists.h"
#include "core/objmotion.h"
#include "core/poly.h"
#include "core/portal.h"
#include "core/universe.h"
#include "ziz/lists.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/vertex.h"

/* Bits that take an object out of the scene; an object with none of them
 * is drawn, moved and picked. */
static const u8 OBJECT_OUT_OF_SCENE = ZIZ_OBJ_REMOVED | ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED;

static bool is_deleted(const ZIZobject* object);
static ZIZobject* next_matching(ZIZobject* from, u8 none, u8 all);
static void add_one(ZIZobject* object);
static void add_tree(ZIZobject* object);
static void remove_tree(ZIZobject* object);
static void delete_descendants(ZIZobject* object);
static void free_vertex_list(ZIZvertex* first);
static void free_poly_list(ZIZpoly* first);
static void forget_in_paths(ZIZobject* object);

/* ---- Records ------------------------------------------------------------ */

ZIZobject* _ZIZobject_alloc() {
    /* Zeroed memory gives every list, pointer, count and byte its start value
     * (null or 0); only the non-zero ones are set below. */
    ZIZobject* object = static_cast<ZIZobject*>(_ZIZmem_calloc(1, sizeof(ZIZobject)));
    object->task = _ZIZobject_nulltask;
    object->renderstyle = ZIZ_STYLE_DEFAULT;
    object->pose.orientation[3] = 1.0f;
    object->geometrypose.orientation[3] = 1.0f;
    object->notedpose.orientation[3] = 1.0f;
    object->shading = 1;
    object->visible = 1;
    return object;
}

void _ZIZobject_nulltask(ZIZobject* object) {
    (void)object;
}

/* Frees the object at once, in the order that keeps every other record
 * consistent: first it leaves every list that others walk, then its own
 * parts go, the renderer is told through the change hook, and whatever
 * refers back to it (path nodes, paths, the builder, the current object)
 * forgets it before the record itself goes. */
void _ZIZobject_free(ZIZobject* object) {
    if (!object) return;
    _ZIZobject_unlink(object);
    _ZIZgroup_leave(object);
    _ZIZobject_unlinkall(object);
    _ZIZlist_free(object->sensors);
    object->sensors = nullptr;
    for (ZIZlistnode* node = object->portals; node;) {
        ZIZlistnode* next = node->next;
        ZIZportal_delete(static_cast<ZIZportal*>(node->data));
        node = next;
    }
    _ZIZlist_free(object->portals);
    object->portals = nullptr;
    ZIZobject_freegeometry(object->convex);
    object->convex = nullptr;
    free_poly_list(object->polys);
    object->polys = nullptr;
    object->polycount = 0;
    free_vertex_list(object->vertices);
    object->vertices = nullptr;
    free_vertex_list(object->refverts);
    object->refverts = nullptr;
    ZIZfree(object->name);
    object->name = nullptr;
    if (object->changehook) object->changehook(object);
    if (object->terrain) ZIZterraingrid_delete(object->terrain);
    object->terrain = nullptr;
    forget_in_paths(object);
    _ZIZobject_abortbuild(object);
    _ZIZpoly_forgetobject(object);
    ZIZfree(object);
}

void _ZIZobject_freestatic(ZIZobject* object) {
    if (!object) return;
    free_poly_list(object->polys);
    free_vertex_list(object->vertices);
    _ZIZpoly_forgetobject(object);
    ZIZfree(object);
}

void ZIZobject_freegeometry(ZIZconvexpieces* pieces) {
    if (!pieces) return;
    free_poly_list(pieces->polys);
    free_vertex_list(pieces->vertices);
    free_vertex_list(pieces->refverts);
    ZIZfree(pieces);
}

ZIZconvexpieces* ZIZlist_new3(void) {
    return static_cast<ZIZconvexpieces*>(_ZIZmem_calloc(1, sizeof(ZIZconvexpieces)));
}

/* ---- The universe's object list ----------------------------------------- */

/* The list changes only through link and unlink (freeing unlinks, and the
 * universe empties its list by freeing every object), so the mark they keep
 * answers without a walk: adding, copying and reading objects ask this once
 * per object, and a walk each time made a big scene cubic to open. */
u8 _ZIZobject_islisted(const ZIZobject* object) {
    if (!object || !_ZIZuniverse_get()) return 0;
    return object->listed;
}

void _ZIZobject_link(ZIZobject* object) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!object || !universe || object->listed) return;
    object->next = universe->objects;
    universe->objects = object;
    object->listed = 1;
}

void _ZIZobject_unlink(ZIZobject* object) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!object || !universe || !object->listed) return;
    for (ZIZobject** link = &universe->objects; *link; link = &(*link)->next) {
        if (*link == object) {
            *link = object->next;
            object->next = nullptr;
            object->listed = 0;
            return;
        }
    }
}

ZIZobject* ZIZobject_next(ZIZobject* object) {
    if (!object || is_deleted(object)) return nullptr;
    return next_matching(object, OBJECT_OUT_OF_SCENE, 0);
}

ZIZobject* ZIZobject_nextfrom(ZIZobject* object) {
    if (!object || (object->flags & OBJECT_OUT_OF_SCENE)) return nullptr;
    return next_matching(object, OBJECT_OUT_OF_SCENE, 0);
}

ZIZobject* ZIZobject_nextremoved(ZIZobject* object) {
    if (!object || is_deleted(object)) return nullptr;
    return next_matching(object, ZIZ_OBJ_DELETED, ZIZ_OBJ_REMOVED);
}

/* ---- Into and out of the scene ------------------------------------------ */

void ZIZobject_add(ZIZobject* object) {
    if (!object || is_deleted(object)) return;
    add_tree(object);
}

void ZIZobject_remove(ZIZobject* object) {
    if (!object) return;
    remove_tree(object);
    _ZIZuniverse_touch();
}

/* Deletes the object and its descendants; they are freed at the end of the
 * pass. A sequence frame belongs to its sequence: it only leaves its group. */
void ZIZobject_delete(ZIZobject* object) {
    if (!object || is_deleted(object)) return;
    if (object->group) (void)ZIZgroup_removeobject(object->group, object);
    if (object->sequence) return;
    delete_descendants(object);
    _ZIZobject_unlinkparents(object);
    object->flags |= ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED;
    _ZIZuniverse_touch();
    // The end of the pass frees what the universe lists: an object never
    // added joins the list now, or it would stay forever.
    _ZIZobject_link(object);
}

/* ---- Task ---------------------------------------------------------------- */

void ZIZobject_settask(ZIZobject* object, ZIZobjectfn task) {
    if (!object || is_deleted(object)) return;
    object->task = task ? task : _ZIZobject_nulltask;
}

ZIZobjectfn ZIZobject_gettask(ZIZobject* object) {
    if (!object || is_deleted(object)) return nullptr;
    return object->task == _ZIZobject_nulltask ? nullptr : object->task;
}

void ZIZobject_removetask(ZIZobject* object) {
    if (!object || is_deleted(object)) return;
    object->task = _ZIZobject_nulltask;
}

/* The frame passes live objects only; the null test costs nothing and keeps
 * a stray call from crashing. */
void _ZIZobject_changing(ZIZobject* object) {
    _ZIZuniverse_markchanged();
    if (object->changehook) object->changehook(object);
}

void ZIZobject_runtask(ZIZobject* object) {
    if (!object || (object->flags & ZIZ_OBJ_REMOVED)) return;
    if (object->task) object->task(object);
}

/* ---- Attached sensors ---------------------------------------------------- */

void ZIZobject_addsensor(ZIZobject* object, ZIZsensor* sensor, s16 frame) {
    if (!object || is_deleted(object) || !sensor) return;
    if (frame != ZIZ_FRAME_OWN && frame != ZIZ_FRAME_WORLD && frame != ZIZ_FRAME_VIEW) return;
    object->sensorframe = frame;
    for (ZIZlistnode* node = object->sensors; node; node = node->next)
        if (node->data == sensor) return;
    object->sensors = _ZIZlist_newnode(object->sensors, sensor);
}

/* Also runs for deleted objects that are not freed yet: a sensor being
 * deleted must leave no node behind anywhere. When the list becomes empty
 * the moved bit and any stray bit are dropped, but the removal and deletion
 * bits stay, so a removed object does not come back into the scene and a
 * deleted one is still freed. */
void ZIZobject_removesensor(ZIZobject* object, ZIZsensor* sensor) {
    if (!object || !sensor) return;
    for (ZIZlistnode** link = &object->sensors; *link; link = &(*link)->next) {
        ZIZlistnode* node = *link;
        if (node->data != sensor) continue;
        *link = node->next;
        node->next = nullptr;
        _ZIZlist_free(node);
        if (!object->sensors) object->flags &= OBJECT_OUT_OF_SCENE;
        return;
    }
}

/* ---- End of the pass ----------------------------------------------------- */

void ZIZobject_endframe(ZIZobject* object) {
    if (!object || is_deleted(object)) return;
    _ZIZobject_notemoved(object);
    if (object->flags & ZIZ_OBJ_MOVED) _ZIZuniverse_touch();
}

/* Finishes a removal (the renderer releases what it holds through the
 * change hook) and frees a deleted object. Deleted objects are handled: this
 * is where they go. */
void ZIZobject_finishremoval(ZIZobject* object) {
    if (!object) return;
    if (object->flags & ZIZ_OBJ_REMOVED) {
        object->flags |= ZIZ_OBJ_REMOVEDONE;
        object->complete = 0;
        _ZIZobject_changing(object);
    }
    if (object->flags & ZIZ_OBJ_DELETED) _ZIZobject_free(object);
}

void _ZIZobject_motionstage() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZobject* o = universe->objects; o;) {
        ZIZobject* next = o->next;
        if ((o->flags & (ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED)) == 0) ZIZobject_updatesensors(o);
        o = next;
    }
}

void _ZIZobject_taskstage() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZobject* o = universe->objects; o;) {
        ZIZobject* next = o->next;
        if ((o->flags & (ZIZ_OBJ_REMOVEDONE | ZIZ_OBJ_DELETED)) == 0) ZIZobject_runtask(o);
        o = next;
    }
}

void _ZIZobject_endpass() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZobject* o = universe->objects; o; o = o->next)
        if ((o->flags & OBJECT_OUT_OF_SCENE) == 0) ZIZobject_endframe(o);
    /* NOTE: the next object is taken before each call; a change hook run by
     * the removal or the free may delete other objects, but deleting never
     * frees at once, so the saved next object stays valid. */
    for (ZIZobject* o = universe->objects; o;) {
        ZIZobject* next = o->next;
        if (o->flags != 0 && (o->flags & ZIZ_OBJ_REMOVEDONE) == 0) ZIZobject_finishremoval(o);
        o = next;
    }
}

void _ZIZobject_rollmoved() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZobject* o = universe->objects; o; o = o->next) {
        if (o->flags & ZIZ_OBJ_REMOVED) continue;
        o->movedlast = o->flags & ZIZ_OBJ_MOVED;
        o->flags = 0;
    }
}

void _ZIZobject_noteall() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZobject* o = universe->objects; o; o = o->next)
        if (!is_deleted(o)) _ZIZobject_notemoved(o);
}

void _ZIZobject_freedeleted() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZobject* o = universe->objects; o;) {
        ZIZobject* next = o->next;
        if (is_deleted(o)) _ZIZobject_free(o);
        o = next;
    }
}

void _ZIZobject_freeall() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    /* Always free the head: freeing unlinks it, so the loop ends when the
     * list is empty whatever a change hook does to the rest. */
    while (universe->objects)
        _ZIZobject_free(universe->objects);
}

/* ---- Helpers ------------------------------------------------------------- */

static bool is_deleted(const ZIZobject* object) {
    return (object->flags & ZIZ_OBJ_DELETED) != 0;
}

/* The first object after `from` whose flags have none of the `none` bits
 * and all of the `all` bits. */
static ZIZobject* next_matching(ZIZobject* from, u8 none, u8 all) {
    for (ZIZobject* o = from->next; o; o = o->next)
        if ((o->flags & none) == 0 && (o->flags & all) == all) return o;
    return nullptr;
}

/* Puts one object (back) into the scene; an object already in it is left
 * exactly as it is (no hook call, flags kept). */
static void add_one(ZIZobject* object) {
    bool listed = _ZIZobject_islisted(object) != 0;
    if (listed && (object->flags & ZIZ_OBJ_REMOVED) == 0) return;
    if (!listed) _ZIZobject_link(object);
    object->flags = 0;
    _ZIZobject_changing(object);
    _ZIZobject_notemoved(object);
    _ZIZuniverse_touch();
}

/* The object, then its children depth first in list order. A deleted
 * descendant is skipped with its subtree: bringing it back would clear its
 * deleted bit and it would never be freed. */
static void add_tree(ZIZobject* object) {
    add_one(object);
    for (ZIZlistnode* node = object->children; node; node = node->next) {
        ZIZobject* child = static_cast<ZIZobject*>(node->data);
        if (child && !is_deleted(child)) add_tree(child);
    }
}

static void remove_tree(ZIZobject* object) {
    object->flags |= ZIZ_OBJ_REMOVED;
    for (ZIZlistnode* node = object->children; node; node = node->next) {
        ZIZobject* child = static_cast<ZIZobject*>(node->data);
        if (child) remove_tree(child);
    }
}

/* Marks every descendant deleted, depth first in list order, each child
 * unhooked before its own subtree is handled. A child with several parents
 * is detached from all of them: it is freed at the end of the pass, and no
 * parent that stays may keep it on its children list. Unhooking a child
 * drops every node of this object's children list that holds it, so the
 * list shrinks at each turn and its head is always the next child. */
static void delete_descendants(ZIZobject* object) {
    while (object->children) {
        ZIZlistnode* head = object->children;
        ZIZobject* child = static_cast<ZIZobject*>(head->data);
        if (!child) {
            object->children = head->next;
            head->next = nullptr;
            _ZIZlist_free(head);
            continue;
        }
        _ZIZobject_unlinkparents(child);
        _ZIZgroup_leave(child);
        delete_descendants(child);
        child->flags |= ZIZ_OBJ_REMOVED | ZIZ_OBJ_DELETED;
        _ZIZobject_link(child);
    }
}

static void free_vertex_list(ZIZvertex* first) {
    while (first) {
        ZIZvertex* next = first->next;
        (void)ZIZvertex_delete(first);
        first = next;
    }
}

static void free_poly_list(ZIZpoly* first) {
    while (first) {
        ZIZpoly* next = first->next;
        _ZIZpoly_free(first);
        first = next;
    }
}

/* A freed object no longer marks its path node, and every path that drove
 * it drives the current viewpoint again (a null target). */
static void forget_in_paths(ZIZobject* object) {
    if (object->pathnode && object->pathnode->marker == object) object->pathnode->marker = nullptr;
    object->pathnode = nullptr;
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (!universe) return;
    for (ZIZpath* path = universe->paths; path; path = path->next)
        if (path->target == object) path->target = nullptr;
}

