/* app/ui/kelwtex.cpp: the Texture window and its panels; see kelwtex.h. */
#include "ui/kelwtex.h"

#include "mesh/uv.h"
#include "model/icon.h"
#include "model/select.h"
#include "model/texture.h"
#include "model/utils.h"
#include "model/uvmap.h"
#include "model/workspace.h"
#include "ui/gif.h"
#include "ui/kelfuncs.h"
#include "ui/tga.h"
#include "ui/tools.h"

#include "xvt/xvt.h"
#include "ziz.h"

#include <cstdio>
#include <cstring>

namespace {

/* The kinds the window acts on. */
constexpr u32 TEXTURE_TARGETS = KIND_OBJECT | KIND_POLYGON | KIND_UVMAP;

/* The engine option that writes uv co-ordinates with the models. */
constexpr s32 OPTION_WRITE_UV = 5;

// The window and its two panels are separate tool windows. The image, its file name and the
// faceted flag live in the state of TW_TEXTURE alone, and the panels reach them through state(),
// which is null when there is no such record or it has no state.
tool_window* main_tw() { return tool_window_get(TW_TEXTURE); }
tool_window* map_tw() { return tool_window_get(TW_TEXTURE_MAP); }
tool_window* sub_tw() { return tool_window_get(TW_TEXTURE_APPLY); }

texture_state* state() {
    return main_tw() != nullptr ? (texture_state*)main_tw()->state : nullptr;
}

xvt_win ctl(long id) { return tool_window_ctl(TW_TEXTURE, id); }

/* A panel check box; one that is not there counts as ticked, as the panels
 * start. */
u8 ticked(tw_id panel, long id) {
    xvt_win c = tool_window_ctl(panel, id);
    return c == nullptr ? 1 : (u8)(xvt_ctl_is_checked(c) ? 1 : 0);
}

/* Where the extension of path's file name starts (past its '.'), or null
 * when the file name has none. */
const char* extension_of(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

/* The held image goes; the placeholder comes back. */
void image_drop() {
    // Clears the file name together with the image, so a caller that passes s->file on must not
    // drop the image first.
    texture_state* s = state();
    if (s == nullptr) return;
    if (s->image != nullptr) xvt_image_destroy(s->image);
    s->image = nullptr;
    s->file[0] = '\0';
    xvt_win_show(ctl(TEX_PICTURE), true);
}

/* Whether polygon p carries the image of file. */
bool carries(ZIZpoly* p, const char* file) {
    // The names are compared as exact strings, so file has to be spelled just as it was given to
    // the texture slot.
    ZIZtextureinfo info;
    return ZIZpoly_gettextureinfo(p, &info) && info.image != nullptr &&
           std::strcmp(info.image, file) == 0;
}

/* Whether the image reached e: a Polygon's polygon, or any polygon of an
 * Object, carries it. The slots report a refusal only to the designer. */
bool image_reached(entity_rec* e, const char* file) {
    if (e->kind == KIND_POLYGON) return carries((ZIZpoly*)e->engine, file);
    for (ZIZpoly* p = ZIZobject_getpolys(e->node); p != nullptr; p = ZIZpoly_next(p))
        if (carries(p, file)) return true;
    return false;
}

/* Calls e's texture slot; true when the image reached it. */
bool apply_to(entity_rec* e, const char* file, u8 shaded, u8 transparent) {
    if (e->ops->op_apply_texture == nullptr) return false;
    // The slot gets a copy of its own, so file is unchanged when image_reached compares it
    // afterwards.
    char path[TEXTURE_PATH_MAX];
    str_copy(path, sizeof path, file);
    e->ops->op_apply_texture(e, path, shaded, transparent);
    return image_reached(e, file);
}

/* The object's Texture entity is replaced by a new one for file. Before the
 * old one is freed, the uv maps that pointed at it let go of it and it
 * leaves the selection, so nothing is left pointing at it. */
entity_rec* texture_replace(entity_rec* object, const char* file) {
    for (entity_rec* t = entity_get_next(nullptr, KIND_TEXTURE); t != nullptr;
         t = entity_get_next(t, KIND_TEXTURE)) {
        if (t->owner != object) continue;
        for (entity_rec* u = entity_get_next(nullptr, KIND_UVMAP); u != nullptr;
             u = entity_get_next(u, KIND_UVMAP))
            if (uvmap_texture(u) == t) uvmap_set_texture(u, nullptr);
        selection_remove(t);
        texture_free(t);
        // The loop has to end here: t is freed, and stepping on from it would read freed memory.
        break;
    }
    char name[ENTITY_NAME_MAX + 16];
    // An object called "box" gets the texture "box_texture".
    std::snprintf(name, sizeof name, "%s_texture", object->name);
    return texture_new(object, name, file);
}

/* One map type of the map panel: its radio, mapping, name suffix and the
 * icon its gizmo copies. */
struct map_type {
    long radio;
    int mapping;
    const char* suffix;
    int icon;
};
const map_type MAP_TYPES[] = {
    {TMAP_PLANE, 0, "_uvmapp", ICON_UV_PLANE},
    {TMAP_CYLINDER, 1, "_uvmapc", ICON_UV_CYLINDER},
    {TMAP_SPHERE, 2, "_uvmaps", ICON_UV_SPHERE},
};

// Falls back on the plane entry when no radio is checked, so the result can be used without a
// test.
const map_type& checked_map_type() {
    for (const map_type& m : MAP_TYPES)
        if (xvt_ctl_is_checked(tool_window_ctl(TW_TEXTURE_MAP, m.radio))) return m;
    return MAP_TYPES[0];
}

/* A panel is made under the window and put in the free area at its bottom:
 * its bottom-right corner 10 units inside that of the client area. */
void panel_make(xvt_win win, long res_id, xvt_handler eh) {
    xvt_win panel = xvt_win_create_res(res_id, win, eh, nullptr);
    if (panel == nullptr) {
        xvt_dlg_warning(" Cannot create texture sub window\n");
        return;
    }
    xvt_rect client{0, 0, 0, 0}, own{0, 0, 0, 0};
    xvt_win_get_client_rect(win, &client);
    xvt_win_get_outer_rect(panel, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    // The corners run top, left, bottom, right. A client area 400 wide and 300 high with a panel
    // of 180 by 100 gives top 190, left 210, bottom 290, right 390.
    const xvt_rect r{(s16)(client.bottom - 10 - h), (s16)(client.right - 10 - w),
                     (s16)(client.bottom - 10), (s16)(client.right - 10)};
    xvt_win_move(panel, &r);
}

/* The events the panels share. */
void panel_event(tool_window* tw, xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        // Only marked open, not placed: panel_make moves the panel once its creation has returned.
        dialog_mark_open(tw, win);
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
        dialog_common_event(tw, win, ev);
        break;
    default:
        break;
    }
}

void toggle(xvt_win c) {
    xvt_ctl_set_checked(c, !xvt_ctl_is_checked(c));
}

}  // namespace

// Frees the image of the state it is given and does not touch any control, unlike image_drop. The
// null left behind makes a second call do nothing.
void texture_state_release(texture_state* s) {
    if (s == nullptr) return;
    if (s->image != nullptr) xvt_image_destroy(s->image);
    s->image = nullptr;
}

xvt_image texture_dialog_image() {
    return state() != nullptr ? state()->image : nullptr;
}

int texture_dialog_faceted() {
    return state() != nullptr ? state()->faceted : 1;
}

// Gives 't', 'b' or 'g', or 0 for a null path, no extension or an unknown one. Only all-lower and
// all-upper spellings match: "wall.TGA" is 't', "wall.Tga" is 0.
char texture_file_format(const char* path) {
    const char* ext = path != nullptr ? extension_of(path) : nullptr;
    if (ext == nullptr) return 0;
    struct known {
        const char *lower, *upper;
        char format;
    };
    for (const known& k : {known{"tga", "TGA", 't'}, known{"bmp", "BMP", 'b'}, known{"gif", "GIF", 'g'}})
        if (std::strcmp(ext, k.lower) == 0 || std::strcmp(ext, k.upper) == 0) return k.format;
    return 0;
}

bool texture_targa_name(const char* path, char* out, std::size_t size) {
    const char* ext = extension_of(path);
    // The stem includes the dot if there is an extension: "dir/wall.bmp" keeps 9 characters and
    // becomes "dir/wall.tga". Plain "wall" keeps 4 and has the dot added.
    const std::size_t stem = ext != nullptr ? (std::size_t)(ext - path) : std::strlen(path);
    const char* dot = ext != nullptr ? "" : ".";
    const int n = std::snprintf(out, size, "%.*s%stga", (int)stem, path, dot);
    // snprintf returns the length it needed, without the final null, so a result equal to size
    // already means a cut name.
    return n >= 0 && (std::size_t)n < size;
}

/* ---- Window 155 --------------------------------------------------------- */

long texture_eh(xvt_win win, xvt_event* ev) {
    tool_window* tw = main_tw();
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tw, win);
        // Follows dialog_place because showing a kept image goes through ctl(), which finds
        // controls by the tool window record and not by win.
        texture_dialog_init(win);
        break;
    case XVT_E_UPDATE:
        dialog_common_event(tw, win, ev);
        // Drawn after the common update handling, so that handling does not paint over the
        // picture.
        texture_dialog_draw();
        break;
    case XVT_E_DESTROY:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tw, win, ev);
        break;
    case XVT_E_CONTROL:
        if (ev->v.ctl.id == TEX_BROWSE)
            texture_dialog_browse();
        else if (ev->v.ctl.id == TEX_MODE)
            texture_dialog_mode();
        break;
    default:
        break;
    }
    // A destroyed window gets no further processing.
    if (ev->type != XVT_E_DESTROY) xvt_tx_process_event(win, ev);
    return 0;
}

