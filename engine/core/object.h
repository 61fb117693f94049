/* core/object.h: the engine-internal side of the object record and its
 * lifecycle (the public ZIZobject_ operations that add, remove, delete and
 * walk objects, the task slot and the attached sensors are in ziz/object.h).
 *
 * Lifecycle of an object (flag bits of ZIZobject::flags):
 *
 *   _ZIZobject_alloc          in no list, flags 0
 *        |  ZIZobject_add (first time: linked at the head of the universe's list)
 *        v
 *   in the scene              flags without REMOVED
 *        |  ZIZobject_remove                 ZIZobject_delete
 *        v                                         |
 *   REMOVED  --end of pass-->  REMOVED|REMOVEDONE  |
 *        ^  ZIZobject_add brings either back       v
 *        |                                   REMOVED|DELETED --end of pass--> freed
 *
 * Invariants: an object is at most once on the universe's object list and
 * stays there, whatever its flags, until _ZIZobject_free unlinks it; a
 * child's parents list holds its parent exactly as often as the parent's
 * children list holds the child; no list of a live object (children,
 * parents, group members) ever holds a freed object.
 */
#ifndef CORE_OBJECT_H
#define CORE_OBJECT_H

#include "ziz/records.h"

/* ---- Records ------------------------------------------------------------ */

/* A new object in no list: empty lists, the empty task, render style 0x40,
 * the three poses at the origin with the identity orientation, shading and
 * visible 1, every other field 0 or null. The pivot, box, half extents,
 * radius and handle origin are zero until the box fitting sets them. Never
 * null (allocation failure is fatal). */
ZIZobject* _ZIZobject_alloc();

/* Frees the object at once: unlinks it from the universe's list, from its
 * group, from its parents' children lists and its children's parents lists;
 * frees its sensor, children and portal lists (deleting its portals), its
 * convex pieces, polygons, vertices and reference vertices and its name;
 * calls its change hook; deletes its terrain grid; clears the marker of its
 * path node and the target of every path that drove it; ends the build when
 * it is the object being built; forgets it as the polygon code's current
 * object; then frees the record. Null is ignored. */
void _ZIZobject_free(ZIZobject* object);

/* Frees a record that was never on the universe's list (a static-geometry
 * node object of the cull boxes): each polygon, each vertex, then the record;
 * nothing else. Null is ignored. */
void _ZIZobject_freestatic(ZIZobject* object);

/* The task every object has until one is installed: does nothing. */
void _ZIZobject_nulltask(ZIZobject* object);

/* The object is about to change what is drawn of it: its change hook runs
 * (when it has one) and the frame learns of the change
 * (_ZIZuniverse_markchanged). */
void _ZIZobject_changing(ZIZobject* object);

/* ---- The universe's object list ----------------------------------------- */

/* 1 when the object is on the universe's object list; 0 otherwise, for null
 * and without a universe. */
u8 _ZIZobject_islisted(const ZIZobject* object);

/* Puts the object at the head of the universe's object list unless it is
 * already on it (a copy enters the list this way). Nothing for null or
 * without a universe. */
void _ZIZobject_link(ZIZobject* object);

/* Takes the object off the universe's object list when it is on it; its
 * flags and memory stay. */
void _ZIZobject_unlink(ZIZobject* object);

/* ---- Passes over every object (the frame and the universe call these) ---- */

/* The motion stage's object step: ZIZobject_updatesensors on every object
 * whose REMOVEDONE and DELETED bits are clear, in list order. */
void _ZIZobject_motionstage();

/* The task stage: ZIZobject_runtask on every object whose REMOVEDONE and
 * DELETED bits are clear, in list order, the next object taken before each
 * call so that a task may delete its own object. */
void _ZIZobject_taskstage();

/* End-of-pass work on objects, after the stages: ZIZobject_endframe on every
 * object in the scene (none of REMOVED, REMOVEDONE, DELETED), then
 * ZIZobject_finishremoval on every object with flags whose REMOVEDONE bit is
 * clear: removals are finished and deleted objects freed. */
void _ZIZobject_endpass();

/* The roll-over after the windows are drawn: for every object without the
 * REMOVED bit, movedlast = its moved bit and flags = 0. */
void _ZIZobject_rollmoved();

/* _ZIZobject_notemoved on every object that is not deleted, so that the
 * current poses count as the last ones (the universe's ready step). */
void _ZIZobject_noteall();

/* Frees every object with the DELETED bit (the universe's ready step). */
void _ZIZobject_freedeleted();

/* Frees every object of the universe's list at once, whatever its flags;
 * the list is empty afterwards (the universe's clear). */
void _ZIZobject_freeall();

#endif
