/* app/model/enviro.cpp: the Environment entity, the scene reset and the start-up
 * environment; see enviro.h. */
#include "model/enviro.h"

#include "model/workspace.h"
#include "model/object.h"
#include "model/light.h"
#include "model/objman.h"
#include "model/path.h"
#include "model/sensor.h"
#include "model/select.h"
#include "model/view.h"
#include "model/window.h"

#include "xvt/xvt.h"

#include <cstdio>
#include <cstring>

/* ---- Reset -------------------------------------------------------------- */

/* Removes a Window_Ziz entity that no viewpoint deletion took: its engine
 * window goes too unless it is the universe's first, which every reset
 * keeps for the next start-up window. */
static void window_entity_drop(entity_rec* e) {
    ZIZwindow* w = window_of(e);
    entity_delete_dependants(e);
    if (w != nullptr && w != ZIZuniverse_getwindows()) ZIZwindow_delete(w);
    entity_unlink_free(e);
}

static void window_entities_drop_all() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_WINDOW_ZIZ); e != nullptr;
         e = entity_get_next(nullptr, KIND_WINDOW_ZIZ))
        window_entity_drop(e);
}

bool universe_clear() {
    entity_delete_by_kind(KIND_CLIPBOARD_COPY);
    app_info("deleting objects\n");
    objects_delete_all();
    app_info("deleting paths\n");
    paths_delete_all();
    app_info("deleting lights\n");
    light_delete_all();
    app_info("deleting viewpoints\n");
    view_delete_all();
    // A window read without a viewpoint shows none, so no viewpoint's
    // deletion took it; it goes here so the reset leaves no window entity.
    window_entities_drop_all();
    app_info("deleting windows\n");
    environment_entities_free();
    objman_rebuild();
    objman_set_first(0);
    app_info("universe cleared\n");
    return true;
}

/* ---- Start-up environment ----------------------------------------------- */

/* The consistency checks. Each failure is reported as an internal error and
 * then repaired, so the start-up viewpoint and window are always made and
 * the current viewpoint entity is never left null. False only when no 3D
 * window can be had at all. */
static bool environment_check_and_repair() {
    ZIZwindow* first = ZIZuniverse_getwindows();
    if (first != nullptr && ZIZwindow_next(first) != nullptr) {
        app_info("There are too many ZIZ windows\n\n");
        app_error_pair("enviro", __LINE__, "There are too many ZIZ windows\n\n");
        for (ZIZwindow* w = ZIZwindow_next(first); w != nullptr; w = ZIZwindow_next(first)) {
            window_entity* we = window_entity_of(w);
            if (we != nullptr) window_entity_drop(&we->head);
            else ZIZwindow_delete(w);
        }
    }
    int left = entity_count(KIND_VPOINT | KIND_WINDOW_ZIZ);
    if (left > 0) {
        app_info("There is viewpoint or a window on the data list (%d)\n\n", left);
        app_error_pair("enviro", __LINE__, "There is viewpoint or a window on the data list (%d)\n\n",
                       left);
        view_delete_all();
        window_entities_drop_all();
    }
    first = ZIZuniverse_getwindows();
    if (first != nullptr && ZIZwindow_getviewpoint(first) == nullptr)
        app_error_pair("enviro", __LINE__, "There is no Viewpoint!!\n\n");
    if (first == nullptr) {
        app_error_pair("enviro", __LINE__, "There is no Window!!\n\n");
        first = ZIZwindow_new(200, 200, 300, 300, 0);
        if (first == nullptr) return false;
    }
    if (ZIZwindow_getviewpoint(first) == nullptr) {
        ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
        if (vp == nullptr) {
            vp = ZIZviewpoint_new();
            ZIZuniverse_setviewpoint(vp);
        }
        ZIZwindow_setviewpoint(first, vp);
    }
    return true;
}

