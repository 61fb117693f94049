/* app/ui/kelmerge.cpp: the Object Merge window joins the selected Objects
 * into one new Object: each is taken apart into mesh records, the records
 * of the others are appended to the primary's, and one object is built from
 * them. The parts' vertices are world positions, so the merged object
 * stands where its parts stood; it takes the primary's pivot and load
 * options. */
#include "ui/kelmerge.h"

#include "mesh/meshprogress.h"
#include "mesh/zizext.h"
#include "model/object.h"
#include "model/select.h"
#include "ui/kelfuncs.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstdio>
#include <vector>

enum {
    MERGE_NAME_LABEL = 1,
    MERGE_NAME = 2,
    MERGE_DELETE_TEMPLATES = 3,
    MERGE_STATUS = 4,
    MERGE_BUTTON = 5,
    MERGE_SECONDARY_STATUS = 6,
    MERGE_PRIMARY_STATUS = 7,
    MERGE_SECONDARIES = 8,
};

static xvt_win merge_ctl(long id) { return tool_window_ctl(TW_MERGE, id); }

static void merge_status(long id, const char* text) { xvt_win_set_title(merge_ctl(id), text); }

/* The primary selected Object, then the other selected Objects in the
 * order of the selection walk. */
static std::vector<entity_rec*> merge_parts() {
    std::vector<entity_rec*> parts;
    entity_rec* primary = selection_get_primary(KIND_OBJECT);
    if (primary == nullptr) return parts;
    parts.push_back(primary);
    for (entity_rec* e = selection_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = selection_get_next(e, KIND_OBJECT))
        if (e != primary) parts.push_back(e);
    return parts;
}

long merge_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE:
        dialog_place(tool_window_get(TW_MERGE), win);
        xvt_ctl_set_checked(xvt_win_get_ctl(win, MERGE_DELETE_TEMPLATES), true);
        merge_dialog_update();
        break;
    case XVT_E_DESTROY:
    case XVT_E_UPDATE:
    case XVT_E_CLOSE:
    case XVT_E_CHAR:
        dialog_common_event(tool_window_get(TW_MERGE), win, ev);
        break;
    case XVT_E_CONTROL:
        switch (ev->v.ctl.id) {
        case MERGE_DELETE_TEMPLATES: {
            xvt_win box = xvt_win_get_ctl(win, MERGE_DELETE_TEMPLATES);
            xvt_ctl_set_checked(box, !xvt_ctl_is_checked(box));
            break;
        }
        case MERGE_BUTTON: objects_merge(); break;
        default: break;
        }
        break;
    default:
        break;
    }
    xvt_tx_process_event(win, ev);
    return 0;
}

void merge_dialog_update() {
    tool_window* tw = tool_window_get(TW_MERGE);
    if (tw == nullptr || !tw->open || tw->window == nullptr) return;
    char name[ENTITY_NAME_MAX] = "merge";
    entity_name_make_unique(name, KIND_OBJECT);
    xvt_win_set_title(merge_ctl(MERGE_NAME), name);
    xvt_win list = merge_ctl(MERGE_SECONDARIES);
    xvt_list_clear(list);
    const std::vector<entity_rec*> parts = merge_parts();
    if (parts.empty()) {
        merge_status(MERGE_PRIMARY_STATUS, "No Primary Object");
        merge_status(MERGE_STATUS, "");
        merge_status(MERGE_SECONDARY_STATUS, "");
        dialog_enable_controls(false, tw);
        return;
    }
    char text[ENTITY_NAME_MAX + 4];
    std::snprintf(text, sizeof text, " %s ", parts[0]->name);
    merge_status(MERGE_PRIMARY_STATUS, text);
    merge_status(MERGE_STATUS, "Merge Primary");
    merge_status(MERGE_SECONDARY_STATUS, "With Secondaries ");
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::snprintf(text, sizeof text, " %s ", parts[i]->name);
        xvt_list_add(list, -1, text);
    }
    if (parts.size() < 2) xvt_list_add(list, -1, "None Selected");
    dialog_enable_controls(parts.size() >= 2, tw);
}

