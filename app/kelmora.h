/* app/kelmora.h: the program's entry, the task window, the help file, the
 * empty project, universe creation, the main loop and quit.
 *
 * The program is a toolkit application: main configures the toolkit and
 * hands it the task window's handler, whose create event opens the help
 * file, builds the empty project and the tool-window descriptors, opens the
 * main window and then creates the universe and runs the main loop. The
 * whole editing run happens inside that create event.
 */
#ifndef APP_KELMORA_H
#define APP_KELMORA_H

#include "utils.h"

#include "xvt/xvttypes.h"
#include "ziz.h"

/* Longest directory or file name of the project record, zero included. */
#define PROJECT_PATH_MAX 128
/* Longest kept command-line word, zero included: longer words are cut. */
#define ARG_MAX_LEN 100

/* The open project: its file and directories. */
struct project {
    char file_name[PROJECT_PATH_MAX]; /* "Untitled.kel" until saved or opened */
    char directory[PROJECT_PATH_MAX]; /* the first directory of ZIZMODELS */
    u8 has_file;                      /* saved to or read from a file */
    char model_ext[10];               /* "nff" */
    char model_dir[PROJECT_PATH_MAX]; /* equal to directory */
    char image_dir[PROJECT_PATH_MAX]; /* equal to directory */
    char path_dir[PROJECT_PATH_MAX];  /* equal to directory */
    char path_ext[10];                /* "pth" */
    char icons_dir[PROJECT_PATH_MAX]; /* the start directory and "icons" */
};

/* ---- Program state ------------------------------------------------------ */

extern project* proj;            /* the open project; null before project_new_state */
extern list* entity_list;        /* the registry of entities, "data" */
extern char start_dir[PROJECT_PATH_MAX]; /* the directory the program started in, '/' last */
extern u8 quit_requested;        /* ends the main loop */
extern float project_version;    /* 3.9 */
extern u8 fly_mode;              /* 1 the mouse flies, 0 it picks */
extern ZIZsensor* mouse_sensor;  /* the mouse sensor once opened */
extern u8 verbose;               /* "info: " lines are printed */
extern u8 follow_mode;
extern u8 pick_many;
extern u8 changed;               /* every open tool window refreshes at the next frame */
extern int display_mode;
extern int edit_mode;            /* 0 vertex, 1 polygon, 2 object, 3 texture */
extern int run_state;            /* 4 running; 0..3 during an object-manager drag */
extern u8 progress_suppressed;
extern u8 deleting_all_viewpoints;

/* The kept command line: count and words (at most 99 characters each). */
extern int kept_argc;
extern char** kept_argv;

/* ---- Entry and task window ---------------------------------------------- */

/* The program's main: configures the toolkit and runs the application. */
int kelmora_main(int argc, char** argv);
long task_win_eh(xvt_win win, xvt_event* ev);
bool app_can_close();
/* Checks radio button id among the controls first..last of win. */
void check_radio_in_group(xvt_win win, long id, long first, long last);

/* ---- Help --------------------------------------------------------------- */

void help_hook_install();
bool help_event_hook(xvt_help_file help, xvt_win win, xvt_event* ev);
void help_file_locate();
xvt_help_file help_file_get();
void help_file_close();
void help_assoc_add(xvt_win win, long id, long topic, int kind);
void help_assoc_forget(xvt_win win);

/* ---- Project and universe ----------------------------------------------- */

void project_new_state();
/* The first directory of ZIZMODELS into buf (size bytes); false, with its
 * warning, when unset or too long. */
bool models_dir_get(char* buf, int size);
bool universe_start(long ignored, int argc, char** argv);
bool universe_create(int argc, char** argv);
bool main_loop();
void app_quit();
/* Asks about unsaved work (Save, Discard, Cancel) when there is any; true
 * when the caller may go on. */
bool unsaved_work_resolved();

/* ---- Routines of the module that no command reaches --------------------- */

bool environment_load(const char* file, u8 verbose_on);
void environment_clear();
void environment_info();
ZIZsensor* sensor_find_by_name(const char* name);
ZIZobject* object_find_by_name(const char* name);
ZIZpath* path_find_by_name(const char* name);
ZIZviewpoint* view_find_by_name(const char* name);
ZIZlight* light_find_by_name(const char* name);
bool object_delete_by_name(const char* name);
bool light_delete_by_name(const char* name);
bool view_delete_by_name(const char* name);
bool path_delete_by_name(const char* name);

/* ---- Test hooks --------------------------------------------------------- */

/* TEST HOOK: called at each step of the task window's create event with its
 * name ("help", "project", "descriptors", "main window", "universe"); and
 * once with "loop" on each pass of the main loop. Null: none. */
extern void (*kelmora_trace)(const char* step);

#endif
