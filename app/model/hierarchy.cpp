/* app/model/hierarchy.cpp: links between Objects; see hierarchy.h. */
#include "model/hierarchy.h"

#include "model/object.h"
#include "model/select.h"

#include "xvt/xvt.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

const char* const CYCLE_WARNING = "you can't attach an object to its self (even via other objects)\n";

object_entity* as_object(entity_rec* e) {
    return e != nullptr && e->kind == KIND_OBJECT ? (object_entity*)e : nullptr;
}

/* The Object entity whose engine object node is; null (the registry says
 * why) when there is none. */
object_entity* object_of_node(ZIZobject* node) {
    if (node == nullptr) return nullptr;
    return as_object(entity_find_by_handle(node, KIND_OBJECT));
}

/* Appends e to *l, making the list on its first entry. Its name is the
 * owner's and the suffix, cut to what a list name holds: a 39-character
 * owner would otherwise give no list at all, and the link would be lost. */
bool list_add_entry(list** l, const char* owner, const char* suffix, entity_rec* e) {
    if (*l == nullptr) {
        char name[LIST_NAME_MAX];
        str_copy(name, sizeof name, (std::string(owner) + suffix).c_str());
        *l = list_create(name);
        if (*l == nullptr) return false;
    }
    return list_append(*l, e) != nullptr;
}

/* Removes the last entry e of *l; the list goes with its last entry. */
void list_remove_last_entry(list** l, entity_rec* e) {
    if (*l == nullptr) return;
    for (list_node* n = list_last(*l); n != nullptr; n = list_prev(*l, n))
        if (n->data == e) {
            list_remove(*l, n, false);
            break;
        }
    if (list_count(*l) == 0) {
        list_destroy(*l, false);
        *l = nullptr;
    }
}

bool list_holds(list* l, entity_rec* e) {
    if (l == nullptr) return false;
    for (list_node* n = list_first(l); n != nullptr; n = list_next(l, n))
        if (n->data == e) return true;
    return false;
}

void mark_pair_modified(object_entity* p, object_entity* k) {
    entity_set_modified(&p->head, 1, REFRESH_MAIN | REFRESH_ROW | REFRESH_TREE);
    entity_set_modified(&k->head, 1, REFRESH_MAIN);
}

/* The linking core: K below P, refused when that would make a cycle. */
bool link(object_entity* p, object_entity* k) {
    if (p == k || object_is_descendant(&k->head, &p->head)) {
        xvt_dlg_warning("%s", CYCLE_WARNING);
        return false;
    }
    if (!list_add_entry(&p->children, p->head.name, "_children", &k->head)) return false;
    if (!list_add_entry(&k->parents, k->head.name, "_parents", &p->head)) {
        list_remove_last_entry(&p->children, &k->head);
        return false;
    }
    // The engine keeps one link per pair however often it is recorded here.
    ZIZobject_attach(p->head.node, k->head.node);
    mark_pair_modified(p, k);
    return true;
}

/* The unlinking core: one link of K below P; false, with the warning of
 * the first check that fails, when there is none. */
bool unlink(object_entity* p, object_entity* k) {
    if (p->children == nullptr) {
        xvt_dlg_warning("object '%s' has no children\n", p->head.name);
        return false;
    }
    if (k->parents == nullptr) {
        xvt_dlg_warning("object '%s' has no parents\n", k->head.name);
        return false;
    }
    if (!list_holds(p->children, &k->head)) {
        xvt_dlg_warning("object '%s' is not a child of object '%s'\n", k->head.name, p->head.name);
        return false;
    }
    if (!list_holds(k->parents, &p->head)) {
        xvt_dlg_warning("object '%s' is not a parent of object '%s'\n", p->head.name, k->head.name);
        return false;
    }
    list_remove_last_entry(&p->children, &k->head);
    list_remove_last_entry(&k->parents, &p->head);
    mark_pair_modified(p, k);
    // While a duplicate entry remains the pair is still linked, and the
    // engine's single link must stay with it.
    if (!list_holds(p->children, &k->head)) ZIZobject_detach(p->head.node, k->head.node);
    return true;
}

/* When a link is recorded on one side only, the loops that empty a side
 * would meet the same entry forever: it is dropped from that side. */
void drop_stale_parent(object_entity* e, object_entity* p) {
    list_remove_last_entry(&e->parents, &p->head);
}

