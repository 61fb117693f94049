/* app/ui/objmanwin.h: the object manager's panel (definition 167) inside the
 * main window: drawing the tree of rows (model/objman.h) with the kinds'
 * bitmaps, its scrolling, and the mouse: a click toggles a row's selection,
 * a right click expands or collapses an Object, and a drag with shift held
 * drops one row onto another.
 *
 * A drag and its run state (model/workspace.h):
 *
 *   shift + left press on a row    run state 0, pointer trapped, the row is
 *     (object_manager_eh)          the source
 *   pointer moves                  run state = the drop mode under the
 *     (objman_drag)                pointer: 4 over the source row, 1..3 over
 *                                  a row it may be dropped on, else 0
 *   release (objman_drop)          the drop of that mode; run state 4,
 *                                  pointer released
 *
 * The main loop steps the world only while the run state is 4.
 */
#ifndef APP_UI_OBJMANWIN_H
#define APP_UI_OBJMANWIN_H

#include "model/entity.h"
#include "model/objman.h"

#include "xvt/xvttypes.h"

/* Drop modes: what releasing the dragged row here would do. */
enum {
    OBJMAN_DROP_NONE = 0,      /* nothing to drop here */
    OBJMAN_DROP_VIEW = 1,      /* a Window_Ziz row over a Vpoint row: show it */
    OBJMAN_DROP_PARENT = 2,    /* an Object row over another Object row: re-parent */
    OBJMAN_DROP_TOP = 3,       /* an Object row over the Environment row: free it */
    OBJMAN_DROP_SOURCE = 4,    /* over the source row itself */
};
/* Longest text of a row, terminating zero included: a name of 39
 * characters, "*" and " <-". */
#define OBJMAN_TEXT_MAX (ENTITY_NAME_MAX + 4)
/* The cursor outside the panel or over a row without entity. */
#define OBJMAN_CURSOR_NOWHERE 1010

/* Makes the panel in the main window, where its hidden control 8 stands,
 * and reads the kinds' bitmaps from "bitmaps" in the current directory;
 * "Cannot create object manager\n" as an info line when the panel cannot be
 * made (then no tree is kept). */
void objman_create(xvt_win main_window);
/* The panel, null when none. */
xvt_win objman_panel();
long object_manager_eh(xvt_win win, xvt_event* ev);

/* What a row reads, cut to size: an entity's name, then "*" when it is
 * modified and " <-" when it is the current viewpoint entity; a label
 * row's text. */
void objman_row_text(const objman_item* row, char* out, std::size_t size);

/* ---- Geometry and scrolling ---------------------------------------------- */

/* Fits the panel and its scroll bars (main-window controls 9 and 10) to the
 * main window: the top-left of control 8 kept, 50 pixels above the client
 * bottom and 20 left of its right, at least 60 by 60. */
void objman_resize(xvt_win main_window);
void objman_scroll_init();
/* The scroll bars' proportions and the horizontal range from N, V and W. */
void objman_scroll_update();
/* Shows row first at the top; the vertical bar at pos. */
void objman_scroll_vert(int first, int pos);
/* Shifts the rows to offset (0 or negative); the horizontal bar at pos. */
void objman_scroll_horz(int offset, int pos);
/* O, and the panel's client width w. */
int objman_offset();
int objman_panel_width();

/* ---- Mouse --------------------------------------------------------------- */

/* The row number at panel point (x, y): F + y / 17. */
int objman_row_at(int x, int y);
/* The drop mode for a row of source_kind over a row of target_kind (1..3),
 * 0 when no rule matches. */
int objman_drop_mode(u32 source_kind, u32 target_kind);
/* The drag cursor of a mode 1..3, or of a source kind for mode 0; 0 (keep
 * the cursor) for kinds without one. */
long objman_mode_cursor(int mode);
long objman_kind_cursor(u32 kind);
/* One step of a drag over (x, y) with the mode so far: moves the drag mark
 * and sets the cursor; the new mode. */
int objman_drag(int x, int y, int mode, int source);
/* Draws (or, drawn again, erases) the outline of row in exclusive-or. */
void objman_draw_drag_mark(int row);
/* The drop of a drag released at (x, y); true when a mode 1..3 was handled.
 * A re-parenting onto the source's own descendant is refused before any
 * link is touched; a drop that changed the world marks the project
 * modified. */
bool objman_drop(int x, int y, int mode, int source);
/* Forgets the drag mark's row (program start). */
void objman_drop_reset();

#endif
