/* app/model/objman.cpp: the object manager's tree of rows; see objman.h.
 *
 * The refresh runs whenever the main window updates, so its cost is kept to
 * walks of the entity list and of the tree: it never rebuilds the tree
 * unless asked, and entity lookups go through the entity's row pointer or
 * one index of the list per refresh, never through a walk per entity.
 */
#include "model/objman.h"

#include "model/select.h"
#include "model/window.h"

#include <cstdio>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

/* The tree and its counts: one object manager per program. */
static struct {
    list* root;           /* the root row list, null when none */
    int rows;             /* N */
    int first;            /* F */
    int visible;          /* V */
    int widest;           /* W, pixels */
    u8 rebuild;           /* a full rebuild waits for the next refresh */
    u8 stale;             /* rows were freed without the entities being told:
                             their row pointers mean nothing until a rebuild */
    void (*redraw)();     /* the panel's redraw request; null: no panel */
    bool indexed;         /* dependants holds the entity list's index */
    u32 seen;             /* the entity list's generation at the last full pass */
    u8 settled;           /* that pass left the tree as the world is: no row
                             made or removed since, no entity waiting for one */
    std::unordered_map<entity_rec*, std::vector<entity_rec*>>* dependants;
} S;

/* Each children list's row, so a row made in a list knows its parent. */
static std::unordered_map<list*, objman_item*>& owners_map() {
    static std::unordered_map<list*, objman_item*> m;
    return m;
}

/* ---- The panel's link ---------------------------------------------------- */

void objman_install(void (*redraw)()) { S.redraw = redraw; }

/* ---- Tree state ---------------------------------------------------------- */

list* objman_root() { return S.root; }
int objman_rows() { return S.rows; }
int objman_first() { return S.first; }
void objman_set_first(int row) { S.first = row < 0 ? 0 : row; }
int objman_visible() { return S.visible; }
void objman_set_visible(int rows) { S.visible = rows < 0 ? 0 : rows; }
int objman_widest() { return S.widest; }
void objman_widen(int width) {
    if (width > S.widest) S.widest = width;
}
void objman_rebuild() { S.rebuild = 1; }

/* The row whose children list rows is, null for the root list. */
static objman_item* parent_for(list* rows) {
    auto it = owners_map().find(rows);
    return it != owners_map().end() ? it->second : nullptr;
}

/* Destroys a row list that is empty or whose rows are gone. */
static void list_drop(list* rows) {
    owners_map().erase(rows);
    list_destroy(rows, false);
}

/* Frees a row list and every row in it, reading no entity. */
static void rows_free(list* rows) {
    if (rows == nullptr) return;
    for (list_node* n = rows->first; n != nullptr; n = n->next) {
        objman_item* row = (objman_item*)n->data;
        rows_free(row->children);
        wzfree(row);
    }
    list_drop(rows);
}

void objman_tree_free() {
    rows_free(S.root);
    S.root = nullptr;
    S.rows = 0;
    S.widest = 0;
    S.stale = 1;
    S.rebuild = 1;
}

void objman_reset() {
    objman_tree_free();
    S.first = 0;
    S.visible = 0;
}

/* ---- Row order ----------------------------------------------------------- */

enum order_class { ORDER_TEXTURE, ORDER_ATTACHED, ORDER_PRINCIPAL, ORDER_OTHER };

static order_class class_of(const entity_rec* e) {
    switch (e->kind) {
    case KIND_TEXTURE:
        return ORDER_TEXTURE;
    case KIND_AXIS:
    case KIND_POLYGON:
    case KIND_PATH_NODE:
    case KIND_UVMAP:
    case KIND_WINDOW_ZIZ:
        return ORDER_ATTACHED;
    case KIND_VPOINT:
    case KIND_OBJECT:
    case KIND_LIGHT:
    case KIND_PATH:
    case KIND_SENSOR:
        return ORDER_PRINCIPAL;
    default:
        return ORDER_OTHER;
    }
}

