/* app/model/enviro.h: the Environment entity, the scene reset and the start-up
 * environment, and the check that refuses model files using "distinct".
 *
 * Exactly one Environment entity, "environment", exists while a project is
 * open: it stands for the world as a whole and its colour is the ambient
 * light's. The start-up environment adds the viewpoint "view_startup" and
 * the window "window_startup" around the universe's one remaining 3D window;
 * the reset removes every entity but the sensors and the tool-window
 * descriptors, leaving that one window and its viewpoint for the next
 * start-up environment.
 */
#ifndef APP_ENVIRO_H
#define APP_ENVIRO_H

#include "model/entity.h"

/* Clears the scene before a project is read; always true. */
bool universe_clear();
/* Builds the start-up environment. */
void environment_init();
entity_rec* environment_new(const char* name);
void environment_entities_free();

/* ---- Slots -------------------------------------------------------------- */

/* Components 0..255 of the ambient light. */
void env_set_ambient_colour(entity_rec* e, int red, int green, int blue);
void env_get_ambient_colour(entity_rec* e, int* red, int* green, int* blue);
/* The object-manager slot: the root list and the Environment's row when
 * there are none, then every top-level entity's row (whatever list is
 * passed). */
void env_objman_add(void* parent_rows, entity_rec* e);

/* True when the model file may be loaded: it can be read and does not use
 * the token "distinct" (in any case), which the loader cannot honour. */
bool nff_check_distinct(const char* path);

#endif
