/* app/documents/project_obj.cpp: the object statements of the project file; see
 * project_obj.h. */
#include "documents/project_obj.h"

#include "model/icon.h"
#include "model/workspace.h"
#include "documents/project.h"
#include "documents/project_kept.h"
#include "model/object.h"
#include "model/hierarchy.h"
#include "model/texture.h"
#include "model/uvmap.h"

#include "xvt/xvt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The gizmo model and statement word of each uv mapping. */
struct mapping_row {
    const char* word;
    int icon;
};
const mapping_row MAPPINGS[3] = {
    {"map_plane", ICON_UV_PLANE},
    {"map_cylinder", ICON_UV_CYLINDER},
    {"map_sphere", ICON_UV_SPHERE},
};

/* The name the last load statement gave and the name its object got: they
 * differ when the given name was taken. Until the next load, the statements
 * that name the given name are about the object just loaded, not about the
 * one that had the name first. */
struct {
    char given[ENTITY_NAME_MAX + 8];
    char loaded[ENTITY_NAME_MAX + 8];
} last_load;

object_entity* object_named(const char* name) {
    if (last_load.given[0] != '\0' && std::strcmp(name, last_load.given) == 0) name = last_load.loaded;
    return (object_entity*)entity_find_by_name(name, KIND_OBJECT);
}

void object_missing(const char* name) {
    app_message("uninitalised object '%s' referenced in enviroment file\n", name);
}

void write_uvmaps(std::FILE* f, entity_rec* object) {
    for (entity_rec* u : entities_oldest_first(KIND_UVMAP)) {
        if (uvmap_object(u) != object) continue;
        int mapping = uvmap_mapping(u);
        if (mapping >= 0 && mapping < 3)
            std::fprintf(f, "object uvmap_type %s %s %s; \n", object->name, MAPPINGS[mapping].word,
                         u->name);
        float v[4];
        ZIZobject_getextents(u->node, v);
        std::fprintf(f, "object uvmap_extents %s %s %f %f %f; \n", object->name, u->name,
                     (double)v[0], (double)v[1], (double)v[2]);
        ZIZobject_getposition(u->node, v);
        std::fprintf(f, "object uvmap_position %s %s %f %f %f; \n", object->name, u->name,
                     (double)v[0], (double)v[1], (double)v[2]);
        ZIZobject_getorientation(u->node, v);
        std::fprintf(f, "object uvmap_orientation %s %s %f %f %f %f; \n", object->name, u->name,
                     (double)v[0], (double)v[1], (double)v[2], (double)v[3]);
    }
}

/* Loads a model as a load statement does: as written, then from the
 * project directory. A name without separator is the project directory's
 * (where Save writes it) before the engine's search for it. */
ZIZobject* load_model(const char* file, float scale, u8 docalc, u8 fastmerge, bool) {
    const bool bare = path_base_name(file) == file;
    ZIZobject* node = object_load_scaled(bare ? project_dir_file(file).c_str() : file, scale, docalc, fastmerge);
    if (node != nullptr) return node;
    return object_load_scaled(bare ? file : project_dir_file(file).c_str(), scale, docalc, fastmerge);
}