void texture_dialog_init(xvt_win win) {
    // Each opening starts faceted, to agree with the button text and with the apply panel being
    // the visible one.
    if (state() != nullptr) state()->faceted = 1;
    xvt_win_set_title(xvt_win_get_ctl(win, TEX_MODE), "Faceted");
    xvt_win_set_title(xvt_win_get_ctl(win, TEX_FILE), "No Texture");
    xvt_win_set_title(xvt_win_get_ctl(win, TEX_PICTURE), "Texture");
    xvt_win_set_focus(xvt_win_get_ctl(win, TEX_BROWSE));
    panel_make(win, 169, texture_map_eh);
    panel_make(win, 172, texture_sub_eh);
    // The map panel waits under the apply panel until Draped is chosen.
    xvt_win_show(tool_window_open_window(TW_TEXTURE_MAP), false);
    // An image kept from an earlier opening is shown again.
    texture_state* s = state();
    if (s != nullptr && s->image != nullptr) {
        xvt_win_set_title(xvt_win_get_ctl(win, TEX_FILE), s->file);
        // Passes the held image and name back in; texture_dialog_show compares both pointers, so
        // it neither frees the image nor copies the name onto itself.
        texture_dialog_show(s->image, s->file);
    }
}

void texture_dialog_mode() {
    texture_state* s = state();
    if (s == nullptr) return;
    // One flag decides both the visible panel and what Apply does: faceted shows the apply panel
    // and textures the selected Objects and Polygons, draped shows the map panel and works through
    // the selected uv maps.
    s->faceted = s->faceted ? 0 : 1;
    xvt_win_set_title(ctl(TEX_MODE), s->faceted ? "Faceted" : "Draped");
    xvt_win_show(tool_window_open_window(TW_TEXTURE_MAP), !s->faceted);
    xvt_win_show(tool_window_open_window(TW_TEXTURE_APPLY), s->faceted);
}