/* x's kind name, then name, is greater than e's. */
static bool key_greater(const entity_rec* x, const entity_rec* e) {
    int k = std::strcmp(entity_kind_name((s32)x->kind), entity_kind_name((s32)e->kind));
    return k > 0 || (k == 0 && std::strcmp(x->name, e->name) > 0);
}

/* Whether e's row goes in front of row x (an entity row). */
static bool goes_before(const entity_rec* e, const entity_rec* x) {
    const order_class cx = class_of(x);
    switch (class_of(e)) {
    case ORDER_TEXTURE:
        return cx == ORDER_ATTACHED || cx == ORDER_PRINCIPAL ||
               (cx == ORDER_TEXTURE && std::strcmp(x->name, e->name) > 0);
    case ORDER_ATTACHED:
        return cx == ORDER_PRINCIPAL || (cx == ORDER_ATTACHED && key_greater(x, e));
    case ORDER_PRINCIPAL:
        return key_greater(x, e);
    default:
        return false;
    }
}

/* A new row, not yet in a list. */
static objman_item* row_new(entity_rec* e, s32 label_kind, const char* text) {
    objman_item* row = (objman_item*)wzmalloc(sizeof(objman_item), "objman", __LINE__);
    if (row == nullptr) return nullptr;
    std::memset(row, 0, sizeof *row);
    row->tag = 1;
    row->entity = e;
    row->own_label.kind = label_kind;
    str_copy(row->own_label.text, sizeof row->own_label.text, text != nullptr ? text : "");
    row->label = &row->own_label;
    row->present = 1;
    return row;
}

/* Links row into rows before node (null: at the end) and counts it. */
static bool row_link(list* rows, objman_item* row, list_node* before, objman_item* parent) {
    S.settled = 0;
    row->node = before != nullptr ? list_insert_before(rows, row, before) : list_append(rows, row);
    if (row->node == nullptr) {
        wzfree(row);
        return false;
    }
    row->holder = rows;
    row->parent = parent;
    ++S.rows;
    return true;
}

objman_item* objman_item_create(list* rows, entity_rec* e) {
    if (rows == nullptr || e == nullptr) return nullptr;
    if (e->objman_row != nullptr && S.stale == 0) return (objman_item*)e->objman_row;
    objman_item* row = row_new(e, 0, nullptr);
    if (row == nullptr) return nullptr;
    list_node* before = nullptr;
    for (list_node* n = rows->first; n != nullptr; n = n->next) {
        const objman_item* x = (const objman_item*)n->data;
        if (x->entity == nullptr) continue;  // label rows stay in front
        if (goes_before(e, x->entity)) {
            before = n;
            break;
        }
    }
    if (!row_link(rows, row, before, parent_for(rows))) return nullptr;
    e->objman_row = row;
    objman_widen(12 * ((int)std::strlen(e->name) + 1));
    return row;
}

objman_item* objman_group_create(list* rows, const char* text) {
    if (rows == nullptr) return nullptr;
    objman_item* row = row_new(nullptr, 1, text);
    if (row == nullptr) return nullptr;
    if (!row_link(rows, row, rows->first, parent_for(rows))) return nullptr;
    objman_widen(12 * ((int)std::strlen(row->own_label.text) + 1));
    return row;
}

/* A list name: prefix and name, cut to what a list name holds. */
static list* list_named(const char* prefix, const char* name) {
    char text[LIST_NAME_MAX * 3];
    std::snprintf(text, sizeof text, "%s%s", prefix, name != nullptr ? name : "");
    text[LIST_NAME_MAX - 1] = '\0';
    return list_create(text);
}

list* objman_children_of(objman_item* row, const char* prefix, const char* name) {
    if (row == nullptr) return nullptr;
    if (row->children == nullptr) {
        row->children = list_named(prefix, name);
        if (row->children != nullptr) owners_map()[row->children] = row;
    }
    return row->children;
}

/* The root list, made (named after the Environment) when missing. */
list* objman_root_make(const char* name) {
    if (S.root == nullptr) S.root = list_named("object list ", name);
    return S.root;
}

entity_rec* objman_environment() {
    if (S.root == nullptr || S.root->first == nullptr || S.stale != 0) return nullptr;
    entity_rec* e = ((objman_item*)S.root->first->data)->entity;
    return e != nullptr && e->kind == KIND_ENVIRONMENT ? e : nullptr;
}

