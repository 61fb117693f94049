/* app/model/path.h: Path and Path_node entities: their records, creators and
 * operation slots, the File > Open resource > Path command, loading and
 * saving path files, the upkeep of the path icon and the node markers,
 * deletion, and the hooks that keep a path's associated Object right.
 *
 * The engine keeps the path itself (its nodes, playing and recording). A
 * Path entity adds a name, the file the path came from, an icon in the
 * scene that stands for the whole path and carries the node markers as its
 * children, a colour and the settings the project file records. A Path_node
 * entity stands for one node while the designer has its marker picked, so
 * the ordinary edit commands can move, turn and delete it; it exists
 * exactly while its node is selected.
 */
#ifndef APP_PATH_H
#define APP_PATH_H

#include "model/entity.h"

struct path_entity {
    entity_rec head;                  /* node = the icon; engine = the path;
                                         file_name = the path file, "" for none */
    char icon_file[ENTITY_FILE_MAX];  /* the node icon's model file */
    ZIZpath* path;                    /* owned by the entity */
    ZIZobject* marker_source;         /* our copy of the node icon, freed with the path */
    int red, green, blue;             /* 0..255 each */
    u8 visible;                       /* 1 while the node markers are shown */
    u8 direction;                     /* 1 forwards, 2 backwards, as last loaded */
    float icon_scale;
    s32 mode;                         /* end-of-path mode bits 0x1, 0x2 */
    s32 constraints;                  /* 0x01..0x20: x, y, z translation, x, y, z rotation */
    s32 speed;                        /* nodes per frame while playing */
    u8 playing;
    entity_rec* associated;           /* the Object moved; null: the current viewpoint */
};

struct pathnode_entity {
    entity_rec head;       /* node = the node's marker; owner = the Path entity */
    path_entity* path_owner;
    ZIZpathnode* pathnode;
};

/* The settings path_new records beside the engine path. */
struct path_settings {
    int red = 255, green = 255, blue = 255;
    float icon_scale = 1.0f;
    u8 visible = 0;
    u8 direction = 1;
    s32 mode = 0;
    s32 constraints = 0;
    s32 speed = 1;
    u8 playing = 0;
    entity_rec* associated = nullptr;
    u8 modified = 0;
};

/* The node icon every path the program makes uses. */
#define PATH_NODE_ICON_FILE "nodeicon.nff"

/* ---- Creation ------------------------------------------------------------ */

/* A new Path entity for an engine path (null, with its error, for a null
 * path). Names are copied bounded; the caller checks the name rules. */
path_entity* path_new(const char* name, const char* file, const char* icon_file, ZIZpath* path,
                      ZIZobject* icon, ZIZobject* marker_source, const path_settings& s);
/* The path icon: a copy of the path icon model in the scene, scaled,
 * placed at the first node or at the current viewpoint looking its way,
 * coloured white; null, with its error, when the copy fails. */
ZIZobject* path_icon_create(ZIZpath* path, float scale, bool at_viewpoint);
/* The same, stretched to the given extents before it leaves the origin (a
 * small icon stretched where it stands far out would carry the rounding of
 * its far coordinates into its size); factors gets the stretch. */
ZIZobject* path_icon_create_sized(ZIZpath* path, float scale, bool at_viewpoint,
                                  const float extents[3], float factors[3]);
/* Shows the markers as scaling does and stretches each by factors about its
 * own pivot. */
void path_markers_stretch(path_entity* p, const float factors[3]);
/* A copy of the node icon model to hand to an engine path as its marker
 * template; null, with the error "unable to create path node icon", when
 * there is none. */
ZIZobject* path_marker_source_new();
/* Puts the icon at the first node, half its depth back, and re-hangs the
 * markers on it; a path without nodes gets a warning and stays put. */
void path_show(path_entity* p);
void path_hide_node_icons(path_entity* p);
void path_show_node_icons(path_entity* p);
/* Each node with a marker takes the marker's pose. */
void path_nodes_from_icons(ZIZpath* path);
/* Each marker takes its node's pose. */
void path_icons_to_nodes(ZIZpath* path);
/* Shows the markers, puts each at its node and hangs it on the icon. */
void path_markers_hang(path_entity* p);

/* ---- Files ---------------------------------------------------------------- */

/* Loads a path file; a name without a '.' that does not load is tried once
 * more with ".pth". Null when neither loads. When loaded is given, it gets
 * the name that loaded (size bytes at most). */
ZIZpath* path_load_file(const char* name, ZIZobject* marker_template, char* loaded = nullptr,
                        std::size_t size = 0);
/* Writes the entity's path to file; false, with a warning, when it cannot. */
bool path_save_file(entity_rec* e, const char* file);
/* File > Open resource > Path. */
void path_open();

/* ---- Slots ------------------------------------------------------------------ */

void path_set_colour(entity_rec* e, int red, int green, int blue);
void path_translate(entity_rec* e, const float v[3], int frame);
void path_rotate(entity_rec* e, int axis, float radians, int frame);
void path_set_orientation(entity_rec* e, const float q[4]);
void path_scale(entity_rec* e, const float factors[3]);
void path_objman_add(void* parent_rows, entity_rec* e);
void path_del(entity_rec* e);
void path_free(entity_rec* e);

void pathnode_translate(entity_rec* e, const float v[3], int frame);
void pathnode_rotate(entity_rec* e, int axis, float radians, int frame);
void pathnode_set_orientation(entity_rec* e, const float q[4]);
void pathnode_objman_add(void* parent_rows, entity_rec* e);
void pathnode_del(entity_rec* e);
void pathnode_free(entity_rec* e);

/* A Path_node entity for a picked marker (null marker: internal warning,
 * nothing made). */
entity_rec* pathnode_new(ZIZobject* marker, ZIZpathnode* node, path_entity* owner, const char* name);
/* Whether node is the marker of an engine path node. */
bool node_is_pathnode_marker(ZIZobject* node);
/* The Path_node entity whose node is marker, or null. */
entity_rec* pathnode_find(ZIZobject* marker);
/* Picking: for the marker of a path node, the Path_node entity standing
 * for it, made when there is none; null for any other object. */
entity_rec* pathnode_for_pick(ZIZobject* object);

/* ---- Walks and hooks ------------------------------------------------------ */

/* The Path entity of an engine path, or null. */
path_entity* path_of(ZIZpath* path);
void paths_delete_all();
void paths_detach_object(entity_rec* object);
void paths_reattach_object(entity_rec* object);
/* The Object is going: every path it moves stops and moves the current
 * viewpoint again. */
void paths_unlink_object(entity_rec* object);
/* Colours an engine object with entry index mod 6 of the path palette. */
void object_set_palette_colour(ZIZobject* object, int index);

/* The engine path of the newest Path entity with that name, or null;
 * deletion by name through the delete slot, false when none. */
ZIZpath* path_find_by_name(const char* name);
bool path_delete_by_name(const char* name);

/* What the Path window shows about a path changed (a node was deleted, a
 * path opened): the window installs its refresh here; null drops it. */
void path_changed_install(void (*fn)(path_entity* p));

#endif