void texture_dialog_browse() {
    project* p = workspace_project();
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (p == nullptr || !xvt_dir_from_str(p->image_dir, &spec.dir)) {
        app_error_pair("kelwtex", __LINE__, "failed to convert image dir to xvt representation\n");
        return;
    }
    if (xvt_dlg_file_open(&spec, "Select Texture file...") != XVT_FILE_OK) return;
    char dir[XVT_PATH_MAX];
    char path[TEXTURE_PATH_MAX];
    if (!xvt_dir_to_str(&spec.dir, dir, sizeof dir) || !str_join(path, sizeof path, dir, "/", spec.name)) {
        xvt_dlg_warning("filename too long '%s/%s'\n", spec.dir.path, spec.name);
        return;
    }
    // The project remembers the chosen directory only once the whole path has fitted, so the next
    // Browse starts there.
    str_copy(p->image_dir, sizeof p->image_dir, dir);
    // Must come before the load, which takes its path from this field and not from an argument.
    xvt_win_set_title(ctl(TEX_FILE), path);
    texture_dialog_load();
}

void texture_dialog_load() {
    char path[TEXTURE_PATH_MAX] = "";
    xvt_win_get_title(ctl(TEX_FILE), path, sizeof path);
    // The old image goes before the new file is tried, so a file that cannot be read leaves no
    // earlier picture to be applied by mistake.
    image_drop();
    switch (texture_file_format(path)) {
    case 't': texture_dialog_load_tga(path); break;
    case 'b': texture_dialog_load_bmp(path); break;
    // A null from the reader may be passed straight on: texture_dialog_show then resets the size
    // text and holds nothing.
    case 'g': texture_dialog_show(gif_read(path), path); break;
    default:
        xvt_win_set_title(ctl(TEX_FILE), "No Texture");
        xvt_win_set_title(ctl(TEX_SIZE), "X x Y Pixels");
        break;
    }
}