objman_item* objman_add_under(entity_rec* owner, entity_rec* e) {
    if (owner == nullptr || e == nullptr || S.stale != 0) return nullptr;
    if (e->objman_row != nullptr || owner->objman_row == nullptr) return nullptr;
    objman_item* orow = (objman_item*)owner->objman_row;
    bool made = orow->children == nullptr;
    list* rows = objman_children_of(orow, "object list ", e->name);
    objman_item* row = objman_item_create(rows, e);
    if (row == nullptr && made && rows != nullptr && rows->first == nullptr) {
        list_drop(rows);
        orow->children = nullptr;
    }
    return row;
}

/* Frees the rows beneath a row that leaves the tree, forgetting their
 * entities' rows; answers how many rows went. */
static int rows_drop(list* rows) {
    if (rows == nullptr) return 0;
    int n = 0;
    for (list_node* node = rows->first; node != nullptr; node = node->next) {
        objman_item* row = (objman_item*)node->data;
        n += 1 + rows_drop(row->children);
        if (row->entity != nullptr && row->entity->objman_row == row) row->entity->objman_row = nullptr;
        wzfree(row);
    }
    list_drop(rows);
    return n;
}

void objman_row_remove(objman_item* row) {
    if (row == nullptr) return;
    S.settled = 0;
    S.rows -= 1 + rows_drop(row->children);
    if (row->entity != nullptr && row->entity->objman_row == row) row->entity->objman_row = nullptr;
    list* holder = row->holder;
    objman_item* parent = row->parent;
    list_remove(holder, row->node, false);
    wzfree(row);
    if (holder->first == nullptr) {
        list_drop(holder);
        if (parent != nullptr) parent->children = nullptr;
        else if (holder == S.root) S.root = nullptr;
    }
}

/* ---- Dependants ---------------------------------------------------------- */

/* What an entity of the dependant kinds belongs to. */
static entity_rec* dependant_owner(entity_rec* e) {
    switch (e->kind) {
    case KIND_POLYGON:
    case KIND_TEXTURE:
    case KIND_UVMAP:
        return e->owner;
    case KIND_WINDOW_ZIZ:
        return ((window_entity*)e)->viewpoint;
    default:
        return nullptr;
    }
}

static const u32 DEPENDANT_KINDS = KIND_POLYGON | KIND_TEXTURE | KIND_UVMAP | KIND_WINDOW_ZIZ;

/* Indexes the entity list's dependants by owner, newest first, for the
 * length of one refresh. */
static void index_begin() {
    static std::unordered_map<entity_rec*, std::vector<entity_rec*>> index;
    index.clear();
    if (entity_list_get() != nullptr)
        for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
            entity_rec* e = (entity_rec*)n->data;
            if ((e->kind & DEPENDANT_KINDS) == 0) continue;
            entity_rec* owner = dependant_owner(e);
            if (owner != nullptr) index[owner].push_back(e);
        }
    S.dependants = &index;
    S.indexed = true;
}

static void index_end() {
    if (S.dependants != nullptr) S.dependants->clear();
    S.indexed = false;
}

void objman_each_dependant(entity_rec* owner, u32 mask, void (*fn)(entity_rec* e)) {
    if (owner == nullptr || fn == nullptr) return;
    if (S.indexed) {
        auto it = S.dependants->find(owner);
        if (it == S.dependants->end()) return;
        // A slot may add to the index's vectors only through a new refresh,
        // which cannot start inside this one; the copy keeps the walk sound
        // whatever fn does.
        std::vector<entity_rec*> deps = it->second;
        for (entity_rec* d : deps)
            if ((d->kind & mask) != 0) fn(d);
        return;
    }
    if (entity_list_get() == nullptr) return;
    std::vector<entity_rec*> deps;
    for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
        entity_rec* e = (entity_rec*)n->data;
        if ((e->kind & mask & DEPENDANT_KINDS) != 0 && dependant_owner(e) == owner) deps.push_back(e);
    }
    for (entity_rec* d : deps) fn(d);
}

