/* app/model/texture.h: Texture entities.
 *
 * A Texture entity says that an Object carries a texture image. Through it
 * the designer shifts, turns and scales the image on all of the Object's
 * polygons at once with the ordinary transform tools; deleting it takes the
 * image off every polygon. Its row hangs under its Object's row in the
 * object manager. At most one is kept per Object by the operations that
 * make them (the Texture window and texture_entity_sync).
 */
#ifndef APP_TEXTURE_H
#define APP_TEXTURE_H

#include "model/entity.h"

/* Longest stored image file name, terminating zero included. */
#define TEXTURE_FILE_MAX 128

/* A Texture entity: the head (owner = the Object entity, node = the
 * owner's engine object, scale 1, 1, 1), then the image it was made for. */
struct texture_entity {
    entity_rec head;
    char texture_file[TEXTURE_FILE_MAX]; /* the image file named when made */
};

/* A new Texture entity appended to the entity list; null when it cannot be
 * made. An Object owner gets the transform, delete and row slots; any other
 * owner only the row slot. The file is cut to what the record holds. */
entity_rec* texture_new(entity_rec* owner, const char* name, const char* file);
/* Unlinks it from the entity list and frees it; the polygons keep their
 * textures. */
void texture_free(entity_rec* e);
/* The image file it was made for ("" for null). */
const char* texture_file(const entity_rec* e);
/* The name of an Object's Texture entity: the Object's name and
 * "_texture", the Object's part cut so that the suffix always fits a name. */
void texture_name_make(char out[ENTITY_NAME_MAX], const char* object_name);
/* Makes the Object's Texture entity when one of its polygons carries an
 * image and it has none; frees it when no polygon carries one. Nothing for
 * null. */
void texture_entity_sync(entity_rec* object);
/* The image file the first of the node's polygons that carries one names,
 * or null when none does (and for a null node). */
const char* texture_node_image(ZIZobject* node);

/* ---- Slots ----------------------------------------------------------- */

/* Shifts the image of every polygon of the owner by v[0], v[1] pixels. */
void texture_translate(entity_rec* e, const float v[3], int frame);
/* Turns the image of every polygon by the angle; only about axis 0 (turns
 * about the other two leave the image as it is). */
void texture_rotate(entity_rec* e, int axis, float radians, int frame);
/* Scales the image of every polygon by 1 / factors[0]. */
void texture_scale(entity_rec* e, const float factors[3]);
/* Deletes it: the image leaves every polygon of the owner, the uv maps
 * that applied it forget it, and the entity is freed. */
void texture_del(entity_rec* e);
/* Its row under its Object's row. */
void texture_objman_add(void* parent_rows, entity_rec* e);

#endif