void texture_dialog_load_tga(const char* path) {
    xvt_image image = tga_read(path);
    // A refused file shows no image, and the designer reads why: the
    // reader's own line, which the console has only in verbose mode.
    if (image == nullptr && tga_read_reason()[0] != '\0') xvt_dlg_warning("%s", tga_read_reason());
    texture_dialog_show(image, path);
}

void texture_dialog_load_bmp(const char* path) {
    // The name comes from the designer: only a regular file is read, so a
    // FIFO never holds the window waiting for a writer.
    std::FILE* f = file_open_regular(path);
    xvt_image image = f != nullptr ? xvt_image_read_bmp_stream(f) : nullptr;
    if (f != nullptr) std::fclose(f);
    if (image == nullptr) {
        xvt_dlg_warning(" This is not a valid BMP image \n");
        return;
    }
    texture_dialog_show(image, path);
}

// Takes over the image: it is either kept in the state or destroyed here, so the caller must not
// free it afterwards.
void texture_dialog_show(xvt_image image, const char* path) {
    texture_state* s = state();
    if (s == nullptr) {
        xvt_image_destroy(image);
        return;
    }
    // Skipped when the held image is shown again, which would otherwise be destroyed just before
    // use.
    if (image != s->image) image_drop();
    int w = 0, h = 0;
    if (image == nullptr || !xvt_image_get_dimensions(image, &w, &h)) {
        xvt_image_destroy(image);
        xvt_win_set_title(ctl(TEX_SIZE), "X x Y Pixels");
        return;
    }
    s->image = image;
    if (path != s->file) str_copy(s->file, sizeof s->file, path);
    // The placeholder is hidden because the picture is drawn straight onto the window in its
    // rectangle.
    xvt_win_show(ctl(TEX_PICTURE), false);
    texture_dialog_draw();
    char size[64];
    std::snprintf(size, sizeof size, "%d x %d Pixels", w, h);
    xvt_win_set_title(ctl(TEX_SIZE), size);
}

// Does nothing while the window is closed or no image is held, so update paths call it without
// checking. The hidden placeholder control still supplies the rectangle.
void texture_dialog_draw() {
    xvt_win win = tool_window_open_window(TW_TEXTURE);
    xvt_image image = texture_dialog_image();
    if (win == nullptr || image == nullptr) return;
    xvt_rect r{0, 0, 0, 0};
    control_rect_in_window(win, xvt_win_get_ctl(win, TEX_PICTURE), &r);
    xvt_draw_image(win, image, &r, nullptr);
}

void texture_dialog_apply() {
    texture_state* s = state();
    if (s == nullptr || s->image == nullptr) {
        xvt_dlg_warning("No image has been loaded \n");
        return;
    }
    char path[TEXTURE_PATH_MAX];
    str_copy(path, sizeof path, s->file);
    // Other formats are first written out as Targa beside the source: "maps/wall.gif" gives
    // "maps/wall.tga". If the name does not fit or the write fails, nothing is applied.
    if (texture_file_format(path) != 't') {
        char target[TEXTURE_PATH_MAX];
        if (!texture_targa_name(s->file, target, sizeof target)) {
            xvt_dlg_warning("filename too long '%s'\n", s->file);
            return;
        }
        if (!tga_write(s->image, target, sizeof target)) return;
        // The Targa file is what the world gets, now and at the next Apply.
        str_copy(path, sizeof path, target);
        // With the Targa name in the state, the next Apply sees 't' and skips the conversion.
        str_copy(s->file, sizeof s->file, target);
        xvt_win_set_title(ctl(TEX_FILE), path);
    }
    if (s->faceted)
        texture_apply_selected(path);
    else
        texture_apply_uvmaps(path);
}