void read_load(float version, const char* text, const stmt_words& w) {
    object_load_renames_forget();
    const bool old_form = version < 2.9f;
    char name[ENTITY_NAME_MAX + 8];
    const char* given = stmt_word(&w, 2);
    const char* file = stmt_word(&w, 3);
    bool file_cut = w.cut[3];
    // A model file whose path holds blanks (a directory such as "My Worlds")
    // spans several words. The writer puts exactly four words after the
    // file, "scale", the scale, "fastmerge" and on or off, so the file is
    // the text from the fourth word up to those.
    int extra = 0;
    if (!old_form && w.count > 8 && w.count < STMT_WORDS && !file_cut &&
        std::strcmp(stmt_word(&w, w.count - 4), "scale") == 0)
        extra = w.count - 8;
    char spanned[STMT_WORD_MAX + 1];
    if (extra > 0) {
        const char* from = stmt_rest(text, 4) - std::strlen(file);
        std::size_t n = (std::size_t)(stmt_rest(text, 4 + extra) - from);
        file_cut = n > STMT_WORD_MAX;
        if (file_cut) n = STMT_WORD_MAX;
        std::memcpy(spanned, from, n);
        spanned[n] = '\0';
        file = spanned;
    }
    float scale = 1.0f;
    u8 docalc = 0, fastmerge = 0;
    if (old_form) {
        if (w.count < 5 || !stmt_float(&w, 4, &scale)) return stmt_refuse(text);
        docalc = str_contains(text, "docalc") ? 1 : 0;
        fastmerge = str_contains(text, "fmerge") ? 1 : 0;
    } else {
        if (w.count < 6 || !stmt_float(&w, 5 + extra, &scale)) return stmt_refuse(text);
        fastmerge = str_contains(stmt_word(&w, 7 + extra), "on") ? 1 : 0;
    }
    // Every version's name must be a valid entity name: an older file's
    // name lands in the same 39-character field.
    if (!stmt_name_ok(given)) return;
    if (!old_form && std::strcmp(given, "grid_startup") == 0) {
        app_message("Grid startup already exists\n\n");
        return;
    }
    // A cut file name could name another file: it is refused whole.
    if (file_cut) {
        xvt_dlg_warning("filename too long '%s'\n", file);
        return;
    }
    ZIZobject* node = load_model(file, scale, docalc, fastmerge, old_form);
    if (node == nullptr) {
        xvt_dlg_warning("unable to load object '%s' while loading .kel file\n", file);
        // The model file may be elsewhere or come back: the object's
        // statements are kept for the next save rather than lost by it. An
        // older file's load statement has another form than the one the
        // next save's file is read with, so only the current form is kept.
        if (!old_form) kept_begin(KIND_OBJECT, given, text);
        return;
    }
    // A name already taken by another entity gets the next free one, so
    // that the names stay unique as everywhere else in the program.
    str_copy(name, ENTITY_NAME_MAX, given);
    if (!entity_name_is_unique(name, KIND_OBJECT, nullptr)) {
        entity_name_make_unique(name, KIND_OBJECT);
        app_message("object name '%s' already taken, loaded as '%s'\n", given, name);
    }
    object_entity* o = object_new(node, file, name, nullptr, docalc, fastmerge, 0);
    if (o == nullptr) return;
    // The Texture entity the new Object makes for its textured model stands
    // for the picture as the model file holds it: reading changed nothing,
    // so a project opened is not a project modified.
    // Only a textured model gets one: the walk over every Texture is spared
    // for the others.
    if (texture_node_image(node) != nullptr)
        for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
             t = entity_get_next(t, KIND_TEXTURE))
            if (t->owner == &o->head) t->modified = 0;
    if (std::strcmp(given, name) != 0) {
        str_copy(last_load.given, sizeof last_load.given, given);
        str_copy(last_load.loaded, sizeof last_load.loaded, name);
    }
}

void read_uvmap_type(const char* text, const stmt_words& w) {
    const char* name = stmt_word(&w, 2);
    const char* map = stmt_word(&w, 3);
    const char* uv_name = stmt_word(&w, 4);
    if (w.count < 5) return stmt_refuse(text);
    object_entity* o = object_named(name);
    if (o == nullptr) return object_missing(name);
    int mapping = -1;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(map, MAPPINGS[i].word) == 0) mapping = i;
    if (mapping < 0) return;
    if (!stmt_name_ok(uv_name)) return;
    ZIZobject* gizmo = ZIZobject_copy(icon_object(MAPPINGS[mapping].icon));
    if (gizmo == nullptr) return;
    ZIZobject_setrenderstyle(gizmo, 0x80);
    ZIZobject_add(gizmo);
    ZIZobject_attach(o->head.node, gizmo);
    if (uvmap_new(&o->head, gizmo, mapping, uv_name) == nullptr) ZIZobject_delete(gizmo);
}

