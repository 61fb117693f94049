/* app/kelfuncs.h: the tool-window descriptors and their control tables.
 *
 * The main window and every tool window have one descriptor, made once at
 * start-up and never freed. It outlives its window: closing a tool window
 * keeps the descriptor with its private state and the window's last place,
 * so the next opening shows the same settings at the same place. The
 * descriptors stand on the entity list with kind Graphics_Window; their
 * first four fields are those of the entity head.
 */
#ifndef APP_KELFUNCS_H
#define APP_KELFUNCS_H

#include "entity.h"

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

/* Every descriptor, in the order tool_windows_init makes them. */
extern tool_window* tw_main;
extern tool_window* tw_scale;
extern tool_window* tw_translate;
extern tool_window* tw_orientate;
extern tool_window* tw_colour;
extern tool_window* tw_create_box;
extern tool_window* tw_create_cone;
extern tool_window* tw_create_cylinder;
extern tool_window* tw_create_hemisphere;
extern tool_window* tw_create_sphere;
extern tool_window* tw_terrain_flat;
extern tool_window* tw_terrain_rand;
extern tool_window* tw_terrain_data;
extern tool_window* tw_terrain_targa;
extern tool_window* tw_winziz;
extern tool_window* tw_create_view;
extern tool_window* tw_create_light;
extern tool_window* tw_path;
extern tool_window* tw_geom;
extern tool_window* tw_merge;
extern tool_window* tw_render;
extern tool_window* tw_hierarchy;
extern tool_window* tw_texture;
extern tool_window* tw_light_set;
extern tool_window* tw_modify_view;
extern tool_window* tw_rename;
extern tool_window* tw_sensor_scale;
extern tool_window* tw_about;
extern tool_window* tw_texture_map;
extern tool_window* tw_texture_apply;
extern tool_window* tw_polygon;
extern tool_window* tw_vrml;

/* The current viewpoint entity and the object manager's drop row, which
 * the descriptors' start-up clears. */
extern entity_rec* current_view;
extern int objman_drop_row;

void tool_windows_init();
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

#endif
