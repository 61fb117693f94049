/* app/model/entity.cpp: the entity record's common steps, the kind table and the
 * registry operations over the entity list.
 *
 * Walks go from the newest end of the list backwards, so the newest entity
 * of a mask comes first; each step goes on from the record's own node, so a
 * loop over n entities visits each node once. Graphics Window entries share
 * only the first four head fields: every walk reads `kind` before anything
 * else.
 *
 * The name index finds the entities of a name without a walk: a project of
 * many thousand Objects checks every new name for uniqueness and looks each
 * Object up by name for every statement about it. It holds every record
 * of the list but the tool-window descriptors, filed under its
 * current name, oldest first. Invariants: a record is in the index exactly
 * while it is on the entity list, under the name its field holds; so every
 * name is written through entity_set_name, entity_free takes the record
 * out, and entity_list_set files the records of the new list afresh.
 */
#include "model/entity.h"

#include "model/object.h"

#include "model/icon.h"
#include "model/workspace.h"
#include "model/axis.h"
#include "model/hierarchy.h"
#include "model/objman.h"
#include "model/path.h"
#include "model/select.h"
#include "model/uvmap.h"

#include "xvt/xvt.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

/* ---- The entity list and the change notification ----------------------- */

/* One index entry: a record and when it joined the list, so that the
 * newest of a name is found without the list. */
struct name_entry {
    std::uint64_t serial;    /* larger for a record that joined later */
    entity_rec* e;
};

/* One world per process: one entity list, its name index and the hooks the
 * floors above install. project_new_state makes the list; the tests make
 * their own. */
static struct {
    list* entities;                                /* "data", or null */
    void (*notify)(u32 what);                      /* installed by the tool-window frame */
    void (*project_saver)(entity_rec*, u8 plain);  /* installed by the project file */
    u32 generation;                                /* counts the list's changes */
    /* The name index: name -> the records of that name, by ascending
     * serial (oldest first). No entry holds an empty vector. */
    std::unordered_map<std::string, std::vector<name_entry>> names;
    std::uint64_t serial;                          /* the last serial given */
} M;

static void names_add(entity_rec* e, std::uint64_t serial);
static bool names_remove(entity_rec* e, std::uint64_t* serial);
static void names_refile(list* l);
static entity_rec* names_newest(const char* name, u32 mask, const entity_rec* except);

list* entity_list_get() { return M.entities; }
void entity_list_set(list* l) {
    M.entities = l;
    ++M.generation;
    names_refile(l);
}
u32 entity_list_generation() { return M.generation; }

void entity_notify_install(void (*fn)(u32 what)) { M.notify = fn; }

void entity_notify(u32 what) {
    if (M.notify != nullptr) M.notify(what);
}

void entity_project_saver_install(void (*fn)(entity_rec* e, u8 plain_save)) {
    M.project_saver = fn;
}

void entity_save_with_project(entity_rec* e, u8 plain_save) {
    if (M.project_saver != nullptr) M.project_saver(e, plain_save);
}

namespace {
void (*vrml_writer)(entity_rec*) = nullptr;
}

void entity_vrml_writer_install(void (*fn)(entity_rec* e)) {
    vrml_writer = fn;
}

void entity_write_vrml(entity_rec* e) {
    if (vrml_writer != nullptr) vrml_writer(e);
}

/* ---- Kind table --------------------------------------------------------- */

const kind_row kind_table[23] = {
    {"Unknown", 0},
    {"Uvmap", 4096},
    {"Vpoint", 1},
    {"Selection_marker", 2},
    {"Axis", 4},
    {"Object", 8},
    {"Light", 16},
    {"Path", 32},
    {"Texture", 64},
    {"Sensor", 256},
    {"Polygon", 512},
    {"Vertex", 8192},
    {"Path_node", 1024},
    {"Kelmora_cursor", 2048},
    {"Entity", 16384},
    {"Selection", 32768},
    {"Graphics_Window", 65536},
    {"Clipboard_copy", 131072},
    {"Environment", 262144},
    {"Window_Ziz", 524288},
    {"Selectable", 800637},
    {"Moveable", 5181},
    {"All", -1},
};

const char* entity_kind_name(s32 kind) {
    // The All row ends the search, so -1 names no kind.
    for (int i = 0; kind_table[i].kind != -1; ++i)
        if (kind_table[i].kind == kind) return kind_table[i].name;
    return kind_table[0].name;
}

