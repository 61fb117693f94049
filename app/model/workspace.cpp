/* app/model/workspace.cpp: the open project's record and the program-wide
 * modes. */
#include "model/workspace.h"

/* One program, one open project, one set of modes: global for the process.
 * project_new_state sets every field at start-up. */
static struct {
    project* open;     /* the open project, or null */
    int edit_mode;     /* 0 vertex, 1 polygon, 2 object, 3 texture */
    u8 pick_many;      /* picks add to the selection */
    int display_mode;  /* handed to ZIZuniverse_new */
    int run_state;     /* 4 running; 0..3 during an object-manager drag */
} W = {nullptr, 0, 0, 1, 0};

project* workspace_project() { return W.open; }
void workspace_set_project(project* p) { W.open = p; }
int workspace_edit_mode() { return W.edit_mode; }
void workspace_set_edit_mode(int mode) { W.edit_mode = mode; }
u8 workspace_pick_many() { return W.pick_many; }
void workspace_set_pick_many(u8 many) { W.pick_many = many; }
int workspace_display_mode() { return W.display_mode; }
void workspace_set_display_mode(int mode) { W.display_mode = mode; }
int workspace_run_state() { return W.run_state; }
void workspace_set_run_state(int state) { W.run_state = state; }
