/* app/model/path.cpp: Path and Path_node entities; see path.h.
 *
 * The node markers hang on the path icon as its children, so moving the
 * icon moves the markers; after every move of the icon each node takes the
 * pose of its marker. The engine makes the markers from its own copy of
 * the template we hand it, so our copy (marker_source) is ours to free, and
 * goes with the path.
 */
#include "model/path.h"

#include "model/icon.h"
#include "model/object.h"
#include "model/objman.h"
#include "model/select.h"
#include "model/workspace.h"

#include "xvt/xvt.h"

#include <cstring>
#include <vector>

/* Longest path file name we hand to the engine, terminating zero included. */
static const std::size_t PATH_FILE_MAX = 129;

// The one callback slot of this module. Static storage starts it as null, so path_changed does
// nothing until a window installs its function; a second install replaces the first.
static struct {
    void (*changed)(path_entity* p); /* installed by the Path window */
} P;

void path_changed_install(void (*fn)(path_entity* p)) { P.changed = fn; }

static void path_changed(path_entity* p) {
    if (P.changed != nullptr) P.changed(p);
}

// The cast holds because entity_rec is the first member of path_entity, so both share one address.
// Null and entities of another kind give null, which lets the path slots below return early
// instead of reading fields that are not there.
static path_entity* as_path(entity_rec* e) {
    return e != nullptr && e->kind == KIND_PATH ? (path_entity*)e : nullptr;
}

// Slots left out of this table are null, not defaulted, so code that calls through ops has to test
// the slot first, as paths_delete_all does with op_delete.
static const entity_ops PATH_OPS = {
    .op_delete = path_del,
    .op_set_colour = path_set_colour,
    .op_translate = path_translate,
    .op_rotate = path_rotate,
    .op_set_orientation = path_set_orientation,
    .op_scale = path_scale,
    .op_save = entity_save_file,
    .op_objman_add = path_objman_add,
    .op_get_colour = entity_get_colour,
};

// Moving and turning have their own functions because the marker's new pose must be copied into
// the engine's node. Scaling goes straight to entity_scale and writes nothing back to the node.
// Colour and save slots stay null.
static const entity_ops PATHNODE_OPS = {
    .op_delete = pathnode_del,
    .op_translate = pathnode_translate,
    .op_rotate = pathnode_rotate,
    .op_set_orientation = pathnode_set_orientation,
    .op_scale = entity_scale,
    .op_objman_add = pathnode_objman_add,
};

/* ---- Creation ------------------------------------------------------------ */

path_entity* path_new(const char* name, const char* file, const char* icon_file, ZIZpath* path,
                      ZIZobject* icon, ZIZobject* marker_source, const path_settings& s) {
    // A null return, here or after the allocation, takes over nothing: path, icon and
    // marker_source are still the caller's to delete, as path_open does. Once the entity is
    // returned, path_del deletes all three.
    if (path == nullptr) {
        app_error_pair("path", __LINE__, "path has not been entered into the linked list\n");
        return nullptr;
    }
    entity_rec* e = entity_alloc(sizeof(path_entity), KIND_PATH, name, "path", __LINE__);
    if (e == nullptr) return nullptr;
    path_entity* p = (path_entity*)e;
    e->ops = &PATH_OPS;
    e->node = icon;
    e->engine = path;
    str_copy(e->file_name, sizeof e->file_name, file != nullptr ? file : "");
    str_copy(p->icon_file, sizeof p->icon_file, icon_file != nullptr ? icon_file : "");
    p->path = path;
    p->marker_source = marker_source;
    // The settings are only recorded here. None of them is passed on to the engine path, so a
    // caller that wants the engine to follow them has to set it up itself.
    p->red = s.red;
    p->green = s.green;
    p->blue = s.blue;
    p->icon_scale = s.icon_scale;
    p->visible = s.visible;
    p->direction = s.direction;
    p->mode = s.mode;
    p->constraints = s.constraints;
    p->speed = s.speed;
    p->playing = s.playing;
    p->associated = s.associated;
    e->modified = s.modified;
    // The pose it was made at is the first one undo can return to.
    if (icon != nullptr) {
        ZIZobject_getposition(icon, e->history_pos[0]);
        ZIZobject_getorientation(icon, e->history_quat[0]);
    }
    // One history entry, at index 0, with nothing to redo.
    e->history_index = 0;
    e->history_count = 1;
    e->redo_count = 0;
    return p;
}

