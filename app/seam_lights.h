/* app/seam_lights.h
 * SEAM: stand-in for Light entities. One behaviour: nothing makes Light
 * entities yet, so deleting them all has nothing to do. The light module
 * replaces it whole.
 */
#ifndef APP_SEAM_LIGHTS_H
#define APP_SEAM_LIGHTS_H

void light_delete_all();

#endif
