/* app/model/light.h: Light entities: the creator, their operation table, the
 * icons that show them, the clipboard copy, cut and paste of lights, and
 * deletion.
 *
 * A Light entity stands for one engine light of the scene (directed, point
 * or spot). A light has no geometry, so it is shown by an icon, a copy of the
 * icon model of its type, which the designer picks, moves and turns like any
 * entity: the icon's position is the light's position and the icon's y axis
 * points along the light's direction, and every move of the icon is passed
 * on to the light. The head's node is the icon and its engine field the
 * light.
 *
 * A clipboard copy of a light holds no engine light: it keeps everything the
 * light was (type, pose, intensity, spot and attenuation settings, colour) in
 * its tail, with a copy of the icon out of the scene, so that it neither
 * shines nor takes one of the engine's seven light slots until it is pasted.
 */
#ifndef APP_LIGHT_H
#define APP_LIGHT_H

#include "model/entity.h"

/* Light types, as the engine and the project file number them. */
enum { LIGHT_DIRECTED = 0, LIGHT_POINT = 1, LIGHT_SPOT = 2 };

/* The angle a spot light made in the Light window starts with: a quarter of
 * a half turn, in radians. */
#define LIGHT_SPOT_ANGLE 0.7853982f

/* Everything an engine light is, as plain values. */
struct light_params {
    s32 type;              /* LIGHT_DIRECTED, LIGHT_POINT or LIGHT_SPOT */
    float position[3];
    float direction[3];    /* unit vector */
    float intensity;       /* 0.004..1 */
    float exponent;        /* spot lights: 0 or 1..128 */
    float angle;           /* spot lights: radians, 0..pi/2 */
    float attenuation[3];  /* constant, linear, quadratic */
    u8 red, green, blue;
};

struct light_entity {
    entity_rec head;       /* node = the icon; engine = the light (null on the clipboard) */
    float intensity;       /* the intensity the light was made with */
    ZIZlight* light;       /* the same light as head.engine */
    float icon_scale;      /* the scale given to the icon when it was made */
    s32 type;              /* LIGHT_DIRECTED, LIGHT_POINT or LIGHT_SPOT */
    light_params held;     /* a clipboard copy: the light it stands for */
};

/* ---- Engine lights and icons -------------------------------------------- */

/* The row of the icon table whose model shows lights of a type. */
int light_icon_row(s32 type);
/* The model file of that icon ("light.nff", "p_light.nff"). */
const char* light_icon_file(s32 type);
/* A copy of the icon model of a type, not yet in the scene; null when the
 * model is missing or cannot be copied. */
ZIZobject* light_icon_copy(s32 type);
/* Puts the icon at a light's position with its y axis along the light's
 * direction. */
void light_icon_follow(ZIZobject* icon, ZIZlight* light);

/* The values of an engine light. */
void light_params_read(ZIZlight* light, light_params* out);
/* A new engine light, switched on, with every value of p; null when the
 * engine refuses it (too dim, seven lights on, a zero direction, a spot
 * exponent or angle out of range, an unknown type). */
ZIZlight* light_params_make(const light_params& p);
/* The internal error of a light of this type that the engine refused:
 * "unable to create directional light\n" and its point and spot forms. */
const char* light_refusal_text(s32 type);

/* ---- Creation and the clipboard ----------------------------------------- */

/* A new Light entity for an engine light and its icon (in the scene); name
 * must be valid and unique (the caller checks). A null light gives the
 * internal error "light has not been entered into the list\n" and no
 * entity. */
light_entity* light_new(ZIZlight* light, ZIZobject* icon, float intensity, float icon_scale,
                        const char* name, s32 type, u8 modified);
/* A light made as the Light window makes it: at the viewpoint's position,
 * shining along its direction (a spot light with exponent 0 and the
 * starting angle), white, with its icon sized to the world and modified.
 * Null, with the internal error of its type or "unable to create icon\n",
 * when the engine refuses the light or the icon cannot be made; a refused
 * icon leaves no light behind. name must be valid and unique. */
light_entity* light_generate(const char* name, s32 type, float intensity,
                             ZIZviewpoint* viewpoint);
/* A light and its icon that never got an entity (its icon or its record
 * could not be made): both are deleted, so nothing shines that can never be
 * selected or deleted. */
void light_abandon(ZIZlight* light, ZIZobject* icon);
void light_del(entity_rec* e);
void light_copy(entity_rec* e);
void light_cut(entity_rec* e);
void light_paste(entity_rec* e);
/* Unlinks the record from the entity list and frees it; nothing else. */
void light_free(entity_rec* e);
/* Deletes every Light entity through its delete slot. */
void light_delete_all();

/* ---- Slots -------------------------------------------------------------- */

void light_set_colour(entity_rec* e, int red, int green, int blue);
void light_get_colour(entity_rec* e, int* red, int* green, int* blue);
void light_translate(entity_rec* e, const float v[3], int frame);
void light_rotate(entity_rec* e, int axis, float radians, int frame);
void light_set_orientation(entity_rec* e, const float q[4]);
void light_objman_add(void* parent_rows, entity_rec* e);

/* ---- Lookups ------------------------------------------------------------ */

/* The engine light of a Light entity, null for anything else. */
ZIZlight* light_of(entity_rec* e);
/* The engine light of the newest Light entity with that name, or null;
 * deletion by name through the delete slot, false when none. */
ZIZlight* light_find_by_name(const char* name);
bool light_delete_by_name(const char* name);

#endif