const entity_ops ENTITY_NO_OPS = {};

/* ---- Common steps ------------------------------------------------------- */

void entity_init_common(entity_rec* e) {
    e->objman_row = nullptr;
    e->objman_expanded = 0;
    e->ops = &ENTITY_NO_OPS;
    e->history_index = 0;
    e->history_count = 0;
    e->redo_count = 0;
    std::memset(e->history_pos, 0, sizeof e->history_pos);
    std::memset(e->history_quat, 0, sizeof e->history_quat);
    std::memset(e->seen_pos, 0, sizeof e->seen_pos);
    std::memset(e->seen_quat, 0, sizeof e->seen_quat);
}

entity_rec* entity_alloc(std::size_t size, u32 kind, const char* name, const char* module,
                         int line) {
    if (size < sizeof(entity_rec)) return nullptr;
    entity_rec* e = (entity_rec*)wzmalloc(size, module, line);
    if (e == nullptr) return nullptr;
    std::memset(e, 0, size);
    e->own_node = list_append(entity_list_get(), e);
    if (e->own_node == nullptr) {
        wzfree(e);
        return nullptr;
    }
    ++M.generation;
    e->kind = kind;
    e->base_kind = 0;
    str_copy(e->name, sizeof e->name, name != nullptr ? name : "");
    names_add(e, ++M.serial);
    entity_init_common(e);
    e->scale[0] = e->scale[1] = e->scale[2] = 1.0f;
    return e;
}

void entity_free(entity_rec* e) {
    if (e == nullptr) return;
    // Its row goes first, so no row of the tree ever names a freed entity.
    objman_entity_gone(e);
    names_remove(e, nullptr);
    if (e->own_node != nullptr) list_remove(entity_list_get(), e->own_node, false);
    ++M.generation;
    wzfree(e->vrml_text);
    wzfree(e);
}

/* Whether e is still a record of the entity list (a walk may have freed it). */
static bool entity_on_list(const entity_rec* e) {
    return entity_list_get() != nullptr && list_find(entity_list_get(), (void*)e) != nullptr;
}

void entity_detach_children(entity_rec* e) {
    if (e == nullptr) return;
    // Only the outermost detach takes the links and the marker away, and
    // only the matching reattach restores them: an inner reattach must not
    // give the outer operation its children back.
    if (e->detach_depth++ != 0) return;
    if (e->kind == KIND_OBJECT) {
        object_unlink_hierarchy(e->node);
        axis_detach_from_object(e);
    }
    selection_marker_detach(e);
}

void entity_reattach_children(entity_rec* e) {
    if (e == nullptr || e->detach_depth <= 0 || --e->detach_depth != 0) return;
    if (e->kind == KIND_OBJECT) {
        object_relink_hierarchy(e->node);
        axis_attach_to_object(e);
    }
    selection_marker_reattach(e);
}

/* A Polygon or Vertex that left the selection goes with its mark; when it is
 * still on the list afterwards it is released here. */
static void transient_release(entity_rec* dep) {
    if (!entity_on_list(dep)) return;
    if (dep->kind == KIND_VERTEX) {
        ZIZobject_delete(((vertex_entity*)dep)->marker);
        vertex_free(dep);
    } else {
        entity_free(dep);
    }
}

void entity_delete_dependants(entity_rec* e) {
    if (e == nullptr) return;
    // Removing a selected Polygon or Vertex frees its entity: its kind is
    // read first.
    const u32 kind = e->kind;
    selection_remove(e);
    if (kind != KIND_OBJECT) return;

    // Each walk gathers first and then acts, checking that every victim is
    // still on the list, since one removal may take others with it.
    std::vector<entity_rec*> victims;
    for (entity_rec* a = entity_get_next(nullptr, KIND_AXIS); a != nullptr;
         a = entity_get_next(a, KIND_AXIS))
        if (a->owner == e) victims.push_back(a);
    for (entity_rec* a : victims)
        if (entity_on_list(a)) axis_del(a);

    paths_unlink_object(e);

    victims.clear();
    for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
         t = entity_get_next(t, KIND_TEXTURE))
        if (t->owner == e) victims.push_back(t);
    for (entity_rec* t : victims)
        if (entity_on_list(t) && t->ops->op_delete != nullptr) t->ops->op_delete(t);

    victims.clear();
    for (entity_rec* u = entity_get_next(nullptr, KIND_UVMAP); u != nullptr;
         u = entity_get_next(u, KIND_UVMAP))
        if (u->owner == e) victims.push_back(u);
    for (entity_rec* u : victims)
        if (entity_on_list(u)) uvmap_remove(u);

    victims.clear();
    for (entity_rec* d = entity_get_next(nullptr, KIND_POLYGON | KIND_VERTEX); d != nullptr;
         d = entity_get_next(d, KIND_POLYGON | KIND_VERTEX)) {
        bool mine = d->kind == KIND_POLYGON ? (e->node != nullptr && d->node == e->node)
                                            : ((vertex_entity*)d)->object == e;
        if (mine) victims.push_back(d);
    }
    for (entity_rec* d : victims) {
        if (!entity_on_list(d)) continue;
        entity_delete_dependants(d);
        transient_release(d);
    }
}

