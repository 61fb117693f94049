/* app/model/hierarchy.h: parent and child links between Object entities and
 * between their engine objects, the cycle test, the engine-only unlinking
 * used around scaling and rebuilding, and the commands of the Hierarchy
 * window.
 *
 * The engine moves a child with each of its parents; the application keeps
 * the same links in each Object's `parents` and `children` lists, because the
 * project file, the object manager, deletion and geometry replacement work
 * on entities. P's `children` holds K exactly as often as K's `parents`
 * holds P, and the engine link exists while they do. A list is made on its
 * first entry and destroyed, its field set back to null, with its last one.
 * Every refusal is a warning and changes nothing.
 */
#ifndef APP_HIERARCHY_H
#define APP_HIERARCHY_H

#include "model/entity.h"

/* ---- On entities -------------------------------------------------------- */

/* Attach: every other selected Object becomes a child of the primary one,
 * in selection order, until the cycle test refuses one. */
void hierarchy_attach_selected();
/* Detach: every other selected Object is detached from the primary one. */
void hierarchy_detach_selected();
/* Removes one link of child below parent, with the detach warnings. */
void hierarchy_detach(entity_rec* parent, entity_rec* child);
/* Every link of one side of an Object, or both sides. */
void hierarchy_detach_parents(entity_rec* e);
void hierarchy_detach_children(entity_rec* e);
void hierarchy_remove_links(entity_rec* e);
/* One link with the cycle test; true when it was made. */
bool object_attach_checked(entity_rec* parent, entity_rec* child);
/* True when candidate hangs below e through any chain of children (e
 * itself only through a cycle). The search goes down from e and up from
 * candidate by turns and looks into each Object at most once a side,
 * however many chains reach it; *visits (when given) receives how many
 * looks it took. False, with no visit, when e is no Object. */
bool object_is_descendant(entity_rec* e, entity_rec* candidate, int* visits = nullptr);

/* ---- On engine objects (their Object entities are looked up) ----------- */

/* One link with the cycle test; true when it was made. */
bool object_attach(ZIZobject* parent, ZIZobject* child);
void object_detach(ZIZobject* parent, ZIZobject* child);
/* Every link of one side, through object_detach. */
void object_detach_children(ZIZobject* node);
void object_detach_parents(ZIZobject* node);
/* Takes away, and puts back, the engine links of an Object's node only:
 * its entity lists stay, so scaling or rebuilding acts on the object alone.
 * Any other node is left alone. */
void object_unlink_hierarchy(ZIZobject* node);
void object_relink_hierarchy(ZIZobject* node);

#endif