ZIZobject* path_icon_create(ZIZpath* path, float scale, bool at_viewpoint) {
    return path_icon_create_sized(path, scale, at_viewpoint, nullptr, nullptr);
}

// The order of the steps matters: the icon is scaled and stretched where the copy stands, then
// placed, and last shifted by a depth measured from its final size. The caller owns the returned
// icon until path_new takes it.
ZIZobject* path_icon_create_sized(ZIZpath* path, float scale, bool at_viewpoint,
                                  const float extents[3], float factors[3]) {
    ZIZobject* icon = ZIZobject_copy(icon_object(ICON_PATH));
    if (icon == nullptr) {
        app_error_pair("path", __LINE__, "unable to create icon\n");
        return nullptr;
    }
    ZIZobject_add(icon);
    float at[3];
    ZIZobject_getposition(icon, at);
    ZIZobject_scale(icon, scale, at);
    // Without extents there is no stretch, and factors is left unwritten even when it is given.
    if (extents != nullptr) {
        float current[3], f[3];
        ZIZobject_getextents(icon, current);
        // An icon that is flat along an axis would make the division blow up, so an extent below
        // the tolerance counts as 1. Wanted 6 with a current 2 gives factor 3; wanted 6 with a
        // current 0 gives factor 6.
        for (int i = 0; i < 3; ++i) f[i] = extents[i] / (current[i] < ZIZ_TOLERANCE ? 1.0f : current[i]);
        float pivot[3];
        ZIZobject_getpivot(icon, pivot, 1);
        ZIZobject_stretch(icon, f, pivot, 0);
        if (factors != nullptr) std::memcpy(factors, f, sizeof f);
    }
    if (!at_viewpoint) {
        ZIZpathnode* first = ZIZpath_getfirst(path);
        // A path without nodes leaves the icon at the pose the copy came with; only the shift
        // below still applies.
        if (first != nullptr) {
            float pos[3], q[4];
            ZIZpathnode_getposition(first, pos);
            ZIZpathnode_getorientation(first, q);
            ZIZobject_setposition(icon, pos);
            ZIZobject_setorientation(icon, q);
        }
    } else {
        ZIZviewpoint* v = object_view_viewpoint();
        float pos[3], d[3];
        ZIZviewpoint_getposition(v, pos);
        ZIZviewpoint_getdirection(v, d);
        ZIZobject_setposition(icon, pos);
        ZIZobject_alignaxis(icon, 2, d);
    }
    float ext[3];
    ZIZobject_getextents(icon, ext);
    // The extents are read again because scaling and stretching have changed them. A depth of 2
    // shifts the icon 3 along its third axis.
    const float ahead[3] = {0.0f, 0.0f, 1.5f * ext[2]};
    ZIZobject_translate(icon, ahead, 0);
    ZIZobject_setcolor12(icon, 0xFFF);
    return icon;
}

ZIZobject* path_marker_source_new() {
    ZIZobject* copy = ZIZobject_copy(icon_object(ICON_PATH_NODE));
    if (copy == nullptr) app_error_pair("path", __LINE__, "unable to create path node icon\n");
    return copy;
}

// Takes the markers off the icon without deleting them: each node still holds its own, so
// path_show_node_icons can hang them again. Neither function touches p->visible, which their
// callers keep.
void path_hide_node_icons(path_entity* p) {
    if (p == nullptr) {
        app_error_pair("path", __LINE__, "No path data\n\n");
        return;
    }
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n))
        if (ZIZpathnode_getmarker(n) != nullptr) ZIZobject_detach(p->head.node, ZIZpathnode_getmarker(n));
}

void path_show_node_icons(path_entity* p) {
    if (p == nullptr) {
        app_error_pair("path", __LINE__, "No path data\n\n");
        return;
    }
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n))
        if (ZIZpathnode_getmarker(n) != nullptr) ZIZobject_attach(p->head.node, ZIZpathnode_getmarker(n));
}