/* ---- Walks and lookups -------------------------------------------------- */

/* Whether e's own node is a node of the entity list holding e: a record
 * taken off the list (its node null, or given to another record since) is
 * not. Reads only the head fields every list record has. */
static bool on_own_node(const entity_rec* e) {
    return e->own_node != nullptr && e->own_node->data == e;
}

entity_rec* entity_get_next(entity_rec* prev, u32 mask) {
    if (entity_list_get() == nullptr) return nullptr;
    list_node* n = entity_list_get()->last;
    if (prev != nullptr) {
        // The walk goes on from prev's own node. A prev outside the mask
        // or off the list ends it, as it always has.
        if ((prev->kind & mask) == 0 || !on_own_node(prev)) return nullptr;
        n = prev->own_node->prev;
    }
    for (; n != nullptr; n = n->prev) {
        entity_rec* e = (entity_rec*)n->data;
        if ((e->kind & mask) != 0) return e;
    }
    return nullptr;
}

/* One walk of the list: counting through entity_get_next would look each
 * entity up again from the end. */
int entity_count(u32 mask) {
    int n = 0;
    if (entity_list_get() == nullptr) return 0;
    for (list_node* node = entity_list_get()->last; node != nullptr; node = node->prev)
        if ((((entity_rec*)node->data)->kind & mask) != 0) ++n;
    return n;
}

entity_rec* entity_find_by_name(const char* name, u32 mask) {
    if (name == nullptr) return nullptr;
    // Tool-window descriptors are not in the name index: a mask that takes
    // them in walks the list.
    if ((mask & KIND_GRAPHICS_WINDOW) == 0) return names_newest(name, mask, nullptr);
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

/* Whether e owns handle when the lookup asks for kind. */
static bool owns_handle(const entity_rec* e, const void* handle, u32 kind) {
    switch (kind) {
    case KIND_OBJECT:
        return e->kind == KIND_OBJECT && e->node == handle;
    case KIND_VPOINT:
    case KIND_AXIS:
    case KIND_PATH_NODE:
    case KIND_UVMAP:
    case KIND_VERTEX:
        return e->kind != KIND_GRAPHICS_WINDOW && e->node == handle;
    case KIND_LIGHT:
    case KIND_PATH:
    case KIND_SENSOR:
    case KIND_POLYGON:
        return e->kind == kind && e->engine == handle;
    case KIND_ENTITY:
        if (e->kind == KIND_VERTEX) return e->node == handle;
        if (e->kind == KIND_POLYGON) return e->engine == handle;
        return (e->kind & (KIND_OBJECT | KIND_LIGHT | KIND_AXIS | KIND_VPOINT | KIND_PATH |
                           KIND_PATH_NODE | KIND_UVMAP | KIND_SELECTION)) != 0 &&
               e->node == handle;
    default:
        return false;
    }
}

entity_rec* entity_find_by_handle(const void* handle, u32 kind) {
    if (handle == nullptr) {
        app_error_pair("entity", __LINE__, "data ptr is invalid\n\n");
        return nullptr;
    }
    if (entity_list_get() != nullptr)
        for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
            entity_rec* e = (entity_rec*)n->data;
            if (e->kind == KIND_GRAPHICS_WINDOW) continue;
            if (owns_handle(e, handle, kind)) return e;
        }
    app_message("No match found for type !!\n\n");
    return nullptr;
}