void objects_merge() {
    xvt_win win = tool_window_open_window(TW_MERGE);
    if (win == nullptr) return;
    // Room for more than a name holds, so that a longer name is refused
    // whole rather than cut to a name that happens to be free.
    char name[256] = "";
    xvt_win_get_title(merge_ctl(MERGE_NAME), name, sizeof name);
    // The merged object is saved and found by its name like any other: a
    // name the rules refuse, or one another entity has, is refused with the
    // messages of every other name entry, and nothing is merged.
    if (!entity_name_is_valid(name)) {
        xvt_dlg_warning("The name '%s', is invalid. Please try again", name);
        return;
    }
    if (!entity_name_is_unique(name, KIND_OBJECT, nullptr)) {
        xvt_dlg_warning("entitys name is not unique, Please try again\n");
        return;
    }
    const std::vector<entity_rec*> parts = merge_parts();
    if (parts.size() < 2) return;
    xvt_win_set_cursor(win, XVT_CURSOR_WAIT);
    busy_begin();
    merge_status(MERGE_PRIMARY_STATUS, "");
    merge_status(MERGE_STATUS, "");
    merge_status(MERGE_SECONDARY_STATUS, "");

    char text[ENTITY_NAME_MAX + 16];
    const int n = (int)parts.size();
    std::vector<polylist*> lists((std::size_t)n, nullptr);
    bool taken_apart = true;
    for (int i = 0; i < n; ++i) {
        merge_status(MERGE_STATUS, "Deconstructing Object");
        std::snprintf(text, sizeof text, " %s ", parts[(std::size_t)i]->name);
        merge_status(MERGE_PRIMARY_STATUS, text);
        lists[(std::size_t)i] = zizext_deconstruct(parts[(std::size_t)i]->node);
        if (lists[(std::size_t)i] == nullptr) taken_apart = false;
    }
    bool appended = taken_apart;
    for (int b = 0; appended && b < n - 1; ++b) {
        merge_status(MERGE_STATUS, "Merging Objects");
        std::snprintf(text, sizeof text, "Pass %d of %d", b, n - 1);
        merge_status(MERGE_PRIMARY_STATUS, text);
        mesh_progress(0, 0, "merging", (float)(n - 1), 0, (float)b, 100, 0);
        polylist_append_vertices(lists[0], lists[(std::size_t)b + 1]);
        appended = polylist_append_polys(lists[0], lists[(std::size_t)b + 1]);
    }
    merge_status(MERGE_STATUS, "Building Object");
    std::snprintf(text, sizeof text, " %s ", name);
    merge_status(MERGE_PRIMARY_STATUS, text);
    ZIZobject* made = appended ? zizext_build(lists[0]) : nullptr;
    for (polylist* pl : lists) polylist_free(pl);
    // A failure before the build, or a build the engine refused at its
    // start, leaves the progress window of the deconstruction open.
    if (made == nullptr) mesh_progress(0, 1, "", 100, 0, 0, 100, 0);

    if (made == nullptr) {
        app_error_pair("object", __LINE__, "failed to copy object\n");
        merge_status(MERGE_STATUS, "");
        merge_status(MERGE_PRIMARY_STATUS, "");
        busy_end();
        xvt_win_set_cursor(win, XVT_CURSOR_ARROW);
        return;
    }
    auto* primary = (object_entity*)parts[0];
    ZIZobject_add(made);
    // The merged object lives in no model file yet: it is unsaved work,
    // which Save writes and quitting asks about.
    object_entity* merged =
        object_new(made, "", name, nullptr, primary->docalc, primary->fastmerge, 1);
    float pivot[3];
    ZIZobject_getpivot(primary->head.node, pivot, 1);
    ZIZobject_setpivot(made, pivot, 1);
    if (merged == nullptr) ZIZobject_delete(made);

    if (merged != nullptr && xvt_ctl_is_checked(merge_ctl(MERGE_DELETE_TEMPLATES))) {
        for (entity_rec* e = selection_next_unvisited(nullptr, KIND_OBJECT); e != nullptr;
             e = selection_next_unvisited(nullptr, KIND_OBJECT))
            if (e->ops->op_delete != nullptr) e->ops->op_delete(e);
    }
    merge_status(MERGE_PRIMARY_STATUS, "Build Complete");
    xvt_dlg_beep();
    tool_windows_set_changed(1);
    ZIZuniverse_ready();
    busy_end();
    xvt_win_set_cursor(win, XVT_CURSOR_ARROW);
}
