/* app/kelmora.cpp: the program's entry, the task window, the command line,
 * the empty project, universe creation and the main loop. */
#include "kelmora.h"

#include "documents/project.h"
#include "model/entity.h"
#include "model/enviro.h"
#include "model/follow.h"
#include "model/icon.h"
#include "model/sensor.h"
#include "model/workspace.h"
#include "ui/frame.h"
#include "ui/help.h"
#include "ui/quit.h"
#include "ui/kelfuncs.h"
#include "pace.h"
#include "ui/kelmain.h"
#include "ui/menus.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

/* ---- Program state ------------------------------------------------------ */

/* The program's own state: one program, one run of the main loop. Set by
 * kelmora_main and project_new_state; the tests reset it through
 * project_new_state too. */
static struct {
    char start_dir[PROJECT_PATH_MAX]; /* the directory the program started in, '/' last */
    int kept_argc;                    /* the kept command line */
    char** kept_argv;
    project* own_project;             /* the record project_new_state made, or null */
} K;

char** kelmora_kept_argv() { return K.kept_argv; }

void (*kelmora_trace)(const char* step);

/* Toolkit application attributes the program sets. */
enum { ATTR_APP_10008 = 10008 };
/* The main window's timer refreshes the frame-rate display. */
static const long FRAME_RATE_TIMER_MS = 500;

static void trace(const char* step) {
    if (kelmora_trace != nullptr) kelmora_trace(step);
}

/* ---- Command line ------------------------------------------------------- */

/* A project named on the command line: an absolute path as it stands, any
 * other name in the project directory. Once read it is the project, whose
 * name the title shows; one that cannot be read is said so, never left as
 * an empty world without a word. */
static void project_word_read(const char* word) {
    char path[PROJECT_PATH_MAX];
    const char* dir = workspace_project() != nullptr ? workspace_project()->directory : "";
    const bool absolute = word[0] == '/';
    if (!str_join(path, sizeof path, absolute ? "" : dir, !absolute && dir[0] != '\0' ? "/" : nullptr, word)) {
        xvt_dlg_warning("project file name too long '%s'\n", word);
        return;
    }
    struct stat st;
    // A FIFO or a device is refused as a missing file is; a directory is
    // said to be one by the reader.
    if (stat(path, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        xvt_dlg_warning("unable to open the project file '%s'\n", path);
        return;
    }
    if (!env_file_read(path) || workspace_project() == nullptr) return;
    str_copy(workspace_project()->file_name, sizeof workspace_project()->file_name, path_base_name(path));
    workspace_project()->has_file = 1;
    entity_notify(ENTITY_CHANGED_MAIN);
}

void command_line_apply(int argc, char** argv, bool apply) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && argv[i][0] == '-') sensor_arg_apply(argv[i], apply);
    if (!apply) return;
    // The start-up defaults go to the command line's sensors before the
    // project is read: the project's own values are the last word.
    sensors_set_angularrate();
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && argv[i][0] != '-') project_word_read(argv[i]);
    if (entity_get_next(nullptr, KIND_SENSOR) == nullptr) {
        xvt_dlg_warning("No sensors found starting with a mouse");
        sensor_arg_apply("-mvm", apply);
        sensors_set_angularrate();
    }
}

/* ---- Entry and task window ---------------------------------------------- */

int kelmora_main(int argc, char** argv) {
    xvt_cust_set_design_metrics(16, 8);
    K.kept_argc = argc;
    K.kept_argv = (char**)xvt_mem_alloc(sizeof(char*) * (std::size_t)(argc > 0 ? argc : 1));
    for (int i = 0; i < argc; ++i) {
        K.kept_argv[i] = (char*)xvt_mem_alloc(ARG_MAX_LEN);
        str_copy(K.kept_argv[i], ARG_MAX_LEN, argv[i]);
    }
    xvt_app_set_attr(ATTR_APP_10008, 1);
    xvt_config cfg{1000, 0, "kelgui", "Kelmora", "Kelmora World Builder - Version 3.0"};
    xvt_app_create(argc, argv, 0, task_win_eh, &cfg);
    // Every window is gone: what the run made for them goes too.
    tool_windows_free();
    project_state_free();
    for (int i = 0; i < argc; ++i) xvt_mem_free(K.kept_argv[i]);
    xvt_mem_free(K.kept_argv);
    K.kept_argv = nullptr;
    K.kept_argc = 0;
    return 0;
}