u32 entity_kind_of_node(ZIZobject* node) {
    if (node == nullptr) return 0;
    if (node_is_pathnode_marker(node)) return KIND_PATH_NODE;
    entity_rec* e = entity_find_by_handle(node, KIND_ENTITY);
    if (e == nullptr) {
        app_warning_pair("entity", __LINE__, "entity not a valid kelmora entity\n");
        return 0;
    }
    const u32 known = KIND_AXIS | KIND_VPOINT | KIND_LIGHT | KIND_OBJECT | KIND_POLYGON |
                      KIND_PATH | KIND_KELMORA_CURSOR | KIND_PATH_NODE | KIND_VERTEX |
                      KIND_SELECTION;
    return (e->kind & known) != 0 ? e->kind : 0;
}

void entity_delete_by_kind(u32 mask) {
    // The victims are gathered first: each delete changes the list.
    int count = 0;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        ++count;
    if (count == 0) return;
    entity_rec** all = (entity_rec**)wzmalloc(sizeof(entity_rec*) * (std::size_t)count, "entity",
                                              __LINE__);
    if (all == nullptr) return;
    int i = 0;
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr && i < count;
         e = entity_get_next(e, mask))
        all[i++] = e;
    for (int k = 0; k < i; ++k) {
        all[k]->kind = all[k]->base_kind;
        if (all[k]->ops->op_delete != nullptr) all[k]->ops->op_delete(all[k]);
    }
    wzfree(all);
}

/* ---- Modified flag ------------------------------------------------------ */

void entity_set_modified(entity_rec* e, u8 modified, int refresh) {
    if (e == nullptr) e = entity_get_next(nullptr, KIND_ENVIRONMENT);
    if (e == nullptr) return;
    e->modified = modified;
    if ((e->kind & (KIND_POLYGON | KIND_VERTEX | KIND_AXIS)) != 0 && e->owner != nullptr &&
        entity_on_list(e->owner))
        e->owner->modified = modified;
    if ((refresh & REFRESH_MAIN) != 0) entity_notify(ENTITY_CHANGED_MAIN);
    if ((refresh & REFRESH_ROW) != 0) objman_refresh_entity(nullptr, e);
    if ((refresh & REFRESH_TREE) != 0) objman_rebuild();
}

bool all_saved(u32 mask) {
    for (entity_rec* e = entity_get_next(nullptr, mask); e != nullptr; e = entity_get_next(e, mask))
        if (e->modified) return false;
    return true;
}

/* ---- Names -------------------------------------------------------------- */

bool entity_name_is_valid(const char* name) {
    // An empty name cannot be written as a word of the project file, so
    // its entity would be lost at the next save and open.
    if (name == nullptr || name[0] == '\0') return false;
    std::size_t n = std::strlen(name);
    if (n > ENTITY_NAME_MAX - 1) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::strchr(" \t\n\v\f\r", name[i]) != nullptr) return false;
    return true;
}


bool entity_name_is_unique(const char* name, u32, const entity_rec* except) {
    return names_newest(name, MASK_NAMED, except) == nullptr;
}

void entity_set_name(entity_rec* e, const char* name) {
    if (e == nullptr) return;
    std::uint64_t serial = 0;
    // A record that is not filed (a tool-window descriptor, a record off
    // the list) only gets its new name.
    const bool filed = names_remove(e, &serial);
    str_copy(e->name, sizeof e->name, name != nullptr ? name : "");
    if (filed) names_add(e, serial);
}

/* ---- The name index ----------------------------------------------------- */

/* Files e under its current name, keeping each name's records in order;
 * a tool-window descriptor is never filed. */
static void names_add(entity_rec* e, std::uint64_t serial) {
    if (e->kind == KIND_GRAPHICS_WINDOW) return;
    std::vector<name_entry>& v = M.names[e->name];
    auto at = v.end();
    while (at != v.begin() && (at - 1)->serial > serial) --at;
    v.insert(at, name_entry{serial, e});
}

/* Takes e out of the index; its serial in *serial (when given). False when
 * e was not filed. */
