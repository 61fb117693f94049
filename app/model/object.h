/* app/model/object.h: Object entities: the creator, their operation table,
 * loading a model file at a scale, the clipboard copy, cut and paste of
 * objects, deletion, the File > Open resource > Object command and placing
 * an entity in front of the viewer.
 *
 * An Object entity stands for one engine object of the scene. Beside the
 * engine object it keeps what the engine does not: the model file it came
 * from (the head's file_name), its hierarchy lists, the two load options the
 * project file records and the URL of its VRML anchor. Its axis gizmo is the
 * head's owner field. A clipboard copy of an Object is the same record with
 * kind Clipboard_copy, holding an engine copy that stays out of the scene
 * until it is pasted.
 */
#ifndef APP_OBJECT_H
#define APP_OBJECT_H

#include "model/entity.h"

/* Longest VRML anchor URL, terminating zero included. */
#define OBJECT_ANCHOR_MAX 128

struct object_entity {
    entity_rec head;   /* node = the engine object; file_name = the model file;
                          owner = the axis gizmo while one is shown */
    list* parents;     /* Object entities it hangs below, or null */
    list* children;    /* Object entities hanging below it, or null */
    u8 docalc;         /* load option kept for the project file */
    u8 fastmerge;      /* load option kept for the project file */
    char vrml_anchor[OBJECT_ANCHOR_MAX]; /* empty when none */
};

/* ---- Creation and the clipboard ----------------------------------------- */

/* A new Object entity for node, which must already be in the universe; name
 * must be valid and unique (the caller checks). scale may be null (1, 1, 1).
 * Null, with its warning, for a null node. */
object_entity* object_new(ZIZobject* node, const char* model_file, const char* name,
                          const float scale[3], u8 docalc, u8 fastmerge, u8 modified);

/* While held, object_new leaves the universe's ready step (which walks every
 * engine object) to the release, which runs it once when an Object was made
 * meanwhile. A project read holds it over its statements: readying the
 * universe for each loaded Object made a big project quadratic to open.
 * Holds do not nest: the release ends the hold. */
void object_ready_hold();
void object_ready_release();
void object_del(entity_rec* e);
void object_copy(entity_rec* e);
void object_cut(entity_rec* e);
void object_paste(entity_rec* e);
/* Unlinks the record from the entity list and frees it; nothing else. */
void object_free(entity_rec* e);
/* Detaches the Object entity owning node from its parents, then children. */
void object_unlink_all(ZIZobject* node);
/* Deletes every Object entity, newest first, through its delete slot. */
void objects_delete_all();

/* ---- Slots shared with other kinds -------------------------------------- */

void entity_set_colour(entity_rec* e, int red, int green, int blue);
void entity_translate(entity_rec* e, const float v[3], int frame);
void entity_rotate(entity_rec* e, int axis, float radians, int frame);
void entity_set_orientation(entity_rec* e, const float q[4]);
/* The mean colour of the node's polygons; black for a node without any. */
void entity_get_colour(entity_rec* e, int* red, int* green, int* blue);
void object_apply_texture(entity_rec* e, char* file, u8 shaded, u8 transparent);
/* The object-manager slot: the row under the first parent's row (the
 * Environment's for a top-level Object), the expanded rows, then the rows
 * of its axis, its picked polygons and its child Objects. */
void object_objman_add(void* parent_rows, entity_rec* e);

/* ---- Commands ----------------------------------------------------------- */

/* Puts an entity with a translate slot three of its radii in front of the
 * current viewpoint, on its line of sight, keeping its orientation. */
void object_place_in_view(entity_rec* e);
/* The viewpoint "in view" means: the current viewpoint entity's, or the
 * universe's current one when there is no such entity. */
ZIZviewpoint* object_view_viewpoint();
/* File > Open resource > Object. */
void object_open_file();

/* Writes the object's geometry to file in the model format its extension
 * names, unturned; false, with a warning, when the engine could not. */
bool object_geometry_save(entity_rec* e, const char* file);

/* Loads the model file as one engine object at scale (0 is refused with a
 * warning); null when the engine could not read it. The caller readies the
 * universe (object_new does) once the object is placed. */
ZIZobject* object_load_scaled(const char* file, float scale, u8 docalc, u8 fastmerge);

/* The engine record of the newest entity of this kind with that name, or
 * null; deletion by name through the delete slot, false when none. */
ZIZobject* object_find_by_name(const char* name);
bool object_delete_by_name(const char* name);

#endif