/* ---- Refresh ------------------------------------------------------------- */

static void run_slot(entity_rec* e) {
    if (e->ops != nullptr && e->ops->op_objman_add != nullptr) e->ops->op_objman_add(nullptr, e);
}

void objman_run_slot(entity_rec* e) {
    if (e != nullptr) run_slot(e);
}

/* The tree from the Environment down, every entity's row forgotten first. */
static void rebuild_all() {
    rows_free(S.root);
    S.root = nullptr;
    S.rows = 0;
    S.widest = 0;
    entity_rec* env = nullptr;
    if (entity_list_get() != nullptr)
        for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
            entity_rec* e = (entity_rec*)n->data;
            if (e->kind == KIND_GRAPHICS_WINDOW) continue;  // descriptors have no row
            e->objman_row = nullptr;
            if (env == nullptr && e->kind == KIND_ENVIRONMENT) env = e;
        }
    S.stale = 0;
    S.rebuild = 0;
    if (env != nullptr) run_slot(env);
}

/* Rows with present still 0 after the marking, outermost only. */
static void collect_absent(list* rows, std::vector<objman_item*>& out) {
    if (rows == nullptr) return;
    for (list_node* n = rows->first; n != nullptr; n = n->next) {
        objman_item* row = (objman_item*)n->data;
        if (row->present == 0) out.push_back(row);
        else collect_absent(row->children, out);
    }
}

static void unmark(list* rows) {
    if (rows == nullptr) return;
    for (list_node* n = rows->first; n != nullptr; n = n->next) {
        objman_item* row = (objman_item*)n->data;
        if (row->entity != nullptr) row->present = row->selected = 0;
        unmark(row->children);
    }
}

/* Whether e's kind is listed by a refresh that finds it without a row:
 * Textures and Uvmaps are listed by their Object's slot only. */
static bool listed_alone(const entity_rec* e) {
    return (e->kind & MASK_SELECTABLE) != 0 && (e->kind & (KIND_TEXTURE | KIND_UVMAP)) == 0 &&
           e->ops->op_objman_add != nullptr;
}

/* One walk of the entity list: the rows of listed entities are marked
 * present, those of selected ones selected, and the entities without a row
 * are gathered, newest first. */
static void mark_rows(std::vector<entity_rec*>* missing) {
    if (entity_list_get() == nullptr) return;
    // The records lie far apart in a large world: each is asked for some
    // nodes ahead of its turn, so the walk does not wait on them one by one.
    list_node* ahead = entity_list_get()->last;
    for (int i = 0; i < 8 && ahead != nullptr; ++i) ahead = ahead->prev;
    for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
        if (ahead != nullptr) {
            const char* r = (const char*)ahead->data;
            __builtin_prefetch(r);
            __builtin_prefetch(r + offsetof(entity_rec, objman_row));
            ahead = ahead->prev;
        }
        entity_rec* e = (entity_rec*)n->data;
        if (e->kind == KIND_SELECTION) {
            entity_rec* target = ((selection_entity*)e)->target;
            if (target != nullptr && target->objman_row != nullptr)
                ((objman_item*)target->objman_row)->selected = 1;
        } else if ((e->kind & MASK_SELECTABLE) != 0) {
            if (e->objman_row != nullptr) ((objman_item*)e->objman_row)->present = 1;
            else if (missing != nullptr && listed_alone(e)) missing->push_back(e);
        }
    }
}