static bool names_remove(entity_rec* e, std::uint64_t* serial) {
    auto take = [&](std::unordered_map<std::string, std::vector<name_entry>>::iterator it) {
        std::vector<name_entry>& v = it->second;
        for (auto k = v.begin(); k != v.end(); ++k)
            if (k->e == e) {
                if (serial != nullptr) *serial = k->serial;
                v.erase(k);
                if (v.empty()) M.names.erase(it);
                return true;
            }
        return false;
    };
    auto it = M.names.find(e->name);
    if (it != M.names.end() && take(it)) return true;
    // WARNING: a name written past entity_set_name leaves the record filed
    // under its old name. Debug builds stop here; otherwise the record is
    // sought under every name, so that no entry outlives its record.
    for (auto k = M.names.begin(); k != M.names.end(); ++k)
        for (const name_entry& n : k->second)
            if (n.e == e) {
                assert(!"an entity's name was written past entity_set_name");
                return take(k);
            }
    return false;
}

/* Files every record of l (null: none) afresh, oldest first. */
static void names_refile(list* l) {
    M.names.clear();
    if (l == nullptr) return;
    for (list_node* n = l->first; n != nullptr; n = n->next) names_add((entity_rec*)n->data, ++M.serial);
}

/* The newest record called name of the kinds in mask, other than except,
 * that is still on the list; null when none. */
static entity_rec* names_newest(const char* name, u32 mask, const entity_rec* except) {
    if (name == nullptr) return nullptr;
    auto it = M.names.find(name);
    if (it == M.names.end()) return nullptr;
    const std::vector<name_entry>& v = it->second;
    for (auto k = v.rbegin(); k != v.rend(); ++k)
        if (k->e != except && (k->e->kind & mask) != 0 && on_own_node(k->e)) return k->e;
    return nullptr;
}

void entity_name_make_unique(char* name, u32 kind) {
    std::string stem = name;
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
    for (long n = 1;; ++n) {
        std::string num = std::to_string(n);
        // The stem gives way so that stem and number fit the name field.
        std::size_t room = ENTITY_NAME_MAX - 1 - num.size();
        std::string candidate = stem.substr(0, std::min(stem.size(), room)) + num;
        if (entity_name_is_unique(candidate.c_str(), kind, nullptr)) {
            std::strcpy(name, candidate.c_str());
            return;
        }
    }
}

bool entity_prompt_name(char* name_out, const char* default_name, u32 kind, bool make_unique) {
    char start[ENTITY_NAME_MAX];
    str_copy(start, sizeof start, default_name != nullptr ? default_name : "");
    if (make_unique) entity_name_make_unique(start, kind);
    char question[96];
    std::snprintf(question, sizeof question, "Please enter %ss name", entity_kind_name((s32)kind));
    // Room for more than a name holds, so that a longer answer is refused
    // whole rather than cut to a name.
    char answer[129];
    if (xvt_dlg_string_prompt(question, start, answer, sizeof answer) == nullptr) return false;
    if (!entity_name_is_valid(answer)) {
        xvt_dlg_warning("The name '%s', is invalid. Please try again", answer);
        return false;
    }
    if (!entity_name_is_unique(answer, kind, nullptr)) {
        xvt_dlg_warning("entitys name is not unique, Please try again\n");
        return false;
    }
    std::strcpy(name_out, answer);
    return true;
}

bool filename_is_valid(const char* name, bool quiet) {
    if (name == nullptr || name[0] == '\0') {
        if (!quiet) xvt_dlg_warning("No filename defined\n");
        return false;
    }
    // On this platform '/' joins directories, so a stored full path must
    // pass; the foreign separator is the one refused.
    if (std::strchr(name, '\\') != nullptr) {
        if (!quiet) xvt_dlg_warning("Found a bad seperator in filename '%s'\n", name);
        return false;
    }
    for (const char* p = name; *p != '\0'; ++p)
        if (std::strchr(" \t\n\v\f\r", *p) != nullptr) {
            if (!quiet) xvt_dlg_warning("filename may not contain white space '%s'\n", name);
            return false;
        }
    if (std::strlen(name) > 128) {
        if (!quiet) xvt_dlg_warning("filename too long '%s'\n", name);
        return false;
    }
    return true;
}

int filename_kind(const char* name) {
    std::size_t n = std::strlen(name);
    const char* from = n > 5 ? name + n - 5 : name;
    const char* dot = std::strchr(from, '.');
    if (dot == nullptr) return -1;
    char c = dot[1];
    if (c == 'n' || c == 'N') return 2;
    if (c == 'd' || c == 'D') return 1;
    return (unsigned char)c;
}

