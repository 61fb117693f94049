/* app/ui/kelfuncs.h: the tool-window descriptors and their control tables.
 *
 * The main window and every tool window have one descriptor, made once at
 * start-up and freed with its control table and private state when the
 * program's run ends. It outlives its window: closing a tool window keeps
 * the descriptor with its private state and the window's last place, so the
 * next opening shows the same settings at the same place. The
 * descriptors stand on the entity list with kind Graphics_Window; their
 * first four fields are those of the entity head.
 */
#ifndef APP_KELFUNCS_H
#define APP_KELFUNCS_H

#include "model/entity.h"

#include "xvt/xvttypes.h"

/* One row of a control table; id -1 ends the table. */
struct control_entry {
    s32 id;
    u8 tab_over;          /* focus movement never stops here */
    u8 follows_selection; /* dialog_enable_controls switches it */
    u8 custom;            /* a toggle button the window's code makes */
};

struct tool_window {
    u32 kind;                   /* always Graphics_Window */
    u32 base_kind;              /* not used */
    char name[ENTITY_NAME_MAX]; /* heads the title; key of window-position statements */
    list_node* own_node;        /* the descriptor's node on the entity list */
    xvt_win window;             /* while open */
    u8 open;
    void (*update)();           /* refreshes the window from the world */
    control_entry* controls;    /* null when the definition could not be read */
    void* state;                /* the window's private state, or null */
    u8 redraw;                  /* asks for one call of update */
    s16 saved_pos[2];           /* client area's top, then left; (0, 0) none */
    s32 resource_id;
};

/* The main window's private state. */
struct main_state {
    u8 statusbar_shown;
    u8 toolbar_shown;
    u8 verbose_checked;
    u8 viewpoint_jump;
    char* status_texts; /* 200 characters: fields at 0, 40 and 80 */
    u8 markers_shown;
};

/* The descriptors of the registry, in the order tool_windows_init makes
 * them. */
enum tw_id {
    TW_MAIN,
    TW_SCALE,
    TW_TRANSLATE,
    TW_ORIENTATE,
    TW_COLOUR,
    TW_CREATE_BOX,
    TW_CREATE_CONE,
    TW_CREATE_CYLINDER,
    TW_CREATE_HEMISPHERE,
    TW_CREATE_SPHERE,
    TW_TERRAIN_FLAT,
    TW_TERRAIN_RAND,
    TW_TERRAIN_DATA,
    TW_TERRAIN_TARGA,
    TW_WINZIZ,
    TW_CREATE_VIEW,
    TW_CREATE_LIGHT,
    TW_PATH,
    TW_GEOM,
    TW_MERGE,
    TW_RENDER,
    TW_HIERARCHY,
    TW_TEXTURE,
    TW_LIGHT_SET,
    TW_MODIFY_VIEW,
    TW_RENAME,
    TW_SENSOR_SCALE,
    TW_ABOUT,
    TW_TEXTURE_MAP,
    TW_TEXTURE_APPLY,
    TW_POLYGON,
    TW_VRML,
    TW_COUNT
};

/* The descriptor id names, null before tool_windows_init or for an id out
 * of range. */
tool_window* tool_window_get(tw_id id);
/* The window of tool window id while it is open, else null. */
xvt_win tool_window_open_window(tw_id id);
/* Control cid of tool window id while it is open, else null. */
xvt_win tool_window_ctl(tw_id id, long cid);
/* Puts tw in the registry under id (the tests' own descriptors; null
 * forgets it). Ids out of range are ignored. */
void tool_window_set(tw_id id, tool_window* tw);
/* "Something changed": every open tool window refreshes at the next pass of
 * the main loop. The model raises it through its notification, which
 * tool_windows_init installs. */
u8 tool_windows_changed();
void tool_windows_set_changed(u8 changed);

/* Installs what the lower floors call up through: the model's change
 * notification and the project file's window places. */
void tool_windows_install();
/* Makes every descriptor of the registry with its private state, installs
 * the model's change notification and sets the run state to running. */
void tool_windows_init();
/* Frees a descriptor tool_window_new made, with its control table and
 * private state, and takes it off the entity list; its window must be gone.
 * Anything else is left alone. */
void tool_window_free(tool_window* tw);
/* Frees every descriptor still made: the end of a run, or of a registry. */
void tool_windows_free();
tool_window* tool_window_new(const char* name, s32 resource_id, void (*update)(), int extra_count,
                             const s32* extra_ids);
control_entry* control_table_build(s32 resource_id, int extra_count, const s32* extra_ids);
bool control_type_is_listed(int type);
void tool_window_update_none();
/* The refresh of the main loop's per-frame work: every open descriptor whose
 * redraw flag or the changed flag is set gets one call of its update, newest
 * first; then the changed flag is cleared. */
void tool_windows_refresh();
/* Opens a tool window, or raises it when it is open; false when it could not
 * be made ("Can't open window"). */
bool tool_window_open(tool_window* tw, xvt_handler eh);
/* Opens one more window of the descriptor even when one is open (the
 * descriptor then holds the new one); a window opened where the earlier one
 * stands steps clear of it. False when it could not be made ("Can't open
 * window"). */
bool tool_window_open_another(tool_window* tw, xvt_handler eh);

#endif
