/* app/model/object.cpp: Object entities; see object.h. */
#include "model/object.h"

#include "model/view.h"

#include "model/enviro.h"
#include "model/icon.h"
#include "model/workspace.h"
#include "model/hierarchy.h"
#include "model/objman.h"
#include "model/texture.h"

#include "xvt/xvt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

/* The longest answer the paste prompt takes: one more than a name may hold,
 * so that an over-long answer is seen and refused rather than cut. */
static const int PASTE_PROMPT_MAX = 40;

static object_entity* as_object(entity_rec* e) {
    return (object_entity*)e;
}

/* The operations of Objects and of their clipboard copies. VRML export
 * does not exist yet: its slot stays empty, which every dispatcher reads as
 * "not offered". */
static const entity_ops OBJECT_OPS = {
    .op_delete = object_del,
    .op_copy = object_copy,
    .op_cut = object_cut,
    .op_paste = object_paste,
    .op_set_colour = entity_set_colour,
    .op_translate = entity_translate,
    .op_rotate = entity_rotate,
    .op_set_orientation = entity_set_orientation,
    .op_scale = entity_scale,
    .op_apply_texture = object_apply_texture,
    .op_save = entity_save_file,
    .op_objman_add = object_objman_add,
    .op_get_colour = entity_get_colour,
    .op_write_vrml = entity_write_vrml,
};

static void object_slots_set(entity_rec* e) {
    e->ops = &OBJECT_OPS;
}

/* The hold on the universe's ready step (object_ready_hold). */
static struct {
    bool held;    /* object_new leaves the ready step to the release */
    bool pending; /* an Object was made while held */
} READY = {false, false};

void object_ready_hold() {
    READY.held = true;
    READY.pending = false;
}

void object_ready_release() {
    const bool pending = READY.held && READY.pending;
    READY.held = false;
    READY.pending = false;
    if (pending) ZIZuniverse_ready();
}

/* The universe's ready step for a new Object, or its note for the release. */
static void object_ready() {
    if (READY.held) READY.pending = true;
    else ZIZuniverse_ready();
}

/* ---- Creation and the clipboard ----------------------------------------- */

object_entity* object_new(ZIZobject* node, const char* model_file, const char* name,
                          const float scale[3], u8 docalc, u8 fastmerge, u8 modified) {
    if (node == nullptr) {
        xvt_dlg_warning("object has not been entered into the universe\n");
        return nullptr;
    }
    entity_rec* e = entity_alloc(sizeof(object_entity), KIND_OBJECT, name, "object", __LINE__);
    if (e == nullptr) return nullptr;
    object_entity* o = as_object(e);
    e->node = node;
    e->modified = modified;
    object_slots_set(e);
    str_copy(e->file_name, sizeof e->file_name, model_file != nullptr ? model_file : "");
    o->parents = nullptr;
    o->children = nullptr;
    for (int i = 0; i < 3; ++i) e->scale[i] = scale != nullptr ? scale[i] : 1.0f;
    o->docalc = docalc;
    o->fastmerge = fastmerge;
    e->owner = nullptr;
    o->vrml_anchor[0] = '\0';

    // The pose it was made at is the first one undo can return to.
    ZIZobject_getposition(node, e->history_pos[0]);
    ZIZobject_getorientation(node, e->history_quat[0]);
    e->history_index = 0;
    e->history_count = 1;

    object_ready();
    app_info("object now in universe\n");
    // A new Object owns no Texture entity yet: only a textured model needs
    // the sync, which looks for one over every Texture.
    if (texture_node_image(node) != nullptr) texture_entity_sync(e);
    return o;
}

/* ---- Object manager ----------------------------------------------------- */

/* The rows an expanded Object shows beneath its own: its polygon count,
 * then its textures and uv maps. */
static void object_objman_expansion(entity_rec* e, objman_item* row) {
    list* rows = objman_children_of(row, "object hierarchy list ", e->name);
    char text[OBJMAN_LABEL_MAX];
    std::snprintf(text, sizeof text, "Number of polys : %d ", (int)ZIZobject_numpolys(e->node));
    objman_group_create(rows, text);
    objman_each_dependant(e, KIND_TEXTURE, objman_run_slot);
    objman_each_dependant(e, KIND_UVMAP, objman_run_slot);
}

