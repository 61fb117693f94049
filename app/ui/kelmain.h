/* app/ui/kelmain.h: the main window: the menu bar, the toolbar, the four
 * edit-mode buttons, the object manager's place and scroll bars, the
 * pick/fly button, the frame-rate read-out with its gauge, the status bar
 * and the title.
 */
#ifndef APP_UI_KELMAIN_H
#define APP_UI_KELMAIN_H

#include "xvt/xvttypes.h"

/* Control ids of the main window. */
enum {
    MAIN_TOGGLE_TEXTURE = 1,
    MAIN_TOGGLE_OBJECT = 2,
    MAIN_TOGGLE_POLY = 3,
    MAIN_TOGGLE_VERTEX = 4,
    MAIN_GAUGE = 5,
    MAIN_STATUSBAR = 6,
    MAIN_TOOLBAR = 7,
    MAIN_OBJMAN = 8,
    MAIN_VSCROLL = 9,
    MAIN_HSCROLL = 10,
    MAIN_PICKFLY = 11,
    MAIN_FRAMERATE = 12,
};
/* Toolbar button ids. */
enum {
    TB_OPEN = 10, TB_SAVE = 20, TB_CUT = 30, TB_COPY = 40, TB_PASTE = 50, TB_DELETE = 60,
    TB_VIEW_ALL = 70, TB_FIND = 90, TB_DESELECT = 100, TB_FOLLOW = 110, TB_SENSOR_SCALE = 120,
    TB_FETCH = 140, TB_PICK_MANY = 150, TB_UNDO = 170, TB_REDO = 180,
};

long main_win_eh(xvt_win win, xvt_event* ev);
void main_window_update();
void frame_rate_display();
void status_bar_update();
void status_bar_set_text();
/* The title main_window_update writes. */
void main_title_text(char* buf, int size);
/* The gauge's fill fraction for rate r, keeping the run's peak (starts at
 * 60; raised only by rates below 140). */
float frame_gauge_fraction(float r);
void frame_gauge_reset();
/* Object-manager scrolling: the new first row for a vertical bar action
 * (rows N, first F, visible V; pos for thumb actions), and the new
 * horizontal offset (O, widest row W, panel width w). */
int objman_vscroll_row(int what, int pos, int n, int first, int visible);
int objman_vscroll_pos(int row, int n);
int objman_hscroll_offset(int what, int pos, int offset, int widest, int width);

#endif