void path_show(path_entity* p) {
    if (p == nullptr) {
        app_error_pair("path", __LINE__, "No path data\n\n");
        return;
    }
    ZIZpathnode* first = ZIZpath_getfirst(p->path);
    if (first == nullptr) {
        xvt_dlg_warning("path '%s' has no nodes\n", p->head.name);
        return;
    }
    // Without an icon there is nothing to place or to hang the markers on.
    if (p->head.node == nullptr) return;
    // The markers come off before the icon moves and go back after it, so placing the icon does
    // not drag them away from their nodes.
    path_hide_node_icons(p);
    float pos[3], q[4], ext[3];
    ZIZpathnode_getposition(first, pos);
    ZIZpathnode_getorientation(first, q);
    ZIZobject_setposition(p->head.node, pos);
    ZIZobject_setorientation(p->head.node, q);
    ZIZobject_getextents(p->head.node, ext);
    // An icon 4 deep is put 2 back from the first node.
    const float back[3] = {0.0f, 0.0f, -0.5f * ext[2]};
    ZIZobject_translate(p->head.node, back, 0);
    path_show_node_icons(p);
}

// Used after the icon has carried its markers along: here the markers are right and the nodes
// follow. Nodes without a marker keep their pose.
void path_nodes_from_icons(ZIZpath* path) {
    for (ZIZpathnode* n = ZIZpath_getfirst(path); n != nullptr; n = ZIZpathnode_next(n)) {
        ZIZobject* m = ZIZpathnode_getmarker(n);
        if (m == nullptr) continue;
        float pos[3], q[4];
        ZIZobject_getposition(m, pos);
        ZIZobject_getorientation(m, q);
        ZIZpathnode_setposition(n, pos);
        ZIZpathnode_setorientation(n, q);
    }
}

// The opposite direction, for when the nodes are right and the markers must follow. The markers
// should be off the icon at this point, as path_markers_hang sees to.
void path_icons_to_nodes(ZIZpath* path) {
    for (ZIZpathnode* n = ZIZpath_getfirst(path); n != nullptr; n = ZIZpathnode_next(n)) {
        ZIZobject* m = ZIZpathnode_getmarker(n);
        if (m == nullptr) continue;
        float pos[3], q[4];
        ZIZpathnode_getposition(n, pos);
        ZIZpathnode_getorientation(n, q);
        ZIZobject_setposition(m, pos);
        ZIZobject_setorientation(m, q);
    }
}

void path_markers_hang(path_entity* p) {
    if (p == nullptr) return;
    // Comes first because the steps below pass over any node that has no marker. Only the engine's
    // visibility is set here; p->visible is left to the caller, so path_scale sets it itself while
    // path_open turns the engine's back off.
    ZIZpath_setvisible(p->path, 1);
    // A marker still hanging on the icon would drag its brothers along when
    // it is put at its node: all come off first.
    path_hide_node_icons(p);
    path_icons_to_nodes(p->path);
    path_show_node_icons(p);
}

/* ---- Files ---------------------------------------------------------------- */

ZIZpath* path_load_file(const char* name, ZIZobject* marker_template, char* loaded, std::size_t size) {
    // The work is done on a local copy, and loaded is written only after name was last read. That
    // lets a caller pass one buffer for both, as path_open does. On failure loaded is left as it
    // was.
    char tried[PATH_FILE_MAX];
    if (name == nullptr || !str_copy(tried, sizeof tried, name)) {
        app_info("unable to load path '%.128s' \n", name != nullptr ? name : "");
        return nullptr;
    }
    ZIZpath* path = ZIZpath_load(tried, marker_template);
    // Only a bare name is given the usual extension; a name that has one
    // already meant that file.
    const char* base = tried;
    // base ends up just past the last slash of either kind, so a dot in a directory name does not
    // count as an extension. "v1.2/loop" is tried again as "v1.2/loop.pth", while "loop.dat" is
    // tried only once.
    for (const char* c = tried; *c != '\0'; ++c)
        if (*c == '/' || *c == '\\') base = c + 1;
    if (path == nullptr && std::strchr(base, '.') == nullptr &&
        str_join(tried, sizeof tried, name, "", ".pth"))
        path = ZIZpath_load(tried, marker_template);
    if (path == nullptr) {
        app_info("unable to load path '%s' \n", tried);
        return nullptr;
    }
    app_info("path has been loaded\n");
    if (loaded != nullptr) str_copy(loaded, size, tried);
    return path;
}

bool path_save_file(entity_rec* e, const char* file) {
    path_entity* p = as_path(e);
    // The order of the tests matters: file must be known to be non-null before strlen reads it,
    // and p before its path is used. With the limit at 129, a name of 128 characters passes and
    // one of 129 is refused.
    if (p == nullptr || file == nullptr || std::strlen(file) >= PATH_FILE_MAX ||
        !ZIZpath_save(p->path, file)) {
        xvt_dlg_warning("unable to save path\n");
        return false;
    }
    // Writing stops the path.
    p->playing = 0;
    app_message("path '%s' has been saved\n", file);
    return true;
}

