/* app/seam_enviro.h
 * SEAM: stand-in for the Environment entity, the scene reset and the
 * start-up environment. One behaviour: the environment is one bare
 * Environment entity "environment" (no operation slots, no start-up
 * viewpoint or window entities; every sensor gets its defaults), and
 * clearing the scene deletes every selectable entity but Vertex and Sensor
 * through its delete slot, freeing those that have none. The environment
 * module replaces it whole.
 */
#ifndef APP_SEAM_ENVIRO_H
#define APP_SEAM_ENVIRO_H

void environment_init();
void universe_clear();

#endif
