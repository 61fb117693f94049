/* app/documents/project_kept.cpp: what an open could not make, kept for the
 * next save; see project_kept.h. */
#include "documents/project_kept.h"

#include "documents/project.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* One entity that could not be made: its kind and name, the entity of its
 * kind that stood before it (null none), and its statements as read,
 * leading white space taken off. The entity before it is known by its
 * record, never read through: names change (a sensor that survived the
 * scene reset takes the name a later statement gives it) and the record
 * may be gone. */
struct kept_entity {
    u32 kind;
    std::string name;
    const void* after;
    std::vector<std::string> statements;
    bool written; /* by the section writer running now */
};

/* A hierarchy link with a kept end: its statement and its two names. */
struct kept_link_rec {
    std::string text;
    std::string parent, child;
};

/* A Path's association with a kept Object. */
struct kept_assoc {
    std::string path, object;
};

/* Everything kept since the project was read. */
struct {
    std::vector<kept_entity> entities;
    std::vector<kept_link_rec> links;
    std::vector<kept_assoc> associations;
} K;

/* The statement as kept: what the file held before its ';', from its
 * first word on, so writing it back with "; \n" gives what was read. */
std::string statement_of(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        ++text;
    return text;
}

/* The newest kept entity of kind called name, or null. */
kept_entity* kept_find(u32 kind, const std::string& name) {
    for (auto it = K.entities.rbegin(); it != K.entities.rend(); ++it)
        if (it->kind == kind && it->name == name) return &*it;
    return nullptr;
}

/* Whether an entity of that kind now holds the name: the designer made
 * one, which is saved instead. */
bool name_taken(u32 kind, const std::string& name) {
    return entity_find_by_name(name.c_str(), kind) != nullptr;
}

/* Whether record is a live entity of kind. */
bool is_live(u32 kind, const void* record) {
    for (entity_rec* e = entity_get_next(nullptr, kind); e != nullptr; e = entity_get_next(e, kind))
        if (e == record) return true;
    return false;
}

/* Whether name still stands for a kept Object (none of that name made). */
bool kept_object_stands(const std::string& name) {
    return kept_find(KIND_OBJECT, name) != nullptr && !name_taken(KIND_OBJECT, name);
}

}  // namespace

void kept_forget_all() {
    K.entities.clear();
    K.links.clear();
    K.associations.clear();
}

void kept_begin(u32 kind, const char* name, const char* text) {
    kept_entity k;
    k.kind = kind;
    k.name = name;
    // The newest entity of the kind stood just before: the kept one is
    // written back after it.
    k.after = entity_get_next(nullptr, kind);
    k.statements.push_back(statement_of(text));
    k.written = false;
    K.entities.push_back(std::move(k));
}

bool kept_take(u32 kind, const char* name, const char* text) {
    kept_entity* k = kept_find(kind, name);
    if (k == nullptr) return false;
    if (text != nullptr) k->statements.push_back(statement_of(text));
    return true;
}

void kept_link(const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    K.links.push_back({statement_of(text), stmt_word(&w, 2), stmt_word(&w, 3)});
}

void kept_associate(const char* path, const char* object) {
    kept_association_drop(path);
    K.associations.push_back({path, object});
}

void kept_association_drop(const char* path) {
    for (auto it = K.associations.begin(); it != K.associations.end();)
        it = it->path == path ? K.associations.erase(it) : it + 1;
}

const char* kept_association(const char* path) {
    for (const kept_assoc& a : K.associations)
        if (a.path == path && kept_object_stands(a.object)) return a.object.c_str();
    return nullptr;
}

void kept_section_begin(u32 kind) {
    for (kept_entity& k : K.entities)
        if (k.kind == kind) k.written = false;
}

void kept_write(std::FILE* f, u32 kind, const entity_rec* after) {
    for (kept_entity& k : K.entities) {
        if (k.kind != kind || k.written || name_taken(kind, k.name)) continue;
        const bool here = after != nullptr ? k.after == after : !is_live(kind, k.after);
        if (!here) continue;
        for (const std::string& s : k.statements) std::fprintf(f, "%s; \n", s.c_str());
        std::fputs("\n", f);
        k.written = true;
    }
}

void kept_write_links(std::FILE* f) {
    for (const kept_link_rec& l : K.links) {
        const bool parent_kept = kept_object_stands(l.parent);
        const bool child_kept = kept_object_stands(l.child);
        // A link whose kept end was replaced by a new Object, or whose
        // other end is gone, no longer links what it linked.
        if (!parent_kept && !child_kept) continue;
        if (!parent_kept && !name_taken(KIND_OBJECT, l.parent)) continue;
        if (!child_kept && !name_taken(KIND_OBJECT, l.child)) continue;
        std::fprintf(f, "%s; \n", l.text.c_str());
    }
}

std::string kept_list() {
    std::string list;
    for (const kept_entity& k : K.entities)
        list += std::string(k.kind == KIND_SENSOR ? "sensor" : "object") + " '" + k.name + "'\n";
    return list;
}
