/* app/model/entity.h: the entity record, its kinds and operation slots, and the
 * registry operations over the entity list, the name rules, and the one
 * notification through which "something changed" leaves the model.
 *
 * Every item of the designer's world is an entity: one heap record on the
 * single entity list "data", holding the engine handle of what it stands
 * for. Behaviour per kind is reached through fourteen operation slots that
 * each kind's creator fills; an empty slot means the kind does not offer the
 * operation, and every dispatcher tests the slot first.
 *
 * The list also holds the tool-window descriptors (kind Graphics_Window),
 * which share only the first four fields of the head: every walk looks at
 * `kind` before touching anything else.
 */
#ifndef APP_ENTITY_H
#define APP_ENTITY_H

#include "model/utils.h"

#include "ziz.h"

/* Longest entity name, terminating zero included. */
#define ENTITY_NAME_MAX 40
/* Longest stored file name (the file-name rule allows 128 characters),
 * terminating zero included. */
#define ENTITY_FILE_MAX 129

/* Kinds: exactly one bit per record. */
enum : u32 {
    KIND_UNKNOWN = 0,
    KIND_VPOINT = 1,
    KIND_SELECTION_MARKER = 2,
    KIND_AXIS = 4,
    KIND_OBJECT = 8,
    KIND_LIGHT = 16,
    KIND_PATH = 32,
    KIND_TEXTURE = 64,
    KIND_SENSOR = 256,
    KIND_POLYGON = 512,
    KIND_PATH_NODE = 1024,
    KIND_KELMORA_CURSOR = 2048,
    KIND_UVMAP = 4096,
    KIND_VERTEX = 8192,
    KIND_ENTITY = 16384,
    KIND_SELECTION = 32768,
    KIND_GRAPHICS_WINDOW = 65536,
    KIND_CLIPBOARD_COPY = 131072,
    KIND_ENVIRONMENT = 262144,
    KIND_WINDOW_ZIZ = 524288,
};
/* Masks. */
#define MASK_SELECTABLE 0xC377Du      /* every kind that can be selected */
#define MASK_MOVEABLE 0x143Du         /* every kind that moves */
#define MASK_SAVEABLE 0xC177Du        /* Selectable without Vertex: quit, deselect, colour */
#define MASK_NAMED 0xE11F9u           /* kinds whose names must be unique */
#define MASK_ALL 0xFFFFFFFFu

struct entity_rec;

/* The operation slots. All take the entity first but objman_add. */
typedef void (*op_plain_fn)(entity_rec* e);
typedef void (*op_colour_fn)(entity_rec* e, int red, int green, int blue);
typedef void (*op_translate_fn)(entity_rec* e, const float v[3], int frame);
typedef void (*op_rotate_fn)(entity_rec* e, int axis, float radians, int frame);
typedef void (*op_orient_fn)(entity_rec* e, const float q[4]);
typedef void (*op_scale_fn)(entity_rec* e, const float s[3]);
typedef void (*op_texture_fn)(entity_rec* e, char* file, u8 shaded, u8 transparent);
typedef void (*op_save_fn)(entity_rec* e, u8 plain_save);
typedef void (*op_objman_fn)(void* parent_rows, entity_rec* e);
typedef void (*op_get_colour_fn)(entity_rec* e, int* red, int* green, int* blue);

/* The common head of every entity record; each kind adds its own tail. */
/* What a kind offers: one constant table per kind, which each record
 * points at. An empty slot means the kind does not offer the operation;
 * every dispatcher tests the slot first. */
struct entity_ops {
    op_plain_fn op_delete = nullptr;
    op_plain_fn op_copy = nullptr;
    op_plain_fn op_cut = nullptr;
    op_plain_fn op_paste = nullptr;
    op_colour_fn op_set_colour = nullptr;
    op_translate_fn op_translate = nullptr;
    op_rotate_fn op_rotate = nullptr;
    op_orient_fn op_set_orientation = nullptr;
    op_scale_fn op_scale = nullptr;
    op_texture_fn op_apply_texture = nullptr;
    op_save_fn op_save = nullptr;
    op_objman_fn op_objman_add = nullptr;
    op_get_colour_fn op_get_colour = nullptr;
    op_plain_fn op_write_vrml = nullptr;
};
/* The table of a kind that offers nothing. */
extern const entity_ops ENTITY_NO_OPS;

struct entity_rec {
    u32 kind;                     /* exactly one kind bit */
    u32 base_kind;                /* a Clipboard_copy: the kind it holds; else 0 */
    char name[ENTITY_NAME_MAX];   /* at most 39 characters, no white space;
                                     written only by entity_alloc and
                                     entity_set_name (the name index) */
    list_node* own_node;          /* this record's node on the entity list */
    ZIZobject* node;              /* the engine object that shows the entity */
    float scale[3];               /* per-axis factors kept for the scale tool */
    u8 modified;                  /* unsaved changes */
    void* objman_row;             /* row in the object manager, null when none */
    u8 objman_expanded;
    const entity_ops* ops;        /* the kind's constant table; never null */
    float history_pos[10][3];     /* pose-history ring: positions */
    float seen_pos[3];
    float history_quat[10][4];    /* pose-history ring: orientations */
    float seen_quat[4];
    s16 history_index;
    s16 history_count;
    s16 redo_count;
    char* vrml_text;              /* built by op_write_vrml */
    /* Kept for every kind so the registry needs no kind's tail: */
    void* engine;                 /* the engine record other than the node: light,
                                     path, sensor, polygon, vertex, viewpoint, window */
    entity_rec* owner;            /* the Object entity a Polygon, Vertex, Axis,
                                     Texture or Uvmap belongs to; an Object: its Axis */
    char file_name[ENTITY_FILE_MAX]; /* the stored file of an Object or Path */
    ZIZobject* marker_aside;      /* the selection marker set aside by a detach */
    int detach_depth;             /* detaches not yet matched by a reattach */
};

