/* app/kelmora.cpp: the program's entry, the task window and the help file,
 * the empty project, universe creation, the main loop and quit. */
#include "kelmora.h"

#include "entity.h"
#include "icon.h"
#include "kelfuncs.h"
#include "enviro.h"
#include "frame.h"
#include "menus.h"
#include "pace.h"
#include "ui/kelmain.h"
#include "seam_paths.h"
#include "project.h"
#include "sensor.h"
#include "tools.h"

#include "xvt/xvt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

/* ---- Program state ------------------------------------------------------ */

project* proj;
list* entity_list;
char start_dir[PROJECT_PATH_MAX];
u8 quit_requested;
float project_version = 3.9f;
u8 fly_mode = 1;
ZIZsensor* mouse_sensor;
u8 verbose;
u8 follow_mode;
u8 pick_many;
u8 changed;
int display_mode = 1;
int edit_mode;
int run_state;
u8 progress_suppressed;
u8 deleting_all_viewpoints;
int kept_argc;
char** kept_argv;
void (*kelmora_trace)(const char* step);

/* Toolkit application attributes the program sets. */
enum { ATTR_APP_10008 = 10008 };
/* The main window's timer refreshes the frame-rate display. */
static const long FRAME_RATE_TIMER_MS = 500;

static void trace(const char* step) {
    if (kelmora_trace != nullptr) kelmora_trace(step);
}

/* ---- Entry and task window ---------------------------------------------- */

int kelmora_main(int argc, char** argv) {
    xvt_cust_set_design_metrics(16, 8);
    kept_argc = argc;
    kept_argv = (char**)xvt_mem_alloc(sizeof(char*) * (std::size_t)(argc > 0 ? argc : 1));
    for (int i = 0; i < argc; ++i) {
        kept_argv[i] = (char*)xvt_mem_alloc(ARG_MAX_LEN);
        str_copy(kept_argv[i], ARG_MAX_LEN, argv[i]);
    }
    xvt_app_set_attr(ATTR_APP_10008, 1);
    xvt_config cfg{1000, 0, "kelgui", "Kelmora", "Kelmora World Builder - Version 3.0"};
    xvt_app_create(argc, argv, 0, task_win_eh, &cfg);
    for (int i = 0; i < argc; ++i) xvt_mem_free(kept_argv[i]);
    xvt_mem_free(kept_argv);
    kept_argv = nullptr;
    kept_argc = 0;
    return 0;
}

static xvt_help_file help_handle;

long task_win_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE: {
        help_hook_install();
        xvt_file_spec spec;
        std::memset(&spec, 0, sizeof spec);
        if (xvt_dir_from_str("", &spec.dir)) {
            str_copy(spec.type, sizeof spec.type, "hlp");
            str_copy(spec.name, sizeof spec.name, "kelgui");
            help_handle = xvt_help_open_helpfile(&spec, 0);
        }
        trace("help");
        project_new_state();
        trace("project");
        tool_windows_init();
        trace("descriptors");
        xvt_app_process_pending_events();
        if (!dialog_restore(tw_main) &&
            xvt_win_create_res(101, win, main_win_eh, nullptr) == nullptr)
            xvt_dlg_error("Can't open window");
        trace("main window");
        for (int i = 0; i < 3; ++i) xvt_app_process_pending_events();
        trace("universe");
        universe_start((long)xvt_app_get_attr(XVT_ATTR_TASK_WINDOW), kept_argc, kept_argv);
        break;
    }
    case XVT_E_DESTROY:
        help_file_close();
        break;
    case XVT_E_CLOSE:
        if (app_can_close()) app_quit();
        break;
    case XVT_E_COMMAND:
        do_menu_command(win, ev);
        break;
    case XVT_E_QUIT:
        if (!ev->v.quit.query) xvt_app_destroy();
        else if (app_can_close()) xvt_app_allow_quit();
        break;
    default:
        break;
    }
    return 0;
}

bool app_can_close() {
    return true;
}

void check_radio_in_group(xvt_win win, long id, long first, long last) {
    if (last < first) return;
    std::size_t n = (std::size_t)(last - first + 1);
    xvt_win* group = (xvt_win*)wzmalloc(n * sizeof(xvt_win), "kelmora", __LINE__);
    if (group == nullptr) return;
    for (long i = first; i <= last; ++i) group[i - first] = xvt_win_get_ctl(win, i);
    xvt_ctl_check_radio_button(xvt_win_get_ctl(win, id), group, (int)n);
    wzfree(group);
}