// Until path_new succeeds, this function owns what it has made, so every early return deletes the
// marker source, and the later ones the path and icon as well. A new exit added in between must do
// the same.
void path_open() {
    ZIZobject* source = path_marker_source_new();
    if (source == nullptr) return;
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (workspace_project() == nullptr || !xvt_dir_from_str(workspace_project()->path_dir, &spec.dir)) {
        app_error_pair("path", __LINE__, "failed to convert proj dir to xvt representation\n");
        ZIZobject_delete(source);
        return;
    }
    str_copy(spec.type, sizeof spec.type, workspace_project()->path_ext);
    spec.name[0] = '\0';
    if (xvt_dlg_file_open(&spec, "Select path file...") != XVT_FILE_OK) {
        ZIZobject_delete(source);
        return;
    }
    char dir[XVT_PATH_MAX];
    char file[PATH_FILE_MAX];
    if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir) || !str_join(file, sizeof file, dir, "/", spec.name)) {
        xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
        ZIZobject_delete(source);
        return;
    }
    // file is both input and output: afterwards it holds the name that really loaded, perhaps with
    // ".pth" added, and that is the name the entity records.
    ZIZpath* path = path_load_file(file, source, file, sizeof file);
    if (path == nullptr) {
        app_error_pair("path", __LINE__, "unable to load path\n");
        ZIZobject_delete(source);
        return;
    }
    char name[ENTITY_NAME_MAX];
    // Asked before the project's directory and file type are updated, so giving up here leaves
    // both as they were.
    if (!entity_prompt_name(name, "path", KIND_PATH, true)) {
        ZIZpath_delete(path);
        ZIZobject_delete(source);
        return;
    }
    // The next Open starts where this one ended, with the same file type.
    str_copy(workspace_project()->path_dir, sizeof workspace_project()->path_dir, dir);
    // "loop.pth" makes "pth" the type for the next Open; a name without a dot leaves the type
    // unchanged.
    const char* dot = std::strchr(spec.name, '.');
    if (dot != nullptr) str_copy(workspace_project()->path_ext, sizeof workspace_project()->path_ext, dot + 1);

    ZIZobject* icon = path_icon_create(path, 1.0f, false);
    path_settings s;
    s.modified = 1;
    path_entity* p = path_new(name, file, PATH_NODE_ICON_FILE, path, icon, source, s);
    if (p == nullptr) {
        ZIZobject_delete(icon);
        ZIZpath_delete(path);
        ZIZobject_delete(source);
        return;
    }
    // The markers are made and hung once, so moving the path moves its
    // nodes, and then hidden again.
    path_markers_hang(p);
    path_show(p);
    // Matches the entity's visible, which is 0 by default in path_settings. The first path_scale
    // therefore shows and hangs the markers again.
    ZIZpath_setvisible(path, 0);
    path_changed(p);
    entity_notify(ENTITY_CHANGED_WORLD);
    path_set_colour(&p->head, 255, 255, 255);
    // Must stay after path_set_colour, which marks the entity as modified; in the other order a
    // path just opened would count as changed.
    entity_set_modified(&p->head, 0, REFRESH_MAIN | REFRESH_TREE);
}

/* ---- Path slots ------------------------------------------------------------- */

void path_set_colour(entity_rec* e, int red, int green, int blue) {
    path_entity* p = as_path(e);
    if (p == nullptr) return;
    if (e->node != nullptr) entity_set_colour(e, red, green, blue);
    // The markers are coloured even when the path has no icon. Components need to lie in 0..255,
    // since the casts keep only the low eight bits while the record below keeps the whole int.
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n))
        if (ZIZpathnode_getmarker(n) != nullptr)
            ZIZobject_setrgb(ZIZpathnode_getmarker(n), (u8)red, (u8)green, (u8)blue);
    p->red = red;
    p->green = green;
    p->blue = blue;
    entity_set_modified(e, 1, REFRESH_MAIN);
}

// Only the icon is moved; the markers follow as its children, and the nodes are then read back
// from them. Without an icon nothing would carry the markers, so the call does nothing.
// path_rotate and path_set_orientation work the same way.
void path_translate(entity_rec* e, const float v[3], int frame) {
    path_entity* p = as_path(e);
    if (p == nullptr || e->node == nullptr) return;
    ZIZobject_translate(e->node, v, (s16)frame);
    path_nodes_from_icons(p->path);
}