/* A picked vertex: the head, then its own tail. */
struct vertex_entity {
    entity_rec head;        /* node = marker, engine = vertex */
    ZIZvertex* vertex;
    ZIZpoly* polygon;
    ZIZobject* marker;
    entity_rec* object;     /* the owning Object entity */
};

/* ---- The entity list and the change notification ----------------------- */

/* The entity list "data", or null before the program (or a test) made it.
 * The list belongs to whoever set it. */
list* entity_list_get();
void entity_list_set(list* l);
/* A number that changes whenever an entity joins or leaves the list (or the
 * list is replaced): whoever keeps something per entity can tell that
 * nothing came or went since it last looked. */
u32 entity_list_generation();

/* What a change notification says: the world or the selection changed (every
 * open tool window refreshes), or only the main window's summary did. */
enum { ENTITY_CHANGED_WORLD = 1, ENTITY_CHANGED_MAIN = 2 };
/* The one way "something changed" leaves the model: fn gets the bits above.
 * The tool-window frame installs it; null (the default) drops them. */
void entity_notify_install(void (*fn)(u32 what));
void entity_notify(u32 what);

/* The save slot of the kinds saved with the project (viewpoints, windows,
 * sensors, the environment): it hands the save to the project file's saver,
 * which the project module installs; with none installed it does nothing. */
void entity_project_saver_install(void (*fn)(entity_rec* e, u8 plain_save));
void entity_save_with_project(entity_rec* e, u8 plain_save);

/* The op_write_vrml slot of viewpoints, lights and Objects: it hands the
 * entity to the VRML writers, which sit above the model and install
 * themselves here; with none installed it does nothing. */
void entity_vrml_writer_install(void (*fn)(entity_rec* e));
void entity_write_vrml(entity_rec* e);

/* ---- Kind table --------------------------------------------------------- */

struct kind_row {
    char name[40];
    s32 kind;
};
/* 23 rows, the last ("All", -1) ends the table. */
extern const kind_row kind_table[23];

const char* entity_kind_name(s32 kind);

/* ---- Common steps of creators and deleters ------------------------------ */

/* A new record of size bytes appended to the entity list with its kind and
 * name and a cleared head; null when allocation fails. module and line name
 * the caller for the allocator. */
entity_rec* entity_alloc(std::size_t size, u32 kind, const char* name, const char* module,
                         int line);
void entity_init_common(entity_rec* e);
/* Unlinks the record from the entity list and frees it. */
void entity_free(entity_rec* e);
void entity_detach_children(entity_rec* e);
void entity_reattach_children(entity_rec* e);
void entity_delete_dependants(entity_rec* e);

/* ---- Walks and lookups -------------------------------------------------- */

entity_rec* entity_get_next(entity_rec* prev, u32 mask);
/* The number of entities of the kinds in mask. */
int entity_count(u32 mask);
entity_rec* entity_find_by_name(const char* name, u32 mask);
entity_rec* entity_find_by_handle(const void* handle, u32 kind);
u32 entity_kind_of_node(ZIZobject* node);
void entity_delete_by_kind(u32 mask);
/* Deletes the newest entity of kind with that name through its delete slot;
 * false when there is none. */
bool entity_delete_by_name(const char* name, u32 kind);

/* ---- Modified flag ------------------------------------------------------ */

/* Refresh bits of entity_set_modified. */
enum { REFRESH_MAIN = 1, REFRESH_ROW = 2, REFRESH_TREE = 4 };
void entity_set_modified(entity_rec* e, u8 modified, int refresh);
bool all_saved(u32 mask);

/* ---- Names -------------------------------------------------------------- */

/* The one name rule: 1 to 39 characters, none of them white space. */
bool entity_name_is_valid(const char* name);
bool entity_name_is_unique(const char* name, u32 kind, const entity_rec* except);
/* Gives e the name (cut to ENTITY_NAME_MAX - 1 characters; null: empty),
 * keeping the registry's name index: every change of an entity's name goes
 * through here. No check is made: the caller applies the name rules. */
void entity_set_name(entity_rec* e, const char* name);
void entity_name_make_unique(char* name, u32 kind);
bool entity_prompt_name(char* name_out, const char* default_name, u32 kind, bool make_unique);
bool filename_is_valid(const char* name, bool quiet);
int filename_kind(const char* name);
void filename_make_unique(char* name, int size, u32 kind);
bool directory_lacks_file(char* name);


/* ---- Vertex entities ---------------------------------------------------- */

entity_rec* vertex_new(ZIZvertex* vertex, ZIZpoly* polygon, ZIZobject* marker, entity_rec* owner);
void vertex_free(entity_rec* e);
ZIZobject* vertex_marker_make(ZIZvertex* vertex, ZIZpoly* polygon);
void vertex_markers_make(ZIZpoly* polygon, ZIZobject* object_node, entity_rec* object);

/* ---- Shared slots and saving -------------------------------------------- */

void entity_scale(entity_rec* e, const float factors[3]);
/* True when another entity of e's kind was loaded from (or saved to) e's file. */
bool entity_file_shared(const entity_rec* e);
/* The save slot of Objects and Paths: to the stored file (a bare name in the
 * project directory) without a dialog on a plain save, else through the
 * file-save dialog; a file another entity shares is always asked for anew. */
void entity_save_file(entity_rec* e, u8 plain_save);

#endif
