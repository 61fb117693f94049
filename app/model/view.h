/* app/model/view.h: Vpoint entities: the cameras 3D windows draw from.
 *
 * A viewpoint has no geometry, so each Vpoint entity carries an icon (a copy
 * of the viewpoint icon model) that marks the camera in the world; moving or
 * turning the icon moves or turns the viewpoint. One Vpoint entity is the
 * current viewpoint entity (`current_view`): the camera the toolbar's Find
 * and Fetch and the makers' "In View" work from. The last viewpoint, and the
 * viewpoint every 3D window shows, cannot be deleted except while a scene
 * reset deletes them all.
 */
#ifndef APP_VIEW_H
#define APP_VIEW_H

#include "model/entity.h"

struct viewpoint_entity {
    entity_rec head;         /* node = the icon; engine = the viewpoint too */
    ZIZviewpoint* viewpoint; /* never null */
};

/* A new Vpoint entity for viewpoint shown by icon; null (with its error)
 * for a null viewpoint. */
entity_rec* view_new(ZIZviewpoint* viewpoint, ZIZobject* icon, const char* name);
/* A new viewpoint icon in the scene at the universe's current viewpoint;
 * null (with its error) when the icon model cannot be copied. */
ZIZobject* view_icon_new();
/* Puts the icon on its viewpoint's pose; nothing for null. */
void view_icon_sync(entity_rec* e);
/* The engine viewpoint of a Vpoint entity; null for null. */
ZIZviewpoint* view_viewpoint(const entity_rec* e);

/* ---- Slots -------------------------------------------------------------- */

void view_del(entity_rec* e);
void view_set_colour(entity_rec* e, int red, int green, int blue);
void view_translate(entity_rec* e, const float v[3], int frame);
void view_rotate(entity_rec* e, int axis, float radians, int frame);
void view_set_orientation(entity_rec* e, const float q[4]);
/* The object-manager slot: the row under the Environment's, then the rows
 * of the windows showing the viewpoint. */
void view_objman_add(void* parent_rows, entity_rec* e);

/* ---- Deletion ----------------------------------------------------------- */

/* Deletes every Vpoint entity with the protections lifted (scene reset). */
void view_delete_all();
/* Unlinks the record from the entity list and frees it, nothing else. */
void view_free(entity_rec* e);

/* ---- Jump, Find and Fetch ----------------------------------------------- */

/* Makes v the current viewpoint entity and shows it: direct, in window
 * entity w; otherwise (v became the primary selection) in the focus window
 * when the Viewpoint Jump option is on. */
void view_jump(entity_rec* w, entity_rec* v, bool direct);
/* Moves the current viewpoint to the primary selection, three of its radii
 * behind it along the line of sight. */
void view_find_selected();
/* Brings the primary selection in front of the current viewpoint. */
void view_fetch_selected();
/* View all: moves the viewpoint along its line of sight, orientation kept,
 * to where the sphere bounding every visible Object in the scene (icons and
 * hidden Objects left out) just fits the view of the 3D window showing it.
 * False, nothing moved, when no Object is visible. */
bool view_show_all(ZIZviewpoint* viewpoint);

/* The current viewpoint entity: the camera Find, Fetch and "In View" work
 * from; null when there is none. */
entity_rec* view_current();
void view_set_current(entity_rec* e);
/* Options > Viewpoint Jump: while on, selecting a viewpoint jumps the 3D
 * window to it. */
void view_set_jump(u8 on);

/* The engine record of the newest entity of this kind with that name, or
 * null; deletion by name through the delete slot, false when none. */
ZIZviewpoint* view_find_by_name(const char* name);
bool view_delete_by_name(const char* name);

#endif
