/* app/model/workspace.h: the open project's record of files and directories
 * and the program-wide modes every floor reads: the edit mode, picking many,
 * the display mode handed to the universe and the run state.
 *
 * One program edits one project at a time, so there is one record; the
 * program makes it in project_new_state and the tests put their own in
 * place with workspace_set_project.
 */
#ifndef APP_WORKSPACE_H
#define APP_WORKSPACE_H

#include "ziz.h"

/* Longest directory or file name of the project record, zero included. */
#define PROJECT_PATH_MAX 128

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

/* The open project; null before project_new_state. The record belongs to
 * whoever set it (the program's goes when its run ends). */
project* workspace_project();
void workspace_set_project(project* p);

/* 0 vertex, 1 polygon, 2 object, 3 texture. */
int workspace_edit_mode();
void workspace_set_edit_mode(int mode);
/* 1: a pick adds to the selection instead of replacing it. */
u8 workspace_pick_many();
void workspace_set_pick_many(u8 many);
/* The display mode handed to the universe at creation (1; 4 or 0x20 from
 * the command line). */
int workspace_display_mode();
void workspace_set_display_mode(int mode);
/* 4 running; 0..3 while an object-manager drag holds the main loop. */
int workspace_run_state();
void workspace_set_run_state(int state);

#endif