void environment_init() {
    app_info("Initialising Environment\n\n");
    ZIZlight_setambient(0.2f);
    ZIZuniverse_setbgcolor(0);
    selection_clear();
    sensors_set_angularrate();
    sensors_set_sensitivity();
    sensors_reset();
    entity_notify(ENTITY_CHANGED_WORLD);
    if (workspace_project() != nullptr) {
        str_copy(workspace_project()->file_name, sizeof workspace_project()->file_name, "Untitled.kel");
        workspace_project()->has_file = 0;
    }
    environment_new("environment");

    for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
         e = entity_get_next(e, KIND_VPOINT))
        app_info("%s still on the list\n", e->name);
    for (entity_rec* e = entity_get_next(nullptr, KIND_WINDOW_ZIZ); e != nullptr;
         e = entity_get_next(e, KIND_WINDOW_ZIZ))
        app_info("%s still on the list\n", e->name);

    if (!environment_check_and_repair()) return;
    ZIZwindow* window = ZIZuniverse_getwindows();
    window_place_default(window);

    entity_rec* v = view_new(ZIZwindow_getviewpoint(window), view_icon_new(), "view_startup");
    if (v == nullptr) {
        app_error_pair("enviro", __LINE__, "No wzviewpoint found");
        return;
    }
    view_icon_sync(v);
    // A fresh scene holds nothing the designer could lose.
    v->modified = 0;
    view_set_current(v);
    window_new(window, "window_startup", v);

    objman_rebuild();
    objman_refresh();
    entity_notify(ENTITY_CHANGED_WORLD);
}

/* The operations of the Environment: its colour is the ambient light's. */
static const entity_ops ENVIRONMENT_OPS = {
    .op_set_colour = env_set_ambient_colour,
    .op_save = entity_save_with_project,
    .op_objman_add = env_objman_add,
    .op_get_colour = env_get_ambient_colour,
};

/* ---- The Environment entity --------------------------------------------- */

entity_rec* environment_new(const char* name) {
    entity_rec* e = entity_alloc(sizeof(entity_rec), KIND_ENVIRONMENT, name, "enviro", __LINE__);
    if (e == nullptr) return nullptr;
    e->ops = &ENVIRONMENT_OPS;
    return e;
}

void environment_entities_free() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_ENVIRONMENT); e != nullptr;
         e = entity_get_next(nullptr, KIND_ENVIRONMENT)) {
        entity_delete_dependants(e);
        entity_free(e);
    }
}

void env_objman_add(void*, entity_rec* e) {
    if (e == nullptr) return;
    if (objman_root() == nullptr) objman_item_create(objman_root_make(e->name), e);
    if (e->objman_row == nullptr) return;
    // Objects below a parent are listed by their parent's slot.
    const u32 listed = KIND_VPOINT | KIND_OBJECT | KIND_LIGHT | KIND_PATH | KIND_SENSOR;
    for (list_node* n = entity_list_get()->last; n != nullptr; n = n->prev) {
        entity_rec* x = (entity_rec*)n->data;
        if ((x->kind & listed) == 0 || x->objman_row != nullptr) continue;
        if (x->kind == KIND_OBJECT && ((object_entity*)x)->parents != nullptr) continue;
        objman_run_slot(x);
    }
}

void env_set_ambient_colour(entity_rec*, int red, int green, int blue) {
    ZIZlight_setambientrgb((u8)red, (u8)green, (u8)blue);
}

void env_get_ambient_colour(entity_rec*, int* red, int* green, int* blue) {
    u8 r = 0, g = 0, b = 0;
    ZIZlight_getambientrgb(&r, &g, &b);
    *red = r;
    *green = g;
    *blue = b;
}

/* ---- Model files -------------------------------------------------------- */

bool nff_check_distinct(const char* path) {
    std::FILE* f = path != nullptr ? file_open_regular(path) : nullptr;
    if (f == nullptr) {
        xvt_dlg_warning("unable to scan the file '%s'for 'distinct' status\n",
                        path != nullptr ? path : "");
        return false;
    }
    // The file is scanned in pieces that keep the last few characters of the
    // one before, so a word across a boundary is found and a file of any
    // size needs one small buffer.
    static const char word[] = "distinct";
    const std::size_t keep = sizeof word - 2;
    char buf[4096 + sizeof word];
    std::size_t have = 0;
    bool found = false;
    while (!found) {
        std::size_t n = std::fread(buf + have, 1, sizeof buf - 1 - have, f);
        if (n == 0) break;
        for (std::size_t i = have; i < have + n; ++i)
            if (buf[i] >= 'A' && buf[i] <= 'Z') buf[i] = (char)(buf[i] - 'A' + 'a');
        have += n;
        buf[have] = '\0';
        // A zero byte inside the file must not hide what follows it.
        for (std::size_t i = 0; i + keep < have && !found; ++i)
            found = std::memcmp(buf + i, word, keep + 1) == 0;
        if (have > keep) {
            std::memmove(buf, buf + have - keep, keep);
            have = keep;
        }
    }
    std::fclose(f);
    if (found) {
        xvt_dlg_warning("NFF token 'distinct' found:\n Unable to load objects \n Format currently "
                        "incompatible with Kelmora");
        return false;
    }
    return true;
}