long task_win_eh(xvt_win win, xvt_event* ev) {
    switch (ev->type) {
    case XVT_E_CREATE: {
        help_hook_install();
        help_file_open();
        trace("help");
        project_new_state();
        trace("project");
        tool_windows_init();
        trace("descriptors");
        xvt_app_process_pending_events();
        if (!dialog_restore(tool_window_get(TW_MAIN)) &&
            xvt_win_create_res(101, win, main_win_eh, nullptr) == nullptr)
            xvt_dlg_error("Can't open window");
        trace("main window");
        for (int i = 0; i < 3; ++i) xvt_app_process_pending_events();
        trace("universe");
        universe_start((long)xvt_app_get_attr(XVT_ATTR_TASK_WINDOW), K.kept_argc, K.kept_argv);
        break;
    }
    case XVT_E_DESTROY:
        help_file_close();
        break;
    case XVT_E_CLOSE:
        if (quit_can_close()) quit_program();
        break;
    case XVT_E_COMMAND:
        do_menu_command(win, ev);
        break;
    case XVT_E_QUIT:
        if (!ev->v.quit.query) xvt_app_destroy();
        else if (quit_can_close()) xvt_app_allow_quit();
        break;
    default:
        break;
    }
    return 0;
}

/* ---- Project and universe ----------------------------------------------- */

void project_new_state() {
    workspace_set_display_mode(1);
    // The program has one project record for its whole run; a new project
    // starts it afresh rather than leaving the old one behind.
    if (K.own_project == nullptr)
        K.own_project = (project*)wzmalloc(sizeof(project), "kelmora", __LINE__);
    workspace_set_project(K.own_project);
    if (workspace_project() == nullptr) return;
    std::memset(workspace_project(), 0, sizeof *workspace_project());
    str_copy(workspace_project()->file_name, sizeof workspace_project()->file_name, "Untitled.kel");

    quit_set_requested(0);
    sensor_set_fly_mode(1);
    sensor_set_mouse(nullptr);
    app_set_verbose(0);
    follow_set_mode(0);
    workspace_set_pick_many(0);
    tool_windows_set_changed(0);
    progress_set_suppressed(0);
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

    entity_list_set(list_create("data"));
    project_file_install();

    // The start directory ends in '/', so names join to it directly.
    xvt_dir dir;
    char cwd[XVT_PATH_MAX] = "";
    if (xvt_dir_get_default(&dir)) xvt_dir_to_str(&dir, cwd, sizeof cwd);
    if (!str_join(K.start_dir, sizeof K.start_dir - 5, cwd, nullptr, "/")) {
        xvt_dlg_warning("start directory too long '%s'\n", cwd);
        K.start_dir[0] = '\0';
    }
    app_info("\n\nCurrent path  - %s\n\n", K.start_dir);
    str_join(workspace_project()->icons_dir, sizeof workspace_project()->icons_dir, K.start_dir, nullptr, "icons");
    workspace_project()->has_file = 0;
}

