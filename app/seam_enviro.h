/* app/seam_enviro.h
 * SEAM: stand-in for the Environment entity, the scene reset, the start-up
 * environment and the model-file check. One behaviour: the environment is
 * one bare Environment entity "environment" (no operation slots, no start-up
 * viewpoint or window entities; every sensor gets its defaults), clearing
 * the scene deletes every selectable entity but Vertex and Sensor through
 * its delete slot, freeing those that have none, and every model file may
 * be loaded. The environment module replaces it whole.
 */
#ifndef APP_SEAM_ENVIRO_H
#define APP_SEAM_ENVIRO_H

void environment_init();
void universe_clear();
/* True when the model file may be loaded. */
bool nff_check_distinct(const char* path);

#endif