void read_uvmap_pose(const char* text, const stmt_words& w, int kind) {
    const char* uv_name = stmt_word(&w, 3);
    float v[4];
    if (!stmt_floats(&w, 4, kind == 2 ? 4 : 3, v, text)) return;
    entity_rec* u = entity_find_by_name(uv_name, KIND_UVMAP);
    if (u == nullptr) {
        app_message("uninitalised uvmap '%s' referenced in enviroment file\n", uv_name);
        return;
    }
    if (kind == 0) entity_set_extents(u, v);
    else if (kind == 1) ZIZobject_setposition(u->node, v);
    else ZIZobject_setorientation(u->node, v);
}

}  // namespace

void object_load_renames_forget() {
    last_load.given[0] = '\0';
    last_load.loaded[0] = '\0';
}

/* ---- Writing ------------------------------------------------------------ */

void object_rendering_words(u8 style, char* out, int size) {
    std::string words = (style & 0x80) ? "wireframe " : "shaded ";
    if (style & 0x40) words += "default ";
    words += rendering_quality_words(style);
    words.pop_back();
    str_copy(out, (std::size_t)size, words.c_str());
}

u8 object_rendering_style(const char* text) {
    // The keywords are the universe's, and "default" (as the universe)
    // replaces whatever the others asked for.
    return str_contains(text, "default") ? 0x40 : env_rendering_mode(text);
}

void object_save_env(std::FILE* f) {
    std::fputs("// OBJECTS;\n", f);
    const std::vector<entity_rec*> objects = entities_oldest_first(KIND_OBJECT);
    kept_section_begin(KIND_OBJECT);
    kept_write(f, KIND_OBJECT, nullptr);
    for (entity_rec* e : objects) {
        object_entity* o = (object_entity*)e;
        // An object never saved to a model file has nothing a load statement
        // could name; writing one would leave a statement no reader takes.
        if (e->file_name[0] == '\0') {
            app_message("object '%s' has no model file and is not written to the project\n",
                        e->name);
            kept_write(f, KIND_OBJECT, e);
            continue;
        }
        float v[4];
        std::fprintf(f, "object load %s %s scale 1.0 %s; \n", e->name, e->file_name,
                     o->fastmerge ? "fastmerge on" : "fastmerge off");
        ZIZobject_getposition(e->node, v);
        std::fprintf(f, "object position %s %f %f %f; \n", e->name, (double)v[0], (double)v[1],
                     (double)v[2]);
        ZIZobject_getorientation(e->node, v);
        std::fprintf(f, "object orientation %s %f %f %f %f; \n", e->name, (double)v[0],
                     (double)v[1], (double)v[2], (double)v[3]);
        ZIZobject_getpivot(e->node, v, 1);
        std::fprintf(f, "object pivot %s %f %f %f; \n", e->name, (double)v[0], (double)v[1],
                     (double)v[2]);
        std::fprintf(f, "object shading %s %s; \n", e->name,
                     ZIZobject_getshading(e->node) ? "on" : "off");
        std::fprintf(f, "object visibility %s %s; \n", e->name,
                     ZIZobject_getvisible(e->node) ? "on" : "off");
        std::fprintf(f, "object insimulation %s %s; \n", e->name,
                     ZIZobject_isinuniverse(e->node) ? "on" : "off");
        char words[96];
        object_rendering_words(ZIZobject_getrenderstyle(e->node), words, sizeof words);
        std::fprintf(f, "object rendering %s %s; \n", e->name, words);
        write_uvmaps(f, e);
        if (o->vrml_anchor[0] != '\0')
            std::fprintf(f, "object vrml_anchor %s %s ; \n", e->name, o->vrml_anchor);
        std::fputs("\n", f);
        kept_write(f, KIND_OBJECT, e);
    }
    std::fputs("\n", f);
    std::fputs("// HIERARCHYS;\n", f);
    for (entity_rec* e : objects) {
        object_entity* o = (object_entity*)e;
        if (o->children == nullptr || e->file_name[0] == '\0') continue;
        for (list_node* n = list_first(o->children); n != nullptr; n = list_next(o->children, n)) {
            const entity_rec* child = (const entity_rec*)n->data;
            // A child that has no load statement could not be found again.
            if (child->file_name[0] == '\0') continue;
            std::fprintf(f, "object attach %s %s; \n", e->name, child->name);
        }
    }
    kept_write_links(f);
    std::fputs("\n", f);
}

/* ---- Reading ------------------------------------------------------------ */