void texture_apply_selected(const char* tga_path) {
    const u8 shaded = ticked(TW_TEXTURE_APPLY, TSUB_SHADED);
    const u8 transparent = ticked(TW_TEXTURE_APPLY, TSUB_TRANSPARENT);
    for (entity_rec* e = selection_get_next(nullptr, KIND_OBJECT | KIND_POLYGON); e != nullptr;
         e = selection_get_next(e, KIND_OBJECT | KIND_POLYGON)) {
        // A Texture entity belongs to an Object, so a Polygon's texture is recorded on its owner
        // although only that polygon receives the image.
        entity_rec* object = e->kind == KIND_POLYGON ? e->owner : e;
        // An entity the image did not reach is passed over before texture_replace, so its object
        // keeps the Texture entity it had. The remaining selection is still handled.
        if (object == nullptr || !apply_to(e, tga_path, shaded, transparent)) continue;
        texture_replace(object, tga_path);
        entity_set_modified(object, 1, REFRESH_MAIN | REFRESH_ROW);
    }
    tool_windows_set_changed(1);
}

void texture_apply_uvmaps(const char* tga_path) {
    const u8 shaded = ticked(TW_TEXTURE_MAP, TMAP_SHADED);
    const u8 transparent = ticked(TW_TEXTURE_MAP, TMAP_TRANSPARENT);
    for (entity_rec* u = selection_get_next(nullptr, KIND_UVMAP); u != nullptr;
         u = selection_get_next(u, KIND_UVMAP)) {
        entity_rec* object = uvmap_object(u);
        if (object == nullptr || !apply_to(object, tga_path, shaded, transparent)) continue;
        // texture_replace has cleared this link if it pointed at the old texture, so the new one
        // must be set here. Other uv maps that shared the old texture stay without one until their
        // own turn.
        uvmap_set_texture(u, texture_replace(object, tga_path));
        entity_set_modified(u, 1, REFRESH_MAIN | REFRESH_ROW);
        // The object's polygons carry the image now: they are saved with it.
        entity_set_modified(object, 1, REFRESH_MAIN | REFRESH_ROW);
        // The codes are those in MAP_TYPES: 0 plane, 1 cylinder, 2 sphere. The co-ordinates are
        // worked out only after the image has reached the object.
        switch (uvmap_mapping(u)) {
        case 0: uv_planar(u); break;
        case 1: uv_cylindrical(u); break;
        case 2: uv_spherical(u); break;
        default: break;
        }
        // Switched on only once a map has been applied; until then this function leaves the option
        // as it was.
        ZIZuniverse_setoption(OPTION_WRITE_UV, 1);
    }
    tool_windows_set_changed(1);
}

void uvmap_create_selected() {
    const map_type& type = checked_map_type();
    for (entity_rec* o = selection_get_next(nullptr, KIND_OBJECT); o != nullptr;
         o = selection_get_next(o, KIND_OBJECT)) {
        char name[ENTITY_NAME_MAX + 16];
        // With the plane radio checked, "box" yields "box_uvmapp"; the next line then makes it
        // unique among the uv maps, so an object can have several.
        std::snprintf(name, sizeof name, "%s%s", o->name, type.suffix);
        entity_name_make_unique(name, KIND_UVMAP);
        // A copy is used because the icon is shared: scaling and attaching it directly would
        // change it for every later map.
        ZIZobject* gizmo = ZIZobject_copy(icon_object(type.icon));
        if (gizmo == nullptr) {
            xvt_dlg_warning("unable to make the uv map gizmo '%s'\n", name);
            continue;
        }
        ZIZobject_setrenderstyle(gizmo, 0x80);
        ZIZobject_add(gizmo);
        float at[3], q[4];
        ZIZobject_getposition(o->node, at);
        ZIZobject_getorientation(o->node, q);
        ZIZobject_setposition(gizmo, at);
        ZIZobject_setorientation(gizmo, q);
        const float radius = ZIZobject_getradius(gizmo);
        // Scales the gizmo about the object's position so that it ends 4 units outside the
        // object's radius. Object radius 6 and gizmo radius 2 give a factor of (6 + 4) / 2 = 5,
        // thus a gizmo of radius 10. A zero radius is skipped to avoid dividing by it.
        if (radius > 0.0f) ZIZobject_scale(gizmo, (ZIZobject_getradius(o->node) + 4.0f) / radius, at);
        // Attached after position, orientation and size are set, so those calls act on a gizmo
        // that has no parent yet.
        ZIZobject_attach(o->node, gizmo);
        uvmap_new(o, gizmo, type.mapping, name);
        entity_set_modified(o, 1, REFRESH_MAIN | REFRESH_ROW);
    }
    tool_windows_set_changed(1);
}