void project_state_free() {
    if (workspace_project() == K.own_project) workspace_set_project(nullptr);
    wzfree(K.own_project);
    K.own_project = nullptr;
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
    ZIZuniverse_new(workspace_display_mode(), 0);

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

    if (workspace_project() != nullptr) {
        models_dir_get(workspace_project()->directory, sizeof workspace_project()->directory);
        str_copy(workspace_project()->model_dir, sizeof workspace_project()->model_dir, workspace_project()->directory);
        str_copy(workspace_project()->image_dir, sizeof workspace_project()->image_dir, workspace_project()->directory);
        str_copy(workspace_project()->path_dir, sizeof workspace_project()->path_dir, workspace_project()->directory);
        str_copy(workspace_project()->model_ext, sizeof workspace_project()->model_ext, "nff");
        str_copy(workspace_project()->path_ext, sizeof workspace_project()->path_ext, "pth");
    }

    static const s16 order[3] = {2, 3, 1};
    ZIZuniverse_setorder(3, order);
    icons_load(true);
    ZIZkeyboard_open();
    environment_init();
    workspace_set_edit_mode(2);
    command_line_apply(argc, argv, true);
    fly_pick_toggle();
    sensors_attach_manipulators();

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

    if (tool_window_get(TW_MAIN) != nullptr) {
        xvt_win_raise(tool_window_get(TW_MAIN)->window);
        tool_window_get(TW_MAIN)->redraw = 1;
    }
    ZIZuniverse_setactions(manipulator_drive_selection);
    if (tool_window_get(TW_MAIN) != nullptr && tool_window_get(TW_MAIN)->window != nullptr)
        xvt_timer_create(tool_window_get(TW_MAIN)->window, FRAME_RATE_TIMER_MS);

    int pass = 0;
    // The loop steps the engine and serves the toolkit between frames, at
    // most at the frame cap (pace.h): a loop that never rests takes a whole
    // core when nothing happens. The frame draws only passes that changed
    // something it can see (ZIZuniverse_setrest); what a handler of ours
    // did (a colour, a window, a selection) it may not see, so any event
    // that reached one makes the next pass draw. The frame-rate timer's
    // ticks do not count: they only refresh the status bar.
    ZIZuniverse_setrest(1);
    unsigned long handled = xvt_app_get_handled_events();
    pace_reset();
    while (!quit_requested() && xvt_app_get_task_win() != nullptr) {
        trace("loop");
        if (xvt_app_get_handled_events() != handled) {
            handled = xvt_app_get_handled_events();
            ZIZuniverse_redraw();
        }
        if (workspace_run_state() == 4) {
            ZIZuniverse_go1();
            frame_update();
        }
        pass = (pass + 1) % 10;
        if (pass == 0) pose_history_update();
        xvt_app_process_pending_events();
        pace_frame();
    }
    // The rest is this loop's: frames run by anyone else draw every pass.
    ZIZuniverse_setrest(0);
    app_message("exiting kelmora\n");
    run_end();
    return true;
}

/* ---- Routines of the module that no command reaches --------------------- */

bool environment_load(const char* file, u8 verbose_on) {
    static bool first = true;
    if (first) {
        project_new_state();
        (void)entity_alloc(sizeof(entity_rec), KIND_ENVIRONMENT, "environment", "kelmora",
                           __LINE__);
    } else {
        for (entity_rec* e = entity_get_next(nullptr, KIND_VPOINT); e != nullptr;
             e = entity_get_next(e, KIND_VPOINT))
            icon_give_substitute_node(e);
    }
    if (workspace_project() != nullptr) {
        models_dir_get(workspace_project()->directory, sizeof workspace_project()->directory);
        str_copy(workspace_project()->model_dir, sizeof workspace_project()->model_dir, workspace_project()->directory);
        str_copy(workspace_project()->image_dir, sizeof workspace_project()->image_dir, workspace_project()->directory);
        str_copy(workspace_project()->path_dir, sizeof workspace_project()->path_dir, workspace_project()->directory);
    }
    icons_load(true);
    app_set_verbose(verbose_on);
    if (app_verbose() && tool_window_get(TW_MAIN) != nullptr && tool_window_get(TW_MAIN)->window != nullptr)
        xvt_menu_set_item_checked(tool_window_get(TW_MAIN)->window, 1069, true);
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
        icon_give_substitute_node(e);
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
