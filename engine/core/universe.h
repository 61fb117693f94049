/* core/universe.h: the engine-internal side of the universe (the public
 * ZIZuniverse_ operations are in ziz/universe.h): the one universe pointer,
 * the enter hooks run by the universe loader, world motion, the collision
 * query behind ZIZuniverse_collides, and the reset used by tests.
 *
 * There is at most one universe. Every engine module reaches it through
 * _ZIZuniverse_get(), which is null before ZIZuniverse_new, after
 * ZIZuniverse_delete and after a creation that could not open the display.
 */
#ifndef CORE_UNIVERSE_H
#define CORE_UNIVERSE_H

#include "ziz/records.h"

/* The name a universe has until it is named, and again after a clear. */
#define ZIZ_UNIVERSE_UNTITLED "untitled"

/* The one universe, or null when there is none. */
ZIZuniverse* _ZIZuniverse_get();

/* The core's part of ZIZuniverse_new: banner, record, settings, the fatal
 * clean-up (fatalcleanup, run by a fatal report), the default viewpoint as
 * current; the graphics byte 0. Null, with the warning "A universe exists
 * already: ZIZuniverse_new ignored.\n", when there is one already. */
ZIZuniverse* _ZIZuniverse_create(void (*fatalcleanup)());

/* True once the renderer has the universe's base window (its graphics byte
 * set by the display step); false for null. */
bool _ZIZuniverse_graphicsready(const ZIZuniverse* universe);

/* The core's part of ZIZuniverse_delete: sensors (closing their devices),
 * paths, fonts, the scene, lights, viewpoints and hooks go. Returns the
 * universe for its windows and display to be closed, then discarded; null
 * when there is none or a deletion is running already (a fatal report
 * raised during one must not delete again). */
ZIZuniverse* _ZIZuniverse_teardown();

/* Forgets the universe and frees its remains: the viewpoints left on its
 * list, its name, settings and record; the fatal clean-up is removed.
 * Afterwards there is no universe. */
void _ZIZuniverse_discard(ZIZuniverse* universe);

/* Clears the universe's view-unchanged flag so that the renderer's static
 * hook learns that something visible changed. Nothing without a universe. */
void _ZIZuniverse_touch();

/* An object's geometry, colours, textures or place in the scene are about
 * to change (its change hook is called): a resting frame must draw its next
 * pass. Kept apart from the view-unchanged flag, whose meaning for the
 * renderer's static hook stays as it is. */
void _ZIZuniverse_markchanged();
/* Whether _ZIZuniverse_markchanged was called since the last call; clears
 * the mark. */
bool _ZIZuniverse_takechanged();

/* Runs the enter hooks of a universe name: the global enter hook first (when
 * set), then the function registered for the name's base name (when found
 * and set). The name is compared ignoring case and never written. Called by
 * the universe loader after a universe file was read. A null name finds no
 * record; the global hook still runs. */
void _ZIZuniverse_callenter(const char* name);

/* Moves the current viewpoint and every light that is on by the universe's
 * world-motion pose about the scene's bounding centre; nothing while that
 * pose is null. */
void _ZIZuniverse_applyworldmotion();

/* Collects up to n polygons that the object intersects: static polygons
 * first, then, when include_objects is set, the polygons of every other live
 * object whose bounding sphere overlaps the object's. Returns a list of
 * nodes {polygon, next}, newest first (null when none, for a null, finished
 * or deleted object, or for n < 1). The caller frees the nodes, never the
 * polygons. */
ZIZlistnode* _ZIZuniverse_collidepolys(ZIZobject* object, s16 n, u8 include_objects);

/* Recomputes the scene's box, centre and radius from the static scenery and
 * every object whose removal is not done (bounding spheres); all zero when
 * nothing contributes; nothing when there is neither scenery nor an
 * object. The three bound getters run it. */
void ZIZuniverse_computebounds();

/* The objects' end-of-pass work as ZIZuniverse_ready runs it outside a
 * pass: the current viewpoint's view tangents into the frame view state,
 * the moved check (ZIZobject_endframe) of every object in the scene, then
 * ZIZobject_finishremoval on every object with any flag set (removals
 * finished, deleted objects freed; objects whose removal is done are
 * included, unlike at the end of a pass). Nothing without a universe. */
void ZIZuniverse_prepareobjects();

/* Copies the current viewpoint's two view tangents into the frame view
 * state (the first step of the end of a pass and of the preparation
 * above). Nothing without a universe or a current viewpoint. */
void _ZIZuniverse_copytangents();

/* Forgets the universe and every process-wide companion (hook lists, global
 * hooks, filter) without freeing anything, as at process start. For tests
 * that need a clean slate after a test that ended without deleting. */
void _ZIZuniverse_resetstate();

#endif