/* ---- Enabling ----------------------------------------------------------- */

void texture_dialog_update() {
    tool_window* tw = main_tw();
    if (tw == nullptr || !tw->open) return;
    dialog_enable_controls(selection_get_next(nullptr, TEXTURE_TARGETS) != nullptr, tw);
    dialog_title_update(tw);
    texture_dialog_draw();
}

void texture_apply_dialog_update() {
    tool_window* tw = sub_tw();
    if (tw == nullptr || !tw->open) return;
    dialog_enable_controls(selection_get_next(nullptr, KIND_OBJECT | KIND_POLYGON) != nullptr, tw);
}

void texture_map_dialog_update() {
    tool_window* tw = map_tw();
    if (tw == nullptr || !tw->open) return;
    entity_rec* first = selection_get_next(nullptr, TEXTURE_TARGETS);
    // Sets the whole panel first; the lines below then narrow it, so the order matters.
    dialog_enable_controls(first != nullptr, tw);
    if (first == nullptr) return;
    // The first selected target alone decides. An Object enables Generate and the map types, a uv
    // map enables Apply, and a Polygon enables none of these.
    const bool object = first->kind == KIND_OBJECT;
    const bool uvmap = first->kind == KIND_UVMAP;
    xvt_win_enable(tool_window_ctl(TW_TEXTURE_MAP, TMAP_GENERATE), object);
    for (long id = TMAP_PLANE; id <= TMAP_CYLINDER; ++id)
        xvt_win_enable(tool_window_ctl(TW_TEXTURE_MAP, id), object);
    xvt_win_enable(tool_window_ctl(TW_TEXTURE_MAP, TMAP_APPLY), uvmap);
}

/* ---- The panels --------------------------------------------------------- */

long texture_map_eh(xvt_win win, xvt_event* ev) {
    panel_event(map_tw(), win, ev);
    // Starts on the plane type, the same one checked_map_type falls back on. The radios are
    // treated as one run of ids from TMAP_PLANE to TMAP_CYLINDER, here and in
    // texture_map_dialog_update.
    if (ev->type == XVT_E_CREATE) check_radio_in_group(win, TMAP_PLANE, TMAP_PLANE, TMAP_CYLINDER);
    if (ev->type == XVT_E_CONTROL) {
        const long id = ev->v.ctl.id;
        if (id >= TMAP_PLANE && id <= TMAP_CYLINDER)
            check_radio_in_group(win, id, TMAP_PLANE, TMAP_CYLINDER);
        else if (id == TMAP_SHADED || id == TMAP_TRANSPARENT)
            toggle(xvt_win_get_ctl(win, id));
        else if (id == TMAP_APPLY)
            texture_dialog_apply();
        else if (id == TMAP_GENERATE)
            uvmap_create_selected();
    }
    if (ev->type != XVT_E_DESTROY) xvt_tx_process_event(win, ev);
    return 0;
}

// Its Apply calls the same texture_dialog_apply as the map panel; the faceted flag, not the panel
// pressed, selects the path taken.
long texture_sub_eh(xvt_win win, xvt_event* ev) {
    panel_event(sub_tw(), win, ev);
    if (ev->type == XVT_E_CONTROL) {
        const long id = ev->v.ctl.id;
        if (id == TSUB_SHADED || id == TSUB_TRANSPARENT)
            toggle(xvt_win_get_ctl(win, id));
        else if (id == TSUB_APPLY)
            texture_dialog_apply();
    }
    if (ev->type != XVT_E_DESTROY) xvt_tx_process_event(win, ev);
    return 0;
}