/* ---- Help --------------------------------------------------------------- */

/* A help association waiting for the help file; free while win is null. */
struct help_assoc {
    xvt_win win;
    long id;
    long topic;
    int kind; /* 1 window, 2 control, 3 menu item */
};

static struct {
    help_assoc* queue;
    int next_free; /* -1 when none is free */
    int capacity;
} HELPQ = {nullptr, 0, 0};

void help_hook_install() {
    xvt_app_set_attr(XVT_ATTR_EVENT_HOOK, (std::intptr_t)help_event_hook);
}

bool help_event_hook(xvt_help_file help, xvt_win win, xvt_event* ev) {
    if (help_handle == nullptr) {
        bool asks = ev->type == XVT_E_HELP ||
                    (ev->type == XVT_E_COMMAND && ev->v.cmd.tag >= XVT_HELP_MENU_FIRST &&
                     ev->v.cmd.tag <= XVT_HELP_MENU_LAST);
        if (!asks) return true;
        help_file_locate();
        if (help_handle == nullptr) return true;
        for (int i = 0; i < HELPQ.capacity; ++i) {
            help_assoc a = HELPQ.queue[i];
            if (a.win != nullptr) help_assoc_add(a.win, a.id, a.topic, a.kind);
        }
        wzfree(HELPQ.queue);
        HELPQ = {nullptr, 0, 0};
        return !xvt_help_process_event(help_handle, win, ev);
    }
    return !xvt_help_process_event(help != nullptr ? help : help_handle, win, ev);
}

void help_file_locate() {
    if (help_handle != nullptr) return;
    xvt_file_spec spec;
    std::memset(&spec, 0, sizeof spec);
    if (xvt_dir_get_default(&spec.dir)) {
        str_copy(spec.name, sizeof spec.name, "kelgui");
        help_handle = xvt_help_open_helpfile(&spec, 0);
    }
    while (help_handle == nullptr) {
        int r = xvt_dlg_file_open(&spec, "Please Find and Open help file...");
        if (r == XVT_FILE_CANCEL) return;
        if (r == XVT_FILE_DIR) {
            xvt_dlg_error("Invalid help file, please choose another.");
            continue;
        }
        char path[XVT_PATH_MAX + XVT_NAME_MAX];
        std::snprintf(path, sizeof path, "%s/%s", spec.dir.path, spec.name);
        std::FILE* f = std::fopen(path, "rb");
        if (f == nullptr) {
            xvt_dlg_error("Help file is unreadable, please choose another.");
            continue;
        }
        std::fclose(f);
        help_handle = xvt_help_open_helpfile(&spec, 0);
        if (help_handle == nullptr) xvt_dlg_note("Invalid help file, please choose another.");
    }
}

xvt_help_file help_file_get() {
    help_file_locate();
    return help_handle;
}

void help_file_close() {
    wzfree(HELPQ.queue);
    HELPQ = {nullptr, 0, 0};
    if (help_handle != nullptr) {
        xvt_help_close_helpfile(help_handle);
        help_handle = nullptr;
    }
}

void help_assoc_add(xvt_win win, long id, long topic, int kind) {
    if (help_handle != nullptr) {
        if (kind == 1) xvt_help_set_win_assoc(help_handle, win, topic, 0);
        else if (kind == 2) {
            xvt_win ctl = xvt_win_get_ctl(win, id);
            if (ctl != nullptr) xvt_help_set_win_assoc(help_handle, ctl, topic, 0);
        } else if (kind == 3)
            xvt_help_set_menu_assoc(help_handle, win, id, topic, 0);
        return;
    }
    if (HELPQ.next_free < 0 || HELPQ.next_free >= HELPQ.capacity) {
        int grown = HELPQ.capacity + 50;
        help_assoc* q = (help_assoc*)wzmalloc(sizeof(help_assoc) * (std::size_t)grown, "kelmora",
                                              __LINE__);
        if (q == nullptr) return;
        for (int i = 0; i < grown; ++i) q[i] = i < HELPQ.capacity ? HELPQ.queue[i] : help_assoc{};
        wzfree(HELPQ.queue);
        HELPQ.next_free = HELPQ.capacity;
        HELPQ.queue = q;
        HELPQ.capacity = grown;
    }
    int at = HELPQ.next_free;
    HELPQ.queue[at] = {win, id, topic, kind};
    HELPQ.next_free = -1;
    for (int i = at + 1; i < HELPQ.capacity && HELPQ.next_free < 0; ++i)
        if (HELPQ.queue[i].win == nullptr) HELPQ.next_free = i;
    for (int i = 0; i < at && HELPQ.next_free < 0; ++i)
        if (HELPQ.queue[i].win == nullptr) HELPQ.next_free = i;
}

