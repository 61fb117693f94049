/* app/model/window.h: Window_Ziz entities: the engine's 3D windows, each with the
 * Vpoint entity whose viewpoint it shows.
 *
 * A window has no icon in the scene; it is listed under its viewpoint, its
 * background follows the colour tool, and deleting it deletes its engine
 * window, except that the last window is never deleted.
 */
#ifndef APP_WINDOW_H
#define APP_WINDOW_H

#include "model/entity.h"

struct window_entity {
    entity_rec head;      /* engine = the window too; no node */
    ZIZwindow* window;    /* the 3D window */
    entity_rec* viewpoint; /* the Vpoint entity it shows, or null */
};

/* A new Window_Ziz entity for window showing vpoint (may be null); null,
 * with its error, for a null window. */
entity_rec* window_new(ZIZwindow* window, const char* name, entity_rec* vpoint);
/* The Window_Ziz entity of an engine window; null when none. */
window_entity* window_entity_of(const ZIZwindow* window);
/* The engine window of a Window_Ziz entity; null for null. */
ZIZwindow* window_of(const entity_rec* e);

/* ---- Slots -------------------------------------------------------------- */

void window_del(entity_rec* e);
void window_set_bgcolour(entity_rec* e, int red, int green, int blue);
void window_get_bgcolour(entity_rec* e, int* red, int* green, int* blue);
/* The object-manager slot: the row goes below the row of the viewpoint the
 * window shows; nothing while that viewpoint has no row. */
void window_objman_add(void* parent_rows, entity_rec* e);

/* Unlinks any entity record from the entity list and frees it. */
void entity_unlink_free(entity_rec* e);

/* The default place of a 3D window: 10 % of the screen's width from the
 * left, 25 % of its height from the top, 300 by 300 pixels, left eye, black
 * background. */
void window_place_default(ZIZwindow* window);

#endif