void path_rotate(entity_rec* e, int axis, float radians, int frame) {
    path_entity* p = as_path(e);
    if (p == nullptr || e->node == nullptr) return;
    ZIZobject_rotate(e->node, (s16)axis, radians, (s16)frame);
    path_nodes_from_icons(p->path);
}

void path_set_orientation(entity_rec* e, const float q[4]) {
    path_entity* p = as_path(e);
    if (p == nullptr || e->node == nullptr) return;
    ZIZobject_setorientation(e->node, q);
    path_nodes_from_icons(p->path);
}

// Changes the size of the icon and of each marker, not the path itself: no node pose is written,
// so the distances between nodes stay the same.
void path_scale(entity_rec* e, const float factors[3]) {
    path_entity* p = as_path(e);
    if (p == nullptr || e->node == nullptr) return;
    // Setting visible here also keeps path_markers_stretch, called at the end, from hanging the
    // markers a second time.
    if (!p->visible) {
        path_markers_hang(p);
        p->visible = 1;
    }
    float pivot[3];
    ZIZobject_getpivot(e->node, pivot, 1);
    // The markers come off too, so the icon's stretch leaves them alone.
    path_hide_node_icons(p);
    // Entities attached beneath the path are taken off for the stretch as well, and put back
    // before the markers are.
    entity_detach_children(e);
    ZIZobject_stretch(e->node, factors, pivot, 0);
    entity_reattach_children(e);
    path_show_node_icons(p);
    path_markers_stretch(p, factors);
}

// Each marker is stretched about its own pivot, so it grows in place and stays at its node instead
// of drifting away from a shared centre.
void path_markers_stretch(path_entity* p, const float factors[3]) {
    if (p == nullptr) return;
    if (!p->visible) {
        path_markers_hang(p);
        p->visible = 1;
    }
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n)) {
        ZIZobject* m = ZIZpathnode_getmarker(n);
        if (m == nullptr) continue;
        float own[3];
        ZIZobject_getpivot(m, own, 1);
        ZIZobject_stretch(m, factors, own, 0);
    }
}

/* A Path is listed under the Environment, its picked node beneath it. */
void path_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->kind != KIND_PATH) return;
    // The path's own row has to exist before node rows can go beneath it, so a failed add ends the
    // work here.
    if (objman_add_under(objman_environment(), e) == nullptr) return;
    // The walk covers the picked nodes of all paths; the owner test keeps those of this one. Their
    // slot, pathnode_objman_add, puts each under its owner.
    for (entity_rec* n = entity_get_next(nullptr, KIND_PATH_NODE); n != nullptr;
         n = entity_get_next(n, KIND_PATH_NODE))
        if (n->owner == e) objman_run_slot(n);
}

// Releases the entity only. The icon, the engine path and the marker source are dealt with in
// path_del.
void path_free(entity_rec* e) {
    entity_free(e);
}

void path_del(entity_rec* e) {
    path_entity* p = as_path(e);
    if (p == nullptr) return;
    // A picked node's entity goes before the node it stands for.
    for (ZIZpathnode* n = ZIZpath_getfirst(p->path); n != nullptr; n = ZIZpathnode_next(n)) {
        ZIZobject* m = ZIZpathnode_getmarker(n);
        if (m == nullptr) continue;
        // The markers belong to the engine's nodes, so they come off the icon before the icon is
        // deleted below.
        if (e->node != nullptr) ZIZobject_detach(e->node, m);
        entity_rec* pn = pathnode_find(m);
        if (pn != nullptr) {
            // Deleting the dependants may already free pn, so it is looked up again by its marker
            // and freed only if it is still registered. pn is merely compared by address, not
            // read.
            entity_delete_dependants(pn);
            if (pathnode_find(m) == pn) pathnode_free(pn);
        }
    }
    entity_delete_dependants(e);
    // Copied out because path_free releases the record that holds them, and both are still needed
    // after it.
    ZIZpath* path = p->path;
    ZIZobject* source = p->marker_source;
    if (e->node != nullptr) ZIZobject_delete(e->node);
    path_free(e);
    // The source goes last, after the path that was given it as its marker template.
    ZIZpath_delete(path);
    if (source != nullptr) ZIZobject_delete(source);
    // The entity is gone by now, so the change is reported with null in its place.
    entity_set_modified(nullptr, 1, REFRESH_MAIN);
}