void help_assoc_forget(xvt_win win) {
    if (help_handle != nullptr) return;
    for (int i = 0; i < HELPQ.capacity; ++i)
        if (HELPQ.queue[i].win == win) {
            HELPQ.queue[i] = help_assoc{};
            HELPQ.next_free = i;
        }
}

/* ---- Project and universe ----------------------------------------------- */

void project_new_state() {
    display_mode = 1;
    proj = (project*)wzmalloc(sizeof(project), "kelmora", __LINE__);
    if (proj == nullptr) return;
    std::memset(proj, 0, sizeof *proj);
    str_copy(proj->file_name, sizeof proj->file_name, "Untitled.kel");

    quit_requested = 0;
    project_version = 3.9f;
    fly_mode = 1;
    mouse_sensor = nullptr;
    verbose = 0;
    follow_mode = 0;
    pick_many = 0;
    changed = 0;
    progress_suppressed = 0;
    deleting_all_viewpoints = 0;
    icon_table_set(0, "", 0, 1.0f);
    icon_table_set(1, "light.nff", 1, 0.1f);
    icon_table_set(2, "p_light.nff", 1, 0.1f);
    icon_table_set(3, "light.nff", 1, 0.1f);
    icon_table_set(4, "pathicon.nff", 1, 0.05f);
    icon_table_set(5, "nodeicon.nff", 1, 0.05f);
    icon_table_set(6, "axis.nff", 1, 1.0f);
    icon_table_set(7, "polycg.nff", 1, 0.5f);
    icon_table_set(8, "view.nff", 1, 1.0f);
    icon_table_set(9, "plane.nff", 1, 1.0f);
    icon_table_set(10, "sphtool1.nff", 1, 1.0f);
    icon_table_set(11, "halfcyl.nff", 1, 1.0f);

    entity_list = list_create("data");

    // The start directory ends in '/', so names join to it directly.
    xvt_dir dir;
    char cwd[XVT_PATH_MAX] = "";
    if (xvt_dir_get_default(&dir)) xvt_dir_to_str(&dir, cwd, sizeof cwd);
    if (!str_join(start_dir, sizeof start_dir - 5, cwd, nullptr, "/")) {
        xvt_dlg_warning("start directory too long '%s'\n", cwd);
        start_dir[0] = '\0';
    }
    app_info("\n\nCurrent path  - %s\n\n", start_dir);
    str_join(proj->icons_dir, sizeof proj->icons_dir, start_dir, nullptr, "icons");
    proj->has_file = 0;
}

bool models_dir_get(char* buf, int size) {
    const char* env = std::getenv("ZIZMODELS");
    if (env == nullptr) {
        xvt_dlg_warning("ZIZMODELS environment variable not set\n");
        return false;
    }
    const char* end = std::strchr(env, ';');
    std::size_t n = end != nullptr ? (std::size_t)(end - env) : std::strlen(env);
    if (size < 1 || n >= (std::size_t)size) {
        xvt_dlg_warning("ZIZMODELS directory too long '%.*s'\n", (int)n, env);
        if (size > 0) buf[0] = '\0';
        return false;
    }
    std::memcpy(buf, env, n);
    buf[n] = '\0';
    return true;
}

bool universe_start(long, int argc, char** argv) {
    return universe_create(argc, argv);
}

/* The end of a run: the universe and the toolkit application go. */
static void run_end() {
    ZIZuniverse_delete();
    xvt_app_destroy();
}