void drop_stale_child(object_entity* e, object_entity* k) {
    list_remove_last_entry(&e->children, &k->head);
}

object_entity* first_of(list* l) {
    list_node* n = list_first(l);
    return n != nullptr ? (object_entity*)n->data : nullptr;
}

bool detach_logged(object_entity* p, object_entity* k) {
    app_message("detaching child object '%s' from parent object '%s'\n", k->head.name, p->head.name);
    return unlink(p, k);
}

}  // namespace

/* ---- On entities -------------------------------------------------------- */

/* One side of the search: the Objects found and those still to look into,
 * going down through children or up through parents. */
struct search_side {
    std::vector<entity_rec*> ahead;
    std::unordered_set<entity_rec*> seen;
    bool down;
};

/* Looks into the next Object of the side; true when it leads to goal. */
static bool search_step(search_side& side, entity_rec* goal) {
    object_entity* o = as_object(side.ahead.back());
    side.ahead.pop_back();
    list* next = o == nullptr ? nullptr : side.down ? o->children : o->parents;
    if (next == nullptr) return false;
    for (list_node* n = list_first(next); n != nullptr; n = list_next(next, n)) {
        entity_rec* k = (entity_rec*)n->data;
        if (k == goal) return true;
        if (side.seen.insert(k).second) side.ahead.push_back(k);
    }
    return false;
}

/* The search goes down from e and up from candidate by turns, each side
 * looking into each Object once: an Object with several parents is reached
 * by as many chains, and a lattice of such Objects has a number of chains
 * that doubles with each level. The side that runs out first answers, so a
 * new link costs little whether the lattice grows downwards (the new child
 * has nothing below it) or upwards (the new parent has nothing above). */
bool object_is_descendant(entity_rec* e, entity_rec* candidate, int* visits) {
    if (visits != nullptr) *visits = 0;
    if (as_object(e) == nullptr) return false;
    search_side down{{e}, {e}, true};
    search_side up{{candidate}, {candidate}, false};
    if (as_object(candidate) == nullptr) up.ahead.clear();
    for (;;) {
        for (search_side* side : {&down, &up}) {
            // A side with nothing left has seen all there is: the answer
            // is no, or the other side would have met its goal already.
            if (side->ahead.empty()) return false;
            if (visits != nullptr) ++*visits;
            if (search_step(*side, side->down ? candidate : e)) return true;
        }
    }
}

bool object_attach_checked(entity_rec* parent, entity_rec* child) {
    object_entity* p = as_object(parent);
    object_entity* k = as_object(child);
    if (p == nullptr || k == nullptr) return false;
    app_message("attaching object '%s' ,as a child, to object '%s'\n", child->name, parent->name);
    return link(p, k);
}

void hierarchy_detach(entity_rec* parent, entity_rec* child) {
    object_entity* p = as_object(parent);
    object_entity* k = as_object(child);
    if (p == nullptr || k == nullptr) return;
    detach_logged(p, k);
}

void hierarchy_detach_parents(entity_rec* e) {
    object_entity* o = as_object(e);
    if (o == nullptr) return;
    if (o->parents == nullptr) {
        app_message("object '%s' has no parents\n", e->name);
        return;
    }
    while (o->parents != nullptr) {
        object_entity* p = first_of(o->parents);
        app_message("detaching object '%s' from object '%s'....\n", e->name, p->head.name);
        if (!detach_logged(p, o)) drop_stale_parent(o, p);
    }
}

void hierarchy_detach_children(entity_rec* e) {
    object_entity* o = as_object(e);
    if (o == nullptr) return;
    if (o->children == nullptr) {
        app_message("object '%s' has no children\n", e->name);
        return;
    }
    while (o->children != nullptr) {
        object_entity* k = first_of(o->children);
        if (!detach_logged(o, k)) drop_stale_child(o, k);
    }
}

void hierarchy_remove_links(entity_rec* e) {
    object_entity* o = as_object(e);
    if (o == nullptr) return;
    if (o->parents != nullptr) hierarchy_detach_parents(e);
    if (o->children != nullptr) hierarchy_detach_children(e);
}