void object_load_env(float version, const char* text) {
    stmt_words w;
    stmt_split(text, &w);
    const char* key = stmt_word(&w, 1);
    const char* name = stmt_word(&w, 2);
    if (std::strcmp(key, "load") == 0) return read_load(version, text, w);
    // The statements of an object that could not be made go with it, and
    // so do the links naming it; they are reported as missing all the same.
    if (std::strcmp(key, "attach") == 0) {
        const char* child = stmt_word(&w, 3);
        const bool parent_kept = kept_take(KIND_OBJECT, name, nullptr);
        if (parent_kept || kept_take(KIND_OBJECT, child, nullptr)) {
            kept_link(text);
            return object_missing(parent_kept ? name : child);
        }
    } else if (kept_take(KIND_OBJECT, name, text)) {
        return object_missing(name);
    }
    if (std::strcmp(key, "uvmap_type") == 0) return read_uvmap_type(text, w);
    if (std::strcmp(key, "uvmap_extents") == 0) return read_uvmap_pose(text, w, 0);
    if (std::strcmp(key, "uvmap_position") == 0) return read_uvmap_pose(text, w, 1);
    if (std::strcmp(key, "uvmap_orientation") == 0) return read_uvmap_pose(text, w, 2);

    if (std::strcmp(key, "position") == 0 || std::strcmp(key, "pivot") == 0 ||
        std::strcmp(key, "orientation") == 0) {
        float v[4];
        if (!stmt_floats(&w, 3, key[0] == 'o' ? 4 : 3, v, text)) return;
        object_entity* o = object_named(name);
        if (o == nullptr) return object_missing(name);
        if (key[0] == 'o') ZIZobject_setorientation(o->head.node, v);
        else if (key[1] == 'o') ZIZobject_setposition(o->head.node, v);
        else ZIZobject_setpivot(o->head.node, v, 1);
    } else if (std::strcmp(key, "shading") == 0 || std::strcmp(key, "visibility") == 0 ||
               std::strcmp(key, "insimulation") == 0) {
        object_entity* o = object_named(name);
        if (o == nullptr) return object_missing(name);
        bool on = std::strcmp(stmt_word(&w, 3), "on") == 0;
        if (key[0] == 's') ZIZobject_setshading(o->head.node, on ? 1 : 0);
        else if (key[0] == 'v') ZIZobject_setvisible(o->head.node, on ? 1 : 0);
        else if (!on) {
            entity_detach_children(&o->head);
            ZIZobject_remove(o->head.node);
            entity_reattach_children(&o->head);
        }
    } else if (std::strcmp(key, "rendering") == 0) {
        object_entity* o = object_named(name);
        if (o == nullptr) return object_missing(name);
        // Only the words after the name count: a name such as default_box
        // is no keyword.
        ZIZobject_setrenderstyle(o->head.node, object_rendering_style(stmt_rest(text, 3)));
    } else if (std::strcmp(key, "attach") == 0) {
        const char* child_name = stmt_word(&w, 3);
        object_entity* parent = object_named(name);
        if (parent == nullptr) return object_missing(name);
        object_entity* child = object_named(child_name);
        if (child == nullptr) return object_missing(child_name);
        // A link read from the file is no change to either object: objects
        // read are not modified, or a project holding links could not be
        // saved again without first saving models nobody touched.
        const u8 parent_modified = parent->head.modified, child_modified = child->head.modified;
        object_attach(parent->head.node, child->head.node);
        parent->head.modified = parent_modified;
        child->head.modified = child_modified;
    } else if (std::strcmp(key, "vrml_anchor") == 0) {
        object_entity* o = object_named(name);
        if (o == nullptr) {
            app_message("uninitalised object '%s' referenced in enviroment file for vrml_anchor\n",
                        name);
            return;
        }
        // A cut URL would lead elsewhere: it is refused whole.
        if (w.cut[3]) {
            app_message("vrml anchor too long, skipped for '%s'\n", name);
            return;
        }
        str_copy(o->vrml_anchor, sizeof o->vrml_anchor, stmt_word(&w, 3));
    } else {
        app_info("skipping unrecognised key word '%s'\n", key);
    }
}
