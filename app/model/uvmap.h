/* app/model/uvmap.h: Uvmap entities, the gizmos through which texture
 * co-ordinates are projected onto an Object's polygons.
 *
 * A uv map is a wireframe plane, half-cylinder or sphere (a copy of an icon
 * model) hung as a child under an Object's engine object. While it holds the
 * Texture entity of an image applied through it, moving or turning the gizmo
 * projects the co-ordinates again; scaling it does not.
 *
 * The projections need the mesh records, which stand above the model: the
 * mesh floor installs them through uvmap_projector_set, and until it does
 * uvmap_project does nothing.
 */
#ifndef APP_UVMAP_H
#define APP_UVMAP_H

#include "model/entity.h"

/* The mappings. */
enum { UVMAP_PLANE = 0, UVMAP_CYLINDER = 1, UVMAP_SPHERE = 2 };

/* A Uvmap entity: the head (node = the gizmo, owner = the Object whose
 * polygons it maps, cleared when the uv map is removed), then its own. */
struct uvmap_entity {
    entity_rec head;
    s32 mapping;         /* UVMAP_PLANE, UVMAP_CYLINDER or UVMAP_SPHERE */
    entity_rec* texture; /* the Texture entity applied through it, or null */
};

/* A new Uvmap entity (no texture) appended to the entity list; null when
 * it cannot be made. The gizmo stays the caller's until then. */
entity_rec* uvmap_new(entity_rec* object, ZIZobject* gizmo, int mapping, const char* name);
/* Unlinks it from the entity list and frees it; the gizmo is not touched. */
void uvmap_free(entity_rec* e);
/* Takes it off the selection, detaches its gizmo from the Object and
 * deletes it, and frees the entity. Nothing for anything but a Uvmap. */
void uvmap_remove(entity_rec* e);
/* Its mapping; -1 for null or another kind. */
int uvmap_mapping(const entity_rec* uvmap);
/* The Object it maps; null once removed. */
entity_rec* uvmap_object(const entity_rec* uvmap);
/* The Texture entity applied through it; null until one was. */
entity_rec* uvmap_texture(const entity_rec* uvmap);
void uvmap_set_texture(entity_rec* uvmap, entity_rec* texture);
/* The name of a new uv map of an Object: the Object's name, the suffix and
 * the smallest counter that makes it unique among uv maps; the Object's part
 * is cut so that suffix and counter always fit a name. */
void uvmap_name_make(char out[ENTITY_NAME_MAX], const char* object_name, const char* suffix);

/* ---- Projection --------------------------------------------------------- */

typedef void (*uvmap_projector_fn)(entity_rec* uvmap);
/* Installs the projection by mapping; null installs the one that does
 * nothing. */
void uvmap_projector_set(uvmap_projector_fn fn);
/* Projects the co-ordinates through the gizmo by its mapping. */
void uvmap_project(entity_rec* uvmap);

/* ---- Geometry replacement ---------------------------------------------- */

/* For an Object: detaches from (attaches to) its engine object the gizmo of
 * every uv map of it; nothing for other kinds. Around the exchange of an
 * Object's engine object. */
void uvmaps_detach_object(entity_rec* object);
void uvmaps_reattach_object(entity_rec* object);

/* ---- Slots ----------------------------------------------------------- */

/* A null entity gives the verbose line "Invalid uvmap passed to uvmap_del";
 * otherwise uvmap_remove. */
void uvmap_del(entity_rec* e);
/* Move or turn the gizmo, then project again when a texture was applied. */
void uvmap_translate(entity_rec* e, const float v[3], int frame);
void uvmap_rotate(entity_rec* e, int axis, float radians, int frame);
void uvmap_set_orientation(entity_rec* e, const float q[4]);
/* Its row under its Object's row. */
void uvmap_objman_add(void* parent_rows, entity_rec* e);

#endif