/* ---- Path_node slots -------------------------------------------------------- */

static pathnode_entity* as_pathnode(entity_rec* e) {
    return e != nullptr && e->kind == KIND_PATH_NODE ? (pathnode_entity*)e : nullptr;
}

// A move leaves the orientation alone, so only the position is copied back to the node. The marker
// is moved directly, not through the icon, so the path's other nodes stay where they are.
void pathnode_translate(entity_rec* e, const float v[3], int frame) {
    pathnode_entity* n = as_pathnode(e);
    if (n == nullptr || e->node == nullptr) return;
    ZIZobject_translate(e->node, v, (s16)frame);
    float pos[3];
    ZIZobject_getposition(e->node, pos);
    ZIZpathnode_setposition(n->pathnode, pos);
}

void pathnode_rotate(entity_rec* e, int axis, float radians, int frame) {
    pathnode_entity* n = as_pathnode(e);
    if (n == nullptr || e->node == nullptr) return;
    ZIZobject_rotate(e->node, (s16)axis, radians, (s16)frame);
    float q[4];
    // The orientation is read back from the marker because the turn was given as an axis and
    // angle, while the node takes a quaternion.
    ZIZobject_getorientation(e->node, q);
    ZIZpathnode_setorientation(n->pathnode, q);
}

void pathnode_set_orientation(entity_rec* e, const float q[4]) {
    pathnode_entity* n = as_pathnode(e);
    if (n == nullptr || e->node == nullptr) return;
    ZIZobject_setorientation(e->node, q);
    ZIZpathnode_setorientation(n->pathnode, q);
}

void pathnode_objman_add(void*, entity_rec* e) {
    if (e == nullptr || e->kind != KIND_PATH_NODE) return;
    (void)objman_add_under(e->owner, e);
}

void pathnode_free(entity_rec* e) {
    if (e == nullptr) {
        app_warning_pair("path", __LINE__, "unable to complete path node remove list\n");
        return;
    }
    entity_free(e);
}

void pathnode_del(entity_rec* e) {
    pathnode_entity* n = as_pathnode(e);
    if (n == nullptr) return;
    // Both are copied out first, since e may be freed by the next calls while the node and its
    // owner are still needed.
    path_entity* owner = n->path_owner;
    ZIZpathnode* node = n->pathnode;
    // The entity leaves the selection (and is freed) while its marker still
    // stands, so its selection marker comes off a live object.
    entity_delete_dependants(e);
    // Deleting the dependants may have freed e already. Being in the entity list shows that it
    // still exists, so it is not freed twice.
    if (entity_list_get() != nullptr && list_find(entity_list_get(), e) != nullptr) pathnode_free(e);
    ZIZpathnode_delete(node);
    if (owner != nullptr) {
        // Set after the node is gone, and before the window is told, so its refresh sees the path
        // without the node and already marked as modified.
        owner->head.modified = 1;
        path_changed(owner);
    }
}

// The entity only refers to the marker and the node. They stay with the engine path, so freeing
// the entity, as pathnode_free does, leaves both in place.
entity_rec* pathnode_new(ZIZobject* marker, ZIZpathnode* node, path_entity* owner, const char* name) {
    if (marker == nullptr) {
        app_warning_pair("path", __LINE__, "unable to complete path node selection\n");
        return nullptr;
    }
    entity_rec* e = entity_alloc(sizeof(pathnode_entity), KIND_PATH_NODE, name, "path", __LINE__);
    if (e == nullptr) return nullptr;
    pathnode_entity* n = (pathnode_entity*)e;
    e->ops = &PATHNODE_OPS;
    e->node = marker;
    e->engine = node;
    // The owner is kept twice: as a plain entity for general code such as the object manager, and
    // typed in path_owner for pathnode_del. Both are null when there is no owner.
    e->owner = owner != nullptr ? &owner->head : nullptr;
    n->path_owner = owner;
    n->pathnode = node;
    ZIZobject_getposition(marker, e->history_pos[0]);
    ZIZobject_getorientation(marker, e->history_quat[0]);
    e->history_index = 0;
    e->history_count = 1;
    e->modified = 0;
    return e;
}

/* The node whose marker object is, found among the nodes of the Path
 * entities: the registry's own records are asked, never the object. */