bool universe_create(int argc, char** argv) {
    command_line_apply(argc, argv, false);
    app_info("Creating new universe\n");
    ZIZuniverse_new(display_mode, 0);

    const char* models = std::getenv("ZIZMODELS");
    if (models == nullptr) {
        xvt_dlg_warning("the Models ennvironment variable is not set\n");
        app_message("please refer to the ZAZAZA.INI for Kelmora to make sure it is set correctly\n");
        xvt_dlg_warning("Kelmora will not run without its icons directory\n");
        app_message("exiting Kelmora - BYE");
        delay_seconds(10);
        run_end();
        return false;
    }
    app_info("ZIZMODELS set to - '%s'\n\n", models);
    const char* images = std::getenv("ZIZIMAGES");
    if (images == nullptr) {
        xvt_dlg_warning("the Images ennvironment variable is not set\n");
        app_message("please refer to the ZAZAZA.INI for Kelmora to make sure it is set correctly\n");
        delay_seconds(5);
    } else {
        app_info("ZIZIMAGES set to - '%s'\n\n", images);
    }

    if (proj != nullptr) {
        models_dir_get(proj->directory, sizeof proj->directory);
        str_copy(proj->model_dir, sizeof proj->model_dir, proj->directory);
        str_copy(proj->image_dir, sizeof proj->image_dir, proj->directory);
        str_copy(proj->path_dir, sizeof proj->path_dir, proj->directory);
        str_copy(proj->model_ext, sizeof proj->model_ext, "nff");
        str_copy(proj->path_ext, sizeof proj->path_ext, "pth");
    }

    static const s16 order[3] = {2, 3, 1};
    ZIZuniverse_setorder(3, order);
    icons_load(true);
    ZIZkeyboard_open();
    environment_init();
    edit_mode = 2;
    command_line_apply(argc, argv, true);
    fly_pick_toggle();
    sensors_attach_manipulators();
    sensors_set_angularrate();

    xvt_app_process_pending_events();
    ZIZuniverse_go1();
    xvt_app_process_pending_events();
    ZIZuniverse_go1();
    return main_loop();
}

bool main_loop() {
    app_info("universe ready\n");
    ZIZuniverse_ready();
    xvt_app_process_pending_events();
    ZIZuniverse_go1();
    xvt_app_process_pending_events();
    ZIZuniverse_go1();

    if (tw_main != nullptr) {
        xvt_win_raise(tw_main->window);
        tw_main->redraw = 1;
    }
    ZIZuniverse_setactions(manipulator_drive_selection);
    if (tw_main != nullptr && tw_main->window != nullptr)
        xvt_timer_create(tw_main->window, FRAME_RATE_TIMER_MS);

    int pass = 0;
    // The loop steps the engine and serves the toolkit between frames, at
    // most at the frame cap (pace.h): a loop that never rests takes a whole
    // core when nothing happens.
    pace_reset();
    while (!quit_requested && xvt_app_get_task_win() != nullptr) {
        trace("loop");
        if (run_state == 4) {
            ZIZuniverse_go1();
            frame_update();
        }
        pass = (pass + 1) % 10;
        if (pass == 0) pose_history_update();
        xvt_app_process_pending_events();
        pace_frame();
    }
    app_message("exiting kelmora\n");
    run_end();
    return true;
}

bool unsaved_work_resolved() {
    if (all_saved(MASK_SAVEABLE)) return true;
    int answer = xvt_dlg_ask("Save", "Discard", "Cancel",
                             "The project has been modified, would you like to save it");
    if (answer == 1) {
        project_file_save(nullptr, 1);
        return all_saved(MASK_SAVEABLE);
    }
    if (answer == 2) {
        universe_clear();
        return true;
    }
    return false;
}

void app_quit() {
    app_message("\nexiting kelmora\n");
    if (!unsaved_work_resolved()) return;
    quit_requested = 1;
}

/* ---- Routines of the module that no command reaches --------------------- */

/* A flat stand-in node for the delete slot of an entity whose node is an
 * icon that is about to be freed. */
static void give_substitute_node(entity_rec* e) {
    e->node = ZIZterrain_newflat(0.0f, 1, 1, 0.0f, 0.0f, 4.0f, 4.0f, 0xFFF, 0xFFF, 1);
}