void hierarchy_attach_selected() {
    entity_rec* primary = selection_get_primary(KIND_OBJECT);
    if (primary == nullptr) return;
    app_message("found primary object - '%s' \n", primary->name);
    for (entity_rec* s = selection_get_next(nullptr, KIND_OBJECT); s != nullptr;
         s = selection_get_next(s, KIND_OBJECT))
        app_message("found selected object - '%s' \n", s->name);
    for (entity_rec* k = selection_get_next(nullptr, KIND_OBJECT); k != nullptr;
         k = selection_get_next(k, KIND_OBJECT)) {
        if (k == primary) {
            app_message("attempting to attach object '%s' ,as a child, to object '%s'\n", k->name,
                        primary->name);
            continue;
        }
        app_message("attaching object '%s' ,as a child, to object '%s'\n", k->name, primary->name);
        // The first refusal ends the command; the links made so far stay.
        if (!link(as_object(primary), as_object(k))) return;
    }
}

void hierarchy_detach_selected() {
    entity_rec* primary = selection_get_primary(KIND_OBJECT);
    if (primary == nullptr) return;
    for (entity_rec* k = selection_get_next(nullptr, KIND_OBJECT); k != nullptr;
         k = selection_get_next(k, KIND_OBJECT)) {
        if (k == primary)
            app_message("can not detach object '%s' from object '%s'\n", k->name, primary->name);
        else
            hierarchy_detach(primary, k);
    }
}

/* ---- On engine objects -------------------------------------------------- */

bool object_attach(ZIZobject* parent, ZIZobject* child) {
    object_entity* p = object_of_node(parent);
    object_entity* k = object_of_node(child);
    if (p == nullptr || k == nullptr) return false;
    app_info("attaching object '%s' ,as a child, to object '%s'\n", k->head.name, p->head.name);
    return link(p, k);
}

/* The engine-object detach, reporting whether a link went. */
static bool object_detach_pair(object_entity* p, object_entity* k) {
    app_info("detaching child object '%s' from parent object '%s'\n", k->head.name, p->head.name);
    return unlink(p, k);
}

void object_detach(ZIZobject* parent, ZIZobject* child) {
    object_entity* p = object_of_node(parent);
    object_entity* k = object_of_node(child);
    if (p == nullptr || k == nullptr) return;
    object_detach_pair(p, k);
}

void object_detach_children(ZIZobject* node) {
    object_entity* o = object_of_node(node);
    if (o == nullptr) return;
    if (o->children == nullptr) {
        xvt_dlg_warning("object '%s' has no children\n", o->head.name);
        return;
    }
    while (o->children != nullptr) {
        object_entity* k = first_of(o->children);
        if (!object_detach_pair(o, k)) drop_stale_child(o, k);
    }
}

void object_detach_parents(ZIZobject* node) {
    object_entity* o = object_of_node(node);
    if (o == nullptr) return;
    if (o->parents == nullptr) {
        xvt_dlg_warning("object '%s' has no parents\n", o->head.name);
        return;
    }
    while (o->parents != nullptr) {
        object_entity* p = first_of(o->parents);
        if (!object_detach_pair(p, o)) drop_stale_parent(o, p);
    }
}

/* The Object entity of node when node is an Object's, without a word
 * about any other node. */
static object_entity* object_of_any_node(ZIZobject* node) {
    if (node == nullptr || entity_kind_of_node(node) != KIND_OBJECT) return nullptr;
    return object_of_node(node);
}

void object_unlink_hierarchy(ZIZobject* node) {
    object_entity* o = object_of_any_node(node);
    if (o == nullptr) return;
    if (o->children != nullptr)
        for (list_node* n = list_first(o->children); n != nullptr; n = list_next(o->children, n))
            ZIZobject_detach(node, ((entity_rec*)n->data)->node);
    if (o->parents != nullptr)
        for (list_node* n = list_first(o->parents); n != nullptr; n = list_next(o->parents, n))
            ZIZobject_detach(((entity_rec*)n->data)->node, node);
}

void object_relink_hierarchy(ZIZobject* node) {
    object_entity* o = object_of_any_node(node);
    if (o == nullptr) return;
    if (o->children != nullptr)
        for (list_node* n = list_first(o->children); n != nullptr; n = list_next(o->children, n))
            ZIZobject_attach(node, ((entity_rec*)n->data)->node);
    if (o->parents != nullptr)
        for (list_node* n = list_first(o->parents); n != nullptr; n = list_next(o->parents, n))
            ZIZobject_attach(((entity_rec*)n->data)->node, node);
}
