/* app/model/objman.h: the object manager's tree of rows: one row per listed
 * entity, plus label rows, kept in named row lists that hang below their
 * owner's row; the order of rows within a list; the refresh that makes the
 * tree follow the world; the walks over the rows in display order; and the
 * row count, first visible row, visible row count and widest row's width
 * the panel draws and scrolls with.
 *
 * The panel that shows the tree is in the interface floor (ui/objmanwin.h).
 * It installs its redraw request here; while none is installed there is no
 * panel, and refreshes do nothing.
 *
 * Invariants:
 * - An entity has at most one row, held in its head's objman_row; every row
 *   of the tree names a live entity (or none, for a label row): freeing an
 *   entity takes its row, and the rows beneath it, out at once
 *   (objman_entity_gone), so nothing can draw a freed entity.
 * - N (objman_rows) is the number of rows in the tree, label rows included.
 */
#ifndef APP_OBJMAN_H
#define APP_OBJMAN_H

#include "model/entity.h"

/* Longest label text, terminating zero included. */
#define OBJMAN_LABEL_MAX 40
/* Height of one row in pixels: row arithmetic of the panel and the walks
 * share it. */
#define OBJMAN_ROW_HEIGHT 17

/* A row's text record: kind 0 for an entity row (the text is the entity's
 * name, read when drawn), 1 for a label row with its own text. */
struct objman_label {
    s32 kind;
    char text[OBJMAN_LABEL_MAX];
};

/* One row of the tree. */
struct objman_item {
    s32 tag;               /* always 1 */
    entity_rec* entity;    /* the entity shown; null for a label row */
    objman_label* label;   /* the row's text record (own_label) */
    list_node* node;       /* the row's node in holder */
    list* children;        /* the rows beneath it, null when none */
    u8 selected;           /* 1 while the entity is selected */
    u8 present;            /* mark of the refresh's sweep; label rows always 1 */
    list* holder;          /* the row list that holds the row */
    objman_item* parent;   /* the row whose children holder is; null in the root list */
    objman_label own_label;
};

/* ---- The panel's link ---------------------------------------------------- */

/* The panel installs its redraw request when it is made and removes it (null)
 * when it goes; while none is installed, refreshes do nothing. */
void objman_install(void (*redraw)());

/* ---- Tree state ---------------------------------------------------------- */

/* The root row list (the Environment's row is its one row), null when none. */
list* objman_root();
/* N, F, V and W: rows in the tree, the first visible row, the number of
 * visible rows and the widest row's width in pixels. */
int objman_rows();
int objman_first();
void objman_set_first(int row);
int objman_visible();
void objman_set_visible(int rows);
int objman_widest();
/* Widens W to width when it is wider. */
void objman_widen(int width);
/* Asks for a full rebuild at the next refresh (hierarchy changes, viewpoint
 * jumps, the scene reset). */
void objman_rebuild();
/* Frees every row and list without reading any entity, and asks for a full
 * rebuild (which forgets every entity's row first). Used when the panel goes
 * and by the scene's end. */
void objman_tree_free();
/* The tree freed and every value back to its start (tests and the panel's
 * making). */
void objman_reset();

/* ---- Rows ---------------------------------------------------------------- */

/* A row for entity e placed in rows by the order rules below; null for a
 * null list or entity, and when allocation fails. An entity that already has
 * a row keeps it: that row is returned and no second one is made.
 * Order within a list: label rows first; a Texture goes before the first
 * row of an attached or principal kind or a Texture with a greater name;
 * an attached kind (Axis, Polygon, Path_node, Uvmap, Window_Ziz) before the
 * first principal row, or attached row whose kind name, then name, is
 * greater; a principal kind (Vpoint, Object, Light, Path, Sensor) before
 * the first row whose kind name, then name, is greater; others at the end.
 * Names compare as byte strings. N counts the row; W widens to hold it. */
objman_item* objman_item_create(list* rows, entity_rec* e);
/* A label row with text (cut to 39 characters) in front of rows. */
objman_item* objman_group_create(list* rows, const char* text);
/* The row list beneath row, made (named prefix and the name, cut to fit a
 * list name) when missing; null when row is null or it cannot be made. */
list* objman_children_of(objman_item* row, const char* prefix, const char* name);
/* The Environment whose row heads the tree, null while it has none: the
 * owner of every top-level row. */
entity_rec* objman_environment();
/* Runs e's object-manager slot with no row list, when its kind has one. */
void objman_run_slot(entity_rec* e);
/* The root list, made when missing and named "object list " and name (the
 * Environment's slot). */
list* objman_root_make(const char* name);
/* e's row in the children of owner's row (made when missing, named "object
 * list " and e's name): the common step of the kinds' slots. Null, adding
 * nothing, when owner or its row is missing or e already has a row. */
objman_item* objman_add_under(entity_rec* owner, entity_rec* e);
/* Takes row and every row beneath it out of the tree, forgetting their
 * entities' rows; a list left empty goes too. */
void objman_row_remove(objman_item* row);

/* Calls fn for every entity of the kinds in mask that belongs to owner
 * (Polygons, Textures and Uvmaps: their owner Object; Window_Ziz: the
 * viewpoint it shows), newest first. During a refresh the entity list is
 * indexed once, so a slot run for every Object costs no walk of its own. */
void objman_each_dependant(entity_rec* owner, u32 mask, void (*fn)(entity_rec* e));

/* ---- Refresh ------------------------------------------------------------- */

/* Brings the tree up to date, when a panel is installed: a full rebuild
 * when asked for, else rows for entities that have none; then the sweep
 * that drops rows of entities no longer on the list and marks the selected
 * ones; then the panel's redraw. */
void objman_refresh();
/* Rebuilds e's row (a Texture or Uvmap: its owner's): the row and those
 * beneath it go, and e's slot adds it again; the main window redraws.
 * Nothing when e has no row in the tree. rows is not used. */
void objman_refresh_entity(void* rows, entity_rec* e);
/* e is being freed: its row and those beneath it leave the tree now. */
void objman_entity_gone(entity_rec* e);

/* ---- Walks in display order --------------------------------------------- */

/* Each walk visits rows in display order (a row, then the rows beneath it),
 * counting them in *counter, which the caller starts at -1 with the root.
 * objman_item_at_row: the row numbered row (its entity in *out, null for a
 * label row), null past the end.
 * objman_select_row: toggles the selection of that row's entity; false when
 * there is no such row or it is a label row.
 * objman_toggle_row: flips an Object row's expanded flag and lists it again;
 * false for any other row. */
objman_item* objman_item_at_row(list* rows, int* counter, int row, entity_rec** out);
bool objman_select_row(list* rows, int* counter, int row);
bool objman_toggle_row(list* rows, int* counter, int row);

/* Visits every row in display order with its depth (0 for the root list)
 * and whether it is the last of its list; stops when fn answers false. */
void objman_walk(bool (*fn)(objman_item* row, int depth, bool last, void* data), void* data);

#endif