bool directory_lacks_file(char* name) {
    str_to_lower(name);
    if (workspace_project() == nullptr || workspace_project()->model_dir[0] == '\0') return false;
    ZIZdirlist* dir = ZIZdir_open(workspace_project()->model_dir);
    if (dir == nullptr) {
        xvt_dlg_warning("couldn't open directory '%s'\n", workspace_project()->model_dir);
        app_info("it may not exist or it might be empty\n");
        return true;
    }
    bool lacks = true;
    for (const char* f = ZIZdir_next(dir); f != nullptr && lacks; f = ZIZdir_next(dir)) {
        char entry[256];
        str_copy(entry, sizeof entry, f);
        str_to_lower(entry);
        if (std::strcmp(entry, name) == 0) lacks = false;
    }
    ZIZdir_close(dir);
    return lacks;
}

void filename_make_unique(char* name, int size, u32 kind) {
    const char* ext = kind == KIND_PATH ? ".pth"
                      : kind == KIND_OBJECT ? ".nff"
                      : kind == KIND_TEXTURE ? ".tga"
                      : kind == KIND_ENVIRONMENT ? ".kel"
                                                 : "";
    std::string stem = name;
    stem = stem.substr(0, stem.find('.'));
    while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
    char candidate[PROJECT_PATH_MAX];
    for (int n = 1; n <= 500; ++n) {
        std::string c = stem + std::to_string(n) + ext;
        str_copy(candidate, sizeof candidate, c.c_str());
        if (directory_lacks_file(candidate)) {
            str_copy(name, (std::size_t)size, candidate);
            return;
        }
    }
    xvt_dlg_warning("your working directory is invalid or empty\n");
    str_copy(name, (std::size_t)size, candidate);
}

/* ---- Vertex entities ---------------------------------------------------- */

entity_rec* vertex_new(ZIZvertex* vertex, ZIZpoly* polygon, ZIZobject* marker, entity_rec* owner) {
    if (vertex == nullptr) {
        app_warning_pair("entity", __LINE__, "unable to complete vertex selection\n");
        return nullptr;
    }
    char name[64];
    std::snprintf(name, sizeof name, "vertex_0x%lx", (unsigned long)(std::uintptr_t)vertex);
    name[31] = '\0';
    entity_rec* e = entity_alloc(sizeof(vertex_entity), KIND_VERTEX, name, "entity", __LINE__);
    if (e == nullptr) return nullptr;
    vertex_entity* v = (vertex_entity*)e;
    v->vertex = vertex;
    v->polygon = polygon;
    v->marker = marker;
    v->object = owner;
    e->node = marker;
    e->engine = vertex;
    e->owner = owner;
    e->modified = 0;
    return e;
}

void vertex_free(entity_rec* e) {
    if (e == nullptr) {
        app_warning_pair("entity", __LINE__, "unable to complete vertex remove list\n");
        return;
    }
    entity_free(e);
}

ZIZobject* vertex_marker_make(ZIZvertex* vertex, ZIZpoly* polygon) {
    int n = ZIZpoly_numvertices(polygon);
    float centre[3], p[3];
    ZIZpoly_getcenter(polygon, centre);
    float sum = 1.0f;
    for (int i = 0; i < n; ++i) {
        ZIZvertex_getposition(ZIZpoly_getvertex(polygon, i), p);
        sum += ZIZvector_distance(centre, p);
    }
    float size = n > 0 ? 0.08f * sum / (float)n : 0.08f;
    ZIZobject* marker = ZIZobject_copy(icon_object(ICON_POLY_MARKER));
    if (marker == nullptr) {
        app_error_pair("entity", __LINE__, "unable to copy poly marker icon\n");
        return nullptr;
    }
    ZIZobject_add(marker);
    if (!object_scale_safe(marker, size)) {
        xvt_dlg_warning("vertex to small to show selection marker\n");
        // The refused copy is deleted rather than kept out of the scene for
        // the rest of the run.
        ZIZobject_remove(marker);
        ZIZobject_delete(marker);
        return nullptr;
    }
    ZIZvertex_getposition(vertex, p);
    ZIZobject_setposition(marker, p);
    ZIZobject_setcolor12(marker, 0xFFF);
    float normal[3];
    if (ZIZvertex_getnormal(vertex, normal)) ZIZobject_alignaxis(marker, 2, normal);
    return marker;
}