static ZIZpathnode* node_of_marker(ZIZobject* object) {
    // Without this test a null object would match the first node that has no marker.
    if (object == nullptr) return nullptr;
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH); e != nullptr; e = entity_get_next(e, KIND_PATH))
        for (ZIZpathnode* n = ZIZpath_getfirst(((path_entity*)e)->path); n != nullptr; n = ZIZpathnode_next(n))
            if (ZIZpathnode_getmarker(n) == object) return n;
    return nullptr;
}

bool node_is_pathnode_marker(ZIZobject* node) {
    return node_of_marker(node) != nullptr;
}

// Searches the registered entities only, so a marker whose node has not been picked gives null
// even though node_is_pathnode_marker is true for it.
entity_rec* pathnode_find(ZIZobject* marker) {
    if (marker == nullptr) return nullptr;
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH_NODE); e != nullptr;
         e = entity_get_next(e, KIND_PATH_NODE))
        if (e->node == marker) return e;
    return nullptr;
}

entity_rec* pathnode_for_pick(ZIZobject* object) {
    ZIZpathnode* node = node_of_marker(object);
    if (node == nullptr) return nullptr;
    // An entity that already stands for this marker is used again, so picking the same marker
    // twice does not make a second one.
    entity_rec* e = pathnode_find(object);
    if (e != nullptr) return e;
    path_entity* owner = path_of(ZIZpathnode_getpath(node));
    if (owner == nullptr) return nullptr;
    return pathnode_new(object, node, owner, "path_node");
}

/* ---- Walks and hooks ------------------------------------------------------ */

path_entity* path_of(ZIZpath* path) {
    if (path == nullptr) return nullptr;
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH); e != nullptr; e = entity_get_next(e, KIND_PATH))
        if (((path_entity*)e)->path == path) return (path_entity*)e;
    return nullptr;
}

void paths_delete_all() {
    // Each round starts again from the head of the registry, because the delete slot has freed e
    // and may have freed others with it; stepping on from e would read freed memory.
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH); e != nullptr;
         e = entity_get_next(nullptr, KIND_PATH)) {
        if (e->ops->op_delete != nullptr) {
            e->ops->op_delete(e);
        } else {
            // Without a slot the walk would find the same entity forever.
            entity_delete_dependants(e);
            entity_free(e);
        }
    }
}

/* Every Path whose associated entity is object, when object is an Object. */
static std::vector<path_entity*> paths_moving(entity_rec* object) {
    // The matches are gathered before anything is done to them, so paths_unlink_object can clear
    // associated while it loops. A null object or one of another kind gives an empty list, so the
    // callers need no test of their own.
    std::vector<path_entity*> out;
    if (object == nullptr || object->kind != KIND_OBJECT) return out;
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH); e != nullptr; e = entity_get_next(e, KIND_PATH))
        if (((path_entity*)e)->associated == object) out.push_back((path_entity*)e);
    return out;
}

// Leaves associated set, which is how paths_reattach_object finds the same paths again afterwards.
void paths_detach_object(entity_rec* object) {
    for (path_entity* p : paths_moving(object)) ZIZpath_setobject(p->path, nullptr);
}

// Reads object->node at the time of the call, so a node exchanged since the detach is the one the
// paths get.
void paths_reattach_object(entity_rec* object) {
    for (path_entity* p : paths_moving(object)) ZIZpath_setobject(p->path, object->node);
}

void paths_unlink_object(entity_rec* object) {
    for (path_entity* p : paths_moving(object)) {
        // The path is stopped while it still has its object; then both the engine's link and the
        // entity's are cleared, so a later reattach no longer finds it.
        ZIZpath_stop(p->path);
        ZIZpath_setobject(p->path, nullptr);
        p->associated = nullptr;
        p->playing = 0;
    }
}

void object_set_palette_colour(ZIZobject* object, int index) {
    static const s16 palette[6] = {0xF00, 0x0F0, 0x00F, 0x0FF, 0xFF0, 0xF0F};
    // The remainder takes the sign of index, so a negative one is lifted back into 0..5: -1 gives
    // -1, then 5, the last entry, while 7 gives 1.
    int i = index % 6;
    if (i < 0) i += 6;
    ZIZobject_setcolor12(object, palette[i]);
}

ZIZpath* path_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_PATH);
    return e != nullptr ? ((path_entity*)e)->path : nullptr;
}

bool path_delete_by_name(const char* name) {
    return entity_delete_by_name(name, KIND_PATH);
}