bool environment_load(const char* file, u8 verbose_on) {
    static bool first = true;
    if (first) {
        project_new_state();
        (void)entity_alloc(sizeof(entity_rec), KIND_ENVIRONMENT, "environment", "kelmora",
                           __LINE__);
    } else {
        for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
             e = entity_get_next(e, KIND_VPOINT))
            give_substitute_node(e);
    }
    if (proj != nullptr) {
        models_dir_get(proj->directory, sizeof proj->directory);
        str_copy(proj->model_dir, sizeof proj->model_dir, proj->directory);
        str_copy(proj->image_dir, sizeof proj->image_dir, proj->directory);
        str_copy(proj->path_dir, sizeof proj->path_dir, proj->directory);
    }
    icons_load(true);
    verbose = verbose_on;
    if (verbose && tw_main != nullptr && tw_main->window != nullptr)
        xvt_menu_set_item_checked(tw_main->window, 1069, true);
    bool ok = env_file_read(file);
    icons_free();
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH | KIND_LIGHT | KIND_VPOINT); e != nullptr;
         e = entity_get_next(e, KIND_PATH | KIND_LIGHT | KIND_VPOINT)) {
        ZIZobject_delete(e->node);
        e->node = nullptr;
    }
    first = false;
    return ok;
}

void environment_clear() {
    app_info("Clearing the environment");
    for (entity_rec* e = entity_get_next(nullptr, KIND_PATH | KIND_LIGHT | KIND_VPOINT); e != nullptr;
         e = entity_get_next(e, KIND_PATH | KIND_LIGHT | KIND_VPOINT))
        give_substitute_node(e);
    universe_clear();
    icons_free();
}

void environment_info() {
    for (entity_rec* e = entity_get_next(nullptr, KIND_ENVIRONMENT); e != nullptr;
         e = entity_get_next(e, KIND_ENVIRONMENT))
        std::printf("Environment Name : %s\n\n\n", e->name);
    for (entity_rec* e = entity_get_next(nullptr, KIND_OBJECT); e != nullptr;
         e = entity_get_next(e, KIND_OBJECT)) {
        std::printf("Object Name : %s\n", e->name);
        std::printf("Object Filename : %s\n", e->file_name);
        std::printf("Number of Polygons : %d\n", (int)ZIZobject_numpolys(e->node));
        for (entity_rec* a = entity_get_next(nullptr, KIND_AXIS); a != nullptr;
             a = entity_get_next(a, KIND_AXIS))
            if (a->owner == e) {
                std::printf("Axis Attached\n");
                break;
            }
        std::printf("\n");
    }
    for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
         e = entity_get_next(e, KIND_SENSOR))
        std::printf("Sensor Name : %s\n\n", e->name);
    for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
         e = entity_get_next(e, KIND_VPOINT)) {
        float p[3];
        ZIZviewpoint_getposition((ZIZviewpoint*)e->engine, p);
        std::printf("View Name : %s\n", e->name);
        std::printf("View Position : X %f Y %f Z %f\n\n", p[0], p[1], p[2]);
    }
    std::printf("Total Number of Polygons : %d\n", (int)ZIZuniverse_numpolys());
    std::fflush(stdout);
}

ZIZsensor* sensor_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_SENSOR);
    return e != nullptr ? (ZIZsensor*)e->engine : nullptr;
}

ZIZobject* object_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_OBJECT);
    return e != nullptr ? e->node : nullptr;
}

ZIZpath* path_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_PATH);
    return e != nullptr ? (ZIZpath*)e->engine : nullptr;
}

ZIZviewpoint* view_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_VPOINT);
    return e != nullptr ? (ZIZviewpoint*)e->engine : nullptr;
}

ZIZlight* light_find_by_name(const char* name) {
    entity_rec* e = entity_find_by_name(name, KIND_LIGHT);
    return e != nullptr ? (ZIZlight*)e->engine : nullptr;
}

static bool delete_by_name(const char* name, u32 kind) {
    entity_rec* e = entity_find_by_name(name, kind);
    if (e == nullptr) return false;
    if (kind == KIND_PATH) give_substitute_node(e);
    if (e->op_delete != nullptr) e->op_delete(e);
    return true;
}

bool object_delete_by_name(const char* name) {
    return delete_by_name(name, KIND_OBJECT);
}
bool light_delete_by_name(const char* name) {
    return delete_by_name(name, KIND_LIGHT);
}
bool view_delete_by_name(const char* name) {
    return delete_by_name(name, KIND_VPOINT);
}
bool path_delete_by_name(const char* name) {
    return delete_by_name(name, KIND_PATH);
}