void vertex_markers_make(ZIZpoly* polygon, ZIZobject* object_node, entity_rec* object) {
    int n = ZIZpoly_numvertices(polygon);
    for (int i = 0; i < n; ++i) {
        ZIZvertex* v = ZIZpoly_getvertex(polygon, i);
        ZIZobject* marker = vertex_marker_make(v, polygon);
        if (marker != nullptr) ZIZobject_attach(object_node, marker);
        (void)vertex_new(v, polygon, marker, object);
    }
}

/* ---- Shared slots and saving -------------------------------------------- */

void entity_scale(entity_rec* e, const float factors[3]) {
    if (e == nullptr || e->node == nullptr) return;
    float pivot[3];
    ZIZobject_getpivot(e->node, pivot, 1);
    entity_detach_children(e);
    ZIZobject_stretch(e->node, factors, pivot, 0);
    entity_reattach_children(e);
}

/* The file a stored name stands for when it is written: a bare name is
 * the project directory's (where it is read back from first), any other
 * name is taken as written. */
static void entity_file_path(const char* name, char* file, std::size_t size) {
    const char* dir = workspace_project() != nullptr ? workspace_project()->directory : "";
    if (std::strchr(name, '/') != nullptr || dir[0] == '\0' || !str_join(file, size, dir, "/", name))
        str_copy(file, size, name);
}

bool entity_file_shared(const entity_rec* e) {
    if (e == nullptr || e->file_name[0] == '\0') return false;
    char mine[ENTITY_FILE_MAX], theirs[ENTITY_FILE_MAX];
    entity_file_path(e->file_name, mine, sizeof mine);
    // One file may be named in many ways (relative or absolute, through
    // links or ".."): it is the file that is compared, not the name.
    for (entity_rec* o = entity_get_next(nullptr, e->kind); o != nullptr; o = entity_get_next(o, e->kind)) {
        if (o == e || o->file_name[0] == '\0') continue;
        entity_file_path(o->file_name, theirs, sizeof theirs);
        if (file_same(mine, theirs)) return true;
    }
    return false;
}

void entity_save_file(entity_rec* e, u8 plain_save) {
    if (e == nullptr || (e->kind != KIND_OBJECT && e->kind != KIND_PATH)) return;
    bool is_object = e->kind == KIND_OBJECT;
    const char* ext = is_object ? "nff" : "pth";
    char def[ENTITY_FILE_MAX];
    // Writing a file another entity was loaded from would give that entity
    // this one's geometry at the next open: a shared file is saved under a
    // new name, asked for.
    const bool shared = entity_file_shared(e);
    if (filename_is_valid(e->file_name, true) && !shared) {
        str_copy(def, sizeof def, e->file_name);
    } else {
        plain_save = 0;
        if (!str_join(def, sizeof def, e->name, ".", ext) || !filename_is_valid(def, true))
            str_join(def, sizeof def, "untitled", ".", ext);
    }

    char file[ENTITY_FILE_MAX];
    if (plain_save) {
        // A bare name is read back from the project directory, so it is
        // written there, not into whatever directory the program runs in.
        entity_file_path(def, file, sizeof file);
    } else {
        xvt_file_spec spec;
        std::memset(&spec, 0, sizeof spec);
        if (workspace_project() == nullptr || !xvt_dir_from_str(workspace_project()->directory, &spec.dir)) {
            app_error_pair("entity", __LINE__, "failed to convert proj dir to xvt representation\n");
            return;
        }
        str_copy(spec.type, sizeof spec.type, ext);
        // A stored full path proposes its own last component.
        const char* base = std::strrchr(def, '/');
        str_copy(spec.name, sizeof spec.name, base != nullptr ? base + 1 : def);
        char prompt[160];
        std::snprintf(prompt, sizeof prompt, "Save %s called '%s' as....",
                      entity_kind_name((s32)e->kind), e->name);
        if (xvt_dlg_file_save(&spec, prompt) != XVT_FILE_OK) return;
        char dir[XVT_PATH_MAX];
        if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir) ||
            !str_join(file, sizeof file, dir, "/", spec.name)) {
            xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
            return;
        }
    }
    bool ok = is_object ? object_geometry_save(e, file) : path_save_file(e, file);
    if (ok) {
        str_copy(e->file_name, sizeof e->file_name, file);
        e->modified = 0;
    }
}

bool entity_delete_by_name(const char* name, u32 kind) {
    entity_rec* e = entity_find_by_name(name, kind);
    if (e == nullptr) return false;
    if (e->ops->op_delete != nullptr) e->ops->op_delete(e);
    return true;
}