void object_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->kind != KIND_OBJECT) return;
    object_entity* o = as_object(e);
    // A child Object is listed under its first parent only, so it has one row.
    entity_rec* owner = o->parents != nullptr && o->parents->first != nullptr
                            ? (entity_rec*)o->parents->first->data
                            : objman_environment();
    objman_item* row = objman_add_under(owner, e);
    if (row == nullptr) return;
    if (e->objman_expanded != 0) object_objman_expansion(e, row);
    if (e->owner != nullptr && e->owner->kind == KIND_AXIS) objman_run_slot(e->owner);
    objman_each_dependant(e, KIND_POLYGON, objman_run_slot);
    if (o->children != nullptr)
        for (list_node* n = o->children->first; n != nullptr; n = n->next)
            objman_run_slot((entity_rec*)n->data);
}

void object_free(entity_rec* e) {
    entity_free(e);
}

/* Puts a copy of e on the clipboard and hands it back (null when it could
 * not be made). */
static entity_rec* clipboard_copy_make(entity_rec* e) {
    entity_rec* c = entity_alloc(sizeof(object_entity), KIND_CLIPBOARD_COPY, e->name, "object",
                                 __LINE__);
    if (c == nullptr) return nullptr;
    object_entity* from = as_object(e);
    object_entity* to = as_object(c);
    c->base_kind = KIND_OBJECT;
    c->file_name[0] = '\0';
    str_copy(to->vrml_anchor, sizeof to->vrml_anchor, from->vrml_anchor);
    c->node = ZIZobject_copy(e->node);
    object_slots_set(c);
    to->parents = nullptr;
    to->children = nullptr;
    for (int i = 0; i < 3; ++i) c->scale[i] = e->scale[i];
    to->docalc = from->docalc;
    to->fastmerge = from->fastmerge;
    c->owner = nullptr;
    c->modified = 1;
    return c;
}

void object_copy(entity_rec* e) {
    if (e == nullptr) {
        xvt_dlg_warning("Unable to copy object\n");
        return;
    }
    (void)clipboard_copy_make(e);
}

void object_cut(entity_rec* e) {
    if (e == nullptr) {
        xvt_dlg_warning("Unable to cut object\n");
        return;
    }
    if (e->ops->op_copy != nullptr) e->ops->op_copy(e);
    entity_delete_dependants(e);
    object_unlink_all(e->node);
    // The clipboard holds its own engine copy, so the original is deleted
    // rather than kept out of the scene, where nothing would ever free it.
    ZIZobject_delete(e->node);
    object_free(e);
}

/* Whether a name typed at the paste prompt can be taken: the name rule and
 * uniqueness. The refusals say why. */
static bool paste_name_acceptable(const char* answer) {
    if (!entity_name_is_valid(answer)) {
        xvt_dlg_warning("The name '%s', is invalid. Please try again", answer);
        return false;
    }
    return entity_name_is_unique(answer, KIND_CLIPBOARD_COPY | KIND_OBJECT, nullptr);
}

void object_paste(entity_rec* e) {
    if (e == nullptr) {
        xvt_dlg_warning("Unable to paste object\n");
        return;
    }
    // A fresh copy stays on the clipboard for the next paste.
    entity_rec* fresh = clipboard_copy_make(e);
    char proposal[PASTE_PROMPT_MAX + 1];
    str_copy(proposal, sizeof proposal, e->name);
    char answer[PASTE_PROMPT_MAX + 1];
    for (;;) {
        entity_name_make_unique(proposal, KIND_CLIPBOARD_COPY | KIND_OBJECT);
        if (xvt_dlg_string_prompt("Please enter a unique name for the object\n\n", proposal, answer,
                                  sizeof answer) == nullptr) {
            // Nothing was pasted, so the clipboard stays as it was: keeping
            // the fresh copy too would paste the object twice next time.
            if (fresh != nullptr) {
                ZIZobject_delete(fresh->node);
                object_free(fresh);
            }
            return;
        }
        if (paste_name_acceptable(answer)) break;
        str_copy(proposal, sizeof proposal, answer);
    }
    entity_set_name(e, answer);
    ZIZobject_add(e->node);
    e->kind = KIND_OBJECT;
    e->base_kind = 0;
}

