/* app/ui/kelpath.h: the Path tool window (154): making, recording,
 * interpolating, playing and associating paths, in five modes chosen by the
 * buttons down its left side, with a three-line panel about the primary
 * selected Path in its status bar.
 *
 * The window never polls the engine: playing and recording run in the
 * engine's frames; the panel and the frame display change when a command or
 * a refresh rewrites them. The frame slider's positions map one to one onto
 * the nodes: position k is node k + 1, which the frame field shows.
 */
#ifndef APP_KELPATH_H
#define APP_KELPATH_H

#include "model/path.h"
#include "ui/kelfuncs.h"

#include "xvt/xvttypes.h"

/* Control ids of window 154. */
enum {
    PATH_NAME = 1,
    PATH_MODE_NEW = 2,
    PATH_MODE_PLAY = 3,
    PATH_MODE_RECORD = 4,
    PATH_MODE_INTERPOLATE = 5,
    PATH_MODE_ASSOCIATE = 6,
    PATH_VISIBILITY = 7,
    PATH_PLAY_FORWARD = 8,
    PATH_PLAY_BACK = 9,
    PATH_STEP_FORWARD = 10,
    PATH_STEP_BACK = 11,
    PATH_TO_LAST = 12,
    PATH_TO_FIRST = 13,
    PATH_STOP = 14,
    PATH_FRAME_LABEL = 15,
    PATH_FRAME_FIELD = 16,
    PATH_FRAME_LOW = 17,
    PATH_FRAME_HIGH = 18,
    PATH_FRAME_SLIDER = 19,
    PATH_GENERATE = 20,
    PATH_LINEAR = 21,
    PATH_BSPLINE = 22,
    PATH_BEZIER = 23,
    PATH_UPPER_GROUP = 24,
    PATH_RATE = 25,
    PATH_RATE_UP = 26,
    PATH_RATE_DOWN = 27,
    PATH_START = 28,
    PATH_ADD_NODE = 29,
    PATH_END = 30,
    PATH_LOWER_GROUP = 31,
    PATH_RATE_LABEL = 32,
    PATH_TO_END = 33,
    PATH_OSCILLATE = 34,
    PATH_CONTINUOUS = 35,
    PATH_CONSTRAIN = 36,
    PATH_STATUSBAR = 37,
};

/* The window's state, kept for the whole run. */
struct path_window_state {
    s32 mode;             /* 0 New, 1 Play, 2 Record, 3 Interpolate, 4 Associate */
    s32 frame;            /* the frame the slider stands at, 1..node count */
    s32 node_count;       /* of the shown path, as last read */
    ZIZpath* shown_path;  /* of the primary selected Path, as last seen */
    u8 playing;           /* the last started or stopped path's flag */
    char panel[3][128];   /* status-bar lines: names, node count, state */
};

long path_eh(xvt_win win, xvt_event* ev);
void path_dialog_update();
/* The window's state (null before the descriptors are made). */
path_window_state* path_window();
/* Lays hooks into the model: a path's node count or existence changed. */
void path_window_install();

void path_dialog_show();
void path_dialog_enable(bool visible, bool enabled);
void path_dialog_new();
void path_dialog_interpolate();
void path_dialog_visibility();
void path_dialog_play(int direction);
void path_dialog_stop();
void path_dialog_step(int direction);
void path_dialog_goto_end(int which);
void path_dialog_frame(path_entity* p);
void path_dialog_frame_slider(int amount, bool relative);
void path_dialog_rate_step(int which);
void path_dialog_rate_edit();
void path_dialog_record(int start);
void path_dialog_add_node();
void path_dialog_associate(int add);
void path_panel_update();
void path_panel_redraw();
/* The end-of-path mode the three check boxes ask for. */
s32 path_play_mode(bool to_end, bool oscillate, bool continuous);

#endif