void objman_refresh() {
    if (S.redraw == nullptr) return;
    // A frame in which no entity came or went (a selection change makes or
    // frees a Selection entity) and no row was made or removed finds the
    // tree as the last pass left it: its cost stays the same however large
    // the world is.
    if (S.rebuild == 0 && S.stale == 0 && S.settled != 0 && S.seen == entity_list_generation()) {
        S.redraw();
        return;
    }
    if (S.rebuild != 0 || S.stale != 0) {
        index_begin();
        rebuild_all();
        index_end();
    }
    // The usual frame: every row is marked from its entity in one walk;
    // only entities found without a row run their slots (each may list
    // others, an Object its children: those with a row by their turn are
    // passed over), and only then is the list indexed.
    unmark(S.root);
    std::vector<entity_rec*> missing;
    mark_rows(&missing);
    if (!missing.empty()) {
        index_begin();
        for (entity_rec* e : missing)
            if (e->objman_row == nullptr) run_slot(e);
        index_end();
        mark_rows(nullptr);  // the new rows of selected entities
    }
    std::vector<objman_item*> absent;
    collect_absent(S.root, absent);
    for (objman_item* row : absent) objman_row_remove(row);
    bool waiting = false;  // an entity whose owner has no row yet tries again
    for (entity_rec* e : missing)
        if (e->objman_row == nullptr) waiting = true;
    S.seen = entity_list_generation();
    S.settled = waiting ? 0 : 1;
    S.redraw();
}

void objman_refresh_entity(void*, entity_rec* e) {
    if (e == nullptr || S.stale != 0) return;
    if ((e->kind & (KIND_TEXTURE | KIND_UVMAP)) != 0) e = e->owner;
    // Every row of the tree is its entity's own (objman.h), so the entity's
    // row pointer finds it without a search: a hierarchy command marking a
    // thousand Objects costs no walk of the tree each.
    if (e == nullptr || e->objman_row == nullptr) return;
    objman_item* row = (objman_item*)e->objman_row;
    objman_row_remove(row);
    e->objman_row = nullptr;
    run_slot(e);
    entity_notify(ENTITY_CHANGED_MAIN);
}

void objman_entity_gone(entity_rec* e) {
    // Tool-window descriptors share only the head's first fields: they have
    // no row field to read.
    if (e == nullptr || e->kind == KIND_GRAPHICS_WINDOW || S.stale != 0 || e->objman_row == nullptr)
        return;
    objman_row_remove((objman_item*)e->objman_row);
    e->objman_row = nullptr;
}

/* ---- Walks --------------------------------------------------------------- */

/* Visits rows and those beneath them; false when fn stopped the walk. */
static bool walk(list* rows, int depth, bool (*fn)(objman_item*, int, bool, void*), void* data) {
    if (rows == nullptr) return true;
    for (list_node* n = rows->first; n != nullptr; n = n->next) {
        objman_item* row = (objman_item*)n->data;
        if (!fn(row, depth, n->next == nullptr, data)) return false;
        if (!walk(row->children, depth + 1, fn, data)) return false;
    }
    return true;
}

void objman_walk(bool (*fn)(objman_item* row, int depth, bool last, void* data), void* data) {
    if (fn != nullptr) walk(S.root, 0, fn, data);
}

/* The row numbered row in display order below rows, counting in *counter. */
static objman_item* row_at(list* rows, int* counter, int row) {
    if (rows == nullptr) return nullptr;
    for (list_node* n = rows->first; n != nullptr; n = n->next) {
        objman_item* r = (objman_item*)n->data;
        if (++*counter == row) return r;
        objman_item* found = row_at(r->children, counter, row);
        if (found != nullptr) return found;
    }
    return nullptr;
}

objman_item* objman_item_at_row(list* rows, int* counter, int row, entity_rec** out) {
    if (out != nullptr) *out = nullptr;
    if (counter == nullptr || row < 0) return nullptr;
    objman_item* r = row_at(rows, counter, row);
    if (r != nullptr && out != nullptr) *out = r->entity;
    return r;
}

bool objman_select_row(list* rows, int* counter, int row) {
    entity_rec* e = nullptr;
    objman_item_at_row(rows, counter, row, &e);
    if (e == nullptr) return false;
    selection_toggle(e);
    return true;
}

bool objman_toggle_row(list* rows, int* counter, int row) {
    entity_rec* e = nullptr;
    objman_item* r = objman_item_at_row(rows, counter, row, &e);
    if (r == nullptr || e == nullptr || e->kind != KIND_OBJECT) return false;
    objman_row_remove(r);
    e->objman_expanded = e->objman_expanded != 0 ? 0 : 1;
    e->objman_row = nullptr;
    run_slot(e);
    return true;
}