void object_unlink_all(ZIZobject* node) {
    if (node == nullptr) return;
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT)) {
        if (e->node != node) continue;
        object_entity* o = as_object(e);
        if (o->parents != nullptr) object_detach_parents(node);
        if (o->children != nullptr) object_detach_children(node);
        return;
    }
}

void object_del(entity_rec* e) {
    if (e == nullptr) {
        app_warning_pair("object", __LINE__, "Invalid object passed to object_del\n");
        return;
    }
    entity_delete_dependants(e);
    object_unlink_all(e->node);
    ZIZobject_delete(e->node);
    object_free(e);
    entity_set_modified(nullptr, 1, REFRESH_MAIN);
}

void objects_delete_all() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(nullptr, KIND_OBJECT)) {
        if (e->ops->op_delete != nullptr) {
            e->ops->op_delete(e);
        } else {
            // Without a slot the walk would find the same entity forever.
            entity_delete_dependants(e);
            entity_free(e);
        }
    }
}

/* ---- Slots shared with other kinds -------------------------------------- */

void entity_set_colour(entity_rec* e, int red, int green, int blue) {
    if (e == nullptr) return;
    ZIZobject_setrgb(e->node, (u8)red, (u8)green, (u8)blue);
    entity_set_modified(e, 1, REFRESH_MAIN);
}

void entity_translate(entity_rec* e, const float v[3], int frame) {
    if (e == nullptr) return;
    ZIZobject_translate(e->node, v, (s16)frame);
}

void entity_rotate(entity_rec* e, int axis, float radians, int frame) {
    if (e == nullptr) return;
    ZIZobject_rotate(e->node, (s16)axis, radians, (s16)frame);
}

void entity_set_orientation(entity_rec* e, const float q[4]) {
    if (e == nullptr) return;
    ZIZobject_setorientation(e->node, q);
}

void entity_get_colour(entity_rec* e, int* red, int* green, int* blue) {
    double sum[3] = {0.0, 0.0, 0.0};
    s32 n = e != nullptr ? ZIZobject_numpolys(e->node) : 0;
    if (n > 0)
        for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p)) {
            u8 r = 0, g = 0, b = 0;
            ZIZpoly_getrgb(p, &r, &g, &b);
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
        }
    // Nothing to average gives black rather than a division by zero.
    *red = n > 0 ? (int)(sum[0] / n) : 0;
    *green = n > 0 ? (int)(sum[1] / n) : 0;
    *blue = n > 0 ? (int)(sum[2] / n) : 0;
}

void object_apply_texture(entity_rec* e, char* file, u8 shaded, u8 transparent) {
    if (e == nullptr) return;
    if (!ZIZobject_settexture(e->node, file, shaded, transparent))
        xvt_dlg_warning("unable to apply texture '%s' to object\n", file != nullptr ? file : "");
}

/* ---- Commands ----------------------------------------------------------- */

ZIZviewpoint* object_view_viewpoint() {
    if (view_current() != nullptr && view_current()->engine != nullptr)
        return (ZIZviewpoint*)view_current()->engine;
    return ZIZuniverse_getviewpoint();
}

void object_place_in_view(entity_rec* e) {
    if (e == nullptr) {
        app_error_pair("object", __LINE__, "invalid pointer\n");
        return;
    }
    if (e->ops->op_translate == nullptr) return;
    float r = ZIZobject_getradius(e->node);
    ZIZviewpoint* v = object_view_viewpoint();
    float d[3], p[3], own[3];
    ZIZviewpoint_getdirection(v, d);
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0.0f)
        for (float& c : d) c /= len;
    ZIZviewpoint_getposition(v, p);
    ZIZobject_getposition(e->node, own);
    const float to_view[3] = {p[0] - own[0], p[1] - own[1], p[2] - own[2]};
    e->ops->op_translate(e, to_view, 1);
    const float ahead[3] = {3.0f * r * d[0], 3.0f * r * d[1], 3.0f * r * d[2]};
    e->ops->op_translate(e, ahead, 1);
}

void object_open_file() {
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (workspace_project() == nullptr || !xvt_dir_from_str(workspace_project()->model_dir, &spec.dir)) {
        app_error_pair("object", __LINE__, "failed to convert proj dir to xvt representation\n");
        return;
    }
    str_copy(spec.type, sizeof spec.type, workspace_project()->model_ext);
    spec.name[0] = '\0';
    if (xvt_dlg_file_open(&spec, "Select geometry file...") != XVT_FILE_OK) return;

    char dir[XVT_PATH_MAX];
    char path[PROJECT_PATH_MAX];
    if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir) ||
        !str_join(path, sizeof path, dir, "/", spec.name)) {
        xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
        return;
    }
    if (!nff_check_distinct(path)) return;
    ZIZobject* obj = object_load_scaled(path, 1.0f, 0, 0);
    if (obj == nullptr) {
        // The user's file, and the line where its reader stopped when one
        // did: that is what can be mended, not a place in the program.
        // The reader's reason follows, so the designer reads what is wrong
        // there without the console.
        s32 line = 0;
        const char* where = ZIZmodel_errorplace(&line);
        const char* reason = ZIZmodel_errorreason();
        if (where != nullptr)
            xvt_dlg_error("unable to load object from '%s': line %d of '%s'\n%s", path, (int)line,
                          where, reason != nullptr ? reason : "");
        else
            xvt_dlg_error("unable to load object from '%s'\n%s", path,
                          reason != nullptr ? reason : "");
        return;
    }

    char proposal[ENTITY_NAME_MAX];
    const char* own = ZIZobject_getname(obj);
    str_copy(proposal, sizeof proposal, own != nullptr ? own : "untitled");
    str_to_lower(proposal);
    char name[ENTITY_NAME_MAX];
    if (!entity_prompt_name(name, proposal, KIND_OBJECT, true)) {
        ZIZobject_delete(obj);
        return;
    }
    object_entity* o = object_new(obj, path, name, nullptr, 0, 0, 0);
    if (o == nullptr) return;
    entity_set_modified(&o->head, 0, REFRESH_MAIN | REFRESH_TREE);

    // The next Open starts where this one ended, with the same file type.
    if (std::strlen(dir) < sizeof workspace_project()->model_dir) str_copy(workspace_project()->model_dir, sizeof workspace_project()->model_dir, dir);
    const char* dot = std::strchr(spec.name, '.');
    if (dot != nullptr) str_copy(workspace_project()->model_ext, sizeof workspace_project()->model_ext, dot + 1);
}

bool object_geometry_save(entity_rec* e, const char* file) {
    app_info("saving object %s\n", e->name);
    float q[4];
    ZIZobject_getorientation(e->node, q);
    const float identity[4] = {0, 0, 0, 1};
    ZIZobject_setorientation(e->node, identity);
    ZIZpose view = {{0, 0, 0}, {0, 0, 0, 1}};
    bool ok = ZIZobject_save(e->node, file, &view, (s16)filename_kind(file)) != 0;
    if (!ok) xvt_dlg_warning("unable to save object %s", file);
    ZIZobject_setorientation(e->node, q);
    return ok;
}

ZIZobject* object_load_scaled(const char* file, float scale, u8 docalc, u8 fastmerge) {
    if (scale == 0.0f) {
        xvt_dlg_warning("you can't have a scale of 0.0\n");
        return nullptr;
    }
    ZIZpose view;  // what the file says of its view is not used here
    ZIZobject* obj = ZIZobject_new(file, &view, scale, docalc, fastmerge);
    if (obj == nullptr && std::strchr(file, '.') == nullptr) {
        char with_ext[PROJECT_PATH_MAX];
        if (str_join(with_ext, sizeof with_ext, file, nullptr, ".nff"))
            obj = ZIZobject_new(with_ext, &view, scale, docalc, fastmerge);
    }
    if (obj == nullptr) {
        app_message("unable to load object %s \n", file);
        return nullptr;
    }
    // Not readied here: the Object entity made around it readies the
    // universe once (object_new), and the icons once after the last one.
    return obj;
}

ZIZobject* object_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
    return e != nullptr ? e->node : nullptr;
}

bool object_delete_by_name(const char* name) {
    return entity_delete_by_name(name, KIND_OBJECT);
}
